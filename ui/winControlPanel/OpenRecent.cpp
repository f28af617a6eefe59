// File > Open Recent on the Control Panel: the inventories opened last, for opening again. The list
// only offers; nothing is opened that the user does not pick.
#include "ui/winControlPanel/winControlPanel.h"

#include "store/Database.h"
#include "store/Location.h"
#include "ui/MenuBar1.h"
#include "ui/RecentInventories.h"
#include "ui/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace ui {

void winControlPanel::addOpenRecent(QMenuBar* bar)
{
    auto* file = bar->findChild<QMenu*>(QStringLiteral("FileMenu"));
    if (!file)
        return;
    m_openRecent = new QMenu(tr("Open &Recent"), file);
    m_openRecent->setObjectName(QStringLiteral("FileOpenRecent"));
    // First, with the other ways of opening an inventory, after the way of making one.
    QList<QAction*> items = file->actions();
    QAction* first = items.isEmpty() ? nullptr : items.constFirst();
    file->insertAction(first, &app().menuBar1().fileNewInventory());
    file->insertMenu(first, m_openRecent);
    connect(m_openRecent, &QMenu::aboutToShow, this, &winControlPanel::updateOpenRecent);
    updateOpenRecent();
}

void winControlPanel::updateOpenRecent()
{
    if (!m_openRecent)
        return;
    // The items go later: this may run inside the handler of one of them.
    for (QAction* old : m_openRecent->actions()) {
        m_openRecent->removeAction(old);
        old->deleteLater();
    }
    RecentInventories recent(app().settingsFile());
    const QStringList files = recent.files();
    QStringList missing;
    int number = 0;
    for (const QString& path : files) {
        if (!Location::isFilePath(path)) {
            // A server cannot be looked at without connecting, so it is never greyed.
            QAction* item = m_openRecent->addAction(QStringLiteral("&%1 %2").arg(++number).arg(
                Location::title(path).replace(QLatin1Char('&'), QStringLiteral("&&"))));
            item->setObjectName(QStringLiteral("FileOpenRecentItem"));
            item->setData(path);
            item->setToolTip(Location::shown(path));
            connect(item, &QAction::triggered, this, [this, path] { openInventory(path); });
            continue;
        }
        const QFileInfo info(path);
        QAction* item =
            m_openRecent->addAction(QStringLiteral("&%1 %2  (%3)")
                                        .arg(++number)
                                        .arg(QString(info.fileName()).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                             QDir::toNativeSeparators(info.path())));
        item->setObjectName(QStringLiteral("FileOpenRecentItem"));
        item->setData(path);
        item->setToolTip(QDir::toNativeSeparators(path));
        if (!info.isFile()) {
            // Greyed: a file that is gone cannot be opened, only taken off the list.
            item->setEnabled(false);
            missing.append(path);
            continue;
        }
        connect(item, &QAction::triggered, this, [this, path] { openInventory(path); });
    }
    if (files.isEmpty()) {
        m_openRecent->addAction(tr("No Recent Inventories"))->setEnabled(false);
        return;
    }
    m_openRecent->addSeparator();
    QAction* removeMissing = m_openRecent->addAction(tr("Remove Missing Files"));
    removeMissing->setObjectName(QStringLiteral("FileRemoveMissing"));
    removeMissing->setEnabled(!missing.isEmpty());
    connect(removeMissing, &QAction::triggered, this, [this, missing] {
        RecentInventories list(app().settingsFile());
        for (const QString& path : missing)
            list.remove(path);
        updateOpenRecent();
    });
}

void winControlPanel::rememberInventory(const QString& path)
{
    RecentInventories(app().settingsFile()).add(path);
    updateOpenRecent();
}

} // namespace ui
