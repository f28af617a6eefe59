// Writing one record from a window: a new row when the window shows no key yet, else the row with
// its key. Machines, people, e-mail accounts and edited products are written this way.
#include "app/App.h"

#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/ResultSet.h"
#include "toolkit/Dialogs.h"

namespace {

// Whether the row `key` names is in `table`; the error state says when the question failed.
bool rowExists(Database& db, const QString& table, const QString& keyColumn, const QString& key)
{
    auto rows = db.select(QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(quoteIdentifier(table),
                                                                        quoteIdentifier(keyColumn)),
                          {key});
    return rows && !rows->eof();
}

} // namespace

bool App::writeRecord(const QString& table, const QString& keyColumn, const QString& key,
                      const RecordColumns& columns, const QString& whenGone, const std::optional<RecordOwner>& owner)
{
    Database& db = QuorvaneDB();
    const auto failed = [this] {
        DisplayDatabaseError(true);
        return false;
    };
    // A record that belongs to another row is written only while that row exists, checked in the
    // same transaction as the write, so another copy of Quorvane cannot delete it in between.
    if (owner) {
        db.execute(QStringLiteral("BEGIN IMMEDIATE"));
        if (db.error())
            return failed();
        const bool exists = rowExists(db, owner->table, owner->keyColumn, owner->key);
        if (db.error())
            return failed();
        if (!exists) {
            db.rollback();
            Dialogs::current().showMessage(owner->whenGone);
            return false;
        }
    }

    if (key.isEmpty()) {
        DatabaseRecord record;
        for (const RecordColumn& column : columns)
            record.setColumn(column.name, column.value);
        db.insertRecord(table, record);
        if (db.error())
            return failed();
        db.commit();
        if (db.error())
            return failed();
        Dialogs::current().showMessage(QStringLiteral("New Record Added"));
        return true;
    }

    auto rows = db.select(QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(quoteIdentifier(table),
                                                                         quoteIdentifier(keyColumn)),
                          {key});
    if (!rows)
        return failed();
    // A record that is gone is said to be gone, not reported as updated.
    if (rows->eof()) {
        db.rollback();
        Dialogs::current().showMessage(whenGone);
        return false;
    }
    rows->edit();
    for (const RecordColumn& column : columns) {
        if (column.edited)
            rows->setField(column.name, column.value);
    }
    rows->update();
    if (db.error())
        return failed();
    db.commit();
    if (db.error())
        return failed();
    Dialogs::current().showMessage(QStringLiteral("Record Updated"));
    return true;
}
