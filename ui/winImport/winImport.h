#pragma once

#include "inventory/Import.h"
#include "toolkit/Window.h"
#include "ui/Windows.h"

class ListBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace ui {

// Imports CSV files into the open inventory. The user adds one file per table (machine users and
// installations may name machines, people and products that another file of the same import adds),
// chooses what happens to records that exist, and sees the preview: each file's column mapping, its
// first rows and how many rows would be new, updated, skipped or rejected, with each rejected row's
// line and reason. Nothing is written until Import is pressed, and then only when no row is rejected:
// after an automatic backup, in one transaction.
class winImport : public Window
{
    Q_OBJECT
public:
    void UpdatePreview();

    void pshAddFile_Action();
    void pshRemoveFile_Action();
    void pshImport_Action();
    void bvlClose_Action();

protected:
    void onOpen() override;

private:
    winImport();
    template <class W> friend W& ::accessWindow();

    Transfer::Existing existing() const;
    QString previewText() const;

    QComboBox* m_cboTable;
    QPushButton* m_pshAddFile;
    QPushButton* m_pshRemoveFile;
    ListBox* m_lbFiles;
    QComboBox* m_cboExisting;
    QPlainTextEdit* m_txtPreview;
    QPushButton* m_pshImport;
    QPushButton* m_bvlClose;
    QList<Transfer::Source> m_sources;
    Transfer::Plan m_plan;
};

} // namespace ui

ui::winImport& winImport();
