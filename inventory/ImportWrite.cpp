// What each row of an import does to the inventory, and the import itself: the plan made again under
// the write lock, written in one transaction after an automatic backup.
#include "inventory/Backups.h"
#include "inventory/ImportParts.h"
#include "inventory/Installations.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/Transaction.h"

#include <algorithm>

namespace Transfer::Importing {

namespace {

int indexOf(const Table& table, const char* name)
{
    // Matches the exact name; returns -1 when the table lacks the column.
    for (qsizetype c = 0; c < table.columns.size(); ++c)
        if (table.columns.at(c).name == QLatin1String(name))
            return static_cast<int>(c);
    return -1;
}

// True when every field of record r is empty. run asks this only for records of more than one
// field.
bool separatorsOnly(const Csv::Document& records, qsizetype r)
{
    for (qsizetype h = 0; h < records.fieldCount(r); ++h)
        if (!records.field(r, h).isEmpty())
            return false;
    return true;
}

} // namespace

bool Importer::prepare(const Table& table, const std::vector<bool>& present)
{
    // Statements and column lists are reset for each table, since one importer runs every file.
    m_insert.reset();
    m_update.reset();
    m_insertColumns.clear();
    m_updateColumns.clear();
    // -1 marks a column the table lacks. Where a table has only one of Location and Function, max
    // yields that column's index.
    m_at = {indexOf(table, "MachineName"), indexOf(table, "SerialNumber"),
            indexOf(table, "UserName"),    indexOf(table, "FirstName"),
            indexOf(table, "LastName"),    indexOf(table, "Product"),
            indexOf(table, "Version"),     std::max(indexOf(table, "Location"), indexOf(table, "Function")),
            indexOf(table, "AdminPrivs")};
    const int available = indexOf(table, "SeatsAvailable");
    // The index check comes first, so present is read only when the table has SeatsAvailable.
    m_seatsGiven = available >= 0 && present[static_cast<size_t>(available)];
    m_present = present;
    m_seatsFrom = -1;
    m_columnNames.clear();
    for (const Column& column : table.columns)
        m_columnNames.append(column.name);
    const QString& sqlTable = table.stored;
    // Link tables have no stored table, and the planning pass writes nothing, so neither prepares
    // statements. The indexes and flags above are still set, because planning needs them.
    if (sqlTable.isEmpty() || !m_write)
        return true;
    QStringList names;
    QStringList sets;
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const Column& column = table.columns.at(c);
        // Columns the file does not fill, and the key, are kept out of both statements.
        if (!present[static_cast<size_t>(c)] || column.key)
            continue;
        const QString name = quoteIdentifier(column.name);
        names.append(name);
        // An empty password in the file (an export without passwords) keeps the one stored.
        sets.append(column.password ? QStringLiteral("%1 = COALESCE(NULLIF(?, ''), %1)").arg(name)
                                    : name + QStringLiteral(" = ?"));
        // The position in m_insertColumns is the placeholder's position, so bind index i meets
        // value i.
        m_insertColumns.push_back(static_cast<int>(c));
    }
    // Copied before the seats column is added, so an update never rewrites SeatsAvailable from
    // Seats.
    m_updateColumns = m_insertColumns;
    m_sealTable = sqlTable;
    m_sealed.assign(static_cast<size_t>(table.columns.size()), false);
    // A column is sealed only if it is a password and there is a key.
    for (qsizetype c = 0; c < table.columns.size() && m_sealKey; ++c)
        m_sealed[static_cast<size_t>(c)] = table.columns.at(c).password;
    const int seats = indexOf(table, "Seats");
    // When the file gives Seats but not SeatsAvailable, the insert sets SeatsAvailable from the
    // same Seats value, and recordAdded copies that choice through m_seatsFrom.
    if (seats >= 0 && present[static_cast<size_t>(seats)] && !present[static_cast<size_t>(available)]) {
        // A new product starts with all its seats free.
        names.append(QStringLiteral("SeatsAvailable"));
        m_insertColumns.push_back(seats);
        m_seatsFrom = seats;
    }
    // One placeholder for each inserted name.
    QStringList marks(names.size(), QStringLiteral("?"));
    m_insert.emplace(m_db.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoteIdentifier(sqlTable), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))));
    if (m_db.error())
        return false;
    // No update statement is prepared when the file fills no non-key column; update() then does
    // nothing.
    if (!sets.isEmpty()) {
        // The row is found by the table's first column.
        m_update.emplace(m_db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                          .arg(quoteIdentifier(sqlTable), sets.join(QStringLiteral(", ")),
                                               quoteIdentifier(table.columns.constFirst().name))));
        if (m_db.error())
            return false;
    }
    return true;
}

QString Importer::bound(const Values& values, int column) const
{
    const QString& text = values[static_cast<size_t>(column)];
    // Values of unsealed columns, and any value when there is no key, are bound as they are;
    // sealing also takes the table and column name.
    if (!m_sealKey || static_cast<size_t>(column) >= m_sealed.size() || !m_sealed[static_cast<size_t>(column)])
        return text;
    return Protection::seal(*m_sealKey, m_sealTable, m_columnNames.at(column), text);
}

Ref Importer::insert(const Values& values)
{
    // When planning, each new row gets its own reference by counting m_nextPlanned down, so later
    // rows of the same import can match it. update() ignores keys below zero.
    if (!m_write)
        return m_nextPlanned--;
    for (size_t i = 0; i < m_insertColumns.size(); ++i)
        m_insert->bind(static_cast<int>(i), bound(values, m_insertColumns[i]));
    m_insert->execute();
    // Returns 0 after a database error; callers check m_db.error() themselves.
    return m_db.error() ? 0 : m_db.lastInsertKey();
}

void Importer::update(Ref key, const Values& values)
{
    if (!m_write || !m_update || key < 0)
        return;
    size_t i = 0;
    for (; i < m_updateColumns.size(); ++i)
        m_update->bind(static_cast<int>(i), bound(values, m_updateColumns[i]));
    // The key is the last parameter, after all the set values, because the WHERE clause comes
    // last.
    m_update->bind(static_cast<int>(i), QString::number(key));
    m_update->execute();
}

bool Importer::recordAdded(const Table& table, Ref key, const Values& values)
{
    // The row as the insert stored it, from what the row already holds: a column the file does not
    // fill is empty, a new product's free seats are its seats.
    History::Entry entry;
    entry.action = History::Action::Imported;
    entry.table = table.stored;
    entry.key = QString::number(key);
    entry.batch = m_batch;
    QStringList stored;
    stored.reserve(m_columnNames.size());
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        // The key column holds the new key itself.
        if (table.columns.at(c).key)
            stored.append(entry.key);
        else if (m_present[static_cast<size_t>(c)])
            stored.append(value(values, static_cast<int>(c)));
        else if (m_seatsFrom >= 0 && table.columns.at(c).name == QLatin1String("SeatsAvailable"))
            stored.append(value(values, m_seatsFrom));
        else
            stored.append(QString());
    }
    entry.name = History::recordName(table.stored, m_columnNames, stored);
    entry.added.push_back({table.stored, m_columnNames, stored});
    // Whether the history entry was added.
    return m_history->add(entry);
}

bool Importer::recordUpdated(const Table& table, Ref key, const Values& values)
{
    // Read before the update: what each column the file fills held, for the columns that differ.
    const Schema::Table* known = Schema::table(table.stored);
    // The row is selected by the key the schema gives for the stored table; for a table the schema
    // does not know, the key name is empty.
    auto rows = m_db.select(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                                .arg(quoteIdentifier(table.stored), quoteIdentifier(known ? known->key : QString())),
                            {QString::number(key)});
    if (!rows)
        return false;
    // A row that is not there gives no history entry and is no failure.
    if (rows->eof())
        return true;
    History::Entry entry;
    entry.action = History::Action::Imported;
    entry.table = table.stored;
    entry.key = QString::number(key);
    entry.batch = m_batch;
    QStringList after;
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const Column& column = table.columns.at(c);
        const QString before = rows->field(column.name);
        const bool filled = !column.key && m_present[static_cast<size_t>(c)];
        const QString& written = value(values, static_cast<int>(c));
        // An empty password in the file keeps the one stored.
        const bool changes = filled && written != before && !(column.password && written.isEmpty());
        // after is the row as the update will leave it, which is what its history name is made
        // from.
        after.append(changes ? written : before);
        if (!changes)
            continue;
        if (column.password)
            entry.changes.push_back({column.name, {}, {}, true});
        else
            entry.changes.push_back({column.name, before, written});
    }
    // An update that changes nothing leaves no history entry.
    if (entry.changes.empty())
        return true;
    entry.name = History::recordName(table.stored, m_columnNames, after);
    return m_history->add(entry);
}

// Completes an entry that link has filled with the link itself, recording it against the machine.
bool Importer::recordLink(History::Entry& entry, Ref machine, const QString& machineName)
{
    entry.action = History::Action::Imported;
    entry.table = QStringLiteral("Machines");
    entry.key = QString::number(machine);
    entry.name = machineName;
    entry.batch = m_batch;
    return m_history->add(entry);
}

std::optional<QString> Importer::record(const Table& table, const Values& values, TablePlan& plan)
{
    // Shadows the member value() so that the lookups below read as value(column).
    auto value = [&](int column) -> const QString& { return this->value(values, column); };
    Ref match = 0;
    const bool machines = table.name == QLatin1String("machines");
    const bool people = table.name == QLatin1String("people");
    const bool software = table.name == QLatin1String("software");
    if (machines) {
        const QString serial = value(m_at.serialNumber);
        const QString name = value(m_at.machineName);
        if (serial.isEmpty() && name.isEmpty())
            return QStringLiteral("a machine needs a MachineName or a SerialNumber");
        // A serial number, when given, decides the match, and the name is not looked at.
        if (!serial.isEmpty()) {
            match = m_known.machineBySerial.value(serial);
        } else {
            // Which of two machines of one name a row means, the row does not say.
            const Named named = m_known.machinesByName.value(name);
            // Only an update has to know which machine is meant. With Skip or Add the first
            // machine of that name is used. With Update, two machines named "PC1" reject the row.
            if (named.count > 1 && m_existing == Existing::Update)
                return QStringLiteral("%1 machines are named \"%2\" (ID_Machine %3 and %4%5)")
                    .arg(named.count)
                    .arg(name)
                    .arg(named.first)
                    .arg(named.second)
                    .arg(named.count > 2 ? QStringLiteral(" among others") : QString());
            match = named.first;
        }
    } else if (people) {
        // A person without a UserName never matches, so that row is always added.
        if (!value(m_at.userName).isEmpty())
            match = m_known.personByUserName.value(value(m_at.userName));
    } else if (software) {
        if (value(m_at.product).isEmpty())
            return QStringLiteral("a product needs a Product");
        // A product is matched by the pair of product and version.
        match = m_known.productByName.value(pairKey(value(m_at.product), value(m_at.version)));
    } else {
        const bool locations = table.name == QLatin1String("locations");
        const QString text = value(m_at.text);
        if (text.isEmpty())
            return locations ? QStringLiteral("the location is empty") : QStringLiteral("the function is empty");
        QSet<QString>& known = locations ? m_known.locations : m_known.functions;
        // In Add mode a location or function already known is added again; in the other modes it
        // is skipped.
        if (m_existing != Existing::Add && known.contains(text)) {
            ++plan.skipped; // a name has nothing else to update
            return std::nullopt;
        }
        const Ref key = insert(values);
        if (m_history && !m_db.error())
            recordAdded(table, key, values);
        // Known at once, so a second row with the same text later in the file is skipped.
        known.insert(text);
        ++plan.added;
        return std::nullopt;
    }

    if (match != 0 && m_existing == Existing::Skip) {
        ++plan.skipped;
        return std::nullopt;
    }
    if (match != 0 && m_existing == Existing::Update) {
        // History is read only for rows that are in the inventory, since a planned row has a
        // negative reference.
        if (m_history && m_update && match > 0 && !recordUpdated(table, match, values))
            return std::nullopt;
        update(match, values);
        // Marks a product whose seats the file gave, so installing it later in this import passes
        // false as the fourth argument of Installations::install.
        if (software && m_seatsGiven)
            m_known.seatsCounted.insert(match);
        ++plan.updated;
        return std::nullopt;
    }
    // Reached with no match, or with a match in Add mode.
    const Ref key = insert(values);
    if (m_history && !m_db.error() && !recordAdded(table, key, values))
        return std::nullopt;
    if (machines) {
        // With duplicates added, the first key for a serial stays the one that later rows match.
        if (!value(m_at.serialNumber).isEmpty() && !m_known.machineBySerial.contains(value(m_at.serialNumber)))
            m_known.machineBySerial.insert(value(m_at.serialNumber), key);
        // Raises the count of machines of that name, so a later update row naming it by name alone
        // can be refused as ambiguous.
        m_known.machinesByName[value(m_at.machineName)].add(key);
    } else if (people) {
        if (!value(m_at.userName).isEmpty() && !m_known.personByUserName.contains(value(m_at.userName)))
            m_known.personByUserName.insert(value(m_at.userName), key);
        // link uses this table for people without a UserName.
        m_known.peopleByFullName[pairKey(value(m_at.firstName), value(m_at.lastName))].add(key);
        // These names are needed only by the history of machine-user links.
        if (m_history)
            m_known.personNames.insert(key,
                                       History::recordName(QStringLiteral("People"),
                                                           {QStringLiteral("FirstName"), QStringLiteral("LastName")},
                                                           {value(m_at.firstName), value(m_at.lastName)}));
    } else {
        // As with serial numbers, the first key for a product and version stays.
        if (!m_known.productByName.contains(pairKey(value(m_at.product), value(m_at.version))))
            m_known.productByName.insert(pairKey(value(m_at.product), value(m_at.version)), key);
        if (m_seatsGiven)
            m_known.seatsCounted.insert(key);
    }
    ++plan.added;
    return std::nullopt;
}

std::optional<QString> Importer::link(const Table& table, const Values& values, TablePlan& plan)
{
    auto value = [&](int column) -> const QString& { return this->value(values, column); };
    QString why;
    if (value(m_at.machineName).isEmpty())
        return QStringLiteral("the MachineName is empty");
    // machineNamed gives no value when no single machine can be found, with `why` set for the
    // rejection.
    const std::optional<Ref> machine = machineNamed(value(m_at.machineName), why);
    if (!machine)
        return why;
    const bool users = table.name == QLatin1String("machine-users");
    Ref other = 0;
    if (users) {
        const QString userName = value(m_at.userName);
        if (!userName.isEmpty()) {
            other = m_known.personByUserName.value(userName);
            // A reference of 0 means no person has that UserName.
            if (other == 0)
                return QStringLiteral("no person has the UserName \"%1\"").arg(userName);
        } else {
            // Someone without a user name is known by first and last name.
            const Named named = m_known.peopleByFullName.value(pairKey(value(m_at.firstName), value(m_at.lastName)));
            const QString full = (value(m_at.firstName) + QLatin1Char(' ') + value(m_at.lastName)).trimmed();
            // Exactly one person must have the name; none or several reject the row.
            if (named.count != 1)
                return named.count == 0 ? QStringLiteral("no person is named \"%1\"").arg(full)
                                        : QStringLiteral("%1 people are named \"%2\"").arg(named.count).arg(full);
            other = named.first;
        }
    } else {
        other = m_known.productByName.value(pairKey(value(m_at.product), value(m_at.version)));
        if (other == 0)
            return QStringLiteral("no product \"%1\" of version \"%2\"").arg(value(m_at.product), value(m_at.version));
    }
    QSet<QPair<Ref, Ref>>& known = users ? m_known.users : m_known.installs;
    // In Add mode a link that is already known is written again.
    if (m_existing != Existing::Add && known.contains({*machine, other})) {
        ++plan.skipped;
        return std::nullopt;
    }
    // The planning pass writes no link but still records it below, so a duplicate later in the
    // file is counted as skipped in the plan too.
    if (m_write) {
        const QString machineKey = QString::number(*machine);
        const QString otherKey = QString::number(other);
        History::Entry entry;
        if (users) {
            m_db.execute(QStringLiteral("INSERT INTO MachinePeople (ID_Machine, ID_People) VALUES (?, ?)"),
                         {machineKey, otherKey});
            if (m_history && !m_db.error()) {
                // Read before the entry is written: on a server the entry's insert moves the last key.
                const QString linkKey = QString::number(m_db.lastInsertKey());
                entry.relatedTable = QStringLiteral("People");
                entry.relatedKey = otherKey;
                entry.relatedName = m_known.personNames.value(other);
                entry.added.push_back(
                    {QStringLiteral("MachinePeople"),
                     {QStringLiteral("ID_MachinePeople"), QStringLiteral("ID_Machine"), QStringLiteral("ID_People")},
                     {linkKey, machineKey, otherKey}});
            }
        } else {
            Installations::Done done;
            if (!Installations::install(m_db, machineKey, otherKey, !m_known.seatsCounted.contains(other),
                                        m_history ? &done : nullptr)) {
                // install failing without a database error means the product is gone, which
                // rejects the row; with a database error, run stops the whole import.
                if (!m_db.error())
                    return QStringLiteral("the product is no longer in the inventory");
            } else if (m_history) {
                entry.relatedTable = QStringLiteral("Software");
                entry.relatedKey = otherKey;
                entry.relatedName = done.productName;
                entry.added.push_back(std::move(done.installation));
                if (done.seat)
                    entry.seats.push_back(*done.seat);
            }
        }
        if (m_history && !m_db.error() && !recordLink(entry, *machine, value(m_at.machineName)))
            return std::nullopt;
    }
    // Known even when only planned, so later rows of the same pair see it.
    known.insert({*machine, other});
    ++plan.added;
    return std::nullopt;
}

bool Importer::run(const Parsed& parsed, TablePlan& plan)
{
    const Table& table = *parsed.table;
    const Csv::Document& records = parsed.document;
    const qsizetype width = records.fieldCount(0);
    std::vector<bool> present(static_cast<size_t>(table.columns.size()), false);
    // A column is present when some heading fills it; the key never is.
    for (const int c : parsed.columnOf)
        if (c >= 0)
            present[static_cast<size_t>(c)] = true;
    if (!prepare(table, present)) {
        // A statement that fails to prepare stops the whole import and names the file.
        m_failure = QStringLiteral("%1: %2").arg(plan.fileName, m_db.errorMessage());
        return false;
    }
    // Starts from the blank lines the reader found, then adds rows made only of separators.
    plan.blankLines = records.blankLines;
    Values values(static_cast<size_t>(table.columns.size()));
    for (qsizetype r = 1; r < records.size(); ++r) {
        // m_done counts rows across every table, blank ones included; every thousandth row the
        // progress callback may cancel by returning false.
        if (m_progress && (++m_done % 1000 == 0) && !m_progress(m_done, m_total)) {
            m_cancelled = true;
            return false;
        }
        std::optional<QString> rejected;
        const qsizetype fields = records.fieldCount(r);
        // A record of one empty field is not counted here and falls to the width check instead.
        if (fields > 1 && separatorsOnly(records, r)) {
            ++plan.blankLines; // what spreadsheet programs write for an empty row
            continue;
        }
        if (fields != width) {
            // A short row would blank the stored values of the columns it lacks.
            rejected =
                QStringLiteral("line %1 has %2 fields, the heading has %3").arg(records.line(r)).arg(fields).arg(width);
        } else {
            // Cleared for each row, so a column the file does not fill is empty rather than left
            // over from the row before.
            std::fill(values.begin(), values.end(), QString());
            for (qsizetype h = 0; h < fields; ++h)
                if (const int c = parsed.columnOf[static_cast<size_t>(h)]; c >= 0)
                    values[static_cast<size_t>(c)] = Csv::unguarded(records.field(r, h)).toString();
            rejected = row(parsed, values, plan);
        }
        // A database error ends the whole import instead of rejecting the row, because the
        // transaction can no longer be trusted to hold.
        if (m_db.error()) {
            m_failure =
                QStringLiteral("%1, line %2: %3").arg(plan.fileName).arg(records.line(r)).arg(m_db.errorMessage());
            return false;
        }
        if (rejected)
            plan.rejected.append({records.line(r), *rejected});
    }
    return true;
}

std::optional<QString> Importer::row(const Parsed& parsed, Values& values, TablePlan& plan)
{
    const Table& table = *parsed.table;
    // Link tables have no stored table of their own.
    if (table.stored.isEmpty())
        return link(table, values, plan);
    if (table.name == QLatin1String("people")) {
        // Stored as "True" or "False"; spreadsheets may say it other ways.
        QString& text = values[static_cast<size_t>(m_at.adminPrivs)];
        const QString word = text.trimmed().toLower();
        // Case and surrounding spaces are ignored: " Yes " becomes "True". An empty value stays
        // empty, and anything else, such as "maybe", rejects the row.
        if (word == QLatin1String("true") || word == QLatin1String("yes") || word == QLatin1String("1"))
            text = QStringLiteral("True");
        else if (word == QLatin1String("false") || word == QLatin1String("no") || word == QLatin1String("0"))
            text = QStringLiteral("False");
        else if (!word.isEmpty())
            return QStringLiteral("AdminPrivs must be True or False, not \"%1\"").arg(text);
    }
    return record(table, values, plan);
}

} // namespace Transfer::Importing

namespace Transfer {

using namespace Importing;

namespace {

// Why nothing can be written, or nothing when the plan may be: rejected rows stop it unless they are
// left out, and then only when there are other rows.
std::optional<QString> stopped(const Plan& plan, Rejects rejects, bool meanwhile)
{
    const int rejected = plan.rejected();
    // Rejections stop the import unless they are left out and at least one row was accepted.
    if (rejected == 0 || (rejects == Rejects::AreLeftOut && plan.accepted() > 0))
        return std::nullopt;
    // When rejects are left out, a stop means no row was accepted, so every row was rejected: with
    // 3 rejected and none accepted the message reads "All 3 rows were rejected".
    const bool all = rejects == Rejects::AreLeftOut;
    // meanwhile is set for the second pass, made under the write lock.
    if (meanwhile)
        return (all ? QStringLiteral("The inventory changed meanwhile and all %1 rows were rejected, so nothing "
                                     "was imported.")
                    : QStringLiteral("The inventory changed meanwhile and %1 rows were rejected, so nothing was "
                                     "imported."))
            .arg(rejected);
    return (all ? QStringLiteral("All %1 rows were rejected, so nothing was imported.")
                : QStringLiteral("%1 rows were rejected, so nothing was imported."))
        .arg(rejected);
}

// Whether any source fills a password column.
bool fillsPasswords(const QList<Parsed>& all)
{
    for (const Parsed& parsed : all) {
        for (const int column : parsed.columnOf) {
            // The bounds check keeps a stray column index from reading past the table's columns.
            if (column >= 0 && parsed.table && column < parsed.table->columns.size() &&
                parsed.table->columns.at(column).password)
                return true;
        }
    }
    return false;
}

} // namespace

Imported import(Database& db, const QList<Source>& sources, Existing existing, const QString& backupFolder,
                const Progress& progress, Rejects rejects)
{
    Imported imported;
    const QList<Parsed> all = parseAll(sources, imported.plan);
    if (all.isEmpty()) {
        imported.outcome = imported.plan.outcome;
        return imported;
    }
    // The first pass only plans, outside any transaction, so rejections are found before a key, a
    // backup or a lock is taken.
    imported.outcome = pass(db, all, existing, false, progress, imported.plan);
    if (!imported.outcome)
        return imported;
    imported.plan.outcome = Outcome::done();
    // Here the checks use the planning pass's plan.
    if (const std::optional<QString> why = stopped(imported.plan, rejects, false)) {
        imported.outcome = Outcome::refused(*why);
        return imported;
    }
    // A protected inventory's passwords are written sealed, which needs its key.
    std::shared_ptr<const Protection::Key> sealKey;
    // The key is fetched only when some file fills a password column, so an inventory with locked
    // passwords can still import without them.
    if (fillsPasswords(all)) {
        Protection::WritingKey writing = Protection::keyForWriting(db);
        if (!writing.outcome) {
            // A refusal means the passwords are locked and gets its own message; any other failure
            // is passed on as it came.
            imported.outcome =
                writing.outcome.kind == Outcome::Kind::Refused
                    ? Outcome::refused(QStringLiteral("The file holds passwords, and the passwords of this "
                                                      "inventory are locked. Unlock them with the "
                                                      "passphrase first; nothing was imported."))
                    : writing.outcome;
            return imported;
        }
        sealKey = std::move(writing.key);
    }
    // The backup is made before the transaction begins, so it holds the inventory as it was before
    // this import.
    const Backups::Made backup = Backups::makeAutomatic(db.file(), backupFolder, Backups::Reason::Import);
    if (!backup.outcome) {
        imported.outcome =
            Outcome::failed(QStringLiteral("The inventory could not be backed up first, so nothing was imported: %1")
                                .arg(backup.outcome.message),
                            backup.outcome.code);
        return imported;
    }
    imported.backup = backup.path;

    // The plan is made again under the write lock, so what is written fits the inventory as it is now.
    // Nothing of it stays unless all of it is committed; a rejected row writes nothing.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun()) {
        imported.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return imported;
    }
    Plan written;
    // A fresh plan, because the rows may now meet a different inventory from the first pass; on
    // failure the function returns before anything is committed.
    imported.outcome = pass(db, all, existing, true, progress, written, sealKey);
    if (!imported.outcome)
        return imported;
    written.outcome = Outcome::done();
    if (const std::optional<QString> why = stopped(written, rejects, true)) {
        // The caller is shown the plan of the second pass, whose rejections are the ones that
        // stopped the import.
        imported.plan = written;
        imported.outcome = Outcome::refused(*why);
        return imported;
    }
    // Only a successful commit keeps what was written.
    if (!transaction.commit()) {
        imported.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return imported;
    }
    imported.plan = written;
    return imported;
}

} // namespace Transfer
