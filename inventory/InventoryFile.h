#pragma once

#include <QString>
#include <QStringList>

class Database;

// What makes a file an inventory: an SQLite database holding Quorvane's ten tables.
namespace InventoryFile {

const QStringList& tableNames();

// Empty text when the open connection holds an inventory, else why not, for the user.
QString whyNotAnInventory(Database& db);

// Whether the open connection has a machine to read: false when it has none, or no Machines table
// at all (then the file is most likely not an inventory).
bool holdsMachines(Database& db);

// Opens an existing file as an inventory (never making one); empty text, or why it cannot.
QString open(Database& db, const QString& path);

} // namespace InventoryFile
