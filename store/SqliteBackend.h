#pragma once

#include "store/Backend.h"
#include "store/Database.h"

#include <QByteArray>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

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

// An inventory in one SQLite file.
class SqliteBackend : public Backend
{
public:
    // `readOnly`: the file must exist, and it is neither made nor changed.
    SqliteBackend(Database& db, QString path, bool readOnly = false);

    static StoreAbilities abilities() { return {true, true, true, false}; }

    bool isOpen() const override { return m_connection != nullptr; }
    bool open() override;
    void close() override { m_connection.reset(); }
    bool run(const QString& sql, const QStringList& values, RowSink* sink) override;
    std::unique_ptr<BackendStatement> prepare(const QString& sql) override;
    qint64 lastInsertKey() override;
    bool inTransaction() const override;
    bool beginSnapshot() override;
    bool verify() override;
    QStringList quickCheck() override;
    QStringList tableNames() override;
    QStringList inventoryStatements() const override;
    QString title() const override;
    bool addTable(const Schema::Table& table, const QStringList& indexes) override;
    bool dropOldRowVersions(const QStringList& tables) override;
    QString userName() override;
    sqlite3* sqliteHandle() const override { return m_connection.get(); }

    // For its prepared statements.
    StatementPtr prepareStatement(const QString& sql);
    bool bindAll(sqlite3_stmt* statement, const QStringList& values);
    void stepToEnd(sqlite3_stmt* statement);
    void setErrorFromConnection(int code);

private:
    QString m_path;
    bool m_readOnly = false;
    std::unique_ptr<sqlite3, ConnectionCloser> m_connection;
    // Where each bound value becomes UTF-8 on its way to SQLite, which copies it: one buffer for all.
    QByteArray m_bindBuffer;
};

} // namespace store_detail
