// Filling the machine list from a large inventory, against the raw SQLite read of the same rows.
//
//   bench_lists [N ...]      (default: 10000 100000)
//
// For each N it builds a database of N machines in a temporary folder, then measures in one run:
//   a) raw: the select stepped with the SQLite C API, every cell copied into a std::string;
//   b) fill: the same select through the store and App::PopulateListBox into a machine list on a
//      shown (offscreen) window, until the window has processed the change.
// Each is the best of several runs; the ratio b/a is what matters.
#include "app/App.h"
#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "toolkit/ListBox.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* const listSelect = "SELECT ID_Machine, MachineName, Model, OSVersion, RAM, HD, Processor FROM Machines";

void buildInventory(const QString& path, int machines)
{
    Database db;
    db.setFile(path);
    if (!db.createOrOpen())
        qFatal("cannot create %s", qPrintable(path));
    Schema::createTables(db);
    db.execute(QStringLiteral("BEGIN TRANSACTION"));
    for (int i = 1; i <= machines; ++i) {
        DatabaseRecord record;
        record.setColumn(QStringLiteral("MachineName"), QStringLiteral("WS-%1").arg(i, 6, 10, QLatin1Char('0')));
        record.setColumn(QStringLiteral("Model"), QStringLiteral("OptiPlex 70%1").arg(i % 10));
        record.setColumn(QStringLiteral("OSVersion"), QStringLiteral("Windows 11 23H%1").arg(i % 3));
        record.setColumn(QStringLiteral("RAM"), QString::number(8 << (i % 4)) + QStringLiteral(" GB"));
        record.setColumn(QStringLiteral("HD"), QString::number(256 << (i % 3)) + QStringLiteral(" GB SSD"));
        record.setColumn(QStringLiteral("Processor"), QStringLiteral("Intel Core i%1-1%2700").arg(3 + 2 * (i % 3)).arg(i % 4));
        record.setColumn(QStringLiteral("Notes"), QStringLiteral("Asset tag %1").arg(i));
        db.insertRecord(QStringLiteral("Machines"), record);
    }
    db.commit();
    if (db.error())
        qFatal("building the inventory failed: %s", qPrintable(db.errorMessage()));
}

double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

size_t rawRead(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, listSelect, -1, &statement, nullptr);
    const int columns = sqlite3_column_count(statement);
    std::vector<std::string> cells;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            cells.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, i)));
        }
    }
    sqlite3_finalize(statement);
    return cells.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App application(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000};

    std::printf("%-10s %12s %12s %8s\n", "machines", "raw ms", "fill ms", "ratio");
    for (const int machines : sizes) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
        buildInventory(path, machines);

        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        size_t cells = 0;
        const double rawMs = bestOf(5, [&] { cells = rawRead(raw); });
        sqlite3_close(raw);

        if (!application.openDatabaseFile(path))
            qFatal("cannot open the inventory");
        QWidget window;
        auto* list = new ListBox;
        list->setObjectName(QStringLiteral("lbMachineList"));
        list->setHeadings(QStringLiteral("ID\tMachine Name\tModel\tOS/Version\tRAM\tHD\tProcessor"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        window.resize(760, 700);
        window.show();
        QCoreApplication::processEvents();
        const double fillMs = bestOf(5, [&] {
            auto rows = application.QuorvaneDB().select(QString::fromLatin1(listSelect));
            application.PopulateListBox(*list, rows.get());
            rows->close();
            QCoreApplication::processEvents();
        });
        if (list->rowCount() * 7 != static_cast<int>(cells))
            qFatal("the list holds %d rows, the raw read %zu cells", list->rowCount(), cells);
        std::printf("%-10d %12.1f %12.1f %8.2f\n", machines, rawMs, fillMs, fillMs / rawMs);
    }
    return 0;
}
