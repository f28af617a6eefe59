#pragma once

// The parts of an import, shared by its planning (ImportPlan.cpp), its look-ups of what the inventory
// holds (ImportLookups.cpp) and its rows' writing (ImportWrite.cpp).
#include "inventory/Csv.h"
#include "inventory/History.h"
#include "inventory/Import.h"
#include "inventory/Protection.h"
#include "inventory/Transfer.h"
#include "store/PreparedStatement.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

namespace Transfer::Importing {

// A record's key in the inventory; a record only planned (nothing written) gets a negative one.
using Ref = qint64;

inline QString pairKey(const QString& a, const QString& b)
{
    return a + QChar(0x1F) + b;
}

struct Parsed
{
    const Source* source = nullptr;
    int index = -1; // the source's place among the sources
    const Table* table = nullptr;
    Csv::Document document;
    std::vector<int> matched;  // per heading: the column its name matches, or -1
    std::vector<int> columnOf; // per heading: the table's column it fills, or -1
};

// Records found by a name that more than one may bear: the first of them, and how many there are.
struct Named
{
    Ref first = 0;
    Ref second = 0;
    int count = 0;
    void add(Ref key)
    {
        if (count == 0)
            first = key;
        else if (count == 1)
            second = key;
        ++count;
    }
};

// What the inventory holds (and what the run has added so far), found by what the files name.
struct Known
{
    QHash<QString, Ref> machineBySerial;
    QHash<QString, Named> machinesByName;
    QHash<QString, Ref> personByUserName;
    QHash<QString, Named> peopleByFullName;
    QHash<QString, Ref> productByName;
    QSet<QString> locations;
    QSet<QString> functions;
    QSet<QPair<Ref, Ref>> users;
    QSet<QPair<Ref, Ref>> installs;
    // Each person's name as the history names them ("FirstName LastName"), kept only when asked for.
    QHash<Ref, QString> personNames;
    // Products whose free seats this run sets from a file: that count already holds their installations.
    QSet<Ref> seatsCounted;

    bool load(Database& db, bool withNames);
};

class Importer
{
public:
    Importer(Database& db, Existing existing, bool write, const Progress& progress, qint64 total)
        : m_db(db), m_existing(existing), m_write(write), m_progress(progress), m_total(total)
    {
        // What the import writes is recorded as it goes, one entry a record, all of one batch.
        if (write && History::recording()) {
            m_history = std::make_unique<History::Writer>(db);
            m_batch = History::newBatch();
        }
    }

    // A protected inventory's passwords are written sealed with this key.
    void sealWith(std::shared_ptr<const Protection::Key> key) { m_sealKey = std::move(key); }

    bool load()
    {
        if (m_known.load(m_db, m_history != nullptr))
            return true;
        m_failure = m_db.errorMessage();
        return false;
    }
    // False when the run stopped: a database error (see failure()) or the user cancelled.
    bool run(const Parsed& parsed, TablePlan& plan);
    QString failure() const { return m_failure; }
    bool cancelled() const { return m_cancelled; }

private:
    using Values = std::vector<QString>;
    // What one row does; a rejected row says why.
    std::optional<QString> row(const Parsed& parsed, Values& values, TablePlan& plan);
    std::optional<QString> record(const Table& table, const Values& values, TablePlan& plan);
    std::optional<QString> link(const Table& table, const Values& values, TablePlan& plan);
    std::optional<Ref> machineNamed(const QString& name, QString& why) const;
    bool prepare(const Table& table, const std::vector<bool>& present);
    Ref insert(const Values& values);
    void update(Ref key, const Values& values);
    // The history's entries for what a row wrote; false (the error state saying why) when one failed.
    bool recordAdded(const Table& table, Ref key, const Values& values);
    bool recordUpdated(const Table& table, Ref key, const Values& values);
    bool recordLink(History::Entry& entry, Ref machine, const QString& machineName);
    const QString& value(const Values& values, int column) const { return values[static_cast<size_t>(column)]; }

    Database& m_db;
    Existing m_existing;
    bool m_write;
    const Progress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    Known m_known;
    Ref m_nextPlanned = -1;
    QString m_failure;
    bool m_cancelled = false;
    std::optional<PreparedStatement> m_insert;
    std::optional<PreparedStatement> m_update;
    std::vector<int> m_insertColumns; // table columns bound to the insert, in order
    std::shared_ptr<const Protection::Key> m_sealKey;
    QString m_sealTable;
    std::vector<bool> m_sealed; // per table column: a password written sealed
    // The value to bind for table column `column`: sealed when it is a password of a protected inventory.
    QString bound(const Values& values, int column) const;
    std::vector<int> m_updateColumns;
    // Where the columns that find records are, in the table being imported.
    struct
    {
        int machineName, serialNumber, userName, firstName, lastName, product, version, text, adminPrivs;
    } m_at{};
    bool m_seatsGiven = false; // the file gives products their free seats
    // For the history: the table's columns, which of them the file fills, and the column a new
    // product's free seats are written from (-1 when the file gives them or has no seats).
    QStringList m_columnNames;
    std::vector<bool> m_present;
    int m_seatsFrom = -1;
    std::unique_ptr<History::Writer> m_history;
    QString m_batch;
};

// Reads every source; an empty list and the plan's outcome saying why when one cannot be read.
QList<Parsed> parseAll(const QList<Source>& sources, Plan& plan);
// One pass over every source; writes only with `write` (inside the caller's transaction). Cancelled
// when the user stopped it, Failed with the store's code when the store failed. With `sealKey`, the
// passwords written are sealed with it (a protected inventory's).
Outcome pass(Database& db, const QList<Parsed>& all, Existing existing, bool write, const Progress& progress,
             Plan& plan, std::shared_ptr<const Protection::Key> sealKey = {});

} // namespace Transfer::Importing
