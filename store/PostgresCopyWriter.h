#pragma once

#include "store/Backend.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace store_detail {

class PostgresBackend;

// Rows sent with COPY in its text format, gathered into pieces of about 64 KB. A writer destroyed
// unfinished ends the COPY so that the server drops the rows, leaving the connection ready for the
// rollback.
class PostgresCopyWriter : public BackendRowWriter
{
public:
    PostgresCopyWriter(PostgresBackend& backend, Database& db, const QString& table, const QStringList& columns,
                       std::vector<bool> links);
    ~PostgresCopyWriter() override;

    void add(const std::vector<std::string_view>& cells) override;
    void finish() override;

private:
    static constexpr size_t bufferSize = 64 * 1024;

    bool send();
    // Reads the COPY's outcome; false, with the reason, when the server refused the rows.
    bool drain();
    // A writer whose COPY did not start, or failed, keeps saying so.
    void failed();

    PostgresBackend& m_backend;
    Database& m_db;
    std::vector<bool> m_links;
    size_t m_width;
    bool m_copying = false;
    std::string m_buffer;
};

} // namespace store_detail
