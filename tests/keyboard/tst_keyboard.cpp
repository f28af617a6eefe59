/*
 * Qt Test cases that drive the record windows by keys alone and check that list selection, a
 * list's keyboard context menu and Tab order in the record pages behave as the mouse path does.
 * Each test runs between init, which gives it a new TempDatabase handed to the app and a new
 * DialogScript, and cleanup, which closes all windows before releasing both. Helpers in the
 * anonymous namespace map a window name to its object names, its opening function and its add
 * function, so the data-driven cases share one body. Outcomes are read from the focused widget's
 * object name, the record key field and the dialogs and file dialogs the script recorded. The menu
 * tests queue a zero-delay timer before opening the popup, so their keys reach the menu while it
 * is open.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winReports/winReports.h"
#include "ui/winSoftware/winSoftware.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

// A user who drives the program by the keyboard alone: selecting in lists, the context menu of a
// list, and where the focus goes in the record pages.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keysSelectAsAClickDoes_data();
    void keysSelectAsAClickDoes();
    void theOneMachineFilteredIsEditedAfterDown();
    void addNewEmailPutsTheFocusInTheAddress_data();
    void addNewEmailPutsTheFocusInTheAddress();
    void adminLoginsTabGoesDownOneAccountThenTheNext_data();
    void adminLoginsTabGoesDownOneAccountThenTheNext();
    void oneReturnRunsTheKeyboardMenusFirstItem_data();
    void oneReturnRunsTheKeyboardMenusFirstItem();
    void theKeyboardMenuStartsAtTheFirstItemThatCanRun();

private:
    // Valid only between init and cleanup; the second dereference reaches the ScriptedDialogs that
    // the DialogScript gives access to.
    ScriptedDialogs& dialogs() { return **m_dialogs; }

    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
};

void TestKeyboard::init()
{
    // A new file per test, so rows added by one test never appear in the next one's lists.
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestKeyboard::cleanup()
{
    // Windows close first, while the file and the script still exist; the script and then the file
    // are released after.
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

namespace {

// Gives "(nothing)" when no widget has the focus, so a failed comparison shows a readable value
// instead of an empty name.
QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(nothing)");
}

// Where a window keeps its list, its filter, the field that shows the key of the record on screen
// and one field of the record.
struct ListWindow
{
    const char* list;
    const char* filter;
    const char* key;
    const char* name;
};

// Any name other than "Machines" or "People" falls to Software, as do openWindow and addNamed, so
// a misspelt window name quietly tests Software.
ListWindow listWindow(const QString& window)
{
    if (window == QLatin1String("Machines"))
        return {"lbMachineList", "edfMachineFilter", "txtID_Machine", "edfMachineName"};
    if (window == QLatin1String("People"))
        return {"lbxPeopleList", "edfPeopleFilter", "txtID_People", "edfLastName"};
    return {"lbSoftwareList", "edfSoftwareFilter", "txtSoftwareID", "txtSoftwareProduct"};
}

QWidget& openWindow(const QString& window)
{
    if (window == QLatin1String("Machines"))
        return winMachines();
    if (window == QLatin1String("People"))
        return winPeople();
    return winSoftware();
}

// Returns what the add helper returns, which keysSelectAsAClickDoes uses as the record key shown
// in the list and in the key field.
QString addNamed(TempDatabase& file, const QString& window, const QString& name)
{
    if (window == QLatin1String("Machines"))
        return addMachine(file, {{"MachineName", name}});
    if (window == QLatin1String("People"))
        return addPerson(file, {{"LastName", name}});
    return addSoftware(file, {{"Product", name}});
}

// The names of the shown rows, in their shown order, read from the key in each row's first cell.
QStringList shownNames(const ListBox& list, const QHash<QString, QString>& nameOfKey)
{
    QStringList names;
    // A key missing from nameOfKey gives an empty name; rows are read after any filter, so count
    // and order follow it.
    for (int row = 0; row < list.model()->rowCount(); ++row)
        names.append(nameOfKey.value(list.model()->index(row, 0).data().toString()));
    return names;
}

} // namespace

void TestKeyboard::keysSelectAsAClickDoes_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("clicked"); // the shown row clicked first, or -1
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selected"); // the shown row selected after the key

    // The key column holds plain ints, so each Qt::Key is stored as int and cast back with
    // Qt::Key(key) in the test.
    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    for (const char* window : {"Machines", "People", "Software"}) {
        // Nothing selected: every key starts from the first shown row.
        QTest::addRow("%s: Down", window) << window << "" << -1 << down << 0;
        QTest::addRow("%s: Up", window) << window << "" << -1 << up << 0;
        QTest::addRow("%s: Home", window) << window << "" << -1 << int(Qt::Key_Home) << 0;
        QTest::addRow("%s: PageUp", window) << window << "" << -1 << int(Qt::Key_PageUp) << 0;
        // The test adds four names, Ash, Birch, Cedar and Elm, so End lands on shown row 3, the
        // fourth.
        QTest::addRow("%s: End", window) << window << "" << -1 << int(Qt::Key_End) << 3;
        // All four rows are on one page: a page down from the first row is the last.
        QTest::addRow("%s: PageDown", window) << window << "" << -1 << int(Qt::Key_PageDown) << 3;
        // The first shown row, not the first row of the list.
        QTest::addRow("%s: Down in two filtered rows", window) << window << "e" << -1 << down << 0;
        // The expected value is an index into the filtered rows; shownNames turns it into a name
        // in the test.
        QTest::addRow("%s: End in two filtered rows", window) << window << "e" << -1 << int(Qt::Key_End) << 1;
        QTest::addRow("%s: Down in one filtered row", window) << window << "elm" << -1 << down << 0;
        QTest::addRow("%s: Up in one filtered row", window) << window << "elm" << -1 << up << 0;
        // A selected row: the keys go on from it.
        QTest::addRow("%s: Down from a selected row", window) << window << "" << 1 << down << 2;
        // From clicked row 1, Down gives row 2 and Up gives row 0, one step each way.
        QTest::addRow("%s: Up from a selected row", window) << window << "" << 1 << up << 0;
    }
}

void TestKeyboard::keysSelectAsAClickDoes()
{
    QFETCH(QString, window);
    QFETCH(QString, filter);
    QFETCH(int, clicked);
    QFETCH(int, key);
    QFETCH(int, selected);

    QHash<QString, QString> nameOfKey;
    // Keyed by record key, so the key in a list cell or in the key field can be turned back into
    // the name it was added with.
    for (const char* name : {"Ash", "Birch", "Cedar", "Elm"})
        nameOfKey.insert(addNamed(*m_file, window, QLatin1String(name)), QLatin1String(name));
    const ListWindow names = listWindow(window);
    QWidget& shown = openWindow(window);
    activate(shown);
    auto& list = control<ListBox>(shown, names.list);
    // The filter is typed before any click, so clicked counts shown rows, not all rows.
    if (!filter.isEmpty())
        typeInto(shown, names.filter, filter);
    if (clicked >= 0)
        clickRow(list, clicked);
    // The user comes to the list from its filter with Tab, as the keyboard does.
    control(shown, names.filter).setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Fails early if Tab from the filter does not lead to the list, since every later key is sent
    // to the list directly.
    QCOMPARE(focusName(), QString::fromLatin1(names.list));
    // Captured before the key so the expected name comes from the order on screen at that moment.
    const QStringList rows = shownNames(list, nameOfKey);
    if (clicked < 0) {
        // Coming to the list selects nothing by itself.
        QCOMPARE(list.selectedRow(), -1);
        QCOMPARE(control(shown, names.key).property("text").toString(), QString());
    }

    QTest::keyClick(&list, Qt::Key(key));

    // An out-of-range selected gives an empty expected name, which the comparisons below then fail
    // against.
    const QString expected = rows.value(selected);
    QVERIFY(list.selectedRow() >= 0);
    QCOMPARE(nameOfKey.value(list.cell(list.selectedRow(), 0)), expected);
    // The window loaded that record, as a click on the row loads it.
    QCOMPARE(nameOfKey.value(control(shown, names.key).property("text").toString()), expected);
    QCOMPARE(control<QLineEdit>(shown, names.name).text(), expected);
    // The key and the loading of the record showed no message along the way.
    QCOMPARE(dialogs().shown(), QStringList());
}

void TestKeyboard::theOneMachineFilteredIsEditedAfterDown()
{
    addMachine(*m_file, {{"MachineName", "Ash"}});
    const QString elm = addMachine(*m_file, {{"MachineName", "Elm"}});
    ui::winMachines& machines = winMachines();
    activate(machines);
    typeInto(machines, "edfMachineFilter", QStringLiteral("elm"));
    // Tab is sent to the filter that typeInto was used on; the next line checks the focus reached
    // the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("lbMachineList"));
    // With the filter "elm" only Elm is shown, so Down selects it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);

    // An access key presses its button a moment later, as the button is seen to go down.
    QTRY_VERIFY(!control(machines, "pshEditMachine").isEnabled() || !dialogs().shown().isEmpty());
    // The wait above ends on either outcome; this line makes sure it ended because the edit
    // started, not because a message appeared.
    QCOMPARE(dialogs().shown(), QStringList());
    // The key label shows Elm's key, and the enabled name field and Save button show the record is
    // now open for editing.
    QCOMPARE(control<QLabel>(machines, "txtID_Machine").text(), elm);
    QVERIFY(control(machines, "edfMachineName").isEnabled());
    QVERIFY(control(machines, "pshSave").isEnabled());
}

void TestKeyboard::addNewEmailPutsTheFocusInTheAddress_data()
{
    QTest::addColumn<bool>("byAccessKey");
    QTest::newRow("clicked") << false;
    QTest::newRow("Alt+A") << true;
}

void TestKeyboard::addNewEmailPutsTheFocusInTheAddress()
{
    QFETCH(bool, byAccessKey);
    addPerson(*m_file, {{"LastName", "Lee"}});
    ui::winPeople& people = winPeople();
    activate(people);
    // Selects the one person and enters editing, so the e-mail controls can be used.
    clickRow(control<ListBox>(people, "lbxPeopleList"), 0);
    click(people, "pshEditRecord");
    auto& add = control<QAbstractButton>(people, "bvlAddNewEmail");
    // The button's page is brought up before either path presses it.
    showPageOf(add);
    if (byAccessKey)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    else
        click(people, "bvlAddNewEmail");

    // The button was pressed (an access key presses it a moment later).
    QTRY_VERIFY(!add.isEnabled());
    // The press moved the focus into the address field, so typing right after lands there.
    QCOMPARE(focusName(), QStringLiteral("txtEmailAddress"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lee@example.org"));
    QCOMPARE(control<QLineEdit>(people, "txtEmailAddress").text(), QStringLiteral("lee@example.org"));
    QCOMPARE(dialogs().shown(), QStringList());
}

void TestKeyboard::adminLoginsTabGoesDownOneAccountThenTheNext_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Tab") << false;
    QTest::newRow("Shift+Tab") << true;
}

void TestKeyboard::adminLoginsTabGoesDownOneAccountThenTheNext()
{
    QFETCH(bool, backwards);
    // With passwords, so that their Copy buttons take the focus too.
    addMachine(*m_file, {{"MachineName", "m"},
                         {"AdminPassword", "fake-admin-1"},
                         {"BUAdminPassword", "fake-backup-2"},
                         {"OtherAdminPassword", "fake-other-3"}});
    ui::winMachines& machines = winMachines();
    activate(machines);
    clickRow(control<ListBox>(machines, "lbMachineList"), 0);
    click(machines, "pshEditMachine");
    // Index 1 is the second page of tabMachineDetail, the one holding the account fields in the
    // order below.
    control<QTabWidget>(machines, "tabMachineDetail").setCurrentIndex(1);

    // From the page's tab to what follows the accounts; the tab bar is Qt's own child of the pages.
    QStringList order{"qt_tabwidget_tabbar",       "txtAdminLongName",       "txtAdminShortName",
                      "txtAdminPassword",          "pshCopyAdminPassword",   "txtBUAdminLongName",
                      "txtBUAdminShortName",       "txtBUAdminPassword",     "pshCopyBUAdminPassword",
                      "txtOtherAdminLongName",     "txtOtherAdminShortName", "txtOtherAdminPassword",
                      "pshCopyOtherAdminPassword", "chkShowPasswords",       "txtAdminNotes"};
    // Shift+Tab walks the same chain backwards, from txtAdminNotes to the tab bar.
    if (backwards)
        std::reverse(order.begin(), order.end());
    QWidget& first = control(machines, order.constFirst().toLatin1().constData());
    // The start widget gets the focus with the reason its direction would give it: Tab for the tab
    // bar going forward, Backtab for the notes going back.
    if (first.objectName() == QLatin1String("qt_tabwidget_tabbar"))
        first.setFocus(Qt::TabFocusReason);
    else
        first.setFocus(Qt::BacktabFocusReason);
    // Starts with the start widget; each of the 14 steps for 15 names adds one, so visited must
    // match order name for name.
    QStringList visited{focusName()};
    for (int step = 1; step < order.size(); ++step) {
        // Shift+Tab is sent as Key_Backtab with Shift, the form Qt delivers it in.
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        visited.append(focusName());
    }
    QCOMPARE(visited, order);
}

void TestKeyboard::oneReturnRunsTheKeyboardMenusFirstItem_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("ran");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("saveDialogs");

    const QStringList none;
    // The first item in People and in Software answers with this message when no machine is being
    // edited, and runs nothing else.
    const QStringList refused{"Select the Edit Machine button first."};
    const QStringList exportDialog{"Export Shown Rows"};
    for (const char* opener : {"Shift+F10", "Menu key"}) {
        // Each opener adds five rows; downs 0 runs the menu's first item, 1 runs the second,
        // ExportShownRows.
        QTest::addRow("People, %s, Return", opener)
            << "People" << opener << 0 << "AttachToMachineBeingEdited" << refused << none;
        QTest::addRow("People, %s, Down, Return", opener)
            << "People" << opener << 1 << "ExportShownRows" << none << exportDialog;
        QTest::addRow("Software, %s, Return", opener)
            << "Software" << opener << 0 << "InstallOnMachineBeingEdited" << refused << none;
        QTest::addRow("Machines, %s, Return", opener)
            << "Machines" << opener << 0 << "PrintMachineSheet" << none << none;
        QTest::addRow("Machines, %s, Down, Return", opener)
            << "Machines" << opener << 1 << "ExportShownRows" << none << exportDialog;
    }
}

void TestKeyboard::oneReturnRunsTheKeyboardMenusFirstItem()
{
    QFETCH(QString, window);
    QFETCH(QString, opener);
    QFETCH(int, downs);
    QFETCH(QString, ran);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, saveDialogs);

    // One record, so the list has one row to select and to center the keyboard menu on.
    addNamed(*m_file, window, QStringLiteral("Ash"));
    QWidget& open = openWindow(window);
    activate(open);
    auto& list = control<ListBox>(open, listWindow(window).list);
    clickRow(list, 0);
    QStringList triggered;
    // Records each list action's object name when it runs, so the test can check that exactly one
    // ran and which.
    for (QAction* action : list.actions())
        connect(action, &QAction::triggered, &list, [&triggered, action] { triggered.append(action->objectName()); });
    list.setFocus();

    bool menuShown = false;
    // The timer fires only when an event loop runs; the checks right after opening rely on the
    // menu's own loop, in which this finds the popup and drives it.
    QTimer::singleShot(0, &list, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no popup open the lambda does nothing, and menuShown stays false so the test fails
        // below.
        if (!menu)
            return;
        menuShown = true;
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        // A menu that is still open after one Return is closed here, so that the test goes on.
        if (menu->isVisible())
            menu->close();
    });
    if (opener == QLatin1String("Shift+F10")) {
        QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        // The window system turns the Menu key into a keyboard context menu event for the focus.
        const QPoint at = list.visualRect(list.currentIndex()).center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(&list, &menu);
    }

    QVERIFY(menuShown);
    // Exactly one action ran and it was the expected one.
    QCOMPARE(triggered, QStringList{ran});
    QCOMPARE(dialogs().shown(), shown);
    QStringList saveTitles;
    // Only the titles of file dialogs are compared; Down, Return on People and Machines should
    // show one titled "Export Shown Rows".
    for (const ScriptedDialogs::FileDialog& dialog : dialogs().fileDialogs())
        saveTitles.append(dialog.title);
    QCOMPARE(saveTitles, saveDialogs);
    // Printing the machine sheet leaves a winReports window open.
    if (ran == QLatin1String("PrintMachineSheet"))
        QVERIFY(liveWindow<ui::winReports>());
}

// A bare ListBox outside the app with three actions whose first is disabled; one Return on the
// keyboard menu must run "can", not the disabled "cannot".
void TestKeyboard::theKeyboardMenuStartsAtTheFirstItemThatCanRun()
{
    QWidget window;
    auto* list = new ListBox(&window);
    list->setHeadings(QStringLiteral("Name"));
    list->addRow({QStringLiteral("a")});
    QStringList triggered;
    for (const char* name : {"cannot", "can", "also"}) {
        auto* action = new QAction(QLatin1String(name), list);
        connect(action, &QAction::triggered, list, [&triggered, name] { triggered.append(QLatin1String(name)); });
        list->addAction(action);
    }
    // actions() keeps the order of addition, so the first is "cannot".
    list->actions().constFirst()->setEnabled(false);
    // The context menu is built from the list's own actions.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    window.show();
    activate(window);
    list->setFocus();

    QTimer::singleShot(0, list, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QTest::keyClick(menu, Qt::Key_Return);
        if (menu->isVisible())
            menu->close();
    });
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    // Only "can" ran: the disabled first item was skipped and "also" was not reached.
    QCOMPARE(triggered, QStringList{"can"});
}

// The class's test main; the moc include after it is needed because this Q_OBJECT class is
// declared in the .cpp.
QUORVANE_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
