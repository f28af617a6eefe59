#include "store/PreparedStatement.h"

#include <sqlite3.h>

PreparedStatement::PreparedStatement(Database& db, store_detail::StatementPtr statement, int prepareErrorCode,
                                     QString prepareErrorMessage)
    : m_db(&db), m_statement(std::move(statement)), m_prepareErrorCode(prepareErrorCode),
      m_prepareErrorMessage(std::move(prepareErrorMessage))
{
    if (m_statement)
        m_values.resize(sqlite3_bind_parameter_count(m_statement.get()));
}

void PreparedStatement::bind(int position, const QString& value)
{
    if (position >= 0 && position < m_values.size())
        m_values[position] = value;
}

void PreparedStatement::execute()
{
    if (!m_statement) {
        if (m_prepareErrorCode != 0)
            m_db->setError(m_prepareErrorCode, m_prepareErrorMessage);
        else
            m_db->setError(SQLITE_MISUSE, QStringLiteral("The statement could not be prepared."));
        return;
    }
    sqlite3_reset(m_statement.get());
    if (!m_db->bindAll(m_statement.get(), m_values))
        return;
    m_db->stepToEnd(m_statement.get());
    sqlite3_reset(m_statement.get());
}
