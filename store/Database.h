#pragma once

#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class DatabaseRecord;
class PreparedStatement;
class ResultSet;

namespace store_detail {
struct ConnectionCloser
{
    void operator()(sqlite3* db) const;
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const;
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;
} // namespace store_detail

// The connection to one database file. It keeps the error state of its last operation: every
// operation replaces it, and a successful one clears it. SQL text given to it is fixed text; every
// value, key and name travels as a bound parameter or a quoted identifier.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setFile(const QString& path);
    QString file() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }

    // Opens the bound file, first making an empty one (readable and writable by its owner only,
    // since the file holds passwords) when none exists. An existing file is opened unchanged.
    bool createOrOpen();

    // Runs one statement that returns no rows, with `values` bound to its "?" placeholders in order.
    void execute(const QString& sql, const QStringList& values = {});

    // Runs one SELECT; returns its rows, or nullptr when the statement fails.
    std::unique_ptr<ResultSet> select(const QString& sql, const QStringList& values = {});

    PreparedStatement prepare(const QString& sql);

    // Whether the open file reads as a sound SQLite database: its schema can be read and SQLite's
    // quick check passes. When not, the error state says why. A database without any tables, and
    // an empty file, are sound.
    bool verify();

    // Inserts one row; the key column is left to SQLite.
    void insertRecord(const QString& table, const DatabaseRecord& record);
    qint64 lastInsertKey() const;

    // Both change nothing when no transaction is open.
    void commit();
    void rollback();
    bool inTransaction() const;

    bool error() const { return m_error; }
    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }

    // For ResultSet and PreparedStatement, which report through this connection's error state.
    sqlite3* handle() const { return m_db.get(); }
    store_detail::StatementPtr prepareStatement(const QString& sql);
    bool bindAll(sqlite3_stmt* statement, const QStringList& values);
    void stepToEnd(sqlite3_stmt* statement);
    void clearError();
    void setErrorFromConnection(int code);
    void setError(int code, const QString& message);

private:
    std::unique_ptr<sqlite3, store_detail::ConnectionCloser> m_db;
    QString m_path;
    bool m_error = false;
    int m_errorCode = 0;
    QString m_errorMessage;
    // Where each bound value becomes UTF-8 on its way to SQLite, which copies it: one buffer for all.
    QByteArray m_bindBuffer;
};

// SQL identifier quoting for names that are not fixed text (table names read from SQLite itself,
// column names of a record): the name stays a name whatever it holds.
QString quoteIdentifier(const QString& name);
