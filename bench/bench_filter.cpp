// Filtering the machine list as the user types, against SQLite's own scan for the same text.
//
//   bench_filter [N ...]      (default: 100000 1000000)
//
// For each N it builds a database of N machines, each with its serial number, addresses, location,
// function, administrators and notes filled in, fills a machine list with its filter field on a shown
// (offscreen) window, and types words into the field a letter at a time. For each keystroke it
// measures, in one run:
//   a) filter: from the key press sent to the field until the window has processed the change (the
//      list shows the new rows), narrowing from the previous letter's rows as the user types;
//   b) sqlite: SQLite's scan for the same text over the same columns (the seven shown and the
//      thirteen the filter also searches), case-insensitive ("... WHERE ID_Machine LIKE ?1 OR
//      MachineName LIKE ?1 OR ..."), every cell kept packed in one buffer, as a list keeps its rows.
// Each is the best of several runs; the ratio a/b is what matters.
#include "BenchSupport.h"

#include "app/App.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/ListBox.h"
#include "toolkit/ListFilter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The list's select, each of its columns searched.
std::string likeSelect()
{
    const std::string select = machineListSelect;
    const size_t from = select.find(" FROM ");
    const QStringList columns =
        QString::fromStdString(select.substr(7, from - 7)).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    std::string sql = select + " WHERE ";
    for (qsizetype i = 0; i < columns.size(); ++i)
        sql += (i ? " OR " : "") + columns.at(i).toStdString() + " LIKE ?1";
    return sql;
}

void typeKey(QLineEdit* field, QChar letter)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
    QCoreApplication::sendEvent(field, &release);
    QCoreApplication::processEvents();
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
        sizes = {100000, 1000000};
    // Typed a letter at a time: one narrowing to a few rows, one that every row keeps matching, one
    // found only in the searched columns.
    const QString typed[] = {QStringLiteral("ws-00123"), QStringLiteral("Windows"), QStringLiteral("10.1.2")};
    const std::string like = likeSelect();

    std::printf("%-9s %-10s %9s %10s %10s %6s\n", "machines", "filter", "rows", "filter ms", "sqlite ms", "ratio");
    for (const int machines : sizes) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
        buildInventory(path, machines);
        addMachineDetails(path);
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);

        if (!application.openDatabaseFile(path))
            qFatal("cannot open the inventory");
        QWidget window;
        auto* list = new ListBox;
        list->setObjectName(QStringLiteral("lbMachineList"));
        list->setHeadings(QStringLiteral("ID\tMachine Name\tModel\tOS/Version\tRAM\tHD\tProcessor"));
        list->setSearchedColumns(machineSearchedColumns());
        auto* filter = new ListFilter(list, QStringLiteral("edfMachineFilter"), QStringLiteral("Filter machines"));
        auto* layout = new QVBoxLayout(&window);
        layout->addLayout(filter->withList());
        window.resize(760, 700);
        window.show();
        auto rows = application.QuorvaneDB().select(QString::fromLatin1(machineListSelect));
        application.PopulateListBox(*list, rows.get());
        rows->close();
        QCoreApplication::processEvents();
        QLineEdit* field = filter->field();

        for (const QString& word : typed) {
            std::vector<double> best(static_cast<size_t>(word.size()), 1e300);
            std::vector<int> shown(static_cast<size_t>(word.size()));
            for (int run = 0; run < 3; ++run) {
                field->clear();
                QCoreApplication::processEvents();
                for (qsizetype letter = 0; letter < word.size(); ++letter) {
                    const double ms = bestOf(1, [&] { typeKey(field, word.at(letter)); });
                    best[static_cast<size_t>(letter)] = std::min(best[static_cast<size_t>(letter)], ms);
                    shown[static_cast<size_t>(letter)] = list->shownRowCount();
                }
            }
            for (qsizetype letter = 0; letter < word.size(); ++letter) {
                const QString text = word.left(letter + 1);
                std::string pattern(1, '%');
                pattern.append(text.toStdString()).push_back('%');
                size_t cells = 0;
                const double sqliteMs = bestOf(3, [&] { cells = rawSelectPacked(raw, like.c_str(), pattern.c_str()); });
                const auto columns = static_cast<size_t>(machineListColumns);
                if (cells != static_cast<size_t>(shown[static_cast<size_t>(letter)]) * columns)
                    qFatal("the filter shows %d rows for \"%s\", SQLite finds %zu", shown[static_cast<size_t>(letter)],
                           qPrintable(text), cells / columns);
                std::printf("%-9d %-10s %9d %10.2f %10.2f %6.3f\n", machines, qPrintable(text),
                            shown[static_cast<size_t>(letter)], best[static_cast<size_t>(letter)], sqliteMs,
                            best[static_cast<size_t>(letter)] / sqliteMs);
                std::fflush(stdout);
            }
        }
        field->clear();
        sqlite3_close(raw);
    }
    return 0;
}
