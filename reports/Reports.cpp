/*
 * Builds the four reports from the store: licences, machines by location, one person's equipment
 * and one machine's sheet. Each public function runs its read function inside one snapshot
 * transaction. Each read function runs selects through rowsOf and assembles Tables. On a database
 * error it sets the outcome and returns whatever tables it has built so far. lines() flattens a
 * report for the command line, and csv() turns one table into CSV text.
 */
#include "reports/Reports.h"

#include "inventory/Csv.h"
#include "inventory/Licences.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/Transaction.h"

#include <functional>

namespace Reports {

namespace {

QString failure(Database& db)
{
    // Falls back to a generic message when the database gives an empty one, so a failed outcome
    // always carries some text.
    return db.errorMessage().isEmpty() ? QStringLiteral("the inventory could not be read") : db.errorMessage();
}

// Every row of a select, each as its cells; nothing after a database error.
std::optional<QList<QStringList>> rowsOf(Database& db, const QString& sql, const QStringList& values = {})
{
    // No value here means an error, while an empty list means the query found no rows. Callers
    // tell "gone" from "failed" by that difference.
    auto rows = db.select(sql, values);
    if (!rows)
        return std::nullopt;
    QList<QStringList> out;
    for (; !rows->eof(); rows->moveNext()) {
        QStringList cells;
        // Fields are read by 1-based position, giving cells in the select's column order.
        for (int position = 1; position <= rows->columnCount(); ++position)
            cells.append(rows->fieldAt(position));
        out.append(cells);
    }
    return out;
}

QString numberOf(qsizetype count, const char* one, const char* many)
{
    // Only a count of exactly 1 takes the singular: 0 gives "0 machines" and 1 gives "1 machine".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1StringView(count == 1 ? one : many));
}

// The software on a machine: the product's name as the Software window keeps it, or as the link row
// remembers it when the product is gone.
std::optional<QList<QStringList>> softwareOn(Database& db, const QString& machine)
{
    // The LEFT JOIN keeps link rows whose Software row is missing, and coalesce makes a missing
    // version an empty cell rather than null. ORDER BY 1 sorts by the resulting name, and the link
    // ID settles ties in a fixed order.
    return rowsOf(db,
                  QStringLiteral("SELECT coalesce(s.Product, l.SoftwareProduct), coalesce(s.Version, '') "
                                 "FROM MachineSoftware l LEFT JOIN Software s ON s.ID_Software = l.ID_Software "
                                 "WHERE l.ID_Machine = ? ORDER BY 1, l.ID_MachineSoftware"),
                  {machine});
}

// Runs `read` inside one snapshot of the inventory, so that a report read across several selects shows
// one moment of it, whatever others write meanwhile.
Report inOneSnapshot(Database& db, const QString& title, const std::function<Report()>& read)
{
    // read() runs while snapshot is still in scope, so every select it makes falls inside the
    // transaction.
    Transaction snapshot(db, Transaction::Kind::Snapshot);
    if (!snapshot.begun())
        return {title, {}, std::nullopt, Outcome::failed(failure(db), db.errorCode())};
    return read();
}

Report readLicences(Database& db)
{
    // The title is set before any read, so a report returned early on failure is still titled.
    Report report{QStringLiteral("Licences"), {}, std::nullopt, {}};
    const std::optional<QList<Licences::Product>> products = Licences::products(db);
    if (!products) {
        report.outcome = Outcome::failed(failure(db), db.errorCode());
        return report;
    }
    Table all{QString(),
              {QStringLiteral("ID"), QStringLiteral("Product"), QStringLiteral("Seats"), QStringLiteral("Installed"),
               QStringLiteral("Stored Remaining"), QStringLiteral("Counted Remaining"), QStringLiteral("Status")},
              {}};
    all.rows.reserve(products->size());
    qsizetype over = 0;
    for (const Licences::Product& p : *products) {
        // Cells follow the column order above, and a product with no counted value gets an empty
        // Counted Remaining cell.
        all.rows.append({p.key, p.product, p.seats, QString::number(p.installations), p.seatsAvailable,
                         p.counted.value_or(QString()), p.status()});
        // This counts the flagged products, which Licences::summary turns into the table's
        // heading.
        over += p.flagged() ? 1 : 0;
    }
    all.heading = Licences::summary(products->size(), over);
    report.tables.append(all);
    // Only this overall table goes to CSV; the per-product machine tables appear on paper and on
    // the command line.
    report.tabular = all;
    for (const Licences::Product& p : *products) {
        // Only over-installed products get a machine table.
        if (!p.overInstalled())
            continue;
        const std::optional<QList<QStringList>> machines =
            rowsOf(db,
                   QStringLiteral("SELECT m.ID_Machine, m.MachineName, m.Location FROM MachineSoftware l "
                                  "JOIN Machines m ON m.ID_Machine = l.ID_Machine WHERE l.ID_Software = ? "
                                  "ORDER BY m.MachineName, m.ID_Machine"),
                   {p.key});
        // A failure partway through returns the tables appended so far, with the outcome marked
        // failed.
        if (!machines) {
            report.outcome = Outcome::failed(failure(db), db.errorCode());
            return report;
        }
        // The fourth field is the table's continued name, so pages that carry on these rows are
        // headed with the product's name.
        report.tables.append(
            {QStringLiteral("%1 (ID %2): %3").arg(p.product, p.key, p.problems()),
             {QStringLiteral("Machine ID"), QStringLiteral("Machine Name"), QStringLiteral("Location")},
             *machines,
             p.product});
    }
    return report;
}

Report readLocations(Database& db)
{
    Report report{QStringLiteral("Machines by Location"), {}, std::nullopt, {}};
    const std::optional<QList<QStringList>> machines =
        rowsOf(db, QStringLiteral("SELECT coalesce(Location, ''), MachineName, Model, OSVersion, IPAddress FROM "
                                  "Machines ORDER BY Location, MachineName, ID_Machine"));
    if (!machines) {
        report.outcome = Outcome::failed(failure(db), db.errorCode());
        return report;
    }
    const QStringList columns{QStringLiteral("Machine Name"), QStringLiteral("Model"), QStringLiteral("OS Version"),
                              QStringLiteral("IP Address")};
    // The CSV table keeps the Location column, which the per-location tables drop.
    Table flat{QString(), QStringList{QStringLiteral("Location")} + columns, *machines};
    for (const QStringList& row : *machines) {
        const QString location = row.constFirst().isEmpty() ? QStringLiteral("(no location)") : row.constFirst();
        // A new table starts whenever the location changes, which depends on the ORDER BY Location
        // above. For example, Lab, Office, Office gives two tables. The comparison is against the
        // bare location, which is why counts are added only after this loop.
        if (report.tables.isEmpty() || report.tables.constLast().heading != location)
            report.tables.append({location, columns, {}});
        // mid(1) drops the Location cell, which the heading already shows.
        report.tables.last().rows.append(row.mid(1));
    }
    // The count goes into the heading once the location's rows are all there.
    for (Table& table : report.tables)
        table.heading += QStringLiteral(": ") + numberOf(table.rows.size(), "machine", "machines");
    report.tabular = flat;
    return report;
}

Report readPerson(Database& db, const QString& key)
{
    Report report{QStringLiteral("Equipment"), {}, std::nullopt, {}};
    const std::optional<QList<QStringList>> people =
        rowsOf(db, QStringLiteral("SELECT FirstName, LastName, UserName FROM People WHERE ID_People = ?"), {key});
    if (!people) {
        report.outcome = Outcome::failed(failure(db), db.errorCode());
        return report;
    }
    // An empty result means the key matches no person, which is reported as gone rather than
    // failed.
    if (people->isEmpty()) {
        report.outcome = Outcome::gone(QStringLiteral("there is no person with ID %1").arg(key));
        return report;
    }
    const QStringList& who = people->constFirst();
    // First and last name are joined and trimmed, so "" and "Smith" give "Smith". When both are
    // empty, the title falls back to the user name.
    const QString name = QStringList{who.at(0), who.at(1)}.join(QLatin1Char(' ')).trimmed();
    report.title = QStringLiteral("Equipment of %1").arg(name.isEmpty() ? who.at(2) : name);
    const std::optional<QList<QStringList>> machines =
        rowsOf(db,
               QStringLiteral("SELECT m.ID_Machine, m.MachineName, m.Model, m.OSVersion, m.Location FROM "
                              "MachinePeople l JOIN Machines m ON m.ID_Machine = l.ID_Machine WHERE l.ID_People = ? "
                              "ORDER BY m.MachineName, m.ID_Machine"),
               {key});
    if (!machines) {
        report.outcome = Outcome::failed(failure(db), db.errorCode());
        return report;
    }
    // The heading is the machine count, such as "2 machines".
    report.tables.append({numberOf(machines->size(), "machine", "machines"),
                          {QStringLiteral("Machine ID"), QStringLiteral("Machine Name"), QStringLiteral("Model"),
                           QStringLiteral("OS Version"), QStringLiteral("Location")},
                          *machines});
    for (const QStringList& m : *machines) {
        // One software select runs per machine, keyed by the ID in the row's first cell. The row's
        // second cell is the name used in the heading.
        const std::optional<QList<QStringList>> software = softwareOn(db, m.constFirst());
        if (!software) {
            report.outcome = Outcome::failed(failure(db), db.errorCode());
            return report;
        }
        report.tables.append({QStringLiteral("Software on %1 (ID %2)").arg(m.at(1), m.at(0)),
                              {QStringLiteral("Product"), QStringLiteral("Version")},
                              *software});
    }
    return report;
}

Report readMachine(Database& db, const QString& key)
{
    Report report{QStringLiteral("Machine Sheet"), {}, std::nullopt, {}};
    // Every column but the three passwords, which never leave the file on paper.
    static const std::pair<const char*, const char*> fields[] = {
        {"ID_Machine", "Machine ID"},
        {"MachineName", "Machine Name"},
        {"Model", "Model"},
        {"OSVersion", "OS Version"},
        {"Processor", "Processor"},
        {"RAM", "RAM"},
        {"RAM_Modules", "RAM Modules"},
        {"HD", "Hard Drive"},
        {"SerialNumber", "Serial Number"},
        {"Function", "Function"},
        {"Location", "Location"},
        {"IPAddress", "IP Address"},
        {"SubnetMask", "Subnet Mask"},
        {"MACAddress", "MAC Address"},
        {"Notes", "Notes"},
        {"AdminLongName", "Admin Long Name"},
        {"AdminShortName", "Admin Short Name"},
        {"BUAdminLongName", "Backup Admin Long Name"},
        {"BUAdminShortName", "Backup Admin Short Name"},
        {"OtherAdminLongName", "Other Admin Long Name"},
        {"OtherAdminShortName", "Other Admin Short Name"},
        {"AdminNotes", "Admin Notes"},
    };
    QStringList columns;
    // Only column names from the fixed table above go into the SQL text; the key is bound as a
    // parameter.
    for (const auto& [column, label] : fields)
        columns.append(QLatin1StringView(column));
    const std::optional<QList<QStringList>> found = rowsOf(
        db, QStringLiteral("SELECT %1 FROM Machines WHERE ID_Machine = ?").arg(columns.join(QStringLiteral(", "))),
        {key});
    if (!found) {
        report.outcome = Outcome::failed(failure(db), db.errorCode());
        return report;
    }
    if (found->isEmpty()) {
        report.outcome = Outcome::gone(QStringLiteral("there is no machine with ID %1").arg(key));
        return report;
    }
    // The values come back in the same order as fields, so index i pairs each label with its
    // value. Index 1 is MachineName, used in the title.
    const QStringList& values = found->constFirst();
    report.title = QStringLiteral("Machine Sheet: %1").arg(values.at(1));
    Table sheet{QString(), {QStringLiteral("Field"), QStringLiteral("Value")}, {}};
    for (int i = 0; i < int(std::size(fields)); ++i)
        sheet.rows.append({QString::fromLatin1(fields[i].second), values.at(i)});
    report.tables.append(sheet);

    const std::optional<QList<QStringList>> users =
        rowsOf(db,
               QStringLiteral("SELECT p.ID_People, p.FirstName, p.LastName, p.UserName FROM MachinePeople l "
                              "JOIN People p ON p.ID_People = l.ID_People WHERE l.ID_Machine = ? "
                              "ORDER BY p.LastName, p.FirstName, p.ID_People"),
               {key});
    const std::optional<QList<QStringList>> software = softwareOn(db, key);
    // Both selects run before either is checked, so the error message is whatever the database
    // reported last.
    if (!users || !software) {
        report.outcome = Outcome::failed(failure(db), db.errorCode());
        return report;
    }
    // The heading shows the count, such as "Users: 3"; it stays "Users: 0" when the machine has no
    // users.
    report.tables.append({QStringLiteral("Users: %1").arg(users->size()),
                          {QStringLiteral("Person ID"), QStringLiteral("First Name"), QStringLiteral("Last Name"),
                           QStringLiteral("User Name")},
                          *users});
    report.tables.append({QStringLiteral("Software: %1").arg(software->size()),
                          {QStringLiteral("Product"), QStringLiteral("Version")},
                          *software});
    return report;
}

} // namespace

QStringList Report::lines() const
{
    // The title comes first. Each table is preceded by a blank line and its heading when it has
    // one, then the tab-joined column names and rows.
    QStringList out{title};
    for (const Table& table : tables) {
        out.append(QString());
        if (!table.heading.isEmpty())
            out.append(table.heading);
        out.append(table.columns.join(QLatin1Char('\t')));
        for (const QStringList& row : table.rows)
            out.append(row.join(QLatin1Char('\t')));
    }
    return out;
}

Report licences(Database& db)
{
    // The title passed here matches readLicences's own, so a report whose snapshot fails is titled
    // the same as one that reads.
    return inOneSnapshot(db, QStringLiteral("Licences"), [&] { return readLicences(db); });
}

Report locations(Database& db)
{
    return inOneSnapshot(db, QStringLiteral("Machines by Location"), [&] { return readLocations(db); });
}

Report person(Database& db, const QString& key)
{
    return inOneSnapshot(db, QStringLiteral("Equipment"), [&] { return readPerson(db, key); });
}

Report machine(Database& db, const QString& key)
{
    return inOneSnapshot(db, QStringLiteral("Machine Sheet"), [&] { return readMachine(db, key); });
}

QString csv(const Table& table)
{
    // Csv::table returns bytes, which are read back as UTF-8.
    return QString::fromUtf8(Csv::table(table.columns, table.rows));
}

} // namespace Reports
