/*
 * Creates and drops databases on the test cluster through libpq, reading the cluster's URL from
 * the file named url in the folder that QUORVANE_TEST_SERVER_DIR gives. Each call opens its own
 * connection, silences notices and quotes the name with PQescapeIdentifier; a failure prints a
 * warning and yields empty text. A new database's URL is the server URL with its path replaced.
 */
#include "TestServer.h"

#include <QFile>
#include <QUrl>
#include <QtGlobal>

#include <libpq-fe.h>

#include <memory>

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

bool execute(PGconn* connection, const QByteArray& sql)
{
    const Result result(PQexec(connection, sql.constData()), &PQclear);
    // Only PGRES_COMMAND_OK counts as success, which fits DROP and CREATE; a statement that
    // returns rows would count as failing.
    if (PQresultStatus(result.get()) == PGRES_COMMAND_OK)
        return true;
    qWarning("test server: %s", PQerrorMessage(connection));
    return false;
}

// "Database does not exist, skipping" is no news to a test.
void ignoreNotice(void*, const char*) {}

// The same URL with another database as its path; the host, port and user stay in the query and
// authority as they were.
QString withDatabase(const QString& url, const QString& name)
{
    const qsizetype queryStart = url.indexOf(u'?');
    const QString beforeQuery = queryStart < 0 ? url : url.left(queryStart);
    const QString query = queryStart < 0 ? QString() : url.mid(queryStart);
    const qsizetype pathStart = beforeQuery.indexOf(u'/', beforeQuery.indexOf(QStringLiteral("://")) + 3);
    const QString authority = pathStart < 0 ? beforeQuery : beforeQuery.left(pathStart);
    return authority + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(name)) + query;
}

} // namespace

QString testServerUrl()
{
    const QString folder = qEnvironmentVariable("QUORVANE_TEST_SERVER_DIR");
    if (folder.isEmpty()) {
        qWarning("test server: QUORVANE_TEST_SERVER_DIR is not set; ctest sets it and starts the server");
        return {};
    }
    QFile file(folder + QStringLiteral("/url"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("test server: cannot read %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString freshTestDatabase(const QString& name)
{
    const QByteArray nameBytes = name.toUtf8();
    // PostgreSQL would cut a longer name short, and the URL would name another database.
    if (nameBytes.isEmpty() || nameBytes.size() > 63) {
        qWarning("test server: a database name takes 1 to 63 bytes: %s", nameBytes.constData());
        return {};
    }
    const QString serverUrl = testServerUrl();
    if (serverUrl.isEmpty())
        return {};
    const Connection connection(PQconnectdb(serverUrl.toUtf8().constData()), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        qWarning("test server: %s", PQerrorMessage(connection.get()));
        return {};
    }
    PQsetNoticeProcessor(connection.get(), ignoreNotice, nullptr);
    const std::unique_ptr<char, decltype(&PQfreemem)> quoted(
        PQescapeIdentifier(connection.get(), nameBytes.constData(), size_t(nameBytes.size())), &PQfreemem);
    if (!quoted) {
        qWarning("test server: %s", PQerrorMessage(connection.get()));
        return {};
    }
    const QByteArray identifier(quoted.get());
    // FORCE ends other sessions on the old database so it can be dropped while tests still hold
    // connections. CREATE runs only after a successful drop.
    if (!execute(connection.get(), "DROP DATABASE IF EXISTS " + identifier + " WITH (FORCE)") ||
        !execute(connection.get(), "CREATE DATABASE " + identifier))
        return {};
    return withDatabase(serverUrl, name);
}

void dropTestDatabase(const QString& name)
{
    const QString serverUrl = testServerUrl();
    if (serverUrl.isEmpty())
        return;
    const QByteArray nameBytes = name.toUtf8();
    const Connection connection(PQconnectdb(serverUrl.toUtf8().constData()), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        return;
    PQsetNoticeProcessor(connection.get(), ignoreNotice, nullptr);
    const std::unique_ptr<char, decltype(&PQfreemem)> quoted(
        PQescapeIdentifier(connection.get(), nameBytes.constData(), size_t(nameBytes.size())), &PQfreemem);
    // Any failure here is silent, and the database is left in place.
    if (quoted)
        execute(connection.get(), "DROP DATABASE IF EXISTS " + QByteArray(quoted.get()) + " WITH (FORCE)");
}
