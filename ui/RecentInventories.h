#pragma once

#include <QString>
#include <QStringList>

// The inventories the user opened last, newest first, kept in a small settings file so that the
// File menu can offer them again at the next run. Server inventories are kept by URL, never with a
// password. Nothing here opens a file.
class RecentInventories
{
public:
    static constexpr int kept = 8;

    explicit RecentInventories(QString settingsFile);

    QStringList files() const;
    // Puts the file (or server URL) first, once, and forgets the oldest beyond `kept`.
    void add(const QString& path);
    void remove(const QString& path);

private:
    void store(const QStringList& files);

    QString m_settingsFile;
};
