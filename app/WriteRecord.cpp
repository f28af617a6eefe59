// What saving a record from a window came to, as every window's Save shows it.
#include "app/App.h"

#include "store/Database.h"
#include "toolkit/Dialogs.h"

bool App::showSaveOutcome(const Outcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::Kind::Added:
        Dialogs::current().showMessage(QStringLiteral("New Record Added"));
        return true;
    case Outcome::Kind::Updated:
    case Outcome::Kind::Done:
        Dialogs::current().showMessage(QStringLiteral("Record Updated"));
        return true;
    case Outcome::Kind::Failed:
        Dialogs::current().showMessage(databaseErrorText(outcome.code, outcome.message));
        QuorvaneDB().rollback();
        return false;
    case Outcome::Kind::Gone:
    case Outcome::Kind::ChangedElsewhere:
    case Outcome::Kind::Refused:
    case Outcome::Kind::Cancelled:
        break;
    }
    Dialogs::current().showMessage(outcome.message);
    return false;
}
