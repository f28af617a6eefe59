#include "store/Database.h"

#include "store/DatabaseRecord.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"

#include <QFile>
#include <QStringEncoder>

#include <sqlite3.h>

#include <fcntl.h>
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
} // namespace store_detail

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
            return {};
        const QString name = QString::fromUtf8(columnTable);
        if (table.isEmpty())
            table = name;
        else if (table != name)
            return {};
        const char* declaredType = nullptr;
        int primaryKey = 0;
        if (sqlite3_table_column_metadata(db, schema, columnTable, origin, &declaredType, nullptr, nullptr, &primaryKey,
                                          nullptr) == SQLITE_OK &&
            primaryKey && declaredType && sqlite3_stricmp(declaredType, "INTEGER") == 0 && keyColumn < 0)
            keyColumn = i;
    }
    if (keyColumn < 0)
        return {};
    return {table, keyColumn};
}

} // namespace

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Database::Database() = default;
Database::~Database() = default;

void Database::setFile(const QString& path)
{
    m_db.reset();
    m_path = path;
}

bool Database::createOrOpen()
{
    if (m_db) {
        clearError();
        return true;
    }
    if (m_path.isEmpty()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("No database file is chosen."));
        return false;
    }
    const QByteArray encoded = QFile::encodeName(m_path);
    if (!QFile::exists(m_path)) {
        // Made here rather than by SQLite so that the file is private from its first byte.
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            setError(SQLITE_CANTOPEN, QStringLiteral("unable to create database file"));
            return false;
        }
        ::close(fd);
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(encoded.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, store_detail::ConnectionCloser> db(raw);
    if (rc != SQLITE_OK) {
        setError(rc, raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    sqlite3_extended_result_codes(raw, 0);
    sqlite3_busy_timeout(raw, 2000);
    m_db = std::move(db);
    clearError();
    return true;
}

store_detail::StatementPtr Database::prepareStatement(const QString& sql)
{
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not open."));
        return nullptr;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(m_db.get(), utf8.constData(), static_cast<int>(utf8.size()), &raw, nullptr);
    store_detail::StatementPtr statement(raw);
    if (rc != SQLITE_OK) {
        setErrorFromConnection(rc);
        return nullptr;
    }
    if (!statement) {
        setError(SQLITE_MISUSE, QStringLiteral("The statement is empty."));
        return nullptr;
    }
    return statement;
}

bool Database::bindAll(sqlite3_stmt* statement, const QStringList& values)
{
    if (values.size() != sqlite3_bind_parameter_count(statement)) {
        setError(SQLITE_RANGE, QStringLiteral("The statement takes %1 values, %2 given.")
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

void Database::stepToEnd(sqlite3_stmt* statement)
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE)
        clearError();
    else
        setErrorFromConnection(rc);
}

void Database::execute(const QString& sql, const QStringList& values)
{
    auto statement = prepareStatement(sql);
    if (!statement || !bindAll(statement.get(), values))
        return;
    stepToEnd(statement.get());
}

std::unique_ptr<ResultSet> Database::select(const QString& sql, const QStringList& values)
{
    auto statement = prepareStatement(sql);
    if (!statement || !bindAll(statement.get(), values))
        return nullptr;
    const int columns = sqlite3_column_count(statement.get());
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(statement.get(), i)));
    auto [table, keyColumn] = editableOrigin(m_db.get(), statement.get(), columns);

    TextRows rows(columns);
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        rows.beginRow();
        for (int i = 0; i < columns; ++i) {
            // Text as SQLite stores it; NULL gives an empty cell.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), i));
            rows.appendCell(text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement.get(), i)))
                                 : std::string_view());
        }
    }
    if (rc != SQLITE_DONE) {
        setErrorFromConnection(rc);
        return nullptr;
    }
    clearError();
    return std::make_unique<ResultSet>(*this, std::move(names), std::move(rows), std::move(table), keyColumn);
}

PreparedStatement Database::prepare(const QString& sql)
{
    auto statement = prepareStatement(sql);
    if (!statement)
        return PreparedStatement(*this, nullptr, m_errorCode, m_errorMessage);
    clearError();
    return PreparedStatement(*this, std::move(statement));
}

bool Database::verify()
{
    // Reading the schema fails at once on a file that is not a database at all; the quick check
    // then reads every page, so a truncated or damaged file is found now, not at the first save.
    auto schema = select(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    if (!schema)
        return false;
    auto check = select(QStringLiteral("PRAGMA quick_check"));
    if (!check)
        return false;
    QStringList problems;
    for (; !check->eof(); check->moveNext())
        problems.append(check->fieldAt(1));
    if (problems == QStringList{QStringLiteral("ok")}) {
        clearError();
        return true;
    }
    setError(SQLITE_CORRUPT, problems.join(QLatin1Char('\n')));
    return false;
}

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

qint64 Database::lastInsertKey() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db.get()) : 0;
}

bool Database::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db.get());
}

void Database::commit()
{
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

void Database::clearError()
{
    m_error = false;
    m_errorCode = 0;
    m_errorMessage.clear();
}

void Database::setErrorFromConnection(int code)
{
    setError(code, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db.get())) : QString::fromUtf8(sqlite3_errstr(code)));
}

void Database::setError(int code, const QString& message)
{
    m_error = true;
    m_errorCode = code;
    m_errorMessage = message;
}
