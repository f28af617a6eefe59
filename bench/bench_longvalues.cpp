// Very long values in the Machines window, beside the raw SQLite read of the same row.
//
//   bench_longvalues [megabytes]      (default: 1)
//
// One machine holds that much text in its notes, then in every text column, once on one line and
// once in lines of 80 characters. It measures, with the window on screen and painted:
//   a) selecting that machine in the list until its record is shown, on the Hardware page and on
//      the Notes page, beside reading the row with SQLite;
//   b) Edit Machine then Save with nothing changed, and with one short field changed.
#include "BenchSupport.h"

#include "app/App.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"

#include <QTabWidget>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

QString longText(int characters, bool lineBreaks)
{
    QString text;
    text.reserve(characters);
    for (int i = 0; i < characters; ++i)
        text.append(lineBreaks && i % 81 == 80 ? QLatin1Char('\n') : QLatin1Char(char('a' + i % 26)));
    return text;
}

void measure(App& application, int characters, bool lineBreaks, bool everyColumn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    buildInventory(path, 10);
    {
        Database db;
        db.setFile(path);
        db.createOrOpen();
        const QString text = longText(characters, lineBreaks);
        auto columns = db.select(QStringLiteral("SELECT name FROM pragma_table_info('Machines')"));
        for (; columns && !columns->eof(); columns->moveNext()) {
            const QString column = columns->fieldAt(1);
            if (column != QLatin1String("ID_Machine") && (everyColumn || column == QLatin1String("Notes")))
                db.execute(
                    QStringLiteral("UPDATE Machines SET %1 = ? WHERE ID_Machine = 5").arg(quoteIdentifier(column)),
                    {text});
        }
    }
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    if (!application.openDatabaseFile(path))
        qFatal("cannot open the inventory");

    ui::winMachines& window = winMachines();
    window.resize(window.size());
    QCoreApplication::processEvents();
    ListBox& list = window.machineList();
    auto& tabs = *window.findChild<QTabWidget*>(QStringLiteral("tabMachineDetail"));
    const auto select = [&](int row) {
        list.setSelectedRow(row);
        QCoreApplication::processEvents();
        window.repaint();
    };

    const double rawRead = bestOf(10, [&] { rawSelect(raw, "SELECT * FROM Machines WHERE ID_Machine= ?", "5"); });
    double shown[2] = {};
    for (int page : {0, 4}) {
        tabs.setCurrentIndex(page);
        shown[page ? 1 : 0] = 1e300;
        for (int i = 0; i < 5; ++i) {
            select(0); // another, short machine first, so that each run shows the long one afresh
            shown[page ? 1 : 0] = std::min(shown[page ? 1 : 0], bestOf(1, [&] { select(4); }));
        }
    }

    const auto saveTime = [&](bool changeOne) {
        double best = 1e300;
        for (int i = 0; i < 3; ++i) {
            select(4);
            window.pshEditMachine_Action();
            QCoreApplication::processEvents();
            if (changeOne)
                window.findChild<TextField*>(QStringLiteral("edfHD"))->setEditedText(QStringLiteral("2 TB"));
            best = std::min(best, bestOf(1, [&] {
                                window.pshSave_Action();
                                QCoreApplication::processEvents();
                                window.repaint();
                            }));
        }
        return best;
    };
    const double saveUnchanged = saveTime(false);
    const double saveOne = saveTime(true);
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sqlite3_close(raw);

    std::printf("%.1f MB in %s, %s\n", characters / 1e6, everyColumn ? "every text column" : "the notes",
                lineBreaks ? "in lines of 80" : "on one line");
    std::printf("  %-40s %9.2f ms   raw read %7.2f ms\n", "a) select it, Hardware page", shown[0], rawRead);
    std::printf("  %-40s %9.2f ms   raw read %7.2f ms\n", "a) select it, Notes page", shown[1], rawRead);
    std::printf("  %-40s %9.2f ms\n", "b) Edit, Save with nothing changed", saveUnchanged);
    std::printf("  %-40s %9.2f ms\n", "b) Edit, Save with one field changed", saveOne);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App application(argc, argv);
    Dialogs::install(std::make_unique<ConfirmingDialogs>());
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int characters = static_cast<int>(megabytes * 1e6);
    for (bool everyColumn : {false, true}) {
        measure(application, characters, false, everyColumn);
        measure(application, characters, true, everyColumn);
    }
    return 0;
}
