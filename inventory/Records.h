#pragma once

#include "inventory/Outcome.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Database;
class ResultSet;

// One record as a window holds it for saving: a machine, a person, a product or an e-mail account.
struct RecordValue
{
    // One column: the text to write, whether the user changed it since the record was loaded, and
    // the text it was loaded with. An update writes only the changed columns, so a value the user
    // did not touch keeps its stored bytes exactly, and writes them only while each still holds the
    // value it was loaded with.
    struct Column
    {
        QString name;
        QString text;
        bool edited = true;
        QString loaded;
        QString caption = {}; // as the window labels it; the column's name when empty
        QString control = {}; // the objectName of the field that holds it on screen, if any
        bool secret = false;  // a password, whose value is never shown
    };
    // A row the record belongs to, which must still exist when the record is written.
    struct Owner
    {
        QString table;
        QString keyColumn;
        QString key;
    };

    QString table;
    QString keyColumn;
    QString key; // empty for a record not saved yet
    std::vector<Column> columns;
    std::optional<Owner> owner;
};

// One record as it is stored, read by its key.
struct LoadedRecord
{
    // Done when the row is there, Gone when no row has the key, Failed when the read failed (the
    // connection's error state says why).
    Outcome outcome;
    QStringList names;
    QStringList values;

    bool found() const { return outcome.kind == Outcome::Kind::Done; }
    // The column's text; empty text for a column the row does not have. Names match in any case.
    QString field(const QString& column) const;
};

// Saving and loading whole records. SQL stays here: windows gather fields into a RecordValue and
// show the outcome.
namespace Records {

// Writes the record in one write transaction, so that what is checked cannot change before it is
// written. Without a key it is inserted as a new row (Added, with the new key; a new product starts
// with all its seats free). With one, only its edited columns are written (Updated), unless the row
// is no longer there (Gone) or an edited column no longer holds the text it was loaded with
// (ChangedElsewhere, which lists every column of the record whose stored text is no longer the
// loaded one, with that text): then nothing is written. A record with an owner is written only while the
// owner is there (Gone). Failed carries the store's code and message; the connection's error state
// says the same. Messages name the record, e.g. "This machine is no longer in the database."
Outcome save(Database& db, const RecordValue& record);

// The row of `table` whose `keyColumn` holds `key`, every column of it.
LoadedRecord load(Database& db, const QString& table, const QString& keyColumn, const QString& key);

// Whether the row `key` names is no longer in `table`; false when the question itself failed.
bool isGone(Database& db, const QString& table, const QString& keyColumn, const QString& key);

} // namespace Records
