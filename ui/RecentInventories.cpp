/*
 * Keeps the recent-inventory list as one string-list value in an INI settings file, which files()
 * reads afresh on each call. add and remove go through files(), change the list in memory and
 * write it whole through store(), so each change also rewrites entries that files() cleaned.
 */
#include "ui/RecentInventories.h"

#include "store/Location.h"

#include <QFileInfo>
#include <QSettings>

#include <utility>

namespace {
const QString key = QStringLiteral("RecentInventories/files");
}

RecentInventories::RecentInventories(QString settingsFile) : m_settingsFile(std::move(settingsFile)) {}

QStringList RecentInventories::files() const
{
    const QSettings settings(m_settingsFile, QSettings::IniFormat);
    QStringList list = settings.value(key).toStringList();
    // Earlier versions kept some passwords (sslpassword=, a PASSWORD= in capitals); they are never
    // offered, and go from the file at its next change.
    for (QString& location : list)
        location = Location::withoutPassword(location);
    list.removeDuplicates();
    // With ten stored entries, only the first eight (kept) are returned; a shorter list comes back
    // whole.
    return list.mid(0, kept);
}

void RecentInventories::add(const QString& path)
{
    const QString absolute = Location::withoutPassword(Location::absolute(path));
    QStringList list = files();
    list.removeAll(absolute);
    list.prepend(absolute);
    store(list.mid(0, kept));
}

void RecentInventories::remove(const QString& path)
{
    QStringList list = files();
    // The path is compared as given; unlike add(), it is not made absolute first.
    list.removeAll(path);
    store(list);
}

void RecentInventories::store(const QStringList& files)
{
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.setValue(key, files);
    settings.sync();
}
