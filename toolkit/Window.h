#pragma once

#include <QWidget>

class QMenuBar;

// A top-level window of the application. Each window class has at most one live instance, made by
// its accessor: construction builds the controls, open() runs the open handlers and shows it.
// Closing a window ends its instance.
class Window : public QWidget
{
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);

    void open();
    bool isClosed() const { return m_closed; }

    // Shows the window and brings it to the front.
    void showInFront();
    void setLeftTop(int left, int top);
    void setFixedWindowSize(int width, int height);
    // Title bar buttons; windows are never maximised.
    void setWindowBoxes(bool closeBox, bool minimiseBox);

protected:
    // The open handlers of the controls, then of the window itself.
    virtual void onOpen() {}
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_closed = false;
};
