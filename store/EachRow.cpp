#include "store/EachRow.h"

#include "store/Database.h"

#include <sqlite3.h>

bool eachRow(Database& db, const QString& sql, const QStringList& values,
             const std::function<void(const std::vector<std::string_view>& cells)>& visit)
{
    auto statement = db.prepareStatement(sql);
    if (!statement || !db.bindAll(statement.get(), values))
        return false;
    std::vector<std::string_view> cells(static_cast<size_t>(sqlite3_column_count(statement.get())));
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        for (size_t i = 0; i < cells.size(); ++i) {
            const int column = static_cast<int>(i);
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
            cells[i] = text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement.get(), column)))
                            : std::string_view();
        }
        visit(cells);
    }
    if (rc != SQLITE_DONE) {
        db.setErrorFromConnection(rc);
        return false;
    }
    db.clearError();
    return true;
}
