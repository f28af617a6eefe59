#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "inventory/Backups.h"
#include "store/Database.h"
#include "store/Location.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/LocationLabel.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winSplash/winSplash.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>

// The Control Panel: choosing or creating the database file, and the buttons that open windows.
class TestControlPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { closeAllWindows(); }

    void opensInItsPlaceWithItsButtons();
    void navigationRefusesUntilADatabaseIsChosen_data();
    void navigationRefusesUntilADatabaseIsChosen();
    // Before any file is connected in this run: the tests run in this order.
    void creatingWhereThePathCannotBeWritten();
    void pickingAFileNamesItAndConnects();
    void pickingAFileThatFailsToOpen_data();
    void pickingAFileThatFailsToOpen();
    void filesWithoutTablesStillConnect_data();
    void filesWithoutTablesStillConnect();
    void cancellingBothDialogsChangesNothing();
    void creatingADatabase();
    void creatingOverAnExistingFileStartsEmpty();
    void creatingOnAFullDisk();
    void aFileNamedLikeTheLabelCountsAsNone();
    void quitEndsTheRun();
    void startingWithAFile_data();
    void startingWithAFile();
    void startingWithABackupDueShowsThePanelFirst();
    void openRecentListsTheLastEightNewestFirst();
    void openRecentOpensThePickedInventory();
    void openRecentGreysAMissingFileAndRemovesIt();
    void newInventoryMakesAndOpensAFile();
    void theTitleFitsTheTitleBar();
    void aServerLocationBreaksBetweenWords_data();
    void aServerLocationBreaksBetweenWords();

private:
    QString dataFiles() const { return app().dataFilesFolder(); }
    QLabel& label() { return control<QLabel>(winControlPanel(), "lblDBName"); }
    QTemporaryDir m_applicationFolder;

    // File > Open Recent as the user sees it when the menu opens: each item's path, and whether it
    // can be picked.
    QMenu& openRecent() { return control<QMenu>(winControlPanel(), "FileOpenRecent"); }
    QList<QAction*> recentItems()
    {
        emit openRecent().aboutToShow();
        QList<QAction*> items;
        for (QAction* action : openRecent().actions())
            if (action->objectName() == QLatin1String("FileOpenRecentItem"))
                items.append(action);
        return items;
    }
    QAction* recentAction(const QString& name)
    {
        for (QAction* action : openRecent().actions())
            if (action->objectName() == name)
                return action;
        qFatal("no %s in Open Recent", qPrintable(name));
    }
    QStringList recentPaths()
    {
        QStringList paths;
        for (QAction* item : recentItems())
            paths.append(item->data().toString());
        return paths;
    }
    void pickInChooser(const QString& path)
    {
        DialogScript dialogs;
        dialogs->chooseNextOpenFile(path);
        click(winControlPanel(), "bvlDBchooser");
    }
};

void TestControlPanel::init()
{
    // A portable copy: its DataFiles beside it.
    QDir(m_applicationFolder.path()).mkdir(QStringLiteral("DataFiles"));
    app().setApplicationFolder(m_applicationFolder.path());
}

void TestControlPanel::opensInItsPlaceWithItsButtons()
{
    ui::winControlPanel& panel = winControlPanel();
    QCOMPARE(panel.windowTitle(), QStringLiteral("Control Panel"));
    QCOMPARE(panel.height(), 300);
    QVERIFY(panel.width() >= 180);
    QCOMPARE(panel.pos(), QPoint(20, 50));
    QVERIFY(!(panel.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(panel.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(label().text(), QStringLiteral("CHOOSE A DATABASE"));
    QStringList captions;
    for (const char* name :
         {"bvlDBchooser", "bevMachines", "bevPeople", "bevSoftware", "bvlOpenAll", "bevLocationFunction", "bvlQuit"}) {
        auto& button = control<QAbstractButton>(panel, name);
        QVERIFY(button.isEnabled() && button.isVisible());
        captions.append(readCaption(button.text()));
    }
    QCOMPARE(captions,
             (QStringList{"DB Chooser", "Machines", "People", "Software", "Open All", "Location/Function", "Quit"}));
    // Top to bottom: the chooser, the label, then the buttons.
    QVERIFY(control(panel, "bvlDBchooser").y() < label().y());
    QVERIFY(label().y() < control(panel, "bevMachines").y());
    QVERIFY(control(panel, "bevLocationFunction").y() < control(panel, "bvlQuit").y());
}

void TestControlPanel::navigationRefusesUntilADatabaseIsChosen_data()
{
    QTest::addColumn<QString>("button");
    for (const char* name : {"bevMachines", "bevPeople", "bevSoftware", "bvlOpenAll", "bevLocationFunction"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestControlPanel::navigationRefusesUntilADatabaseIsChosen()
{
    QFETCH(QString, button);
    DialogScript dialogs;
    click(winControlPanel(), qPrintable(button));
    QCOMPARE(dialogs->shown(), QStringList{"Choose a database to connect to first."});
    QVERIFY(!liveWindow<ui::winLocationFunction>());
}

void TestControlPanel::pickingAFileNamesItAndConnects()
{
    TempDatabase file;
    file.addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    DialogScript dialogs;
    dialogs->chooseNextOpenFile(file.path());
    click(winControlPanel(), "bvlDBchooser");

    QVERIFY(dialogs->shown().isEmpty());
    QCOMPARE(dialogs->fileDialogs().size(), 1);
    const auto& asked = dialogs->fileDialogs().constFirst();
    QCOMPARE(asked.kind, QStringLiteral("open"));
    QCOMPARE(asked.title, QStringLiteral("Select a Database file"));
    QCOMPARE(asked.folder, dataFiles());
    QCOMPARE(asked.type.displayName, QStringLiteral("SQLite"));
    QCOMPARE(asked.type.extension, QStringLiteral("sqlite"));
    QVERIFY(QDir(dataFiles()).exists());

    QCOMPARE(label().text(), QStringLiteral("test.sqlite"));
    QCOMPARE(app().QuorvaneDB().file(), file.path());
    QVERIFY(app().QuorvaneDB().isOpen());
    // An existing file is used as it is: nothing is added to it.
    QCOMPARE(file.count(QStringLiteral("sqlite_master")), 11);

    click(winControlPanel(), "bevLocationFunction");
    ui::winLocationFunction* lookups = liveWindow<ui::winLocationFunction>();
    QVERIFY(lookups && lookups->isVisible());
    QCOMPARE(firstCells(control<ListBox>(*lookups, "lbLocationList")), QStringList{"Lab"});
}

void TestControlPanel::pickingAFileThatFailsToOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: any reason SQLite gives
    QTest::newRow("a folder") << "folder"
                              << "unable to open database file";
    QTest::newRow("a text file") << "text"
                                 << "file is not a database";
    QTest::newRow("a truncated inventory") << "truncated"
                                           << "";
}

void TestControlPanel::pickingAFileThatFailsToOpen()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.sqlite"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path)); // SQLite cannot open a folder
    } else if (kind == QLatin1String("text")) {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("Machine,Model\nlab-1,ThinkPad\n").repeated(200));
    } else {
        {
            TempDatabase whole;
            for (int i = 0; i < 400; ++i)
                addMachine(whole, {{"MachineName", QStringLiteral("machine %1").arg(i)}, {"Notes", QString(200, 'n')}});
            QVERIFY(QFile::copy(whole.path(), path));
        }
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
    }

    // The user works on a sound file first; the bad one must not take its place.
    TempDatabase good;
    DialogScript dialogs;
    dialogs->chooseNextOpenFile(good.path());
    click(winControlPanel(), "bvlDBchooser");
    QCOMPARE(label().text(), QStringLiteral("test.sqlite"));

    dialogs->chooseNextOpenFile(path);
    click(winControlPanel(), "bvlDBchooser");
    QCOMPARE(dialogs->shown().size(), 1);
    const QString shown = dialogs->shown().constFirst();
    QVERIFY2(shown.startsWith(QLatin1String("Connection Failed\n\n")), qPrintable(shown));
    if (reason.isEmpty())
        QVERIFY(shown.size() > QStringLiteral("Connection Failed\n\n").size());
    else
        QCOMPARE(shown, QStringLiteral("Connection Failed\n\n") + reason);
    QCOMPARE(label().text(), QStringLiteral("test.sqlite"));
    QCOMPARE(app().QuorvaneDB().file(), good.path());
    QVERIFY(app().QuorvaneDB().isOpen());
}

void TestControlPanel::filesWithoutTablesStillConnect_data()
{
    QTest::addColumn<bool>("zeroBytes");
    QTest::newRow("a database without tables") << false;
    QTest::newRow("an empty file") << true;
}

void TestControlPanel::filesWithoutTablesStillConnect()
{
    QFETCH(bool, zeroBytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.sqlite"));
    if (zeroBytes) {
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    } else {
        Database other;
        other.setFile(path);
        QVERIFY(other.createOrOpen());
        other.execute(QStringLiteral("CREATE TABLE Notes (Text TEXT)"));
        QVERIFY(!other.error());
    }
    DialogScript dialogs;
    dialogs->chooseNextOpenFile(path);
    click(winControlPanel(), "bvlDBchooser");
    QVERIFY(dialogs->shown().isEmpty());
    QCOMPARE(label().text(), QStringLiteral("plain.sqlite"));
    QCOMPARE(app().QuorvaneDB().file(), path);
    // The windows then say what they cannot read, as for any file without the inventory's tables.
    click(winControlPanel(), "bevLocationFunction");
    QCOMPARE(dialogs->shown().first(), QStringLiteral("No location records returned"));
}

void TestControlPanel::cancellingBothDialogsChangesNothing()
{
    TempDatabase file;
    file.useInApp();
    DialogScript dialogs;
    dialogs->chooseNextOpenFile({});
    dialogs->chooseNextSaveFile({});
    click(winControlPanel(), "bvlDBchooser");
    QVERIFY(dialogs->shown().isEmpty());
    QCOMPARE(label().text(), QStringLiteral("CHOOSE A DATABASE"));
    QCOMPARE(app().QuorvaneDB().file(), file.path());
    QCOMPARE(dialogs->fileDialogs().size(), 2);
    const auto& save = dialogs->fileDialogs().at(1);
    QCOMPARE(save.kind, QStringLiteral("save"));
    QCOMPARE(save.title, QStringLiteral("Save New Database"));
    QCOMPARE(save.prompt, QStringLiteral("Save the new database file"));
    QCOMPARE(save.suggestedName, QStringLiteral("Inventory.sqlite"));
    QCOMPARE(save.folder, dataFiles());
}

void TestControlPanel::creatingADatabase()
{
    TempDatabase picked;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Inventory.sqlite"));
    DialogScript dialogs;
    dialogs->chooseNextOpenFile(picked.path());
    click(winControlPanel(), "bvlDBchooser");
    QCOMPARE(label().text(), QStringLiteral("test.sqlite"));

    dialogs->chooseNextOpenFile({});
    dialogs->chooseNextSaveFile(path);
    click(winControlPanel(), "bvlDBchooser");
    QCOMPARE(dialogs->shown(), QStringList{"Connection Success"});
    // The label names the file the windows now edit.
    QCOMPARE(label().text(), QStringLiteral("Inventory.sqlite"));
    QCOMPARE(app().QuorvaneDB().file(), path);

    struct stat info
    {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
    Database created;
    created.setFile(path);
    QVERIFY(created.createOrOpen());
    auto tables = created.select(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name "
                                                "<> 'sqlite_sequence' ORDER BY rowid"));
    QStringList statements;
    for (; tables && !tables->eof(); tables->moveNext())
        statements.append(tables->fieldAt(1));
    QCOMPARE(statements, Schema::tableStatements());
    // New files also get indexes on the link columns.
    auto indexes = created.select(QStringLiteral("SELECT tbl_name || '.' || sql FROM sqlite_master WHERE type = "
                                                 "'index' ORDER BY name"));
    QStringList indexed;
    for (; indexes && !indexes->eof(); indexes->moveNext())
        indexed.append(indexes->fieldAt(1));
    QCOMPARE(indexed, (QStringList{
                          "Email.CREATE INDEX Email_ID_People ON Email (ID_People)",
                          "MachinePeople.CREATE INDEX MachinePeople_ID_Machine ON MachinePeople (ID_Machine)",
                          "MachinePeople.CREATE INDEX MachinePeople_ID_People ON MachinePeople (ID_People)",
                          "MachineSoftware.CREATE INDEX MachineSoftware_ID_Machine ON MachineSoftware (ID_Machine)",
                          "MachineSoftware.CREATE INDEX MachineSoftware_ID_Software ON MachineSoftware "
                          "(ID_Software)",
                      }));

    dialogs->clearShown();
    click(winControlPanel(), "bevLocationFunction");
    QVERIFY(liveWindow<ui::winLocationFunction>());
    QVERIFY(dialogs->shown().isEmpty());
}

void TestControlPanel::creatingOverAnExistingFileStartsEmpty()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "old"}});
    file.useInApp(); // the very file that is open
    DialogScript dialogs;
    dialogs->chooseNextOpenFile({});
    dialogs->chooseNextSaveFile(file.path());
    click(winControlPanel(), "bvlDBchooser");
    QCOMPARE(dialogs->shown(), QStringList{"Connection Success"});

    Database fresh;
    fresh.setFile(file.path());
    QVERIFY(fresh.createOrOpen());
    auto rows = fresh.select(QStringLiteral("SELECT count(*) FROM Machines"));
    QVERIFY(rows);
    QCOMPARE(rows->fieldAt(1), QStringLiteral("0"));
    auto appRows = app().QuorvaneDB().select(QStringLiteral("SELECT count(*) FROM Software"));
    QVERIFY(appRows);
    QCOMPARE(appRows->fieldAt(1), QStringLiteral("0"));
}

void TestControlPanel::creatingWhereThePathCannotBeWritten()
{
    DialogScript dialogs;
    dialogs->chooseNextOpenFile({});
    dialogs->chooseNextSaveFile(QStringLiteral("/nonexistent-folder/new.sqlite"));
    click(winControlPanel(), "bvlDBchooser");
    QCOMPARE(dialogs->shown(), QStringList{"Connection Failed\n\nunable to create database file"});
    QCOMPARE(label().text(), QStringLiteral("CHOOSE A DATABASE"));
    QVERIFY(!app().hasChosenDatabase());
    // Nothing is connected, so Preferences still asks for a database first.
    dialogs->clearShown();
    app()._Preferences_Action();
    QCOMPARE(dialogs->shown(), QStringList{"Choose a database to connect to first."});
    QVERIFY(!liveWindow<ui::winLocationFunction>());
}

void TestControlPanel::creatingOnAFullDisk()
{
    TempDatabase good;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Inventory.sqlite"));
    // A file already at that path, which the user chose to replace.
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    DialogScript dialogs;
    dialogs->chooseNextOpenFile(good.path());
    click(winControlPanel(), "bvlDBchooser");

    // Two pages are room for a table or two, not for ten.
    app().setNewFilePreparation([](Database& db) { db.execute(QStringLiteral("PRAGMA max_page_count = 2")); });
    dialogs->chooseNextOpenFile({});
    dialogs->chooseNextSaveFile(path);
    click(winControlPanel(), "bvlDBchooser");
    app().setNewFilePreparation({});
    QCOMPARE(dialogs->shown(), QStringList{"Connection Failed\n\ndatabase or disk is full"});
    QCOMPARE(label().text(), QStringLiteral("test.sqlite"));
    QCOMPARE(app().QuorvaneDB().file(), good.path());
    QVERIFY(app().QuorvaneDB().isOpen());
    // No half-made inventory is left behind, and the file that was there is untouched.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Inventory.sqlite"});
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents"));
}

void TestControlPanel::aFileNamedLikeTheLabelCountsAsNone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CHOOSE A DATABASE"));
    {
        Database db;
        db.setFile(path);
        QVERIFY(db.createOrOpen());
    }
    DialogScript dialogs;
    dialogs->chooseNextOpenFile(path);
    click(winControlPanel(), "bvlDBchooser");
    QVERIFY(dialogs->shown().isEmpty());
    click(winControlPanel(), "bevLocationFunction");
    QCOMPARE(dialogs->shown(), QStringList{"Choose a database to connect to first."});
}

void TestControlPanel::quitEndsTheRun()
{
    ui::winControlPanel& panel = winControlPanel();
    QTimer::singleShot(0, &panel, [&panel] { click(panel, "bvlQuit"); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(2); }); // a run that would not end
    QCOMPARE(QCoreApplication::exec(), 0);
}

void TestControlPanel::startingWithAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: the file connects
    QTest::newRow("an inventory") << "inventory"
                                  << "";
    QTest::newRow("a missing file") << "missing"
                                    << "The file %1 does not exist.";
    QTest::newRow("a damaged file") << "damaged"
                                    << "file is not a database";
}

void TestControlPanel::startingWithAFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TempDatabase inventory;
    inventory.addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    QString path = inventory.path();
    if (kind == QLatin1String("missing")) {
        path = inventory.folder() + QStringLiteral("/gone.sqlite");
    } else if (kind == QLatin1String("damaged")) {
        path = inventory.folder() + QStringLiteral("/damaged.sqlite");
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("Machine,Model\nlab-1,ThinkPad\n").repeated(200));
    }

    // As "quorvane FILE" starts: the Welcome window, then the Control Panel with the file connected.
    DialogScript dialogs;
    app().startUp(path);
    app().setQuitOnLastWindowClosed(false);
    QTRY_VERIFY_WITH_TIMEOUT(liveWindow<ui::winControlPanel>(), 5000);
    QVERIFY(dialogs->fileDialogs().isEmpty());
    if (reason.isEmpty()) {
        QTRY_COMPARE(label().text(), QStringLiteral("test.sqlite"));
        // As if picked in the chooser: nothing is said, and the windows work on the file.
        QCOMPARE(dialogs->shown(), QStringList{});
        QCOMPARE(app().QuorvaneDB().file(), path);
        click(winControlPanel(), "bevLocationFunction");
        QCOMPARE(firstCells(control<ListBox>(*liveWindow<ui::winLocationFunction>(), "lbLocationList")),
                 QStringList{"Lab"});
    } else {
        QTRY_COMPARE(dialogs->shown(), QStringList{QStringLiteral("Connection Failed\n\n") + reason.arg(path)});
        QCOMPARE(label().text(), QStringLiteral("CHOOSE A DATABASE"));
        QVERIFY(app().QuorvaneDB().file() != path);
        // A missing file is not made by trying to open it.
        QCOMPARE(QFileInfo::exists(path), kind != QLatin1String("missing"));
    }
    // The file is connected once, not again when the panel is made afresh.
    closeAllWindows();
    dialogs->clearShown();
    winControlPanel();
    QTest::qWait(50);
    QCOMPARE(dialogs->shown(), QStringList{});
    QCOMPARE(label().text(), QStringLiteral("CHOOSE A DATABASE"));
}

namespace {

// The dialog seam of a test that notes, whenever a progress report comes up, whether the Control
// Panel was on the screen by then and the Welcome window gone.
class WatchingDialogs : public ScriptedDialogs
{
public:
    struct Seen
    {
        QString label;
        bool panelExposed = false;
        bool welcomeGone = false;
    };
    QList<Seen> seen;

    std::unique_ptr<ProgressReport> showProgress(const QString& label) override
    {
        ui::winControlPanel* panel = liveWindow<ui::winControlPanel>();
        const bool exposed = panel && panel->isVisible() && panel->windowHandle() && panel->windowHandle()->isExposed();
        seen.append({label, exposed, !liveWindow<ui::winSplash>()});
        return ScriptedDialogs::showProgress(label);
    }
};

} // namespace

// "quorvane FILE" with the day's backup due: the Control Panel is on the screen before the backup (and
// the check of the file before it) keeps the application busy, every time. Started again and again,
// as a user does each morning.
void TestControlPanel::startingWithABackupDueShowsThePanelFirst()
{
    TempDatabase inventory;
    inventory.addRow(QStringLiteral("MachineLocations"), {{"Location", "Lab"}});
    const QString backups = app().backupsFolder();
    auto* dialogs = new WatchingDialogs;
    std::unique_ptr<Dialogs> previous = Dialogs::install(std::unique_ptr<Dialogs>(dialogs));
    app().setQuitOnLastWindowClosed(false);
    for (int start = 1; start <= 10; ++start) {
        QDir(backups).removeRecursively();
        dialogs->seen.clear();
        app().startUp(inventory.path());
        // The Welcome window hands over at once, as it would after its 1.5 seconds.
        winSplash().timer1().start(start % 2 == 0 ? 0 : 10);
        QTRY_COMPARE_WITH_TIMEOUT(Backups::list(inventory.path(), backups).size(), 1, 5000);
        QCOMPARE(dialogs->seen.size(), 1);
        QCOMPARE(dialogs->seen.constFirst().label, QStringLiteral("Backing up test.sqlite..."));
        QVERIFY2(dialogs->seen.constFirst().panelExposed, qPrintable(QStringLiteral("start %1").arg(start)));
        QVERIFY(dialogs->seen.constFirst().welcomeGone);
        QCOMPARE(label().text(), QStringLiteral("test.sqlite"));
        QCOMPARE(dialogs->shown(), QStringList{});
        QCOMPARE(Backups::list(inventory.path(), backups).constFirst().reason, Backups::Reason::Daily);
        closeAllWindows();
    }
    Dialogs::install(std::move(previous));
}

void TestControlPanel::openRecentListsTheLastEightNewestFirst()
{
    QFile::remove(app().settingsFile());
    QCOMPARE(recentPaths(), QStringList{});
    QTemporaryDir dir;
    QStringList files;
    for (int i = 1; i <= 9; ++i) {
        const QString path = dir.filePath(QStringLiteral("inventory%1.sqlite").arg(i));
        QVERIFY(app().createNewDatabaseFile(path));
        files.append(path);
        pickInChooser(path);
    }
    // The first is opened again: it comes first, once.
    pickInChooser(files.at(1));
    const QStringList expected{files.at(1), files.at(8), files.at(7), files.at(6),
                               files.at(5), files.at(4), files.at(3), files.at(2)};
    QCOMPARE(recentPaths(), expected);
    // The list outlives the window and the run: a new panel reads it from the settings file.
    closeAllWindows();
    QCOMPARE(recentPaths(), expected);
    QVERIFY(QFileInfo(app().settingsFile()).isFile());
    // Nothing is opened that the user did not pick.
    QCOMPARE(label().text(), QStringLiteral("CHOOSE A DATABASE"));
    // A file made through the chooser's save dialog is listed too.
    const QString created = dir.filePath(QStringLiteral("new.sqlite"));
    DialogScript dialogs;
    dialogs->chooseNextOpenFile(QString());
    dialogs->chooseNextSaveFile(created);
    click(winControlPanel(), "bvlDBchooser");
    QCOMPARE(recentPaths().constFirst(), created);
}

void TestControlPanel::openRecentOpensThePickedInventory()
{
    TempDatabase first;
    first.addRow(QStringLiteral("MachineLocations"), {{"Location", "First"}});
    TempDatabase second;
    pickInChooser(first.path());
    pickInChooser(second.path());
    QCOMPARE(app().QuorvaneDB().file(), second.path());

    DialogScript dialogs;
    const QList<QAction*> items = recentItems();
    QCOMPARE(items.at(1)->data().toString(), first.path());
    QVERIFY(items.at(1)->isEnabled());
    items.at(1)->trigger();
    QVERIFY(dialogs->fileDialogs().isEmpty());
    QCOMPARE(dialogs->shown(), QStringList{});
    QCOMPARE(app().QuorvaneDB().file(), first.path());
    QCOMPARE(label().toolTip(), first.path());
    QCOMPARE(recentPaths().mid(0, 2), (QStringList{first.path(), second.path()}));
    click(winControlPanel(), "bevLocationFunction");
    QCOMPARE(firstCells(control<ListBox>(*liveWindow<ui::winLocationFunction>(), "lbLocationList")),
             QStringList{"First"});
}

void TestControlPanel::openRecentGreysAMissingFileAndRemovesIt()
{
    QFile::remove(app().settingsFile());
    TempDatabase kept;
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone.sqlite"));
    QVERIFY(app().createNewDatabaseFile(gone));
    pickInChooser(gone);
    pickInChooser(kept.path());
    QVERIFY(QFile::remove(gone));

    QList<QAction*> items = recentItems();
    QCOMPARE(items.size(), 2);
    QVERIFY(items.at(0)->isEnabled());
    QVERIFY(!items.at(1)->isEnabled());
    QCOMPARE(items.at(1)->data().toString(), gone);
    QAction* removeMissing = recentAction(QStringLiteral("FileRemoveMissing"));
    QVERIFY(removeMissing->isEnabled());
    removeMissing->trigger();
    QCOMPARE(recentPaths(), QStringList{kept.path()});
    QVERIFY(!QFileInfo::exists(gone));
    QVERIFY(!recentAction(QStringLiteral("FileRemoveMissing"))->isEnabled());
    closeAllWindows();
    QCOMPARE(recentPaths(), QStringList{kept.path()});
}

void TestControlPanel::newInventoryMakesAndOpensAFile()
{
    TempDatabase before;
    before.useInApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Stock.sqlite"));
    ui::winControlPanel& panel = winControlPanel();
    auto* file = control<QMenuBar>(panel, "MenuBar1").findChild<QMenu*>(QStringLiteral("FileMenu"));
    QVERIFY(file);
    QAction* item = file->actions().value(0);
    QVERIFY(item);
    QCOMPARE(item->objectName(), QStringLiteral("FileNewInventory"));
    QCOMPARE(item->text(), QStringLiteral("N&ew Inventory..."));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));

    // Ctrl+N on the panel, as the user presses it.
    DialogScript dialogs;
    dialogs->chooseNextSaveFile(path);
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QTest::keyClick(&panel, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(dialogs->fileDialogs().size(), 1);
    const auto& save = dialogs->fileDialogs().constFirst();
    QCOMPARE(save.kind, QStringLiteral("save"));
    QCOMPARE(save.title, QStringLiteral("Save New Database"));
    QCOMPARE(save.prompt, QStringLiteral("Save the new database file"));
    QCOMPARE(save.suggestedName, QStringLiteral("Inventory.sqlite"));
    QCOMPARE(save.folder, dataFiles());
    QCOMPARE(dialogs->shown(), QStringList{"Connection Success"});
    QCOMPARE(label().text(), QStringLiteral("Stock.sqlite"));
    QCOMPARE(app().QuorvaneDB().file(), path);
    QCOMPARE(recentPaths().value(0), path);
    Database made;
    made.setFile(path);
    QVERIFY(made.createOrOpen());
    auto tables = made.select(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name "
                                             "<> 'sqlite_sequence' ORDER BY rowid"));
    QStringList statements;
    for (; tables && !tables->eof(); tables->moveNext())
        statements.append(tables->fieldAt(1));
    QCOMPARE(statements, Schema::tableStatements());

    // Cancelled, it changes nothing.
    dialogs->clearShown();
    dialogs->chooseNextSaveFile({});
    item->trigger();
    QCOMPARE(dialogs->fileDialogs().size(), 2);
    QVERIFY(dialogs->shown().isEmpty());
    QCOMPARE(app().QuorvaneDB().file(), path);
}

// The title is not cut short by the window system: the window leaves room for it in the title
// bar's font, beside the window's buttons.
void TestControlPanel::theTitleFitsTheTitleBar()
{
    ui::winControlPanel& panel = winControlPanel();
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int title = QFontMetrics(font).horizontalAdvance(QStringLiteral("Control Panel"));
    const int button = panel.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QVERIFY2(panel.width() >= title + 2 * 3 * button,
             qPrintable(QStringLiteral("%1 for a title of %2").arg(panel.width()).arg(title)));
}

void TestControlPanel::aServerLocationBreaksBetweenWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("cut");
    QTest::newRow("words") << "spare parts and printers inventory on this computer"
                           << "postgresql:///spare%20parts%20and%20printers%20inventory?host=/run/postgresql" << false;
    QTest::newRow("a word wider than the label")
        << "inventory on printers-and-spare-parts.branch-office.example.org"
        << "postgresql://printers-and-spare-parts.branch-office.example.org/inventory" << true;
    QTest::newRow("password left out")
        << "inventory_of_the_branch_office_printers on db.example.org"
        << "postgresql://anna:Secr3t@db.example.org/inventory_of_the_branch_office_printers" << true;
}

// A server's title breaks between its words, never inside one; a word too wide for the label is
// cut short, and the tool tip and a screen reader have the whole text.
void TestControlPanel::aServerLocationBreaksBetweenWords()
{
    QFETCH(QString, text);
    QFETCH(QString, location);
    QFETCH(bool, cut);
    ui::winControlPanel& panel = winControlPanel();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto* shown = dynamic_cast<ui::LocationLabel*>(&label());
    QVERIFY(shown);
    shown->showLocation(text, location);
    const QStringList lines = shown->shownLines();
    QVERIFY2(lines.size() > 1, qPrintable(lines.join(u'|')));
    const QStringList words = text.split(u' ');
    QStringList shownWords;
    for (const QString& line : lines)
        shownWords += line.split(u' ');
    QVERIFY2(shownWords.size() == words.size(), qPrintable(lines.join(u'|')));
    bool elided = false;
    for (qsizetype at = 0; at < words.size(); ++at) {
        const QString& word = shownWords.at(at);
        if (word == words.at(at))
            continue;
        // Cut short: its start, then "…".
        QVERIFY2(word.endsWith(QChar(0x2026)) && words.at(at).startsWith(word.chopped(1)), qPrintable(word));
        QVERIFY(shown->fontMetrics().horizontalAdvance(words.at(at)) > shown->contentsRect().width());
        elided = true;
    }
    QCOMPARE(elided, cut);
    QCOMPARE(shown->text(), text);
    const QString url = Location::withoutPassword(location);
    QCOMPARE(shown->toolTip(), cut ? text + u'\n' + url : url);
    QVERIFY(!shown->toolTip().contains(QStringLiteral("Secr3t")));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), text);

    // A file name has no words: it breaks wherever it must, and nothing is cut.
    const QString path = QStringLiteral("/srv/data/printers_and_spare_parts_of_the_branch_office.sqlite");
    shown->showLocation(QFileInfo(path).fileName(), path);
    QVERIFY(shown->shownLines().size() > 1);
    QCOMPARE(shown->shownLines().join(QString()), QFileInfo(path).fileName());
    QCOMPARE(shown->toolTip(), path);
}

QUORVANE_TEST_MAIN(TestControlPanel)
#include "tst_controlpanel.moc"
