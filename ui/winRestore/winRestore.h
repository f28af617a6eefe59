#pragma once

#include "toolkit/Window.h"
#include "ui/Windows.h"

class ListBox;
class QLabel;
class QPushButton;

namespace ui {

// Lists the open inventory's backups, newest first, with what each holds, and restores the one
// the user chooses into the open inventory.
class winRestore : public Window
{
    Q_OBJECT
public:
    // Reads the backups folder again; the counts come from each backup itself.
    void UpdateBackupList();

    void pshRestore_Action();
    void bvlClose_Action();

protected:
    void onOpen() override;

private:
    winRestore();
    template <class W> friend W& ::accessWindow();

    QLabel* m_lblBackups;
    ListBox* m_lbBackups;
    QPushButton* m_pshRestore;
    QPushButton* m_bvlClose;
};

} // namespace ui

ui::winRestore& winRestore();
