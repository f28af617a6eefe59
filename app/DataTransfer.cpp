// The File menu's Export, Import and Import Scans items: each opens its window over the open inventory.
#include "app/App.h"

#include "ui/Windows.h"
#include "ui/winExport/winExport.h"
#include "ui/winImport/winImport.h"
#include "ui/winImportScans/winImportScans.h"

void App::FileExport_Action()
{
    if (refuseWithoutInventory())
        return;
    ::winExport().showInFront();
}

void App::FileImport_Action()
{
    if (refuseWithoutInventory())
        return;
    ::winImport().showInFront();
}

void App::FileImportScans_Action()
{
    if (refuseWithoutInventory())
        return;
    ::winImportScans().showInFront();
}
