#pragma once

#include "inventory/Outcome.h"
#include "toolkit/Dialogs.h"

#include <QString>

#include <functional>

class Database;
class ListBox;
class MenuBar1;
class PopupMenu;
class ResultSet;
struct RecordValue;

namespace ui {

// All that the windows see of the running application: the open inventory, the folders and
// settings file it uses, and what only the application can do (switch inventories, save a window's
// record, quit, copy). The application implements it and installs itself at start; the windows
// never include app/, so the arrows between the two point one way.
class Session
{
public:
    // What loading a record into its window found: the record, no row with its key (deleted
    // elsewhere meanwhile), or a database error, which has been shown.
    enum class RecordLoad
    {
        Shown,
        Gone,
        Failed
    };

    // The connection to the chosen inventory; before the first choice, one on which every
    // operation fails.
    virtual Database& QuorvaneDB() = 0;
    // The open inventory's location, or empty text before the first choice.
    virtual QString inventoryPath() const = 0;
    virtual QString dataFilesFolder() const = 0;
    virtual QString backupsFolder() const = 0;
    virtual QString settingsFile() const = 0;
    virtual MenuBar1& menuBar1() = 0;

    virtual bool ConfirmDelete(const QString& kind) = 0;
    virtual void DisplayDatabaseError(bool rollback) = 0;
    virtual void PopulateListBox(ListBox& list, ResultSet* rows) = 0;
    virtual void PopulatePopupMenu(PopupMenu& popup, ResultSet* rows) = 0;
    // Shows what saving a record came to; true when it was written.
    virtual bool showSaveOutcome(const Outcome& outcome) = 0;

    virtual bool SaveMachineRecord() = 0;
    virtual bool SavePeopleRecord() = 0;
    virtual bool SaveSoftwareRecord() = 0;

    virtual QString takeFileToOpen() = 0;
    virtual bool openDatabaseFile(const QString& path, QString* why = nullptr, bool offerTables = false) = 0;
    virtual bool createNewDatabaseFile(const QString& path, QString* why = nullptr) = 0;
    virtual bool switchInventory(const std::function<bool()>& connect) = 0;
    virtual bool copyInventoryTo(const QString& target) = 0;
    virtual void backUpIfDue() = 0;
    virtual bool refuseWithoutInventory() = 0;
    virtual QString windowEditingRecord() const = 0;
    // Whether a record being edited in a window stops `doing` ("importing"), which reads every
    // window again and would drop what is being typed; when it does, the user is told to save or
    // cancel it first.
    bool refuseWhileEditing(const QString& doing);
    // Puts a password on the clipboard for a while (toolkit/SecretClipboard.h): every Copy button of
    // a password comes here with the field's text.
    void copySecret(const QString& text);
    // Makes sure the open inventory's passwords can be opened and sealed: when they are protected and
    // locked, asks for the passphrase (again after a wrong one) and keeps the key. False when the user
    // cancelled or unlocking failed; nothing has changed then.
    bool unlockForSecrets();
    // The same before `record` is saved, when it writes a password the user typed (which is sealed).
    bool unlockToWrite(const RecordValue& record);
    virtual void refreshOpenWindows() = 0;
    virtual void quitAfterSettlingEdits() = 0;

    // The file type set: the one type the database chooser offers.
    static FileType FileTypes1_SQLite() { return {QStringLiteral("SQLite"), QStringLiteral("sqlite")}; }

    // The session the windows use; the application installs itself before any window opens.
    static void install(Session* session);

protected:
    Session() = default;
    ~Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

Session& app();

} // namespace ui
