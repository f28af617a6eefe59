#pragma once

#include "inventory/Outcome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Database;
class PreparedStatement;
class ResultSet;

// The history of an inventory: one entry per change made through Quorvane, whoever made it and
// from wherever, kept in a table of its own (QuorvaneHistory) beside the ten. An entry is written
// in the transaction of the change it records, so that neither commits without the other. The
// table is made by the first entry; an inventory without it simply has no history yet.
//
// Passwords never reach the history: a password column that changed is kept as changed, with no
// text, and the rows an entry keeps (a deleted record, so that it can come back) leave them out.
namespace History {

// What an entry did. Kept in the table as the text actionText() gives.
enum class Action
{
    Added,
    Changed,
    Deleted,
    PersonAttached,
    PersonReleased,
    ProductInstalled,
    ProductReleased,
    Imported,
    Repaired,
    Restored,
};
QString actionText(Action action); // "added", "person attached", ...: as the table keeps it
std::optional<Action> actionFrom(const QString& text);
QString shownAction(Action action); // "Added", "Person attached", ...: as the windows show it

// One column of one row that an entry changed, with its text before and after, byte for byte. The
// row is the entry's record unless `table` and `key` name another. A password keeps neither text.
struct ColumnChange
{
    QString column;
    QString before;
    QString after;
    bool password = false;
    QString table = {};
    QString key = {};
};

// A whole row that an entry added or took away, its columns in the table's order, passwords left out.
struct Row
{
    QString table;
    QStringList columns;
    QStringList values;

    QString value(const QString& column) const;
};

// A product's free seats before and after an entry took or gave back seats, as the text stood.
struct SeatChange
{
    QString productKey;
    QString before;
    QString after;
};

// What one entry records.
struct Entry
{
    Action action = Action::Changed;
    // The record it is about, by its table and key, and the record's name at the time (machine
    // name, person's name, product and version, address, location, function).
    QString table;
    QString key;
    QString name;
    // The other record an attach, an install or a release is about (the person, the product), and
    // the person an e-mail account belongs to: its history shows the entry too.
    QString relatedTable = {};
    QString relatedKey = {};
    QString relatedName = {};
    // The entries of one import (or one repair, one restore, one copy) share it: newBatch().
    QString batch = {};
    // The entry that this one reverted, when it is a revert.
    QString reverts = {};

    std::vector<ColumnChange> changes = {}; // columns it changed
    std::vector<Row> added = {};            // rows it added: the record, a link, an installation
    std::vector<Row> deleted = {};          // rows it took away: the record with its links
    std::vector<SeatChange> seats = {};     // seats it took or gave back
};

// A stored entry, as read back.
struct StoredEntry
{
    qint64 id = 0;
    QDateTime when; // UTC
    QString who;
    QString from;
    QString summary;
    Entry entry;
};

// Where the changes of this process come from, as entries name it ("Machines window",
// "quorvane import"). Set by the command line for its command and by the windows as one becomes
// active; "Quorvane" until then.
void setOrigin(const QString& from);
QString origin();
// Sets the origin for its own life and puts the previous one back after.
class OriginScope
{
public:
    explicit OriginScope(const QString& from);
    ~OriginScope();
    OriginScope(const OriginScope&) = delete;
    OriginScope& operator=(const OriginScope&) = delete;

private:
    QString m_previous;
};

// Whether entries are written: always in the application. The benches turn it off to measure the
// same work without the history.
void setRecording(bool on);
bool recording();

// A new batch name, shared by the entries of one import or repair.
QString newBatch();

// The record's name as entries keep it, from its row's columns: "MachineName", "FirstName LastName",
// "Product Version", the address, the location, the function.
QString recordName(const QString& table, const QStringList& columns, const QStringList& values);
// Reads it from the inventory; empty text for a record that is not there.
QString recordName(Database& db, const QString& table, const QString& key);
// A whole row of a table read from the inventory, passwords left out; nothing when it is not there.
// The error state says when the read failed.
std::optional<Row> readRow(Database& db, const QString& table, const QString& key);
// A row of `table` as readRow() keeps it, from `values` read for every column of the catalogue in its
// order.
Row keptRow(const QString& table, const QStringList& values);
// The rows of `table` whose `column` holds `key` (a record's links), passwords left out.
std::vector<Row> readRows(Database& db, const QString& table, const QString& column, const QString& key);

// Writes entries inside the caller's write transaction, making the table first when the inventory
// has none. For many entries (an import), one writer keeps its statement prepared. A failure
// (false, the connection's error state saying why) means the caller must roll its change back.
// On a server an entry moves the key lastInsertKey() gives: read a new record's key before.
class Writer
{
public:
    explicit Writer(Database& db);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool add(const Entry& entry);

private:
    Database& m_db;
    std::unique_ptr<PreparedStatement> m_insert;
    QString m_who;
    bool m_ready = false;
};

// One entry, inside the caller's write transaction.
bool record(Database& db, const Entry& entry);

// What to read: every entry, or one record's (as the record or as the related record), from a
// moment on and before another.
struct Query
{
    QString table; // with `key`: one record's entries
    QString key;
    QDateTime since; // invalid: from the first
    QDateTime until; // invalid: to the last
};

// Entries listed for a window or a command, newest first, one row each with the columns
// ID_History, ChangedAt, ChangedBy, ChangedFrom, TableName, RecordKey, RecordName, Action,
// RelatedTable, RelatedKey, RelatedName, Summary. An inventory without history gives no rows.
// Nullptr when the read failed, the connection's error state saying why.
std::unique_ptr<ResultSet> list(Database& db, const Query& query);

// One entry with all it keeps; nothing when there is no such entry (or no history), or when the
// read failed (then the connection's error state says why).
std::optional<StoredEntry> read(Database& db, qint64 id);

// Whether the inventory keeps a history yet.
bool exists(Database& db);

// Puts back what the entry `id` did, in one write transaction, as an entry of its own (which can be
// reverted in turn). Refused, writing nothing, when the record has changed since.
Outcome revert(Database& db, qint64 id);

// Removes the entries made before `before`, in one write transaction; the caller makes a backup
// first. Done with a message saying how many went.
Outcome pruneBefore(Database& db, const QDateTime& before);

// The text an entry's one line shows: what changed, before and after, shortened.
QString summary(const Entry& entry);

// For tests and the history's own parts: an entry's details as kept in the table, and back.
QString detailsText(const Entry& entry);
bool readDetails(const QString& text, Entry& entry);

} // namespace History
