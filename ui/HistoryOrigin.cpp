/*
 * Names the window a change is made from for the history, and keeps the history's origin current
 * by watching which native window has the focus. A window whose object name is in a short table
 * gets a fixed name; any other is named by its title with " window" after it.
 */
#include "ui/HistoryOrigin.h"

#include "inventory/History.h"
#include "toolkit/Window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

namespace ui {

QString historyOriginOf(const QWidget& window)
{
    // A few windows are known by a shorter name than their title.
    static const struct
    {
        const char* objectName;
        const char* origin;
    } named[] = {
        {"winCheck", "Check window"},    {"winRestore", "Restore window"}, {"winConnect", "Connect window"},
        {"winSplash", "Welcome window"}, {"winHistory", "History window"},
    };
    for (const auto& each : named) {
        if (window.objectName() == QLatin1String(each.objectName))
            return QLatin1String(each.origin);
    }
    return window.windowTitle() + QStringLiteral(" window");
}

void followActiveWindowForHistory()
{
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* active) {
        if (!active)
            return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() != active)
                continue;
            // The loop stops at the first top-level widget whose native window took the focus.
            // When that widget is not a Window, the origin stays as it was.
            if (const auto* window = qobject_cast<const Window*>(widget))
                History::setOrigin(historyOriginOf(*window));
            return;
        }
    });
}

} // namespace ui
