/*
 * Each window accessor delegates to accessWindow, which finds or makes the single instance;
 * openInventoryPath reads the path from the installed session.
 */
#include "ui/Windows.h"

#include "ui/Session.h"

#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"
#include "ui/winSplash/winSplash.h"

QString openInventoryPath()
{
    // Session::install must have run first, since app() asserts a session is installed.
    return ui::app().inventoryPath();
}

ui::winSplash& winSplash()
{
    return accessWindow<ui::winSplash>();
}

ui::winControlPanel& winControlPanel()
{
    return accessWindow<ui::winControlPanel>();
}

ui::winLocationFunction& winLocationFunction()
{
    return accessWindow<ui::winLocationFunction>();
}

ui::winMachines& winMachines()
{
    return accessWindow<ui::winMachines>();
}

ui::winPeople& winPeople()
{
    return accessWindow<ui::winPeople>();
}

ui::winSoftware& winSoftware()
{
    return accessWindow<ui::winSoftware>();
}
