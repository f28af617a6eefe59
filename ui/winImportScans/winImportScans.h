#pragma once

#include "inventory/ScanImport.h"
#include "toolkit/Window.h"
#include "ui/Windows.h"

class ListBox;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace ui {

// Imports scans of computers (the files "quorvane scan" writes) into the open inventory. The user adds
// the scan files, chooses whether the products found installed but not recorded are installed, and
// sees the preview: per scan the machine it adds or updates with the fields that change, or why it is
// refused, and the installations found. Nothing is written until Import is pressed, and then only
// when no scan is refused: after an automatic backup, in one transaction.
class winImportScans : public Window
{
    Q_OBJECT
public:
    void UpdatePreview();

    void pshAddScans_Action();
    void pshRemoveScan_Action();
    void pshImport_Action();
    void bvlClose_Action();

protected:
    void onOpen() override;

private:
    winImportScans();
    template <class W> friend W& ::accessWindow();

    QList<ScanImport::Read> scans() const;

    ListBox* m_lbScans;
    QPushButton* m_pshAddScans;
    QPushButton* m_pshRemoveScan;
    QCheckBox* m_chkInstall;
    QPlainTextEdit* m_txtPreview;
    QPushButton* m_pshImport;
    QPushButton* m_bvlClose;
    QList<ScanImport::Source> m_sources;
};

} // namespace ui

ui::winImportScans& winImportScans();
