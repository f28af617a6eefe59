#pragma once

#include <QStringList>

class Database;

namespace Schema {

// The ten CREATE TABLE statements of a Quorvane file, in the order a new file gets them.
const QStringList& tableStatements();

// Runs the table statements one by one on an open, empty file. No transaction: a statement that
// fails leaves the others to run, and the caller reads the connection's error state if it cares.
void createTables(Database& db);

} // namespace Schema
