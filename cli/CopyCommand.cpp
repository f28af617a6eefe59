// quorvane copy SOURCE TARGET
#include "cli/CommandLine.h"

#include "inventory/Copy.h"
#include "inventory/InventoryFile.h"
#include "store/Database.h"
#include "store/Location.h"

namespace cli {

// Needs exactly SOURCE and TARGET, opens SOURCE and copies it into TARGET. Misuse or an unopenable
// source gives exitUnusable, a failed copy exitProblems, and success prints the row count.
int copyCommand(const Context& context)
{
    const QStringList& arguments = context.arguments;
    // Any argument that starts with "--" is refused, so this command takes no options at all.
    if (arguments.size() != 2 || arguments.at(0).startsWith(QLatin1String("--")) ||
        arguments.at(1).startsWith(QLatin1String("--"))) {
        printError(QStringLiteral("usage: quorvane copy SOURCE TARGET"));
        return exitUnusable;
    }
    // A URL may carry its password; what is printed never does.
    const QString source = Location::withoutPassword(arguments.at(0));
    const QString target = Location::withoutPassword(arguments.at(1));
    Database db;
    // The raw argument, password and all, is what gets opened; the stripped forms serve only the
    // messages. Calling InventoryFile::open directly lets the message call the file the source.
    const QString why = InventoryFile::open(db, arguments.at(0));
    if (!why.isEmpty()) {
        printError(QStringLiteral("%1 cannot be opened as an inventory: %2").arg(source, why));
        return exitUnusable;
    }
    const Copy::Copied copied = Copy::copyInventory(db, arguments.at(1));
    if (!copied.outcome) {
        printError(QStringLiteral("%1 was not copied to %2: %3").arg(source, target, copied.outcome.message));
        return exitProblems;
    }
    // The noun follows the count: 1 gives "Copied 1 row", while 0 or 2 give "rows".
    print(QStringLiteral("Copied %1 %2 from %3 to %4")
              .arg(copied.rows)
              .arg(copied.rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"), source, target));
    return exitOk;
}

} // namespace cli
