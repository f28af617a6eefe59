#pragma once

#include "toolkit/Window.h"
#include "ui/Windows.h"

class QLabel;
class QTimer;

namespace ui {

// The Welcome window: the product name over the picture and a notice, shown for 1.5 seconds at
// start before it hands over to the Control Panel.
class winSplash : public Window
{
    Q_OBJECT
public:
    void Timer1_Action();

    QTimer& timer1() { return *m_timer1; }

protected:
    void onOpen() override;

private:
    // Only the accessor makes the window, so that a call of the accessor inside namespace ui can
    // never make a stray temporary window instead.
    winSplash();
    template <class W> friend W& ::accessWindow();

    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_lblTitle;
    QLabel* m_imageWell1;
    QLabel* m_lblCopyright;
    QTimer* m_timer1;
};

} // namespace ui
