// The tables a CSV file can hold, and export.
#include "inventory/Transfer.h"

#include "inventory/Csv.h"
#include "inventory/History.h"
#include "inventory/Protection.h"
#include "inventory/WholeFile.h"
#include "store/Database.h"
#include "store/EachRow.h"
#include "store/Schema.h"

#include <algorithm>

namespace Transfer {

namespace {

// Makes a column with its name and captions only; its key and password flags stay false until
// stored() sets them from the catalogue, and for machine-users and installations they stay false.
Column column(const char* name, std::initializer_list<const char*> captions = {})
{
    Column c;
    c.name = QLatin1String(name);
    for (const char* caption : captions)
        c.captions.append(QLatin1String(caption));
    return c;
}

// A table of the inventory, every column as the catalogue has it, the key first, its passwords as
// the catalogue marks them; `described` gives some of them their captions.
Table stored(const char* name, const char* sqlTable, std::initializer_list<Column> described, bool importable = true)
{
    Table table;
    table.name = QLatin1String(name);
    table.stored = QLatin1String(sqlTable);
    table.importable = importable;
    // The history table is found through its own accessor rather than Schema::table; any other
    // `sqlTable` must name a table the catalogue has.
    const Schema::Table* catalogued =
        table.stored == Schema::historyTable().name ? &Schema::historyTable() : Schema::table(table.stored);
    // Columns come in the catalogue's order, not in `described`'s; a described column the
    // catalogue lacks is left out, and one it has that `described` lacks gets no captions, as
    // People's Password, described with none, does.
    for (const QString& columnName : catalogued->columns) {
        const auto found = std::find_if(described.begin(), described.end(),
                                        [&columnName](const Column& c) { return c.name == columnName; });
        Column c;
        if (found != described.end())
            c = *found;
        else
            c.name = columnName;
        // Both flags are taken from the catalogue whatever `described` held, so the key is
        // whichever column the catalogue names as key.
        c.key = columnName == catalogued->key;
        c.password = Schema::isPassword(table.stored, columnName);
        table.columns.append(c);
    }
    return table;
}

// The list's order is the order tables() and tableNames() give. Machine users and installations
// are built directly as name, columns, importable and an empty `stored`, so they are never taken
// for the history and are exported through the fixed joins in exportStatement.
QList<Table> makeTables()
{
    return {
        stored("machines", "Machines",
               {column("ID_Machine", {"Machine ID", "ID"}),
                column("MachineName", {"Machine Name"}),
                column("Model", {"Model"}),
                column("Processor", {"Processor"}),
                column("RAM", {"RAM"}),
                column("RAM_Modules", {"RAM Modules"}),
                column("HD", {"Hard Drive"}),
                column("SerialNumber", {"Serial Number"}),
                column("OSVersion", {"OS Version", "OS/Version"}),
                column("Function", {"Function Selection"}),
                column("IPAddress", {"IP Address"}),
                column("SubnetMask", {"Subnet Mask"}),
                column("MACAddress", {"MAC Address"}),
                column("Location", {"Location Selection"}),
                column("AdminLongName", {"Admin Long Name"}),
                column("AdminShortName", {"Admin Short Name"}),
                column("AdminPassword", {"Admin Password"}),
                column("BUAdminLongName", {"Backup Admin Long Name"}),
                column("BUAdminShortName", {"Backup Admin Short Name"}),
                column("BUAdminPassword", {"Backup Admin Password"}),
                column("OtherAdminLongName", {"Other Long Name"}),
                column("OtherAdminShortName", {"Other Short Name"}),
                column("OtherAdminPassword", {"Other Password"}),
                column("AdminNotes", {"Admin Notes"})}),
        stored("people", "People",
               {column("ID_People", {"User ID", "ID"}), column("FirstName", {"First Name"}),
                column("LastName", {"Last Name"}), column("UserName", {"User Name"}),
                column("ShortName", {"Short Name"}), column("Password", {}),
                column("AdminPrivs", {"Has Admin Privs"})}),
        stored("software", "Software",
               {column("ID_Software", {"Software ID", "ID"}), column("Product", {"Software Name"}),
                column("SerialNum", {"Serial Number"}), column("SeatsAvailable", {"Seats Available", "Remaining"})}),
        stored("email", "Email",
               {column("ID_Email", {"ID"}), column("ID_People", {"User ID"}),
                column("EmailAddress", {"Email Address", "Email"}), column("EmailLoginID", {"Email Login ID"}),
                column("EmailLoginPW", {"Email Password"}), column("IncomingServer", {"Incoming Server"}),
                column("OutgoingServer", {"Outgoing Server"})},
               false),
        stored("locations", "MachineLocations", {column("ID_Location", {"ID"}), column("Location", {"Locations"})}),
        stored("functions", "MachineFunctions", {column("ID_Function", {"ID"}), column("Function", {"Functions"})}),
        {QStringLiteral("machine-users"),
         {column("MachineName", {"Machine Name"}), column("UserName", {"User Name"}),
          column("FirstName", {"First Name"}), column("LastName", {"Last Name"})},
         true,
         {}},
        {QStringLiteral("installations"),
         {column("MachineName", {"Machine Name"}), column("Product", {"Software Name"}), column("Version", {})},
         true,
         {}},
        // The history of changes, every column as kept; never imported.
        stored("history", "QuorvaneHistory", {column("ID_History", {"ID"})}, false),
    };
}

// The statement each table is exported with: fixed text, in key order.
QString exportStatement(const Table& table)
{
    // The link tables are read through joins on their link rows, in the link table's key order,
    // selecting exactly their listed columns in that order, since exportTable indexes cells by
    // column position.
    if (table.name == QLatin1String("machine-users"))
        return QStringLiteral("SELECT m.MachineName, p.UserName, p.FirstName, p.LastName FROM MachinePeople mp "
                              "JOIN Machines m ON m.ID_Machine = mp.ID_Machine "
                              "JOIN People p ON p.ID_People = mp.ID_People ORDER BY mp.ID_MachinePeople");
    if (table.name == QLatin1String("installations"))
        return QStringLiteral("SELECT m.MachineName, s.Product, s.Version FROM MachineSoftware ms "
                              "JOIN Machines m ON m.ID_Machine = ms.ID_Machine "
                              "JOIN Software s ON s.ID_Software = ms.ID_Software ORDER BY ms.ID_MachineSoftware");
    // Any other table selects its columns as listed, in catalogue order, and sorts on the first of
    // them; it must have at least one column.
    QStringList names;
    for (const Column& c : table.columns)
        names.append(quoteIdentifier(c.name));
    return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           quoteIdentifier(table.stored) + QStringLiteral(" ORDER BY ") +
           quoteIdentifier(table.columns.constFirst().name);
}

} // namespace

// Built once, on the first call; the pointers table() hands out stay valid for the program's life.
const QList<Table>& tables()
{
    static const QList<Table> all = makeTables();
    return all;
}

// Exact, case-sensitive match on the table's name; an unknown name gives nullptr.
const Table* table(const QString& name)
{
    for (const Table& t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

// All nine names in list order, or, with `importableOnly`, the seven without email and history.
QStringList tableNames(bool importableOnly)
{
    QStringList names;
    for (const Table& t : tables())
        if (t.importable || !importableOnly)
            names.append(t.name);
    return names;
}

Exported exportTable(Database& db, const QString& name, bool withPasswords)
{
    Exported exported;
    const Table* t = table(name);
    if (!t) {
        exported.outcome = Outcome::refused(QStringLiteral("There is no table \"%1\" to export.").arg(name));
        return exported;
    }
    QStringList headings;
    // One flag per column: its password is left out when passwords are not wanted, yet the field
    // keeps its place between commas, so rows keep their width.
    std::vector<bool> blanked;
    for (const Column& c : t->columns) {
        headings.append(c.name);
        blanked.push_back(c.password && !withPasswords);
    }
    // The heading row holds column names, not captions, and is written first, so an empty table
    // still gives one line; it is not counted in `rows`.
    Csv::appendRecord(exported.csv, headings);
    // An inventory that keeps no history yet has none to export: the headings alone.
    if (t->stored == Schema::historyTable().name) {
        // A failed query may also come back as false, so the database's error is checked before
        // false is taken as no history.
        const bool kept = History::exists(db);
        if (db.error()) {
            exported.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
            exported.csv.clear();
            return exported;
        }
        if (!kept)
            return exported;
    }
    // A protected inventory's passwords are written as their original text, which takes its key.
    std::shared_ptr<const Protection::Key> key;
    std::vector<bool> opened(blanked.size(), false);
    // The key is asked for only when passwords are wanted and the table has a password column;
    // otherwise every `opened` flag stays false and cells go out as stored.
    if (withPasswords &&
        std::any_of(t->columns.cbegin(), t->columns.cend(), [](const Column& c) { return c.password; })) {
        Protection::WritingKey writing = Protection::keyForWriting(db);
        if (!writing.outcome) {
            exported.outcome = writing.outcome;
            exported.csv.clear();
            return exported;
        }
        key = std::move(writing.key);
        // When the key comes back null with a good outcome, the loop does not run and password
        // cells are written as stored.
        for (qsizetype c = 0; c < t->columns.size() && key; ++c)
            opened[static_cast<size_t>(c)] = t->columns.at(c).password;
    }
    // The cells go from SQLite to the file as they are, UTF-8, without being held on the way.
    QByteArray& out = exported.csv;
    // Set by any cell that fails to open; the whole export is thrown away for it after the last
    // row.
    bool unopened = false;
    // Runs once per row, indexing `blanked` and `opened` by cell position, which the statement's
    // column order must match.
    const bool read = eachRow(db, exportStatement(*t), {}, [&](const std::vector<std::string_view>& cells) {
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                out.append(',');
            if (blanked[c])
                continue;
            // An empty cell is written without opening, so an empty password goes out empty rather
            // than failing to open.
            if (!opened[c] || cells[c].empty()) {
                Csv::appendField(out, cells[c]);
                continue;
            }
            const std::optional<QString> text =
                Protection::open(*key, t->stored, t->columns.at(static_cast<qsizetype>(c)).name,
                                 QString::fromUtf8(cells[c].data(), static_cast<qsizetype>(cells[c].size())));
            unopened = unopened || !text;
            // A cell that would not open is written empty, and the row goes on.
            const QByteArray bytes = text ? text->toUtf8() : QByteArray();
            Csv::appendField(out, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        }
        out.append("\r\n", 2);
        ++exported.rows;
    });
    // What was written before a failed read is cleared, along with the count, so no partial file
    // is returned.
    if (!read) {
        exported.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        exported.csv.clear();
        exported.rows = 0;
        return exported;
    }
    if (unopened) {
        exported.outcome = Outcome::failed(QStringLiteral("A password of this inventory does not open with its key."));
        exported.csv.clear();
        exported.rows = 0;
    }
    return exported;
}

Outcome writeCsvFile(const QString& path, const QByteArray& csv, bool bom, bool holdsPasswords)
{
    // Checked here first so that writing over an inventory comes back Refused; the same check
    // inside WholeFile::write would only report it as Failed.
    if (const QString refused = WholeFile::refusal(path); !refused.isEmpty())
        return Outcome::refused(refused);
    const QString why =
        WholeFile::write(path, {bom ? QByteArrayView(Csv::utf8Bom()) : QByteArrayView(), csv}, holdsPasswords);
    return why.isEmpty() ? Outcome::done() : Outcome::failed(why);
}

} // namespace Transfer
