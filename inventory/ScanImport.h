#pragma once

#include "inventory/Outcome.h"
#include "scan/Scan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Database;

// Importing scans of computers (see scan/) into an inventory. Each scan is matched to a machine by its
// serial number, then by one of its MAC addresses, then by its machine name (in any case); a scan that
// matches two machines is refused, one that matches none adds a machine. A matched machine gets the
// fields whose found value differs from the stored one, and no others, through the door a Save uses
// (so the history holds a changed entry for it). The packages a scan lists are matched to the
// products by name, in any case; with `install`, each product found but not recorded gets its
// installation, taking a seat as a drop does. Planned first, then written in one transaction after
// an automatic backup: all of it, or, when any scan is refused, nothing.
namespace ScanImport {

// One scan file, as the user named it.
struct Source
{
    QString fileName;
    QByteArray bytes;
};

// What one scan does.
struct MachinePlan
{
    enum class Action
    {
        Add,       // no machine matches: a new one
        Update,    // a machine matches, and some of its fields differ
        Unchanged, // a machine matches, and none differs
        Refused    // the scan cannot be read, names no machine, or matches two
    };
    QString fileName;
    Action action = Action::Refused;
    QString reason;      // why it was refused
    QString machineKey;  // the machine it matched (or added, once written)
    QString machineName; // as the scan names it, else as the inventory does
    QString matchedBy;   // "serial number", "MAC address" or "machine name"
    QStringList fields;  // the captions of the fields written
    // Products, as "Product Version": found installed but with no installation recorded, and recorded
    // but not found installed; with `install`, the ones installed, and of those the ones that took a
    // seat the product no longer had.
    QStringList notRecorded;
    QStringList noLongerFound;
    QStringList installed;
    QStringList overUsed;
};

struct Plan
{
    // Done once planned; Refused when a scan was refused, Failed when the store failed.
    Outcome outcome = Outcome::refused({});
    QList<MachinePlan> machines;

    int count(MachinePlan::Action action) const;
    // "2 new, 1 updated, 1 unchanged, 1 refused"
    QString counts() const;
    // What the preview and the command line show: one line per scan, its installations below it
    // indented, and the counts last.
    QStringList summary() const;
};

// The scans the files hold, each with its file's name; a file that cannot be read as a scan comes
// back with the reason, and plans as refused.
struct Read
{
    QString fileName;
    std::optional<Scan::Result> scan;
    QString reason;
};
QList<Read> readAll(const QList<Source>& sources);

// What the import of the scans would do, writing nothing.
Plan preview(Database& db, const QList<Read>& scans, bool install);

struct Imported
{
    Outcome outcome; // Done when written; else why nothing was
    QString backup;  // the automatic backup made first
    Plan plan;
};

// Plans the import and, when no scan is refused, backs the inventory up into `backupFolder` and
// writes the whole import in one transaction.
Imported import(Database& db, const QList<Read>& scans, bool install, const QString& backupFolder);

// The licence message of an installation that took a seat the product no longer had.
QString seatsUsedUpMessage();

} // namespace ScanImport
