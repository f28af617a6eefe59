#pragma once

#include "inventory/Outcome.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class Database;

// Backups of an inventory: complete copies made with SQLite's online backup API, so that they are
// consistent even while the file is open and another program reads or writes it. Each is written
// readable and writable by its owner only, since the file holds passwords.
//
// A backup's name tells whose it is and when it was made, and whether Quorvane made it on its own:
//   Inventory-3f2a9c1b-20261213T002000123Z-auto.sqlite
// the inventory's file name without extension, eight hex digits derived from the inventory's full
// path (so that two inventories of the same name in different folders never mix), the time in UTC,
// and "auto" or "user". Why Quorvane made an automatic one is kept beside it, in a small file of the
// same name with ".reason" added, so that the names stay as every version reads them; a backup
// without one (made by an earlier version) is simply automatic. A server inventory's backup is a file too, its rows copied into a new
// inventory file: named for the database, the digits derived from its URL without a password.
namespace Backups {

enum class Kind
{
    Automatic,
    UserMade
};

// Why an automatic backup was made.
enum class Reason
{
    Unknown,      // not recorded: made by an earlier version, or by hand
    Daily,        // the first connection of the day
    Import,       // just before an import
    Repair,       // just before the check's repair
    Restore,      // just before a restore replaced the inventory's content
    HistoryPrune, // just before older entries of the history were removed
    Protection    // just before the passwords were sealed, opened or sealed again with a passphrase
};

// Automatic backups beyond this many of one inventory are removed; the user's are never removed.
constexpr int automaticKept = 14;

// Called between chunks of a copy with the pages copied so far and the pages in all; returning
// false stops the copy, which then leaves everything as it was.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct Backup
{
    QString path;
    QDateTime made; // UTC
    Kind kind = Kind::Automatic;
    qint64 size = 0;
    Reason reason = Reason::Unknown;
};

struct Made
{
    Outcome outcome; // Cancelled when the progress stopped it
    QString path;    // the backup written (empty when none was due)
};

QString fileNameFor(const QString& inventoryPath, const QDateTime& madeUtc, Kind kind);

// The backups of one inventory in `folder`, newest first.
QList<Backup> list(const QString& inventoryPath, const QString& folder);

// Makes a backup of the inventory file into `folder` (made when missing). An automatic backup
// also removes the automatic ones beyond the newest `automaticKept`, unless `prune` is false.
Made make(const QString& inventoryPath, const QString& folder, Kind kind, const Progress& progress = {},
          bool prune = true);

// The same for an automatic backup made for `reason`, which is kept with it.
Made makeAutomatic(const QString& inventoryPath, const QString& folder, Reason reason, const Progress& progress = {},
                   bool prune = true);

// Makes an automatic backup (Reason::Daily) when the inventory has none from the last 24 hours.
Made makeIfDue(const QString& inventoryPath, const QString& folder, const QDateTime& nowUtc,
               const Progress& progress = {});

// Removes the automatic backups of the inventory beyond the newest `keep`; returns their paths.
QStringList prune(const QString& inventoryPath, const QString& folder, int keep = automaticKept);

// What a backup holds, read from the backup itself. `thorough` also runs SQLite's quick check
// over the whole file, as a restore does before it changes anything.
struct Contents
{
    bool readable = false;
    QString reason; // why it is not a readable inventory
    qint64 machines = 0;
    qint64 people = 0;
    qint64 products = 0;
};
Contents read(const QString& backupPath, bool thorough);

struct Restored
{
    Outcome outcome;      // Cancelled when the progress stopped it
    QString safetyBackup; // the automatic backup of the state before the restore
};

// Copies the backup's content into the open inventory `db`, after checking that the backup is a
// readable inventory and backing up the current state into `folder`. The restored inventory's history
// gets a Restored entry naming the backup, in the same step as its content. On any failure the
// inventory is left as it was.
Restored restore(Database& db, const QString& backupPath, const QString& folder, const Progress& progress = {});

} // namespace Backups
