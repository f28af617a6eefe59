/*
 * Tests the history window as it is reached from the record windows and from the File menu. Each
 * test starts on a fresh temporary database made in init. Most tests then seed five entries with
 * addHistory, drive the windows with clicks and keys, and compare the shown rows, the scripted
 * dialogs' messages and values read back from the database. record writes each entry through
 * History::record under a fixed origin and then overwrites its time, so the expected rows do not
 * depend on the clock. initTestCase sets a time zone so that the conversion from stored UTC to
 * shown local time is visible.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "inventory/History.h"
#include "store/Database.h"
#include "store/Transaction.h"
#include "toolkit/ListBox.h"
#include "ui/MenuBar1.h"
#include "ui/Windows.h"
#include "ui/winCheck/winCheck.h"
#include "ui/winHistory/winHistory.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <ctime>

namespace {

// Origin given to every entry written by record(); the expected "From" cells compare against it.
const QString importing = QStringLiteral("quorvane import");

// The window a name stands for, opened.
Window& openWindow(const QString& name)
{
    // The names must match exactly; any other name, "History" included, gives the history window.
    if (name == QLatin1String("Machines"))
        return winMachines();
    if (name == QLatin1String("People"))
        return winPeople();
    if (name == QLatin1String("Software"))
        return winSoftware();
    if (name == QLatin1String("Locations and Functions"))
        return winLocationFunction();
    if (name == QLatin1String("Check"))
        return winCheck();
    return winHistory();
}

} // namespace

// The history as the windows show it: a record's entries from its window's History button, the
// whole inventory's from File > History..., each entry in full, reverting one, opening its record.
class TestHistoryWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and each data row, so no test sees another's records or
    // windows.
    void init();
    void cleanup();

    void historyButtonListsTheRecordsEntriesNewestFirst_data();
    void historyButtonListsTheRecordsEntriesNewestFirst();
    void historyButtonIsEnabledWithASelectedRecord_data();
    void historyButtonIsEnabledWithASelectedRecord();
    void detailsShowTheEntryInFull_data();
    void detailsShowTheEntryInFull();
    void fileHistoryListsEveryEntry();
    void filterAndDatesNarrowTheList_data();
    void filterAndDatesNarrowTheList();
    void openingAnEntryShowsItsRecord_data();
    void openingAnEntryShowsItsRecord();
    void revertShowsTheOutcomesMessage();
    void revertWaitsForARecordBeingEdited();
    void originIsTheActiveWindow_data();
    void originIsTheActiveWindow();
    void everyControlIsReachedByTabAndNamed();
    void escapeCloses();

private:
    // Valid only between init and cleanup, while m_dialogs is set.
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    ui::winHistory& history() { return winHistory(); }
    // Looked up by object name on each call, so it follows whichever history window is open at the
    // time.
    ListBox& historyList() { return control<ListBox>(history(), "lbHistoryList"); }
    // Writes an entry as made at `changedAt` (UTC) from the import, and returns its number.
    QString record(const History::Entry& entry, const QString& changedAt);
    // A small inventory with history: two machines, a person, a product.
    void addHistory();
    // Cell texts of each visible row, in column order; rows hidden by the filter or dates are left
    // out.
    QList<QStringList> shownRows();

    // Replaced in every init; it holds the database file the app works on during one test.
    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
    // Database user name; tests put it into the expected "Who" cells because it depends on the
    // account running the tests.
    QString m_who;
    // Record keys set by addHistory; they stay empty in tests that do not call it.
    QString m_pc1, m_pc2, m_ann, m_office;
};

void TestHistoryWindows::initTestCase()
{
    // Times are stored in UTC and shown in local time: a zone an hour ahead shows which is which.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C runtime read TZ again; without it, the process could go on converting
    // times with its earlier zone.
    tzset();
}

void TestHistoryWindows::init()
{
    // Made and handed to the app before any window is opened, so every window in the test reads
    // this file.
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
    m_who = m_file->db().userName();
}

void TestHistoryWindows::cleanup()
{
    // Windows are closed first, then the dialog script and the database are released in reverse
    // order of their creation in init.
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

QString TestHistoryWindows::record(const History::Entry& entry, const QString& changedAt)
{
    Database& db = m_file->db();
    // While this scope lives, entries take this origin instead of the active window's name;
    // originIsTheActiveWindow shows the case without it.
    History::OriginScope from(importing);
    Transaction transaction(db, Transaction::Kind::Write);
    // qFatal ends the whole run rather than one test, since every later expectation counts on each
    // entry existing.
    if (!History::record(db, entry) || !transaction.commit())
        qFatal("the entry could not be written: %s", qPrintable(db.errorMessage()));
    // In a fresh database the entries get numbers 1, 2, 3 … in order, which is why the data rows
    // can name entries "1" to "5".
    const QString id = m_file->value(QStringLiteral("SELECT MAX(ID_History) FROM QuorvaneHistory"));
    // The time is rewritten after the commit, as an ISO UTC string; for example 09:00Z is shown as
    // 10:00 in the Berlin zone.
    db.execute(QStringLiteral("UPDATE QuorvaneHistory SET ChangedAt=? WHERE ID_History=?"), {changedAt, id});
    return id;
}

void TestHistoryWindows::addHistory()
{
    // The tests expect exactly five entries, so adding these records writes no history of its own;
    // only the calls to record below do.
    m_pc1 = addMachine(*m_file, {{"MachineName", "PC-1"}, {"Model", "HP"}});
    m_pc2 = addMachine(*m_file, {{"MachineName", "PC-2"}});
    m_ann = addPerson(*m_file, {{"FirstName", "Ann"}, {"LastName", "Lee"}});
    m_office = addSoftware(*m_file, {{"Product", "Office"}, {"Version", "2021"}});
    using History::Action;
    // 1: PC-1 added, 2: its model changed, 3: Ann attached to it, 4: PC-2 changed, 5: Office added.
    record({Action::Added, "Machines", m_pc1, "PC-1"}, "2026-03-01T09:00:00.000Z");
    History::Entry changed{Action::Changed, "Machines", m_pc1, "PC-1"};
    // Each change holds the field, the value before and the value after: Model went from Dell to
    // HP, and a revert puts Dell back.
    changed.changes = {{"Model", "Dell", "HP"}};
    record(changed, "2026-03-02T09:00:00.000Z");
    record({Action::PersonAttached, "Machines", m_pc1, "PC-1", "People", m_ann, "Ann Lee"}, "2026-03-03T09:00:00.000Z");
    History::Entry other{Action::Changed, "Machines", m_pc2, "PC-2"};
    other.changes = {{"RAM", "8", "16"}};
    // The only entry for PC-2 and the only one not made at 09:00 UTC.
    record(other, "2026-03-04T22:30:00.000Z");
    record({Action::Added, "Software", m_office, "Office 2021"}, "2026-03-05T09:00:00.000Z");
}

QList<QStringList> TestHistoryWindows::shownRows()
{
    return historyList().shownRows();
}

void TestHistoryWindows::historyButtonListsTheRecordsEntriesNewestFirst_data()
{
    // "row" is the list row clicked before the History button; "rows" are the whole expected list,
    // newest first.
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<QStringList>>("rows");

    // Shared by the Machines and People rows; the empty "Who" cell is filled in by the test once
    // the user name is known.
    const QStringList attached{"3", "2026-03-03 10:00:00", "", importing, "Person attached", "PC-1", "Person: Ann Lee"};
    // The Machines list gives entries 3, 2 and 1 for PC-1; entry 4 belongs to PC-2 and entry 5 to
    // the product.
    QTest::newRow("Machines") << "Machines"
                              << "lbMachineList"
                              << "pshMachineHistory" << 0 << "History of PC-1"
                              << QList<QStringList>{
                                     attached,
                                     {"2", "2026-03-02 10:00:00", "", importing, "Changed", "PC-1",
                                      "Model: \u201CDell\u201D \u2192 \u201CHP\u201D"},
                                     {"1", "2026-03-01 10:00:00", "", importing, "Added", "PC-1", ""},
                                 };
    // A person's history holds what was done to machines with that person.
    QTest::newRow("People") << "People"
                            << "lbxPeopleList"
                            << "pshPersonHistory" << 0 << "History of Ann Lee" << QList<QStringList>{attached};
    // The product has only entry 5, its addition.
    QTest::newRow("Software") << "Software"
                              << "lbSoftwareList"
                              << "pshSoftwareHistory" << 0 << "History of Office 2021"
                              << QList<QStringList>{
                                     {"5", "2026-03-05 10:00:00", "", importing, "Added", "Office 2021", ""}};
}

void TestHistoryWindows::historyButtonListsTheRecordsEntriesNewestFirst()
{
    QFETCH(QString, windowName);
    QFETCH(QString, listName);
    QFETCH(QString, button);
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QList<QStringList>, rows);
    addHistory();
    // Cell 2 is the "Who" column, as the headings compared below show.
    for (QStringList& cells : rows)
        cells[2] = m_who;

    Window& window = openWindow(windowName);
    // Row 0 is the record named in the expected title: PC-1, Ann Lee or Office 2021.
    clickRow(control<ListBox>(window, qPrintable(listName)), row);
    click(window, qPrintable(button));

    QVERIFY(liveWindow<ui::winHistory>());
    QVERIFY(history().isVisible());
    QCOMPARE(history().windowTitle(), title);
    // The heading order is the order of the cells in each expected row.
    QCOMPARE(historyList().shownHeadings(), (QStringList{"No.", "When", "Who", "From", "Action", "Record", "What"}));
    QCOMPARE(shownRows(), rows);
    // Opening a record's history shows no message.
    QCOMPARE(dialogs().shown(), QStringList());
}

void TestHistoryWindows::historyButtonIsEnabledWithASelectedRecord_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    // The "&" marks the button's keyboard mnemonic; the caption is the same in all three windows.
    QTest::newRow("Machines") << "Machines"
                              << "lbMachineList"
                              << "pshMachineHistory"
                              << "&History";
    QTest::newRow("People") << "People"
                            << "lbxPeopleList"
                            << "pshPersonHistory"
                            << "&History";
    QTest::newRow("Software") << "Software"
                              << "lbSoftwareList"
                              << "pshSoftwareHistory"
                              << "&History";
}

void TestHistoryWindows::historyButtonIsEnabledWithASelectedRecord()
{
    QFETCH(QString, windowName);
    QFETCH(QString, listName);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    addHistory();
    Window& window = openWindow(windowName);
    auto& historyButton = control<QPushButton>(window, qPrintable(button));
    QCOMPARE(historyButton.text(), caption);
    // Disabled until a record is selected.
    QVERIFY(!historyButton.isEnabled());
    clickRow(control<ListBox>(window, qPrintable(listName)), 0);
    QVERIFY(historyButton.isEnabled());
    // A filter that hides the selected record leaves nothing to show the history of.
    auto* filter = window.findChild<QLineEdit*>(QString(), Qt::FindChildrenRecursively);
    for (QLineEdit* field : window.findChildren<QLineEdit*>())
        if (field->objectName().startsWith(QLatin1String("edf")) &&
            field->objectName().endsWith(QLatin1String("Filter")))
            filter = field;
    QVERIFY(filter);
    // Text that matches no record empties the list, which leaves no selection.
    QTest::keyClicks(filter, QStringLiteral("nothing-matches-this"));
    QVERIFY(!historyButton.isEnabled());
}

void TestHistoryWindows::detailsShowTheEntryInFull_data()
{
    // 0 builds a change with a password field, 1 a deletion with its rows and seats, 2 an
    // attachment.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("details");
    // A field marked as a password shows only "changed", never its values; a multi-line value
    // continues on deeper-indented lines; an empty "After" ends at the colon. 12:00Z is shown as
    // 14:00 because Berlin is two hours ahead of UTC in July.
    QTest::newRow("changed, with a password") << 0
                                              << "Change 1, 2026-07-01 14:00:00, by WHO, from quorvane import\n"
                                                 "Changed: PC-1 (Machines KEY)\n"
                                                 "\n"
                                                 "Notes\n"
                                                 "    Before: first line\n"
                                                 "        second line\n"
                                                 "    After: \n"
                                                 "AdminPassword: changed";
    // The seats line reads product 9 going from 1 to 2; each deleted row lists its columns in the
    // order given.
    QTest::newRow("deleted, with its links") << 1
                                             << "Change 1, 2026-07-01 14:00:00, by WHO, from quorvane import\n"
                                                "Deleted: PC-1 (Machines KEY)\n"
                                                "\n"
                                                "Seats available of product 9: 1 \u2192 2\n"
                                                "\n"
                                                "Deleted Machines row:\n"
                                                "    ID_Machine: KEY\n"
                                                "    MachineName: PC-1\n"
                                                "\n"
                                                "Deleted MachineSoftware row:\n"
                                                "    ID_MachineSoftware: 4\n"
                                                "    ID_Machine: KEY\n"
                                                "    ID_Software: 9";
    // The related record is named on its own "With" line, with its table and key.
    QTest::newRow("attached") << 2
                              << "Change 1, 2026-07-01 14:00:00, by WHO, from quorvane import\n"
                                 "Person attached: PC-1 (Machines KEY)\n"
                                 "With: Ann Lee (People 3)\n"
                                 "\n"
                                 "Added MachinePeople row:\n"
                                 "    ID_Machine: KEY\n"
                                 "    ID_People: 3";
}

void TestHistoryWindows::detailsShowTheEntryInFull()
{
    QFETCH(int, kind);
    QFETCH(QString, details);
    const QString key = addMachine(*m_file, {{"MachineName", "PC-1"}});
    History::Entry entry{History::Action::Changed, "Machines", key, "PC-1"};
    if (kind == 0) {
        entry.changes = {{"Notes", "first line\nsecond line", ""}, {"AdminPassword", "", "", true}};
    } else if (kind == 1) {
        entry.action = History::Action::Deleted;
        entry.deleted = {{"Machines", {"ID_Machine", "MachineName"}, {key, "PC-1"}},
                         {"MachineSoftware", {"ID_MachineSoftware", "ID_Machine", "ID_Software"}, {"4", key, "9"}}};
        entry.seats = {{"9", "1", "2"}};
    } else {
        // The whole entry is replaced here, so the machine's key is given again.
        entry = {History::Action::PersonAttached, "Machines", key, "PC-1", "People", "3", "Ann Lee"};
        entry.added = {{"MachinePeople", {"ID_Machine", "ID_People"}, {key, "3"}}};
    }
    record(entry, "2026-07-01T12:00:00.000Z");

    app().menuBar1().fileHistory().trigger();
    auto& text = control<QPlainTextEdit>(history(), "txtHistoryDetails");
    // The details stay empty until a row is selected.
    QCOMPARE(text.toPlainText(), QString());
    clickRow(historyList(), 0);
    // WHO and KEY are placeholders for the user name and the machine key, which are known only at
    // run time.
    details.replace(QLatin1String("WHO"), m_who).replace(QLatin1String("KEY"), key);
    QCOMPARE(text.toPlainText(), details);
}

void TestHistoryWindows::fileHistoryListsEveryEntry()
{
    addHistory();
    QCOMPARE(app().menuBar1().fileHistory().text(), QStringLiteral("&History..."));
    // Ctrl+H.
    QCOMPARE(app().menuBar1().fileHistory().shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    // The shortcut reaches it from a window without a menu bar, while the Control Panel is open.
    winControlPanel();
    ui::winSoftware& software = winSoftware();
    activate(software);
    // The key press goes to the Software window, not to the window holding the menu bar.
    QTest::keyClick(&software, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(liveWindow<ui::winHistory>());
    QCOMPARE(history().windowTitle(), QStringLiteral("History"));
    // The first column of each row: all five entries, newest first.
    QCOMPARE(firstCells(historyList()), (QStringList{"5", "4", "3", "2", "1"}));
    // Row 1 is entry 4: 22:30Z is shown as 23:30, still on the 4th.
    QCOMPARE(shownRows().at(1), (QStringList{"4", "2026-03-04 23:30:00", m_who, importing, "Changed", "PC-2",
                                             "RAM: \u201C8\u201D \u2192 \u201C16\u201D"}));
    // The label counts the shown entries.
    QCOMPARE(control<QLabel>(history(), "lblHistoryFilterCount").text(), QStringLiteral("5 changes"));
}

void TestHistoryWindows::filterAndDatesNarrowTheList_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("since");
    QTest::addColumn<QString>("until");
    // "shown" lists the entry numbers expected in the first column, in list order.
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("nothing") << ""
                             << ""
                             << "" << QStringList{"5", "4", "3", "2", "1"};
    // Matching ignores case: "pc-1" finds PC-1's entries 1 to 3 but not entry 4 for PC-2.
    QTest::newRow("filter by record") << "pc-1"
                                      << ""
                                      << "" << QStringList{"3", "2", "1"};
    // The person attached is found although only the summary names her.
    QTest::newRow("filter by related") << "ann"
                                       << ""
                                       << "" << QStringList{"3"};
    // "changed" matches the action, so only entries 2 and 4 are shown.
    QTest::newRow("filter by action") << "changed"
                                      << ""
                                      << "" << QStringList{"4", "2"};
    // The since day is included: entry 3 on the 3rd stays.
    QTest::newRow("since") << ""
                           << "2026-03-03"
                           << "" << QStringList{"5", "4", "3"};
    // Until takes the whole day; 22:30 UTC on the 4th is the 4th in Berlin too (23:30).
    QTest::newRow("until") << ""
                           << ""
                           << "2026-03-04" << QStringList{"4", "3", "2", "1"};
    // Both ends are included, so the entries on the 2nd and the 3rd are kept.
    QTest::newRow("since and until") << ""
                                     << "2026-03-02"
                                     << "2026-03-03" << QStringList{"3", "2"};
    // "pc" matches PC-1 and PC-2; the dates then drop entry 1 (the 1st) and entry 5 (the product,
    // on the 5th).
    QTest::newRow("dates and filter") << "pc"
                                      << "2026-03-02"
                                      << "2026-03-04" << QStringList{"4", "3", "2"};
    // A since day after the last entry leaves the list empty.
    QTest::newRow("an empty range") << ""
                                    << "2026-03-06"
                                    << "" << QStringList{};
}

void TestHistoryWindows::filterAndDatesNarrowTheList()
{
    QFETCH(QString, filter);
    QFETCH(QString, since);
    QFETCH(QString, until);
    QFETCH(QStringList, shown);
    addHistory();
    app().menuBar1().fileHistory().trigger();
    ui::winHistory& window = history();
    typeInto(window, "edfHistoryFilter", filter);
    // Each date edit starts disabled and is enabled by its check box; an empty day leaves the
    // check box off.
    for (const auto& [check, edit, day] : {std::tuple{"chkHistorySince", "dteHistorySince", since},
                                           std::tuple{"chkHistoryUntil", "dteHistoryUntil", until}}) {
        auto& date = control<QDateEdit>(window, edit);
        QCOMPARE(date.isEnabled(), false);
        if (day.isEmpty())
            continue;
        click(window, check);
        QVERIFY(date.isEnabled());
        // The date is set only after its check box has enabled it.
        date.setDate(QDate::fromString(day, Qt::ISODate));
    }
    QStringList numbers;
    for (const QStringList& row : shownRows())
        numbers.append(row.constFirst());
    QCOMPARE(numbers, shown);

    // Export Shown Rows writes what is shown.
    const QString path = m_file->folder() + QStringLiteral("/shown.csv");
    // The scripted dialogs answer the next save-file dialog with this path.
    dialogs().chooseNextSaveFile(path);
    // The export action is found by object name among the list's children.
    auto* exportRows = historyList().findChild<QAction*>(QStringLiteral("ExportShownRows"));
    QVERIFY(exportRows);
    exportRows->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Rows end in CRLF; empty parts are dropped so that a final line break does not count as a
    // row.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One heading line plus one line per shown row; for "an empty range" only the heading line.
    QCOMPARE(lines.size(), shown.size() + 1);
    // endsWith allows other text before the headings on the first line.
    QVERIFY(lines.constFirst().endsWith(QLatin1String("No.,When,Who,From,Action,Record,What")));
}

void TestHistoryWindows::openingAnEntryShowsItsRecord_data()
{
    // "entry" is the entry number to open, or "gone" for a deleted machine added by the test.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("machine, double click") << "2" << false << "Machines"
                                           << "txtID_Machine"
                                           << "PC-1" << QStringList{};
    QTest::newRow("machine, Return") << "4" << true << "Machines"
                                     << "txtID_Machine"
                                     << "PC-2" << QStringList{};
    QTest::newRow("product") << "5" << false << "Software"
                             << "txtSoftwareID"
                             << "Office" << QStringList{};
    // No window is named: only the message is expected.
    QTest::newRow("a machine that is gone") << "gone" << false << ""
                                            << ""
                                            << "" << QStringList{"This machine is no longer in the database."};
}

void TestHistoryWindows::openingAnEntryShowsItsRecord()
{
    QFETCH(QString, entry);
    QFETCH(bool, byReturn);
    QFETCH(QString, windowName);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);
    addHistory();
    if (entry == QLatin1String("gone"))
        entry = record({History::Action::Deleted, "Machines", "999", "Old PC"}, "2026-03-06T09:00:00.000Z");
    // Maps the expected record names to the keys the opened window must show in its ID field.
    const QHash<QString, QString> keys{{"PC-1", m_pc1}, {"PC-2", m_pc2}, {"Office", m_office}};

    // The record's window, filtered so that the record is hidden, shows it all the same.
    if (!windowName.isEmpty()) {
        Window& window = openWindow(windowName);
        // Every field whose name ends in "Filter" gets "zzz", which hides the record.
        for (QLineEdit* filter : window.findChildren<QLineEdit*>())
            if (filter->objectName().endsWith(QLatin1String("Filter")))
                QTest::keyClicks(filter, QStringLiteral("zzz"));
    }
    app().menuBar1().fileHistory().trigger();
    ui::winHistory& window = history();
    activate(window);
    // The row is found by the entry's number rather than by a fixed position.
    const int row = firstCells(historyList()).indexOf(entry);
    QVERIFY(row >= 0);
    // The row is selected first, so that Return or the double click acts on it.
    clickRow(historyList(), row);
    if (byReturn) {
        historyList().setFocus();
        QTest::keyClick(&historyList(), Qt::Key_Return);
    } else {
        // The cell in column 1, the "When" column, of the chosen row.
        const QRect cell = historyList().visualRect(historyList().model()->index(row, 1));
        // A double click as the window system delivers it: press, release, a second press, release.
        QWidget* viewport = historyList().viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // Compared in every row; an empty list means that no message was shown.
    QCOMPARE(dialogs().shown(), messages);
    if (windowName.isEmpty())
        return;
    Window& opened = openWindow(windowName);
    QVERIFY(opened.isVisible());
    // The ID field's text must be the key of the record named in "shown".
    QCOMPARE(control(opened, qPrintable(field)).property("text").toString(), keys.value(shown));
}

void TestHistoryWindows::revertShowsTheOutcomesMessage()
{
    addHistory();
    app().menuBar1().fileHistory().trigger();
    ui::winHistory& window = history();
    auto& revert = control<QPushButton>(window, "pshRevertChange");
    QCOMPARE(revert.text(), QStringLiteral("&Revert This Change"));
    QVERIFY(!revert.isEnabled());
    // With entries listed 5, 4, 3, 2, 1, row 3 is entry 2, the Model change.
    clickRow(historyList(), 3);
    QVERIFY(revert.isEnabled());
    click(window, "pshRevertChange");
    QCOMPARE(dialogs().shown(), QStringList{"The change was reverted."});
    // The revert restores the before value of entry 2.
    QCOMPARE(m_file->value(QStringLiteral("SELECT Model FROM Machines WHERE ID_Machine=?"), {m_pc1}),
             QStringLiteral("Dell"));
    // The list is read again, the revert's own entry first, and keeps the reverted entry selected.
    const QStringList numbers = firstCells(historyList());
    // The revert writes entry 6, which is listed first.
    QCOMPARE(numbers.value(0), QStringLiteral("6"));
    // The selected row still holds entry 2 after the list is read again.
    QCOMPARE(numbers.value(historyList().selectedRow()), QStringLiteral("2"));
}

void TestHistoryWindows::revertWaitsForARecordBeingEdited()
{
    addHistory();
    ui::winSoftware& software = winSoftware();
    // Starts a new product record in the Software window and leaves it unsaved.
    click(software, "pshNewSoftware");
    app().menuBar1().fileHistory().trigger();
    // Row 0 is entry 5; the message names the Software window because of the record being edited
    // there.
    clickRow(historyList(), 0);
    click(history(), "pshRevertChange");
    QCOMPARE(
        dialogs().shown(),
        QStringList{"Save or cancel the record you are editing in the Software window before reverting a change."});
}

void TestHistoryWindows::originIsTheActiveWindow_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("origin");
    // The expected origin is the window's name followed by " window".
    for (const char* name : {"Machines", "People", "Software", "Locations and Functions"})
        QTest::newRow(name) << name << QStringLiteral("%1 window").arg(QLatin1String(name));
    QTest::newRow("Check") << "Check"
                           << "Check window";
    QTest::newRow("History") << "History"
                             << "History window";
}

void TestHistoryWindows::originIsTheActiveWindow()
{
    QFETCH(QString, windowName);
    QFETCH(QString, origin);
    // Another window first, so that the origin has to change.
    ui::winMachines& machines = winMachines();
    ui::winPeople& people = winPeople();
    // People is activated first for the Machines row, Machines for every other row.
    activate(windowName == QLatin1String("Machines") ? static_cast<QWidget&>(people) : machines);
    Window& window = openWindow(windowName);
    activate(window);
    // With no OriginScope in effect, the origin follows the active window.
    QCOMPARE(History::origin(), origin);

    // An entry written now names that window.
    {
        Database& db = m_file->db();
        Transaction transaction(db, Transaction::Kind::Write);
        // No addHistory in this test, so this is the only entry; it is found below by its record
        // key.
        QVERIFY(History::record(db, {History::Action::Added, "Machines", "2", "PC-2"}));
        QVERIFY(transaction.commit());
    }
    QCOMPARE(m_file->value(QStringLiteral("SELECT ChangedFrom FROM QuorvaneHistory WHERE RecordKey=?"), {"2"}), origin);
}

void TestHistoryWindows::everyControlIsReachedByTabAndNamed()
{
    addHistory();
    app().menuBar1().fileHistory().trigger();
    ui::winHistory& window = history();
    activate(window);
    // Focus starts at the filter field, the first control in the expected order.
    control(window, "edfHistoryFilter").setFocus(Qt::TabFocusReason);
    const QStringList order{"edfHistoryFilter",  "lbHistoryList",   "chkHistorySince",
                            "dteHistorySince",   "chkHistoryUntil", "dteHistoryUntil",
                            "txtHistoryDetails", "pshRevertChange", "bvlClose"};
    // Each control is read under a name holding the words its label shows.
    const QHash<QString, QString> label{{"edfHistoryFilter", "Filter history"},
                                        {"lbHistoryList", "History"},
                                        {"chkHistorySince", "Since"},
                                        {"dteHistorySince", "Since"},
                                        {"chkHistoryUntil", "Until"},
                                        {"dteHistoryUntil", "Until"},
                                        {"txtHistoryDetails", "Details"},
                                        {"pshRevertChange", "Revert This Change"},
                                        {"bvlClose", "Close"}};
    // Both dates take the Tab: they are turned on to be reached.
    control<QDateEdit>(window, "dteHistorySince").setDate(QDate(2026, 3, 1));
    control<QDateEdit>(window, "dteHistoryUntil").setDate(QDate(2026, 3, 31));
    click(window, "chkHistorySince");
    click(window, "chkHistoryUntil");
    control(window, "edfHistoryFilter").setFocus(Qt::TabFocusReason);
    // Selecting a row enables the revert button (see revertShowsTheOutcomesMessage), so it can
    // take focus.
    clickRow(historyList(), 0);
    // The click moved focus to the list; it is put back on the filter field before the walk
    // starts.
    control(window, "edfHistoryFilter").setFocus(Qt::TabFocusReason);
    // Tab goes through a date's year, month and day before it leaves the date, as Qt's dates do.
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Stops once as many names as the expected order have been visited, or after 19 presses;
    // repeated focus on the same control is counted once.
    for (int step = 1; step < 20 && visited.size() < order.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // Walks up from an unnamed inner widget to the first named ancestor.
        while (focus && focus->objectName().isEmpty() && focus->parentWidget())
            focus = focus->parentWidget(); // the date's own line edit
        if (focus->objectName() != visited.constLast())
            visited.append(focus->objectName());
    }
    QCOMPARE(visited, order);
    // Each accessible name must contain the words of the control's label.
    for (const QString& name : order) {
        QWidget& widget = control(window, qPrintable(name));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
        QVERIFY2(accessible, qPrintable(name));
        QVERIFY2(accessible->text(QAccessible::Name).contains(label.value(name)),
                 qPrintable(name + QStringLiteral(": ") + accessible->text(QAccessible::Name)));
    }
    // The list's columns are read by their headings.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&historyList());
    QVERIFY(list && list->tableInterface());
    // Seven columns; column 6 is described by its heading, "What".
    QCOMPARE(list->tableInterface()->columnCount(), 7);
    QCOMPARE(list->tableInterface()->columnDescription(6), QStringLiteral("What"));
}

void TestHistoryWindows::escapeCloses()
{
    addHistory();
    app().menuBar1().fileHistory().trigger();
    ui::winHistory& window = history();
    activate(window);
    clickRow(historyList(), 0);
    // Escape is sent to the list, yet it closes the whole window.
    QTest::keyClick(&historyList(), Qt::Key_Escape);
    QVERIFY(!liveWindow<ui::winHistory>());
}

// Provides the test program's main for this class.
QUORVANE_TEST_MAIN(TestHistoryWindows)
#include "tst_historywindows.moc"
