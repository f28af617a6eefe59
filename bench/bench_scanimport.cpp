// Importing scans of computers into a large inventory, beside the raw SQLite work of the same rows:
//   the whole import (matching, preview, backup, one transaction, the history) of 1,000 scans into an
//   inventory of N machines: half of them matched by serial number, a quarter by MAC address, a
//   quarter new; beside SQLite updating and inserting the same rows with prepared statements in one
//   transaction.
//
//   bench_scanimport [machines] [scans]   (default: 100000 1000; goal: under 5 s)
#include "BenchSupport.h"

#include "inventory/ScanFields.h"
#include "inventory/ScanImport.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A machine's serial number and MAC address as addMachineDetails() gives them.
QString serialOf(int key)
{
    // Multiplies in 64 bits so keys above about 271,000 cannot overflow int; key 1 gives
    // SN00007919, and the modulo keeps the number to eight digits.
    return QStringLiteral("SN%1").arg((static_cast<qint64>(key) * 7919) % 100000000, 8, 10, QLatin1Char('0'));
}

QString macOf(int key)
{
    // The key's three low bytes in hex after a fixed prefix, upper-cased; key 300 gives
    // 00:1A:2B:00:01:2C.
    return QStringLiteral("00:1A:2B:%1:%2:%3")
        .arg(key / 65536 % 256, 2, 16, QLatin1Char('0'))
        .arg(key / 256 % 256, 2, 16, QLatin1Char('0'))
        .arg(key % 256, 2, 16, QLatin1Char('0'))
        .toUpper();
}

Scan::Result scanOf(int i, int machines, int scans)
{
    Scan::Result scan;
    // Spreads the scans evenly over the machine keys: with 100,000 machines and 1,000 scans, scan
    // 0 takes key 1 and scan 1 takes key 101. The raw update later binds this same key.
    const int key = 1 + static_cast<int>((static_cast<qint64>(i) * machines) / scans);
    scan.machineName = QStringLiteral("scanned-%1").arg(i);
    scan.maker = QStringLiteral("Acme");
    scan.model = QStringLiteral("Box %1").arg(i % 7);
    scan.processorModel = QStringLiteral("Acme CPU 3000");
    scan.cores = 4;
    scan.threads = 8;
    scan.memoryBytes = 16LL << 30;
    scan.disks = {{QStringLiteral("nvme0n1"), {}, 512'110'190'592}};
    scan.osName = QStringLiteral("Debian GNU/Linux");
    scan.osVersion = QStringLiteral("12 (bookworm)");
    scan.kernel = QStringLiteral("6.1.0-13-amd64");
    // The default MAC starts with 02, which no MAC from macOf() has, so a scan that keeps it
    // cannot match by MAC.
    QString mac = QStringLiteral("02:00:00:%1:%2:01")
                      .arg(i / 256 % 256, 2, 16, QLatin1Char('0'))
                      .arg(i % 256, 2, 16, QLatin1Char('0'));
    // The remainder by 4 picks the case. Remainders 0 and 1 carry the key's serial number, 2
    // carries its MAC, and 3 carries neither, so it becomes a new machine.
    if (i % 4 < 2)
        scan.serialNumber = serialOf(key); // matched by serial number
    else if (i % 4 == 2)
        mac = macOf(key); // matched by MAC address
    // Each scan gets its own address: the host part runs from 1 to 250, so scan 251 gets 10.1.1.2.
    scan.interfaces = {{QStringLiteral("eth0"), QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1),
                        QStringLiteral("255.255.0.0"), mac}};
    return scan;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int machines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int scanCount = argc > 2 ? std::atoi(argv[2]) : 1000;
    // Every figure is the best of these runs, each on a fresh copy of the source.
    constexpr int runs = 3;
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath(QStringLiteral("source.sqlite"));
    std::printf("building %d machines...\n", machines);
    std::fflush(stdout);
    buildInventory(source, machines);
    addMachineDetails(source);

    // The scans are made once, outside the timing, and the same list is reused in every run.
    QList<ScanImport::Read> scans;
    for (int i = 0; i < scanCount; ++i)
        scans.append({QStringLiteral("scan-%1.json").arg(i), scanOf(i, machines, scanCount), {}});

    const QString backups = QDir(dir.path()).filePath(QStringLiteral("DatabaseBackups"));
    // These start high so that the first run's std::min replaces them.
    double imported = 1e300;
    double previewed = 1e300;
    double raw = 1e300;
    QString counts;
    for (int run = 0; run < runs; ++run) {
        // Each run has its own target name, and it is removed at the end of the run. QFile::copy
        // does not overwrite, so a leftover file would make it fail.
        const QString target = QDir(dir.path()).filePath(QStringLiteral("target-%1.sqlite").arg(run));
        QFile::copy(source, target);
        {
            Database db;
            db.setFile(target);
            if (!db.createOrOpen())
                qFatal("cannot open the inventory");
            QElapsedTimer timer;
            timer.start();
            // The preview is timed alone; its plan is not used afterwards.
            const ScanImport::Plan plan = ScanImport::preview(db, scans, false);
            previewed = std::min(previewed, timer.nsecsElapsed() / 1e6);
            timer.restart();
            const ScanImport::Imported done = ScanImport::import(db, scans, false, backups);
            imported = std::min(imported, timer.nsecsElapsed() / 1e6);
            if (!done.outcome.ok())
                qFatal("import failed: %s", qPrintable(done.outcome.message));
            counts = done.plan.counts();
            // Empties the backup folder so that the next run's import backs up into the same
            // starting state.
            QDir(backups).removeRecursively();
        }

        // The same rows written with the C API: each matched machine's fields updated by its key, each
        // new one inserted, in one transaction.
        const QString rawTarget = QDir(dir.path()).filePath(QStringLiteral("raw-%1.sqlite").arg(run));
        QFile::copy(source, rawTarget);
        sqlite3* rawDb = nullptr;
        sqlite3_open_v2(QFile::encodeName(rawTarget).constData(), &rawDb, SQLITE_OPEN_READWRITE, nullptr);
        QElapsedTimer timer;
        timer.start();
        // IMMEDIATE takes the write lock at once, as one writing transaction.
        sqlite3_exec(rawDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const char* columns = "MachineName, Model, OSVersion, Processor, RAM, RAM_Modules, HD, SerialNumber, "
                              "IPAddress, SubnetMask, MACAddress";
        sqlite3_stmt* update = nullptr;
        sqlite3_prepare_v2(rawDb,
                           "UPDATE Machines SET MachineName = ?, Model = ?, OSVersion = ?, Processor = ?, RAM = ?, "
                           "RAM_Modules = ?, HD = ?, SerialNumber = ?, IPAddress = ?, SubnetMask = ?, MACAddress = ? "
                           "WHERE ID_Machine = ?",
                           -1, &update, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(
            rawDb,
            (std::string("INSERT INTO Machines (") + columns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").c_str(),
            -1, &insert, nullptr);
        for (int i = 0; i < scanCount; ++i) {
            // The fields are bound in the order they come, so that order must match both column
            // lists; the update binds its key as parameter 12 after them.
            const std::vector<ScanFields::Field> fields = ScanFields::fields(scans.at(i).scan.value());
            // The same split as scanOf(): only scans with remainder 3 are new rows.
            sqlite3_stmt* statement = i % 4 == 3 ? insert : update;
            for (size_t c = 0; c < fields.size(); ++c) {
                const QByteArray text = fields[c].value.toUtf8();
                // TRANSIENT makes SQLite copy the text, because the QByteArray is freed at the end
                // of each iteration.
                sqlite3_bind_text(statement, static_cast<int>(c + 1), text.constData(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            }
            if (statement == update)
                sqlite3_bind_int64(update, 12, 1 + (static_cast<qint64>(i) * machines) / scanCount);
            sqlite3_step(statement);
            // Resetting does not clear the bindings. Every parameter is bound again on the next
            // use, so nothing stale carries over.
            sqlite3_reset(statement);
        }
        sqlite3_finalize(update);
        sqlite3_finalize(insert);
        sqlite3_exec(rawDb, "COMMIT", nullptr, nullptr, nullptr);
        // The time includes the commit, as the import's single transaction does.
        raw = std::min(raw, timer.nsecsElapsed() / 1e6);
        sqlite3_close(rawDb);
        QFile::remove(target);
        QFile::remove(rawTarget);
    }
    std::printf("%d scans into %d machines (%s)\n", scanCount, machines, qPrintable(counts));
    std::printf("  preview: %.0f ms\n", previewed);
    std::printf("  import (preview again, backup, one transaction with the history): %.0f ms (goal: under 5000 ms)\n",
                imported);
    std::printf("  raw prepared updates and inserts of the same rows in one transaction: %.0f ms; ratio %.1f\n", raw,
                imported / raw);
    // Exits with failure when the best import misses the 5 s goal.
    return imported < 5000 ? 0 : 1;
}
