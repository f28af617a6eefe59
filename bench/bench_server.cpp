// The application on a PostgreSQL server, beside libpq doing the same work in the same run.
//
//   bench_server [machines]      (default: 100000)
//   bench_server --trips         (the round-trip figures alone, d) below)
//
// Starts a throwaway cluster of its own (scripts/test-server.sh, in a temporary folder) and stops it
// at the end. The inventory has 3 users and 3 installations per machine. It measures:
//   a) opening the Machines window until its list is filled, beside libpq reading the same rows;
//   b) dropping a product on a machine (the installation and its seat), and releasing it, each with
//      the Software window open as a drop leaves it, and a release with that window closed;
//   c) copying the whole inventory file to an empty server database (Copy::copyInventory), beside
//      COPY of the same rows of every table;
//   d) on an inventory of 10,000 machines of its own: connecting, opening the Machines window,
//      selecting a machine with 50 users, Edit, saving one field, dropping a product and releasing
//      it, and `check --repair` of 1,639 faults, each with its round trips, through a delay proxy of
//      the bench's own on loopback: first adding nothing (the local figures), then 25 ms per round
//      trip (12.5 ms each way), as a team on a VPN reaches its server. The proxy counts the round
//      trips (a burst from the client followed by a burst from the server); the store's own count of
//      the times it waited (Database::serverRoundTrips) is what the tests count.
#include "BenchSupport.h"

#include "app/App.h"
#include "inventory/Check.h"
#include "inventory/Copy.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winSoftware/winSoftware.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// A TCP forwarder on loopback to the cluster's Unix socket that holds every piece of data back for
// half a round trip in each direction, as a server across a VPN answers. It counts round trips: a
// burst from the client followed by a burst from the server is one.
class DelayProxy
{
public:
    explicit DelayProxy(const QString& socketPath) : m_socketPath(QFile::encodeName(socketPath))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            qFatal("the delay proxy cannot listen");
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptConnections(); });
    }
    ~DelayProxy()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_acceptor.join();
    }
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int port() const { return m_port; }
    void setRoundTrip(int ms) { m_halfTrip.store(ms * 500); }
    qint64 roundTrips() const { return m_roundTrips.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Piece
    {
        Clock::time_point due;
        std::string bytes; // empty: the sender closed its side
    };
    // One direction of one connection: read as it comes, written when due.
    struct Direction
    {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<Piece> pieces;
    };
    struct Connection
    {
        int client = -1;
        int server = -1;
        std::atomic<bool> clientSpoke{false};
        Direction up;
        Direction down;
        ~Connection()
        {
            ::close(client);
            ::close(server);
        }
    };

    void acceptConnections()
    {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            auto connection = std::make_shared<Connection>();
            connection->client = client;
            connection->server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, m_socketPath.constData(), sizeof address.sun_path - 1);
            if (::connect(connection->server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                qFatal("the delay proxy cannot reach the server");
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::thread([this, connection] { read(*connection, connection->client, connection->up, false); }).detach();
            std::thread([this, connection] { read(*connection, connection->server, connection->down, true); }).detach();
            std::thread([connection] { write(connection->server, connection->up); }).detach();
            std::thread([connection] { write(connection->client, connection->down); }).detach();
        }
    }

    void read(Connection& connection, int from, Direction& direction, bool fromServer)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
            const auto due = Clock::now() + std::chrono::microseconds(m_halfTrip.load());
            if (got > 0) {
                if (fromServer && connection.clientSpoke.exchange(false))
                    ++m_roundTrips;
                else if (!fromServer)
                    connection.clientSpoke.store(true);
            }
            {
                const std::lock_guard<std::mutex> lock(direction.mutex);
                direction.pieces.push_back({due, got > 0 ? std::string(buffer, size_t(got)) : std::string()});
            }
            direction.ready.notify_one();
            if (got <= 0)
                return;
        }
    }

    static void write(int to, Direction& direction)
    {
        for (;;) {
            Piece piece;
            {
                std::unique_lock<std::mutex> lock(direction.mutex);
                direction.ready.wait(lock, [&direction] { return !direction.pieces.empty(); });
                piece = std::move(direction.pieces.front());
                direction.pieces.pop_front();
            }
            std::this_thread::sleep_until(piece.due);
            if (piece.bytes.empty()) {
                ::shutdown(to, SHUT_WR);
                return;
            }
            for (size_t sent = 0; sent < piece.bytes.size();) {
                const ssize_t wrote = ::send(to, piece.bytes.data() + sent, piece.bytes.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0)
                    return;
                sent += size_t(wrote);
            }
        }
    }

    QByteArray m_socketPath;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::atomic<int> m_halfTrip{0}; // microseconds
    std::atomic<qint64> m_roundTrips{0};
};

// What one user action cost: its wall time and the round trips the proxy counted.
struct Trip
{
    double ms = 0;
    qint64 trips = 0;
};

Trip measured(DelayProxy& proxy, const std::function<void()>& work)
{
    const qint64 before = proxy.roundTrips();
    Trip trip;
    trip.ms = bestOf(1, work);
    trip.trips = proxy.roundTrips() - before;
    return trip;
}

// The URL of `database` on the cluster, reached through the proxy on loopback.
QString throughProxy(const QString& url, int port)
{
    QUrl proxied(url);
    QUrlQuery query(proxied);
    query.removeQueryItem(QStringLiteral("host"));
    query.removeQueryItem(QStringLiteral("port"));
    query.addQueryItem(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    query.addQueryItem(QStringLiteral("port"), QString::number(port));
    proxied.setQuery(query);
    return proxied.toString();
}

// The Unix socket the cluster listens on, from its URL.
QString socketOf(const QString& url)
{
    const QUrlQuery query{QUrl(url)};
    return query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded) + QStringLiteral("/.s.PGSQL.") +
           query.queryItemValue(QStringLiteral("port"));
}

// The inventory of the round-trip figures: 10,000 machines, 3 users and 3 installations each, one
// machine with 50 users; its seat counts sound.
constexpr int tripMachines = 10000;
constexpr int crowdedMachine = tripMachines / 2;

void buildTripInventory(const QString& path)
{
    buildInventory(path, tripMachines, 3, 3);
    sqlite3* file = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &file, SQLITE_OPEN_READWRITE, nullptr);
    rawExec(file, "BEGIN");
    for (int user = 0; user < 47; ++user)
        rawExec(file, QStringLiteral("INSERT INTO MachinePeople (ID_Machine, ID_People) VALUES (%1, %2)")
                          .arg(crowdedMachine)
                          .arg(100 + user * 17)
                          .toStdString()
                          .c_str());
    rawExec(file, "UPDATE Software SET SeatsAvailable = CAST(Seats AS INTEGER) - (SELECT count(*) FROM "
                  "MachineSoftware i WHERE i.ID_Software = Software.ID_Software)");
    rawExec(file, "COMMIT");
    sqlite3_close(file);
}

// The same inventory with 1,639 faults a repair mends: 1,000 links to people who do not exist, 500
// installations on machines that do not exist, 139 products whose free seats drifted.
void addFaults(const QString& path)
{
    sqlite3* file = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &file, SQLITE_OPEN_READWRITE, nullptr);
    rawExec(file, "BEGIN");
    rawExec(file, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                  "INSERT INTO MachinePeople (ID_Machine, ID_People) SELECT 1 + i * 7 % 10000, 5000000 + i FROM n");
    rawExec(file, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                  "INSERT INTO MachineSoftware (ID_Machine, ID_Software, SoftwareProduct) "
                  "SELECT 6000000 + i, 1 + i % 1000, 'Product ' || (1 + i % 1000) FROM n");
    rawExec(file, "UPDATE Software SET SeatsAvailable = '7' WHERE ID_Software % 7 = 3 AND ID_Software <= 969");
    rawExec(file, "COMMIT");
    sqlite3_close(file);
}

struct TripFigures
{
    Trip connect, open, select, edit, save, drop, release, repair;
    int repaired = 0;
};

// Every figure once, through the proxy at its present delay: the inventory at `url`, and a repair of
// the one at `faultyUrl`.
TripFigures tripFigures(App& application, DelayProxy& proxy, const QString& file, const QString& url,
                        const QString& faultyUrl, const QString& backups)
{
    // From another inventory, so that the connection is made anew.
    if (!application.openDatabaseFile(file))
        qFatal("cannot open the inventory file");
    TripFigures figures;
    figures.connect = measured(proxy, [&] {
        if (!application.openDatabaseFile(url))
            qFatal("cannot open the inventory through the proxy");
    });
    figures.open = measured(proxy, [&] {
        winMachines();
        QCoreApplication::processEvents();
    });
    ui::winMachines& window = winMachines();
    ListBox& list = window.machineList();
    int row = -1;
    for (int i = 0; i < list.rowCount() && row < 0; ++i) {
        if (list.cell(i, 0) == QString::number(crowdedMachine))
            row = i;
    }
    if (row < 0)
        qFatal("the crowded machine is not listed");
    // Another machine first, so that selecting the crowded one loads it.
    list.setSelectedRow(row == 0 ? 1 : 0);
    QCoreApplication::processEvents();
    figures.select = measured(proxy, [&] {
        list.setSelectedRow(row);
        QCoreApplication::processEvents();
    });
    ListBox& users = *window.findChild<ListBox*>(QStringLiteral("lbMachineUsers"));
    if (users.rowCount() != 50)
        qFatal("the crowded machine shows %d users", users.rowCount());
    figures.edit = measured(proxy, [&] {
        window.pshEditMachine_Action();
        QCoreApplication::processEvents();
    });
    auto* model = window.findChild<TextField*>(QStringLiteral("edfModel"));
    model->setEditedText(QStringLiteral("Model %1").arg(proxy.roundTrips()));
    figures.save = measured(proxy, [&] {
        window.pshSave_Action();
        QCoreApplication::processEvents();
    });
    if (window.isEditingRecord())
        qFatal("the save did not go through");

    // Drops on the machine being edited; the first opens the Software window, which no later drop does.
    list.setSelectedRow(row);
    QCoreApplication::processEvents();
    window.pshEditMachine_Action();
    ListBox& software = *window.findChild<ListBox*>(QStringLiteral("lbSoftware"));
    const int installed = software.rowCount();
    window.lbSoftware_DropObject(QStringLiteral("7"));
    software.setSelectedRow(software.rowCount() - 1);
    window.bvlReleaseSoftware_Action();
    QCoreApplication::processEvents();
    figures.drop = measured(proxy, [&] {
        window.lbSoftware_DropObject(QStringLiteral("8"));
        QCoreApplication::processEvents();
    });
    software.setSelectedRow(software.rowCount() - 1);
    figures.release = measured(proxy, [&] {
        window.bvlReleaseSoftware_Action();
        QCoreApplication::processEvents();
    });
    if (software.rowCount() != installed)
        qFatal("the release left %d installations", software.rowCount());
    window.pshCancel_Action();
    window.close();
    if (auto* live = liveWindow<ui::winSoftware>())
        live->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Database faulty;
    faulty.setFile(faultyUrl);
    if (!faulty.createOrOpen())
        qFatal("cannot reach the faulty inventory: %s", qPrintable(faulty.errorMessage()));
    Check::Repaired repaired;
    figures.repair = measured(proxy, [&] { repaired = Check::repair(faulty, backups); });
    if (!repaired.outcome)
        qFatal("the repair failed: %s", qPrintable(repaired.outcome.message));
    figures.repaired = int(repaired.changes.size());
    return figures;
}

void printTrips(const char* what, const Trip& local, const Trip& far, const char* goal)
{
    std::printf("  %-34s %8.2f ms %5lld trips   at 25 ms: %8.2f ms %5lld trips   (goal %s)\n", what, local.ms,
                static_cast<long long>(local.trips), far.ms, static_cast<long long>(far.trips), goal);
}

// d) the round trips of what a user does, on a local cluster and across a 25 ms round trip.
void roundTripFigures(App& application, Cluster& cluster, QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("trips.sqlite"));
    buildTripInventory(path);
    const QString faultyPath = dir.filePath(QStringLiteral("faulty.sqlite"));
    QFile::copy(path, faultyPath);
    addFaults(faultyPath);
    QStringList urls;
    for (const char* name : {"bench_trips", "bench_faulty_local", "bench_faulty_far"}) {
        const QString url = cluster.freshDatabase(QString::fromLatin1(name));
        Database source;
        source.setFile(QString::fromLatin1(name) == QLatin1String("bench_trips") ? path : faultyPath);
        if (!source.createOrOpen() || !Copy::copyInventory(source, url).outcome)
            qFatal("cannot copy the round trips' inventory to the server");
        urls.append(url);
    }
    DelayProxy proxy(socketOf(urls.first()));
    const QString backups = dir.filePath(QStringLiteral("trip-backups"));
    QDir().mkpath(backups);
    proxy.setRoundTrip(0);
    const TripFigures local = tripFigures(application, proxy, path, throughProxy(urls.at(0), proxy.port()),
                                          throughProxy(urls.at(1), proxy.port()), backups);
    proxy.setRoundTrip(25);
    const TripFigures far = tripFigures(application, proxy, path, throughProxy(urls.at(0), proxy.port()),
                                        throughProxy(urls.at(2), proxy.port()), backups);
    // The file again, so that the cluster can stop with no connection left open.
    application.openDatabaseFile(path);

    std::printf("d) round trips, %d machines, through a delay proxy on loopback (0 ms, then 25 ms per round "
                "trip; a round trip is a burst from the client followed by one from the server):\n",
                tripMachines);
    printTrips("connect", local.connect, far.connect, "-");
    printTrips("open the Machines window", local.open, far.open, "-");
    printTrips("select a machine with 50 users", local.select, far.select, "<= 3 trips, < 100 ms");
    printTrips("Edit", local.edit, far.edit, "< 100 ms");
    printTrips("Save one field", local.save, far.save, "< 100 ms");
    printTrips("drop a product", local.drop, far.drop, "< 100 ms");
    printTrips("release it", local.release, far.release, "< 100 ms");
    printTrips(qPrintable(QStringLiteral("check --repair of %1 faults").arg(far.repaired)), local.repair, far.repair,
               "< 2 s");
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
    if (argc > 1 && qstrcmp(argv[1], "--trips") == 0) {
        QTemporaryDir dir;
        Cluster cluster;
        roundTripFigures(application, cluster, dir);
        return 0;
    }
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
    roundTripFigures(application, cluster, dir);
    sqlite3_close(file);
    return 0;
}
