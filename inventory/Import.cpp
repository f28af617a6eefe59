// Import: CSV files matched to the tables by their headings, planned first, then written in one
// transaction after an automatic backup.
#include "inventory/Backups.h"
#include "inventory/Csv.h"
#include "inventory/Installations.h"
#include "inventory/Transfer.h"
#include "store/Database.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace Transfer {

namespace {

// A record's key in the inventory; a record only planned (nothing written) gets a negative one.
using Ref = qint64;

// Trims, drops one trailing colon, trims again and case-folds, so " Serial Number : " becomes
// "serial number" and matches a column named "Serial Number" however the file spells its case.
QString folded(QString heading)
{
    heading = heading.trimmed();
    if (heading.endsWith(QLatin1Char(':')))
        heading.chop(1);
    return heading.trimmed().toCaseFolded();
}

// Every column's folded name and captions to the column, the first column to claim one keeping it;
// made once a file, so that a heading line costs one look-up a heading however wide it is.
QHash<QString, int> headingsOf(const Table& table)
{
    QHash<QString, int> names;
    // A name or caption already claimed by an earlier column stays with that column, so a caption
    // equal to another column's name never takes that name over.
    auto claim = [&names](const QString& name, qsizetype c) {
        const QString key = folded(name);
        if (!names.contains(key))
            names.insert(key, static_cast<int>(c));
    };
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        claim(table.columns.at(c).name, c);
        for (const QString& caption : table.columns.at(c).captions)
            claim(caption, c);
    }
    return names;
}

// No table can have more columns than SQLite allows one; a heading line wider than that is no
// inventory table's, and is refused before any of it is matched.
constexpr qsizetype widestHeading = 2000;

// The separator keeps ("ab", "c") and ("a", "bc") apart, as long as neither text holds that
// character itself.
QString pairKey(const QString& a, const QString& b)
{
    return a + QChar(0x1F) + b;
}

// Tables that others name are imported first, whatever order the files came in.
int rank(const QString& table)
{
    static const QStringList order{QStringLiteral("locations"),    QStringLiteral("functions"),
                                   QStringLiteral("machines"),     QStringLiteral("people"),
                                   QStringLiteral("software"),     QStringLiteral("machine-users"),
                                   QStringLiteral("installations")};
    // A table missing from the list ranks -1, which sorts it before every listed table.
    return static_cast<int>(order.indexOf(table));
}

// Only record tables are listed; the two link tables ("machine-users", "installations") are
// absent, and row() sends a table that is absent here to link().
const QHash<QString, QString>& sqlTables()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("machines"), QStringLiteral("Machines")},
        {QStringLiteral("people"), QStringLiteral("People")},
        {QStringLiteral("software"), QStringLiteral("Software")},
        {QStringLiteral("locations"), QStringLiteral("MachineLocations")},
        {QStringLiteral("functions"), QStringLiteral("MachineFunctions")},
    };
    return names;
}

// One source file read and matched to its table; `source` points into the caller's list, which has
// to outlive it.
struct Parsed
{
    const Source* source = nullptr;
    const Table* table = nullptr;
    Csv::Document document;
    // Keeps the match even for a repeated heading or a key column, so the preview can name what
    // each heading matched.
    std::vector<int> matched;  // per heading: the column its name matches, or -1
    // Unlike `matched`, a key column and every repeat of a column after its first heading are -1
    // here, so the file never writes a key.
    std::vector<int> columnOf; // per heading: the table's column it fills, or -1
};

// Records found by a name that more than one may bear: the first of them, and how many there are.
struct Named
{
    // `second` is kept only so a refusal can name two of the records; `count` goes on past two.
    Ref first = 0;
    Ref second = 0;
    int count = 0;
    void add(Ref key)
    {
        if (count == 0)
            first = key;
        else if (count == 1)
            second = key;
        ++count;
    }
};

// What the inventory holds (and what the run has added so far), found by what the files name.
struct Known
{
    // A look-up that finds nothing answers 0, which is how the importer reads "no such record":
    // stored keys are positive and planned ones negative.
    QHash<QString, Ref> machineBySerial;
    QHash<QString, Named> machinesByName;
    QHash<QString, Ref> personByUserName;
    QHash<QString, Named> peopleByFullName;
    QHash<QString, Ref> productByName;
    QSet<QString> locations;
    QSet<QString> functions;
    QSet<QPair<Ref, Ref>> users;
    QSet<QPair<Ref, Ref>> installs;
    // Products whose free seats this run sets from a file: that count already holds their installations.
    QSet<Ref> seatsCounted;

    bool load(Database& db);
};

// Fills every look-up from the store; false when a select fails, the store then holding the error.
bool Known::load(Database& db)
{
    auto rows = [&db](const char* sql) { return db.select(QLatin1String(sql)); };
    // Read in key order, so where only the first holder of a user name or product is kept, it is
    // the lowest key.
    auto machines = rows("SELECT ID_Machine, MachineName, SerialNumber FROM Machines ORDER BY ID_Machine");
    if (!machines)
        return false;
    for (; !machines->eof(); machines->moveNext()) {
        const Ref key = machines->fieldAt(1).toLongLong();
        const QString serial = machines->fieldAt(3);
        if (!serial.isEmpty())
            machineBySerial.insert(serial, key);
        // Every machine is counted by name, an empty name included, so machineNamed() can tell a
        // name held by none, one or several machines.
        machinesByName[machines->fieldAt(2)].add(key);
    }
    auto people = rows("SELECT ID_People, UserName, FirstName, LastName FROM People ORDER BY ID_People");
    if (!people)
        return false;
    for (; !people->eof(); people->moveNext()) {
        const Ref key = people->fieldAt(1).toLongLong();
        if (!people->fieldAt(2).isEmpty() && !personByUserName.contains(people->fieldAt(2)))
            personByUserName.insert(people->fieldAt(2), key);
        peopleByFullName[pairKey(people->fieldAt(3), people->fieldAt(4))].add(key);
    }
    auto products = rows("SELECT ID_Software, Product, Version FROM Software ORDER BY ID_Software");
    if (!products)
        return false;
    for (; !products->eof(); products->moveNext()) {
        const QString name = pairKey(products->fieldAt(2), products->fieldAt(3));
        if (!productByName.contains(name))
            productByName.insert(name, products->fieldAt(1).toLongLong());
    }
    // A select that fails gives no list: the loop does not run and the lambda answers false.
    auto names = [&db](const char* sql, QSet<QString>& into) {
        auto list = db.select(QLatin1String(sql));
        for (; list && !list->eof(); list->moveNext())
            into.insert(list->fieldAt(1));
        return list != nullptr;
    };
    if (!names("SELECT Location FROM MachineLocations", locations) ||
        !names("SELECT Function FROM MachineFunctions", functions))
        return false;
    auto pairs = [&db](const char* sql, QSet<QPair<Ref, Ref>>& into) {
        auto list = db.select(QLatin1String(sql));
        for (; list && !list->eof(); list->moveNext())
            into.insert({list->fieldAt(1).toLongLong(), list->fieldAt(2).toLongLong()});
        return list != nullptr;
    };
    return pairs("SELECT ID_Machine, ID_People FROM MachinePeople", users) &&
           pairs("SELECT ID_Machine, ID_Software FROM MachineSoftware", installs);
}

class Importer
{
public:
    // With `write` false nothing is written and every added record gets a planned negative key;
    // `total` is the row count the progress callback is given.
    Importer(Database& db, Existing existing, bool write, const Progress& progress, qint64 total)
        : m_db(db), m_existing(existing), m_write(write), m_progress(progress), m_total(total)
    {
    }

    bool load()
    {
        if (m_known.load(m_db))
            return true;
        m_failure = m_db.errorMessage();
        return false;
    }
    // False when the run stopped: a database error (see failure()) or the user cancelled.
    bool run(const Parsed& parsed, TablePlan& plan);
    QString failure() const { return m_failure; }
    bool cancelled() const { return m_cancelled; }

private:
    using Values = std::vector<QString>;
    // What one row does; a rejected row says why.
    std::optional<QString> row(const Parsed& parsed, Values& values, TablePlan& plan);
    std::optional<QString> record(const Table& table, const Values& values, TablePlan& plan);
    std::optional<QString> link(const Table& table, const Values& values, TablePlan& plan);
    std::optional<Ref> machineNamed(const QString& name, QString& why) const;
    bool prepare(const Table& table, const std::vector<bool>& present);
    Ref insert(const Values& values);
    void update(Ref key, const Values& values);
    const QString& value(const Values& values, int column) const { return values[static_cast<size_t>(column)]; }

    Database& m_db;
    Existing m_existing;
    bool m_write;
    const Progress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    Known m_known;
    // Planned keys go -1, -2, -3 and so on, so they never meet a stored key and update() can tell
    // them by their sign.
    Ref m_nextPlanned = -1;
    QString m_failure;
    bool m_cancelled = false;
    std::optional<PreparedStatement> m_insert;
    std::optional<PreparedStatement> m_update;
    std::vector<int> m_insertColumns; // table columns bound to the insert, in order
    std::vector<int> m_updateColumns;
    // Where the columns that find records are, in the table being imported.
    struct
    {
        // Indexes of these columns in the table, -1 for any it does not have; `text` is the
        // Location or Function column, whichever the table has, since the other is -1.
        int machineName, serialNumber, userName, firstName, lastName, product, version, text, adminPrivs;
    } m_at{};
    bool m_seatsGiven = false; // the file gives products their free seats
};

// Matches the column's own name exactly, not its captions.
int indexOf(const Table& table, const char* name)
{
    for (qsizetype c = 0; c < table.columns.size(); ++c)
        if (table.columns.at(c).name == QLatin1String(name))
            return static_cast<int>(c);
    return -1;
}

// Sets up, once per file, where the finding columns are and the statements that write the columns
// the file fills. Key columns are never bound, so the store picks new keys and updates leave keys
// as they are.
bool Importer::prepare(const Table& table, const std::vector<bool>& present)
{
    m_insert.reset();
    m_update.reset();
    m_insertColumns.clear();
    m_updateColumns.clear();
    m_at = {indexOf(table, "MachineName"), indexOf(table, "SerialNumber"),
            indexOf(table, "UserName"),    indexOf(table, "FirstName"),
            indexOf(table, "LastName"),    indexOf(table, "Product"),
            indexOf(table, "Version"),     std::max(indexOf(table, "Location"), indexOf(table, "Function")),
            indexOf(table, "AdminPrivs")};
    const int available = indexOf(table, "SeatsAvailable");
    // Marks a file that gives products their free-seat count, so installations later in the run do
    // not take a seat a second time.
    m_seatsGiven = available >= 0 && present[static_cast<size_t>(available)];
    const QString sqlTable = sqlTables().value(table.name);
    // A link table has no SQL name here, and a planning pass writes nothing, so neither needs
    // statements; `m_at` is already set for both.
    if (sqlTable.isEmpty() || !m_write)
        return true;
    QStringList names;
    QStringList sets;
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const Column& column = table.columns.at(c);
        if (!present[static_cast<size_t>(c)] || column.key)
            continue;
        const QString name = quoteIdentifier(column.name);
        names.append(name);
        // An empty password in the file (an export without passwords) keeps the one stored.
        sets.append(column.password ? QStringLiteral("%1 = COALESCE(NULLIF(?, ''), %1)").arg(name)
                                    : name + QStringLiteral(" = ?"));
        m_insertColumns.push_back(static_cast<int>(c));
    }
    // Copied before the seat column below is added, so an update never resets a product's free
    // seats to its total.
    m_updateColumns = m_insertColumns;
    const int seats = indexOf(table, "Seats");
    // A file with Seats but no SeatsAvailable inserts the Seats value into SeatsAvailable as well:
    // a new product with Seats "10" starts with "10" free.
    if (seats >= 0 && present[static_cast<size_t>(seats)] && !present[static_cast<size_t>(available)]) {
        // A new product starts with all its seats free.
        names.append(QStringLiteral("SeatsAvailable"));
        m_insertColumns.push_back(seats);
    }
    // One placeholder per inserted column, the same count and order as m_insertColumns.
    QStringList marks(names.size(), QStringLiteral("?"));
    m_insert.emplace(m_db.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoteIdentifier(sqlTable), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))));
    if (m_db.error())
        return false;
    // With no column to set there is no update statement, and update() then does nothing.
    if (!sets.isEmpty()) {
        // The record is found by the table's first column; update() binds the key after all the
        // SET values.
        m_update.emplace(m_db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                          .arg(quoteIdentifier(sqlTable), sets.join(QStringLiteral(", ")),
                                               quoteIdentifier(table.columns.constFirst().name))));
        if (m_db.error())
            return false;
    }
    return true;
}

// Adds one record from the row's values; answers the new key, a planned negative key when not
// writing, or 0 when the store failed, which run() sees through the store's error.
Ref Importer::insert(const Values& values)
{
    if (!m_write)
        return m_nextPlanned--;
    for (size_t i = 0; i < m_insertColumns.size(); ++i)
        m_insert->bind(static_cast<int>(i), values[static_cast<size_t>(m_insertColumns[i])]);
    m_insert->execute();
    return m_db.error() ? 0 : m_db.lastInsertKey();
}

// Planned records (negative keys) exist only in this run's look-ups, so there is nothing stored to
// update.
void Importer::update(Ref key, const Values& values)
{
    if (!m_write || !m_update || key < 0)
        return;
    size_t i = 0;
    for (; i < m_updateColumns.size(); ++i)
        m_update->bind(static_cast<int>(i), values[static_cast<size_t>(m_updateColumns[i])]);
    m_update->bind(static_cast<int>(i), QString::number(key));
    m_update->execute();
}

// Only a name held by exactly one machine gives a key; otherwise `why` says whether none or how
// many bear it.
std::optional<Ref> Importer::machineNamed(const QString& name, QString& why) const
{
    const Named machines = m_known.machinesByName.value(name);
    if (machines.count == 1)
        return machines.first;
    why = machines.count == 0 ? QStringLiteral("no machine is named \"%1\"").arg(name)
                              : QStringLiteral("%1 machines are named \"%2\"").arg(machines.count).arg(name);
    return std::nullopt;
}

// Finds whether the row names a stored or already planned record and then skips, updates or adds
// it according to `m_existing`; a returned text is why the row was rejected. Every added record
// goes into the look-ups so later rows and link files of the same run find it.
std::optional<QString> Importer::record(const Table& table, const Values& values, TablePlan& plan)
{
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
        if (!serial.isEmpty()) {
            // A serial number decides alone: an unknown serial means a new machine even when the
            // name matches one.
            match = m_known.machineBySerial.value(serial);
        } else {
            // Which of two machines of one name a row means, the row does not say.
            const Named named = m_known.machinesByName.value(name);
            // Only an update has to know which machine is meant; with Skip the first of them
            // counts as a match, and with Add a new machine is added anyway.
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
        // A person without a user name never matches and is always added.
        if (!value(m_at.userName).isEmpty())
            match = m_known.personByUserName.value(value(m_at.userName));
    } else if (software) {
        if (value(m_at.product).isEmpty())
            return QStringLiteral("a product needs a Product");
        match = m_known.productByName.value(pairKey(value(m_at.product), value(m_at.version)));
    } else {
        const bool locations = table.name == QLatin1String("locations");
        const QString text = value(m_at.text);
        if (text.isEmpty())
            return locations ? QStringLiteral("the location is empty") : QStringLiteral("the function is empty");
        QSet<QString>& known = locations ? m_known.locations : m_known.functions;
        // With Add a location or function already known is added again.
        if (m_existing != Existing::Add && known.contains(text)) {
            ++plan.skipped; // a name has nothing else to update
            return std::nullopt;
        }
        insert(values);
        known.insert(text);
        ++plan.added;
        return std::nullopt;
    }

    if (match != 0 && m_existing == Existing::Skip) {
        ++plan.skipped;
        return std::nullopt;
    }
    if (match != 0 && m_existing == Existing::Update) {
        update(match, values);
        if (software && m_seatsGiven)
            m_known.seatsCounted.insert(match);
        ++plan.updated;
        return std::nullopt;
    }
    // Reached with no match, or with a match when `m_existing` is Add.
    const Ref key = insert(values);
    if (machines) {
        // The first record holding a serial number or user name keeps it, as load() does for user
        // names.
        if (!value(m_at.serialNumber).isEmpty() && !m_known.machineBySerial.contains(value(m_at.serialNumber)))
            m_known.machineBySerial.insert(value(m_at.serialNumber), key);
        m_known.machinesByName[value(m_at.machineName)].add(key);
    } else if (people) {
        if (!value(m_at.userName).isEmpty() && !m_known.personByUserName.contains(value(m_at.userName)))
            m_known.personByUserName.insert(value(m_at.userName), key);
        m_known.peopleByFullName[pairKey(value(m_at.firstName), value(m_at.lastName))].add(key);
    } else {
        if (!m_known.productByName.contains(pairKey(value(m_at.product), value(m_at.version))))
            m_known.productByName.insert(pairKey(value(m_at.product), value(m_at.version)), key);
        // This product's free seats come from the file, so its installations in this run must not
        // take seats again.
        if (m_seatsGiven)
            m_known.seatsCounted.insert(key);
    }
    ++plan.added;
    return std::nullopt;
}

// Adds a machine-user or installation link between a machine found by its unique name and a person
// or product found by its identifying values, rejecting the row when either end is missing or
// ambiguous.
std::optional<QString> Importer::link(const Table& table, const Values& values, TablePlan& plan)
{
    auto value = [&](int column) -> const QString& { return this->value(values, column); };
    QString why;
    if (value(m_at.machineName).isEmpty())
        return QStringLiteral("the MachineName is empty");
    const std::optional<Ref> machine = machineNamed(value(m_at.machineName), why);
    if (!machine)
        return why;
    const bool users = table.name == QLatin1String("machine-users");
    Ref other = 0;
    if (users) {
        const QString userName = value(m_at.userName);
        if (!userName.isEmpty()) {
            other = m_known.personByUserName.value(userName);
            if (other == 0)
                return QStringLiteral("no person has the UserName \"%1\"").arg(userName);
        } else {
            // Someone without a user name is known by first and last name.
            const Named named = m_known.peopleByFullName.value(pairKey(value(m_at.firstName), value(m_at.lastName)));
            const QString full = (value(m_at.firstName) + QLatin1Char(' ') + value(m_at.lastName)).trimmed();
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
    // With Add an existing link is written again; otherwise it, and any repeat within the run, is
    // skipped.
    if (m_existing != Existing::Add && known.contains({*machine, other})) {
        ++plan.skipped;
        return std::nullopt;
    }
    if (m_write) {
        if (users)
            m_db.execute(QStringLiteral("INSERT INTO MachinePeople (ID_Machine, ID_People) VALUES (?, ?)"),
                         {QString::number(*machine), QString::number(other)});
        else if (!Installations::install(m_db, QString::number(*machine), QString::number(other),
                                         !m_known.seatsCounted.contains(other)) &&
                 !m_db.error())
            return QStringLiteral("the product is no longer in the inventory");
    }
    // A planned link is remembered too, so a second row for the same pair is skipped under Skip
    // and Update in planning as in writing.
    known.insert({*machine, other});
    ++plan.added;
    return std::nullopt;
}

// True when every field of record `r` is empty, as in a row of bare separators.
bool separatorsOnly(const Csv::Document& records, qsizetype r)
{
    for (qsizetype h = 0; h < records.fieldCount(r); ++h)
        if (!records.field(r, h).isEmpty())
            return false;
    return true;
}

// Plans or writes every data row of one file, counting each outcome in `plan`. A rejected row is
// listed and the run goes on, while a store error or a cancel stops the whole pass.
bool Importer::run(const Parsed& parsed, TablePlan& plan)
{
    const Table& table = *parsed.table;
    const Csv::Document& records = parsed.document;
    const qsizetype width = records.fieldCount(0);
    std::vector<bool> present(static_cast<size_t>(table.columns.size()), false);
    for (const int c : parsed.columnOf)
        if (c >= 0)
            present[static_cast<size_t>(c)] = true;
    if (!prepare(table, present)) {
        m_failure = QStringLiteral("%1: %2").arg(plan.fileName, m_db.errorMessage());
        return false;
    }
    plan.blankLines = records.blankLines;
    Values values(static_cast<size_t>(table.columns.size()));
    for (qsizetype r = 1; r < records.size(); ++r) {
        // `m_done` runs across all files, so with 2500 rows in total the callback is asked at 1000
        // and 2000, and a false answer cancels.
        if (m_progress && (++m_done % 1000 == 0) && !m_progress(m_done, m_total)) {
            m_cancelled = true;
            return false;
        }
        std::optional<QString> rejected;
        const qsizetype fields = records.fieldCount(r);
        // A line with one empty field is not counted here; only a line of separators is taken as
        // blank.
        if (fields > 1 && separatorsOnly(records, r)) {
            ++plan.blankLines; // what spreadsheet programs write for an empty row
            continue;
        }
        if (fields != width) {
            // A short row would blank the stored values of the columns it lacks.
            rejected =
                QStringLiteral("line %1 has %2 fields, the heading has %3").arg(records.line(r)).arg(fields).arg(width);
        } else {
            // Columns the file does not fill stay empty for every row, the key included.
            std::fill(values.begin(), values.end(), QString());
            for (qsizetype h = 0; h < fields; ++h)
                if (const int c = parsed.columnOf[static_cast<size_t>(h)]; c >= 0)
                    values[static_cast<size_t>(c)] = Csv::unguarded(records.field(r, h)).toString();
            rejected = row(parsed, values, plan);
        }
        // Checked after every row, rejected ones too, since the store can fail while a row is
        // looked up or written.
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

// Sends a link table's row to link(); for people it first brings AdminPrivs to "True" or "False"
// (" Yes " becomes "True", an empty value stays empty) before record() handles it.
std::optional<QString> Importer::row(const Parsed& parsed, Values& values, TablePlan& plan)
{
    const Table& table = *parsed.table;
    if (!sqlTables().contains(table.name))
        return link(table, values, plan);
    if (table.name == QLatin1String("people")) {
        // Stored as "True" or "False"; spreadsheets may say it other ways.
        QString& text = values[static_cast<size_t>(m_at.adminPrivs)];
        const QString word = text.trimmed().toLower();
        if (word == QLatin1String("true") || word == QLatin1String("yes") || word == QLatin1String("1"))
            text = QStringLiteral("True");
        else if (word == QLatin1String("false") || word == QLatin1String("no") || word == QLatin1String("0"))
            text = QStringLiteral("False");
        else if (!word.isEmpty())
            return QStringLiteral("AdminPrivs must be True or False, not \"%1\"").arg(text);
    }
    return record(table, values, plan);
}

// Reads every source; an empty list and a filled plan error when one cannot be read.
QList<Parsed> parseAll(const QList<Source>& sources, Plan& plan)
{
    QList<Parsed> all;
    for (const Source& source : sources) {
        Parsed parsed;
        parsed.source = &source;
        parsed.table = table(source.table);
        if (!parsed.table || !parsed.table->importable) {
            plan.outcome = Outcome::refused(
                QStringLiteral("%1: there is no table \"%2\" to import into").arg(source.fileName, source.table));
            return {};
        }
        parsed.document = Csv::read(source.bytes);
        if (!parsed.document.ok) {
            plan.outcome = Outcome::refused(QStringLiteral("%1: %2").arg(source.fileName, parsed.document.error));
            return {};
        }
        if (parsed.document.isEmpty()) {
            plan.outcome = Outcome::refused(QStringLiteral("%1: the file is empty").arg(source.fileName));
            return {};
        }
        if (parsed.document.fieldCount(0) > widestHeading) {
            plan.outcome = Outcome::refused(
                QStringLiteral("%1: the heading line has %2 fields, more than any table has columns (at most %3)")
                    .arg(source.fileName)
                    .arg(parsed.document.fieldCount(0))
                    .arg(widestHeading));
            return {};
        }
        std::vector<bool> taken(static_cast<size_t>(parsed.table->columns.size()), false);
        bool any = false;
        const QHash<QString, int> names = headingsOf(*parsed.table);
        for (const QString& heading : parsed.document.fields(0)) {
            int c = names.value(folded(heading), -1);
            parsed.matched.push_back(c);
            // The repeat is still listed in `matched`, so the preview shows what it named though
            // it fills nothing.
            if (c >= 0 && taken[static_cast<size_t>(c)])
                c = -1; // a second heading for the same column
            if (c >= 0) {
                taken[static_cast<size_t>(c)] = true;
                // A key column alone does not count, since it is never written; a file naming only
                // keys is refused.
                any = any || !parsed.table->columns.at(c).key;
            }
            parsed.columnOf.push_back(c >= 0 && parsed.table->columns.at(c).key ? -1 : c);
        }
        if (!any) {
            plan.outcome = Outcome::refused(
                QStringLiteral("%1: none of the headings names a column of %2").arg(source.fileName, source.table));
            return {};
        }
        all.append(std::move(parsed));
    }
    // The stable sort keeps files of the same table in the order they came in.
    std::stable_sort(all.begin(), all.end(),
                     [](const Parsed& a, const Parsed& b) { return rank(a.table->name) < rank(b.table->name); });
    return all;
}

// The per-file part of the plan that needs no database: headings, the column each one fills (a key
// heading is shown though it is not written), unknown headings and up to five data rows.
TablePlan skeleton(const Parsed& parsed)
{
    TablePlan plan;
    plan.table = parsed.table->name;
    plan.fileName = parsed.source->fileName;
    plan.encoding = parsed.document.encoding;
    plan.delimiter = parsed.document.delimiter;
    plan.headings = parsed.document.fields(0);
    for (qsizetype h = 0; h < plan.headings.size(); ++h) {
        const int c = parsed.matched[static_cast<size_t>(h)];
        const bool used = parsed.columnOf[static_cast<size_t>(h)] >= 0 || (c >= 0 && parsed.table->columns.at(c).key);
        // A repeated heading shows an empty column but is not listed as unknown, since it did
        // match.
        plan.columns.append(used ? parsed.table->columns.at(c).name : QString());
        if (c < 0)
            plan.unknown.append(plan.headings.at(h));
    }
    for (qsizetype r = 1; r < parsed.document.size() && r <= 5; ++r)
        plan.firstRows.append(parsed.document.fields(r));
    return plan;
}

qint64 rowsIn(const QList<Parsed>& all)
{
    // Data rows only: each file's heading line is left out, matching how run() counts rows.
    qint64 rows = 0;
    for (const Parsed& parsed : all)
        rows += parsed.document.size() - 1;
    return rows;
}

// One pass over every source; writes only with `write` (inside the caller's transaction).
bool pass(Database& db, const QList<Parsed>& all, Existing existing, bool write, const Progress& progress, Plan& plan,
          QString& failure, bool& cancelled)
{
    plan.tables.clear();
    // A new importer each pass, so the look-ups are read again from the store as it is then and
    // the planned keys start again at -1.
    Importer importer(db, existing, write, progress, rowsIn(all));
    if (!importer.load()) {
        failure = importer.failure();
        return false;
    }
    for (const Parsed& parsed : all) {
        plan.tables.append(skeleton(parsed));
        if (!importer.run(parsed, plan.tables.last())) {
            failure = importer.failure();
            cancelled = importer.cancelled();
            return false;
        }
    }
    return true;
}

// One pass, said as an outcome: Cancelled when the user stopped it, Failed with the store's code when
// the store failed.
Outcome passed(Database& db, const QList<Parsed>& all, Existing existing, bool write, const Progress& progress,
               Plan& plan)
{
    QString failure;
    bool cancelled = false;
    if (pass(db, all, existing, write, progress, plan, failure, cancelled))
        return Outcome::done();
    if (cancelled)
        return Outcome::cancelled(QStringLiteral("The import was cancelled."));
    return Outcome::failed(failure, db.errorCode());
}

} // namespace

// Plans the import with no writes, giving counts and rejections per file.
Plan preview(Database& db, const QList<Source>& sources, Existing existing, const Progress& progress)
{
    Plan plan;
    const QList<Parsed> all = parseAll(sources, plan);
    if (all.isEmpty())
        return plan;
    plan.outcome = passed(db, all, existing, false, progress, plan);
    return plan;
}

// Plans once without writing and stops on any rejection; then backs up, and plans again while
// writing under the write lock, committing only when that second pass rejects nothing. Any failure
// after the lock rolls back, so the inventory is either fully imported or untouched.
Imported import(Database& db, const QList<Source>& sources, Existing existing, const QString& backupFolder,
                const Progress& progress)
{
    Imported imported;
    const QList<Parsed> all = parseAll(sources, imported.plan);
    if (all.isEmpty()) {
        imported.outcome = imported.plan.outcome;
        return imported;
    }
    // This pass only plans; nothing has been backed up or locked yet.
    imported.outcome = passed(db, all, existing, false, progress, imported.plan);
    if (!imported.outcome)
        return imported;
    // passed() put its result in `imported.outcome`, so the plan's own outcome is set here.
    imported.plan.outcome = Outcome::done();
    if (imported.plan.rejected() > 0) {
        imported.outcome = Outcome::refused(
            QStringLiteral("%1 rows were rejected, so nothing was imported.").arg(imported.plan.rejected()));
        return imported;
    }
    const Backups::Made backup = Backups::make(db.file(), backupFolder, Backups::Kind::Automatic);
    if (!backup.outcome) {
        imported.outcome = Outcome::failed(
            QStringLiteral("The inventory could not be backed up first, so nothing was imported: %1")
                .arg(backup.outcome.message),
            backup.outcome.code);
        return imported;
    }
    imported.backup = backup.path;

    // The plan is made again under the write lock, so what is written fits the inventory as it is now.
    db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    if (db.error()) {
        imported.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return imported;
    }
    Plan written;
    // `written` is separate so that the first plan stays in `imported` when this pass fails.
    imported.outcome = passed(db, all, existing, true, progress, written);
    if (!imported.outcome) {
        db.rollback();
        return imported;
    }
    written.outcome = Outcome::done();
    if (written.rejected() > 0) {
        db.rollback();
        imported.plan = written;
        imported.outcome = Outcome::refused(QStringLiteral("The inventory changed meanwhile and %1 rows were rejected, "
                                                           "so nothing was imported.")
                                                .arg(written.rejected()));
        return imported;
    }
    db.commit();
    if (db.error()) {
        imported.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        db.rollback();
        return imported;
    }
    // The written pass's plan replaces the first one, so the counts returned are the ones that
    // were stored.
    imported.plan = written;
    return imported;
}

} // namespace Transfer
