#include "toolkit/Window.h"

#include <QCloseEvent>

Window::Window(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void Window::open()
{
    onOpen();
    if (!m_closed)
        show();
}

void Window::showInFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void Window::setLeftTop(int left, int top)
{
    move(left, top);
}

void Window::setFixedWindowSize(int width, int height)
{
    setFixedSize(width, height);
}

void Window::setWindowBoxes(bool closeBox, bool minimiseBox)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    if (minimiseBox)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
}

void Window::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        m_closed = true;
}
