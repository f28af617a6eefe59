// quorvane check [--repair] FILE
#include "cli/CommandLine.h"

#include "inventory/Check.h"
#include "store/Database.h"
#include "store/Location.h"

namespace cli {

// Checks one inventory, prints the report's lines and, with --repair, repairs what was found and
// checks again. Misuse, an unopenable file or a check that could not run exits with exitUnusable.
// Problems that remain, or a repair that fails, exit with exitProblems; a clean report exits with
// exitOk. A protected inventory is unlocked through the passphrase file before the check, and any
// other code from unlockIfProtected is returned unchanged.
int checkCommand(const Context& context)
{
    QStringList arguments = context.arguments;
    // removeAll strips every --repair, so the flag may appear more than once and anywhere among
    // the arguments.
    const bool repair = arguments.removeAll(QStringLiteral("--repair")) > 0;
    QString passphraseFile;
    if (!takeOption(arguments, QStringLiteral("--passphrase-file"), passphraseFile) || arguments.size() != 1 ||
        arguments.constFirst().startsWith(QLatin1String("--"))) {
        printError(QStringLiteral("usage: quorvane check [--repair] FILE"));
        return exitUnusable;
    }
    const QString file = arguments.constFirst();
    // Shown without its password, when it is a URL that holds one.
    const QString shown = Location::withoutPassword(file);
    Database db;
    if (!openInventory(db, file))
        return exitUnusable;
    // With the passphrase, a protected inventory's sealed passwords are checked to open.
    if (const int unlocked = unlockIfProtected(db, passphraseFile, false); unlocked != exitOk)
        return unlocked;
    Check::Report report = Check::run(db);
    if (!report.ran) {
        printError(QStringLiteral("%1 cannot be checked: %2").arg(shown, report.error));
        return exitUnusable;
    }
    for (const QString& line : report.lines())
        print(line);
    // Without --repair, or with nothing found, the first report alone decides the exit code and no
    // repair is attempted.
    if (!repair || report.problems() == 0)
        return report.problems() == 0 ? exitOk : exitProblems;

    const Check::Repaired repaired = Check::repair(db, context.backupsFolder());
    if (!repaired.outcome) {
        printError(QStringLiteral("%1 was not repaired: %2").arg(shown, repaired.outcome.message));
        return exitProblems;
    }
    print(QString());
    if (!repaired.backup.isEmpty())
        print(QStringLiteral("Backed up first as %1").arg(repaired.backup));
    print(repaired.changes.isEmpty() ? QStringLiteral("Repair changed nothing.") : QStringLiteral("Repair:"));
    for (const QString& change : repaired.changes)
        print(QStringLiteral("  - ") + change);
    // The check runs again on the same db, so the final exit code reflects what the repair left.
    report = Check::run(db);
    print(QString());
    print(QStringLiteral("After the repair:"));
    for (const QString& line : report.lines())
        print(line);
    return report.ran && report.problems() == 0 ? exitOk : exitProblems;
}

} // namespace cli
