// quorvane export TABLE FILE [--output OUT.csv] [--with-passwords] [--bom]
#include "cli/CommandLine.h"

#include "inventory/Csv.h"
#include "inventory/Transfer.h"
#include "store/Database.h"
#include "store/Location.h"

namespace cli {

int exportCommand(const Context& context)
{
    // The usage line lists the exportable table names joined by "|", so it follows Transfer's
    // table list.
    const QString usage = QStringLiteral("usage: quorvane export %1 FILE [--output OUT.csv] [--with-passwords] [--bom]")
                              .arg(Transfer::tableNames(false).join(QLatin1Char('|')));
    QStringList arguments = context.arguments;
    QString output;
    QString passphraseFile;
    // --passphrase-file is accepted here too, although only --with-passwords makes any use of it.
    if (!takeOption(arguments, QStringLiteral("--output"), output) ||
        !takeOption(arguments, QStringLiteral("--passphrase-file"), passphraseFile)) {
        printError(usage);
        return exitUnusable;
    }
    // removeAll drops every occurrence, so a flag given twice is accepted, unlike the options
    // taken by takeOption.
    const bool withPasswords = arguments.removeAll(QStringLiteral("--with-passwords")) > 0;
    const bool bom = arguments.removeAll(QStringLiteral("--bom")) > 0;
    // Once the options are gone, exactly TABLE and FILE must remain, and TABLE must be a table
    // Transfer knows.
    if (arguments.size() != 2 || !Transfer::table(arguments.at(0)) || arguments.at(1).startsWith(QLatin1String("--"))) {
        printError(usage);
        return exitUnusable;
    }
    const QString file = arguments.at(1);
    // Shown without its password, when it is a URL that holds one.
    const QString shown = Location::withoutPassword(file);
    Database db;
    if (!openInventory(db, file))
        return exitUnusable;
    // A protected inventory's passwords are exported as their original text, which takes the passphrase.
    if (withPasswords) {
        // With ask true, a protected inventory's passphrase is typed on the terminal when no file
        // names it. An unprotected inventory goes on with no prompt, and a failure returns its
        // exit code as is.
        const int unlocked = unlockIfProtected(db, passphraseFile, true);
        if (unlocked != exitOk)
            return unlocked;
    }
    const Transfer::Exported exported = Transfer::exportTable(db, arguments.at(0), withPasswords);
    if (!exported.outcome) {
        printError(QStringLiteral("%1 could not be exported from %2: %3")
                       .arg(arguments.at(0), shown, exported.outcome.message));
        return exitProblems;
    }
    // The warning goes to standard error, so it never mixes with CSV written to standard output.
    if (withPasswords)
        printError(QStringLiteral("warning: the export holds the passwords in the clear; keep it as safe as the "
                                  "inventory itself"));
    if (output.isEmpty()) {
        // With no --output the CSV goes to standard output, with the BOM in front only for --bom.
        // Success needs every byte written and the flush to succeed, and no summary line is
        // printed, so standard output holds nothing but the CSV.
        const QByteArray bytes = bom ? Csv::utf8Bom() + exported.csv : exported.csv;
        const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) ==
                             static_cast<size_t>(bytes.size());
        return std::fflush(stdout) == 0 && written ? exitOk : exitProblems;
    }
    const Outcome written = Transfer::writeCsvFile(output, exported.csv, bom, withPasswords);
    if (!written) {
        printError(QStringLiteral("%1 could not be written: %2").arg(output, written.message));
        return exitProblems;
    }
    // The row count is printed only on this path, where standard output does not carry the CSV.
    print(QStringLiteral("Wrote %1 rows to %2").arg(exported.rows).arg(output));
    return exitOk;
}

} // namespace cli
