// quorvane history FILE [--machine ID|--person ID|--product ID] [--since DATE] [--csv] [--prune-before DATE]
#include "cli/CommandLine.h"

#include "inventory/Backups.h"
#include "inventory/Csv.h"
#include "inventory/History.h"
#include "store/Database.h"
#include "store/Location.h"
#include "store/ResultSet.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cstdio>

#include <optional>

namespace cli {

namespace {

const QString historyUsage = QStringLiteral("usage: quorvane history FILE [--machine ID|--person ID|--product ID] "
                                            "[--since DATE] [--csv] [--prune-before DATE]");

// The start of a day, or a moment of it, in local time: 2026-12-01 or 2026-12-01T14:30.
std::optional<QDateTime> dateFrom(const QString& text)
{
    // Only a 10-character text counts as a whole day, so "2026-12-01" becomes local midnight. A
    // longer text such as "2026-12-01T14:30" falls through and is parsed as a moment.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid() && text.size() == 10)
        return QDateTime(day, QTime(0, 0), Qt::LocalTime);
    // Qt reads a moment with no zone as local time, and one that gives an offset keeps that
    // offset.
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

// A stored moment (UTC) as the local clock showed it.
QString localTime(const QString& stored)
{
    // A stored value that does not parse as an ISO moment is shown as it was stored rather than
    // dropped.
    const QDateTime when = QDateTime::fromString(stored, Qt::ISODateWithMs);
    return when.isValid() ? when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : stored;
}

// The record an entry is about: its name, then its table and key.
QString recordText(const QString& table, const QString& key, const QString& name)
{
    // With no table, only the name is shown, and it may be empty. With one, "Machines", "12" and
    // "PC-7" give "PC-7 (Machines 12)", and an empty name gives "Machines 12".
    if (table.isEmpty())
        return name;
    const QString where = table + QLatin1Char(' ') + key;
    return name.isEmpty() ? where : QStringLiteral("%1 (%2)").arg(name, where);
}

QString shownAction(const QString& stored)
{
    // An action History does not recognise is shown as its stored text.
    const std::optional<History::Action> action = History::actionFrom(stored);
    return action ? History::shownAction(*action) : stored;
}

// Makes an automatic backup, then removes the history from before `before`. Nothing is pruned
// unless the backup succeeded, and on success the prune's own message is printed as its result.
int prune(Database& db, const QString& file, const QString& shown, const QDateTime& before, const Context& context)
{
    // Whatever goes can still be found in the backup made first.
    const Backups::Made backup = Backups::makeAutomatic(file, context.backupsFolder(), Backups::Reason::HistoryPrune);
    if (!backup.outcome) {
        printError(QStringLiteral("%1 could not be backed up first, so nothing was removed: %2")
                       .arg(shown, backup.outcome.message));
        return exitProblems;
    }
    const Outcome pruned = History::pruneBefore(db, before);
    if (!pruned) {
        printError(QStringLiteral("the history of %1 was not pruned: %2").arg(shown, pruned.message));
        return exitProblems;
    }
    // The backup is named only once both steps have succeeded; when the prune fails, the backup
    // stays but is not named here.
    print(QStringLiteral("Backed up first as %1").arg(backup.path));
    print(pruned.message);
    return exitOk;
}

} // namespace

int historyCommand(const Context& context)
{
    QStringList arguments = context.arguments;
    const bool csv = arguments.removeAll(QStringLiteral("--csv")) > 0;
    QString since;
    QString pruneBefore;
    History::Query query;
    int records = 0;
    // usable becomes false when --since or --prune-before is given twice or without its value; the
    // usage check below then refuses the call.
    bool usable = takeOption(arguments, QStringLiteral("--since"), since) &&
                  takeOption(arguments, QStringLiteral("--prune-before"), pruneBefore);
    // Each record option maps to the table name the query filters on.
    const std::pair<const char*, const char*> kinds[] = {
        {"--machine", "Machines"}, {"--person", "People"}, {"--product", "Software"}};
    for (const auto& [option, table] : kinds) {
        QString key;
        // Once usable is false, && skips takeOption, so the key stays empty and the option is not
        // counted; the usage error follows anyway.
        usable = usable && takeOption(arguments, QLatin1String(option), key);
        if (key.isEmpty())
            continue;
        ++records;
        // The ID must be digits only: "12" passes, while "-3" or "12a" is refused before the
        // inventory is opened.
        if (!QRegularExpression(QStringLiteral("^[0-9]+$")).match(key).hasMatch()) {
            printError(
                QStringLiteral("%1 takes a record's ID, a whole number, not \"%2\"").arg(QLatin1String(option), key));
            return exitUnusable;
        }
        // The query keeps the last record option seen. Giving more than one raises records above
        // 1, and the usage check then refuses the call.
        query.table = QLatin1String(table);
        query.key = key;
    }
    const bool pruning = !pruneBefore.isEmpty();
    // Exactly FILE must remain. Pruning cannot be combined with --csv, a record option or --since,
    // so it always works on the whole history.
    if (!usable || records > 1 || arguments.size() != 1 || arguments.constFirst().startsWith(QLatin1String("--")) ||
        (pruning && (csv || records || !since.isEmpty()))) {
        printError(historyUsage);
        return exitUnusable;
    }
    // Both dates are checked before anything is opened, so the dereferences of dateFrom below
    // never meet an empty result.
    for (const QString& date : {since, pruneBefore}) {
        if (!date.isEmpty() && !dateFrom(date)) {
            printError(QStringLiteral("\"%1\" is not a date; write it as YYYY-MM-DD").arg(date));
            return exitUnusable;
        }
    }
    if (!since.isEmpty())
        query.since = *dateFrom(since);

    const QString file = arguments.constFirst();
    // Shown without its password, when it is a URL that holds one.
    const QString shown = Location::withoutPassword(file);
    Database db;
    if (!openInventory(db, file))
        return exitUnusable;
    if (pruning)
        return prune(db, file, shown, *dateFrom(pruneBefore), context);

    // Rows are read forward with eof and moveNext. When the listing fails, the reason comes from
    // the database's error message.
    auto rows = History::list(db, query);
    if (!rows) {
        printError(QStringLiteral("the history of %1 cannot be read: %2").arg(shown, db.errorMessage()));
        return exitProblems;
    }
    // Each entry is written as it is read: a history may hold a great many.
    if (csv) {
        // The CSV heading is written once, before any entry, with the same eight columns each
        // record fills below.
        QByteArray heading;
        Csv::appendRecord(heading, {QStringLiteral("Entry"), QStringLiteral("When"), QStringLiteral("Who"),
                                    QStringLiteral("From"), QStringLiteral("Action"), QStringLiteral("Record"),
                                    QStringLiteral("Related"), QStringLiteral("Summary")});
        std::fwrite(heading.constData(), 1, static_cast<size_t>(heading.size()), stdout);
    }
    QByteArray record;
    // Entries come out in the order History::list returns them.
    for (; !rows->eof(); rows->moveNext()) {
        const QString entry = rows->field(QStringLiteral("ID_History"));
        const QString when = localTime(rows->field(QStringLiteral("ChangedAt")));
        const QString who = rows->field(QStringLiteral("ChangedBy"));
        const QString from = rows->field(QStringLiteral("ChangedFrom"));
        const QString action = shownAction(rows->field(QStringLiteral("Action")));
        const QString about =
            recordText(rows->field(QStringLiteral("TableName")), rows->field(QStringLiteral("RecordKey")),
                       rows->field(QStringLiteral("RecordName")));
        const QString summary = rows->field(QStringLiteral("Summary"));
        if (!csv) {
            // The related record is in the summary already.
            print(QStringList{QLatin1Char('#') + entry, when, who, from, action, about, summary}.join(
                QStringLiteral("  ")));
            continue;
        }
        const QString related =
            recordText(rows->field(QStringLiteral("RelatedTable")), rows->field(QStringLiteral("RelatedKey")),
                       rows->field(QStringLiteral("RelatedName")));
        // A single buffer serves every row; clearing it first means only the current row is
        // written.
        record.clear();
        Csv::appendRecord(record, {entry, when, who, from, action, about, related, summary});
        std::fwrite(record.constData(), 1, static_cast<size_t>(record.size()), stdout);
    }
    return exitOk;
}

} // namespace cli
