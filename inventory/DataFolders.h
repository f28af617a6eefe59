#pragma once

#include <QString>
#include <QStringList>

// The folders Quorvane keeps its files in: DataFiles in the user's data folder (with DatabaseBackups
// inside it), or beside the application for a portable copy, one whose executable sits beside a
// DataFiles folder of its own. The windows and the command line both reach them through here, so
// that both write their backups to the same place.
namespace DataFolders {

QString dataFiles(const QString& applicationFolder);
QString databaseBackups(const QString& applicationFolder);
// DataFiles in the user's data folder, where an installed Quorvane keeps its inventories.
QString userDataFiles();
// Makes both folders when they are missing, and keeps both readable by their owner only (the names of
// inventories and their backups are nobody else's business); a folder that cannot be made is not
// reported here (the code that writes into it says so).
void prepare(const QString& applicationFolder);

// Makes `folder` and whatever of its parents is missing, each readable by its owner only, and makes
// `folder` itself so when it was there already; false when it cannot be made.
bool makePrivate(const QString& folder);

// A CMake build folder: a Quorvane run from there is a developer's build, never a portable copy, and
// a DataFiles in it would go with the next clean of the build.
bool isBuildFolder(const QString& folder);

// What moving an earlier run's DataFiles did.
struct Move
{
    QString from;
    QString to;
    int inventories = 0; // inventory files moved
    int files = 0;       // every file moved, backups included
    QStringList left;    // files that stayed behind: a file of that name was already there, or moving failed
    bool happened() const { return files > 0 || !left.isEmpty(); }
};

// Earlier versions kept DataFiles beside the executable, which for the run command was its build
// folder. When `buildFolder` is a build folder whose DataFiles holds inventories (".sqlite" files)
// and `current` holds none, moves its files and its backups into `current` (and DatabaseBackups in
// it), and removes the folders it emptied. Otherwise moves nothing.
Move moveOutOfBuildFolder(const QString& buildFolder, const QString& current);

} // namespace DataFolders
