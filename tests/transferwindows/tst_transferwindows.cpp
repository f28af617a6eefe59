// Export and import through the windows: File > Export... and File > Import... on the Control Panel,
// the import preview before anything is written, progress with Cancel, and "Export Shown Rows..." on
// the lists, with every dialog answered through the dialog seam.
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "inventory/Backups.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winExport/winExport.h"
#include "ui/winImport/winImport.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QAction* fileMenuItem(const char* name)
{
    auto& bar = control<QMenuBar>(winControlPanel(), "MenuBar1");
    auto* file = bar.findChild<QMenu*>(QStringLiteral("FileMenu"));
    for (QAction* action : file ? file->actions() : QList<QAction*>{})
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

void pickTable(QWidget& window, const QString& caption)
{
    auto& tables = control<QComboBox>(window, "cboTable");
    const int index = tables.findText(caption);
    if (index < 0)
        qFatal("no table %s", qPrintable(caption));
    tables.setCurrentIndex(index);
}

} // namespace

class TestTransferWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fileMenuOffersExportAndImport();
    void exportWritesTheChosenTableWithAByteOrderMark();
    void exportWithPasswordsWarnsFirst();
    void exportOnAFullDiskSaysWhyAndKeepsTheOldFile();
    void importShowsThePreviewAndWritesOnlyWhenConfirmed();
    void rejectedRowsAreShownAndCannotBeImported();
    void largeFilesShowProgressAndCanBeCancelled();
    void exportShownRowsWritesWhatTheListShows();
    void everyWindowsListOffersExportShownRows();
    void fileDialogsStartInTheFolderLastUsed();

private:
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    QString preview() { return control<QPlainTextEdit>(winImport(), "txtPreview").toPlainText(); }
    QString path(const char* name) const { return m_folder.filePath(QLatin1String(name)); }
    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
    QTemporaryDir m_folder;
};

void TestTransferWindows::init()
{
    m_file = std::make_unique<TempDatabase>();
    addMachine(*m_file, {{"MachineName", "ws-01"}, {"SerialNumber", "SN1"}, {"Model", "Old"}});
    addPerson(*m_file, {{"FirstName", QStringLiteral("Zoë")}, {"UserName", "zoe"}, {"Password", "fake-user-pw"}});
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestTransferWindows::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

void TestTransferWindows::fileMenuOffersExportAndImport()
{
    QAction* exportItem = fileMenuItem("FileExport");
    QAction* importItem = fileMenuItem("FileImport");
    QVERIFY(exportItem && importItem);
    QCOMPARE(exportItem->text(), QStringLiteral("Export..."));
    QCOMPARE(importItem->text(), QStringLiteral("Import..."));
    exportItem->trigger();
    QVERIFY(winExport().isVisible());
    importItem->trigger();
    QVERIFY(winImport().isVisible());
    QCOMPARE(preview(), QStringLiteral("Add the CSV files to import, one for each table."));
    QVERIFY(!control<QPushButton>(winImport(), "pshImport").isEnabled());
}

void TestTransferWindows::exportWritesTheChosenTableWithAByteOrderMark()
{
    fileMenuItem("FileExport")->trigger();
    ui::winExport& win = winExport();
    pickTable(win, QStringLiteral("People"));
    dialogs().chooseNextSaveFile(path("people.csv"));
    click(win, "pshExport");
    QCOMPARE(dialogs().fileDialogs().size(), 1);
    QCOMPARE(dialogs().fileDialogs().constFirst().suggestedName, QStringLiteral("people.csv"));
    QCOMPARE(dialogs().shown(), QStringList{QStringLiteral("1 rows were exported to:\n\n%1").arg(path("people.csv"))});
    QCOMPARE(contents(path("people.csv")),
             QByteArray("\xEF\xBB\xBF") +
                 QStringLiteral("ID_People,FirstName,LastName,UserName,ShortName,Password,AdminPrivs,Notes\r\n"
                                "1,Zoë,,zoe,,,,\r\n")
                     .toUtf8());
    QVERIFY(dialogs().messageDialogs().isEmpty());
}

void TestTransferWindows::exportWithPasswordsWarnsFirst()
{
    ui::winExport& win = winExport();
    pickTable(win, QStringLiteral("People"));
    control<QCheckBox>(win, "chkWithPasswords").setChecked(true);
    dialogs().answerNextWith(QStringLiteral("Cancel"));
    click(win, "pshExport");
    QCOMPARE(dialogs().messageDialogs().size(), 1);
    QCOMPARE(dialogs().messageDialogs().constFirst().message,
             QStringLiteral("The file will hold the passwords in the clear."));
    QVERIFY(dialogs().fileDialogs().isEmpty());

    dialogs().answerNextWith(QStringLiteral("Export"));
    dialogs().chooseNextSaveFile(path("secret.csv"));
    click(win, "pshExport");
    QVERIFY(contents(path("secret.csv")).contains("fake-user-pw"));
    struct stat info
    {};
    QCOMPARE(::stat(QFile::encodeName(path("secret.csv")).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);
}

void TestTransferWindows::exportOnAFullDiskSaysWhyAndKeepsTheOldFile()
{
    SmallDisk disk(64);
    if (!disk.ok())
        QSKIP("a small file system cannot be mounted here (it takes the root user)");
    const QByteArray old(63 * 1024, 'o'); // the disk is full with it
    QVERIFY(disk.put(QStringLiteral("people.csv"), old));
    const QString target = QDir(disk.path()).filePath(QStringLiteral("people.csv"));
    ui::winExport& win = winExport();
    pickTable(win, QStringLiteral("People"));
    dialogs().chooseNextSaveFile(target);
    click(win, "pshExport");
    QCOMPARE(dialogs().shown(),
             QStringList{QStringLiteral("The file could not be written.\n\nNo space left on device")});
    QVERIFY(contents(target) == old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{"people.csv"});
}

void TestTransferWindows::importShowsThePreviewAndWritesOnlyWhenConfirmed()
{
    write(path("machines.csv"),
          "Machine Name;Serial Number;Model;Colour\r\nws-01;SN1;New;red\r\nws-02;SN2;M2;blue\r\n");
    write(path("users.csv"), "MachineName,UserName\nws-02,zoe\n");
    fileMenuItem("FileImport")->trigger();
    ui::winImport& win = winImport();
    // The users name a machine that only the other file adds; the preview plans both together.
    pickTable(win, QStringLiteral("Machine Users"));
    dialogs().chooseNextOpenFile(path("users.csv"));
    click(win, "pshAddFile");
    pickTable(win, QStringLiteral("Machines"));
    dialogs().chooseNextOpenFile(path("machines.csv"));
    click(win, "pshAddFile");
    control<QComboBox>(win, "cboExisting").setCurrentIndex(1);
    QCOMPARE(control<QComboBox>(win, "cboExisting").currentText(), QStringLiteral("Update existing"));
    QCOMPARE(preview(), QStringLiteral("%1 into machines: 1 new, 1 updated, 0 skipped, 0 rejected\n"
                                       "Columns:\n"
                                       "  \"Machine Name\" -> MachineName\n"
                                       "  \"Serial Number\" -> SerialNumber\n"
                                       "  \"Model\" -> Model\n"
                                       "  \"Colour\" is ignored\n"
                                       "First rows:\n"
                                       "  Machine Name | Serial Number | Model | Colour\n"
                                       "  ws-01 | SN1 | New | red\n"
                                       "  ws-02 | SN2 | M2 | blue\n"
                                       "\n"
                                       "%2 into machine-users: 1 new, 0 updated, 0 skipped, 0 rejected\n"
                                       "Columns:\n"
                                       "  \"MachineName\" -> MachineName\n"
                                       "  \"UserName\" -> UserName\n"
                                       "First rows:\n"
                                       "  MachineName | UserName\n"
                                       "  ws-02 | zoe\n"
                                       "\n"
                                       "Nothing has been written yet: press Import to import these rows.")
                            .arg(path("machines.csv"), path("users.csv")));
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 1);
    QCOMPARE(m_file->value(QStringLiteral("SELECT Model FROM Machines")), QStringLiteral("Old"));
    QVERIFY(dialogs().progressShown().contains(QStringLiteral("Reading the files...")));

    auto& import = control<QPushButton>(win, "pshImport");
    QVERIFY(import.isEnabled());
    click(win, "pshImport");
    const QList<Backups::Backup> backups = Backups::list(m_file->path(), app().backupsFolder());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(dialogs().shown(), QStringList{QStringLiteral("The import is complete.\n\n"
                                                           "machines: 1 new, 1 updated, 0 skipped, 0 rejected\n"
                                                           "machine-users: 1 new, 0 updated, 0 skipped, 0 rejected\n\n"
                                                           "The inventory was backed up first as:\n%1")
                                                .arg(backups.constFirst().path)});
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName || '|' || Model FROM Machines ORDER BY ID_Machine")),
             (QStringList{"ws-01|New", "ws-02|M2"}));
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 1);
    QCOMPARE(control<ListBox>(win, "lbFiles").rowCount(), 0);
    QVERIFY(!import.isEnabled());
}

void TestTransferWindows::rejectedRowsAreShownAndCannotBeImported()
{
    write(path("people.csv"), "UserName,AdminPrivs\nann,True\nbob,perhaps\n");
    ui::winImport& win = winImport();
    pickTable(win, QStringLiteral("People"));
    dialogs().chooseNextOpenFile(path("people.csv"));
    click(win, "pshAddFile");
    const QString text = preview();
    QVERIFY2(text.contains(QLatin1String("into people: 1 new, 0 updated, 0 skipped, 1 rejected\n")), qPrintable(text));
    QVERIFY(
        text.contains(QLatin1String("Rejected rows:\n  Line 3: AdminPrivs must be True or False, not \"perhaps\"")));
    QVERIFY(text.endsWith(
        QLatin1String("Nothing can be imported while rows are rejected: correct the files and add them again.")));
    QVERIFY(!control<QPushButton>(win, "pshImport").isEnabled());

    // Removing the file leaves nothing to import.
    clickRow(control<ListBox>(win, "lbFiles"), 0);
    click(win, "pshRemoveFile");
    QCOMPARE(preview(), QStringLiteral("Add the CSV files to import, one for each table."));
    QCOMPARE(m_file->count(QStringLiteral("People")), 1);
}

void TestTransferWindows::largeFilesShowProgressAndCanBeCancelled()
{
    QByteArray csv = "MachineName\n";
    for (int i = 0; i < 5000; ++i)
        csv += "host-" + QByteArray::number(i) + "\n";
    write(path("many.csv"), csv);
    ui::winImport& win = winImport();
    dialogs().stopProgressAfter(2);
    dialogs().chooseNextOpenFile(path("many.csv"));
    click(win, "pshAddFile");
    QCOMPARE(preview(), QStringLiteral("The import was cancelled."));
    QVERIFY(!control<QPushButton>(win, "pshImport").isEnabled());

    // Previewed in full, then cancelled while importing: nothing is written, not even a backup.
    control<QComboBox>(win, "cboExisting").setCurrentIndex(2);
    QVERIFY(preview().startsWith(path("many.csv") + QStringLiteral(" into machines: 5000 new")));
    dialogs().stopProgressAfter(1);
    click(win, "pshImport");
    QCOMPARE(dialogs().shown(), QStringList{"The import was cancelled. Nothing was imported."});
    QCOMPARE(dialogs().progressShown().count(QStringLiteral("Importing...")), 1);
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 1);
    QVERIFY(Backups::list(m_file->path(), app().backupsFolder()).isEmpty());
}

void TestTransferWindows::exportShownRowsWritesWhatTheListShows()
{
    addMachine(*m_file, {{"MachineName", "ws-03, \"attic\""}, {"Model", "Zed"}});
    addMachine(*m_file, {{"MachineName", "printer"}, {"Model", "Laser"}});
    addMachine(*m_file, {{"MachineName", "ws-02"}, {"Model", "Alpha"}});
    ui::winMachines& win = winMachines();
    ListBox& list = control<ListBox>(win, "lbMachineList");
    typeInto(win, "edfMachineFilter", QStringLiteral("ws"));
    list.setSortColumn(2, Qt::DescendingOrder);
    list.sort();
    QAction* item = list.findChild<QAction*>(QStringLiteral("ExportShownRows"));
    QVERIFY(item && list.actions().contains(item));
    QCOMPARE(item->text(), QStringLiteral("Export Shown Rows..."));
    QCOMPARE(list.contextMenuPolicy(), Qt::ActionsContextMenu);
    dialogs().chooseNextSaveFile(path("shown.csv"));
    item->trigger();
    QCOMPARE(dialogs().fileDialogs().constFirst().suggestedName, QStringLiteral("Machines.csv"));
    QCOMPARE(contents(path("shown.csv")), QByteArray("\xEF\xBB\xBF"
                                                     "ID,Machine Name,Model,OS/Version,RAM,HD,Processor\r\n"
                                                     "2,\"ws-03, \"\"attic\"\"\",Zed,,,,\r\n"
                                                     "1,ws-01,Old,,,,\r\n"
                                                     "4,ws-02,Alpha,,,,\r\n"));
    QVERIFY(dialogs().shown().isEmpty());
}

void TestTransferWindows::everyWindowsListOffersExportShownRows()
{
    const std::pair<QWidget*, const char*> lists[] = {
        {&winMachines(), "lbMachineList"},          {&winPeople(), "lbxPeopleList"},
        {&winSoftware(), "lbSoftwareList"},         {&winLocationFunction(), "lbLocationList"},
        {&winLocationFunction(), "lbFunctionList"},
    };
    for (const auto& [window, name] : lists) {
        ListBox& list = control<ListBox>(*window, name);
        QAction* item = list.findChild<QAction*>(QStringLiteral("ExportShownRows"));
        QVERIFY2(item && list.actions().contains(item), name);
        QCOMPARE(list.contextMenuPolicy(), Qt::ActionsContextMenu);
    }
    // Cancelling the save dialog writes nothing.
    ListBox& people = control<ListBox>(winPeople(), "lbxPeopleList");
    people.findChild<QAction*>(QStringLiteral("ExportShownRows"))->trigger();
    QCOMPARE(dialogs().fileDialogs().size(), 1);
    QVERIFY(dialogs().shown().isEmpty());
}

void TestTransferWindows::fileDialogsStartInTheFolderLastUsed()
{
    QFile::remove(app().settingsFile()); // a first run: no folder remembered yet
    QTemporaryDir exports, imports;
    const QString dataFiles = app().dataFilesFolder();
    const auto lastFolder = [this] { return dialogs().fileDialogs().constLast().folder; };

    // The first export starts in DataFiles; the folder it went to is where the next dialogs start.
    fileMenuItem("FileExport")->trigger();
    pickTable(winExport(), QStringLiteral("People"));
    dialogs().chooseNextSaveFile(QDir(exports.path()).filePath(QStringLiteral("people.csv")));
    click(winExport(), "pshExport");
    QCOMPARE(lastFolder(), dataFiles);
    ListBox& machines = control<ListBox>(winMachines(), "lbMachineList");
    machines.findChild<QAction*>(QStringLiteral("ExportShownRows"))->trigger(); // cancelled
    QCOMPARE(lastFolder(), exports.path());
    fileMenuItem("FileImport")->trigger();
    write(QDir(imports.path()).filePath(QStringLiteral("machines.csv")), "MachineName\nws-09\n");
    dialogs().chooseNextOpenFile(QDir(imports.path()).filePath(QStringLiteral("machines.csv")));
    click(winImport(), "pshAddFile");
    QCOMPARE(lastFolder(), exports.path());

    // A file opened counts as much as one saved; a cancelled dialog leaves the folder as it was.
    click(winImport(), "pshAddFile"); // cancelled
    QCOMPARE(lastFolder(), imports.path());
    click(winExport(), "pshExport"); // cancelled
    QCOMPARE(lastFolder(), imports.path());

    // A folder that has gone since is no place to start: DataFiles again.
    QVERIFY(imports.remove());
    machines.findChild<QAction*>(QStringLiteral("ExportShownRows"))->trigger();
    QCOMPARE(lastFolder(), dataFiles);
    QCOMPARE(dialogs().fileDialogs().size(), 6);
}

QUORVANE_TEST_MAIN(TestTransferWindows)
#include "tst_transferwindows.moc"
