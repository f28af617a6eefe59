#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Database;
class ResultSet;

// The rows the windows' lists, choosers and pick lists show, read from an inventory. Each answers
// what a select answers: the rows, or nullptr after a database error (the connection keeps it).
namespace Lists {

// The two lookup lists machines take their location and function from.
enum class Lookup
{
    Location,
    Function
};

// The three lists of records: the columns each list shows, then the columns its filter also
// searches, never a password.

// Key, name, model, OS version, RAM, hard disk and processor of every machine; then serial number,
// IP address, subnet mask, MAC address, location, function, the administrators' long and short names
// (admin, backup, other) and notes.
std::unique_ptr<ResultSet> machines(Database& db);
// Key, first name, last name, user name and short name of every person; then notes and the addresses
// of the person's e-mail accounts, joined by ", ".
std::unique_ptr<ResultSet> people(Database& db);
// Key, product, version, serial number, seats and seats available of every product; then notes.
std::unique_ptr<ResultSet> software(Database& db);

// Key and address of each of the person's e-mail accounts.
std::unique_ptr<ResultSet> emailAccounts(Database& db, const QString& personKey);
// The key of each machine the person is attached to, once per link.
std::unique_ptr<ResultSet> machinesOfPerson(Database& db, const QString& personKey);
// Product key and product name of each installation on the machine.
std::unique_ptr<ResultSet> softwareOnMachine(Database& db, const QString& machineKey);
// Key, last name, first name, user name and short name of each person attached to the machine, once
// per link. A link to a person who is gone gives an empty row; a failed read gives no rows.
QList<QStringList> peopleOnMachine(Database& db, const QString& machineKey);

// Every entry of a lookup list, one column.
std::unique_ptr<ResultSet> lookupEntries(Database& db, Lookup lookup);
// The rows of a lookup list holding `text`, the whole rows. An entry stored as NULL by an earlier
// version is found as empty text.
std::unique_ptr<ResultSet> lookupEntry(Database& db, Lookup lookup, const QString& text);
// The column a lookup list keeps its text in.
QString lookupColumn(Lookup lookup);

// Each incoming and outgoing server named by some e-mail account, once.
std::unique_ptr<ResultSet> incomingServers(Database& db);
std::unique_ptr<ResultSet> outgoingServers(Database& db);

// Key and "First Last" of every person, by last name, first name and key.
std::unique_ptr<ResultSet> peopleByName(Database& db);
// Key and name of every machine, by name and key.
std::unique_ptr<ResultSet> machinesByName(Database& db);

} // namespace Lists
