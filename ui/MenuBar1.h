#pragma once

#include <QAction>
#include <QObject>

class QMenuBar;
class QWidget;

// The application's menu bar: File with the server items, the backup, restore, check, report, history, export, import and scan import items
// and Quit, the protection items, Edit with the text editing items and Preferences. One set of actions serves the whole
// run; every window that shows the menu bar gets its own QMenuBar over those actions.
class MenuBar1 : public QObject
{
    Q_OBJECT
public:
    MenuBar1();
    ~MenuBar1() override;

    QMenuBar* createFor(QWidget* window);

    // The Control Panel's own item, first in its File menu: the other windows' menus leave it out.
    QAction& fileNewInventory() { return *m_fileNewInventory; }
    QAction& fileConnectToServer() { return *m_fileConnectToServer; }
    QAction& fileCopyToServer() { return *m_fileCopyToServer; }
    QAction& fileCopyServerToFile() { return *m_fileCopyServerToFile; }
    QAction& fileBackUpNow() { return *m_fileBackUpNow; }
    QAction& fileRestoreFromBackup() { return *m_fileRestoreFromBackup; }
    QAction& fileCheckInventory() { return *m_fileCheckInventory; }
    QAction& fileReports() { return *m_fileReports; }
    QAction& fileHistory() { return *m_fileHistory; }
    QAction& fileExport() { return *m_fileExport; }
    QAction& fileImport() { return *m_fileImport; }
    QAction& fileImportScans() { return *m_fileImportScans; }
    // Protection of the inventory's passwords with a passphrase.
    QAction& fileProtectPasswords() { return *m_fileProtectPasswords; }
    QAction& fileChangePassphrase() { return *m_fileChangePassphrase; }
    QAction& fileRemoveProtection() { return *m_fileRemoveProtection; }
    QAction& fileLock() { return *m_fileLock; }
    QAction& fileQuit() { return *m_fileQuit; }
    QAction& editUndo() { return *m_editUndo; }
    QAction& editCut() { return *m_editCut; }
    QAction& editCopy() { return *m_editCopy; }
    QAction& editPaste() { return *m_editPaste; }
    QAction& editClear() { return *m_editClear; }
    QAction& editSelectAll() { return *m_editSelectAll; }
    QAction& preferences() { return *m_preferences; }

    // Enables each edit item when it can act on the focused text field.
    void updateEditItems();
    // Enables the protection items for the open inventory: Protect on an unprotected one, the others
    // on a protected one, Lock while it is unlocked.
    void updateProtectionItems(bool hasInventory, bool isProtected, bool isUnlocked);

signals:
    // The File menu is about to show: the protection items want the inventory's state.
    void fileMenuShowing();

private:
    QAction* makeAction(const char* name, const QString& text, const QKeySequence& shortcut = {});

    QAction* m_fileNewInventory;
    QAction* m_fileConnectToServer;
    QAction* m_fileCopyToServer;
    QAction* m_fileCopyServerToFile;
    QAction* m_fileBackUpNow;
    QAction* m_fileRestoreFromBackup;
    QAction* m_fileCheckInventory;
    QAction* m_fileReports;
    QAction* m_fileHistory;
    QAction* m_fileExport;
    QAction* m_fileImport;
    QAction* m_fileImportScans;
    QAction* m_fileProtectPasswords;
    QAction* m_fileChangePassphrase;
    QAction* m_fileRemoveProtection;
    QAction* m_fileLock;
    QAction* m_fileQuit;
    QAction* m_editUndo;
    QAction* m_editCut;
    QAction* m_editCopy;
    QAction* m_editPaste;
    QAction* m_editClear;
    QAction* m_editSelectAll;
    QAction* m_preferences;
};
