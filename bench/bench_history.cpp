// What keeping the history of changes costs. Each figure is measured beside the same work done in the
// same run with the history's writing turned off (History::setRecording(false)), or beside SQLite's
// C API reading the same rows:
//   a) saving one field of one machine (Records::save) in an inventory of N machines: the median of
//      many saves with the history beside the median of as many without, taken in turns;
//   b) importing M machines (Transfer::import of one CSV file) into a new inventory, with the history
//      beside without, best of 3 each;
//   c) showing one machine's history (History::list for its table and key, every cell read) among
//      E entries spread over 100,000 records and written by one Writer in one transaction, beside
//      the raw select of the same rows by the same indexes.
//
// With --server, the same on a throwaway PostgreSQL cluster it starts and stops itself
// (scripts/test-server.sh), the raw select made with libpq.
//
//   bench_history [--server] [machines] [imported machines] [entries]   (default: 10000 100000 1000000)
#include "BenchSupport.h"

#include "inventory/Copy.h"
#include "inventory/History.h"
#include "inventory/Import.h"
#include "inventory/Records.h"
#include "inventory/Transfer.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

double elapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void openOrDie(Database& db, const QString& path)
{
    db.setFile(path);
    if (!db.createOrOpen())
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.errorMessage()));
}

// Where the bench's inventories live: files in a temporary folder, or databases on a cluster this run
// starts and stops.
class Places
{
public:
    explicit Places(bool server) : m_server(server)
    {
        if (!m_dir.isValid())
            qFatal("no temporary folder");
        if (!m_server)
            return;
        if (QProcess::execute(script(), {QStringLiteral("start"), clusterFolder()}) != 0)
            qFatal("the bench's server did not start");
        QFile file(clusterFolder() + QStringLiteral("/url"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the server left no URL");
        m_url = QString::fromUtf8(file.readAll()).trimmed();
    }
    ~Places()
    {
        if (m_server)
            QProcess::execute(script(), {QStringLiteral("stop"), clusterFolder()});
    }
    Places(const Places&) = delete;
    Places& operator=(const Places&) = delete;

    bool server() const { return m_server; }
    QString folder() const { return m_dir.path(); }

    // An empty database (a file, or a database on the cluster) named after `name`, made anew.
    QString empty(const QString& name)
    {
        if (!m_server) {
            const QString path = QDir(folder()).filePath(name + QStringLiteral(".sqlite"));
            QFile::remove(path);
            return path;
        }
        // A new name each time, made of the bench's own fixed text: the cluster goes with the run.
        const QString database =
            QStringLiteral("bench_%1_%2").arg(name.toLower().replace(QLatin1Char('-'), QLatin1Char('_'))).arg(++m_made);
        Database admin;
        openOrDie(admin, m_url);
        admin.execute(QStringLiteral("CREATE DATABASE ") + database);
        if (admin.error())
            qFatal("cannot make the database %s: %s", qPrintable(database), qPrintable(admin.errorMessage()));
        // The URL names the postgres database in its path; host and port stay in its query.
        QString url = m_url;
        return url.replace(QStringLiteral("/postgres?"), u'/' + QUrl::toPercentEncoding(database) + u'?');
    }

    // An empty inventory.
    QString inventory(const QString& name)
    {
        const QString location = empty(name);
        Database db;
        openOrDie(db, location);
        if (!Schema::createInventory(db))
            qFatal("cannot create %s: %s", qPrintable(name), qPrintable(db.errorMessage()));
        return location;
    }

    // An inventory of `machines` machines: built in a file, and copied to the server for a server.
    QString machines(const QString& name, int machines)
    {
        const QString file = QDir(folder()).filePath(name + QStringLiteral("-source.sqlite"));
        buildInventory(file, machines);
        if (!m_server)
            return file;
        const QString target = empty(name);
        Database source;
        openOrDie(source, file);
        const Copy::Copied copied = Copy::copyInventory(source, target);
        if (!copied.outcome.ok())
            qFatal("the copy to the server failed: %s", qPrintable(copied.outcome.message));
        return target;
    }

private:
    static QString script() { return QStringLiteral(QUORVANE_SOURCE_DIR "/scripts/test-server.sh"); }
    QString clusterFolder() const { return m_dir.filePath(QStringLiteral("server")); }

    QTemporaryDir m_dir;
    bool m_server;
    QString m_url;
    int m_made = 0;
};

// a) One machine's Notes saved as the Machines window saves an edited field: loaded first (not timed),
// then written.
void measureSave(Places& places, int machines)
{
    std::printf("building %d machines...\n", machines);
    std::fflush(stdout);
    Database db;
    openOrDie(db, places.machines(QStringLiteral("save"), machines));

    int saved = 0;
    const auto save = [&](bool history) {
        History::setRecording(history);
        const QString key = QString::number(1 + (saved * 7919) % machines);
        const LoadedRecord loaded = Records::load(db, QStringLiteral("Machines"), QStringLiteral("ID_Machine"), key);
        if (!loaded.found())
            qFatal("machine %s is not there", qPrintable(key));
        RecordValue record{QStringLiteral("Machines"),
                           QStringLiteral("ID_Machine"),
                           key,
                           {{QStringLiteral("Notes"), QStringLiteral("Checked, round %1").arg(++saved), true,
                             loaded.field(QStringLiteral("Notes"))}},
                           std::nullopt};
        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = Records::save(db, record);
        const double ms = elapsedMs(timer);
        if (!outcome.ok())
            qFatal("the save failed: %s", qPrintable(outcome.message));
        return ms;
    };
    // The first save with the history makes its table: not what a save costs from then on.
    save(true);
    save(false);
    constexpr int saves = 300;
    std::vector<double> with;
    std::vector<double> without;
    for (int i = 0; i < saves; ++i) {
        with.push_back(save(true));
        without.push_back(save(false));
    }
    History::setRecording(true);
    const double withHistory = median(with);
    const double withoutHistory = median(without);
    std::printf("a) save one field of one machine (%d machines, median of %d): %.3f ms; without the history "
                "%.3f ms; ratio %.2f (goal: at most 1.3)\n",
                machines, saves, withHistory, withoutHistory, withHistory / withoutHistory);
    std::fflush(stdout);
}

// b) One CSV file of machines imported into a new inventory, with and without the history, in turns.
void measureImport(Places& places, int machines)
{
    const QString source = QDir(places.folder()).filePath(QStringLiteral("import-source.sqlite"));
    std::printf("building %d machines to import...\n", machines);
    std::fflush(stdout);
    buildInventory(source, machines);
    QByteArray csv;
    {
        Database db;
        openOrDie(db, source);
        const Transfer::Exported out = Transfer::exportTable(db, QStringLiteral("machines"), true);
        if (!out.outcome.ok())
            qFatal("export failed: %s", qPrintable(out.outcome.message));
        csv = out.csv;
    }
    const QString backups = QDir(places.folder()).filePath(QStringLiteral("DatabaseBackups"));
    const auto import = [&](bool history) {
        History::setRecording(history);
        Database target;
        openOrDie(target, places.inventory(QStringLiteral("import-target")));
        QElapsedTimer timer;
        timer.start();
        const Transfer::Imported done =
            Transfer::import(target, {{QStringLiteral("machines"), QStringLiteral("machines.csv"), csv}},
                             Transfer::Existing::Skip, backups);
        const double ms = elapsedMs(timer);
        if (!done.outcome.ok())
            qFatal("import failed: %s", qPrintable(done.outcome.message));
        QDir(backups).removeRecursively();
        return ms;
    };
    constexpr int runs = 3;
    double with = 1e300;
    double without = 1e300;
    for (int i = 0; i < runs; ++i) {
        with = std::min(with, import(true));
        without = std::min(without, import(false));
    }
    History::setRecording(true);
    std::printf("b) import %d machines (best of %d): %.0f ms; without the history %.0f ms; ratio %.2f "
                "(goal: at most 1.5)\n",
                machines, runs, with, without, with / without);
    std::fflush(stdout);
}

// c) A history of `entries` entries over 100,000 records: machines edited, people attached to them,
// products installed on them; then one machine's history read as its window lists it.
void measureList(Places& places, int entries)
{
    constexpr int records = 100000;
    Database db;
    openOrDie(db, places.inventory(QStringLiteral("history")));
    std::printf("writing %d history entries...\n", entries);
    std::fflush(stdout);
    QElapsedTimer filling;
    filling.start();
    {
        History::setRecording(true);
        Transaction transaction(db, Transaction::Kind::Write);
        History::Writer writer(db);
        for (int i = 0; i < entries; ++i) {
            const int machine = 1 + i % records;
            History::Entry entry;
            entry.table = QStringLiteral("Machines");
            entry.key = QString::number(machine);
            entry.name = QStringLiteral("WS-%1").arg(machine, 6, 10, QLatin1Char('0'));
            switch (i / records % 3) {
            case 0:
                entry.action = History::Action::Changed;
                entry.changes.push_back({QStringLiteral("Notes"), QStringLiteral("Asset tag %1").arg(i),
                                         QStringLiteral("Asset tag %1, checked").arg(i)});
                break;
            case 1: {
                const QString person = QString::number(1 + i % 1000);
                entry.action = History::Action::PersonAttached;
                entry.relatedTable = QStringLiteral("People");
                entry.relatedKey = person;
                entry.relatedName = QStringLiteral("First%1 Last%1").arg(person);
                entry.added.push_back(
                    {QStringLiteral("MachinePeople"),
                     {QStringLiteral("ID_MachinePeople"), QStringLiteral("ID_Machine"), QStringLiteral("ID_People")},
                     {QString::number(i), entry.key, person}});
                break;
            }
            default: {
                const QString product = QString::number(1 + i % 1000);
                entry.action = History::Action::ProductInstalled;
                entry.relatedTable = QStringLiteral("Software");
                entry.relatedKey = product;
                entry.relatedName = QStringLiteral("Product %1 2.0").arg(product);
                entry.added.push_back({QStringLiteral("MachineSoftware"),
                                       {QStringLiteral("ID_MachineSoftware"), QStringLiteral("ID_Machine"),
                                        QStringLiteral("ID_Software"), QStringLiteral("SoftwareProduct")},
                                       {QString::number(i), entry.key, product, entry.relatedName}});
                entry.seats.push_back({product, QStringLiteral("500"), QStringLiteral("499")});
            }
            }
            if (!writer.add(entry))
                qFatal("writing the history failed: %s", qPrintable(db.errorMessage()));
        }
        if (!transaction.commit())
            qFatal("writing the history failed: %s", qPrintable(db.errorMessage()));
    }
    const double filled = elapsedMs(filling);
    std::printf("  (%d entries written in %.0f ms: %.1f us an entry)\n", entries, filled, filled * 1000 / entries);
    std::fflush(stdout);

    // The same select History::list runs for one record: its own entries and those about it.
    const char* const select =
        "SELECT ID_History, ChangedAt, ChangedBy, ChangedFrom, TableName, RecordKey, RecordName, Action, "
        "RelatedTable, RelatedKey, RelatedName, Summary FROM QuorvaneHistory WHERE TableName=$1 AND RecordKey=$2 "
        "UNION SELECT ID_History, ChangedAt, ChangedBy, ChangedFrom, TableName, RecordKey, RecordName, Action, "
        "RelatedTable, RelatedKey, RelatedName, Summary FROM QuorvaneHistory WHERE RelatedTable=$1 AND "
        "RelatedKey=$2 ORDER BY ID_History DESC";
    sqlite3* raw = nullptr;
    std::unique_ptr<PGconn, decltype(&PQfinish)> server(nullptr, &PQfinish);
    if (places.server()) {
        server.reset(PQconnectdb(db.file().toUtf8().constData()));
        if (PQstatus(server.get()) != CONNECTION_OK)
            qFatal("cannot reach the server for the raw reads: %s", PQerrorMessage(server.get()));
    } else if (sqlite3_open_v2(QFile::encodeName(db.file()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) !=
               SQLITE_OK) {
        qFatal("cannot open the history for the raw reads");
    }
    // Every cell copied out, as a list that holds the rows must.
    const auto rawList = [&](const std::string& key) {
        std::vector<std::string> cells;
        if (server) {
            const char* values[] = {"Machines", key.c_str()};
            const std::unique_ptr<PGresult, decltype(&PQclear)> rows(
                PQexecParams(server.get(), select, 2, nullptr, values, nullptr, nullptr, 0), &PQclear);
            if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK)
                qFatal("raw select failed: %s", PQerrorMessage(server.get()));
            for (int row = 0; row < PQntuples(rows.get()); ++row) {
                for (int i = 0; i < PQnfields(rows.get()); ++i)
                    cells.emplace_back(PQgetvalue(rows.get(), row, i),
                                       static_cast<size_t>(PQgetlength(rows.get(), row, i)));
            }
            return cells.size() / 12;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(raw, select, -1, &statement, nullptr) != SQLITE_OK)
            qFatal("raw select failed: %s", sqlite3_errmsg(raw));
        sqlite3_bind_text(statement, 1, "Machines", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                cells.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, i)));
            }
        }
        sqlite3_finalize(statement);
        return cells.size() / 12;
    };
    const auto list = [&](const QString& key) {
        auto rows = History::list(db, {QStringLiteral("Machines"), key, {}, {}});
        if (!rows)
            qFatal("listing the history failed: %s", qPrintable(db.errorMessage()));
        size_t count = 0;
        for (; !rows->eof(); rows->moveNext(), ++count) {
            for (int position = 1; position <= rows->columnCount(); ++position)
                rows->fieldAt(position);
        }
        return count;
    };
    constexpr int reads = 50;
    std::vector<double> listed;
    std::vector<double> rawListed;
    size_t shown = 0;
    for (int i = 0; i < reads; ++i) {
        const int machine = 1 + (i * 7919) % records;
        QElapsedTimer timer;
        timer.start();
        shown = list(QString::number(machine));
        listed.push_back(elapsedMs(timer));
        timer.restart();
        if (rawList(std::to_string(machine)) != shown)
            qFatal("the raw select found other rows than the history's list");
        rawListed.push_back(elapsedMs(timer));
    }
    if (raw)
        sqlite3_close(raw);
    const double ms = median(listed);
    const double rawMs = median(rawListed);
    std::printf("c) one machine's history (%zu entries among %d, median of %d): %.3f ms (goal: under 20 ms); "
                "raw select of the same rows %.3f ms; ratio %.2f\n",
                shown, entries, reads, ms, rawMs, ms / rawMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const bool server = arguments.removeAll(QStringLiteral("--server")) > 0;
    const int machines = arguments.size() > 0 ? arguments.at(0).toInt() : 10000;
    const int imported = arguments.size() > 1 ? arguments.at(1).toInt() : 100000;
    const int entries = arguments.size() > 2 ? arguments.at(2).toInt() : 1000000;
    Places places(server);
    std::printf("%s\n", server ? "on a PostgreSQL server" : "in SQLite files");
    History::setOrigin(QStringLiteral("bench_history"));
    measureSave(places, machines);
    measureImport(places, imported);
    measureList(places, entries);
    return 0;
}
