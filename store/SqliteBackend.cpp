#include "store/SqliteBackend.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QSysInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace store_detail {

void ConnectionCloser::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}
void StatementFinalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

namespace {

// The table every column of a select comes from, and the position of that table's integer key
// among the columns; an empty table name when the rows cannot be changed in place.
std::pair<QString, int> editableOrigin(sqlite3* db, sqlite3_stmt* statement, int columns)
{
    QString table;
    int keyColumn = -1;
    for (int i = 0; i < columns; ++i) {
        const char* columnTable = sqlite3_column_table_name(statement, i);
        const char* origin = sqlite3_column_origin_name(statement, i);
        const char* schema = sqlite3_column_database_name(statement, i);
        if (!columnTable || !origin || !schema)
            return {QString(), -1};
        const QString name = QString::fromUtf8(columnTable);
        if (table.isEmpty())
            table = name;
        else if (table != name)
            return {QString(), -1};
        const char* declaredType = nullptr;
        int primaryKey = 0;
        if (sqlite3_table_column_metadata(db, schema, columnTable, origin, &declaredType, nullptr, nullptr, &primaryKey,
                                          nullptr) == SQLITE_OK &&
            primaryKey && declaredType && sqlite3_stricmp(declaredType, "INTEGER") == 0 && keyColumn < 0)
            keyColumn = i;
    }
    if (keyColumn < 0)
        return {QString(), -1};
    return {table, keyColumn};
}

class SqliteStatement : public BackendStatement
{
public:
    SqliteStatement(SqliteBackend& backend, StatementPtr statement)
        : m_backend(backend), m_statement(std::move(statement))
    {}
    int parameterCount() const override { return sqlite3_bind_parameter_count(m_statement.get()); }
    void execute(const QStringList& values) override
    {
        sqlite3_reset(m_statement.get());
        if (!m_backend.bindAll(m_statement.get(), values))
            return;
        m_backend.stepToEnd(m_statement.get());
        sqlite3_reset(m_statement.get());
    }

private:
    SqliteBackend& m_backend;
    StatementPtr m_statement;
};

} // namespace

SqliteBackend::SqliteBackend(Database& db, QString path, bool readOnly)
    : Backend(db), m_path(std::move(path)), m_readOnly(readOnly)
{}

bool SqliteBackend::open()
{
    if (m_path.isEmpty()) {
        m_db.setError(SQLITE_CANTOPEN, QStringLiteral("No database file is chosen."));
        return false;
    }
    const QByteArray encoded = QFile::encodeName(m_path);
    if (!m_readOnly && !QFile::exists(m_path)) {
        // Made here rather than by SQLite so that the file is private from its first byte.
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_db.setError(SQLITE_CANTOPEN, QStringLiteral("unable to create database file"));
            return false;
        }
        ::close(fd);
    }
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(encoded.constData(), &raw, m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, ConnectionCloser> connection(raw);
    if (rc != SQLITE_OK) {
        m_db.setError(rc, raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    sqlite3_extended_result_codes(raw, 0);
    // Several copies of Quorvane write to one file in turns; on a busy machine eight of them can keep
    // a writer waiting for seconds, and an error would make the user do the work again.
    sqlite3_busy_timeout(raw, 30000);
    m_connection = std::move(connection);
    m_db.clearError();
    return true;
}

StatementPtr SqliteBackend::prepareStatement(const QString& sql)
{
    if (!m_connection) {
        m_db.setError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return nullptr;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const int rc =
        sqlite3_prepare_v2(m_connection.get(), utf8.constData(), static_cast<int>(utf8.size()), &raw, nullptr);
    StatementPtr statement(raw);
    if (rc != SQLITE_OK) {
        setErrorFromConnection(rc);
        return nullptr;
    }
    if (!statement) {
        m_db.setError(SQLITE_MISUSE, QStringLiteral("The statement is empty."));
        return nullptr;
    }
    return statement;
}

bool SqliteBackend::bindAll(sqlite3_stmt* statement, const QStringList& values)
{
    if (values.size() != sqlite3_bind_parameter_count(statement)) {
        m_db.setError(SQLITE_RANGE, QStringLiteral("The statement takes %1 values, %2 given.")
                                        .arg(sqlite3_bind_parameter_count(statement))
                                        .arg(values.size()));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QString& value = values.at(i);
        int rc;
        if (value.isEmpty()) {
            rc = sqlite3_bind_text(statement, i + 1, "", 0, SQLITE_STATIC);
        } else {
            QStringEncoder utf8(QStringEncoder::Utf8);
            m_bindBuffer.resize(utf8.requiredSpace(value.size()));
            const char* end = utf8.appendToBuffer(m_bindBuffer.data(), value);
            rc = sqlite3_bind_text(statement, i + 1, m_bindBuffer.constData(),
                                   static_cast<int>(end - m_bindBuffer.constData()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            setErrorFromConnection(rc);
            return false;
        }
    }
    return true;
}

void SqliteBackend::stepToEnd(sqlite3_stmt* statement)
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE)
        m_db.clearError();
    else
        setErrorFromConnection(rc);
}

bool SqliteBackend::run(const QString& sql, const QStringList& values, RowSink* sink)
{
    auto statement = prepareStatement(sql);
    if (!statement || !bindAll(statement.get(), values))
        return false;
    if (!sink) {
        stepToEnd(statement.get());
        return !m_db.error();
    }
    const int columns = sqlite3_column_count(statement.get());
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(statement.get(), i)));
    const auto [table, keyColumn] = editableOrigin(m_connection.get(), statement.get(), columns);
    sink->columns(names, table, keyColumn);

    std::vector<std::string_view> cells(static_cast<size_t>(columns));
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            // Text as SQLite stores it; NULL gives an empty cell.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), i));
            cells[static_cast<size_t>(i)] =
                text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement.get(), i)))
                     : std::string_view();
        }
        sink->row(cells);
    }
    if (rc != SQLITE_DONE) {
        setErrorFromConnection(rc);
        return false;
    }
    m_db.clearError();
    return true;
}

std::unique_ptr<BackendStatement> SqliteBackend::prepare(const QString& sql)
{
    auto statement = prepareStatement(sql);
    if (!statement)
        return nullptr;
    m_db.clearError();
    return std::make_unique<SqliteStatement>(*this, std::move(statement));
}

qint64 SqliteBackend::lastInsertKey()
{
    return m_connection ? sqlite3_last_insert_rowid(m_connection.get()) : 0;
}

bool SqliteBackend::inTransaction() const
{
    return m_connection && !sqlite3_get_autocommit(m_connection.get());
}

bool SqliteBackend::beginSnapshot()
{
    // A deferred transaction takes its read lock at its first read: reading the schema now fixes the
    // moment, and the lock stays until the end, so no writer commits in between.
    if (!run(QStringLiteral("BEGIN"), {}, nullptr))
        return false;
    FirstColumn schema;
    if (run(QStringLiteral("SELECT count(*) FROM sqlite_schema"), {}, &schema))
        return true;
    const int code = m_db.errorCode();
    const QString message = m_db.errorMessage();
    run(QStringLiteral("ROLLBACK"), {}, nullptr);
    m_db.setError(code, message);
    return false;
}

bool SqliteBackend::verify()
{
    // Reading the schema fails at once on a file that is not a database at all; the quick check
    // then reads every page, so a truncated or damaged file is found now, not at the first save.
    FirstColumn schema;
    if (!run(QStringLiteral("SELECT count(*) FROM sqlite_schema"), {}, &schema))
        return false;
    const QStringList findings = quickCheck();
    if (m_db.error())
        return false;
    if (findings == QStringList{QStringLiteral("ok")}) {
        m_db.clearError();
        return true;
    }
    m_db.setError(SQLITE_CORRUPT, findings.join(QLatin1Char('\n')));
    return false;
}

QStringList SqliteBackend::quickCheck()
{
    FirstColumn check;
    if (!run(QStringLiteral("PRAGMA quick_check"), {}, &check))
        return {};
    return check.values;
}

QStringList SqliteBackend::tableNames()
{
    FirstColumn names;
    run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {}, &names);
    return names.values;
}

QStringList SqliteBackend::inventoryStatements() const
{
    return Schema::tableStatements() + Schema::indexStatements();
}

QString SqliteBackend::title() const
{
    return QFileInfo(m_path).fileName();
}

bool SqliteBackend::addTable(const Schema::Table& table, const QStringList& indexes)
{
    // Asking SQLite costs less than remembering: another program may restore an older copy of the
    // file under us, and a rollback takes a table made in it away.
    static const QString create = QStringLiteral("CREATE TABLE ");
    static const QString index = QStringLiteral("CREATE INDEX ");
    if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table.statement.mid(create.size()), {}, nullptr))
        return false;
    for (const QString& statement : indexes) {
        if (!run(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + statement.mid(index.size()), {}, nullptr))
            return false;
    }
    return true;
}

bool SqliteBackend::dropOldRowVersions(const QStringList&)
{
    // VACUUM writes the whole file anew from its live rows, so no freed page or cell keeps an old
    // value; its rollback journal goes when it commits (the default journal mode deletes it).
    return run(QStringLiteral("VACUUM"), {}, nullptr);
}

QString SqliteBackend::userName()
{
    // The login of whoever runs this program, on this computer.
    QString login;
    if (const passwd* entry = getpwuid(getuid()))
        login = QString::fromLocal8Bit(entry->pw_name);
    if (login.isEmpty())
        login = qEnvironmentVariable("USER");
    return login + QLatin1Char('@') + QSysInfo::machineHostName();
}

void SqliteBackend::setErrorFromConnection(int code)
{
    m_db.setError(code, m_connection ? QString::fromUtf8(sqlite3_errmsg(m_connection.get()))
                                     : QString::fromUtf8(sqlite3_errstr(code)));
}

} // namespace store_detail
