/*
 * Drives the application's widgets in tests as a user would, through real mouse, key, enter and
 * drag events sent with QTest or QApplication. Controls are looked up by objectName through
 * control(), and a hidden control ends the run with qFatal, so a test that has lost its way stops
 * at once instead of failing later. The drag helpers send enter, move and drop in that order and
 * stop at the first refusal. Captions and list cells are read back as the user sees them, and
 * closeAllWindows and DebugLogCapture reset and observe the application between tests.
 */
#include "Gui.h"

#include "Fixtures.h"

#include "app/App.h"
#include "toolkit/ListBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>
#include <QTextEdit>
#include <QWindow>

#include <QtTest>
#include <algorithm>

void click(QWidget& root, const char* button)
{
    auto& target = control<QAbstractButton>(root, button);
    // A user cannot click what is not on screen; a test that tries has lost its way.
    if (!target.isVisible())
        qFatal("%s is not on screen", button);
    // A check box answers clicks on its box and caption, at its left; a button anywhere.
    const QPoint at = qobject_cast<QCheckBox*>(&target) ? QPoint(8, target.height() / 2) : target.rect().center();
    QTest::mouseClick(&target, Qt::LeftButton, Qt::NoModifier, at);
}

void typeInto(QWidget& root, const char* field, const QString& text)
{
    QWidget& widget = control(root, field);
    // Focus comes first so the key events below reach this field. Selecting all makes the typed
    // text replace what was there; other widget types keep their content and just receive the
    // keys.
    widget.setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(&widget))
        line->selectAll();
    else if (auto* area = qobject_cast<QTextEdit*>(&widget))
        area->selectAll();
    // Empty text clears the field, because Delete removes the selection made above.
    if (text.isEmpty()) {
        QTest::keyClick(&widget, Qt::Key_Delete);
        return;
    }
    for (const QChar character : text) {
        // For example 'é' is 0xE9 and takes the event route below, and '\n' takes it too so that
        // it arrives as Return.
        if (character.unicode() < 0x80 && character != QLatin1Char('\n')) {
            QTest::keyClick(&widget, character.toLatin1());
        } else {
            // Qt Test types ASCII only; other characters arrive as a key event carrying their text,
            // as an input method delivers them.
            QKeyEvent press(QEvent::KeyPress, character == QLatin1Char('\n') ? Qt::Key_Return : 0, Qt::NoModifier,
                            QString(character));
            QApplication::sendEvent(&widget, &press);
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(character));
            QApplication::sendEvent(&widget, &release);
        }
    }
}

void clickRow(ListBox& list, int row)
{
    // visualRect is in viewport coordinates, and an item view takes its mouse events on the
    // viewport, so the click goes there.
    const QRect cell = list.visualRect(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void showPageOf(QWidget& widget)
{
    for (QWidget* child = &widget; child; child = child->parentWidget()) {
        // A QTabWidget keeps its pages in an inner stack, so the tab widget is a page's
        // grandparent; indexOf filters out children of that stack that are not its pages. Walking
        // every ancestor brings nested pages to the front at each level.
        QWidget* stack = child->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(child) >= 0)
            tabs->setCurrentIndex(tabs->indexOf(child));
    }
}

void activate(QWidget& window)
{
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

void hover(QWidget& widget)
{
    // The widget's center, e.g. (50, 12) for a 100 by 24 widget, given in widget, window and
    // screen coordinates as QEnterEvent takes them.
    const QPointF inside(widget.width() / 2.0, widget.height() / 2.0);
    QEnterEvent enter(inside, widget.mapTo(widget.window(), inside), widget.mapToGlobal(inside));
    QApplication::sendEvent(&widget, &enter);
}

void pick(QWidget& popup, int index)
{
    popup.setFocus();
    // Home moves to the first entry whatever was highlighted before, so index counts from 0: index
    // 2 is Home and then two Downs.
    QTest::keyClick(&popup, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(&popup, Qt::Key_Down);
}

void dropText(ListBox& list, const QString& text)
{
    QMimeData data;
    data.setText(text);
    dropData(list, data);
}

bool dropData(ListBox& list, const QMimeData& data)
{
    if (!list.isVisible())
        qFatal("%s is not on screen", qPrintable(list.objectName()));
    // Qt sends a drag to the widget under the pointer or, when that one takes no drops, to the
    // nearest parent that does.
    QWidget* target = list.viewport();
    QPoint at(target->width() / 2, target->height() / 2);
    // Each step up maps the point into the parent's coordinates, so the accepting ancestor gets
    // the drag at the same spot on screen. The walk stops at the window.
    while (target && !target->isWindow() && !target->acceptDrops()) {
        at = target->mapToParent(at);
        target = target->parentWidget();
    }
    if (!target->acceptDrops())
        return false;
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Each stage must be accepted before the next is sent; a refused enter or move ends the drag
    // with no drop.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

bool dragAlong(QWidget& window, const QList<QPoint>& path, const QMimeData& data)
{
    QWindow* handle = window.windowHandle();
    if (!handle || path.isEmpty())
        qFatal("dragAlong needs a shown window and a path");
    Qt::DropAction answered = Qt::IgnoreAction;
    QDragEnterEvent enter(path.constFirst(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction)
        answered = enter.dropAction();
    for (const QPoint& at : path) {
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The answer to the entry stands until a move answers otherwise.
        if (answered != Qt::IgnoreAction) {
            move.setDropAction(answered);
            move.accept();
        }
        QApplication::sendEvent(handle, &move);
        // A refused move resets the answer, so the next move goes out unaccepted until its target
        // accepts it.
        answered = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    if (answered == Qt::IgnoreAction) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(handle, &leave);
        return false;
    }
    QDropEvent drop(path.constLast(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}

QList<QPoint> straightPath(QPoint from, QPoint to)
{
    // About one point per 4 pixels, with at least one step. From (0,0) to (10,0), 10/4 truncates
    // to 2 steps, giving (0,0), (5,0) and (10,0); equal endpoints give two copies of from.
    const int steps = std::max(1, static_cast<int>(QLineF(from, to).length() / 4));
    QList<QPoint> path;
    for (int step = 0; step <= steps; ++step)
        path.append(from + (to - from) * step / steps);
    return path;
}

QString readCaption(const QString& caption)
{
    QString read;
    // A '&' is skipped and the character after it is kept, so "&&" yields "&" and "&File" yields
    // "File". A '&' at the very end is kept.
    for (qsizetype at = 0; at < caption.size(); ++at) {
        if (caption.at(at) == QLatin1Char('&') && at + 1 < caption.size())
            ++at;
        read.append(caption.at(at));
    }
    return read;
}

QStringList firstCells(const ListBox& list)
{
    QStringList cells;
    for (int row = 0; row < list.rowCount(); ++row)
        cells.append(list.cell(row, 0));
    return cells;
}

void closeAllWindows()
{
    // A test ends with whatever it left on screen; nothing is asked about records being edited.
    App::instance().closeWindowsWithoutAsking();
    // Deferred deletes are handled now rather than whenever the event loop next runs, so windows
    // scheduled for deletion are gone before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

DebugLogCapture::DebugLogCapture()
{
    m_previous = DebugLog::installSink([this](const QString& line) { m_lines.append(line); });
}

DebugLogCapture::~DebugLogCapture()
{
    // Puts back the sink that was active before, so the lambda that refers to this object is no
    // longer called once the object is gone.
    DebugLog::installSink(std::move(m_previous));
}

// Defined here, with the windows' support, so that the tests of the layers below link no widgets.
void TempDatabase::useInApp()
{
    if (!app().openDatabaseFile(path()))
        qFatal("the application cannot open the test database");
}
