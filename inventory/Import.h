#pragma once

#include "inventory/Outcome.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Database;

// Import: CSV files matched to the inventory's tables by their headings (the tables of
// inventory/Transfer.h), planned first, then written in one transaction after an automatic backup.
namespace Transfer {

enum class Existing
{
    Skip,
    Update,
    Add
};
// "skip", "update", "add"
bool existingFromText(const QString& text, Existing& existing);

// One file to import into one table.
struct Source
{
    QString table;
    QString fileName; // as the user named it, for messages
    QByteArray bytes;
    // Per heading: the column it fills, or empty to ignore it. Without it, headings are matched to the
    // columns by their names and captions.
    std::optional<QStringList> columns = std::nullopt;
};

// What rejected rows do to an import.
enum class Rejects
{
    StopTheImport, // nothing is written while any row is rejected
    AreLeftOut     // the other rows are imported
};

struct Rejected
{
    int line = 0;
    QString reason;
};

struct TablePlan
{
    int source = -1; // which of the sources it plans
    QString table;
    QString fileName;
    QString encoding;
    QChar delimiter;
    QStringList headings;
    QStringList columns; // per heading: the column it fills, or empty when ignored
    QStringList unknown; // headings that match no column
    QList<QStringList> firstRows;
    int added = 0;
    int updated = 0;
    int skipped = 0;
    int blankLines = 0; // empty lines and lines of delimiters only, skipped
    QList<Rejected> rejected;

    // "3 new, 1 updated, 2 skipped, 1 rejected", and ", 2 blank lines skipped" when there are any
    QString counts() const;
    // "Machine Name -> MachineName", one a heading, with the ignored ones said so.
    QStringList mappingLines() const;
};

struct Plan
{
    // Refused when a file cannot be read as text or none of its headings names a column, Cancelled when
    // the user stopped it, Failed when the store did; not made until it is.
    Outcome outcome = Outcome::refused({});
    QList<TablePlan> tables;

    int rejected() const;
    // The rows that are not rejected: new, updated and skipped.
    int accepted() const;
    // What the preview and the command line's dry run show: per file its counts, its column
    // mapping and, `withRejected`, its rejected rows with their line numbers.
    QStringList summary(bool withRejected = true) const;
};

// A file's headings and, per heading, the column its name matches: empty when none does, when another
// heading before it matches the same, or when it names the key. Refused when the file cannot be read.
struct Headings
{
    Outcome outcome = Outcome::refused({});
    QStringList headings;
    QStringList columns;
};
Headings headingsOf(const Source& source);

// The columns of a table that a heading can fill: all but its key.
QStringList fillableColumns(const QString& table);

// Called now and then with the rows done and the rows in all; returning false stops the import,
// which then leaves the inventory as it was.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// What an import would do, writing nothing. Link tables (machine users, installations) may name
// machines, people and products that an earlier source of the same run adds.
Plan preview(Database& db, const QList<Source>& sources, Existing existing, const Progress& progress = {});

struct Imported
{
    Outcome outcome; // why nothing was written, naming the file and line where a row failed
    QString backup;  // the automatic backup made first
    Plan plan;
};

// Plans the import; when no row is rejected (or the rejected ones are left out, and there are other
// rows), backs the inventory up into `backupFolder` and writes the whole import in one transaction:
// all of it lands, or none of it.
Imported import(Database& db, const QList<Source>& sources, Existing existing, const QString& backupFolder,
                const Progress& progress = {}, Rejects rejects = Rejects::StopTheImport);

// The rows a plan rejected of its source as a CSV file of their own: the heading line, then each
// rejected row, exactly as the source has them, to be corrected and imported again. Empty when none was.
QByteArray rejectedRows(const Source& source, const TablePlan& plan);

} // namespace Transfer
