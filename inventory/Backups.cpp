#include "inventory/Backups.h"

#include "inventory/Copy.h"
#include "inventory/DataFolders.h"
#include "inventory/History.h"
#include "inventory/InventoryFile.h"
#include "store/Database.h"
#include "store/Location.h"
#include "store/ResultSet.h"
#include "store/SqlitePageCopy.h"
#include "store/Transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace Backups {

namespace {

const QString timeFormat = QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'");

QString kindWord(Kind kind)
{
    return kind == Kind::Automatic ? QStringLiteral("auto") : QStringLiteral("user");
}

// The words a backup's ".reason" file holds.
const std::pair<Reason, const char*> reasonWords[] = {{Reason::Daily, "daily"},
                                                      {Reason::Import, "import"},
                                                      {Reason::Repair, "repair"},
                                                      {Reason::Restore, "restore"},
                                                      {Reason::HistoryPrune, "history-prune"},
                                                      {Reason::Protection, "protection"}};

QString reasonFile(const QString& backupPath)
{
    return backupPath + QStringLiteral(".reason");
}

// Written once the backup is complete. The reason only explains the backup: without it the backup is
// just as good, so a failure to write it is no failure of the backup.
void keepReason(const QString& backupPath, Reason reason)
{
    for (const auto& [known, word] : reasonWords) {
        if (known != reason)
            continue;
        QFile file(reasonFile(backupPath));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray(word) + '\n');
    }
}

Reason readReason(const QString& backupPath)
{
    QFile file(reasonFile(backupPath));
    if (!file.open(QIODevice::ReadOnly))
        return Reason::Unknown;
    const QByteArray word = file.read(64).trimmed();
    for (const auto& [known, text] : reasonWords) {
        if (word == text)
            return known;
    }
    return Reason::Unknown;
}

// The part of a backup's name that says which inventory it belongs to.
QString prefixFor(const QString& inventoryPath)
{
    if (!Location::isFilePath(inventoryPath)) {
        // A server inventory is known by its database's name, and told apart from others of that name by
        // its URL, without the password, which may change or be left to libpq's files.
        QString name = Location::databaseName(inventoryPath);
        static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._]"));
        name.replace(unsafe, QStringLiteral("_"));
        const QByteArray digest =
            QCryptographicHash::hash(Location::withoutPassword(inventoryPath).toUtf8(), QCryptographicHash::Sha256)
                .toHex();
        return name + QLatin1Char('-') + QString::fromLatin1(digest.left(8)) + QLatin1Char('-');
    }
    const QFileInfo file(inventoryPath);
    const QString canonical = file.canonicalFilePath();
    const QString full = canonical.isEmpty() ? file.absoluteFilePath() : canonical;
    const QByteArray digest = QCryptographicHash::hash(full.toUtf8(), QCryptographicHash::Sha256).toHex();
    return file.completeBaseName() + QLatin1Char('-') + QString::fromLatin1(digest.left(8)) + QLatin1Char('-');
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool syncToDisk(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = systemError(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// Why SQLite cannot read a file, in words for the user.
QString unreadable(const Database& db)
{
    if (db.errorCode() == StoreError::NotADatabase)
        return QStringLiteral("It is not an SQLite database.");
    return QStringLiteral("The file is damaged: %1").arg(db.errorMessage());
}

qint64 countRows(Database& db, const QString& sql, QString* error)
{
    auto rows = db.select(sql);
    if (!rows || rows->eof()) {
        *error = db.errorMessage();
        return -1;
    }
    return rows->fieldAt(1).toLongLong();
}

// A backup being written is a ".part" file locked by the program writing it. One that nobody holds
// and that has not been touched for a while was left by a backup that was killed: it goes.
void removeStaleParts(const QString& folder)
{
    const QDateTime aWhileAgo = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList parts =
        QDir(folder).entryInfoList({QStringLiteral("*.sqlite.part")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& part : parts) {
        if (part.lastModified().toUTC() > aWhileAgo)
            continue;
        const QByteArray name = QFile::encodeName(part.absoluteFilePath());
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(name.constData());
        ::close(fd);
    }
}

// Closes the descriptor that holds a backup's ".part" file locked, once SQLite is done with the file.
struct PartLock
{
    int fd = -1;
    ~PartLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// `progress` as it is, noting in `stopped` whether it stopped the work, so that a cancel is told from a failure.
Progress watching(const Progress& progress, bool& stopped)
{
    return [&progress, &stopped](qint64 done, qint64 total) {
        if (progress && !progress(done, total))
            stopped = true;
        return !stopped;
    };
}

// Writes the Restored entry into the staged copy of a backup, which nobody else has open. Empty
// text when done; else why not.
QString noteRestore(const QString& stagedPath, const QString& backupName)
{
    Database staged;
    staged.setFile(stagedPath);
    if (!staged.createOrOpen())
        return staged.errorMessage();
    Transaction transaction(staged, Transaction::Kind::Write);
    History::Entry entry;
    entry.action = History::Action::Restored;
    entry.name = backupName;
    entry.batch = History::newBatch();
    if (!transaction.begun() || !History::record(staged, entry) || !transaction.commit())
        return QStringLiteral("The restore cannot be noted in the history: %1").arg(staged.errorMessage());
    return {};
}

} // namespace

QString fileNameFor(const QString& inventoryPath, const QDateTime& madeUtc, Kind kind)
{
    return prefixFor(inventoryPath) + madeUtc.toUTC().toString(timeFormat) + QLatin1Char('-') + kindWord(kind) +
           QStringLiteral(".sqlite");
}

QList<Backup> list(const QString& inventoryPath, const QString& folder)
{
    static const QRegularExpression tail(QStringLiteral("^(\\d{8}T\\d{9}Z)-(auto|user)\\.sqlite$"));
    const QString prefix = prefixFor(inventoryPath);
    QList<Backup> backups;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (!name.startsWith(prefix))
            continue;
        const QRegularExpressionMatch match = tail.match(name.mid(prefix.size()));
        if (!match.hasMatch())
            continue;
        QDateTime made = QDateTime::fromString(match.captured(1), timeFormat);
        made.setTimeZone(QTimeZone::utc());
        const Kind kind = match.captured(2) == QLatin1String("auto") ? Kind::Automatic : Kind::UserMade;
        const QString path = file.absoluteFilePath();
        backups.append({path, made, kind, file.size(), kind == Kind::Automatic ? readReason(path) : Reason::Unknown});
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) { return a.made > b.made; });
    return backups;
}

namespace {

Made makeBackup(const QString& inventoryPath, const QString& folder, Kind kind, Reason reason, const Progress& progress,
                bool prune)
{
    Made made;
    const bool pageBackup = Database::abilitiesOf(inventoryPath).pageBackup;
    if (Location::isFilePath(inventoryPath) && !QFileInfo(inventoryPath).isFile()) {
        made.outcome = Outcome::refused(QStringLiteral("There is no inventory file %1.").arg(inventoryPath));
        return made;
    }
    if (!DataFolders::makePrivate(folder)) {
        made.outcome = Outcome::failed(QStringLiteral("The folder %1 cannot be made.").arg(folder));
        return made;
    }
    removeStaleParts(folder);
    // Two backups in the same millisecond get names a millisecond apart.
    QDateTime madeAt = QDateTime::currentDateTimeUtc();
    QString path;
    for (;; madeAt = madeAt.addMSecs(1)) {
        path = QDir(folder).filePath(fileNameFor(inventoryPath, madeAt, kind));
        if (!QFileInfo::exists(path) && !QFileInfo::exists(path + QStringLiteral(".part")))
            break;
    }
    // Written under a name no listing takes for a backup, and renamed once complete, so that a
    // failure halfway never leaves something that looks like a backup.
    const QString part = path + QStringLiteral(".part");
    // Held open and locked until the end (after every SQLite connection to it is closed, since closing
    // a descriptor drops the process's locks on the file), so that no other backup takes it for stale.
    PartLock held;
    held.fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (held.fd < 0) {
        made.outcome =
            Outcome::failed(QStringLiteral("The folder %1 cannot be written: %2").arg(folder, systemError(errno)));
        return made;
    }
    ::flock(held.fd, LOCK_EX);

    QString error;
    bool ok = false;
    bool stopped = false;
    const Progress watched = watching(progress, stopped);
    if (pageBackup) {
        error = SqlitePageCopy::copyFile(inventoryPath, part, watched);
        ok = error.isEmpty();
    } else {
        // A server's inventory has no file to copy page by page: its rows are copied into a new file.
        Database source;
        error = InventoryFile::open(source, inventoryPath);
        if (error.isEmpty()) {
            // The backup holds the inventory as it is: the copy adds no entry of its own to its history.
            const Copy::Copied copied = Copy::copyInventory(source, part, watched, {}, false);
            ok = copied.outcome.ok();
            error = copied.outcome.message;
        }
    }
    if (ok)
        ok = syncToDisk(part, &error);
    if (ok && !QFile::rename(part, path)) {
        error = QStringLiteral("The backup cannot be renamed to %1.").arg(path);
        ok = false;
    }
    if (!ok) {
        QFile::remove(part);
        made.outcome = stopped ? Outcome::cancelled(error) : Outcome::failed(error);
        return made;
    }
    made.path = path;
    keepReason(path, reason);
    if (kind == Kind::Automatic && prune)
        Backups::prune(inventoryPath, folder);
    return made;
}

} // namespace

Made make(const QString& inventoryPath, const QString& folder, Kind kind, const Progress& progress, bool prune)
{
    return makeBackup(inventoryPath, folder, kind, Reason::Unknown, progress, prune);
}

Made makeAutomatic(const QString& inventoryPath, const QString& folder, Reason reason, const Progress& progress,
                   bool prune)
{
    return makeBackup(inventoryPath, folder, Kind::Automatic, reason, progress, prune);
}

Made makeIfDue(const QString& inventoryPath, const QString& folder, const QDateTime& nowUtc, const Progress& progress)
{
    const QList<Backup> backups = list(inventoryPath, folder);
    const QDateTime dayAgo = nowUtc.addSecs(-24 * 60 * 60);
    for (const Backup& backup : backups) {
        if (backup.made > dayAgo && backup.made <= nowUtc.addSecs(60))
            return {};
    }
    return makeAutomatic(inventoryPath, folder, Reason::Daily, progress);
}

QStringList prune(const QString& inventoryPath, const QString& folder, int keep)
{
    QStringList removed;
    int kept = 0;
    for (const Backup& backup : list(inventoryPath, folder)) {
        if (backup.kind != Kind::Automatic)
            continue;
        if (kept < keep) {
            ++kept;
            continue;
        }
        if (QFile::remove(backup.path)) {
            QFile::remove(reasonFile(backup.path));
            removed.append(backup.path);
        }
    }
    return removed;
}

Contents read(const QString& backupPath, bool thorough)
{
    Contents contents;
    if (!QFileInfo(backupPath).isFile()) {
        contents.reason = QStringLiteral("There is no file %1.").arg(backupPath);
        return contents;
    }
    Database db;
    db.setFile(backupPath);
    if (!db.openToRead()) {
        contents.reason = db.errorMessage();
        return contents;
    }
    if (thorough) {
        const QStringList findings = db.quickCheck();
        if (findings.isEmpty()) {
            contents.reason = unreadable(db);
            return contents;
        }
        if (findings.constFirst() != QLatin1String("ok")) {
            contents.reason = QStringLiteral("The file is damaged: %1").arg(findings.constFirst());
            return contents;
        }
    }
    // The names of the tables, read the way any select reads them, tell a file that is no database.
    QSet<QString> present;
    const QStringList tables = db.tableNames();
    if (db.error()) {
        contents.reason = unreadable(db);
        return contents;
    }
    for (const QString& table : tables)
        present.insert(table.toLower());
    for (const QString& table : InventoryFile::tableNames()) {
        if (!present.contains(table.toLower())) {
            contents.reason = QStringLiteral("It is not a Quorvane inventory: it has no table %1.").arg(table);
            return contents;
        }
    }
    QString error;
    contents.machines = countRows(db, QStringLiteral("SELECT count(*) FROM Machines"), &error);
    contents.people = countRows(db, QStringLiteral("SELECT count(*) FROM People"), &error);
    contents.products = countRows(db, QStringLiteral("SELECT count(*) FROM Software"), &error);
    if (contents.machines < 0 || contents.people < 0 || contents.products < 0) {
        contents.reason = error;
        return contents;
    }
    contents.readable = true;
    return contents;
}

Restored restore(Database& db, const QString& backupPath, const QString& folder, const Progress& progress)
{
    Restored restored;
    if (!db.isOpen()) {
        restored.outcome = Outcome::refused(QStringLiteral("No inventory is open."));
        return restored;
    }
    if (db.inTransaction()) {
        restored.outcome = Outcome::refused(QStringLiteral("The inventory is in the middle of a change."));
        return restored;
    }
    // A backup's pages are copied into the inventory's own; a server inventory keeps no pages here.
    if (!db.abilities().restore) {
        restored.outcome =
            Outcome::refused(QStringLiteral("A backup cannot be restored into a server inventory. Copy it into an "
                                            "empty server database instead (quorvane copy BACKUP URL)."));
        return restored;
    }
    const Contents contents = read(backupPath, true);
    if (!contents.readable) {
        restored.outcome = Outcome::refused(contents.reason);
        return restored;
    }
    // The backup being restored may be the oldest automatic one: nothing is removed before the copy.
    const Made safety = makeAutomatic(db.file(), folder, Reason::Restore, progress, false);
    if (!safety.outcome) {
        restored.outcome =
            Outcome{safety.outcome.kind,
                    QStringLiteral("The inventory could not be backed up first: %1").arg(safety.outcome.message),
                    {},
                    safety.outcome.code};
        return restored;
    }
    restored.safetyBackup = safety.path;
    bool stopped = false;
    const Progress watched = watching(progress, stopped);
    // The restore is noted in the restored inventory's history. The page copy replaces everything the
    // inventory holds, so the entry is written into a copy of the backup first, and that copy goes
    // into the inventory in one step: the content and its entry land together or not at all. The
    // copy is reported as the first half of the work, the inventory's own change as the second.
    QString error;
    {
        QTemporaryFile staged(QDir(folder).filePath(QStringLiteral("restoring-XXXXXX.sqlite.part")));
        if (!staged.open()) {
            restored.outcome = Outcome::failed(
                QStringLiteral("The folder %1 cannot be written: %2").arg(folder, staged.errorString()));
            return restored;
        }
        // Held locked like a backup being written, so that no other backup takes it for stale.
        ::flock(staged.handle(), LOCK_EX);
        const QString stagedPath = staged.fileName();
        error = SqlitePageCopy::copyFile(backupPath, stagedPath, [&watched](qint64 done, qint64 total) {
            return done == 1 && total == 1 ? true : watched(done, 2 * total);
        });
        if (error.isEmpty())
            error = noteRestore(stagedPath, QFileInfo(backupPath).fileName());
        if (error.isEmpty()) {
            error = SqlitePageCopy::copyInto(db, stagedPath, [&watched](qint64 done, qint64 total) {
                return done == 1 && total == 1 ? watched(1, 1) : watched(total + done, 2 * total);
            });
            if (!error.isEmpty() && !stopped) {
                restored.outcome = Outcome::failed(error, db.errorCode());
                return restored;
            }
        }
    }
    if (!error.isEmpty()) {
        restored.outcome = stopped ? Outcome::cancelled(error) : Outcome::failed(error);
        return restored;
    }
    prune(db.file(), folder);
    return restored;
}

} // namespace Backups
