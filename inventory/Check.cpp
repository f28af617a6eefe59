/*
 * Finds what no constraint guards in an inventory, and repairs the part of it that can be
 * repaired. run() runs SQLite's integrity check when the database can give one, then the four
 * finders in turn, each filling the shared Report and stopping the chain at its first database
 * failure; the report counts as run only when every step succeeded. lines() turns a report into
 * text, and problems() and repairable() count it. repair() runs the check, refuses an unsound file
 * and makes a backup. Then, in one write transaction, it finds orphans and seat drift again,
 * deletes the orphans, resets SeatsAvailable and writes one history batch, committing only if
 * every step succeeded.
 */
#include "inventory/Check.h"

#include "inventory/History.h"
#include "inventory/Protection.h"
#include "store/Database.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/SeatCount.h"
#include "store/Transaction.h"
#include "store/WholeNumber.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Check {

namespace {

// Every link kind: the table, its key, and the tables its link columns point into.
struct LinkKind
{
    // Name of the link table; findOrphans copies it into each OrphanRow, and repair matches
    // orphans back to their kind by it.
    QString table;
    // Returns the key at position 1 and the link columns from position 2 on, then one flag per
    // link, which is 1 when the joined key is null. With two links the fields are key, link1,
    // link2, flag1, flag2, and findOrphans reads the flags at 2 + links + i.
    QString select;
    // The same rows whole (every column of the catalogue, in its order), and their delete, each one
    // statement for all of them.
    QString rows;
    // Deletes, by key, the rows chosen by the same FROM and WHERE that rows uses, so a repair
    // removes exactly the rows it has just saved for the history.
    QString remove;
    QStringList gone; // what each flag column of the select says when set
};

// A link kind from the table catalogue: its key, its link columns, and per link whether the row it
// names is gone.
LinkKind linkKind(const Schema::Table& table)
{
    // Word used in report details for each pointed-to table; a linked table missing from this map
    // gives empty text.
    static const QHash<QString, QString> called{{QStringLiteral("Machines"), QStringLiteral("machine")},
                                                {QStringLiteral("People"), QStringLiteral("person")},
                                                {QStringLiteral("Software"), QStringLiteral("product")}};
    // Each link gets the alias t1, t2, ... by its position. The LEFT JOIN leaves that alias's key
    // null when the link is empty or names no existing row, and that null is what both the flag
    // columns and the filter test.
    QStringList columns{QStringLiteral("l.") + table.key};
    QStringList flags;
    QStringList joins;
    QStringList missing;
    LinkKind kind;
    kind.table = table.name;
    for (qsizetype i = 0; i < table.links.size(); ++i) {
        const Schema::Link& link = table.links.at(i);
        const QString alias = QStringLiteral("t%1").arg(i + 1);
        const QString key = alias + QLatin1Char('.') + Schema::table(link.table)->key;
        columns.append(QStringLiteral("l.") + link.column);
        // flags and missing hold the same tests: flags become extra select columns, while missing,
        // joined with OR, becomes the filter, so a row comes back when any one of its links is
        // broken.
        flags.append(key + QStringLiteral(" IS NULL"));
        joins.append(QStringLiteral("LEFT JOIN %1 %2 ON %3 = l.%4").arg(link.table, alias, key, link.column));
        missing.append(key + QStringLiteral(" IS NULL"));
        kind.gone.append(called.value(link.table));
    }
    // For table T with key K and one link column C into table P with key PK this gives: SELECT
    // l.K, l.C, t1.PK IS NULL FROM T l LEFT JOIN P t1 ON t1.PK = l.C WHERE t1.PK IS NULL.
    kind.select = QStringLiteral("SELECT %1 FROM %2 l %3 WHERE %4")
                      .arg((columns + flags).join(QStringLiteral(", ")), table.name, joins.join(QLatin1Char(' ')),
                           missing.join(QStringLiteral(" OR ")));
    QStringList whole;
    for (const QString& column : table.columns)
        whole.append(QStringLiteral("l.") + column);
    // Shared by rows and remove, so the two statements choose the same rows.
    const QString from = QStringLiteral("FROM %1 l %2 WHERE %3")
                             .arg(table.name, joins.join(QLatin1Char(' ')), missing.join(QStringLiteral(" OR ")));
    kind.rows = QStringLiteral("SELECT %1 %2").arg(whole.join(QStringLiteral(", ")), from);
    kind.remove = QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT l.%2 %3)").arg(table.name, table.key, from);
    return kind;
}

// Built once, on the first call. findOrphans and repair pair result sets with kinds by their index
// in this list, so its order is the order of every selectEach built from it.
const QList<LinkKind>& linkKinds()
{
    static const QList<LinkKind> kinds = [] {
        // The link tables the application writes; Logins and Resources stay empty in every inventory.
        QList<LinkKind> list;
        for (const char* name : {"MachinePeople", "MachineSoftware", "Email"})
            list.append(linkKind(*Schema::table(QLatin1String(name))));
        return list;
    }();
    return kinds;
}

// Prefers the database's own message, and falls back to a fixed text when the failing call left
// none.
QString failure(Database& db)
{
    return db.errorMessage().isEmpty() ? QStringLiteral("The inventory cannot be read.") : db.errorMessage();
}

// Adds one OrphanRow for each link row with at least one broken link, its detail naming every
// broken link; returns false with report.error set when the selects fail.
bool findOrphans(Database& db, Report& report)
{
    // Every kind at once: on a server, one round trip.
    std::vector<std::pair<QString, QStringList>> selects;
    for (const LinkKind& kind : linkKinds())
        selects.push_back({kind.select, {}});
    // An empty vector signals failure; otherwise the result sets come in linkKinds() order, one
    // per select.
    std::vector<std::unique_ptr<ResultSet>> found = db.selectEach(selects);
    if (found.empty()) {
        report.error = failure(db);
        return false;
    }
    for (qsizetype k = 0; k < linkKinds().size(); ++k) {
        const LinkKind& kind = linkKinds().at(k);
        ResultSet* rows = found[size_t(k)].get();
        const int links = int(kind.gone.size());
        for (; !rows->eof(); rows->moveNext()) {
            QStringList missing;
            for (int i = 0; i < links; ++i) {
                // The flag for link i comes after the key and all the link columns: with two
                // links, the flags are fields 4 and 5 and the link values are fields 2 and 3.
                if (rows->fieldAt(2 + links + i) == QLatin1String("1")) {
                    const QString pointed = rows->fieldAt(2 + i);
                    // An empty link value reads as "no machine is given"; any other value is named
                    // as missing, as in "machine 17 does not exist".
                    missing.append(pointed.isEmpty()
                                       ? QStringLiteral("no %1 is given").arg(kind.gone.at(i))
                                       : QStringLiteral("%1 %2 does not exist").arg(kind.gone.at(i), pointed));
                }
            }
            // When several links of one row are broken, their details are joined with commas into
            // a single entry.
            report.orphans.append({kind.table, rows->fieldAt(1), missing.join(QStringLiteral(", "))});
        }
    }
    return true;
}

// Counts installations per product, then holds each product's SeatsAvailable against Seats minus
// that count, filling drifted, overInstalled and seatsNotANumber.
bool findSeatProblems(Database& db, Report& report)
{
    // Installations on machines that exist; a row whose machine is gone is an orphan, not an installation.
    // One pass over the table: walking the product index instead would fetch every row at random.
    QHash<QString, qint64> installations;
    // Both selects are sent together. The first yields the product key and its count; the second
    // yields every product with its name and both seat columns.
    std::vector<std::unique_ptr<ResultSet>> found = db.selectEach({
        {QStringLiteral("SELECT l.ID_Software, count(*) FROM MachineSoftware l NOT INDEXED "
                        "JOIN Machines m ON m.ID_Machine = l.ID_Machine GROUP BY l.ID_Software"),
         {}},
        {QStringLiteral("SELECT ID_Software, Product, Seats, SeatsAvailable FROM Software"), {}},
    });
    if (found.empty()) {
        report.error = failure(db);
        return false;
    }
    for (ResultSet& counted = *found[0]; !counted.eof(); counted.moveNext())
        installations.insert(counted.fieldAt(1), counted.fieldAt(2).toLongLong());
    ResultSet* rows = found[1].get();
    for (; !rows->eof(); rows->moveNext()) {
        // Only a product whose Seats is a whole number has a count its free seats can be held to; any
        // other is reported, as nothing can tell whether its installations are covered.
        const QString key = rows->fieldAt(1);
        const std::optional<QString> seats = WholeNumber::leading(rows->fieldAt(3));
        if (!seats) {
            report.seatsNotANumber.append({key, rows->fieldAt(2), rows->fieldAt(3)});
            continue;
        }
        // A product with no counted installation gets 0, so its expected free seats equal its
        // Seats.
        const qint64 installed = installations.value(key);
        // SeatCount works on the text form and gives text: Seats 10 with 3 installations gives
        // "7", and Seats 2 with 3 installations gives "-1".
        const QString expected = SeatCount::plus(*seats, -installed);
        const QString available = rows->fieldAt(4);
        const std::optional<QString> free = WholeNumber::leading(available);
        // Drift is also reported when SeatsAvailable yields no whole number. The comparison is of
        // text, so SeatsAvailable 5 against an expected 7 is reported as drift, with 7 as the
        // value a repair would set.
        if (!free || *free != expected)
            report.drifted.append({key, rows->fieldAt(2), available, expected});
        // A negative expected count means more installations than seats. Such a product can appear
        // both here and in drifted, for example Seats 2, 3 installations and SeatsAvailable 0.
        if (expected.startsWith(QLatin1Char('-')))
            report.overInstalled.append({key, rows->fieldAt(2), *seats, installed});
    }
    return true;
}

// Reports each location or function name that appears more than once, with how many times; the two
// lists are queried one after the other, and the first query that fails stops the check.
bool findDuplicates(Database& db, Report& report)
{
    const std::pair<QString, QString> lists[] = {
        {QStringLiteral("location"),
         QStringLiteral("SELECT Location, count(*) FROM MachineLocations GROUP BY Location HAVING count(*) > 1")},
        {QStringLiteral("function"),
         QStringLiteral("SELECT Function, count(*) FROM MachineFunctions GROUP BY Function HAVING count(*) > 1")},
    };
    for (const auto& [list, select] : lists) {
        auto rows = db.select(select);
        if (!rows) {
            report.error = failure(db);
            return false;
        }
        for (; !rows->eof(); rows->moveNext())
            report.duplicates.append({list, rows->fieldAt(1), rows->fieldAt(2).toLongLong()});
    }
    return true;
}

QString quoted(const QString& text)
{
    // Double quotes keep empty or spaced values visible in report lines.
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString productName(const QString& key, const QString& product)
{
    // Key 12 and product Word give: product 12 "Word".
    return QStringLiteral("product %1 %2").arg(key, quoted(product));
}

} // namespace

int Report::problems() const
{
    // A failed integrity check counts as one problem however many rows it returned, and every
    // other finding counts one each. Duplicates, over-installed products and unsealed values count
    // here even though repairable() leaves them out.
    return (sound() ? 0 : 1) + int(orphans.size() + drifted.size() + overInstalled.size() + seatsNotANumber.size() +
                                   duplicates.size() + unsealed.size());
}

QStringList Report::lines() const
{
    QStringList out;
    // A report that did not run shows only its error; any findings gathered before the failure are
    // not printed.
    if (!ran) {
        out.append(QStringLiteral("The check could not run: %1").arg(error));
        return out;
    }
    // Each section prints its title with ": none" when it has no items; otherwise it prints the
    // title followed by one indented line per item.
    auto section = [&out](const QString& title, const QStringList& items) {
        out.append(title + (items.isEmpty() ? QStringLiteral(": none") : QStringLiteral(":")));
        for (const QString& item : items)
            out.append(QStringLiteral("  - ") + item);
    };
    // A server inventory has no integrity rows, so a note takes the place of the integrity
    // section.
    if (!integrityChecked)
        out.append(QStringLiteral("Server inventory: its rows were checked for the links, seats and names below; "
                                  "the server keeps its own storage sound"));
    else if (sound())
        out.append(QStringLiteral("SQLite integrity check: ok"));
    else
        section(QStringLiteral("SQLite integrity check"), integrity);

    QStringList items;
    for (const OrphanRow& orphan : orphans)
        items.append(QStringLiteral("%1 row %2: %3").arg(orphan.table, orphan.key, orphan.detail));
    section(QStringLiteral("Link rows whose machine, person or product no longer exists"), items);

    items.clear();
    for (const SeatDrift& drift : drifted)
        items.append(QStringLiteral("%1: SeatsAvailable is %2, Seats minus installations is %3")
                         .arg(productName(drift.key, drift.product), quoted(drift.seatsAvailable), drift.expected));
    section(QStringLiteral("Seats available that differ from Seats minus installations"), items);

    items.clear();
    // The seat count goes through .arg twice, once for the number and once to choose the noun: "1"
    // takes "seat", and any other text, "0" included, takes "seats".
    for (const OverInstalled& over : overInstalled)
        items.append(
            QStringLiteral("%1: %2 installations of %3 %4")
                .arg(productName(over.key, over.product))
                .arg(over.installations)
                .arg(over.seats, over.seats == QLatin1String("1") ? QStringLiteral("seat") : QStringLiteral("seats")));
    section(QStringLiteral("Products with more installations than seats"), items);

    items.clear();
    for (const SeatsNotANumber& product : seatsNotANumber)
        items.append(
            QStringLiteral("%1: Seats is %2").arg(productName(product.key, product.product), quoted(product.seats)));
    section(QStringLiteral("Products whose Seats is not a number"), items);

    items.clear();
    for (const Duplicate& duplicate : duplicates)
        items.append(QStringLiteral("the %1 %2 is listed %3 times")
                         .arg(duplicate.list, quoted(duplicate.name))
                         .arg(duplicate.times));
    section(QStringLiteral("Duplicate locations and functions"), items);

    // Shown only for protected inventories; the title tells whether the values were tried against
    // the key.
    if (passwordsProtected) {
        items.clear();
        for (const UnsealedValue& value : unsealed)
            items.append(QStringLiteral("%1 row %2: %3 %4").arg(value.table, value.key, value.column, value.problem));
        section(passwordsOpened ? QStringLiteral("Protected passwords that are not sealed or do not open")
                                : QStringLiteral("Protected passwords that are not sealed (unlock to check that they "
                                                 "open)"),
                items);
    }

    const int found = problems();
    out.append(found == 0   ? QStringLiteral("No problems found.")
               : found == 1 ? QStringLiteral("1 problem found.")
                            : QStringLiteral("%1 problems found.").arg(found));
    return out;
}

namespace {

// Every password value of a protected inventory is sealed, in the sealed form, and (when unlocked) opens.
bool findUnsealed(Database& db, Report& report)
{
    // isProtected shows a failure through db.error(), so that is checked before its answer is
    // used.
    const bool isProtected = Protection::isProtected(db);
    if (db.error()) {
        report.error = failure(db);
        return false;
    }
    if (!isProtected)
        return true;
    report.passwordsProtected = true;
    // A key is present only when the keyring holds one for this file. Without it, values are
    // checked for form only, and passwordsOpened stays false.
    const std::shared_ptr<const Protection::Key> key = Protection::Keyring::key(db.file());
    report.passwordsOpened = key != nullptr;
    for (const Schema::Table& table : Schema::tables()) {
        for (const QString& column : table.columns) {
            // Every column that the schema marks as a password, in every catalogue table, is
            // examined.
            if (!Schema::isPassword(table.name, column))
                continue;
            // Empty values are skipped, as nothing is stored in them; identifiers are quoted, and
            // rows come in key order, so each column's findings are listed by key.
            auto rows =
                db.select(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 <> '' ORDER BY %1")
                              .arg(quoteIdentifier(table.key), quoteIdentifier(column), quoteIdentifier(table.name)));
            if (!rows) {
                report.error = failure(db);
                return false;
            }
            for (; !rows->eof(); rows->moveNext()) {
                const QString value = rows->fieldAt(2);
                QString problem;
                // Tests run from the form to the key, and only the first failure is recorded: a
                // value that is not sealed is not tested further, and opening is tried only when a
                // key exists.
                if (!Protection::looksSealed(value))
                    problem = QStringLiteral("is not sealed");
                else if (!Protection::wellFormed(value))
                    problem = QStringLiteral("is not in the sealed form");
                else if (key && !Protection::open(*key, table.name, column, value))
                    problem = QStringLiteral("does not open with the key");
                if (!problem.isEmpty())
                    report.unsealed.append({table.name, rows->fieldAt(1), column, problem});
            }
        }
    }
    return true;
}

} // namespace

// The report's ran flag is set only when every step succeeded; on a failure report.error holds the
// reason, and whatever findings were gathered before it stay in the report.
Report run(Database& db)
{
    Report report;
    if (!db.isOpen()) {
        report.error = QStringLiteral("No inventory is open.");
        return report;
    }
    // Only a file has SQLite's storage to check; a server answers for its own.
    report.integrityChecked = db.abilities().integrityReport;
    if (report.integrityChecked) {
        auto rows = db.select(QStringLiteral("PRAGMA integrity_check"));
        if (!rows) {
            report.error = failure(db);
            return report;
        }
        for (; !rows->eof(); rows->moveNext())
            report.integrity.append(rows->fieldAt(1));
    }
    // Short-circuit order: a finder that fails skips the ones after it, and each finder sets
    // report.error itself.
    if (!findOrphans(db, report) || !findSeatProblems(db, report) || !findDuplicates(db, report) ||
        !findUnsealed(db, report))
        return report;
    report.ran = true;
    return report;
}

Repaired repair(Database& db, const QString& backupFolder, const Backups::Progress& progress)
{
    Repaired outcome;
    // The order is check, refuse an unsound file, back up, then the transaction; a failure before
    // the transaction leaves the inventory untouched.
    const Report before = run(db);
    if (!before.ran) {
        // A check stopped by a database error is a failure carrying its error code; one stopped
        // for another reason, such as no open inventory, is a refusal.
        outcome.outcome = db.error() ? Outcome::failed(before.error, db.errorCode()) : Outcome::refused(before.error);
        return outcome;
    }
    if (!before.sound()) {
        outcome.outcome = Outcome::refused(QStringLiteral("The file fails SQLite's integrity check, so nothing was "
                                                          "repaired. Restore it from a backup instead."));
        return outcome;
    }
    // Only orphans and drifted seat counts are repairable, so with none of them the call returns
    // with no backup and no changes.
    if (before.repairable() == 0)
        return outcome;
    const Backups::Made backup = Backups::makeAutomatic(db.file(), backupFolder, Backups::Reason::Repair, progress);
    if (!backup.outcome) {
        // Keeps the backup's own outcome kind and code, and only rewords its message.
        outcome.outcome = Outcome{backup.outcome.kind,
                                  QStringLiteral("The inventory could not be backed up first, so nothing was "
                                                 "repaired: %1")
                                      .arg(backup.outcome.message),
                                  {},
                                  backup.outcome.code};
        return outcome;
    }
    // Set before the transaction, and fail() does not clear it, so even a repair that fails later
    // still reports where the backup went.
    outcome.backup = backup.path;

    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun()) {
        outcome.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return outcome;
    }
    // What is changed is rolled back when the transaction goes out of scope uncommitted.
    auto fail = [&db, &outcome] {
        outcome.outcome = Outcome::failed(failure(db), db.errorCode());
        outcome.changes.clear();
        return outcome;
    };
    // Found again under the write lock, so that what is changed is what is there now.
    Report now;
    // Only orphans and seat drift are found again, since duplicates and passwords are not
    // repaired.
    if (!findOrphans(db, now) || !findSeatProblems(db, now))
        return fail();
    // Each kind of fault is repaired by one statement for all its rows (the seats, by one statement
    // run for each product, sent together); each fault repaired is one entry of the history, all of
    // them one batch.
    QHash<QString, QHash<QString, History::Row>> orphanRows;
    // Only kinds that have orphans now get a whole-row select, and kinds[k] pairs with
    // wholeRows[k].
    QList<const LinkKind*> kinds;
    std::vector<std::pair<QString, QStringList>> selects;
    for (const LinkKind& kind : linkKinds()) {
        if (std::any_of(now.orphans.cbegin(), now.orphans.cend(),
                        [&kind](const OrphanRow& orphan) { return orphan.table == kind.table; })) {
            kinds.append(&kind);
            selects.push_back({kind.rows, {}});
        }
    }
    // selectEach is skipped when there is nothing to fetch. A result count other than the number
    // of selects, including the empty vector of a failure, aborts the repair.
    const std::vector<std::unique_ptr<ResultSet>> wholeRows =
        selects.empty() ? std::vector<std::unique_ptr<ResultSet>>() : db.selectEach(selects);
    if (wholeRows.size() != selects.size())
        return fail();
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        const LinkKind& kind = *kinds.at(k);
        ResultSet& rows = *wholeRows[size_t(k)];
        QHash<QString, History::Row>& found = orphanRows[kind.table];
        for (; !rows.eof(); rows.moveNext()) {
            QStringList values;
            // fieldAt counts from 1, so positions run from 1 to columnCount.
            for (int position = 1; position <= rows.columnCount(); ++position)
                values.append(rows.fieldAt(position));
            // Each row is saved, keyed by its first column, before the delete, so the history can
            // hold the removed row. The lookup below matches that key against the orphan's key.
            found.insert(values.value(0), History::keptRow(kind.table, values));
        }
        // Each kind's delete runs right after its rows are saved; its success is read from
        // db.error() afterwards.
        db.execute(kind.remove);
        if (db.error())
            return fail();
    }
    // Names for the history come from every Software column, keyed by ID_Software, and are built
    // only when some seat count will change.
    QHash<QString, QString> productNames;
    if (!now.drifted.isEmpty()) {
        auto products = db.select(QStringLiteral("SELECT * FROM Software"));
        if (!products)
            return fail();
        QStringList columns;
        for (int position = 1; position <= products->columnCount(); ++position)
            columns.append(products->columnName(position));
        for (; !products->eof(); products->moveNext()) {
            QStringList values;
            for (int position = 1; position <= products->columnCount(); ++position)
                values.append(products->fieldAt(position));
            productNames.insert(products->field(QStringLiteral("ID_Software")),
                                History::recordName(QStringLiteral("Software"), columns, values));
        }
    }
    History::Writer history(db);
    const QString batch = History::newBatch();
    // Each orphan gets one entry, and the inner loop picks its kind by table name. An orphan whose
    // saved row is not found still gets an entry, but without a name or a deleted row.
    for (const OrphanRow& orphan : now.orphans) {
        for (const LinkKind& kind : linkKinds()) {
            if (kind.table != orphan.table)
                continue;
            const QHash<QString, History::Row>& found = orphanRows[kind.table];
            const auto row = found.constFind(orphan.key);
            History::Entry entry;
            entry.action = History::Action::Repaired;
            entry.table = orphan.table;
            entry.key = orphan.key;
            entry.batch = batch;
            if (row != found.cend()) {
                entry.name = History::recordName(row->table, row->columns, row->values);
                entry.deleted.push_back(*row);
            }
            if (!history.add(entry))
                return fail();
            outcome.changes.append(
                QStringLiteral("Removed %1 row %2 (%3)").arg(orphan.table, orphan.key, orphan.detail));
        }
    }
    // The parameters are bound by zero-based position: 0 is the new count and 1 is the product
    // key.
    PreparedStatement seatsSet =
        db.prepare(QStringLiteral("UPDATE Software SET SeatsAvailable = ? WHERE ID_Software = ?"));
    if (db.error())
        return fail();
    for (const SeatDrift& drift : now.drifted) {
        const QString& seats = drift.expected;
        // Empty when the Software select gave no row for that key.
        const QString name = productNames.value(drift.key);
        seatsSet.bind(0, seats);
        seatsSet.bind(1, drift.key);
        seatsSet.execute();
        if (db.error())
            return fail();
        History::Entry entry;
        entry.action = History::Action::Repaired;
        entry.table = QStringLiteral("Software");
        entry.key = drift.key;
        entry.name = name;
        entry.batch = batch;
        // Records SeatsAvailable as it was stored and as it is set now, for example from "5" to
        // "7".
        entry.changes.push_back({QStringLiteral("SeatsAvailable"), drift.seatsAvailable, seats});
        if (!history.add(entry))
            return fail();
        outcome.changes.append(QStringLiteral("Set SeatsAvailable of %1 from %2 to %3")
                                   .arg(productName(drift.key, drift.product), quoted(drift.seatsAvailable), seats));
    }
    // Only this commit keeps the deletes, the seat counts and the history batch; a commit that
    // fails goes through fail(), which reports the error and clears the change list.
    if (!transaction.commit())
        return fail();
    return outcome;
}

} // namespace Check
