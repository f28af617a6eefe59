#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Database;

namespace Schema {

// A column that holds another table's key.
struct Link
{
    QString column; // "ID_Machine"
    QString table;  // the table whose key it holds: "Machines"
};

// One table of the inventory, as its statement makes it.
struct Table
{
    QString name;        // "Machines"
    QString key;         // "ID_Machine"
    QStringList columns; // in the file's order, the key first
    QList<Link> links;   // the columns after the key that hold a key of another table, in order
    QString statement;   // its CREATE TABLE statement

    bool isLink(const QString& column) const;
};

// The ten tables, in the order a new file gets them.
const QList<Table>& tables();
// A table by its name, whatever its case; nothing for a name that is no table of the inventory.
const Table* table(const QString& name);
// The ten tables' names, in the order a new file gets them.
const QStringList& tableNames();

// The ten CREATE TABLE statements of a Quorvane file, in the order a new file gets them.
const QStringList& tableStatements();

// Runs the table statements one by one on an open, empty file. No transaction: a statement that
// fails leaves the others to run, and the caller reads the connection's error state if it cares.
void createTables(Database& db);

// Indexes on the link columns, which keep selecting a machine or a person fast on large inventories.
// Only new files get them: the application never alters a file it did not just create.
const QStringList& indexStatements();
void createIndexes(Database& db);

// The table Quorvane adds beside the ten to keep the history of changes. It is made by the first
// change recorded, never with a new file, so that a file stays exactly the ten tables until then and
// older versions and other tools, which do not know it, simply pass it by.
const Table& historyTable();
// Its indexes, which find one record's entries among millions.
const QStringList& historyIndexStatements();

// The table Quorvane adds to an inventory whose passwords are protected with a passphrase: the key's
// derivation (Argon2id's cost and salt) and a known value sealed with the key, one row. Made, like the
// history's, only when it is needed: by protecting the passwords.
const Table& protectionTable();

// Whether a column of a table holds a password: its text is never shown, logged or kept in the history.
bool isPassword(const QString& table, const QString& column);

// Makes an open, empty file an inventory: the tables and the indexes in one transaction, so that a
// failure (a full disk) leaves no half-made inventory; inside a transaction already open, in that
// one. False with the database's reason in the connection's error state.
bool createInventory(Database& db);

} // namespace Schema
