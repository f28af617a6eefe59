// Installing a product on a machine by drop, and releasing it, on a large inventory, beside the raw
// SQLite work of the same statements.
//
//   bench_software [products] [machines]      (default: 10000 100000, with 3 installations each)
//
// The drop is measured through the Machines window's drop handler while the machine is being edited
// and the Software window is open (it shows the seats taken); the release through its button.
#include "BenchSupport.h"

#include "app/App.h"
#include "store/Database.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winSoftware/winSoftware.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

// The installation and its seat, as the drop writes them, with the C API.
void rawDrop(sqlite3* db, const std::string& machine, const std::string& product)
{
    rawSelect(db, "SELECT * FROM Software WHERE ID_Software= ?", product.c_str());
    rawExec(db, "begin transaction");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MachineSoftware (ID_Machine, ID_Software, SoftwareProduct) VALUES (?, ?, ?)",
                       -1, &insert, nullptr);
    sqlite3_bind_text(insert, 1, machine.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, product.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, "Product", -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    rawExec(db, "UPDATE Software SET SeatsAvailable = SeatsAvailable - 1 WHERE ID_Software = ?", product);
    rawExec(db, "COMMIT");
}

// One installation removed and its seat given back, then the machine's list read again.
void rawRelease(sqlite3* db, const std::string& machine, const std::string& product)
{
    rawExec(db, "begin transaction");
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID_MachineSoftware FROM MachineSoftware WHERE ID_Software = ? AND ID_Machine = ?",
                       -1, &find, nullptr);
    sqlite3_bind_text(find, 1, product.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(find, 2, machine.c_str(), -1, SQLITE_TRANSIENT);
    std::string installation;
    if (sqlite3_step(find) == SQLITE_ROW)
        installation = reinterpret_cast<const char*>(sqlite3_column_text(find, 0));
    sqlite3_finalize(find);
    rawExec(db, "DELETE FROM MachineSoftware WHERE ID_MachineSoftware = ?", installation);
    rawSelect(db, "SELECT * FROM Software WHERE ID_Software= ?", product.c_str());
    rawExec(db, "UPDATE Software SET SeatsAvailable = SeatsAvailable + 1 WHERE ID_Software = ?", product);
    rawExec(db, "COMMIT");
    rawSelect(db, "SELECT ID_Software, SoftwareProduct FROM MachineSoftware WHERE ID_Machine= ?", machine.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App application(argc, argv);
    Dialogs::install(std::make_unique<ConfirmingDialogs>());
    const int products = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int machines = argc > 2 ? std::atoi(argv[2]) : 100000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    buildInventory(path, machines, 0, 3, true, products);
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    if (!application.openDatabaseFile(path))
        qFatal("cannot open the inventory");

    // The raw statements work on machine 2, the window on machine 1.
    double rawDropMs = 1e300;
    double rawReleaseMs = 1e300;
    for (int i = 0; i < 10; ++i) {
        const std::string product = std::to_string(1 + i * 7);
        rawDropMs = std::min(rawDropMs, bestOf(1, [&] { rawDrop(raw, "2", product); }));
        rawReleaseMs = std::min(rawReleaseMs, bestOf(1, [&] { rawRelease(raw, "2", product); }));
    }

    ui::winSoftware& software = winSoftware();
    ui::winMachines& machinesWindow = winMachines();
    machinesWindow.machineList().setSelectedRow(0);
    machinesWindow.pshEditMachine_Action();
    QCoreApplication::processEvents();
    auto& installed = *machinesWindow.findChild<ListBox*>(QStringLiteral("lbSoftware"));
    double dropMs = 1e300;
    double releaseMs = 1e300;
    for (int i = 0; i < 10; ++i) {
        const QString product = QString::number(1 + i * 7);
        dropMs = std::min(dropMs, bestOf(1, [&] {
                              machinesWindow.lbSoftware_DropObject(product);
                              QCoreApplication::processEvents();
                          }));
        installed.setSelectedRow(installed.lastAddedRow());
        releaseMs = std::min(releaseMs, bestOf(1, [&] {
                                 machinesWindow.bvlReleaseSoftware_Action();
                                 QCoreApplication::processEvents();
                             }));
    }
    if (installed.rowCount() != 3)
        qFatal("the machine holds %d installations instead of its 3", installed.rowCount());
    Q_UNUSED(software);
    sqlite3_close(raw);

    std::printf("%d products, %d installations, file made by this version\n", products, machines * 3);
    std::printf("  %-34s %9.2f ms   raw %9.2f ms   ratio %5.2f\n", "drop: installation and seat", dropMs, rawDropMs,
                dropMs / rawDropMs);
    std::printf("  %-34s %9.2f ms   raw %9.2f ms   ratio %5.2f\n", "release: installation and seat", releaseMs,
                rawReleaseMs, releaseMs / rawReleaseMs);
    return 0;
}
