#include "store/PostgresBackend.h"

#include "store/Database.h"
#include "store/Location.h"
#include "store/PostgresCopyWriter.h"
#include "store/PostgresDialect.h"
#include "store/PostgresResults.h"

#include <libpq-fe.h>

#include <string>
#include <vector>

namespace store_detail {

void PgConnectionCloser::operator()(pg_conn* connection) const
{
    PQfinish(connection);
}
void PgResultClearer::operator()(pg_result* result) const
{
    PQclear(result);
}

namespace {

// Whether a statement changes rows, so that other users' lists should hear of it.
bool isWrite(const QString& statement)
{
    const QString start = statement.trimmed().left(7).toUpper();
    return start.startsWith(QLatin1String("INSERT")) || start.startsWith(QLatin1String("UPDATE")) ||
           start.startsWith(QLatin1String("DELETE"));
}

class PostgresStatement : public BackendStatement
{
public:
    PostgresStatement(PostgresBackend& backend, PostgresDialect::Translation translation, QByteArray name)
        : m_backend(backend), m_translation(std::move(translation)), m_name(std::move(name)),
          m_generation(backend.generation())
    {}
    ~PostgresStatement() override { m_backend.forget(m_name, m_generation); }
    int parameterCount() const override { return m_translation.parameters; }
    void execute(const QStringList& values) override
    {
        if (m_name.isEmpty()) {
            m_backend.runTranslated(m_translation.statements, values, nullptr);
            return;
        }
        m_backend.runPrepared(m_name, m_generation, m_translation.statements.constFirst(), values);
    }

private:
    PostgresBackend& m_backend;
    PostgresDialect::Translation m_translation;
    QByteArray m_name;
    int m_generation;
};

} // namespace

PostgresBackend::PostgresBackend(Database& db, QString url) : Backend(db), m_url(Location::forConnecting(url)) {}

bool PostgresBackend::isOpen() const
{
    return m_connection && PQstatus(m_connection.get()) == CONNECTION_OK;
}

bool PostgresBackend::open()
{
    return connectNow();
}

void PostgresBackend::close()
{
    m_connection.reset();
    m_ahead.clear();
    m_begunAhead = false;
}

bool PostgresBackend::connectNow()
{
    m_connection.reset();
    m_ahead.clear();
    m_begunAhead = false;
    ++m_generation;
    m_tableKeysRead = false;
    m_tableKeys.clear();
    m_tablesAdded.clear();
    m_userName.clear();
    const QByteArray url = m_url.toUtf8();
    const QByteArray password = m_db.password().toUtf8();
    std::vector<const char*> keys{"dbname", "client_encoding", "fallback_application_name"};
    std::vector<const char*> values{url.constData(), "UTF8", "Quorvane"};
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    ++m_roundTrips;
    m_connection.reset(PQconnectdbParams(keys.data(), values.data(), 1));
    if (!m_connection) {
        m_db.setError(StoreError::CantOpen, QStringLiteral("Out of memory while connecting to the server."));
        return false;
    }
    if (PQstatus(m_connection.get()) != CONNECTION_OK) {
        const bool wantsPassword = PQconnectionNeedsPassword(m_connection.get()) && password.isEmpty();
        m_db.setNeedsPassword(wantsPassword);
        if (m_wasConnected)
            reportLost();
        else
            m_db.setError(StoreError::CantOpen, QString::fromUtf8(PQerrorMessage(m_connection.get())).trimmed());
        m_connection.reset();
        return false;
    }
    // The server's notices ("relation already exists, skipping" when the history's table is made
    // again by a second client) are for a database's administrator, not for Quorvane's users.
    PQsetNoticeProcessor(
        m_connection.get(), [](void*, const char*) {}, nullptr);
    // Quorvane's own writes announce themselves; this connection hears the others'.
    ++m_roundTrips;
    PgResultPtr listen(PQexec(m_connection.get(), "LISTEN quorvane"));
    if (PQresultStatus(listen.get()) != PGRES_COMMAND_OK) {
        reportFailure(listen.get());
        m_connection.reset();
        return false;
    }
    m_wasConnected = true;
    m_db.clearError();
    return true;
}

bool PostgresBackend::ensureConnected()
{
    if (isOpen())
        return true;
    // A connection lost (server restarted, network gone) is made again by the next action.
    return connectNow();
}

// One message for a lost connection, whichever action found it lost, with libpq's reason in brackets.
void PostgresBackend::reportLost()
{
    const QString reason = m_connection ? QString::fromUtf8(PQerrorMessage(m_connection.get())).trimmed() : QString();
    m_db.setError(StoreError::ConnectionLost,
                  QStringLiteral("The connection to the server was lost%1. The next action connects again.")
                      .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
}

void PostgresBackend::reportFailure(pg_result* result)
{
    if (!m_connection || PQstatus(m_connection.get()) != CONNECTION_OK) {
        reportLost();
        return;
    }
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // A transaction that failed on a statement sent ahead goes on failing with that statement's
    // reason, as it would have had the caller heard of it at once, not with the server's "current
    // transaction is aborted".
    if (m_failedAhead && state && qstrcmp(state, "25P02") == 0 &&
        PQtransactionStatus(m_connection.get()) == PQTRANS_INERROR) {
        m_db.setError(m_failedAhead->first, m_failedAhead->second);
        return;
    }
    QString message = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(m_connection.get()));
    // Constraint failures keep the code a file gives them.
    const int code = state && qstrncmp(state, "23", 2) == 0 ? 19 : StoreError::Error;
    m_db.setError(code, message.trimmed());
}

void PostgresBackend::readTableKeys()
{
    m_tableKeysRead = true;
    m_tableKeys.clear();
    ++m_roundTrips;
    PgResultPtr result(PQexec(m_connection.get(),
                              "SELECT c.oid, c.relname, a.attnum FROM pg_class c "
                              "JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary AND i.indnatts = 1 "
                              "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = i.indkey[0] "
                              "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r' "
                              "AND a.atttypid IN (20, 21, 23)"));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        return;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const unsigned int oid = QByteArray(PQgetvalue(result.get(), row, 0)).toUInt();
        m_tableKeys.insert(oid, {PostgresDialect::canonicalName(QString::fromUtf8(PQgetvalue(result.get(), row, 1))),
                                 QByteArray(PQgetvalue(result.get(), row, 2)).toInt()});
    }
}

// The values as libpq takes them: UTF-8 texts that live as long as the call.
struct PostgresBackend::Encoded
{
    explicit Encoded(const QStringList& values)
    {
        texts.reserve(static_cast<size_t>(values.size()));
        pointers.reserve(static_cast<size_t>(values.size()));
        for (const QString& value : values) {
            texts.push_back(value.toUtf8());
            pointers.push_back(texts.back().constData());
        }
    }
    int count() const { return static_cast<int>(pointers.size()); }
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
};

namespace {
// Answers sent ahead are read back at the latest after this many statements, so that neither side's
// buffers fill while the other waits (the answer to a statement that returns no rows is a few dozen
// bytes).
constexpr qsizetype mostAhead = 1000;
} // namespace

bool PostgresBackend::sendsAhead(const QString& statement, RowSink* sink) const
{
    // The history's table, made by the first entry, is made in the transaction of its change too.
    return !sink && !m_snapshot && inTransaction() &&
           (isWrite(statement) || statement.startsWith(QLatin1String("CREATE "), Qt::CaseInsensitive));
}

bool PostgresBackend::enterBatch()
{
    if (m_ahead.size() >= mostAhead && !settle(0, nullptr))
        return false;
    if (PQpipelineStatus(m_connection.get()) == PQ_PIPELINE_OFF && PQenterPipelineMode(m_connection.get()) != 1) {
        reportFailure(nullptr);
        return false;
    }
    return true;
}

bool PostgresBackend::sendAhead(const QByteArray& text, const Encoded& values, const QString& statement)
{
    if (!enterBatch())
        return false;
    if (PQsendQueryParams(m_connection.get(), text.constData(), values.count(), nullptr, values.pointers.data(),
                          nullptr, nullptr, 0) != 1) {
        reportFailure(nullptr);
        return false;
    }
    m_ahead.append(statement);
    return notifyAhead();
}

bool PostgresBackend::sendAheadPrepared(const QByteArray& name, const Encoded& values, const QString& statement)
{
    if (!enterBatch())
        return false;
    if (PQsendQueryPrepared(m_connection.get(), name.constData(), values.count(), values.pointers.data(), nullptr,
                            nullptr, 0) != 1) {
        reportFailure(nullptr);
        return false;
    }
    m_ahead.append(statement);
    return notifyAhead();
}

// The transaction's first write announces it. Inside a transaction the server holds the notice back
// until the commit, and drops it on a rollback.
bool PostgresBackend::notifyAhead()
{
    if (!m_notifiedInTransaction) {
        if (PQsendQueryParams(m_connection.get(), "NOTIFY quorvane", 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) {
            reportFailure(nullptr);
            return false;
        }
        m_ahead.append(QStringLiteral("NOTIFY quorvane"));
        m_notifiedInTransaction = true;
    }
    m_db.clearError();
    return true;
}

// A write transaction's start (BEGIN and the inventory's write lock) goes with its first statement
// that waits.
bool PostgresBackend::sendBatchBegin(const QStringList& statements)
{
    if (inTransaction() || !enterBatch())
        return false;
    for (const QString& statement : statements) {
        const QByteArray text = statement.toUtf8();
        if (PQsendQueryParams(m_connection.get(), text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) {
            reportFailure(nullptr);
            return false;
        }
        m_ahead.append(statement);
    }
    m_begunAhead = true;
    m_failedAhead.reset();
    m_snapshot = false;
    m_notifiedInTransaction = false;
    m_db.clearError();
    return true;
}

bool PostgresBackend::settleWrites()
{
    return settle(0, nullptr);
}

bool PostgresBackend::settle(qsizetype wanted, std::vector<PgResultPtr>* results, bool quietly)
{
    pg_conn* connection = m_connection.get();
    if (!connection || (m_ahead.isEmpty() && PQpipelineStatus(connection) == PQ_PIPELINE_OFF))
        return true;
    const qsizetype ahead = m_ahead.size() - wanted;
    const bool sent = PQpipelineSync(connection) == 1;
    ++m_roundTrips;
    PgResultPtr failure;
    for (qsizetype i = 0; sent && i < m_ahead.size(); ++i) {
        PgResultPtr kept;
        while (PGresult* answer = PQgetResult(connection)) {
            PgResultPtr owned(answer);
            const ExecStatusType status = PQresultStatus(answer);
            const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
            if (i >= ahead)
                kept = std::move(owned);
            else if (!ok && !failure)
                failure = std::move(owned);
        }
        if (i >= ahead && results)
            results->push_back(std::move(kept));
    }
    // The pipeline's end; then the connection takes one statement at a time again.
    if (sent) {
        while (PGresult* answer = PQgetResult(connection)) {
            const bool synced = PQresultStatus(answer) == PGRES_PIPELINE_SYNC;
            PQclear(answer);
            if (synced)
                break;
        }
    }
    m_ahead.clear();
    m_begunAhead = false;
    const bool left = PQexitPipelineMode(connection) == 1;
    if (!sent || !left || PQstatus(connection) != CONNECTION_OK) {
        reportLost();
        m_connection.reset();
        return false;
    }
    if (failure) {
        if (quietly)
            return true;
        reportFailure(failure.get());
        if (!m_failedAhead)
            m_failedAhead = std::make_pair(m_db.errorCode(), m_db.errorMessage());
        return false;
    }
    return true;
}

bool PostgresBackend::sendQuery(const QByteArray& text, const Encoded& values, const QString& statement)
{
    if (PQsendQueryParams(m_connection.get(), text.constData(), values.count(), nullptr, values.pointers.data(),
                          nullptr, nullptr, 0) != 1) {
        reportFailure(nullptr);
        return false;
    }
    m_ahead.append(statement);
    return true;
}

PgResultPtr PostgresBackend::exchange(const QByteArray& text, const Encoded& values, bool& failedAhead)
{
    failedAhead = false;
    if (m_ahead.isEmpty() && PQpipelineStatus(m_connection.get()) == PQ_PIPELINE_OFF) {
        ++m_roundTrips;
        return PgResultPtr(PQexecParams(m_connection.get(), text.constData(), values.count(), nullptr,
                                        values.pointers.data(), nullptr, nullptr, 0));
    }
    std::vector<PgResultPtr> results;
    if (!sendQuery(text, values, QString::fromUtf8(text)) || !settle(1, &results) || results.empty()) {
        failedAhead = true;
        return nullptr;
    }
    return std::move(results.front());
}

bool PostgresBackend::runEach(const std::vector<SinkedStatement>& statements)
{
    if (!ensureConnected())
        return false;
    // Together only plain statements whose values are all keys: anything else, and a refused key
    // above all, takes its own way one at a time.
    std::vector<PostgresDialect::Translation> translations;
    for (const SinkedStatement& statement : statements) {
        translations.push_back(PostgresDialect::translate(statement.sql));
        bool plain = translations.back().statements.size() == 1 &&
                     translations.back().parameters == statement.values.size() &&
                     statement.sql.trimmed().left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0;
        for (const QString& value : statement.values) {
            bool number = false;
            value.toLongLong(&number);
            plain = plain && number;
        }
        if (!plain)
            return Backend::runEach(statements);
    }
    if (!inTransaction())
        m_snapshot = false;
    const bool locking = inTransaction() && !m_snapshot;
    if (!enterBatch())
        return false;
    for (size_t i = 0; i < statements.size(); ++i) {
        const QString& translated = translations[i].statements.constFirst();
        const QByteArray text = (locking ? PostgresDialect::lockingRows(translated) : translated).toUtf8();
        if (!sendQuery(text, Encoded(statements[i].values), translated))
            return false;
    }
    std::vector<PgResultPtr> results;
    if (!settle(qsizetype(statements.size()), &results))
        return false;
    for (size_t i = 0; i < statements.size(); ++i) {
        if (i >= results.size() ||
            !takeResult(results[i].get(), translations[i].statements.constFirst(), statements[i].sink))
            return false;
    }
    m_db.clearError();
    return true;
}

bool PostgresBackend::runOne(const QString& statement, const QStringList& values, RowSink* sink)
{
    if (!inTransaction())
        m_snapshot = false;
    const bool locking = inTransaction() && !m_snapshot;
    const QByteArray text = (locking ? PostgresDialect::lockingRows(statement) : statement).toUtf8();
    const Encoded encoded(values);
    // Inside a transaction a refused key would end the transaction: a value that is no number, read
    // or deleted by, runs behind a savepoint.
    const QString start = statement.trimmed().left(6).toUpper();
    m_guarded = false;
    if (inTransaction() && (start == QLatin1String("SELECT") || start == QLatin1String("DELETE"))) {
        for (const QString& value : values) {
            bool number = false;
            value.toLongLong(&number);
            if (!number) {
                m_guarded = true;
                break;
            }
        }
    }
    if (!m_guarded && sendsAhead(statement, sink))
        return sendAhead(text, encoded, statement);
    if (m_guarded) {
        if (!settle(0, nullptr))
            return false;
        ++m_roundTrips;
        PgResultPtr savepoint(PQexec(m_connection.get(), "SAVEPOINT quorvane_key"));
        if (PQresultStatus(savepoint.get()) != PGRES_COMMAND_OK) {
            reportFailure(savepoint.get());
            return false;
        }
    }
    bool failedAhead = false;
    PgResultPtr result = exchange(text, encoded, failedAhead);
    if (failedAhead)
        return false;
    const bool done = takeResult(result.get(), statement, sink);
    if (m_guarded && done && PQtransactionStatus(m_connection.get()) == PQTRANS_INTRANS) {
        ++m_roundTrips;
        PgResultPtr release(PQexec(m_connection.get(), "RELEASE SAVEPOINT quorvane_key"));
    }
    m_guarded = false;
    return done;
}

bool PostgresBackend::runPrepared(const QByteArray& name, int generation, const QString& statement,
                                  const QStringList& values)
{
    if (!ensureConnected())
        return false;
    // A connection made again has lost the statements prepared on the old one.
    if (generation != m_generation && !runTranslated({statement}, values, nullptr))
        return false;
    if (generation != m_generation)
        return true;
    const Encoded encoded(values);
    if (sendsAhead(statement, nullptr))
        return sendAheadPrepared(name, encoded, statement);
    if (!settle(0, nullptr))
        return false;
    ++m_roundTrips;
    PgResultPtr result(PQexecPrepared(m_connection.get(), name.constData(), encoded.count(), encoded.pointers.data(),
                                      nullptr, nullptr, 0));
    if (!takeResult(result.get(), statement, nullptr))
        return false;
    m_db.clearError();
    return true;
}

void PostgresBackend::forget(const QByteArray& name, int generation)
{
    if (name.isEmpty() || generation != m_generation || !isOpen())
        return;
    const QByteArray text = "DEALLOCATE " + name;
    // Inside a batch it goes with the statements sent ahead.
    if (!m_ahead.isEmpty()) {
        if (PQsendQueryParams(m_connection.get(), text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1)
            m_ahead.append(QString::fromLatin1(text));
        return;
    }
    if (PQtransactionStatus(m_connection.get()) == PQTRANS_INERROR)
        return;
    ++m_roundTrips;
    PgResultPtr result(PQexec(m_connection.get(), text.constData()));
}

bool PostgresBackend::takeResult(pg_result* result, const QString& statement, RowSink* sink)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // A key compared with text that is no number finds nothing in a file; the server refuses the
        // text instead. Reading or deleting by such a key finds nothing here too.
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const QString start = statement.trimmed().left(6).toUpper();
        if (state && qstrcmp(state, "22P02") == 0 && (!inTransaction() || m_guarded) &&
            (start == QLatin1String("SELECT") || start == QLatin1String("DELETE"))) {
            if (m_guarded) {
                ++m_roundTrips;
                PgResultPtr back(PQexec(m_connection.get(), "ROLLBACK TO SAVEPOINT quorvane_key"));
                if (PQresultStatus(back.get()) != PGRES_COMMAND_OK) {
                    reportFailure(back.get());
                    return false;
                }
            }
            if (sink)
                sink->columns({}, {}, -1);
            return true;
        }
        reportFailure(result);
        return false;
    }
    if (sink && status == PGRES_TUPLES_OK) {
        QString tableName;
        int keyColumn = -1;
        if (const unsigned int table = PostgresResults::sourceTable(result)) {
            if (!m_tableKeysRead || !m_tableKeys.contains(table))
                readTableKeys();
            const auto key = m_tableKeys.constFind(table);
            if (key != m_tableKeys.constEnd()) {
                keyColumn = PostgresResults::columnOf(result, key->keyColumnNumber);
                if (keyColumn >= 0)
                    tableName = key->table;
            }
        }
        sink->columns(PostgresResults::columnNames(result), tableName, tableName.isEmpty() ? -1 : keyColumn);
        PostgresResults::sendRows(result, *sink);
    }
    noteWrite(statement);
    return true;
}

void PostgresBackend::noteWrite(const QString& statement)
{
    const bool inside = inTransaction();
    if (!inside)
        m_notifiedInTransaction = false;
    if (!isWrite(statement) || (inside && m_notifiedInTransaction))
        return;
    // Inside a transaction the server holds the notice back until the commit, and drops it on a rollback.
    ++m_roundTrips;
    PgResultPtr notify(PQexec(m_connection.get(), "NOTIFY quorvane"));
    m_notifiedInTransaction = inside;
}

bool PostgresBackend::runTranslated(const QStringList& statements, const QStringList& values, RowSink* sink)
{
    if (!ensureConnected())
        return false;
    // A write transaction's start goes with the first statement that waits.
    if (statements.size() == 2 && statements.constFirst() == QLatin1String("BEGIN") &&
        statements.constLast().startsWith(QLatin1String("SELECT pg_advisory_xact_lock(")) && !values.size() && !sink &&
        sendBatchBegin(statements))
        return true;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const bool last = i + 1 == statements.size();
        // A table made in a transaction goes with its rollback, which a failure inside it brings.
        if (statements.at(i).startsWith(QLatin1String("ROLLBACK"), Qt::CaseInsensitive)) {
            m_tablesAdded.clear();
            // What was sent ahead is rolled back with the rest: its failure is no news now.
            if (!settle(0, nullptr, true))
                return false;
        }
        if (!runOne(statements.at(i), last ? values : QStringList(), last ? sink : nullptr)) {
            m_tablesAdded.clear();
            return false;
        }
    }
    m_db.clearError();
    return true;
}

bool PostgresBackend::run(const QString& sql, const QStringList& values, RowSink* sink)
{
    const PostgresDialect::Translation translation = PostgresDialect::translate(sql);
    if (values.size() != translation.parameters) {
        m_db.setError(
            StoreError::Range,
            QStringLiteral("The statement takes %1 values, %2 given.").arg(translation.parameters).arg(values.size()));
        return false;
    }
    return runTranslated(translation.statements, values, sink);
}

std::unique_ptr<BackendStatement> PostgresBackend::prepare(const QString& sql)
{
    if (!ensureConnected())
        return nullptr;
    PostgresDialect::Translation translation = PostgresDialect::translate(sql);
    QByteArray name;
    // One statement is prepared on the server, which checks it now and plans it once; inside a write
    // transaction it is sent ahead, and checked with the statements sent ahead.
    if (translation.statements.size() == 1 && !m_snapshot && inTransaction()) {
        name = "quorvane_" + QByteArray::number(++m_statements);
        if (!enterBatch())
            return nullptr;
        if (PQsendPrepare(m_connection.get(), name.constData(),
                          translation.statements.constFirst().toUtf8().constData(), 0, nullptr) != 1) {
            reportFailure(nullptr);
            return nullptr;
        }
        m_ahead.append(QStringLiteral("PREPARE"));
    } else if (translation.statements.size() == 1) {
        name = "quorvane_" + QByteArray::number(++m_statements);
        if (!settle(0, nullptr))
            return nullptr;
        ++m_roundTrips;
        PgResultPtr result(PQprepare(m_connection.get(), name.constData(),
                                     translation.statements.constFirst().toUtf8().constData(), 0, nullptr));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            reportFailure(result.get());
            return nullptr;
        }
    }
    m_db.clearError();
    return std::make_unique<PostgresStatement>(*this, std::move(translation), std::move(name));
}

qint64 PostgresBackend::lastInsertKey()
{
    if (!isOpen())
        return 0;
    // The key the server's sequence gave the last row this session inserted, asked with what was sent
    // ahead.
    const Encoded none{QStringList()};
    bool failedAhead = false;
    PgResultPtr result = exchange(QByteArrayLiteral("SELECT lastval()"), none, failedAhead);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
        return 0;
    return QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong();
}

bool PostgresBackend::inTransaction() const
{
    if (!m_connection)
        return false;
    if (m_begunAhead)
        return true;
    const PGTransactionStatusType status = PQtransactionStatus(m_connection.get());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool PostgresBackend::beginSnapshot()
{
    // The snapshot is taken at the first read, and holds until the end: rows others commit meanwhile
    // stay unseen, and nothing is locked.
    if (!runTranslated({QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY")}, {}, nullptr))
        return false;
    m_snapshot = true;
    return true;
}

bool PostgresBackend::verify()
{
    FirstColumn answer;
    return runTranslated({QStringLiteral("SELECT 1")}, {}, &answer);
}

QStringList PostgresBackend::tableNames()
{
    FirstColumn names;
    runTranslated({QStringLiteral("SELECT table_name FROM information_schema.tables "
                                  "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'")},
                  {}, &names);
    QStringList canonical;
    for (const QString& name : names.values)
        canonical.append(PostgresDialect::canonicalName(name));
    return canonical;
}

QStringList PostgresBackend::inventoryStatements() const
{
    return PostgresDialect::inventoryStatements();
}

bool PostgresBackend::addTable(const Schema::Table& table, const QStringList& indexes)
{
    if (m_tablesAdded.contains(table.name)) {
        m_db.clearError();
        return true;
    }
    static const QString create = QStringLiteral("CREATE TABLE ");
    static const QString index = QStringLiteral("CREATE INDEX ");
    QStringList statements{QStringLiteral("CREATE TABLE IF NOT EXISTS ") +
                           PostgresDialect::tableStatement(table).mid(create.size())};
    for (const QString& statement : indexes)
        statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + statement.mid(index.size()));
    if (!runTranslated(statements, {}, nullptr))
        return false;
    m_tablesAdded.append(table.name);
    return true;
}

bool PostgresBackend::dropOldRowVersions(const QStringList& tables)
{
    // A plain VACUUM marks dead row versions' space free for reuse; the bytes stay in the table's
    // files until overwritten, and in the server's write-ahead log and its archives as long as they
    // are kept. VACUUM FULL would rewrite the tables but locks each one against every reader meanwhile.
    QStringList statements;
    for (const QString& table : tables)
        statements.append(QStringLiteral("VACUUM ") + quoteIdentifier(table.toLower()));
    return runTranslated(statements, {}, nullptr);
}

QString PostgresBackend::userName()
{
    // The server says who is connected and from where, whatever the client calls itself.
    if (m_userName.isEmpty()) {
        struct Who : RowSink
        {
            QString text;
            void columns(const QStringList&, const QString&, int) override {}
            void row(const std::vector<std::string_view>& cells) override
            {
                if (cells.size() == 2) {
                    const QString host = QString::fromUtf8(cells[1].data(), static_cast<qsizetype>(cells[1].size()));
                    text = QString::fromUtf8(cells[0].data(), static_cast<qsizetype>(cells[0].size())) +
                           QLatin1Char('@') + (host.isEmpty() ? QStringLiteral("local") : host);
                }
            }
        } who;
        if (!runTranslated({QStringLiteral("SELECT current_user, host(inet_client_addr())")}, {}, &who))
            return {};
        m_userName = who.text;
    }
    m_db.clearError();
    return m_userName;
}

bool PostgresBackend::keysCopied(const QString& table, const QString& keyColumn)
{
    // The server's names are the lower-case ones; the sequence is found by name, the key read by identifier.
    const QString sql = QStringLiteral("SELECT setval(pg_get_serial_sequence($1, $2), max(%1)) FROM %2")
                            .arg(quoteIdentifier(keyColumn.toLower()), quoteIdentifier(table.toLower()));
    return runTranslated({sql}, {quoteIdentifier(table.toLower()), keyColumn.toLower()}, nullptr);
}

std::unique_ptr<BackendRowWriter> PostgresBackend::writeRows(const QString& table, const QStringList& columns,
                                                             const std::vector<bool>& links)
{
    return std::make_unique<PostgresCopyWriter>(*this, m_db, table, columns, links);
}

QString PostgresBackend::title() const
{
    QString database;
    QString host;
    char* error = nullptr;
    const QByteArray url = m_url.toUtf8();
    if (PQconninfoOption* options = PQconninfoParse(url.constData(), &error)) {
        for (PQconninfoOption* option = options; option->keyword; ++option) {
            if (!option->val)
                continue;
            if (qstrcmp(option->keyword, "dbname") == 0)
                database = QString::fromUtf8(option->val);
            else if (qstrcmp(option->keyword, "host") == 0)
                host = QString::fromUtf8(option->val);
        }
        PQconninfoFree(options);
    }
    PQfreemem(error);
    if (m_connection) {
        database = QString::fromUtf8(PQdb(m_connection.get()));
        host = QString::fromUtf8(PQhost(m_connection.get()));
    }
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        host = QStringLiteral("this computer");
    return QStringLiteral("%1 on %2").arg(database.isEmpty() ? QStringLiteral("inventory") : database, host);
}

int PostgresBackend::changeSocket() const
{
    return m_connection ? PQsocket(m_connection.get()) : -1;
}

bool PostgresBackend::takeOthersChanges()
{
    // Answers still owed to this process are not read here.
    if (!isOpen() || !m_ahead.isEmpty() || PQpipelineStatus(m_connection.get()) != PQ_PIPELINE_OFF ||
        !PQconsumeInput(m_connection.get()))
        return false;
    bool changed = false;
    const int self = PQbackendPID(m_connection.get());
    while (PGnotify* notice = PQnotifies(m_connection.get())) {
        if (notice->be_pid != self)
            changed = true;
        PQfreemem(notice);
    }
    return changed;
}

} // namespace store_detail
