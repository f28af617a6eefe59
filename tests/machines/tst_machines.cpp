#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/ScriptedNetworkInterfaces.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>

#include <functional>

namespace {

// The record's text fields with the column each one holds.
const std::pair<const char*, const char*> recordFields[] = {
    {"edfMachineName", "MachineName"},
    {"edfModel", "Model"},
    {"edfProcessor", "Processor"},
    {"edfRAM", "RAM"},
    {"edfRAMmodules", "RAM_Modules"},
    {"edfHD", "HD"},
    {"edfSerialNum", "SerialNumber"},
    {"edfOSVersion", "OSVersion"},
    {"edfIPAddress", "IPAddress"},
    {"edfSubnetMask", "SubnetMask"},
    {"edfMACAddress", "MACAddress"},
    {"txtAdminLongName", "AdminLongName"},
    {"txtAdminShortName", "AdminShortName"},
    {"txtAdminPassword", "AdminPassword"},
    {"txtBUAdminLongName", "BUAdminLongName"},
    {"txtBUAdminShortName", "BUAdminShortName"},
    {"txtBUAdminPassword", "BUAdminPassword"},
    {"txtOtherAdminLongName", "OtherAdminLongName"},
    {"txtOtherAdminShortName", "OtherAdminShortName"},
    {"txtOtherAdminPassword", "OtherAdminPassword"},
    {"txtAdminNotes", "AdminNotes"},
    {"edfMachineNotes", "Notes"},
};

// A distinct value for each column, with quotes and text from beyond ASCII.
QString sample(const char* column, const QString& tag)
{
    return QStringLiteral("%1 %2 O'Brien \"x\" \u00e9\u4e2d").arg(tag, QLatin1String(column));
}

} // namespace

// The Machines window: its states, the machine records, deleting with links and seats, and the
// choosers.
class TestMachines : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensBrowsingInItsPlace();
    void statesOfTheWindow_data();
    void statesOfTheWindow();
    void selectingARowLoadsEveryField();
    void editTakesTheMachineAsSelectedAndTheSaveKeepsOthersChanges();
    void newMachineWithEveryField();
    void editingChangesOnlyThatMachine();
    void aFailedSaveKeepsTheWindowAndWhatWasTyped_data();
    void aFailedSaveKeepsTheWindowAndWhatWasTyped();
    void savingAMachineDeletedMeanwhileWritesNothing();
    void clearFieldsWhileEditingThenSaveInserts();
    void saveKeepsTheLinkListsAndCancelEmptiesThem();
    void theStoredLocationIsKeptUnlessTheUserPicksAnother_data();
    void theStoredLocationIsKeptUnlessTheUserPicksAnother();
    void lookupPopupsRefillWhenThePointerEnters();
    void networkPopupFillsTheAddressesOfTheChosenInterface();
    void showPasswordsUnmasksTheThreePasswords();
    void deleteRemovesLinksAndGivesSeatsBack();
    void declinedDeleteChangesNothing();
    void aFailedDeleteChangesNothing_data();
    void aFailedDeleteChangesNothing();
    void buttonsWithNoRowSelected_data();
    void buttonsWithNoRowSelected();
    void controlPanelOpensTheWindow_data();
    void controlPanelOpensTheWindow();

private:
    ui::winMachines& window() { return winMachines(); }
    ListBox& list(const char* name) { return control<ListBox>(window(), name); }
    QString text(const char* name);
    int rowOf(const QString& key);
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    QString machineWithLinks();

    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
};

void TestMachines::init()
{
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestMachines::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

QString TestMachines::text(const char* name)
{
    QWidget& widget = control(window(), name);
    if (auto* line = qobject_cast<QLineEdit*>(&widget))
        return line->text();
    if (auto* area = qobject_cast<QTextEdit*>(&widget))
        return area->toPlainText();
    return control<QLabel>(window(), name).text();
}

int TestMachines::rowOf(const QString& key)
{
    return static_cast<int>(firstCells(list("lbMachineList")).indexOf(key));
}

// Machine "m1" with two users and three installations (Office twice, Paint once).
QString TestMachines::machineWithLinks()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m1"}});
    const QString ann = addPerson(*m_file, {{"FirstName", "Ann"}, {"LastName", "Lee"}});
    const QString bob = addPerson(*m_file, {{"FirstName", "Bob"}, {"LastName", "Ray"}});
    const QString office = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "5"}, {"SeatsAvailable", "2"}});
    const QString paint = addSoftware(*m_file, {{"Product", "Paint"}, {"Seats", "1"}, {"SeatsAvailable", "0"}});
    for (const QString& person : {ann, bob})
        m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    for (const auto& [product, name] : {std::pair{office, "Office"}, {office, "Office"}, {paint, "Paint"}})
        m_file->addRow(QStringLiteral("MachineSoftware"),
                       {{"ID_Machine", machine}, {"ID_Software", product}, {"SoftwareProduct", name}});
    return machine;
}

void TestMachines::opensBrowsingInItsPlace()
{
    addMachine(*m_file, {{"MachineName", "alpha"},
                         {"Model", "Mini"},
                         {"OSVersion", "14"},
                         {"RAM", "8"},
                         {"HD", "512"},
                         {"Processor", "M2"}});
    ui::winMachines& win = window();
    QCOMPARE(win.windowTitle(), QStringLiteral("Machines"));
    QCOMPARE(win.size(), QSize(760, 700));
    QCOMPARE(win.pos(), QPoint(160, 100));
    QVERIFY(!(win.windowFlags() & Qt::WindowMaximizeButtonHint));
    ListBox& machines = list("lbMachineList");
    QStringList headings;
    for (int column = 0; column < machines.columnCount(); ++column)
        headings.append(machines.heading(column));
    QCOMPARE(headings, (QStringList{"ID", "Machine Name", "Model", "OS/Version", "RAM", "HD", "Processor"}));
    QCOMPARE(machines.rowCount(), 1);
    QCOMPARE(machines.cell(0, 6), QStringLiteral("M2"));
    QCOMPARE(list("lbMachineUsers").columnCount(), 5);
    QCOMPARE(list("lbSoftware").heading(1), QStringLiteral("Software Name"));
    auto& tabs = control<QTabWidget>(win, "tabMachineDetail");
    QStringList pages;
    for (int i = 0; i < tabs.count(); ++i)
        pages.append(tabs.tabText(i));
    QCOMPARE(pages, (QStringList{"Hardware", "Admin Logins", "Users", "Software", "Notes"}));
    QCOMPARE(tabs.currentIndex(), 0);
    for (const char* hidden :
         {"pshBrowseMachine", "pshGetNetwork", "pshDeleteUser", "bvlQuit", "bvlSaveUserAdded", "bvlCancelUserAdded",
          "bvlSaveSoftwareAdded", "bvlCancelSoftwareAdded", "chkEnableDeleteUser", "chkAllowNewUser",
          "chkAllowNewSoftware", "txtLocation", "txtFunction", "edfLocation", "edfFunction"})
        QVERIFY2(!control(win, hidden).isVisible(), hidden);
    QVERIFY(control<QLineEdit>(win, "txtAdminPassword").echoMode() == QLineEdit::Password);
    QVERIFY(dialogs().shown().isEmpty());
}

void TestMachines::statesOfTheWindow_data()
{
    // What each state shows: the machine list group, the record group, the link group, Show
    // Passwords, the red warnings (shown), Save, Cancel, Close and the Admin Logins labels.
    QTest::addColumn<std::function<void(TestMachines&)>>("reach");
    QTest::addColumn<QList<bool>>("expected");
    using Reach = std::function<void(TestMachines&)>;
    const auto select = [](TestMachines& t) { clickRow(t.list("lbMachineList"), 0); };
    const auto edit = [select](TestMachines& t) {
        select(t);
        click(t.window(), "pshEditMachine");
    };
    //                                                              list   record link   show   warn   save   cancel close  admin
    QTest::newRow("just opened") << Reach([](TestMachines&) {})
                                 << QList<bool>{true, false, false, false, false, false, true, true, true};
    QTest::newRow("Cancel right after opening")
        << Reach([](TestMachines& t) { click(t.window(), "pshCancel"); })
        << QList<bool>{true, false, false, false, false, false, false, true, false};
    QTest::newRow("browsing a selected machine")
        << Reach(select) << QList<bool>{true, false, false, false, false, false, true, true, true};
    QTest::newRow("editing a machine") << Reach(edit)
                                       << QList<bool>{false, true, true, true, false, true, true, false, false};
    QTest::newRow("entering a new machine") << Reach([](TestMachines& t) { click(t.window(), "pshNewMachine"); })
                                            << QList<bool>{false, true, false, false, true, true, true, false, false};
    QTest::newRow("editing, then Clear Fields") << Reach([edit](TestMachines& t) {
        edit(t);
        click(t.window(), "pshClear");
    }) << QList<bool>{false, true, true, true, false, true, true, false, false};
    QTest::newRow("editing, then Save") << Reach([edit](TestMachines& t) {
        edit(t);
        click(t.window(), "pshSave");
    }) << QList<bool>{true, false, false, false, false, false, false, true, false};
    QTest::newRow("entering, then Cancel") << Reach([](TestMachines& t) {
        click(t.window(), "pshNewMachine");
        click(t.window(), "pshCancel");
    }) << QList<bool>{true, false, false, false, false, false, false, true, false};
}

void TestMachines::statesOfTheWindow()
{
    QFETCH(std::function<void(TestMachines&)>, reach);
    QFETCH(QList<bool>, expected);
    addMachine(*m_file, {{"MachineName", "m1"}});
    window();
    reach(*this);

    const auto all = [this](std::initializer_list<const char*> names, bool enabled, bool checkVisible = false) {
        for (const char* name : names) {
            QWidget& widget = control(window(), name);
            const bool actual = checkVisible ? !widget.isHidden() : widget.isEnabled();
            if (actual != enabled)
                return QStringLiteral("%1 is %2").arg(QLatin1String(name), actual ? "on" : "off");
        }
        return QString();
    };
    const QStringList problems{
        all({"lbMachineList", "pshDeleteMachine", "pshEditMachine", "pshNewMachine"}, expected[0]),
        all({"txtID_Machine",
             "edfMachineName",
             "edfModel",
             "edfProcessor",
             "edfRAM",
             "edfRAMmodules",
             "edfHD",
             "edfSerialNum",
             "edfOSVersion",
             "popLocation",
             "popFunction",
             "edfIPAddress",
             "edfSubnetMask",
             "edfMACAddress",
             "pshClear",
             "lblChooseNetworkInterface",
             "popNetworkInterface",
             "txtAdminLongName",
             "txtAdminShortName",
             "txtAdminPassword",
             "txtBUAdminLongName",
             "txtBUAdminShortName",
             "txtBUAdminPassword",
             "txtOtherAdminLongName",
             "txtOtherAdminShortName",
             "txtOtherAdminPassword",
             "txtAdminNotes",
             "edfMachineNotes",
             "txtMachineID",
             "txtMachineName",
             "txtModel",
             "txtProcessor",
             "txtRAM",
             "txtRAMModules",
             "txtHD",
             "txtSerialNum",
             "txtOSVersion",
             "txtIPAddress",
             "txtSubnetMask",
             "txtMACAddress"},
            expected[1]),
        all({"lbMachineUsers", "bvlReleaseUser", "lbSoftware", "bvlReleaseSoftware"}, expected[2]),
        all({"chkShowPasswords"}, expected[3]),
        all({"lblSaveMachineFirstUsers", "lblSaveMachineFirstSoftware"}, expected[4], true),
        all({"pshSave"}, expected[5]),
        all({"pshCancel"}, expected[6]),
        all({"bvlClose"}, expected[7]),
        all({"lblAdmin", "lblAdminBackup", "lblAdminOther", "lblAdminLongName", "lblAdminShortName", "lblAdminPassword",
             "lblAdminNotes"},
            expected[8]),
        // In every state.
        all({"tabMachineDetail", "gbxEditArea"}, true),
        all({"txtLocationSelection", "txtFunctionSelection"}, false),
    };
    QCOMPARE(problems.join(QString()), QString());
}

void TestMachines::selectingARowLoadsEveryField()
{
    addMachine(*m_file, {{"MachineName", "other"}});
    const QString key = machineWithLinks();
    m_file->exec(QStringLiteral("UPDATE Machines SET Location = 'Lab 2', Function = 'Kiosk' WHERE MachineName = "
                                "'m1'"));
    for (const auto& [field, column] : recordFields)
        m_file->db().execute(QStringLiteral("UPDATE Machines SET %1 = ? WHERE ID_Machine = ?").arg(column),
                             {sample(column, QStringLiteral("stored")), key});
    clickRow(list("lbMachineList"), rowOf(key));

    QCOMPARE(text("txtID_Machine"), key);
    for (const auto& [field, column] : recordFields)
        QCOMPARE(text(field), sample(column, QStringLiteral("stored")));
    QCOMPARE(text("edfLocation"), QStringLiteral("Lab 2"));
    QCOMPARE(text("edfFunction"), QStringLiteral("Kiosk"));
    auto& location = control<PopupMenu>(window(), "popLocation");
    QCOMPARE(location.rowCount(), 1);
    QCOMPARE(location.selectedText(), QStringLiteral("Lab 2"));
    QCOMPARE(control<PopupMenu>(window(), "popFunction").selectedText(), QStringLiteral("Kiosk"));
    QCOMPARE(firstCells(list("lbMachineUsers")).size(), 2);
    QCOMPARE(list("lbMachineUsers").cell(0, 1), QStringLiteral("Lee"));
    QCOMPARE(list("lbMachineUsers").cell(1, 2), QStringLiteral("Bob"));
    QCOMPARE(list("lbSoftware").rowCount(), 3);
    QCOMPARE(list("lbSoftware").cell(2, 1), QStringLiteral("Paint"));
    // Browsing: the record is read-only.
    QVERIFY(!control(window(), "edfMachineName").isEnabled());
}

// Select reads the machine, its software and its people (in the order of their links, however many)
// in three round trips on a server; Edit reads nothing again. What someone else changed meanwhile in a
// field the user leaves alone stays, as the save writes only what the user typed.
void TestMachines::editTakesTheMachineAsSelectedAndTheSaveKeepsOthersChanges()
{
    const QString key = addMachine(*m_file, {{"MachineName", "m1"}, {"Model", "selected"}});
    QStringList people;
    for (int i = 0; i < 30; ++i)
        people.append(addPerson(*m_file, {{"FirstName", QStringLiteral("F%1").arg(i)}}));
    QStringList linked;
    for (int i = 0; i < 30; ++i) {
        linked.append(people.at((i * 7) % 30));
        m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", key}, {"ID_People", linked.constLast()}});
    }
    const QString product = addSoftware(*m_file, {{"Product", "Office"}});
    m_file->addRow(QStringLiteral("MachineSoftware"),
                   {{"ID_Machine", key}, {"ID_Software", product}, {"SoftwareProduct", "Office"}});
    ListBox& machines = list("lbMachineList");
    Database& db = app().QuorvaneDB();

    qint64 before = db.serverRoundTrips();
    clickRow(machines, rowOf(key));
    QCOMPARE(db.serverRoundTrips() - before, onServer() ? 3 : 0);
    QCOMPARE(firstCells(list("lbMachineUsers")), linked);
    QCOMPARE(list("lbSoftware").rowCount(), 1);

    m_file->exec(QStringLiteral("UPDATE Machines SET Model = 'theirs'"));
    before = db.serverRoundTrips();
    click(window(), "pshEditMachine");
    QCOMPARE(db.serverRoundTrips() - before, 0);
    QVERIFY(control(window(), "edfModel").isEnabled());
    QCOMPARE(text("edfModel"), QStringLiteral("selected"));
    QCOMPARE(firstCells(list("lbMachineUsers")), linked);
    QCOMPARE(list("lbSoftware").rowCount(), 1);

    typeInto(window(), "edfMachineName", QStringLiteral("typed"));
    click(window(), "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(m_file->value(QStringLiteral("SELECT MachineName || '/' || Model FROM Machines")),
             QStringLiteral("typed/theirs"));
}

void TestMachines::newMachineWithEveryField()
{
    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Office \u00e9"}});
    m_file->addRow(QStringLiteral("MachineFunctions"), {{"Function", "Server"}});
    click(window(), "pshNewMachine");
    for (const auto& [field, column] : recordFields)
        typeInto(window(), field, sample(column, QStringLiteral("new")));
    auto& location = control<PopupMenu>(window(), "popLocation");
    hover(location);
    pick(location, 1);
    auto& function = control<PopupMenu>(window(), "popFunction");
    hover(function);
    pick(function, 0);
    click(window(), "pshSave");

    QCOMPARE(dialogs().shown(), QStringList{"New Record Added"});
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 1);
    for (const auto& [field, column] : recordFields)
        QCOMPARE(m_file->value(QStringLiteral("SELECT %1 FROM Machines").arg(column)),
                 sample(column, QStringLiteral("new")));
    QCOMPARE(m_file->value(QStringLiteral("SELECT Location || '|' || Function FROM Machines")),
             QStringLiteral("Office \u00e9|Server"));
    QCOMPARE(list("lbMachineList").rowCount(), 1);
    QCOMPARE(text("edfMachineName"), QString()); // back to browsing, with an empty record
    QVERIFY(control(window(), "pshNewMachine").isEnabled());
}

void TestMachines::editingChangesOnlyThatMachine()
{
    const QString other = addMachine(*m_file, {{"MachineName", "other"}, {"Notes", "untouched"}});
    const QString key = addMachine(*m_file, {{"MachineName", "m1"}, {"Location", "Lab"}});
    clickRow(list("lbMachineList"), rowOf(key));
    click(window(), "pshEditMachine");
    for (const auto& [field, column] : recordFields)
        typeInto(window(), field, sample(column, QStringLiteral("edited")));
    click(window(), "pshSave");

    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    for (const auto& [field, column] : recordFields)
        QCOMPARE(m_file->value(QStringLiteral("SELECT %1 FROM Machines WHERE ID_Machine = ?").arg(column), {key}),
                 sample(column, QStringLiteral("edited")));
    QCOMPARE(m_file->value(QStringLiteral("SELECT Location FROM Machines WHERE ID_Machine = ?"), {key}),
             QStringLiteral("Lab"));
    QCOMPARE(m_file->value(QStringLiteral("SELECT MachineName || Notes FROM Machines WHERE ID_Machine = ?"), {other}),
             QStringLiteral("otheruntouched"));
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 2);
}

void TestMachines::aFailedSaveKeepsTheWindowAndWhatWasTyped_data()
{
    QTest::addColumn<bool>("editing");
    QTest::newRow("new machine") << false;
    QTest::newRow("edited machine") << true;
}

void TestMachines::aFailedSaveKeepsTheWindowAndWhatWasTyped()
{
    QFETCH(bool, editing);
    const QString key = addMachine(*m_file, {{"MachineName", "m1"}});
    m_file->exec(QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON Machines BEGIN SELECT RAISE(ABORT, "
                                "'the disk is full'); END"));
    m_file->exec(QStringLiteral("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON Machines BEGIN SELECT RAISE(ABORT, "
                                "'the disk is full'); END"));
    if (editing) {
        clickRow(list("lbMachineList"), 0);
        click(window(), "pshEditMachine");
    } else {
        click(window(), "pshNewMachine");
    }
    typeInto(window(), "edfMachineName", QStringLiteral("typed name"));
    typeInto(window(), "txtAdminNotes", QStringLiteral("typed notes"));
    click(window(), "pshSave");

    QCOMPARE(dialogs().shown(), QStringList{"Database Error: 19\n\nthe disk is full"});
    QCOMPARE(text("edfMachineName"), QStringLiteral("typed name"));
    QCOMPARE(text("txtAdminNotes"), QStringLiteral("typed notes"));
    QCOMPARE(text("txtID_Machine"), editing ? key : QString());
    QVERIFY(control(window(), "pshSave").isEnabled());
    QVERIFY(!control(window(), "lbMachineList").isEnabled());
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName FROM Machines")), QStringList{"m1"});

    // Once the cause is gone, saving again writes what was typed.
    m_file->exec(QStringLiteral("DROP TRIGGER refuseInsert"));
    m_file->exec(QStringLiteral("DROP TRIGGER refuseUpdate"));
    dialogs().clearShown();
    click(window(), "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{editing ? "Record Updated" : "New Record Added"});
    QVERIFY(m_file->column(QStringLiteral("SELECT MachineName FROM Machines")).contains("typed name"));
}

void TestMachines::savingAMachineDeletedMeanwhileWritesNothing()
{
    addMachine(*m_file, {{"MachineName", "m1"}});
    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    typeInto(window(), "edfMachineName", QStringLiteral("typed"));
    m_file->exec(QStringLiteral("DELETE FROM Machines"));
    click(window(), "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"This machine is no longer in the database."});
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 0);
    QCOMPARE(text("edfMachineName"), QStringLiteral("typed"));
    QVERIFY(control(window(), "pshSave").isEnabled());
}

void TestMachines::clearFieldsWhileEditingThenSaveInserts()
{
    const QString key = addMachine(*m_file, {{"MachineName", "m1"}, {"Model", "kept"}});
    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    click(window(), "pshClear");
    QCOMPARE(text("txtID_Machine"), QString());
    QCOMPARE(control<PopupMenu>(window(), "popLocation").rowCount(), 0);
    typeInto(window(), "edfMachineName", QStringLiteral("m2"));
    click(window(), "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"New Record Added"});
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName || '/' || Model FROM Machines ORDER BY ID_Machine")),
             (QStringList{"m1/kept", "m2/"}));
}

void TestMachines::saveKeepsTheLinkListsAndCancelEmptiesThem()
{
    machineWithLinks();
    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    click(window(), "pshSave");
    QCOMPARE(list("lbMachineUsers").rowCount(), 2);
    QCOMPARE(list("lbSoftware").rowCount(), 3);
    QVERIFY(!list("lbSoftware").isEnabled());

    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    click(window(), "pshCancel");
    QCOMPARE(list("lbMachineUsers").rowCount(), 0);
    QCOMPARE(list("lbSoftware").rowCount(), 0);
    QCOMPARE(text("edfMachineName"), QString());
}

void TestMachines::theStoredLocationIsKeptUnlessTheUserPicksAnother_data()
{
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<int>("picked"); // -1: no pick
    QTest::addColumn<QString>("stored");
    QTest::newRow("the pointer passed, the list holds it") << QStringList{"Office", "Lab"} << -1 << "Lab";
    QTest::newRow("the pointer passed, the list lacks it") << QStringList{"Office", "Attic"} << -1 << "Lab";
    QTest::newRow("the user picked another") << QStringList{"Office", "Lab"} << 0 << "Office";
}

void TestMachines::theStoredLocationIsKeptUnlessTheUserPicksAnother()
{
    QFETCH(QStringList, lookups);
    QFETCH(int, picked);
    QFETCH(QString, stored);
    for (const QString& location : lookups)
        m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", location}});
    addMachine(*m_file, {{"MachineName", "m1"}, {"Location", "Lab"}, {"Function", "Kiosk"}});
    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    auto& location = control<PopupMenu>(window(), "popLocation");
    hover(location);
    hover(control(window(), "popFunction"));
    QCOMPARE(location.rowCount(), lookups.size());
    if (picked >= 0)
        pick(location, picked);
    else
        QCOMPARE(location.selectedIndex(), static_cast<int>(lookups.indexOf("Lab")));
    click(window(), "pshSave");
    QCOMPARE(m_file->value(QStringLiteral("SELECT Location || '|' || Function FROM Machines")),
             stored + QStringLiteral("|Kiosk"));
}

void TestMachines::lookupPopupsRefillWhenThePointerEnters()
{
    for (const char* location : {"Lab", "Office", "Lab"})
        m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", location}});
    click(window(), "pshNewMachine");
    auto& popup = control<PopupMenu>(window(), "popLocation");
    hover(popup);
    QStringList entries;
    for (int i = 0; i < popup.rowCount(); ++i)
        entries.append(popup.itemText(i));
    QCOMPARE(entries, (QStringList{"Lab", "Office", "Lab"}));
    QCOMPARE(popup.selectedIndex(), -1);
    QCOMPARE(text("edfLocation"), QString()); // a refill copies nothing
    pick(popup, 1);
    QCOMPARE(text("edfLocation"), QStringLiteral("Office"));

    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Attic"}});
    hover(popup); // every entry of the pointer re-reads the list, and keeps the pick
    QCOMPARE(popup.rowCount(), 4);
    QCOMPARE(popup.selectedText(), QStringLiteral("Office"));
    QCOMPARE(text("edfLocation"), QStringLiteral("Office"));
    click(window(), "pshClear");
    QCOMPARE(popup.rowCount(), 0);
    QCOMPARE(text("edfLocation"), QString());
}

void TestMachines::networkPopupFillsTheAddressesOfTheChosenInterface()
{
    ScriptedNetworkInterfaces interfaces(
        {{"127.0.0.1", "255.0.0.0", "00:00:00:00:00:00"}, {"192.168.1.20", "255.255.255.0", "AA:BB:CC:DD:EE:FF"}});
    click(window(), "pshNewMachine");
    typeInto(window(), "edfIPAddress", QStringLiteral("typed"));
    auto& popup = control<PopupMenu>(window(), "popNetworkInterface");
    hover(popup);
    hover(popup);
    QCOMPARE(popup.rowCount(), 2);
    QCOMPARE(popup.itemText(1), QStringLiteral("1"));
    pick(popup, 1);
    QCOMPARE(text("edfIPAddress"), QStringLiteral("192.168.1.20"));
    QCOMPARE(text("edfSubnetMask"), QStringLiteral("255.255.255.0"));
    QCOMPARE(text("edfMACAddress"), QStringLiteral("AA:BB:CC:DD:EE:FF"));
    click(window(), "pshClear");
    QCOMPARE(popup.rowCount(), 0);
    hover(popup);
    QCOMPARE(popup.rowCount(), 2);
}

void TestMachines::showPasswordsUnmasksTheThreePasswords()
{
    addMachine(*m_file, {{"MachineName", "m1"}, {"AdminPassword", "secret"}});
    addMachine(*m_file, {{"MachineName", "m2"}});
    const char* passwords[] = {"txtAdminPassword", "txtBUAdminPassword", "txtOtherAdminPassword"};
    const auto echo = [&](QLineEdit::EchoMode mode) {
        for (const char* name : passwords) {
            if (control<QLineEdit>(window(), name).echoMode() != mode)
                return false;
        }
        return true;
    };
    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    control<QTabWidget>(window(), "tabMachineDetail").setCurrentIndex(1);
    QVERIFY(echo(QLineEdit::Password));
    click(window(), "chkShowPasswords");
    QVERIFY(echo(QLineEdit::Normal));
    click(window(), "pshSave");
    clickRow(list("lbMachineList"), 1);
    QVERIFY(echo(QLineEdit::Normal)); // the choice lasts until the box is clicked again
    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    click(window(), "chkShowPasswords");
    QVERIFY(echo(QLineEdit::Password));
}

void TestMachines::deleteRemovesLinksAndGivesSeatsBack()
{
    const QString key = machineWithLinks();
    const QString other = addMachine(*m_file, {{"MachineName", "m2"}});
    m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", other}, {"ID_People", "1"}});
    m_file->addRow(QStringLiteral("MachineSoftware"),
                   {{"ID_Machine", other}, {"ID_Software", "1"}, {"SoftwareProduct", "Office"}});
    clickRow(list("lbMachineList"), rowOf(key));
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window(), "pshDeleteMachine");

    QCOMPARE(dialogs().shown(), QStringList{"Are you sure you want to delete the selected machine?"});
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Machine FROM Machines")), QStringList{other});
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Machine FROM MachinePeople")), QStringList{other});
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Machine FROM MachineSoftware")), QStringList{other});
    // Office had two installations on the machine, Paint one.
    QCOMPARE(m_file->column(QStringLiteral("SELECT SeatsAvailable FROM Software ORDER BY ID_Software")),
             (QStringList{"4", "1"}));
    QCOMPARE(m_file->count(QStringLiteral("People")), 2);
    QCOMPARE(firstCells(list("lbMachineList")), QStringList{other});
}

void TestMachines::declinedDeleteChangesNothing()
{
    machineWithLinks();
    clickRow(list("lbMachineList"), 0);
    dialogs().answerNextWith(QStringLiteral("Cancel"));
    click(window(), "pshDeleteMachine");
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 1);
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 2);
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 3);
    QCOMPARE(m_file->column(QStringLiteral("SELECT SeatsAvailable FROM Software")), (QStringList{"2", "0"}));
}

void TestMachines::aFailedDeleteChangesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("the machine row") << "BEFORE DELETE ON Machines";
    QTest::newRow("an installation") << "BEFORE DELETE ON MachineSoftware";
    QTest::newRow("a seat") << "BEFORE UPDATE ON Software";
}

void TestMachines::aFailedDeleteChangesNothing()
{
    QFETCH(QString, trigger);
    machineWithLinks();
    m_file->exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(trigger));
    // The error is shown once what was begun is rolled back: no other copy waits while it is read.
    bool openWhileShown = false;
    dialogs().whileShowing([&openWhileShown](const QString&) { openWhileShown |= app().QuorvaneDB().inTransaction(); });
    clickRow(list("lbMachineList"), 0);
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window(), "pshDeleteMachine");
    QCOMPARE(dialogs().shown(),
             (QStringList{"Are you sure you want to delete the selected machine?", "Database Error: 19\n\nrefused"}));
    dialogs().whileShowing({});
    QVERIFY(!openWhileShown);
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 1);
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 2);
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 3);
    QCOMPARE(m_file->column(QStringLiteral("SELECT SeatsAvailable FROM Software")), (QStringList{"2", "0"}));
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

void TestMachines::buttonsWithNoRowSelected_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("Edit Machine") << "pshEditMachine"
                                  << "Please select a machine to edit.";
    QTest::newRow("Delete Machine") << "pshDeleteMachine"
                                    << "No row selected";
}

void TestMachines::buttonsWithNoRowSelected()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    addMachine(*m_file, {{"MachineName", "m1"}});
    click(window(), qPrintable(button));
    QCOMPARE(dialogs().shown(), QStringList{message});
    QVERIFY(dialogs().messageDialogs().isEmpty());
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 1);
    QVERIFY(control(window(), "lbMachineList").isEnabled());
}

void TestMachines::controlPanelOpensTheWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Machines") << "bevMachines";
    QTest::newRow("Open All") << "bvlOpenAll";
}

void TestMachines::controlPanelOpensTheWindow()
{
    if (onServer())
        QSKIP("the file chooser picks files");
    QFETCH(QString, button);
    addMachine(*m_file, {{"MachineName", "m1"}});
    m_dialogs.reset();
    DialogScript chooser;
    chooser->chooseNextOpenFile(m_file->path());
    click(winControlPanel(), "bvlDBchooser");
    click(winControlPanel(), qPrintable(button));
    ui::winMachines* machines = liveWindow<ui::winMachines>();
    QVERIFY(machines && machines->isVisible());
    QCOMPARE(machines->machineList().rowCount(), 1);
    click(winControlPanel(), qPrintable(button)); // a second press brings the same window forward
    QCOMPARE(liveWindow<ui::winMachines>(), machines);
    QVERIFY(chooser->shown().isEmpty());
    if (button == QLatin1String("bvlOpenAll")) {
        QVERIFY(liveWindow<ui::winSoftware>() && liveWindow<ui::winSoftware>()->isVisible());
        QVERIFY(liveWindow<ui::winPeople>() && liveWindow<ui::winPeople>()->isVisible());
        // Machines comes last, so it ends in front.
        QTRY_COMPARE(QApplication::activeWindow(), machines);
    }
}

QUORVANE_TEST_MAIN(TestMachines)
#include "tst_machines.moc"
