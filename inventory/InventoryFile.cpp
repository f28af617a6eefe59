/*
 * Opens a database location and checks that it holds every table the schema names, giving text for
 * the user when it does not. Locations that are not file paths go straight to createOrOpen. File
 * paths must first exist as regular files. Both kinds then pass through whyNotAnInventory.
 */
#include "inventory/InventoryFile.h"

#include "store/Database.h"
#include "store/Location.h"
#include "store/ResultSet.h"
#include "store/Schema.h"

#include <QFileInfo>
#include <QSet>

namespace InventoryFile {

const QStringList& tableNames()
{
    return Schema::tableNames();
}

QString whyNotAnInventory(Database& db)
{
    if (!db.isOpen())
        return QStringLiteral("No inventory is open.");
    const QStringList names = db.tableNames();
    if (db.error())
        return db.errorMessage();
    // Names are lowered on both sides, so a table whose case differs from the schema still counts.
    // The first missing table in schema order is the one reported.
    QSet<QString> present;
    for (const QString& name : names)
        present.insert(name.toLower());
    for (const QString& table : tableNames()) {
        if (!present.contains(table.toLower()))
            return QStringLiteral("It is not a Quorvane inventory: it has no table %1.").arg(table);
    }
    return {};
}

QString open(Database& db, const QString& path)
{
    // A server inventory is named by its URL; libpq finds its password in the usual places.
    if (!Location::isFilePath(path)) {
        db.setFile(path);
        if (!db.createOrOpen())
            return db.errorMessage();
        return whyNotAnInventory(db);
    }
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("There is no file %1.").arg(path);
    if (!file.isFile())
        return QStringLiteral("%1 is not a file.").arg(path);
    db.setFile(path);
    if (!db.createOrOpen())
        return db.errorMessage();
    return whyNotAnInventory(db);
}

bool holdsMachines(Database& db)
{
    // A select that fails, as when there is no Machines table, yields no result set and so gives
    // false. A result set that was made is closed before returning.
    auto machines = db.select(QStringLiteral("SELECT 1 FROM Machines LIMIT 1"));
    const bool any = machines && !machines->eof();
    if (machines)
        machines->close();
    return any;
}

} // namespace InventoryFile
