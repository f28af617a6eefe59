#pragma once

#include <QString>

#include <functional>

class Database;

// Copies of an SQLite inventory made page by page with SQLite's online backup, so that they are
// consistent even while the file is open and another program reads or writes it: the source is read
// under one read lock from its first page to its last.
namespace SqlitePageCopy {

// Called between chunks of a copy with the pages copied so far and the pages in all; returning false
// stops the copy, which then leaves its destination as it was.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Copies the database file `source` into the existing, empty file `destination`, which nobody else
// has open: both are read and written from start to end in large pieces, without a journal. Empty
// text when done; else why not, for the user ("It was cancelled." when `progress` stopped it).
QString copyFile(const QString& source, const QString& destination, const Progress& progress);

// Copies the database file `source` into the open inventory file `destination`, replacing what it
// holds. Until the last chunk is in, the change is one open transaction: a failure or a stop rolls
// it back. Empty text when done; else why not, for the user.
QString copyInto(Database& destination, const QString& source, const Progress& progress);

} // namespace SqlitePageCopy
