// The safety net as the user meets it: File > Back Up Now, Restore From Backup... and Check
// Inventory..., and the automatic backup when an inventory is connected.
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "inventory/Backups.h"
#include "inventory/Check.h"
#include "inventory/Import.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/Windows.h"
#include "ui/winCheck/winCheck.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winRestore/winRestore.h"
#include "ui/winSoftware/winSoftware.h"
#include "ui/winSplash/winSplash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace {

// Picks an item of the File menu in a window's menu bar, as the user does.
void chooseFromFileMenu(QWidget& window, const char* item)
{
    // QVERIFY and QFAIL return from this helper only, not from the calling test; the failure is
    // recorded and the caller carries on.
    auto& bar = control<QMenuBar>(window, "MenuBar1");
    auto* file = bar.findChild<QMenu*>(QStringLiteral("FileMenu"));
    QVERIFY(file);
    for (QAction* action : file->actions()) {
        if (action->objectName() == QLatin1String(item)) {
            // A disabled item fails the test instead of being triggered, since the user could not
            // choose it.
            QVERIFY(action->isEnabled());
            action->trigger();
            // Stops at the first matching item; reaching the end of the loop means the menu has no
            // such item.
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no item %1 in the File menu").arg(QLatin1String(item))));
}

// Opens the file through its own Database to read one value, e.g. from a backup, apart from the
// application's connection; returns an empty string if the file does not open or the query gives
// no row.
QString valueIn(const QString& path, const QString& sql)
{
    Database db;
    db.setFile(path);
    if (!db.createOrOpen())
        return {};
    auto rows = db.select(sql);
    // fieldAt(1) is the first selected column, so field numbers start at 1 here.
    return rows && !rows->eof() ? rows->fieldAt(1) : QString();
}

// Copies every cell of one row, left to right, so a whole row can be compared with a QStringList
// in one QCOMPARE.
QStringList rowOf(const ListBox& list, int row)
{
    QStringList cells;
    for (int column = 0; column < list.columnCount(); ++column)
        cells.append(list.cell(row, column));
    return cells;
}

} // namespace

// Tests of backing up, restoring and checking, reached through the File menu and their windows;
// apart from the first test, each one starts with an empty temporary inventory and no backups.
class TestSafetyNet : public QObject
{
    Q_OBJECT
private slots:
    // Declared first because QtTest runs test slots in declaration order, and this test needs the
    // application before any inventory was ever connected.
    void menuItemsWaitForAnInventory_data();
    void menuItemsWaitForAnInventory();
    void init();
    void cleanup();

    void backUpNowSaysWhere_data();
    void backUpNowSaysWhere();
    void backUpNowIntoAnUnwritableFolderSaysSo();
    void connectingBacksUpOncePerDay();

    void restoreListsTheBackupsWithWhatTheyHold();
    void restoreListSaysWhyEachAutomaticBackupWasMade();
    void restoreBacksUpFirstAndRefreshesEveryOpenWindow();
    void restoreWaitsWhileARecordIsEdited();
    void restoreCancelledChangesNothing();
    void damagedBackupIsRefusedWithTheReason();

    void checkOfASoundInventoryOffersNoRepair();
    void checkReportsAndRepairs();

private:
    QString backupsFolder() const { return app().backupsFolder(); }
    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
    // Valid only between init and cleanup; menuItemsWaitForAnInventory keeps its own local
    // DialogScript because init leaves m_dialogs unset for it.
    ScriptedDialogs& dialogs() { return **m_dialogs; }
};

void TestSafetyNet::menuItemsWaitForAnInventory_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("back up") << "FileBackUpNow";
    QTest::newRow("restore") << "FileRestoreFromBackup";
    QTest::newRow("check") << "FileCheckInventory";
}

// Runs before any test connects an inventory.
void TestSafetyNet::menuItemsWaitForAnInventory()
{
    QFETCH(QString, item);
    // A local script, as init creates none for this test; its record is read through operator->.
    DialogScript dialogs;
    chooseFromFileMenu(winControlPanel(), qPrintable(item));
    // Each of the three items answers with the same message and opens no window.
    QCOMPARE(dialogs->shown(), QStringList{"Choose a database to connect to first."});
    QVERIFY(!liveWindow<ui::winRestore>());
    QVERIFY(!liveWindow<ui::winCheck>());
    // No backup was made: the folder is absent or empty.
    QVERIFY(!QDir(backupsFolder()).exists() || QDir(backupsFolder()).isEmpty());
    // Windows are closed here while the local DialogScript still exists; cleanup's own close comes
    // after it has been destroyed.
    closeAllWindows();
}

void TestSafetyNet::init()
{
    // Every test starts with no backups, so the backup counts below are exact.
    QDir(backupsFolder()).removeRecursively();
    // The first test runs before the application ever had an inventory.
    if (qstrcmp(QTest::currentTestFunction(), "menuItemsWaitForAnInventory") == 0)
        return;
    // Every other test gets a fresh temporary inventory connected to the application, then a new
    // dialog script.
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestSafetyNet::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

// Back Up Now is offered in the File menu of both the Control Panel and the Welcome window.
void TestSafetyNet::backUpNowSaysWhere_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Control Panel") << "winControlPanel";
    QTest::newRow("Welcome") << "winSplash";
}

void TestSafetyNet::backUpNowSaysWhere()
{
    QFETCH(QString, window);
    addMachine(*m_file, {{"MachineName", "WS-1"}});
    // The static_cast to QWidget& gives both branches of ?: the same type.
    QWidget& shown = window == QLatin1String("winSplash") ? static_cast<QWidget&>(winSplash())
                                                          : static_cast<QWidget&>(winControlPanel());
    chooseFromFileMenu(shown, "FileBackUpNow");

    // Exactly one backup of this inventory exists, and it was made by hand.
    const QList<Backups::Backup> backups = Backups::list(m_file->path(), backupsFolder());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups.constFirst().kind, Backups::Kind::UserMade);
    const QString path = backups.constFirst().path;
    // The message gives the backup's full path.
    QCOMPARE(dialogs().shown(), QStringList{QStringLiteral("The backup was saved as:\n\n%1").arg(path)});
    QCOMPARE(dialogs().progressShown(), QStringList{"Backing up test.sqlite..."});
    // Read as a database of its own, the backup holds machine WS-1.
    QCOMPARE(valueIn(path, QStringLiteral("SELECT MachineName FROM Machines")), QStringLiteral("WS-1"));
    // POSIX stat of the backup: its permission bits must be 0600, read and write for the owner
    // only.
    struct stat info
    {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);
}

void TestSafetyNet::backUpNowIntoAnUnwritableFolderSaysSo()
{
    // DatabaseBackups is a file here, so the backup has no folder to go into.
    QTemporaryDir elsewhere;
    // Lays out elsewhere/DataFiles with an empty file named DatabaseBackups.
    QVERIFY(QDir(elsewhere.path()).mkdir(QStringLiteral("DataFiles")));
    QFile blocker(QDir(elsewhere.path()).filePath(QStringLiteral("DataFiles/DatabaseBackups")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The application folder is switched only around the menu action and put back before the
    // comparison, so a failing QCOMPARE does not leave it changed.
    const QString previous = app().applicationFolder();
    app().setApplicationFolder(elsewhere.path());
    // Read while the new application folder is in effect, so it is the path the message names.
    const QString folder = backupsFolder();
    chooseFromFileMenu(winControlPanel(), "FileBackUpNow");
    app().setApplicationFolder(previous);
    QCOMPARE(dialogs().shown(),
             QStringList{QStringLiteral("The backup could not be made.\n\nThe folder %1 cannot be made.").arg(folder)});
}

void TestSafetyNet::connectingBacksUpOncePerDay()
{
    // A second inventory, not the one init connected, is chosen through the database chooser
    // button.
    TempDatabase other;
    addPerson(other, {{"LastName", "Lovelace"}});
    // The open-file dialog returns this inventory's path.
    dialogs().chooseNextOpenFile(other.path());
    click(winControlPanel(), "bvlDBchooser");
    QVERIFY(dialogs().shown().isEmpty());
    const QList<Backups::Backup> backups = Backups::list(other.path(), backupsFolder());
    QCOMPARE(backups.size(), 1);
    // Connecting made one Automatic backup, and it holds the inventory's data.
    QCOMPARE(backups.constFirst().kind, Backups::Kind::Automatic);
    QCOMPARE(valueIn(backups.constFirst().path, QStringLiteral("SELECT LastName FROM People")),
             QStringLiteral("Lovelace"));

    // Connected again the same day: the backup of this morning will do.
    dialogs().chooseNextOpenFile(other.path());
    click(winControlPanel(), "bvlDBchooser");
    // Still one backup, and no message either.
    QCOMPARE(Backups::list(other.path(), backupsFolder()).size(), 1);
    QVERIFY(dialogs().shown().isEmpty());
}

void TestSafetyNet::restoreListsTheBackupsWithWhatTheyHold()
{
    // Two machines and one person go into both backups; the product is added only before the newer
    // one, so the backups differ in their product count.
    addMachine(*m_file);
    addMachine(*m_file);
    addPerson(*m_file);
    const Backups::Made older = Backups::make(m_file->path(), backupsFolder(), Backups::Kind::Automatic);
    addSoftware(*m_file);
    const Backups::Made newer = Backups::make(m_file->path(), backupsFolder(), Backups::Kind::UserMade);
    QVERIFY(older.outcome.ok() && newer.outcome.ok());
    chooseFromFileMenu(winControlPanel(), "FileRestoreFromBackup");
    ui::winRestore* window = liveWindow<ui::winRestore>();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Restore From Backup"));
    QCOMPARE(control<QLabel>(*window, "lblBackups").text(), QStringLiteral("Backups of test.sqlite, newest first:"));
    auto& list = control<ListBox>(*window, "lbBackups");
    // Both backups are listed.
    QCOMPARE(list.rowCount(), 2);
    const QLocale locale;
    const QList<Backups::Backup> backups = Backups::list(m_file->path(), backupsFolder());
    // Row 0 is the newest, the by-hand backup: local time made, kind, size formatted by the
    // locale, then machines 2, people 1, products 1, and the file name.
    QCOMPARE(rowOf(list, 0),
             (QStringList{backups.at(0).made.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), "by hand",
                          locale.formattedDataSize(QFileInfo(newer.path).size()), "2", "1", "1",
                          QFileInfo(newer.path).fileName()}));
    // mid(1) skips the time cell; the older automatic backup holds no product yet.
    QCOMPARE(rowOf(list, 1).mid(1), (QStringList{"automatic", locale.formattedDataSize(QFileInfo(older.path).size()),
                                                 "2", "1", "0", QFileInfo(older.path).fileName()}));
    // The newest backup is selected when the window opens.
    QCOMPARE(list.selectedRow(), 0);
}

// Each automatic backup says what it was made for; one from an earlier version, which kept no
// reason, is just automatic.
void TestSafetyNet::restoreListSaysWhyEachAutomaticBackupWasMade()
{
    addMachine(*m_file, {{"MachineName", "WS-1"}});
    const QString folder = backupsFolder();
    const QString earlier = Backups::make(m_file->path(), folder, Backups::Kind::Automatic).path;
    const QString byHand = Backups::make(m_file->path(), folder, Backups::Kind::UserMade).path;
    // makeIfDue is given a time two days ahead, so a daily backup is made although others were
    // made today.
    const QString daily = Backups::makeIfDue(m_file->path(), folder, QDateTime::currentDateTimeUtc().addDays(2)).path;
    // Import, repair and restore each make a backup of their own, returned in their results.
    const Transfer::Imported imported =
        Transfer::import(m_file->db(), {{QStringLiteral("machines"), QStringLiteral("in.csv"), "MachineName\nWS-2\n"}},
                         Transfer::Existing::Skip, folder);
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    // A MachineSoftware row pointing at keys 999 gives the repair a change to make, and so a
    // backup.
    m_file->addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", "999"}, {"ID_Software", "999"}});
    const Check::Repaired repaired = Check::repair(m_file->db(), folder);
    QVERIFY2(repaired.outcome.ok(), qPrintable(repaired.outcome.message));
    const Backups::Restored restored = Backups::restore(m_file->db(), byHand, folder);
    QVERIFY2(restored.outcome.ok(), qPrintable(restored.outcome.message));
    const QMap<QString, QString> expected{{QFileInfo(earlier).fileName(), "automatic"},
                                          {QFileInfo(byHand).fileName(), "by hand"},
                                          {QFileInfo(daily).fileName(), "daily backup"},
                                          {QFileInfo(imported.backup).fileName(), "before import"},
                                          {QFileInfo(repaired.backup).fileName(), "before repair"},
                                          {QFileInfo(restored.safetyBackup).fileName(), "before restore"}};
    // Six distinct file names, so no two of the backups share a name.
    QCOMPARE(expected.size(), 6);

    chooseFromFileMenu(winControlPanel(), "FileRestoreFromBackup");
    auto& list = control<ListBox>(*liveWindow<ui::winRestore>(), "lbBackups");
    QMap<QString, QString> shown;
    // Maps each row's last cell, the file name, to its second, the reason shown.
    for (int row = 0; row < list.rowCount(); ++row)
        shown.insert(rowOf(list, row).constLast(), rowOf(list, row).at(1));
    QCOMPARE(shown, expected);
}

void TestSafetyNet::restoreBacksUpFirstAndRefreshesEveryOpenWindow()
{
    addMachine(*m_file, {{"MachineName", "Before"}});
    addPerson(*m_file, {{"LastName", "Lovelace"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "5"}, {"SeatsAvailable", "5"}});
    m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    // The backup holds machine Before, person Lovelace, Office with 5 available and location Lab.
    const Backups::Made backup = Backups::make(m_file->path(), backupsFolder(), Backups::Kind::UserMade);
    QVERIFY(backup.outcome.ok());
    // What happened after the backup, and is to be undone.
    addMachine(*m_file, {{"MachineName", "After"}});
    m_file->exec(QStringLiteral("DELETE FROM People"));
    m_file->exec(QStringLiteral("UPDATE Software SET SeatsAvailable = '2'"));
    m_file->exec(QStringLiteral("DELETE FROM MachineLocations"));

    ui::winMachines& machines = winMachines();
    ui::winPeople& people = winPeople();
    ui::winSoftware& software = winSoftware();
    ui::winLocationFunction& lookups = winLocationFunction();
    // Drops messages shown while opening the windows, so only the restore's messages are compared.
    dialogs().clearShown();
    auto& machineList = control<ListBox>(machines, "lbMachineList");
    QCOMPARE(machineList.rowCount(), 2);
    // After is loaded in the machine editor, so it can be seen that the restore clears the editor.
    clickRow(machineList, 1);
    QCOMPARE(control<TextField>(machines, "edfMachineName").text(), QStringLiteral("After"));
    // Unsaved text in the lookups window, which the restore must leave in place.
    typeInto(lookups, "edfLocation", QStringLiteral("Typed, not saved"));

    chooseFromFileMenu(winControlPanel(), "FileRestoreFromBackup");
    ui::winRestore& window = *liveWindow<ui::winRestore>();
    // Confirms the question with its Restore button.
    dialogs().answerNextWith(QStringLiteral("Restore"));
    click(window, "pshRestore");

    // After the restore the safety backup is newest, so the restored backup is row 1; its time
    // cell is what both messages quote.
    const QString made = control<ListBox>(window, "lbBackups").cell(1, 0);
    const QList<Backups::Backup> backups = Backups::list(m_file->path(), backupsFolder());
    QCOMPARE(backups.size(), 2);
    // The newest backup is the automatic safety copy made by the restore.
    const QString safety = backups.constFirst().path;
    QCOMPARE(backups.constFirst().kind, Backups::Kind::Automatic);
    QCOMPARE(dialogs().shown(),
             (QStringList{QStringLiteral("Restore the inventory from the backup made %1?").arg(made),
                          QStringLiteral("The inventory was restored from the backup made %1.\n\nIts content before "
                                         "the restore was backed up as %2.")
                              .arg(made, QFileInfo(safety).fileName())}));
    const MessageDialogQuestion& asked = dialogs().messageDialogs().constFirst();
    QCOMPARE(asked.explanation, QStringLiteral("The backup holds 1 machine, 1 person and 1 product. The inventory's "
                                               "current content is backed up first, then replaced by the backup's."));
    QCOMPARE(asked.actionCaption, QStringLiteral("Restore"));
    QCOMPARE(asked.cancelCaption, QStringLiteral("Cancel"));

    // The current state went into the automatic backup before anything was replaced.
    QCOMPARE(valueIn(safety, QStringLiteral("SELECT group_concat(MachineName) FROM Machines")),
             QStringLiteral("Before,After"));
    // The inventory holds the backup's content...
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName FROM Machines")), QStringList{"Before"});
    QCOMPARE(m_file->count(QStringLiteral("People")), 1);
    // ...and every open window shows it.
    QCOMPARE(firstCells(machineList), QStringList{"1"});
    QCOMPARE(control<TextField>(machines, "edfMachineName").text(), QString());
    QCOMPARE(firstCells(control<ListBox>(people, "lbxPeopleList")), QStringList{"1"});
    auto& products = control<ListBox>(software, "lbSoftwareList");
    QCOMPARE(products.rowCount(), 1);
    // Column 5, SeatsAvailable, shows 5 from the backup again rather than the 2 set after it.
    QCOMPARE(products.cell(0, 5), QStringLiteral("5"));
    QCOMPARE(firstCells(control<ListBox>(lookups, "lbLocationList")), QStringList{"Lab"});
    QCOMPARE(control<TextField>(lookups, "edfLocation").text(), QStringLiteral("Typed, not saved"));
    // The restore window lists the new backup too.
    QCOMPARE(control<ListBox>(window, "lbBackups").rowCount(), 2);
    Q_UNUSED(product);
}

void TestSafetyNet::restoreWaitsWhileARecordIsEdited()
{
    addMachine(*m_file, {{"MachineName", "Before"}});
    QVERIFY(Backups::make(m_file->path(), backupsFolder(), Backups::Kind::UserMade).outcome.ok());
    addMachine(*m_file, {{"MachineName", "After"}});
    ui::winMachines& machines = winMachines();
    // A new machine record, half typed and not saved.
    click(machines, "pshNewMachine");
    typeInto(machines, "edfMachineName", QStringLiteral("Half typed"));

    chooseFromFileMenu(winControlPanel(), "FileRestoreFromBackup");
    dialogs().answerNextWith(QStringLiteral("Restore"));
    click(*liveWindow<ui::winRestore>(), "pshRestore");
    // The restore is refused while Machines has an unsaved record, and the typed text is kept.
    QCOMPARE(dialogs().shown(), QStringList{"Save or cancel the record you are editing in the Machines window "
                                            "before restoring a backup."});
    QCOMPARE(control<TextField>(machines, "edfMachineName").text(), QStringLiteral("Half typed"));
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 2);
    // No safety backup either: only the one made above exists.
    QCOMPARE(Backups::list(m_file->path(), backupsFolder()).size(), 1);
}

void TestSafetyNet::restoreCancelledChangesNothing()
{
    QVERIFY(Backups::make(m_file->path(), backupsFolder(), Backups::Kind::UserMade).outcome.ok());
    addMachine(*m_file, {{"MachineName", "After"}});
    chooseFromFileMenu(winControlPanel(), "FileRestoreFromBackup");
    // Answers the confirmation with Cancel.
    dialogs().answerNextWith(QStringLiteral("Cancel"));
    click(*liveWindow<ui::winRestore>(), "pshRestore");
    // Only the question was shown, no result message.
    QCOMPARE(dialogs().shown().size(), 1);
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 1);
    QCOMPARE(Backups::list(m_file->path(), backupsFolder()).size(), 1);
}

void TestSafetyNet::damagedBackupIsRefusedWithTheReason()
{
    addMachine(*m_file, {{"MachineName", "Current"}});
    QDir().mkpath(backupsFolder());
    // A file under a name Backups gives this inventory's backups, so the restore window lists it
    // although it is not a database.
    QFile damaged(
        QDir(backupsFolder())
            .filePath(Backups::fileNameFor(m_file->path(), QDateTime::currentDateTimeUtc(), Backups::Kind::UserMade)));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("not an inventory\n").repeated(300));
    damaged.close();

    chooseFromFileMenu(winControlPanel(), "FileRestoreFromBackup");
    ui::winRestore& window = *liveWindow<ui::winRestore>();
    auto& list = control<ListBox>(window, "lbBackups");
    QCOMPARE(list.rowCount(), 1);
    // Cells 3 to 5, the machine, people and product counts, read unreadable.
    QCOMPARE(rowOf(list, 0).mid(3, 3), (QStringList{"unreadable", "unreadable", "unreadable"}));
    dialogs().answerNextWith(QStringLiteral("Restore"));
    click(window, "pshRestore");
    QCOMPARE(dialogs().shown(), QStringList{"This backup cannot be restored: it is not a readable inventory.\n\n"
                                            "It is not an SQLite database."});
    // Refused before any confirmation was asked.
    QVERIFY(dialogs().messageDialogs().isEmpty());
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName FROM Machines")), QStringList{"Current"});
    // No safety backup was made: the damaged file is still the only one.
    QCOMPARE(QDir(backupsFolder()).entryList(QDir::Files).size(), 1);
}

void TestSafetyNet::checkOfASoundInventoryOffersNoRepair()
{
    addMachine(*m_file);
    chooseFromFileMenu(winControlPanel(), "FileCheckInventory");
    ui::winCheck* window = liveWindow<ui::winCheck>();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Check Inventory"));
    // The summary starts with the inventory's file name.
    QCOMPARE(control<QLabel>(*window, "lblSummary").text(), QStringLiteral("test.sqlite: No problems found."));
    QVERIFY(control<QPlainTextEdit>(*window, "txtReport")
                .toPlainText()
                .startsWith(QLatin1String("SQLite integrity check: ok\n")));
    // Nothing to repair, so Repair is disabled.
    QVERIFY(!control<QPushButton>(*window, "pshRepair").isEnabled());
    QVERIFY(dialogs().shown().isEmpty());
}

void TestSafetyNet::checkReportsAndRepairs()
{
    const QString machine = addMachine(*m_file);
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "4"}, {"SeatsAvailable", "4"}});
    m_file->addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});
    // Links the machine to person 42, who does not exist.
    m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", "42"}});
    // The same location twice, a duplicate the check reports but the repair leaves alone.
    for (const char* location : {"Lab", "Lab"})
        m_file->addRow(QStringLiteral("MachineLocations"), {{"Location", location}});
    ui::winSoftware& software = winSoftware();
    auto& products = control<ListBox>(software, "lbSoftwareList");
    // 4 available although one installation means 4 - 1 = 3.
    QCOMPARE(products.cell(0, 5), QStringLiteral("4"));

    chooseFromFileMenu(winControlPanel(), "FileCheckInventory");
    ui::winCheck& window = *liveWindow<ui::winCheck>();
    // Three problems: the missing person, the seat count and the duplicate location.
    QCOMPARE(control<QLabel>(window, "lblSummary").text(), QStringLiteral("test.sqlite: 3 problems found."));
    auto& report = control<QPlainTextEdit>(window, "txtReport");
    QVERIFY(report.toPlainText().contains(QLatin1String("  - MachinePeople row 1: person 42 does not exist\n")));
    QVERIFY(report.toPlainText().contains(
        QLatin1String("  - product 1 \"Office\": SeatsAvailable is \"4\", Seats minus installations is 3\n")));
    QVERIFY(control<QPushButton>(window, "pshRepair").isEnabled());

    dialogs().answerNextWith(QStringLiteral("Repair"));
    click(window, "pshRepair");
    const QList<Backups::Backup> backups = Backups::list(m_file->path(), backupsFolder());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups.constFirst().kind, Backups::Kind::Automatic);
    // 2 changes, removing the link and correcting the seats; the duplicate stays, so the check
    // after the repair finds 1 problem.
    QCOMPARE(dialogs().shown(),
             (QStringList{"Repair the inventory?",
                          QStringLiteral("The inventory was repaired: 2 changes.\n\nIt was backed up first as %1.")
                              .arg(QFileInfo(backups.constFirst().path).fileName())}));
    QCOMPARE(dialogs().messageDialogs().constFirst().actionCaption, QStringLiteral("Repair"));
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 0);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("3"));
    QCOMPARE(m_file->count(QStringLiteral("MachineLocations")), 2); // duplicates are the user's to sort out
    // The open Software window shows the repaired 3 without being reopened.
    QCOMPARE(products.cell(0, 5), QStringLiteral("3"));
    QVERIFY(report.toPlainText().startsWith(
        QLatin1String("Repair changed:\n"
                      "  - Removed MachinePeople row 1 (person 42 does not exist)\n"
                      "  - Set SeatsAvailable of product 1 \"Office\" from \"4\" to 3\n\n"
                      "The check after the repair:\n")));
    QCOMPARE(control<QLabel>(window, "lblSummary").text(), QStringLiteral("test.sqlite: 1 problem found."));
    // Repair is disabled once the only remaining problem is the duplicate.
    QVERIFY(!control<QPushButton>(window, "pshRepair").isEnabled());
}

QUORVANE_TEST_MAIN(TestSafetyNet)
#include "tst_safetynet.moc"
