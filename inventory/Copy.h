#pragma once

#include "inventory/Outcome.h"

#include <QString>

#include <functional>

class Database;

namespace Copy {

// Progress of a copy: rows copied so far of all rows; false from it cancels the copy.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct Copied
{
    Outcome outcome;            // Cancelled when the progress stopped it, Refused when the target holds rows
    qint64 rows = 0;            // rows copied
    bool needsPassword = false; // the target server wants a password that was not given
    QString targetTitle;        // the target's short name, for asking that password
};

// Copies every table of the open inventory `source` into `target`, keys kept, in one transaction on the
// target: all of it lands or none of it. `target` is opened (a file is made when none exists; a server
// database gets the inventory's tables when it has none) and must hold no rows in any of the ten
// tables. The target's key generators are set past the copied keys. A server that wants a password
// gets `password` when one is given.
//
// The source's history comes along as it is, keys kept, when it has one. Unless `noted` is false (a
// server's backup, which holds the inventory as it is), the target's history then gets one entry of
// its own saying where the copy came from, in the same transaction.
Copied copyInventory(Database& source, const QString& target, const Progress& progress = {},
                     const QString& password = {}, bool noted = true);

} // namespace Copy
