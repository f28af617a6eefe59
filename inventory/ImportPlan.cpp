// Planning an import: the files read and matched to the tables by their headings, and what each row
// would do, writing nothing.
#include "inventory/ImportParts.h"

#include "store/Database.h"

#include <algorithm>

namespace Transfer {

namespace Importing {

namespace {

QString folded(QString heading)
{
    heading = heading.trimmed();
    if (heading.endsWith(QLatin1Char(':')))
        heading.chop(1);
    return heading.trimmed().toCaseFolded();
}

// Every column's folded name and captions to the column, the first column to claim one keeping it;
// made once a file, so that a heading line costs one look-up a heading however wide it is.
QHash<QString, int> headingsOf(const Table& table)
{
    QHash<QString, int> names;
    auto claim = [&names](const QString& name, qsizetype c) {
        const QString key = folded(name);
        if (!names.contains(key))
            names.insert(key, static_cast<int>(c));
    };
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        claim(table.columns.at(c).name, c);
        for (const QString& caption : table.columns.at(c).captions)
            claim(caption, c);
    }
    return names;
}

// No table can have more columns than SQLite allows one; a heading line wider than that is no
// inventory table's, and is refused before any of it is matched.
constexpr qsizetype widestHeading = 2000;

// Tables that others name are imported first, whatever order the files came in.
int rank(const QString& table)
{
    static const QStringList order{QStringLiteral("locations"),    QStringLiteral("functions"),
                                   QStringLiteral("machines"),     QStringLiteral("people"),
                                   QStringLiteral("software"),     QStringLiteral("machine-users"),
                                   QStringLiteral("installations")};
    return static_cast<int>(order.indexOf(table));
}

TablePlan skeleton(const Parsed& parsed)
{
    TablePlan plan;
    plan.table = parsed.table->name;
    plan.fileName = parsed.source->fileName;
    plan.encoding = parsed.document.encoding;
    plan.delimiter = parsed.document.delimiter;
    plan.headings = parsed.document.fields(0);
    for (qsizetype h = 0; h < plan.headings.size(); ++h) {
        const int c = parsed.matched[static_cast<size_t>(h)];
        const bool used = parsed.columnOf[static_cast<size_t>(h)] >= 0 || (c >= 0 && parsed.table->columns.at(c).key);
        plan.columns.append(used ? parsed.table->columns.at(c).name : QString());
        if (c < 0)
            plan.unknown.append(plan.headings.at(h));
    }
    for (qsizetype r = 1; r < parsed.document.size() && r <= 5; ++r)
        plan.firstRows.append(parsed.document.fields(r));
    return plan;
}

qint64 rowsIn(const QList<Parsed>& all)
{
    qint64 rows = 0;
    for (const Parsed& parsed : all)
        rows += parsed.document.size() - 1;
    return rows;
}

} // namespace

QList<Parsed> parseAll(const QList<Source>& sources, Plan& plan)
{
    QList<Parsed> all;
    for (const Source& source : sources) {
        Parsed parsed;
        parsed.source = &source;
        parsed.table = table(source.table);
        if (!parsed.table || !parsed.table->importable) {
            plan.outcome = Outcome::refused(
                QStringLiteral("%1: there is no table \"%2\" to import into").arg(source.fileName, source.table));
            return {};
        }
        parsed.document = Csv::read(source.bytes);
        if (!parsed.document.ok) {
            plan.outcome = Outcome::refused(QStringLiteral("%1: %2").arg(source.fileName, parsed.document.error));
            return {};
        }
        if (parsed.document.isEmpty()) {
            plan.outcome = Outcome::refused(QStringLiteral("%1: the file is empty").arg(source.fileName));
            return {};
        }
        if (parsed.document.fieldCount(0) > widestHeading) {
            plan.outcome = Outcome::refused(
                QStringLiteral("%1: the heading line has %2 fields, more than any table has columns (at most %3)")
                    .arg(source.fileName)
                    .arg(parsed.document.fieldCount(0))
                    .arg(widestHeading));
            return {};
        }
        std::vector<bool> taken(static_cast<size_t>(parsed.table->columns.size()), false);
        bool any = false;
        const QHash<QString, int> names = headingsOf(*parsed.table);
        for (const QString& heading : parsed.document.fields(0)) {
            int c = names.value(folded(heading), -1);
            parsed.matched.push_back(c);
            if (c >= 0 && taken[static_cast<size_t>(c)])
                c = -1; // a second heading for the same column
            if (c >= 0) {
                taken[static_cast<size_t>(c)] = true;
                any = any || !parsed.table->columns.at(c).key;
            }
            parsed.columnOf.push_back(c >= 0 && parsed.table->columns.at(c).key ? -1 : c);
        }
        if (!any) {
            plan.outcome = Outcome::refused(
                QStringLiteral("%1: none of the headings names a column of %2").arg(source.fileName, source.table));
            return {};
        }
        all.append(std::move(parsed));
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Parsed& a, const Parsed& b) { return rank(a.table->name) < rank(b.table->name); });
    return all;
}

Outcome pass(Database& db, const QList<Parsed>& all, Existing existing, bool write, const Progress& progress,
             Plan& plan)
{
    plan.tables.clear();
    Importer importer(db, existing, write, progress, rowsIn(all));
    if (!importer.load())
        return Outcome::failed(importer.failure(), db.errorCode());
    for (const Parsed& parsed : all) {
        plan.tables.append(skeleton(parsed));
        if (!importer.run(parsed, plan.tables.last())) {
            if (importer.cancelled())
                return Outcome::cancelled(QStringLiteral("The import was cancelled."));
            return Outcome::failed(importer.failure(), db.errorCode());
        }
    }
    return Outcome::done();
}

} // namespace Importing

using namespace Importing;

bool existingFromText(const QString& text, Existing& existing)
{
    if (text == QLatin1String("skip"))
        existing = Existing::Skip;
    else if (text == QLatin1String("update"))
        existing = Existing::Update;
    else if (text == QLatin1String("add"))
        existing = Existing::Add;
    else
        return false;
    return true;
}

QString TablePlan::counts() const
{
    QString text = QStringLiteral("%1 new, %2 updated, %3 skipped, %4 rejected")
                       .arg(added)
                       .arg(updated)
                       .arg(skipped)
                       .arg(rejected.size());
    if (blankLines > 0)
        text += blankLines == 1 ? QStringLiteral(", 1 blank line skipped")
                                : QStringLiteral(", %1 blank lines skipped").arg(blankLines);
    return text;
}

QStringList TablePlan::mappingLines() const
{
    QStringList lines;
    const Table* t = Transfer::table(table);
    for (qsizetype i = 0; i < headings.size(); ++i) {
        const QString& to = columns.value(i);
        const bool key = t && std::any_of(t->columns.cbegin(), t->columns.cend(),
                                          [&to](const Column& c) { return c.key && c.name == to; });
        if (to.isEmpty())
            lines.append(QStringLiteral("\"%1\" is ignored").arg(headings.at(i)));
        else if (key)
            lines.append(QStringLiteral("\"%1\" is the key %2, which the inventory gives").arg(headings.at(i), to));
        else
            lines.append(QStringLiteral("\"%1\" -> %2").arg(headings.at(i), to));
    }
    return lines;
}

int Plan::rejected() const
{
    int count = 0;
    for (const TablePlan& t : tables)
        count += static_cast<int>(t.rejected.size());
    return count;
}

QStringList Plan::summary() const
{
    QStringList lines;
    if (!outcome.ok()) {
        lines.append(outcome.message);
        return lines;
    }
    for (const TablePlan& t : tables) {
        lines.append(QStringLiteral("%1 into %2: %3").arg(t.fileName, t.table, t.counts()));
        for (const QString& mapping : t.mappingLines())
            lines.append(QStringLiteral("  ") + mapping);
        if (!t.unknown.isEmpty())
            lines.append(QStringLiteral("  Unknown headings, ignored: ") + t.unknown.join(QStringLiteral(", ")));
        for (const Rejected& r : t.rejected)
            lines.append(QStringLiteral("  Rejected line %1: %2").arg(r.line).arg(r.reason));
    }
    return lines;
}

Plan preview(Database& db, const QList<Source>& sources, Existing existing, const Progress& progress)
{
    Plan plan;
    const QList<Parsed> all = parseAll(sources, plan);
    if (all.isEmpty())
        return plan;
    plan.outcome = pass(db, all, existing, false, progress, plan);
    return plan;
}

} // namespace Transfer
