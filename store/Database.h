#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class DatabaseRecord;
namespace Schema {
struct Table;
}
class PreparedStatement;
class ResultSet;
class RowWriter;

namespace store_detail {
class Backend;
class RowSink;
class SqliteBackend;
} // namespace store_detail

// What one kind of database can do beyond running the application's SQL.
struct StoreAbilities
{
    // Its pages can be copied as they are into a new file, under one read lock: a backup of the whole
    // database in one moment, as SQLite's own backup makes.
    bool pageBackup = false;
    // A backup's pages can be copied into it, replacing what it holds.
    bool restore = false;
    // It reports on its own storage (SQLite's integrity check); a server answers for its own.
    bool integrityReport = false;
    // It announces other users' changes (changeSocket(), takeOthersChanges()), and a lost connection
    // is made again.
    bool othersChanges = false;
};

// The connection to one inventory: a database file, or a database on a PostgreSQL server named by a
// postgresql:// URL. Callers speak one SQL (SQLite's, with "?" placeholders) and never ask which kind
// they have. It keeps the error state of its last operation: every operation replaces it, and a
// successful one clears it. SQL text given to it is fixed text; every value, key and name travels as
// a bound parameter or a quoted identifier.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A file path, or a postgresql:// (or postgres://) URL.
    void setFile(const QString& location);
    QString file() const { return m_path; }
    bool isOpen() const;
    // What the database at the bound location can do, known before it is opened.
    StoreAbilities abilities() const { return abilitiesOf(m_path); }
    static StoreAbilities abilitiesOf(const QString& location);

    // For a server whose login needs one: kept in memory for this connection's reconnects only.
    void setPassword(const QString& password);
    // Whether the last failed open failed for want of a password.
    bool needsPassword() const { return m_needsPassword; }

    // Opens the bound file, first making an empty one (readable and writable by its owner only,
    // since the file holds passwords) when none exists; an existing file is opened unchanged. A server
    // database is connected to.
    bool createOrOpen();
    // Opens the bound location only to read it: a file that does not exist is not made, and nothing in
    // the file changes. A server database is connected to as by createOrOpen().
    bool openToRead();

    // Runs one statement that returns no rows, with `values` bound to its "?" placeholders in order.
    void execute(const QString& sql, const QStringList& values = {});

    // Runs one SELECT; returns its rows, or nullptr when the statement fails.
    std::unique_ptr<ResultSet> select(const QString& sql, const QStringList& values = {});

    // Runs several SELECTs none of which needs another's rows: on a server they go out together, one
    // round trip for all. Their rows in order; nothing, with the error state saying why, when one
    // fails.
    std::vector<std::unique_ptr<ResultSet>> selectEach(const std::vector<std::pair<QString, QStringList>>& selects);

    PreparedStatement prepare(const QString& sql);

    // Whole rows into one table many at a time, keys included (a copy), inside a transaction: each
    // row gives every column in `columns`' order. A column marked in `links` takes empty text as no
    // link (NULL) and other text as a number; the others take their text as it is.
    RowWriter writeRows(const QString& table, const QStringList& columns, const std::vector<bool>& links);

    // Whether the open database reads as sound: for a file, its schema can be read and SQLite's
    // quick check passes. When not, the error state says why. A database without any tables, and
    // an empty file, are sound.
    bool verify();
    // The findings of SQLite's quick check of a file's pages: {"ok"} when they are sound; empty, with
    // the error state set, when the check cannot run. A server has no pages here to check: {"ok"}.
    QStringList quickCheck();

    // The tables the database holds, named as the inventory names them ("Machines").
    QStringList tableNames();
    // The statements that make an empty database an inventory, in order.
    QStringList inventoryStatements() const;
    // A short name for people: the file's name, or "inventory on db.example.org".
    QString title() const;
    // Makes a table Quorvane adds beside the ten (the history), with its indexes, unless the database
    // holds it already; inside the caller's transaction, so that it comes and goes with it.
    bool addTable(const Schema::Table& table, const QStringList& indexes);
    // After values were overwritten (passwords sealed or opened), drops the old versions of the rows
    // of `tables` that the database may still keep: a file is rewritten whole (VACUUM), so that no old
    // value stays in its free pages or journal; a server's tables are vacuumed (see the README for
    // what that leaves). Outside any transaction.
    bool dropOldRowVersions(const QStringList& tables);
    // Who is making changes through this connection: the login and the computer for a file, the
    // role and the client's address as the server sees them. Empty when the server cannot say.
    QString userName();

    // Inserts one row; the key column is left to the database.
    void insertRecord(const QString& table, const DatabaseRecord& record);
    qint64 lastInsertKey();
    // After rows were inserted with their keys given (a copy): new rows of `table` get keys past them.
    bool keysCopied(const QString& table, const QString& keyColumn);

    // Opens a read transaction whose reads all see the inventory as it was when it began (a file
    // keeps its read lock, so writers wait for its end; a server gives a repeatable-read, read-only
    // snapshot). Ended by commit() or rollback(); store/Transaction is the way to use it.
    void beginSnapshot();
    // Both change nothing when no transaction is open.
    void commit();
    void rollback();
    bool inTransaction() const;

    bool error() const { return m_error; }
    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }

    // Where other users' changes to a server inventory are announced: a socket to watch for reading,
    // -1 for a file. takeOthersChanges() says whether someone else changed the inventory since the
    // last call.
    int changeSocket() const;
    bool takeOthersChanges();

    // How many times this connection has waited for a server's answer since it was made: for the tests
    // and benches that count round trips. Always 0 for a file.
    qint64 serverRoundTrips() const;

    // For the store's own parts, which report through this connection's error state.
    bool run(const QString& sql, const QStringList& values, store_detail::RowSink* sink);
    void clearError();
    void setError(int code, const QString& message);
    void setNeedsPassword(bool needed) { m_needsPassword = needed; }
    QString password() const { return m_password; }
    store_detail::Backend* backend() const { return m_backend.get(); }

private:
    bool open(bool readOnly);

    std::unique_ptr<store_detail::Backend> m_backend;
    QString m_path;
    QString m_password;
    bool m_needsPassword = false;
    bool m_error = false;
    int m_errorCode = 0;
    QString m_errorMessage;
};

// SQL identifier quoting for names that are not fixed text (table names read from the database
// itself, column names of a record): the name stays a name whatever it holds.
QString quoteIdentifier(const QString& name);

// Error codes the store reports itself; a file's errors carry SQLite's own codes, which these match.
namespace StoreError {
constexpr int Error = 1;
constexpr int Corrupt = 11;
constexpr int CantOpen = 14;
constexpr int Misuse = 21;
constexpr int Range = 25;
constexpr int NotADatabase = 26;
// The connection to a server went (and could not be made again at once). Beyond every SQLite code:
// its message is one a user reads as it stands, without the code.
constexpr int ConnectionLost = 0x10000;
} // namespace StoreError
