// The safety net below the windows: backups, retention, restore, the check and its repair.
#include "../support/CoreTestMain.h"
#include "../support/Fixtures.h"

#include "inventory/Backups.h"
#include "inventory/Check.h"
#include "inventory/DataFolders.h"
#include "inventory/Installations.h"
#include "inventory/Licences.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/StreamingFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A connection of its own on a file, as another program would hold one.
struct Other
{
    // Opens the file, or creates it, on a connection of its own; if that fails, qFatal stops the
    // whole run, because no test can go on without it.
    explicit Other(const QString& path)
    {
        db.setFile(path);
        if (!db.createOrOpen())
            qFatal("cannot open %s", qPrintable(path));
    }
    // Returns the first row's fieldAt(1) as text. The queries used here select a single column, so
    // that is the only value. The result is a null QString when the select fails or finds no row.
    QString value(const QString& sql)
    {
        auto rows = db.select(sql);
        return rows && !rows->eof() ? rows->fieldAt(1) : QString();
    }
    // Each Other owns its own Database, so it takes its own locks like a separate program. A
    // temporary such as Other(path).value(...) opens, reads and closes within one expression.
    Database db;
};

QString quickCheck(const QString& path)
{
    return Other(path).value(QStringLiteral("PRAGMA quick_check"));
}

// Only the permission bits are kept; the file type bits are masked off. A failed stat gives -1,
// which never equals 0600 or 0700, so a missing path fails the comparison.
int fileMode(const QString& path)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// Every row of every table, as text, to tell exactly what a repair changed.
QStringList everyRow(TempDatabase& file)
{
    // Other tables give only 'row', so for them only which rowids exist is compared. For example,
    // Software rowid 2 with Product Drift, Seats " 10 " and SeatsAvailable "3" becomes
    // Software|2|'Drift'' 10 ''3'.
    QStringList rows;
    // Each row becomes "Table|rowid|..." built with quote(). Software rows also carry Product,
    // Seats and SeatsAvailable exactly as stored, so a changed blank or type shows up.
    for (const char* table : {"Email", "MachineFunctions", "MachineLocations", "MachinePeople", "Machines",
                              "MachineSoftware", "People", "Software"}) {
        for (const QString& row :
             file.column(QStringLiteral("SELECT '%1|' || quote(rowid) || '|' || %2 FROM %1")
                             .arg(QLatin1String(table),
                                  QLatin1String(std::strcmp(table, "Software") == 0
                                                    ? "quote(Product) || quote(Seats) || quote(SeatsAvailable)"
                                                    : "'row'"))))
            rows.append(row);
    }
    return rows;
}

} // namespace

// QtTest runs each private slot as a test function. Each _data slot supplies the rows of the slot
// with the same name minus that suffix.
class TestInventory : public QObject
{
    Q_OBJECT
private slots:
    void seatTextsReadAlikeByMarksArithmeticAndCheck_data();
    void seatTextsReadAlikeByMarksArithmeticAndCheck();

    void backupWhileAnotherConnectionHoldsAWriteTransaction();
    void writerWaitsForABackupInProgress();
    void backupOfAnInventoryInWalMode();
    void readingAheadSeesWhatOthersChangedBetweenReads();
    void backupsAreForTheOwnerOnly();
    void foldersAreForTheOwnerOnly();
    void staleBackupPartsAreRemoved();
    void backupNamesKeepInventoriesApart();
    void retentionRemovesOnlyAutomaticBackupsBeyondFourteen();
    void automaticBackupOnlyWhenNoneFromTheLastDay();
    void backupIntoAnUnwritableFolderSaysSoAndLeavesNothing();
    void cancelledBackupLeavesNothing();
    void backupThatRunsOutOfSpaceSaysSoAndLeavesNothing();

    void restoreCopiesTheBackupIntoTheOpenConnection();
    void restoreStoppedHalfwayLeavesTheInventoryAsItWas();
    void damagedBackupIsRefusedAndNothingChanges_data();
    void damagedBackupIsRefusedAndNothingChanges();

    void checkOfASoundInventoryFindsNothing();
    void checkFindsEachKindOfProblem();
    void repairFixesExactlyTheOrphansAndTheDriftedSeats();
    void hugeSeatCountsAreCountedExactly();

private:
    // One temporary directory serves every test. It is not a QtTest init slot, so each test that
    // writes backups calls init() itself first, to start from an empty folder.
    QTemporaryDir m_backups;
    QString folder() const { return m_backups.path(); }
    void init()
    {
        // The folder itself is removed, including hidden .part files, and then made again, so a
        // test never sees backups left by an earlier test.
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
    }
};

void TestInventory::backupWhileAnotherConnectionHoldsAWriteTransaction()
{
    // The writer takes its write lock with BEGIN IMMEDIATE and then inserts and deletes without
    // committing. The backup must copy only the committed row.
    init();
    TempDatabase file;
    addMachine(file, {{"MachineName", "committed"}});
    Other writer(file.path());
    writer.db.execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION"));
    QVERIFY(!writer.db.error());
    writer.db.execute(QStringLiteral("INSERT INTO Machines (MachineName) VALUES ('uncommitted')"));
    writer.db.execute(QStringLiteral("DELETE FROM Machines WHERE MachineName = 'committed'"));
    QVERIFY(!writer.db.error());

    const Backups::Made result = Backups::make(file.path(), folder(), Backups::Kind::UserMade);
    // The commit comes after make, so the write transaction stays open for the whole backup. Had
    // the backup read the writer's pending pages, group_concat would show "uncommitted".
    writer.db.commit();
    QVERIFY2(result.outcome.ok(), qPrintable(result.outcome.message));
    QCOMPARE(quickCheck(result.path), QStringLiteral("ok"));
    // The backup holds what was committed when it was made, not the half-done change.
    QCOMPARE(Other(result.path).value(QStringLiteral("SELECT group_concat(MachineName) FROM Machines")),
             QStringLiteral("committed"));
}

void TestInventory::writerWaitsForABackupInProgress()
{
    init();
    TempDatabase file;
    // Big enough for several chunks of the copy.
    file.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                             "INSERT INTO Machines (MachineName, Notes) SELECT 'm' || i, hex(randomblob(400)) FROM n"));
    // Another program that gives up after a tenth of a second instead of the usual half minute.
    sqlite3* writer = nullptr;
    // A raw sqlite3 handle is used instead of Database so that its busy timeout can be set. 100 ms
    // keeps the refused write from stalling the test.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(file.path()).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    // Closes the handle on every return path, including the early return a failing QCOMPARE makes.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(writer, &sqlite3_close);
    sqlite3_busy_timeout(writer, 100);
    // Deletes the 3000 even rowids of 1..6000 and adds one row, so it leaves 6000 - 3000 + 1 =
    // 3001 rows once it is allowed to run.
    const char* change = "DELETE FROM Machines WHERE rowid % 2 = 0; INSERT INTO Machines (MachineName) VALUES ('late')";
    int reports = 0;
    int refused = SQLITE_OK;
    const Backups::Made result =
        Backups::make(file.path(), folder(), Backups::Kind::UserMade, [&](qint64 done, qint64 total) {
            // The write is attempted only once, on the first progress report, while the copy is
            // known to be unfinished.
            if (++reports == 1) {
                // The change comes between two chunks of the copy: it must wait for the copy to end.
                [&] { QVERIFY(done < total); }();
                // SQLITE_BUSY is expected because make keeps its hold on the file between chunks.
                // Any other code would mean the change got in mid-copy.
                refused = sqlite3_exec(writer, change, nullptr, nullptr, nullptr);
            }
            // Returning true lets the copy go on. Returning false would cancel it, as
            // cancelledBackupLeavesNothing shows.
            return true;
        });
    QVERIFY2(result.outcome.ok(), qPrintable(result.outcome.message));
    // Two or more reports show that the copy really ran in several chunks, so the write did fall
    // between two of them.
    QVERIFY(reports >= 2);
    QCOMPARE(refused, SQLITE_BUSY);
    QCOMPARE(quickCheck(result.path), QStringLiteral("ok"));
    // The backup holds the file as it stood when the backup began, and the writer gets its turn after.
    Other backup(result.path);
    QCOMPARE(backup.value(QStringLiteral("SELECT count(*) FROM Machines")), QStringLiteral("6000"));
    // Its result is not checked. It only clears any transaction left on the writer before the
    // retry.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    // With the backup finished, the same change now succeeds on the first try.
    QCOMPARE(sqlite3_exec(writer, change, nullptr, nullptr, nullptr), SQLITE_OK);
    // 3001 is the 6000 rows less the 3000 even rowids plus 'late'.
    QCOMPARE(Other(file.path()).value(QStringLiteral("SELECT count(*) FROM Machines")), QStringLiteral("3001"));
}

void TestInventory::backupOfAnInventoryInWalMode()
{
    init();
    TempDatabase file;
    // WAL mode keeps committed changes in a separate -wal file until a checkpoint moves them into
    // the main file.
    file.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    file.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                             "INSERT INTO Machines (MachineName, Notes) SELECT 'm' || i, hex(randomblob(400)) FROM n"));
    // Another program keeps changes in the WAL file, not yet in the inventory's own.
    Other writer(file.path());
    // With automatic checkpoints off, the delete is committed but stays in the -wal file. A backup
    // that copied only the main file's bytes would still find 3000 rows.
    writer.db.execute(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    writer.db.execute(QStringLiteral("DELETE FROM Machines WHERE rowid > 1000"));
    QVERIFY(!writer.db.error());

    const Backups::Made result = Backups::make(file.path(), folder(), Backups::Kind::UserMade);
    QVERIFY2(result.outcome.ok(), qPrintable(result.outcome.message));
    QCOMPARE(quickCheck(result.path), QStringLiteral("ok"));
    // 1000 rows shows the backup read through SQLite, which merges the WAL. The writer stays open
    // until the end, so the -wal file is not checkpointed away before make runs.
    QCOMPARE(Other(result.path).value(QStringLiteral("SELECT count(*) FROM Machines")), QStringLiteral("1000"));
}

void TestInventory::readingAheadSeesWhatOthersChangedBetweenReads()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "before"}});
    sqlite3* reader = nullptr;
    // Opened read-only through the StreamingFiles VFS, the one whose reading ahead is under test,
    // rather than through the default one.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(file.path()).constData(), &reader, SQLITE_OPEN_READONLY,
                             StreamingFiles::vfsName()),
             SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(reader, &sqlite3_close);
    auto name = [reader] {
        sqlite3_stmt* statement = nullptr;
        // A new statement for each call means each call reads the file afresh in a new read
        // transaction.
        sqlite3_prepare_v2(reader, "SELECT MachineName FROM Machines", -1, &statement, nullptr);
        QString text;
        if (sqlite3_step(statement) == SQLITE_ROW)
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return text;
    };
    // The whole small file is one piece read ahead; between two reads another program changes it.
    QCOMPARE(name(), QStringLiteral("before"));
    // The temporary Other commits its update and closes before the second read. The reader must
    // then see 'after', not what it read ahead before.
    Other(file.path()).db.execute(QStringLiteral("UPDATE Machines SET MachineName = 'after'"));
    QCOMPARE(name(), QStringLiteral("after"));
}

void TestInventory::backupsAreForTheOwnerOnly()
{
    init();
    TempDatabase file;
    // A umask of 0 would let a backup be created readable by all. The 0600 seen below must
    // therefore come from Backups itself, not from the process mask.
    const mode_t previous = ::umask(0);
    const Backups::Made user = Backups::make(file.path(), folder(), Backups::Kind::UserMade);
    const Backups::Made automatic = Backups::make(file.path(), folder(), Backups::Kind::Automatic);
    ::umask(previous);
    QVERIFY(user.outcome.ok() && automatic.outcome.ok());
    QCOMPARE(fileMode(user.path), 0600);
    QCOMPARE(fileMode(automatic.path), 0600);
}

void TestInventory::foldersAreForTheOwnerOnly()
{
    init();
    // 022 is a common mask that still lets others read folders. The 0700 expected below must
    // therefore be set by the code under test.
    const mode_t previous = ::umask(022);
    // A portable copy whose DataFiles an earlier version made readable by all.
    const QString application = folder() + QStringLiteral("/portable");
    QVERIFY(QDir().mkpath(application + QStringLiteral("/DataFiles")));
    ::chmod(QFile::encodeName(application + QStringLiteral("/DataFiles")).constData(), 0755);
    DataFolders::prepare(application);
    // Backups into a folder of which nothing exists yet.
    TempDatabase file;
    const QString nested = folder() + QStringLiteral("/a/b/DatabaseBackups");
    const Backups::Made result = Backups::make(file.path(), nested, Backups::Kind::UserMade);
    ::umask(previous);
    QVERIFY2(result.outcome.ok(), qPrintable(result.outcome.message));
    QCOMPARE(DataFolders::dataFiles(application), application + QStringLiteral("/DataFiles"));
    // Every folder that make creates on the way, /a and /a/b as well as the last one, must be
    // 0700. A failure message prints the mode in octal via arg(..., 0, 8).
    for (const QString& made : {application + QStringLiteral("/DataFiles"), DataFolders::databaseBackups(application),
                                folder() + QStringLiteral("/a"), folder() + QStringLiteral("/a/b"), nested})
        QVERIFY2(fileMode(made) == 0700, qPrintable(QStringLiteral("%1 is %2").arg(made).arg(fileMode(made), 0, 8)));
}

void TestInventory::staleBackupPartsAreRemoved()
{
    init();
    // Writes a small file named like a backup part into the folder and backdates its modification
    // time by secondsOld.
    auto part = [this](const QString& name, int secondsOld) {
        QFile file(QDir(folder()).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write("half a backup") < 0 || !file.flush())
            qFatal("cannot write %s", qPrintable(name));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsOld), QFileDevice::FileModificationTime);
        return file.fileName();
    };
    // An hour old and not locked: the only kind make is expected to delete.
    const QString killed = part(QStringLiteral("test 2026-01-01 000000.sqlite.part"), 3600);
    const QString justBegun = part(QStringLiteral("test 2026-01-01 000001.sqlite.part"), 0);
    // A slow backup of another process, still being written.
    const QString inProgress = part(QStringLiteral("test 2026-01-01 000002.sqlite.part"), 3600);
    // flock is taken on a read-only descriptor. An exclusive lock held by another holder must keep
    // the file in place even though it is an hour old.
    const int held = ::open(QFile::encodeName(inProgress).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);

    TempDatabase file;
    const Backups::Made result = Backups::make(file.path(), folder(), Backups::Kind::UserMade);
    ::close(held);
    QVERIFY2(result.outcome.ok(), qPrintable(result.outcome.message));
    QVERIFY(!QFileInfo::exists(killed));
    QVERIFY(QFileInfo::exists(justBegun));
    QVERIFY(QFileInfo::exists(inProgress));
    // make's own part file is gone as well: it was either renamed to the backup or removed.
    QVERIFY(!QFileInfo::exists(result.path + QStringLiteral(".part")));
}

void TestInventory::backupNamesKeepInventoriesApart()
{
    init();
    TempDatabase first;
    // Both files are called test.sqlite. The backup names must still tell them apart, since both
    // go into the same folder.
    TempDatabase second; // the same file name, "test.sqlite", in another folder
    QCOMPARE(QFileInfo(first.path()).fileName(), QFileInfo(second.path()).fileName());
    const Backups::Made a = Backups::make(first.path(), folder(), Backups::Kind::UserMade);
    const Backups::Made b = Backups::make(second.path(), folder(), Backups::Kind::Automatic);
    const Backups::Made c = Backups::make(first.path(), folder(), Backups::Kind::Automatic);
    QVERIFY(a.outcome.ok() && b.outcome.ok() && c.outcome.ok());
    // Names start with the inventory's base name and end in -user or -auto before .sqlite.
    // Whatever lies between is what keeps first and second apart.
    QVERIFY(QFileInfo(a.path).fileName().startsWith(QLatin1String("test-")));
    QVERIFY(QFileInfo(a.path).fileName().endsWith(QLatin1String("-user.sqlite")));
    QVERIFY(QFileInfo(c.path).fileName().endsWith(QLatin1String("-auto.sqlite")));

    // list returns only the first inventory's backups, though the folder holds three. The
    // neighbour's b must not appear.
    const QList<Backups::Backup> firsts = Backups::list(first.path(), folder());
    QCOMPARE(firsts.size(), 2);
    QCOMPARE(firsts.at(0).path, c.path); // newest first
    QCOMPARE(firsts.at(0).kind, Backups::Kind::Automatic);
    QCOMPARE(firsts.at(1).path, a.path);
    QCOMPARE(firsts.at(1).kind, Backups::Kind::UserMade);
    QVERIFY(firsts.at(0).made >= firsts.at(1).made);
    // The time made is within a minute of the current UTC time, so it is not an old or local date.
    QVERIFY(qAbs(firsts.at(0).made.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    // size is the file's size on disk.
    QCOMPARE(firsts.at(1).size, QFileInfo(a.path).size());
    const QList<Backups::Backup> seconds = Backups::list(second.path(), folder());
    QCOMPARE(seconds.size(), 1);
    QCOMPARE(seconds.at(0).path, b.path);
}

void TestInventory::retentionRemovesOnlyAutomaticBackupsBeyondFourteen()
{
    init();
    TempDatabase file;
    TempDatabase neighbour;
    QStringList automatic;
    QStringList user;
    // 18 rounds make 18 automatic backups and, at i = 0, 6 and 12, three user-made ones. The
    // user-made one is made before the automatic one of the same round.
    for (int i = 0; i < 18; ++i) {
        if (i % 6 == 0)
            user.append(Backups::make(file.path(), folder(), Backups::Kind::UserMade).path);
        automatic.append(Backups::make(file.path(), folder(), Backups::Kind::Automatic).path);
    }
    // 15 automatic backups of a second inventory in the same folder. Its retention must count only
    // its own backups.
    for (int i = 0; i < 15; ++i)
        Backups::make(neighbour.path(), folder(), Backups::Kind::Automatic);

    QStringList automaticLeft;
    QStringList userLeft;
    for (const Backups::Backup& backup : Backups::list(file.path(), folder()))
        (backup.kind == Backups::Kind::Automatic ? automaticLeft : userLeft).prepend(backup.path);
    QCOMPARE(userLeft, user);                  // never removed
    // 18 automatic less the 14 kept means the four oldest, indexes 0 to 3, were removed.
    QCOMPARE(automaticLeft, automatic.mid(4)); // the newest 14
    QCOMPARE(Backups::list(neighbour.path(), folder()).size(), 14);
    // 14 automatic plus 3 user-made for the first inventory, plus 14 for the neighbour, makes 31
    // files.
    QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 14 + 3 + 14);
}

void TestInventory::automaticBackupOnlyWhenNoneFromTheLastDay()
{
    init();
    TempDatabase file;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An old backup, named as it was named two days ago.
    const QString old =
        QDir(folder()).filePath(Backups::fileNameFor(file.path(), now.addDays(-2), Backups::Kind::UserMade));
    QVERIFY(QFile::copy(file.path(), old));

    // The newest backup is two days old, so a backup is due. makeIfDue makes an automatic one and
    // returns its path.
    const Backups::Made due = Backups::makeIfDue(file.path(), folder(), now);
    QVERIFY(due.outcome.ok());
    QVERIFY(!due.path.isEmpty());
    QCOMPARE(Backups::list(file.path(), folder()).size(), 2);
    QCOMPARE(Backups::list(file.path(), folder()).constFirst().kind, Backups::Kind::Automatic);

    // 23 hours after the backup just made, none is due. The outcome is still ok, and the empty
    // path tells that nothing was made.
    const Backups::Made notDue = Backups::makeIfDue(file.path(), folder(), now.addSecs(23 * 3600));
    QVERIFY(notDue.outcome.ok());
    QVERIFY(notDue.path.isEmpty());
    QCOMPARE(Backups::list(file.path(), folder()).size(), 2);
    // At 25 hours the day has passed, so a new backup is made.
    const Backups::Made nextDay = Backups::makeIfDue(file.path(), folder(), now.addSecs(25 * 3600));
    QVERIFY(!nextDay.path.isEmpty());
}

void TestInventory::backupIntoAnUnwritableFolderSaysSoAndLeavesNothing()
{
    init();
    TempDatabase file;
    // A file where the folder should be: no one, not even the superuser, can write into it.
    const QString blocked = QDir(folder()).filePath(QStringLiteral("blocked"));
    QFile blocker(blocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString target = QDir(blocked).filePath(QStringLiteral("DatabaseBackups"));
    const Backups::Made result = Backups::make(file.path(), target, Backups::Kind::UserMade);
    QVERIFY(!result.outcome.ok());
    QCOMPARE(result.outcome.message, QStringLiteral("The folder %1 cannot be made.").arg(target));
    // Only the blocking file remains, so make left neither a folder nor a part file behind.
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{"blocked"});
}

void TestInventory::cancelledBackupLeavesNothing()
{
    init();
    TempDatabase file;
    // 8000 rows of 800 hex characters, about 6.4 MB, so the copy runs in several chunks and
    // reports progress before it finishes.
    file.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
                             "INSERT INTO Machines (Notes) SELECT hex(randomblob(400)) FROM n"));
    const Backups::Made result =
        Backups::make(file.path(), folder(), Backups::Kind::UserMade, [](qint64, qint64) { return false; });
    QCOMPARE(result.outcome.kind, Outcome::Kind::Cancelled);
    QCOMPARE(result.outcome.message, QStringLiteral("It was cancelled."));
    // QDir::Hidden is included so that a hidden leftover part file would also be found.
    QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestInventory::backupThatRunsOutOfSpaceSaysSoAndLeavesNothing()
{
    init();
    TempDatabase file;
    // About 6.4 MB of notes, well past the 1 MB file size limit set below, so the copy fails
    // partway, not at its first write.
    file.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
                             "INSERT INTO Machines (Notes) SELECT hex(randomblob(400)) FROM n"));
    // No file of this process may grow past 1 MB, as on a full disk: the copy's writes fail partway.
    struct rlimit previous
    {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit small = previous;
    small.rlim_cur = 1024 * 1024;
    // Going past RLIMIT_FSIZE sends SIGXFSZ, which by default ends the process. Ignored, the
    // signal lets the write fail with an error that make can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit rlim_cur is lowered, so the saved limit can be put back with setrlimit.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Backups::Made result = Backups::make(file.path(), folder(), Backups::Kind::UserMade);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!result.outcome.ok());
    QVERIFY(!result.outcome.message.isEmpty());
    QVERIFY(result.path.isEmpty());
    QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The inventory that was being copied is still sound after the failed backup.
    QCOMPARE(quickCheck(file.path()), QStringLiteral("ok"));
}

void TestInventory::restoreCopiesTheBackupIntoTheOpenConnection()
{
    init();
    TempDatabase file;
    addMachine(file, {{"MachineName", "kept"}});
    const Backups::Made backup = Backups::make(file.path(), folder(), Backups::Kind::UserMade);
    QVERIFY(backup.outcome.ok());
    addMachine(file, {{"MachineName", "added later"}});
    addPerson(file, {{"LastName", "added later"}});

    // restore takes the open connection, not a path. The test then uses that same connection
    // without reopening it.
    const Backups::Restored result = Backups::restore(file.db(), backup.path, folder());
    QVERIFY2(result.outcome.ok(), qPrintable(result.outcome.message));
    // The same connection reads the restored content at once.
    QCOMPARE(file.column(QStringLiteral("SELECT MachineName FROM Machines")), QStringList{"kept"});
    // The person added after the backup is gone too, since the backup had none.
    QCOMPARE(file.count(QStringLiteral("People")), 0);
    // Another program sees it too: it is in the file.
    QCOMPARE(Other(file.path()).value(QStringLiteral("SELECT count(*) FROM Machines")), QStringLiteral("1"));
    // The state before the restore was backed up first.
    QVERIFY(QFileInfo(result.safetyBackup).fileName().endsWith(QLatin1String("-auto.sqlite")));
    QCOMPARE(Other(result.safetyBackup).value(QStringLiteral("SELECT group_concat(MachineName, '+') FROM Machines")),
             QStringLiteral("kept+added later"));
    // Two backups: the user-made one restored from, and the automatic one restore made of the
    // state before.
    QCOMPARE(Backups::list(file.path(), folder()).size(), 2);
}

void TestInventory::restoreStoppedHalfwayLeavesTheInventoryAsItWas()
{
    init();
    TempDatabase file;
    // 8000 rows of about 800 bytes each, so the copy into the inventory takes several chunks and
    // can be stopped between them.
    file.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
                       "INSERT INTO Machines (MachineName, Notes) SELECT 'old' || i, hex(randomblob(400)) FROM n"));
    const Backups::Made backup = Backups::make(file.path(), folder(), Backups::Kind::UserMade);
    QVERIFY(backup.outcome.ok());
    // Renames every machine so that any row copied from the backup before the stop would show in
    // the names compared below.
    file.exec(QStringLiteral("UPDATE Machines SET MachineName = 'new' || ID_Machine"));
    addPerson(file, {{"LastName", "new"}});
    const QStringList before = everyRow(file);
    // The names are also kept in stored order, to show nothing was reordered or half copied.
    const QString names = file.value(QStringLiteral("SELECT group_concat(MachineName) FROM Machines"));

    // The user stops the copy at its first report after its first chunk went into the inventory: the
    // second half of the restore's progress, after the backup was staged with the restore's entry.
    bool safetyDone = false;
    int copied = 0;
    const Backups::Restored result = Backups::restore(file.db(), backup.path, folder(), [&](qint64 done, qint64 total) {
        // Reports up to the one where done equals total belong to the backup made before the
        // restore, and all of them are allowed.
        if (!safetyDone) {
            safetyDone = done == total;
            return true;
        }
        // After that, reports with done at most half of total go on. With total 100, done 50
        // continues and done 51 cancels.
        if (done * 2 <= total)
            return true;
        // copied counts the reports that cancel. Exactly one means no report came after the
        // cancel.
        ++copied;
        return false;
    });
    QCOMPARE(result.outcome.kind, Outcome::Kind::Cancelled);
    QCOMPARE(copied, 1);
    QCOMPARE(result.outcome.message, QStringLiteral("It was cancelled."));
    // The cancel rolled back the copy's transaction, so the connection is not left inside one.
    QVERIFY(!file.db().inTransaction());
    QCOMPARE(everyRow(file), before);
    QCOMPARE(file.value(QStringLiteral("SELECT group_concat(MachineName) FROM Machines")), names);
    // The person added before the restore is still seen by another connection, so the file itself,
    // not just this connection's view, is unchanged.
    QCOMPARE(Other(file.path()).value(QStringLiteral("SELECT count(*) FROM People")), QStringLiteral("1"));
    QCOMPARE(quickCheck(file.path()), QStringLiteral("ok"));
}

void TestInventory::damagedBackupIsRefusedAndNothingChanges_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    // reason is matched with startsWith, so a row only fixes how the message begins, as with "The
    // file is damaged".
    QTest::newRow("text file") << "text"
                               << "It is not an SQLite database.";
    QTest::newRow("empty file") << "empty"
                                << "It is not a Quorvane inventory: it has no table Email.";
    QTest::newRow("cut short") << "truncated"
                               << "The file is damaged";
    QTest::newRow("page overwritten") << "overwritten"
                                      << "The file is damaged";
    QTest::newRow("other database") << "foreign"
                                    << "It is not a Quorvane inventory: it has no table Email.";
    QTest::newRow("table missing") << "missing"
                                   << "It is not a Quorvane inventory: it has no table Software.";
}

void TestInventory::damagedBackupIsRefusedAndNothingChanges()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    init();
    TempDatabase file;
    // 500 rows with 400 hex characters each make a file of about 200 KB. Halving it or overwriting
    // its middle therefore hits real pages, not just the header.
    file.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                             "INSERT INTO Machines (MachineName, Notes) SELECT 'm' || i, hex(randomblob(200)) FROM n"));
    const Backups::Made backup = Backups::make(file.path(), folder(), Backups::Kind::UserMade);
    QVERIFY(backup.outcome.ok());
    {
        QFile bytes(backup.path);
        QVERIFY(bytes.open(QIODevice::ReadWrite));
        if (damage == QLatin1String("text")) {
            bytes.resize(0);
            // 100 copies of a line of text replace every byte, so there is no SQLite header at
            // all.
            bytes.write(QByteArray("These are not the rows you are looking for.\n").repeated(100));
        } else if (damage == QLatin1String("empty")) {
            // An empty file is accepted as a database with no tables, so the refusal names a
            // missing table, not the format.
            bytes.resize(0);
        } else if (damage == QLatin1String("truncated")) {
            bytes.resize(bytes.size() / 2);
        } else if (damage == QLatin1String("overwritten")) {
            bytes.seek(bytes.size() / 2);
            // 4096 bytes of a single repeated value are written over the middle of the file.
            bytes.write(QByteArray(4096, '\x5a'));
        }
    }
    // Both cases replace the backup with a new database at the same path. foreign has only a Notes
    // table. missing has nine further tables, but no Software among them.
    if (damage == QLatin1String("foreign") || damage == QLatin1String("missing")) {
        QFile::remove(backup.path);
        Other other(backup.path);
        other.db.execute(QStringLiteral("CREATE TABLE Notes (ID INTEGER PRIMARY KEY, Text)"));
        if (damage == QLatin1String("missing")) {
            for (const char* table : {"Email", "Logins", "MachineFunctions", "MachineLocations", "MachinePeople",
                                      "Machines", "MachineSoftware", "People", "Resources"})
                other.db.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY)").arg(QLatin1String(table)));
        }
    }
    const QStringList before = everyRow(file);
    const QStringList filesBefore = QDir(folder()).entryList(QDir::Files);

    // read must find the file unreadable and give a reason. restore must then refuse with exactly
    // that reason.
    const Backups::Contents contents = Backups::read(backup.path, true);
    QVERIFY(!contents.readable);
    QVERIFY2(contents.reason.startsWith(reason), qPrintable(contents.reason));
    const Backups::Restored result = Backups::restore(file.db(), backup.path, folder());
    QCOMPARE(result.outcome.kind, Outcome::Kind::Refused);
    QCOMPARE(result.outcome.message, contents.reason);
    // Nothing in the open inventory changed.
    QCOMPARE(everyRow(file), before);
    QCOMPARE(QDir(folder()).entryList(QDir::Files), filesBefore); // not even a backup was made
}

void TestInventory::checkOfASoundInventoryFindsNothing()
{
    TempDatabase file;
    const QString machine = addMachine(file);
    const QString person = addPerson(file);
    // 3 seats with one installation leaves 2, so SeatsAvailable is right.
    const QString product = addSoftware(file, {{"Seats", "3"}, {"SeatsAvailable", "2"}});
    file.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    file.addRow(QStringLiteral("Email"), {{"ID_People", person}});
    // Lab and lab differ only in case and must not be reported as duplicates.
    file.addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    file.addRow(QStringLiteral("MachineLocations"), {{"Location", "lab"}});
    const Check::Report report = Check::run(file.db());
    QVERIFY(report.ran);
    QCOMPARE(report.problems(), 0);
    QCOMPARE(report.lines(), (QStringList{
                                 "SQLite integrity check: ok",
                                 "Link rows whose machine, person or product no longer exists: none",
                                 "Seats available that differ from Seats minus installations: none",
                                 "Products with more installations than seats: none",
                                 "Products whose Seats is not a number: none",
                                 "Duplicate locations and functions: none",
                                 "No problems found.",
                             }));
}

// One of each problem, beside rows that are sound.
static void addProblems(TempDatabase& file)
{
    // Software rows are made in order, so Office, Drift, Blank, Over and Words are products 1 to
    // 5, as the report names them.
    const QString machine = addMachine(file, {{"MachineName", "WS-1"}});
    const QString person = addPerson(file, {{"LastName", "Lovelace"}});
    const QString office = addSoftware(file, {{"Product", "Office"}, {"Seats", "5"}, {"SeatsAvailable", "4"}});
    // Seats " 10 " is read as 10 despite the blanks. Drift has one real installation, so 10 - 1 =
    // 9 differs from 3.
    const QString drifted = addSoftware(file, {{"Product", "Drift"}, {"Seats", " 10 "}, {"SeatsAvailable", "3"}});
    // 2 seats with no installation gives 2, which differs from the empty text.
    const QString blank = addSoftware(file, {{"Product", "Blank"}, {"Seats", "2"}, {"SeatsAvailable", ""}});
    // Two installations of 1 seat give 1 - 2 = -1, so SeatsAvailable matches and Over counts only
    // as over-installed.
    const QString over = addSoftware(file, {{"Product", "Over"}, {"Seats", "1"}, {"SeatsAvailable", "-1"}});
    addSoftware(file, {{"Product", "Words"}, {"Seats", "ten"}, {"SeatsAvailable", "3"}});
    auto install = [&file](const QString& m, const QString& p) {
        file.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", m}, {"ID_Software", p}});
    };
    install(machine, office);
    install(machine, drifted);
    install(machine, over);
    install(machine, over);
    // Machine 99 does not exist, so this row is reported as an orphan and is not counted against
    // Drift's seats.
    install(QStringLiteral("99"), drifted); // machine gone: not an installation, an orphan
    install(machine, QStringLiteral("77")); // product gone
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", "98"}, {"ID_People", person}});
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", "97"}});
    file.addRow(QStringLiteral("Email"), {{"ID_People", person}, {"EmailAddress", "ada@example.org"}});
    file.addRow(QStringLiteral("Email"), {{"ID_People", "96"}, {"EmailAddress", "gone@example.org"}});
    // Lab twice and Web three times are duplicates. Office and Mail, listed once each, are not.
    for (const char* location : {"Lab", "Lab", "Office"})
        file.addRow(QStringLiteral("MachineLocations"), {{"Location", location}});
    for (const char* function : {"Web", "Mail", "Web", "Web"})
        file.addRow(QStringLiteral("MachineFunctions"), {{"Function", function}});
    Q_UNUSED(blank);
}

void TestInventory::checkFindsEachKindOfProblem()
{
    TempDatabase file;
    addProblems(file);
    const Check::Report report = Check::run(file.db());
    QVERIFY(report.ran);
    // 5 orphans, 2 drifted, 1 over-installed, 1 not a number and 2 duplicate entries make 11
    // problems.
    QCOMPARE(report.lines(), (QStringList{
                                 "SQLite integrity check: ok",
                                 "Link rows whose machine, person or product no longer exists:",
                                 "  - MachinePeople row 2: machine 98 does not exist",
                                 "  - MachinePeople row 3: person 97 does not exist",
                                 "  - MachineSoftware row 5: machine 99 does not exist",
                                 "  - MachineSoftware row 6: product 77 does not exist",
                                 "  - Email row 2: person 96 does not exist",
                                 "Seats available that differ from Seats minus installations:",
                                 "  - product 2 \"Drift\": SeatsAvailable is \"3\", Seats minus installations is 9",
                                 "  - product 3 \"Blank\": SeatsAvailable is \"\", Seats minus installations is 2",
                                 "Products with more installations than seats:",
                                 "  - product 4 \"Over\": 2 installations of 1 seat",
                                 "Products whose Seats is not a number:",
                                 "  - product 5 \"Words\": Seats is \"ten\"",
                                 "Duplicate locations and functions:",
                                 "  - the location \"Lab\" is listed 2 times",
                                 "  - the function \"Web\" is listed 3 times",
                                 "11 problems found.",
                             }));
    // Only the 5 orphans and the 2 drifted seat counts are repairable, so 7.
    QCOMPARE(report.repairable(), 7);
}

void TestInventory::repairFixesExactlyTheOrphansAndTheDriftedSeats()
{
    init();
    TempDatabase file;
    addProblems(file);
    QStringList expected = everyRow(file);
    // removeOne returning true confirms that each orphan row is really present before the repair.
    for (const char* gone : {"MachinePeople|2|row", "MachinePeople|3|row", "MachineSoftware|5|row",
                             "MachineSoftware|6|row", "Email|2|row"})
        QVERIFY(expected.removeOne(QLatin1String(gone)));
    // Only SeatsAvailable changes. Seats keeps its blanks as " 10 ".
    expected.replace(expected.indexOf(QStringLiteral("Software|2|'Drift'' 10 ''3'")),
                     QStringLiteral("Software|2|'Drift'' 10 ''9'"));
    expected.replace(expected.indexOf(QStringLiteral("Software|3|'Blank''2'''")),
                     QStringLiteral("Software|3|'Blank''2''2'"));
    const QString before = QDir(folder()).filePath(QStringLiteral("before.sqlite"));
    QVERIFY(QFile::copy(file.path(), before));

    // repair makes an automatic backup into the folder first, then removes the orphans and sets
    // the drifted counts.
    const Check::Repaired result = Check::repair(file.db(), folder());
    QVERIFY2(result.outcome.ok(), qPrintable(result.outcome.message));
    QCOMPARE(result.changes, (QStringList{
                                 "Removed MachinePeople row 2 (machine 98 does not exist)",
                                 "Removed MachinePeople row 3 (person 97 does not exist)",
                                 "Removed MachineSoftware row 5 (machine 99 does not exist)",
                                 "Removed MachineSoftware row 6 (product 77 does not exist)",
                                 "Removed Email row 2 (person 96 does not exist)",
                                 "Set SeatsAvailable of product 2 \"Drift\" from \"3\" to 9",
                                 "Set SeatsAvailable of product 3 \"Blank\" from \"\" to 2",
                             }));
    QCOMPARE(everyRow(file), expected);
    QVERIFY(!file.db().inTransaction());
    // The automatic backup made first holds the inventory as it was.
    QVERIFY(result.backup.endsWith(QLatin1String("-auto.sqlite")));
    // The backup still has the 3 MachinePeople rows, two of them the orphans that were removed.
    QCOMPARE(Other(result.backup).value(QStringLiteral("SELECT count(*) FROM MachinePeople")), QStringLiteral("3"));

    // What repair leaves alone is still reported; a second repair changes nothing.
    const Check::Report after = Check::run(file.db());
    QCOMPARE(after.orphans.size(), 0);
    QCOMPARE(after.drifted.size(), 0);
    QCOMPARE(after.overInstalled.size(), 1);
    QCOMPARE(after.seatsNotANumber.size(), 1);
    QCOMPARE(after.duplicates.size(), 2);
    // 1 over-installed, 1 not a number and 2 duplicate entries make 4 problems, none of them
    // repairable.
    QCOMPARE(after.problems(), 4);
    const Check::Repaired again = Check::repair(file.db(), folder());
    QVERIFY(again.outcome.ok());
    QVERIFY(again.changes.isEmpty());
    // With nothing to change, repair makes no backup either.
    QVERIFY(again.backup.isEmpty());
}

// Seat counts of any length are held to their installations digit for digit, by the licences and by
// the check alike.
void TestInventory::hugeSeatCountsAreCountedExactly()
{
    TempDatabase file;
    const QString machine = addMachine(file);
    // 23 nines is past the range of a 64-bit integer, so exact counting cannot rely on native
    // integers.
    const QString huge = QStringLiteral("99999999999999999999999");
    // 23 nines minus one installation gives 23 digits ending in 8, which equals SeatsAvailable, so
    // Huge is sound.
    addSoftware(file, {{"Product", "Huge"}, {"Seats", huge}, {"SeatsAvailable", "99999999999999999999998"}});
    // A count that lost its last digits to floating point.
    addSoftware(
        file,
        {{"Product", "Lost"}, {"Seats", "100000000000000000000000"}, {"SeatsAvailable", "99999999999999991611392"}});
    // The literal ids 1 and 2 are the two products just added, in that order.
    for (const char* product : {"1", "2"})
        file.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});

    const std::optional<QList<Licences::Product>> products = Licences::products(file.db());
    QVERIFY(products && products->size() == 2);
    // counted is the exact text of Seats minus installations.
    QCOMPARE(products->at(0).counted, QStringLiteral("99999999999999999999998"));
    QCOMPARE(products->at(0).status(), QStringLiteral("OK"));
    // 10^23 - 1 is the 23 nines, which differs from the stored SeatsAvailable, so Lost is Drifted.
    QCOMPARE(products->at(1).counted, huge);
    QCOMPARE(products->at(1).status(), QStringLiteral("Drifted"));

    const Check::Report report = Check::run(file.db());
    QVERIFY(report.ran);
    QCOMPARE(report.problems(), 1);
    QCOMPARE(report.drifted.size(), 1);
    // The check computes the same 23 nines as the licences do, digit for digit.
    QCOMPARE(report.drifted.constFirst().expected, huge);
}

// A product whose seats and free seats hold the same text, installed once: the seat taken, the
// licence mark and the check all read the text as the same number, or all as none.
void TestInventory::seatTextsReadAlikeByMarksArithmeticAndCheck_data()
{
    QTest::addColumn<QString>("seats");
    QTest::addColumn<QString>("counted"); // null when the seats hold no number
    QTest::addColumn<QString>("taken");   // SeatsAvailable after the installation
    const QString none;
    // Leading blanks, a plus sign and leading zeros are skipped, and reading stops at the first
    // character that is not a digit. "12 seats" therefore reads as 12, and 12 less one
    // installation gives 11.
    QTest::newRow("digits") << "12"
                            << "11"
                            << "11";
    QTest::newRow("blanks around") << " 12 "
                                   << "11"
                                   << "11";
    QTest::newRow("a word after") << "12 seats"
                                  << "11"
                                  << "11";
    QTest::newRow("plus and zeros") << "+012"
                                    << "11"
                                    << "11";
    // "1e3" reads as 1, because the exponent is not taken. The seat taken leaves 0.
    QTest::newRow("an exponent") << "1e3"
                                 << "0"
                                 << "0";
    QTest::newRow("huge then words") << "100000000000000000000000 seats"
                                     << "99999999999999999999999"
                                     << "99999999999999999999999";
    // With no number, the seat taken writes -1, while the licence has nothing counted.
    QTest::newRow("a word") << "twelve" << none << "-1";
    QTest::newRow("empty") << "" << none << "-1";
    // Full-width digits are not read as digits, so this text holds no number.
    QTest::newRow("full-width digits") << QStringLiteral("\uFF11\uFF12") << none << "-1";
}

void TestInventory::seatTextsReadAlikeByMarksArithmeticAndCheck()
{
    QFETCH(QString, seats);
    QFETCH(QString, counted);
    QFETCH(QString, taken);
    TempDatabase file;
    const QString machine = addMachine(file);
    const QString product = addSoftware(file, {{"Product", "Office"}, {"Seats", seats}, {"SeatsAvailable", seats}});
    // install runs inside a write transaction opened here and committed after, and its result must
    // be true.
    file.exec(QStringLiteral("BEGIN IMMEDIATE"));
    QVERIFY(Installations::install(file.db(), machine, product));
    file.db().commit();
    QCOMPARE(file.value(QStringLiteral("SELECT SeatsAvailable FROM Software")), taken);

    // The outer optional is present when the query worked, the inner one when the product was
    // found.
    const std::optional<std::optional<Licences::Product>> marked = Licences::product(file.db(), product);
    QVERIFY(marked && *marked);
    QCOMPARE((*marked)->counted.has_value(), !counted.isNull());
    if ((*marked)->counted)
        QCOMPARE(*(*marked)->counted, counted);
    // A product with no counted number has the status "unknown", otherwise "OK", since
    // SeatsAvailable was set by the same arithmetic.
    QCOMPARE((*marked)->status(), counted.isNull() ? QStringLiteral("unknown") : QStringLiteral("OK"));

    const Check::Report report = Check::run(file.db());
    QVERIFY(report.ran);
    QCOMPARE(report.seatsNotANumber.size(), counted.isNull() ? 1 : 0);
    // A text that holds no number is reported only as not a number, never as drifted as well.
    QVERIFY(report.drifted.isEmpty());
    QCOMPARE(report.problems(), counted.isNull() ? 1 : 0);
}

// Builds main for this test class on a QCoreApplication. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QUORVANE_CORE_TEST_MAIN(TestInventory, QCoreApplication)
#include "tst_inventory.moc"
