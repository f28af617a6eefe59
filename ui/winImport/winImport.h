#pragma once

#include "inventory/Import.h"
#include "toolkit/Window.h"
#include "ui/Windows.h"

class ListBox;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace ui {

// Imports CSV files into the open inventory. The user adds one file per table (machine users and
// installations may name machines, people and products that another file of the same import adds),
// chooses what happens to records that exist, and sees the preview: each file's column mapping, its
// first rows and how many rows would be new, updated, skipped or rejected, with each rejected row's
// line and reason. Each heading's column can be chosen anew, and the preview follows. Nothing is
// written until Import is pressed, and then only when no row is rejected, or when the rejected rows
// are to be skipped: after an automatic backup, in one transaction. The rejected rows can be saved as
// a CSV file of their own, to be corrected and imported again.
class winImport : public Window
{
    Q_OBJECT
public:
    void UpdatePreview();

    void pshAddFile_Action();
    void pshRemoveFile_Action();
    void pshImport_Action();
    void pshSaveRejected_Action();
    void bvlClose_Action();

protected:
    void onOpen() override;

private:
    winImport();
    template <class W> friend W& ::accessWindow();

    Transfer::Existing existing() const;
    QString previewText() const;
    // One choice of column for each heading of each file.
    void showColumns();
    void columnChosen(qsizetype source);

    QComboBox* m_cboTable;
    QPushButton* m_pshAddFile;
    QPushButton* m_pshRemoveFile;
    ListBox* m_lbFiles;
    QComboBox* m_cboExisting;
    QCheckBox* m_chkSkipRejected;
    QScrollArea* m_scrColumns;
    QPlainTextEdit* m_txtPreview;
    QPushButton* m_pshImport;
    QPushButton* m_pshSaveRejected;
    QPushButton* m_bvlClose;
    QList<Transfer::Source> m_sources;
    QList<Transfer::Headings> m_headings;     // per source
    QList<QList<QComboBox*>> m_columnChoices; // per source, per heading
    Transfer::Plan m_plan;
    // What Save Rejected Rows saves: the preview's rejected rows, or the ones the last import left out.
    QList<Transfer::Source> m_rejectedSources;
    Transfer::Plan m_rejectedPlan;
};

} // namespace ui

ui::winImport& winImport();
