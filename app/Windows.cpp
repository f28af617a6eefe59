/*
 * Gives four windows a plain function each, returning the reference accessWindow yields for that
 * window's type, so callers write winPeople() instead of the template call.
 */
#include "app/Windows.h"

#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSplash/winSplash.h"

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

ui::winPeople& winPeople()
{
    return accessWindow<ui::winPeople>();
}
