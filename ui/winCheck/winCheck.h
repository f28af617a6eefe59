#pragma once

#include "toolkit/Window.h"
#include "ui/Windows.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {

// Shows the inventory check's report for the open inventory and offers to repair what can be
// repaired: link rows whose machine, person or product is gone, and drifted seat counts.
class winCheck : public Window
{
    Q_OBJECT
public:
    void RunCheck();

    void pshRepair_Action();
    void pshCheckAgain_Action();
    void bvlClose_Action();

protected:
    void onOpen() override;

private:
    winCheck();
    template <class W> friend W& ::accessWindow();

    QLabel* m_lblSummary;
    QPlainTextEdit* m_txtReport;
    QPushButton* m_pshRepair;
    QPushButton* m_pshCheckAgain;
    QPushButton* m_bvlClose;
};

} // namespace ui

ui::winCheck& winCheck();
