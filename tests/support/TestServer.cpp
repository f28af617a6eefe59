#include "TestServer.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>

#include <memory>

namespace {

struct Closer
{
    void operator()(PGconn* connection) const { PQfinish(connection); }
};

// Runs one statement as the server's superuser in its postgres database.
bool administer(const QString& statementWithName, const QString& name)
{
    const QString url = testServerUrl();
    if (url.isEmpty())
        return false;
    std::unique_ptr<PGconn, Closer> connection(PQconnectdb(url.toUtf8().constData()));
    if (PQstatus(connection.get()) != CONNECTION_OK)
        return false;
    const QByteArray raw = name.toUtf8();
    char* quoted = PQescapeIdentifier(connection.get(), raw.constData(), static_cast<size_t>(raw.size()));
    if (!quoted)
        return false;
    const QByteArray sql = statementWithName.arg(QString::fromUtf8(quoted)).toUtf8();
    PQfreemem(quoted);
    PGresult* result = PQexec(connection.get(), sql.constData());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}

} // namespace

QString testServerUrl()
{
    QFile file(qEnvironmentVariable("QUORVANE_TEST_SERVER_DIR") + QStringLiteral("/url"));
    if (qEnvironmentVariableIsEmpty("QUORVANE_TEST_SERVER_DIR") || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString freshTestDatabase(const QString& name)
{
    if (!administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)"), name) ||
        !administer(QStringLiteral("CREATE DATABASE %1"), name))
        return {};
    QUrl url(testServerUrl());
    url.setPath(QLatin1Char('/') + name);
    return url.toString(QUrl::FullyEncoded);
}

void dropTestDatabase(const QString& name)
{
    administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)"), name);
}
