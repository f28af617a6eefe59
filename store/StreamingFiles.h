#pragma once

// An SQLite file system layer for a database read or written from start to end, as a backup reads
// its inventory and writes its copy. SQLite reads and writes a database a page at a time; through
// this layer, a database opened read-only is read ahead in large pieces, and the writes to a
// database opened for writing that follow one another in the file are gathered and handed to the
// disk in large pieces, so that copying a big inventory costs little more than copying its bytes.
// Journals and temporary files go to the default layer unchanged.
namespace StreamingFiles {

// The name to give sqlite3_open_v2 as its file system layer. Registered on first use; never the
// default, so only connections that ask for it by name use it. Such a connection cannot use WAL:
// open a database whose file is in WAL mode through the default layer.
const char* vfsName();

// Whether the database file at `path` is in WAL mode, read from its header.
bool isWal(const char* path);

} // namespace StreamingFiles
