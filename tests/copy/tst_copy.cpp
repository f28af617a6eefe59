// Copying an inventory between a file and the tests' PostgreSQL server, through the library and
// through the quorvane executable.
#include "../support/Fixtures.h"
#include "../support/TestServer.h"

#include "inventory/Backups.h"
#include "inventory/Copy.h"
#include "inventory/InventoryFile.h"
#include "store/Database.h"
#include "store/EachRow.h"
#include "store/Location.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

using Rows = QList<QStringList>;

const QList<std::pair<QString, QString>>& tablesWithKeys()
{
    static const QList<std::pair<QString, QString>> tables{
        {"Email", "ID_Email"},
        {"Logins", "ID_Login"},
        {"MachineFunctions", "ID_Function"},
        {"MachineLocations", "ID_Location"},
        {"MachinePeople", "ID_MachinePeople"},
        {"Machines", "ID_Machine"},
        {"MachineSoftware", "ID_MachineSoftware"},
        {"People", "ID_People"},
        {"Resources", "ID_Resources"},
        {"Software", "ID_Software"},
    };
    return tables;
}

QString keyOf(const QString& table)
{
    for (const auto& [name, key] : tablesWithKeys()) {
        if (name == table)
            return key;
    }
    return {};
}

// Every row of a table as text, in key order.
Rows dump(Database& db, const QString& table)
{
    Rows rows;
    const bool ok = eachRow(
        db, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(quoteIdentifier(table), quoteIdentifier(keyOf(table))),
        {}, [&](const std::vector<std::string_view>& cells) {
            QStringList row;
            for (const auto& cell : cells)
                row.append(QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())));
            rows.append(row);
        });
    if (!ok)
        qWarning("cannot read %s: %s", qPrintable(table), qPrintable(db.errorMessage()));
    return rows;
}

void insert(Database& db, const QString& table, const QList<std::pair<QString, QString>>& columns)
{
    QStringList names;
    QStringList marks;
    QStringList values;
    for (const auto& [name, value] : columns) {
        names.append(quoteIdentifier(name));
        marks.append(QStringLiteral("?"));
        values.append(value);
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(quoteIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
               values);
    if (db.error())
        qFatal("cannot fill %s: %s", qPrintable(table), qPrintable(db.errorMessage()));
}

// An inventory whose keys have gaps and whose texts hold what breaks careless copying: quotes,
// commas, line ends, tabs, backslashes, non-ASCII, empty and missing fields, number-like text.
void makeAwkwardInventory(const QString& path)
{
    Database db;
    db.setFile(path);
    if (!db.createOrOpen() || !Schema::createInventory(db))
        qFatal("cannot make %s", qPrintable(path));
    const QString quotes = QStringLiteral("O'Brien \"the\" ''admin''");
    const QString lines = QStringLiteral("first line\nsecond, with comma\r\nthird\ttabbed \\ end ");
    const QString foreign = QStringLiteral("Zoë Ångström — 東京 🚀");
    insert(db, "MachineFunctions", {{"ID_Function", "4"}, {"Function", quotes}});
    insert(db, "MachineFunctions", {{"ID_Function", "9"}, {"Function", ""}});
    insert(db, "MachineLocations", {{"ID_Location", "2"}, {"Location", foreign}});
    insert(db, "Machines",
           {{"ID_Machine", "5"},
            {"MachineName", quotes},
            {"Notes", lines},
            {"RAM", "007"},
            {"Location", foreign},
            {"AdminPassword", "p,a;s's\"w"},
            {"AdminNotes", ""}});
    insert(db, "Machines", {{"ID_Machine", "17"}, {"MachineName", foreign}, {"IPAddress", "10.0.0.1"}});
    insert(db, "Machines", {{"ID_Machine", "1000"}, {"MachineName", "NULL"}, {"Notes", "\\N"}});
    insert(db, "People",
           {{"ID_People", "3"}, {"FirstName", foreign}, {"LastName", quotes}, {"AdminPrivs", "1"}, {"Notes", lines}});
    insert(db, "People", {{"ID_People", "8"}, {"FirstName", ""}, {"AdminPrivs", "0"}});
    insert(db, "Software", {{"ID_Software", "6"}, {"Product", quotes}, {"Seats", "10"}, {"SeatsAvailable", "9"}});
    insert(db, "MachinePeople", {{"ID_MachinePeople", "12"}, {"ID_Machine", "5"}, {"ID_People", "3"}});
    insert(db, "MachinePeople", {{"ID_MachinePeople", "13"}, {"ID_Machine", "17"}});
    insert(db, "MachineSoftware",
           {{"ID_MachineSoftware", "21"}, {"ID_Machine", "5"}, {"ID_Software", "6"}, {"SoftwareProduct", quotes}});
    insert(db, "Email",
           {{"ID_Email", "30"},
            {"ID_People", "3"},
            {"EmailAddress", "zoë@example.org"},
            {"EmailLoginPW", quotes},
            {"Notes", lines}});
    insert(db, "Email", {{"ID_Email", "31"}});
    insert(db, "Logins",
           {{"ID_Login", "40"}, {"ID_People", "8"}, {"ID_Machine", "17"}, {"LoginDesc", lines}, {"LoginPW", foreign}});
    insert(db, "Resources",
           {{"ID_Resources", "50"}, {"ID_Machine", "1000"}, {"Resource", quotes}, {"ResourceDescription", lines}});
}

qint64 rowCount(Database& db)
{
    qint64 rows = 0;
    for (const auto& [table, key] : tablesWithKeys())
        rows += dump(db, table).size();
    return rows;
}

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runQuorvane(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(QUORVANE_EXECUTABLE), arguments);
    if (!process.waitForFinished(60000))
        qFatal("quorvane %s did not finish", qPrintable(arguments.join(QLatin1Char(' '))));
    Run result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    QStringList errors = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    errors.removeIf([](const QString& line) { return line.startsWith(QLatin1String("QStandardPaths:")); });
    result.err = errors.join(QLatin1Char('\n'));
    return result;
}

} // namespace

class TestCopy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyRowArrivesTextForText_data();
    void everyRowArrivesTextForText();
    void checkAndExportWorkOnTheServerCopy();
    void nonEmptyTargetIsRefusedAndKeptAsItWas_data();
    void nonEmptyTargetIsRefusedAndKeptAsItWas();
    void newRowsGetKeysPastTheCopiedOnes_data();
    void newRowsGetKeysPastTheCopiedOnes();
    void cancelledCopyLeavesNothing();
    void refusedRowLeavesTheServerAsItWas();
    void copyReadsEveryTableAtOneMoment_data();
    void copyReadsEveryTableAtOneMoment();
    void copyCommandExitCodes_data();
    void copyCommandExitCodes();
    void copyCommandNeverPrintsThePassword();
    void passwordIsStrippedFromLocations_data();
    void passwordIsStrippedFromLocations();
    void backupOfAServerInventoryIsAFile();
    void copyKeepsTheHistoryAndNotesItself();
    void theServersNoticesStayOutOfACommandsOutput();

private:
    QString file(const QString& name) const { return QDir(m_folder.path()).filePath(name); }
    QTemporaryDir m_folder;
    QString m_source;
    QString m_server;
    QString m_back;
    qint64 m_rows = 0;
};

void TestCopy::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_source = file(QStringLiteral("source.sqlite"));
    makeAwkwardInventory(m_source);
    m_server = freshTestDatabase(QStringLiteral("quorvane_copy_main"));
    QVERIFY2(!m_server.isEmpty(), "run through ctest, which starts the test server");
    m_back = file(QStringLiteral("back.sqlite"));

    Database source;
    QCOMPARE(InventoryFile::open(source, m_source), QString());
    m_rows = rowCount(source);
    QCOMPARE(m_rows, qint64(16));
    const Copy::Copied there = Copy::copyInventory(source, m_server);
    QVERIFY2(there.outcome.ok(), qPrintable(there.outcome.message));
    QCOMPARE(there.rows, m_rows);

    // The server's history holds one entry now, the copy's own, which goes back with the rest.
    Database server;
    QCOMPARE(InventoryFile::open(server, m_server), QString());
    QList<qint64> seen;
    const Copy::Copied back = Copy::copyInventory(server, m_back, [&](qint64 done, qint64 total) {
        seen.append(done);
        return total == m_rows + 1;
    });
    QVERIFY2(back.outcome.ok(), qPrintable(back.outcome.message));
    QCOMPARE(back.rows, m_rows + 1);
    QCOMPARE(seen.size(), m_rows + 2);
    QCOMPARE(seen.constFirst(), qint64(0));
    QCOMPARE(seen.constLast(), m_rows + 1);
    QCOMPARE(QFile::permissions(m_back) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void TestCopy::cleanupTestCase()
{
    for (const char* name : {"quorvane_copy_main", "quorvane_copy_cancel", "quorvane_copy_cli", "quorvane_copy_pw",
                             "quorvane_copy_refused", "quorvane_copy_moment", "quorvane_copy_history"})
        dropTestDatabase(QLatin1String(name));
}

void TestCopy::everyRowArrivesTextForText_data()
{
    QTest::addColumn<QString>("table");
    for (const auto& [table, key] : tablesWithKeys())
        QTest::newRow(qPrintable(table)) << table;
}

void TestCopy::everyRowArrivesTextForText()
{
    QFETCH(QString, table);
    Database source;
    Database server;
    Database back;
    QCOMPARE(InventoryFile::open(source, m_source), QString());
    QCOMPARE(InventoryFile::open(server, m_server), QString());
    QCOMPARE(InventoryFile::open(back, m_back), QString());
    const Rows original = dump(source, table);
    QVERIFY(!original.isEmpty());
    QCOMPARE(dump(server, table), original);
    QCOMPARE(dump(back, table), original);
}

void TestCopy::checkAndExportWorkOnTheServerCopy()
{
    const Run check = runQuorvane({QStringLiteral("check"), m_server}, m_folder.path());
    QCOMPARE(check.err, QString());
    // The fixture's two rows without a person are found on the copy as on the file.
    const Run checkFile = runQuorvane({QStringLiteral("check"), m_source}, m_folder.path());
    // Only the first line differs: what was checked of the storage itself.
    const auto afterFirstLine = [](const QString& out) { return out.mid(out.indexOf(QLatin1Char('\n'))); };
    QVERIFY(checkFile.out.startsWith(QLatin1String("SQLite integrity check: ok\n")));
    QVERIFY(check.out.startsWith(QLatin1String("Server inventory: ")));
    QVERIFY(!check.out.contains(QLatin1String("SQLite")));
    QCOMPARE(afterFirstLine(check.out), afterFirstLine(checkFile.out));
    QVERIFY(check.out.contains(QLatin1String("  - MachinePeople row 13: no person is given\n")));
    QVERIFY(check.out.contains(QLatin1String("2 problems found.")));
    QCOMPARE(check.exitCode, 1);

    const Run exported = runQuorvane({QStringLiteral("export"), QStringLiteral("machines"), m_server}, m_folder.path());
    QCOMPARE(exported.err, QString());
    QCOMPARE(exported.exitCode, 0);
    const Run fromFile = runQuorvane({QStringLiteral("export"), QStringLiteral("machines"), m_source}, m_folder.path());
    QCOMPARE(fromFile.exitCode, 0);
    QCOMPARE(exported.out, fromFile.out);
    QVERIFY(exported.out.contains(QStringLiteral("\"O'Brien \"\"the\"\" ''admin''\"")));
    QVERIFY(exported.out.contains(QStringLiteral("Zoë Ångström — 東京 🚀")));
}

void TestCopy::nonEmptyTargetIsRefusedAndKeptAsItWas_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::newRow("server") << true;
    QTest::newRow("file") << false;
}

void TestCopy::nonEmptyTargetIsRefusedAndKeptAsItWas()
{
    QFETCH(bool, toServer);
    const QString target = toServer ? m_server : m_back;
    Database before;
    QCOMPARE(InventoryFile::open(before, target), QString());
    QList<Rows> rows;
    for (const auto& [table, key] : tablesWithKeys())
        rows.append(dump(before, table));

    // A source of one row, which would otherwise fit beside the target's rows.
    const QString small = file(QStringLiteral("small-%1.sqlite").arg(toServer));
    {
        Database db;
        db.setFile(small);
        QVERIFY(db.createOrOpen() && Schema::createInventory(db));
        insert(db, "MachineLocations", {{"ID_Location", "99"}, {"Location", "Attic"}});
    }
    Database source;
    QCOMPARE(InventoryFile::open(source, small), QString());
    const Copy::Copied refused = Copy::copyInventory(source, target);
    QCOMPARE(refused.outcome.kind, Outcome::Kind::Refused);
    QCOMPARE(refused.outcome.message, QStringLiteral("The target inventory is not empty."));
    QCOMPARE(refused.rows, qint64(0));

    QList<Rows> after;
    for (const auto& [table, key] : tablesWithKeys())
        after.append(dump(before, table));
    QCOMPARE(after, rows);
}

void TestCopy::newRowsGetKeysPastTheCopiedOnes_data()
{
    QTest::addColumn<QString>("table");
    for (const auto& [table, key] : tablesWithKeys())
        QTest::newRow(qPrintable(table)) << table;
}

void TestCopy::newRowsGetKeysPastTheCopiedOnes()
{
    QFETCH(QString, table);
    for (const QString& target : {m_server, m_back}) {
        Database db;
        QCOMPARE(InventoryFile::open(db, target), QString());
        const Rows rows = dump(db, table);
        QVERIFY(!rows.isEmpty());
        const qint64 largest = rows.constLast().constFirst().toLongLong();
        db.execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table)));
        QVERIFY2(!db.error(), qPrintable(db.errorMessage()));
        QCOMPARE(db.lastInsertKey(), largest + 1);
    }
}

void TestCopy::cancelledCopyLeavesNothing()
{
    Database source;
    QCOMPARE(InventoryFile::open(source, m_source), QString());
    const auto stopAtFive = [](qint64 done, qint64) { return done < 5; };

    const QString newFile = file(QStringLiteral("cancelled.sqlite"));
    const Copy::Copied toFile = Copy::copyInventory(source, newFile, stopAtFive);
    QCOMPARE(toFile.outcome.kind, Outcome::Kind::Cancelled);
    QCOMPARE(toFile.outcome.message, QStringLiteral("The copy was cancelled."));
    QVERIFY(!QFile::exists(newFile));

    const QString url = freshTestDatabase(QStringLiteral("quorvane_copy_cancel"));
    QVERIFY(!url.isEmpty());
    const Copy::Copied toServer = Copy::copyInventory(source, url, stopAtFive);
    QCOMPARE(toServer.outcome.kind, Outcome::Kind::Cancelled);
    QCOMPARE(toServer.outcome.message, QStringLiteral("The copy was cancelled."));
    // The tables the copy made went with it.
    Database server;
    server.setFile(url);
    QVERIFY(server.createOrOpen());
    QCOMPARE(server.tableNames(), QStringList());

    // Nothing of the cancelled copy stands in the way of the next.
    const Copy::Copied again = Copy::copyInventory(source, url);
    QVERIFY2(again.outcome.ok(), qPrintable(again.outcome.message));
    QCOMPARE(rowCount(server), m_rows);
}

// A row the server refuses fails the copy with the server's reason, and the tables the copy made go
// with it.
void TestCopy::refusedRowLeavesTheServerAsItWas()
{
    const QString path = file(QStringLiteral("refused.sqlite"));
    makeAwkwardInventory(path);
    {
        Database db;
        QCOMPARE(InventoryFile::open(db, path), QString());
        insert(db, "MachinePeople", {{"ID_MachinePeople", "14"}, {"ID_Machine", "5"}, {"ID_People", "nobody"}});
    }
    Database source;
    QCOMPARE(InventoryFile::open(source, path), QString());
    const QString url = freshTestDatabase(QStringLiteral("quorvane_copy_refused"));
    QVERIFY(!url.isEmpty());
    const Copy::Copied copy = Copy::copyInventory(source, url);
    QCOMPARE(copy.outcome.kind, Outcome::Kind::Failed);
    QVERIFY(copy.outcome.code != 0);
    QVERIFY2(copy.outcome.message.startsWith(QLatin1String("The rows of MachinePeople cannot be written: ")) &&
                 copy.outcome.message.contains(QLatin1String("\"nobody\"")),
             qPrintable(copy.outcome.message));
    Database server;
    server.setFile(url);
    QVERIFY(server.createOrOpen());
    QCOMPARE(server.tableNames(), QStringList());
}

void TestCopy::copyReadsEveryTableAtOneMoment_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<qint64>("changeAt");
    // On a file the change comes between counting the rows and reading the first (while a row is read,
    // SQLite holds the file for that statement anyway); on a server after the machines were read.
    QTest::newRow("file") << false << qint64(0);
    QTest::newRow("server") << true << qint64(1);
}

// Another program adds a machine with an installation while the copy is under way: the copy holds
// the inventory as it was when the copy began, never the installation without its machine.
void TestCopy::copyReadsEveryTableAtOneMoment()
{
    QFETCH(bool, onServer);
    QFETCH(qint64, changeAt);
    const QString path = file(QStringLiteral("moment.sqlite"));
    QFile::remove(path);
    {
        Database db;
        db.setFile(path);
        QVERIFY(db.createOrOpen() && Schema::createInventory(db));
        insert(db, "Machines", {{"ID_Machine", "1"}, {"MachineName", "first"}});
        insert(db, "Software", {{"ID_Software", "1"}, {"Product", "Office"}, {"Seats", "5"}, {"SeatsAvailable", "4"}});
        insert(db, "MachineSoftware", {{"ID_MachineSoftware", "1"}, {"ID_Machine", "1"}, {"ID_Software", "1"}});
    }
    QString location = path;
    if (onServer) {
        location = freshTestDatabase(QStringLiteral("quorvane_copy_moment"));
        QVERIFY(!location.isEmpty());
        Database fileSource;
        QCOMPARE(InventoryFile::open(fileSource, path), QString());
        const Copy::Copied there = Copy::copyInventory(fileSource, location);
        QVERIFY2(there.outcome.ok(), qPrintable(there.outcome.message));
    }
    Database source;
    QCOMPARE(InventoryFile::open(source, location), QString());
    const QStringList change{
        QStringLiteral("INSERT INTO Machines (ID_Machine, MachineName) VALUES (2, 'second')"),
        QStringLiteral("INSERT INTO MachineSoftware (ID_MachineSoftware, ID_Machine, ID_Software) VALUES (2, 2, 1)"),
        QStringLiteral("UPDATE Software SET SeatsAvailable = '3' WHERE ID_Software = 1")};
    bool changed = false;
    int fileWriter = SQLITE_OK;
    const QString target = file(QStringLiteral("moment-copy.sqlite"));
    QFile::remove(target);
    const Copy::Copied copy = Copy::copyInventory(source, target, [&](qint64 done, qint64) {
        // The one machine is the first row copied: the tables before it are empty.
        if (done != changeAt || changed)
            return true;
        changed = true;
        if (onServer) {
            Database writer;
            writer.setFile(location);
            if (!writer.createOrOpen())
                qFatal("cannot reach the server");
            writer.execute(QStringLiteral("BEGIN"));
            for (const QString& sql : change)
                writer.execute(sql);
            writer.commit();
            if (writer.error())
                qFatal("the change failed: %s", qPrintable(writer.errorMessage()));
        } else {
            // Another program, which waits a tenth of a second for its turn instead of half a minute.
            sqlite3* writer = nullptr;
            sqlite3_open_v2(QFile::encodeName(path).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(writer, 100);
            const QByteArray sql =
                (QStringLiteral("BEGIN IMMEDIATE; ") + change.join(QStringLiteral("; ")) + QStringLiteral("; COMMIT"))
                    .toUtf8();
            fileWriter = sqlite3_exec(writer, sql.constData(), nullptr, nullptr, nullptr);
            sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(writer);
        }
        return true;
    });
    QVERIFY2(copy.outcome.ok(), qPrintable(copy.outcome.message));
    QVERIFY(changed);
    // On a file the writer waits for the copy to end; on a server it goes ahead beside the copy.
    QCOMPARE(fileWriter, onServer ? SQLITE_OK : SQLITE_BUSY);
    Database copied;
    QCOMPARE(InventoryFile::open(copied, target), QString());
    QCOMPARE(dump(copied, QStringLiteral("Machines")).size(), 1);
    QCOMPARE(dump(copied, QStringLiteral("MachineSoftware")).size(), 1);
    QCOMPARE(dump(copied, QStringLiteral("Software")).constFirst().at(5), QStringLiteral("4"));
}

void TestCopy::copyCommandExitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString source = QStringLiteral("source.sqlite");
    QTest::newRow("file to a new file") << QStringList{"copy", source, "copied.sqlite"} << 0
                                        << "Copied 16 rows from source.sqlite to copied.sqlite\n"
                                        << QString();
    QTest::newRow("file to a fresh server database")
        << QStringList{"copy", source, "@cli"} << 0 << "Copied 16 rows from source.sqlite to @cli\n"
        << QString();
    QTest::newRow("server to an existing file")
        << QStringList{"copy", "@main", "back.sqlite"} << 1 << QString()
        << "quorvane: @main was not copied to back.sqlite: The target inventory is not empty.";
    QTest::newRow("no such source") << QStringList{"copy", "missing.sqlite", "x.sqlite"} << 2 << QString()
                                    << "quorvane: missing.sqlite cannot be opened as an inventory: There is no file "
                                       "missing.sqlite.";
    QTest::newRow("one argument") << QStringList{"copy", source} << 2 << QString()
                                  << "quorvane: usage: quorvane copy SOURCE TARGET";
    QTest::newRow("three arguments") << QStringList{"copy", source, "a.sqlite", "b.sqlite"} << 2 << QString()
                                     << "quorvane: usage: quorvane copy SOURCE TARGET";
    QTest::newRow("an option") << QStringList{"copy", "--force", source} << 2 << QString()
                               << "quorvane: usage: quorvane copy SOURCE TARGET";
}

void TestCopy::copyCommandExitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // "@name" stands for a server database: "@cli" made fresh, "@main" the copy made at the start.
    const QString cli = freshTestDatabase(QStringLiteral("quorvane_copy_cli"));
    QVERIFY(!cli.isEmpty());
    const auto url = [&](const QString& text) {
        QString replaced = text;
        return replaced.replace(QLatin1String("@cli"), cli).replace(QLatin1String("@main"), m_server);
    };
    for (QString& argument : arguments)
        argument = url(argument);
    const Run run = runQuorvane(arguments, m_folder.path());
    QCOMPARE(run.err, url(err));
    QCOMPARE(run.out, url(out));
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        Database copied;
        const QString target = arguments.at(2);
        const QString where = Location::isServer(target) ? target : QDir(m_folder.path()).absoluteFilePath(target);
        QCOMPARE(InventoryFile::open(copied, where), QString());
        QCOMPARE(dump(copied, QStringLiteral("Machines")), [this] {
            Database source;
            InventoryFile::open(source, m_source);
            return dump(source, QStringLiteral("Machines"));
        }());
    }
}

void TestCopy::copyCommandNeverPrintsThePassword()
{
    const QString url = freshTestDatabase(QStringLiteral("quorvane_copy_pw"));
    QVERIFY(!url.isEmpty());
    // The tests' server trusts its local users, so a password in the URL is accepted and ignored.
    QVERIFY(url.contains(QLatin1String("://quorvane@")));
    QString withPassword = url;
    withPassword.replace(QLatin1String("://quorvane@"), QLatin1String("://quorvane:Secr3t-pw@"));
    withPassword += QStringLiteral("&password=Other-s3cret");

    const Run copied = runQuorvane({QStringLiteral("copy"), m_source, withPassword}, m_folder.path());
    QCOMPARE(copied.err, QString());
    QCOMPARE(copied.exitCode, 0);
    QCOMPARE(copied.out, QStringLiteral("Copied 16 rows from %1 to %2\n").arg(m_source, url));

    const Run refused = runQuorvane({QStringLiteral("copy"), withPassword, withPassword}, m_folder.path());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(!refused.err.contains(QLatin1String("s3cret"), Qt::CaseInsensitive));
    QVERIFY(!refused.err.contains(QLatin1String("Secr3t")));
    QVERIFY(refused.err.contains(url));
}

void TestCopy::passwordIsStrippedFromLocations_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("shown");
    QTest::newRow("file") << "/home/a:b@c/inventory.sqlite"
                          << "/home/a:b@c/inventory.sqlite";
    QTest::newRow("no password") << "postgresql://ann@db.example.org:5432/stock"
                                 << "postgresql://ann@db.example.org:5432/stock";
    QTest::newRow("user and password") << "postgresql://ann:p%40ss@db.example.org/stock"
                                       << "postgresql://ann@db.example.org/stock";
    QTest::newRow("password with @") << "postgres://ann:p@ss@db/stock?sslmode=require"
                                     << "postgres://ann@db/stock?sslmode=require";
    QTest::newRow("password in the query") << "postgresql:///stock?host=/run/pg&password=x&port=5433"
                                           << "postgresql:///stock?host=/run/pg&port=5433";
    QTest::newRow("only a password in the query") << "postgresql://db/stock?Password=x"
                                                  << "postgresql://db/stock";
    QTest::newRow("no path") << "postgresql://ann:pw@db"
                             << "postgresql://ann@db";
}

void TestCopy::passwordIsStrippedFromLocations()
{
    QFETCH(QString, location);
    QFETCH(QString, shown);
    QCOMPARE(Location::withoutPassword(location), shown);
}

void TestCopy::backupOfAServerInventoryIsAFile()
{
    const QString folder = file(QStringLiteral("Backups"));
    Database source;
    QCOMPARE(InventoryFile::open(source, m_source), QString());
    const QString url = freshTestDatabase(QStringLiteral("quorvane_copy_backup"));
    QVERIFY(!url.isEmpty());
    QVERIFY(Copy::copyInventory(source, url).outcome.ok());

    const Backups::Made made = Backups::make(url, folder, Backups::Kind::UserMade);
    QVERIFY2(made.outcome.ok(), qPrintable(made.outcome.message));
    const QRegularExpression name(QStringLiteral("^quorvane_copy_backup-[0-9a-f]{8}-\\d{8}T\\d{9}Z-user\\.sqlite$"));
    QVERIFY2(name.match(QFileInfo(made.path).fileName()).hasMatch(), qPrintable(made.path));
    QCOMPARE(QFile::permissions(made.path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(made.path).fileName()});

    // A password in the URL changes nothing of which inventory the backups belong to.
    QString withPassword = url;
    withPassword.replace(QLatin1String("://quorvane@"), QLatin1String("://quorvane:pw@"));
    QCOMPARE(Backups::list(withPassword, folder).size(), 1);
    QCOMPARE(Backups::list(m_server, folder).size(), 0);

    Database backup;
    QCOMPARE(InventoryFile::open(backup, made.path), QString());
    for (const auto& [table, key] : tablesWithKeys())
        QCOMPARE(dump(backup, table), dump(source, table));
    const Backups::Contents contents = Backups::read(made.path, true);
    QVERIFY2(contents.readable, qPrintable(contents.reason));
    QCOMPARE(contents.machines, qint64(3));

    // Restoring into the server is refused, not attempted through a file's page copy.
    Database server;
    QCOMPARE(InventoryFile::open(server, url), QString());
    const Backups::Restored restored = Backups::restore(server, made.path, folder);
    QVERIFY(!restored.outcome.ok());
    QCOMPARE(restored.outcome.message,
             QStringLiteral("A backup cannot be restored into a server inventory. Copy it into an "
                            "empty server database instead (quorvane copy BACKUP URL)."));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    dropTestDatabase(QStringLiteral("quorvane_copy_backup"));
}

void TestCopy::copyKeepsTheHistoryAndNotesItself()
{
    const int name = int(Schema::historyTable().columns.indexOf(QStringLiteral("RecordName")));
    const int action = int(Schema::historyTable().columns.indexOf(QStringLiteral("Action")));
    // A source without history: the target's history is the copy's entry alone.
    {
        Database server;
        QCOMPARE(InventoryFile::open(server, m_server), QString());
        const Rows noted = historyRows(server);
        QCOMPARE(noted.size(), 1);
        QCOMPARE(noted.constFirst().value(action), QStringLiteral("restored"));
        QCOMPARE(noted.constFirst().value(name), QStringLiteral("copy of ") + m_source);
    }

    // A source with history, its keys with gaps (older entries pruned) and its texts awkward.
    const QString path = file(QStringLiteral("history.sqlite"));
    QFile::copy(m_source, path);
    {
        Database db;
        QCOMPARE(InventoryFile::open(db, path), QString());
        QVERIFY(db.addTable(Schema::historyTable(), Schema::historyIndexStatements()));
        const QString lines = QStringLiteral("first line\nsecond, with comma\r\nthird\ttabbed \\ end ");
        insert(db, "QuorvaneHistory",
               {{"ID_History", "7"},
                {"ChangedAt", "2026-01-02T03:04:05.006Z"},
                {"ChangedBy", "ann@desk"},
                {"ChangedFrom", "Machines window"},
                {"TableName", "Machines"},
                {"RecordKey", "5"},
                {"RecordName", QStringLiteral("O'Brien \"the\" ''admin''")},
                {"Action", "changed"},
                {"Summary", lines},
                {"Details", QStringLiteral("{\"v\":1,\"changes\":[{\"column\":\"Notes\",\"before\":\"\\\\N\","
                                           "\"after\":\"Zo\u00eb \U0001F680\"}]}")}});
        insert(db, "QuorvaneHistory",
               {{"ID_History", "12"},
                {"ChangedAt", "2026-02-03T04:05:06.007Z"},
                {"ChangedBy", "bob@desk"},
                {"TableName", "Machines"},
                {"RecordKey", "17"},
                {"Action", "deleted"},
                {"Batch", "NULL"},
                {"Reverts", "7"}});
    }
    const QString url = freshTestDatabase(QStringLiteral("quorvane_copy_history"));
    QVERIFY(!url.isEmpty());
    const QString back = file(QStringLiteral("history-back.sqlite"));
    Database source;
    QCOMPARE(InventoryFile::open(source, path), QString());
    const Rows kept = historyRows(source);
    QCOMPARE(kept.size(), 2);
    const Copy::Copied there = Copy::copyInventory(source, url);
    QVERIFY2(there.outcome.ok(), qPrintable(there.outcome.message));
    QCOMPARE(there.rows, m_rows + 2);
    Database server;
    QCOMPARE(InventoryFile::open(server, url), QString());
    const Copy::Copied again = Copy::copyInventory(server, back);
    QVERIFY2(again.outcome.ok(), qPrintable(again.outcome.message));

    Database copied;
    QCOMPARE(InventoryFile::open(copied, back), QString());
    const Rows arrived = historyRows(copied);
    QCOMPARE(arrived.size(), 4);
    QCOMPARE(arrived.mid(0, 2), kept);
    // Each copy added its own entry, numbered after the copied ones, naming where it came from.
    QCOMPARE(arrived.at(2).constFirst(), QStringLiteral("13"));
    QCOMPARE(arrived.at(2).value(name), QStringLiteral("copy of ") + path);
    QCOMPARE(arrived.at(3).constFirst(), QStringLiteral("14"));
    QCOMPARE(arrived.at(3).value(name), QStringLiteral("copy of ") + Location::shown(url));
    QCOMPARE(arrived.at(3).value(action), QStringLiteral("restored"));
    QCOMPARE(historyRows(server).mid(0, 3), arrived.mid(0, 3));
    for (const auto& [table, key] : tablesWithKeys())
        QCOMPARE(dump(copied, table), dump(source, table));

    // A target whose history holds entries is not empty.
    const QString emptiedPath = file(QStringLiteral("history-again.sqlite"));
    QVERIFY(Copy::copyInventory(copied, emptiedPath).outcome.ok());
    Database emptied;
    QCOMPARE(InventoryFile::open(emptied, emptiedPath), QString());
    for (const auto& [table, key] : tablesWithKeys())
        emptied.execute(QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(table)));
    const Copy::Copied onto = Copy::copyInventory(source, emptiedPath);
    QCOMPARE(onto.outcome.kind, Outcome::Kind::Refused);
    QCOMPARE(onto.outcome.message, QStringLiteral("The target inventory is not empty."));
    dropTestDatabase(QStringLiteral("quorvane_copy_history"));
}

// A second client finds the history's table made: the server's "already exists, skipping" notices
// are not what a user of the command wants to read.
void TestCopy::theServersNoticesStayOutOfACommandsOutput()
{
    const QString url = freshTestDatabase(QStringLiteral("quorvane_copy_notices"));
    QVERIFY(!url.isEmpty());
    const Run copied = runQuorvane({QStringLiteral("copy"), m_source, url}, m_folder.path());
    QCOMPARE(copied.exitCode, 0);
    QFile csv(file(QStringLiteral("notices.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("Machine Name\nWS-NOTICE\n");
    csv.close();
    const Run imported =
        runQuorvane({QStringLiteral("import"), QStringLiteral("machines"), url, csv.fileName()}, m_folder.path());
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.exitCode, 0);
}

QTEST_GUILESS_MAIN(TestCopy)
#include "tst_copy.moc"
