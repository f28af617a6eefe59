#pragma once

#include <QString>

// The folders Quorvane keeps its files in: DataFiles beside the application when that folder is
// writable (else in the user's data folder), and DatabaseBackups inside it. The windows and the
// command line both reach them through here, so that both write their backups to the same place.
namespace DataFolders {

QString dataFiles(const QString& applicationFolder);
QString databaseBackups(const QString& applicationFolder);
// Makes both folders when they are missing; a folder that cannot be made is not reported here (the
// code that writes into it says so).
void prepare(const QString& applicationFolder);

} // namespace DataFolders
