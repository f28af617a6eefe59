/*
 * Carries out the inventory's link and delete operations, each in its own write transaction. These
 * cover attaching and releasing people, installing and releasing products on machines along with
 * their seat counts, deleting machines, people and products with their link rows, and adding or
 * removing location and function lookup entries. Each operation checks the rows it needs inside
 * its transaction and then writes its change. When History::recording() holds, it also writes a
 * history entry before committing, so the change and its entry commit together. A store failure
 * returns the connection's error as a failed Outcome without committing, while missing rows give
 * refused or gone outcomes.
 */
#include "inventory/Links.h"

#include "inventory/History.h"
#include "inventory/Installations.h"
#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"
#include "store/SeatCount.h"
#include "store/Transaction.h"

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace Links {

namespace {

// Shared by every operation that finds the machine deleted before its change could be made.
const QString machineGone = QStringLiteral("This machine is no longer in the database.");

// What the store said when it refused; the connection keeps it too.
Outcome storeFailed(const Database& db)
{
    return Outcome::failed(db.errorMessage(), db.errorCode());
}

// Commits `transaction` and answers `done`, or the store's failure.
Outcome finish(Database& db, Transaction& transaction, Outcome done = Outcome::done())
{
    // A failed commit counts as a store failure. On success the caller's outcome, message
    // included, is passed through unchanged.
    return transaction.commit() ? done : storeFailed(db);
}

// Whether `select` finds a row; nothing after a database error.
std::optional<bool> exists(Database& db, const QString& select, const QString& key)
{
    auto rows = db.select(select, {key});
    if (!rows)
        return std::nullopt;
    // A null result is a failed select, and an empty one is a row not found.
    return !rows->eof();
}

std::optional<bool> machineExists(Database& db, const QString& machineKey)
{
    return exists(db, QStringLiteral("SELECT ID_Machine FROM Machines WHERE ID_Machine = ?"), machineKey);
}

// Records the entry in the transaction, then commits both: the change goes without its entry never.
Outcome finishRecorded(Database& db, Transaction& transaction, const History::Entry& entry,
                       Outcome done = Outcome::done())
{
    // When the entry fails, this returns before committing, so the change is not committed without
    // it either.
    if (!History::record(db, entry))
        return storeFailed(db);
    return finish(db, transaction, std::move(done));
}

// The current row of a select of every column of one table, as the history keeps it.
History::Row currentRow(const ResultSet& rows, const QString& table)
{
    History::Row row{table, {}, {}};
    // Positions run from 1 to columnCount, so columns and values stay paired in the select's
    // column order.
    for (int position = 1; position <= rows.columnCount(); ++position) {
        row.columns.append(rows.columnName(position));
        row.values.append(rows.fieldAt(position));
    }
    return row;
}

// The machine's name as the history gives it, from a select of its MachineName; empty when it is gone.
QString machineName(const ResultSet& machine)
{
    // The name is read at position 1, so the select must list MachineName first.
    return machine.eof()
               ? QString()
               : History::recordName(QStringLiteral("Machines"), {QStringLiteral("MachineName")}, {machine.fieldAt(1)});
}

// An entry about a machine and a person or product, with the names read inside the transaction.
History::Entry linkEntry(History::Action action, const QString& machineKey, const QString& machine,
                         const QString& otherTable, const QString& otherKey, const QString& otherName)
{
    History::Entry entry;
    entry.action = action;
    entry.table = QStringLiteral("Machines");
    entry.key = machineKey;
    entry.name = machine;
    entry.relatedTable = otherTable;
    entry.relatedKey = otherKey;
    entry.relatedName = otherName;
    return entry;
}

// The same, the machine's name read now.
History::Entry linkEntry(Database& db, History::Action action, const QString& machineKey, const QString& otherTable,
                         const QString& otherKey, const QString& otherName)
{
    // The machine's name is read by key here. A failed read does not stop the entry being built,
    // so callers check db.error() afterwards.
    return linkEntry(action, machineKey, History::recordName(db, QStringLiteral("Machines"), machineKey), otherTable,
                     otherKey, otherName);
}

// Reads a record with its link rows before they are deleted: the record's row first, then each
// (table, column) of `links` in turn. Nothing on a database error, the error state saying which.
std::optional<History::Entry> deletedEntry(Database& db, const QString& table, const QString& key,
                                           std::initializer_list<std::pair<const char*, const char*>> links)
{
    History::Entry entry;
    entry.action = History::Action::Deleted;
    entry.table = table;
    entry.key = key;
    // No row without an error means the record is already gone. The entry then has no name and
    // holds only the link rows found.
    const std::optional<History::Row> row = History::readRow(db, table, key);
    if (db.error())
        return std::nullopt;
    if (row) {
        entry.name = History::recordName(row->table, row->columns, row->values);
        entry.deleted.push_back(*row);
    }
    // Link rows follow the record row in the order `links` lists them.
    for (const auto& [linkTable, column] : links) {
        std::vector<History::Row> rows = History::readRows(db, QLatin1String(linkTable), QLatin1String(column), key);
        if (db.error())
            return std::nullopt;
        for (History::Row& linked : rows)
            entry.deleted.push_back(std::move(linked));
    }
    return entry;
}

} // namespace

Outcome attachPerson(Database& db, const QString& machineKey, const QString& personKey)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    // The key is trimmed because dropped text may carry spaces. The person is checked before the
    // machine, so a drop that names no person is refused even when the machine is gone too.
    auto person = db.select(QStringLiteral("SELECT ID_People, FirstName, LastName FROM People WHERE ID_People = ?"),
                            {personKey.trimmed()});
    if (!person)
        return storeFailed(db);
    if (person->eof())
        return Outcome::refused(QStringLiteral("The dropped item does not name a person."));
    const std::optional<bool> machine = machineExists(db, machineKey);
    if (!machine)
        return storeFailed(db);
    if (!*machine)
        return Outcome::gone(machineGone);
    // From here on the stored key is used, not the dropped text.
    const QString personId = person->fieldAt(1);
    DatabaseRecord link;
    link.setColumn(QStringLiteral("ID_People"), personId);
    link.setColumn(QStringLiteral("ID_Machine"), machineKey);
    db.insertRecord(QStringLiteral("MachinePeople"), link);
    if (db.error())
        return storeFailed(db);
    if (!History::recording())
        return finish(db, transaction);
    // Read before the entry is written: on a server the entry's insert moves the last key.
    const QString linkKey = QString::number(db.lastInsertKey());
    History::Entry entry = linkEntry(
        db, History::Action::PersonAttached, machineKey, QStringLiteral("People"), personId,
        History::recordName(QStringLiteral("People"), {QStringLiteral("FirstName"), QStringLiteral("LastName")},
                            {person->fieldAt(2), person->fieldAt(3)}));
    // recordName read the machine's name, and that read may have failed.
    if (db.error())
        return storeFailed(db);
    // The added row lists the columns the insert wrote, plus the key the store gave the row.
    entry.added.push_back(
        {QStringLiteral("MachinePeople"),
         {QStringLiteral("ID_MachinePeople"), QStringLiteral("ID_Machine"), QStringLiteral("ID_People")},
         {linkKey, machineKey, personId}});
    return finishRecorded(db, transaction, entry);
}

Outcome releasePerson(Database& db, const QString& machineKey, const QString& personKey)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    const Outcome released = Outcome::done(QStringLiteral("User released from machine."));
    std::vector<History::Row> links;
    // The rows are read only for the history. When not recording, links stays empty and the
    // release is committed with no entry.
    if (History::recording()) {
        auto rows = db.select(
            QStringLiteral(
                "SELECT * FROM MachinePeople WHERE ID_Machine = ? AND ID_People = ? ORDER BY ID_MachinePeople"),
            {machineKey, personKey});
        if (!rows)
            return storeFailed(db);
        for (; !rows->eof(); rows->moveNext())
            links.push_back(currentRow(*rows, QStringLiteral("MachinePeople")));
    }
    // Every link between this machine and this person goes, duplicates included. A pair with no
    // link still commits and reports the release.
    db.execute(QStringLiteral("DELETE FROM MachinePeople WHERE ID_Machine = ? AND ID_People = ?"),
               {machineKey, personKey});
    if (db.error())
        return storeFailed(db);
    if (links.empty())
        return finish(db, transaction, released);
    History::Entry entry = linkEntry(db, History::Action::PersonReleased, machineKey, QStringLiteral("People"),
                                     personKey, History::recordName(db, QStringLiteral("People"), personKey));
    if (db.error())
        return storeFailed(db);
    entry.deleted = std::move(links);
    return finishRecorded(db, transaction, entry, released);
}

Installable installable(Database& db, const QString& productKey)
{
    auto product = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {productKey.trimmed()});
    if (!product)
        return {storeFailed(db), false};
    if (product->eof())
        return {Outcome::refused(QStringLiteral("The dropped item does not name a product.")), false};
    // Read without a transaction, to warn about a drop before it is made. The seats count as used
    // up when SeatsAvailable reads below one, as "0" does.
    return {Outcome::done(), SeatCount::read(product->field(QStringLiteral("SeatsAvailable"))) < 1};
}

Installed install(Database& db, const QString& machineKey, const QString& productKey)
{
    const Outcome productGone = Outcome::gone(QStringLiteral("This product is no longer in the database."));
    // The installation and the seat it takes are written together or not at all. The seat count is
    // read inside the transaction that writes it, which holds the write lock from its start: a seat
    // taken meanwhile by another copy of Quorvane is counted, not overwritten.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return {storeFailed(db), {}, {}};
    // The machine is checked first, so a gone machine is reported even when the product is gone as
    // well.
    const std::optional<bool> machine = machineExists(db, machineKey);
    if (!machine)
        return {storeFailed(db), {}, {}};
    if (!*machine)
        return {Outcome::gone(machineGone), {}, {}};
    auto product = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {productKey.trimmed()});
    if (!product)
        return {storeFailed(db), {}, {}};
    if (product->eof())
        return {productGone, {}, {}};
    // Key and name come from the stored row rather than the dropped text. Every failure path below
    // returns them empty.
    Installed installed{Outcome::done(), product->field(QStringLiteral("ID_Software")),
                        product->field(QStringLiteral("Product"))};
    // The row read is the one the installation takes its seat from.
    Installations::Done done;
    if (!Installations::install(db, machineKey, *product, true, &done))
        return {storeFailed(db), {}, {}};
    // Closed once the installation has written through it, before the history's own statements
    // run.
    product->close();
    if (!History::recording()) {
        installed.outcome = finish(db, transaction);
        return installed;
    }
    // Unlike in installDropped, the machine's name is read here by key, so that read is checked
    // for an error.
    History::Entry entry = linkEntry(db, History::Action::ProductInstalled, machineKey, QStringLiteral("Software"),
                                     installed.productKey, done.productName);
    if (db.error())
        return {storeFailed(db), {}, {}};
    entry.added.push_back(std::move(done.installation));
    // Set by install when it takes a seat, as it does here with takeSeat true.
    if (done.seat)
        entry.seats.push_back(*done.seat);
    installed.outcome = finishRecorded(db, transaction, entry);
    return installed;
}

Dropped installDropped(Database& db, const QString& machineKey, const QString& productText)
{
    Dropped dropped;
    // A store failure overwrites only the installation's outcome. Anything learnt so far, such as
    // seatsUsedUp, is kept.
    auto failed = [&db, &dropped]() -> Dropped {
        dropped.installed = {storeFailed(db), {}, {}};
        return dropped;
    };
    // The product is read once, inside the transaction that takes its seat: whether it is one, whether
    // its seats are used up, and the seat count written back.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return failed();
    // The machine's row says both that it is there and what the history names it.
    auto rows = db.selectEach({
        {QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {productText.trimmed()}},
        {QStringLiteral("SELECT ID_Machine, MachineName FROM Machines WHERE ID_Machine = ?"), {machineKey}},
    });
    if (rows.empty())
        return failed();
    ResultSet* product = rows[0].get();
    if (product->eof()) {
        dropped.installed.outcome = Outcome::refused(QStringLiteral("The dropped item does not name a product."));
        return dropped;
    }
    // This is read before this installation takes its seat, and set before the machine is checked.
    // The caller therefore learns the seats are used up even when the drop is then answered with
    // gone.
    dropped.seatsUsedUp = SeatCount::read(product->field(QStringLiteral("SeatsAvailable"))) < 1;
    if (rows[1]->eof()) {
        dropped.installed.outcome = Outcome::gone(machineGone);
        return dropped;
    }
    // MachineName is the second column of that select, so the name needs no further read and no
    // error check.
    const QString machine =
        History::recordName(QStringLiteral("Machines"), {QStringLiteral("MachineName")}, {rows[1]->fieldAt(2)});
    Installed& installed = dropped.installed;
    installed = {Outcome::done(), product->field(QStringLiteral("ID_Software")),
                 product->field(QStringLiteral("Product"))};
    Installations::Done done;
    if (!Installations::install(db, machineKey, *product, true, &done))
        return failed();
    product->close();
    if (!History::recording()) {
        installed.outcome = finish(db, transaction);
        return dropped;
    }
    History::Entry entry = linkEntry(History::Action::ProductInstalled, machineKey, machine, QStringLiteral("Software"),
                                     installed.productKey, done.productName);
    entry.added.push_back(std::move(done.installation));
    if (done.seat)
        entry.seats.push_back(*done.seat);
    installed.outcome = finishRecorded(db, transaction, entry);
    return dropped;
}

Outcome releaseProduct(Database& db, const QString& machineKey, const QString& productKey)
{
    // One installation of this product on this machine goes, and only then does a seat come back.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    // The installation, its product and the machine's name are read together.
    auto rows = db.selectEach({
        {QStringLiteral("SELECT * FROM MachineSoftware WHERE ID_Software = ? AND ID_Machine = ?"),
         {productKey, machineKey}},
        {QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {productKey}},
        {QStringLiteral("SELECT MachineName FROM Machines WHERE ID_Machine = ?"), {machineKey}},
    });
    if (rows.empty())
        return storeFailed(db);
    ResultSet& installations = *rows[0];
    // With no installation to release, the empty transaction commits and the outcome carries no
    // message.
    if (installations.eof())
        return finish(db, transaction);
    // Only the current, first matching installation is captured and deleted, so a product
    // installed twice on the machine keeps one installation.
    const History::Row installation = currentRow(installations, QStringLiteral("MachineSoftware"));
    installations.deleteRecord();
    Installations::Done done;
    // The installation row goes before the seat comes back, and the seat is given back on rows[1],
    // read in this transaction. A product already gone gives no seat and leaves done.productName
    // empty.
    if (db.error() || !Installations::giveSeatBack(db, *rows[1], &done))
        return storeFailed(db);
    const Outcome released = Outcome::done(QStringLiteral("Software released from machine."));
    if (!History::recording())
        return finish(db, transaction, released);
    // A product that is gone is named as its installation named it.
    History::Entry entry = linkEntry(
        History::Action::ProductReleased, machineKey, machineName(*rows[2]), QStringLiteral("Software"), productKey,
        done.productName.isEmpty() ? installation.value(QStringLiteral("SoftwareProduct")) : done.productName);
    entry.deleted.push_back(installation);
    if (done.seat)
        entry.seats.push_back(*done.seat);
    return finishRecorded(db, transaction, entry, released);
}

Outcome deleteMachine(Database& db, const QString& machineKey)
{
    // The write lock is held from the start, so the seat counts read below are the ones written back.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    std::optional<History::Entry> entry;
    if (History::recording()) {
        // Read before anything is deleted, holding the machine row and its people links. The
        // installations are appended in the loop below.
        entry = deletedEntry(db, QStringLiteral("Machines"), machineKey, {{"MachinePeople", "ID_Machine"}});
        if (!entry)
            return storeFailed(db);
    }
    if (!deleteEveryRow(db, QStringLiteral("SELECT * FROM MachinePeople WHERE ID_Machine = ?"), {machineKey}))
        return storeFailed(db);
    auto installations = db.select(QStringLiteral("SELECT * FROM MachineSoftware WHERE ID_Machine = ?"), {machineKey});
    if (!installations)
        return storeFailed(db);
    for (; !installations->eof(); installations->moveNext()) {
        Installations::Done done;
        // Each installation gives back one seat and reads its product afresh, so two installations
        // of one product give back two seats. The seat is given back before the installation row
        // goes.
        if (!Installations::giveSeatBack(db, installations->field(QStringLiteral("ID_Software")), &done))
            return storeFailed(db);
        if (entry) {
            entry->deleted.push_back(currentRow(*installations, QStringLiteral("MachineSoftware")));
            if (done.seat)
                entry->seats.push_back(*done.seat);
        }
        // The current row is deleted before moving on. Any error stops the whole delete before the
        // commit.
        installations->deleteRecord();
        if (db.error())
            return storeFailed(db);
    }
    db.execute(QStringLiteral("DELETE FROM Machines WHERE ID_Machine = ?"), {machineKey});
    if (db.error())
        return storeFailed(db);
    // No entry is written when the machine was already gone and had no people links and no
    // installations.
    if (!entry || entry->deleted.empty())
        return finish(db, transaction);
    return finishRecorded(db, transaction, *entry);
}

Outcome deletePerson(Database& db, const QString& personKey)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    std::optional<History::Entry> entry;
    if (History::recording()) {
        // The person's row, its machine links and its email rows are read, in that order, before
        // any of them goes.
        entry = deletedEntry(db, QStringLiteral("People"), personKey,
                             {{"MachinePeople", "ID_People"}, {"Email", "ID_People"}});
        if (!entry)
            return storeFailed(db);
    }
    // Links go before the person row. Because of the ||, a failure in the first delete stops the
    // second from running.
    if (!deleteEveryRow(db, QStringLiteral("SELECT * FROM MachinePeople WHERE ID_People = ?"), {personKey}) ||
        !deleteEveryRow(db, QStringLiteral("SELECT * FROM Email WHERE ID_People = ?"), {personKey}))
        return storeFailed(db);
    db.execute(QStringLiteral("DELETE FROM People WHERE ID_People = ?"), {personKey});
    if (db.error())
        return storeFailed(db);
    if (!entry || entry->deleted.empty())
        return finish(db, transaction);
    return finishRecorded(db, transaction, *entry);
}

Outcome deleteProduct(Database& db, const QString& productKey)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    std::optional<History::Entry> entry;
    if (History::recording()) {
        // Installations of a product being deleted give no seats back, since the product row
        // holding the count goes as well.
        entry = deletedEntry(db, QStringLiteral("Software"), productKey, {{"MachineSoftware", "ID_Software"}});
        if (!entry)
            return storeFailed(db);
    }
    // The installation rows are deleted before the product row.
    if (!deleteEveryRow(db, QStringLiteral("SELECT * FROM MachineSoftware WHERE ID_Software = ?"), {productKey}) ||
        !deleteEveryRow(db, QStringLiteral("SELECT * FROM Software WHERE ID_Software = ?"), {productKey}))
        return storeFailed(db);
    if (!entry || entry->deleted.empty())
        return finish(db, transaction);
    return finishRecorded(db, transaction, *entry);
}

Outcome addLookupEntry(Database& db, Lists::Lookup lookup, const QString& text)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    // Only Location chooses MachineLocations; every other lookup value writes to MachineFunctions.
    PreparedStatement insert = db.prepare(lookup == Lists::Lookup::Location
                                              ? QStringLiteral("INSERT INTO MachineLocations (Location) VALUES (?);")
                                              : QStringLiteral("INSERT INTO MachineFunctions (Function) VALUES (?);"));
    insert.bind(0, text);
    insert.execute();
    if (db.error())
        return storeFailed(db);
    if (!History::recording())
        return finish(db, transaction);
    // Read before the entry is written: on a server the entry's insert moves the last key.
    const QString key = QString::number(db.lastInsertKey());
    const bool location = lookup == Lists::Lookup::Location;
    History::Entry entry;
    entry.action = History::Action::Added;
    entry.table = location ? QStringLiteral("MachineLocations") : QStringLiteral("MachineFunctions");
    entry.key = key;
    entry.name = text;
    // The entry's row gives the table's key column and text column, as inserted.
    entry.added.push_back({entry.table,
                           {location ? QStringLiteral("ID_Location") : QStringLiteral("ID_Function"),
                            location ? QStringLiteral("Location") : QStringLiteral("Function")},
                           {key, text}});
    return finishRecorded(db, transaction, entry);
}

Outcome deleteLookupEntry(Database& db, Lists::Lookup lookup, const QString& text)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    // One entry for each row that goes.
    const bool location = lookup == Lists::Lookup::Location;
    const QString table = location ? QStringLiteral("MachineLocations") : QStringLiteral("MachineFunctions");
    std::vector<History::Entry> entries;
    if (History::recording()) {
        // ifnull makes an empty text match NULL entries as well as empty ones. Because the select
        // and the delete use the same condition, the entries match exactly the rows that go.
        auto rows = db.select(location ? QStringLiteral("SELECT ID_Location, Location FROM MachineLocations WHERE "
                                                        "ifnull(Location,'') = ? ORDER BY ID_Location")
                                       : QStringLiteral("SELECT ID_Function, Function FROM MachineFunctions WHERE "
                                                        "ifnull(Function,'') = ? ORDER BY ID_Function"),
                              {text});
        if (!rows)
            return storeFailed(db);
        for (; !rows->eof(); rows->moveNext()) {
            History::Entry entry;
            entry.action = History::Action::Deleted;
            entry.table = table;
            entry.key = rows->fieldAt(1);
            entry.name = rows->fieldAt(2);
            entry.deleted.push_back(currentRow(*rows, table));
            entries.push_back(std::move(entry));
        }
    }
    db.execute(location ? QStringLiteral("DELETE FROM MachineLocations WHERE ifnull(Location,'') = ?")
                        : QStringLiteral("DELETE FROM MachineFunctions WHERE ifnull(Function,'') = ?"),
               {text});
    if (db.error())
        return storeFailed(db);
    // Entries are written only after the delete succeeds, each row's entry in order through one
    // writer, and the commit follows the last. With history off the list is empty, so nothing is
    // written.
    History::Writer writer(db);
    for (const History::Entry& entry : entries) {
        if (!writer.add(entry))
            return storeFailed(db);
    }
    return finish(db, transaction);
}

} // namespace Links
