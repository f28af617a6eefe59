/*
 * Holds one prepared backend statement with one text value per placeholder, and forwards execution
 * to it. A statement that failed to prepare has no backend statement; it replays its stored error
 * into the Database each time it is executed.
 */
#include "store/PreparedStatement.h"

#include "store/Backend.h"

PreparedStatement::PreparedStatement(Database& db, std::unique_ptr<store_detail::BackendStatement> statement,
                                     int prepareErrorCode, QString prepareErrorMessage)
    : m_db(&db), m_statement(std::move(statement)), m_prepareErrorCode(prepareErrorCode),
      m_prepareErrorMessage(std::move(prepareErrorMessage))
{
    // Values are sized once to the placeholder count, so any position never bound stays a
    // default-constructed QString.
    if (m_statement)
        m_values.resize(m_statement->parameterCount());
}

PreparedStatement::PreparedStatement(PreparedStatement&&) noexcept = default;
PreparedStatement& PreparedStatement::operator=(PreparedStatement&&) noexcept = default;
PreparedStatement::~PreparedStatement() = default;

void PreparedStatement::bind(int position, const QString& value)
{
    // A position outside the placeholders is ignored, and no error is set.
    if (position >= 0 && position < m_values.size())
        m_values[position] = value;
}

void PreparedStatement::execute()
{
    if (!m_statement) {
        // A zero code means no reason was recorded when preparing, so a generic misuse error is
        // reported instead.
        if (m_prepareErrorCode != 0)
            m_db->setError(m_prepareErrorCode, m_prepareErrorMessage);
        else
            m_db->setError(StoreError::Misuse, QStringLiteral("The statement could not be prepared."));
        return;
    }
    m_statement->execute(m_values);
}
