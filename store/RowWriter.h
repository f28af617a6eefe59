#pragma once

#include <memory>
#include <string_view>
#include <vector>

class Database;

namespace store_detail {
class BackendRowWriter;
}

// Whole rows going into one table many at a time, keys included: what copying an inventory does.
// Made by Database::writeRows inside a transaction; every outcome is in the connection's error state.
class RowWriter
{
public:
    RowWriter(Database& db, std::unique_ptr<store_detail::BackendRowWriter> writer);
    RowWriter(RowWriter&&) noexcept;
    RowWriter& operator=(RowWriter&&) noexcept;
    ~RowWriter();

    // One row's cells as UTF-8, in the columns' order. A row may be held back until finish().
    void add(const std::vector<std::string_view>& cells);
    // Writes whatever was held back. A writer destroyed unfinished drops what it held, and the
    // transaction is the caller's to roll back.
    void finish();

private:
    Database* m_db;
    std::unique_ptr<store_detail::BackendRowWriter> m_writer;
};
