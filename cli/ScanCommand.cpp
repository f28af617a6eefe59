// quorvane scan [--output FILE.json]
#include "cli/CommandLine.h"

#include "inventory/WholeFile.h"
#include "scan/Reader.h"
#include "scan/ScanFormat.h"

namespace cli {

int scanCommand(const Context& context)
{
    QStringList arguments = context.arguments;
    // Noted before the option is taken, so an --output that leaves an empty name is refused rather
    // than silently written to standard output.
    const bool toFile = arguments.contains(QStringLiteral("--output"));
    QString output;
    if (!takeOption(arguments, QStringLiteral("--output"), output) || !arguments.isEmpty() ||
        (toFile && output.isEmpty())) {
        printError(QStringLiteral("usage: quorvane scan [--output FILE.json]"));
        return exitUnusable;
    }
    const Scan::Result scan = Scan::read();
    // Standard output carries the scan alone; what could not be read is said beside it.
    for (const QString& item : scan.unread)
        printError(QStringLiteral("not read: %1").arg(item));
    const QByteArray json = Scan::toJson(scan);
    if (!toFile) {
        // A short write or a failed flush, such as into a closed pipe, gives exitProblems even
        // though the scan itself succeeded.
        const bool written = std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout) ==
                             static_cast<size_t>(json.size());
        return std::fflush(stdout) == 0 && written ? exitOk : exitProblems;
    }
    // Empty text means the path may be written; otherwise it is the reason it may not, and nothing
    // is written.
    QString why = WholeFile::refusal(output);
    if (why.isEmpty())
        why = WholeFile::write(output, {json});
    if (!why.isEmpty()) {
        printError(QStringLiteral("%1 could not be written: %2").arg(output, why));
        return exitProblems;
    }
    print(QStringLiteral("Wrote the scan of %1 to %2").arg(scan.machineName, output));
    return exitOk;
}

} // namespace cli
