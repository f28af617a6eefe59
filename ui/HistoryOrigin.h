#pragma once

#include <QString>

class QWidget;

namespace ui {

// The name the history gives changes made from this window ("Machines window").
QString historyOriginOf(const QWidget& window);

// From now on, whenever one of the application's windows becomes active, the changes that follow
// are recorded as made from it. Dialogs and message boxes leave the origin as it was: a change
// confirmed in one is made from the window that asked.
void followActiveWindowForHistory();

} // namespace ui
