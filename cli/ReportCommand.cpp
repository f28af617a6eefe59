// quorvane report licences|locations|person ID|machine ID FILE [--pdf OUT.pdf] [--csv OUT.csv]
#include "cli/CommandLine.h"

#include "inventory/WholeFile.h"
#include "reports/ReportLayout.h"
#include "reports/Reports.h"
#include "store/Database.h"
#include "store/Location.h"

#include <QFileInfo>

#include <algorithm>

namespace cli {

namespace {

const QString usage = QStringLiteral(
    "usage: quorvane report licences|locations|person ID|machine ID FILE [--pdf OUT.pdf] [--csv OUT.csv]");

} // namespace

// Strips the --pdf and --csv options, checks the remaining words, opens the inventory and builds
// the report. It then prints the report's lines, or writes the CSV and PDF files it was asked for.
// Bad usage, an unopenable file or a report with no CSV form give exitUnusable; a report or write
// that fails gives exitProblems.
int reportCommand(const Context& context)
{
    QStringList arguments = context.arguments;
    QString pdf;
    QString csv;
    if (!takeOption(arguments, QStringLiteral("--pdf"), pdf) || !takeOption(arguments, QStringLiteral("--csv"), csv)) {
        printError(usage);
        return exitUnusable;
    }
    const QString kind = arguments.value(0);
    const bool keyed = kind == QLatin1String("person") || kind == QLatin1String("machine");
    const bool known = keyed || kind == QLatin1String("licences") || kind == QLatin1String("locations");
    // After the options are taken, only the kind, an ID for person or machine, and the file may
    // remain. For example "person 42 inv.sqlite" is three words and "licences inv.sqlite" is two;
    // any leftover word starting with "--" is refused.
    if (!known || arguments.size() != (keyed ? 3 : 2) ||
        std::any_of(arguments.cbegin(), arguments.cend(),
                    [](const QString& a) { return a.startsWith(QLatin1String("--")); })) {
        printError(usage);
        return exitUnusable;
    }
    const QString key = keyed ? arguments.at(1) : QString();
    // The file is always the last word, so for keyed kinds the ID sits between kind and file.
    const QString file = arguments.constLast();
    // Shown without its password, when it is a URL that holds one.
    const QString shown = Location::withoutPassword(file);

    Database db;
    if (!openInventory(db, file))
        return exitUnusable;
    // Any kind that reaches the last branch is "machine", because unknown kinds were refused
    // above.
    Reports::Report report = kind == QLatin1String("licences")    ? Reports::licences(db)
                             : kind == QLatin1String("locations") ? Reports::locations(db)
                             : kind == QLatin1String("person")    ? Reports::person(db, key)
                                                                  : Reports::machine(db, key);
    if (!report.outcome) {
        printError(QStringLiteral("no %1 report from %2: %3").arg(kind, shown, report.outcome.message));
        return exitProblems;
    }
    // Checked before anything is written, so a CSV request on a sheet leaves no PDF behind either.
    if (!csv.isEmpty() && !report.tabular) {
        printError(QStringLiteral("the %1 report is a sheet, not a table: it has no CSV form").arg(kind));
        return exitUnusable;
    }
    if (pdf.isEmpty() && csv.isEmpty()) {
        for (const QString& line : report.lines())
            print(line);
        return exitOk;
    }
    // The CSV is written before the PDF, and a CSV failure returns before the PDF is tried.
    if (!csv.isEmpty()) {
        const QString failed = WholeFile::write(csv, {Reports::csv(*report.tabular).toUtf8()});
        if (!failed.isEmpty()) {
            printError(QStringLiteral("%1 could not be written: %2").arg(csv, failed));
            return exitProblems;
        }
        print(QStringLiteral("Wrote %1").arg(csv));
    }
    if (!pdf.isEmpty()) {
        const Outcome written = Reports::writePdf(report, Location::title(file), QDate::currentDate(), pdf);
        if (!written) {
            printError(written.message);
            return exitProblems;
        }
        print(QStringLiteral("Wrote %1").arg(pdf));
    }
    return exitOk;
}

} // namespace cli
