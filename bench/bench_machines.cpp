// The Machines window on a large inventory, beside the raw SQLite work of the same statements.
//
//   bench_machines [machines]      (default: 100000)
//
// The inventory has 3 users and 3 installations per machine. For a file made by this version
// (with indexes on the link columns) and for one made without them, it measures:
//   a) opening the Machines window until its list is filled, beside the raw read of the list;
//   b) selecting one machine until its record, users and software are shown, beside the raw
//      selects of the same rows;
//   c) deleting one machine with its 3 users and 3 installations (seats given back), beside the
//      raw statements of the same delete in one transaction.
#include "BenchSupport.h"

#include "app/App.h"
#include "store/Database.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The delete of one machine with the C API: the same selects, updates and deletes in one transaction.
void rawDelete(sqlite3* db, const std::string& key)
{
    rawExec(db, "begin transaction");
    sqlite3_stmt* links = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID_MachinePeople FROM MachinePeople WHERE ID_Machine = ?", -1, &links, nullptr);
    sqlite3_bind_text(links, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> rows;
    while (sqlite3_step(links) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(links, 0)));
    sqlite3_finalize(links);
    for (const auto& row : rows)
        rawExec(db, "DELETE FROM MachinePeople WHERE ID_MachinePeople = ?", row);
    sqlite3_stmt* installs = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID_MachineSoftware, ID_Software FROM MachineSoftware WHERE ID_Machine = ?", -1,
                       &installs, nullptr);
    sqlite3_bind_text(installs, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::pair<std::string, std::string>> found;
    while (sqlite3_step(installs) == SQLITE_ROW)
        found.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(installs, 0)),
                           reinterpret_cast<const char*>(sqlite3_column_text(installs, 1)));
    sqlite3_finalize(installs);
    for (const auto& [install, product] : found) {
        rawSelect(db, "SELECT * FROM Software WHERE ID_Software= ?", product.c_str());
        rawExec(db, "UPDATE Software SET SeatsAvailable = SeatsAvailable + 1 WHERE ID_Software = ?", product);
        rawExec(db, "DELETE FROM MachineSoftware WHERE ID_MachineSoftware = ?", install);
    }
    rawExec(db, "DELETE FROM Machines WHERE ID_Machine = ?", key);
    rawExec(db, "COMMIT");
}

void rawSelectMachine(sqlite3* db, const std::string& key)
{
    rawSelect(db, "SELECT * FROM Machines WHERE ID_Machine= ?", key.c_str());
    rawSelect(db, "SELECT ID_Software, SoftwareProduct FROM MachineSoftware WHERE ID_Machine= ?", key.c_str());
    sqlite3_stmt* links = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID_People FROM MachinePeople where ID_Machine=?", -1, &links, nullptr);
    sqlite3_bind_text(links, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> people;
    while (sqlite3_step(links) == SQLITE_ROW)
        people.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(links, 0)));
    sqlite3_finalize(links);
    for (const auto& person : people)
        rawSelect(db, "SELECT ID_People, LastName, FirstName, UserName, ShortName FROM People where ID_People=?;",
                  person.c_str());
}

void measure(App& application, int machines, bool indexes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    buildInventory(path, machines, 3, 3, indexes);
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    if (!application.openDatabaseFile(path))
        qFatal("cannot open the inventory");

    const double rawList = bestOf(5, [&] {
        rawSelect(raw, "SELECT ID_Machine, MachineName, Model, OSVersion, RAM, HD, Processor FROM Machines");
    });
    const double open = bestOf(5, [&] {
        if (auto* live = liveWindow<ui::winMachines>()) {
            live->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        winMachines();
        QCoreApplication::processEvents();
    });

    ListBox& list = winMachines().machineList();
    int row = machines / 2;
    const double rawShow = bestOf(20, [&] { rawSelectMachine(raw, std::to_string(row + 1)); });
    const double show = bestOf(20, [&] {
        list.setSelectedRow(++row);
        QCoreApplication::processEvents();
    });

    int victim = 10;
    const double rawRemove = bestOf(10, [&] { rawDelete(raw, std::to_string(victim += 2)); });
    double remove = 1e300;
    for (int i = 0; i < 10; ++i) {
        list.setSelectedRow(0); // selecting loads the machine: not part of the delete
        QCoreApplication::processEvents();
        remove = std::min(remove, bestOf(1, [&] {
                              winMachines().pshDeleteMachine_Action();
                              QCoreApplication::processEvents();
                          }));
    }
    if (list.rowCount() != machines - 10)
        qFatal("the deletes did not all happen: %d rows left", list.rowCount());
    winMachines().close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sqlite3_close(raw);

    const char* kind = indexes ? "made by this version" : "without indexes";
    std::printf("%d machines, file %s\n", machines, kind);
    std::printf("  %-34s %9.2f ms   raw %9.2f ms   ratio %5.2f\n", "a) open the window, list filled", open, rawList,
                open / rawList);
    std::printf("  %-34s %9.2f ms   raw %9.2f ms   ratio %5.2f\n", "b) select one machine", show, rawShow,
                show / rawShow);
    std::printf("  %-34s %9.2f ms   raw %9.2f ms   ratio %5.2f\n", "c) delete one machine with links", remove,
                rawRemove, remove / rawRemove);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App application(argc, argv);
    Dialogs::install(std::make_unique<ConfirmingDialogs>());
    const int machines = argc > 1 ? std::atoi(argv[1]) : 100000;
    measure(application, machines, true);
    measure(application, machines, false);
    return 0;
}
