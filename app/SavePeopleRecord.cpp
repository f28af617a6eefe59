// Saving the person on the People window: a new person is inserted, the person on screen is
// updated.
#include "app/App.h"

#include "inventory/Records.h"
#include "ui/Windows.h"
#include "ui/winPeople/winPeople.h"

bool App::SavePeopleRecord()
{
    const RecordValue person = ::winPeople().recordValue();
    if (!unlockToWrite(person))
        return false;
    return showSaveOutcome(::winPeople(), person, Records::save(QuorvaneDB(), person));
}
