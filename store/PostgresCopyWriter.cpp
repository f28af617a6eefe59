/*
 * Streams rows into one table over the backend's connection with COPY ... FROM STDIN in its text
 * format. The constructor waits for the answers of statements sent ahead, then starts the COPY
 * with a blocking PQexec. add escapes each row into m_buffer and passes it to PQputCopyData once
 * it reaches bufferSize. finish sends the rest, ends the COPY and reads the outcome through drain.
 * Failures are reported through the backend and leave m_copying false, after which add and finish
 * only make sure some error is set, through failed.
 */
#include "store/PostgresCopyWriter.h"

#include "store/Database.h"
#include "store/PostgresBackend.h"

#include <libpq-fe.h>

namespace store_detail {

PostgresCopyWriter::PostgresCopyWriter(PostgresBackend& backend, Database& db, const QString& table,
                                       const QStringList& columns, std::vector<bool> links)
    : m_backend(backend), m_db(db), m_links(std::move(links)), m_width(static_cast<size_t>(columns.size()))
{
    // Pads a shorter links list with false, so m_links[i] can be read for every column in add.
    m_links.resize(m_width, false);
    // If either call fails, m_copying stays false and every later add or finish only reports
    // through failed.
    if (!m_backend.ensureConnected() || !m_backend.settleWrites())
        return;
    // The server's names are the lower-case ones.
    QStringList names;
    for (const QString& column : columns)
        names.append(quoteIdentifier(column.toLower()));
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                               .arg(quoteIdentifier(table.toLower()), names.join(QStringLiteral(", ")))
                               .toUtf8();
    m_backend.noteRoundTrip();
    PgResultPtr result(PQexec(m_backend.connection(), sql.constData()));
    if (PQresultStatus(result.get()) != PGRES_COPY_IN) {
        m_backend.reportFailure(result.get());
        return;
    }
    m_copying = true;
    // The extra 4 KB usually leaves room for the row that pushes the buffer past bufferSize, so it
    // need not grow.
    m_buffer.reserve(bufferSize + 4096);
    m_db.clearError();
}

PostgresCopyWriter::~PostgresCopyWriter()
{
    // Unfinished: the server drops the rows, and the connection is ready for the rollback.
    if (m_copying && PQputCopyEnd(m_backend.connection(), "the copy was stopped") == 1)
        drain();
}

void PostgresCopyWriter::add(const std::vector<std::string_view>& cells)
{
    if (!m_copying) {
        failed();
        return;
    }
    for (size_t i = 0; i < m_width; ++i) {
        if (i > 0)
            m_buffer += '\t';
        // A row with fewer cells than columns gets empty cells for the rest.
        const std::string_view cell = i < cells.size() ? cells[i] : std::string_view();
        // An empty link cell is sent as \N, which COPY reads as NULL; an empty text cell stays an
        // empty string. Example: cells {"5", "", "a<TAB>b"} with links {true, true, false} become
        // 5<TAB>\N<TAB>a\tb followed by a newline.
        if (m_links[i] && cell.empty()) {
            m_buffer += "\\N";
            continue;
        }
        for (const char c : cell) {
            switch (c) {
            case '\\':
                m_buffer += "\\\\";
                break;
            case '\t':
                m_buffer += "\\t";
                break;
            case '\n':
                m_buffer += "\\n";
                break;
            case '\r':
                m_buffer += "\\r";
                break;
            default:
                m_buffer += c;
            }
        }
    }
    m_buffer += '\n';
    // A row that stays in the buffer has not reached the server yet, so the only outcome to record
    // is success.
    if (m_buffer.size() >= bufferSize)
        send();
    else
        m_db.clearError();
}

void PostgresCopyWriter::finish()
{
    if (!m_copying) {
        failed();
        return;
    }
    if (!m_buffer.empty() && !send())
        return;
    // Cleared before ending the COPY, so the destructor will not try to end it a second time.
    m_copying = false;
    m_backend.noteRoundTrip();
    // A null message ends the COPY normally; a message, as in the destructor, makes the server
    // fail it.
    if (PQputCopyEnd(m_backend.connection(), nullptr) != 1) {
        m_backend.reportFailure(nullptr);
        return;
    }
    if (drain())
        m_db.clearError();
}

bool PostgresCopyWriter::send()
{
    if (PQputCopyData(m_backend.connection(), m_buffer.data(), static_cast<int>(m_buffer.size())) != 1) {
        m_copying = false;
        m_backend.reportFailure(nullptr);
        return false;
    }
    m_buffer.clear();
    m_db.clearError();
    return true;
}

bool PostgresCopyWriter::drain()
{
    bool ok = true;
    // PQgetResult is read until it returns null, so the connection is idle again, even after a
    // failure.
    while (PgResultPtr result{PQgetResult(m_backend.connection())}) {
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            // Only the first failure is reported, so its message is the one the caller sees.
            if (ok)
                m_backend.reportFailure(result.get());
            ok = false;
        }
    }
    if (ok)
        m_backend.noteWrite(QStringLiteral("INSERT"));
    return ok;
}

void PostgresCopyWriter::failed()
{
    // An error already set, such as the server's own message, is kept.
    if (!m_db.error())
        m_db.setError(StoreError::Error, QStringLiteral("The rows could not be written."));
}

} // namespace store_detail
