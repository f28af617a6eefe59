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

    // Whether one of this window's records is being edited or entered.
    virtual bool isEditingRecord() const { return false; }
    // The name of the record being edited, as the user knows it; empty for a record not yet named.
    virtual QString editedRecordName() const { return {}; }
    // Leaves editing and shows the record that was being edited as it is stored now, dropping what
    // was typed.
    virtual void showStoredRecord() {}
    // Before the window closes or the run ends: asks whether to save a record being edited. True
    // when the window may go (nothing was being edited, the record was saved, or the user discarded
    // it); false when the user cancelled or the save failed, and everything stays as it was. The
    // answer holds for the next close, so the window does not ask twice.
    bool settleEditsBeforeClosing();
    // Forgets an answer given to settleEditsBeforeClosing, when the window stays open after all.
    void keepAskingBeforeClosing() { m_editsSettled = false; }
    // Closes the window without asking: the user already answered, or the run ends.
    void closeWithoutAsking();

    // Shows the window and brings it to the front.
    void showInFront();
    void setLeftTop(int left, int top);
    // The window keeps this size whenever it fits the screen's available area; on a smaller screen
    // it opens as large as fits, and its content scrolls.
    void setFixedWindowSize(int width, int height);
    // Title bar buttons; windows are never maximised.
    void setWindowBoxes(bool closeBox, bool minimiseBox);

protected:
    // The open handlers of the controls, then of the window itself.
    virtual void onOpen() {}
    // Runs the window's Save for the record being edited; true when it was written.
    virtual bool saveEditedRecord() { return true; }
    void closeEvent(QCloseEvent* event) override;

private:
    // Before the window first shows: it fits the available area of its screen, shrinking (or
    // scrolling, at a given size) where it must, and opens inside it.
    void fitToScreen();
    void keepInside(const QRect& available, const QSize& frame);

    bool m_closed = false;
    bool m_editsSettled = false;
    QSize m_givenSize;
};
