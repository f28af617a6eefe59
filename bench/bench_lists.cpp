// Filling the machine list from a large inventory, against the raw SQLite read of the same rows.
//
//   bench_lists [N ...]      (default: 10000 100000)
//
// For each N it builds a database of N machines in a temporary folder, then measures in one run:
//   a) raw: the select stepped with the SQLite C API, every cell copied into a std::string;
//   b) fill: the same select through the store and App::PopulateListBox into a machine list on a
//      shown (offscreen) window, until the window has processed the change.
// Each is the best of several runs; the ratio b/a is what matters.
#include "BenchSupport.h"

#include "app/App.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/ListBox.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

const char* const listSelect = "SELECT ID_Machine, MachineName, Model, OSVersion, RAM, HD, Processor FROM Machines";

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
        const double rawMs = bestOf(5, [&] { cells = rawSelect(raw, listSelect); });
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
