// The operations that tie records together, below the windows: attaching people and installing
// products with the seats they take, the deletes that take a record's links with it, and the lookup
// lists' entries.
#include "../support/CoreTestMain.h"
#include "../support/Fixtures.h"

#include "inventory/Links.h"
#include "inventory/Lists.h"
#include "inventory/Records.h"
#include "store/Database.h"
#include "store/ResultSet.h"

#include <QHash>

#include <functional>

namespace {

// What the operations below may change, table by table, to tell that a refused one changed nothing.
QStringList everything(TempDatabase& file)
{
    // Each entry is the query text, a colon and the column's values joined by commas, so a failed
    // comparison names the table that changed. Every query orders by key, so two snapshots of the
    // same rows compare equal.
    QStringList rows;
    // SeatsAvailable is listed apart from the Software keys, so a change in a seat count shows
    // even when no row is added or removed.
    for (const char* select :
         {"SELECT ID_Machine FROM Machines ORDER BY ID_Machine", "SELECT ID_People FROM People ORDER BY ID_People",
          "SELECT ID_MachinePeople FROM MachinePeople ORDER BY ID_MachinePeople",
          "SELECT ID_MachineSoftware FROM MachineSoftware ORDER BY ID_MachineSoftware",
          "SELECT ID_Email FROM Email ORDER BY ID_Email", "SELECT ID_Software FROM Software ORDER BY ID_Software",
          "SELECT SeatsAvailable FROM Software ORDER BY ID_Software",
          "SELECT Location FROM MachineLocations ORDER BY ID_Location",
          "SELECT Function FROM MachineFunctions ORDER BY ID_Function"})
        rows.append(QString::fromLatin1(select) + QStringLiteral(": ") +
                    file.column(QLatin1String(select)).join(QLatin1Char(',')));
    return rows;
}

QString seats(TempDatabase& file, const QString& product)
{
    // The count comes back as text, which the tests compare with strings such as "3" or "-1".
    return file.value(QStringLiteral("SELECT SeatsAvailable FROM Software WHERE ID_Software = ?"), {product});
}

int installations(TempDatabase& file, const QString& machine)
{
    // Counts one machine's installation rows, duplicates of a product included.
    return file.value(QStringLiteral("SELECT count(*) FROM MachineSoftware WHERE ID_Machine = ?"), {machine}).toInt();
}

// Takes ownership of the result set; a null one gives an empty list.
QStringList cells(std::unique_ptr<ResultSet> rows)
{
    QStringList all;
    // Collects fieldAt(1) of each row, walking with moveNext until eof.
    for (; rows && !rows->eof(); rows->moveNext())
        all.append(rows->fieldAt(1));
    return all;
}

// The text every refusing trigger raises; the tests expect it back as the outcome's message and as
// the connection's error message.
const QString refused = QStringLiteral("refused");

} // namespace

// Every test makes its own TempDatabase and drops it on return, so no rows or triggers carry from
// one test to the next.
class TestLinks : public QObject
{
    Q_OBJECT

private slots:
    void installTakesASeatAndReleaseGivesItBackOnce();
    void installableSaysWhatAnInstallationWouldMeet_data();
    void installableSaysWhatAnInstallationWouldMeet();
    void installOnAMachineOrOfAProductThatIsGone_data();
    void installOnAMachineOrOfAProductThatIsGone();
    void aRefusedInstallOrReleaseChangesNothing_data();
    void aRefusedInstallOrReleaseChangesNothing();
    void attachAndReleaseAPerson();
    void deletingAMachineGivesBackEachSeatAndRemovesItsLinks();
    void deletingAMachineIsAllOrNothing_data();
    void deletingAMachineIsAllOrNothing();
    void deletingAPersonRemovesTheirLinksAndAccounts();
    void deletingAPersonIsAllOrNothing_data();
    void deletingAPersonIsAllOrNothing();
    void deletingAProductRemovesItsInstallations();
    void lookupEntriesAreAddedAndDeleted_data();
    void lookupEntriesAreAddedAndDeleted();
    void aRefusedLookupChangeChangesNothing_data();
    void aRefusedLookupChangeChangesNothing();
    void aDropReadsItsProductOnceAndSaysWhatInstallableAndInstallSay_data();
    void aDropReadsItsProductOnceAndSaysWhatInstallableAndInstallSay();
    void theMachinesPeopleListInTheOrderOfTheirLinks();
    void everydayChangesTakeFewServerRoundTrips_data();
    void everydayChangesTakeFewServerRoundTrips();
};

void TestLinks::installTakesASeatAndReleaseGivesItBackOnce()
{
    TempDatabase file;
    Database& db = file.db();
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    const QString other = addMachine(file, {{"MachineName", "other"}});
    const QString product = addSoftware(file, {{"Product", "Office"}, {"SeatsAvailable", "4"}});

    // The same product goes twice on one machine and once on another. Four seats less three
    // installations leaves 1, and each installation stores the product's name.
    for (const QString& on : {machine, machine, other}) {
        const Links::Installed installed = Links::install(db, on, product);
        QCOMPARE(installed.outcome.kind, Outcome::Kind::Done);
        QCOMPARE(installed.productKey, product);
        QCOMPARE(installed.productName, QStringLiteral("Office"));
    }
    QCOMPARE(seats(file, product), QStringLiteral("1"));
    QCOMPARE(installations(file, machine), 2);
    QCOMPARE(file.value(QStringLiteral("SELECT SoftwareProduct FROM MachineSoftware WHERE ID_Machine = ?"), {other}),
             QStringLiteral("Office"));

    // Each release removes one installation and gives one seat back; with none left on the machine,
    // a release gives nothing.
    for (const QString& left : {QStringLiteral("2"), QStringLiteral("3")}) {
        // Each release removes one installation of this machine and gives one seat back: 1 becomes
        // 2, then 3.
        const Outcome released = Links::releaseProduct(db, machine, product);
        QCOMPARE(released.kind, Outcome::Kind::Done);
        QCOMPARE(released.message, QStringLiteral("Software released from machine."));
        QCOMPARE(seats(file, product), left);
    }
    // With no installation left, a release is still Done, but with an empty message and no seat
    // given back.
    const Outcome none = Links::releaseProduct(db, machine, product);
    QCOMPARE(none.kind, Outcome::Kind::Done);
    QCOMPARE(none.message, QString());
    QCOMPARE(seats(file, product), QStringLiteral("3"));
    QCOMPARE(installations(file, machine), 0);
    // The other machine's installation is untouched by releases on this one.
    QCOMPARE(installations(file, other), 1);
    // No transaction is left open after any of these calls.
    QVERIFY(!db.inTransaction());
}

void TestLinks::installableSaysWhatAnInstallationWouldMeet_data()
{
    QTest::addColumn<QString>("seatsAvailable");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("usedUp");
    // Any count of zero or below, or no number at all, counts as used up. A key that names no
    // product is refused and is not used up.
    QTest::newRow("seats left") << "1" << true << false;
    QTest::newRow("none left") << "0" << true << true;
    QTest::newRow("fewer than none") << "-2" << true << true;
    QTest::newRow("no number") << "" << true << true;
    QTest::newRow("no such product") << "5" << false << false;
}

void TestLinks::installableSaysWhatAnInstallationWouldMeet()
{
    QFETCH(QString, seatsAvailable);
    QFETCH(bool, named);
    QFETCH(bool, usedUp);
    TempDatabase file;
    const QString product = addSoftware(file, {{"Product", "Office"}, {"SeatsAvailable", seatsAvailable}});
    // A real key is padded with a space and a newline, which installable must accept. The unnamed
    // case passes the product's name, which is not its key.
    const QString key = named ? QStringLiteral(" %1\n").arg(product) : QStringLiteral("Office");
    const Links::Installable installable = Links::installable(file.db(), key);
    if (named) {
        QCOMPARE(installable.outcome.kind, Outcome::Kind::Done);
    } else {
        QCOMPARE(installable.outcome.kind, Outcome::Kind::Refused);
        QCOMPARE(installable.outcome.message, QStringLiteral("The dropped item does not name a product."));
    }
    // seatsUsedUp is compared in every row, the refused one included.
    QCOMPARE(installable.seatsUsedUp, usedUp);
}

void TestLinks::installOnAMachineOrOfAProductThatIsGone_data()
{
    QTest::addColumn<bool>("machineGone");
    QTest::addColumn<QString>("message");
    QTest::newRow("machine") << true << "This machine is no longer in the database.";
    QTest::newRow("product") << false << "This product is no longer in the database.";
}

void TestLinks::installOnAMachineOrOfAProductThatIsGone()
{
    QFETCH(bool, machineGone);
    QFETCH(QString, message);
    TempDatabase file;
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    const QString product = addSoftware(file, {{"Product", "Office"}, {"SeatsAvailable", "4"}});
    // The machine or the product is deleted before the snapshot, so the snapshot is the state the
    // install must leave as it is.
    file.exec(machineGone ? QStringLiteral("DELETE FROM Machines") : QStringLiteral("DELETE FROM Software"));
    const QStringList before = everything(file);
    const Links::Installed installed = Links::install(file.db(), machine, product);
    // Gone, with the message naming whichever of the two is missing.
    QCOMPARE(installed.outcome.kind, Outcome::Kind::Gone);
    QCOMPARE(installed.outcome.message, message);
    QCOMPARE(everything(file), before);
    QVERIFY(!file.db().inTransaction());
}

void TestLinks::aRefusedInstallOrReleaseChangesNothing_data()
{
    QTest::addColumn<bool>("install");
    QTest::addColumn<QString>("trigger");
    // Each row refuses one step of the operation, either the installation row or the seat update,
    // so an operation that kept the other step would change the snapshot.
    QTest::newRow("install: the installation") << true << "BEFORE INSERT ON MachineSoftware";
    QTest::newRow("install: the seat") << true << "BEFORE UPDATE ON Software";
    QTest::newRow("release: the installation") << false << "BEFORE DELETE ON MachineSoftware";
    QTest::newRow("release: the seat") << false << "BEFORE UPDATE ON Software";
}

void TestLinks::aRefusedInstallOrReleaseChangesNothing()
{
    QFETCH(bool, install);
    QFETCH(QString, trigger);
    TempDatabase file;
    Database& db = file.db();
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    const QString product = addSoftware(file, {{"Product", "Office"}, {"SeatsAvailable", "4"}});
    // One installation is already there, so a release has a row to delete and a seat to give back.
    file.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});
    // %1 is the row's trigger timing and event, %2 the refused text, raised with ABORT.
    file.exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, '%2'); END").arg(trigger, refused));
    const QStringList before = everything(file);
    const Outcome outcome =
        install ? Links::install(db, machine, product).outcome : Links::releaseProduct(db, machine, product);
    // A trigger refusal is reported as Failed, with the trigger's text and the code 19, unlike the
    // Refused and Gone outcomes of the other tests.
    QCOMPARE(outcome.kind, Outcome::Kind::Failed);
    QCOMPARE(outcome.message, refused);
    QCOMPARE(outcome.code, 19);
    // The connection keeps the error for the window to show, with nothing left open.
    QVERIFY(db.error());
    QCOMPARE(db.errorMessage(), refused);
    QVERIFY(!db.inTransaction());
    // The snapshot after equals the one before, so neither the installation nor the seat change
    // stays.
    QCOMPARE(everything(file), before);
}

void TestLinks::attachAndReleaseAPerson()
{
    TempDatabase file;
    Database& db = file.db();
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    const QString other = addMachine(file, {{"MachineName", "other"}});
    const QString ada = addPerson(file, {{"FirstName", "Ada"}, {"LastName", "Lovelace"}});
    const QString links =
        QStringLiteral("SELECT ID_People FROM MachinePeople WHERE ID_Machine = ? ORDER BY ID_MachinePeople");

    // The padded key is accepted, and the same person can be attached twice to one machine.
    QCOMPARE(Links::attachPerson(db, machine, QStringLiteral(" %1\n").arg(ada)).kind, Outcome::Kind::Done);
    QCOMPARE(Links::attachPerson(db, machine, ada).kind, Outcome::Kind::Done);
    QCOMPARE(Links::attachPerson(db, other, ada).kind, Outcome::Kind::Done);
    // Both links of this machine come back in the order they were made.
    QCOMPARE(file.column(links, {machine}), (QStringList{ada, ada}));
    // Each row of peopleOnMachine is the person's key, last name and first name, then two further
    // fields, empty here because the person was added without them.
    QCOMPARE(Lists::peopleOnMachine(db, machine),
             (QList<QStringList>{{ada, "Lovelace", "Ada", "", ""}, {ada, "Lovelace", "Ada", "", ""}}));
    // machinesOfPerson lists one entry per link, so the doubly attached machine appears twice.
    QCOMPARE(cells(Lists::machinesOfPerson(db, ada)), (QStringList{machine, machine, other}));

    // Text that is not a person's key is Refused; a machine key no row has is Gone.
    const Outcome notAPerson = Links::attachPerson(db, machine, QStringLiteral("Ada"));
    QCOMPARE(notAPerson.kind, Outcome::Kind::Refused);
    QCOMPARE(notAPerson.message, QStringLiteral("The dropped item does not name a person."));
    const Outcome noMachine = Links::attachPerson(db, QStringLiteral("999"), ada);
    QCOMPARE(noMachine.kind, Outcome::Kind::Gone);
    QCOMPARE(noMachine.message, QStringLiteral("This machine is no longer in the database."));
    // Still three links, so neither the refused attach nor the gone one added any.
    QCOMPARE(file.count(QStringLiteral("MachinePeople")), 3);

    // Both links of the machine go at once; the other machine's stays.
    const Outcome released = Links::releasePerson(db, machine, ada);
    QCOMPARE(released.kind, Outcome::Kind::Done);
    QCOMPARE(released.message, QStringLiteral("User released from machine."));
    QCOMPARE(file.column(links, {machine}), QStringList());
    QCOMPARE(file.column(links, {other}), QStringList{ada});

    // A link to a person who is gone lists as an empty row.
    file.exec(QStringLiteral("DELETE FROM People"));
    // The other machine's link survives the person's deletion and reads as one empty row, not as
    // no row.
    QCOMPARE(Lists::peopleOnMachine(db, other), QList<QStringList>{QStringList()});
    QVERIFY(!db.inTransaction());
}

void TestLinks::deletingAMachineGivesBackEachSeatAndRemovesItsLinks()
{
    TempDatabase file;
    Database& db = file.db();
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    const QString other = addMachine(file, {{"MachineName", "other"}});
    const QString office = addSoftware(file, {{"Product", "Office"}, {"SeatsAvailable", "1"}});
    const QString editor = addSoftware(file, {{"Product", "Editor"}, {"SeatsAvailable", "0"}});
    const QString gone = addSoftware(file, {{"Product", "Gone"}});
    const QString ada = addPerson(file, {{"FirstName", "Ada"}});
    const QString bob = addPerson(file, {{"FirstName", "Bob"}});
    // This machine gets the first product twice, the second once and a third once; the other
    // machine gets one of the first product too.
    for (const QString& product : {office, office, editor, gone})
        file.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});
    file.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", other}, {"ID_Software", office}});
    for (const QString& person : {ada, bob})
        file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", other}, {"ID_People", ada}});
    // The third product is deleted, leaving an installation that points at no Software row.
    file.exec(QStringLiteral("DELETE FROM Software WHERE Product = 'Gone'"));

    // The delete still succeeds with the installation of the deleted product among its links.
    const Outcome deleted = Links::deleteMachine(db, machine);
    QCOMPARE(deleted.kind, Outcome::Kind::Done);
    QVERIFY(!db.inTransaction());
    // One seat back for each installation, once.
    QCOMPARE(seats(file, office), QStringLiteral("3"));
    // Traced: office starts at 1 and gains one for each of its two installations here, giving 3,
    // while the other machine's installation gives nothing; editor goes from 0 to 1.
    QCOMPARE(seats(file, editor), QStringLiteral("1"));
    // Only the other machine remains, with its own installation and link.
    QCOMPARE(file.column(QStringLiteral("SELECT ID_Machine FROM Machines")), QStringList{other});
    QCOMPARE(file.column(QStringLiteral("SELECT ID_Machine FROM MachineSoftware")), QStringList{other});
    QCOMPARE(file.column(QStringLiteral("SELECT ID_Machine FROM MachinePeople")), QStringList{other});
    // Deleting a machine removes its links to people but not the people.
    QCOMPARE(file.count(QStringLiteral("People")), 2);
}

void TestLinks::deletingAMachineIsAllOrNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("a link to a person") << "BEFORE DELETE ON MachinePeople";
    QTest::newRow("a seat") << "BEFORE UPDATE ON Software";
    // Fires only on an update that sets the count to '3'. That is the final count from 1 with the
    // two installations, so a refusal late in the delete must still undo what came before.
    QTest::newRow("the second seat") << "BEFORE UPDATE ON Software WHEN NEW.SeatsAvailable = '3'";
    QTest::newRow("an installation") << "BEFORE DELETE ON MachineSoftware";
    QTest::newRow("the machine") << "BEFORE DELETE ON Machines";
}

void TestLinks::deletingAMachineIsAllOrNothing()
{
    QFETCH(QString, trigger);
    TempDatabase file;
    Database& db = file.db();
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    const QString office = addSoftware(file, {{"Product", "Office"}, {"SeatsAvailable", "1"}});
    const QString ada = addPerson(file, {{"FirstName", "Ada"}});
    for (int i = 0; i < 2; ++i)
        file.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", office}});
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", ada}});
    file.exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, '%2'); END").arg(trigger, refused));
    const QStringList before = everything(file);

    const Outcome deleted = Links::deleteMachine(db, machine);
    QCOMPARE(deleted.kind, Outcome::Kind::Failed);
    QCOMPARE(deleted.message, refused);
    QVERIFY(db.error());
    QVERIFY(!db.inTransaction());
    QCOMPARE(everything(file), before);
    // The seat count is back at 1, its value before the delete.
    QCOMPARE(seats(file, office), QStringLiteral("1"));
}

void TestLinks::deletingAPersonRemovesTheirLinksAndAccounts()
{
    TempDatabase file;
    Database& db = file.db();
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    const QString ada = addPerson(file, {{"FirstName", "Ada"}});
    const QString bob = addPerson(file, {{"FirstName", "Bob"}});
    // The first person has two links to the machine and two e-mail accounts; the second has one of
    // each.
    for (const QString& person : {ada, ada, bob})
        file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    const QString adaMail =
        file.addRow(QStringLiteral("Email"), {{"ID_People", ada}, {"EmailAddress", "ada@example.org"}});
    file.addRow(QStringLiteral("Email"), {{"ID_People", ada}, {"EmailAddress", "lovelace@example.org"}});
    const QString bobMail =
        file.addRow(QStringLiteral("Email"), {{"ID_People", bob}, {"EmailAddress", "bob@example.org"}});
    // The accounts come back in the order added, so the first one read is the first one made.
    QCOMPARE(cells(Lists::emailAccounts(db, ada)).size(), 2);
    QCOMPARE(cells(Lists::emailAccounts(db, ada)).first(), adaMail);

    const Outcome deleted = Links::deletePerson(db, ada);
    QCOMPARE(deleted.kind, Outcome::Kind::Done);
    QVERIFY(!db.inTransaction());
    // Only the second person's rows remain, and the machine stays.
    QCOMPARE(file.column(QStringLiteral("SELECT ID_People FROM People")), QStringList{bob});
    QCOMPARE(file.column(QStringLiteral("SELECT ID_People FROM MachinePeople")), QStringList{bob});
    QCOMPARE(file.column(QStringLiteral("SELECT ID_Email FROM Email")), QStringList{bobMail});
    QCOMPARE(file.count(QStringLiteral("Machines")), 1);
}

void TestLinks::deletingAPersonIsAllOrNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("a link to a machine") << "BEFORE DELETE ON MachinePeople";
    QTest::newRow("an e-mail account") << "BEFORE DELETE ON Email";
    QTest::newRow("the person") << "BEFORE DELETE ON People";
}

void TestLinks::deletingAPersonIsAllOrNothing()
{
    QFETCH(QString, trigger);
    TempDatabase file;
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    const QString ada = addPerson(file, {{"FirstName", "Ada"}});
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", ada}});
    file.addRow(QStringLiteral("Email"), {{"ID_People", ada}, {"EmailAddress", "ada@example.org"}});
    // Each row refuses one of the delete's steps; the link and the account give it more than the
    // person's own row to remove.
    file.exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, '%2'); END").arg(trigger, refused));
    const QStringList before = everything(file);
    const Outcome deleted = Links::deletePerson(file.db(), ada);
    QCOMPARE(deleted.kind, Outcome::Kind::Failed);
    QCOMPARE(deleted.message, refused);
    QVERIFY(!file.db().inTransaction());
    // Any refused step leaves every row as it was.
    QCOMPARE(everything(file), before);
}

void TestLinks::deletingAProductRemovesItsInstallations()
{
    TempDatabase file;
    Database& db = file.db();
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    const QString office = addSoftware(file, {{"Product", "Office"}, {"SeatsAvailable", "1"}});
    const QString editor = addSoftware(file, {{"Product", "Editor"}, {"SeatsAvailable", "1"}});
    // Installed in the order office, editor, office, and listed back in the same order.
    for (const QString& product : {office, editor, office})
        file.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});
    QCOMPARE(cells(Lists::softwareOnMachine(db, machine)), (QStringList{office, editor, office}));

    // Deleting office takes both its installations; editor and its installation stay, and editor's
    // seat count is untouched.
    QCOMPARE(Links::deleteProduct(db, office).kind, Outcome::Kind::Done);
    QCOMPARE(cells(Lists::software(db)), QStringList{editor});
    QCOMPARE(cells(Lists::softwareOnMachine(db, machine)), QStringList{editor});
    QCOMPARE(seats(file, editor), QStringLiteral("1"));

    // With every Software delete refused, deleting editor fails and its installation on the
    // machine remains, as the snapshot shows.
    file.exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Software BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QStringList before = everything(file);
    QCOMPARE(Links::deleteProduct(db, editor).kind, Outcome::Kind::Failed);
    QVERIFY(!db.inTransaction());
    QCOMPARE(everything(file), before);
}

void TestLinks::lookupEntriesAreAddedAndDeleted_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("table");
    QTest::newRow("locations") << int(Lists::Lookup::Location) << "MachineLocations";
    QTest::newRow("functions") << int(Lists::Lookup::Function) << "MachineFunctions";
}

void TestLinks::lookupEntriesAreAddedAndDeleted()
{
    QFETCH(int, kind);
    // The kind travels through the test data as int and is turned back into Lists::Lookup here.
    const auto lookup = Lists::Lookup(kind);
    QFETCH(QString, table);
    TempDatabase file;
    Database& db = file.db();
    // Quotes of both kinds must be stored as text, not taken as part of the statement.
    const QString quoted = QStringLiteral("O'Brien's \"room\"");
    // Duplicates are accepted, and a null QString is added too.
    for (const QString& text : {QStringLiteral("Lab"), quoted, QStringLiteral("Lab"), QString()})
        QCOMPARE(Links::addLookupEntry(db, lookup, text).kind, Outcome::Kind::Done);
    // The null text comes back as an empty entry, and entries list in the order added.
    QCOMPARE(cells(Lists::lookupEntries(db, lookup)), (QStringList{"Lab", quoted, "Lab", ""}));
    // lookupEntry finds the quoted text exactly; its field is read under the name lookupColumn
    // gives.
    auto found = Lists::lookupEntry(db, lookup, quoted);
    QVERIFY(found && !found->eof());
    QCOMPARE(found->field(Lists::lookupColumn(lookup)), quoted);

    // Every entry of the text goes; an entry stored as NULL by an earlier version goes as empty text.
    QCOMPARE(Links::deleteLookupEntry(db, lookup, QStringLiteral("Lab")).kind, Outcome::Kind::Done);
    // Both "Lab" entries went with the one delete.
    QCOMPARE(cells(Lists::lookupEntries(db, lookup)), (QStringList{quoted, ""}));
    // A raw NULL goes in beside the empty-text entry, so deleting the empty text must remove both.
    file.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (NULL)").arg(table, Lists::lookupColumn(lookup)));
    QCOMPARE(Links::deleteLookupEntry(db, lookup, QString()).kind, Outcome::Kind::Done);
    // Only the quoted entry remains.
    QCOMPARE(cells(Lists::lookupEntries(db, lookup)), QStringList{quoted});
    QVERIFY(!db.inTransaction());
}

void TestLinks::aRefusedLookupChangeChangesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("add");
    QTest::newRow("add a location") << int(Lists::Lookup::Location) << "MachineLocations" << true;
    QTest::newRow("delete a location") << int(Lists::Lookup::Location) << "MachineLocations" << false;
    QTest::newRow("add a function") << int(Lists::Lookup::Function) << "MachineFunctions" << true;
    QTest::newRow("delete a function") << int(Lists::Lookup::Function) << "MachineFunctions" << false;
}

void TestLinks::aRefusedLookupChangeChangesNothing()
{
    QFETCH(int, kind);
    const auto lookup = Lists::Lookup(kind);
    QFETCH(QString, table);
    QFETCH(bool, add);
    TempDatabase file;
    Database& db = file.db();
    // One entry is added before the trigger, so the delete rows have something to refuse.
    QCOMPARE(Links::addLookupEntry(db, lookup, QStringLiteral("Lab")).kind, Outcome::Kind::Done);
    // The trigger refuses INSERT for the add rows and DELETE for the delete rows, on the lookup's
    // own table.
    file.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, '%3'); END")
                  .arg(add ? QStringLiteral("INSERT") : QStringLiteral("DELETE"), table, refused));
    const QStringList before = everything(file);
    const Outcome outcome = add ? Links::addLookupEntry(db, lookup, QStringLiteral("Office"))
                                : Links::deleteLookupEntry(db, lookup, QStringLiteral("Lab"));
    QCOMPARE(outcome.kind, Outcome::Kind::Failed);
    QCOMPARE(outcome.message, refused);
    QVERIFY(db.error());
    QVERIFY(!db.inTransaction());
    // The snapshot includes the location and function texts, so a stray entry or a lost one shows.
    QCOMPARE(everything(file), before);
}

void TestLinks::aDropReadsItsProductOnceAndSaysWhatInstallableAndInstallSay_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("seatsBefore");
    QTest::addColumn<bool>("machineThere");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("seatsUsedUp");
    QTest::addColumn<QString>("seatsAfter");
    const int done = int(Outcome::Kind::Done);
    // %1 in dropped is replaced by the product key; four seats less one installation gives 3.
    QTest::newRow("a product with seats, blanks around its key") << " %1\n"
                                                                 << "4" << true << done << "" << false << "3";
    // With no seat left the install still goes through: seatsUsedUp is true and the count drops to
    // -1.
    QTest::newRow("its last seat taken already") << "%1"
                                                 << "0" << true << done << "" << true << "-1";
    // Text that is not a key is refused before anything is written.
    QTest::newRow("text that names no product")
        << "Office"
        << "4" << true << int(Outcome::Kind::Refused) << "The dropped item does not name a product." << false << "4";
    // A product with no seat left is reported as used up even though the machine is gone and
    // nothing is installed or counted.
    QTest::newRow("a product with no seat left, on a machine that is gone")
        << "%1"
        << "0" << false << int(Outcome::Kind::Gone) << "This machine is no longer in the database." << true << "0";
}

void TestLinks::aDropReadsItsProductOnceAndSaysWhatInstallableAndInstallSay()
{
    QFETCH(QString, dropped);
    QFETCH(QString, seatsBefore);
    QFETCH(bool, machineThere);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(bool, seatsUsedUp);
    QFETCH(QString, seatsAfter);
    TempDatabase file;
    Database& db = file.db();
    // "999" is a key no machine has in this fresh file.
    const QString machine = machineThere ? addMachine(file, {{"MachineName", "m"}}) : QStringLiteral("999");
    const QString product =
        addSoftware(file, {{"Product", "Office"}, {"Version", "2021"}, {"SeatsAvailable", seatsBefore}});

    const Links::Dropped result =
        Links::installDropped(db, machine, dropped.contains(u'%') ? dropped.arg(product) : dropped);
    QCOMPARE(int(result.installed.outcome.kind), kind);
    QCOMPARE(result.installed.outcome.message, message);
    QCOMPARE(result.seatsUsedUp, seatsUsedUp);
    QCOMPARE(seats(file, product), seatsAfter);
    const bool installed = kind == int(Outcome::Kind::Done);
    // Exactly one installation when the outcome is Done, none otherwise.
    QCOMPARE(file.count(QStringLiteral("MachineSoftware")), installed ? 1 : 0);
    if (installed) {
        QCOMPARE(result.installed.productKey, product);
        QCOMPARE(result.installed.productName, QStringLiteral("Office"));
        // The stored name is the Product field alone, without the version the product also has.
        QCOMPARE(
            file.value(QStringLiteral("SELECT SoftwareProduct FROM MachineSoftware WHERE ID_Machine = ?"), {machine}),
            QStringLiteral("Office"));
    }
    QVERIFY(!db.inTransaction());
}

void TestLinks::theMachinesPeopleListInTheOrderOfTheirLinks()
{
    TempDatabase file;
    Database& db = file.db();
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    const QString other = addMachine(file, {{"MachineName", "other"}});
    QStringList people;
    // Twelve people whose last names run opposite to their first names, so ordering by either name
    // differs from the order of the links.
    for (int i = 0; i < 12; ++i)
        people.append(addPerson(file, {{"FirstName", QStringLiteral("F%1").arg(i)},
                                       {"LastName", QStringLiteral("L%1").arg(11 - i)},
                                       {"UserName", QStringLiteral("u%1").arg(i)},
                                       {"ShortName", QStringLiteral("s%1").arg(i)}}));
    // Links made in an order of their own, one person twice, the other machine's between them; the
    // person at 5 goes, leaving an empty row where their link is.
    const int order[] = {7, 2, 11, 0, 2, 5, 9, 1, 10, 3};
    QList<QStringList> expected;
    // For each entry this machine gets person i and the other machine person 11 - i, so the two
    // machines' links alternate.
    for (const int i : order) {
        file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", people.at(i)}});
        file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", other}, {"ID_People", people.at(11 - i)}});
        // Person 5's row is expected empty at its link's place, the sixth. Every other row is key,
        // last name, first name, user name and short name; for example, person 7 reads as L4 and
        // F7.
        expected.append(i == 5
                            ? QStringList()
                            : QStringList{people.at(i), QStringLiteral("L%1").arg(11 - i), QStringLiteral("F%1").arg(i),
                                          QStringLiteral("u%1").arg(i), QStringLiteral("s%1").arg(i)});
    }
    // The deletion comes after all links are made, leaving the link that names person 5.
    file.exec(QStringLiteral("DELETE FROM People WHERE ID_People = %1").arg(people.at(5)));
    QCOMPARE(Lists::peopleOnMachine(db, machine), expected);
    // A machine with no links gives an empty list.
    QCOMPARE(Lists::peopleOnMachine(db, QStringLiteral("999")), QList<QStringList>());
}

// The round trips a server connection takes (the store's own count of its waits) for what a user
// does most: whatever the number of people on the machine, and each change in its own transaction
// with its history entry.
void TestLinks::everydayChangesTakeFewServerRoundTrips_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("trips");
    QTest::newRow("the people of a machine with 50") << "people" << 1;
    QTest::newRow("the machine's row, its software and its people") << "select" << 3;
    QTest::newRow("saving one field") << "save" << 2;
    QTest::newRow("dropping a product") << "drop" << 3;
    QTest::newRow("releasing it") << "release" << 2;
}

void TestLinks::everydayChangesTakeFewServerRoundTrips()
{
    // Only a server connection counts round trips, so the test is skipped on a file.
    if (!onServer())
        QSKIP("a file has no round trips");
    QFETCH(QString, action);
    QFETCH(int, trips);
    TempDatabase file;
    Database& db = file.db();
    const QString machine = addMachine(file, {{"MachineName", "m"}, {"Model", "old"}});
    // Fifty people are linked to the machine, so a query per person would show as that many trips.
    for (int i = 0; i < 50; ++i) {
        const QString person = addPerson(file, {{"FirstName", QStringLiteral("F%1").arg(i)}});
        file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    }
    // Four seats, so both the first install and the drop row's install have one to take.
    const QString product = addSoftware(file, {{"Product", "Office"}, {"SeatsAvailable", "4"}});
    // Once on this connection: the history's table is looked for and the user's name asked.
    QCOMPARE(Links::installDropped(db, machine, product).installed.outcome.kind, Outcome::Kind::Done);
    // Each action returns whether it succeeded, so a failure shows the connection's error instead
    // of a wrong count.
    const QHash<QString, std::function<bool()>> actions{
        {QStringLiteral("people"), [&] { return Lists::peopleOnMachine(db, machine).size() == 50; }},
        {QStringLiteral("select"),
         [&] {
             // The three reads together are expected to take three trips, however many people the
             // machine has.
             return Records::load(db, QStringLiteral("Machines"), QStringLiteral("ID_Machine"), machine).found() &&
                    Lists::softwareOnMachine(db, machine) && Lists::peopleOnMachine(db, machine).size() == 50;
         }},
        {QStringLiteral("save"),
         [&] {
             // One field, Model, goes from "old" to "new" and is flagged true; MachineName keeps
             // "m" and is flagged false. The result must be Updated.
             RecordValue record{QStringLiteral("Machines"),
                                QStringLiteral("ID_Machine"),
                                machine,
                                {{QStringLiteral("Model"), QStringLiteral("new"), true, QStringLiteral("old")},
                                 {QStringLiteral("MachineName"), QStringLiteral("m"), false, QStringLiteral("m")}},
                                std::nullopt};
             return Records::save(db, record).kind == Outcome::Kind::Updated;
         }},
        {QStringLiteral("drop"),
         [&] { return Links::installDropped(db, machine, product).installed.outcome.kind == Outcome::Kind::Done; }},
        {QStringLiteral("release"),
         [&] { return Links::releaseProduct(db, machine, product).kind == Outcome::Kind::Done; }},
    };
    // Trips are counted only around the chosen action, after the first install, so its one-time
    // lookups are left out; the release row removes the installation that install made.
    const qint64 before = db.serverRoundTrips();
    QVERIFY2(actions.value(action)(), qPrintable(db.errorMessage()));
    // The difference must equal the row's count exactly, neither more nor fewer.
    QCOMPARE(db.serverRoundTrips() - before, trips);
    // The change's own transaction is closed when it returns.
    QVERIFY(!db.inTransaction());
}

QUORVANE_CORE_TEST_MAIN(TestLinks, QCoreApplication)
#include "tst_links.moc"
