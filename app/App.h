#pragma once

#include "inventory/Outcome.h"
#include "toolkit/Dialogs.h"
#include "ui/Session.h"

#include <QApplication>
#include <QList>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Database;
class ListBox;
class MenuBar1;
class PopupMenu;
class QSocketNotifier;
class QTimer;
class ResultSet;
class Window;
struct RecordValue;

// The application object: lives for the whole run, owns the one database connection and carries
// the database methods every window shares.
class App : public QApplication, public ui::Session
{
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    static App& instance();

    // Start-up after the toolkit and this object exist: menu bar, Preferences, folders, then the
    // Welcome window. The event loop is the caller's.
    void startUp(const QString& fileToOpen = {});
    // The file named on the command line, once: the Control Panel connects it when it opens.
    QString takeFileToOpen() override { return std::exchange(m_fileToOpen, QString()); }

    // Creates DataFiles and its DatabaseBackups beside the application, and switches on auto-quit.
    void Event_Open();
    // Moves inventories an earlier run left in a build folder's DataFiles into the data folder, and
    // says where they went.
    void moveDataOutOfBuildFolders();
    // Quit from the menu or the Control Panel: each window with a record being edited asks whether to
    // save it first; the run goes on when the user cancels there or a save fails.
    void quitAfterSettlingEdits() override;
    // Connects another inventory through `connect` (which says whether it did): first each window with
    // a record being edited asks whether to save it. When the user cancels there, or a save fails,
    // nothing is connected and the open inventory stays; returns whether `connect` connected. Once
    // connected, the open windows show the new inventory (see useDatabase).
    bool switchInventory(const std::function<bool()>& connect) override;
    // Closes every window, dropping any record being edited: the user was asked, or the run ends.
    void closeWindowsWithoutAsking();
    // The Preferences menu item: the Locations and Functions window, once a database is chosen.
    bool _Preferences_Action();

    // The connection to the chosen file. Before the first choice it is a connection to no file,
    // on which every operation fails.
    Database& QuorvaneDB() override { return *m_db; }
    bool hasChosenDatabase() const { return m_hasChosenDatabase; }
    // The file of the open inventory, or empty text before the first choice. Every window names it
    // as its file path.
    QString inventoryPath() const override;
    // The two procedures behind the database chooser. Each connects the windows to the file only
    // when it is a sound database; otherwise the current connection stays and `why` says what went
    // wrong, in SQLite's words where SQLite gave them.
    // With `offerTables`, a server database without the inventory's tables gets them when the user
    // says so (the user picked it); otherwise it opens as it is.
    bool openDatabaseFile(const QString& path, QString* why = nullptr, bool offerTables = false) override;
    bool createNewDatabaseFile(const QString& path, QString* why = nullptr) override;
    // Gives a new, empty file the inventory's tables, all of them or none.
    bool CreateDatabaseFile(Database& db);
    // Tests run this on every new file before its tables are made (to give it a full disk).
    void setNewFilePreparation(std::function<void(Database&)> prepare) { m_prepareNewFile = std::move(prepare); }

    bool ConfirmDelete(const QString& kind) override;
    void DisplayDatabaseError(bool rollback) override;
    // "Database Error: ", the store's code, two line ends and its message: how a database error is shown.
    static QString databaseErrorText(int code, const QString& message);
    void PopulateListBox(ListBox& list, ResultSet* rows) override;
    void PopulatePopupMenu(PopupMenu& popup, ResultSet* rows) override;
    // Doubles every single quote. Nothing in the application pastes text into SQL any more (values
    // and keys are bound); kept for any caller that has to show a literal.
    static QString EscapeSQLData(const QString& value);

    // Each writes the record on screen in its window and says so; returns false when nothing was
    // written (the window then keeps what the user typed).
    bool SaveMachineRecord() override;
    bool SavePeopleRecord() override;
    bool SaveSoftwareRecord() override;

    // Shows what saving a record from a window came to: "New Record Added" or "Record Updated";
    // when nothing was written, why (the record or its owner is gone, someone else changed it, or
    // the database error, which is rolled back). Returns whether the record was written.
    bool showSaveOutcome(const Outcome& outcome) override;
    // The same for the record `record` of `window`. A record someone else changed meanwhile is not
    // just refused: the user reads what they changed and either loads their version (the window
    // drops what was typed) or keeps editing, to write over those changes knowingly with the next
    // Save.
    bool showSaveOutcome(Window& window, const RecordValue& record, const Outcome& outcome);

    // The folder that holds the application; tests point it elsewhere.
    QString applicationFolder() const;
    void setApplicationFolder(const QString& folder) { m_applicationFolder = folder; }
    // DataFiles in the user's data folder, or beside a portable copy of the application.
    QString dataFilesFolder() const override;
    // DatabaseBackups inside DataFiles, where every backup goes.
    QString backupsFolder() const override;

    // The safety net (SafetyNet.cpp). The File menu's items:
    void FileBackUpNow_Action();
    void FileRestoreFromBackup_Action();
    void FileCheckInventory_Action();
    void FileReports_Action();
    // The whole inventory's history, in the History window.
    void FileHistory_Action();
    // Export and import of CSV files (DataTransfer.cpp).
    void FileExport_Action();
    void FileImport_Action();
    void FileImportScans_Action();
    // The server items (ServerActions.cpp): Connect to Server..., Copy Inventory to Server... and
    // Copy Server Inventory to File...
    void FileConnectToServer_Action();
    void FileCopyToServer_Action();
    void FileCopyServerToFile_Action();
    // The protection items (ProtectActions.cpp): Protect Passwords..., Change Passphrase...,
    // Remove Protection... and Lock.
    void FileProtectPasswords_Action();
    void FileChangePassphrase_Action();
    void FileRemoveProtection_Action();
    void FileLock_Action();
    void updateProtectionItems();
    // Forgets an unlocked key idle for too long; the windows show "locked" again.
    void forgetIdleKeys();
    // How often idle keys are looked for; tests shorten it.
    void setIdleKeyCheck(std::chrono::milliseconds every);
    // Copies the open inventory into `target` (a file path or a server URL) and says how it went.
    bool copyInventoryTo(const QString& target) override;
    // An automatic backup when the open inventory has none from the last 24 hours.
    void backUpIfDue() override;
    // False when an inventory is open; otherwise says that one must be chosen first.
    bool refuseWithoutInventory() override;
    // The title of a window in which a record is being edited, or empty text. Restoring or
    // repairing waits until no record is being edited, so that nobody's typing is lost.
    QString windowEditingRecord() const override;
    // Every open window reads the inventory again, after its content changed under it, and leaves
    // any record it was editing.
    void refreshOpenWindows() override;
    // Other users' changes to a server inventory (OthersChanges.cpp): the lists of the open windows
    // follow them, keeping their selection and filter; a window editing a record follows once the
    // editing ends. Watches the open inventory's announcements; a file has none.
    void watchOthersChanges();

    // The small settings file in the user's configuration folder that keeps the recent inventories;
    // tests point it elsewhere.
    QString settingsFile() const override;
    void setSettingsFile(const QString& path) { m_settingsFile = path; }

    // The menu bar of the run, made and wired to Preferences on first use.
    MenuBar1& menuBar1() override;

private:
    void useDatabase(std::unique_ptr<Database> db);
    // Each open window with a record being edited asks whether to save it; false when the user
    // cancelled or a save failed, and then every window asks again next time.
    bool settleEditsOfOpenWindows();
    // Every open window asks again before dropping an edited record.
    void keepAskingBeforeClosing();
    void checkOthersChanges();
    void refreshForOthersChanges();
    void refreshStaleWindows();

    std::unique_ptr<Database> m_db;
    bool m_hasChosenDatabase = false;
    std::unique_ptr<MenuBar1> m_menuBar;
    std::function<void(Database&)> m_prepareNewFile;
    QString m_applicationFolder;
    QString m_fileToOpen;
    QString m_settingsFile;
    QPointer<QSocketNotifier> m_changeNotifier;
    QTimer* m_changePoll = nullptr;
    QTimer* m_changeDebounce = nullptr;
    QTimer* m_idleKeys = nullptr;
    // Windows that were editing when others changed the inventory, to refresh once they are not.
    QList<QPointer<Window>> m_staleWindows;
};

inline App& app()
{
    return App::instance();
}
