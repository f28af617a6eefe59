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
//   bench_history [machines] [imported machines] [entries]   (default: 10000 100000 1000000)
#include "BenchSupport.h"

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
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

QString freshInventory(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".sqlite"));
    QFile::remove(path);
    Database db;
    openOrDie(db, path);
    if (!Schema::createInventory(db))
        qFatal("cannot create %s", qPrintable(path));
    return path;
}

// a) One machine's Notes saved as the Machines window saves an edited field: loaded first (not timed),
// then written.
void measureSave(const QString& folder, int machines)
{
    const QString path = QDir(folder).filePath(QStringLiteral("save.sqlite"));
    std::printf("building %d machines...\n", machines);
    std::fflush(stdout);
    buildInventory(path, machines);
    Database db;
    openOrDie(db, path);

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
void measureImport(const QString& folder, int machines)
{
    const QString source = QDir(folder).filePath(QStringLiteral("import-source.sqlite"));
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
    const QString backups = QDir(folder).filePath(QStringLiteral("DatabaseBackups"));
    const auto import = [&](bool history) {
        History::setRecording(history);
        Database target;
        openOrDie(target, freshInventory(folder, QStringLiteral("import-target")));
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
void measureList(const QString& folder, int entries)
{
    constexpr int records = 100000;
    Database db;
    openOrDie(db, freshInventory(folder, QStringLiteral("history")));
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

    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(db.file()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open the history for the raw reads");
    // The same select History::list runs for one record: its own entries and those about it.
    const char* const select =
        "SELECT ID_History, ChangedAt, ChangedBy, ChangedFrom, TableName, RecordKey, RecordName, Action, "
        "RelatedTable, RelatedKey, RelatedName, Summary FROM QuorvaneHistory WHERE TableName=? AND RecordKey=? "
        "UNION SELECT ID_History, ChangedAt, ChangedBy, ChangedFrom, TableName, RecordKey, RecordName, Action, "
        "RelatedTable, RelatedKey, RelatedName, Summary FROM QuorvaneHistory WHERE RelatedTable=? AND "
        "RelatedKey=? ORDER BY ID_History DESC";
    const auto rawList = [&](const std::string& key) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(raw, select, -1, &statement, nullptr) != SQLITE_OK)
            qFatal("raw select failed: %s", sqlite3_errmsg(raw));
        sqlite3_bind_text(statement, 1, "Machines", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 3, "Machines", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 4, key.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> cells;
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
    const int machines = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int imported = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int entries = argc > 3 ? std::atoi(argv[3]) : 1000000;
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary folder");
    History::setOrigin(QStringLiteral("bench_history"));
    measureSave(dir.path(), machines);
    measureImport(dir.path(), imported);
    measureList(dir.path(), entries);
    return 0;
}
