#include "store/StreamingFiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace StreamingFiles {

namespace {

// SQLite's own Unix layer writes at most 128 KiB in one call, so a piece stays below that.
constexpr int pieceSize = 64 * 1024;

struct File
{
    sqlite3_file base;   // what SQLite sees: its methods are ours
    sqlite3_file* inner; // the default layer's file, kept just after this struct

    // Reading ahead (a database opened read-only): the piece last read and where it came from. It is
    // dropped whenever the file's lock is given up, since another program may change the file then.
    unsigned char* ahead;
    sqlite3_int64 aheadAt;
    int aheadSize;

    // Gathering writes (a database opened for writing): bytes written but not yet handed on.
    unsigned char* pending;
    sqlite3_int64 pendingAt;
    int pendingSize;
    int failed; // the first error in handing bytes on; everything after it fails the same way
};

sqlite3_vfs* innerVfs = nullptr;
sqlite3_vfs streamingVfs;
sqlite3_io_methods methods;

File* asFile(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file);
}

sqlite3_file* inner(sqlite3_file* file)
{
    return asFile(file)->inner;
}

// Hands the gathered bytes on. Called before anything that reads, sizes, syncs, unlocks or closes the
// file, so that the file is never seen without what was written to it.
int flush(File* file)
{
    if (file->failed != SQLITE_OK || file->pendingSize == 0)
        return file->failed;
    file->failed = file->inner->pMethods->xWrite(file->inner, file->pending, file->pendingSize, file->pendingAt);
    file->pendingSize = 0;
    return file->failed;
}

int fileClose(sqlite3_file* f)
{
    File* file = asFile(f);
    const int flushed = flush(file);
    const int closed = file->inner->pMethods->xClose(file->inner);
    sqlite3_free(file->pending);
    sqlite3_free(file->ahead);
    file->pending = nullptr;
    file->ahead = nullptr;
    return flushed != SQLITE_OK ? flushed : closed;
}

// Reads from the piece read ahead, reading the next piece when the bytes asked for are not in it.
// Only whole reads within the file come from a piece; anything else goes to the file as asked.
int readAhead(File* file, void* buffer, int amount, sqlite3_int64 offset)
{
    if (offset >= file->aheadAt && offset + amount <= file->aheadAt + file->aheadSize) {
        std::memcpy(buffer, file->ahead + (offset - file->aheadAt), static_cast<size_t>(amount));
        return SQLITE_OK;
    }
    file->aheadSize = 0;
    sqlite3_int64 size = 0;
    if (const int rc = file->inner->pMethods->xFileSize(file->inner, &size); rc != SQLITE_OK)
        return rc;
    if (amount > pieceSize || offset + amount > size)
        return file->inner->pMethods->xRead(file->inner, buffer, amount, offset);
    const int piece = static_cast<int>(std::min<sqlite3_int64>(pieceSize, size - offset));
    if (const int rc = file->inner->pMethods->xRead(file->inner, file->ahead, piece, offset); rc != SQLITE_OK)
        return rc;
    file->aheadAt = offset;
    file->aheadSize = piece;
    std::memcpy(buffer, file->ahead, static_cast<size_t>(amount));
    return SQLITE_OK;
}

int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    File* file = asFile(f);
    if (file->ahead)
        return readAhead(file, buffer, amount, offset);
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    return file->inner->pMethods->xRead(file->inner, buffer, amount, offset);
}

int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    File* file = asFile(f);
    file->aheadSize = 0;
    if (!file->pending)
        return file->inner->pMethods->xWrite(file->inner, buffer, amount, offset);
    if (file->failed != SQLITE_OK)
        return file->failed;
    const bool follows = file->pendingSize > 0 && offset == file->pendingAt + file->pendingSize;
    if (follows && file->pendingSize + amount <= pieceSize) {
        std::memcpy(file->pending + file->pendingSize, buffer, static_cast<size_t>(amount));
        file->pendingSize += amount;
        return SQLITE_OK;
    }
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    if (amount > pieceSize)
        return file->inner->pMethods->xWrite(file->inner, buffer, amount, offset);
    std::memcpy(file->pending, buffer, static_cast<size_t>(amount));
    file->pendingAt = offset;
    file->pendingSize = amount;
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    asFile(f)->aheadSize = 0;
    if (const int rc = flush(asFile(f)); rc != SQLITE_OK)
        return rc;
    return inner(f)->pMethods->xTruncate(inner(f), size);
}

int fileSync(sqlite3_file* f, int flags)
{
    if (const int rc = flush(asFile(f)); rc != SQLITE_OK)
        return rc;
    return inner(f)->pMethods->xSync(inner(f), flags);
}

int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    if (const int rc = flush(asFile(f)); rc != SQLITE_OK)
        return rc;
    return inner(f)->pMethods->xFileSize(inner(f), size);
}

int fileLock(sqlite3_file* f, int level)
{
    return inner(f)->pMethods->xLock(inner(f), level);
}

int fileUnlock(sqlite3_file* f, int level)
{
    File* file = asFile(f);
    if (level == SQLITE_LOCK_NONE)
        file->aheadSize = 0;
    if (const int rc = flush(file); rc != SQLITE_OK)
        return rc;
    return file->inner->pMethods->xUnlock(file->inner, level);
}

int fileCheckReservedLock(sqlite3_file* f, int* reserved)
{
    return inner(f)->pMethods->xCheckReservedLock(inner(f), reserved);
}

int fileControl(sqlite3_file* f, int op, void* argument)
{
    if (const int rc = flush(asFile(f)); rc != SQLITE_OK)
        return rc;
    return inner(f)->pMethods->xFileControl(inner(f), op, argument);
}

int fileSectorSize(sqlite3_file* f)
{
    return inner(f)->pMethods->xSectorSize(inner(f));
}

int fileDeviceCharacteristics(sqlite3_file* f)
{
    return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = asFile(f);
    std::memset(file, 0, sizeof(File));
    file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = innerVfs->xOpen(innerVfs, name, file->inner, flags, outFlags);
    if (rc != SQLITE_OK) {
        // SQLite calls xClose only when pMethods is set; the inner layer has cleaned up after itself.
        f->pMethods = nullptr;
        return rc;
    }
    // Only the database itself is read or written from start to end.
    if (flags & SQLITE_OPEN_MAIN_DB) {
        unsigned char*& buffer = (flags & SQLITE_OPEN_READONLY) ? file->ahead : file->pending;
        buffer = static_cast<unsigned char*>(sqlite3_malloc(pieceSize));
    }
    f->pMethods = &methods;
    return SQLITE_OK;
}

void registerOnce()
{
    innerVfs = sqlite3_vfs_find(nullptr);
    streamingVfs = *innerVfs;
    streamingVfs.zName = "quorvane-streaming";
    streamingVfs.szOsFile = static_cast<int>(sizeof(File)) + innerVfs->szOsFile;
    streamingVfs.xOpen = open;
    streamingVfs.pNext = nullptr;
    streamingVfs.pAppData = nullptr;

    // Version 1: no shared memory and no memory mapping, so such a file never uses WAL (whose readers
    // keep their lock while another program writes) nor maps its pages, and every byte goes through
    // xRead and xWrite.
    methods = {};
    methods.iVersion = 1;
    methods.xClose = fileClose;
    methods.xRead = fileRead;
    methods.xWrite = fileWrite;
    methods.xTruncate = fileTruncate;
    methods.xSync = fileSync;
    methods.xFileSize = fileSize;
    methods.xLock = fileLock;
    methods.xUnlock = fileUnlock;
    methods.xCheckReservedLock = fileCheckReservedLock;
    methods.xFileControl = fileControl;
    methods.xSectorSize = fileSectorSize;
    methods.xDeviceCharacteristics = fileDeviceCharacteristics;
    sqlite3_vfs_register(&streamingVfs, 0);
}

} // namespace

const char* vfsName()
{
    static std::once_flag once;
    std::call_once(once, registerOnce);
    return streamingVfs.zName;
}

bool isWal(const char* path)
{
    // Bytes 18 and 19 of the header are the versions to write and read the file with: 2 is WAL.
    unsigned char header[20] = {};
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    const size_t read = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    return read == sizeof header && (header[18] == 2 || header[19] == 2);
}

} // namespace StreamingFiles
