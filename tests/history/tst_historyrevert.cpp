// Reverting an entry of the history: each kind of change put back, and put back again by reverting
// the revert; refusals that write nothing; a deleted record back with its links and seats.
#include "../support/Fixtures.h"

#include "inventory/History.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/SeatCount.h"
#include "store/Transaction.h"

#include <QtTest>

#include <functional>

namespace {

// Refusal message expected when a later change touched the same record, or when a deleted record's
// key was taken again by a new row.
const QString changedSince = QStringLiteral("This record has changed since; revert the later changes first.");
// Message of every revert that goes through. Other notes are appended to it directly, as the seat
// and password tests show.
const QString reverted = QStringLiteral("The change was reverted.");
// Appended straight after `reverted`, hence the leading space. It is expected when taking seats
// again leaves a product with none free: in the deleted-machine test the count ends at -1.
const QString licences = QStringLiteral(" You have used all your licenses for this product.");

// Every row of the ten tables, one line each, in key order: what a revert must put back exactly.
QStringList contents(Database& db)
{
    // One line per row, made of the table name and every cell joined by '|'. Two lists compare
    // equal only if no row was added, removed or altered in any table that Schema::tableNames
    // gives.
    QStringList lines;
    for (const QString& name : Schema::tableNames()) {
        const Schema::Table* table = Schema::table(name);
        // Ordering by each table's key makes the lines independent of the order in which rows are
        // stored. Because the key is among the cells, a record that comes back under a different
        // key also shows as a difference.
        auto rows = db.select(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                  .arg(quoteIdentifier(table->name), quoteIdentifier(table->key)));
        // A failed select gives a single "failed:" line rather than an empty list. Otherwise two
        // failing snapshots would compare equal and hide the error.
        if (!rows)
            return {QStringLiteral("failed: ") + db.errorMessage()};
        for (; !rows->eof(); rows->moveNext()) {
            QStringList cells{name};
            // Cells are read by position from 1 up to columnCount, inclusive.
            for (int position = 1; position <= rows->columnCount(); ++position)
                cells.append(rows->fieldAt(position));
            lines.append(cells.join(QLatin1Char('|')));
        }
    }
    return lines;
}

// Callers read this right after writing an entry, so the largest ID_History is taken to be that
// entry. It comes back as text; callers convert it to a number.
QString lastEntry(TempDatabase& file)
{
    return file.value(QStringLiteral("SELECT max(ID_History) FROM QuorvaneHistory"));
}

// Makes a change as the application does: the rows written and the entry that records them in one
// transaction. `change` writes through the connection and fills in the entry.
qint64 recorded(TempDatabase& file, const std::function<void(History::Entry&)>& change)
{
    {
        // The write transaction lives only in this inner block. The changed rows and their history
        // entry are committed together, and the transaction has ended before lastEntry reads the
        // new key.
        Transaction transaction(file.db(), Transaction::Kind::Write);
        History::Entry entry;
        // `change` runs before History::record, so it can both write the rows and fill in the
        // entry from what it read and wrote.
        change(entry);
        // If either recording or committing fails, the whole test process stops with the
        // database's own error message, rather than the test going on with a half-made change.
        if (!History::record(file.db(), entry) || !transaction.commit())
            qFatal("recording failed: %s", qPrintable(file.db().errorMessage()));
    }
    // The entry just committed is the newest one, so its key is the maximum.
    return lastEntry(file).toLongLong();
}

History::Row row(TempDatabase& file, const QString& table, const QString& key)
{
    // A missing row aborts the test, so helpers can push the returned row straight into an entry's
    // added or deleted list without checking it.
    const std::optional<History::Row> found = History::readRow(file.db(), table, key);
    if (!found)
        qFatal("no row %s %s", qPrintable(table), qPrintable(key));
    return *found;
}

// Takes (-1) or gives back (+1) one seat of the product, as installations do.
History::SeatChange moveSeat(TempDatabase& file, const QString& product, int delta)
{
    // The current count is read as text, before any change, so that the seat change can record
    // both sides.
    const QString before =
        file.value(QStringLiteral("SELECT SeatsAvailable FROM Software WHERE ID_Software=?"), {product});
    // SeatCount::adjusted computes the new count from the old text and the delta. In the
    // deleted-machine test a stored "0" with +1 reads back as "1".
    const QString after = SeatCount::adjusted(before, delta);
    file.db().execute(QStringLiteral("UPDATE Software SET SeatsAvailable=? WHERE ID_Software=?"), {after, product});
    // Returns product, before and after so the caller can keep the move in entry.seats, which a
    // revert then replays the other way.
    return {product, before, after};
}

qint64 changeColumn(TempDatabase& file, const QString& table, const QString& key, const QString& column,
                    const QString& after)
{
    return recorded(file, [&](History::Entry& entry) {
        const Schema::Table* known = Schema::table(table);
        // The old value is read before the update. A row that is not there falls back to an empty
        // History::Row instead of aborting the test.
        const QString before = History::readRow(file.db(), table, key).value_or(History::Row{}).value(column);
        // The WHERE clause uses the key column that Schema gives for the table, so the helper
        // works for Machines, People or any other known table.
        file.db().execute(QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?")
                              .arg(quoteIdentifier(table), quoteIdentifier(column), quoteIdentifier(known->key)),
                          {after, key});
        entry.action = History::Action::Changed;
        entry.table = table;
        entry.key = key;
        // The name is read after the update, so it reflects the record as it now stands.
        entry.name = History::recordName(file.db(), table, key);
        entry.changes.push_back({column, before, after});
    });
}

qint64 addRecord(TempDatabase& file, const QString& table, Columns columns)
{
    return recorded(file, [&](History::Entry& entry) {
        // addRow returns the new record's key, which the entry needs so that a revert can find the
        // row again.
        const QString key = file.addRow(table, columns);
        entry.action = History::Action::Added;
        entry.table = table;
        entry.key = key;
        // The row is read back from the database rather than built from `columns`, so the entry
        // holds every column, including the key and any values the database filled in itself.
        entry.added.push_back(row(file, table, key));
        // This recordName overload takes the stored row's columns and values instead of querying
        // the database.
        entry.name = History::recordName(table, entry.added.front().columns, entry.added.front().values);
    });
}

// The machine with its links (giving its installations' seats back), the person with theirs and
// their e-mail accounts, the product with its installations.
qint64 deleteRecord(TempDatabase& file, const QString& table, const QString& key)
{
    return recorded(file, [&](History::Entry& entry) {
        entry.action = History::Action::Deleted;
        entry.table = table;
        entry.key = key;
        // The record's own row goes first in `deleted`, and it is read before anything is removed.
        // The next line relies on it being the front.
        entry.deleted.push_back(row(file, table, key));
        entry.name = History::recordName(table, entry.deleted.front().columns, entry.deleted.front().values);
        // Link tables name their foreign-key column after the main table's key column, so one name
        // serves both the DELETE on the links and the one on the record.
        const QString keyColumn = Schema::table(table)->key;
        QList<QPair<QString, QString>> links;
        // Only machines, people and products have links here. Any other table, such as
        // MachineLocations, deletes just its own row.
        if (table == QLatin1String("Machines"))
            links = {{QStringLiteral("MachinePeople"), keyColumn}, {QStringLiteral("MachineSoftware"), keyColumn}};
        else if (table == QLatin1String("People"))
            links = {{QStringLiteral("MachinePeople"), keyColumn}, {QStringLiteral("Email"), keyColumn}};
        else if (table == QLatin1String("Software"))
            links = {{QStringLiteral("MachineSoftware"), keyColumn}};
        // For each link table, every row pointing at the record is copied into the entry before
        // that table's rows are deleted, so a revert can put them all back.
        for (const auto& [linkTable, column] : links) {
            for (const History::Row& link : History::readRows(file.db(), linkTable, column, key)) {
                entry.deleted.push_back(link);
                // Only a machine's installations give a seat back, one per installation row.
                // Deleting a product removes its installations without moving any seats.
                if (linkTable == QLatin1String("MachineSoftware") && table == QLatin1String("Machines"))
                    entry.seats.push_back(moveSeat(file, link.value(QStringLiteral("ID_Software")), +1));
            }
            // Link rows are removed before the record they point to.
            file.db().execute(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(quoteIdentifier(linkTable), column),
                              {key});
        }
        file.db().execute(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(quoteIdentifier(table), keyColumn), {key});
    });
}

void aboutLink(TempDatabase& file, History::Entry& entry, const QString& machine, const QString& relatedTable,
               const QString& relatedKey)
{
    // Link entries are filed under the machine. The person or product goes into the related
    // fields, with its name read from the database.
    entry.table = QStringLiteral("Machines");
    entry.key = machine;
    entry.name = History::recordName(file.db(), entry.table, machine);
    entry.relatedTable = relatedTable;
    entry.relatedKey = relatedKey;
    entry.relatedName = History::recordName(file.db(), relatedTable, relatedKey);
}

qint64 attach(TempDatabase& file, const QString& machine, const QString& person)
{
    return recorded(file, [&](History::Entry& entry) {
        // The link row is written first; its new key lets the stored row be read back for the
        // entry.
        const QString key = file.addRow(QStringLiteral("MachinePeople"), {{QStringLiteral("ID_Machine"), machine},
                                                                          {QStringLiteral("ID_People"), person}});
        entry.action = History::Action::PersonAttached;
        aboutLink(file, entry, machine, QStringLiteral("People"), person);
        // The link goes into `added`, which is what a revert deletes again.
        entry.added.push_back(row(file, QStringLiteral("MachinePeople"), key));
    });
}

qint64 release(TempDatabase& file, const QString& machine, const QString& person)
{
    return recorded(file, [&](History::Entry& entry) {
        entry.action = History::Action::PersonReleased;
        aboutLink(file, entry, machine, QStringLiteral("People"), person);
        // All of the machine's links are read, and only those to this person are kept. The DELETE
        // below removes every such link, so each one removed is also recorded.
        for (const History::Row& link :
             History::readRows(file.db(), QStringLiteral("MachinePeople"), QStringLiteral("ID_Machine"), machine)) {
            if (link.value(QStringLiteral("ID_People")) == person)
                entry.deleted.push_back(link);
        }
        // The rows are removed only after they were copied into the entry.
        file.db().execute(QStringLiteral("DELETE FROM MachinePeople WHERE ID_Machine=? AND ID_People=?"),
                          {machine, person});
    });
}

qint64 install(TempDatabase& file, const QString& machine, const QString& product)
{
    return recorded(file, [&](History::Entry& entry) {
        // SoftwareProduct is filled with the product's name as the test inventory uses it.
        const QString key = file.addRow(QStringLiteral("MachineSoftware"),
                                        {{QStringLiteral("ID_Machine"), machine},
                                         {QStringLiteral("ID_Software"), product},
                                         {QStringLiteral("SoftwareProduct"), QStringLiteral("Office")}});
        entry.action = History::Action::ProductInstalled;
        aboutLink(file, entry, machine, QStringLiteral("Software"), product);
        entry.added.push_back(row(file, QStringLiteral("MachineSoftware"), key));
        // The seat is taken after the installation row exists, and the count read before the move
        // goes into the entry.
        entry.seats.push_back(moveSeat(file, product, -1));
    });
}

qint64 releaseProduct(TempDatabase& file, const QString& machine, const QString& product)
{
    return recorded(file, [&](History::Entry& entry) {
        entry.action = History::Action::ProductReleased;
        aboutLink(file, entry, machine, QStringLiteral("Software"), product);
        // If the product is installed on the machine more than once, only the installation with
        // the lowest key is removed, and only one seat is given back.
        const QString key = file.value(
            QStringLiteral("SELECT min(ID_MachineSoftware) FROM MachineSoftware WHERE ID_Machine=? AND ID_Software=?"),
            {machine, product});
        entry.deleted.push_back(row(file, QStringLiteral("MachineSoftware"), key));
        file.db().execute(QStringLiteral("DELETE FROM MachineSoftware WHERE ID_MachineSoftware=?"), {key});
        // The installation is deleted before the seat is returned, and both go into one entry.
        entry.seats.push_back(moveSeat(file, product, +1));
    });
}

// A small inventory: a machine with a person attached and a product installed, a second person
// with an e-mail account, a location.
struct Inventory
{
    // Keys of the records made below, kept as text in the form addMachine, addPerson and
    // addSoftware return them.
    QString machine;
    QString ann;
    QString bob;
    QString product;

    explicit Inventory(TempDatabase& file)
    {
        machine = addMachine(file, {{QStringLiteral("MachineName"), QStringLiteral("ws-01")},
                                    {QStringLiteral("Model"), QStringLiteral("T14")}});
        ann = addPerson(file, {{QStringLiteral("FirstName"), QStringLiteral("Ann")},
                               {QStringLiteral("LastName"), QStringLiteral("Lee")}});
        bob = addPerson(file, {{QStringLiteral("FirstName"), QStringLiteral("Bob")},
                               {QStringLiteral("LastName"), QStringLiteral("Ray")}});
        // SeatsAvailable is one below Seats, matching the single installation added below, so the
        // seat count starts consistent.
        product = addSoftware(file, {{QStringLiteral("Product"), QStringLiteral("Office")},
                                     {QStringLiteral("Version"), QStringLiteral("2021")},
                                     {QStringLiteral("Seats"), QStringLiteral("5")},
                                     {QStringLiteral("SeatsAvailable"), QStringLiteral("4")}});
        // Only Ann is attached, which leaves Bob free for the attach tests.
        file.addRow(QStringLiteral("MachinePeople"),
                    {{QStringLiteral("ID_Machine"), machine}, {QStringLiteral("ID_People"), ann}});
        file.addRow(QStringLiteral("MachineSoftware"), {{QStringLiteral("ID_Machine"), machine},
                                                        {QStringLiteral("ID_Software"), product},
                                                        {QStringLiteral("SoftwareProduct"), QStringLiteral("Office")}});
        // The e-mail account belongs to Ann, so deleting her must take it too and a revert must
        // bring it back.
        file.addRow(QStringLiteral("Email"), {{QStringLiteral("ID_People"), ann},
                                              {QStringLiteral("EmailAddress"), QStringLiteral("ann@example.org")}});
        // The location is linked to nothing and its key is not kept. Tests look it up with
        // min(ID_Location).
        file.addRow(QStringLiteral("MachineLocations"), {{QStringLiteral("Location"), QStringLiteral("Room 1")}});
    }
};

using Change = std::function<qint64(TempDatabase&, const Inventory&)>;

} // namespace

// Registering both types lets QTest data columns hold the change lambdas and the expected action.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(History::Action)

class TestHistoryRevert : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a change with the action that the revert's own entry must carry: the inverse
    // of the change, or Changed for a change or a repair.
    void eachKindOfChangeIsPutBackAndTheRevertRevertedToo_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<History::Action>("inverse");

        // A column change is undone by another column change.
        QTest::newRow("changed") << Change([](TempDatabase& file, const Inventory& inventory) {
            return changeColumn(file, QStringLiteral("Machines"), inventory.machine, QStringLiteral("Model"),
                                QStringLiteral("X1 Carbon"));
        }) << History::Action::Changed;
        // An added record is undone by deleting it, so the revert's entry is a Deleted one.
        QTest::newRow("machine added") << Change([](TempDatabase& file, const Inventory&) {
            return addRecord(file, QStringLiteral("Machines"),
                             {{QStringLiteral("MachineName"), QStringLiteral("ws-02")},
                              {QStringLiteral("Notes"), QStringLiteral("spare")}});
        }) << History::Action::Deleted;
        QTest::newRow("location added") << Change([](TempDatabase& file, const Inventory&) {
            return addRecord(file, QStringLiteral("MachineLocations"),
                             {{QStringLiteral("Location"), QStringLiteral("Room 2")}});
        }) << History::Action::Deleted;
        // Attaching a person is undone by releasing them.
        QTest::newRow("person attached") << Change([](TempDatabase& file, const Inventory& inventory) {
            return attach(file, inventory.machine, inventory.bob);
        }) << History::Action::PersonReleased;
        QTest::newRow("person released") << Change([](TempDatabase& file, const Inventory& inventory) {
            return release(file, inventory.machine, inventory.ann);
        }) << History::Action::PersonAttached;
        QTest::newRow("product installed") << Change([](TempDatabase& file, const Inventory& inventory) {
            return install(file, inventory.machine, inventory.product);
        }) << History::Action::ProductReleased;
        QTest::newRow("product released") << Change([](TempDatabase& file, const Inventory& inventory) {
            return releaseProduct(file, inventory.machine, inventory.product);
        }) << History::Action::ProductInstalled;
        // A deleted record is undone by adding it back, together with the links taken with it; for
        // a machine that includes the seats its installations gave back.
        QTest::newRow("machine deleted") << Change([](TempDatabase& file, const Inventory& inventory) {
            return deleteRecord(file, QStringLiteral("Machines"), inventory.machine);
        }) << History::Action::Added;
        QTest::newRow("person deleted") << Change([](TempDatabase& file, const Inventory& inventory) {
            return deleteRecord(file, QStringLiteral("People"), inventory.ann);
        }) << History::Action::Added;
        QTest::newRow("product deleted") << Change([](TempDatabase& file, const Inventory& inventory) {
            return deleteRecord(file, QStringLiteral("Software"), inventory.product);
        }) << History::Action::Added;
        QTest::newRow("seat count repaired") << Change([](TempDatabase& file, const Inventory& inventory) {
            // The repair entry is built by hand: a batch, one seat given back, and a
            // SeatsAvailable change whose extra fields name the Software row. The fourth field,
            // true for the password column in the password test, is false here.
            return recorded(file, [&](History::Entry& entry) {
                entry.action = History::Action::Repaired;
                entry.table = QStringLiteral("Software");
                entry.key = inventory.product;
                entry.name = QStringLiteral("Office 2021");
                entry.batch = History::newBatch();
                const History::SeatChange seat = moveSeat(file, inventory.product, +1);
                entry.changes.push_back({QStringLiteral("SeatsAvailable"), seat.before, seat.after, false,
                                         QStringLiteral("Software"), inventory.product});
            });
        }) << History::Action::Changed;
        QTest::newRow("location deleted") << Change([](TempDatabase& file, const Inventory&) {
            // Inventory does not keep the location's key. It is the only location, so
            // min(ID_Location) finds it.
            return deleteRecord(file, QStringLiteral("MachineLocations"),
                                file.value(QStringLiteral("SELECT min(ID_Location) FROM MachineLocations")));
        }) << History::Action::Added;
    }

    void eachKindOfChangeIsPutBackAndTheRevertRevertedToo()
    {
        QFETCH(Change, change);
        QFETCH(History::Action, inverse);
        TempDatabase file;
        // A new file and inventory for every data row, so the rows cannot affect one another.
        const Inventory inventory(file);
        // A snapshot of every table before the change, which the revert must reproduce exactly.
        const QStringList before = contents(file.db());
        const qint64 id = change(file, inventory);
        const QStringList after = contents(file.db());
        // This guards against a change that wrote nothing, which would let the revert comparison
        // pass trivially.
        QVERIFY(after != before);

        const Outcome outcome = History::revert(file.db(), id);
        QCOMPARE(outcome.message, reverted);
        QCOMPARE(outcome.kind, Outcome::Kind::Done);
        // The tables must match the snapshot cell for cell, keys included. Re-added rows therefore
        // come back under their old keys.
        QCOMPARE(contents(file.db()), before);
        const qint64 revert = lastEntry(file).toLongLong();
        // The revert writes its own entry, newer than the one it reverts, instead of removing the
        // original.
        QCOMPARE_GT(revert, id);
        const std::optional<History::StoredEntry> written = History::read(file.db(), revert);
        QVERIFY(written);
        QCOMPARE(written->entry.action, inverse);
        // `reverts` holds the reverted entry's ID_History as text.
        QCOMPARE(written->entry.reverts, QString::number(id));
        QCOMPARE(written->from, History::origin());

        // The revert is an entry like any other.
        QCOMPARE(History::revert(file.db(), revert).message, reverted);
        QCOMPARE(contents(file.db()), after);
        // The third entry points back at the second, so the chain of reverts is kept in the
        // history.
        const std::optional<History::StoredEntry> again = History::read(file.db(), lastEntry(file).toLongLong());
        QVERIFY(again);
        QCOMPARE(again->entry.reverts, QString::number(revert));
    }

    void aChangeMadeSinceStopsTheRevertAndNothingIsWritten_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<Change>("later");
        QTest::addColumn<QString>("message");

        // Shared first change for the rows whose later change touches the same machine.
        const Change model = [](TempDatabase& file, const Inventory& inventory) {
            return changeColumn(file, QStringLiteral("Machines"), inventory.machine, QStringLiteral("Model"),
                                QStringLiteral("X1"));
        };
        QTest::newRow("changed again") << model << Change([](TempDatabase& file, const Inventory& inventory) {
            return changeColumn(file, QStringLiteral("Machines"), inventory.machine, QStringLiteral("Model"),
                                QStringLiteral("X2"));
        }) << changedSince;
        // When the record itself is gone, the message names what is missing rather than pointing
        // at later changes.
        QTest::newRow("machine gone") << model << Change([](TempDatabase& file, const Inventory& inventory) {
            return deleteRecord(file, QStringLiteral("Machines"), inventory.machine);
        }) << QStringLiteral("This machine is no longer in the database.");
        // Reverting the addition would delete Cy, but Cy's Notes changed since, so the revert is
        // refused.
        QTest::newRow("added, then changed") << Change([](TempDatabase& file, const Inventory&) {
            return addRecord(file, QStringLiteral("People"), {{QStringLiteral("FirstName"), QStringLiteral("Cy")}});
        }) << Change([](TempDatabase& file, const Inventory&) {
            return changeColumn(file, QStringLiteral("People"),
                                file.value(QStringLiteral("SELECT max(ID_People) FROM People")),
                                QStringLiteral("Notes"), QStringLiteral("new"));
        }) << changedSince;
        // Releasing Bob already removed the link that reverting the attach would delete.
        QTest::newRow("attached, then released") << Change([](TempDatabase& file, const Inventory& inventory) {
            return attach(file, inventory.machine, inventory.bob);
        }) << Change([](TempDatabase& file, const Inventory& inventory) {
            return release(file, inventory.machine, inventory.bob);
        }) << changedSince;
        // The later step records no entry and returns 0. It reuses the deleted machine's key, so
        // putting the old machine back would collide with the new row.
        QTest::newRow("deleted, key taken again") << Change([](TempDatabase& file, const Inventory& inventory) {
            return deleteRecord(file, QStringLiteral("Machines"), inventory.machine);
        }) << Change([](TempDatabase& file, const Inventory& inventory) {
            addMachine(file, {{QStringLiteral("ID_Machine"), inventory.machine},
                              {QStringLiteral("MachineName"), QStringLiteral("new")}});
            return qint64(0);
        }) << changedSince;
        // The link cannot come back because Ann herself has been deleted since.
        QTest::newRow("released, person gone") << Change([](TempDatabase& file, const Inventory& inventory) {
            return release(file, inventory.machine, inventory.ann);
        }) << Change([](TempDatabase& file, const Inventory& inventory) {
            return deleteRecord(file, QStringLiteral("People"), inventory.ann);
        }) << QStringLiteral("This person is no longer in the database.");
        QTest::newRow("a restore") << Change([](TempDatabase& file, const Inventory&) {
            // A restore entry has no table or key. Here `later` does nothing, so the refusal comes
            // from the kind of entry alone.
            return recorded(file, [](History::Entry& entry) {
                entry.action = History::Action::Restored;
                entry.name = QStringLiteral("Inventory 2026-12-01 09-00");
                entry.batch = History::newBatch();
            });
        }) << Change([](TempDatabase&, const Inventory&) { return qint64(0); })
                                   << QStringLiteral("A restore cannot be reverted; restore another backup instead.");
    }

    void aChangeMadeSinceStopsTheRevertAndNothingIsWritten()
    {
        QFETCH(Change, change);
        QFETCH(Change, later);
        QFETCH(QString, message);
        TempDatabase file;
        const Inventory inventory(file);
        const qint64 id = change(file, inventory);
        // The later step's entry ID is not needed. Only its effect on the tables matters.
        later(file, inventory);
        // The snapshot and the entry count are taken after the later step, so the checks below
        // measure only what the revert attempt wrote.
        const QStringList before = contents(file.db());
        const int entries = file.count(QStringLiteral("QuorvaneHistory"));

        const Outcome outcome = History::revert(file.db(), id);
        QCOMPARE(outcome.message, message);
        // A refusal is not ok, and the test also checks that it changed no table and added no
        // history entry.
        QVERIFY(!outcome.ok());
        QCOMPARE(contents(file.db()), before);
        QCOMPARE(file.count(QStringLiteral("QuorvaneHistory")), entries);
    }

    void aDeletedMachineComesBackWithItsLinksAndTakesItsSeatsAgain()
    {
        TempDatabase file;
        const Inventory inventory(file);
        // No seats are free before the delete, so the delete's seat give-back takes the count to
        // exactly "1".
        file.db().execute(QStringLiteral("UPDATE Software SET SeatsAvailable='0' WHERE ID_Software=?"),
                          {inventory.product});
        const QString other = addMachine(file, {{QStringLiteral("MachineName"), QStringLiteral("ws-09")}});
        // Bob is attached so that the machine has two person links, one of which cannot come back
        // later.
        attach(file, inventory.machine, inventory.bob);
        // The delete removes the machine, both person links and its one installation, and returns
        // one seat.
        const qint64 id = deleteRecord(file, QStringLiteral("Machines"), inventory.machine);
        QCOMPARE(file.value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("1"));
        // Since: another machine took the seat the delete gave back, and Bob left.
        install(file, other, inventory.product);
        // Deleting Bob also removes his link rows, which no longer exist anyway.
        deleteRecord(file, QStringLiteral("People"), inventory.bob);

        const Outcome outcome = History::revert(file.db(), id);
        // The revert still succeeds. The licences note reports that the seat taken again went
        // beyond the available count.
        QCOMPARE(outcome.message, reverted + licences);
        QCOMPARE(outcome.kind, Outcome::Kind::Done);
        QCOMPARE(file.value(QStringLiteral("SELECT MachineName FROM Machines WHERE ID_Machine=?"), {inventory.machine}),
                 QStringLiteral("ws-01"));
        // Only Ann's link returns. Bob's is left out because Bob is gone.
        QCOMPARE(
            file.column(QStringLiteral("SELECT ID_People FROM MachinePeople WHERE ID_Machine=?"), {inventory.machine}),
            QStringList{inventory.ann});
        QCOMPARE(file.column(QStringLiteral("SELECT ID_Software FROM MachineSoftware WHERE ID_Machine=?"),
                             {inventory.machine}),
                 QStringList{inventory.product});
        // The returning installation takes its seat again, from "0" down to "-1".
        QCOMPARE(file.value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("-1"));
        const std::optional<History::StoredEntry> written = History::read(file.db(), lastEntry(file).toLongLong());
        QVERIFY(written);
        // Three rows came back: the machine, Ann's link and the installation. Bob's link is not
        // listed among them.
        QCOMPARE(written->entry.added.size(), size_t(3));
        QCOMPARE(written->entry.seats.size(), size_t(1));
        // The seat move is recorded with the counts actually read and written during the revert.
        QCOMPARE(written->entry.seats.front().before, QStringLiteral("0"));
        QCOMPARE(written->entry.seats.front().after, QStringLiteral("-1"));
    }

    void aLinkWhoseKeyWasTakenSinceComesBackUnderANewOne()
    {
        TempDatabase file;
        const Inventory inventory(file);
        // The inventory has exactly one MachinePeople row, Ann's, so this reads her link's key.
        const QString link = file.value(QStringLiteral("SELECT ID_MachinePeople FROM MachinePeople"));
        const qint64 id = release(file, inventory.machine, inventory.ann);
        // Bob's link takes the key Ann's had.
        file.addRow(QStringLiteral("MachinePeople"), {{QStringLiteral("ID_MachinePeople"), link},
                                                      {QStringLiteral("ID_Machine"), inventory.machine},
                                                      {QStringLiteral("ID_People"), inventory.bob}});

        QCOMPARE(History::revert(file.db(), id).message, reverted);
        // Bob's row keeps that key. The revert does not overwrite it.
        QCOMPARE(file.column(QStringLiteral("SELECT ID_People FROM MachinePeople WHERE ID_MachinePeople=?"), {link}),
                 QStringList{inventory.bob});
        // Ann's link returns under a different, new key.
        const QString back =
            file.value(QStringLiteral("SELECT ID_MachinePeople FROM MachinePeople WHERE ID_People=? AND ID_Machine=?"),
                       {inventory.ann, inventory.machine});
        QVERIFY(!back.isEmpty() && back != link);
        // The revert's entry names the link as it came back, so that it can be reverted in turn.
        const std::optional<History::StoredEntry> written = History::read(file.db(), lastEntry(file).toLongLong());
        QVERIFY(written);
        QCOMPARE(written->entry.added.size(), size_t(1));
        // The revert's entry stores the row with its new key. That lets the next revert remove
        // Ann's link and leave Bob's row with the old key untouched.
        QCOMPARE(written->entry.added.front().value(QStringLiteral("ID_MachinePeople")), back);
        QCOMPARE(History::revert(file.db(), written->id).message, reverted);
        QCOMPARE(file.column(QStringLiteral("SELECT ID_People FROM MachinePeople")), QStringList{inventory.bob});
    }

    void aPasswordCannotComeBackAndTheMessageSaysSo()
    {
        TempDatabase file;
        // The temporary Inventory only fills the file; only the machine's key is kept.
        const QString machine = Inventory(file).machine;
        // The update changes both Model and AdminPassword. The entry records Model with its
        // values, and the password only as a changed column with empty values and the fourth field
        // set true.
        const qint64 id = recorded(file, [&file, machine](History::Entry& entry) {
            file.db().execute(
                QStringLiteral("UPDATE Machines SET Model='X1', AdminPassword='s3cret' WHERE ID_Machine=?"), {machine});
            entry.table = QStringLiteral("Machines");
            entry.key = machine;
            entry.name = QStringLiteral("ws-01");
            entry.changes = {{QStringLiteral("Model"), QStringLiteral("T14"), QStringLiteral("X1")},
                             {QStringLiteral("AdminPassword"), {}, {}, true}};
        });
        const Outcome outcome = History::revert(file.db(), id);
        QCOMPARE(outcome.kind, Outcome::Kind::Done);
        // The revert succeeds and adds a sentence saying the password was left alone.
        QCOMPARE(outcome.message,
                 reverted + QStringLiteral(" Passwords are not kept in the history, so a changed password was left "
                                           "as it is."));
        // Model is back to its old value, while the password keeps the value the change wrote.
        QCOMPARE(file.value(QStringLiteral("SELECT Model || '/' || AdminPassword FROM Machines")),
                 QStringLiteral("T14/s3cret"));
    }

    void anEntryThatIsNotThereIsRefused()
    {
        TempDatabase file;
        // The fresh file has no history, so any ID is refused, and the message quotes the number
        // asked for.
        QCOMPARE(History::revert(file.db(), 7).message, QStringLiteral("There is no change 7 in the history."));
        // The refused revert did not create the history table.
        QVERIFY(!History::exists(file.db()));
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestHistoryRevert)
#include "tst_historyrevert.moc"
