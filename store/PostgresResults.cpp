/*
 * Reads a libpq result the way the rest of the store reads SQLite's rows. sourceTable and columnOf
 * find the single table the columns come from and where one of that table's columns sits among
 * them. columnNames gives each column the inventory's spelling. sendRows streams every row's cells
 * to a RowSink as UTF-8 views into the result.
 */
#include "store/PostgresResults.h"

#include "store/Backend.h"
#include "store/PostgresDialect.h"

#include <libpq-fe.h>

#include <string_view>
#include <vector>

namespace store_detail::PostgresResults {

namespace {
constexpr unsigned int booleanType = 16; // the server's bool
} // namespace

unsigned int sourceTable(const pg_result* rows)
{
    const int columns = PQnfields(rows);
    if (columns <= 0)
        return 0;
    const unsigned int table = PQftable(rows, 0);
    for (int i = 0; i < columns; ++i) {
        // Every column must share column 0's table id. PQftable gives 0 for a computed column, so
        // a 0 in the first column also makes the answer 0.
        if (PQftable(rows, i) != table || table == 0)
            return 0;
    }
    return table;
}

int columnOf(const pg_result* rows, int tableColumn)
{
    const int columns = PQnfields(rows);
    for (int i = 0; i < columns; ++i) {
        // PQftablecol numbers a table's columns from 1 and gives 0 for a column that is no plain
        // table column.
        if (PQftablecol(rows, i) == tableColumn)
            return i;
    }
    return -1;
}

QStringList columnNames(const pg_result* rows)
{
    const int columns = PQnfields(rows);
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names.append(PostgresDialect::canonicalName(QString::fromUtf8(PQfname(rows, i))));
    return names;
}

void sendRows(const pg_result* rows, RowSink& sink)
{
    const int columns = PQnfields(rows);
    // Column types are looked up once per result, not once per cell.
    std::vector<bool> boolean(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        boolean[static_cast<size_t>(i)] = PQftype(rows, i) == booleanType;
    // One vector of views is refilled for every row, and its views point into the result's memory,
    // so a sink must copy what it keeps before its row call returns.
    std::vector<std::string_view> cells(static_cast<size_t>(columns));
    const int count = PQntuples(rows);
    for (int row = 0; row < count; ++row) {
        for (int i = 0; i < columns; ++i) {
            const size_t cell = static_cast<size_t>(i);
            if (PQgetisnull(rows, row, i)) {
                // A NULL becomes a default view, with a null data pointer and size 0. A non-NULL
                // empty text keeps the result's non-null pointer.
                cells[cell] = std::string_view();
            } else if (boolean[cell]) {
                // A truth value reads as SQLite gives it.
                cells[cell] = *PQgetvalue(rows, row, i) == 't' ? std::string_view("1") : std::string_view("0");
            } else {
                // The length comes from PQgetlength, so the view spans exactly the server's text.
                cells[cell] =
                    std::string_view(PQgetvalue(rows, row, i), static_cast<size_t>(PQgetlength(rows, row, i)));
            }
        }
        sink.row(cells);
    }
}

} // namespace store_detail::PostgresResults
