#pragma once

#include "store/Database.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace store_detail {
class BackendStatement;
}

// One SQL text with "?" placeholders; values are bound as text to positions counted from 0.
class PreparedStatement
{
public:
    // A statement that could not be prepared keeps the database's code and message, and reports them
    // again whenever it is executed.
    PreparedStatement(Database& db, std::unique_ptr<store_detail::BackendStatement> statement, int prepareErrorCode = 0,
                      QString prepareErrorMessage = {});
    PreparedStatement(PreparedStatement&&) noexcept;
    PreparedStatement& operator=(PreparedStatement&&) noexcept;
    ~PreparedStatement();

    void bind(int position, const QString& value);
    // Runs the statement with the bound values; the outcome is in the connection's error state.
    void execute();

private:
    Database* m_db;
    std::unique_ptr<store_detail::BackendStatement> m_statement;
    QStringList m_values;
    int m_prepareErrorCode;
    QString m_prepareErrorMessage;
};
