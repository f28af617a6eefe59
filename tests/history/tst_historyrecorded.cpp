// What each change of the inventory records in its history: saves, links, deletes, lookup entries
// and imports, each entry written with its change or, when either fails, neither.
#include "../support/Fixtures.h"

#include "inventory/History.h"
#include "inventory/Import.h"
#include "inventory/Links.h"
#include "inventory/Records.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/Transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>

namespace {

// A row as a test reads it: its table and its non-empty values, "Table{Column=value,...}".
QString describe(const History::Row& row)
{
    // Each column is paired with the value at the same index, and a value that is empty or missing
    // is left out; QList::value returns an empty string past the end, so a row with fewer values
    // than columns reads as if those values were empty.
    QStringList values;
    for (qsizetype i = 0; i < row.columns.size(); ++i) {
        if (!row.values.value(i).isEmpty())
            values.append(row.columns.at(i) + QLatin1Char('=') + row.values.value(i));
    }
    // For table Machines, columns ID_Machine, MachineName and Model, and values "2", "ws-09" and
    // "", this gives "Machines{ID_Machine=2,MachineName=ws-09}", which is the form the expected
    // lists below use.
    return row.table + QLatin1Char('{') + values.join(QLatin1Char(',')) + QLatin1Char('}');
}

// An entry as one line per part: the record and the related one, then each change, row and seat.
QStringList describe(const History::Entry& entry)
{
    // The first line joins seven fields with '|', so an entry with no related record ends in three
    // empty fields, as in "added|Machines|2|ws-09|||".
    QStringList lines{QStringList{History::actionText(entry.action), entry.table, entry.key, entry.name,
                                  entry.relatedTable, entry.relatedKey, entry.relatedName}
                          .join(QLatin1Char('|'))};
    for (const History::ColumnChange& change : entry.changes) {
        QString line = QStringLiteral("change ") + change.column;
        // A change that names a table and key is about a row of another table, and it is shown as
        // "change Column@Table:key".
        if (!change.table.isEmpty())
            line += QLatin1Char('@') + change.table + QLatin1Char(':') + change.key;
        // A password change is shown only as " (password)", never with its before or after text,
        // so no expected line below holds any password text.
        line += change.password ? QStringLiteral(" (password)")
                                : QStringLiteral(": ") + change.before + QStringLiteral(" > ") + change.after;
        lines.append(line);
    }
    for (const History::Row& row : entry.added)
        lines.append(QStringLiteral("added ") + describe(row));
    for (const History::Row& row : entry.deleted)
        lines.append(QStringLiteral("deleted ") + describe(row));
    // "seats 1: 4 > 3" reads as: product with key 1 went from 4 free seats to 3.
    for (const History::SeatChange& seat : entry.seats)
        lines.append(QStringLiteral("seats %1: %2 > %3").arg(seat.productKey, seat.before, seat.after));
    return lines;
}

// Every entry, oldest first.
std::vector<History::StoredEntry> entries(Database& db)
{
    std::vector<History::StoredEntry> found;
    // Without a history table there is nothing to list, and the tests use an empty result here to
    // show that no change created that table.
    if (!History::exists(db))
        return found;
    auto rows = History::list(db, {});
    if (!rows)
        return found;
    QList<qint64> ids;
    // Each id is prepended, so the ids end up in the reverse of the order History::list returns
    // them, and the entries are read in that reversed order.
    for (; !rows->eof(); rows->moveNext())
        ids.prepend(rows->field(QStringLiteral("ID_History")).toLongLong());
    for (const qint64 id : ids) {
        // An id whose entry cannot be read is skipped, so the result can be shorter than the list.
        if (const std::optional<History::StoredEntry> stored = History::read(db, id))
            found.push_back(*stored);
    }
    return found;
}

// Every entry described, one after the other, and an empty line between two entries.
QStringList described(Database& db)
{
    QStringList lines;
    for (const History::StoredEntry& stored : entries(db)) {
        // The empty string goes only between two entries, never first; it is the "" that separates
        // entries in the expected lists.
        if (!lines.isEmpty())
            lines.append(QString());
        lines += describe(stored.entry);
    }
    return lines;
}

// Builds a column that holds its new text, whether it was edited (true unless given), the text it
// was loaded with (empty for a new record) and a password flag. That flag is looked up for the
// column's name in Machines, whatever table the record belongs to.
RecordValue::Column column(const QString& name, const QString& text, const QString& loaded, bool edited = true)
{
    return {name, text, edited, loaded, {}, {}, Schema::isPassword(QStringLiteral("Machines"), name)};
}

// The text an inventory holds in every one of its ten tables and their statements.
QString tenTables(TempDatabase& file)
{
    // For each table in the schema, takes the statement SQLite stored for it and then each of its
    // rows as one line, so any change to a table's definition or content changes the result.
    QStringList text;
    for (const Schema::Table& table : Schema::tables()) {
        text += file.column(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {table.name});
        QStringList cells;
        for (const QString& name : table.columns)
            cells.append(QStringLiteral("ifnull(%1, '<null>')").arg(quoteIdentifier(name)));
        // Rows are ordered by the table's key, so the text does not depend on the order the
        // database returns them in.
        text += file.column(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                .arg(cells.join(QStringLiteral(" || '|' || ")), quoteIdentifier(table.name),
                                     quoteIdentifier(table.key)));
    }
    return text.join(QLatin1Char('\n'));
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The inventory every link test starts from: two machines, a person attached to the second with an
// e-mail account, two products installed on the second, two locations of one name.
void addLinkedRecords(TempDatabase& file)
{
    // The ids the tests expect follow from this order: machines 1 and 2, person 1, e-mail account
    // 1, products 1 (Editor) and 2 (Viewer), link 1, installations 1 and 2, and locations 1 and 2.
    // None of these rows leaves an entry, since the expected lists hold only the entries of the
    // change under test.
    addMachine(file, {{"MachineName", "ws-01"}});
    addMachine(file, {{"MachineName", "ws-02"}, {"AdminPassword", "fake-Secret-1"}});
    addPerson(file,
              {{"FirstName", "Ada"}, {"LastName", "Lovelace"}, {"UserName", "ada"}, {"Password", "fake-Secret-2"}});
    file.addRow(QStringLiteral("Email"),
                {{"ID_People", "1"}, {"EmailAddress", "ada@example.org"}, {"EmailLoginPW", "fake-Secret-3"}});
    // Editor has 5 seats with 4 free, and Viewer has 3 with 2 free. Each has one seat taken by its
    // installation on ws-02, which is where the "seats" lines below start from.
    addSoftware(file, {{"Product", "Editor"}, {"Version", "2"}, {"Seats", "5"}, {"SeatsAvailable", "4"}});
    addSoftware(file, {{"Product", "Viewer"}, {"Seats", "3"}, {"SeatsAvailable", "2"}});
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", "2"}, {"ID_People", "1"}});
    file.addRow(QStringLiteral("MachineSoftware"),
                {{"ID_Machine", "2"}, {"ID_Software", "1"}, {"SoftwareProduct", "Editor"}});
    file.addRow(QStringLiteral("MachineSoftware"),
                {{"ID_Machine", "2"}, {"ID_Software", "2"}, {"SoftwareProduct", "Viewer"}});
    // Two locations of the same name, so deleting that name has two rows to remove.
    file.addRow(QStringLiteral("MachineLocations"), {{"Location", "Cellar"}});
    file.addRow(QStringLiteral("MachineLocations"), {{"Location", "Cellar"}});
}

using Change = std::function<Outcome(Database&)>;

// Gives an import source whose name is the table's name followed by ".csv", with its CSV bytes.
Transfer::Source source(const QString& table, const QByteArray& bytes)
{
    return {table, table + QStringLiteral(".csv"), bytes};
}

} // namespace

// Declaring these types as metatypes lets QTest::addColumn and QFETCH carry them in data rows.
Q_DECLARE_METATYPE(RecordValue)
Q_DECLARE_METATYPE(Change)

class TestHistoryRecorded : public QObject
{
    Q_OBJECT

private slots:
    // Each row saves one record into the inventory the test function builds, and gives the
    // described history expected after the save.
    void aSaveRecordsWhatItWrote_data()
    {
        QTest::addColumn<RecordValue>("record");
        QTest::addColumn<QStringList>("expected");
        const QString machines = QStringLiteral("Machines");
        const QString machineKey = QStringLiteral("ID_Machine");
        // The new machine gets key 2 because the test function adds ws-01 first. Its added row
        // leaves out both the empty text and the AdminPassword column.
        QTest::newRow("new machine") << RecordValue{machines,
                                                    machineKey,
                                                    {},
                                                    {column("MachineName", "ws-09", {}), column("Model", "M1", {}),
                                                     column("AdminPassword", "fake-Secret-9", {})},
                                                    {}}
                                     << QStringList{"added|Machines|2|ws-09|||",
                                                    "added Machines{ID_Machine=2,MachineName=ws-09,Model=M1}"};
        // No SeatsAvailable is given, yet the added row holds SeatsAvailable=5, the same as Seats.
        // The entry's name joins product and version: "Editor 2".
        QTest::newRow("new product starts with its seats free")
            << RecordValue{QStringLiteral("Software"),
                           QStringLiteral("ID_Software"),
                           {},
                           {column("Product", "Editor", {}), column("Version", "2", {}), column("Seats", "5", {})},
                           {}}
            << QStringList{"added|Software|1|Editor 2|||",
                           "added Software{ID_Software=1,Product=Editor,Version=2,Seats=5,SeatsAvailable=5}"};
        // ID_People is not marked as edited but still appears in the added row. The owner gives
        // the entry its related part, People|1|Ada Lovelace.
        QTest::newRow("new e-mail account, about its person too")
            << RecordValue{QStringLiteral("Email"),
                           QStringLiteral("ID_Email"),
                           {},
                           {column("ID_People", "1", {}, false), column("EmailAddress", "ada@example.org", {})},
                           RecordValue::Owner{QStringLiteral("People"), QStringLiteral("ID_People"), "1"}}
            << QStringList{"added|Email|1|ada@example.org|People|1|Ada Lovelace",
                           "added Email{ID_Email=1,ID_People=1,EmailAddress=ada@example.org}"};
        // Only columns whose text differs from their loaded text become changes. Notes ("same" to
        // "same") and the unedited MachineName give none, RAM cleared gives "8 GB > " with an
        // empty after, and the password gives no text. The entry is still named ws-01.
        QTest::newRow("changed columns, before and after")
            << RecordValue{machines,
                           machineKey,
                           QStringLiteral("1"),
                           {column("MachineName", "ws-01", "ws-01", false), column("Model", "M2", "M1"),
                            column("Notes", "same", "same"), column("RAM", "", "8 GB"),
                            column("AdminPassword", "fake-Secret-8", "fake-Secret-7")},
                           {}}
            << QStringList{"changed|Machines|1|ws-01|||", "change Model: M1 > M2", "change RAM: 8 GB > ",
                           "change AdminPassword (password)"};
        // The entry takes its name from the new text, ws-02, not from the loaded one.
        QTest::newRow("a new name names the entry")
            << RecordValue{machines, machineKey, QStringLiteral("1"), {column("MachineName", "ws-02", "ws-01")}, {}}
            << QStringList{"changed|Machines|1|ws-02|||", "change MachineName: ws-01 > ws-02"};
        // An edit that ends at the loaded text records nothing at all, and the test function then
        // checks that the history table was not created.
        QTest::newRow("edited back to the same text records nothing")
            << RecordValue{machines, machineKey, QStringLiteral("1"), {column("Model", "M1", "M1")}, {}}
            << QStringList{};
        // An edited e-mail account is also recorded with its owner as the related record.
        QTest::newRow("changed e-mail account, about its person too")
            << RecordValue{QStringLiteral("Email"),
                           QStringLiteral("ID_Email"),
                           QStringLiteral("1"),
                           {column("ID_People", "1", "1", false), column("EmailAddress", "ada@new.org", "ada@old.org")},
                           RecordValue::Owner{QStringLiteral("People"), QStringLiteral("ID_People"), "1"}}
            << QStringList{"changed|Email|1|ada@new.org|People|1|Ada Lovelace",
                           "change EmailAddress: ada@old.org > ada@new.org"};
    }
    // Machine 1's stored values match the loaded texts the data rows give, so only the changes
    // they intend differ.
    void aSaveRecordsWhatItWrote()
    {
        QFETCH(RecordValue, record);
        QFETCH(QStringList, expected);
        TempDatabase file;
        addMachine(file, {{"MachineName", "ws-01"},
                          {"Model", "M1"},
                          {"Notes", "same"},
                          {"RAM", "8 GB"},
                          {"AdminPassword", "fake-Secret-7"}});
        addPerson(file, {{"FirstName", "Ada"}, {"LastName", "Lovelace"}});
        // An existing e-mail account is added only for the editing row, so the new-account row
        // gets key 1 and the editing row finds key 1 holding the old address.
        if (record.table == QLatin1String("Email") && !record.key.isEmpty())
            file.addRow(QStringLiteral("Email"), {{"ID_People", "1"}, {"EmailAddress", "ada@old.org"}});
        // A save must succeed for its entry to be checked; on failure the message is printed.
        const Outcome outcome = Records::save(file.db(), record);
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QCOMPARE(described(file.db()), expected);
        if (expected.isEmpty())
            QVERIFY(!History::exists(file.db()));
    }

    // The columns left out were empty, which is what a revert reads for them.
    void aNewRecordsRowHoldsItsKeyAndTheColumnsWithTextButNoPassword()
    {
        TempDatabase file;
        // MachineName has text, Model is empty and AdminPassword is a password, so of the three
        // only MachineName should reach the added row.
        const Outcome outcome = Records::save(file.db(), {QStringLiteral("Machines"),
                                                          QStringLiteral("ID_Machine"),
                                                          {},
                                                          {column("MachineName", "a", {}), column("Model", "", {}),
                                                           column("AdminPassword", "pw-Secret-9", {})},
                                                          {}});
        QVERIFY(outcome.ok());
        const std::vector<History::StoredEntry> all = entries(file.db());
        QCOMPARE(all.size(), size_t(1));
        QCOMPARE(all[0].entry.added.size(), size_t(1));
        // The row holds exactly the key and MachineName, in that order.
        QCOMPARE(all[0].entry.added[0].columns,
                 (QStringList{QStringLiteral("ID_Machine"), QStringLiteral("MachineName")}));
        // The key in the row is the one the save reports, the key the new machine was given.
        QCOMPARE(all[0].entry.added[0].value(QStringLiteral("ID_Machine")), outcome.key);
    }

    // Each row is a change made to the inventory from addLinkedRecords, with the described history
    // expected after it.
    void linksAndDeletesRecordWhatTheyChanged_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("expected");
        // The person's key is passed with a leading space and a trailing newline, and the entry
        // still names person 1. The new link gets key 2 since link 1 exists.
        QTest::newRow("person attached") << Change([](Database& db) { return Links::attachPerson(db, "1", " 1\n"); })
                                         << QStringList{
                                                "person attached|Machines|1|ws-01|People|1|Ada Lovelace",
                                                "added MachinePeople{ID_MachinePeople=2,ID_Machine=1,ID_People=1}"};
        QTest::newRow("person released") << Change([](Database& db) { return Links::releasePerson(db, "2", "1"); })
                                         << QStringList{
                                                "person released|Machines|2|ws-02|People|1|Ada Lovelace",
                                                "deleted MachinePeople{ID_MachinePeople=1,ID_Machine=2,ID_People=1}"};
        // Releasing a person who isn't attached succeeds but records nothing.
        QTest::newRow("person not attached released")
            << Change([](Database& db) { return Links::releasePerson(db, "1", "1"); }) << QStringList{};
        // Editor's free seats go from 4 to 3, recorded in the same entry as the new installation,
        // which gets key 3.
        QTest::newRow("product installed")
            << Change([](Database& db) { return Links::install(db, "1", "1").outcome; })
            << QStringList{"product installed|Machines|1|ws-01|Software|1|Editor 2",
                           "added MachineSoftware{ID_MachineSoftware=3,ID_Machine=1,ID_Software=1,"
                           "SoftwareProduct=Editor}",
                           "seats 1: 4 > 3"};
        // Releasing Viewer from ws-02 gives its seat back, 2 to 3, in the same entry as the
        // deleted row.
        QTest::newRow("product released")
            << Change([](Database& db) { return Links::releaseProduct(db, "2", "2"); })
            << QStringList{"product released|Machines|2|ws-02|Software|2|Viewer",
                           "deleted MachineSoftware{ID_MachineSoftware=2,ID_Machine=2,ID_Software=2,"
                           "SoftwareProduct=Viewer}",
                           "seats 2: 2 > 3"};
        // Releasing a product that isn't installed records nothing.
        QTest::newRow("product not installed released")
            << Change([](Database& db) { return Links::releaseProduct(db, "1", "2"); }) << QStringList{};
        // One entry holds the machine's row, its person link, both installations and one seat back
        // for each product. The deleted Machines row shows no AdminPassword even though ws-02 has
        // one.
        QTest::newRow("machine deleted with its links, seats given back")
            << Change([](Database& db) { return Links::deleteMachine(db, "2"); })
            << QStringList{"deleted|Machines|2|ws-02|||",
                           "deleted Machines{ID_Machine=2,MachineName=ws-02}",
                           "deleted MachinePeople{ID_MachinePeople=1,ID_Machine=2,ID_People=1}",
                           "deleted MachineSoftware{ID_MachineSoftware=1,ID_Machine=2,ID_Software=1,"
                           "SoftwareProduct=Editor}",
                           "deleted MachineSoftware{ID_MachineSoftware=2,ID_Machine=2,ID_Software=2,"
                           "SoftwareProduct=Viewer}",
                           "seats 1: 4 > 5",
                           "seats 2: 2 > 3"};
        QTest::newRow("machine without links deleted")
            << Change([](Database& db) { return Links::deleteMachine(db, "1"); })
            << QStringList{"deleted|Machines|1|ws-01|||", "deleted Machines{ID_Machine=1,MachineName=ws-01}"};
        // Deleting a key that doesn't exist succeeds with no entry.
        QTest::newRow("machine that is not there deleted")
            << Change([](Database& db) { return Links::deleteMachine(db, "9"); }) << QStringList{};
        // The person's Password and the account's EmailLoginPW are missing from the deleted rows,
        // while the link and the e-mail account go in the same entry.
        QTest::newRow("person deleted with links and e-mail accounts")
            << Change([](Database& db) { return Links::deletePerson(db, "1"); })
            << QStringList{"deleted|People|1|Ada Lovelace|||",
                           "deleted People{ID_People=1,FirstName=Ada,LastName=Lovelace,UserName=ada}",
                           "deleted MachinePeople{ID_MachinePeople=1,ID_Machine=2,ID_People=1}",
                           "deleted Email{ID_Email=1,ID_People=1,EmailAddress=ada@example.org}"};
        // Deleting the product itself removes its installation without a "seats" line; the deleted
        // row keeps SeatsAvailable=4 as stored.
        QTest::newRow("product deleted with its installations, no seat given back")
            << Change([](Database& db) { return Links::deleteProduct(db, "1"); })
            << QStringList{"deleted|Software|1|Editor 2|||",
                           "deleted Software{ID_Software=1,Product=Editor,Version=2,Seats=5,SeatsAvailable=4}",
                           "deleted MachineSoftware{ID_MachineSoftware=1,ID_Machine=2,ID_Software=1,"
                           "SoftwareProduct=Editor}"};
        // The leading space of " Attic" is kept in both the entry's name and its row, and the new
        // location gets key 3 after the two Cellar rows.
        QTest::newRow("location added") << Change([](Database& db) {
            return Links::addLookupEntry(db, Lists::Lookup::Location, " Attic");
        })
                                        << QStringList{"added|MachineLocations|3| Attic|||",
                                                       "added MachineLocations{ID_Location=3,Location= Attic}"};
        // No function exists yet, so the first one gets key 1.
        QTest::newRow("function added") << Change([](Database& db) {
            return Links::addLookupEntry(db, Lists::Lookup::Function, "Server");
        })
                                        << QStringList{"added|MachineFunctions|1|Server|||",
                                                       "added MachineFunctions{ID_Function=1,Function=Server}"};
        // Deleting one name that has two rows gives two separate entries, one for each row, oldest
        // first.
        QTest::newRow("location of two rows deleted: an entry each")
            << Change([](Database& db) { return Links::deleteLookupEntry(db, Lists::Lookup::Location, "Cellar"); })
            << QStringList{"deleted|MachineLocations|1|Cellar|||",
                           "deleted MachineLocations{ID_Location=1,Location=Cellar}", "",
                           "deleted|MachineLocations|2|Cellar|||",
                           "deleted MachineLocations{ID_Location=2,Location=Cellar}"};
        // Deleting a location name that no row holds records nothing.
        QTest::newRow("location that is not there deleted")
            << Change([](Database& db) { return Links::deleteLookupEntry(db, Lists::Lookup::Location, "Attic"); })
            << QStringList{};
    }
    void linksAndDeletesRecordWhatTheyChanged()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, expected);
        TempDatabase file;
        // Every row starts from the same inventory, so the keys and seat counts in the expected
        // lists hold.
        addLinkedRecords(file);
        const Outcome outcome = change(file.db());
        QVERIFY2(outcome.ok(), qPrintable(outcome.message));
        QCOMPARE(described(file.db()), expected);
        // When nothing is expected, the history table must not have been created either.
        if (expected.isEmpty())
            QVERIFY(!History::exists(file.db()));
        // Every entry from these changes carries who made it, the fixed source text below, and no
        // batch; the import tests show that a batch is set when entries come from an import.
        for (const History::StoredEntry& stored : entries(file.db())) {
            QVERIFY(!stored.who.isEmpty());
            QCOMPARE(stored.from, QStringLiteral("Quorvane"));
            QVERIFY(stored.entry.batch.isEmpty());
        }
    }

    // A change whose entry cannot be written is not made, and one that fails leaves no entry.
    void aFailureKeepsNeitherTheChangeNorTheEntry_data()
    {
        // Each row gives SQL that makes one step refuse, the change to try, and a query whose text
        // must read the same before and after.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("unchanged");
        // This trigger aborts every insert into the history table, so every change that would
        // write an entry fails.
        const QString history = QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON QuorvaneHistory BEGIN "
                                               "SELECT RAISE(ABORT, 'refused'); END");
        // Reads the number of machines and machine 1's Model, with '-' for NULL, so both a new
        // machine and a changed model show.
        const QString machines = QStringLiteral(
            "SELECT count(*) || '|' || (SELECT ifnull(Model, '-') FROM Machines WHERE ID_Machine = 1) FROM Machines");
        // Reads the counts of machines, person links and installations, and both products' free
        // seats, so an undone part of any link change shows.
        const QString links = QStringLiteral(
            "SELECT (SELECT count(*) FROM Machines) || '|' || (SELECT count(*) FROM MachinePeople) || '|' || "
            "(SELECT count(*) FROM MachineSoftware) || '|' || (SELECT SeatsAvailable FROM Software WHERE ID_Software "
            "= 1) || '|' || (SELECT SeatsAvailable FROM Software WHERE ID_Software = 2)");
        // Machine 1 from addLinkedRecords has no Model, so the query reads "2|-" before, and the
        // change to M2 must not stay.
        QTest::newRow("entry refused: save") << history << Change([](Database& db) {
            return Records::save(db, {QStringLiteral("Machines"),
                                      QStringLiteral("ID_Machine"),
                                      QStringLiteral("1"),
                                      {column("Model", "M2", "")},
                                      {}});
        }) << machines;
        // A new machine would raise the count from 2, so the insert must be undone with its entry.
        QTest::newRow("entry refused: new record") << history << Change([](Database& db) {
            return Records::save(
                db, {QStringLiteral("Machines"), QStringLiteral("ID_Machine"), {}, {column("Model", "M3", "")}, {}});
        }) << machines;
        QTest::newRow("entry refused: install")
            << history << Change([](Database& db) { return Links::install(db, "1", "1").outcome; }) << links;
        QTest::newRow("entry refused: machine deleted")
            << history << Change([](Database& db) { return Links::deleteMachine(db, "2"); }) << links;
        QTest::newRow("entry refused: attach")
            << history << Change([](Database& db) { return Links::attachPerson(db, "1", "1"); }) << links;
        // This time the history can be written, but deleting the machine is refused, so its links
        // and seats must stay as they were.
        QTest::newRow("change refused: machine deleted")
            << QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Machines BEGIN SELECT RAISE(ABORT, 'refused'); "
                              "END")
            << Change([](Database& db) { return Links::deleteMachine(db, "2"); }) << links;
        // Machine 2, product 1: removing the installation succeeds, but giving the seat back is
        // refused, so the removal must be undone too.
        QTest::newRow("change refused: seat given back")
            << QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Software BEGIN SELECT RAISE(ABORT, 'refused'); "
                              "END")
            << Change([](Database& db) { return Links::releaseProduct(db, "2", "1"); }) << links;
    }
    void aFailureKeepsNeitherTheChangeNorTheEntry()
    {
        QFETCH(QString, trigger);
        QFETCH(Change, change);
        QFETCH(QString, unchanged);
        TempDatabase file;
        addLinkedRecords(file);
        // One entry there before, so that the history's table is there to refuse.
        QVERIFY(Links::addLookupEntry(file.db(), Lists::Lookup::Function, QStringLiteral("Desk")).ok());
        // Exactly one entry before the change.
        QCOMPARE(file.count(QStringLiteral("QuorvaneHistory")), 1);
        // The watched state is read before the trigger is made, so the comparison after the change
        // covers every step.
        const QString before = file.value(unchanged);
        file.exec(trigger);
        const Outcome outcome = change(file.db());
        // The message carries the text raised by the trigger, which shows the failure came from
        // the refused step.
        QCOMPARE(outcome.kind, Outcome::Kind::Failed);
        QVERIFY2(outcome.message.contains(QLatin1String("refused")), qPrintable(outcome.message));
        // No transaction is left open after the failure.
        QVERIFY(!file.db().inTransaction());
        QCOMPARE(file.value(unchanged), before);
        // The one entry from before is still the only one.
        QCOMPARE(file.count(QStringLiteral("QuorvaneHistory")), 1);
    }

    void passwordsNeverReachTheHistory()
    {
        TempDatabase file;
        // Seven password texts: three machine password columns set on creation, one changed, a
        // person's password set and changed, and an e-mail login.
        const QStringList secrets{"fake-Secret-1", "fake-Secret-2", "fake-Secret-3", "fake-Secret-4",
                                  "fake-Secret-5", "fake-Secret-6", "fake-Secret-7"};
        // A failed save prints its message and returns the key the outcome holds, so later steps
        // still run.
        auto save = [&file](RecordValue record) {
            const Outcome outcome = Records::save(file.db(), record);
            if (!outcome.ok())
                qWarning("%s", qPrintable(outcome.message));
            return outcome.key;
        };
        const QString machine =
            save({QStringLiteral("Machines"),
                  QStringLiteral("ID_Machine"),
                  {},
                  {column("MachineName", "ws-01", {}), column("AdminPassword", secrets[0], {}),
                   column("BUAdminPassword", secrets[1], {}), column("OtherAdminPassword", secrets[2], {})},
                  {}});
        save({QStringLiteral("Machines"),
              QStringLiteral("ID_Machine"),
              machine,
              {column("AdminPassword", secrets[3], secrets[0])},
              {}});
        // These columns are built by hand. A column with four values leaves the rest at their
        // defaults, and the seventh value marks a password.
        const QString person = save({QStringLiteral("People"),
                                     QStringLiteral("ID_People"),
                                     {},
                                     {{QStringLiteral("FirstName"), QStringLiteral("Ada"), true, {}},
                                      {QStringLiteral("Password"), secrets[4], true, {}, {}, {}, true}},
                                     {}});
        save({QStringLiteral("People"),
              QStringLiteral("ID_People"),
              person,
              {{QStringLiteral("Password"), secrets[5], true, secrets[4], {}, {}, true}},
              {}});
        // The account's ID_People is not marked as edited, and its owner is the person just saved.
        save({QStringLiteral("Email"),
              QStringLiteral("ID_Email"),
              {},
              {{QStringLiteral("ID_People"), person, false, {}},
               {QStringLiteral("EmailLoginPW"), secrets[6], true, {}, {}, {}, true}},
              RecordValue::Owner{QStringLiteral("People"), QStringLiteral("ID_People"), person}});
        QVERIFY(Links::attachPerson(file.db(), machine, person).ok());
        QVERIFY(Links::deleteMachine(file.db(), machine).ok());
        // The machine and the person are deleted after the links, so the history has to hold their
        // deleted rows without passwords.
        QVERIFY(Links::deletePerson(file.db(), person).ok());
        // Every change was recorded, the passwords' changes among them, with no text.
        QCOMPARE(file.count(QStringLiteral("QuorvaneHistory")), 8);
        // No record is left, so any password text still present could only come from the history
        // or from freed pages.
        QCOMPARE(file.count(QStringLiteral("Machines")) + file.count(QStringLiteral("People")) +
                     file.count(QStringLiteral("Email")),
                 0);
        QStringList held;
        if (onServer()) {
            // concat_ws joins every history column of every entry into one line, so the search
            // below covers all of them.
            held = file.column(QStringLiteral("SELECT concat_ws('|', ID_History, ChangedAt, ChangedBy, ChangedFrom, "
                                              "TableName, RecordKey, RecordName, Action, RelatedTable, RelatedKey, "
                                              "RelatedName, Batch, Reverts, Summary, Details) FROM QuorvaneHistory"));
            QCOMPARE(held.size(), 8);
        } else {
            // The whole file: what deleting left in its free pages goes with a vacuum, the history stays.
            file.exec(QStringLiteral("VACUUM"));
            const QByteArray bytes = fileBytes(file.path());
            // The machine's name and a password change's text are in the file, so the history rows
            // are there to be searched.
            QVERIFY(bytes.contains("ws-01"));
            QVERIFY(bytes.contains("AdminPassword changed"));
            // The file's bytes are added in hex, so the check for "ws-01" after the join applies
            // only on a server, which is why it passes with !onServer().
            held.append(QString::fromLatin1(bytes.toHex()));
            for (const QString& secret : secrets)
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));
        }
        const QString everything = held.join(QLatin1Char('\n'));
        QVERIFY(everything.contains(QLatin1String("ws-01")) || !onServer());
        for (const QString& secret : secrets)
            QVERIFY2(!everything.contains(secret), qPrintable(secret));
    }

    void anOldFileStaysAsItIsUntilItsFirstChange()
    {
        // The test compares a file's bytes, so it is skipped on a server.
        if (onServer())
            QSKIP("a file's bytes");
        TempDatabase file;
        addLinkedRecords(file);
        const QString tables = tenTables(file);
        // The fixture's connection is closed so the bytes read next are the file's final content.
        file.db().setFile(QString());
        const QByteArray bytes = fileBytes(file.path());

        // Opened and read as the application does: not a byte changes.
        Database db;
        // A separate connection opens and reads a record as the application does; the bytes must
        // stay the same, and no history table is made.
        db.setFile(file.path());
        QVERIFY(db.createOrOpen());
        QVERIFY(Records::load(db, QStringLiteral("Machines"), QStringLiteral("ID_Machine"), "1").found());
        QVERIFY(!History::exists(db));
        db.setFile(QString());
        QCOMPARE(fileBytes(file.path()), bytes);

        // The first change makes the history beside the ten tables, which keep their text.
        file.db().setFile(file.path());
        QVERIFY(file.db().createOrOpen());
        const Outcome outcome = Links::addLookupEntry(file.db(), Lists::Lookup::Function, QStringLiteral("Desk"));
        QVERIFY(outcome.ok());
        QVERIFY(History::exists(file.db()));
        // Removing the added function returns the inventory's tables to their setup content, so
        // any other difference in their statements or rows would come from creating the history.
        file.exec(QStringLiteral("DELETE FROM MachineFunctions"));
        QCOMPARE(tenTables(file), tables);
    }

    void anImportRecordsEachRecordItWroteInOneBatch()
    {
        TempDatabase file;
        // Machine 1 "old" with serial number SN0, person 1 "ada" and product 1 Editor with all
        // five seats free.
        addMachine(file, {{"MachineName", "old"}, {"SerialNumber", "SN0"}, {"Model", "M0"}});
        addPerson(file, {{"FirstName", "Ada"}, {"LastName", "Lovelace"}, {"UserName", "ada"}});
        addSoftware(file, {{"Product", "Editor"}, {"Version", "2"}, {"Seats", "5"}, {"SeatsAvailable", "5"}});
        QTemporaryDir backups;
        // The machines' third row shares serial number SN0 with machine 1 under a new name and a
        // password. ws-01 brings a password too, and ws-02 brings an empty one.
        const QList<Transfer::Source> sources{
            source(QStringLiteral("machines"), "MachineName,SerialNumber,Model,AdminPassword\n"
                                               "ws-01,SN1,M1,fake-Secret-1\n"
                                               "ws-02,SN2,M2,\n"
                                               "renamed,SN0,M0,fake-Secret-2\n"),
            source(QStringLiteral("locations"), "Location\nAttic\n"),
            source(QStringLiteral("software"), "Product,Version,Seats\nViewer,1,3\n"),
            source(QStringLiteral("machine-users"), "MachineName,UserName\nws-01,ada\n"),
            source(QStringLiteral("installations"), "MachineName,Product,Version\nws-02,Editor,2\nws-02,Viewer,1\n"),
        };
        const Transfer::Imported imported =
            Transfer::import(file.db(), sources, Transfer::Existing::Update, backups.path());
        QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
        // The entries do not follow the order of the sources: the location comes first, then
        // machines, then the product, then links and installations. Added rows hold no password,
        // and the renamed machine's unchanged Model and SerialNumber give no change lines.
        QCOMPARE(described(file.db()),
                 (QStringList{
                     "imported|MachineLocations|1|Attic|||",
                     "added MachineLocations{ID_Location=1,Location=Attic}",
                     "",
                     "imported|Machines|2|ws-01|||",
                     "added Machines{ID_Machine=2,MachineName=ws-01,Model=M1,SerialNumber=SN1}",
                     "",
                     "imported|Machines|3|ws-02|||",
                     "added Machines{ID_Machine=3,MachineName=ws-02,Model=M2,SerialNumber=SN2}",
                     "",
                     "imported|Machines|1|renamed|||",
                     "change MachineName: old > renamed",
                     "change AdminPassword (password)",
                     "",
                     "imported|Software|2|Viewer 1|||",
                     "added Software{ID_Software=2,Product=Viewer,Version=1,Seats=3,SeatsAvailable=3}",
                     "",
                     "imported|Machines|2|ws-01|People|1|Ada Lovelace",
                     "added MachinePeople{ID_MachinePeople=1,ID_Machine=2,ID_People=1}",
                     "",
                     "imported|Machines|3|ws-02|Software|1|Editor 2",
                     "added MachineSoftware{ID_MachineSoftware=1,ID_Machine=3,ID_Software=1,SoftwareProduct=Editor}",
                     "seats 1: 5 > 4",
                     "",
                     "imported|Machines|3|ws-02|Software|2|Viewer 1",
                     "added MachineSoftware{ID_MachineSoftware=2,ID_Machine=3,ID_Software=2,SoftwareProduct=Viewer}",
                     "seats 2: 3 > 2",
                 }));
        const std::vector<History::StoredEntry> all = entries(file.db());
        // All entries of one import share one non-empty batch.
        const QString batch = all.front().entry.batch;
        QVERIFY(!batch.isEmpty());
        for (const History::StoredEntry& stored : all)
            QCOMPARE(stored.entry.batch, batch);
        // Reads the stored details as they are, not as read back by History::read, and finds no
        // password text in them.
        const QString details = file.column(QStringLiteral("SELECT Details FROM QuorvaneHistory")).join('\n');
        QVERIFY(!details.contains(QLatin1String("Secret")));

        // Another import is another batch; a row that only says what is stored records nothing.
        const Transfer::Imported again = Transfer::import(
            file.db(), {source(QStringLiteral("machines"), "MachineName,SerialNumber\nrenamed,SN0\nws-03,SN3\n")},
            Transfer::Existing::Update, backups.path());
        QVERIFY2(again.outcome.ok(), qPrintable(again.outcome.message));
        const std::vector<History::StoredEntry> after = entries(file.db());
        QCOMPARE(after.size(), all.size() + 1);
        QCOMPARE(after.back().entry.name, QStringLiteral("ws-03"));
        QVERIFY(!after.back().entry.batch.isEmpty());
        QVERIFY(after.back().entry.batch != batch);
    }

    void anImportOfThreeRowsRecordsThreeEntriesAndARefusedOneNone()
    {
        TempDatabase file;
        QTemporaryDir backups;
        // The second row has one field more than the header, and the whole import is refused:
        // neither a nor c is written, and no history table is made.
        const Transfer::Imported refused = Transfer::import(
            file.db(), {source(QStringLiteral("machines"), "MachineName,SerialNumber\na,1\nb,2,surplus\nc,3\n")},
            Transfer::Existing::Add, backups.path());
        QCOMPARE(refused.outcome.kind, Outcome::Kind::Refused);
        QVERIFY(!History::exists(file.db()));
        QCOMPARE(file.count(QStringLiteral("Machines")), 0);

        const Transfer::Imported imported =
            Transfer::import(file.db(), {source(QStringLiteral("machines"), "MachineName\na\nb\nc\n")},
                             Transfer::Existing::Add, backups.path());
        QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
        const std::vector<History::StoredEntry> all = entries(file.db());
        // One entry for each row, each marked as imported, all in the same batch, in the order of
        // the rows.
        QCOMPARE(all.size(), size_t(3));
        QStringList names;
        for (const History::StoredEntry& stored : all) {
            QCOMPARE(stored.entry.action, History::Action::Imported);
            QCOMPARE(stored.entry.batch, all.front().entry.batch);
            names.append(stored.entry.name);
        }
        QCOMPARE(names, (QStringList{"a", "b", "c"}));

        // An import whose entries cannot be written writes nothing at all.
        file.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON QuorvaneHistory BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const Transfer::Imported failed =
            Transfer::import(file.db(), {source(QStringLiteral("machines"), "MachineName\nd\ne\n")},
                             Transfer::Existing::Add, backups.path());
        QCOMPARE(failed.outcome.kind, Outcome::Kind::Failed);
        // Neither d nor e is kept, and the history still holds only the three earlier entries.
        QCOMPARE(file.count(QStringLiteral("Machines")), 3);
        QCOMPARE(file.count(QStringLiteral("QuorvaneHistory")), 3);
    }
};

// Runs the tests without a GUI application; the moc file is included because the class with
// Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestHistoryRecorded)
#include "tst_historyrecorded.moc"
