#pragma once

// An SQLite file system layer for writing a new database file from start to end, as a backup does.
// SQLite writes a database a page at a time; through this layer, writes that follow one another in
// the file are gathered and handed to the disk in large pieces, so that copying a big inventory costs
// little more than copying its bytes. Everything else goes to the default layer unchanged.
namespace MergedWrites {

// The name to give sqlite3_open_v2 as its file system layer. Registered on first use; never the
// default, so only connections that ask for it by name use it.
const char* vfsName();

} // namespace MergedWrites
