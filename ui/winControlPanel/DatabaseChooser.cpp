// The Control Panel's database chooser: pick an existing file, or, when the user cancels that,
// create a new one.
#include "ui/winControlPanel/winControlPanel.h"

#include "app/App.h"
#include "toolkit/Dialogs.h"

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

} // namespace

void winControlPanel::bvlDBchooser_Action()
{
    Dialogs& dialogs = Dialogs::current();
    const QString picked =
        dialogs.openFile(QStringLiteral("Select a Database file"), dataFilesFolder(), App::FileTypes1_SQLite());
    if (!picked.isEmpty()) {
        m_lblDBName->setText(QFileInfo(picked).fileName());
        if (!app().openDatabaseFile(picked))
            dialogs.showMessage(QStringLiteral("Connection Failed"));
        else
            app().backUpIfDue();
        return;
    }

    const QString created =
        dialogs.saveFile(QStringLiteral("Save New Database"), QStringLiteral("Save the new database file"),
                         QStringLiteral("DoNotRemoveExtension.sqlite"), dataFilesFolder());
    if (created.isEmpty())
        return;
    if (!app().createNewDatabaseFile(created)) {
        dialogs.showMessage(QStringLiteral("Connection Failed"));
        return;
    }
    // The windows edit the new file from now on, so the label names it.
    m_lblDBName->setText(QFileInfo(created).fileName());
    dialogs.showMessage(QStringLiteral("Connection Success"));
    app().CreateDatabaseFile();
}

} // namespace ui
