#pragma once

#include <QPointer>
#include <QString>

namespace ui {
class winControlPanel;
class winLocationFunction;
class winMachines;
class winSoftware;
class winPeople;
class winSplash;
} // namespace ui

// Each window class has at most one live instance. Its accessor returns that instance, or makes
// one, which opens and shows; a closed window is made afresh at its next use.
ui::winSplash& winSplash();
ui::winControlPanel& winControlPanel();
ui::winLocationFunction& winLocationFunction();
ui::winMachines& winMachines();
ui::winSoftware& winSoftware();
ui::winPeople& winPeople();

// The open inventory's file, which every window names as its file path.
QString openInventoryPath();

// The live instance of a window class, or nullptr; never makes one.
template <class W> QPointer<W>& windowSlot()
{
    static QPointer<W> slot;
    return slot;
}

template <class W> W* liveWindow()
{
    QPointer<W>& slot = windowSlot<W>();
    return slot && !slot->isClosed() ? slot.data() : nullptr;
}

template <class W> W& accessWindow()
{
    if (W* live = liveWindow<W>())
        return *live;
    auto* window = new W;
    // Stored before opening, so that open handlers reaching for this window find this one.
    windowSlot<W>() = window;
    window->setWindowFilePath(openInventoryPath());
    window->open();
    return *window;
}
