#pragma once

#include "store/Backend.h"
#include "store/Database.h"

#include <QHash>

#include <memory>
#include <optional>
#include <utility>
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
    bool runEach(const std::vector<SinkedStatement>& statements) override;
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

    // For the row writer, which speaks COPY on this connection: it waits first for the statements
    // sent ahead (settleWrites()), and counts its own waits (noteRoundTrip()).
    pg_conn* connection() const { return m_connection.get(); }
    bool ensureConnected();
    bool settleWrites();
    void noteRoundTrip() { ++m_roundTrips; }
    qint64 roundTrips() const override { return m_roundTrips; }
    void reportFailure(pg_result* result);
    void noteWrite(const QString& statement);

private:
    struct Encoded;
    bool connectNow();
    // Inside a write transaction, a statement that returns no rows is sent without waiting for its
    // answer (libpq's pipeline mode); the next statement that waits (a read, the commit) goes out
    // behind them, and the answers all come back together. A failure among those sent ahead fails the
    // statement that waits, with the first failure's message.
    bool sendsAhead(const QString& statement, RowSink* sink) const;
    bool sendAhead(const QByteArray& text, const Encoded& values, const QString& statement);
    bool sendAheadPrepared(const QByteArray& name, const Encoded& values, const QString& statement);
    bool notifyAhead();
    bool sendBatchBegin(const QStringList& statements);
    bool enterBatch();
    // Waits for the answers of everything sent; `results` takes those of the last `wanted` statements.
    // False, with the error state set, when one sent ahead of those failed or the connection went; with
    // `quietly`, a failure sent ahead is not reported (a rollback is coming).
    bool settle(qsizetype wanted, std::vector<PgResultPtr>* results, bool quietly = false);
    bool sendQuery(const QByteArray& text, const Encoded& values, const QString& statement);
    PgResultPtr exchange(const QByteArray& text, const Encoded& values, bool& failedAhead);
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
    // The statements sent ahead whose answers have not been read, and whether the transaction's BEGIN
    // is among them.
    QStringList m_ahead;
    bool m_begunAhead = false;
    // Why the open transaction failed on a statement sent ahead: code and message.
    std::optional<std::pair<int, QString>> m_failedAhead;
    qint64 m_roundTrips = 0;
};

} // namespace store_detail
