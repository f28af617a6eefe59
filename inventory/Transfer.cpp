// The tables a CSV file can hold, and export.
#include "inventory/Transfer.h"

#include "inventory/Csv.h"
#include "inventory/WholeFile.h"
#include "store/Database.h"
#include "store/EachRow.h"

#include <QHash>

#include <algorithm>

namespace Transfer {

namespace {

Column column(const char* name, std::initializer_list<const char*> captions = {}, bool password = false)
{
    Column c;
    c.name = QLatin1String(name);
    for (const char* caption : captions)
        c.captions.append(QLatin1String(caption));
    c.password = password;
    return c;
}

Column keyColumn(const char* name, std::initializer_list<const char*> captions)
{
    Column c = column(name, captions);
    c.key = true;
    return c;
}

QList<Table> makeTables()
{
    return {
        {QStringLiteral("machines"),
         {keyColumn("ID_Machine", {"Machine ID", "ID"}),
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
          column("Notes", {}),
          column("AdminLongName", {"Admin Long Name"}),
          column("AdminShortName", {"Admin Short Name"}),
          column("AdminPassword", {"Admin Password"}, true),
          column("BUAdminLongName", {"Backup Admin Long Name"}),
          column("BUAdminShortName", {"Backup Admin Short Name"}),
          column("BUAdminPassword", {"Backup Admin Password"}, true),
          column("OtherAdminLongName", {"Other Long Name"}),
          column("OtherAdminShortName", {"Other Short Name"}),
          column("OtherAdminPassword", {"Other Password"}, true),
          column("AdminNotes", {"Admin Notes"})}},
        {QStringLiteral("people"),
         {keyColumn("ID_People", {"User ID", "ID"}), column("FirstName", {"First Name"}),
          column("LastName", {"Last Name"}), column("UserName", {"User Name"}), column("ShortName", {"Short Name"}),
          column("Password", {}, true), column("AdminPrivs", {"Has Admin Privs"}), column("Notes", {})}},
        {QStringLiteral("software"),
         {keyColumn("ID_Software", {"Software ID", "ID"}), column("Product", {"Software Name"}), column("Version", {}),
          column("SerialNum", {"Serial Number"}), column("Seats", {}),
          column("SeatsAvailable", {"Seats Available", "Remaining"}), column("Notes", {})}},
        {QStringLiteral("email"),
         {keyColumn("ID_Email", {"ID"}), column("ID_People", {"User ID"}),
          column("EmailAddress", {"Email Address", "Email"}), column("EmailLoginID", {"Email Login ID"}),
          column("EmailLoginPW", {"Email Password"}, true), column("IncomingServer", {"Incoming Server"}),
          column("OutgoingServer", {"Outgoing Server"}), column("Notes", {})},
         false},
        {QStringLiteral("locations"), {keyColumn("ID_Location", {"ID"}), column("Location", {"Locations"})}},
        {QStringLiteral("functions"), {keyColumn("ID_Function", {"ID"}), column("Function", {"Functions"})}},
        {QStringLiteral("machine-users"),
         {column("MachineName", {"Machine Name"}), column("UserName", {"User Name"}),
          column("FirstName", {"First Name"}), column("LastName", {"Last Name"})}},
        {QStringLiteral("installations"),
         {column("MachineName", {"Machine Name"}), column("Product", {"Software Name"}), column("Version", {})}},
    };
}

// The statement each table is exported with: fixed text, in key order.
QString exportStatement(const Table& table)
{
    if (table.name == QLatin1String("machine-users"))
        return QStringLiteral("SELECT m.MachineName, p.UserName, p.FirstName, p.LastName FROM MachinePeople mp "
                              "JOIN Machines m ON m.ID_Machine = mp.ID_Machine "
                              "JOIN People p ON p.ID_People = mp.ID_People ORDER BY mp.ID_MachinePeople");
    if (table.name == QLatin1String("installations"))
        return QStringLiteral("SELECT m.MachineName, s.Product, s.Version FROM MachineSoftware ms "
                              "JOIN Machines m ON m.ID_Machine = ms.ID_Machine "
                              "JOIN Software s ON s.ID_Software = ms.ID_Software ORDER BY ms.ID_MachineSoftware");
    static const QHash<QString, QString> sqlTables{
        {QStringLiteral("machines"), QStringLiteral("Machines")},
        {QStringLiteral("people"), QStringLiteral("People")},
        {QStringLiteral("software"), QStringLiteral("Software")},
        {QStringLiteral("email"), QStringLiteral("Email")},
        {QStringLiteral("locations"), QStringLiteral("MachineLocations")},
        {QStringLiteral("functions"), QStringLiteral("MachineFunctions")},
    };
    QStringList names;
    for (const Column& c : table.columns)
        names.append(quoteIdentifier(c.name));
    return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           quoteIdentifier(sqlTables.value(table.name)) + QStringLiteral(" ORDER BY ") +
           quoteIdentifier(table.columns.constFirst().name);
}

} // namespace

const QList<Table>& tables()
{
    static const QList<Table> all = makeTables();
    return all;
}

const Table* table(const QString& name)
{
    for (const Table& t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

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
    std::vector<bool> blanked;
    for (const Column& c : t->columns) {
        headings.append(c.name);
        blanked.push_back(c.password && !withPasswords);
    }
    Csv::appendRecord(exported.csv, headings);
    // The cells go from SQLite to the file as they are, UTF-8, without being held on the way.
    QByteArray& out = exported.csv;
    const bool read = eachRow(db, exportStatement(*t), {}, [&](const std::vector<std::string_view>& cells) {
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                out.append(',');
            if (!blanked[c])
                Csv::appendField(out, cells[c]);
        }
        out.append("\r\n", 2);
        ++exported.rows;
    });
    if (!read) {
        exported.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        exported.csv.clear();
        exported.rows = 0;
        return exported;
    }
    return exported;
}

Outcome writeCsvFile(const QString& path, const QByteArray& csv, bool bom, bool holdsPasswords)
{
    if (const QString refused = WholeFile::refusal(path); !refused.isEmpty())
        return Outcome::refused(refused);
    const QString why =
        WholeFile::write(path, {bom ? QByteArrayView(Csv::utf8Bom()) : QByteArrayView(), csv}, holdsPasswords);
    return why.isEmpty() ? Outcome::done() : Outcome::failed(why);
}

bool existingFromText(const QString& text, Existing& existing)
{
    if (text == QLatin1String("skip"))
        existing = Existing::Skip;
    else if (text == QLatin1String("update"))
        existing = Existing::Update;
    else if (text == QLatin1String("add"))
        existing = Existing::Add;
    else
        return false;
    return true;
}

QString TablePlan::counts() const
{
    QString text = QStringLiteral("%1 new, %2 updated, %3 skipped, %4 rejected")
                       .arg(added)
                       .arg(updated)
                       .arg(skipped)
                       .arg(rejected.size());
    if (blankLines > 0)
        text += blankLines == 1 ? QStringLiteral(", 1 blank line skipped")
                                : QStringLiteral(", %1 blank lines skipped").arg(blankLines);
    return text;
}

QStringList TablePlan::mappingLines() const
{
    QStringList lines;
    const Table* t = Transfer::table(table);
    for (qsizetype i = 0; i < headings.size(); ++i) {
        const QString& to = columns.value(i);
        const bool key = t && std::any_of(t->columns.cbegin(), t->columns.cend(),
                                          [&to](const Column& c) { return c.key && c.name == to; });
        if (to.isEmpty())
            lines.append(QStringLiteral("\"%1\" is ignored").arg(headings.at(i)));
        else if (key)
            lines.append(QStringLiteral("\"%1\" is the key %2, which the inventory gives").arg(headings.at(i), to));
        else
            lines.append(QStringLiteral("\"%1\" -> %2").arg(headings.at(i), to));
    }
    return lines;
}

int Plan::rejected() const
{
    int count = 0;
    for (const TablePlan& t : tables)
        count += static_cast<int>(t.rejected.size());
    return count;
}

QStringList Plan::summary() const
{
    QStringList lines;
    if (!outcome.ok()) {
        lines.append(outcome.message);
        return lines;
    }
    for (const TablePlan& t : tables) {
        lines.append(QStringLiteral("%1 into %2: %3").arg(t.fileName, t.table, t.counts()));
        for (const QString& mapping : t.mappingLines())
            lines.append(QStringLiteral("  ") + mapping);
        if (!t.unknown.isEmpty())
            lines.append(QStringLiteral("  Unknown headings, ignored: ") + t.unknown.join(QStringLiteral(", ")));
        for (const Rejected& r : t.rejected)
            lines.append(QStringLiteral("  Rejected line %1: %2").arg(r.line).arg(r.reason));
    }
    return lines;
}

} // namespace Transfer
