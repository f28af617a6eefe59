/*
 * Qt Test cases drive the Users page (tab 2) and Software page (tab 3) of the Machines window.
 * Dropping a key onto lbMachineUsers or lbSoftware links that person or product to the machine,
 * and the release buttons remove the selected link. edit() selects a machine by key, presses Edit
 * Machine and turns to a page, since drops are refused while browsing, while entering a new
 * machine or after Clear Fields. Results are read from MachinePeople, MachineSoftware,
 * Software.SeatsAvailable, the page lists, and the Software window's list and summary. Triggers
 * that RAISE(ABORT) make one statement fail, to check that nothing is kept and no transaction
 * stays open.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winSoftware/winSoftware.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <functional>

// The Users and Software pages of the Machines window: attaching people and installing products by
// drop, releasing them, and the seat every installation takes.
class TestMachineLinks : public QObject
{
    Q_OBJECT

private slots:
    // Each test, and each data row, gets a fresh database made current in the app and a new dialog
    // script.
    void init();
    void cleanup();

    void droppingAPersonAttachesThem();
    void attachingTwiceThenReleasingRemovesBothLinks();
    void releasingLeavesThePersonAndTheirOtherLinks();
    void attachingThenCancellingKeepsTheLink();
    void dropsAreRefusedUnlessASavedMachineIsEdited_data();
    void dropsAreRefusedUnlessASavedMachineIsEdited();
    void droppedTextNamingNothingChangesNothing_data();
    void droppedTextNamingNothingChangesNothing();
    void releaseWithNoRowSelected_data();
    void releaseWithNoRowSelected();
    void aFailedAttachChangesNothing();

    void droppingAProductInstallsItAndTakesASeat_data();
    void droppingAProductInstallsItAndTakesASeat();
    void twoDropsAndOneRelease();
    void releasingOnOneMachineLeavesAnother();
    void aReleaseThatFindsNoInstallationGivesNoSeat();
    void aFailedDropChangesNothing_data();
    void aFailedDropChangesNothing();
    void aFailedReleaseChangesNothing_data();
    void aFailedReleaseChangesNothing();
    void aRefusedLinkHoldsNoTransactionWhileItsErrorShows_data();
    void aRefusedLinkHoldsNoTransactionWhileItsErrorShows();
    void seatChangesKeepTheSoftwareListCurrent();
    void aProductWhoseSeatsIsNoNumberIsMarked();

private:
    ui::winMachines& window() { return winMachines(); }
    ListBox& list(const char* name) { return control<ListBox>(window(), name); }
    // The first * reaches the DialogScript, and the second uses its operator* to reach the
    // recording ScriptedDialogs.
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    // Puts the machine with this key into editing, on the given page.
    void edit(const QString& machine, int page);
    // Returns each link in the given table as the machine key, a dash and the linked key, ordered
    // by the table's own ID_ column.
    QStringList links(const QString& table);

    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
};

void TestMachineLinks::init()
{
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

// Windows close before the script and the database they used are released.
void TestMachineLinks::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

void TestMachineLinks::edit(const QString& machine, int page)
{
    ListBox& machines = list("lbMachineList");
    // The first cell of lbMachineList is the machine key, so indexOf finds the row. The tab is set
    // only after Edit Machine is pressed, e.g. edit("12", 3) edits machine 12 on its Software
    // page.
    clickRow(machines, static_cast<int>(firstCells(machines).indexOf(machine)));
    click(window(), "pshEditMachine");
    control<QTabWidget>(window(), "tabMachineDetail").setCurrentIndex(page);
}

QStringList TestMachineLinks::links(const QString& table)
{
    const QString column =
        table == QLatin1String("MachinePeople") ? QStringLiteral("ID_People") : QStringLiteral("ID_Software");
    // The ORDER BY column is ID_ followed by the table name, e.g. ID_MachinePeople; machine 3
    // linked to person 7 reads 3-7.
    return m_file->column(QStringLiteral("SELECT ID_Machine || '-' || %1 FROM %2 ORDER BY %3")
                              .arg(column, table, QStringLiteral("ID_") + table));
}

void TestMachineLinks::droppingAPersonAttachesThem()
{
    // Fixed keys make the expected link 3-7; O''Neil is the SQL escape for O'Neil.
    m_file->exec(QStringLiteral("INSERT INTO Machines (ID_Machine, MachineName) VALUES (3, 'm3')"));
    m_file->exec(QStringLiteral("INSERT INTO People (ID_People, FirstName, LastName, UserName, ShortName) VALUES "
                                "(7, 'Ann', 'O''Neil', 'aoneil', 'ao')"));
    edit(QStringLiteral("3"), 2);
    dropText(list("lbMachineUsers"), QStringLiteral("7"));
    QCOMPARE(links(QStringLiteral("MachinePeople")), QStringList{"3-7"});
    // On SQLite, typeof shows that the dropped text 7 was stored as an integer key rather than as
    // text.
    if (!onServer()) // a server's columns hold their declared kind anyway
        QCOMPARE(m_file->value(QStringLiteral("SELECT typeof(ID_Machine) || typeof(ID_People) FROM MachinePeople")),
                 QStringLiteral("integerinteger"));
    ListBox& users = list("lbMachineUsers");
    QCOMPARE(users.rowCount(), 1);
    QStringList cells;
    // The first five cells are the key, last name, first name, user name and short name, in the
    // order of the expected list.
    for (int column = 0; column < 5; ++column)
        cells.append(users.cell(0, column));
    QCOMPARE(cells, (QStringList{"7", "O'Neil", "Ann", "aoneil", "ao"}));
    QVERIFY(dialogs().shown().isEmpty());
}

void TestMachineLinks::attachingTwiceThenReleasingRemovesBothLinks()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString person = addPerson(*m_file, {{"LastName", "Lee"}});
    edit(machine, 2);
    // Dropping the same person twice gives two link rows.
    dropText(list("lbMachineUsers"), person);
    dropText(list("lbMachineUsers"), person);
    QCOMPARE(list("lbMachineUsers").rowCount(), 2);
    clickRow(list("lbMachineUsers"), 1);
    // Releasing one of the two rows removes both of that person's links to this machine.
    click(window(), "bvlReleaseUser");
    QCOMPARE(dialogs().shown(), QStringList{"User released from machine."});
    QCOMPARE(links(QStringLiteral("MachinePeople")), QStringList{});
    QCOMPARE(list("lbMachineUsers").rowCount(), 0);
}

void TestMachineLinks::releasingLeavesThePersonAndTheirOtherLinks()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString other = addMachine(*m_file, {{"MachineName", "other"}});
    const QString ann = addPerson(*m_file, {{"LastName", "Lee"}});
    const QString bob = addPerson(*m_file, {{"LastName", "Ray"}});
    // Ann and Bob are linked to this machine and Ann to the other. Releasing row 0 must remove
    // only this machine's link to Ann, and both people must remain.
    for (const auto& [m, p] : {std::pair{machine, ann}, {machine, bob}, {other, ann}})
        m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", m}, {"ID_People", p}});
    edit(machine, 2);
    clickRow(list("lbMachineUsers"), 0);
    click(window(), "bvlReleaseUser");
    QCOMPARE(links(QStringLiteral("MachinePeople")), (QStringList{machine + "-" + bob, other + "-" + ann}));
    QCOMPARE(m_file->count(QStringLiteral("People")), 2);
    QCOMPARE(firstCells(list("lbMachineUsers")), QStringList{bob});
}

void TestMachineLinks::attachingThenCancellingKeepsTheLink()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString person = addPerson(*m_file, {{"LastName", "Lee"}});
    edit(machine, 2);
    dropText(list("lbMachineUsers"), person);
    // A drop is written at once, so Cancel does not undo it.
    click(window(), "pshCancel");
    QCOMPARE(links(QStringLiteral("MachinePeople")), QStringList{machine + "-" + person});
}

void TestMachineLinks::dropsAreRefusedUnlessASavedMachineIsEdited_data()
{
    QTest::addColumn<QString>("target");
    // Each row carries a function that puts the window into the state under test before the drop
    // is made.
    QTest::addColumn<std::function<void(TestMachineLinks&)>>("reach");
    using Reach = std::function<void(TestMachineLinks&)>;
    const Reach browsing = [](TestMachineLinks& t) { clickRow(t.list("lbMachineList"), 0); };
    const Reach entering = [](TestMachineLinks& t) { click(t.window(), "pshNewMachine"); };
    const Reach cleared = [](TestMachineLinks& t) {
        // Relies on the test's one machine having key 1.
        t.edit(QStringLiteral("1"), 0);
        click(t.window(), "pshClear");
    };
    // Two targets times three states give six rows.
    for (const char* target : {"lbMachineUsers", "lbSoftware"}) {
        QTest::addRow("%s while browsing", target) << target << browsing;
        QTest::addRow("%s while entering a new machine", target) << target << entering;
        QTest::addRow("%s after Clear Fields while editing", target) << target << cleared;
    }
}

void TestMachineLinks::dropsAreRefusedUnlessASavedMachineIsEdited()
{
    QFETCH(QString, target);
    QFETCH(std::function<void(TestMachineLinks&)>, reach);
    addMachine(*m_file, {{"MachineName", "m"}});
    addPerson(*m_file, {{"LastName", "Lee"}});
    addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "3"}});
    window();
    reach(*this);
    control<QTabWidget>(window(), "tabMachineDetail").setCurrentIndex(target == QLatin1String("lbSoftware") ? 3 : 2);
    // The refused drop writes nothing: there are no links and the product still has 3 seats.
    dropText(list(qPrintable(target)), QStringLiteral("1"));
    QCOMPARE(dialogs().shown(), QStringList{"Select the Edit Machine button first."});
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 0);
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 0);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("3"));
    // Every drop on the software list leaves Cancel disabled, refused or not.
    if (target == QLatin1String("lbSoftware"))
        QVERIFY(!control(window(), "pshCancel").isEnabled());
}

void TestMachineLinks::droppedTextNamingNothingChangesNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    // A drop must carry an existing key. An unknown number, a product name such as Office, or SQL
    // text is refused with the same notice, while empty text on the user list is ignored without
    // any message.
    const QStringList person{"The dropped item does not name a person."};
    const QStringList product{"The dropped item does not name a product."};
    QTest::newRow("no such person") << "lbMachineUsers"
                                    << "999" << person;
    QTest::newRow("SQL as a person") << "lbMachineUsers"
                                     << "1'; DELETE FROM People; --" << person;
    QTest::newRow("a condition as a person") << "lbMachineUsers"
                                             << "1 OR 1=1" << person;
    QTest::newRow("empty text as a person") << "lbMachineUsers"
                                            << "" << QStringList{};
    QTest::newRow("no such product") << "lbSoftware"
                                     << "999" << product;
    QTest::newRow("SQL as a product") << "lbSoftware"
                                      << "1'; UPDATE Software SET SeatsAvailable = 0; --" << product;
    QTest::newRow("words as a product") << "lbSoftware"
                                        << "Office" << product;
}

void TestMachineLinks::droppedTextNamingNothingChangesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    addPerson(*m_file, {{"LastName", "Lee"}});
    addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "3"}});
    edit(machine, target == QLatin1String("lbSoftware") ? 3 : 2);
    dropText(list(qPrintable(target)), text);
    QCOMPARE(dialogs().shown(), shown);
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 0);
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 0);
    // People still has its one row, so the DELETE in the dropped text changed nothing.
    QCOMPARE(m_file->count(QStringLiteral("People")), 1);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("3"));
}

void TestMachineLinks::releaseWithNoRowSelected_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::newRow("user") << "bvlReleaseUser" << 2;
    QTest::newRow("software") << "bvlReleaseSoftware" << 3;
}

void TestMachineLinks::releaseWithNoRowSelected()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "3"}});
    // An installation exists, so a release would have something to remove; with no row selected it
    // removes nothing and gives no seat back.
    m_file->addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});
    edit(machine, page);
    click(window(), qPrintable(button));
    QCOMPARE(dialogs().shown(), QStringList{"No row selected"});
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 1);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("3"));
}

void TestMachineLinks::aFailedAttachChangesNothing()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString person = addPerson(*m_file, {{"LastName", "Lee"}});
    m_file->exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON MachinePeople BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    edit(machine, 2);
    dropText(list("lbMachineUsers"), person);
    QCOMPARE(dialogs().shown(), QStringList{"Database Error: 19\n\nrefused"});
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 0);
    QCOMPARE(list("lbMachineUsers").rowCount(), 0);
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

void TestMachineLinks::droppingAProductInstallsItAndTakesASeat_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("warned");
    QTest::newRow("3 seats") << "3"
                             << "2" << false;
    QTest::newRow("the last seat") << "1"
                                   << "0" << false;
    QTest::newRow("no seat left") << "0"
                                  << "-1" << true;
    QTest::newRow("below zero already") << "-2"
                                        << "-3" << true;
    QTest::newRow("empty") << ""
                           << "-1" << true;
    QTest::newRow("a word") << "plenty"
                            << "-1" << true;
}

void TestMachineLinks::droppingAProductInstallsItAndTakesASeat()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, warned);
    m_file->exec(QStringLiteral("INSERT INTO Machines (ID_Machine, MachineName) VALUES (12, 'm12')"));
    // Seats is 5 whatever SeatsAvailable is set to below.
    m_file->exec(QStringLiteral("INSERT INTO Software (ID_Software, Product, Seats) VALUES (7, 'Office \u00e9', '5')"));
    // Bound as a parameter, so before is stored exactly as given, including empty text or a word.
    m_file->db().execute(QStringLiteral("UPDATE Software SET SeatsAvailable = ?"), {before});
    // A second product whose 9 seats must not change.
    addSoftware(*m_file, {{"Product", "Other"}, {"SeatsAvailable", "9"}});
    // The Software window is opened before the drop, so its list must be brought up to date by the
    // drop.
    ui::winSoftware& software = winSoftware();
    edit(QStringLiteral("12"), 3);
    dropText(list("lbSoftware"), QStringLiteral("7"));

    QCOMPARE(dialogs().shown(),
             warned ? QStringList{"You have used all your licenses for this product."} : QStringList{});
    // The link stores the machine, the product key and a copy of the product name, é included.
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Machine || '|' || ID_Software || '|' || SoftwareProduct FROM "
                                           "MachineSoftware")),
             QStringList{"12|7|Office \u00e9"});
    QCOMPARE(m_file->column(QStringLiteral("SELECT SeatsAvailable FROM Software ORDER BY ID_Software")),
             (QStringList{after, "9"}));
    ListBox& installed = list("lbSoftware");
    QCOMPARE(installed.rowCount(), 1);
    QCOMPARE(installed.cell(0, 1), QStringLiteral("Office \u00e9"));
    // The new installation is the selected row, and Cancel is disabled after the drop.
    QCOMPARE(installed.selectedRow(), 0);
    QVERIFY(!control(window(), "pshCancel").isEnabled());
    ListBox& products = control<ListBox>(software, "lbSoftwareList");
    QCOMPARE(products.cell(static_cast<int>(firstCells(products).indexOf("7")), 5), after); // "Remaining"
}

void TestMachineLinks::twoDropsAndOneRelease()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "5"}});
    edit(machine, 3);
    // Two drops take the seats from 5 to 3. Releasing one row gives one seat back, to 4, and
    // unlike a released user, only one link goes.
    dropText(list("lbSoftware"), product);
    dropText(list("lbSoftware"), product);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("3"));
    QCOMPARE(list("lbSoftware").rowCount(), 2);
    clickRow(list("lbSoftware"), 0);
    click(window(), "bvlReleaseSoftware");
    QCOMPARE(dialogs().shown(), QStringList{"Software released from machine."});
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("4"));
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 1);
    QCOMPARE(list("lbSoftware").rowCount(), 1);
}

void TestMachineLinks::releasingOnOneMachineLeavesAnother()
{
    m_file->exec(QStringLiteral("INSERT INTO Machines (ID_Machine, MachineName) VALUES (12, 'a'), (30, 'b')"));
    m_file->exec(QStringLiteral("INSERT INTO Software (ID_Software, Product, SeatsAvailable) VALUES (7, 'Office', "
                                "'0')"));
    // Machine 30's link is added before machine 12's, so the release must pick the edited
    // machine's link rather than the product's first one; seats go from 0 to 1.
    for (const char* machine : {"30", "12"})
        m_file->addRow(QStringLiteral("MachineSoftware"),
                       {{"ID_Machine", machine}, {"ID_Software", "7"}, {"SoftwareProduct", "Office"}});
    edit(QStringLiteral("12"), 3);
    clickRow(list("lbSoftware"), 0);
    click(window(), "bvlReleaseSoftware");
    QCOMPARE(links(QStringLiteral("MachineSoftware")), QStringList{"30-7"});
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("1"));
}

void TestMachineLinks::aReleaseThatFindsNoInstallationGivesNoSeat()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "4"}});
    m_file->addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});
    edit(machine, 3);
    m_file->exec(QStringLiteral("DELETE FROM MachineSoftware")); // gone behind the window's back
    clickRow(list("lbSoftware"), 0);
    click(window(), "bvlReleaseSoftware");
    // With the link already gone there is no notice and no seat given back, and the list is
    // refreshed to empty.
    QVERIFY(dialogs().shown().isEmpty());
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("4"));
    QCOMPARE(list("lbSoftware").rowCount(), 0);
}

void TestMachineLinks::aFailedDropChangesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    // One drop both inserts the link and updates the seat; if either fails, both must be undone.
    QTest::newRow("the installation") << "BEFORE INSERT ON MachineSoftware";
    QTest::newRow("the seat") << "BEFORE UPDATE ON Software";
}

void TestMachineLinks::aFailedDropChangesNothing()
{
    QFETCH(QString, trigger);
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "4"}});
    m_file->exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(trigger));
    edit(machine, 3);
    dropText(list("lbSoftware"), product);
    QCOMPARE(dialogs().shown(), QStringList{"Database Error: 19\n\nrefused"});
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 0);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("4"));
    QCOMPARE(list("lbSoftware").rowCount(), 0);
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

void TestMachineLinks::aFailedReleaseChangesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("the installation") << "BEFORE DELETE ON MachineSoftware";
    // A release deletes the link and gives the seat back; if either fails, both must be undone.
    QTest::newRow("the seat") << "BEFORE UPDATE ON Software";
}

void TestMachineLinks::aFailedReleaseChangesNothing()
{
    QFETCH(QString, trigger);
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "4"}});
    m_file->addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});
    m_file->exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(trigger));
    edit(machine, 3);
    clickRow(list("lbSoftware"), 0);
    click(window(), "bvlReleaseSoftware");
    QCOMPARE(dialogs().shown(), QStringList{"Database Error: 19\n\nrefused"});
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 1);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("4"));
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

void TestMachineLinks::aRefusedLinkHoldsNoTransactionWhileItsErrorShows_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("release"); // the button pressed on the first row, or empty for a drop
    QTest::newRow("attach") << "BEFORE INSERT ON MachinePeople" << 2 << "lbMachineUsers"
                            << "";
    QTest::newRow("release a person") << "BEFORE DELETE ON MachinePeople" << 2 << "lbMachineUsers"
                                      << "bvlReleaseUser";
    QTest::newRow("install") << "BEFORE INSERT ON MachineSoftware" << 3 << "lbSoftware"
                             << "";
    QTest::newRow("release a product") << "BEFORE DELETE ON MachineSoftware" << 3 << "lbSoftware"
                                       << "bvlReleaseSoftware";
}

// The user may leave the error on screen for as long as they like: by then what was begun is rolled
// back, so no other copy of Quorvane waits on the inventory meanwhile.
void TestMachineLinks::aRefusedLinkHoldsNoTransactionWhileItsErrorShows()
{
    QFETCH(QString, trigger);
    QFETCH(int, page);
    QFETCH(QString, listName);
    QFETCH(QString, release);
    const bool users = listName == QLatin1String("lbMachineUsers");
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    // The linked key is a person for the users rows and a product for the software rows.
    const QString linked = users ? addPerson(*m_file, {{"LastName", "Lee"}})
                                 : addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "4"}});
    // A release needs an existing link to act on.
    if (!release.isEmpty())
        m_file->addRow(users ? QStringLiteral("MachinePeople") : QStringLiteral("MachineSoftware"),
                       {{"ID_Machine", machine}, {users ? "ID_People" : "ID_Software", linked}});
    m_file->exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(trigger));
    edit(machine, page);
    QStringList openWhileShown;
    // Records the text of any dialog shown while the app's connection is inside a transaction; the
    // list must stay empty.
    dialogs().whileShowing([&openWhileShown](const QString& text) {
        if (app().QuorvaneDB().inTransaction())
            openWhileShown.append(text);
    });
    ListBox& target = list(listName.toLatin1().constData());
    if (release.isEmpty()) {
        dropText(target, linked);
    } else {
        clickRow(target, 0);
        click(window(), release.toLatin1().constData());
    }
    // Cleared before the checks, so the callback's reference to the local openWhileShown is not
    // used after this test returns.
    dialogs().whileShowing({});
    QCOMPARE(dialogs().shown(), QStringList{"Database Error: 19\n\nrefused"});
    QCOMPARE(openWhileShown, QStringList());
    // Users runs add no product, so the query finds nothing and returns an empty string; software
    // runs must still have 4 seats.
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")),
             users ? QString() : QStringLiteral("4"));
}

// Every seat change brings the Software window's row of that product, its mark and the summary up to
// date; a product the list does not show yet (added elsewhere) comes in with its drop.
// Seats that is no number holds the installations to nothing: the product is marked and counted as
// over-installed ones are, before and after a drop; the seat arithmetic stays as it is.
void TestMachineLinks::aProductWhoseSeatsIsNoNumberIsMarked()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    // Both Seats and SeatsAvailable hold the word ten.
    const QString ten = addSoftware(*m_file, {{"Product", "Words"}, {"Seats", "ten"}, {"SeatsAvailable", "ten"}});
    addSoftware(*m_file, {{"Product", "Viewer"}, {"Seats", "9"}, {"SeatsAvailable", "9"}});
    ui::winSoftware& software = winSoftware();
    ListBox& products = control<ListBox>(software, "lbSoftwareList");
    QLabel& summary = control<QLabel>(software, "lblSoftwareSummary");
    // Column 5 of Words' row; the same index is read again after the drop.
    const QModelIndex remaining = products.model()->index(static_cast<int>(firstCells(products).indexOf(ten)), 5);
    QCOMPARE(remaining.data(Qt::ToolTipRole).toString(), QStringLiteral("Seats is not a number"));
    QVERIFY(remaining.data(Qt::DecorationRole).isValid());
    // Of the two products, only Words counts as over-installed before any drop.
    QCOMPARE(summary.text(), QStringLiteral("2 products, 1 over-installed"));

    edit(machine, 3);
    dropText(list("lbSoftware"), ten);
    QCOMPARE(dialogs().shown(), QStringList{"You have used all your licenses for this product."});
    // ten counts as 0 seats available, so the drop leaves -1 and shows the warning.
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software WHERE ID_Software = ?"), {ten}),
             QStringLiteral("-1"));
    QCOMPARE(remaining.data().toString(), QStringLiteral("-1"));
    QCOMPARE(remaining.data(Qt::ToolTipRole).toString(), QStringLiteral("Seats is not a number"));
    QVERIFY(remaining.data(Qt::DecorationRole).isValid());
    QCOMPARE(summary.text(), QStringLiteral("2 products, 1 over-installed"));
}

void TestMachineLinks::seatChangesKeepTheSoftwareListCurrent()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    // Office has one seat, so the first drop takes it quietly to 0 and the second takes it to -1
    // with the one warning.
    const QString office = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "1"}, {"SeatsAvailable", "1"}});
    addSoftware(*m_file, {{"Product", "Viewer"}, {"Seats", "9"}, {"SeatsAvailable", "9"}});
    ui::winSoftware& software = winSoftware();
    ListBox& products = control<ListBox>(software, "lbSoftwareList");
    QLabel& summary = control<QLabel>(software, "lblSoftwareSummary");
    const auto remaining = [&products](const QString& key) {
        return products.model()->index(static_cast<int>(firstCells(products).indexOf(key)), 5);
    };
    QCOMPARE(summary.text(), QStringLiteral("2 products, 0 over-installed"));

    edit(machine, 3);
    dropText(list("lbSoftware"), office);
    dropText(list("lbSoftware"), office);
    QCOMPARE(dialogs().shown(), QStringList{"You have used all your licenses for this product."});
    QCOMPARE(remaining(office).data().toString(), QStringLiteral("-1"));
    // The tooltip counts installations beyond Seats: two installations on one seat is one over.
    QCOMPARE(remaining(office).data(Qt::ToolTipRole).toString(), QStringLiteral("1 installation over the 1 seat"));
    QCOMPARE(summary.text(), QStringLiteral("2 products, 1 over-installed"));

    // Added after the Software window opened, so its row reaches the list only through the drop,
    // which takes its seats from 2 to 1.
    const QString added = addSoftware(*m_file, {{"Product", "Added"}, {"Seats", "2"}, {"SeatsAvailable", "2"}});
    dropText(list("lbSoftware"), added);
    QCOMPARE(products.rowCount(), 3);
    QCOMPARE(remaining(added).data().toString(), QStringLiteral("1"));
    QCOMPARE(summary.text(), QStringLiteral("3 products, 1 over-installed"));

    // Row 0 is the first Office installation. Releasing it takes Office back to 0 and removes its
    // mark.
    clickRow(list("lbSoftware"), 0);
    click(window(), "bvlReleaseSoftware");
    QCOMPARE(remaining(office).data().toString(), QStringLiteral("0"));
    QVERIFY(!remaining(office).data(Qt::DecorationRole).isValid());
    QCOMPARE(summary.text(), QStringLiteral("3 products, 0 over-installed"));
}

// Provides main for this test class; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QUORVANE_TEST_MAIN(TestMachineLinks)
#include "tst_machinelinks.moc"
