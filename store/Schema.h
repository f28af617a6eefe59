#pragma once

#include <QStringList>

class Database;

namespace Schema {

// The ten CREATE TABLE statements of a Quorvane file, in the order a new file gets them.
const QStringList& tableStatements();

// Runs the table statements one by one on an open, empty file. No transaction: a statement that
// fails leaves the others to run, and the caller reads the connection's error state if it cares.
void createTables(Database& db);

// Indexes on the link columns, which keep selecting a machine or a person fast on large inventories.
// Only new files get them: the application never alters a file it did not just create.
const QStringList& indexStatements();
void createIndexes(Database& db);

// Makes an open, empty file an inventory: the tables and the indexes in one transaction, so that a
// failure (a full disk) leaves no half-made inventory; inside a transaction already open, in that
// one. False with the database's reason in the connection's error state.
bool createInventory(Database& db);

} // namespace Schema
