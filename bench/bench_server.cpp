// The application on a PostgreSQL server, beside libpq doing the same work in the same run.
//
//   bench_server [machines]      (default: 100000)
//
// Starts a throwaway cluster of its own (scripts/test-server.sh, in a temporary folder) and stops it
// at the end. The inventory has 3 users and 3 installations per machine. It measures:
//   a) opening the Machines window until its list is filled, beside libpq reading the same rows;
//   b) dropping a product on a machine (the installation and its seat), and releasing it, each with
//      the Software window open as a drop leaves it, and a release with that window closed;
//   c) copying the whole inventory file to an empty server database (Copy::copyInventory), beside
//      COPY of the same rows of every table.
#include "BenchSupport.h"

#include "app/App.h"
#include "inventory/Copy.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winSoftware/winSoftware.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Connection connect(const QString& url)
{
    Connection connection(PQconnectdb(url.toUtf8().constData()), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        qFatal("cannot reach the bench's server: %s", PQerrorMessage(connection.get()));
    // "Database does not exist, skipping" is no figure.
    PQsetNoticeProcessor(
        connection.get(), [](void*, const char*) {}, nullptr);
    return connection;
}

void exec(PGconn* connection, const QByteArray& sql, ExecStatusType expected = PGRES_COMMAND_OK)
{
    const Result result(PQexec(connection, sql.constData()), &PQclear);
    if (PQresultStatus(result.get()) != expected)
        qFatal("%s: %s", sql.constData(), PQerrorMessage(connection));
}

QByteArray identifier(PGconn* connection, const QByteArray& name)
{
    const std::unique_ptr<char, decltype(&PQfreemem)> quoted(
        PQescapeIdentifier(connection, name.constData(), size_t(name.size())), &PQfreemem);
    if (!quoted)
        qFatal("cannot quote %s", name.constData());
    return QByteArray(quoted.get());
}

// The cluster this run starts and stops, in a folder of its own.
class Cluster
{
public:
    Cluster()
    {
        if (!m_dir.isValid())
            qFatal("no temporary folder for the server");
        if (QProcess::execute(script(), {QStringLiteral("start"), folder()}) != 0)
            qFatal("the bench's server did not start");
        QFile file(folder() + QStringLiteral("/url"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the server left no URL");
        m_url = QString::fromUtf8(file.readAll()).trimmed();
    }
    ~Cluster() { QProcess::execute(script(), {QStringLiteral("stop"), folder()}); }
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    // An empty database of this name on the cluster, and its URL.
    QString freshDatabase(const QString& name)
    {
        Connection connection = connect(m_url);
        const QByteArray quoted = identifier(connection.get(), name.toUtf8());
        exec(connection.get(), "DROP DATABASE IF EXISTS " + quoted + " WITH (FORCE)");
        exec(connection.get(), "CREATE DATABASE " + quoted);
        // The URL names the postgres database in its path; host and port stay in its query.
        QString url = m_url;
        return url.replace(QStringLiteral("/postgres?"), u'/' + QUrl::toPercentEncoding(name) + u'?');
    }

private:
    static QString script() { return QStringLiteral(QUORVANE_SOURCE_DIR "/scripts/test-server.sh"); }
    QString folder() const { return m_dir.filePath(QStringLiteral("server")); }

    QTemporaryDir m_dir;
    QString m_url;
};

// One value in COPY's text format: backslash escapes, \N for NULL.
void appendCopyValue(std::string& line, const unsigned char* text, int bytes)
{
    if (!text) {
        line += "\\N";
        return;
    }
    for (int i = 0; i < bytes; ++i) {
        switch (const char c = static_cast<char>(text[i])) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

// The raw work of a copy: every row of every table read with SQLite's C API and sent with COPY into
// the server's empty tables in one transaction, then each key generator set past the copied keys.
void rawCopy(sqlite3* file, PGconn* server)
{
    exec(server, "BEGIN");
    for (const QString& statement : Schema::tableStatements()) {
        const QByteArray table = statement.section(u' ', 2, 2).toUtf8();
        sqlite3_stmt* rows = nullptr;
        const QByteArray select = "SELECT * FROM " + table;
        if (sqlite3_prepare_v2(file, select.constData(), -1, &rows, nullptr) != SQLITE_OK)
            qFatal("raw copy: %s", sqlite3_errmsg(file));
        const int columns = sqlite3_column_count(rows);
        QByteArrayList names;
        for (int i = 0; i < columns; ++i)
            names.append(identifier(server, QByteArray(sqlite3_column_name(rows, i)).toLower()));
        const QByteArray key = QByteArray(sqlite3_column_name(rows, 0)).toLower();
        const QByteArray serverTable = identifier(server, table.toLower());
        exec(server, "COPY " + serverTable + " (" + names.join(',') + ") FROM STDIN", PGRES_COPY_IN);
        std::string buffer;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                if (i > 0)
                    buffer += '\t';
                appendCopyValue(buffer, sqlite3_column_text(rows, i), sqlite3_column_bytes(rows, i));
            }
            buffer += '\n';
            if (buffer.size() > (1 << 16)) {
                PQputCopyData(server, buffer.data(), int(buffer.size()));
                buffer.clear();
            }
        }
        sqlite3_finalize(rows);
        PQputCopyData(server, buffer.data(), int(buffer.size()));
        if (PQputCopyEnd(server, nullptr) != 1)
            qFatal("raw copy: %s", PQerrorMessage(server));
        const Result done(PQgetResult(server), &PQclear);
        if (PQresultStatus(done.get()) != PGRES_COMMAND_OK)
            qFatal("raw copy of %s: %s", table.constData(), PQerrorMessage(server));
        while (PGresult* more = PQgetResult(server))
            PQclear(more);
        // The first column is the key: new rows made after the copy must not collide with it.
        // pg_get_serial_sequence reads its table as SQL reads a name, its column as it is written.
        const std::unique_ptr<char, decltype(&PQfreemem)> tableLiteral(
            PQescapeLiteral(server, serverTable.constData(), size_t(serverTable.size())), &PQfreemem);
        const std::unique_ptr<char, decltype(&PQfreemem)> keyLiteral(
            PQescapeLiteral(server, key.constData(), size_t(key.size())), &PQfreemem);
        exec(server,
             "SELECT setval(pg_get_serial_sequence(" + QByteArray(tableLiteral.get()) + ", " +
                 QByteArray(keyLiteral.get()) + "), max(" + names.first() + ")) FROM " + serverTable +
                 " HAVING count(*) > 0",
             PGRES_TUPLES_OK);
    }
    exec(server, "COMMIT");
}

// The Machines window's list read with libpq, every cell kept: packed into one buffer with its end
// offset, the least any list that holds its rows must do.
size_t rawList(PGconn* server)
{
    const Result rows(PQexec(server, "SELECT id_machine, machinename, model, osversion, ram, hd, processor "
                                     "FROM machines ORDER BY id_machine"),
                      &PQclear);
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK)
        qFatal("raw list: %s", PQerrorMessage(server));
    const int count = PQntuples(rows.get());
    const int columns = PQnfields(rows.get());
    std::string bytes;
    std::vector<std::uint32_t> ends;
    ends.reserve(size_t(count) * size_t(columns));
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < columns; ++column) {
            bytes.append(PQgetvalue(rows.get(), row, column), size_t(PQgetlength(rows.get(), row, column)));
            ends.push_back(std::uint32_t(bytes.size()));
        }
    }
    return ends.size() + bytes.size();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

void printLine(const char* what, double ms, double raw, const char* goal)
{
    std::printf("  %-38s %9.2f ms   raw %9.2f ms   ratio %5.2f   (goal %s)\n", what, ms, raw, ms / raw, goal);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App application(argc, argv);
    Dialogs::install(std::make_unique<ConfirmingDialogs>());
    const int machines = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    buildInventory(path, machines, 3, 3);
    sqlite3* file = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &file, SQLITE_OPEN_READONLY, nullptr);

    Cluster cluster;
    std::printf("%d machines, 3 users and 3 installations each, on a throwaway local cluster\n", machines);

    // c) first, on empty databases: COPY of every row, then the application's copy.
    const QString copied = cluster.freshDatabase(QStringLiteral("bench_raw"));
    Connection raw = connect(copied);
    {
        Database tables;
        tables.setFile(copied);
        if (!tables.createOrOpen() || !Schema::createInventory(tables))
            qFatal("cannot make the server's tables: %s", qPrintable(tables.errorMessage()));
    }
    const double rawCopyTime = bestOf(1, [&] { rawCopy(file, raw.get()); });
    exec(raw.get(), "ANALYZE");
    const QString target = cluster.freshDatabase(QStringLiteral("bench_copy"));
    Copy::Copied copy;
    double copyTime = 0;
    {
        Database source;
        source.setFile(path);
        if (!source.createOrOpen())
            qFatal("cannot open the inventory file");
        copyTime = bestOf(1, [&] { copy = Copy::copyInventory(source, target); });
    }

    // a) the window's list on the database COPY filled.
    if (!application.openDatabaseFile(copied))
        qFatal("cannot open the server's inventory");
    const double rawListTime = bestOf(5, [&] { rawList(raw.get()); });
    const double open = bestOf(5, [&] {
        if (auto* live = liveWindow<ui::winMachines>()) {
            live->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        winMachines();
        QCoreApplication::processEvents();
    });

    // b) a drop and a release on a machine being edited, each on its own machine's list.
    ui::winMachines& window = winMachines();
    ListBox& list = window.machineList();
    if (list.rowCount() != machines)
        qFatal("the list holds %d machines", list.rowCount());
    std::vector<double> drops;
    std::vector<double> releases;
    for (int i = 0; i < 21; ++i) {
        list.setSelectedRow(machines / 2 + i);
        QCoreApplication::processEvents();
        window.pshEditMachine_Action();
        const QString product = QString::number(1 + i * 37 % 1000);
        drops.push_back(bestOf(1, [&] {
            window.lbSoftware_DropObject(product);
            QCoreApplication::processEvents();
        }));
        ListBox& software = *window.findChild<ListBox*>(QStringLiteral("lbSoftware"));
        software.setSelectedRow(software.rowCount() - 1);
        releases.push_back(bestOf(1, [&] {
            window.bvlReleaseSoftware_Action();
            QCoreApplication::processEvents();
        }));
        if (software.rowCount() != 3)
            qFatal("the release left %d installations", software.rowCount());
        // The next machine is chosen while this one is still being edited: leaving by Save or Cancel
        // would read the whole list again, which is not part of a drop.
    }
    // The first drop opens the Software window; it is not what a user waits for on every drop.
    drops.erase(drops.begin());
    releases.erase(releases.begin());
    // The same release with the Software window closed: what the release itself costs, without the
    // window's list and licence marks read again.
    std::vector<double> bareReleases;
    for (int i = 21; i < 31; ++i) {
        list.setSelectedRow(machines / 2 + i);
        QCoreApplication::processEvents();
        window.pshEditMachine_Action();
        window.lbSoftware_DropObject(QString::number(1 + i * 37 % 1000));
        if (auto* software = liveWindow<ui::winSoftware>()) {
            software->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ListBox& software = *window.findChild<ListBox*>(QStringLiteral("lbSoftware"));
        software.setSelectedRow(software.rowCount() - 1);
        bareReleases.push_back(bestOf(1, [&] {
            window.bvlReleaseSoftware_Action();
            QCoreApplication::processEvents();
        }));
    }
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    printLine("a) open the window, list filled", open, rawListTime, "<= 1.5");
    std::printf("  %-38s %9.2f ms   median %9.2f ms   (goal < 20 ms)\n", "b) drop a product on a machine",
                *std::min_element(drops.begin(), drops.end()), median(drops));
    std::printf("  %-38s %9.2f ms   median %9.2f ms   (goal < 20 ms)\n", "b) release it",
                *std::min_element(releases.begin(), releases.end()), median(releases));
    std::printf("  %-38s %9.2f ms   median %9.2f ms\n", "b) release it, Software window closed",
                *std::min_element(bareReleases.begin(), bareReleases.end()), median(bareReleases));
    if (copy.outcome.ok())
        printLine("c) copy the file to the server", copyTime, rawCopyTime, "<= 3");
    else
        std::printf("  %-38s not measured (%s)   raw COPY %9.2f ms   (goal <= 3)\n", "c) copy the file to the server",
                    qPrintable(copy.outcome.message), rawCopyTime);
    sqlite3_close(file);
    return 0;
}
