/*
 * Qt Test suite that drives the application's record windows (Machines, People and Software), the
 * Welcome window and the Control Panel as a user would, through the support helpers. For each row
 * of each test, init gives the app a fresh TempDatabase and a DialogScript, and cleanup closes
 * every window before releasing the script and then the file. A test seeds rows with the add
 * helpers or raw SQL, queues dialog answers with answerNextWith, and acts on controls found by
 * object name. It then checks the messages the script recorded, the row counts in the database and
 * the widgets' contents. The Welcome window test skips that setup, so it depends on no database
 * having been chosen earlier in the run.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"
#include "ui/MenuBar1.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"
#include "ui/winSplash/winSplash.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

// What a new user runs into across the windows: a message box over the Welcome window, a delete
// that selects the neighbour, drops of the wrong kind or along a hand's path, closing or quitting
// while a record is being edited, popups reached with Tab, the Control Panel's file name, and the
// Software window after seats changed.
class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test locations, so settings and files the app writes
    // during the run stay out of the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void welcomeWindowWaitsForAMessageBoxOverIt();

    // Each slot with a _data companion runs once per row its companion adds; QFETCH in the slot
    // reads that row's columns by name, and init and cleanup run around every row.
    void deleteSelectsNoOtherRecord_data();
    void deleteSelectsNoOtherRecord();

    void dropsOfTheWrongKindLinkNothing_data();
    void dropsOfTheWrongKindLinkNothing();
    void dropsAlongAHandsPath_data();
    void dropsAlongAHandsPath();

    void closingWhileEditingAsks_data();
    void closingWhileEditingAsks();
    void savingOnCloseKeepsTheAccountBeingTyped();
    void quitAsksForEachWindowThatIsEditing_data();
    void quitAsksForEachWindowThatIsEditing();
    void closeQuestionNamesWindowAndRecord_data();
    void closeQuestionNamesWindowAndRecord();

    void aRecordDeletedElsewhereIsNeitherEditedNorAdded_data();
    void aRecordDeletedElsewhereIsNeitherEditedNorAdded();
    void anotherInventoryRefillsTheOpenWindows_data();
    void anotherInventoryRefillsTheOpenWindows();

    void lookupPopupsReachedWithTabOfferTheirLists_data();
    void lookupPopupsReachedWithTabOfferTheirLists();

    void controlPanelShowsTheFileNameAsPlainText();
    void controlPanelShowsALongFileNameWhole();

    void softwareWindowFollowsEveryChangeOfSeats_data();
    void softwareWindowFollowsEveryChangeOfSeats();
    void softwareWindowBeingEditedKeepsItsFields();

private:
    // The first dereference reaches the DialogScript and the second its ScriptedDialogs. This is
    // valid only after init has built m_dialogs, so it is not usable in the Welcome window test.
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    // Puts the machine with this key into editing, on the given page.
    void editMachine(const QString& machine, int page);
    // Reads a Software window line edit by object name; the two seat tests use it to compare the
    // shown field against the database after changes made in the Machines window.
    QString softwareField(const char* name) { return control<QLineEdit>(winSoftware(), name).text(); }

    // Replaced for every test row, so counts such as m_file->count(table) start from only the rows
    // that row adds.
    std::unique_ptr<TempDatabase> m_file;
    // Holds the queued answers and the record of shown dialogs; it is reset before the file, after
    // all windows are closed.
    std::unique_ptr<DialogScript> m_dialogs;
};

void TestWindows::init()
{
    // The Welcome window's test needs the run as it starts: no database, and the desktop's dialogs.
    if (QTest::currentTestFunction() == QLatin1String("welcomeWindowWaitsForAMessageBoxOverIt"))
        return;
    // The database is made the app's current one before any window opens, so windows created later
    // in the test read this file.
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestWindows::cleanup()
{
    // Windows close first, while the dialog script and the database still exist, since closing an
    // editing window can ask a question or write a record. For the Welcome test both pointers are
    // null and the resets do nothing.
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

void TestWindows::editMachine(const QString& machine, int page)
{
    // The machine is found by its key in the list's first column, so the key returned by
    // addMachine selects the row; the Edit click acts on that selection.
    ListBox& machines = control<ListBox>(winMachines(), "lbMachineList");
    clickRow(machines, static_cast<int>(firstCells(machines).indexOf(machine)));
    click(winMachines(), "pshEditMachine");
    // The tab is chosen after Edit; the tests use page 0 for the general fields, 2 for users and 3
    // for software.
    control<QTabWidget>(winMachines(), "tabMachineDetail").setCurrentIndex(page);
}

// Edit > Preferences before any database shows a real message box over the Welcome window, from the
// window's own menu. Timer1 fires while the box waits for its answer; the Welcome window, the box and
// the menu must all outlive the box's event loop, and the handover follows once it is answered.
void TestWindows::welcomeWindowWaitsForAMessageBoxOverIt()
{
    // Preferences answers with a message box only while no database was chosen: this test runs first.
    QVERIFY(!app().hasChosenDatabase());
    // Timer1 is started here at 50 ms, well before the 600 ms check below, so by the time the box
    // is inspected the timer has already fired.
    ui::winSplash& splash = winSplash();
    QVERIFY(QTest::qWaitForWindowActive(&splash));
    splash.timer1().start(50);

    bool splashOutlivedTheTimer = false;
    bool panelWaited = false;
    QString shownText;
    // The splash is the context object: if it is destroyed first, Qt drops this callback, the
    // flags stay false, and the checks after the click fail.
    QTimer::singleShot(600, &splash, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no modal message box active, nothing is recorded and shownText stays empty, which
        // fails the comparison below.
        if (!box)
            return;
        shownText = box->text();
        // Still existing 550 ms after Timer1 fired shows the Welcome window did not go away while
        // the box was open.
        splashOutlivedTheTimer = liveWindow<ui::winSplash>() != nullptr;
        // No Control Panel yet shows the handover to it was held back until the box is answered.
        panelWaited = liveWindow<ui::winControlPanel>() == nullptr;
        // Answering ends the box's event loop, which lets the menu click below return.
        box->button(QMessageBox::Ok)->click();
    });

    // The Edit menu is looked up by object name under the Welcome window's own menu bar, so the
    // click goes through that window's menu and not an action triggered directly.
    auto* menu = control<QMenuBar>(splash, "MenuBar1").findChild<QMenu*>(QStringLiteral("EditMenu"));
    QVERIFY(menu);
    // The menu must be shown and exposed before actionGeometry gives a usable point to click.
    menu->popup(splash.mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QAction& preferences = app().menuBar1().preferences();
    // The checks that follow run after this click returns, which relies on the box having been
    // answered by the timer above from inside its own event loop.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(&preferences).center());

    QCOMPARE(shownText, QStringLiteral("Choose a database to connect to first."));
    QVERIFY(splashOutlivedTheTimer);
    QVERIFY(panelWaited);
    // After the answer the handover is allowed to take up to three seconds: the Control Panel must
    // appear and the Welcome window must be gone.
    QTRY_VERIFY_WITH_TIMEOUT(liveWindow<ui::winControlPanel>() != nullptr, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(liveWindow<ui::winSplash>() == nullptr, 3000);
    QVERIFY(liveWindow<ui::winControlPanel>()->isVisible());
}

void TestWindows::deleteSelectsNoOtherRecord_data()
{
    // Per window: the record list, its Delete and Edit buttons, the widget showing the loaded
    // record's key, and the message Edit shows when no row is selected.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("deleteButton");
    QTest::addColumn<QString>("editButton");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QStringList>("afterEdit");
    QTest::newRow("machines") << "winMachines"
                              << "lbMachineList"
                              << "pshDeleteMachine"
                              << "pshEditMachine"
                              << "txtID_Machine" << QStringList{"Please select a machine to edit."};
    QTest::newRow("people") << "winPeople"
                            << "lbxPeopleList"
                            << "pshDelete"
                            << "pshEditRecord"
                            << "txtID_People" << QStringList{"No row selected"};
    QTest::newRow("software") << "winSoftware"
                              << "lbSoftwareList"
                              << "pshDeleteSoftware"
                              << "pshEditSoftware"
                              << "txtSoftwareID" << QStringList{"Please make a software selection to edit."};
}

void TestWindows::deleteSelectsNoOtherRecord()
{
    QFETCH(QString, window);
    QFETCH(QString, listName);
    QFETCH(QString, deleteButton);
    QFETCH(QString, editButton);
    QFETCH(QString, keyField);
    QFETCH(QStringList, afterEdit);
    // Three records per table put a neighbour on both sides of the middle row, so selecting either
    // neighbour after the delete would be visible.
    for (const char* name : {"first", "second", "third"}) {
        addMachine(*m_file, {{"MachineName", name}});
        addPerson(*m_file, {{"LastName", name}});
        addSoftware(*m_file, {{"Product", name}});
    }
    // Any name other than the first two falls through to the Software window.
    Window* win = nullptr;
    if (window == QLatin1String("winMachines"))
        win = &winMachines();
    else if (window == QLatin1String("winPeople"))
        win = &winPeople();
    else
        win = &winSoftware();
    ListBox& list = control<ListBox>(*win, qPrintable(listName));
    // Row 1 is the middle record; its key is read from column 0 before the delete removes it.
    clickRow(list, 1);
    const QString deleted = list.cell(1, 0);
    // A change signal would mean a row got selected after the delete; the spy must stay at zero.
    QSignalSpy changes(&list, &ListBox::change);
    // The confirmation question is answered with Delete, so the record really goes.
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(*win, qPrintable(deleteButton));

    QCOMPARE(list.rowCount(), 2);
    QVERIFY(!firstCells(list).contains(deleted));
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(changes.count(), 0);
    // No neighbour was loaded in the deleted record's place.
    QWidget& key = control(*win, qPrintable(keyField));
    // The key is shown in a QLabel in some windows and a QLineEdit in others; the widget must be
    // one of the two.
    const QString shownKey =
        qobject_cast<QLabel*>(&key) ? qobject_cast<QLabel*>(&key)->text() : qobject_cast<QLineEdit*>(&key)->text();
    // Empty, or still the deleted key, both pass; a neighbour's key loaded in its place fails and
    // is printed.
    QVERIFY2(shownKey.isEmpty() || shownKey == deleted, qPrintable(shownKey));
    // Only the messages from the Edit click are compared, so the delete's confirmation is cleared
    // first.
    dialogs().clearShown();
    click(*win, qPrintable(editButton));
    QCOMPARE(dialogs().shown(), afterEdit);
}

void TestWindows::dropsOfTheWrongKindLinkNothing_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("links");
    // The two typed formats the lists accept; a drop carries one of them and the plain-text key.
    const QString person = QStringLiteral("application/x-quorvane-person");
    const QString product = QStringLiteral("application/x-quorvane-product");
    // Page 2 holds the machine's users and links into MachinePeople, page 3 its software and links
    // into MachineSoftware. A drop whose typed format names the other kind is refused with a
    // message; the matching kind links one row.
    QTest::newRow("product on users") << 2 << "lbMachineUsers" << product
                                      << QStringList{"The dropped item does not name a person."} << 0;
    QTest::newRow("person on software") << 3 << "lbSoftware" << person
                                        << QStringList{"The dropped item does not name a product."} << 0;
    QTest::newRow("person on users") << 2 << "lbMachineUsers" << person << QStringList{} << 1;
    QTest::newRow("product on software") << 3 << "lbSoftware" << product << QStringList{} << 1;
    // With no typed format, the drop carries only the key as text and still links, on either page.
    QTest::newRow("plain text on users") << 2 << "lbMachineUsers" << QString() << QStringList{} << 1;
    QTest::newRow("plain text on software") << 3 << "lbSoftware" << QString() << QStringList{} << 1;
}

// A person and a product with the same key: only the kind tells them apart.
void TestWindows::dropsOfTheWrongKindLinkNothing()
{
    QFETCH(int, page);
    QFETCH(QString, listName);
    QFETCH(QString, kind);
    QFETCH(QStringList, shown);
    QFETCH(int, links);
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    // Person and product share key 5, so the text "5" alone matches either; only the typed format
    // can decide.
    m_file->exec(QStringLiteral("INSERT INTO People (ID_People, LastName) VALUES (5, 'Lee')"));
    m_file->exec(QStringLiteral(
        "INSERT INTO Software (ID_Software, Product, Seats, SeatsAvailable) VALUES (5, 'Office', 3, 3)"));
    editMachine(machine, page);
    QMimeData data;
    data.setText(QStringLiteral("5"));
    // An empty kind leaves only the text set, for the plain-text rows.
    if (!kind.isEmpty())
        data.setData(kind, "5");
    dropData(control<ListBox>(winMachines(), qPrintable(listName)), data);

    QCOMPARE(dialogs().shown(), shown);
    // Software links use up a seat: a linked product goes from 3 available to 2, while a people
    // link or a refused drop leaves 3.
    const QString table = page == 2 ? QStringLiteral("MachinePeople") : QStringLiteral("MachineSoftware");
    QCOMPARE(m_file->count(table), links);
    QCOMPARE(control<ListBox>(winMachines(), qPrintable(listName)).rowCount(), links);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")),
             page == 3 && links ? QStringLiteral("2") : QStringLiteral("3"));
}

void TestWindows::dropsAlongAHandsPath_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("links");
    // While the machine is being edited a drop links one row silently; while only browsing, the
    // drop shows the message asking for Edit first and links nothing.
    QTest::newRow("users, editing") << 2 << "lbMachineUsers" << true << QStringList{} << 1;
    QTest::newRow("software, editing") << 3 << "lbSoftware" << true << QStringList{} << 1;
    QTest::newRow("users, browsing") << 2 << "lbMachineUsers" << false
                                     << QStringList{"Select the Edit Machine button first."} << 0;
    QTest::newRow("software, browsing") << 3 << "lbSoftware" << false
                                        << QStringList{"Select the Edit Machine button first."} << 0;
}

// The pointer comes from another window: it enters the Machines window at its left edge, level with
// the list, and crosses the window's margin, the group box and the page's margin before the list.
void TestWindows::dropsAlongAHandsPath()
{
    QFETCH(int, page);
    QFETCH(QString, listName);
    QFETCH(bool, editing);
    QFETCH(QStringList, shown);
    QFETCH(int, links);
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString person = addPerson(*m_file, {{"LastName", "Lee"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "3"}, {"SeatsAvailable", "3"}});
    ui::winMachines& win = winMachines();
    if (editing) {
        // Browsing selects the only machine (row 0) and switches the tab without clicking Edit.
        editMachine(machine, page);
    } else {
        clickRow(win.machineList(), 0);
        control<QTabWidget>(win, "tabMachineDetail").setCurrentIndex(page);
    }
    // The window must be exposed so the mapped points and the synthesized drag events land on real
    // geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    ListBox& list = control<ListBox>(win, qPrintable(listName));
    // The list's centre in window coordinates; the path starts at x = 1 on the same height and
    // runs straight to it, as described above.
    const QPoint onList = list.mapTo(&win, list.rect().center());
    QMimeData data;
    const QString key = page == 2 ? person : product;
    data.setText(key);
    // Both the text and the matching typed format carry the same key, so only editing or browsing
    // decides the outcome.
    data.setData(page == 2 ? QStringLiteral("application/x-quorvane-person")
                           : QStringLiteral("application/x-quorvane-product"),
                 key.toUtf8());
    // The drag helper must report success, or the checks below would test a drag that never
    // reached the list.
    QVERIFY(dragAlong(win, straightPath(QPoint(1, onList.y()), onList), data));

    QCOMPARE(dialogs().shown(), shown);
    const QString table = page == 2 ? QStringLiteral("MachinePeople") : QStringLiteral("MachineSoftware");
    QCOMPARE(m_file->count(table), links);
    if (page == 3)
        QVERIFY(!control(win, "pshCancel").isEnabled());
}

void TestWindows::closingWhileEditingAsks_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("saved");
    // Four answers for each of three windows make twelve rows. Save keeps the typing and closes,
    // Discard closes without writing, and Cancel keeps the window editing.
    for (const char* window : {"winMachines", "winPeople", "winSoftware"}) {
        QTest::addRow("%s, Save", window) << window << "Save" << true << 1;
        QTest::addRow("%s, Discard", window) << window << "Discard" << true << 0;
        QTest::addRow("%s, Cancel", window) << window << "Cancel" << false << 0;
        // An empty answer queues nothing; this row expects the same outcome as Cancel: window
        // open, nothing written.
        QTest::addRow("%s, Escape", window) << window << "" << false << 0;
    }
}

namespace {

// What startNewRecord hands back: the window, the object name of its name field, the table and
// column where that field is saved, and the title the close question must carry.
struct EditedWindow
{
    Window* window;
    const char* field;
    QString table;
    QString column;
    QString title;
};

// Clicks the window's New button, so the returned window is in editing with an empty record. Any
// name other than the first two falls through to Software.
EditedWindow startNewRecord(const QString& name)
{
    if (name == QLatin1String("winMachines")) {
        click(winMachines(), "pshNewMachine");
        return {&winMachines(), "edfMachineName", QStringLiteral("Machines"), QStringLiteral("MachineName"),
                QStringLiteral("Machines")};
    }
    if (name == QLatin1String("winPeople")) {
        click(winPeople(), "pshNewUserRecord");
        return {&winPeople(), "edfLastName", QStringLiteral("People"), QStringLiteral("LastName"),
                QStringLiteral("People")};
    }
    click(winSoftware(), "pshNewSoftware");
    return {&winSoftware(), "txtSoftwareProduct", QStringLiteral("Software"), QStringLiteral("Product"),
            QStringLiteral("Software")};
}

} // namespace

// The window manager's close box on a window whose record is being entered.
void TestWindows::closingWhileEditingAsks()
{
    QFETCH(QString, window);
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(int, saved);
    const EditedWindow edited = startNewRecord(window);
    typeInto(*edited.window, edited.field, QStringLiteral("typed"));
    // Closing may delete the window, so a guarded pointer is kept; it reads null once the object
    // is gone.
    QPointer<Window> win = edited.window;
    if (!answer.isEmpty())
        dialogs().answerNextWith(answer);
    win->windowHandle()->close(); // as the close box does
    // Deferred deletions are flushed so a window deleted on close is really gone and the pointer
    // is null before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Exactly one question, whose message ends with the typed name on a second line.
    QCOMPARE(dialogs().messageDialogs().size(), 1);
    QCOMPARE(dialogs().shown().constFirst(), QStringLiteral("Save the changes to this record?\ntyped"));
    const MessageDialogQuestion& question = dialogs().messageDialogs().constFirst();
    QCOMPARE(question.title, edited.title);
    QCOMPARE(question.actionCaption, QStringLiteral("Save"));
    QCOMPARE(question.alternateCaption, QStringLiteral("Discard"));
    QCOMPARE(question.cancelCaption, QStringLiteral("Cancel"));
    QVERIFY(question.cancelVisible);
    // A closed window counts whether it was deleted or only marked closed.
    QCOMPARE(win.isNull() || win->isClosed(), closed);
    QCOMPARE(m_file->count(edited.table), saved);
    // Save must write the typed text into the name column of the new row, not just create an empty
    // record.
    if (saved)
        QCOMPARE(m_file->value(QStringLiteral("SELECT %1 FROM %2").arg(edited.column, edited.table)),
                 QStringLiteral("typed"));
    // After Cancel or an unanswered question the window keeps editing with the typing intact.
    if (!closed) {
        QVERIFY(win->isEditingRecord());
        QCOMPARE(control<QLineEdit>(*win, edited.field).text(), QStringLiteral("typed"));
    }
}

// Saving on close saves the e-mail account being typed too, not only the person.
void TestWindows::savingOnCloseKeepsTheAccountBeingTyped()
{
    addPerson(*m_file, {{"FirstName", "Ada"}});
    ui::winPeople& people = winPeople();
    clickRow(control<ListBox>(people, "lbxPeopleList"), 0);
    click(people, "pshEditRecord");
    // The Add button sits on another tab; that page is shown first so the click reaches a visible
    // button.
    showPageOf(control(people, "bvlAddNewEmail"));
    click(people, "bvlAddNewEmail");
    typeInto(people, "txtEmailAddress", QStringLiteral("ada@example.org"));
    QPointer<Window> win = &people;
    dialogs().answerNextWith(QStringLiteral("Save"));
    win->windowHandle()->close(); // as the close box does
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The close question names the person by first name, then saving shows two messages in this
    // order: one for the new e-mail row and one for the updated person.
    QCOMPARE(dialogs().shown(),
             (QStringList{"Save the changes to this record?\nAda", "New Record Added", "Record Updated"}));
    // The address typed but not yet added on its own is saved by the Save on close.
    QCOMPARE(m_file->value(QStringLiteral("SELECT EmailAddress FROM Email")), QStringLiteral("ada@example.org"));
    QVERIFY(win.isNull() || win->isClosed());
}

void TestWindows::quitAsksForEachWindowThatIsEditing_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<int>("savedMachines");
    QTest::addColumn<int>("savedProducts");
    // Machines and Software are both editing, so "save both" and "discard both" each answer two
    // questions and quit.
    QTest::newRow("save both") << QStringList{"Save", "Save"} << true << 1 << 1;
    QTest::newRow("discard both") << QStringList{"Discard", "Discard"} << true << 0 << 0;
    // One answer only: cancelling the first question stops the quit before the second window is
    // asked.
    QTest::newRow("cancel the first") << QStringList{"Cancel"} << false << 0 << 0;
    // Minus one marks the row where either window may ask first, so which table gains the row is
    // checked separately below.
    QTest::newRow("save one, cancel the other") << QStringList{"Save", "Cancel"} << false << -1 << -1;
}

// Ctrl+Q with a machine and a product being entered: one question for each of the two windows, and
// none for the People window, which is only browsing.
void TestWindows::quitAsksForEachWindowThatIsEditing()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, quits);
    QFETCH(int, savedMachines);
    QFETCH(int, savedProducts);
    // The People window is opened and left browsing, so it is present at quit and must not ask.
    winPeople();
    const EditedWindow machine = startNewRecord(QStringLiteral("winMachines"));
    typeInto(*machine.window, machine.field, QStringLiteral("typed"));
    const EditedWindow product = startNewRecord(QStringLiteral("winSoftware"));
    typeInto(*product.window, product.field, QStringLiteral("typed"));
    // Answers are queued in order and the first goes to whichever window asks first.
    for (const QString& answer : answers)
        dialogs().answerNextWith(answer);

    // The timers belong to this object, so when the test returns they are destroyed and cannot
    // fire during a later test.
    QObject scope; // takes the timers along at the end, so none ends a later run
    // Quit is triggered from inside the event loop started below, as the menu would do it.
    QTimer::singleShot(0, &scope, [] { app().menuBar1().fileQuit().trigger(); });
    // If quit is cancelled nothing ends the loop, so this exits with 2 after 1.5 s; a completed
    // quit ends it first with 0.
    QTimer::singleShot(1500, &scope, [] { QCoreApplication::exit(2); }); // a run that goes on
    const int result = QCoreApplication::exec();

    QCOMPARE(result, quits ? 0 : 2);
    // One question per queued answer: two when both are answered, one when the first is cancelled.
    QCOMPARE(dialogs().messageDialogs().size(), answers.size());
    QStringList titles;
    for (const MessageDialogQuestion& question : dialogs().messageDialogs()) {
        QCOMPARE(question.message, QStringLiteral("Save the changes to this record?\ntyped"));
        titles.append(question.title);
    }
    // The order in which windows ask is not fixed, so the titles are sorted before comparing.
    if (answers.size() == 2) {
        titles.sort();
        QCOMPARE(titles, (QStringList{"Machines", "Software"}));
    }
    // Every queued answer was used; a leftover would mean a window did not ask.
    QCOMPARE(dialogs().unanswered(), 0);
    if (savedMachines >= 0) {
        QCOMPARE(m_file->count(QStringLiteral("Machines")), savedMachines);
        QCOMPARE(m_file->count(QStringLiteral("Software")), savedProducts);
    } else {
        // The first window asked was saved; the second, cancelled, still holds its typing.
        QCOMPARE(m_file->count(QStringLiteral("Machines")) + m_file->count(QStringLiteral("Software")), 1);
        // Whichever table has a row tells which window was asked first; the other must still be
        // editing.
        const bool machineSaved = m_file->count(QStringLiteral("Machines")) == 1;
        const EditedWindow& open = machineSaved ? product : machine;
        QVERIFY(open.window->isEditingRecord());
        QCOMPARE(control<QLineEdit>(*open.window, open.field).text(), QStringLiteral("typed"));
    }
    // A cancelled quit leaves both editing windows alive.
    if (!quits) {
        QVERIFY(liveWindow<ui::winMachines>());
        QVERIFY(liveWindow<ui::winSoftware>());
    }
}

namespace {

// A window of records with what a test of its whole records needs.
struct RecordWindow
{
    // Per window: its record list, its Edit button, a field other than the key that can be typed
    // in while editing, its table and key column, and the column addNamed fills with a name.
    Window* window;
    const char* list;
    const char* edit;
    const char* field;
    QString table;
    QString keyColumn;
    QString nameColumn;
};

// Any name other than the first two falls through to Software.
RecordWindow recordWindow(const QString& name)
{
    if (name == QLatin1String("winMachines"))
        return {&winMachines(),
                "lbMachineList",
                "pshEditMachine",
                "edfModel",
                QStringLiteral("Machines"),
                QStringLiteral("ID_Machine"),
                QStringLiteral("MachineName")};
    if (name == QLatin1String("winPeople"))
        return {&winPeople(),
                "lbxPeopleList",
                "pshEditRecord",
                "edfLastName",
                QStringLiteral("People"),
                QStringLiteral("ID_People"),
                QStringLiteral("FirstName")};
    return {&winSoftware(),           "lbSoftwareList",           "pshEditSoftware",
            "txtSoftwareVersion",     QStringLiteral("Software"), QStringLiteral("ID_Software"),
            QStringLiteral("Product")};
}

// Returns the key the add helper reports, which the tests find in the list's first column and use
// in DELETE statements.
QString addNamed(TempDatabase& file, const QString& window, const QString& name)
{
    if (window == QLatin1String("winMachines"))
        return addMachine(file, {{"MachineName", name}});
    if (window == QLatin1String("winPeople"))
        return addPerson(file, {{"FirstName", name}});
    return addSoftware(file, {{"Product", name}});
}

} // namespace

void TestWindows::closeQuestionNamesWindowAndRecord_data()
{
    QTest::addColumn<QString>("window");
    // For a new record only a field other than the name is typed, so the question has no name
    // line.
    QTest::addColumn<bool>("existing"); // else a new record, with only a field other than the name typed
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // For existing records the name line is the machine's name, the person's first and last names
    // joined by a space, or the product and its version.
    QTest::newRow("machine") << "winMachines" << true << "Machines"
                             << "Save the changes to this record?\nWS-7";
    QTest::newRow("person") << "winPeople" << true << "People"
                            << "Save the changes to this record?\nAda Lovelace";
    QTest::newRow("product") << "winSoftware" << true << "Software"
                             << "Save the changes to this record?\nVisual Studio Professional 2022";
    QTest::newRow("new machine") << "winMachines" << false << "Machines"
                                 << "Save the changes to this record?";
    QTest::newRow("new person") << "winPeople" << false << "People"
                                << "Save the changes to this record?";
    QTest::newRow("new product") << "winSoftware" << false << "Software"
                                 << "Save the changes to this record?";
}

// The question says which window and which record it is about: at quit several windows may ask.
void TestWindows::closeQuestionNamesWindowAndRecord()
{
    QFETCH(QString, window);
    QFETCH(bool, existing);
    QFETCH(QString, title);
    QFETCH(QString, message);
    // One record per table, so row 0 of each list is that record.
    addMachine(*m_file, {{"MachineName", "WS-7"}});
    addPerson(*m_file, {{"FirstName", "Ada"}, {"LastName", "Lovelace"}});
    addSoftware(*m_file, {{"Product", "Visual Studio Professional"}, {"Version", "2022"}});
    const RecordWindow records = recordWindow(window);
    if (existing) {
        clickRow(control<ListBox>(*records.window, records.list), 0);
        click(*records.window, records.edit);
    } else {
        startNewRecord(window);
    }
    // Not the name field: a new record stays unnamed.
    const char* other = window == QLatin1String("winMachines") ? "edfModel"
                        : window == QLatin1String("winPeople") ? "edfUserName"
                                                               : "txtSoftwareSerialNum";
    typeInto(*records.window, other, QStringLiteral("typed"));
    // Cancel keeps the window open and editing, so its state can be checked after the question.
    dialogs().answerNextWith(QStringLiteral("Cancel"));
    records.window->windowHandle()->close(); // as the close box does

    QCOMPARE(dialogs().messageDialogs().size(), 1);
    QCOMPARE(dialogs().messageDialogs().constFirst().title, title);
    QCOMPARE(dialogs().messageDialogs().constFirst().message, message);
    QVERIFY(records.window->isEditingRecord());
}

void TestWindows::aRecordDeletedElsewhereIsNeitherEditedNorAdded_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("gone");
    QTest::newRow("machine") << "winMachines"
                             << "This machine is no longer in the database.";
    QTest::newRow("person") << "winPeople"
                            << "This person is no longer in the database.";
    QTest::newRow("product") << "winSoftware"
                             << "This product is no longer in the database.";
}

// Another copy of Quorvane deletes the record on screen: Edit, and Save of an edit begun before,
// say so, drop it from the list and write nothing; above all no empty record takes its place.
void TestWindows::aRecordDeletedElsewhereIsNeitherEditedNorAdded()
{
    QFETCH(QString, window);
    QFETCH(QString, gone);
    const QString first = addNamed(*m_file, window, QStringLiteral("first"));
    const QString second = addNamed(*m_file, window, QStringLiteral("second"));
    const RecordWindow records = recordWindow(window);
    ListBox& list = control<ListBox>(*records.window, records.list);
    // Deletes one row by its key, bound as a parameter, in whichever table the window shows.
    const QString deleteRow = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(records.table, records.keyColumn);

    // Edit of a record deleted since it was selected.
    clickRow(list, static_cast<int>(firstCells(list).indexOf(first)));
    // The row is deleted directly in the database, so the window still lists it when Edit is
    // clicked.
    m_file->db().execute(deleteRow, {first});
    // Edit finds the record gone: it shows the message, drops the row from the list and does not
    // start editing.
    click(*records.window, records.edit);
    QCOMPARE(dialogs().shown(), QStringList{gone});
    QCOMPARE(firstCells(list), QStringList{second});
    QVERIFY(!records.window->isEditingRecord());
    // Typing and Save while not editing must write nothing; the shown list still holds only the
    // one message, so Save adds none.
    typeInto(*records.window, records.field, QStringLiteral("typed"));
    click(*records.window, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{gone});
    // Only the second record's key remains, so no empty record was inserted in place of the
    // deleted one.
    QCOMPARE(m_file->column(QStringLiteral("SELECT %1 FROM %2").arg(records.keyColumn, records.table)),
             QStringList{second});

    // Save of an edit begun before the record was deleted.
    dialogs().clearShown();
    // After the refresh the second record is the only row, at index 0.
    clickRow(list, 0);
    click(*records.window, records.edit);
    QVERIFY(records.window->isEditingRecord());
    // This time the delete comes after editing began, so it is Save that finds the record gone.
    m_file->db().execute(deleteRow, {second});
    typeInto(*records.window, records.field, QStringLiteral("typed"));
    click(*records.window, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{gone});
    // Save reports the loss, empties the list and leaves the table with no rows.
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(m_file->count(records.table), 0);
}

void TestWindows::anotherInventoryRefillsTheOpenWindows_data()
{
    // An empty answer means the Machines window stays browsing, so no question is asked.
    QTest::addColumn<QString>("answer"); // to "Save the changes to this record?"; none when not editing
    QTest::addColumn<bool>("switches");
    QTest::newRow("browsing") << QString() << true;
    // Save and Discard both let the switch go ahead; only Cancel keeps the current inventory.
    QTest::newRow("editing, Save") << "Save" << true;
    QTest::newRow("editing, Discard") << "Discard" << true;
    QTest::newRow("editing, Cancel") << "Cancel" << false;
}

// The Machines, People and Software windows are open on one inventory when the user picks another
// in the database chooser: they show the new one's records, and none is left on screen.
void TestWindows::anotherInventoryRefillsTheOpenWindows()
{
    QFETCH(QString, answer);
    QFETCH(bool, switches);
    const QStringList windows{"winMachines", "winPeople", "winSoftware"};
    // A second database the chooser will switch to; each of its tables gets two rows, the padding
    // before "new", while the current file has one.
    TempDatabase other;
    QStringList oldKeys;
    QStringList newKeys;
    for (const QString& window : windows) {
        oldKeys.append(addNamed(*m_file, window, QStringLiteral("old")));
        addNamed(other, window, QStringLiteral("padding"));
        newKeys.append(addNamed(other, window, QStringLiteral("new")));
    }
    ui::winControlPanel& panel = winControlPanel();
    // Each window gets its only record selected, so every window has a record on screen to be
    // cleared.
    for (const QString& window : windows)
        clickRow(control<ListBox>(*recordWindow(window).window, recordWindow(window).list), 0);
    const RecordWindow machines = recordWindow(QStringLiteral("winMachines"));
    // Only the Machines window edits, typing into its model field.
    if (!answer.isEmpty()) {
        click(*machines.window, machines.edit);
        typeInto(*machines.window, machines.field, QStringLiteral("typed"));
        dialogs().answerNextWith(answer);
    }

    // The next open-file dialog returns the other file, and the chooser button opens it.
    dialogs().chooseNextOpenFile(other.path());
    click(panel, "bvlDBchooser");

    // At most one question, from the Machines window; its message names the record "old".
    QCOMPARE(dialogs().messageDialogs().size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty())
        QCOMPARE(dialogs().messageDialogs().constFirst().message,
                 QStringLiteral("Save the changes to this record?\nold"));
    QCOMPARE(app().inventoryPath(), switches ? other.path() : m_file->path());
    // Only Save writes the typed model to the old file; Discard and Cancel leave the column
    // unwritten.
    QCOMPARE(m_file->value(QStringLiteral("SELECT Model FROM Machines")),
             answer == QLatin1String("Save") ? QStringLiteral("typed") : QString());
    // Saving went to the old file, so the other file still has exactly its two machines.
    QCOMPARE(other.count(QStringLiteral("Machines")), 2);
    for (int i = 0; i < windows.size(); ++i) {
        const RecordWindow records = recordWindow(windows.at(i));
        ListBox& list = control<ListBox>(*records.window, records.list);
        // After Cancel each list still shows only the old file's record.
        if (!switches) {
            QCOMPARE(firstCells(list), QStringList{oldKeys.at(i)});
            continue;
        }
        // After a switch each list shows the other file's two rows, with nothing selected and no
        // window editing.
        QCOMPARE(firstCells(list).size(), 2);
        QVERIFY(firstCells(list).contains(newKeys.at(i)));
        QCOMPARE(list.selectedRow(), -1);
        QVERIFY(!records.window->isEditingRecord());
    }
    if (switches) {
        // No record is left on screen after a switch: key and name fields are empty in all three
        // windows.
        QCOMPARE(control<QLabel>(*machines.window, "txtID_Machine").text(), QString());
        QCOMPARE(control<QLineEdit>(*machines.window, "edfMachineName").text(), QString());
        QCOMPARE(control<QLabel>(winPeople(), "txtID_People").text(), QString());
        QCOMPARE(control<QLineEdit>(winSoftware(), "txtSoftwareID").text(), QString());
        QCOMPARE(control<QLineEdit>(winSoftware(), "txtSoftwareProduct").text(), QString());
    } else {
        // Cancel keeps the record being edited, typing and all.
        QVERIFY(machines.window->isEditingRecord());
        QCOMPARE(control<QLineEdit>(*machines.window, machines.field).text(), QStringLiteral("typed"));
    }
}

void TestWindows::lookupPopupsReachedWithTabOfferTheirLists_data()
{
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("carried");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // Per row: the popup, the control just before it in tab order, the line edit that takes its
    // choice, and the lookup table and column that fill it.
    QTest::newRow("location") << "popLocation"
                              << "edfSerialNum"
                              << "edfLocation"
                              << "MachineLocations"
                              << "Location";
    QTest::newRow("function") << "popFunction"
                              << "popLocation"
                              << "edfFunction"
                              << "MachineFunctions"
                              << "Function";
}

void TestWindows::lookupPopupsReachedWithTabOfferTheirLists()
{
    QFETCH(QString, popup);
    QFETCH(QString, before);
    QFETCH(QString, carried);
    QFETCH(QString, table);
    QFETCH(QString, column);
    // Three lookup entries, in the order North, South, West; the machine holds South.
    for (const char* entry : {"North", "South", "West"})
        m_file->addRow(table, {{column, entry}});
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}, {column, "South"}});
    ui::winMachines& win = winMachines();
    editMachine(machine, 0);
    // The window must be active for Tab to move the keyboard focus.
    QVERIFY(QTest::qWaitForWindowActive(&win));
    auto& chooser = control<PopupMenu>(win, qPrintable(popup));
    // Before it gets focus the popup holds only the machine's current value.
    QCOMPARE(chooser.rowCount(), 1);

    // Tab from the control before the popup, as the keyboard reaches it.
    QWidget& previous = control(win, qPrintable(before));
    previous.setFocus();
    // Tab from the previous control moves the focus onto the popup, which then loads all three
    // entries with the current value selected.
    QTest::keyClick(&previous, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &chooser);
    QCOMPARE(chooser.rowCount(), 3);
    QCOMPARE(chooser.selectedText(), QStringLiteral("South"));
    // Getting the focus changed nothing; the arrow keys pick from the whole list.
    QCOMPARE(control<QLineEdit>(win, qPrintable(carried)).text(), QStringLiteral("South"));
    // Down moves from South to the next entry, West, and the choice is carried into the line edit.
    QTest::keyClick(&chooser, Qt::Key_Down);
    QCOMPARE(control<QLineEdit>(win, qPrintable(carried)).text(), QStringLiteral("West"));
}

void TestWindows::controlPanelShowsTheFileNameAsPlainText()
{
    // The name starts with a tag-like prefix; copying the test database gives the chooser a real
    // file to open.
    const QString path = QDir(m_file->folder()).filePath(QStringLiteral("<s>Payroll.sqlite"));
    QFile::copy(m_file->path(), path);
    ui::winControlPanel& panel = winControlPanel();
    dialogs().chooseNextOpenFile(path);
    click(panel, "bvlDBchooser");
    auto& label = control<QLabel>(panel, "lblDBName");
    // The label shows the name literally, with plain-text format so the prefix is not rendered as
    // markup.
    QCOMPARE(label.text(), QStringLiteral("<s>Payroll.sqlite"));
    QCOMPARE(label.textFormat(), Qt::PlainText);
    // The tooltip shows the full path with the platform's separators.
    QCOMPARE(label.toolTip(), QDir::toNativeSeparators(path));
}

namespace {

// The first and last columns of the label in which its green text left any pixel.
std::pair<int, int> inkedColumns(QLabel& label)
{
    // Columns are scanned left to right; in each, the first green pixel marks the column as inked
    // and the scan moves on to the next column.
    const QImage image = label.grab().toImage();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Green must exceed both red and blue by more than 40: a pixel of (30, 200, 40)
            // counts, one of (120, 150, 120) does not.
            if (pixel.green() > pixel.red() + 40 && pixel.green() > pixel.blue() + 40) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    // Both values stay -1 when no pixel qualifies.
    return {first, last};
}

} // namespace

// The suggested name of a new file is wider than the Control Panel: it is shown whole, not cut at
// both ends.
void TestWindows::controlPanelShowsALongFileNameWhole()
{
    // The name is wider than the panel's label would be at its default size.
    const QString path = QDir(m_file->folder()).filePath(QStringLiteral("DoNotRemoveExtension.sqlite"));
    QFile::copy(m_file->path(), path);
    ui::winControlPanel& panel = winControlPanel();
    dialogs().chooseNextOpenFile(path);
    click(panel, "bvlDBchooser");
    auto& label = control<QLabel>(panel, "lblDBName");
    // The panel must be exposed so the grab shows the laid-out label.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(label.text(), QStringLiteral("DoNotRemoveExtension.sqlite"));
    const auto [first, last] = inkedColumns(label);
    // Some text was drawn at all.
    QVERIFY(first >= 0);
    // Ink in neither the first nor the last column means the text does not run into either edge.
    QVERIFY2(first > 0 && last < label.width() - 1,
             qPrintable(QStringLiteral("text from %1 to %2 in %3").arg(first).arg(last).arg(label.width())));
    // The label must not grow past the panel that holds it.
    QVERIFY(label.width() <= panel.width());
}

void TestWindows::softwareWindowFollowsEveryChangeOfSeats_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("seatsAfter");
    // The product starts with 5 seats available: installing it on the machine leaves 4, while
    // releasing it or deleting the machine gives the seat back, making 6.
    QTest::newRow("installing") << "drop"
                                << "4";
    QTest::newRow("releasing") << "release"
                               << "6";
    QTest::newRow("deleting the machine") << "delete"
                                          << "6";
}

// The Software window browses the product whose seats change in the Machines window.
void TestWindows::softwareWindowFollowsEveryChangeOfSeats()
{
    QFETCH(QString, change);
    QFETCH(QString, seatsAfter);
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "9"}, {"SeatsAvailable", "5"}});
    // The link is added without changing SeatsAvailable, so the product starts at 5 with one
    // installation.
    m_file->addRow(QStringLiteral("MachineSoftware"),
                   {{"ID_Machine", machine}, {"ID_Software", product}, {"SoftwareProduct", "Office"}});
    ui::winSoftware& software = winSoftware();
    // The Software window browses the product before any change, showing 5.
    clickRow(control<ListBox>(software, "lbSoftwareList"), 0);
    QCOMPARE(softwareField("txtSoftwareSeatsAvailable"), QStringLiteral("5"));

    ui::winMachines& machines = winMachines();
    if (change == QLatin1String("drop")) {
        editMachine(machine, 3);
        dropText(control<ListBox>(machines, "lbSoftware"), product);
    } else if (change == QLatin1String("release")) {
        editMachine(machine, 3);
        // The existing installation is row 0 of the machine's software list, and Release removes
        // it.
        clickRow(control<ListBox>(machines, "lbSoftware"), 0);
        click(machines, "bvlReleaseSoftware");
    } else {
        clickRow(machines.machineList(), 0);
        // Deleting the machine is confirmed, which also frees its seat.
        dialogs().answerNextWith(QStringLiteral("Delete"));
        click(machines, "pshDeleteMachine");
    }
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), seatsAfter);
    // Column 5 of the software list shows seats available, and it must show the new count.
    QCOMPARE(control<ListBox>(software, "lbSoftwareList").cell(0, 5), seatsAfter);
    // The window still shows the same product, now with the new count in its field.
    QCOMPARE(softwareField("txtSoftwareID"), product);
    QCOMPARE(softwareField("txtSoftwareSeatsAvailable"), seatsAfter);
}

// A product being edited keeps what the user typed, whatever happens to its seats meanwhile.
void TestWindows::softwareWindowBeingEditedKeepsItsFields()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "9"}, {"SeatsAvailable", "5"}});
    ui::winSoftware& software = winSoftware();
    clickRow(control<ListBox>(software, "lbSoftwareList"), 0);
    click(software, "pshEditSoftware");
    // The user's 7 is typed before the seat count changes elsewhere.
    typeInto(software, "txtSoftwareSeatsAvailable", QStringLiteral("7"));
    editMachine(machine, 3);
    dropText(control<ListBox>(winMachines(), "lbSoftware"), product);
    // The drop still updates the database and the list from 5 to 4, while the field being edited
    // keeps 7 and the window stays editing.
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("4"));
    QCOMPARE(control<ListBox>(software, "lbSoftwareList").cell(0, 5), QStringLiteral("4"));
    QCOMPARE(softwareField("txtSoftwareSeatsAvailable"), QStringLiteral("7"));
    QVERIFY(software.isEditingRecord());
}

QUORVANE_TEST_MAIN(TestWindows)
#include "tst_windows.moc"
