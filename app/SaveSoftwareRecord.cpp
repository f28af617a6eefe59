// Writes the product on screen in the Software window: a new row when it has no key yet, else
// the row its key names.
#include "app/App.h"

#include "inventory/Records.h"
#include "toolkit/DebugLog.h"
#include "ui/Windows.h"
#include "ui/winSoftware/winSoftware.h"

bool App::SaveSoftwareRecord()
{
    const RecordValue product = winSoftware().recordValue();
    const Outcome outcome = Records::save(QuorvaneDB(), product);
    if (!product.key.isEmpty())
        return showSaveOutcome(winSoftware(), product, outcome);
    // A new product is added without a word; only a failure is shown, and written to the log.
    if (outcome.ok())
        return true;
    DebugLog::write(outcome.message);
    return showSaveOutcome(outcome);
}
