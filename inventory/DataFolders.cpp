#include "inventory/DataFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace DataFolders {

namespace {

const QString dataFilesName = QStringLiteral("DataFiles");
const QString backupsName = QStringLiteral("DatabaseBackups");

QStringList inventoriesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.sqlite")}, QDir::Files);
}

// Moves every file of `from` into `to`, never over a file that is there already; `inventories`
// counts the inventory files among them.
void moveFiles(const QString& from, const QString& to, Move& move, bool inventories)
{
    const QDir source(from);
    const QStringList names = source.entryList(QDir::Files | QDir::Hidden);
    if (names.isEmpty())
        return;
    makePrivate(to);
    for (const QString& name : names) {
        const QString target = QDir(to).filePath(name);
        // QFile::rename copies when the two folders are on different disks; it never overwrites.
        if (!QFileInfo::exists(target) && QFile::rename(source.filePath(name), target)) {
            ++move.files;
            if (inventories && name.endsWith(QLatin1String(".sqlite")))
                ++move.inventories;
        } else {
            move.left.append(source.filePath(name));
        }
    }
}

} // namespace

QString userDataFiles()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(dataFilesName);
}

bool isBuildFolder(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QStringLiteral("CMakeCache.txt"))).isFile();
}

QString dataFiles(const QString& applicationFolder)
{
    const QFileInfo beside(QDir(applicationFolder).filePath(dataFilesName));
    if (beside.isDir() && beside.isWritable() && !isBuildFolder(applicationFolder))
        return beside.filePath();
    return userDataFiles();
}

QString databaseBackups(const QString& applicationFolder)
{
    return QDir(dataFiles(applicationFolder)).filePath(backupsName);
}

bool makePrivate(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    for (QString at = absolute; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString& part : missing) {
        if (::mkdir(QFile::encodeName(part).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (!QFileInfo(absolute).isDir())
        return false;
    // A folder of an earlier version was made with the user's umask; one that is not ours stays as it is.
    ::chmod(QFile::encodeName(absolute).constData(), 0700);
    return true;
}

void prepare(const QString& applicationFolder)
{
    makePrivate(dataFiles(applicationFolder));
    makePrivate(databaseBackups(applicationFolder));
}

Move moveOutOfBuildFolder(const QString& buildFolder, const QString& current)
{
    Move move;
    if (!isBuildFolder(buildFolder))
        return move;
    const QString earlier = QDir(buildFolder).filePath(dataFilesName);
    move.from = earlier;
    move.to = current;
    if (QFileInfo(earlier).canonicalFilePath() == QFileInfo(current).canonicalFilePath() ||
        inventoriesIn(earlier).isEmpty() || !inventoriesIn(current).isEmpty())
        return move;
    moveFiles(QDir(earlier).filePath(backupsName), QDir(current).filePath(backupsName), move, false);
    moveFiles(earlier, current, move, true);
    // Only empty folders go: rmdir leaves a folder that still holds anything.
    QDir(earlier).rmdir(backupsName);
    QDir(buildFolder).rmdir(dataFilesName);
    return move;
}

} // namespace DataFolders
