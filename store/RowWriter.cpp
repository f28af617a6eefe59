/*
 * Forwards rows, and the final flush, to the backend's row writer. A missing writer becomes a
 * misuse error on the Database rather than a call through null.
 */
#include "store/RowWriter.h"

#include "store/Backend.h"
#include "store/Database.h"

RowWriter::RowWriter(Database& db, std::unique_ptr<store_detail::BackendRowWriter> writer)
    : m_db(&db), m_writer(std::move(writer))
{}

RowWriter::RowWriter(RowWriter&&) noexcept = default;
RowWriter& RowWriter::operator=(RowWriter&&) noexcept = default;
RowWriter::~RowWriter() = default;

void RowWriter::add(const std::vector<std::string_view>& cells)
{
    // Each call reports on its own, so adding many rows without a writer sets the error once per
    // row.
    if (!m_writer) {
        m_db->setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return;
    }
    m_writer->add(cells);
}

void RowWriter::finish()
{
    if (!m_writer) {
        m_db->setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return;
    }
    m_writer->finish();
}
