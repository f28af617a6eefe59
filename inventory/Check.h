#pragma once

#include "inventory/Backups.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// The inventory check: SQLite's own integrity check of a file, and what can drift in an inventory that no
// constraint guards: link rows whose machine, person or product is gone, seat counts that no longer
// match the installations, and names entered twice in the location and function lists.
namespace Check {

struct OrphanRow
{
    QString table;  // "MachinePeople", "MachineSoftware" or "Email"
    QString key;    // the row's own key
    QString detail; // what it points to that is gone, for the report
};

struct SeatDrift
{
    QString key;
    QString product;
    QString seatsAvailable; // as stored
    QString expected;       // Seats minus installations, as plain decimal text
};

struct OverInstalled
{
    QString key;
    QString product;
    QString seats; // as plain decimal text, however long
    qint64 installations = 0;
};

struct SeatsNotANumber
{
    QString key;
    QString product;
    QString seats; // as stored
};

struct Duplicate
{
    QString list; // "location" or "function"
    QString name;
    qint64 times = 0;
};

// A password value of a protected inventory that is not as sealing leaves it.
struct UnsealedValue
{
    QString table;
    QString key;
    QString column;
    QString problem; // "is not sealed", "is not in the sealed form", "does not open with the key"
};

struct Report
{
    bool ran = false;
    QString error; // why the check could not run
    // SQLite's integrity check runs on a file only; a server keeps its own storage sound.
    bool integrityChecked = false;
    QStringList integrity; // PRAGMA integrity_check's rows; {"ok"} when sound
    QList<OrphanRow> orphans;
    QList<SeatDrift> drifted;
    QList<OverInstalled> overInstalled;
    QList<SeatsNotANumber> seatsNotANumber;
    QList<Duplicate> duplicates;
    // For an inventory whose passwords are protected: whether the values were opened with its key (it
    // was unlocked), and each value that is not sealed, not in the sealed form, or (opened) does not open.
    bool passwordsProtected = false;
    bool passwordsOpened = false;
    QList<UnsealedValue> unsealed;

    bool sound() const { return !integrityChecked || integrity == QStringList{QStringLiteral("ok")}; }
    int problems() const;
    // What Repair would change.
    int repairable() const { return sound() ? int(orphans.size() + drifted.size()) : 0; }
    // The report as the window shows it and the command line prints it, one line a finding.
    QStringList lines() const;
};

Report run(Database& db);

struct Repaired
{
    Outcome outcome;     // Refused when the file fails the integrity check
    QString backup;      // the automatic backup made first
    QStringList changes; // one line per row removed or seat count set
};

// After an automatic backup into `backupFolder`, in one transaction: removes the orphan rows and sets
// each drifted SeatsAvailable to Seats minus installations, each fault repaired noted in the history
// as one entry of one batch. What drifted is found again inside the
// transaction, so the repair acts on the inventory as it is then. Nothing else is altered; a file
// that fails SQLite's integrity check is not touched.
Repaired repair(Database& db, const QString& backupFolder, const Backups::Progress& progress = {});

} // namespace Check
