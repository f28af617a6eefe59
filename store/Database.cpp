/*
 * Hands each operation to a backend picked from the bound location: a PostgreSQL backend for a
 * server URL, a SQLite one otherwise, made on the first open and dropped by setFile(). Most
 * methods first check that the connection is open and set a Misuse error when it is not. For a
 * server, several of them still pass the call to a backend that exists but has lost its
 * connection, because that backend reconnects. SELECT rows arrive through CollectRows and move
 * into a ResultSet. The file also holds the Backend defaults for bulk row writing (InsertWriter)
 * and key copying, and the error state that every part reports through.
 */
#include "store/Database.h"

#include "store/Backend.h"
#include "store/DatabaseRecord.h"
#include "store/Location.h"
#include "store/PostgresBackend.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"
#include "store/RowWriter.h"
#include "store/SqliteBackend.h"

namespace {

// Collects a select's rows as packed text.
class CollectRows : public store_detail::RowSink
{
public:
    // The sink contract calls this before any row, so each select starts with fresh, empty
    // TextRows of the given width.
    void columns(const QStringList& names, const QString& table, int keyColumn) override
    {
        m_names = names;
        m_table = table;
        m_keyColumn = keyColumn;
        m_rows = TextRows(static_cast<int>(names.size()));
    }
    // Example: with 100 bytes of text held, a row of 300 bytes passes 100, so room for rowCount+1
    // rows and 400 bytes is reserved before the cells go in.
    void row(const std::vector<std::string_view>& cells) override
    {
        // A row longer than all the text before it (a record of cells of a megabyte each) gets its
        // room at once, rather than copying the buffer again each time a cell outgrows it. The text
        // at least doubles each time, so this happens a few times at most.
        size_t bytes = 0;
        for (const auto& cell : cells)
            bytes += cell.size();
        if (bytes > m_rows.textSize())
            m_rows.reserve(static_cast<size_t>(m_rows.rowCount()) + 1, m_rows.textSize() + bytes);
        m_rows.beginRow();
        for (const auto& cell : cells)
            m_rows.appendCell(cell);
    }

    // select() and selectEach() move these four into the ResultSet. m_keyColumn stays -1 unless
    // the backend names a changeable table.
    QStringList m_names;
    QString m_table;
    int m_keyColumn = -1;
    TextRows m_rows{0};
};

} // namespace

// Doubles every inner quote and wraps the whole name in quotes: a"b becomes "a""b".
QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Database::Database() = default;
Database::~Database() = default;

StoreAbilities Database::abilitiesOf(const QString& location)
{
    return Location::isServer(location) ? store_detail::PostgresBackend::abilities()
                                        : store_detail::SqliteBackend::abilities();
}

// Drops the backend so that the next open makes one of the right kind for the new location. A
// password or a needs-password flag from the old location does not carry over.
void Database::setFile(const QString& location)
{
    m_backend.reset();
    m_path = location;
    m_password.clear();
    m_needsPassword = false;
}

void Database::setPassword(const QString& password)
{
    m_password = password;
}

bool Database::isOpen() const
{
    return m_backend && m_backend->isOpen();
}

bool Database::createOrOpen()
{
    return open(false);
}

bool Database::openToRead()
{
    return open(true);
}

// readOnly counts only when the backend is made here. A backend kept from an earlier open keeps
// the mode it was made with. m_needsPassword is reset first so the backend's open can set it
// again.
bool Database::open(bool readOnly)
{
    if (isOpen()) {
        clearError();
        return true;
    }
    m_needsPassword = false;
    if (!m_backend) {
        if (Location::isServer(m_path))
            m_backend = std::make_unique<store_detail::PostgresBackend>(*this, m_path);
        else
            m_backend = std::make_unique<store_detail::SqliteBackend>(*this, m_path, readOnly);
    }
    return m_backend->open();
}

// A server backend that is not open is still handed the statement, so it can reconnect. A file, or
// no backend at all, fails here.
bool Database::run(const QString& sql, const QStringList& values, store_detail::RowSink* sink)
{
    if (!m_backend || !m_backend->isOpen()) {
        // A server connection that was lost reconnects on the next action; a closed file does not.
        if (!m_backend || !Location::isServer(m_path)) {
            setError(StoreError::Misuse, QStringLiteral("The database is not open."));
            return false;
        }
    }
    return m_backend->run(sql, values, sink);
}

void Database::execute(const QString& sql, const QStringList& values)
{
    run(sql, values, nullptr);
}

// On failure the backend has already set the error state; the rows collected so far are dropped
// with the local sink.
std::unique_ptr<ResultSet> Database::select(const QString& sql, const QStringList& values)
{
    CollectRows rows;
    if (!run(sql, values, &rows))
        return nullptr;
    return std::make_unique<ResultSet>(*this, std::move(rows.m_names), std::move(rows.m_rows), std::move(rows.m_table),
                                       rows.m_keyColumn);
}

std::vector<std::unique_ptr<ResultSet>>
Database::selectEach(const std::vector<std::pair<QString, QStringList>>& selects)
{
    if (!m_backend || (!m_backend->isOpen() && !Location::isServer(m_path))) {
        setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return {};
    }
    // Sized once, before the pointers to its elements go into `statements`, so those pointers stay
    // valid while runEach() fills them.
    std::vector<CollectRows> rows(selects.size());
    std::vector<store_detail::SinkedStatement> statements;
    for (size_t i = 0; i < selects.size(); ++i)
        statements.push_back({selects[i].first, selects[i].second, &rows[i]});
    // If any statement fails, no results are returned at all, not even for the statements that
    // ran.
    if (!m_backend->runEach(statements))
        return {};
    std::vector<std::unique_ptr<ResultSet>> results;
    for (CollectRows& collected : rows)
        results.push_back(std::make_unique<ResultSet>(*this, std::move(collected.m_names), std::move(collected.m_rows),
                                                      std::move(collected.m_table), collected.m_keyColumn));
    return results;
}

PreparedStatement Database::prepare(const QString& sql)
{
    if (!m_backend || (!m_backend->isOpen() && !Location::isServer(m_path))) {
        setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        // The statement carries the error code and message, so it can report the failure when it
        // is used later.
        return PreparedStatement(*this, nullptr, m_errorCode, m_errorMessage);
    }
    auto statement = m_backend->prepare(sql);
    if (!statement)
        return PreparedStatement(*this, nullptr, m_errorCode, m_errorMessage);
    clearError();
    return PreparedStatement(*this, std::move(statement));
}

RowWriter Database::writeRows(const QString& table, const QStringList& columns, const std::vector<bool>& links)
{
    // Requires an open backend, so a lost server connection is not reconnected here, unlike
    // prepare().
    if (!isOpen()) {
        setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return RowWriter(*this, nullptr);
    }
    clearError();
    return RowWriter(*this, m_backend->writeRows(table, columns, links));
}

bool Database::verify()
{
    if (!isOpen()) {
        setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return false;
    }
    return m_backend->verify();
}

QStringList Database::quickCheck()
{
    if (!isOpen()) {
        setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return {};
    }
    return m_backend->quickCheck();
}

QStringList Database::tableNames()
{
    if (!isOpen()) {
        setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return {};
    }
    return m_backend->tableNames();
}

bool Database::dropOldRowVersions(const QStringList& tables)
{
    if (!m_backend || !m_backend->isOpen()) {
        setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return false;
    }
    return m_backend->dropOldRowVersions(tables);
}

bool Database::addTable(const Schema::Table& table, const QStringList& indexes)
{
    if (!m_backend || (!isOpen() && !Location::isServer(m_path))) {
        setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return false;
    }
    return m_backend->addTable(table, indexes);
}

QString Database::userName()
{
    if (!m_backend)
        return {};
    return m_backend->userName();
}

QStringList Database::inventoryStatements() const
{
    if (m_backend)
        return m_backend->inventoryStatements();
    // With no backend yet, a throwaway SQLite backend with no path answers, so the statements are
    // in the file's dialect.
    return store_detail::SqliteBackend(const_cast<Database&>(*this), QString()).inventoryStatements();
}

QString Database::title() const
{
    if (m_backend)
        return m_backend->title();
    // Before any open, the title is the raw location.
    return m_path;
}

// Example: table Machines with name=pc1 and os=linux gives INSERT INTO "Machines" ("name","os")
// VALUES (?,?) with pc1 and linux bound. A record with no columns inserts a row of defaults.
void Database::insertRecord(const QString& table, const DatabaseRecord& record)
{
    QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(table);
    QStringList values;
    if (record.columns().empty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList placeholders;
        for (const auto& [name, value] : record.columns()) {
            names.append(quoteIdentifier(name));
            placeholders.append(QStringLiteral("?"));
            values.append(value);
        }
        sql += QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
               placeholders.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    execute(sql, values);
}

qint64 Database::lastInsertKey()
{
    // Returns 0 when not open and leaves the error state as it was.
    return isOpen() ? m_backend->lastInsertKey() : 0;
}

bool Database::keysCopied(const QString& table, const QString& keyColumn)
{
    if (!isOpen()) {
        setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return false;
    }
    return m_backend->keysCopied(table, keyColumn);
}

namespace {

// A prepared INSERT of every column, run once per row.
class InsertWriter : public store_detail::BackendRowWriter
{
public:
    // Prepares the statement once, here. If that fails, the error state says so and each add()
    // will fail on the empty statement.
    InsertWriter(Database& db, const QString& table, const QStringList& columns, const std::vector<bool>& links)
        : m_db(db), m_insert(db.prepare(statement(table, columns, links))), m_width(columns.size())
    {}
    void add(const std::vector<std::string_view>& cells) override
    {
        // Binds no more cells than there are columns; extra cells are ignored.
        for (qsizetype i = 0; i < m_width && i < static_cast<qsizetype>(cells.size()); ++i) {
            const std::string_view cell = cells[static_cast<size_t>(i)];
            m_insert.bind(static_cast<int>(i), QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())));
        }
        m_insert.execute();
        // Once set, the flag stays set, so a failed row earlier in the run still fails finish()
        // after later rows succeed.
        m_failed = m_failed || m_db.error();
    }
    // Every row is written when added; a row that failed keeps the writer failed.
    void finish() override
    {
        // Replaces the last row's error state with a single verdict for the whole run.
        if (m_failed)
            m_db.setError(StoreError::Error, QStringLiteral("A row could not be written."));
        else
            m_db.clearError();
    }

private:
    static QString statement(const QString& table, const QStringList& columns, const std::vector<bool>& links)
    {
        QStringList names;
        QStringList values;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            names.append(quoteIdentifier(columns.at(i)));
            const bool link = static_cast<size_t>(i) < links.size() && links[static_cast<size_t>(i)];
            // For a link column, empty text becomes NULL and any other text is cast to an integer.
            // Example: '' gives NULL, '42' gives 42.
            values.append(link ? QStringLiteral("CAST(NULLIF(?, '') AS BIGINT)") : QStringLiteral("?"));
        }
        // Example: table Disks with columns id and machine, machine a link, gives INSERT INTO
        // "Disks" ("id", "machine") VALUES (?, CAST(NULLIF(?, '') AS BIGINT)).
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoteIdentifier(table), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }

    Database& m_db;
    PreparedStatement m_insert;
    qsizetype m_width;
    bool m_failed = false;
};

} // namespace

std::unique_ptr<store_detail::BackendRowWriter>
store_detail::Backend::writeRows(const QString& table, const QStringList& columns, const std::vector<bool>& links)
{
    return std::make_unique<InsertWriter>(m_db, table, columns, links);
}

void store_detail::Backend::clearError()
{
    m_db.clearError();
}

// This default does nothing and succeeds; a backend whose key generator needs moving overrides it.
bool store_detail::Backend::keysCopied(const QString&, const QString&)
{
    // SQLite gives a new row the key after the largest there is, and AUTOINCREMENT notes every key given.
    m_db.clearError();
    return true;
}

bool Database::inTransaction() const
{
    return isOpen() && m_backend->inTransaction();
}

void Database::beginSnapshot()
{
    // As with run(), a server backend that has lost its connection is still asked, so it can
    // reconnect.
    if (!m_backend || (!m_backend->isOpen() && !Location::isServer(m_path))) {
        setError(StoreError::Misuse, QStringLiteral("The database is not open."));
        return;
    }
    m_backend->beginSnapshot();
}

void Database::commit()
{
    // Outside a transaction, commit succeeds and does nothing, so callers can end unconditionally.
    if (!inTransaction()) {
        clearError();
        return;
    }
    execute(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    if (!inTransaction()) {
        clearError();
        return;
    }
    execute(QStringLiteral("ROLLBACK"));
}

qint64 Database::serverRoundTrips() const
{
    return m_backend ? m_backend->roundTrips() : 0;
}

int Database::changeSocket() const
{
    return isOpen() ? m_backend->changeSocket() : -1;
}

bool Database::takeOthersChanges()
{
    return isOpen() && m_backend->takeOthersChanges();
}

void Database::clearError()
{
    m_error = false;
    m_errorCode = 0;
    m_errorMessage.clear();
}

// For a server location, the message is passed through Location::withoutSecrets with the bound URL
// before it is kept.
void Database::setError(int code, const QString& message)
{
    m_error = true;
    m_errorCode = code;
    // libpq's messages may quote the URL they were given.
    m_errorMessage = Location::isServer(m_path) ? Location::withoutSecrets(message, m_path) : message;
}
