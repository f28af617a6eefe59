#include "inventory/Backups.h"

#include "inventory/Copy.h"
#include "inventory/DataFolders.h"
#include "inventory/InventoryFile.h"
#include "inventory/StreamingFiles.h"
#include "store/Database.h"
#include "store/Location.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace Backups {

namespace {

struct Closer
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// Pages copied between two progress reports: a few megabytes, so that the window stays responsive
// without the copy paying much for it.
constexpr int pagesPerStep = 1024;

const QString timeFormat = QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'");

QString kindWord(Kind kind)
{
    return kind == Kind::Automatic ? QStringLiteral("auto") : QStringLiteral("user");
}

// The part of a backup's name that says which inventory it belongs to.
QString prefixFor(const QString& inventoryPath)
{
    if (Database::isServerLocation(inventoryPath)) {
        // A server inventory is known by its database's name, and told apart from others of that name by
        // its URL, without the password, which may change or be left to libpq's files.
        QString name = Database::serverDatabaseName(inventoryPath);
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

Connection openFile(const QString& path, int flags, QString* error, const char* vfs = nullptr)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, vfs);
    Connection db(raw);
    if (rc != SQLITE_OK) {
        *error = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc));
        return nullptr;
    }
    // As long as the store waits for other writers: a backup waits for a commit in progress to end.
    sqlite3_busy_timeout(raw, 30000);
    return db;
}

// Copies the whole of `source` into `destination` in chunks, reporting between them. Until the last
// chunk is in, the destination's change is one open transaction: a failure or a stop rolls it back.
bool copy(sqlite3* destination, sqlite3* source, const Progress& progress, QString* error)
{
    // The source is read under one read lock from the first page to the last. Without it SQLite's backup
    // starts again whenever another program commits between two chunks, and never ends while someone
    // writes every few milliseconds; with it, writers wait for the copy (within their own time-out).
    if (sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(source));
        sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    struct EndRead
    {
        sqlite3* db;
        ~EndRead() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    } endRead{source};
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) {
        *error = QString::fromUtf8(sqlite3_errmsg(destination));
        return false;
    }
    int rc = SQLITE_OK;
    int waits = 0;
    bool stopped = false;
    for (;;) {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // Another program is committing; the busy timeout has waited for it already, so give it a
            // few more chances, but not for ever.
            if (++waits > 5)
                break;
            sqlite3_sleep(20);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        waits = 0;
        const int total = sqlite3_backup_pagecount(backup);
        if (progress && !progress(total - sqlite3_backup_remaining(backup), total)) {
            stopped = true;
            break;
        }
    }
    const int finished = sqlite3_backup_finish(backup);
    if (stopped) {
        *error = QStringLiteral("It was cancelled.");
        return false;
    }
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    if (finished != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(destination));
        return false;
    }
    if (progress)
        progress(1, 1);
    return true;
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
QString unreadable(sqlite3* db, int rc)
{
    if (rc == SQLITE_NOTADB)
        return QStringLiteral("It is not an SQLite database.");
    return QStringLiteral("The file is damaged: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
}

qint64 countRows(sqlite3* db, const char* sql, QString* error)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return -1;
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    if (sqlite3_step(raw) != SQLITE_ROW) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return -1;
    }
    return sqlite3_column_int64(raw, 0);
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
        backups.append({file.absoluteFilePath(), made, kind, file.size()});
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) { return a.made > b.made; });
    return backups;
}

Outcome make(const QString& inventoryPath, const QString& folder, Kind kind, const Progress& progress, bool prune)
{
    Outcome outcome;
    const bool server = Database::isServerLocation(inventoryPath);
    if (!server && !QFileInfo(inventoryPath).isFile()) {
        outcome.error = QStringLiteral("There is no inventory file %1.").arg(inventoryPath);
        return outcome;
    }
    if (!DataFolders::makePrivate(folder)) {
        outcome.error = QStringLiteral("The folder %1 cannot be made.").arg(folder);
        return outcome;
    }
    removeStaleParts(folder);
    // Two backups in the same millisecond get names a millisecond apart.
    QDateTime made = QDateTime::currentDateTimeUtc();
    QString path;
    for (;; made = made.addMSecs(1)) {
        path = QDir(folder).filePath(fileNameFor(inventoryPath, made, kind));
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
        outcome.error = QStringLiteral("The folder %1 cannot be written: %2").arg(folder, systemError(errno));
        return outcome;
    }
    ::flock(held.fd, LOCK_EX);

    QString error;
    bool ok = false;
    if (server) {
        // A server's inventory has no file to copy page by page: its rows are copied into a new file.
        Database source;
        error = InventoryFile::open(source, inventoryPath);
        if (error.isEmpty()) {
            const Copy::Result copied = Copy::copyInventory(source, part, progress);
            ok = copied.ok;
            error = copied.error;
        }
    } else {
        // The inventory is read from start to end and the copy written so into a file nobody else has
        // open, in large pieces; a journal would only double the writing. A file in WAL mode, which
        // Quorvane never makes, is copied page by page through SQLite's own layer.
        const char* streaming =
            StreamingFiles::isWal(QFile::encodeName(inventoryPath).constData()) ? nullptr : StreamingFiles::vfsName();
        Connection source = openFile(inventoryPath, SQLITE_OPEN_READONLY, &error, streaming);
        Connection destination = source ? openFile(part, SQLITE_OPEN_READWRITE, &error, streaming) : nullptr;
        if (destination) {
            sqlite3_exec(destination.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                         nullptr);
            ok = copy(destination.get(), source.get(), progress, &error);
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
        outcome.error = error;
        return outcome;
    }
    outcome.ok = true;
    outcome.path = path;
    if (kind == Kind::Automatic && prune)
        Backups::prune(inventoryPath, folder);
    return outcome;
}

Outcome makeIfDue(const QString& inventoryPath, const QString& folder, const QDateTime& nowUtc,
                  const Progress& progress)
{
    const QList<Backup> backups = list(inventoryPath, folder);
    const QDateTime dayAgo = nowUtc.addSecs(-24 * 60 * 60);
    for (const Backup& backup : backups) {
        if (backup.made > dayAgo && backup.made <= nowUtc.addSecs(60))
            return {true, {}, {}};
    }
    return make(inventoryPath, folder, Kind::Automatic, progress);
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
        if (QFile::remove(backup.path))
            removed.append(backup.path);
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
    QString error;
    Connection db = openFile(backupPath, SQLITE_OPEN_READONLY, &error);
    if (!db) {
        contents.reason = error;
        return contents;
    }
    if (thorough) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &raw, nullptr);
        if (rc != SQLITE_OK) {
            contents.reason = unreadable(db.get(), rc);
            return contents;
        }
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
        rc = sqlite3_step(raw);
        if (rc != SQLITE_ROW) {
            contents.reason = unreadable(db.get(), rc);
            return contents;
        }
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        if (!first || std::strcmp(first, "ok") != 0) {
            contents.reason = QStringLiteral("The file is damaged: %1").arg(QString::fromUtf8(first ? first : ""));
            return contents;
        }
    }
    // The names of the tables, read the way any select reads them, tell a file that is no database.
    QSet<QString> present;
    {
        sqlite3_stmt* raw = nullptr;
        const int prepared =
            sqlite3_prepare_v2(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &raw, nullptr);
        if (prepared != SQLITE_OK) {
            contents.reason = unreadable(db.get(), prepared);
            return contents;
        }
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
            present.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0))).toLower());
        if (rc != SQLITE_DONE) {
            contents.reason = unreadable(db.get(), rc);
            return contents;
        }
    }
    for (const QString& table : InventoryFile::tableNames()) {
        if (!present.contains(table.toLower())) {
            contents.reason = QStringLiteral("It is not a Quorvane inventory: it has no table %1.").arg(table);
            return contents;
        }
    }
    contents.machines = countRows(db.get(), "SELECT count(*) FROM Machines", &error);
    contents.people = countRows(db.get(), "SELECT count(*) FROM People", &error);
    contents.products = countRows(db.get(), "SELECT count(*) FROM Software", &error);
    if (contents.machines < 0 || contents.people < 0 || contents.products < 0) {
        contents.reason = error;
        return contents;
    }
    contents.readable = true;
    return contents;
}

RestoreOutcome restore(Database& db, const QString& backupPath, const QString& folder, const Progress& progress)
{
    RestoreOutcome outcome;
    if (!db.isOpen()) {
        outcome.error = QStringLiteral("No inventory is open.");
        return outcome;
    }
    if (db.inTransaction()) {
        outcome.error = QStringLiteral("The inventory is in the middle of a change.");
        return outcome;
    }
    // SQLite's backup copies pages into a file's connection; a server inventory has none.
    if (!db.handle()) {
        outcome.error = QStringLiteral("A backup cannot be restored into a server inventory. Copy it into an empty "
                                       "server database instead (quorvane copy BACKUP URL).");
        return outcome;
    }
    const Contents contents = read(backupPath, true);
    if (!contents.readable) {
        outcome.error = contents.reason;
        return outcome;
    }
    // The backup being restored may be the oldest automatic one: nothing is removed before the copy.
    const Outcome safety = make(db.file(), folder, Kind::Automatic, progress, false);
    if (!safety.ok) {
        outcome.error = QStringLiteral("The inventory could not be backed up first: %1").arg(safety.error);
        return outcome;
    }
    outcome.safetyBackup = safety.path;
    QString error;
    Connection source = openFile(backupPath, SQLITE_OPEN_READONLY, &error);
    if (!source || !copy(db.handle(), source.get(), progress, &error)) {
        outcome.error = error;
        return outcome;
    }
    prune(db.file(), folder);
    outcome.ok = true;
    return outcome;
}

} // namespace Backups
