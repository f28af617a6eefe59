#include "inventory/DataFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataFolders {

QString dataFiles(const QString& applicationFolder)
{
    const QFileInfo folder(applicationFolder);
    if (folder.isDir() && folder.isWritable())
        return QDir(applicationFolder).filePath(QStringLiteral("DataFiles"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("DataFiles"));
}

QString databaseBackups(const QString& applicationFolder)
{
    return QDir(dataFiles(applicationFolder)).filePath(QStringLiteral("DatabaseBackups"));
}

void prepare(const QString& applicationFolder)
{
    QDir().mkpath(dataFiles(applicationFolder));
    QDir().mkpath(databaseBackups(applicationFolder));
}

} // namespace DataFolders
