#pragma once

#include "app/Windows.h"
#include "reports/Reports.h"
#include "toolkit/Window.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace ui {

// Picks one of the reports (and the person or machine it is about), shows it as it will print, and
// saves it as a PDF.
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
    void pshSavePdf_Action();
    void bvlClose_Action();

protected:
    void onOpen() override;

private:
    winReports();
    template <class W> friend W& ::accessWindow();

    // Fills the subject list with the people or the machines, as the chosen report needs.
    void fillSubjects();
    QString inventoryName() const;

    QComboBox* m_cboReport;
    QLabel* m_lblSubject;
    QComboBox* m_cboSubject;
    QTextBrowser* m_txtPreview;
    QPushButton* m_pshSavePdf;
    QPushButton* m_bvlClose;
    Reports::Report m_report;
};

} // namespace ui

ui::winReports& winReports();
