// quorvane import TABLE FILE INPUT.csv [--existing skip|update|add] [--dry-run] [--skip-rejected]
//                 [--rejected REJECTED.csv]
#include "cli/CommandLine.h"

#include "inventory/Import.h"
#include "inventory/InventoryFile.h"
#include "inventory/Transfer.h"
#include "store/Database.h"
#include "store/Location.h"

#include <QFile>

#include <algorithm>

namespace cli {

namespace {

// What the plan says of the file: its counts and mapping on standard output; with `skipRejected` its
// rejected rows on standard error instead, one a line. Then the rejected rows saved to `rejectedFile`
// when it is named and there are any; false when they could not be.
bool report(const Transfer::Plan& plan, const Transfer::Source& source, bool skipRejected, const QString& rejectedFile)
{
    // Passing !skipRejected keeps the rejected rows out of the summary when --skip-rejected is
    // given; they are listed one per line on standard error instead.
    for (const QString& line : plan.summary(!skipRejected))
        print(line);
    if (skipRejected)
        for (const Transfer::TablePlan& table : plan.tables)
            for (const Transfer::Rejected& rejected : table.rejected)
                printError(QStringLiteral("%1, line %2 was rejected: %3")
                               .arg(table.fileName)
                               .arg(rejected.line)
                               .arg(rejected.reason));
    // With no --rejected, or with nothing rejected, no file is written, and that still counts as
    // success.
    if (rejectedFile.isEmpty() || plan.rejected() == 0)
        return true;
    // This is never null here, because importCommand only gets this far with a table that
    // Transfer::table found.
    const Transfer::Table* table = Transfer::table(source.table);
    // The rejected file is marked as holding passwords whenever any column of the table is a
    // password column, whatever the rejected rows hold.
    const bool passwords = std::any_of(table->columns.cbegin(), table->columns.cend(),
                                       [](const Transfer::Column& column) { return column.password; });
    const Outcome written = Transfer::writeCsvFile(
        rejectedFile, Transfer::rejectedRows(source, plan.tables.constFirst()), false, passwords);
    if (!written) {
        printError(QStringLiteral("%1 could not be written: %2").arg(rejectedFile, written.message));
        return false;
    }
    print(QStringLiteral("The rejected rows were saved to %1").arg(rejectedFile));
    return true;
}

} // namespace

int importCommand(const Context& context)
{
    const QString usage = QStringLiteral("usage: quorvane import %1 FILE INPUT.csv [--existing skip|update|add] "
                                         "[--dry-run] [--skip-rejected] [--rejected REJECTED.csv]")
                              .arg(Transfer::tableNames(true).join(QLatin1Char('|')));
    QStringList arguments = context.arguments;
    // --existing defaults to "skip". existingFromText also runs on that default, so an unknown
    // value is a usage error. The || chain stops at the first failure.
    QString existingText = QStringLiteral("skip");
    Transfer::Existing existing = Transfer::Existing::Skip;
    QString rejectedFile;
    QString passphraseFile;
    if (!takeOption(arguments, QStringLiteral("--passphrase-file"), passphraseFile) ||
        !takeOption(arguments, QStringLiteral("--existing"), existingText) ||
        !Transfer::existingFromText(existingText, existing) ||
        !takeOption(arguments, QStringLiteral("--rejected"), rejectedFile)) {
        printError(usage);
        return exitUnusable;
    }
    const bool dryRun = arguments.removeAll(QStringLiteral("--dry-run")) > 0;
    const bool skipRejected = arguments.removeAll(QStringLiteral("--skip-rejected")) > 0;
    // Without --skip-rejected, any rejected row stops the whole import.
    const Transfer::Rejects rejects = skipRejected ? Transfer::Rejects::AreLeftOut : Transfer::Rejects::StopTheImport;
    // Transfer::table is consulted only when exactly three arguments remain; otherwise the table
    // is null and the usage is printed.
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
    // The CSV is read whole before the inventory is opened, so an unreadable input never touches
    // the inventory.
    if (!csv.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("%1 cannot be read: %2").arg(input, csv.errorString()));
        return exitUnusable;
    }
    // A single source is built from the table's own name (not the text as typed), the input's path
    // and its bytes.
    const QList<Transfer::Source> sources{{table->name, input, csv.readAll()}};
    Database db;
    const QString why = InventoryFile::open(db, file);
    if (!why.isEmpty()) {
        printError(QStringLiteral("%1 cannot be opened as an inventory: %2").arg(shown, why));
        return exitUnusable;
    }
    // Passwords imported into a protected inventory are sealed with its key.
    if (!dryRun) {
        // A dry run writes nothing, so it skips unlocking. With ask false nobody is prompted, and
        // without --passphrase-file a protected inventory stays locked.
        const int unlocked = unlockIfProtected(db, passphraseFile, false);
        if (unlocked != exitOk)
            return unlocked;
    }

    if (dryRun) {
        const Transfer::Plan plan = Transfer::preview(db, sources, existing);
        if (!plan.outcome) {
            printError(plan.outcome.message);
            return exitUnusable;
        }
        const bool saved = report(plan, sources.constFirst(), skipRejected, rejectedFile);
        // This line is printed even when saving the rejected rows failed, before the exit code is
        // chosen.
        print(QStringLiteral("Dry run: nothing was written."));
        if (!saved)
            return exitProblems;
        if (plan.rejected() == 0)
            return exitOk;
        // With nothing rejected the exit code is 0. With --skip-rejected and at least one accepted
        // row it is 3, and otherwise 1. For example, 5 accepted and 2 rejected give 3 with the
        // flag and 1 without it, and 0 accepted with 2 rejected give 1 even with it.
        return skipRejected && plan.accepted() > 0 ? exitPartly : exitProblems;
    }
    const Transfer::Imported imported = Transfer::import(db, sources, existing, context.backupsFolder(), {}, rejects);
    if (!imported.plan.outcome) {
        printError(imported.outcome.message);
        return exitUnusable;
    }
    // The plan is reported even when the import then fails, so its rejected rows are still listed
    // and saved.
    const bool saved = report(imported.plan, sources.constFirst(), skipRejected, rejectedFile);
    if (!imported.outcome) {
        printError(QStringLiteral("nothing was imported: %1").arg(imported.outcome.message));
        return exitProblems;
    }
    if (imported.plan.rejected() > 0) {
        print(QStringLiteral("Imported without the %1 rejected rows, after a backup to %2")
                  .arg(imported.plan.rejected())
                  .arg(imported.backup));
        // Failing to save the rejected rows turns exitPartly into exitProblems, though the import
        // itself stands.
        return saved ? exitPartly : exitProblems;
    }
    print(QStringLiteral("Imported, after a backup to %1").arg(imported.backup));
    // Here too, failing to save the rejected rows turns success into exitProblems.
    return saved ? exitOk : exitProblems;
}

} // namespace cli
