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

bool App::recordIsGone(const QString& table, const QString& keyColumn, const QString& key)
{
    Database& db = QuorvaneDB();
    const bool exists = rowExists(db, table, keyColumn, key);
    return !exists && !db.error();
}

bool App::writeRecord(const QString& table, const QString& keyColumn, const QString& key, const RecordColumns& columns,
                      const QString& whenGone, const QString& whenChanged, const std::optional<RecordOwner>& owner)
{
    Database& db = QuorvaneDB();
    const auto failed = [this] {
        DisplayDatabaseError(true);
        return false;
    };
    const auto refuse = [&db](const QString& why) {
        db.rollback();
        Dialogs::current().showMessage(why);
        return false;
    };
    // What is checked is written under the same write lock, so another copy of Quorvane cannot
    // change or delete the rows in between: the owner of a new record, the record being updated.
    const bool update = !key.isEmpty();
    if (owner || update) {
        db.execute(QStringLiteral("BEGIN IMMEDIATE"));
        if (db.error())
            return failed();
    }
    if (owner) {
        const bool exists = rowExists(db, owner->table, owner->keyColumn, owner->key);
        if (db.error())
            return failed();
        if (!exists)
            return refuse(owner->whenGone);
    }

    if (!update) {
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

    // The row as stored now, in the columns the user changed: each must still hold the value the
    // window loaded, or the user would overwrite a change they never saw. Columns the user left
    // alone are neither compared nor written, so a change to them elsewhere stays.
    std::vector<const RecordColumn*> edited;
    QStringList selected{quoteIdentifier(keyColumn)};
    QStringList assignments;
    QStringList values;
    for (const RecordColumn& column : columns) {
        if (!column.edited)
            continue;
        edited.push_back(&column);
        selected.append(quoteIdentifier(column.name));
        assignments.append(quoteIdentifier(column.name) + QStringLiteral("=?"));
        values.append(column.value);
    }
    const QString where = QStringLiteral(" WHERE ") + quoteIdentifier(keyColumn) + QStringLiteral("=?");
    auto stored = db.select(QStringLiteral("SELECT ") + selected.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                                quoteIdentifier(table) + where,
                            {key});
    if (!stored)
        return failed();
    // A record that is gone is said to be gone, not reported as updated.
    if (stored->eof())
        return refuse(whenGone);
    for (size_t i = 0; i < edited.size(); ++i) {
        if (stored->fieldAt(static_cast<int>(i) + 2) != edited[i]->loaded)
            return refuse(whenChanged);
    }
    stored->close();

    if (!assignments.isEmpty()) {
        values.append(key);
        db.execute(QStringLiteral("UPDATE ") + quoteIdentifier(table) + QStringLiteral(" SET ") +
                       assignments.join(QLatin1Char(',')) + where,
                   values);
        if (db.error())
            return failed();
    }
    db.commit();
    if (db.error())
        return failed();
    Dialogs::current().showMessage(QStringLiteral("Record Updated"));
    return true;
}
