#include "inventory/Records.h"

#include "inventory/History.h"
#include "inventory/Protection.h"
#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/Transaction.h"

namespace {

// What the messages call a row of `table`.
QString recordName(const QString& table)
{
    if (table == QLatin1String("Machines"))
        return QStringLiteral("machine");
    if (table == QLatin1String("People"))
        return QStringLiteral("person");
    if (table == QLatin1String("Software"))
        return QStringLiteral("product");
    if (table == QLatin1String("Email"))
        return QStringLiteral("e-mail account");
    return QStringLiteral("record");
}

QString goneMessage(const QString& table)
{
    return QStringLiteral("This ") + recordName(table) + QStringLiteral(" is no longer in the database.");
}

QString changedMessage(const QString& table)
{
    return QStringLiteral("This ") + recordName(table) +
           QStringLiteral(" was changed by someone else since you loaded it.");
}

Outcome storeFailed(const Database& db)
{
    return Outcome::failed(db.errorMessage(), db.errorCode());
}

// Whether the row `key` names is in `table`; the error state says when the question failed.
bool rowExists(Database& db, const QString& table, const QString& keyColumn, const QString& key)
{
    auto rows = db.select(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(quoteIdentifier(table), quoteIdentifier(keyColumn)), {key});
    return rows && !rows->eof();
}

// An entry about the record, with the person an e-mail account belongs to as its related record.
History::Entry entryFor(Database& db, const RecordValue& record, History::Action action, const QString& key)
{
    History::Entry entry;
    entry.action = action;
    entry.table = record.table;
    entry.key = key;
    if (record.owner) {
        entry.relatedTable = record.owner->table;
        entry.relatedKey = record.owner->key;
        entry.relatedName = History::recordName(db, record.owner->table, record.owner->key);
    }
    return entry;
}

// The new row as the insert stored it: every column of the table in its order, the key included; a
// column the record did not give holds nothing.
History::Row insertedRow(const QString& table, const DatabaseRecord& row, const QString& key)
{
    History::Row inserted{table, {}, {}};
    const Schema::Table* known = Schema::table(table);
    if (!known) {
        for (const auto& [name, value] : row.columns()) {
            inserted.columns.append(name);
            inserted.values.append(value);
        }
        return inserted;
    }
    inserted.table = known->name;
    for (const QString& column : known->columns) {
        QString value;
        if (column == known->key) {
            value = key;
        } else {
            for (const auto& [name, text] : row.columns()) {
                if (name.compare(column, Qt::CaseInsensitive) == 0)
                    value = text;
            }
        }
        inserted.columns.append(column);
        inserted.values.append(value);
    }
    return inserted;
}

Outcome insert(Database& db, Transaction& transaction, const RecordValue& record)
{
    DatabaseRecord row;
    for (const RecordValue::Column& column : record.columns)
        row.setColumn(column.name, column.text);
    // A new product starts with all its seats free, whatever its SeatsAvailable column says.
    if (record.table == QLatin1String("Software")) {
        for (const RecordValue::Column& column : record.columns) {
            if (column.name == QLatin1String("Seats"))
                row.setColumn(QStringLiteral("SeatsAvailable"), column.text);
        }
    }
    db.insertRecord(record.table, row);
    if (db.error())
        return storeFailed(db);
    // Read before the entry is written: on a server the entry's insert moves the last key.
    const QString key = QString::number(db.lastInsertKey());
    if (db.error())
        return storeFailed(db);
    if (History::recording()) {
        History::Entry entry = entryFor(db, record, History::Action::Added, key);
        if (db.error())
            return storeFailed(db);
        History::Row added = insertedRow(record.table, row, key);
        entry.name = History::recordName(added.table, added.columns, added.values);
        entry.added.push_back(std::move(added));
        if (!History::record(db, entry))
            return storeFailed(db);
    }
    if (!transaction.commit())
        return storeFailed(db);
    return Outcome::added(key);
}

Outcome update(Database& db, Transaction& transaction, const RecordValue& record)
{
    // The row as stored now: each column the user changed must still hold the value the window
    // loaded, or the user would overwrite a change they never saw. Columns the user left alone are
    // not written, so a change to them elsewhere stays; they are read only to tell the user
    // everything that changed when a save is refused.
    QStringList selected{quoteIdentifier(record.keyColumn)};
    QStringList assignments;
    QStringList values;
    for (const RecordValue::Column& column : record.columns) {
        selected.append(quoteIdentifier(column.name));
        if (!column.edited)
            continue;
        assignments.append(quoteIdentifier(column.name) + QStringLiteral("=?"));
        values.append(column.text);
    }
    const QString where = QStringLiteral(" WHERE ") + quoteIdentifier(record.keyColumn) + QStringLiteral("=?");
    auto stored = db.select(QStringLiteral("SELECT ") + selected.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                                quoteIdentifier(record.table) + where,
                            {record.key});
    if (!stored)
        return storeFailed(db);
    // A record that is gone is said to be gone, not reported as updated.
    if (stored->eof())
        return Outcome::gone(goneMessage(record.table));
    QList<Outcome::Change> changes;
    bool overwrites = false;
    // What the history keeps: each edited column whose text differs, and the record as it will stand.
    std::vector<History::ColumnChange> written;
    QStringList names;
    QStringList after;
    for (size_t i = 0; i < record.columns.size(); ++i) {
        const RecordValue::Column& column = record.columns[i];
        const QString now = stored->fieldAt(static_cast<int>(i) + 2);
        names.append(column.name);
        after.append(column.edited ? column.text : now);
        if (column.edited && column.text != now) {
            if (column.secret || Schema::isPassword(record.table, column.name))
                written.push_back({column.name, {}, {}, true});
            else
                written.push_back({column.name, now, column.text});
        }
        if (now == column.loaded)
            continue;
        overwrites = overwrites || column.edited;
        changes.append({column.name, column.caption.isEmpty() ? column.name : column.caption, now, column.secret});
    }
    stored->close();
    if (overwrites)
        return Outcome::changedElsewhere(changedMessage(record.table), changes);

    if (!assignments.isEmpty()) {
        values.append(record.key);
        db.execute(QStringLiteral("UPDATE ") + quoteIdentifier(record.table) + QStringLiteral(" SET ") +
                       assignments.join(QLatin1Char(',')) + where,
                   values);
        if (db.error())
            return storeFailed(db);
    }
    if (!written.empty() && History::recording()) {
        History::Entry entry = entryFor(db, record, History::Action::Changed, record.key);
        if (db.error())
            return storeFailed(db);
        entry.name = History::recordName(record.table, names, after);
        if (entry.name.isEmpty())
            entry.name = History::recordName(db, record.table, record.key);
        entry.changes = std::move(written);
        if (db.error() || !History::record(db, entry))
            return storeFailed(db);
    }
    if (!transaction.commit())
        return storeFailed(db);
    return Outcome::updated();
}

} // namespace

QString LoadedRecord::field(const QString& column) const
{
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        if (names.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return values.at(i);
    }
    return {};
}

namespace Records {

Outcome save(Database& db, const RecordValue& record)
{
    // What is checked is written under the same write lock, so another copy of Quorvane cannot
    // change or delete the rows in between: the owner of a new record, the record being updated.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    if (record.owner) {
        const bool exists = rowExists(db, record.owner->table, record.owner->keyColumn, record.owner->key);
        if (db.error())
            return storeFailed(db);
        if (!exists)
            return Outcome::gone(goneMessage(record.owner->table));
    }
    // A password edited in a protected inventory is written sealed; the loaded text it is compared
    // with is the sealed text as it was loaded.
    std::optional<RecordValue> sealed;
    for (size_t i = 0; i < record.columns.size(); ++i) {
        const RecordValue::Column& column = record.columns[i];
        if (!column.edited || column.text.isEmpty() || !Schema::isPassword(record.table, column.name))
            continue;
        Protection::Sealed text = Protection::sealForWriting(db, record.table, column.name, column.text);
        if (!text.outcome)
            return text.outcome;
        if (text.text == column.text)
            break; // not protected: every password is written as it is
        if (!sealed)
            sealed = record;
        sealed->columns[i].text = text.text;
    }
    const RecordValue& written = sealed ? *sealed : record;
    return written.key.isEmpty() ? insert(db, transaction, written) : update(db, transaction, written);
}

LoadedRecord load(Database& db, const QString& table, const QString& keyColumn, const QString& key)
{
    LoadedRecord loaded;
    auto rows = db.select(
        QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(quoteIdentifier(table), quoteIdentifier(keyColumn)), {key});
    if (!rows) {
        loaded.outcome = storeFailed(db);
        return loaded;
    }
    if (rows->eof()) {
        loaded.outcome = Outcome::gone(goneMessage(table));
        return loaded;
    }
    for (int position = 1; position <= rows->columnCount(); ++position) {
        loaded.names.append(rows->columnName(position));
        loaded.values.append(rows->fieldAt(position));
    }
    rows->close();
    loaded.outcome = Outcome::done();
    return loaded;
}

bool isGone(Database& db, const QString& table, const QString& keyColumn, const QString& key)
{
    const bool exists = rowExists(db, table, keyColumn, key);
    return !exists && !db.error();
}

} // namespace Records
