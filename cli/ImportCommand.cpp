// quorvane import TABLE FILE INPUT.csv [--existing skip|update|add] [--dry-run]
#include "cli/CommandLine.h"

#include "inventory/Import.h"
#include "inventory/InventoryFile.h"
#include "inventory/Transfer.h"
#include "store/Database.h"
#include "store/Location.h"

#include <QFile>

namespace cli {

int importCommand(const Context& context)
{
    const QString usage =
        QStringLiteral("usage: quorvane import %1 FILE INPUT.csv [--existing skip|update|add] [--dry-run]")
            .arg(Transfer::tableNames(true).join(QLatin1Char('|')));
    QStringList arguments = context.arguments;
    QString existingText = QStringLiteral("skip");
    Transfer::Existing existing = Transfer::Existing::Skip;
    if (!takeOption(arguments, QStringLiteral("--existing"), existingText) ||
        !Transfer::existingFromText(existingText, existing)) {
        printError(usage);
        return exitUnusable;
    }
    const bool dryRun = arguments.removeAll(QStringLiteral("--dry-run")) > 0;
    const Transfer::Table* table = arguments.size() == 3 ? Transfer::table(arguments.at(0)) : nullptr;
    if (!table || !table->importable || arguments.at(1).startsWith(QLatin1String("--")) ||
        arguments.at(2).startsWith(QLatin1String("--"))) {
        printError(usage);
        return exitUnusable;
    }
    const QString file = arguments.at(1);
    // Shown without its password, when it is a URL that holds one.
    const QString shown = Location::withoutPassword(file);
    const QString input = arguments.at(2);
    QFile csv(input);
    if (!csv.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("%1 cannot be read: %2").arg(input, csv.errorString()));
        return exitUnusable;
    }
    const QList<Transfer::Source> sources{{table->name, input, csv.readAll()}};
    Database db;
    const QString why = InventoryFile::open(db, file);
    if (!why.isEmpty()) {
        printError(QStringLiteral("%1 cannot be opened as an inventory: %2").arg(shown, why));
        return exitUnusable;
    }

    if (dryRun) {
        const Transfer::Plan plan = Transfer::preview(db, sources, existing);
        if (!plan.outcome) {
            printError(plan.outcome.message);
            return exitUnusable;
        }
        for (const QString& line : plan.summary())
            print(line);
        print(QStringLiteral("Dry run: nothing was written."));
        return plan.rejected() > 0 ? exitProblems : exitOk;
    }
    const Transfer::Imported imported = Transfer::import(db, sources, existing, context.backupsFolder());
    if (!imported.plan.outcome) {
        printError(imported.outcome.message);
        return exitUnusable;
    }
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
