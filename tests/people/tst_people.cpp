/*
 * Drives the People window the way a user would, through clicks, typing and key presses, and
 * checks three things after each session: which controls are enabled, what the fields and lists
 * show, and which rows the database holds. Every test starts from a fresh temporary database made
 * current by init, and from a dialog script that records each message and answers questions as
 * told. cleanup tears these down in reverse order. The helpers press, type and selectAccount
 * switch to the control's page before acting. run turns step strings into such actions, and
 * enabledControls reads the enabled flag of every named control and sorts the names, so each
 * expected state is an unordered set built from the named groups below.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"
#include "toolkit/TextField.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QTabWidget>

#include <algorithm>

namespace {

// Controls of the person list. They are enabled while browsing and again after Cancel Email, but
// no editing state includes them, so the list and its buttons are expected to be off while a
// person is edited.
const QStringList peopleListGroup{"lbxPeopleList", "pshDelete", "pshEditRecord", "pshNewUserRecord"};
// The fifteen controls of the account detail area. Only addingAccount and editingAccount include
// them, so every other state expects all of them disabled.
const QStringList emailDetailGroup{"gbxAddEmail",       "txtEmailAddress",   "txtEmailLoginID",   "txtEmailPassword",
                                   "popIncomingServer", "txtIncomingServer", "popOutgoingServer", "txtOutgoingServer",
                                   "bvlCancelEmail",    "bvlSaveEmail",      "lblEmailAddress",   "lblEmailID",
                                   "lblEmailPassword",  "lblIncomingServer", "lblOutgoingServer"};
// The twenty-five controls that edit a person across the Users, Email and Notes pages. Every
// editing state starts from this group; browsing includes none of them.
const QStringList personDetailGroup{"edfFirstName",        "edfLastName",
                                    "edfUserName",         "edfShortName",
                                    "edfPassword",         "chkHasAdminPrivs",
                                    "lbxMachinesRelated",  "pshClear",
                                    "pshCancel",           "pshSave",
                                    "lblUserID",           "lblFirstName",
                                    "lblLastName",         "lblUserName",
                                    "lblShortName",        "lblPassword",
                                    "chkShowUserPassword", "bvlEditSelectedEmail",
                                    "bvlAddNewEmail",      "pshCancelEmailTab",
                                    "pshSaveEmailTab",     "chkShowPasswordEmail",
                                    "edfPeopleNotes",      "pshCancelNotesTab",
                                    "pshSaveNotesTab"};
// Enabled in every state: the tab panel, so that every page can be looked at, and the key label.
const QStringList alwaysEnabled{"tabPeopleDetail", "txtID_People"};
// Controls that enabledControls checks but that belong to no group. Each state lists by hand the
// ones it expects enabled. No expected set includes bvlQuit or lblID_Email, so those two are
// expected to be disabled in every tested state.
const QStringList otherControls{"lbxEmailAddress", "bvlClose", "bvlQuit", "lblID_Email"};

// Takes the list by value, so the caller's list is left alone. removeAll drops every copy of each
// name, and a name that is not present is simply ignored.
QStringList without(QStringList names, const QStringList& removed)
{
    for (const QString& name : removed)
        names.removeAll(name);
    return names;
}

// Used on both sides of each state comparison, so the order in which groups are joined does not
// matter. Duplicates are kept, so a name listed twice in a state would make its comparison fail.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Browsing holds eight names: the four list controls, the account list, Close and the two
// always-enabled ones. It includes no field of the person, so a selected person is shown but
// cannot be typed into.
const QStringList browsing = peopleListGroup + QStringList{"lbxEmailAddress", "bvlClose"} + alwaysEnabled;
// Editing holds 25 + 1 + 2 = 28 names. The account list stays clickable, and both the person list
// and Close are off.
const QStringList editing = personDetailGroup + QStringList{"lbxEmailAddress"} + alwaysEnabled;
// While an account is being added, the two account buttons and the account list go off and the
// whole account detail group comes on. That gives 23 + 15 + 2 = 40 names.
const QStringList addingAccount =
    without(personDetailGroup, {"bvlAddNewEmail", "bvlEditSelectedEmail"}) + emailDetailGroup + alwaysEnabled;
// Editing an existing account differs from adding one only in that Save and Cancel on the Email
// page are off as well. Those 38 names leave bvlSaveEmail and bvlCancelEmail as the only way to
// finish the account.
const QStringList editingAccount = without(addingAccount, {"pshSaveEmailTab", "pshCancelEmailTab"});
// After Save Email the person is still being edited, but Close comes back on.
const QStringList afterSaveEmail = editing + QStringList{"bvlClose"};
// After Cancel Email, unlike after Save Email, the person list and its buttons are enabled as
// well, while the person's fields stay editable.
const QStringList afterCancelEmail = afterSaveEmail + peopleListGroup;
// Saving from the Email page leaves the two account buttons enabled in browsing, which no other
// save does.
const QStringList browsingAfterEmailPageSave = browsing + QStringList{"bvlAddNewEmail", "bvlEditSelectedEmail"};

// The five line edits that hold an account; used to check that Cancel Email empties them all.
const QStringList emailFields{"txtEmailAddress", "txtEmailLoginID", "txtEmailPassword", "txtIncomingServer",
                              "txtOutgoingServer"};

} // namespace

// The People window: people, their machine links and their e-mail accounts.
class TestPeople : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensWithItsLayout();
    void thePeopleButtonOpensTheWindow();
    void statesFollowTheirTable_data();
    void statesFollowTheirTable();
    void selectingAPersonLoadsEveryField_data();
    void selectingAPersonLoadsEveryField();
    void savingWritesEveryField_data();
    void savingWritesEveryField();
    void savingAnEmptyNewPerson();
    void clearFieldsThenSaveInsertsANewPerson();
    void aFailedSaveKeepsTheStateAndWhatWasTyped_data();
    void aFailedSaveKeepsTheStateAndWhatWasTyped();
    void aFailedLoadLeavesNothingHalfEdited();
    void noRowSelected_data();
    void noRowSelected();
    void deletingRemovesThePersonWithLinksAndAccounts();
    void decliningTheDeleteChangesNothing();
    void aFailedDeleteChangesNothing();
    void draggingARowCarriesItsKeyOnly();
    void showPasswordUnmasksAndSaveOrCancelMasksAgain_data();
    void showPasswordUnmasksAndSaveOrCancelMasksAgain();
    void escapeCancelsThroughTheShownPage_data();
    void escapeCancelsThroughTheShownPage();
    void addingAnAccountNeedsASavedPerson();
    void selectingAnAccountWhileBrowsingFillsTheDisabledFields();
    void addAfterSelectingAKeepsAAndAddsASecond();
    void editSelectedEmailChangesTheAccount();
    void serverSuggestionsAreDistinctOverAllPeople();
    void aPickCopiesIntoTheFieldAndARefillDoesNot();
    void cancelEmailThenEditSelectedEmailKeepsTheAccount();
    void aFailedEmailSaveKeepsTheAccountOpen();
    void anAccountDeletedElsewhereIsNeitherEditedNorAdded();
    void aFailedListSelectIsReportedInThisWindow();
    void fieldsAlignLeftWhenTheyLoseFocus();
    void closeEndsTheWindow();

private:
    // Each accessor looks the control up by object name on every call, so it always reaches the
    // window that is current at that moment, including one made afresh after Close.
    ui::winPeople& window() { return winPeople(); }
    ListBox& people() { return control<ListBox>(window(), "lbxPeopleList"); }
    ListBox& accounts() { return control<ListBox>(window(), "lbxEmailAddress"); }
    ListBox& machines() { return control<ListBox>(window(), "lbxMachinesRelated"); }
    QLineEdit& field(const char* name) { return control<QLineEdit>(window(), name); }
    // Reads a line edit, the notes area or, failing both, a label, so one helper serves every kind
    // of field the tests compare.
    QString text(const char* name);
    QCheckBox& box(const char* name) { return control<QCheckBox>(window(), name); }
    QTabWidget& tabs() { return control<QTabWidget>(window(), "tabPeopleDetail"); }
    // m_dialogs is dereferenced twice to reach the ScriptedDialogs it holds; it is only valid
    // between init and cleanup.
    ScriptedDialogs& dialogs() { return **m_dialogs; }

    // What the user does; each first shows the page the control sits on, as the user would.
    void press(const char* name);
    void type(const char* name, const QString& text);
    void selectPerson(int row);
    void selectAccount(int row);
    // Described at its definition below.
    void run(const QStringList& steps);
    // Returns the sorted names of the listed controls that are enabled right now.
    QStringList enabledControls();
    // Inserts an account row directly into the database and returns its key. Incoming and outgoing
    // servers default to empty.
    QString addAccount(const QString& person, const QString& address, const QString& incoming = {},
                       const QString& outgoing = {});

    // The database for one test. init creates it and makes the application use it; cleanup
    // releases it last.
    std::unique_ptr<TempDatabase> m_file;
    // Records the messages the window shows and supplies scripted answers; it is rebuilt for each
    // test.
    std::unique_ptr<DialogScript> m_dialogs;
};

// The database is made current before the dialog script exists, so the script is the only state
// left to the next line.
void TestPeople::init()
{
    // A new file for each test, so rows from one test never reach the next.
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

// Tears down in reverse order of init: windows first, then the dialog script, then the database.
// No window is left open once the database is released.
void TestPeople::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

// Tries each widget type in turn and returns the first text it finds; for example, edfPeopleNotes
// is read through TextArea and lblID_Email through QLabel.
QString TestPeople::text(const char* name)
{
    QWidget& widget = control(window(), name);
    if (auto* line = qobject_cast<QLineEdit*>(&widget))
        return line->text();
    if (auto* area = qobject_cast<TextArea*>(&widget))
        return area->text();
    return control<QLabel>(window(), name).text();
}

// The page is shown first, so a click lands on a visible control just as a user's would.
void TestPeople::press(const char* name)
{
    showPageOf(control(window(), name));
    click(window(), name);
}

// Like press, it shows the field's page before typing, which is why typing into edfPeopleNotes
// leaves the Notes page current.
void TestPeople::type(const char* name, const QString& text)
{
    showPageOf(control(window(), name));
    typeInto(window(), name, text);
}

// Clicks the row directly without changing pages, unlike selectAccount.
void TestPeople::selectPerson(int row)
{
    clickRow(people(), row);
}

// The account list sits on the Email page (page index 1, checked in opensWithItsLayout), so that
// page is shown before the row is clicked.
void TestPeople::selectAccount(int row)
{
    showPageOf(accounts());
    clickRow(accounts(), row);
}

// Steps of a session: "person:N" and "account:N" click a row, "page:N" shows a page, "escape"
// presses the Escape key, "type:field=text" types; anything else is a control to press.
void TestPeople::run(const QStringList& steps)
{
    // Steps run in order and each one sees the window as the previous one left it.
    for (const QString& step : steps) {
        // This is everything after the first colon; for example "type:edfFirstName=changed" gives
        // "edfFirstName=changed" and "person:1" gives "1". A step without a colon gives an empty
        // string, and toInt turns any non-number into 0.
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("person:"))) {
            selectPerson(argument.toInt());
        } else if (step.startsWith(QLatin1String("account:"))) {
            selectAccount(argument.toInt());
        } else if (step.startsWith(QLatin1String("page:"))) {
            tabs().setCurrentIndex(argument.toInt());
        } else if (step == QLatin1String("escape")) {
            // Escape goes to the focused widget, or to the window if nothing has focus. Tests that
            // use it activate the window first so that the key is delivered.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window();
            QTest::keyClick(target, Qt::Key_Escape);
        } else if (step.startsWith(QLatin1String("type:"))) {
            // The field name is the text before the first '=' and the typed text is everything
            // after it, so the typed text may itself contain '='.
            type(qPrintable(argument.section(QLatin1Char('='), 0, 0)), argument.section(QLatin1Char('='), 1));
        } else {
            // Any other step is taken as a control name, so a misspelt step becomes a press on a
            // control that does not exist.
            press(qPrintable(step));
        }
    }
}

// Each name appears in exactly one of the joined lists, so no control is reported twice.
QStringList TestPeople::enabledControls()
{
    QStringList enabled;
    // Every group is checked, so a control that a state does not list must be disabled for the
    // comparison to pass.
    for (const QString& name : peopleListGroup + emailDetailGroup + personDetailGroup + alwaysEnabled + otherControls) {
        if (control(window(), qPrintable(name)).isEnabled())
            enabled.append(name);
    }
    // Sorted to match the sorted expected sets; the order in which the controls were read does not
    // matter.
    return sorted(enabled);
}

QString TestPeople::addAccount(const QString& person, const QString& address, const QString& incoming,
                               const QString& outgoing)
{
    return m_file->addRow(QStringLiteral("Email"), {{"ID_People", person},
                                                    {"EmailAddress", address},
                                                    {"EmailLoginID", address.section(QLatin1Char('@'), 0, 0)},
                                                    {"EmailLoginPW", "pw-" + address},
                                                    {"IncomingServer", incoming},
                                                    {"OutgoingServer", outgoing}});
}

// Checks the window's fixed geometry, its captions and labels, its page layout and its list
// columns on first opening, with one person stored.
void TestPeople::opensWithItsLayout()
{
    addPerson(*m_file, {{"FirstName", "Ada"}, {"LastName", "Lovelace"}, {"UserName", "ada"}, {"ShortName", "al"}});
    ui::winPeople& win = window();
    QCOMPARE(win.windowTitle(), QStringLiteral("People"));
    QCOMPARE(win.size(), QSize(760, 680));
    // Equal minimum and maximum sizes mean the window cannot be resized, which matches the missing
    // maximize button.
    QCOMPARE(win.minimumSize(), win.maximumSize());
    QCOMPARE(win.pos(), QPoint(130, 80));
    QVERIFY(win.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(win.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(win.windowFlags() & Qt::WindowMaximizeButtonHint));

    const QList<std::pair<const char*, QString>> captions{{"pshNewUserRecord", "New User"},
                                                          {"pshEditRecord", "Edit User"},
                                                          {"pshDelete", "Delete User"},
                                                          {"chkHasAdminPrivs", "Has Admin Privs"},
                                                          {"chkShowUserPassword", "Show User Password"},
                                                          {"pshClear", "Clear Fields"},
                                                          {"pshCancel", "Cancel"},
                                                          {"pshSave", "Save"},
                                                          {"bvlCancelEmail", "Cancel Email"},
                                                          {"bvlSaveEmail", "Save Email"},
                                                          {"bvlAddNewEmail", "Add New Email"},
                                                          {"bvlEditSelectedEmail", "Edit Selected Email"},
                                                          {"chkShowPasswordEmail", "Show Email Password"},
                                                          {"pshSaveEmailTab", "Save"},
                                                          {"pshCancelEmailTab", "Cancel"},
                                                          {"pshSaveNotesTab", "Save"},
                                                          {"pshCancelNotesTab", "Cancel"},
                                                          {"bvlClose", "Close"},
                                                          {"bvlQuit", "Quit"}};
    // readCaption is applied to the button text before comparing, so each expected caption is the
    // text after readCaption has processed it.
    for (const auto& [name, caption] : captions)
        QCOMPARE(readCaption(control<QAbstractButton>(win, name).text()), caption);
    const QList<std::pair<const char*, QString>> labels{{"lblUserID", "User ID:"},
                                                        {"lblFirstName", "First Name:"},
                                                        {"lblLastName", "Last Name:"},
                                                        {"lblUserName", "UserName:"},
                                                        {"lblShortName", "Short Name:"},
                                                        {"lblPassword", "Password:"},
                                                        {"lblEmailAddress", "Email Address:"},
                                                        {"lblEmailID", "Email Login ID:"},
                                                        {"lblEmailPassword", "Email Password:"},
                                                        {"lblIncomingServer", "Incoming Server:"},
                                                        {"lblOutgoingServer", "Outgoing Server:"},
                                                        {"lblID_Email", "ID_Email"}};
    for (const auto& [name, caption] : labels)
        QCOMPARE(control<QLabel>(win, name).text(), caption);
    QCOMPARE(control<QGroupBox>(win, "gbxAddEmail").title(), QStringLiteral("Add New Email Address"));
    QCOMPARE(field("edfFirstName").accessibleName(), QStringLiteral("First Name"));
    QCOMPARE(field("edfUserName").accessibleName(), QStringLiteral("UserName"));
    QCOMPARE(field("txtEmailLoginID").accessibleName(), QStringLiteral("Email Login ID"));
    QCOMPARE(field("txtIncomingServer").accessibleName(), QStringLiteral("Incoming Server"));

    QCOMPARE(tabs().count(), 3);
    QCOMPARE(tabs().tabText(0), QStringLiteral("Users"));
    QCOMPARE(tabs().tabText(1), QStringLiteral("Email"));
    QCOMPARE(tabs().tabText(2), QStringLiteral("Notes"));
    QCOMPARE(tabs().currentIndex(), 0);
    // Each field's parent is the page it lives on, which is what showPageOf relies on to pick a
    // page.
    QCOMPARE(tabs().indexOf(field("edfFirstName").parentWidget()), 0);
    QCOMPARE(tabs().indexOf(accounts().parentWidget()), 1);
    QCOMPARE(tabs().indexOf(control(win, "edfPeopleNotes").parentWidget()), 2);
    QCOMPARE(field("txtEmailAddress").parentWidget(), &control(win, "gbxAddEmail"));

    QCOMPARE(people().columnCount(), 5);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(people().heading(column),
                 (QStringList{"ID", "First Name", "Last Name", "User Name", "Short Name"}.at(column)));
    // A sort column of -1 means no sorting, so rows stay in the order the model holds them; the
    // row indexes used in other tests depend on this.
    QCOMPARE(people().sortColumn(), -1);
    QCOMPARE(machines().columnCount(), 1);
    QCOMPARE(machines().heading(0), QStringLiteral("Machines Authorized"));
    QCOMPARE(accounts().columnCount(), 2);
    QCOMPARE(accounts().heading(0), QStringLiteral("ID"));
    QCOMPARE(accounts().heading(1), QStringLiteral("Email"));
    showPageOf(accounts());
    QVERIFY(accounts().columnWidth(0) > 0);
    // After the Email page is shown, the address column must be about four times as wide as the
    // key column, with up to five pixels allowed for rounding.
    QVERIFY(qAbs(accounts().columnWidth(1) - 4 * accounts().columnWidth(0)) <= 5);

    QCOMPARE(people().rowCount(), 1);
    QCOMPARE(people().cell(0, 1), QStringLiteral("Ada"));
    QCOMPARE(people().cell(0, 4), QStringLiteral("al"));
    QVERIFY(control(win, "bvlQuit").isHidden());
    QVERIFY(control(win, "lblID_Email").isHidden());
    QCOMPARE(field("edfPassword").echoMode(), QLineEdit::Password);
    QCOMPARE(field("txtEmailPassword").echoMode(), QLineEdit::Password);
    // Each server popup sits directly above the field it fills.
    for (const auto& [popup, under] :
         {std::pair{"popIncomingServer", "txtIncomingServer"}, std::pair{"popOutgoingServer", "txtOutgoingServer"}}) {
        QCOMPARE(control(win, popup).x(), field(under).x());
        QVERIFY(control(win, popup).geometry().bottom() < field(under).y());
    }
    // No account has been selected yet, so no server suggestions have been loaded.
    QCOMPARE(control<PopupMenu>(win, "popIncomingServer").rowCount(), 0);
    // A fresh window starts in browsing even with a person listed, and nothing is selected.
    QCOMPARE(enabledControls(), sorted(browsing));
    QVERIFY(dialogs().shown().isEmpty());
}

// The window is reached through the control panel: the scripted open-file answer picks the test
// database, and then the People button opens the window.
void TestPeople::thePeopleButtonOpensTheWindow()
{
    addPerson(*m_file, {{"FirstName", "Ada"}});
    dialogs().chooseNextOpenFile(m_file->path());
    click(winControlPanel(), "bvlDBchooser");
    click(winControlPanel(), "bevPeople");
    // liveWindow only returns a window that already exists, so a non-null result means the button
    // created it.
    ui::winPeople* win = liveWindow<ui::winPeople>();
    QVERIFY(win && win->isVisible());
    QCOMPARE(control<ListBox>(*win, "lbxPeopleList").cell(0, 1), QStringLiteral("Ada"));
}

// Each row is a session, the enabled set it must end in, the text of the key label and the
// messages shown on the way. The test data has two people, and only the first one has an account.
void TestPeople::statesFollowTheirTable_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    const QStringList editAda{"person:0", "pshEditRecord"};
    const QStringList editAccount = editAda + QStringList{"account:0", "bvlEditSelectedEmail"};

    // Keys "1" and "2" are the first and second stored person, so the expected key shows whose
    // record the detail area holds.
    QTest::newRow("opened") << none << browsing << "" << none;
    QTest::newRow("a person selected") << QStringList{"person:0"} << browsing << "1" << none;
    QTest::newRow("Edit User") << editAda << editing << "1" << none;
    // Edit with no row selected reports it and stays in browsing with an empty key.
    QTest::newRow("Edit User with none selected")
        << QStringList{"pshEditRecord"} << browsing << "" << QStringList{"No row selected"};
    // New User empties the key even though a person was selected, so a save from there inserts.
    QTest::newRow("New User") << QStringList{"person:0", "pshNewUserRecord"} << editing << "" << none;
    QTest::newRow("Clear Fields while editing") << editAda + QStringList{"pshClear"} << editing << "" << none;
    QTest::newRow("Add New Email") << editAda + QStringList{"bvlAddNewEmail"} << addingAccount << "1" << none;
    // A new person has no key yet, so Add New Email is refused with a message and the state stays
    // editing.
    QTest::newRow("Add New Email before saving") << QStringList{"pshNewUserRecord", "bvlAddNewEmail"} << editing << ""
                                                 << QStringList{"You need to save this first before adding email."};
    QTest::newRow("Edit Selected Email") << editAccount << editingAccount << "1" << none;
    // Saving an existing account reports an update; saving a freshly added one reports a new
    // record.
    QTest::newRow("Save Email") << editAccount + QStringList{"bvlSaveEmail"} << afterSaveEmail << "1"
                                << QStringList{"Record Updated"};
    QTest::newRow("Save Email of a new account") << editAda + QStringList{"bvlAddNewEmail", "bvlSaveEmail"}
                                                 << afterSaveEmail << "1" << QStringList{"New Record Added"};
    QTest::newRow("Cancel Email") << editAccount + QStringList{"bvlCancelEmail"} << afterCancelEmail << "1" << none;
    // Saves and cancels on the person all return to browsing with an empty key; only the Email
    // page save also keeps the account buttons enabled.
    QTest::newRow("Save on Users") << editAda + QStringList{"pshSave"} << browsing << ""
                                   << QStringList{"Record Updated"};
    QTest::newRow("Save on Email") << editAda + QStringList{"pshSaveEmailTab"} << browsingAfterEmailPageSave << ""
                                   << QStringList{"Record Updated"};
    QTest::newRow("Save on Notes") << editAda + QStringList{"pshSaveNotesTab"} << browsing << ""
                                   << QStringList{"Record Updated"};
    QTest::newRow("Save a new person") << QStringList{"pshNewUserRecord", "pshSave"} << browsing << ""
                                       << QStringList{"New Record Added"};
    QTest::newRow("Cancel on Users") << editAda + QStringList{"pshCancel"} << browsing << "" << none;
    QTest::newRow("Cancel on Email") << editAda + QStringList{"pshCancelEmailTab"} << browsing << "" << none;
    QTest::newRow("Cancel on Notes") << editAda + QStringList{"pshCancelNotesTab"} << browsing << "" << none;
    QTest::newRow("Cancel while adding an account")
        << editAda + QStringList{"bvlAddNewEmail", "pshCancelEmailTab"} << browsing << "" << none;
    // Cancel Email re-enables the person list, so another person can be picked and edited; key "2"
    // shows that the second person was loaded.
    QTest::newRow("Edit User after Cancel Email")
        << editAccount + QStringList{"bvlCancelEmail", "person:1", "pshEditRecord"} << editing << "2" << none;
}

// The same data for every row: the first person has one account and the second has none.
void TestPeople::statesFollowTheirTable()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, enabled);
    QFETCH(QString, key);
    QFETCH(QStringList, messages);
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    addPerson(*m_file, {{"FirstName", "Bob"}});
    addAccount(ada, QStringLiteral("ada@example.org"));
    run(steps);
    QCOMPARE(enabledControls(), sorted(enabled));
    QCOMPARE(text("txtID_People"), key);
    QCOMPARE(dialogs().shown(), messages);
}

// AdminPrivs is stored as text; only "True" checks the box, and an empty value counts as
// unchecked.
void TestPeople::selectingAPersonLoadsEveryField_data()
{
    QTest::addColumn<QString>("adminPrivs");
    QTest::addColumn<bool>("checked");
    QTest::newRow("True") << "True" << true;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("empty") << "" << false;
}

// The person under test is added second, so it is row 1 of an unsorted list. Quotes, accents,
// non-Latin script and a newline check that every field round-trips unchanged.
void TestPeople::selectingAPersonLoadsEveryField()
{
    QFETCH(QString, adminPrivs);
    QFETCH(bool, checked);
    const QString other = addPerson(*m_file, {{"FirstName", "Other"}});
    const QString key = addPerson(*m_file, {{"FirstName", "Zoë"},
                                            {"LastName", "O'Brien"},
                                            {"UserName", "zo\"e"},
                                            {"ShortName", "名前"},
                                            {"Password", "p'w ü"},
                                            {"AdminPrivs", adminPrivs},
                                            {"Notes", "line one\nline 'two'"}});
    const QString m1 = addMachine(*m_file, {{"MachineName", "m1"}});
    const QString m2 = addMachine(*m_file, {{"MachineName", "m2"}});
    const QString m3 = addMachine(*m_file, {{"MachineName", "m3"}});
    // Two machines are linked to the person under test and one to the other person, so the related
    // list must filter by person.
    for (const auto& [machine, person] : {std::pair{m1, key}, std::pair{m3, key}, std::pair{m2, other}})
        m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    const QString account = addAccount(key, QStringLiteral("zoe@example.org"));
    addAccount(other, QStringLiteral("other@example.org"));

    // A single click while browsing loads every field, the machine links and the accounts, with no
    // Edit needed.
    selectPerson(1);
    QCOMPARE(text("txtID_People"), key);
    QCOMPARE(text("edfFirstName"), QStringLiteral("Zoë"));
    QCOMPARE(text("edfLastName"), QStringLiteral("O'Brien"));
    QCOMPARE(text("edfUserName"), QStringLiteral("zo\"e"));
    QCOMPARE(text("edfShortName"), QStringLiteral("名前"));
    QCOMPARE(text("edfPassword"), QStringLiteral("p'w ü"));
    QCOMPARE(text("edfPeopleNotes"), QStringLiteral("line one\nline 'two'"));
    QCOMPARE(box("chkHasAdminPrivs").isChecked(), checked);
    // Two machines: two rows under "Machines Authorized", holding the machine keys.
    QCOMPARE(firstCells(machines()), (QStringList{m1, m3}));
    QCOMPARE(firstCells(accounts()), QStringList{account});
    QCOMPARE(accounts().cell(0, 1), QStringLiteral("zoe@example.org"));

    // Edit User loads the same, and a new person starts empty but keeps the accounts shown.
    press("pshEditRecord");
    QCOMPARE(text("edfLastName"), QStringLiteral("O'Brien"));
    QCOMPARE(box("chkHasAdminPrivs").isChecked(), checked);
    QCOMPARE(firstCells(machines()), (QStringList{m1, m3}));
    QCOMPARE(firstCells(accounts()), QStringList{account});
    press("pshCancel");
    // New User empties the fields and the machine list, but the account list still shows the
    // previous person's accounts.
    press("pshNewUserRecord");
    QCOMPARE(text("edfFirstName"), QString());
    QVERIFY(!box("chkHasAdminPrivs").isChecked());
    QCOMPARE(machines().rowCount(), 0);
    QCOMPARE(firstCells(accounts()), QStringList{account});
    QVERIFY(dialogs().shown().isEmpty());
}

// The four rows cover insert and update, admin on and off, and each of the three save buttons at
// least once.
void TestPeople::savingWritesEveryField_data()
{
    QTest::addColumn<bool>("newPerson");
    QTest::addColumn<QString>("saveButton");
    QTest::addColumn<bool>("admin");
    QTest::newRow("new, admin, Users page") << true << "pshSave" << true;
    QTest::newRow("new, no admin, Notes page") << true << "pshSaveNotesTab" << false;
    QTest::newRow("edit, admin, Email page") << false << "pshSaveEmailTab" << true;
    QTest::newRow("edit, no admin, Users page") << false << "pshSave" << false;
}

// The admin flag is stored as the opposite of the wanted value, so an update must actually change
// it.
void TestPeople::savingWritesEveryField()
{
    QFETCH(bool, newPerson);
    QFETCH(QString, saveButton);
    QFETCH(bool, admin);
    const QString before = addPerson(*m_file, {{"FirstName", "Bob"}, {"AdminPrivs", admin ? "False" : "True"}});
    const QString untouched = addPerson(*m_file, {{"FirstName", "Untouched"}, {"Notes", "keep"}});
    if (newPerson) {
        press("pshNewUserRecord");
    } else {
        selectPerson(0);
        press("pshEditRecord");
    }
    // The last name holds SQL syntax and the password holds both kinds of quote; the stored values
    // must match the typed text character for character.
    const QList<std::pair<const char*, QString>> typed{
        {"edfFirstName", "Zoë"},      {"edfLastName", "O'Brien'); DROP TABLE People;--"},
        {"edfUserName", "zo\"e"},     {"edfShortName", "名前"},
        {"edfPassword", "p'w \"ü\""}, {"edfPeopleNotes", "line one\nline 'two' ß"}};
    for (const auto& [name, value] : typed)
        type(name, value);
    // Clicking toggles the box, so it is clicked only when its state differs from the wanted one;
    // this covers both a new person and an edited one.
    if (box("chkHasAdminPrivs").isChecked() != admin)
        press("chkHasAdminPrivs");
    press(qPrintable(saveButton));

    QCOMPARE(dialogs().shown(), QStringList{newPerson ? "New Record Added" : "Record Updated"});
    // A new person's key is taken as the largest key, which holds because it was inserted last
    // into a table whose keys increase.
    const QString key = newPerson ? m_file->value(QStringLiteral("SELECT max(ID_People) FROM People")) : before;
    QCOMPARE(m_file->count(QStringLiteral("People")), newPerson ? 3 : 2);
    const QStringList columns{"FirstName", "LastName", "UserName", "ShortName", "Password", "Notes"};
    // The typed list and the columns list are paired by index, so the two must stay in the same
    // order; the admin check box is checked separately.
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(m_file->value(QStringLiteral("SELECT %1 FROM People WHERE ID_People=?").arg(columns.at(i)), {key}),
                 typed.at(i).second);
    QCOMPARE(m_file->value(QStringLiteral("SELECT AdminPrivs FROM People WHERE ID_People=?"), {key}),
             admin ? QStringLiteral("True") : QStringLiteral("False"));
    // The other person's notes are unchanged, so the update touched only the edited key.
    QCOMPARE(m_file->value(QStringLiteral("SELECT Notes FROM People WHERE ID_People=?"), {untouched}),
             QStringLiteral("keep"));

    // Back to browsing with an empty detail area; the list shows the saved person.
    QCOMPARE(text("txtID_People"), QString());
    QCOMPARE(text("edfFirstName"), QString());
    QCOMPARE(accounts().rowCount(), 0);
    QVERIFY(firstCells(people()).contains(key));
    // Reading the person back gives what was typed.
    selectPerson(static_cast<int>(firstCells(people()).indexOf(key)));
    for (const auto& [name, value] : typed)
        QCOMPARE(text(name), value);
    QCOMPARE(box("chkHasAdminPrivs").isChecked(), admin);
}

// A new person saved with nothing typed is still inserted, and the detail area returns to empty
// browsing.
void TestPeople::savingAnEmptyNewPerson()
{
    press("pshNewUserRecord");
    press("pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"New Record Added"});
    QCOMPARE(m_file->count(QStringLiteral("People")), 1);
    // SQL concatenation with a NULL gives NULL, so getting "|False" shows that every text column
    // was stored as an empty string, not NULL, and that the admin flag defaults to "False".
    QCOMPARE(m_file->value(QStringLiteral("SELECT FirstName || LastName || UserName || ShortName || Password || "
                                          "Notes || '|' || AdminPrivs FROM People")),
             QStringLiteral("|False"));
    QCOMPARE(people().rowCount(), 1);
    QCOMPARE(text("txtID_People"), QString());
    selectPerson(0);
    QCOMPARE(text("txtID_People"), m_file->value(QStringLiteral("SELECT ID_People FROM People")));
}

// Clear Fields after Edit drops the key as well as the fields, so Save inserts a new row instead
// of overwriting the selected one.
void TestPeople::clearFieldsThenSaveInsertsANewPerson()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}, {"LastName", "Lovelace"}});
    selectPerson(0);
    press("pshEditRecord");
    press("pshClear");
    QCOMPARE(text("txtID_People"), QString());
    QCOMPARE(text("edfFirstName"), QString());
    type("edfFirstName", QStringLiteral("Grace"));
    press("pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"New Record Added"});
    QCOMPARE(m_file->column(QStringLiteral("SELECT FirstName FROM People ORDER BY ID_People")),
             (QStringList{"Ada", "Grace"}));
    QCOMPARE(m_file->value(QStringLiteral("SELECT LastName FROM People WHERE ID_People=?"), {ada}),
             QStringLiteral("Lovelace"));
}

// Each row names the kind of write that a trigger will refuse, matched to how the save is reached:
// a new person inserts, an edited one updates.
void TestPeople::aFailedSaveKeepsTheStateAndWhatWasTyped_data()
{
    QTest::addColumn<bool>("newPerson");
    QTest::addColumn<QString>("saveButton");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("insert") << true << "pshSave"
                            << "BEFORE INSERT";
    QTest::newRow("update") << false << "pshSaveNotesTab"
                            << "BEFORE UPDATE";
    QTest::newRow("update from the Email page") << false << "pshSaveEmailTab"
                                                << "BEFORE UPDATE";
}

// The trigger aborts every insert or update on People with the given text, so the save fails
// without any change to the data.
void TestPeople::aFailedSaveKeepsTheStateAndWhatWasTyped()
{
    QFETCH(bool, newPerson);
    QFETCH(QString, saveButton);
    QFETCH(QString, trigger);
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    m_file->exec(
        QStringLiteral("CREATE TRIGGER refuse %1 ON People BEGIN SELECT RAISE(ABORT, 'disk full'); END").arg(trigger));
    selectPerson(0);
    press(newPerson ? "pshNewUserRecord" : "pshEditRecord");
    type("edfFirstName", QStringLiteral("Typed"));
    type("edfPeopleNotes", QStringLiteral("typed notes"));
    // The enabled set is taken just before the failing save, so the comparison after it needs no
    // per-row expectation.
    const QStringList enabledBefore = enabledControls();
    press(qPrintable(saveButton));
    QCOMPARE(dialogs().shown(), QStringList{"Database Error: 19\n\ndisk full"});
    QCOMPARE(enabledControls(), enabledBefore);
    QCOMPARE(text("edfFirstName"), QStringLiteral("Typed"));
    QCOMPARE(text("edfPeopleNotes"), QStringLiteral("typed notes"));
    QCOMPARE(text("txtID_People"), newPerson ? QString() : ada);
    QCOMPARE(m_file->column(QStringLiteral("SELECT FirstName FROM People")), QStringList{"Ada"});
    // No transaction may be left open after the failure, or later writes would join the failed
    // one.
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

// Calling window() builds the window while the table still exists, so the first list loads before
// the table is renamed.
void TestPeople::aFailedLoadLeavesNothingHalfEdited()
{
    addPerson(*m_file, {{"FirstName", "Ada"}});
    window();
    m_file->exec(QStringLiteral("ALTER TABLE People RENAME TO Gone"));
    selectPerson(0);
    // Both the selection and the Edit fail on the missing table; each failure shows exactly one
    // error, and the state stays browsing.
    QCOMPARE(dialogs().shown().size(), 1);
    QVERIFY(dialogs().shown().constFirst().startsWith(QLatin1String("Database Error: 1\n\n")));
    // The first error is discarded so that the next check counts only the error from Edit.
    dialogs().clearShown();
    press("pshEditRecord");
    QCOMPARE(dialogs().shown().size(), 1);
    QVERIFY(dialogs().shown().constFirst().startsWith(QLatin1String("Database Error: 1\n\n")));
    QCOMPARE(enabledControls(), sorted(browsing));
}

// Each row is an action that needs a selected row, and the state expected afterwards; the Email
// row has a person being edited but no account chosen.
void TestPeople::noRowSelected_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("Edit User") << QStringList{"pshEditRecord"} << browsing;
    QTest::newRow("Delete User") << QStringList{"pshDelete"} << browsing;
    QTest::newRow("Edit Selected Email") << QStringList{"person:0", "pshEditRecord", "bvlEditSelectedEmail"} << editing;
}

void TestPeople::noRowSelected()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, enabled);
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    addAccount(ada, QStringLiteral("ada@example.org"));
    run(steps);
    // The notice is recorded as shown but is not one of the message dialogs that the delete
    // confirmation uses.
    QCOMPARE(dialogs().shown(), QStringList{"No row selected"});
    QVERIFY(dialogs().messageDialogs().isEmpty());
    QCOMPARE(enabledControls(), sorted(enabled));
    // Nothing is written or deleted when no row is selected.
    QCOMPARE(m_file->count(QStringLiteral("People")), 1);
    QCOMPARE(m_file->count(QStringLiteral("Email")), 1);
}

// The first person has two machine links and two accounts, added around the second person's, so
// the delete must pick rows by person and not by position.
void TestPeople::deletingRemovesThePersonWithLinksAndAccounts()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    const QString bob = addPerson(*m_file, {{"FirstName", "Bob"}});
    const QString m1 = addMachine(*m_file, {{"MachineName", "m1"}});
    const QString m2 = addMachine(*m_file, {{"MachineName", "m2"}});
    for (const auto& [machine, person] : {std::pair{m1, ada}, std::pair{m2, ada}, std::pair{m1, bob}})
        m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    addAccount(ada, QStringLiteral("a1@example.org"));
    addAccount(bob, QStringLiteral("b@example.org"));
    addAccount(ada, QStringLiteral("a2@example.org"));

    selectPerson(0);
    // The scripted answer makes the confirmation return Delete without user input.
    dialogs().answerNextWith(QStringLiteral("Delete"));
    press("pshDelete");
    QCOMPARE(dialogs().shown(), QStringList{"Are you sure you want to delete the selected user?"});
    QCOMPARE(dialogs().messageDialogs().constFirst().explanation, QStringLiteral("This action cannot be undone."));
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_People FROM People")), QStringList{bob});
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_People FROM MachinePeople")), QStringList{bob});
    QCOMPARE(m_file->column(QStringLiteral("SELECT EmailAddress FROM Email")), QStringList{"b@example.org"});
    // Only the links are removed; the machines themselves stay.
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 2);
    QCOMPARE(firstCells(people()), QStringList{bob});
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

// Answering Cancel to the confirmation must leave all three tables as they were and the list
// unchanged.
void TestPeople::decliningTheDeleteChangesNothing()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", "1"}, {"ID_People", ada}});
    addAccount(ada, QStringLiteral("a@example.org"));
    selectPerson(0);
    dialogs().answerNextWith(QStringLiteral("Cancel"));
    press("pshDelete");
    QCOMPARE(dialogs().shown(), QStringList{"Are you sure you want to delete the selected user?"});
    for (const char* table : {"People", "MachinePeople", "Email"})
        QCOMPARE(m_file->count(QLatin1String(table)), 1);
    QCOMPARE(firstCells(people()), QStringList{ada});
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

// A trigger refuses the delete of the person, after the user has confirmed it.
void TestPeople::aFailedDeleteChangesNothing()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", "1"}, {"ID_People", ada}});
    addAccount(ada, QStringLiteral("a@example.org"));
    m_file->exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON People BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // The error is shown once what was begun is rolled back: no other copy waits while it is read.
    bool openWhileShown = false;
    // The callback runs for each dialog shown, including the confirmation, and |= keeps any open
    // transaction it sees.
    dialogs().whileShowing([&openWhileShown](const QString&) { openWhileShown |= app().QuorvaneDB().inTransaction(); });
    selectPerson(0);
    dialogs().answerNextWith(QStringLiteral("Delete"));
    press("pshDelete");
    QCOMPARE(dialogs().shown(),
             (QStringList{"Are you sure you want to delete the selected user?", "Database Error: 19\n\nkept"}));
    // The callback is removed before the check so it cannot run during later dialogs.
    dialogs().whileShowing({});
    QVERIFY(!openWhileShown);
    for (const char* table : {"People", "MachinePeople", "Email"})
        QCOMPARE(m_file->count(QLatin1String(table)), 1);
    QCOMPARE(firstCells(people()), QStringList{ada});
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

// Explicit keys 3 and 12 make the dragged key differ from the row index; row 1 holds key 12.
void TestPeople::draggingARowCarriesItsKeyOnly()
{
    addPerson(*m_file, {{"ID_People", "3"}, {"FirstName", "Ada"}});
    addPerson(*m_file, {{"ID_People", "12"}, {"FirstName", "Bob"}, {"LastName", "Smith"}});
    ListBox& list = people();
    QCOMPARE(list.cell(1, 0), QStringLiteral("12"));
    // Column 2 is checked, not the key column, so a drag can start from any cell of the row.
    QVERIFY(list.model()->flags(list.model()->index(1, 2)) & Qt::ItemIsDragEnabled);
    // The view hands the model every cell of the dragged row.
    QModelIndexList row;
    for (int column = 0; column < list.columnCount(); ++column)
        row.append(list.model()->index(1, column));
    // mimeData hands ownership to the caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> payload(list.model()->mimeData(row));
    QVERIFY(payload);
    // The key as plain text for any program, and the same key under our own type, naming its kind.
    QCOMPARE(payload->formats(), (QStringList{"text/plain", "application/x-quorvane-person"}));
    // All five cells of the row were passed in, yet both formats carry only the key.
    QCOMPARE(payload->text(), QStringLiteral("12"));
    QCOMPARE(payload->data(QStringLiteral("application/x-quorvane-person")), QByteArray("12"));
    QVERIFY(dialogs().shown().isEmpty());
}

// Each row is the button that ends the edit and whether each show-password box remains checked
// afterwards. Saves uncheck both; a Cancel unchecks only the box on its own page's side, the Users
// box for Cancel on Users and the Email box otherwise.
void TestPeople::showPasswordUnmasksAndSaveOrCancelMasksAgain_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("userBoxStaysChecked");
    QTest::addColumn<bool>("emailBoxStaysChecked");
    QTest::newRow("Save on Users") << "pshSave" << false << false;
    QTest::newRow("Save on Email") << "pshSaveEmailTab" << false << false;
    QTest::newRow("Save on Notes") << "pshSaveNotesTab" << false << false;
    QTest::newRow("Cancel on Users") << "pshCancel" << false << true;
    QTest::newRow("Cancel on Email") << "pshCancelEmailTab" << true << false;
    QTest::newRow("Cancel on Notes") << "pshCancelNotesTab" << true << false;
}

// Selecting the account while editing fills the e-mail password field, so both masks can be
// checked.
void TestPeople::showPasswordUnmasksAndSaveOrCancelMasksAgain()
{
    QFETCH(QString, button);
    QFETCH(bool, userBoxStaysChecked);
    QFETCH(bool, emailBoxStaysChecked);
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}, {"Password", "secret"}});
    addAccount(ada, QStringLiteral("ada@example.org"));
    selectPerson(0);
    press("pshEditRecord");
    selectAccount(0);
    QCOMPARE(field("edfPassword").echoMode(), QLineEdit::Password);
    QCOMPARE(field("txtEmailPassword").echoMode(), QLineEdit::Password);
    press("chkShowUserPassword");
    press("chkShowPasswordEmail");
    QCOMPARE(field("edfPassword").echoMode(), QLineEdit::Normal);
    QCOMPARE(field("txtEmailPassword").echoMode(), QLineEdit::Normal);
    // A mixed state masks as unchecked does.
    box("chkShowUserPassword").setCheckState(Qt::PartiallyChecked);
    QCOMPARE(field("edfPassword").echoMode(), QLineEdit::Password);
    // From the mixed state a click moves the box on to checked, which unmasks the field again.
    press("chkShowUserPassword");
    QCOMPARE(field("edfPassword").echoMode(), QLineEdit::Normal);

    press(qPrintable(button));
    QCOMPARE(box("chkShowUserPassword").isChecked(), userBoxStaysChecked);
    QCOMPARE(box("chkShowPasswordEmail").isChecked(), emailBoxStaysChecked);
    // The echo mode must follow the box after the button, so masking is tied to the box state and
    // not left behind.
    QCOMPARE(field("edfPassword").echoMode(), userBoxStaysChecked ? QLineEdit::Normal : QLineEdit::Password);
    QCOMPARE(field("txtEmailPassword").echoMode(), emailBoxStaysChecked ? QLineEdit::Normal : QLineEdit::Password);
}

// Each row is a session ending in Escape, the state it must end in and the number of rows left in
// the account list. All rows start by typing a change into the first name, which Escape must never
// save.
void TestPeople::escapeCancelsThroughTheShownPage_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<int>("accountRows");
    const QStringList editAda{"person:0", "pshEditRecord", "type:edfFirstName=changed"};
    QTest::newRow("Users page") << editAda + QStringList{"page:0", "escape"} << browsing << 1;
    // Escape on the Email page is the only row that empties the account list; the others keep the
    // one account.
    QTest::newRow("Email page") << editAda + QStringList{"page:1", "escape"} << browsing << 0;
    // Typing into the notes shows the Notes page, so Escape is pressed there.
    QTest::newRow("Notes page") << editAda + QStringList{"type:edfPeopleNotes=x", "escape"} << browsing << 1;
    QTest::newRow("browsing") << QStringList{"person:0", "escape"} << browsing << 1;
    // While an account is added or edited, Escape cancels the account and the person stays edited.
    QTest::newRow("editing an account") << editAda + QStringList{"account:0", "bvlEditSelectedEmail",
                                                                 "type:txtEmailAddress=x", "escape"}
                                        << afterCancelEmail << 1;
    QTest::newRow("adding an account") << editAda + QStringList{"page:1", "bvlAddNewEmail", "type:txtEmailAddress=x",
                                                                "escape"}
                                       << afterCancelEmail << 1;
}

// The window is activated and waited for so that Escape reaches the focused widget inside it.
void TestPeople::escapeCancelsThroughTheShownPage()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, enabled);
    QFETCH(int, accountRows);
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    addAccount(ada, QStringLiteral("ada@example.org"));
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    run(steps);
    QCOMPARE(enabledControls(), sorted(enabled));
    QCOMPARE(accounts().rowCount(), accountRows);
    // The change typed before Escape was never written.
    QCOMPARE(m_file->value(QStringLiteral("SELECT FirstName FROM People")), QStringLiteral("Ada"));
    QVERIFY(dialogs().shown().isEmpty());
}

// A new person has no key, so adding an account is refused, the state stays editing and no account
// row is created.
void TestPeople::addingAnAccountNeedsASavedPerson()
{
    addPerson(*m_file, {{"FirstName", "Ada"}});
    press("pshNewUserRecord");
    press("bvlAddNewEmail");
    QCOMPARE(dialogs().shown(), QStringList{"You need to save this first before adding email."});
    QCOMPARE(enabledControls(), sorted(editing));
    QCOMPARE(m_file->count(QStringLiteral("Email")), 0);
}

// The second person's account is added first, so the accounts shown must be filtered by person;
// row 0 of the account list is the first person's only account.
void TestPeople::selectingAnAccountWhileBrowsingFillsTheDisabledFields()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    const QString bob = addPerson(*m_file, {{"FirstName", "Bob"}});
    addAccount(bob, QStringLiteral("bob@example.org"), QStringLiteral("imap.b"), QStringLiteral("smtp.b"));
    const QString account =
        addAccount(ada, QStringLiteral("ada@example.org"), QStringLiteral("imap.a"), QStringLiteral("smtp.a"));
    selectPerson(0);
    selectAccount(0);
    // The hidden label holds the selected account's key.
    QCOMPARE(control<QLabel>(window(), "lblID_Email").text(), account);
    QCOMPARE(text("txtEmailAddress"), QStringLiteral("ada@example.org"));
    QCOMPARE(text("txtEmailLoginID"), QStringLiteral("ada"));
    QCOMPARE(text("txtEmailPassword"), QStringLiteral("pw-ada@example.org"));
    QCOMPARE(text("txtIncomingServer"), QStringLiteral("imap.a"));
    QCOMPARE(text("txtOutgoingServer"), QStringLiteral("smtp.a"));
    // Two distinct incoming and two distinct outgoing servers exist across both people, so each
    // popup lists two entries even though the selected person has one account.
    QCOMPARE(control<PopupMenu>(window(), "popIncomingServer").rowCount(), 2);
    QCOMPARE(control<PopupMenu>(window(), "popOutgoingServer").rowCount(), 2);
    QCOMPARE(enabledControls(), sorted(browsing));
}

// Add New Email after selecting an account keeps that account's values as the starting point for
// the new one.
void TestPeople::addAfterSelectingAKeepsAAndAddsASecond()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    const QString a =
        addAccount(ada, QStringLiteral("a@example.org"), QStringLiteral("imap.a"), QStringLiteral("smtp.a"));
    selectPerson(0);
    press("pshEditRecord");
    selectAccount(0);
    press("bvlAddNewEmail");
    QCOMPARE(text("txtEmailAddress"), QStringLiteral("a@example.org"));
    QCOMPARE(text("txtIncomingServer"), QStringLiteral("imap.a"));
    type("txtEmailLoginID", QStringLiteral("Zoë'second"));
    // Only the login ID was changed, so the new row copies the rest from the selected account and
    // the first row stays as it was.
    press("bvlSaveEmail");
    QCOMPARE(dialogs().shown(), QStringList{"New Record Added"});
    QCOMPARE(m_file->column(QStringLiteral("SELECT EmailLoginID FROM Email ORDER BY ID_Email")),
             (QStringList{"a", "Zoë'second"}));
    const QString second = m_file->value(QStringLiteral("SELECT max(ID_Email) FROM Email"));
    QCOMPARE(m_file->value(QStringLiteral("SELECT ID_People || '|' || EmailAddress || '|' || EmailLoginPW || '|' || "
                                          "IncomingServer || '|' || OutgoingServer FROM Email WHERE ID_Email=?"),
                           {second}),
             ada + QStringLiteral("|a@example.org|pw-a@example.org|imap.a|smtp.a"));
    // The account list then shows both rows, the original one first.
    QCOMPARE(firstCells(accounts()), (QStringList{a, second}));
    QCOMPARE(enabledControls(), sorted(afterSaveEmail));
}

// The second person's account has the lower key, so an edit that touched the wrong row would show
// in its values.
void TestPeople::editSelectedEmailChangesTheAccount()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    const QString bob = addPerson(*m_file, {{"FirstName", "Bob"}});
    const QString b = addAccount(bob, QStringLiteral("b@example.org"), QStringLiteral("imap.b"));
    const QString a = addAccount(ada, QStringLiteral("a@example.org"), QStringLiteral("imap.a"));
    selectPerson(0);
    press("pshEditRecord");
    selectAccount(0);
    press("bvlEditSelectedEmail");
    const QList<std::pair<const char*, QString>> typed{{"txtEmailAddress", "zoë@example.org"},
                                                       {"txtEmailLoginID", "o'brien"},
                                                       {"txtEmailPassword", "p\"w"},
                                                       {"txtIncomingServer", "imap.new"},
                                                       {"txtOutgoingServer", "smtp.new"}};
    for (const auto& [name, value] : typed)
        type(name, value);
    press("bvlSaveEmail");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    // Still two rows: an edit updates in place and never inserts.
    QCOMPARE(m_file->count(QStringLiteral("Email")), 2);
    QCOMPARE(m_file->value(QStringLiteral("SELECT ID_People || '|' || EmailAddress || '|' || EmailLoginID || '|' || "
                                          "EmailLoginPW || '|' || IncomingServer || '|' || OutgoingServer FROM Email "
                                          "WHERE ID_Email=?"),
                           {a}),
             ada + QStringLiteral("|zoë@example.org|o'brien|p\"w|imap.new|smtp.new"));
    QCOMPARE(m_file->value(QStringLiteral("SELECT EmailAddress || IncomingServer FROM Email WHERE ID_Email=?"), {b}),
             QStringLiteral("b@example.orgimap.b"));
    QCOMPARE(accounts().cell(0, 1), QStringLiteral("zoë@example.org"));
    QCOMPARE(enabledControls(), sorted(afterSaveEmail));
}

// Across all accounts in the order added, the incoming values are imap.b, imap.a, empty, imap.b,
// empty, which gives the expected distinct list imap.b, imap.a, empty. The outgoing values give
// smtp.x, smtp.y, empty in the same way. Empty is a suggestion like any other value.
void TestPeople::serverSuggestionsAreDistinctOverAllPeople()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    const QString bob = addPerson(*m_file, {{"FirstName", "Bob"}});
    addAccount(bob, QStringLiteral("b1@example.org"), QStringLiteral("imap.b"), QStringLiteral("smtp.x"));
    addAccount(ada, QStringLiteral("a1@example.org"), QStringLiteral("imap.a"), QStringLiteral("smtp.x"));
    addAccount(bob, QStringLiteral("b2@example.org"), QString(), QStringLiteral("smtp.y"));
    addAccount(ada, QStringLiteral("a2@example.org"), QStringLiteral("imap.b"), QString());
    addAccount(bob, QStringLiteral("b3@example.org"), QString(), QStringLiteral("smtp.x"));
    selectPerson(0);
    selectAccount(0);
    auto items = [this](const char* name) {
        PopupMenu& popup = control<PopupMenu>(window(), name);
        QStringList texts;
        for (int i = 0; i < popup.rowCount(); ++i)
            texts.append(popup.itemText(i));
        return texts;
    };
    QCOMPARE(items("popIncomingServer"), (QStringList{"imap.b", "imap.a", ""}));
    QCOMPARE(items("popOutgoingServer"), (QStringList{"smtp.x", "smtp.y", ""}));
    // Filling the popup leaves no entry chosen.
    QCOMPARE(control<PopupMenu>(window(), "popIncomingServer").selectedIndex(), -1);

    // A server typed in is saved, and offered after the next refill.
    press("pshEditRecord");
    selectAccount(0);
    press("bvlAddNewEmail");
    type("txtIncomingServer", QStringLiteral("imap.typed"));
    press("bvlSaveEmail");
    press("bvlAddNewEmail");
    QCOMPARE(items("popIncomingServer"), (QStringList{"imap.b", "imap.a", "", "imap.typed"}));
}

// Row 1 is the second account, so both fields start from imap.b and smtp.b while the popups list
// imap.a first.
void TestPeople::aPickCopiesIntoTheFieldAndARefillDoesNot()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    addAccount(ada, QStringLiteral("a1@example.org"), QStringLiteral("imap.a"), QStringLiteral("smtp.a"));
    addAccount(ada, QStringLiteral("a2@example.org"), QStringLiteral("imap.b"), QStringLiteral("smtp.b"));
    selectPerson(0);
    press("pshEditRecord");
    selectAccount(1);
    // Selecting refilled both popups; the fields keep the account's servers.
    QCOMPARE(text("txtIncomingServer"), QStringLiteral("imap.b"));
    QCOMPARE(text("txtOutgoingServer"), QStringLiteral("smtp.b"));
    press("bvlAddNewEmail");
    QCOMPARE(text("txtIncomingServer"), QStringLiteral("imap.b"));
    QCOMPARE(text("txtOutgoingServer"), QStringLiteral("smtp.b"));

    // The user picks the first entry of each popup with the keyboard.
    for (const char* name : {"popIncomingServer", "popOutgoingServer"}) {
        PopupMenu& popup = control<PopupMenu>(window(), name);
        popup.setFocus();
        // Down on a popup with nothing chosen picks its first entry, which is copied into the
        // field below it.
        QTest::keyClick(&popup, Qt::Key_Down);
    }
    QCOMPARE(text("txtIncomingServer"), QStringLiteral("imap.a"));
    QCOMPARE(text("txtOutgoingServer"), QStringLiteral("smtp.a"));
    press("bvlSaveEmail");
    // The third row is the new account, with the picked servers and not the ones it started from.
    QCOMPARE(m_file->column(QStringLiteral("SELECT IncomingServer || OutgoingServer FROM Email ORDER BY ID_Email")),
             (QStringList{"imap.asmtp.a", "imap.bsmtp.b", "imap.asmtp.a"}));
}

// Cancel Email empties the fields and disables Save Email but leaves the stored account and its
// selection untouched.
void TestPeople::cancelEmailThenEditSelectedEmailKeepsTheAccount()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    const QString a = addAccount(ada, QStringLiteral("a@example.org"), QStringLiteral("imap.a"));
    selectPerson(0);
    press("pshEditRecord");
    selectAccount(0);
    press("bvlEditSelectedEmail");
    type("txtEmailAddress", QStringLiteral("typed@example.org"));
    press("bvlCancelEmail");
    for (const QString& name : emailFields)
        QCOMPARE(text(qPrintable(name)), QString());
    QVERIFY(!control(window(), "bvlSaveEmail").isEnabled());
    QCOMPARE(enabledControls(), sorted(afterCancelEmail));
    QCOMPARE(m_file->value(QStringLiteral("SELECT EmailAddress FROM Email")), QStringLiteral("a@example.org"));

    // The account is still selected; editing it again shows the emptied fields, but Cancel emptied
    // them, not the user: saving leaves the stored account as it is.
    press("bvlEditSelectedEmail");
    for (const QString& name : emailFields)
        QCOMPARE(text(qPrintable(name)), QString());
    press("bvlSaveEmail");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(m_file->value(QStringLiteral("SELECT ID_People || '|' || EmailAddress || EmailLoginID || EmailLoginPW || "
                                          "IncomingServer || OutgoingServer FROM Email WHERE ID_Email=?"),
                           {a}),
             ada + QStringLiteral("|a@example.orgapw-a@example.orgimap.a"));

    // Typing into a field Cancel emptied changes the stored account: nobody else changed it.
    selectAccount(0);
    press("bvlEditSelectedEmail");
    press("bvlCancelEmail");
    press("bvlEditSelectedEmail");
    QCOMPARE(text("txtEmailAddress"), QString());
    type("txtEmailAddress", QStringLiteral("new@example.org"));
    press("bvlSaveEmail");
    QCOMPARE(dialogs().shown(), (QStringList{"Record Updated", "Record Updated"}));
    QCOMPARE(m_file->value(QStringLiteral("SELECT EmailAddress FROM Email WHERE ID_Email=?"), {a}),
             QStringLiteral("new@example.org"));
}

void TestPeople::aFailedEmailSaveKeepsTheAccountOpen()
{
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    m_file->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Email BEGIN SELECT RAISE(ABORT, 'full'); END"));
    selectPerson(0);
    press("pshEditRecord");
    press("bvlAddNewEmail");
    type("txtEmailAddress", QStringLiteral("new@example.org"));
    type("txtEmailPassword", QStringLiteral("s3cret"));
    press("bvlSaveEmail");
    QCOMPARE(dialogs().shown(), QStringList{"Database Error: 19\n\nfull"});
    QCOMPARE(enabledControls(), sorted(addingAccount));
    QCOMPARE(text("txtEmailAddress"), QStringLiteral("new@example.org"));
    QCOMPARE(text("txtEmailPassword"), QStringLiteral("s3cret"));
    QCOMPARE(m_file->count(QStringLiteral("Email")), 0);
    QCOMPARE(text("txtID_People"), ada);
}

// Another copy of Quorvane deletes the account on screen: Edit Selected Email, and Save of an edit
// begun before, say so, drop it from the list and write nothing.
void TestPeople::anAccountDeletedElsewhereIsNeitherEditedNorAdded()
{
    // The message expected both when editing an account that is already gone and when saving an
    // edit of one.
    const QString gone = QStringLiteral("This e-mail account is no longer in the database.");
    const QString ada = addPerson(*m_file, {{"FirstName", "Ada"}});
    const QString first = addAccount(ada, QStringLiteral("a@example.org"));
    const QString second = addAccount(ada, QStringLiteral("b@example.org"));
    const QString deleteAccount = QStringLiteral("DELETE FROM Email WHERE ID_Email = ?");
    selectPerson(0);
    press("pshEditRecord");
    // The row is found by key, since the position of an account in the list is not fixed by the
    // data.
    selectAccount(static_cast<int>(firstCells(accounts()).indexOf(first)));
    // The account is deleted straight through the database, outside the window, after it has been
    // selected.
    m_file->db().execute(deleteAccount, {first});
    press("bvlEditSelectedEmail");
    QCOMPARE(dialogs().shown(), QStringList{gone});
    QCOMPARE(firstCells(accounts()), QStringList{second});
    // The refused edit leaves Save Email disabled and the fields empty.
    QVERIFY(!control(window(), "bvlSaveEmail").isEnabled());
    QCOMPARE(text("txtEmailAddress"), QString());

    dialogs().clearShown();
    selectAccount(0);
    press("bvlEditSelectedEmail");
    // This time the account is deleted after the edit has begun, so the check runs at Save.
    m_file->db().execute(deleteAccount, {second});
    type("txtEmailAddress", QStringLiteral("typed@example.org"));
    press("bvlSaveEmail");
    QCOMPARE(dialogs().shown(), QStringList{gone});
    QCOMPARE(accounts().rowCount(), 0);
    // The save wrote nothing, not even a new row, and the list dropped the account.
    QCOMPARE(m_file->count(QStringLiteral("Email")), 0);
}

// A list whose select fails says so over its own window, and opens no other.
void TestPeople::aFailedListSelectIsReportedInThisWindow()
{
    addMachine(*m_file, {{"MachineName", "m1"}});
    addPerson(*m_file, {{"FirstName", "Ada"}});
    window();
    // The window exists before the Email table is renamed, so it opened normally.
    m_file->exec(QStringLiteral("ALTER TABLE Email RENAME TO Gone"));
    selectPerson(0);
    // The error from selecting the person is discarded, so only the one from Edit User is
    // compared.
    dialogs().clearShown();
    press("pshEditRecord");
    // The error text comes from the database in use and differs between a server and a file.
    QCOMPARE(dialogs().shown(), QStringList{onServer() ? "Database Error: 1\n\nrelation \"email\" does not exist"
                                                       : "Database Error: 1\n\nno such table: Email"});
    // The error is shown over the People window.
    QCOMPARE(dialogs().lastMessageParent(), &window());
    // No Machines window is opened by the failure.
    QVERIFY(!liveWindow<ui::winMachines>());
}

void TestPeople::fieldsAlignLeftWhenTheyLoseFocus()
{
    addPerson(*m_file, {{"FirstName", "Ada"}});
    selectPerson(0);
    press("pshEditRecord");
    press("bvlAddNewEmail");
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    // For each field: set right alignment, focus it, confirm it stays right while focused, then
    // move the focus away and expect left alignment. Add New Email has enabled the account fields
    // so they can take focus.
    for (const char* name :
         {"edfFirstName", "edfLastName", "edfUserName", "edfShortName", "edfPassword", "txtEmailAddress",
          "txtEmailLoginID", "txtEmailPassword", "txtIncomingServer", "txtOutgoingServer"}) {
        QLineEdit& line = field(name);
        showPageOf(line);
        line.setAlignment(Qt::AlignRight);
        line.setFocus();
        QVERIFY2(line.hasFocus(), name);
        QCOMPARE(line.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The machine list is an enabled control outside the fields, so focusing it makes the
        // field lose focus.
        control(window(), "lbxMachinesRelated").setFocus();
        QCOMPARE(line.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
    auto& notes = control<TextArea>(window(), "edfPeopleNotes");
    showPageOf(notes);
    // The notes get text and a selection before the alignment is set, so that the alignment is
    // applied to existing text.
    notes.setText(QStringLiteral("x"));
    notes.selectAll();
    notes.setAlignment(Qt::AlignRight);
    notes.setFocus();
    QVERIFY(notes.hasFocus());
    control(window(), "pshSaveNotesTab").setFocus();
    QCOMPARE(notes.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

// Close destroys the window instead of hiding it, so no selection or state carries over.
void TestPeople::closeEndsTheWindow()
{
    addPerson(*m_file, {{"FirstName", "Ada"}});
    selectPerson(0);
    click(window(), "bvlClose");
    QVERIFY(!liveWindow<ui::winPeople>());
    // Made afresh at its next use, in browsing with nothing selected.
    QCOMPARE(people().selectedRow(), -1);
    QCOMPARE(text("edfFirstName"), QString());
    QCOMPARE(enabledControls(), sorted(browsing));
}

QUORVANE_TEST_MAIN(TestPeople)
#include "tst_people.moc"
