/*
 * Drives the application object through Qt Test: start-up chooses where the DataFiles folder lives
 * and may move inventories out of a build folder, the Welcome window hands over to the Control
 * Panel, and the shared menu bar and database helpers run against temporary databases. Each slot
 * builds its own fixtures (temporary folders, TempDatabase files, a DialogScript that records and
 * answers dialogs) and relies on cleanup closing every window afterwards. Event_Open leaves
 * quit-on-last-window-closed switched on, so tests that call it switch it off again before any
 * window closes. The first slot needs no database chosen in the process yet, so slot order
 * matters.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "store/ResultSet.h"
#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"
#include "ui/MenuBar1.h"
#include "ui/RecentInventories.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"
#include "ui/winSplash/winSplash.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>

// The application object: start-up, the Welcome window, the menu bar, and the database methods
// every window shares.
class TestApp : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test-only locations, so the AppDataLocation folders these
    // tests create and remove are not the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after every slot and every data row, so each test starts with no window left open by
    // the one before.
    void cleanup() { closeAllWindows(); }

    // Runs first: no database has been chosen in this process yet.
    void preferencesBeforeAnyDatabaseRefuses();

    void startUpMakesTheDataFoldersInTheUserFolder();
    void theRecentListKeepsNoPassword_data();
    void theRecentListKeepsNoPassword();
    void dataMovesOutOfABuildFolder_data();
    void dataMovesOutOfABuildFolder();
    void aFileLeftBehindIsNamed();
    void startUpMakesOnlyWhatIsMissing();
    void dataFilesMoveToTheUserFolderWhenTheApplicationFolderIsNotWritable();
    void welcomeWindowHandsOverToTheControlPanel();
    void windowsCarryTheIconAndNameTheInventory();
    void closingTheWelcomeWindowEarlyLeavesNoWindow();
    void menuBarHoldsItsItems();
    void quitShortcutReachesEveryWindow();
    void editItemsActOnTheFocusedField();
    void preferencesShowsOneLocationsAndFunctionsWindow();
    void inputFieldsAreNamedByTheirLabels();

    void confirmDelete_data();
    void confirmDelete();
    void displayDatabaseErrorShowsTheErrorAndRollsBack();
    void escapeSQLData_data();
    void escapeSQLData();
    void populateListBoxFillsRowsInResultOrder();
    void populateListBoxKeepsTheSortColumn();
    void populateListBoxReportsAFailedSelect_data();
    void populateListBoxReportsAFailedSelect();
    void populatePopupMenu_data();
    void populatePopupMenu();
};

void TestApp::preferencesBeforeAnyDatabaseRefuses()
{
    DialogScript dialogs;
    // Triggering the action directly needs neither an open menu nor a focused window.
    app().menuBar1().preferences().trigger();
    QCOMPARE(dialogs->shown(), QStringList{"Choose a database to connect to first."});
    QVERIFY(!liveWindow<ui::winLocationFunction>());
}

void TestApp::startUpMakesTheDataFoldersInTheUserFolder()
{
    // An installed Quorvane: nothing beside the executable but the executable.
    QTemporaryDir folder;
    // An empty application folder has no DataFiles of its own, so start-up must pick the per-user
    // data location.
    app().setApplicationFolder(folder.path());
    const QString expected =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("DataFiles"));
    // Removed first so the checks below prove Event_Open creates the folder rather than finding
    // one left by an earlier test.
    QDir(expected).removeRecursively();
    app().Event_Open();
    QCOMPARE(app().dataFilesFolder(), expected);
    QVERIFY(QDir(expected + QStringLiteral("/DatabaseBackups")).exists());
    // Nothing may be written beside the executable when the user folder is used.
    QVERIFY(QDir(folder.path()).isEmpty());
    QVERIFY(app().quitOnLastWindowClosed());
    // Switched off again so closing this test's windows in cleanup does not end the test run.
    app().setQuitOnLastWindowClosed(false);
    QDir(expected).removeRecursively();
}

namespace {

// Creates any missing parent folders, then writes the whole content; a failed open or a short
// write aborts with qFatal, because a fixture that did not land would make every later check
// meaningless.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file that cannot be opened reads as the text "(missing)", so a QCOMPARE against expected
// content fails with a readable difference instead of an empty array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

// Each row is one start-up layout, and moved says whether the build folder's DataFiles should end
// up in the user folder. Checked case by case: a move needs a CMakeCache.txt in the folder holding
// the data and a user folder with no inventory yet; the run-command flag only changes how that
// folder is found.
void TestApp::dataMovesOutOfABuildFolder_data()
{
    QTest::addColumn<bool>("buildFolder");      // CMake's cache sits beside the DataFiles
    QTest::addColumn<bool>("fromRunCommand");   // the run command names the build folder
    QTest::addColumn<bool>("userHasInventory"); // the user's data folder holds one already
    QTest::addColumn<bool>("moved");

    QTest::newRow("started from the build folder") << true << false << false << true;
    QTest::newRow("installed, started by the run command") << true << true << false << true;
    QTest::newRow("the data folder holds an inventory already") << true << false << true << false;
    QTest::newRow("the run command names a folder that is no build") << false << true << false << false;
    QTest::newRow("a portable copy keeps its DataFiles") << false << false << false << false;
}

void TestApp::dataMovesOutOfABuildFolder()
{
    QFETCH(bool, buildFolder);
    QFETCH(bool, fromRunCommand);
    QFETCH(bool, userHasInventory);
    QFETCH(bool, moved);

    // Both folders are always made; installed is used only as the application folder when the run
    // command names the build folder through the environment.
    QTemporaryDir build;
    QTemporaryDir installed;
    if (buildFolder)
        writeFile(build.filePath(QStringLiteral("CMakeCache.txt")), "# cache");
    const QString earlier = build.filePath(QStringLiteral("DataFiles"));
    // An inventory, its journal and a backup, so a move must carry the sibling file and the
    // DatabaseBackups subfolder as well.
    writeFile(earlier + QStringLiteral("/Demo.sqlite"), "rows");
    writeFile(earlier + QStringLiteral("/Demo.sqlite-journal"), "journal");
    writeFile(earlier + QStringLiteral("/DatabaseBackups/Demo-1-user.sqlite"), "backup");
    const QString user =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("DataFiles"));
    // Clearing the user folder makes "already holds an inventory" depend only on the
    // userHasInventory column.
    QDir(user).removeRecursively();
    if (userHasInventory)
        writeFile(user + QStringLiteral("/Other.sqlite"), "other");

    // Started by the run command, the app sits in another folder and learns the build folder only
    // from the environment variable set next.
    app().setApplicationFolder(fromRunCommand ? installed.path() : build.path());
    if (fromRunCommand)
        qputenv("QUORVANE_BUILD_FOLDER", QFile::encodeName(build.path()));
    DialogScript dialogs;
    app().Event_Open();
    // Unset right after start-up so the variable cannot reach the second start below or later
    // tests.
    qunsetenv("QUORVANE_BUILD_FOLDER");
    app().setQuitOnLastWindowClosed(false);

    if (moved) {
        // Three files move but the count is 1, one per inventory, with the singular wording; the
        // message names the old and new folders.
        QCOMPARE(dialogs->shown(),
                 QStringList{QStringLiteral("Quorvane now keeps your inventories in your data folder, where cleaning a "
                                            "build cannot delete them. 1 inventory was moved, with the backups, "
                                            "from\n\n%1\n\nto\n\n%2")
                                 .arg(earlier, user)});
        QCOMPARE(app().dataFilesFolder(), user);
        QCOMPARE(readFile(user + QStringLiteral("/Demo.sqlite")), QByteArray("rows"));
        QCOMPARE(readFile(user + QStringLiteral("/Demo.sqlite-journal")), QByteArray("journal"));
        QCOMPARE(readFile(user + QStringLiteral("/DatabaseBackups/Demo-1-user.sqlite")), QByteArray("backup"));
        // The build's DataFiles is removed after the move, not merely emptied.
        QVERIFY(!QFileInfo::exists(earlier));
    } else {
        // No dialog at all when nothing moves, including when the user folder already held an
        // inventory.
        QCOMPARE(dialogs->shown(), QStringList{});
        QCOMPARE(readFile(earlier + QStringLiteral("/Demo.sqlite")), QByteArray("rows"));
        QCOMPARE(readFile(earlier + QStringLiteral("/DatabaseBackups/Demo-1-user.sqlite")), QByteArray("backup"));
        QVERIFY(!QFileInfo::exists(user + QStringLiteral("/Demo.sqlite")));
        // Only a portable copy keeps its data beside itself.
        QCOMPARE(app().dataFilesFolder(), buildFolder || fromRunCommand ? user : earlier);
    }
    // Never twice: a second start finds the inventories where they are.
    dialogs->clearShown();
    // For moved rows the build folder no longer holds a DataFiles; for the others whatever blocked
    // the move still holds, so this start must stay silent.
    app().Event_Open();
    app().setQuitOnLastWindowClosed(false);
    QCOMPARE(dialogs->shown(), QStringList{});
    // Only the user folder needs removing; each QTemporaryDir deletes its own folder when it goes
    // out of scope.
    QDir(user).removeRecursively();
}

void TestApp::aFileLeftBehindIsNamed()
{
    // A backup of the same name is in the data folder already: it stays there, the earlier one stays
    // behind, and the message names it.
    QTemporaryDir build;
    writeFile(build.filePath(QStringLiteral("CMakeCache.txt")), "# cache");
    const QString earlier = build.filePath(QStringLiteral("DataFiles"));
    writeFile(earlier + QStringLiteral("/A.sqlite"), "a");
    writeFile(earlier + QStringLiteral("/B.sqlite"), "b");
    writeFile(earlier + QStringLiteral("/DatabaseBackups/A-1-user.sqlite"), "earlier backup");
    const QString user =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("DataFiles"));
    QDir(user).removeRecursively();
    // The user folder holds only a backup and no inventory, so the move still goes ahead; this
    // backup's name is the clash that must stay behind.
    writeFile(user + QStringLiteral("/DatabaseBackups/A-1-user.sqlite"), "newer backup");

    app().setApplicationFolder(build.path());
    DialogScript dialogs;
    app().Event_Open();
    app().setQuitOnLastWindowClosed(false);
    const QString left = earlier + QStringLiteral("/DatabaseBackups/A-1-user.sqlite");
    // Worked case: A and B move (count 2, plural wording), the clashing backup keeps its newer
    // copy in the user folder, and the earlier copy's full path is the third argument, listed
    // after the explanation.
    QCOMPARE(dialogs->shown(),
             QStringList{QStringLiteral("Quorvane now keeps your inventories in your data folder, where cleaning a "
                                        "build cannot delete them. 2 inventories were moved, with the backups, "
                                        "from\n\n%1\n\nto\n\n%2\n\nThese files stayed where they were, since a "
                                        "file of the same name was already there or they could not be moved:\n\n%3")
                             .arg(earlier, user, left)});
    QCOMPARE(readFile(user + QStringLiteral("/A.sqlite")), QByteArray("a"));
    QCOMPARE(readFile(user + QStringLiteral("/B.sqlite")), QByteArray("b"));
    QCOMPARE(readFile(user + QStringLiteral("/DatabaseBackups/A-1-user.sqlite")), QByteArray("newer backup"));
    // The earlier backup is untouched, so the build's DataFiles cannot have been removed here,
    // unlike in a clean move.
    QCOMPARE(readFile(left), QByteArray("earlier backup"));
    QDir(user).removeRecursively();
}

void TestApp::startUpMakesOnlyWhatIsMissing()
{
    QTemporaryDir folder;
    app().setApplicationFolder(folder.path());
    // A DataFiles folder beside the application with no CMakeCache.txt makes this a portable copy.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("DataFiles")));
    QFile kept(folder.filePath(QStringLiteral("DataFiles/inventory.sqlite")));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("rows");
    kept.close();

    app().Event_Open();
    app().Event_Open(); // a second start changes nothing
    app().setQuitOnLastWindowClosed(false);
    // A portable copy: the DataFiles beside it is the one it uses.
    QCOMPARE(app().dataFilesFolder(), folder.filePath(QStringLiteral("DataFiles")));
    // Exactly two entries: DatabaseBackups is added once despite two starts, and the inventory
    // file is neither moved nor replaced.
    QCOMPARE(QDir(folder.filePath(QStringLiteral("DataFiles"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"DatabaseBackups", "inventory.sqlite"}));
    // Reopening the same QFile reads back what was written before start-up.
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("rows"));
}

void TestApp::dataFilesMoveToTheUserFolderWhenTheApplicationFolderIsNotWritable()
{
    // A path that cannot exist is not writable, so the data folder resolves to the user location.
    app().setApplicationFolder(QStringLiteral("/nonexistent/install/folder"));
    const QString expected =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("DataFiles"));
    // Checked before Event_Open: the folder is worked out from the application folder alone,
    // without a start-up.
    QCOMPARE(app().dataFilesFolder(), expected);
    app().Event_Open();
    app().setQuitOnLastWindowClosed(false);
    // Start-up creates the backup subfolder in the user location too.
    QVERIFY(QDir(expected + QStringLiteral("/DatabaseBackups")).exists());
    QDir(expected).removeRecursively();
}

void TestApp::windowsCarryTheIconAndNameTheInventory()
{
    const QIcon icon = app().windowIcon();
    // Six fixed sizes from 16 to 256 pixels, and a 48-pixel pixmap must actually render.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    QVERIFY(!icon.pixmap(48).isNull());
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.quorvane.Quorvane"));

    TempDatabase file;
    ui::winControlPanel& panel = winControlPanel();
    {
        // The script lives only for this block, answering the file chooser that the chooser button
        // opens with the temporary database.
        DialogScript dialogs;
        dialogs->chooseNextOpenFile(file.path());
        click(panel, "bvlDBchooser");
    }
    // Opens the remaining windows so all five can be checked.
    click(panel, "bvlOpenAll");
    const QList<QWidget*> windows{&panel, &winMachines(), &winPeople(), &winSoftware(), &winSplash()};
    const QStringList titles{"Control Panel", "Machines", "People", "Software", "Welcome"};
    // windows and titles are parallel lists; index i pairs each window with its expected title.
    for (int i = 0; i < windows.size(); ++i) {
        QWidget* window = windows.at(i);
        QCOMPARE(window->windowIcon().cacheKey(), icon.cacheKey());
        // The title stays; the file path is where the desktop finds the inventory's name.
        QCOMPARE(window->windowTitle(), titles.at(i));
        QCOMPARE(window->windowFilePath(), file.path());
    }

    // Another inventory: the windows already open name it too.
    TempDatabase other;
    {
        DialogScript dialogs;
        dialogs->chooseNextOpenFile(other.path());
        click(panel, "bvlDBchooser");
    }
    // Only the panel and Machines are checked again: choosing a second file must update windows
    // already open, not only new ones.
    for (QWidget* window : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&winMachines())})
        QCOMPARE(window->windowFilePath(), other.path());
}

void TestApp::welcomeWindowHandsOverToTheControlPanel()
{
    ui::winSplash& splash = winSplash();
    QVERIFY(splash.isVisible());
    QCOMPARE(splash.windowTitle(), QStringLiteral("Welcome"));
    QCOMPARE(splash.size(), QSize(580, 460));
    QCOMPARE(control<QLabel>(splash, "lblTitle").text(), QStringLiteral("Quorvane"));
    QVERIFY(!control<QLabel>(splash, "ImageWell1").pixmap().isNull());
    // The 1500 ms timer is running from the start; its firing is what replaces the splash with the
    // Control Panel.
    QCOMPARE(splash.timer1().interval(), 1500);
    QVERIFY(splash.timer1().isActive());
    QVERIFY(!liveWindow<ui::winControlPanel>());

    // A 5000 ms timeout, well above the 1500 ms interval, leaves room for a slow run.
    QTRY_VERIFY_WITH_TIMEOUT(liveWindow<ui::winControlPanel>(), 5000);
    ui::winControlPanel& panel = *liveWindow<ui::winControlPanel>();
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.windowTitle(), QStringLiteral("Control Panel"));
    // As wide as its title needs (tests/controlpanel), never narrower than 180.
    QCOMPARE(panel.height(), 300);
    QVERIFY(panel.width() >= 180);
    // The splash is gone once the panel is up, so the handover replaces one window with the other.
    QVERIFY(!liveWindow<ui::winSplash>());
}

void TestApp::closingTheWelcomeWindowEarlyLeavesNoWindow()
{
    // Auto-quit acts only inside the event loop, so this test runs one: closing the Welcome window
    // before its timer fires must end it with no window left.
    app().setQuitOnLastWindowClosed(true);
    ui::winSplash& splash = winSplash();
    // Closes the splash at 200 ms, long before its 1500 ms timer.
    QTimer::singleShot(200, &splash, [&splash] { splash.close(); });
    // Exit code 2 marks a loop that never ended on its own, so the comparison with 0 fails instead
    // of hanging.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(2); }); // a run that would not end
    // exec returns 0 only if closing the last window ended the loop.
    QCOMPARE(QCoreApplication::exec(), 0);
    app().setQuitOnLastWindowClosed(false);
    QVERIFY(!liveWindow<ui::winSplash>());
    // Waits 1700 ms, past the 1500 ms timer, to show that no panel opens after the splash was
    // closed.
    QTest::qWait(1700);
    QVERIFY(!liveWindow<ui::winControlPanel>());
}

void TestApp::menuBarHoldsItsItems()
{
    ui::winSplash& splash = winSplash();
    auto& bar = control<QMenuBar>(splash, "MenuBar1");
    QStringList items;
    // Builds one string per top-level menu (objectName and title) and one per action
    // (objectName|text|shortcut), with "-" for a separator's text.
    for (QAction* menuAction : bar.actions()) {
        QMenu* menu = menuAction->menu();
        items.append(menu->objectName() + QLatin1Char(' ') + menu->title());
        for (QAction* action : menu->actions()) {
            items.append(QStringLiteral("  ") + action->objectName() + QLatin1Char('|') +
                         (action->isSeparator() ? QStringLiteral("-") : action->text()) + QLatin1Char('|') +
                         action->shortcut().toString());
        }
    }
    // The comparison checks position, separators, mnemonic & markers and shortcuts together, so
    // adding an item means editing this list at the right place.
    QCOMPARE(items, (QStringList{
                        "FileMenu &File",
                        "  FileConnectToServer|Co&nnect to Server...|",
                        "  FileOpenSeparator|-|",
                        "  FileCopyToServer|Copy Inventory to Ser&ver...|",
                        "  FileCopyServerToFile|Copy Server Inventory to F&ile...|",
                        "  FileCopySeparator|-|",
                        "  FileBackUpNow|Back Up Now|",
                        "  FileRestoreFromBackup|Restore From Backup...|",
                        "  FileCheckInventory|Check Inventory...|",
                        "  FileReports|Reports...|",
                        "  FileExport|Export...|",
                        "  FileImport|Import...|",
                        "  FileHistory|&History...|Ctrl+H",
                        "  FileImportScans|Import Scans...|",
                        "  FileProtectionSeparator|-|",
                        "  FileProtectPasswords|Protect Pass&words...|",
                        "  FileChangePassphrase|Change P&assphrase...|",
                        "  FileRemoveProtection|Re&move Protection...|",
                        "  FileLock|&Lock|",
                        "  FileSeparator|-|",
                        "  FileQuit|&Quit|Ctrl+Q",
                        "EditMenu &Edit",
                        "  EditUndo|&Undo|Ctrl+Z",
                        "  UntitledMenu1|-|",
                        "  EditCut|Cu&t|Ctrl+X",
                        "  EditCopy|&Copy|Ctrl+C",
                        "  EditPaste|&Paste|Ctrl+V",
                        "  EditClear|&Delete|",
                        "  UntitledMenu0|-|",
                        "  EditSelectAll|Select &All|Ctrl+A",
                        "  Preferences|Preferences|",
                    }));
}

void TestApp::quitShortcutReachesEveryWindow()
{
    // The spy counts triggers of the single Quit action, so one count per key press shows each
    // window routes Ctrl+Q to it.
    QSignalSpy quit(&app().menuBar1().fileQuit(), &QAction::triggered);
    ui::winSplash& splash = winSplash();
    // Key events go to the active window, so the splash must be active before the key click.
    QVERIFY(QTest::qWaitForWindowActive(&splash));
    QTest::keyClick(&splash, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.count(), 1);

    TempDatabase file;
    file.useInApp();
    ui::winLocationFunction& lookups = winLocationFunction();
    lookups.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&lookups));
    // Sent to a line edit, so the shortcut must still reach the menu action while a text field has
    // focus.
    QTest::keyClick(&control(lookups, "edfLocation"), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.count(), 2);
}

void TestApp::editItemsActOnTheFocusedField()
{
    TempDatabase file;
    file.useInApp();
    DialogScript dialogs;
    ui::winLocationFunction& lookups = winLocationFunction();
    lookups.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&lookups));
    MenuBar1& menu = app().menuBar1();
    auto& field = control<QLineEdit>(lookups, "edfLocation");
    typeInto(lookups, "edfLocation", QStringLiteral("Server room"));
    // Each check first calls updateEditItems so the enabled states reflect the field's current
    // selection and content.
    menu.updateEditItems();
    QVERIFY(menu.editSelectAll().isEnabled());
    // Cut stays disabled until something is selected, even though the field holds text.
    QVERIFY(!menu.editCut().isEnabled()); // nothing is selected yet
    menu.editSelectAll().trigger();
    menu.updateEditItems();
    QVERIFY(menu.editCut().isEnabled());
    menu.editCut().trigger();
    QCOMPARE(field.text(), QString());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Server room"));
    menu.updateEditItems();
    QVERIFY(menu.editPaste().isEnabled());
    // Two pastes after the cut: the clipboard still holds the text, so it appears twice.
    menu.editPaste().trigger();
    menu.editPaste().trigger();
    QCOMPARE(field.text(), QStringLiteral("Server roomServer room"));
    menu.updateEditItems();
    QVERIFY(menu.editUndo().isEnabled());
    // One undo removes only the second paste, leaving the first.
    menu.editUndo().trigger();
    QCOMPARE(field.text(), QStringLiteral("Server room"));

    field.setEchoMode(QLineEdit::Password); // a masked password never leaves its field
    field.selectAll();
    menu.updateEditItems();
    QVERIFY(!menu.editCopy().isEnabled());
    QVERIFY(!menu.editCut().isEnabled());
    // Delete stays enabled on the masked field and empties the selected text.
    QVERIFY(menu.editClear().isEnabled());
    menu.editClear().trigger();
    QCOMPARE(field.text(), QString());
    // None of these edit actions may raise a dialog.
    QVERIFY(dialogs->shown().isEmpty());
}

void TestApp::preferencesShowsOneLocationsAndFunctionsWindow()
{
    TempDatabase file;
    file.useInApp();
    DialogScript dialogs;
    app().menuBar1().preferences().trigger();
    ui::winLocationFunction* first = liveWindow<ui::winLocationFunction>();
    QVERIFY(first && first->isVisible());
    app().menuBar1().preferences().trigger();
    // A second trigger gives back the same window instead of opening another.
    QCOMPARE(liveWindow<ui::winLocationFunction>(), first);
    QVERIFY(dialogs->shown().isEmpty());

    // Once closed, the window is gone from liveWindow and Preferences makes a new one.
    first->close();
    QVERIFY(!liveWindow<ui::winLocationFunction>());
    app().menuBar1().preferences().trigger();
    QVERIFY(liveWindow<ui::winLocationFunction>());
}

void TestApp::inputFieldsAreNamedByTheirLabels()
{
    TempDatabase file;
    file.useInApp();
    DialogScript dialogs;
    for (QWidget* window : std::initializer_list<QWidget*>{&winControlPanel(), &winLocationFunction(), &winMachines(),
                                                           &winPeople(), &winSoftware()}) {
        // Only line edits, text edits, combo boxes and ListBox count as input fields; every other
        // child is skipped.
        for (QWidget* field : window->findChildren<QWidget*>()) {
            if (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QTextEdit*>(field) &&
                !qobject_cast<QComboBox*>(field) && !qobject_cast<ListBox*>(field))
                continue;
            if (field->parentWidget() && qobject_cast<QComboBox*>(field->parentWidget()))
                continue; // the line edit inside an editable combo box
            if (field->isHidden())
                continue; // never on screen, never reached
            // A field with no objectName is reported by its window's name, since the field has
            // nothing to name it by.
            QVERIFY2(!field->objectName().isEmpty(), qPrintable(window->objectName()));
            // accessibleName is what assistive technology reads for the field.
            QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
        }
        for (QLabel* label : window->findChildren<QLabel*>()) {
            // Only labels tied to a field through a buddy are checked.
            if (!label->buddy())
                continue;
            QString text = label->text();
            // Colons are dropped, so a caption "Name:" must match an accessible name "Name".
            text.remove(QLatin1Char(':'));
            // The caption names its field; where two fields share a caption ("Notes" on two pages),
            // one name says which it is ("Admin Notes") and still ends with the caption.
            const QString name = label->buddy()->accessibleName();
            QVERIFY2(name == text || name.endsWith(QLatin1Char(' ') + text), qPrintable(name));
        }
    }
}

void TestApp::confirmDelete_data()
{
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("Delete") << QStringLiteral("Delete") << true;
    QTest::newRow("Cancel") << QStringLiteral("Cancel") << false;
    // An empty answer means the dialog closed without either button, which must count as not
    // confirmed.
    QTest::newRow("closed otherwise") << QString() << false;
}

void TestApp::confirmDelete()
{
    QFETCH(QString, pressed);
    QFETCH(bool, confirmed);
    DialogScript dialogs;
    dialogs->answerNextWith(pressed);
    // The noun given is put into the question, as the checked message shows for "machine".
    QCOMPARE(app().ConfirmDelete(QStringLiteral("machine")), confirmed);
    // Exactly one question per call, whatever the answer.
    QCOMPARE(dialogs->messageDialogs().size(), 1);
    const MessageDialogQuestion& asked = dialogs->messageDialogs().constFirst();
    QCOMPARE(asked.message, QStringLiteral("Are you sure you want to delete the selected machine?"));
    QCOMPARE(asked.explanation, QStringLiteral("This action cannot be undone."));
    QCOMPARE(asked.actionCaption, QStringLiteral("Delete"));
    QCOMPARE(asked.cancelCaption, QStringLiteral("Cancel"));
    QVERIFY(asked.cancelVisible);
}

void TestApp::displayDatabaseErrorShowsTheErrorAndRollsBack()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "stays"}});
    // RAISE(ABORT) in this trigger makes any delete from Machines fail with SQLite's constraint
    // code 19 and a known message, giving a database error on demand.
    file.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Machines BEGIN SELECT RAISE(ABORT, 'Machines "
                             "are kept'); END"));
    file.useInApp();
    DialogScript dialogs;
    Database& db = app().QuorvaneDB();
    // The insert succeeds inside the open transaction, so only a rollback can remove it, which the
    // count of 0 below shows.
    db.execute(QStringLiteral("begin transaction"));
    db.execute(QStringLiteral("INSERT INTO MachineLocations (Location) VALUES (?)"), {"half done"});
    db.execute(QStringLiteral("DELETE FROM Machines WHERE ID_Machine = ?"), {"1"});
    QVERIFY(db.error());
    // Passing true gives both the message and the rollback; the message reads "Database Error: "
    // with the code, a blank line, then the database's text.
    app().DisplayDatabaseError(true);
    QCOMPARE(dialogs->shown(), QStringList{"Database Error: 19\n\nMachines are kept"});
    QVERIFY(!db.inTransaction());
    QCOMPARE(file.count(QStringLiteral("MachineLocations")), 0);
    // The machine is still there because the trigger refused the delete.
    QCOMPARE(file.count(QStringLiteral("Machines")), 1);
}

void TestApp::escapeSQLData_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    // Each single quote is doubled, as SQL string literals require; double quotes are left alone.
    QTest::newRow("one quote") << QStringLiteral("O'Brien") << QStringLiteral("O''Brien");
    QTest::newRow("no quote") << QStringLiteral("Lab 2") << QStringLiteral("Lab 2");
    // Two quotes become four, since each one is doubled on its own.
    QTest::newRow("two adjacent quotes") << QStringLiteral("''") << QStringLiteral("''''");
    QTest::newRow("double quotes stay") << QStringLiteral("say \"hi\"") << QStringLiteral("say \"hi\"");
}

void TestApp::escapeSQLData()
{
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    QCOMPARE(App::EscapeSQLData(value), escaped);
}

namespace {

// A list in a window of its own, as the windows have theirs.
struct ListUnderTest
{
    // Declared before list so the window exists when list is built with it as parent; the window
    // then deletes the list as its child.
    QWidget window;
    ListBox* list = new ListBox(&window);
    ListUnderTest(const QString& headings)
    {
        // Headings come as one tab-separated string, one column per heading.
        list->setHeadings(headings);
        window.resize(400, 300);
        list->resize(400, 300);
        // Shown so the header has real geometry for the click test.
        window.show();
    }
};

// Flattens the list to one string per row with cells joined by |, so whole contents compare in one
// QCOMPARE; an empty cell shows as nothing between bars.
QStringList rowsOf(const ListBox& list)
{
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list.columnCount(); ++column)
            cells.append(list.cell(row, column));
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

} // namespace

void TestApp::populateListBoxFillsRowsInResultOrder()
{
    TempDatabase file;
    // IDs go in out of order and NULLs sit in different columns, testing both row order and NULL
    // handling.
    file.exec(QStringLiteral("INSERT INTO Machines (ID_Machine, MachineName, Model, RAM) VALUES "
                             "(3, 'c', 'iMac', '8'), (1, 'a', NULL, '16'), (2, 'b', 'Mini', NULL)"));
    DialogScript dialogs;
    ListUnderTest under(QStringLiteral("ID\tName\tModel\tRAM"));
    // A stale row that filling must clear first.
    under.list->addRow({"old"});
    auto rows = file.db().select(QStringLiteral("SELECT ID_Machine, MachineName, Model, RAM FROM Machines ORDER BY "
                                                "MachineName DESC"));
    app().PopulateListBox(*under.list, rows.get());
    // Rows follow the SELECT's ORDER BY (names descending), not ID order, and each NULL becomes an
    // empty cell.
    QCOMPARE(rowsOf(*under.list), (QStringList{"3|c|iMac|8", "2|b|Mini|", "1|a||16"}));
    // lastAddedRow is the index of the last row filled: 2 for three rows.
    QCOMPARE(under.list->lastAddedRow(), 2);

    // WHERE 0 gives a valid empty result: the list is emptied with no dialog, unlike a failed
    // select.
    auto none = file.db().select(QStringLiteral("SELECT ID_Machine, MachineName, Model, RAM FROM Machines WHERE 0"));
    app().PopulateListBox(*under.list, none.get());
    QCOMPARE(under.list->rowCount(), 0);
    QVERIFY(dialogs->shown().isEmpty());
}

void TestApp::populateListBoxKeepsTheSortColumn()
{
    TempDatabase file;
    // Their text order (128, 16, 4, 8) differs from numeric order, and one value is a word.
    for (const char* ram : {"16", "4", "Unknown", "128", "8"})
        addMachine(file, {{"MachineName", QStringLiteral("m%1").arg(QLatin1String(ram))}, {"RAM", ram}});
    ListUnderTest under(QStringLiteral("ID\tRAM"));
    const QString select = QStringLiteral("SELECT ID_Machine, RAM FROM Machines");
    auto rows = file.db().select(select);
    app().PopulateListBox(*under.list, rows.get());
    // -1 means no sort column; filling alone does not sort.
    QCOMPARE(under.list->sortColumn(), -1);

    // The user clicks the RAM heading: numbers sort by value, before words.
    QHeaderView* header = under.list->horizontalHeader();
    // Clicks 5 pixels into the RAM section, halfway down the header.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(under.list->sortColumn(), 1);
    // Sorted by value 4, 8, 16, 128, then Unknown last; IDs follow the insert order 1 to 5.
    const QStringList sorted{"2|4", "5|8", "1|16", "4|128", "3|Unknown"};
    QCOMPARE(rowsOf(*under.list), sorted);

    under.list->setSelectedRow(2);
    addMachine(file, {{"RAM", "32"}});
    rows = file.db().select(select);
    app().PopulateListBox(*under.list, rows.get());
    // The new machine (ID 6, RAM 32) lands between 16 and 128, so refilling keeps the user's sort
    // instead of the SELECT's order.
    QCOMPARE(rowsOf(*under.list), (QStringList{"2|4", "5|8", "1|16", "6|32", "4|128", "3|Unknown"}));
    QCOMPARE(under.list->sortColumn(), 1);
}

void TestApp::populateListBoxReportsAFailedSelect_data()
{
    QTest::addColumn<int>("machines");
    QTest::addColumn<QStringList>("shown");
    // The message depends on whether the app's database holds machines: none gives the "no
    // records" message, some give the raw error, code 1 with its text.
    QTest::newRow("no machines listed")
        << 0 << QStringList{"Database Has No Records\n\nPlease discard the database file or find the correct one."};
    QTest::newRow("machines listed") << 2 << QStringList{"Database Error: 1\n\nno such table: NoSuchTable"};
}

void TestApp::populateListBoxReportsAFailedSelect()
{
    QFETCH(int, machines);
    QFETCH(QStringList, shown);
    TempDatabase file;
    for (int i = 0; i < machines; ++i)
        addMachine(file, {{"MachineName", "m"}});
    file.useInApp();
    DialogScript dialogs;
    ListUnderTest under(QStringLiteral("ID\tName"));
    // A stale row that must be cleared even though the select fails.
    under.list->addRow({"1", "left over"});
    auto rows = app().QuorvaneDB().select(QStringLiteral("SELECT ID_Machine, Name FROM NoSuchTable"));
    // The failed select yields a null result, which PopulateListBox receives as nullptr.
    QVERIFY(!rows);
    app().PopulateListBox(*under.list, rows.get());
    QCOMPARE(under.list->rowCount(), 0);
    QCOMPARE(dialogs->shown(), shown);
    // Said over the list's own window, and no other window opens for it.
    QCOMPARE(dialogs->lastMessageParent(), &under.window);
    QVERIFY(!liveWindow<ui::winMachines>());
}

void TestApp::populatePopupMenu_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("entries");
    // The rows go in as A, B, A, empty, C; duplicates and the empty text are kept in that order.
    QTest::newRow("one column") << QStringLiteral("SELECT Location FROM MachineLocations")
                                << QStringList{"A", "B", "A", "", "C"};
    // With two columns each record gives two items, its Location then its ID: 10 items for 5
    // records.
    QTest::newRow("two columns") << QStringLiteral("SELECT Location, ID_Location FROM MachineLocations")
                                 << QStringList{"A", "1", "B", "2", "A", "3", "", "4", "C", "5"};
    // A failed select still clears the popup, the leftover row included.
    QTest::newRow("failed select") << QStringLiteral("SELECT Nothing FROM Nowhere") << QStringList{};
}

void TestApp::populatePopupMenu()
{
    QFETCH(QString, select);
    QFETCH(QStringList, entries);
    TempDatabase file;
    for (const char* location : {"A", "B", "A", "", "C"})
        file.addRow(QStringLiteral("MachineLocations"), {{"Location", location}});
    PopupMenu popup;
    // A leftover row that every case must remove.
    popup.addRow(QStringLiteral("left over"));
    auto rows = file.db().select(select);
    app().PopulatePopupMenu(popup, rows.get());
    QStringList filled;
    for (int i = 0; i < popup.rowCount(); ++i)
        filled.append(popup.itemText(i));
    QCOMPARE(filled, entries);
    // Filling leaves no item selected.
    QCOMPARE(popup.selectedIndex(), -1);
}

void TestApp::theRecentListKeepsNoPassword_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("kept");
    // Rows cover a password in the user part, an sslpassword parameter, a key in capitals and a
    // key with one letter percent-encoded; each must vanish while the other parameters stay.
    QTest::newRow("the user's password") << "postgresql://itstaff:S3cr3tPW@/inv?host=/run/pg"
                                         << "postgresql://itstaff@/inv?host=/run/pg";
    QTest::newRow("sslpassword") << "postgresql://db/inv?sslpassword=S3cr3tPW&sslmode=verify-full"
                                 << "postgresql://db/inv?sslmode=verify-full";
    // When the only query parameter is dropped, the ? goes with it.
    QTest::newRow("password in capitals") << "postgresql://db/inv?PASSWORD=S3cr3tPW"
                                          << "postgresql://db/inv";
    QTest::newRow("password percent-encoded") << "postgresql://db/inv?pass%77ord=S3cr3tPW"
                                              << "postgresql://db/inv";
}

void TestApp::theRecentListKeepsNoPassword()
{
    QFETCH(QString, location);
    QFETCH(QString, kept);
    QTemporaryDir folder;
    const QString settingsFile = folder.filePath(QStringLiteral("Quorvane.conf"));
    // The recent list is backed by a settings file in a temporary folder, so the user's own
    // settings are never touched.
    RecentInventories recent(settingsFile);
    recent.add(location);
    QCOMPARE(recent.files(), QStringList{kept});
    QFile file(settingsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw file is searched as well as files(), so the password must be absent from what is
    // shown and from what is stored.
    QVERIFY(!file.readAll().contains("S3cr3tPW"));
    file.close();

    // What an earlier version kept is offered without its password, and leaves the file at its next change.
    {
        // Writes the full location straight under the list's key, bypassing add and its filtering.
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("RecentInventories/files"), QStringList{location});
    }
    // Reading filters what is stored, so the password is never offered.
    QCOMPARE(recent.files(), QStringList{kept});
    recent.add(QStringLiteral("postgresql://db/other"));
    // Newest first; this add rewrites the file with the filtered entry, which is why the password
    // is gone from disk below.
    QCOMPARE(recent.files(), (QStringList{QStringLiteral("postgresql://db/other"), kept}));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("S3cr3tPW"));
}

QUORVANE_TEST_MAIN(TestApp)
#include "tst_app.moc"
