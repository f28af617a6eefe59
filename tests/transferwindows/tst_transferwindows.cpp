// Export and import through the windows: File > Export... and File > Import... on the Control Panel,
// the import preview before anything is written, progress with Cancel, and "Export Shown Rows..." on
// the lists, with every dialog answered through the dialog seam.
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "inventory/Backups.h"
#include "scan/ScanFormat.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winExport/winExport.h"
#include "ui/winImport/winImport.h"
#include "ui/winImportScans/winImportScans.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QAction>
#include <QApplication>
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

// Reads the whole file in one go; a file that cannot be opened gives an empty array, so a missing
// output file fails the later comparison instead of throwing.
QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Truncates or creates the file; a failed open or a short write stops the whole run with qFatal,
// since every later preview would then rest on the wrong input.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Looks the item up by object name in the "FileMenu" of the Control Panel's "MenuBar1", so a
// changed caption still finds it; returns null when the menu or the item is absent, and callers
// that trigger it at once rely on it being there.
QAction* fileMenuItem(const char* name)
{
    auto& bar = control<QMenuBar>(winControlPanel(), "MenuBar1");
    auto* file = bar.findChild<QMenu*>(QStringLiteral("FileMenu"));
    // When the File menu is missing the loop runs over an empty list and falls through to the null
    // return.
    for (QAction* action : file ? file->actions() : QList<QAction*>{})
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

// Chooses the table by its visible caption in cboTable; an unknown caption ends the run with
// qFatal rather than leaving the previous table selected and testing the wrong one.
void pickTable(QWidget& window, const QString& caption)
{
    auto& tables = control<QComboBox>(window, "cboTable");
    const int index = tables.findText(caption);
    if (index < 0)
        qFatal("no table %s", qPrintable(caption));
    tables.setCurrentIndex(index);
}

} // namespace

// Each private slot is one test case; Qt Test calls init before and cleanup after every one, so
// each case starts from a fresh inventory and a fresh dialog script.
class TestTransferWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fileMenuOffersExportAndImport();
    void exportWritesTheChosenTableWithAByteOrderMark();
    void exportOfAnInventoryWithoutHistoryWritesTheHeadings();
    void exportWithPasswordsWarnsFirst();
    void exportOnAFullDiskSaysWhyAndKeepsTheOldFile();
    void importShowsThePreviewAndWritesOnlyWhenConfirmed();
    void rejectedRowsAreShownAndCannotBeImported();
    void largeFilesShowProgressAndCanBeCancelled();
    void eachHeadingsColumnCanBeChosen();
    void rejectedRowsCanBeSkippedAndSaved();
    void exportShownRowsWritesWhatTheListShows();
    void everyWindowsListOffersExportShownRows();
    void fileDialogsStartInTheFolderLastUsed();
    void importScansShowsThePreviewAndImportsWhenNoneIsRefused();

private:
    // m_dialogs holds a DialogScript, and dereferencing that yields the ScriptedDialogs which
    // record and answer every dialog; only valid between init and cleanup.
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    // Reads the Import window's preview text as it stands after the last change of files or
    // options.
    QString preview() { return control<QPlainTextEdit>(winImport(), "txtPreview").toPlainText(); }
    // Names a file in the temporary folder; the folder belongs to the test object, so files
    // written by one case are still there in the next.
    QString path(const char* name) const { return m_folder.filePath(QLatin1String(name)); }
    // The temporary inventory, recreated in init and dropped in cleanup.
    std::unique_ptr<TempDatabase> m_file;
    // Queued answers for file, message and progress dialogs, plus the record of what was shown.
    std::unique_ptr<DialogScript> m_dialogs;
    // Created with the test object and removed with it, so it outlives the individual cases.
    QTemporaryDir m_folder;
};

void TestTransferWindows::init()
{
    // A new database for each case, so counts such as one machine and one person hold at the start
    // of every test.
    m_file = std::make_unique<TempDatabase>();
    // ws-01 with Model "Old" is the row the import tests later update to "New" or leave untouched
    // when skipped.
    addMachine(*m_file, {{"MachineName", "ws-01"}, {"SerialNumber", "SN1"}, {"Model", "Old"}});
    // The non-ASCII first name checks that export writes UTF-8, and the password is what the
    // password export must contain.
    addPerson(*m_file, {{"FirstName", QStringLiteral("Zoë")}, {"UserName", "zoe"}, {"Password", "fake-user-pw"}});
    // Makes the windows opened afterwards work on this database.
    m_file->useInApp();
    // Created after the database so the dialogs answered later belong to this case alone.
    m_dialogs = std::make_unique<DialogScript>();
}

void TestTransferWindows::cleanup()
{
    // Windows are closed first, then the script, then the database: the reverse of the order init
    // sets them up.
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

void TestTransferWindows::fileMenuOffersExportAndImport()
{
    QAction* exportItem = fileMenuItem("FileExport");
    QAction* importItem = fileMenuItem("FileImport");
    // Checked before use, since fileMenuItem returns null when an item is missing.
    QVERIFY(exportItem && importItem);
    QCOMPARE(exportItem->text(), QStringLiteral("Export..."));
    QCOMPARE(importItem->text(), QStringLiteral("Import..."));
    exportItem->trigger();
    QVERIFY(winExport().isVisible());
    importItem->trigger();
    QVERIFY(winImport().isVisible());
    // With no files added the preview shows only the instruction and Import stays disabled.
    QCOMPARE(preview(), QStringLiteral("Add the CSV files to import, one for each table."));
    QVERIFY(!control<QPushButton>(winImport(), "pshImport").isEnabled());
}

void TestTransferWindows::exportWritesTheChosenTableWithAByteOrderMark()
{
    fileMenuItem("FileExport")->trigger();
    ui::winExport& win = winExport();
    pickTable(win, QStringLiteral("People"));
    // The answer is queued before the click because the save dialog opens during the click and
    // takes the next queued file.
    dialogs().chooseNextSaveFile(path("people.csv"));
    click(win, "pshExport");
    QCOMPARE(dialogs().fileDialogs().size(), 1);
    // The suggested name is the table caption in lower case with ".csv": People gives
    // "people.csv".
    QCOMPARE(dialogs().fileDialogs().constFirst().suggestedName, QStringLiteral("people.csv"));
    // "1 rows" because init added exactly one person.
    QCOMPARE(dialogs().shown(), QStringList{QStringLiteral("1 rows were exported to:\n\n%1").arg(path("people.csv"))});
    // Byte order mark first, then CRLF line ends; Password is empty because chkWithPasswords is
    // unchecked, and toUtf8 fixes the expected encoding of the name.
    QCOMPARE(contents(path("people.csv")),
             QByteArray("\xEF\xBB\xBF") +
                 QStringLiteral("ID_People,FirstName,LastName,UserName,ShortName,Password,AdminPrivs,Notes\r\n"
                                "1,Zoë,,zoe,,,,\r\n")
                     .toUtf8());
    // The count message appears in shown(), not among the message dialogs, so no warning or
    // question was raised.
    QVERIFY(dialogs().messageDialogs().isEmpty());
}

void TestTransferWindows::exportOfAnInventoryWithoutHistoryWritesTheHeadings()
{
    // No File menu trigger here: winExport() alone is enough to reach the window.
    ui::winExport& win = winExport();
    // A fresh inventory has no history rows, so only the heading line is expected.
    pickTable(win, QStringLiteral("History"));
    dialogs().chooseNextSaveFile(path("history.csv"));
    click(win, "pshExport");
    QCOMPARE(dialogs().fileDialogs().constFirst().suggestedName, QStringLiteral("history.csv"));
    // Zero rows still gives the count message and still writes the file.
    QCOMPARE(dialogs().shown(), QStringList{QStringLiteral("0 rows were exported to:\n\n%1").arg(path("history.csv"))});
    // Even an empty export starts with the byte order mark and ends the heading with CRLF.
    QCOMPARE(contents(path("history.csv")),
             QByteArray("\xEF\xBB\xBFID_History,ChangedAt,ChangedBy,ChangedFrom,TableName,RecordKey,RecordName,Action,"
                        "RelatedTable,RelatedKey,RelatedName,Batch,Reverts,Summary,Details\r\n"));
}

void TestTransferWindows::exportWithPasswordsWarnsFirst()
{
    ui::winExport& win = winExport();
    pickTable(win, QStringLiteral("People"));
    control<QCheckBox>(win, "chkWithPasswords").setChecked(true);
    // The warning comes before the save dialog; answering Cancel must stop there, so no file
    // dialog is recorded.
    dialogs().answerNextWith(QStringLiteral("Cancel"));
    click(win, "pshExport");
    QCOMPARE(dialogs().messageDialogs().size(), 1);
    QCOMPARE(dialogs().messageDialogs().constFirst().message,
             QStringLiteral("The file will hold the passwords in the clear."));
    QVERIFY(dialogs().fileDialogs().isEmpty());

    // A second round: accept the warning this time, then choose the file.
    dialogs().answerNextWith(QStringLiteral("Export"));
    dialogs().chooseNextSaveFile(path("secret.csv"));
    click(win, "pshExport");
    // With the tick set the password from init is written out in the clear.
    QVERIFY(contents(path("secret.csv")).contains("fake-user-pw"));
    struct stat info
    {};
    QCOMPARE(::stat(QFile::encodeName(path("secret.csv")).constData(), &info), 0);
    // Masking with 0777 drops the file-type bits; 0600 means read and write for the owner and
    // nothing for group or others.
    QCOMPARE(int(info.st_mode & 0777), 0600);
}

void TestTransferWindows::exportOnAFullDiskSaysWhyAndKeepsTheOldFile()
{
    // Mounting a file system needs root, so the case is skipped elsewhere rather than failed.
    SmallDisk disk(64);
    if (!disk.ok())
        QSKIP("a small file system cannot be mounted here (it takes the root user)");
    const QByteArray old(63 * 1024, 'o'); // the disk is full with it
    // The existing file must be in place before the export so that it can be checked afterwards.
    QVERIFY(disk.put(QStringLiteral("people.csv"), old));
    const QString target = QDir(disk.path()).filePath(QStringLiteral("people.csv"));
    ui::winExport& win = winExport();
    pickTable(win, QStringLiteral("People"));
    dialogs().chooseNextSaveFile(target);
    click(win, "pshExport");
    // The message carries the system's own error text after the fixed first line.
    QCOMPARE(dialogs().shown(),
             QStringList{QStringLiteral("The file could not be written.\n\nNo space left on device")});
    // The old contents survive byte for byte, so the export did not truncate the target before it
    // knew the new data fit.
    QVERIFY(contents(target) == old);
    // Only people.csv is left in the folder: no partial or temporary file beside it.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{"people.csv"});
}

void TestTransferWindows::importShowsThePreviewAndWritesOnlyWhenConfirmed()
{
    // Semicolons, CRLF and headings with spaces: "Machine Name" and "Serial Number" still map to
    // their columns, while "Colour" matches none and is ignored.
    write(path("machines.csv"),
          "Machine Name;Serial Number;Model;Colour\r\nws-01;SN1;New;red\r\nws-02;SN2;M2;blue\r\n");
    // Comma-separated with LF line ends, and it names ws-02, which only machines.csv adds.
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
    // Index 1 is "Update existing", as the next line checks; with it ws-01, already present,
    // counts as 1 updated and ws-02 as 1 new.
    control<QComboBox>(win, "cboExisting").setCurrentIndex(1);
    QCOMPARE(control<QComboBox>(win, "cboExisting").currentText(), QStringLiteral("Update existing"));
    // The preview lists machines before machine-users although the users file was added first, and
    // ends by saying nothing is written yet.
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
    // After the preview the database still has one machine with Model "Old": the preview wrote
    // nothing.
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 1);
    QCOMPARE(m_file->value(QStringLiteral("SELECT Model FROM Machines")), QStringLiteral("Old"));
    // Reading the files showed a progress dialog with this label.
    QVERIFY(dialogs().progressShown().contains(QStringLiteral("Reading the files...")));

    auto& import = control<QPushButton>(win, "pshImport");
    QVERIFY(import.isEnabled());
    click(win, "pshImport");
    // Exactly one backup was made, and the completion message names its path.
    const QList<Backups::Backup> backups = Backups::list(m_file->path(), app().backupsFolder());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(dialogs().shown(), QStringList{QStringLiteral("The import is complete.\n\n"
                                                           "machines: 1 new, 1 updated, 0 skipped, 0 rejected\n"
                                                           "machine-users: 1 new, 0 updated, 0 skipped, 0 rejected\n\n"
                                                           "The inventory was backed up first as:\n%1")
                                                .arg(backups.constFirst().path)});
    // ws-01's Model went from Old to New and ws-02 was added after it.
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName || '|' || Model FROM Machines ORDER BY ID_Machine")),
             (QStringList{"ws-01|New", "ws-02|M2"}));
    // One link row, joining ws-02 to zoe.
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 1);
    // After a finished import the file list is emptied and Import is disabled again.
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
    // A single rejected row is enough to keep Import disabled while the skip tick is clear.
    QVERIFY(!control<QPushButton>(win, "pshImport").isEnabled());

    // Removing the file leaves nothing to import.
    clickRow(control<ListBox>(win, "lbFiles"), 0);
    click(win, "pshRemoveFile");
    QCOMPARE(preview(), QStringLiteral("Add the CSV files to import, one for each table."));
    // Still only the person from init.
    QCOMPARE(m_file->count(QStringLiteral("People")), 1);
}

void TestTransferWindows::largeFilesShowProgressAndCanBeCancelled()
{
    // 5000 rows make the file long enough for reading to report progress.
    QByteArray csv = "MachineName\n";
    for (int i = 0; i < 5000; ++i)
        csv += "host-" + QByteArray::number(i) + "\n";
    write(path("many.csv"), csv);
    // No table is picked: the preview names machines, which is the window's default here.
    ui::winImport& win = winImport();
    // The scripted progress dialog is told to stop the reading part way, so the preview reports a
    // cancelled read.
    dialogs().stopProgressAfter(2);
    dialogs().chooseNextOpenFile(path("many.csv"));
    click(win, "pshAddFile");
    QCOMPARE(preview(), QStringLiteral("The import was cancelled."));
    QVERIFY(!control<QPushButton>(win, "pshImport").isEnabled());

    // Previewed in full, then cancelled while importing: nothing is written, not even a backup.
    control<QComboBox>(win, "cboExisting").setCurrentIndex(2);
    QVERIFY(preview().startsWith(path("many.csv") + QStringLiteral(" into machines: 5000 new")));
    // Queued before the click so the stop comes while importing.
    dialogs().stopProgressAfter(1);
    click(win, "pshImport");
    QCOMPARE(dialogs().shown(), QStringList{"The import was cancelled. Nothing was imported."});
    // Exactly one "Importing..." progress dialog appeared before the cancel.
    QCOMPARE(dialogs().progressShown().count(QStringLiteral("Importing...")), 1);
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 1);
    // No backup either: a cancelled import leaves the backups folder as it was.
    QVERIFY(Backups::list(m_file->path(), app().backupsFolder()).isEmpty());
}

void TestTransferWindows::eachHeadingsColumnCanBeChosen()
{
    // Only Model names a column: every row lacks a machine's name and serial number.
    write(path("machines.csv"), "Host;Serial;Model\r\nws-01;SN1;New\r\nws-02;;M2\r\n");
    ui::winImport& win = winImport();
    dialogs().chooseNextOpenFile(path("machines.csv"));
    click(win, "pshAddFile");
    QVERIFY2(preview().startsWith(path("machines.csv") +
                                  QStringLiteral(" into machines: 0 new, 0 updated, 0 skipped, 2 rejected\nColumns:\n"
                                                 "  \"Host\" is ignored\n  \"Serial\" is ignored\n"
                                                 "  \"Model\" -> Model\n")),
             qPrintable(preview()));
    auto& import = control<QPushButton>(win, "pshImport");
    // Two rejected rows and the skip tick clear keep Import disabled.
    QVERIFY(!import.isEnabled());

    // The combo names carry the file's index and the heading's index: 0_0 is the first heading of
    // the first file.
    auto& host = control<QComboBox>(win, "cboColumn0_0");
    auto& serial = control<QComboBox>(win, "cboColumn0_1");
    auto& model = control<QComboBox>(win, "cboColumn0_2");
    QCOMPARE(host.accessibleName(), QStringLiteral("Column for \"Host\" of machines.csv"));
    QCOMPARE(serial.accessibleName(), QStringLiteral("Column for \"Serial\" of machines.csv"));
    QCOMPARE(host.currentText(), QStringLiteral("Ignore"));
    QCOMPARE(model.currentText(), QStringLiteral("Model"));
    // The table's columns, all but the key the inventory gives.
    QCOMPARE(host.count(), 25);
    QCOMPARE(host.itemText(1), QStringLiteral("MachineName"));
    QVERIFY(host.findText(QStringLiteral("ID_Machine")) < 0);

    // The keyboard reaches the choices after the tick, and picks with the arrow keys.
    QVERIFY(QTest::qWaitForWindowActive(&win));
    auto& skip = control<QCheckBox>(win, "chkSkipRejected");
    skip.setFocus();
    // Tab from the skip tick goes straight to the first heading's combo.
    QTest::keyClick(&skip, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &host);
    pick(host, host.findText(QStringLiteral("MachineName")));
    QCOMPARE(host.currentText(), QStringLiteral("MachineName"));
    // With Host as MachineName ws-01 already exists and is skipped under the default option, and
    // ws-02 is new: 1 new, 1 skipped, no rejects.
    QVERIFY2(preview().startsWith(path("machines.csv") +
                                  QStringLiteral(" into machines: 1 new, 0 updated, 1 skipped, 0 rejected\nColumns:\n"
                                                 "  \"Host\" -> MachineName\n  \"Serial\" is ignored\n")),
             qPrintable(preview()));
    QVERIFY(import.isEnabled());

    // Two headings for one column are refused until one of them is chosen anew.
    QTest::keyClick(&host, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &serial);
    pick(serial, serial.findText(QStringLiteral("MachineName")));
    // A clash replaces the whole preview with one line naming both headings and the column.
    QCOMPARE(preview(), QStringLiteral("%1: the headings \"Host\" and \"Serial\" are both mapped to MachineName; map "
                                       "one of them to another column or to Ignore.")
                            .arg(path("machines.csv")));
    QVERIFY(!import.isEnabled());
    pick(serial, serial.findText(QStringLiteral("SerialNumber")));
    // Model is sent to Notes, so the Model column gets nothing from this file.
    pick(model, model.findText(QStringLiteral("Notes")));
    QVERIFY2(preview().startsWith(path("machines.csv") +
                                  QStringLiteral(" into machines: 1 new, 0 updated, 1 skipped, 0 rejected\nColumns:\n"
                                                 "  \"Host\" -> MachineName\n  \"Serial\" -> SerialNumber\n"
                                                 "  \"Model\" -> Notes\n")),
             qPrintable(preview()));
    QVERIFY(import.isEnabled());
    click(win, "pshImport");
    // ws-01 was skipped and keeps SN1 and Model "Old"; ws-02 arrives with no serial, no Model and
    // "M2" in Notes.
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName || '|' || ifnull(SerialNumber, '') || '|' || "
                                           "ifnull(Model, '') || '|' || ifnull(Notes, '') FROM Machines "
                                           "ORDER BY ID_Machine")),
             (QStringList{"ws-01|SN1|Old|", "ws-02|||M2"}));
}

void TestTransferWindows::rejectedRowsCanBeSkippedAndSaved()
{
    write(path("people.csv"), "UserName;AdminPrivs\r\nann;True\r\nbob;perhaps\r\n\"cy\";no\r\ndi\r\n");
    ui::winImport& win = winImport();
    pickTable(win, QStringLiteral("People"));
    dialogs().chooseNextOpenFile(path("people.csv"));
    click(win, "pshAddFile");
    auto& import = control<QPushButton>(win, "pshImport");
    auto& skip = control<QCheckBox>(win, "chkSkipRejected");
    QCOMPARE(skip.text(), QStringLiteral("&Skip rejected rows"));
    // The tick starts clear, so rejected rows block the import until it is ticked.
    QVERIFY(!skip.isChecked());
    QVERIFY(!import.isEnabled());
    QVERIFY(preview().endsWith(
        QLatin1String("Nothing can be imported while rows are rejected: correct the files and add them again.")));

    // Ticking it enables Import and changes the preview's closing line to say the rejected rows
    // will be skipped.
    skip.click();
    QVERIFY(import.isEnabled());
    QVERIFY2(preview().endsWith(QLatin1String("Rejected rows:\n"
                                              "  Line 3: AdminPrivs must be True or False, not \"perhaps\"\n"
                                              "  Line 5: line 5 has 1 fields, the heading has 2\n\n"
                                              "Nothing has been written yet: press Import to import the rows without "
                                              "fault. The rejected rows will be skipped.")),
             qPrintable(preview()));
    click(win, "pshImport");
    const QList<Backups::Backup> backups = Backups::list(m_file->path(), app().backupsFolder());
    // One backup, made before the rows were written.
    QCOMPARE(backups.size(), 1);
    // 2 new (ann and cy) and 2 rejected; each rejected row is listed with its file path and line.
    QCOMPARE(dialogs().shown(),
             QStringList{QStringLiteral("The import is complete.\n\n"
                                        "people: 2 new, 0 updated, 0 skipped, 2 rejected\n\n"
                                        "Rejected rows, skipped:\n"
                                        "%1, line 3: AdminPrivs must be True or False, not \"perhaps\"\n"
                                        "%1, line 5: line 5 has 1 fields, the heading has 2\n"
                                        "Save Rejected Rows saves them as files of their own, to correct and import "
                                        "again.\n\n"
                                        "The inventory was backed up first as:\n%2")
                             .arg(path("people.csv"), backups.constFirst().path)});
    // zoe from init has no AdminPrivs and gives "zoe|"; "no" was stored as False for cy.
    QCOMPARE(m_file->column(QStringLiteral("SELECT UserName || '|' || ifnull(AdminPrivs, '') FROM People "
                                           "ORDER BY ID_People")),
             (QStringList{"zoe|", "ann|True", "cy|False"}));

    // The rows left out, saved as the file has them, the heading first.
    auto& save = control<QPushButton>(win, "pshSaveRejected");
    QCOMPARE(save.text(), QStringLiteral("Sa&ve Rejected Rows..."));
    QVERIFY(save.isEnabled());
    // Clears the record so the next check sees only the save message.
    dialogs().clearShown();
    dialogs().chooseNextSaveFile(path("left out.csv"));
    click(win, "pshSaveRejected");
    // constLast because the file dialog record keeps every dialog of the case.
    const auto& asked = dialogs().fileDialogs().constLast();
    QCOMPARE(asked.kind, QStringLiteral("save"));
    QCOMPARE(asked.title, QStringLiteral("Save Rejected Rows"));
    // The suggested name is the table caption in lower case plus "-rejected.csv".
    QCOMPARE(asked.suggestedName, QStringLiteral("people-rejected.csv"));
    // The dialog starts in the folder the imported file came from.
    QCOMPARE(asked.folder, m_folder.path());
    // The rejected rows are written as the source had them: its heading, semicolons and CRLF, with
    // no byte order mark.
    QCOMPARE(contents(path("left out.csv")), QByteArray("UserName;AdminPrivs\r\nbob;perhaps\r\ndi\r\n"));
    QCOMPARE(dialogs().shown(),
             QStringList{QStringLiteral("2 rejected rows were saved to:\n\n%1").arg(path("left out.csv"))});

    // Corrected and added again, they import the rest.
    write(path("left out.csv"), "UserName;AdminPrivs\r\nbob;False\r\ndi;True\r\n");
    dialogs().chooseNextOpenFile(path("left out.csv"));
    click(win, "pshAddFile");
    // After the corrected file is added there are no rejected rows to save.
    QVERIFY(!save.isEnabled());
    click(win, "pshImport");
    // Five people: zoe, ann, cy, then bob and di.
    QCOMPARE(m_file->count(QStringLiteral("People")), 5);
}

void TestTransferWindows::exportShownRowsWritesWhatTheListShows()
{
    // A name with a comma and quotes checks the CSV quoting.
    addMachine(*m_file, {{"MachineName", "ws-03, \"attic\""}, {"Model", "Zed"}});
    addMachine(*m_file, {{"MachineName", "printer"}, {"Model", "Laser"}});
    addMachine(*m_file, {{"MachineName", "ws-02"}, {"Model", "Alpha"}});
    ui::winMachines& win = winMachines();
    ListBox& list = control<ListBox>(win, "lbMachineList");
    // The filter "ws" leaves the printer out of the list.
    typeInto(win, "edfMachineFilter", QStringLiteral("ws"));
    // Column 2 holds the Model, so descending order gives Zed, Old, Alpha.
    list.setSortColumn(2, Qt::DescendingOrder);
    list.sort();
    QAction* item = list.findChild<QAction*>(QStringLiteral("ExportShownRows"));
    // The action is attached to the list and appears through its context menu, as the next checks
    // show.
    QVERIFY(item && list.actions().contains(item));
    QCOMPARE(item->text(), QStringLiteral("Export Shown Rows..."));
    QCOMPARE(list.contextMenuPolicy(), Qt::ActionsContextMenu);
    dialogs().chooseNextSaveFile(path("shown.csv"));
    item->trigger();
    // Here the suggested name is the window's table name as written, "Machines.csv".
    QCOMPARE(dialogs().fileDialogs().constFirst().suggestedName, QStringLiteral("Machines.csv"));
    // Headings are the list's own captions; the quoted field is wrapped in quotes with its inner
    // quotes doubled, and the IDs follow insertion: ws-03 is 2, ws-02 is 4.
    QCOMPARE(contents(path("shown.csv")), QByteArray("\xEF\xBB\xBF"
                                                     "ID,Machine Name,Model,OS/Version,RAM,HD,Processor\r\n"
                                                     "2,\"ws-03, \"\"attic\"\"\",Zed,,,,\r\n"
                                                     "1,ws-01,Old,,,,\r\n"
                                                     "4,ws-02,Alpha,,,,\r\n"));
    // Export Shown Rows writes silently, with no count message.
    QVERIFY(dialogs().shown().isEmpty());
}

void TestTransferWindows::everyWindowsListOffersExportShownRows()
{
    // Every list, including both lists of the location and function window.
    const std::pair<QWidget*, const char*> lists[] = {
        {&winMachines(), "lbMachineList"},          {&winPeople(), "lbxPeopleList"},
        {&winSoftware(), "lbSoftwareList"},         {&winLocationFunction(), "lbLocationList"},
        {&winLocationFunction(), "lbFunctionList"},
    };
    for (const auto& [window, name] : lists) {
        ListBox& list = control<ListBox>(*window, name);
        QAction* item = list.findChild<QAction*>(QStringLiteral("ExportShownRows"));
        // The list's object name is the failure message, so a failure names the list without the
        // action.
        QVERIFY2(item && list.actions().contains(item), name);
        QCOMPARE(list.contextMenuPolicy(), Qt::ActionsContextMenu);
    }
    // Cancelling the save dialog writes nothing.
    ListBox& people = control<ListBox>(winPeople(), "lbxPeopleList");
    // No save file is queued, so the scripted save dialog is cancelled.
    people.findChild<QAction*>(QStringLiteral("ExportShownRows"))->trigger();
    QCOMPARE(dialogs().fileDialogs().size(), 1);
    QVERIFY(dialogs().shown().isEmpty());
}

void TestTransferWindows::fileDialogsStartInTheFolderLastUsed()
{
    // With the settings file gone no folder is remembered, as on a first run.
    QFile::remove(app().settingsFile()); // a first run: no folder remembered yet
    QTemporaryDir exports, imports;
    const QString dataFiles = app().dataFilesFolder();
    // The folder the most recent file dialog started in.
    const auto lastFolder = [this] { return dialogs().fileDialogs().constLast().folder; };

    // The first export starts in DataFiles; the folder it went to is where the next dialogs start.
    fileMenuItem("FileExport")->trigger();
    pickTable(winExport(), QStringLiteral("People"));
    dialogs().chooseNextSaveFile(QDir(exports.path()).filePath(QStringLiteral("people.csv")));
    click(winExport(), "pshExport");
    // The first dialog starts in DataFiles, not in the folder chosen in it.
    QCOMPARE(lastFolder(), dataFiles);
    ListBox& machines = control<ListBox>(winMachines(), "lbMachineList");
    // No save file is queued, so this dialog is cancelled.
    machines.findChild<QAction*>(QStringLiteral("ExportShownRows"))->trigger(); // cancelled
    QCOMPARE(lastFolder(), exports.path());
    fileMenuItem("FileImport")->trigger();
    write(QDir(imports.path()).filePath(QStringLiteral("machines.csv")), "MachineName\nws-09\n");
    dialogs().chooseNextOpenFile(QDir(imports.path()).filePath(QStringLiteral("machines.csv")));
    // Open dialogs share the remembered folder with save dialogs.
    click(winImport(), "pshAddFile");
    QCOMPARE(lastFolder(), exports.path());

    // A file opened counts as much as one saved; a cancelled dialog leaves the folder as it was.
    click(winImport(), "pshAddFile"); // cancelled
    QCOMPARE(lastFolder(), imports.path());
    click(winExport(), "pshExport"); // cancelled
    // The cancelled export did not move the folder on.
    QCOMPARE(lastFolder(), imports.path());

    // A folder that has gone since is no place to start: DataFiles again.
    QVERIFY(imports.remove());
    // imports no longer exists, so the next dialog falls back to DataFiles.
    machines.findChild<QAction*>(QStringLiteral("ExportShownRows"))->trigger();
    QCOMPARE(lastFolder(), dataFiles);
    // Six dialogs in all: export, shown rows, two adds, export again, shown rows again.
    QCOMPARE(dialogs().fileDialogs().size(), 6);
}

void TestTransferWindows::importScansShowsThePreviewAndImportsWhenNoneIsRefused()
{
    // Each scan file holds the JSON of a result with only the machine name filled in.
    auto scanFile = [this](const char* name, const QString& machine) {
        Scan::Result scan;
        scan.machineName = machine;
        write(path(name), Scan::toJson(scan));
    };
    // "WS-01" in capitals still matches ws-01 by name, and the import then renames it to "WS-01".
    scanFile("one.json", QStringLiteral("WS-01"));
    scanFile("two.json", QStringLiteral("ws-02"));
    write(path("bad.json"), "{ this is no scan");
    // Opens the Machines window first, so its list can be checked after the import.
    winMachines();
    QAction* item = fileMenuItem("FileImportScans");
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Import Scans..."));
    item->trigger();
    ui::winImportScans& win = winImportScans();
    QVERIFY(win.isVisible());
    auto preview = [&win] { return control<QPlainTextEdit>(win, "txtPreview").toPlainText(); };
    QCOMPARE(preview(), QStringLiteral("Add the scans to import: the files \"quorvane scan\" writes."));
    QVERIFY(!control<QPushButton>(win, "pshImport").isEnabled());
    QCOMPARE(control<QCheckBox>(win, "chkInstall").text(), QStringLiteral("Install recorded &products"));

    // Several files from one open dialog.
    dialogs().chooseNextOpenFiles({path("one.json"), path("bad.json"), path("two.json")});
    click(win, "pshAddScans");
    QCOMPARE(dialogs().fileDialogs().constLast().kind, QStringLiteral("open several"));
    QCOMPARE(dialogs().fileDialogs().constLast().type.extension, QStringLiteral("json"));
    QStringList lines = preview().split(QLatin1Char('\n'));
    // Six lines: one per file, the totals, a blank line and the verdict.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(0), QStringLiteral("one.json: machine \"WS-01\", ID_Machine 1 (matched by machine name) "
                                         "updated: Machine Name"));
    QVERIFY2(lines.at(1).startsWith(QLatin1String("bad.json: refused: ")), qPrintable(lines.at(1)));
    QCOMPARE(lines.mid(2),
             (QStringList{"two.json: new machine \"ws-02\": Machine Name", "1 new, 1 updated, 0 unchanged, 1 refused",
                          "", "1 scan was refused, so nothing was imported."}));
    click(win, "pshImport");
    // One refused scan stops the whole import, so ws-01 is still the only machine and keeps its
    // name.
    QCOMPARE(dialogs().shown(), QStringList{"Nothing was imported.\n\n1 scan was refused, so nothing was imported."});
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName FROM Machines")), QStringList{"ws-01"});

    // Without the refused scan it goes through, after a backup, and the open lists follow.
    dialogs().clearShown();
    // Row 1 is bad.json, the second file added.
    clickRow(control<ListBox>(win, "lbScans"), 1);
    click(win, "pshRemoveScan");
    QCOMPARE(preview().split(QLatin1Char('\n')).constLast(),
             QStringLiteral("Nothing has been written yet: press Import to import these scans."));
    click(win, "pshImport");
    const QList<Backups::Backup> backups = Backups::list(m_file->path(), app().backupsFolder());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(dialogs().shown(),
             QStringList{QStringLiteral("The import is complete.\n\n"
                                        "one.json: machine \"WS-01\", ID_Machine 1 (matched by machine name) "
                                        "updated: Machine Name\n"
                                        "two.json: new machine \"ws-02\", ID_Machine 2: Machine Name\n"
                                        "1 new, 1 updated, 0 unchanged, 0 refused\n\n"
                                        "The inventory was backed up first as:\n%1")
                             .arg(backups.constFirst().path)});
    // The existing row was renamed and ws-02 became ID 2.
    QCOMPARE(m_file->column(QStringLiteral("SELECT MachineName FROM Machines ORDER BY ID_Machine")),
             (QStringList{"WS-01", "ws-02"}));
    // A finished import empties the scan list.
    QCOMPARE(control<ListBox>(win, "lbScans").rowCount(), 0);
    QStringList listed;
    const ListBox& machines = control<ListBox>(winMachines(), "lbMachineList");
    for (int row = 0; row < machines.rowCount(); ++row)
        listed.append(machines.cell(row, 1));
    QCOMPARE(listed, (QStringList{"WS-01", "ws-02"}));
}

QUORVANE_TEST_MAIN(TestTransferWindows)
#include "tst_transferwindows.moc"
