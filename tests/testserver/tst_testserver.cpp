/*
 * Checks the test cluster helpers against a live PostgreSQL server. It confirms that the cluster
 * is reached only through its socket as user quorvane, that a fresh database keeps rows and that
 * two fresh databases share nothing. It also checks that a name of any kind reaches a database of
 * exactly that name and that an overlong name is refused. Statements go through run(), which binds
 * values as parameters and returns the first column as text.
 */
#include "../support/TestServer.h"

#include <QtTest>

#include <libpq-fe.h>

#include <memory>

// The throwaway cluster that ctest starts: databases made fresh on it hold rows and stay apart.
class TestTestServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshDatabaseHoldsRows();
    void freshDatabasesAreIndependent();
    void nameReachesItsOwnDatabase_data();
    void nameReachesItsOwnDatabase();
    void tooLongNameIsRefused();
};

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Connection connectTo(const QString& url)
{
    return Connection(PQconnectdb(url.toUtf8().constData()), &PQfinish);
}

// Runs one statement with its values bound and returns the first column of its rows; a failure
// leaves libpq's message in *error.
QStringList run(PGconn* connection, const char* sql, QString* error, const QList<QByteArray>& values = {})
{
    std::vector<const char*> parameters;
    for (const QByteArray& value : values)
        parameters.push_back(value.constData());
    // Values go as text with no types or lengths given, and results come back in text form. Every
    // column therefore arrives as its text, with a boolean as "t" or "f".
    const Result result(
        PQexecParams(connection, sql, int(parameters.size()), nullptr, parameters.data(), nullptr, nullptr, 0),
        &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        *error = QString::fromUtf8(PQerrorMessage(connection));
        return {};
    }
    // Cleared on success, so callers can check error.isEmpty() after each call whatever it held
    // before.
    error->clear();
    QStringList rows;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        rows << QString::fromUtf8(PQgetvalue(result.get(), row, 0));
    return rows;
}

} // namespace

void TestTestServer::initTestCase()
{
    const QString url = testServerUrl();
    QVERIFY2(!url.isEmpty(), "run through ctest, which starts the test server");
    const Connection server = connectTo(url);
    QVERIFY2(PQstatus(server.get()) == CONNECTION_OK, PQerrorMessage(server.get()));
    // Our own cluster, reached through its socket only.
    QString error;
    // An empty listen_addresses means the server opens no TCP port, so only the local socket
    // reaches it.
    QCOMPARE(run(server.get(), "SELECT current_setting('listen_addresses')", &error), QStringList{QString()});
    QCOMPARE(run(server.get(), "SELECT current_user", &error), QStringList{QStringLiteral("quorvane")});
}

void TestTestServer::freshDatabaseHoldsRows()
{
    const QString url = freshTestDatabase(QStringLiteral("testserver_rows"));
    QVERIFY(!url.isEmpty());
    const Connection db = connectTo(url);
    QVERIFY2(PQstatus(db.get()) == CONNECTION_OK, PQerrorMessage(db.get()));
    QString error;
    run(db.get(), "CREATE TABLE machines (id serial PRIMARY KEY, name text NOT NULL)", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Quotes and letters beyond ASCII are bound as a parameter and must come back unchanged
    // through UTF-8.
    const QString name = QStringLiteral("Büro 'α' \"PC\"");
    run(db.get(), "INSERT INTO machines (name) VALUES ($1)", &error, {name.toUtf8()});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(run(db.get(), "SELECT name FROM machines", &error), QStringList{name});
}

void TestTestServer::freshDatabasesAreIndependent()
{
    const QString first = freshTestDatabase(QStringLiteral("testserver_first"));
    const QString second = freshTestDatabase(QStringLiteral("testserver_second"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(first != second);
    const Connection firstDb = connectTo(first);
    const Connection secondDb = connectTo(second);
    QString error;
    run(firstDb.get(), "CREATE TABLE only_in_first (id integer)", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const char* const tableExists = "SELECT to_regclass('only_in_first') IS NOT NULL";
    // to_regclass gives null for an unknown table, so only the database that has the table answers
    // "t".
    QCOMPARE(run(firstDb.get(), tableExists, &error), QStringList{QStringLiteral("t")});
    QCOMPARE(run(secondDb.get(), tableExists, &error), QStringList{QStringLiteral("f")});

    // Asked for again while still connected to, it starts over empty.
    QCOMPARE(freshTestDatabase(QStringLiteral("testserver_first")), first);
    // A new connection is needed, since dropping with FORCE ended every session on the old
    // database, firstDb's included.
    const Connection againDb = connectTo(first);
    QCOMPARE(run(againDb.get(), tableExists, &error), QStringList{QStringLiteral("f")});
}

void TestTestServer::nameReachesItsOwnDatabase_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("testserver_plain");
    QTest::newRow("upper case and spaces") << QStringLiteral("testserver Mixed Case");
    // This name must reach the server as one quoted identifier; run as SQL, it would drop the
    // postgres database.
    QTest::newRow("quotes") << QStringLiteral("testserver \"x\"; DROP DATABASE postgres; 'y'");
    QTest::newRow("URL characters") << QStringLiteral("testserver/?a=b&c#d%20+");
    QTest::newRow("beyond ASCII") << QStringLiteral("testserver_Ünïcödé");
}

void TestTestServer::nameReachesItsOwnDatabase()
{
    QFETCH(QString, name);
    const QString url = freshTestDatabase(name);
    QVERIFY(!url.isEmpty());
    const Connection db = connectTo(url);
    QVERIFY2(PQstatus(db.get()) == CONNECTION_OK, PQerrorMessage(db.get()));
    QString error;
    // Equality shows that both the quoting and the URL encoding kept the name intact.
    QCOMPARE(run(db.get(), "SELECT current_database()", &error), QStringList{name});
}

void TestTestServer::tooLongNameIsRefused()
{
    // The server would shorten it and make a database other than the one the URL names.
    const QString name = QStringLiteral("testserver_") + QString(53, u'x');
    // Expects the warning, failing the test if it is missing, and keeps it out of the output.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("1 to 63 bytes")));
    QCOMPARE(freshTestDatabase(name), QString());
}

// Runs the tests with a core application and no GUI. The Q_OBJECT class lives in this .cpp, so its
// moc output is included below.
QTEST_GUILESS_MAIN(TestTestServer)
#include "tst_testserver.moc"
