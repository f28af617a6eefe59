// Removing the oldest entries of the history.
#include "inventory/History.h"

#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/Transaction.h"

namespace History {

Outcome pruneBefore(Database& db, const QDateTime& before)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return Outcome::failed(db.errorMessage(), db.errorCode());
    const bool known = exists(db);
    if (db.error())
        return Outcome::failed(db.errorMessage(), db.errorCode());
    qint64 removed = 0;
    if (known) {
        const QStringList bound{before.toUTC().toString(Qt::ISODateWithMs)};
        auto counted = db.select(QStringLiteral("SELECT count(*) FROM QuorvaneHistory WHERE ChangedAt < ?"), bound);
        if (!counted)
            return Outcome::failed(db.errorMessage(), db.errorCode());
        removed = counted->fieldAt(1).toLongLong();
        counted->close();
        db.execute(QStringLiteral("DELETE FROM QuorvaneHistory WHERE ChangedAt < ?"), bound);
        if (db.error())
            return Outcome::failed(db.errorMessage(), db.errorCode());
    }
    if (!transaction.commit())
        return Outcome::failed(db.errorMessage(), db.errorCode());
    return Outcome::done(removed == 1 ? QStringLiteral("1 entry removed.")
                                      : QStringLiteral("%1 entries removed.").arg(removed));
}

} // namespace History
