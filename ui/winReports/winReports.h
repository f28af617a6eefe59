#pragma once

#include "reports/Reports.h"
#include "toolkit/Window.h"
#include "ui/Windows.h"

#include <QDate>

#include <memory>

class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QTextDocument;

namespace ui {

// Picks one of the reports (and the person or machine it is about), shows it in Qt's print preview,
// prints it and saves it as a PDF. The preview, the printer and the PDF draw the same pages, laid out
// by reports/.
class winReports : public Window
{
    Q_OBJECT
public:
    // The report kinds, in the order of the report list.
    enum Kind
    {
        Licences,
        Locations,
        PersonEquipment,
        MachineSheet
    };

    // Shows the chosen kind of report, for the person or machine with this key where it needs one.
    void ShowReport(Kind kind, const QString& key = {});
    void UpdatePreview();

    void cboReport_Change();
    void pshPrint_Action();
    void pshSavePdf_Action();
    void bvlClose_Action();

    // The document the preview shows and the printer prints; null when the report could not be made.
    const QTextDocument* previewDocument() const { return m_document.get(); }

    ~winReports() override;

protected:
    void onOpen() override;

private:
    winReports();
    template <class W> friend W& ::accessWindow();

    // Fills the subject list with the people or the machines, as the chosen report needs.
    void fillSubjects();
    // The controls and their layout, in ReportsLayout.cpp.
    void buildLayout();
    QString inventoryName() const;
    void paintPreview(QPrinter* printer);

    QComboBox* m_cboReport;
    QLabel* m_lblSubject;
    QComboBox* m_cboSubject;
    // The preview and the printer share their settings: what the print dialog picks, the preview shows.
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_prvPreview;
    QLabel* m_lblPreviewNote;
    QPushButton* m_pshPrint;
    QPushButton* m_pshSavePdf;
    QPushButton* m_bvlClose;
    Reports::Report m_report;
    QDate m_date;
    std::unique_ptr<QTextDocument> m_document;
};

} // namespace ui

ui::winReports& winReports();
