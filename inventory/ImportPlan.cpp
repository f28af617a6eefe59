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
    // Trims before and after dropping a single trailing colon, so a heading of "  Serial Number :
    // " folds to "serial number"; a second trailing colon would stay.
    heading = heading.trimmed();
    if (heading.endsWith(QLatin1Char(':')))
        heading.chop(1);
    return heading.trimmed().toCaseFolded();
}

// Every column's folded name and captions to the column, the first column to claim one keeping it;
// made once a file, so that a heading line costs one look-up a heading however wide it is.
QHash<QString, int> namesOf(const Table& table)
{
    QHash<QString, int> names;
    // A column's own name is claimed before its captions, yet an earlier column's caption still
    // beats a later column's name, because columns are visited in order.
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
    // A table missing from this list gets -1 from indexOf and so sorts ahead of every listed
    // table.
    static const QStringList order{QStringLiteral("locations"),    QStringLiteral("functions"),
                                   QStringLiteral("machines"),     QStringLiteral("people"),
                                   QStringLiteral("software"),     QStringLiteral("machine-users"),
                                   QStringLiteral("installations")};
    return static_cast<int>(order.indexOf(table));
}

// Builds the plan of one table before any row is run: where the file came from, how it was read,
// what each heading maps to, and its first rows for display.
TablePlan skeleton(const Parsed& parsed)
{
    TablePlan plan;
    plan.source = parsed.index;
    plan.table = parsed.table->name;
    plan.fileName = parsed.source->fileName;
    plan.encoding = parsed.document.encoding;
    plan.delimiter = parsed.document.delimiter;
    plan.headings = parsed.document.fields(0);
    for (qsizetype h = 0; h < plan.headings.size(); ++h) {
        const int c = parsed.matched[static_cast<size_t>(h)];
        // A heading shows a column when it fills one, or when it names the key; a second heading
        // for a taken column gets an empty name, so it reads as ignored but is not counted as
        // unknown.
        const bool used = parsed.columnOf[static_cast<size_t>(h)] >= 0 || (c >= 0 && parsed.table->columns.at(c).key);
        plan.columns.append(used ? parsed.table->columns.at(c).name : QString());
        // Only headings that match no column or caption at all are unknown.
        if (c < 0)
            plan.unknown.append(plan.headings.at(h));
    }
    // Record 0 is the heading line, so this keeps at most the five data records 1 to 5.
    for (qsizetype r = 1; r < parsed.document.size() && r <= 5; ++r)
        plan.firstRows.append(parsed.document.fields(r));
    return plan;
}

// Each document's record count includes its heading line, hence the minus one; readSource refuses
// empty documents, so no file adds a negative count. The sum is the progress total.
qint64 rowsIn(const QList<Parsed>& all)
{
    qint64 rows = 0;
    for (const Parsed& parsed : all)
        rows += parsed.document.size() - 1;
    return rows;
}

// Reads one source; false, with `why`, when it cannot be read or is no table's.
bool readSource(const Source& source, Parsed& parsed, Outcome& why)
{
    // The source is set before any check, so the pointer is there even when the read is refused.
    parsed.source = &source;
    parsed.table = table(source.table);
    if (!parsed.table || !parsed.table->importable) {
        why = Outcome::refused(
            QStringLiteral("%1: there is no table \"%2\" to import into").arg(source.fileName, source.table));
        return false;
    }
    parsed.document = Csv::read(source.bytes);
    if (!parsed.document.ok) {
        why = Outcome::refused(QStringLiteral("%1: %2").arg(source.fileName, parsed.document.error));
        return false;
    }
    if (parsed.document.isEmpty()) {
        why = Outcome::refused(QStringLiteral("%1: the file is empty").arg(source.fileName));
        return false;
    }
    // Checked before matching, so the heading loops of both match functions stay bounded.
    if (parsed.document.fieldCount(0) > widestHeading) {
        why = Outcome::refused(
            QStringLiteral("%1: the heading line has %2 fields, more than any table has columns (at most %3)")
                .arg(source.fileName)
                .arg(parsed.document.fieldCount(0))
                .arg(widestHeading));
        return false;
    }
    return true;
}

// Each heading to the column its name matches; a second heading for the same column is ignored.
void matchByName(Parsed& parsed)
{
    // Marks the columns already claimed by an earlier heading of this file.
    std::vector<bool> taken(static_cast<size_t>(parsed.table->columns.size()), false);
    const QHash<QString, int> names = namesOf(*parsed.table);
    for (qsizetype h = 0; h < parsed.document.fieldCount(0); ++h) {
        int c = names.value(folded(parsed.document.field(0, h).toString()), -1);
        // matched keeps the raw match even for a duplicate, so the plan can still show which
        // column it names. Headings "Name" and "name" of column 2 give matched [2, 2] and columnOf
        // [2, -1].
        parsed.matched.push_back(c);
        if (c >= 0 && taken[static_cast<size_t>(c)])
            c = -1; // a second heading for the same column
        if (c >= 0)
            taken[static_cast<size_t>(c)] = true;
        // A key column is never filled from the file: its heading gets -1 in columnOf but keeps
        // its match in matched.
        parsed.columnOf.push_back(c >= 0 && parsed.table->columns.at(c).key ? -1 : c);
    }
}

// Each heading to the column the user chose for it. A heading left out that names a column by its
// name is still said to be ignored, and one that names the key to be the key.
bool matchByChoice(Parsed& parsed, Outcome& why)
{
    const Source& source = *parsed.source;
    const Table& table = *parsed.table;
    const QStringList& chosen = *source.columns;
    const qsizetype width = parsed.document.fieldCount(0);
    // There must be one choice per heading; an empty choice means Ignore.
    if (chosen.size() != width) {
        why = Outcome::refused(QStringLiteral("%1: %2 columns are chosen for %3 headings")
                                   .arg(source.fileName)
                                   .arg(chosen.size())
                                   .arg(width));
        return false;
    }
    const QHash<QString, int> names = namesOf(table);
    std::vector<int> takenBy(static_cast<size_t>(table.columns.size()), -1);
    for (qsizetype h = 0; h < width; ++h) {
        int c = -1;
        if (!chosen.at(h).isEmpty()) {
            // The choice must equal a column name exactly, not folded, and key columns are
            // skipped, so choosing the key is refused as having no such column.
            for (qsizetype i = 0; i < table.columns.size() && c < 0; ++i)
                if (!table.columns.at(i).key && table.columns.at(i).name == chosen.at(h))
                    c = static_cast<int>(i);
            if (c < 0) {
                why = Outcome::refused(
                    QStringLiteral("%1: %2 has no column %3 to fill").arg(source.fileName, table.name, chosen.at(h)));
                return false;
            }
            // takenBy keeps the heading index, not just a flag, so the message can quote both
            // headings.
            if (const int other = takenBy[static_cast<size_t>(c)]; other >= 0) {
                why = Outcome::refused(
                    QStringLiteral("%1: the headings \"%2\" and \"%3\" are both mapped to %4; map one of them to "
                                   "another column or to Ignore.")
                        .arg(source.fileName, parsed.document.field(0, other).toString(),
                             parsed.document.field(0, h).toString(), chosen.at(h)));
                return false;
            }
            takenBy[static_cast<size_t>(c)] = static_cast<int>(h);
        }
        parsed.columnOf.push_back(c);
        // An ignored heading falls back to its match by name, which keeps it out of the plan's
        // unknown headings.
        parsed.matched.push_back(c >= 0 ? c : names.value(folded(parsed.document.field(0, h).toString()), -1));
    }
    return true;
}

} // namespace

QList<Parsed> parseAll(const QList<Source>& sources, Plan& plan)
{
    QList<Parsed> all;
    for (qsizetype s = 0; s < sources.size(); ++s) {
        const Source& source = sources.at(s);
        Parsed parsed;
        parsed.index = static_cast<int>(s);
        // The first source that fails ends the whole parse: an empty list is returned with
        // plan.outcome saying why. An empty sources list also gives an empty list, with
        // plan.outcome left untouched.
        if (!readSource(source, parsed, plan.outcome))
            return {};
        if (!source.columns)
            matchByName(parsed);
        else if (!matchByChoice(parsed, plan.outcome))
            return {};
        // Refused when every heading is ignored, a duplicate or the key, because such a file could
        // change nothing.
        if (std::all_of(parsed.columnOf.cbegin(), parsed.columnOf.cend(), [](int c) { return c < 0; })) {
            plan.outcome =
                Outcome::refused(source.columns ? QStringLiteral("%1: none of the headings is mapped to a column of %2")
                                                      .arg(source.fileName, source.table)
                                                : QStringLiteral("%1: none of the headings names a column of %2")
                                                      .arg(source.fileName, source.table));
            return {};
        }
        all.append(std::move(parsed));
    }
    // Stable, so files of the same table keep the order they were given in; an installations file
    // given before a machines file still runs after it.
    std::stable_sort(all.begin(), all.end(),
                     [](const Parsed& a, const Parsed& b) { return rank(a.table->name) < rank(b.table->name); });
    return all;
}

Outcome pass(Database& db, const QList<Parsed>& all, Existing existing, bool write, const Progress& progress,
             Plan& plan, std::shared_ptr<const Protection::Key> sealKey)
{
    // Cleared so that a second pass over the same plan does not append to the tables of the first.
    plan.tables.clear();
    Importer importer(db, existing, write, progress, rowsIn(all));
    importer.sealWith(std::move(sealKey));
    // The importer must load before any table runs.
    if (!importer.load())
        return Outcome::failed(importer.failure(), db.errorCode());
    for (const Parsed& parsed : all) {
        // The skeleton is appended before the run, so run counts into plan.tables.last(); after a
        // failure the tables planned so far stay in plan.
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
    // Matches are exact and case-sensitive; on unknown text `existing` is left unchanged.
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
    // The blank-line part appears only when there are blank lines, in the singular for exactly
    // one.
    if (blankLines > 0)
        text += blankLines == 1 ? QStringLiteral(", 1 blank line skipped")
                                : QStringLiteral(", %1 blank lines skipped").arg(blankLines);
    return text;
}

QStringList TablePlan::mappingLines() const
{
    QStringList lines;
    // Without a known table no heading is reported as the key.
    const Table* t = Transfer::table(table);
    for (qsizetype i = 0; i < headings.size(); ++i) {
        // value() yields an empty string past the end of columns, so such a heading reads as
        // ignored.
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
    // Adds up the rejected rows of every table plan.
    int count = 0;
    for (const TablePlan& t : tables)
        count += static_cast<int>(t.rejected.size());
    return count;
}

int Plan::accepted() const
{
    int count = 0;
    // Skipped rows count as accepted: they were planned, only not written.
    for (const TablePlan& t : tables)
        count += t.added + t.updated + t.skipped;
    return count;
}

QStringList Plan::summary(bool withRejected) const
{
    QStringList lines;
    // A failed plan is summarised by its message alone, without any table lines.
    if (!outcome.ok()) {
        lines.append(outcome.message);
        return lines;
    }
    for (const TablePlan& t : tables) {
        lines.append(QStringLiteral("%1 into %2: %3").arg(t.fileName, t.table, t.counts()));
        // Each heading once, the ignored ones among them.
        for (const QString& mapping : t.mappingLines())
            lines.append(QStringLiteral("  ") + mapping);
        // Without withRejected the loop runs over an empty list.
        for (const Rejected& r : withRejected ? t.rejected : QList<Rejected>{})
            lines.append(QStringLiteral("  Rejected line %1: %2").arg(r.line).arg(r.reason));
    }
    return lines;
}

// Suggests a mapping by name only, whatever source.columns holds, and applies no check that some
// heading is usable.
Headings headingsOf(const Source& source)
{
    Headings headings;
    Parsed parsed;
    if (!readSource(source, parsed, headings.outcome))
        return headings;
    matchByName(parsed);
    headings.outcome = Outcome::done();
    headings.headings = parsed.document.fields(0);
    for (const int c : parsed.columnOf)
        headings.columns.append(c >= 0 ? parsed.table->columns.at(c).name : QString());
    return headings;
}

// Key columns are left out, as matchByChoice would refuse them.
QStringList fillableColumns(const QString& name)
{
    QStringList names;
    if (const Table* t = table(name))
        for (const Column& column : t->columns)
            if (!column.key)
                names.append(column.name);
    return names;
}

// Returns an empty array when nothing was rejected. The line numbers are the file's own, as run
// records them.
QByteArray rejectedRows(const Source& source, const TablePlan& plan)
{
    if (plan.rejected.isEmpty())
        return {};
    QList<int> lines;
    for (const Rejected& r : plan.rejected)
        lines.append(r.line);
    return Csv::excerpt(source.bytes, lines);
}

// Only the planning pass runs, with write false and no seal key, so preview writes nothing.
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
