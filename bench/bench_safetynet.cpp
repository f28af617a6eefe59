// The safety net on a large inventory: a backup beside a plain copy of the same file, and the
// inventory check beside SQLite's integrity check alone, all measured in the same run.
//
//   bench_safetynet [machines [file]]   (default: 100000, with 3 users and 3 installations each)
//
// With a file that exists, that file is measured as it is; a file that does not is built and kept.
#include "BenchSupport.h"

#include "inventory/Backups.h"
#include "inventory/Check.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// A plain copy of the file, written through to the disk as a backup is.
void plainCopy(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
    const int fd = ::open(QFile::encodeName(to).constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int machines = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir(dir.path()).filePath(QStringLiteral("large.sqlite"));
    const QString backups = QDir(dir.path()).filePath(QStringLiteral("DatabaseBackups"));
    if (!QFileInfo::exists(path)) {
        std::printf("building %d machines with %d user links and %d installations...\n", machines, machines * 3,
                    machines * 3);
        std::fflush(stdout);
        buildInventory(path, machines, 3, 3);
    }
    std::printf("file size: %.1f MB\n", QFileInfo(path).size() / 1e6);

    const QString copy = QDir(dir.path()).filePath(QStringLiteral("copy.sqlite"));
    const double copied = bestOf(5, [&] { plainCopy(path, copy); });
    const double backedUp = bestOf(5, [&] {
        QDir(backups).removeRecursively();
        const Backups::Made made = Backups::make(path, backups, Backups::Kind::UserMade);
        if (!made.outcome.ok())
            qFatal("backup failed: %s", qPrintable(made.outcome.message));
    });
    std::printf("backup:  %8.1f ms   plain copy: %8.1f ms   ratio %.2f (goal <= 2)\n", backedUp, copied,
                backedUp / copied);

    // The same backup while another program commits a change every 5 ms: the writer waits for the
    // backup's read lock instead of making the backup start over.
    std::atomic<bool> writing{true};
    std::atomic<int> commits{0};
    std::atomic<int> refused{0};
    std::thread writer([&] {
        sqlite3* w = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &w, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(w, 30000);
        while (writing) {
            if (sqlite3_exec(w, "UPDATE Machines SET Notes = 'bench' || abs(random() % 1000) WHERE ID_Machine = 1",
                             nullptr, nullptr, nullptr) == SQLITE_OK)
                ++commits;
            else
                ++refused;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sqlite3_close(w);
    });
    const double busyBackup = bestOf(5, [&] {
        QDir(backups).removeRecursively();
        const Backups::Made made = Backups::make(path, backups, Backups::Kind::UserMade);
        if (!made.outcome.ok())
            qFatal("backup under a writer failed: %s", qPrintable(made.outcome.message));
    });
    writing = false;
    writer.join();
    std::printf("backup with a writer every 5 ms: %8.1f ms   quiet backup: %8.1f ms   ratio %.2f (goal <= 2); "
                "the writer committed %d times, refused %d\n",
                busyBackup, backedUp, busyBackup / backedUp, commits.load(), refused.load());

    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const double integrity = bestOf(3, [&] {
        if (rawSelect(raw, "PRAGMA integrity_check") != 1)
            qFatal("the integrity check found damage");
    });
    sqlite3_close(raw);
    Database db;
    db.setFile(path);
    if (!db.createOrOpen())
        qFatal("cannot open %s", qPrintable(path));
    // The fixture's seat counts were never kept (every product has the same free seats), so the check
    // has a thousand drifted products to report as well.
    int problems = 0;
    const double checked = bestOf(3, [&] {
        const Check::Report report = Check::run(db);
        if (!report.ran)
            qFatal("the check did not run: %s", qPrintable(report.error));
        problems = report.problems();
    });
    std::printf("the check found %d problems\n", problems);
    std::printf("check:   %8.1f ms   integrity_check: %8.1f ms   ratio %.2f (goal <= 2)\n", checked, integrity,
                checked / integrity);
    return 0;
}
