#pragma once

#include <QStringList>

struct pg_result;

namespace store_detail {

class RowSink;

// What a server's result of rows holds, read as the rest of the store reads SQLite's.
namespace PostgresResults {

// The one table every column of `rows` comes from, by its object id; 0 when they come from several,
// or from none (a computed column).
unsigned int sourceTable(const pg_result* rows);

// The position among the columns of `rows` of its table's column numbered `tableColumn`; -1 when
// none of them is that column.
int columnOf(const pg_result* rows, int tableColumn);

// The columns' names as the inventory spells them ("MachineName" for the server's "machinename").
QStringList columnNames(const pg_result* rows);

// Hands every row of `rows` to `sink` as SQLite would give it: NULL as an empty cell, a truth value
// as 1 or 0, everything else as the server's text.
void sendRows(const pg_result* rows, RowSink& sink);

} // namespace PostgresResults

} // namespace store_detail
