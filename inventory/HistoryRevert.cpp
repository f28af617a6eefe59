// Putting back what one entry of the history did, as an entry of its own.
#include "inventory/History.h"

#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/SeatCount.h"
#include "store/Transaction.h"

#include <QHash>

namespace History {

namespace {

const QString changedSince = QStringLiteral("This record has changed since; revert the later changes first.");
const QString reverted = QStringLiteral("The change was reverted.");
const QString licencesUsedUp = QStringLiteral("You have used all your licenses for this product.");

const QString machines = QStringLiteral("Machines");
const QString people = QStringLiteral("People");
const QString software = QStringLiteral("Software");
const QString email = QStringLiteral("Email");
const QString machinePeople = QStringLiteral("MachinePeople");
const QString machineSoftware = QStringLiteral("MachineSoftware");
const QString idMachine = QStringLiteral("ID_Machine");
const QString idPeople = QStringLiteral("ID_People");
const QString idSoftware = QStringLiteral("ID_Software");

// What the messages call a row of `table`, as the saves name it.
QString goneMessage(const QString& table)
{
    QString what = QStringLiteral("record");
    if (table == machines)
        what = QStringLiteral("machine");
    else if (table == people)
        what = QStringLiteral("person");
    else if (table == software)
        what = QStringLiteral("product");
    else if (table == email)
        what = QStringLiteral("e-mail account");
    return QStringLiteral("This ") + what + QStringLiteral(" is no longer in the database.");
}

bool isLinkTable(const QString& table)
{
    return table == machinePeople || table == machineSoftware;
}

// One revert, inside its write transaction. Each step answers false when the revert stops, with
// `stopped` saying why; the transaction then takes back whatever the earlier steps wrote.
class Reverter
{
public:
    Reverter(Database& db, const Entry& entry, qint64 id) : m_db(db), m_entry(entry)
    {
        written.reverts = QString::number(id);
        written.relatedTable = entry.relatedTable;
        written.relatedKey = entry.relatedKey;
        written.relatedName = entry.relatedName;
        // Seats the entry took or gave back, per product: a revert gives back or takes as many.
        for (const SeatChange& seat : entry.seats)
            ++m_seats[seat.productKey];
    }

    // Does the revert; false when it stopped, `stopped` saying why.
    bool run();
    Outcome stopped;
    Entry written;              // the revert's own entry
    bool overUsed = false;      // a product has more installations than seats after it
    bool passwordsLeft = false; // a password changed by the entry stays as it is

private:
    bool refuse(const QString& message)
    {
        stopped = Outcome::refused(message);
        return false;
    }
    bool gone(const QString& table)
    {
        stopped = Outcome::gone(goneMessage(table));
        return false;
    }
    bool failed()
    {
        stopped = Outcome::failed(m_db.errorMessage(), m_db.errorCode());
        return false;
    }

    // The row as it stands now: nothing when it is not there, or when the read failed (`m_db.error()`).
    std::optional<Row> current(const QString& table, const QString& key) { return readRow(m_db, table, key); }
    // Whether the record is there; false with `stopped` set when it is not, or the read failed.
    bool present(const QString& table, const QString& key)
    {
        if (current(table, key))
            return true;
        return m_db.error() ? failed() : gone(table);
    }
    // Whether the row still holds what it was kept with, column for column; a column the kept row does
    // not name was empty (an added row keeps only the columns with text).
    static bool holds(const Row& kept, const Row& now)
    {
        for (qsizetype i = 0; i < now.columns.size() && i < now.values.size(); ++i) {
            if (now.values.at(i) != kept.value(now.columns.at(i)))
                return false;
        }
        return true;
    }

    bool revertChanges();
    bool undoAdd(const std::vector<Row>& rows);
    bool undoDelete(const std::vector<Row>& rows);
    bool undoLinks(const std::vector<Row>& rows);
    bool redoLinks(const std::vector<Row>& rows);

    bool removeWithLinks(const QString& table, const QString& key, const Row& row);
    bool deleteRow(const Schema::Table& table, const QString& key);
    bool putBack(const Row& row, bool keyMustStay, QString& key);
    bool wantsSeat(const QString& productKey, bool giveBack);
    bool moveSeat(const QString& productKey, int delta);

    Database& m_db;
    const Entry& m_entry;
    QHash<QString, int> m_seats;
};

bool Reverter::run()
{
    switch (m_entry.action) {
    case Action::Restored:
        return refuse(QStringLiteral("A restore cannot be reverted; restore another backup instead."));
    case Action::Changed:
        return revertChanges();
    case Action::Repaired:
        if (!revertChanges())
            return false;
        if (!m_entry.deleted.empty()) {
            // Rows a repair removed come back as they were, keys and all.
            for (const Row& row : m_entry.deleted) {
                QString key;
                if (!putBack(row, true, key))
                    return false;
                if (auto now = current(row.table, key))
                    written.added.push_back(*now);
            }
            if (written.changes.empty())
                written.action = Action::Added;
        }
        return true;
    case Action::Added:
    case Action::Imported:
    case Action::PersonAttached:
    case Action::ProductInstalled:
        if (m_entry.added.empty())
            return revertChanges();
        return isLinkTable(m_entry.added.front().table) ? undoLinks(m_entry.added) : undoAdd(m_entry.added);
    case Action::Deleted:
    case Action::PersonReleased:
    case Action::ProductReleased:
        if (m_entry.deleted.empty())
            return refuse(changedSince);
        return isLinkTable(m_entry.deleted.front().table) ? redoLinks(m_entry.deleted) : undoDelete(m_entry.deleted);
    }
    return refuse(changedSince);
}

bool Reverter::revertChanges()
{
    written.action = Action::Changed;
    written.table = m_entry.table;
    written.key = m_entry.key;
    struct Write
    {
        const Schema::Table* table;
        QString key;
        const ColumnChange* change;
    };
    std::vector<Write> writes;
    // Everything is looked at before anything is written.
    for (const ColumnChange& change : m_entry.changes) {
        const QString tableName = change.table.isEmpty() ? m_entry.table : change.table;
        const QString key = change.key.isEmpty() ? m_entry.key : change.key;
        if (change.password || Schema::isPassword(tableName, change.column)) {
            // No text was kept, so there is none to put back.
            passwordsLeft = true;
            continue;
        }
        const Schema::Table* table = Schema::table(tableName);
        if (!table || !table->columns.contains(change.column, Qt::CaseInsensitive))
            return refuse(changedSince);
        const std::optional<Row> now = current(table->name, key);
        if (!now)
            return m_db.error() ? failed() : gone(table->name);
        if (now->value(change.column) != change.after)
            return refuse(changedSince);
        writes.push_back({table, key, &change});
    }
    for (const Write& write : writes) {
        m_db.execute(QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?")
                         .arg(quoteIdentifier(write.table->name), quoteIdentifier(write.change->column),
                              quoteIdentifier(write.table->key)),
                     {write.change->before, write.key});
        if (m_db.error())
            return failed();
        written.changes.push_back({write.change->column, write.change->after, write.change->before, false,
                                   write.change->table, write.change->key});
    }
    written.name = recordName(m_db, m_entry.table, m_entry.key);
    if (written.name.isEmpty())
        written.name = m_entry.name;
    return !m_db.error() || failed();
}

bool Reverter::undoAdd(const std::vector<Row>& rows)
{
    const Row& added = rows.front();
    const Schema::Table* table = Schema::table(added.table);
    if (!table)
        return refuse(changedSince);
    const QString key = added.value(table->key);
    const std::optional<Row> now = current(table->name, key);
    if (!now)
        return m_db.error() ? failed() : gone(table->name);
    if (!holds(added, *now))
        return refuse(changedSince);
    written.action = Action::Deleted;
    written.table = table->name;
    written.key = key;
    written.name = recordName(table->name, now->columns, now->values);
    return removeWithLinks(table->name, key, *now);
}

// The record goes with its links, as the deletes of a machine, a person and a product take them.
bool Reverter::removeWithLinks(const QString& table, const QString& key, const Row& row)
{
    written.deleted.push_back(row);
    QList<QPair<QString, QString>> links; // link table, the column that holds the record's key
    if (table == machines)
        links = {{machinePeople, idMachine}, {machineSoftware, idMachine}};
    else if (table == people)
        links = {{machinePeople, idPeople}, {email, idPeople}};
    else if (table == software)
        links = {{machineSoftware, idSoftware}};
    for (const auto& [linkTable, column] : links) {
        const std::vector<Row> found = readRows(m_db, linkTable, column, key);
        if (m_db.error())
            return failed();
        const Schema::Table* known = Schema::table(linkTable);
        for (const Row& link : found) {
            // An installation on a machine that goes gives its product's seat back; a product
            // that goes has none to give.
            if (linkTable == machineSoftware && table == machines && !moveSeat(link.value(idSoftware), +1))
                return false;
            if (!deleteRow(*known, link.value(known->key)))
                return false;
            written.deleted.push_back(link);
        }
    }
    return deleteRow(*Schema::table(table), key);
}

bool Reverter::deleteRow(const Schema::Table& table, const QString& key)
{
    m_db.execute(
        QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(quoteIdentifier(table.name), quoteIdentifier(table.key)),
        {key});
    return !m_db.error() || failed();
}

bool Reverter::undoDelete(const std::vector<Row>& rows)
{
    const Row& record = rows.front();
    const Schema::Table* table = Schema::table(record.table);
    if (!table)
        return refuse(changedSince);
    // An e-mail account comes back only to its person.
    if (table->name == email && !record.value(idPeople).isEmpty() && !present(people, record.value(idPeople)))
        return false;
    QString key;
    if (!putBack(record, true, key))
        return false;
    written.action = Action::Added;
    written.table = table->name;
    written.key = key;
    written.name = recordName(table->name, record.columns, record.values);
    std::vector<QPair<QString, QString>> back{{table->name, key}};
    for (auto row = rows.begin() + 1; row != rows.end(); ++row) {
        // A link to a record that is gone since stays out.
        bool ends = true;
        for (const QString& column : {idMachine, idPeople, idSoftware}) {
            const QString end = row->value(column);
            if (!row->columns.contains(column, Qt::CaseInsensitive) || column == table->key)
                continue;
            const QString endTable = column == idMachine ? machines : column == idPeople ? people : software;
            const bool there = current(endTable, end).has_value();
            if (m_db.error())
                return failed();
            ends = ends && there;
        }
        if (!ends)
            continue;
        QString linkKey;
        if (!putBack(*row, false, linkKey))
            return false;
        if (row->table == machineSoftware && !wantsSeat(row->value(idSoftware), false))
            return false;
        back.emplace_back(row->table, linkKey);
    }
    for (const auto& [rowTable, rowKey] : back) {
        const std::optional<Row> now = current(rowTable, rowKey);
        if (m_db.error())
            return failed();
        if (now)
            written.added.push_back(*now);
    }
    return true;
}

bool Reverter::undoLinks(const std::vector<Row>& rows)
{
    written.action = rows.front().table == machinePeople ? Action::PersonReleased : Action::ProductReleased;
    written.table = m_entry.table;
    written.key = m_entry.key;
    if (!present(m_entry.table, m_entry.key))
        return false;
    for (const Row& row : rows) {
        const Schema::Table* table = Schema::table(row.table);
        if (!table)
            return refuse(changedSince);
        const QString key = row.value(table->key);
        const std::optional<Row> now = current(table->name, key);
        if (m_db.error())
            return failed();
        if (!now || !holds(row, *now))
            return refuse(changedSince);
        if (!deleteRow(*table, key))
            return false;
        if (table->name == machineSoftware && !wantsSeat(row.value(idSoftware), true))
            return false;
        written.deleted.push_back(*now);
    }
    written.name = recordName(m_db, m_entry.table, m_entry.key);
    return true;
}

bool Reverter::redoLinks(const std::vector<Row>& rows)
{
    written.action = rows.front().table == machinePeople ? Action::PersonAttached : Action::ProductInstalled;
    written.table = m_entry.table;
    written.key = m_entry.key;
    for (const Row& row : rows) {
        if (!present(machines, row.value(idMachine)))
            return false;
        const QString other = row.table == machinePeople ? people : software;
        if (!present(other, row.value(row.table == machinePeople ? idPeople : idSoftware)))
            return false;
        QString key;
        if (!putBack(row, false, key))
            return false;
        if (row.table == machineSoftware && !wantsSeat(row.value(idSoftware), false))
            return false;
        const std::optional<Row> now = current(row.table, key);
        if (m_db.error())
            return failed();
        if (now)
            written.added.push_back(*now);
    }
    written.name = recordName(m_db, m_entry.table, m_entry.key);
    return true;
}

// Inserts a kept row again with its key. A record's key taken by another row since stops the
// revert; a link's key is only a number, and the link comes back under a new one.
bool Reverter::putBack(const Row& row, bool keyMustStay, QString& key)
{
    const Schema::Table* table = Schema::table(row.table);
    if (!table)
        return refuse(changedSince);
    key = row.value(table->key);
    const bool taken = current(table->name, key).has_value();
    if (m_db.error())
        return failed();
    if (taken && keyMustStay)
        return refuse(changedSince);
    DatabaseRecord record;
    for (qsizetype i = 0; i < row.columns.size(); ++i) {
        const QString& column = row.columns.at(i);
        if (!table->columns.contains(column, Qt::CaseInsensitive))
            return refuse(changedSince);
        if (taken && column.compare(table->key, Qt::CaseInsensitive) == 0)
            continue;
        record.setColumn(column, row.values.at(i));
    }
    m_db.insertRecord(table->name, record);
    if (m_db.error())
        return failed();
    // Read before anything else is written: on a server the history's own insert moves it.
    if (taken)
        key = QString::number(m_db.lastInsertKey());
    return true;
}

// An installation that comes back takes the seat its going gave back, and one that goes gives
// back the seat its coming took: as many as the entry moved for that product.
bool Reverter::wantsSeat(const QString& productKey, bool giveBack)
{
    auto left = m_seats.find(productKey);
    if (left == m_seats.end() || left.value() <= 0)
        return true;
    --left.value();
    return moveSeat(productKey, giveBack ? +1 : -1);
}

bool Reverter::moveSeat(const QString& productKey, int delta)
{
    auto product = m_db.select(QStringLiteral("SELECT SeatsAvailable FROM Software WHERE ID_Software=?"), {productKey});
    if (!product)
        return failed();
    if (product->eof())
        return true;
    const QString before = product->fieldAt(1);
    product->close();
    const QString after = SeatCount::adjusted(before, delta);
    m_db.execute(QStringLiteral("UPDATE Software SET SeatsAvailable=? WHERE ID_Software=?"), {after, productKey});
    if (m_db.error())
        return failed();
    // Taking a seat when none is free still installs, as a drop does, and says so.
    if (delta < 0 && SeatCount::read(before) < 1)
        overUsed = true;
    written.seats.push_back({productKey, before, after});
    return true;
}

} // namespace

Outcome revert(Database& db, qint64 id)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return Outcome::failed(db.errorMessage(), db.errorCode());
    const std::optional<StoredEntry> stored = read(db, id);
    if (!stored) {
        if (db.error())
            return Outcome::failed(db.errorMessage(), db.errorCode());
        return Outcome::refused(QStringLiteral("There is no change %1 in the history.").arg(id));
    }
    Reverter reverter(db, stored->entry, id);
    if (!reverter.run())
        return reverter.stopped;
    if (!record(db, reverter.written) || !transaction.commit())
        return Outcome::failed(db.errorMessage(), db.errorCode());
    QString message = reverted;
    if (reverter.overUsed)
        message += QLatin1Char(' ') + licencesUsedUp;
    if (reverter.passwordsLeft)
        message += QStringLiteral(" Passwords are not kept in the history, so a changed password was left as it is.");
    return Outcome::done(message);
}

} // namespace History
