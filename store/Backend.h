#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string_view>
#include <vector>

class Database;
struct sqlite3;

namespace Schema {
struct Table;
}

namespace store_detail {

// Where a statement's rows go: first what the columns are, then each row's cells as UTF-8 (NULL as
// empty text), valid only during the call.
class RowSink
{
public:
    virtual ~RowSink() = default;
    // `table` and `keyColumn` name the one table all columns come from and the position of its integer
    // key among them, when the rows can be changed in place; otherwise an empty table and -1.
    virtual void columns(const QStringList& names, const QString& table, int keyColumn) = 0;
    virtual void row(const std::vector<std::string_view>& cells) = 0;
};

// Keeps the first cell of every row, as text.
class FirstColumn : public RowSink
{
public:
    void columns(const QStringList&, const QString&, int) override {}
    void row(const std::vector<std::string_view>& cells) override
    {
        values.append(cells.empty()
                          ? QString()
                          : QString::fromUtf8(cells.front().data(), static_cast<qsizetype>(cells.front().size())));
    }
    QStringList values;
};

// A statement with its values and where its rows go.
struct SinkedStatement
{
    QString sql;
    QStringList values;
    RowSink* sink = nullptr;
};

// One statement prepared once and run many times with different values.
class BackendStatement
{
public:
    virtual ~BackendStatement() = default;
    virtual int parameterCount() const = 0;
    // The outcome is in the connection's error state.
    virtual void execute(const QStringList& values) = 0;
};

// Rows going into one table; see Backend::writeRows.
class BackendRowWriter
{
public:
    virtual ~BackendRowWriter() = default;
    // The outcome is in the connection's error state; a row may be held back until finish().
    virtual void add(const std::vector<std::string_view>& cells) = 0;
    // Writes whatever was held back. A writer destroyed unfinished drops what it held.
    virtual void finish() = 0;
};

// What one kind of database does for the connection. The SQL handed in is the application's fixed
// text, written for SQLite with "?" placeholders; a backend that speaks another dialect translates it.
// Every failure is reported through the connection's error state, every success clears it.
class Backend
{
public:
    explicit Backend(Database& db) : m_db(db) {}
    virtual ~Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    virtual bool isOpen() const = 0;
    virtual bool open() = 0;
    virtual void close() = 0;

    // Runs one statement; its rows, if any, go to `sink` (which may be null for statements whose rows
    // nobody wants).
    virtual bool run(const QString& sql, const QStringList& values, RowSink* sink) = 0;
    virtual std::unique_ptr<BackendStatement> prepare(const QString& sql) = 0;
    // Runs statements none of which needs another's rows, in order, stopping at the first that fails.
    // A backend that can sends them together.
    virtual bool runEach(const std::vector<SinkedStatement>& statements)
    {
        for (const SinkedStatement& statement : statements) {
            if (!run(statement.sql, statement.values, statement.sink))
                return false;
        }
        return true;
    }

    virtual qint64 lastInsertKey() = 0;
    virtual bool inTransaction() const = 0;
    // Opens a read transaction in which every read sees one moment of the database.
    virtual bool beginSnapshot() = 0;
    // Whether the database answers and is sound; for a file, its schema reads and SQLite's quick check
    // passes.
    virtual bool verify() = 0;
    // The tables the database holds, named as the inventory names them.
    virtual QStringList tableNames() = 0;
    // The statements that make an empty database an inventory.
    virtual QStringList inventoryStatements() const = 0;
    // A short name for people: the file's name, or "inventory on db.example.org".
    virtual QString title() const = 0;
    // Makes a table Quorvane adds beside the ten, with its indexes, unless the database holds it.
    virtual bool addTable(const Schema::Table& table, const QStringList& indexes) = 0;
    // Drops the old versions of rows that changed (see Database::dropOldRowVersions).
    virtual bool dropOldRowVersions(const QStringList& tables) = 0;
    // Who is making changes through this connection, as the history names them.
    virtual QString userName() = 0;

    // The findings of a quick check of the database's storage: {"ok"} when it is sound; empty, with the
    // error state set, when the check cannot run. A database with no storage of its own to look at
    // finds nothing wrong.
    virtual QStringList quickCheck()
    {
        clearError();
        return {QStringLiteral("ok")};
    }

    // The SQLite connection of a file, for the store's page copy; null for any other database.
    virtual sqlite3* sqliteHandle() const { return nullptr; }

    // Whole rows written into one table many at a time, every column given in `columns`' order. A
    // column marked in `links` takes empty text as no value and other text as a number; the others
    // take their text as it is. Without a faster way, a prepared INSERT per row.
    virtual std::unique_ptr<BackendRowWriter> writeRows(const QString& table, const QStringList& columns,
                                                        const std::vector<bool>& links);

    // After rows were written with their keys given, the generator of `table`'s keys moves past the
    // largest; a database that follows the largest key by itself needs nothing.
    virtual bool keysCopied(const QString& table, const QString& keyColumn);

    // How many times this connection has waited for a server's answer (a debug count for the tests
    // and benches); 0 for a file.
    virtual qint64 roundTrips() const { return 0; }

    // Where other users' changes are announced: a socket to watch, -1 when the database cannot say.
    virtual int changeSocket() const { return -1; }
    // Whether someone else changed the inventory since the last call.
    virtual bool takeOthersChanges() { return false; }

protected:
    void clearError();
    Database& m_db;
};

} // namespace store_detail
