// Removing the older entries of an inventory's history.
#include "inventory/History.h"

#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/Transaction.h"

namespace History {

// Removes every history entry older than `before` inside one write transaction. The matching rows
// are counted before the DELETE runs, so the message can give the number, and a rejected, failed
// or unfinished step returns before the commit.
Outcome pruneBefore(Database& db, const QDateTime& before)
{
    if (!before.isValid())
        return Outcome::refused(QStringLiteral("No date was given to remove the history before."));
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return Outcome::failed(db.errorMessage(), db.errorCode());
    // When `exists` answers false, nothing is read or deleted, but the transaction still commits
    // and the answer reports 0 entries removed.
    const bool kept = exists(db);
    if (db.error())
        return Outcome::failed(db.errorMessage(), db.errorCode());
    qint64 removed = 0;
    if (kept) {
        // Entries keep the moment in UTC, in one fixed form whose text sorts as the moments do.
        const QString moment = before.toUTC().toString(Qt::ISODateWithMs);
        auto counted = db.select(QStringLiteral("SELECT count(*) FROM QuorvaneHistory WHERE ChangedAt<?"), {moment});
        if (!counted || counted->eof())
            return Outcome::failed(db.errorMessage(), db.errorCode());
        // Fields are counted from 1 in these result sets; count(*) answers one row, so its first
        // field is the number of entries to go.
        removed = counted->fieldAt(1).toLongLong();
        // The result set is let go before the DELETE runs on the same database.
        counted.reset();
        // With nothing older than `before`, no DELETE runs at all.
        if (removed > 0) {
            db.execute(QStringLiteral("DELETE FROM QuorvaneHistory WHERE ChangedAt<?"), {moment});
            if (db.error())
                return Outcome::failed(db.errorMessage(), db.errorCode());
        }
    }
    if (!transaction.commit())
        return Outcome::failed(db.errorMessage(), db.errorCode());
    // For example, 1 gives "1 entry removed.", while 0 or 3 give "0 entries removed." or "3
    // entries removed.".
    return Outcome::done(removed == 1 ? QStringLiteral("1 entry removed.")
                                      : QStringLiteral("%1 entries removed.").arg(removed));
}

} // namespace History
