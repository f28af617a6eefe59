/*
 * Copies every inventory table from an open source into an empty target, which is either a file or
 * a server inventory. The source is read inside one snapshot transaction, so all tables come from
 * one moment; readTables first gathers each table's column names and row count, and the counts
 * give the total for progress. The target is opened or created, given the inventory tables when it
 * has none, checked to be empty, and then filled table by table through a RowWriter inside one
 * write transaction. That transaction is committed only after every table, and the history note
 * when asked for, succeed; otherwise it rolls back, and a target file that did not exist before is
 * deleted.
 */
#include "inventory/Copy.h"

#include "inventory/History.h"
#include "inventory/InventoryFile.h"
#include "inventory/Protection.h"
#include "store/Database.h"
#include "store/EachRow.h"
#include "store/Location.h"
#include "store/ResultSet.h"
#include "store/RowWriter.h"
#include "store/Schema.h"
#include "store/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace Copy {

namespace {

// One table to copy: its name, its columns in the order the source returns them, and its row count
// for progress.
struct Table
{
    QString name;
    QStringList columns;
    qint64 rows = 0;
};

QString failure(const QString& what, const Database& db)
{
    // A database message is appended to the fixed description, as in "The tables cannot be read: "
    // followed by that message; without one, the description stands alone.
    return db.errorMessage().isEmpty() ? what : QStringLiteral("%1: %2").arg(what, db.errorMessage());
}

// The source's tables with their columns, as its own select names them, and how many rows each holds:
// the ten, then its history when it keeps one.
bool readTables(Database& source, QList<Table>& tables, QString& error)
{
    // Starts from the schema's table list, then adds the history and protection tables only when
    // the source has them.
    QStringList names = Schema::tableNames();
    const bool history = History::exists(source);
    // A failure inside History::exists shows in source.error(), which is checked before its answer
    // is used.
    if (source.error()) {
        error = failure(QStringLiteral("The tables cannot be read"), source);
        return false;
    }
    if (history)
        names.append(Schema::historyTable().name);
    // Sealed passwords go as they are, with what opens them.
    const bool sealed = Protection::isProtected(source);
    if (source.error()) {
        error = failure(QStringLiteral("The tables cannot be read"), source);
        return false;
    }
    if (sealed)
        names.append(Schema::protectionTable().name);
    for (const QString& name : names) {
        Table table;
        table.name = name;
        // Selects no rows, only to learn the column names in the order the source gives them.
        const auto shape = source.select(QStringLiteral("SELECT * FROM %1 WHERE 0 = 1").arg(quoteIdentifier(name)));
        if (!shape) {
            error = failure(QStringLiteral("The table %1 cannot be read").arg(name), source);
            return false;
        }
        for (int i = 1; i <= shape->columnCount(); ++i)
            table.columns.append(shape->columnName(i));
        // The count sizes the progress total; the rows themselves are read later, within the same
        // snapshot.
        const auto count = source.select(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(name)));
        // A count that returns no row is treated as a failure, like a select that cannot run.
        if (!count || count->eof()) {
            error = failure(QStringLiteral("The rows of %1 cannot be counted").arg(name), source);
            return false;
        }
        table.rows = count->fieldAt(1).toLongLong();
        tables.append(table);
    }
    return true;
}

// Empty text when the target holds the ten tables, every one empty, and no history; else why it cannot
// take the copy.
QString whyNotEmpty(Database& target)
{
    const QString why = InventoryFile::whyNotAnInventory(target);
    if (!why.isEmpty())
        return why;
    // After the inventory test, the target is refused when it is protected or when any row exists
    // in any of its tables, history included.
    QStringList names = Schema::tableNames();
    const bool history = History::exists(target);
    if (target.error())
        return failure(QStringLiteral("The target's tables cannot be read"), target);
    if (history)
        names.append(Schema::historyTable().name);
    const bool sealed = Protection::isProtected(target);
    if (target.error())
        return failure(QStringLiteral("The target's tables cannot be read"), target);
    if (sealed)
        return QStringLiteral("The target inventory is not empty.");
    for (const QString& name : names) {
        // LIMIT 1 stops at the first row, which is enough to show that a table is not empty.
        const auto any = target.select(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteIdentifier(name)));
        if (!any)
            return failure(QStringLiteral("The table %1 of the target cannot be read").arg(name), target);
        if (!any->eof())
            return QStringLiteral("The target inventory is not empty.");
    }
    return {};
}

// True when none of the schema's tables is present, with names compared without regard to case; a
// target holding even one of them gets no new schema and is left to whyNotEmpty.
bool holdsNoInventoryTable(Database& db)
{
    QSet<QString> present;
    for (const QString& name : db.tableNames())
        present.insert(name.toLower());
    for (const QString& name : Schema::tableNames()) {
        if (present.contains(name.toLower()))
            return false;
    }
    return true;
}

// A link column takes empty text as a missing link and otherwise a number; the other columns take
// their text as it is.
std::vector<bool> linkColumns(const Table& table)
{
    // A table the schema catalogue does not know, for which Schema::table gives null, gets no link
    // columns.
    const Schema::Table* stored = Schema::table(table.name);
    std::vector<bool> links;
    for (const QString& column : table.columns)
        links.push_back(stored && stored->isLink(column));
    return links;
}

} // namespace

Copied copyInventory(Database& source, const QString& target, const Progress& progress, const QString& password,
                     bool noted)
{
    Copied result;
    QString error;
    int code = 0;
    const QString why = InventoryFile::whyNotAnInventory(source);
    if (!why.isEmpty()) {
        // A source error during the inventory test is a failure carrying its error code; any other
        // reason is a refusal.
        result.outcome = source.error() ? Outcome::failed(why, source.errorCode()) : Outcome::refused(why);
        return result;
    }
    // Every table is read at one moment: a copy taken while others write holds no installation of a
    // machine added after the machines were read, and no seat count from another moment than its links.
    Transaction snapshot(source, Transaction::Kind::Snapshot);
    if (!snapshot.begun()) {
        result.outcome =
            Outcome::failed(failure(QStringLiteral("The inventory cannot be read"), source), source.errorCode());
        return result;
    }
    QList<Table> tables;
    if (!readTables(source, tables, error)) {
        result.outcome = Outcome::failed(error, source.errorCode());
        return result;
    }
    qint64 total = 0;
    for (const Table& table : tables)
        total += table.rows;

    // Anything that is not a file path is taken as a server location; only a file target that did
    // not exist before can be deleted after a copy that does not succeed.
    const bool server = !Location::isFilePath(target);
    const bool newFile = !server && !QFileInfo::exists(target);
    // An existing path that is a folder, or anything else that is not a file, is refused before
    // anything is opened.
    if (!server && QFileInfo::exists(target) && !QFileInfo(target).isFile()) {
        result.outcome = Outcome::refused(QStringLiteral("%1 is not a file.").arg(target));
        return result;
    }
    bool ok = false;
    bool refused = false;
    bool cancelled = false;
    {
        // The target database exists only inside this block, so it is closed before a new target
        // file is deleted below.
        Database db;
        db.setFile(target);
        if (!password.isEmpty())
            db.setPassword(password);
        // The tables are made in the copy's transaction, so that a copy that fails or is cancelled
        // leaves the target as it was.
        std::optional<Transaction> transaction;
        // The write transaction starts only on an opened target; being declared after db, it ends
        // before db does.
        const bool opened = db.createOrOpen();
        if (opened)
            transaction.emplace(db, Transaction::Kind::Write);
        if (!opened) {
            error = failure(QStringLiteral("The target cannot be opened"), db);
            // Passes on whether the target asked for a password, and its title, so the caller can
            // prompt for one.
            result.needsPassword = db.needsPassword();
            result.targetTitle = db.title();
        } else if (!transaction->begun()) {
            error = failure(QStringLiteral("The target cannot be written"), db);
        } else if (holdsNoInventoryTable(db) && !db.error() && !Schema::createInventory(db)) {
            error = failure(QStringLiteral("The target's tables cannot be made"), db);
        } else if (db.error()) {
            error = failure(QStringLiteral("The target's tables cannot be read"), db);
        } else {
            // Checked inside the transaction, so that nobody adds a row between the check and the copy.
            error = whyNotEmpty(db);
            // The copy is refused only for a target that is not empty or not an inventory; a read
            // failure during that check stays a failure.
            refused = !error.isEmpty() && !db.error();
            qint64 done = 0;
            // Progress is told the total before the first row, and can cancel before anything is
            // written.
            if (error.isEmpty() && progress && !progress(0, total))
                cancelled = true;
            for (const Table& table : tables) {
                if (!error.isEmpty() || cancelled)
                    break;
                // The history is made on the target as the first entry makes it, with its indexes.
                if (table.name == Schema::historyTable().name &&
                    !db.addTable(Schema::historyTable(), Schema::historyIndexStatements())) {
                    error = failure(QStringLiteral("The table %1 cannot be made").arg(table.name), db);
                    break;
                }
                if (table.name == Schema::protectionTable().name && !db.addTable(Schema::protectionTable(), {})) {
                    error = failure(QStringLiteral("The table %1 cannot be made").arg(table.name), db);
                    break;
                }
                RowWriter rows = db.writeRows(table.name, table.columns, linkColumns(table));
                if (db.error()) {
                    error = failure(QStringLiteral("The rows of %1 cannot be written").arg(table.name), db);
                    break;
                }
                const qsizetype width = table.columns.size();
                const bool read =
                    eachRow(source, QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(table.name)), {},
                            [&](const std::vector<std::string_view>& cells) {
                                // The callback cannot stop eachRow, so once there is an error or a
                                // cancel, the remaining rows are skipped here.
                                if (!error.isEmpty() || cancelled)
                                    return;
                                // A row whose cell count differs from the columns read at the
                                // start means the table changed shape: 6 columns read but 7 cells
                                // arriving stops the copy.
                                if (static_cast<qsizetype>(cells.size()) != width) {
                                    error = QStringLiteral("The table %1 changed while it was copied.").arg(table.name);
                                    return;
                                }
                                rows.add(cells);
                                if (db.error()) {
                                    error =
                                        failure(QStringLiteral("A row of %1 cannot be written").arg(table.name), db);
                                    return;
                                }
                                ++done;
                                // Progress counts rows done across all tables against the total,
                                // for example 40 of 120.
                                if (progress && !progress(done, total))
                                    cancelled = true;
                            });
                // A read failure with no error already set is put down to the source.
                if (!read && error.isEmpty())
                    error = failure(QStringLiteral("The rows of %1 cannot be read").arg(table.name), source);
                if (error.isEmpty() && !cancelled) {
                    rows.finish();
                    if (db.error())
                        error = failure(QStringLiteral("The rows of %1 cannot be written").arg(table.name), db);
                }
                if (error.isEmpty() && !cancelled && !db.keysCopied(table.name, table.columns.constFirst()))
                    error = failure(QStringLiteral("The keys of %1 cannot be moved on").arg(table.name), db);
            }
            // Cancellation is reported only when no error occurred; when there is an error, the
            // cancel flag is cleared, and the copy counts as failed or refused.
            if (cancelled && error.isEmpty())
                error = QStringLiteral("The copy was cancelled.");
            else
                cancelled = false;
            // When noted is set, the target's history gets one Restored entry naming the source,
            // written inside the same transaction as the rows.
            if (error.isEmpty() && noted) {
                History::Entry entry;
                entry.action = History::Action::Restored;
                entry.name = QStringLiteral("copy of %1").arg(Location::shown(source.file()));
                entry.batch = History::newBatch();
                if (!History::record(db, entry))
                    error = failure(QStringLiteral("The copy cannot be noted in the history"), db);
            }
            if (error.isEmpty()) {
                if (!transaction->commit())
                    error = failure(QStringLiteral("The copy cannot be saved"), db);
                else {
                    ok = true;
                    // rows counts every row copied across all tables, history and protection rows
                    // included.
                    result.rows = done;
                }
            }
        }
        // What a copy that did not succeed wrote is rolled back as its transaction ends, before the target
        // is closed.
        if (!ok)
            code = db.error() ? db.errorCode() : source.errorCode();
    }
    // Only a file this call created is deleted; an existing file or a server keeps its state,
    // which the rollback has restored.
    if (!ok && newFile)
        QFile::remove(target);
    // Cancelled comes first, then refused, then failed; a successful copy leaves outcome as it was
    // and sets rows.
    if (cancelled)
        result.outcome = Outcome::cancelled(error);
    else if (refused)
        result.outcome = Outcome::refused(error);
    else if (!ok)
        result.outcome = Outcome::failed(error, code);
    return result;
}

} // namespace Copy
