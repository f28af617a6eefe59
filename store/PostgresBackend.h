#pragma once

#include "store/Backend.h"
#include "store/Database.h"

#include <QHash>

#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store_detail {

struct PgConnectionCloser
{
    void operator()(pg_conn* connection) const;
};
struct PgResultClearer
{
    void operator()(pg_result* result) const;
};
using PgResultPtr = std::unique_ptr<pg_result, PgResultClearer>;

// An inventory in a database on a PostgreSQL server, through libpq. The URL and libpq's own
// password and service files say where and who; a password the user typed lives only in memory.
class PostgresBackend : public Backend
{
public:
    PostgresBackend(Database& db, QString url);

    static StoreAbilities abilities() { return {false, false, false, true}; }

    bool isOpen() const override;
    bool open() override;
    void close() override;
    bool run(const QString& sql, const QStringList& values, RowSink* sink) override;
    std::unique_ptr<BackendStatement> prepare(const QString& sql) override;
    qint64 lastInsertKey() override;
    bool inTransaction() const override;
    bool beginSnapshot() override;
    bool verify() override;
    QStringList tableNames() override;
    QStringList inventoryStatements() const override;
    QString title() const override;
    bool addTable(const Schema::Table& table, const QStringList& indexes) override;
    bool dropOldRowVersions(const QStringList& tables) override;
    QString userName() override;
    int changeSocket() const override;
    bool takeOthersChanges() override;
    bool keysCopied(const QString& table, const QString& keyColumn) override;
    std::unique_ptr<BackendRowWriter> writeRows(const QString& table, const QStringList& columns,
                                                const std::vector<bool>& links) override;

    // Runs statements already in the server's dialect, the values going to the last one.
    bool runTranslated(const QStringList& statements, const QStringList& values, RowSink* sink);
    // For prepared statements: each connection made counts as a new generation.
    int generation() const { return m_generation; }
    bool runPrepared(const QByteArray& name, int generation, const QString& statement, const QStringList& values);
    void forget(const QByteArray& name, int generation);

    // For the row writer, which speaks COPY on this connection.
    pg_conn* connection() const { return m_connection.get(); }
    bool ensureConnected();
    void reportFailure(pg_result* result);
    void noteWrite(const QString& statement);

private:
    bool connectNow();
    void reportLost();
    bool runOne(const QString& statement, const QStringList& values, RowSink* sink);
    bool takeResult(pg_result* result, const QString& statement, RowSink* sink);
    struct TableKey
    {
        QString table;
        int keyColumnNumber = 0;
    };
    void readTableKeys();

    QString m_url;
    std::unique_ptr<pg_conn, PgConnectionCloser> m_connection;
    QHash<unsigned int, TableKey> m_tableKeys;
    bool m_tableKeysRead = false;
    bool m_wasConnected = false; // a connection was made once: failing to make it again means it was lost
    bool m_notifiedInTransaction = false;
    int m_generation = 0;
    bool m_guarded = false;
    // The open transaction is a read-only snapshot: its reads lock nothing.
    bool m_snapshot = false;
    int m_statements = 0;
    // Tables added in this connection's life, so that a change does not ask the server again; a
    // rollback or a failure may have taken them away, and forgets them.
    QStringList m_tablesAdded;
    QString m_userName;
};

} // namespace store_detail
