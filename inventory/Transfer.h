#pragma once

#include "inventory/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

// The inventory in and out as CSV files, one file a table, for the windows and the command line; the
// import is in inventory/Import.h.
namespace Transfer {

struct Column
{
    QString name;         // the heading written, and the column it stands for
    QStringList captions; // what the windows show for it; an import's headings may use these
    bool password = false;
    bool key = false; // the inventory's own key: exported, never imported
};

struct Table
{
    QString name; // "machines", "machine-users", ...
    QList<Column> columns;
    bool importable = true;
    QString stored; // the inventory's table it holds ("Machines"); empty for machine users and installations
};

const QList<Table>& tables();
const Table* table(const QString& name);
QStringList tableNames(bool importableOnly);

// ---- Export

struct Exported
{
    Outcome outcome;
    QByteArray csv; // UTF-8, no byte-order mark
    qint64 rows = 0;
};

// Every row of one table, in key order. Passwords are left empty unless `withPasswords`.
Exported exportTable(Database& db, const QString& name, bool withPasswords);

// Writes CSV text to `path` whole or not at all, after a UTF-8 byte-order mark when `bom`; a file there
// before stays as it was when writing fails, and an inventory is never written over. A file that holds
// passwords is readable by its owner only, like the inventory. Failed says why it was not written.
Outcome writeCsvFile(const QString& path, const QByteArray& csv, bool bom, bool holdsPasswords);

} // namespace Transfer
