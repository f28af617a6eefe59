// The File menu's server items: connecting to an inventory on a PostgreSQL server, and copying an
// inventory between a file and a server.
#include "app/App.h"

#include "inventory/Copy.h"
#include "store/Database.h"
#include "store/Location.h"
#include "toolkit/Dialogs.h"
#include "ui/winConnect/winConnect.h"

#include <QDir>

#include <optional>

namespace {

// Every location shown to the user passes through Location::shown.
QString shownLocation(const QString& location)
{
    return Location::shown(location);
}

} // namespace

// Unlike the other items, connecting needs no open inventory, so nothing is refused here.
void App::FileConnectToServer_Action()
{
    ::winConnect(ui::winConnect::Purpose::Connect);
}

void App::FileCopyToServer_Action()
{
    if (refuseWithoutInventory())
        return;
    ::winConnect(ui::winConnect::Purpose::CopyToServer);
}

void App::FileCopyServerToFile_Action()
{
    if (refuseWithoutInventory())
        return;
    // An empty path means the save dialog was cancelled, and nothing is copied.
    const QString path =
        Dialogs::current().saveFile(QStringLiteral("Copy Server Inventory to File"), QStringLiteral("Save the copy as"),
                                    QStringLiteral("Inventory.sqlite"), dataFilesFolder());
    if (path.isEmpty())
        return;
    copyInventoryTo(path);
}

bool App::copyInventoryTo(const QString& target)
{
    Dialogs& dialogs = Dialogs::current();
    // Each attempt opens its own progress dialog, which closes when the lambda returns.
    const auto copy = [&](const QString& password) {
        auto progress = dialogs.showProgress(QStringLiteral("Copying to %1...").arg(shownLocation(target)));
        return Copy::copyInventory(
            *m_db, target, [&progress](qint64 done, qint64 total) { return progress->update(done, total); }, password);
    };
    // The first attempt sends an empty password. A password is asked for only when this attempt
    // reports needsPassword.
    Copy::Copied result = copy({});
    if (result.needsPassword) {
        // Asked only when the server says it wants one; it lives for this copy only.
        const std::optional<QString> password =
            dialogs.askPassword(QStringLiteral("Password for %1:").arg(result.targetTitle));
        if (!password)
            return false;
        // A second attempt replaces the first result. There is no third, so a wrong password ends
        // with the error message.
        result = copy(*password);
    }
    if (!result.outcome) {
        dialogs.showMessage(result.outcome.message);
        return false;
    }
    dialogs.showMessage(
        QStringLiteral("Copied %1 %2 to %3.")
            .arg(result.rows)
            .arg(result.rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"), shownLocation(target)));
    return true;
}
