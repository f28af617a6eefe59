#include "store/SqlitePageCopy.h"

#include "store/Backend.h"
#include "store/Database.h"
#include "store/StreamingFiles.h"

#include <QFile>

#include <sqlite3.h>

#include <memory>

namespace SqlitePageCopy {

namespace {

struct Closer
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// Pages copied between two progress reports: a few megabytes, so that the window stays responsive
// without the copy paying much for it.
constexpr int pagesPerStep = 1024;

// As long as the store waits for other writers: a copy waits for a commit in progress to end.
constexpr int busyTimeoutMs = 30000;

Connection openFile(const QString& path, int flags, QString* error, const char* vfs = nullptr)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, vfs);
    Connection db(raw);
    if (rc != SQLITE_OK) {
        *error = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc));
        return nullptr;
    }
    sqlite3_busy_timeout(raw, busyTimeoutMs);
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

} // namespace

QString copyFile(const QString& source, const QString& destination, const Progress& progress)
{
    // The inventory is read from start to end and the copy written so into a file nobody else has
    // open, in large pieces; a journal would only double the writing. A file in WAL mode, which
    // Quorvane never makes, is copied page by page through SQLite's own layer.
    const char* streaming =
        StreamingFiles::isWal(QFile::encodeName(source).constData()) ? nullptr : StreamingFiles::vfsName();
    QString error;
    Connection from = openFile(source, SQLITE_OPEN_READONLY, &error, streaming);
    Connection to = from ? openFile(destination, SQLITE_OPEN_READWRITE, &error, streaming) : nullptr;
    if (!to)
        return error;
    sqlite3_exec(to.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (!copy(to.get(), from.get(), progress, &error))
        return error;
    return {};
}

QString copyInto(Database& destination, const QString& source, const Progress& progress)
{
    sqlite3* target = destination.backend() ? destination.backend()->sqliteHandle() : nullptr;
    if (!target)
        return QStringLiteral("The inventory is not an open file.");
    QString error;
    Connection from = openFile(source, SQLITE_OPEN_READONLY, &error);
    if (!from || !copy(target, from.get(), progress, &error))
        return error;
    return {};
}

} // namespace SqlitePageCopy
