/*
 * Checks the filter field above each record list with Qt Test, one fresh temporary database and
 * dialog script per test function. Each test seeds rows, opens a window through its accessor,
 * finds controls by object name, types into the filter with synthesized key events, and then
 * compares the rows the list's model exposes and the text of the count label. Data-driven tests
 * pair a `_data` function, which declares columns and rows, with a test that reads them back by
 * `QFETCH` in the same names and types. The helpers in the anonymous namespace type text, read
 * shown cells and locate a window's list, filter and count label.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>

#include <memory>

// The filter field above each window's list: what it shows, and that the windows work on a filtered
// list as on a whole one.
class TestFilter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function, so each one starts from an empty temporary
    // database made current for the app and a new dialog script.
    void init();
    // Windows are closed first, while the script and database they were opened against still
    // exist; the two are then released in the reverse of the order `init` builds them.
    void cleanup();

    void everyListHasAFilterAboveIt_data();
    void everyListHasAFilterAboveIt();
    void hidingTheSelectedMachineKeepsItsFields();
    void refillsAfterSaveAndDeleteKeepTheFilter();
    void draggingFromAFilteredListCarriesTheShownRowsKey_data();
    void draggingFromAFilteredListCarriesTheShownRowsKey();
    void ctrlFFindsTheFilterAndEscapeClearsIt();
    void theFilterIsUsableExactlyWhenItsListIs();
    void theFilterSearchesTheRecordsOtherText_data();
    void theFilterSearchesTheRecordsOtherText();
    void aRowFoundInAnUnshownColumnSaysWhereInItsToolTip_data();
    void aRowFoundInAnUnshownColumnSaysWhereInItsToolTip();
    void anEmptyFilterCountsTheWholeList();

private:
    // Valid only between `init` and `cleanup`; outside that span `m_dialogs` is null and the
    // double dereference has nothing to reach.
    ScriptedDialogs& dialogs() { return **m_dialogs; }

    // Owned here and replaced per test, so rows added by one test never reach the next.
    std::unique_ptr<TempDatabase> m_file;
    // Created after the database in `init` and released before it in `cleanup`.
    std::unique_ptr<DialogScript> m_dialogs;
};

namespace {

// Types `text` into a field as key presses, whatever letters it holds.
void typeKeys(QLineEdit& field, const QString& text)
{
    // Each letter goes out as a press and a release with key code 0 and the letter as the event's
    // text. The field therefore inserts it as typed text without the letter needing a `Qt::Key`,
    // so "ä" or "í" go through the same way as ASCII. `sendEvent` delivers each event at once
    // rather than through the event loop.
    for (const QChar letter : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(&field, &release);
    }
}

// The texts in column `column` of every row the list shows, top to bottom.
QStringList shownCells(const ListBox& list, int column)
{
    // Reads the list's own model, so only the rows the filter lets through are counted; a filter
    // that matches nothing gives an empty list.
    QStringList cells;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        cells.append(list.model()->index(row, column).data().toString());
    return cells;
}

// Gives the position of `key` among the shown rows' first cells, or -1 when no shown row holds it;
// the cast narrows `qsizetype` to the `int` that `clickRow` takes.
int rowOf(const ListBox& list, const QString& key)
{
    return static_cast<int>(firstCells(list).indexOf(key));
}

// Long enough that a tooltip quoting it has to cut it down; the tooltip test expects the words
// around "rattles" between ellipses.
const char* const longNote = "Bought in 2019 together with the spare power supply; the left fan rattles when the "
                             "room is warm, so replace it at the next service.";

// Records whose other text the filter searches, and passwords it must never search.
void addRecordsWithOtherText(TempDatabase& file)
{
    // One machine carrying nearly every searchable field, plus an admin password that no search
    // may reach.
    addMachine(file, {{"MachineName", "alpha"},
                      {"SerialNumber", "SN3444044"},
                      {"IPAddress", "10.20.30.41"},
                      {"SubnetMask", "255.255.254.0"},
                      {"MACAddress", "00:1A:2B:3C:4D:5E"},
                      {"Location", "Cellar Lab"},
                      {"Function", "Print Server"},
                      {"AdminLongName", QString::fromUtf8("Marta García")},
                      {"AdminShortName", "martag"},
                      {"AdminPassword", "Zebra-Secret-77"},
                      {"Notes", QString::fromUtf8(longNote)}});
    // The backup and other admin fields live on this second machine, so a match on them must show
    // only it.
    addMachine(file, {{"MachineName", "beta"},
                      {"SerialNumber", "SN5550001"},
                      {"IPAddress", "192.168.7.9"},
                      {"MACAddress", "AA:BB:CC:DD:EE:FF"},
                      {"Location", "Front Office"},
                      {"Function", "Reception Desk"},
                      {"BUAdminLongName", "Ola Nordmann"},
                      {"BUAdminShortName", "onord"},
                      {"BUAdminPassword", "Walrus-Moon-3"},
                      {"OtherAdminLongName", "Operations Team"},
                      {"OtherAdminShortName", "opsroot"},
                      {"OtherAdminPassword", "hunter2word"}});
    // Has no searchable text of its own, so the machine total is 3 and single matches read "1 of
    // 3".
    addMachine(file, {{"MachineName", "gamma"}, {"Model", "OptiPlex"}});
    // The returned key ties the e-mail rows below to this person.
    const QString ann = addPerson(
        file,
        {{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Password", "Sesame-Open-12"}, {"Notes", "Works Tuesdays only"}});
    // Two addresses for one person: the tooltip must join them with ", ", and the login password
    // must stay unsearched.
    file.addRow(QStringLiteral("Email"), {{"ID_People", ann},
                                          {"EmailAddress", "ann.lee@example.org"},
                                          {"EmailLoginID", "annlee"},
                                          {"EmailLoginPW", "MailPass-99"}});
    file.addRow(QStringLiteral("Email"), {{"ID_People", ann}, {"EmailAddress", "ann@home.example"}});
    // The accented name is found by "garcia", "GARCIA", "garcía" and "jose".
    addPerson(file, {{"FirstName", QString::fromUtf8("José")}, {"LastName", QString::fromUtf8("García")}});
    // Written decomposed, as some systems write it: "u" and a combining diaeresis.
    addPerson(file, {{"FirstName", "Bob"}, {"LastName", QString::fromUtf8("Mu\u0308ller")}});
    // A product with a serial and notes; with the one below, the software total is 2.
    addSoftware(file, {{"Product", "Atlas CAD"},
                       {"SerialNum", "ATL-9981-XQ"},
                       {"Seats", "5"},
                       {"SeatsAvailable", "5"},
                       {"Notes", "Licence renewed by purchasing in March"}});
    addSoftware(file, {{"Product", "Zephyr"}, {"SerialNum", "ZP-1"}, {"Seats", "1"}, {"SeatsAvailable", "1"}});
}

// One of the three windows of records, with the names of its list and filter field.
struct RecordList
{
    QWidget* window;
    ListBox* list;
    QLineEdit* field;
    // Shows the total when the filter is empty and "shown of total" while it filters.
    QLabel* count;
};

// "machines" and "people" pick those windows; any other word, including a misspelling, falls
// through to software. The filter and count names are built from the prefix, so "People" gives
// `edfPeopleFilter` and `lblPeopleFilterCount`. The list names do not follow the prefix, so each
// branch sets its own.
RecordList recordList(const QString& which)
{
    QWidget* window = nullptr;
    QString prefix;
    QString listName;
    if (which == QLatin1String("machines")) {
        window = &winMachines();
        prefix = QStringLiteral("Machine");
        listName = QStringLiteral("lbMachineList");
    } else if (which == QLatin1String("people")) {
        window = &winPeople();
        prefix = QStringLiteral("People");
        listName = QStringLiteral("lbxPeopleList");
    } else {
        window = &winSoftware();
        prefix = QStringLiteral("Software");
        listName = QStringLiteral("lbSoftwareList");
    }
    // `qPrintable` points into a temporary that lives only to the end of the full expression, so
    // every name is built and passed inside this one return statement.
    return {window, &control<ListBox>(*window, qPrintable(listName)),
            &control<QLineEdit>(*window, qPrintable(QStringLiteral("edf") + prefix + QStringLiteral("Filter"))),
            &control<QLabel>(*window, qPrintable(QStringLiteral("lbl") + prefix + QStringLiteral("FilterCount")))};
}

} // namespace

void TestFilter::init()
{
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestFilter::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

// One row per filtered list. `shownColumn` is the list column that shows the seeded value. An
// empty `total` marks the two lookup lists, whose count label is expected hidden until the filter
// is used.
void TestFilter::everyListHasAFilterAboveIt_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<int>("shownColumn");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("total"); // the count with the filter empty; none when hidden
    // Each case seeds four rows, hence totals such as "4 machines".
    QTest::newRow("machines") << "winMachines"
                              << "Machines"
                              << "MachineName"
                              << "lbMachineList" << 1 << "edfMachineFilter"
                              << "Filter machines"
                              << "4 machines";
    QTest::newRow("people") << "winPeople"
                            << "People"
                            << "LastName"
                            << "lbxPeopleList" << 2 << "edfPeopleFilter"
                            << "Filter people"
                            << "4 people";
    QTest::newRow("software") << "winSoftware"
                              << "Software"
                              << "Product"
                              << "lbSoftwareList" << 1 << "edfSoftwareFilter"
                              << "Filter software"
                              << "4 products";
    QTest::newRow("locations") << "winLocationFunction"
                               << "MachineLocations"
                               << "Location"
                               << "lbLocationList" << 0 << "edfLocationFilter"
                               << "Filter locations" << QString();
    QTest::newRow("functions") << "winLocationFunction"
                               << "MachineFunctions"
                               << "Function"
                               << "lbFunctionList" << 0 << "edfFunctionFilter"
                               << "Filter functions" << QString();
}

void TestFilter::everyListHasAFilterAboveIt()
{
    QFETCH(QString, windowName);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, listName);
    QFETCH(int, shownColumn);
    QFETCH(QString, fieldName);
    QFETCH(QString, accessibleName);
    QFETCH(QString, total);
    // One value with umlauts, two holding "lab" in different case, and one holding neither, so one
    // search can tell case-folding from accent handling.
    for (const char* value : {"Ärger Büro", "Lab 2", "lab annex", "Kitchen"})
        m_file->addRow(table, {{column, QString::fromUtf8(value)}});
    QWidget* window = nullptr;
    if (windowName == QLatin1String("winMachines"))
        window = &winMachines();
    else if (windowName == QLatin1String("winPeople"))
        window = &winPeople();
    else if (windowName == QLatin1String("winSoftware"))
        window = &winSoftware();
    else
        window = &winLocationFunction();
    const QSize size = window->size();
    auto& list = control<ListBox>(*window, qPrintable(listName));
    auto& field = control<QLineEdit>(*window, qPrintable(fieldName));
    // `mid(3)` drops the "edf" of the field's name, so "edfLocationFilter" gives
    // "lblLocationFilterCount".
    auto& count =
        control<QLabel>(*window, qPrintable(QStringLiteral("lbl") + fieldName.mid(3) + QStringLiteral("Count")));
    QCOMPARE(field.placeholderText(), QStringLiteral("Filter"));
    QVERIFY(field.isClearButtonEnabled());
    QCOMPARE(field.accessibleName(), accessibleName);
    QVERIFY(field.isVisible());
    // The lookup lists' count is expected only while a filter is typed; the record lists show
    // their total even when empty.
    QCOMPARE(count.isVisible(), !total.isEmpty());
    if (!total.isEmpty())
        QCOMPARE(count.text(), total);
    // The field's bottom edge must be at or above the list's top edge, both mapped into window
    // coordinates.
    QVERIFY(field.mapTo(window, QPoint(0, field.height())).y() <= list.mapTo(window, QPoint(0, 0)).y());

    // Upper-case "LAB" must match "Lab 2" and "lab annex" only, and keep their order.
    typeKeys(field, QStringLiteral("LAB"));
    QCOMPARE(shownCells(list, shownColumn), (QStringList{"Lab 2", "lab annex"}));
    QVERIFY(count.isVisible());
    QCOMPARE(count.text(), QStringLiteral("2 of 4"));
    field.clear();
    // Lower-case umlauts and an inner space must still match the capitalised "Ärger Büro".
    typeKeys(field, QStringLiteral("ärger bü"));
    QCOMPARE(shownCells(list, shownColumn), QStringList{"Ärger Büro"});
    QCOMPARE(count.text(), QStringLiteral("1 of 4"));
    field.clear();
    // Clearing the field gives back all four rows, not just the last matches.
    QCOMPARE(list.model()->rowCount(), 4);
    QCOMPARE(count.isVisible(), !total.isEmpty());
    if (!total.isEmpty())
        QCOMPARE(count.text(), total);
    // Showing and hiding the count label must not resize the window.
    QCOMPARE(window->size(), size);
}

// Hiding the selected row drops the selection but leaves its details on screen, and clearing the
// filter does not select the row again.
void TestFilter::hidingTheSelectedMachineKeepsItsFields()
{
    const QString alpha = addMachine(*m_file, {{"MachineName", "alpha"}, {"Model", "OptiPlex"}});
    addMachine(*m_file, {{"MachineName", "beta"}, {"Model", "Latitude"}});
    auto& window = winMachines();
    auto& list = control<ListBox>(window, "lbMachineList");
    auto& filter = control<QLineEdit>(window, "edfMachineFilter");
    clickRow(list, rowOf(list, alpha));
    QCOMPARE(control<QLineEdit>(window, "edfMachineName").text(), QStringLiteral("alpha"));

    // Matches beta only through its model, a field not in the shown columns, so alpha is hidden.
    typeKeys(filter, QStringLiteral("latitude"));
    QCOMPARE(shownCells(list, 1), QStringList{"beta"});
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(control<QLabel>(window, "txtID_Machine").text(), alpha);
    QCOMPARE(control<QLineEdit>(window, "edfMachineName").text(), QStringLiteral("alpha"));
    click(window, "pshEditMachine");
    // With no row selected, Edit answers with this message even though alpha's fields are still
    // shown.
    QCOMPARE(dialogs().shown(), QStringList{"Please select a machine to edit."});

    filter.clear(); // shown again, not selected again
    QCOMPARE(shownCells(list, 1), (QStringList{"alpha", "beta"}));
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(control<QLineEdit>(window, "edfMachineName").text(), QStringLiteral("alpha"));
}

// After a save, a new record and a delete, the list is refilled under the same filter text, and
// the count follows both numbers.
void TestFilter::refillsAfterSaveAndDeleteKeepTheFilter()
{
    const QString lab1 = addMachine(*m_file, {{"MachineName", "lab-1"}});
    const QString lab2 = addMachine(*m_file, {{"MachineName", "lab-2"}});
    addMachine(*m_file, {{"MachineName", "office"}});
    auto& window = winMachines();
    auto& list = control<ListBox>(window, "lbMachineList");
    auto& filter = control<QLineEdit>(window, "edfMachineFilter");
    auto& count = control<QLabel>(window, "lblMachineFilterCount");
    typeKeys(filter, QStringLiteral("lab"));

    clickRow(list, 0);
    // Column 0 holds the record's key, so this proves the filtered row 0 is lab-1.
    QCOMPARE(list.cell(list.selectedRow(), 0), lab1);
    click(window, "pshEditMachine");
    typeInto(window, "edfMachineName", QStringLiteral("lab-1b"));
    click(window, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(filter.text(), QStringLiteral("lab"));
    QCOMPARE(shownCells(list, 1), (QStringList{"lab-1b", "lab-2"}));
    // Two rows shown of three machines: "office" does not match "lab".
    QCOMPARE(count.text(), QStringLiteral("2 of 3"));

    click(window, "pshNewMachine");
    // The capital L still matches "lab", so the new record joins the shown rows.
    typeInto(window, "edfMachineName", QStringLiteral("Lab-3"));
    click(window, "pshSave");
    QCOMPARE(shownCells(list, 1), (QStringList{"lab-1b", "lab-2", "Lab-3"}));
    QCOMPARE(count.text(), QStringLiteral("3 of 4"));

    clickRow(list, 1);
    QCOMPARE(list.cell(list.selectedRow(), 0), lab2);
    // The answer is queued before the click, so the confirmation shown by Delete takes it.
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window, "pshDeleteMachine");
    // The row is gone from the file itself, not only from the list.
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 3);
    QCOMPARE(m_file->value(QStringLiteral("SELECT count(*) FROM Machines WHERE ID_Machine = ?"), {lab2}),
             QStringLiteral("0"));
    QCOMPARE(shownCells(list, 1), (QStringList{"lab-1b", "Lab-3"}));
    QCOMPARE(count.text(), QStringLiteral("2 of 3"));
}

// Runs the drag once from the people list and once from the software list.
void TestFilter::draggingFromAFilteredListCarriesTheShownRowsKey_data()
{
    QTest::addColumn<bool>("person");
    QTest::newRow("a person onto a machine's users") << true;
    QTest::newRow("a product onto a machine's software") << false;
}

void TestFilter::draggingFromAFilteredListCarriesTheShownRowsKey()
{
    QFETCH(bool, person);
    const QString machine = addMachine(*m_file, {{"MachineName", "m1"}});
    QString wanted;
    // "CI" later matches only "Cid" among these four names, ignoring case.
    for (const char* name : {"Ann", "Bob", "Cid", "Bobby"}) {
        const QString key = person ? addPerson(*m_file, {{"FirstName", name}, {"LastName", "Lee"}})
                                   : addSoftware(*m_file, {{"Product", name}, {"Seats", "3"}, {"SeatsAvailable", "3"}});
        if (QLatin1String(name) == QLatin1String("Cid"))
            wanted = key;
    }
    QWidget& source = person ? static_cast<QWidget&>(winPeople()) : static_cast<QWidget&>(winSoftware());
    auto& sourceList = control<ListBox>(source, person ? "lbxPeopleList" : "lbSoftwareList");
    typeKeys(control<QLineEdit>(source, person ? "edfPeopleFilter" : "edfSoftwareFilter"), QStringLiteral("CI"));
    QCOMPARE(sourceList.model()->rowCount(), 1);
    // `mimeData` hands back a new object the caller owns, so `unique_ptr` frees it. Row 0 of the
    // filtered model must give Cid's key, not that of the record at the same row of the whole
    // list.
    std::unique_ptr<QMimeData> payload(sourceList.model()->mimeData({sourceList.model()->index(0, 0)}));
    QVERIFY(payload);
    QCOMPARE(payload->text(), wanted);

    auto& machines = winMachines();
    auto& machineList = control<ListBox>(machines, "lbMachineList");
    clickRow(machineList, rowOf(machineList, machine));
    click(machines, "pshEditMachine");
    // Tab 2 holds the machine's users and tab 3 its software; the drop target is on that page.
    control<QTabWidget>(machines, "tabMachineDetail").setCurrentIndex(person ? 2 : 3);
    dropText(control<ListBox>(machines, person ? "lbMachineUsers" : "lbSoftware"), payload->text());
    // The link table must hold exactly the dragged key, once.
    if (person)
        QCOMPARE(m_file->column(QStringLiteral("SELECT ID_People FROM MachinePeople")), QStringList{wanted});
    else
        QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Software FROM MachineSoftware")), QStringList{wanted});
}

// Ctrl+F moves focus to the window's filter, and Escape in the filter empties it and shows every
// row again.
void TestFilter::ctrlFFindsTheFilterAndEscapeClearsIt()
{
    addMachine(*m_file, {{"MachineName", "lab-1"}});
    addMachine(*m_file, {{"MachineName", "office"}});
    auto& window = winMachines();
    // Focus and key shortcuts act only in the active window, so the test waits until the window
    // has become active before pressing keys.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto& list = control<ListBox>(window, "lbMachineList");
    auto& filter = control<QLineEdit>(window, "edfMachineFilter");
    list.setFocus();
    // Pressed on the list, not on the filter, so the shortcut must move focus.
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), &filter);
    QTest::keyClicks(&filter, QStringLiteral("off"));
    QCOMPARE(shownCells(list, 1), QStringList{"office"});
    // Escape clears the text; the full list returning shows the filter itself was reset.
    QTest::keyClick(&filter, Qt::Key_Escape);
    QCOMPARE(filter.text(), QString());
    QCOMPARE(shownCells(list, 1), (QStringList{"lab-1", "office"}));

    // Of the two lists of Locations and Functions, Ctrl+F finds the filter of the one in use.
    m_file->addRow(QStringLiteral("MachineFunctions"), {{"Function", "Server"}});
    auto& lookups = winLocationFunction();
    QApplication::setActiveWindow(&lookups);
    QVERIFY(QTest::qWaitForWindowActive(&lookups));
    // The window holds two lists, each with its own filter, and the list with focus decides which
    // filter Ctrl+F picks.
    auto& functions = control<ListBox>(lookups, "lbFunctionList");
    functions.setFocus();
    QTest::keyClick(&functions, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edfFunctionFilter"));
    control<ListBox>(lookups, "lbLocationList").setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edfLocationFilter"));
}

// The filter is enabled exactly when its list is: both are disabled while a record is edited and
// enabled again after Cancel.
void TestFilter::theFilterIsUsableExactlyWhenItsListIs()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m1"}});
    auto& window = winMachines();
    auto& list = control<ListBox>(window, "lbMachineList");
    auto& filter = control<QLineEdit>(window, "edfMachineFilter");
    QVERIFY(filter.isEnabled());
    clickRow(list, rowOf(list, machine));
    click(window, "pshEditMachine");
    QVERIFY(!list.isEnabled());
    QVERIFY(!filter.isEnabled());
    click(window, "pshCancel");
    QVERIFY(list.isEnabled());
    QVERIFY(filter.isEnabled());
}

// Each case types one search and expects the names in column 1 of the rows left, in order, with
// the count. All rows share the data from `addRecordsWithOtherText`: three machines, three people
// and two products, hence "of 3" and "of 2".
void TestFilter::theFilterSearchesTheRecordsOtherText_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown"); // the second column of each row shown
    QTest::addColumn<QString>("count");
    const QStringList none;
    QTest::newRow("machine serial number") << "machines"
                                           << "sn3444044" << QStringList{"alpha"} << "1 of 3";
    QTest::newRow("IP address") << "machines"
                                << "10.20.30" << QStringList{"alpha"} << "1 of 3";
    QTest::newRow("subnet mask") << "machines"
                                 << "255.255.254" << QStringList{"alpha"} << "1 of 3";
    QTest::newRow("MAC address") << "machines"
                                 << "aa:bb:cc" << QStringList{"beta"} << "1 of 3";
    QTest::newRow("location name") << "machines"
                                   << "CELLAR" << QStringList{"alpha"} << "1 of 3";
    QTest::newRow("function name") << "machines"
                                   << "reception" << QStringList{"beta"} << "1 of 3";
    QTest::newRow("admin long name") << "machines"
                                     << "marta" << QStringList{"alpha"} << "1 of 3";
    QTest::newRow("backup admin long name") << "machines"
                                            << "nordmann" << QStringList{"beta"} << "1 of 3";
    QTest::newRow("backup admin short name") << "machines"
                                             << "onord" << QStringList{"beta"} << "1 of 3";
    QTest::newRow("other admin short name") << "machines"
                                            << "opsroot" << QStringList{"beta"} << "1 of 3";
    QTest::newRow("machine notes") << "machines"
                                   << "fan rattles" << QStringList{"alpha"} << "1 of 3";
    // The two words may match different columns: "alpha" the shown name, "cellar" the unshown
    // location.
    QTest::newRow("shown and unshown columns together") << "machines"
                                                        << "alpha cellar" << QStringList{"alpha"} << "1 of 3";
    // "garcia" without its accent must match the accented admin name.
    QTest::newRow("admin name without its accent") << "machines"
                                                   << "garcia" << QStringList{"alpha"} << "1 of 3";
    // Passwords are stored on the seeded records yet must match nothing, giving "0 of 3".
    QTest::newRow("admin password never") << "machines"
                                          << "zebra-secret" << none << "0 of 3";
    QTest::newRow("backup admin password never") << "machines"
                                                 << "walrus" << none << "0 of 3";
    QTest::newRow("other admin password never") << "machines"
                                                << "hunter2" << none << "0 of 3";
    QTest::newRow("person's notes") << "people"
                                    << "tuesdays" << QStringList{"Ann"} << "1 of 3";
    QTest::newRow("person's e-mail address") << "people"
                                             << "ann@home" << QStringList{"Ann"} << "1 of 3";
    // The first address of the person matches as well as the second.
    QTest::newRow("person's other e-mail address") << "people"
                                                   << "lee@example.org" << QStringList{"Ann"} << "1 of 3";
    QTest::newRow("person's password never") << "people"
                                             << "sesame" << none << "0 of 3";
    QTest::newRow("e-mail login and password never") << "people"
                                                     << "mailpass" << none << "0 of 3";
    QTest::newRow("garcia finds García") << "people"
                                         << "garcia" << QStringList{QString::fromUtf8("José")} << "1 of 3";
    QTest::newRow("GARCIA finds García") << "people"
                                         << "GARCIA" << QStringList{QString::fromUtf8("José")} << "1 of 3";
    QTest::newRow("garcía finds García") << "people" << QString::fromUtf8("garcía")
                                         << QStringList{QString::fromUtf8("José")} << "1 of 3";
    QTest::newRow("jose finds José") << "people"
                                     << "jose" << QStringList{QString::fromUtf8("José")} << "1 of 3";
    // The stored name uses "u" plus a combining mark while "Ü" here is one character, so matching
    // must treat both forms alike.
    QTest::newRow("MÜLLER finds Müller written decomposed")
        << "people" << QString::fromUtf8("MÜLLER") << QStringList{"Bob"} << "1 of 3";
    QTest::newRow("muller finds Müller written decomposed") << "people"
                                                            << "muller" << QStringList{"Bob"} << "1 of 3";
    QTest::newRow("product serial number") << "software"
                                           << "atl-9981" << QStringList{"Atlas CAD"} << "1 of 2";
    QTest::newRow("product notes") << "software"
                                   << "purchasing" << QStringList{"Atlas CAD"} << "1 of 2";
}

// The count must agree with the rows shown, and searching other text must not add columns to the
// list.
void TestFilter::theFilterSearchesTheRecordsOtherText()
{
    QFETCH(QString, which);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);
    addRecordsWithOtherText(*m_file);
    const RecordList records = recordList(which);
    typeKeys(*records.field, typed);
    QCOMPARE(shownCells(*records.list, 1), shown);
    QCOMPARE(records.count->text(), count);
    // What the list shows is its own columns still, and the stored text as it was typed.
    QCOMPARE(records.list->model()->columnCount(), records.list->columnCount());
    QCOMPARE(records.list->shownHeadings().size(), records.list->columnCount());
}

// The tooltip names the unshown column that matched with its full stored text; a match only in a
// shown column gives the cell's own text instead.
void TestFilter::aRowFoundInAnUnshownColumnSaysWhereInItsToolTip_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("serial number") << "machines"
                                   << "sn3444"
                                   << "Serial Number: SN3444044";
    QTest::newRow("MAC address") << "machines"
                                 << "4d:5e"
                                 << "MAC Address: 00:1A:2B:3C:4D:5E";
    QTest::newRow("function") << "machines"
                              << "print"
                              << "Function: Print Server";
    QTest::newRow("admin name, without its accent") << "machines"
                                                    << "garcia" << QString::fromUtf8("Admin Long Name: Marta García");
    QTest::newRow("other admin") << "machines"
                                 << "opsroot"
                                 << "Other Admin Short Name: opsroot";
    // Typed as location then serial, yet the serial line comes first, so the lines follow a fixed
    // column order rather than the typed order.
    QTest::newRow("two columns, a line each") << "machines"
                                              << "cellar sn344"
                                              << "Serial Number: SN3444044\nLocation: Cellar Lab";
    // "alpha" is found in the shown name, so only the location line is listed.
    QTest::newRow("a shown word and an unshown one") << "machines"
                                                     << "alpha cellar"
                                                     << "Location: Cellar Lab";
    // The note is cut to the words around the match, with an ellipsis at each cut end.
    QTest::newRow("a long note, around the match")
        << "machines"
        << "rattles" << QString::fromUtf8("Notes: …the left fan rattles when the room is warm, so…");
    QTest::newRow("found in a shown column: the cell's text") << "machines"
                                                              << "alph"
                                                              << "alpha";
    // Both of the person's addresses appear on one line, joined by ", ".
    QTest::newRow("e-mail addresses") << "people"
                                      << "home.example"
                                      << "Email Address: ann.lee@example.org, ann@home.example";
    QTest::newRow("product notes") << "software"
                                   << "march"
                                   << "Notes: Licence renewed by purchasing in March";
}

void TestFilter::aRowFoundInAnUnshownColumnSaysWhereInItsToolTip()
{
    QFETCH(QString, which);
    QFETCH(QString, typed);
    QFETCH(QString, toolTip);
    addRecordsWithOtherText(*m_file);
    const RecordList records = recordList(which);
    typeKeys(*records.field, typed);
    const QAbstractItemModel& shown = *records.list->model();
    // Every case's search is expected to leave exactly one row.
    QCOMPARE(shown.rowCount(), 1);
    QCOMPARE(shown.index(0, 1).data(Qt::ToolTipRole).toString(), toolTip);
    // A row shown for an unshown column's text says so on every cell, wherever the pointer rests.
    if (toolTip != shown.index(0, 1).data().toString()) {
        for (int column = 0; column < shown.columnCount(); ++column)
            QCOMPARE(shown.index(0, column).data(Qt::ToolTipRole).toString(), toolTip);
    }
}

// With the filter empty the count shows the total with its noun, and with a filter it shows "shown
// of total". Singular nouns are checked once only one record of a kind remains.
void TestFilter::anEmptyFilterCountsTheWholeList()
{
    addRecordsWithOtherText(*m_file);
    const struct
    {
        const char* which;
        const char* total;
        const char* typed;
        const char* filtered;
    } lists[] = {{"machines", "3 machines", "alpha", "1 of 3"},
                 {"people", "3 people", "ann", "1 of 3"},
                 {"software", "2 products", "atlas", "1 of 2"}};
    // Each list clears its filter before the next, so every total is read from an unfiltered list.
    for (const auto& each : lists) {
        const RecordList records = recordList(QLatin1String(each.which));
        QVERIFY(records.count->isVisible());
        QCOMPARE(records.count->text(), QLatin1String(each.total));
        typeKeys(*records.field, QLatin1String(each.typed));
        QCOMPARE(records.count->text(), QLatin1String(each.filtered));
        records.field->clear();
        QVERIFY(records.count->isVisible());
        QCOMPARE(records.count->text(), QLatin1String(each.total));
    }

    // One of a kind is named as one; the count follows the list as records go.
    auto& machines = winMachines();
    auto& count = control<QLabel>(machines, "lblMachineFilterCount");
    auto& list = control<ListBox>(machines, "lbMachineList");
    // Deletes row 0 twice, each confirmed by a queued "Delete", leaving one of the three machines.
    for (int deleted = 0; deleted < 2; ++deleted) {
        clickRow(list, 0);
        dialogs().answerNextWith(QStringLiteral("Delete"));
        click(machines, "pshDeleteMachine");
    }
    QCOMPARE(list.rowCount(), 1);
    // One remaining record takes the singular noun, not "1 machines".
    QCOMPARE(count.text(), QStringLiteral("1 machine"));
    // Windows are closed before rows are removed straight through SQL, and the counts are read
    // from windows opened afterwards.
    closeAllWindows();
    // Keeps only the person whose first name is Bob, and below only the product Zephyr, so each
    // count should read one.
    m_file->exec(QStringLiteral("DELETE FROM People WHERE FirstName <> 'Bob'"));
    m_file->exec(QStringLiteral("DELETE FROM Software WHERE Product <> 'Zephyr'"));
    QCOMPARE(control<QLabel>(winPeople(), "lblPeopleFilterCount").text(), QStringLiteral("1 person"));
    QCOMPARE(control<QLabel>(winSoftware(), "lblSoftwareFilterCount").text(), QStringLiteral("1 product"));
}

QUORVANE_TEST_MAIN(TestFilter)
#include "tst_filter.moc"
