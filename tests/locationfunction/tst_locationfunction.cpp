/*
 * Qt Test cases drive the Locations and Functions window through its named controls, then check
 * the database rows, the two lists and every message shown. init gives each test a fresh
 * TempDatabase made current in the app, and a DialogScript that records each message. The script
 * also answers questions that were queued with answerNextWith before the click that asks them.
 * Rows are mostly added through the fixture before window() is first called, so the window loads
 * them as it opens. Triggers that RAISE(ABORT) make a chosen insert or delete fail, so the error
 * message, the rollback and the app's transaction state can be checked.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "inventory/Backups.h"
#include "inventory/History.h"
#include "inventory/InventoryFile.h"
#include "store/ResultSet.h"
#include "store/Transaction.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winLocationFunction/winLocationFunction.h"

#include <QDateEdit>
#include <QDir>
#include <QLineEdit>

// The Locations and Functions window, which keeps the two lookup lists.
class TestLocationFunction : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, and before each data row of the data-driven ones, so no rows
    // or recorded messages carry over between runs.
    void init();
    void cleanup();

    void opensWithBothListsFilled();
    void opensOnADatabaseWithoutTheTables();
    void savingAddsAnEntry_data();
    void savingAddsAnEntry();
    void savingTheSameTextTwiceGivesTwoEntriesAndDeletingRemovesBoth();
    void aFailedSaveIsShownAndKeepsTheText_data();
    void aFailedSaveIsShownAndKeepsTheText();
    void selectingAnEntryFillsItsFieldAndEmptiesTheOther();
    void textWithQuotesSelectsAndDeletesLikeAnyOther();
    void deletingAsksFirst();
    void anEntryStoredAsNullIsDeletedLikeAnEmptyOne_data();
    void anEntryStoredAsNullIsDeletedLikeAnEmptyOne();
    void deletingWithNoRowSelectedAsksNothing_data();
    void deletingWithNoRowSelectedAsksNothing();
    void aFailedDeleteChangesNothing();
    void deletingALocationLeavesMachinesTheirText();
    void clearEmptiesOnlyItsOwnField();
    void closeEndsTheWindow();
    void removingHistoryBeforeADateBacksUpFirst();
    void removingHistoryAsksFirst();

private:
    // Returns the app's Locations and Functions window; after a close, the next call builds a
    // fresh one.
    ui::winLocationFunction& window() { return winLocationFunction(); }
    ListBox& locations() { return control<ListBox>(window(), "lbLocationList"); }
    ListBox& functions() { return control<ListBox>(window(), "lbFunctionList"); }
    QLineEdit& field(const char* name) { return control<QLineEdit>(window(), name); }
    // The first * reaches the DialogScript, and the second uses its operator* to reach the
    // ScriptedDialogs that record what was shown and hold queued answers.
    ScriptedDialogs& dialogs() { return **m_dialogs; }

    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
};

void TestLocationFunction::init()
{
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

// Windows are closed first, while the dialog script and the database they were opened with still
// exist; after that the script is released, then the database.
void TestLocationFunction::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

void TestLocationFunction::opensWithBothListsFilled()
{
    // Lab is added twice to show that the list keeps duplicates in the order they were inserted.
    for (const char* location : {"Lab", "Office", "Lab"})
        m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", location}});
    m_file->addRow(QStringLiteral("MachineFunctions"), {{"Function", "Server"}});
    ui::winLocationFunction& win = window();
    QCOMPARE(win.windowTitle(), QStringLiteral("Locations and Functions"));
    QCOMPARE(win.size(), QSize(800, 330));
    QVERIFY(win.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(win.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(locations().heading(0), QStringLiteral("Locations"));
    QCOMPARE(functions().heading(0), QStringLiteral("Functions"));
    QCOMPARE(firstCells(locations()), (QStringList{"Lab", "Office", "Lab"}));
    QCOMPARE(firstCells(functions()), QStringList{"Server"});
    QVERIFY(field("edfLocation").text().isEmpty());
    QVERIFY(dialogs().shown().isEmpty());
    // Every named child except Qt's own qt_ helpers must start enabled; QVERIFY2 reports the name
    // of any child that is not.
    for (QWidget* child : win.findChildren<QWidget*>()) {
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
            QVERIFY2(child->isEnabled(), qPrintable(child->objectName()));
    }
    // Locations on the left, functions on the right.
    QVERIFY(locations().x() < functions().x());
    QCOMPARE(field("edfLocation").accessibleName(), QStringLiteral("Location"));
}

void TestLocationFunction::opensOnADatabaseWithoutTheTables()
{
    // A second, empty file is made current for this test only. window() is called just to open the
    // window and collect the messages it shows while loading.
    TempDatabase empty(TempDatabase::Contents::Empty);
    empty.useInApp();
    window();
    // Each list is filled twice while the window opens, and each failed fill says so.
    QCOMPARE(dialogs().shown(), (QStringList{"No location records returned", "No function records returned",
                                             "No location records returned", "No function records returned"}));
}

// Locations save without a message, while functions announce New Record Added. Empty text is still
// saved as an entry, and the é checks that non-ASCII text reaches the table and the list
// unchanged.
void TestLocationFunction::savingAddsAnEntry_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("location") << "edfLocation"
                              << "pshSaveLocation"
                              << "MachineLocations"
                              << "Server room \u00e9" << QStringList{};
    QTest::newRow("function") << "edfFunction"
                              << "pshSaveFunction"
                              << "MachineFunctions"
                              << "Print server" << QStringList{"New Record Added"};
    QTest::newRow("empty location") << "edfLocation"
                                    << "pshSaveLocation"
                                    << "MachineLocations"
                                    << "" << QStringList{};
}

void TestLocationFunction::savingAddsAnEntry()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, button);
    QFETCH(QString, table);
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    // Derived from table, e.g. MachineFunctions gives Function, so one query reads either table.
    const QString column =
        table == QLatin1String("MachineLocations") ? QStringLiteral("Location") : QStringLiteral("Function");
    typeInto(window(), qPrintable(fieldName), text);
    click(window(), qPrintable(button));
    QCOMPARE(dialogs().shown(), messages);
    // Afterwards the table holds exactly one row, and that row holds exactly the typed text.
    QCOMPARE(m_file->column(QStringLiteral("SELECT %1 FROM %2").arg(column, table)), QStringList{text});
    ListBox& list = table == QLatin1String("MachineLocations") ? locations() : functions();
    QCOMPARE(firstCells(list), QStringList{text});
    // A save empties both fields, not only the one that was saved.
    QVERIFY(field("edfLocation").text().isEmpty());
    QVERIFY(field("edfFunction").text().isEmpty());
}

void TestLocationFunction::savingTheSameTextTwiceGivesTwoEntriesAndDeletingRemovesBoth()
{
    // Lab is saved twice and Office once, giving the rows Lab, Lab, Office.
    for (int i = 0; i < 2; ++i) {
        typeInto(window(), "edfLocation", QStringLiteral("Lab"));
        click(window(), "pshSaveLocation");
    }
    typeInto(window(), "edfLocation", QStringLiteral("Office"));
    click(window(), "pshSaveLocation");
    QCOMPARE(firstCells(locations()), (QStringList{"Lab", "Lab", "Office"}));
    QCOMPARE(m_file->count(QStringLiteral("MachineLocations")), 3);

    // Row 1 is the second Lab. Deleting it removes the first Lab as well, since the delete takes
    // every entry with the selected text, so only Office remains.
    clickRow(locations(), 1);
    // The answer is queued before the click that raises the question.
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window(), "pshDeleteLocation");
    QCOMPARE(dialogs().shown(), QStringList{"Are you sure you want to delete the selected Location?"});
    QCOMPARE(firstCells(locations()), QStringList{"Office"});
    QCOMPARE(m_file->column(QStringLiteral("SELECT Location FROM MachineLocations")), QStringList{"Office"});
}

void TestLocationFunction::aFailedSaveIsShownAndKeepsTheText_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("table");
    QTest::newRow("location") << "edfLocation"
                              << "pshSaveLocation"
                              << "MachineLocations";
    QTest::newRow("function") << "edfFunction"
                              << "pshSaveFunction"
                              << "MachineFunctions";
}

void TestLocationFunction::aFailedSaveIsShownAndKeepsTheText()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, button);
    QFETCH(QString, table);
    // The trigger aborts every insert into the given table with the text the disk is full. SQLite
    // reports RAISE(ABORT) as constraint error 19, which appears in the shown message.
    m_file->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'the disk "
                                "is full'); END")
                     .arg(table));
    // Collects debug output while it lives; the failure text must be logged exactly once.
    DebugLogCapture log;
    typeInto(window(), qPrintable(fieldName), QStringLiteral("Lab 7"));
    click(window(), qPrintable(button));
    QCOMPARE(dialogs().shown(), QStringList{"Database Error: 19\n\nthe disk is full"});
    QCOMPARE(log.lines(), QStringList{"the disk is full"});
    // The typed text stays in the field, so the save can be tried again.
    QCOMPARE(field(qPrintable(fieldName)).text(), QStringLiteral("Lab 7"));
    QCOMPARE(m_file->count(table), 0);
    // The failed save leaves the app's connection outside any transaction.
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

void TestLocationFunction::selectingAnEntryFillsItsFieldAndEmptiesTheOther()
{
    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    m_file->addRow(QStringLiteral("MachineFunctions"), {{"Function", "Kiosk"}});
    // Text typed into the function field is emptied once a location row is selected, and the
    // reverse happens below.
    typeInto(window(), "edfFunction", QStringLiteral("typed"));
    clickRow(locations(), 0);
    QCOMPARE(field("edfLocation").text(), QStringLiteral("Lab"));
    QCOMPARE(field("edfFunction").text(), QString());
    clickRow(functions(), 0);
    QCOMPARE(field("edfFunction").text(), QStringLiteral("Kiosk"));
    QCOMPARE(field("edfLocation").text(), QString());
    QVERIFY(dialogs().shown().isEmpty());
}

void TestLocationFunction::textWithQuotesSelectsAndDeletesLikeAnyOther()
{
    // Apostrophes and an OR '1'='1' fragment must be matched as one whole text: deleting this
    // entry must leave Other in place.
    const QString text = QStringLiteral("O'Brien's desk' OR '1'='1");
    m_file->addRow(QStringLiteral("MachineFunctions"), {{"Function", text}});
    m_file->addRow(QStringLiteral("MachineFunctions"), {{"Function", "Other"}});
    clickRow(functions(), 0);
    QCOMPARE(field("edfFunction").text(), text);
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window(), "pshDeleteFunction");
    QCOMPARE(dialogs().shown(), QStringList{"Are you sure you want to delete the selected Function?"});
    QCOMPARE(m_file->column(QStringLiteral("SELECT Function FROM MachineFunctions")), QStringList{"Other"});
    QCOMPARE(firstCells(functions()), QStringList{"Other"});
}

void TestLocationFunction::anEntryStoredAsNullIsDeletedLikeAnEmptyOne_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("location") << "MachineLocations";
    QTest::newRow("function") << "MachineFunctions";
}

void TestLocationFunction::anEntryStoredAsNullIsDeletedLikeAnEmptyOne()
{
    QFETCH(QString, table);
    const bool location = table == QLatin1String("MachineLocations");
    const QString column = location ? QStringLiteral("Location") : QStringLiteral("Function");
    // An earlier version could leave the text out altogether.
    m_file->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (NULL)").arg(table, column));
    // The second row shows that the delete does not empty the whole table.
    m_file->addRow(table, {{column, "Lab"}});
    ListBox& reopened = location ? locations() : functions();
    // The NULL entry appears as an empty first cell, which indexOf(QString()) finds; -1 would mean
    // it is missing from the list.
    const int empty = static_cast<int>(firstCells(reopened).indexOf(QString()));
    QVERIFY(empty >= 0);
    clickRow(reopened, empty);
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window(), location ? "pshDeleteLocation" : "pshDeleteFunction");
    // ifnull turns any surviving NULL into the text NULL, so it cannot pass as an empty or absent
    // value; only Lab may remain.
    QCOMPARE(m_file->column(QStringLiteral("SELECT ifnull(%1, 'NULL') FROM %2").arg(column, table)),
             QStringList{"Lab"});
    QCOMPARE(firstCells(reopened), QStringList{"Lab"});
}

void TestLocationFunction::deletingAsksFirst()
{
    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    clickRow(locations(), 0);
    // Answering Cancel must leave the row in the table and in the list.
    dialogs().answerNextWith(QStringLiteral("Cancel"));
    click(window(), "pshDeleteLocation");
    QCOMPARE(m_file->count(QStringLiteral("MachineLocations")), 1);
    QCOMPARE(firstCells(locations()), QStringList{"Lab"});
    // Neither answer clears the field the selection filled.
    QCOMPARE(field("edfLocation").text(), QStringLiteral("Lab"));
}

void TestLocationFunction::deletingWithNoRowSelectedAsksNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("location") << "pshDeleteLocation";
    QTest::newRow("function") << "pshDeleteFunction";
}

void TestLocationFunction::deletingWithNoRowSelectedAsksNothing()
{
    QFETCH(QString, button);
    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    m_file->addRow(QStringLiteral("MachineFunctions"), {{"Function", "Kiosk"}});
    click(window(), qPrintable(button));
    // The notice is recorded in shown() but adds nothing to messageDialogs(), so no confirmation
    // was asked; both tables keep their one row.
    QCOMPARE(dialogs().shown(), QStringList{"No row selected"});
    QVERIFY(dialogs().messageDialogs().isEmpty());
    QCOMPARE(m_file->count(QStringLiteral("MachineLocations")), 1);
    QCOMPARE(m_file->count(QStringLiteral("MachineFunctions")), 1);
}

void TestLocationFunction::aFailedDeleteChangesNothing()
{
    m_file->addRow(QStringLiteral("MachineFunctions"), {{"Function", "Kiosk"}});
    // The trigger aborts every delete from MachineFunctions with the text kept.
    m_file->exec(
        QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON MachineFunctions BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // The error is shown once what was begun is rolled back: no other copy waits while it is read.
    bool openWhileShown = false;
    // The callback runs while each dialog is up and notes whether the app's connection is inside a
    // transaction at that moment.
    dialogs().whileShowing([&openWhileShown](const QString&) { openWhileShown |= app().QuorvaneDB().inTransaction(); });
    clickRow(functions(), 0);
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window(), "pshDeleteFunction");
    QCOMPARE(dialogs().shown(),
             (QStringList{"Are you sure you want to delete the selected Function?", "Database Error: 19\n\nkept"}));
    // Cleared before the checks, so the callback's reference to the local openWhileShown is not
    // used after this test returns.
    dialogs().whileShowing({});
    QVERIFY(!openWhileShown);
    QCOMPARE(m_file->count(QStringLiteral("MachineFunctions")), 1);
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

void TestLocationFunction::deletingALocationLeavesMachinesTheirText()
{
    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    // The machine stores its location as the text Lab, which must survive the deletion of the
    // location entry.
    addMachine(*m_file, {{"MachineName", "m1"}, {"Location", "Lab"}});
    clickRow(locations(), 0);
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window(), "pshDeleteLocation");
    QCOMPARE(m_file->count(QStringLiteral("MachineLocations")), 0);
    QCOMPARE(m_file->value(QStringLiteral("SELECT Location FROM Machines")), QStringLiteral("Lab"));
}

void TestLocationFunction::clearEmptiesOnlyItsOwnField()
{
    typeInto(window(), "edfLocation", QStringLiteral("Lab"));
    typeInto(window(), "edfFunction", QStringLiteral("Kiosk"));
    // Each Clear button empties only its own field, checked in both directions.
    click(window(), "pshClearLocation");
    QCOMPARE(field("edfLocation").text(), QString());
    QCOMPARE(field("edfFunction").text(), QStringLiteral("Kiosk"));
    typeInto(window(), "edfLocation", QStringLiteral("Lab"));
    click(window(), "pshClearFunction");
    QCOMPARE(field("edfLocation").text(), QStringLiteral("Lab"));
    QCOMPARE(field("edfFunction").text(), QString());
}

namespace {

// Three entries, made on the first of January of 2024, 2025 and 2026 (UTC).
void makeDatedHistory(TempDatabase& file)
{
    {
        // All three records are written in one write transaction, which is committed before their
        // dates are changed.
        Transaction transaction(file.db(), Transaction::Kind::Write);
        for (const char* key : {"2024", "2025", "2026"}) {
            History::Entry entry;
            entry.table = QStringLiteral("Machines");
            // The key is the year, which the update below turns into the entry's date.
            entry.key = QLatin1String(key);
            entry.changes.push_back({QStringLiteral("Notes"), {}, QStringLiteral("x")});
            QVERIFY(History::record(file.db(), entry));
        }
        QVERIFY(transaction.commit());
    }
    // Overwrites the time each record got when it was written, e.g. key 2025 becomes
    // 2025-01-01T12:00:00.000Z, so the cut-off checks do not depend on the day the test runs.
    file.exec(QStringLiteral("UPDATE QuorvaneHistory SET ChangedAt = RecordKey || '-01-01T12:00:00.000Z'"));
}

} // namespace

void TestLocationFunction::removingHistoryBeforeADateBacksUpFirst()
{
    makeDatedHistory(*m_file);
    auto& date = control<QDateEdit>(window(), "dteHistoryBefore");
    QCOMPARE(date.accessibleName(), QStringLiteral("Remove history before"));
    // With 2025-06-01 as the cut-off, the 2024 and 2025 entries are older and go, and the 2026
    // entry stays.
    date.setDate(QDate(2025, 6, 1));
    dialogs().answerNextWith(QStringLiteral("Remove"));
    click(window(), "pshRemoveHistory");
    // Only one question is asked; the count that follows it is a notice in shown(), not a
    // question.
    QCOMPARE(dialogs().messageDialogs().size(), 1);
    QCOMPARE(dialogs().messageDialogs().constFirst().message,
             QStringLiteral("Remove the history entries made before 2025-06-01?"));
    QCOMPARE(dialogs().shown().constLast(), QStringLiteral("2 entries removed."));
    QCOMPARE(m_file->column(QStringLiteral("SELECT RecordKey FROM QuorvaneHistory")), QStringList{"2026"});

    // The backup made first holds every entry, and says why it was made.
    const QList<Backups::Backup> backups = Backups::list(m_file->path(), app().backupsFolder());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups.constFirst().kind, Backups::Kind::Automatic);
    QCOMPARE(backups.constFirst().reason, Backups::Reason::HistoryPrune);
    Database backup;
    QCOMPARE(InventoryFile::open(backup, backups.constFirst().path), QString());
    // The backup is opened as its own database and still counts all three entries, so it was made
    // before anything was removed. fieldAt(1) reads that count.
    auto rows = backup.select(QStringLiteral("SELECT count(*) FROM QuorvaneHistory"));
    QVERIFY(rows && !rows->eof());
    QCOMPARE(rows->fieldAt(1), QStringLiteral("3"));

    // Once more, with one entry older than the date.
    date.setDate(QDate(2026, 6, 1));
    dialogs().answerNextWith(QStringLiteral("Remove"));
    click(window(), "pshRemoveHistory");
    // Removing a single entry uses the singular wording.
    QCOMPARE(dialogs().shown().constLast(), QStringLiteral("1 entry removed."));
    QCOMPARE(m_file->count(QStringLiteral("QuorvaneHistory")), 0);
    // Empties the backups folder so the tests that run after this one find no backups.
    QDir(app().backupsFolder()).removeRecursively();
}

void TestLocationFunction::removingHistoryAsksFirst()
{
    makeDatedHistory(*m_file);
    // This date is later than all three entries, so only the Cancel answer keeps them; no backup
    // is made either.
    control<QDateEdit>(window(), "dteHistoryBefore").setDate(QDate(2030, 1, 1));
    dialogs().answerNextWith(QStringLiteral("Cancel"));
    click(window(), "pshRemoveHistory");
    QCOMPARE(m_file->count(QStringLiteral("QuorvaneHistory")), 3);
    QVERIFY(Backups::list(m_file->path(), app().backupsFolder()).isEmpty());
}

void TestLocationFunction::closeEndsTheWindow()
{
    // A pointer to this window is kept because field() below would build a new one.
    ui::winLocationFunction* first = &window();
    typeInto(*first, "edfLocation", QStringLiteral("unsaved"));
    click(*first, "bvlClose");
    QVERIFY(!liveWindow<ui::winLocationFunction>());
    QVERIFY(field("edfLocation").text().isEmpty()); // made afresh at its next use
}

// Provides main for this test class; the .moc include is needed because a Q_OBJECT class is
// declared in this .cpp file.
QUORVANE_TEST_MAIN(TestLocationFunction)
#include "tst_locationfunction.moc"
