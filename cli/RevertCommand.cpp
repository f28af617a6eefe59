// quorvane revert FILE ENTRY
#include "cli/CommandLine.h"

#include "inventory/History.h"
#include "store/Database.h"

#include <QRegularExpression>

namespace cli {

// Expects FILE then ENTRY, a plain decimal history entry number, and reverts that entry.
int revertCommand(const Context& context)
{
    const QStringList& arguments = context.arguments;
    bool number = false;
    const qint64 entry = arguments.size() == 2 ? arguments.at(1).toLongLong(&number) : 0;
    // When there are not exactly two words, number stays false. The pattern also refuses a sign
    // such as "-5" or "+5", which toLongLong would accept.
    if (!number || arguments.constFirst().startsWith(QLatin1String("--")) ||
        !QRegularExpression(QStringLiteral("^[0-9]+$")).match(arguments.at(1)).hasMatch()) {
        printError(QStringLiteral("usage: quorvane revert FILE ENTRY"));
        return exitUnusable;
    }
    const QString file = arguments.constFirst();
    Database db;
    if (!openInventory(db, file))
        return exitUnusable;
    const Outcome outcome = History::revert(db, entry);
    if (!outcome) {
        printError(outcome.message);
        return exitProblems;
    }
    print(outcome.message);
    return exitOk;
}

} // namespace cli
