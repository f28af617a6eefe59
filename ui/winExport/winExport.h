#pragma once

#include "toolkit/Window.h"
#include "ui/Windows.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace ui {

// Exports one table of the open inventory as a CSV file (UTF-8 with a byte-order mark, so that
// spreadsheet programs read non-ASCII text right). Passwords are left empty unless asked for.
class winExport : public Window
{
    Q_OBJECT
public:
    void pshExport_Action();
    void bvlClose_Action();

private:
    winExport();
    template <class W> friend W& ::accessWindow();

    QComboBox* m_cboTable;
    QCheckBox* m_chkWithPasswords;
    QPushButton* m_pshExport;
    QPushButton* m_bvlClose;
};

} // namespace ui

ui::winExport& winExport();
