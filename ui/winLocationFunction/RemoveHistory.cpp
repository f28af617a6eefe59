// The Locations and Functions window's removal of older history entries, after a backup.
#include "ui/winLocationFunction/winLocationFunction.h"

#include "inventory/Backups.h"
#include "inventory/History.h"
#include "store/Database.h"
#include "store/Location.h"
#include "toolkit/Dialogs.h"
#include "ui/Session.h"

#include <QDateEdit>

namespace ui {

// Asks, then backs up, then prunes. Cancelling or failing at any step stops the later ones, so the
// history is never cut without a backup made first.
void winLocationFunction::pshRemoveHistory_Action()
{
    Dialogs& dialogs = Dialogs::current();
    Database& db = app().QuorvaneDB();
    const QDate date = m_dteHistoryBefore->date();
    const QString shown = date.toString(Qt::ISODate);
    MessageDialogQuestion question;
    question.message = QStringLiteral("Remove the history entries made before %1?").arg(shown);
    question.explanation = QStringLiteral("The inventory is backed up first.");
    question.actionCaption = QStringLiteral("Remove");
    question.cancelCaption = QStringLiteral("Cancel");
    // Any answer but the Remove caption, closing the dialog included, leaves everything as it was.
    if (dialogs.askMessageDialog(question) != question.actionCaption)
        return;
    Backups::Made backup;
    {
        auto progress = dialogs.showProgress(QStringLiteral("Backing up %1...").arg(Location::title(db.file())));
        backup =
            Backups::makeAutomatic(db.file(), app().backupsFolder(), Backups::Reason::HistoryPrune,
                                   [&progress](qint64 done, qint64 total) { return progress->update(done, total); });
    }
    // A cancelled backup ends the action without a message.
    if (backup.outcome.kind == Outcome::Kind::Cancelled)
        return;
    if (!backup.outcome) {
        dialogs.showMessage(QStringLiteral("The history was not changed: the inventory could not be backed up "
                                           "first.\n\n%1")
                                .arg(backup.outcome.message));
        return;
    }
    // The date is the user's: the history is cut at the start of that day where they are.
    const Outcome pruned = History::pruneBefore(db, date.startOfDay());
    if (!pruned) {
        dialogs.showMessage(QStringLiteral("The history was not changed.\n\n%1").arg(pruned.message));
        return;
    }
    dialogs.showMessage(pruned.message);
}

} // namespace ui
