#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "app/Windows.h"
#include "toolkit/ListBox.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winLocationFunction/winLocationFunction.h"

#include <QDir>
#include <QLabel>
#include <QTimer>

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
    void pickingAFileNamesItAndConnects();
    void pickingAFileThatFailsToOpen();
    void cancellingBothDialogsChangesNothing();
    void creatingADatabase();
    void creatingOverAnExistingFileStartsEmpty();
    void creatingWhereThePathCannotBeWritten();
    void aFileNamedLikeTheLabelCountsAsNone();
    void quitEndsTheRun();

private:
    QString dataFiles() const { return app().dataFilesFolder(); }
    QLabel& label() { return control<QLabel>(winControlPanel(), "lblDBName"); }
    QTemporaryDir m_applicationFolder;
};

void TestControlPanel::init()
{
    app().setApplicationFolder(m_applicationFolder.path());
}

void TestControlPanel::opensInItsPlaceWithItsButtons()
{
    ui::winControlPanel& panel = winControlPanel();
    QCOMPARE(panel.windowTitle(), QStringLiteral("Control Panel"));
    QCOMPARE(panel.size(), QSize(180, 300));
    QCOMPARE(panel.pos(), QPoint(20, 50));
    QVERIFY(!(panel.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(panel.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(label().text(), QStringLiteral("CHOOSE A DATABASE"));
    QStringList captions;
    for (const char* name : {"bvlDBchooser", "bevMachines", "bevPeople", "bevSoftware", "bvlOpenAll",
                             "bevLocationFunction", "bvlQuit"}) {
        auto& button = control<QAbstractButton>(panel, name);
        QVERIFY(button.isEnabled() && button.isVisible());
        captions.append(button.text());
    }
    QCOMPARE(captions, (QStringList{"DB Chooser", "Machines", "People", "Software", "Open All", "Location/Function",
                                    "Quit"}));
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

void TestControlPanel::pickingAFileThatFailsToOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("folder.sqlite"));
    QVERIFY(QDir().mkdir(path)); // a folder, which SQLite cannot open
    DialogScript dialogs;
    dialogs->chooseNextOpenFile(path);
    click(winControlPanel(), "bvlDBchooser");
    QCOMPARE(dialogs->shown(), QStringList{"Connection Failed"});
    QCOMPARE(label().text(), QStringLiteral("folder.sqlite"));
    QVERIFY(!app().QuorvaneDB().isOpen());

    // The windows then open on a connection that is not open, and say what they could not read.
    dialogs->clearShown();
    click(winControlPanel(), "bevLocationFunction");
    QVERIFY(liveWindow<ui::winLocationFunction>());
    QCOMPARE(dialogs->shown(), (QStringList{"No location records returned", "No function records returned",
                                            "No location records returned", "No function records returned"}));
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
    QCOMPARE(save.suggestedName, QStringLiteral("DoNotRemoveExtension.sqlite"));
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

    struct stat info{};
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
    QCOMPARE(dialogs->shown(), QStringList{"Connection Failed"});
    QCOMPARE(label().text(), QStringLiteral("CHOOSE A DATABASE"));
    QVERIFY(!app().QuorvaneDB().isOpen());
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

QUORVANE_TEST_MAIN(TestControlPanel)
#include "tst_controlpanel.moc"
