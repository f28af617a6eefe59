/*
 * Reads the lists an inventory's windows show, each with one SELECT through the database's select,
 * and hands back the result set or the null it gives after an error. people() builds its own
 * result instead. It first reads every e-mail account and joins each person's addresses in memory.
 * It then copies the people rows into a new TextRows that has one extra column and wraps them in a
 * new ResultSet. peopleOnMachine() drains its select into plain string lists. The lookup functions
 * choose table and column from the Lookup value, and any value other than Location means the
 * function list.
 */
#include "inventory/Lists.h"

#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/TextRows.h"

#include <QHash>

namespace Lists {

std::unique_ptr<ResultSet> machines(Database& db)
{
    return db.select(QStringLiteral(
        "SELECT ID_Machine, MachineName, Model, OSVersion, RAM, HD, Processor, SerialNumber, IPAddress, SubnetMask, "
        "MACAddress, Location, Function, AdminLongName, AdminShortName, BUAdminLongName, BUAdminShortName, "
        "OtherAdminLongName, OtherAdminShortName, Notes FROM Machines"));
}

std::unique_ptr<ResultSet> people(Database& db)
{
    auto people =
        db.select(QStringLiteral("SELECT ID_People, FirstName, LastName, UserName, ShortName, Notes FROM People"));
    if (!people)
        return people;
    auto accounts = db.select(QStringLiteral("SELECT ID_People, EmailAddress FROM Email"));
    // A failure here drops the people rows already read and answers with the accounts' null; the
    // connection holds the error.
    if (!accounts)
        return accounts;
    // Each person's addresses, in the order of the accounts, joined into one cell after the person's.
    QHash<QString, QString> addresses;
    // fieldAt counts from 1, so field 1 is the owner's key and field 2 the address. Example:
    // accounts of key 7 holding "a@x", "" and "b@y" leave "a@x, b@y" under 7, and the empty
    // address adds no separator.
    for (; !accounts->eof(); accounts->moveNext()) {
        const QString address = accounts->fieldAt(2);
        if (address.isEmpty())
            continue;
        QString& joined = addresses[accounts->fieldAt(1)];
        if (!joined.isEmpty())
            joined += QStringLiteral(", ");
        joined += address;
    }
    accounts->close();
    const int columns = people->columnCount();
    QStringList names;
    for (int position = 1; position <= columns; ++position)
        names.append(people->columnName(position));
    names.append(QStringLiteral("EmailAddresses"));
    TextRows rows(columns + 1);
    rows.reserve(static_cast<size_t>(people->rowCount()), 0);
    TextRows read = people->takeRemainingRows();
    people->close();
    // read counts from 0, unlike fieldAt, so column 0 is ID_People, the key the addresses were
    // gathered under. A person with no account gets an empty cell because QHash::value answers an
    // empty string for a missing key.
    for (qsizetype row = 0; row < read.rowCount(); ++row) {
        rows.beginRow();
        for (int column = 0; column < columns; ++column)
            rows.appendCell(read.cell(row, column));
        const QByteArray joined = addresses.value(read.text(row, 0)).toUtf8();
        rows.appendCell({joined.constData(), static_cast<size_t>(joined.size())});
    }
    return std::make_unique<ResultSet>(db, names, std::move(rows), QString(), -1);
}

std::unique_ptr<ResultSet> software(Database& db)
{
    return db.select(
        QStringLiteral("SELECT ID_Software, Product, Version, SerialNum, Seats, SeatsAvailable, Notes FROM Software;"));
}

std::unique_ptr<ResultSet> emailAccounts(Database& db, const QString& personKey)
{
    return db.select(QStringLiteral("SELECT ID_Email, EmailAddress FROM Email WHERE ID_People=?"), {personKey});
}

std::unique_ptr<ResultSet> machinesOfPerson(Database& db, const QString& personKey)
{
    return db.select(QStringLiteral("SELECT ID_Machine FROM MachinePeople where ID_People = ?"), {personKey});
}

std::unique_ptr<ResultSet> softwareOnMachine(Database& db, const QString& machineKey)
{
    return db.select(QStringLiteral("SELECT ID_Software, SoftwareProduct FROM MachineSoftware WHERE ID_Machine= ?"),
                     {machineKey});
}

QList<QStringList> peopleOnMachine(Database& db, const QString& machineKey)
{
    // One read, whatever the number of people: each link in the order it was made, with its person's
    // columns, or none when the person is gone.
    QList<QStringList> people;
    // The LEFT JOIN keeps a link whose person is gone, with NULL person columns.
    auto rows = db.select(QStringLiteral("SELECT p.ID_People, p.LastName, p.FirstName, p.UserName, p.ShortName "
                                         "FROM MachinePeople l LEFT JOIN People p ON p.ID_People = l.ID_People "
                                         "WHERE l.ID_Machine=? ORDER BY l.ID_MachinePeople"),
                          {machineKey});
    if (!rows)
        return people;
    for (; !rows->eof(); rows->moveNext()) {
        QStringList cells;
        // Field 1 is the person's key, which is empty only when the join found no person. Such a
        // link gives an empty list rather than five empty strings.
        if (!rows->fieldAt(1).isEmpty()) {
            for (int position = 1; position <= 5; ++position)
                cells.append(rows->fieldAt(position));
        }
        people.append(cells);
    }
    rows->close();
    return people;
}

std::unique_ptr<ResultSet> lookupEntries(Database& db, Lookup lookup)
{
    return db.select(lookup == Lookup::Location ? QStringLiteral("SELECT Location FROM MachineLocations")
                                                : QStringLiteral("SELECT Function FROM MachineFunctions"));
}

std::unique_ptr<ResultSet> lookupEntry(Database& db, Lookup lookup, const QString& text)
{
    // ifnull lets empty text find entries stored as NULL.
    return db.select(lookup == Lookup::Location
                         ? QStringLiteral("SELECT * FROM MachineLocations WHERE ifnull(Location,'')= ?")
                         : QStringLiteral("SELECT * FROM MachineFunctions WHERE ifnull(Function,'')= ?"),
                     {text});
}

QString lookupColumn(Lookup lookup)
{
    return lookup == Lookup::Location ? QStringLiteral("Location") : QStringLiteral("Function");
}

std::unique_ptr<ResultSet> incomingServers(Database& db)
{
    return db.select(QStringLiteral("SELECT DISTINCT IncomingServer FROM Email"));
}

std::unique_ptr<ResultSet> outgoingServers(Database& db)
{
    return db.select(QStringLiteral("SELECT DISTINCT OutgoingServer FROM Email"));
}

std::unique_ptr<ResultSet> peopleByName(Database& db)
{
    // Example: FirstName NULL and LastName "Smith" give " Smith", which trim turns into "Smith";
    // both missing give "".
    return db.select(QStringLiteral("SELECT ID_People, trim(coalesce(FirstName, '') || ' ' || coalesce(LastName, '')) "
                                    "FROM People ORDER BY LastName, FirstName, ID_People"));
}

std::unique_ptr<ResultSet> machinesByName(Database& db)
{
    // SQLite sorts NULL names first, and the key orders machines that share a name.
    return db.select(QStringLiteral("SELECT ID_Machine, coalesce(MachineName, '') FROM Machines ORDER BY MachineName, "
                                    "ID_Machine"));
}

} // namespace Lists
