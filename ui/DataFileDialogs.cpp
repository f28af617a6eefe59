#include "ui/DataFileDialogs.h"

#include "ui/Session.h"

#include <QFileInfo>
#include <QSettings>

namespace ui {

namespace {

const QString folderKey = QStringLiteral("FileDialogs/folder");

// What some file system refuses in a name: the separators of both kinds, the characters Windows
// keeps for itself, and control characters.
bool refused(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"/\\:*?\"<>|").contains(c);
}

QString remember(const QString& path)
{
    if (!path.isEmpty()) {
        QSettings settings(app().settingsFile(), QSettings::IniFormat);
        settings.setValue(folderKey, QFileInfo(path).absolutePath());
        settings.sync();
    }
    return path;
}

} // namespace

QString fileNameFrom(const QString& text)
{
    QString name;
    name.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // "Title: subject" reads as "Title - subject"; a colon inside a word ("10:30") becomes a dash.
        if (c == QLatin1Char(':') && i + 1 < text.size() && text.at(i + 1).isSpace())
            name += QStringLiteral(" -");
        else if (c.isSpace())
            name += QLatin1Char(' ');
        else
            name += refused(c) ? QLatin1Char('-') : c;
    }
    name = name.simplified();
    // A leading dot hides the file; Windows drops trailing dots and blanks.
    qsizetype first = 0;
    while (first < name.size() && name.at(first) == QLatin1Char('.'))
        ++first;
    qsizetype end = name.size();
    while (end > first && (name.at(end - 1) == QLatin1Char('.') || name.at(end - 1) == QLatin1Char(' ')))
        --end;
    return name.mid(first, end - first).trimmed();
}

QString lastFileFolder()
{
    const QString folder = QSettings(app().settingsFile(), QSettings::IniFormat).value(folderKey).toString();
    // A folder since removed, or on a disk no longer there, is no place to start.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return app().dataFilesFolder();
}

QString chooseFileToSave(const QString& title, const QString& prompt, const QString& name, const QString& extension)
{
    return remember(Dialogs::current().saveFile(title, prompt, fileNameFrom(name) + QLatin1Char('.') + extension,
                                                lastFileFolder()));
}

QString chooseFileToOpen(const QString& title, const FileType& type)
{
    return remember(Dialogs::current().openFile(title, lastFileFolder(), type));
}

QStringList chooseFilesToOpen(const QString& title, const FileType& type)
{
    const QStringList paths = Dialogs::current().openFiles(title, lastFileFolder(), type);
    if (!paths.isEmpty())
        remember(paths.constFirst());
    return paths;
}

} // namespace ui
