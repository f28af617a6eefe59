/*
 * Lists the open inventory's backups with the machines, people and products counted in each, and
 * restores the chosen one. The list's last column holds the backup's file name, which pshRestore
 * joins to the backups folder to find the file again. Before restoring, it checks in turn that a
 * row is chosen, an inventory is open, the file is one of this inventory's backups, no record is
 * being edited and the backup reads fully; then it asks, restores with a progress dialog, and
 * refreshes every open window.
 */
#include "ui/winRestore/winRestore.h"

#include "inventory/Backups.h"
#include "store/Database.h"
#include "store/Location.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "ui/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

// The global accessor; only accessWindow makes the window.
ui::winRestore& winRestore()
{
    return accessWindow<ui::winRestore>();
}

namespace ui {

namespace {

// The columns of the list; the file name comes last and names the backup whatever the sort.
enum Column
{
    // Must keep the order of the headings set in onOpen and of the cells added per row; FileName +
    // 1 is the column count, 7.
    Made,
    Kind,
    Size,
    Machines,
    People,
    Products,
    FileName
};

QString counted(qint64 count, const char* one, const char* many)
{
    // E.g. counted(1, "machine", "machines") gives "1 machine" and a count of 0 gives "0
    // machines".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString madeText(const QDateTime& made)
{
    // Local time in a fixed-width format, so the text also sorts in time order.
    return made.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Who made a backup, and for an automatic one why, where that was kept.
QString kindText(const Backups::Backup& backup)
{
    // A backup made by hand shows "by hand" whatever its reason.
    if (backup.kind == Backups::Kind::UserMade)
        return QStringLiteral("by hand");
    switch (backup.reason) {
    case Backups::Reason::Daily:
        return QStringLiteral("daily backup");
    case Backups::Reason::Import:
        return QStringLiteral("before import");
    case Backups::Reason::Repair:
        return QStringLiteral("before repair");
    case Backups::Reason::Restore:
        return QStringLiteral("before restore");
    case Backups::Reason::HistoryPrune:
        return QStringLiteral("before removing history");
    case Backups::Reason::Protection:
        return QStringLiteral("before protecting passwords");
    // Unknown, like any reason not handled above, falls through to "automatic".
    case Backups::Reason::Unknown:
        break;
    }
    return QStringLiteral("automatic");
}

} // namespace

winRestore::winRestore()
{
    setObjectName(QStringLiteral("winRestore"));
    setWindowTitle(QStringLiteral("Restore From Backup"));
    setWindowBoxes(true, true);
    resize(900, 360);

    m_lblBackups = makeControl<QLabel>("lblBackups");
    m_lblBackups->setWordWrap(true);
    m_lbBackups = makeControl<ListBox>("lbBackups");
    m_lbBackups->setAccessibleName(QStringLiteral("Backups"));
    // The label is the list's buddy, so its text names the list for keyboard and screen-reader
    // users.
    m_lblBackups->setBuddy(m_lbBackups);
    m_pshRestore = makeControl<QPushButton>("pshRestore", QStringLiteral("&Restore"));
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("&Close"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pshRestore);
    buttons->addWidget(m_bvlClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblBackups);
    layout->addWidget(m_lbBackups, 1);
    layout->addLayout(buttons);
    setTabOrderChain({m_lbBackups, m_pshRestore, m_bvlClose});

    connect(m_pshRestore, &QPushButton::clicked, this, &winRestore::pshRestore_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winRestore::bvlClose_Action);
}

void winRestore::onOpen()
{
    m_lbBackups->setHeadings(QStringLiteral("Made\tKind\tSize\tMachines\tPeople\tProducts\tFile"));
    // Seven widths, one per heading, adding up to 100%.
    m_lbBackups->setColumnWidths(QStringLiteral("19%,12%,9%,9%,8%,9%,34%"));
    m_lbBackups->setColumnsResizable(true);
    UpdateBackupList();
}

void winRestore::UpdateBackupList()
{
    const QString inventory = app().QuorvaneDB().file();
    m_lblBackups->setText(QStringLiteral("Backups of %1, newest first:").arg(Location::title(inventory)));
    std::vector<QString> cells;
    const QLocale locale;
    for (const Backups::Backup& backup : Backups::list(inventory, app().backupsFolder())) {
        // A backup that cannot be read still gets a row, with "unreadable" in its three count
        // columns.
        const Backups::Contents contents = Backups::read(backup.path, false);
        const auto count = [&contents](qint64 rows) {
            return contents.readable ? QString::number(rows) : QStringLiteral("unreadable");
        };
        // Cells go into one flat vector, seven per backup in Column order; setRows cuts them into
        // rows by the count FileName + 1.
        cells.insert(cells.end(), {madeText(backup.made), kindText(backup), locale.formattedDataSize(backup.size),
                                   count(contents.machines), count(contents.people), count(contents.products),
                                   QFileInfo(backup.path).fileName()});
    }
    m_lbBackups->setRows(std::move(cells), FileName + 1);
    // The first row is chosen at once, so Restore works without a click in the list.
    if (m_lbBackups->rowCount() > 0)
        m_lbBackups->setSelectedRow(0);
}

void winRestore::pshRestore_Action()
{
    Dialogs& dialogs = Dialogs::current();
    const int row = m_lbBackups->selectedRow();
    if (row < 0) {
        dialogs.showMessage(QStringLiteral("Choose a backup to restore first."));
        return;
    }
    if (app().refuseWithoutInventory())
        return;
    Database& db = app().QuorvaneDB();
    // The path is rebuilt from the file name cell, the only column that names the backup.
    const QString path = QDir(app().backupsFolder()).filePath(m_lbBackups->cell(row, FileName));
    // The list may have been made for the inventory open before this one.
    bool belongs = false;
    // Compared as files rather than as strings; one match among the current inventory's backups is
    // enough.
    for (const Backups::Backup& backup : Backups::list(db.file(), app().backupsFolder()))
        belongs = belongs || QFileInfo(backup.path) == QFileInfo(path);
    if (!belongs) {
        // Refilled so that the list now shows the open inventory's backups.
        UpdateBackupList();
        dialogs.showMessage(QStringLiteral("That backup is not one of %1's. The list now shows its backups.")
                                .arg(Location::title(db.file())));
        return;
    }
    if (app().refuseWhileEditing(QStringLiteral("restoring a backup")))
        return;
    // The full read comes before the question, so an unreadable backup is turned down before the
    // user is asked, and its counts are the ones the question gives.
    const Backups::Contents contents = Backups::read(path, true);
    if (!contents.readable) {
        dialogs.showMessage(QStringLiteral("This backup cannot be restored: it is not a readable inventory.\n\n%1")
                                .arg(contents.reason));
        return;
    }
    const QString made = m_lbBackups->cell(row, Made);
    MessageDialogQuestion question;
    question.message = QStringLiteral("Restore the inventory from the backup made %1?").arg(made);
    question.explanation =
        QStringLiteral("The backup holds %1, %2 and %3. The inventory's current content is backed up first, then "
                       "replaced by the backup's.")
            .arg(counted(contents.machines, "machine", "machines"), counted(contents.people, "person", "people"),
                 counted(contents.products, "product", "products"));
    question.actionCaption = QStringLiteral("Restore");
    question.cancelCaption = QStringLiteral("Cancel");
    // Any answer but the Restore caption leaves the inventory as it is.
    if (dialogs.askMessageDialog(question) != question.actionCaption)
        return;

    Backups::Restored restored;
    {
        // Kept in its own scope so the progress dialog closes before any message appears.
        auto progress = dialogs.showProgress(QStringLiteral("Restoring the backup made %1...").arg(made));
        restored = Backups::restore(db, path, app().backupsFolder(),
                                    [&progress](qint64 done, qint64 total) { return progress->update(done, total); });
    }
    if (!restored.outcome) {
        dialogs.showMessage(
            QStringLiteral("The inventory was not restored; nothing was changed.\n\n%1").arg(restored.outcome.message));
        // Refilled after a failed restore as well as a successful one, so the list matches the
        // backups folder as it is now.
        UpdateBackupList();
        return;
    }
    // The database's content was replaced, so every open window reloads what it shows.
    app().refreshOpenWindows();
    UpdateBackupList();
    dialogs.showMessage(QStringLiteral("The inventory was restored from the backup made %1.\n\nIts content before the "
                                       "restore was backed up as %2.")
                            .arg(made, QFileInfo(restored.safetyBackup).fileName()));
}

void winRestore::bvlClose_Action()
{
    close();
}

} // namespace ui
