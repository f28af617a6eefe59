#pragma once

#include "toolkit/DebugLog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStringList>
#include <QWidget>

class ListBox;
class QMimeData;

// Finds a control by its objectName; a missing control ends the test run, since every later step
// would be meaningless.
template <class T = QWidget> T& control(QWidget& root, const char* name)
{
    T* found = root.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s in %s", name, qPrintable(root.objectName()));
    return *found;
}

// What the user does, through real mouse and key events.
void click(QWidget& root, const char* button);
void typeInto(QWidget& root, const char* field, const QString& text);
void clickRow(ListBox& list, int row);
// Shows the tab page (and every enclosing page) that holds `widget`, as a user clicks its tab.
void showPageOf(QWidget& widget);
// Makes a window the active one, as a click on its title does, and waits until it is.
void activate(QWidget& window);
// The pointer enters a control (a popup refills itself then).
void hover(QWidget& widget);
// The user picks entry `index` of a popup menu, with the keyboard.
void pick(QWidget& popup, int index);

// Drops plain text on a list, as a drag from another window ends: enter, move, drop on its viewport.
void dropText(ListBox& list, const QString& text);
// The same with any data; returns whether the drop was taken.
bool dropData(ListBox& list, const QMimeData& data);

// Drags data across a window as a hand does: the pointer enters the window at the first point and
// moves through every point, with the button held, before it is let go at the last. The events go
// to the window itself, so Qt chooses the widget under the pointer at each step as it does for a
// real drag; as Qt's drag manager, it drops only when the last move was taken. Points are in the
// window's coordinates; returns whether the drop was taken.
bool dragAlong(QWidget& window, const QList<QPoint>& path, const QMimeData& data);
// The points of a straight pointer movement from `from` to `to`, a few pixels apart.
QList<QPoint> straightPath(QPoint from, QPoint to);

// A caption as the user reads it: without the '&' that marks its access key ("&&" reads as "&").
QString readCaption(const QString& caption);

// The texts of every row's first cell.
QStringList firstCells(const ListBox& list);

// Closes every window and lets the closed ones go, so the next test starts from nothing.
void closeAllWindows();

// Collects what the application writes to the debug log while it lives.
class DebugLogCapture
{
public:
    DebugLogCapture();
    ~DebugLogCapture();
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
    DebugLog::Sink m_previous;
};
