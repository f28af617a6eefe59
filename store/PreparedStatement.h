#pragma once

#include "store/Database.h"

#include <QString>
#include <QStringList>

// One SQL text with "?" placeholders; values are bound as text to positions counted from 0.
class PreparedStatement
{
public:
    PreparedStatement(Database& db, store_detail::StatementPtr statement);

    void bind(int position, const QString& value);
    // Runs the statement with the bound values; the outcome is in the connection's error state.
    void execute();

private:
    Database* m_db;
    store_detail::StatementPtr m_statement;
    QStringList m_values;
};
