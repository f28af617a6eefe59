// The Control Panel's database chooser: pick an existing file, or, when the user cancels that,
// create a new one; File > New Inventory creates one straight away.
#include "ui/winControlPanel/winControlPanel.h"

#include "toolkit/Dialogs.h"
#include "ui/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace ui {

namespace {

QString dataFilesFolder()
{
    const QString folder = app().dataFilesFolder();
    QDir().mkpath(folder);
    return folder;
}

void connectionFailed(const QString& why)
{
    Dialogs::current().showMessage(why.isEmpty() ? QStringLiteral("Connection Failed")
                                                 : QStringLiteral("Connection Failed\n\n") + why);
}

} // namespace

bool winControlPanel::openInventory(const QString& path)
{
    // A file that cannot be used changes nothing: the label keeps naming the file the windows edit.
    // A record being edited is saved or discarded first; Cancel there keeps this inventory open.
    QString why;
    bool failed = false;
    const bool opened = app().switchInventory([&] {
        failed = !app().openDatabaseFile(path, &why, true);
        return !failed;
    });
    if (failed)
        connectionFailed(why);
    if (!opened)
        return false;
    showDatabaseFile(path);
    rememberInventory(path);
    app().backUpIfDue();
    return true;
}

void winControlPanel::bvlDBchooser_Action()
{
    Dialogs& dialogs = Dialogs::current();
    const QString picked =
        dialogs.openFile(QStringLiteral("Select a Database file"), dataFilesFolder(), Session::FileTypes1_SQLite());
    if (!picked.isEmpty()) {
        openInventory(picked);
        return;
    }

    createInventory();
}

void winControlPanel::createInventory()
{
    Dialogs& dialogs = Dialogs::current();
    const QString created =
        dialogs.saveFile(QStringLiteral("Save New Database"), QStringLiteral("Save the new database file"),
                         QStringLiteral("Inventory.sqlite"), dataFilesFolder());
    if (created.isEmpty())
        return;
    QString why;
    bool failed = false;
    const bool made = app().switchInventory([&] {
        failed = !app().createNewDatabaseFile(created, &why);
        return !failed;
    });
    if (failed)
        connectionFailed(why);
    if (!made)
        return;
    // The windows edit the new file from now on, so the label names it.
    showDatabaseFile(created);
    rememberInventory(created);
    dialogs.showMessage(QStringLiteral("Connection Success"));
}

} // namespace ui
