/*
 * Drives the Machines window with Qt Test, one slot per behaviour: its states, loading and saving
 * machine records, deleting a machine with its user and software links and the seats they hold,
 * the location, function and network popups, password masking and copying (the People window's
 * copy buttons too), opening from the control panel and filling from this computer. init gives
 * every slot a fresh temporary database that the app uses, plus a dialog script, and cleanup
 * closes all windows before releasing both, so slots share no rows, windows or recorded messages.
 * Each slot adds rows through the fixture helpers and opens a window. It then works the window by
 * object name with clicks, typing, hovering and picks, and compares widgets, the messages the
 * script recorded and the rows in the database. Slots ending in _data list the cases that Qt Test
 * feeds, row by row, to the slot of the same name.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/ScriptedNetworkInterfaces.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "inventory/History.h"
#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"
#include "toolkit/SecretClipboard.h"
#include "toolkit/TextField.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winMachines/FillFromComputer.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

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
    // Puts the tag before the column name, so ("RAM", "new") begins "new RAM" and differs from
    // both ("RAM", "stored") and ("HD", "new"). A field that lands in the wrong column, or a value
    // pasted into SQL text instead of bound, then shows up as a mismatch.
    return QStringLiteral("%1 %2 O'Brien \"x\" \u00e9\u4e2d").arg(tag, QLatin1String(column));
}

} // namespace

// The Machines window: its states, the machine records, deleting with links and seats, and the
// choosers.
class TestMachines : public QObject
{
    Q_OBJECT

private slots:
    // Each slot gets its own temporary database, made the one the app uses, and a fresh dialog
    // script, so nothing one slot adds or answers is seen by the next.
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
    void copyButtonsFollowTheirPasswords_data();
    void copyButtonsFollowTheirPasswords();
    void aCopiedPasswordLeavesTheClipboard_data();
    void aCopiedPasswordLeavesTheClipboard();
    void deleteRemovesLinksAndGivesSeatsBack();
    void declinedDeleteChangesNothing();
    void aFailedDeleteChangesNothing_data();
    void aFailedDeleteChangesNothing();
    void buttonsWithNoRowSelected_data();
    void buttonsWithNoRowSelected();
    void controlPanelOpensTheWindow_data();
    void controlPanelOpensTheWindow();
    void fillFromThisComputerFillsTheTickedFields();
    void fillFromTheListEditsTheMachineAndCancelLeavesIt();

private:
    // Every helper finds widgets by object name inside the window winMachines() returns;
    // statesOfTheWindow calls it alone, after adding its row and before the case's steps run.
    ui::winMachines& window() { return winMachines(); }
    ListBox& list(const char* name) { return control<ListBox>(window(), name); }
    QString text(const char* name);
    int rowOf(const QString& key);
    // The script owns the ScriptedDialogs that records each message shown and answers them; it
    // exists only between init and cleanup, and controlPanelOpensTheWindow drops it early.
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    QString machineWithLinks();
    // The fill's dialog, open over the window.
    QDialog& fillDialog();

    // Replaced in init and released last in cleanup, after every window is closed and the dialog
    // script is gone.
    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
};

void TestMachines::init()
{
    // The file is handed to the app here, before any slot adds rows or opens a window.
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestMachines::cleanup()
{
    // The computer reader is set back to an empty function so the scripted scan of the fill tests
    // does not reach later slots; windows then close before the dialog script and the file are
    // released.
    ui::ComputerReader::set({});
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

QString TestMachines::text(const char* name)
{
    // Reads a widget's text whatever its kind: a line edit's text, a text edit's plain text, and
    // otherwise a label's text, so one call compares editable fields and read-only captions alike.
    QWidget& widget = control(window(), name);
    if (auto* line = qobject_cast<QLineEdit*>(&widget))
        return line->text();
    if (auto* area = qobject_cast<QTextEdit*>(&widget))
        return area->toPlainText();
    return control<QLabel>(window(), name).text();
}

int TestMachines::rowOf(const QString& key)
{
    // Finds a machine's row by its key in the list's first column; indexOf gives -1 when the key
    // is not listed, and the cast narrows qsizetype to the int that clickRow takes.
    return static_cast<int>(firstCells(list("lbMachineList")).indexOf(key));
}

// Machine "m1" with two users and three installations (Office twice, Paint once).
QString TestMachines::machineWithLinks()
{
    // Each add helper returns the new row's key as text, which the link rows below store.
    const QString machine = addMachine(*m_file, {{"MachineName", "m1"}});
    const QString ann = addPerson(*m_file, {{"FirstName", "Ann"}, {"LastName", "Lee"}});
    const QString bob = addPerson(*m_file, {{"FirstName", "Bob"}, {"LastName", "Ray"}});
    // Office starts with 2 of 5 seats free and Paint with 0 of 1, so the delete tests can see each
    // installation give one seat back: Office to 4, Paint to 1.
    const QString office = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "5"}, {"SeatsAvailable", "2"}});
    const QString paint = addSoftware(*m_file, {{"Product", "Paint"}, {"Seats", "1"}, {"SeatsAvailable", "0"}});
    for (const QString& person : {ann, bob})
        m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    // Office is linked twice, so a delete has to count installations rather than products, and the
    // software list shows three rows.
    for (const auto& [product, name] : {std::pair{office, "Office"}, {office, "Office"}, {paint, "Paint"}})
        m_file->addRow(QStringLiteral("MachineSoftware"),
                       {{"ID_Machine", machine}, {"ID_Software", product}, {"SoftwareProduct", name}});
    return machine;
}

void TestMachines::opensBrowsingInItsPlace()
{
    // Fills every column the list shows, so the Processor check on column 6 proves the last column
    // is read.
    addMachine(*m_file, {{"MachineName", "alpha"},
                         {"Model", "Mini"},
                         {"OSVersion", "14"},
                         {"RAM", "8"},
                         {"HD", "512"},
                         {"Processor", "M2"}});
    ui::winMachines& win = window();
    QCOMPARE(win.windowTitle(), QStringLiteral("Machines"));
    // The window opens at a fixed size and place, with no maximize button.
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
    // Controls kept in the form that must not be visible; each name doubles as the failure
    // message.
    for (const char* hidden :
         {"pshBrowseMachine", "pshGetNetwork", "pshDeleteUser", "bvlQuit", "bvlSaveUserAdded", "bvlCancelUserAdded",
          "bvlSaveSoftwareAdded", "bvlCancelSoftwareAdded", "chkEnableDeleteUser", "chkAllowNewUser",
          "chkAllowNewSoftware", "txtLocation", "txtFunction", "edfLocation", "edfFunction"})
        QVERIFY2(!control(win, hidden).isVisible(), hidden);
    // Passwords start masked before any row is chosen.
    QVERIFY(control<QLineEdit>(win, "txtAdminPassword").echoMode() == QLineEdit::Password);
    // Opening the window shows no message of any kind.
    QVERIFY(dialogs().shown().isEmpty());
}

void TestMachines::statesOfTheWindow_data()
{
    // What each state shows: the machine list group, the record group, the link group, Show
    // Passwords, the red warnings (shown), Save, Cancel, Close and the Admin Logins labels.
    QTest::addColumn<std::function<void(TestMachines&)>>("reach");
    QTest::addColumn<QList<bool>>("expected");
    using Reach = std::function<void(TestMachines&)>;
    // Steps are functions of the test object, so each row can click by name in the window the slot
    // opens; select takes the first row and edit builds on it.
    const auto select = [](TestMachines& t) { clickRow(t.list("lbMachineList"), 0); };
    const auto edit = [select](TestMachines& t) {
        select(t);
        click(t.window(), "pshEditMachine");
    };
    //                                                              list   record link   show   warn   save   cancel close  admin
    QTest::newRow("just opened") << Reach([](TestMachines&) {})
                                 << QList<bool>{true, false, false, false, false, false, true, true, true};
    // Cancel is on when the window opens; pressing it then turns Cancel and the Admin Logins
    // labels off, the same state that entering a new machine and cancelling reaches.
    QTest::newRow("Cancel right after opening")
        << Reach([](TestMachines& t) { click(t.window(), "pshCancel"); })
        << QList<bool>{true, false, false, false, false, false, false, true, false};
    QTest::newRow("browsing a selected machine")
        << Reach(select) << QList<bool>{true, false, false, false, false, false, true, true, true};
    // Editing locks the list, opens the record and its link lists and offers Show Passwords; Close
    // stays off until the edit ends.
    QTest::newRow("editing a machine") << Reach(edit)
                                       << QList<bool>{false, true, true, true, false, true, true, false, false};
    // A new machine has no key yet, so its link lists stay off and the red warnings show instead,
    // the only case here where they do.
    QTest::newRow("entering a new machine") << Reach([](TestMachines& t) { click(t.window(), "pshNewMachine"); })
                                            << QList<bool>{false, true, false, false, true, true, true, false, false};
    // Clear Fields keeps the editing state, link group included;
    // clearFieldsWhileEditingThenSaveInserts shows that the save that follows inserts.
    QTest::newRow("editing, then Clear Fields") << Reach([edit](TestMachines& t) {
        edit(t);
        click(t.window(), "pshClear");
    }) << QList<bool>{false, true, true, true, false, true, true, false, false};
    // A successful save goes back to browsing, but with Cancel and the admin labels off, as after
    // a cancel.
    QTest::newRow("editing, then Save") << Reach([edit](TestMachines& t) {
        edit(t);
        click(t.window(), "pshSave");
    }) << QList<bool>{true, false, false, false, false, false, false, true, false};
    QTest::newRow("entering, then Cancel") << Reach([](TestMachines& t) {
        click(t.window(), "pshNewMachine");
        click(t.window(), "pshCancel");
    }) << QList<bool>{true, false, false, false, false, false, false, true, false};
}

// Opens the window on one machine, runs the case's steps, then checks each group of controls
// against the row's flag for it.
void TestMachines::statesOfTheWindow()
{
    QFETCH(std::function<void(TestMachines&)>, reach);
    QFETCH(QList<bool>, expected);
    addMachine(*m_file, {{"MachineName", "m1"}});
    window();
    reach(*this);

    // Returns "name is on" or "name is off" for the first control whose enabled state differs from
    // the flag, or empty when all match. With checkVisible it reads isHidden, which only reports
    // explicit hiding, so the answer does not depend on whether the window is on screen.
    const auto all = [this](std::initializer_list<const char*> names, bool enabled, bool checkVisible = false) {
        for (const char* name : names) {
            QWidget& widget = control(window(), name);
            const bool actual = checkVisible ? !widget.isHidden() : widget.isEnabled();
            if (actual != enabled)
                return QStringLiteral("%1 is %2").arg(QLatin1String(name), actual ? "on" : "off");
        }
        return QString();
    };
    // Each group adds one entry that is empty when it matches, so the joined text is empty exactly
    // when every group matches; otherwise the failure names one control per wrong group.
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
    // A second machine makes the chosen row depend on rowOf rather than on position 0.
    addMachine(*m_file, {{"MachineName", "other"}});
    const QString key = machineWithLinks();
    // Location and Function are set on their own because recordFields holds only text fields; the
    // loop then binds each sample as a parameter, so its quotes reach the row unchanged.
    m_file->exec(QStringLiteral("UPDATE Machines SET Location = 'Lab 2', Function = 'Kiosk' WHERE MachineName = "
                                "'m1'"));
    for (const auto& [field, column] : recordFields)
        m_file->db().execute(QStringLiteral("UPDATE Machines SET %1 = ? WHERE ID_Machine = ?").arg(column),
                             {sample(column, QStringLiteral("stored")), key});
    clickRow(list("lbMachineList"), rowOf(key));

    // The key shows in txtID_Machine and every text field shows its stored sample exactly, quotes
    // and non-ASCII text included.
    QCOMPARE(text("txtID_Machine"), key);
    for (const auto& [field, column] : recordFields)
        QCOMPARE(text(field), sample(column, QStringLiteral("stored")));
    QCOMPARE(text("edfLocation"), QStringLiteral("Lab 2"));
    QCOMPARE(text("edfFunction"), QStringLiteral("Kiosk"));
    // MachineLocations is empty in this slot, so the single popup row is the stored value itself.
    auto& location = control<PopupMenu>(window(), "popLocation");
    QCOMPARE(location.rowCount(), 1);
    QCOMPARE(location.selectedText(), QStringLiteral("Lab 2"));
    QCOMPARE(control<PopupMenu>(window(), "popFunction").selectedText(), QStringLiteral("Kiosk"));
    // Both users and all three installations load, Office's two links as two rows; the users list
    // shows the last name in column 1 and the first name in column 2.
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
    // 'selected' is the Model the form must still show after another writer changes the row.
    const QString key = addMachine(*m_file, {{"MachineName", "m1"}, {"Model", "selected"}});
    QStringList people;
    for (int i = 0; i < 30; ++i)
        people.append(addPerson(*m_file, {{"FirstName", QStringLiteral("F%1").arg(i)}}));
    QStringList linked;
    // Links the 30 people in the order 0, 7, 14, 21, 28, 5, 12 and so on. Because 7 and 30 share
    // no factor, each person is linked exactly once, and the users list must keep this link order
    // rather than the order of the people's keys.
    for (int i = 0; i < 30; ++i) {
        linked.append(people.at((i * 7) % 30));
        m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", key}, {"ID_People", linked.constLast()}});
    }
    const QString product = addSoftware(*m_file, {{"Product", "Office"}});
    m_file->addRow(QStringLiteral("MachineSoftware"),
                   {{"ID_Machine", key}, {"ID_Software", product}, {"SoftwareProduct", "Office"}});
    ListBox& machines = list("lbMachineList");
    Database& db = app().QuorvaneDB();

    // Counts requests to the server; on a local file it stays at zero, hence the onServer() choice
    // in each comparison.
    qint64 before = db.serverRoundTrips();
    clickRow(machines, rowOf(key));
    // Selecting reads machine, software and people in three requests, even with 30 people linked.
    QCOMPARE(db.serverRoundTrips() - before, onServer() ? 3 : 0);
    QCOMPARE(firstCells(list("lbMachineUsers")), linked);
    QCOMPARE(list("lbSoftware").rowCount(), 1);

    // Another writer changes Model after the selection, on every machine.
    m_file->exec(QStringLiteral("UPDATE Machines SET Model = 'theirs'"));
    before = db.serverRoundTrips();
    click(window(), "pshEditMachine");
    // Edit only asks whether the machine is still there.
    QCOMPARE(db.serverRoundTrips() - before, onServer() ? 1 : 0);
    QVERIFY(control(window(), "edfModel").isEnabled());
    // Edit keeps what was selected instead of rereading it, so the form still shows 'selected' and
    // the same link lists.
    QCOMPARE(text("edfModel"), QStringLiteral("selected"));
    QCOMPARE(firstCells(list("lbMachineUsers")), linked);
    QCOMPARE(list("lbSoftware").rowCount(), 1);

    // Only MachineName is typed, so the save writes that field alone and the row ends as
    // "typed/theirs", keeping the other writer's Model.
    typeInto(window(), "edfMachineName", QStringLiteral("typed"));
    click(window(), "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(m_file->value(QStringLiteral("SELECT MachineName || '/' || Model FROM Machines")),
             QStringLiteral("typed/theirs"));
}

void TestMachines::newMachineWithEveryField()
{
    // Two locations and one function fill the lookup tables that the popups read when the pointer
    // enters them.
    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Office \u00e9"}});
    m_file->addRow(QStringLiteral("MachineFunctions"), {{"Function", "Server"}});
    click(window(), "pshNewMachine");
    for (const auto& [field, column] : recordFields)
        typeInto(window(), field, sample(column, QStringLiteral("new")));
    auto& location = control<PopupMenu>(window(), "popLocation");
    // The popups are empty until hovered; hovering loads the lookup rows, then the second location
    // and the only function are picked.
    hover(location);
    pick(location, 1);
    auto& function = control<PopupMenu>(window(), "popFunction");
    hover(function);
    pick(function, 0);
    click(window(), "pshSave");

    // An insert shows "New Record Added" and stores every field exactly as typed, with the picked
    // location and function.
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
    // A second machine, with Notes of its own, must come through untouched, and m1's Location,
    // which no field edits, must stay 'Lab'.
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
    // Location keeps its stored value because the popup was neither hovered nor picked.
    QCOMPARE(m_file->value(QStringLiteral("SELECT Location FROM Machines WHERE ID_Machine = ?"), {key}),
             QStringLiteral("Lab"));
    QCOMPARE(m_file->value(QStringLiteral("SELECT MachineName || Notes FROM Machines WHERE ID_Machine = ?"), {other}),
             QStringLiteral("otheruntouched"));
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 2);
}

void TestMachines::aFailedSaveKeepsTheWindowAndWhatWasTyped_data()
{
    // false makes a new machine, true edits the existing m1; in both cases the save runs into a
    // trigger that aborts.
    QTest::addColumn<bool>("editing");
    QTest::newRow("new machine") << false;
    QTest::newRow("edited machine") << true;
}

void TestMachines::aFailedSaveKeepsTheWindowAndWhatWasTyped()
{
    QFETCH(bool, editing);
    const QString key = addMachine(*m_file, {{"MachineName", "m1"}});
    // Triggers refuse every insert and update on Machines, so whichever statement the save runs
    // fails with the trigger's message.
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

    // The error shows as its code and message, and the window stays in editing: the typed text
    // stays, Save stays on, the list stays locked, and an edit keeps its key so the retry updates
    // m1 instead of inserting.
    QCOMPARE(dialogs().shown(), QStringList{"Database Error: 19\n\nthe disk is full"});
    QCOMPARE(text("edfMachineName"), QStringLiteral("typed name"));
    QCOMPARE(text("txtAdminNotes"), QStringLiteral("typed notes"));
    QCOMPARE(text("txtID_Machine"), editing ? key : QString());
    QVERIFY(control(window(), "pshSave").isEnabled());
    QVERIFY(!control(window(), "lbMachineList").isEnabled());
    // The failed save left only m1 in the table, with its name unchanged.
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName FROM Machines")), QStringList{"m1"});

    // Once the cause is gone, saving again writes what was typed.
    m_file->exec(QStringLiteral("DROP TRIGGER refuseInsert"));
    m_file->exec(QStringLiteral("DROP TRIGGER refuseUpdate"));
    // Clears the record of shown messages so the retry's message is checked alone.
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
    // The row vanishes between Edit and Save, behind the window's back.
    m_file->exec(QStringLiteral("DELETE FROM Machines"));
    click(window(), "pshSave");
    // The save finds the row gone and says so instead of inserting it again; a count of 0 shows
    // nothing was written, and the form keeps the typed name with Save on.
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
    // Clearing while editing empties the key and the location popup, so the record no longer
    // points at m1.
    click(window(), "pshClear");
    QCOMPARE(text("txtID_Machine"), QString());
    QCOMPARE(control<PopupMenu>(window(), "popLocation").rowCount(), 0);
    typeInto(window(), "edfMachineName", QStringLiteral("m2"));
    click(window(), "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"New Record Added"});
    // m1 is untouched and m2 is a new row; its "m2/" shows Model stored as empty text rather than
    // NULL, since in SQLite || with NULL gives NULL.
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName || '/' || Model FROM Machines ORDER BY ID_Machine")),
             (QStringList{"m1/kept", "m2/"}));
}

void TestMachines::saveKeepsTheLinkListsAndCancelEmptiesThem()
{
    machineWithLinks();
    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    // Saving an edit leaves the two users and three installations listed but disabled, as when
    // browsing.
    click(window(), "pshSave");
    QCOMPARE(list("lbMachineUsers").rowCount(), 2);
    QCOMPARE(list("lbSoftware").rowCount(), 3);
    QVERIFY(!list("lbSoftware").isEnabled());

    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    // Cancel instead empties both link lists and the record.
    click(window(), "pshCancel");
    QCOMPARE(list("lbMachineUsers").rowCount(), 0);
    QCOMPARE(list("lbSoftware").rowCount(), 0);
    QCOMPARE(text("edfMachineName"), QString());
}

void TestMachines::theStoredLocationIsKeptUnlessTheUserPicksAnother_data()
{
    // The rows put into MachineLocations, the entry to pick (or -1 for none) and the Location the
    // save must store.
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<int>("picked"); // -1: no pick
    QTest::addColumn<QString>("stored");
    QTest::newRow("the pointer passed, the list holds it") << QStringList{"Office", "Lab"} << -1 << "Lab";
    // 'Lab' is not among these entries, so selectedIndex must be indexOf's -1, and 'Lab' is still
    // stored after the save.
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
    // Hovering refills both popups; MachineFunctions has no rows, so the function list stays empty
    // and Kiosk must still be saved.
    hover(location);
    hover(control(window(), "popFunction"));
    QCOMPARE(location.rowCount(), lookups.size());
    // Without a pick, the refill selects the stored value where the list holds it and nothing
    // where it lacks it.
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
    // 'Lab' is added twice: the refill keeps duplicates and table order, as the entries check
    // shows.
    for (const char* location : {"Lab", "Office", "Lab"})
        m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", location}});
    click(window(), "pshNewMachine");
    auto& popup = control<PopupMenu>(window(), "popLocation");
    hover(popup);
    QStringList entries;
    for (int i = 0; i < popup.rowCount(); ++i)
        entries.append(popup.itemText(i));
    QCOMPARE(entries, (QStringList{"Lab", "Office", "Lab"}));
    // A new record has no stored location, so the refill selects nothing.
    QCOMPARE(popup.selectedIndex(), -1);
    QCOMPARE(text("edfLocation"), QString()); // a refill copies nothing
    pick(popup, 1);
    QCOMPARE(text("edfLocation"), QStringLiteral("Office"));

    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Attic"}});
    hover(popup); // every entry of the pointer re-reads the list, and keeps the pick
    // 'Attic' makes four rows, and the pick of 'Office' survives the re-read.
    QCOMPARE(popup.rowCount(), 4);
    QCOMPARE(popup.selectedText(), QStringLiteral("Office"));
    QCOMPARE(text("edfLocation"), QStringLiteral("Office"));
    // Clear Fields empties the popup and the location text the pick filled.
    click(window(), "pshClear");
    QCOMPARE(popup.rowCount(), 0);
    QCOMPARE(text("edfLocation"), QString());
}

void TestMachines::networkPopupFillsTheAddressesOfTheChosenInterface()
{
    // The scripted interfaces stand in for the real ones while this object lives: a loopback entry
    // at position 0 and a second at position 1.
    ScriptedNetworkInterfaces interfaces(
        {{"127.0.0.1", "255.0.0.0", "00:00:00:00:00:00"}, {"192.168.1.20", "255.255.255.0", "AA:BB:CC:DD:EE:FF"}});
    click(window(), "pshNewMachine");
    typeInto(window(), "edfIPAddress", QStringLiteral("typed"));
    auto& popup = control<PopupMenu>(window(), "popNetworkInterface");
    // Two hovers still give two rows, since each refill replaces the entries instead of adding to
    // them.
    hover(popup);
    hover(popup);
    QCOMPARE(popup.rowCount(), 2);
    // Entries are labelled by their position, not by address.
    QCOMPARE(popup.itemText(1), QStringLiteral("1"));
    // Picking overwrites all three fields, including the IP address typed just before.
    pick(popup, 1);
    QCOMPARE(text("edfIPAddress"), QStringLiteral("192.168.1.20"));
    QCOMPARE(text("edfSubnetMask"), QStringLiteral("255.255.255.0"));
    QCOMPARE(text("edfMACAddress"), QStringLiteral("AA:BB:CC:DD:EE:FF"));
    // Clear empties the popup, and the next hover reads the interfaces again.
    click(window(), "pshClear");
    QCOMPARE(popup.rowCount(), 0);
    hover(popup);
    QCOMPARE(popup.rowCount(), 2);
}

void TestMachines::showPasswordsUnmasksTheThreePasswords()
{
    addMachine(*m_file, {{"MachineName", "m1"}, {"AdminPassword", "secret"}});
    addMachine(*m_file, {{"MachineName", "m2"}});
    // The three passwords of the Admin Logins page; echo tells whether all of them use the given
    // mode.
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
    // The Admin Logins page is brought forward before the box is clicked.
    control<QTabWidget>(window(), "tabMachineDetail").setCurrentIndex(1);
    QVERIFY(echo(QLineEdit::Password));
    click(window(), "chkShowPasswords");
    QVERIFY(echo(QLineEdit::Normal));
    // After the save, selecting m2, a different machine with no password, keeps the unmasked mode.
    click(window(), "pshSave");
    clickRow(list("lbMachineList"), 1);
    QVERIFY(echo(QLineEdit::Normal)); // the choice lasts until the box is clicked again
    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    // A second click on the box masks all three again.
    click(window(), "chkShowPasswords");
    QVERIFY(echo(QLineEdit::Password));
}

// Every password's Copy button, the People window's two with the Machines window's three: each is
// enabled while its password holds text, browsing as well as editing, and copies the password as a
// secret.
void TestMachines::copyButtonsFollowTheirPasswords_data()
{
    using Open = std::function<QWidget&()>;
    QTest::addColumn<Open>("open");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("accounts"); // the person's e-mail accounts, whose first is shown; or none
    QTest::addColumn<QStringList>("edit"); // buttons pressed, and lists whose first row is clicked
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("stored");
    // Each row holds a function rather than a window, so the Machines or People window opens only
    // when the slot runs it.
    const Open machines([]() -> QWidget& { return winMachines(); });
    const Open people([]() -> QWidget& { return winPeople(); });
    const QStringList editMachine{"pshEditMachine"};
    QTest::newRow("Admin") << machines << "lbMachineList"
                           << "" << editMachine << "txtAdminPassword"
                           << "pshCopyAdminPassword"
                           << "fake-admin-1";
    QTest::newRow("Backup Admin") << machines << "lbMachineList"
                                  << "" << editMachine << "txtBUAdminPassword"
                                  << "pshCopyBUAdminPassword"
                                  << "fake-backup-2";
    QTest::newRow("Other Admin") << machines << "lbMachineList"
                                 << "" << editMachine << "txtOtherAdminPassword"
                                 << "pshCopyOtherAdminPassword"
                                 << "fake-other-3";
    // The People window's user password needs only Edit Record before it can be typed.
    QTest::newRow("User") << people << "lbxPeopleList"
                          << "" << QStringList{"pshEditRecord"} << "edfPassword"
                          << "pshCopyUserPassword"
                          << "fake-user-4";
    // The e-mail password belongs to an account: the steps name the account list, whose first row
    // is clicked, between Edit Record and the account's own edit button.
    QTest::newRow("Email") << people << "lbxPeopleList"
                           << "lbxEmailAddress"
                           << QStringList{"pshEditRecord", "lbxEmailAddress", "bvlEditSelectedEmail"}
                           << "txtEmailPassword"
                           << "pshCopyEmailPassword"
                           << "fake-mail-5";
}

void TestMachines::copyButtonsFollowTheirPasswords()
{
    QFETCH(std::function<QWidget&()>, open);
    QFETCH(QString, list);
    QFETCH(QString, accounts);
    QFETCH(QStringList, edit);
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(QString, stored);
    // A record with the passwords and one without any, of each kind.
    const QString machine = addMachine(*m_file, {{"MachineName", "m1"},
                                                 {"AdminPassword", "fake-admin-1"},
                                                 {"BUAdminPassword", "fake-backup-2"},
                                                 {"OtherAdminPassword", "fake-other-3"}});
    const QString bareMachine = addMachine(*m_file, {{"MachineName", "m2"}});
    const QString person = addPerson(*m_file, {{"FirstName", "Ada"}, {"Password", "fake-user-4"}});
    const QString barePerson = addPerson(*m_file, {{"FirstName", "Bob"}});
    // Ada's account holds a password and Bob's holds none, so the e-mail case also has one record
    // with a password and one without.
    m_file->addRow(QStringLiteral("Email"),
                   {{"ID_People", person}, {"EmailAddress", "ada@example.org"}, {"EmailLoginPW", "fake-mail-5"}});
    m_file->addRow(QStringLiteral("Email"), {{"ID_People", barePerson}, {"EmailAddress", "bob@example.org"}});
    // The list the case names decides which pair of records it uses.
    const bool machines = list == QLatin1String("lbMachineList");
    const QString withPassword = machines ? machine : person;
    const QString withoutPassword = machines ? bareMachine : barePerson;

    QWidget& win = open();
    auto& copy = control<QPushButton>(win, qPrintable(button));
    auto& password = control<QLineEdit>(win, qPrintable(field));
    // Shows a record: clicks its row, for the e-mail case also its first account, then brings the
    // Copy button's page forward.
    const auto show = [&](const QString& key) {
        auto& records = control<ListBox>(win, qPrintable(list));
        clickRow(records, static_cast<int>(firstCells(records).indexOf(key)));
        if (!accounts.isEmpty()) {
            auto& accountList = control<ListBox>(win, qPrintable(accounts));
            showPageOf(accountList);
            clickRow(accountList, 0);
        }
        showPageOf(copy);
    };
    showPageOf(copy);
    QVERIFY(!copy.isEnabled()); // nothing is shown yet
    show(withPassword);
    QCOMPARE(password.text(), stored);
    QVERIFY(!password.isEnabled()); // browsing
    QVERIFY(copy.isEnabled());
    // The bare record empties the field and turns Copy off; going back turns it on again.
    show(withoutPassword);
    QVERIFY(password.text().isEmpty());
    QVERIFY(!copy.isEnabled());
    show(withPassword);
    QVERIFY(copy.isEnabled());

    QClipboard& clipboard = *QGuiApplication::clipboard();
    // Seeds the clipboard with other text so the copy is seen to replace it.
    clipboard.setText(QStringLiteral("before"));
    click(win, qPrintable(button));
    QCOMPARE(clipboard.text(), stored);
    const QMimeData* copied = clipboard.mimeData();
    QVERIFY(copied);
    // The copy also carries the password-manager hint set to "secret", which clipboard tools that
    // read it take as a mark not to keep the text.
    QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    QVERIFY(password.echoMode() == QLineEdit::Password); // copying shows nothing

    // Runs the case's edit steps: a name that finds a ListBox in the window has its first row
    // clicked, and any other name is a button to click.
    for (const QString& step : edit) {
        if (auto* rows = win.findChild<ListBox*>(step))
            clickRow(*rows, 0);
        else
            click(win, qPrintable(step));
    }
    QVERIFY(password.isEnabled());
    QVERIFY(copy.isEnabled());
    // The keyboard comes to the button straight from its password.
    activate(win);
    password.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&password, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &copy);
    // Emptying the field turns Copy off and typing turns it back on; Copy then takes the typed
    // text rather than the stored one.
    typeInto(win, qPrintable(field), QString());
    QVERIFY(!copy.isEnabled());
    typeInto(win, qPrintable(field), QStringLiteral("fake-typed-6"));
    QVERIFY(copy.isEnabled());
    click(win, qPrintable(button));
    QCOMPARE(clipboard.text(), QStringLiteral("fake-typed-6"));
    // No message appears at any step of copying.
    QVERIFY(dialogs().shown().isEmpty());
}

void TestMachines::aCopiedPasswordLeavesTheClipboard_data()
{
    QTest::addColumn<bool>("quitting");        // the run ends before the time is up, or the time runs out
    QTest::addColumn<bool>("copiedElsewhere"); // the user copies something else meanwhile
    QTest::newRow("the time runs out") << false << false;
    QTest::newRow("the time runs out after another copy") << false << true;
    QTest::newRow("quitting") << true << false;
    QTest::newRow("quitting after another copy") << true << true;
}

void TestMachines::aCopiedPasswordLeavesTheClipboard()
{
    QFETCH(bool, quitting);
    QFETCH(bool, copiedElsewhere);
    addMachine(*m_file, {{"MachineName", "m1"}, {"AdminPassword", "fake-admin-1"}});
    // 1.5 s instead of the usual time, so the expiry cases end quickly.
    const std::chrono::milliseconds shortened(1500);
    // Quitting leaves the time as long as ever: it is the quitting that clears the clipboard.
    SecretClipboard::setKeptForInTests(quitting ? SecretClipboard::keptFor : shortened);
    clickRow(list("lbMachineList"), 0);
    showPageOf(control(window(), "pshCopyAdminPassword"));
    click(window(), "pshCopyAdminPassword");
    QClipboard& clipboard = *QGuiApplication::clipboard();
    QCOMPARE(clipboard.text(), QStringLiteral("fake-admin-1"));
    // What the clipboard must hold at the end: empty once the password is cleared, or the other
    // text, which the clearing must leave alone.
    const QString left = copiedElsewhere ? QStringLiteral("a note from elsewhere") : QString();
    if (copiedElsewhere)
        clipboard.setText(left);
    if (quitting) {
        // As File > Quit does.
        QTimer::singleShot(0, qApp, [] { app().quitAfterSettlingEdits(); });
        // If the quit never ends the loop, this exit returns 2 after 5 s and the comparison with 0
        // fails instead of the run hanging.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(2); }); // a run that would not end
        QCOMPARE(QCoreApplication::exec(), 0);
    } else {
        // Before the time is up, the password (or the other copy) is still there; the second wait
        // then runs 1 s past the 1.5 s.
        QTest::qWait(200);
        QCOMPARE(clipboard.text(), copiedElsewhere ? left : QStringLiteral("fake-admin-1"));
        QTest::qWait(static_cast<int>(shortened.count()) + 1000);
    }
    // Either way the password is gone, and a later copy from elsewhere is kept.
    QCOMPARE(clipboard.text(), left);
    // Resets the shortened time with an empty duration before the slot ends.
    SecretClipboard::setKeptForInTests({});
}

void TestMachines::deleteRemovesLinksAndGivesSeatsBack()
{
    const QString key = machineWithLinks();
    const QString other = addMachine(*m_file, {{"MachineName", "m2"}});
    // m2 gets one person link and one software link of its own, which deleting m1 must leave
    // alone.
    m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", other}, {"ID_People", "1"}});
    m_file->addRow(QStringLiteral("MachineSoftware"),
                   {{"ID_Machine", other}, {"ID_Software", "1"}, {"SoftwareProduct", "Office"}});
    clickRow(list("lbMachineList"), rowOf(key));
    // The answer is scripted before the click, since the confirmation shows during it.
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window(), "pshDeleteMachine");

    QCOMPARE(dialogs().shown(), QStringList{"Are you sure you want to delete the selected machine?"});
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Machine FROM Machines")), QStringList{other});
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Machine FROM MachinePeople")), QStringList{other});
    // Only m2's link rows remain. The seat check that follows traces Office from 2 free plus its
    // two installations on m1 to 4, and Paint from 0 plus one to 1.
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Machine FROM MachineSoftware")), QStringList{other});
    // Office had two installations on the machine, Paint one.
    QCOMPARE(m_file->column(QStringLiteral("SELECT SeatsAvailable FROM Software ORDER BY ID_Software")),
             (QStringList{"4", "1"}));
    // People rows are kept; only the links to them go.
    QCOMPARE(m_file->count(QStringLiteral("People")), 2);
    QCOMPARE(firstCells(list("lbMachineList")), QStringList{other});
}

void TestMachines::declinedDeleteChangesNothing()
{
    machineWithLinks();
    clickRow(list("lbMachineList"), 0);
    // Answering Cancel at the confirmation keeps the machine, both link tables and the seat counts
    // as they were.
    dialogs().answerNextWith(QStringLiteral("Cancel"));
    click(window(), "pshDeleteMachine");
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 1);
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 2);
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 3);
    QCOMPARE(m_file->column(QStringLiteral("SELECT SeatsAvailable FROM Software")), (QStringList{"2", "0"}));
}

void TestMachines::aFailedDeleteChangesNothing_data()
{
    // Each trigger aborts a different step of the delete: removing the machine row, removing an
    // installation, or giving a seat back.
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
    // Records whether a transaction is still open at any moment a dialog is on screen.
    dialogs().whileShowing([&openWhileShown](const QString&) { openWhileShown |= app().QuorvaneDB().inTransaction(); });
    clickRow(list("lbMachineList"), 0);
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window(), "pshDeleteMachine");
    QCOMPARE(dialogs().shown(),
             (QStringList{"Are you sure you want to delete the selected machine?", "Database Error: 19\n\nrefused"}));
    // Removes the hook before the checks.
    dialogs().whileShowing({});
    QVERIFY(!openWhileShown);
    // All rows and both seat counts are as before, so whatever the delete did before the refusal
    // was undone.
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
    // With nothing selected, each button shows its own message and changes nothing; the list stays
    // enabled, so the window is still browsing.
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
    // On a server the file chooser does not apply, so the slot is skipped.
    if (onServer())
        QSKIP("the file chooser picks files");
    QFETCH(QString, button);
    addMachine(*m_file, {{"MachineName", "m1"}});
    // The fixture's script goes and a local one takes its place, set to answer the file chooser
    // with this slot's database.
    m_dialogs.reset();
    DialogScript chooser;
    chooser->chooseNextOpenFile(m_file->path());
    // The chooser button opens that file, then the case's button opens the window on it.
    click(winControlPanel(), "bvlDBchooser");
    click(winControlPanel(), qPrintable(button));
    ui::winMachines* machines = liveWindow<ui::winMachines>();
    QVERIFY(machines && machines->isVisible());
    QCOMPARE(machines->machineList().rowCount(), 1);
    click(winControlPanel(), qPrintable(button)); // a second press brings the same window forward
    QCOMPARE(liveWindow<ui::winMachines>(), machines);
    QVERIFY(chooser->shown().isEmpty());
    // Open All also opens Software and People.
    if (button == QLatin1String("bvlOpenAll")) {
        QVERIFY(liveWindow<ui::winSoftware>() && liveWindow<ui::winSoftware>()->isVisible());
        QVERIFY(liveWindow<ui::winPeople>() && liveWindow<ui::winPeople>()->isVisible());
        // Machines comes last, so it ends in front.
        QTRY_COMPARE(QApplication::activeWindow(), machines);
    }
}

namespace {

// What this computer is, as the fill's reader finds it in these tests.
Scan::Result thisComputer()
{
    // memoryBytes is 8 << 30, which the fill shows as "8 GB"; maker and model join as "Acme Box
    // 5", and processor with cores as "Same CPU, 2 cores". No disk, OS version or RAM modules are
    // set.
    Scan::Result scan;
    scan.machineName = QStringLiteral("m1");
    scan.maker = QStringLiteral("Acme");
    scan.model = QStringLiteral("Box 5");
    scan.processorModel = QStringLiteral("Same CPU");
    scan.cores = 2;
    scan.memoryBytes = 8LL << 30;
    scan.serialNumber = QStringLiteral("SN-9");
    // One interface, whose addresses go to IP Address, Subnet Mask and MAC Address.
    scan.interfaces = {{QStringLiteral("eth0"), QStringLiteral("10.0.0.9"), QStringLiteral("255.0.0.0"),
                        QStringLiteral("00:11:22:33:44:55")}};
    return scan;
}

} // namespace

QDialog& TestMachines::fillDialog()
{
    // Deletes dialogs queued for deletion first, so a fill dialog closed by an earlier click
    // cannot be found instead of the one now open; qFatal ends the run if none is shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* dialog = window().findChild<QDialog*>(QStringLiteral("dlgFillFromComputer"));
    if (!dialog || !dialog->isVisible())
        qFatal("the fill dialog is not shown");
    return *dialog;
}

void TestMachines::fillFromThisComputerFillsTheTickedFields()
{
    // The scan above stands in for the real reader; cleanup sets it back.
    ui::ComputerReader::set(thisComputer);
    // Model differs from the scan, Processor matches it, and HD holds a value the scan cannot
    // give.
    const QString key = addMachine(*m_file, {{"MachineName", "m1"},
                                             {"Model", "typed by hand"},
                                             {"Processor", "Same CPU, 2 cores"},
                                             {"HD", "kept: nothing found"},
                                             {"Notes", "n"}});
    // The fill button is off while browsing and on once editing.
    QVERIFY(!control(window(), "pshFillFromComputer").isEnabled());
    clickRow(list("lbMachineList"), 0);
    click(window(), "pshEditMachine");
    QVERIFY(control(window(), "pshFillFromComputer").isEnabled());
    QCOMPARE(control<QPushButton>(window(), "pshFillFromComputer").text(),
             QStringLiteral("Fill From &This Computer..."));
    // The expected rows follow one rule: a found value that differs from the record is ticked, an
    // equal one is offered unticked, and a field where nothing was found cannot be ticked, with
    // "-" where there is no text. Model "typed by hand" against "Acme Box 5" is ticked, while
    // Processor is the same on both sides and stays unticked.
    click(window(), "pshFillFromComputer");

    // Per field: ticked, whether it can be ticked, the text now in the record, the value found.
    const QStringList expected{
        "MachineName|no|yes|m1|m1",
        "Model|yes|yes|typed by hand|Acme Box 5",
        "OSVersion|no|no|-|-",
        "Processor|no|yes|Same CPU, 2 cores|Same CPU, 2 cores",
        "RAM|yes|yes|-|8 GB",
        "RAM_Modules|no|no|-|-",
        "HD|no|no|kept: nothing found|-",
        "SerialNumber|yes|yes|-|SN-9",
        "IPAddress|yes|yes|-|10.0.0.9",
        "SubnetMask|yes|yes|-|255.0.0.0",
        "MACAddress|yes|yes|-|00:11:22:33:44:55",
    };
    // Reads, for each column, the tick's state and whether it is enabled, then the two labels,
    // joined by '|' in the order of expected.
    auto rows = [this] {
        QStringList shown;
        for (const char* column : {"MachineName", "Model", "OSVersion", "Processor", "RAM", "RAM_Modules", "HD",
                                   "SerialNumber", "IPAddress", "SubnetMask", "MACAddress"}) {
            const QString name = QLatin1String(column);
            auto& tick = control<QCheckBox>(fillDialog(), qPrintable("chkFill_" + name));
            shown.append(QStringList{name, tick.isChecked() ? "yes" : "no", tick.isEnabled() ? "yes" : "no",
                                     control<QLabel>(fillDialog(), qPrintable("txtNow_" + name)).text(),
                                     control<QLabel>(fillDialog(), qPrintable("txtFound_" + name)).text()}
                             .join(QLatin1Char('|')));
        }
        return shown;
    };
    QCOMPARE(rows(), expected);
    // Each tick has the accessible name "Fill" followed by its field.
    QCOMPARE(control(fillDialog(), "chkFill_Model").accessibleName(), QStringLiteral("Fill Model"));
    // The keyboard starts on the first tick.
    QCOMPARE(fillDialog().focusWidget(), &control(fillDialog(), "chkFill_MachineName"));

    // Cancel puts nothing into the record.
    click(fillDialog(), "pshCancelFill");
    // Cancel leaves Model as typed and RAM empty.
    QCOMPARE(text("edfModel"), QStringLiteral("typed by hand"));
    QCOMPARE(text("edfRAM"), QString());

    // Fill puts the ticked values in, as typed; RAM was unticked by the user.
    click(window(), "pshFillFromComputer");
    // Unticking RAM keeps 8 GB out even though it was ticked by default.
    click(fillDialog(), "chkFill_RAM");
    click(fillDialog(), "pshFill");
    QCOMPARE(text("edfModel"), QStringLiteral("Acme Box 5"));
    QCOMPARE(text("edfRAM"), QString());
    QCOMPARE(text("edfSerialNum"), QStringLiteral("SN-9"));
    // HD, where nothing was found, keeps its text.
    QCOMPARE(text("edfHD"), QStringLiteral("kept: nothing found"));
    // Filled fields count as edited, so the save writes them; MachineName, unticked because its
    // found value was the same, does not.
    QVERIFY(control<TextField>(window(), "edfModel").isEdited());
    QVERIFY(!control<TextField>(window(), "edfMachineName").isEdited());
    // Nothing is saved until Save.
    QCOMPARE(m_file->value("SELECT Model FROM Machines WHERE ID_Machine = ?", {key}), QStringLiteral("typed by hand"));
    click(window(), "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    // After Save: the filled Model, serial number and IP address; Processor, HD and Notes as they
    // were; RAM still empty, read through COALESCE in case it is NULL.
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName || '|' || Model || '|' || Processor || '|' || "
                                           "COALESCE(RAM, '') || '|' || SerialNumber || '|' || IPAddress || '|' || HD "
                                           "|| '|' || Notes FROM Machines")),
             QStringList{"m1|Acme Box 5|Same CPU, 2 cores||SN-9|10.0.0.9|kept: nothing found|n"});
}

void TestMachines::fillFromTheListEditsTheMachineAndCancelLeavesIt()
{
    ui::ComputerReader::set(thisComputer);
    addMachine(*m_file, {{"MachineName", "m0"}});
    const QString key = addMachine(*m_file, {{"MachineName", "m1"}, {"Model", "old"}});
    // The fill is also a QAction on the machine list, found by name among its children and added
    // to its actions.
    auto* fill = list("lbMachineList").findChild<QAction*>(QStringLiteral("FillFromComputer"));
    QVERIFY(fill);
    QVERIFY(list("lbMachineList").actions().contains(fill));
    // With no machine selected, Edit's own message.
    fill->trigger();
    QCOMPARE(dialogs().shown(), QStringList{"Please select a machine to edit."});
    QVERIFY(!window().isEditingRecord());

    clickRow(list("lbMachineList"), rowOf(key));
    // With m1 selected, triggering starts the edit on it and opens the fill dialog.
    fill->trigger();
    QVERIFY(window().isEditingRecord());
    QCOMPARE(text("txtID_Machine"), key);
    click(fillDialog(), "pshFill");
    QCOMPARE(text("edfModel"), QStringLiteral("Acme Box 5"));
    // The window's Cancel leaves the stored record as it was.
    click(window(), "pshCancel");
    // Both rows are as added: m0 untouched, and m1 with Model 'old' and no serial number; the fill
    // only ever changed the form.
    QCOMPARE(m_file->column(
                 QStringLiteral("SELECT MachineName || '|' || COALESCE(Model, '') || '|' || COALESCE(SerialNumber, '') "
                                "FROM Machines ORDER BY ID_Machine")),
             (QStringList{"m0||", "m1|old|"}));
    // History::exists reports nothing for the file after the cancelled edit.
    QVERIFY(!History::exists(m_file->db()));
}

// The generated moc file is included after this, as Qt needs for a Q_OBJECT class declared in a
// .cpp file.
QUORVANE_TEST_MAIN(TestMachines)
#include "tst_machines.moc"
