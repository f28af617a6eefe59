// Writing the machine on screen in the Machines window: a new row when it has no key yet, else
// the row with its key.
#include "app/App.h"

#include "inventory/Records.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"

bool App::SaveMachineRecord()
{
    const RecordValue machine = winMachines().recordValue();
    if (!unlockToWrite(machine))
        return false;
    return showSaveOutcome(winMachines(), machine, Records::save(QuorvaneDB(), machine));
}
