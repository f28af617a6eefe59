// quorvane import-scan FILE SCAN.json... [--dry-run] [--install]
#include "cli/CommandLine.h"

#include "inventory/ScanImport.h"
#include "store/Database.h"

#include <QFile>

namespace cli {

int importScanCommand(const Context& context)
{
    const QString usage = QStringLiteral("usage: quorvane import-scan FILE SCAN.json... [--dry-run] [--install]");
    QStringList arguments = context.arguments;
    // Both flags are taken from anywhere in the list, any number of times.
    const bool dryRun = arguments.removeAll(QStringLiteral("--dry-run")) > 0;
    const bool install = arguments.removeAll(QStringLiteral("--install")) > 0;
    // FILE and at least one scan must remain, and any other "--" argument is a usage error.
    if (arguments.size() < 2) {
        printError(usage);
        return exitUnusable;
    }
    for (const QString& argument : std::as_const(arguments)) {
        if (argument.startsWith(QLatin1String("--"))) {
            printError(usage);
            return exitUnusable;
        }
    }
    // The first positional argument is the inventory, and the rest are scans in the order given.
    const QString file = arguments.takeFirst();
    // A scan file that cannot be read is refused as a scan that cannot be understood is.
    QList<ScanImport::Read> scans;
    for (const QString& name : std::as_const(arguments)) {
        QFile scan(name);
        if (!scan.open(QIODevice::ReadOnly)) {
            // An unreadable scan becomes an entry with no content and a reason, so it is reported
            // like a scan that could not be parsed, and the other scans still go ahead.
            scans.append({name, std::nullopt, QStringLiteral("cannot be read: %1").arg(scan.errorString())});
            continue;
        }
        // Each readable file goes through readAll on its own, and the results are gathered in
        // order.
        scans += ScanImport::readAll({{name, scan.readAll()}});
    }
    Database db;
    if (!openInventory(db, file))
        return exitUnusable;

    if (dryRun) {
        const ScanImport::Plan plan = ScanImport::preview(db, scans, install);
        // Only a Failed outcome stops the dry run. Any other unsuccessful outcome still prints the
        // summary, then its message, and exits with exitProblems.
        if (plan.outcome.kind == Outcome::Kind::Failed) {
            printError(plan.outcome.message);
            return exitProblems;
        }
        for (const QString& line : plan.summary())
            print(line);
        print(QStringLiteral("Dry run: nothing was written."));
        if (!plan.outcome)
            printError(plan.outcome.message);
        return plan.outcome ? exitOk : exitProblems;
    }
    const ScanImport::Imported imported = ScanImport::import(db, scans, install, context.backupsFolder());
    // The summary is printed only when the plan holds machines, and it is printed even if the
    // import then fails.
    if (!imported.plan.machines.isEmpty())
        for (const QString& line : imported.plan.summary())
            print(line);
    if (!imported.outcome) {
        printError(QStringLiteral("nothing was imported: %1").arg(imported.outcome.message));
        return exitProblems;
    }
    print(QStringLiteral("Imported, after a backup to %1").arg(imported.backup));
    return exitOk;
}

} // namespace cli
