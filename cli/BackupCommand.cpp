// quorvane backup FILE|URL
#include "cli/CommandLine.h"

#include "inventory/Backups.h"
#include "store/Database.h"
#include "store/Location.h"

namespace cli {

// Makes a user backup of the one inventory named on the command line and prints the backup's path.
// The inventory is first opened to prove it is one; its Database is destroyed at the end of that
// block, before Backups::make runs. A file that cannot be opened exits with exitUnusable, a failed
// backup with exitProblems.
int backupCommand(const Context& context)
{
    if (context.arguments.size() != 1 || context.arguments.constFirst().startsWith(QLatin1String("--"))) {
        printError(QStringLiteral("usage: quorvane backup FILE"));
        return exitUnusable;
    }
    const QString file = context.arguments.constFirst();
    // A server's URL may carry its password; what is printed never does.
    const QString shown = Location::withoutPassword(file);
    {
        Database db;
        if (!openInventory(db, file))
            return exitUnusable;
    }
    const Backups::Made made = Backups::make(file, context.backupsFolder(), Backups::Kind::UserMade);
    if (!made.outcome) {
        printError(QStringLiteral("the backup of %1 could not be made: %2").arg(shown, made.outcome.message));
        return exitProblems;
    }
    print(made.path);
    return exitOk;
}

} // namespace cli
