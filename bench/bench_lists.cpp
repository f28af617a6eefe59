// Filling, sorting and holding the machine list of a large inventory, against the raw SQLite read of
// the same rows and a plain sort of the same strings.
//
//   bench_lists [--million] [N ...]      (default: 10000 100000; --million adds 1000000)
//
// For each N it builds a database of N machines in a temporary folder, each with the text the list's
// filter searches besides its shown columns (serial number, addresses, location, function,
// administrators, notes), then measures in one run:
//   a) raw: the list's select, the shown columns and the searched ones, stepped with the SQLite C API,
//      every cell kept as any list that holds its rows must: packed into one buffer with its end;
//   b) fill: the same select through the store and App::PopulateListBox into a machine list on a
//      shown (offscreen) window, until the window has processed the change;
//   c) memory: the bytes the list's rows take, beside the size of their text (every column the list
//      holds) in UTF-16;
//   d) sort: clicking a heading (Machine Name, descending; Model, ascending) until the window has
//      processed it, beside std::stable_sort of that column's QStrings with the same comparison
//      (whole numbers by value and first, text without regard to case), keys made beforehand.
// Each time is the best of several runs; the ratios are what matter. The run ends with its peak
// resident memory, which includes building the inventory.
#include "BenchSupport.h"

#include "app/App.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/ListBox.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// The comparison the list sorts by, over keys made once per row, as a plain QString sort does it.
double plainSort(const ListBox& list, int column, bool descending)
{
    struct Key
    {
        bool isNumber;
        qlonglong number;
        QString text;
    };
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(list.rowCount()));
    for (int row = 0; row < list.rowCount(); ++row) {
        QString text = list.cell(row, column);
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        keys.push_back({ok, number, std::move(text)});
    }
    return bestOf(3, [&] {
        std::vector<int> order(keys.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const Key& x = keys[static_cast<size_t>(descending ? b : a)];
            const Key& y = keys[static_cast<size_t>(descending ? a : b)];
            if (x.isNumber != y.isNumber)
                return x.isNumber;
            if (x.isNumber)
                return x.number < y.number;
            return x.text.compare(y.text, Qt::CaseInsensitive) < 0;
        });
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App application(argc, argv);
    std::vector<int> sizes;
    bool million = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--million") == 0)
            million = true;
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {10000, 100000};
    if (million)
        sizes.push_back(1000000);

    std::printf("%-9s %9s %9s %6s | %9s %9s %6s | %-13s %9s %9s %6s\n", "machines", "raw ms", "fill ms", "ratio",
                "model MB", "UTF-16 MB", "ratio", "sort by", "list ms", "plain ms", "ratio");
    for (const int machines : sizes) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
        buildInventory(path, machines);
        addMachineDetails(path);

        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        size_t cells = 0;
        const double rawMs = bestOf(5, [&] { cells = rawSelectPacked(raw, machineListSelect); });
        sqlite3_close(raw);

        if (!application.openDatabaseFile(path))
            qFatal("cannot open the inventory");
        QWidget window;
        auto* list = new ListBox;
        list->setObjectName(QStringLiteral("lbMachineList"));
        list->setHeadings(QStringLiteral("ID\tMachine Name\tModel\tOS/Version\tRAM\tHD\tProcessor"));
        list->setSearchedColumns(machineSearchedColumns());
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        window.resize(760, 700);
        window.show();
        QCoreApplication::processEvents();
        const double fillMs = bestOf(5, [&] {
            auto rows = application.QuorvaneDB().select(QString::fromLatin1(machineListSelect));
            application.PopulateListBox(*list, rows.get());
            rows->close();
            QCoreApplication::processEvents();
        });
        if (list->rowCount() * machineListColumns != static_cast<int>(cells))
            qFatal("the list holds %d rows, the raw read %zu cells", list->rowCount(), cells);

        // The searched columns are the list's own and never shown: their text is read from the store.
        size_t utf16 = 0;
        {
            auto rows = application.QuorvaneDB().select(QString::fromLatin1(machineListSelect));
            for (; !rows->eof(); rows->moveNext()) {
                for (int position = 1; position <= machineListColumns; ++position)
                    utf16 += static_cast<size_t>(rows->fieldAt(position).size()) * sizeof(char16_t);
            }
            rows->close();
        }
        const double modelMB = list->modelByteSize() / 1e6;
        const double textMB = utf16 / 1e6;

        struct SortCase
        {
            const char* name;
            int column;
            Qt::SortOrder order;
        };
        const SortCase sorts[] = {{"Machine Name v", 1, Qt::DescendingOrder}, {"Model ^", 2, Qt::AscendingOrder}};
        bool first = true;
        for (const SortCase& sort : sorts) {
            const double plainMs = plainSort(*list, sort.column, sort.order == Qt::DescendingOrder);
            const double listMs = bestOf(3, [&] {
                list->setSortColumn(-1);
                list->setSortColumn(sort.column, sort.order);
                QCoreApplication::processEvents();
            });
            if (first)
                std::printf("%-9d %9.1f %9.1f %6.2f | %9.1f %9.1f %6.2f | ", machines, rawMs, fillMs, fillMs / rawMs,
                            modelMB, textMB, modelMB / textMB);
            else
                std::printf("%-9s %9s %9s %6s | %9s %9s %6s | ", "", "", "", "", "", "", "");
            std::printf("%-13s %9.1f %9.1f %6.2f\n", sort.name, listMs, plainMs, listMs / plainMs);
            first = false;
        }
        std::fflush(stdout);
        // Unsorted again for the next size's fill.
        list->setSortColumn(-1);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of the whole run: %.0f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
