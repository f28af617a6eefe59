// The safety net behind the File menu: backups by hand and on connecting, restoring a backup and
// checking the inventory. The work is done in inventory/; this file decides what the user sees.
#include "app/App.h"

#include "inventory/Backups.h"
#include "inventory/InventoryFile.h"
#include "store/Database.h"
#include "store/Location.h"
#include "toolkit/Dialogs.h"
#include "ui/Windows.h"
#include "ui/winCheck/winCheck.h"
#include "ui/winHistory/winHistory.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winReports/winReports.h"
#include "ui/winRestore/winRestore.h"
#include "ui/winSoftware/winSoftware.h"

#include <QFileInfo>
#include <QPushButton>

namespace {

// A record is being edited while one of its window's Save buttons is enabled.
bool saveEnabled(QWidget* window, std::initializer_list<const char*> buttons)
{
    for (const char* name : buttons) {
        auto* button = window->findChild<QPushButton*>(QLatin1String(name));
        if (button && button->isEnabled())
            return true;
    }
    return false;
}

Backups::Progress reportTo(ProgressReport& report)
{
    return [&report](qint64 done, qint64 total) { return report.update(done, total); };
}

} // namespace

bool App::refuseWithoutInventory()
{
    if (m_hasChosenDatabase && m_db->isOpen())
        return false;
    Dialogs::current().showMessage(QStringLiteral("Choose a database to connect to first."));
    return true;
}

void App::FileBackUpNow_Action()
{
    if (refuseWithoutInventory())
        return;
    Dialogs& dialogs = Dialogs::current();
    Backups::Made made;
    {
        auto progress = dialogs.showProgress(QStringLiteral("Backing up %1...").arg(Location::title(m_db->file())));
        made = Backups::make(m_db->file(), backupsFolder(), Backups::Kind::UserMade, reportTo(*progress));
    }
    if (!made.outcome) {
        dialogs.showMessage(QStringLiteral("The backup could not be made.\n\n%1").arg(made.outcome.message));
        return;
    }
    dialogs.showMessage(QStringLiteral("The backup was saved as:\n\n%1").arg(made.path));
}

void App::backUpIfDue()
{
    // A file that is no inventory holds nothing of Quorvane's to keep. The automatic backup copies
    // the file; an inventory on a server is backed up by whoever runs the server.
    if (!m_db->isOpen() || !m_db->abilities().pageBackup || !InventoryFile::whyNotAnInventory(*m_db).isEmpty())
        return;
    Dialogs& dialogs = Dialogs::current();
    Backups::Made made;
    {
        auto progress = dialogs.showProgress(QStringLiteral("Backing up %1...").arg(Location::title(m_db->file())));
        made = Backups::makeIfDue(m_db->file(), backupsFolder(), QDateTime::currentDateTimeUtc(), reportTo(*progress));
    }
    if (!made.outcome)
        dialogs.showMessage(QStringLiteral("The automatic backup of %1 could not be made.\n\n%2")
                                .arg(Location::title(m_db->file()), made.outcome.message));
}

void App::FileRestoreFromBackup_Action()
{
    if (refuseWithoutInventory())
        return;
    // A window already open lists its backups again; a new one lists them as it opens.
    const bool wasOpen = liveWindow<ui::winRestore>();
    ui::winRestore& window = ::winRestore();
    if (wasOpen)
        window.UpdateBackupList();
    window.showInFront();
}

void App::FileCheckInventory_Action()
{
    if (refuseWithoutInventory())
        return;
    const bool wasOpen = liveWindow<ui::winCheck>();
    ui::winCheck& window = ::winCheck();
    if (wasOpen)
        window.RunCheck();
    window.showInFront();
}

void App::FileReports_Action()
{
    if (refuseWithoutInventory())
        return;
    const bool wasOpen = liveWindow<ui::winReports>();
    ui::winReports& window = ::winReports();
    if (wasOpen)
        window.cboReport_Change();
    window.showInFront();
}

void App::FileHistory_Action()
{
    if (refuseWithoutInventory())
        return;
    ui::winHistory& window = ::winHistory();
    window.showAll();
    window.showInFront();
}

QString App::windowEditingRecord() const
{
    if (ui::winMachines* machines = liveWindow<ui::winMachines>(); machines && saveEnabled(machines, {"pshSave"}))
        return machines->windowTitle();
    if (ui::winPeople* people = liveWindow<ui::winPeople>();
        people && saveEnabled(people, {"pshSave", "pshSaveEmailTab", "pshSaveNotesTab", "bvlSaveEmail"}))
        return people->windowTitle();
    if (ui::winSoftware* software = liveWindow<ui::winSoftware>(); software && saveEnabled(software, {"pshSave"}))
        return software->windowTitle();
    return {};
}

void App::refreshOpenWindows()
{
    // Each window goes back to its list, read afresh, with no record shown, as its Cancel leaves it:
    // a record being edited was saved or discarded by the user first (see windowEditingRecord and
    // switchInventory). The lookup lists keep what is typed in their fields, which is not a record
    // yet.
    if (ui::winMachines* machines = liveWindow<ui::winMachines>())
        machines->pshCancel_Action();
    if (ui::winPeople* people = liveWindow<ui::winPeople>()) {
        people->pshCancel_Action();
        people->DeleteEmailListboxRows();
        people->UpdatePeopleList();
    }
    if (ui::winSoftware* software = liveWindow<ui::winSoftware>()) {
        software->pshCancel_Action();
        software->UpdateSoftwareList();
    }
    if (ui::winLocationFunction* lookups = liveWindow<ui::winLocationFunction>()) {
        lookups->UpdateLocationLists();
        lookups->UpdateFunctionLists();
    }
    if (ui::winReports* reports = liveWindow<ui::winReports>())
        reports->cboReport_Change();
    if (ui::winRestore* restore = liveWindow<ui::winRestore>())
        restore->UpdateBackupList();
    if (ui::winHistory* history = liveWindow<ui::winHistory>())
        history->UpdateHistoryList();
}
