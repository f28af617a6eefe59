// Protected passwords on a large inventory: what unlocking costs, protecting every password of
// 100,000 machines, and opening the Machines window on a protected inventory beside an unprotected
// one (its list holds no password, so protection should cost it nothing).
//
//   bench_protect [machines]      (default: 100000)
//
// Prints its figures; it asserts nothing.
#include "BenchSupport.h"

#include "app/App.h"
#include "inventory/Protection.h"
#include "store/Database.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The same passphrase seals the copy and then unlocks it, so both calls must use this one value.
const QString passphrase = QStringLiteral("a passphrase for the bench");

// The best time of opening the Machines window, its list filled, on the inventory at `path`.
double openMachines(App& application, const QString& path)
{
    // Each call opens `path` afresh, so the second call moves the application from the plain file
    // to the sealed one.
    if (!application.openDatabaseFile(path))
        qFatal("cannot open the inventory");
    const double open = bestOf(5, [&] {
        // Any window still open is closed and its deferred delete is run, so every timed run
        // builds the window and fills its list anew.
        if (auto* live = liveWindow<ui::winMachines>()) {
            live->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        winMachines();
        QCoreApplication::processEvents();
    });
    // The window is closed and deleted after timing, so the next call starts with none open.
    winMachines().close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return open;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App application(argc, argv);
    Dialogs::install(std::make_unique<ConfirmingDialogs>());
    const int machines = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.sqlite"));
    const QString sealed = dir.filePath(QStringLiteral("sealed.sqlite"));
    // Both files get the same rows: the plain one is built with machine details, then copied
    // before the copy is protected.
    buildInventory(plain, machines, 3, 3, true);
    addMachineDetails(plain);
    if (!QFile::copy(plain, sealed))
        qFatal("cannot copy the inventory");

    double protect = 0;
    // Starting at 1e300 lets the first timed unlock become the minimum.
    double unlock = 1e300;
    {
        // This database lives only inside this block, so it is gone before the application opens
        // either file.
        Database db;
        db.setFile(sealed);
        if (!db.createOrOpen())
            qFatal("cannot open the inventory");
        QElapsedTimer clock;
        clock.start();
        // Protecting is timed once; it includes writing a backup into the temporary folder's
        // backups directory.
        const Protection::Changed changed =
            Protection::protect(db, passphrase, dir.filePath(QStringLiteral("backups")));
        protect = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!changed.outcome)
            qFatal("protecting failed: %s", qPrintable(changed.outcome.message));
        for (int i = 0; i < 3; ++i) {
            clock.restart();
            if (!Protection::unlock(db, passphrase).outcome)
                qFatal("unlocking failed");
            unlock = std::min(unlock, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    }
    const Protection::Parameters cost = Protection::defaultCost();
    // The memory limit is shifted right by 20 to print it in MiB, e.g. 67108864 >> 20 = 64.
    std::printf("unlocking (Argon2id, %llu passes over %llu MiB): %9.2f ms (goal about 500)\n",
                static_cast<unsigned long long>(cost.opsLimit), static_cast<unsigned long long>(cost.memLimit >> 20),
                unlock);
    std::printf("protecting %d machines (backup, key, sealing, rewriting the file): %9.2f ms (goal < 10000)\n",
                machines, protect);

    const double openPlain = openMachines(application, plain);
    const double openSealed = openMachines(application, sealed);
    // The ratio is protected over unprotected, so 110 ms against 100 ms gives 1.10, just at the
    // goal.
    std::printf("open the Machines window, list filled: unprotected %9.2f ms   protected %9.2f ms   ratio %5.2f "
                "(goal <= 1.1)\n",
                openPlain, openSealed, openSealed / openPlain);
    return 0;
}
