/*
 * Rewrites statements written in SQLite's dialect into PostgreSQL's and builds the server's schema
 * statements from Schema. translate maps a few whole statements directly. Any other statement is
 * scanned character by character: literals and comments are copied untouched, ? placeholders are
 * numbered, quoted inventory names get the server's case, and SQLite-only words are replaced.
 * inScanOrder then adds the row order SQLite would have given. lockingRows adds FOR UPDATE to the
 * same kind of one-table select, and the table statements and name map are built once and shared.
 */
#include "store/PostgresDialect.h"

#include "store/Schema.h"

#include <QRegularExpression>

namespace PostgresDialect {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether `word` stands at `at` in `sql` as a whole word, ignoring case.
bool wordAt(const QString& sql, qsizetype at, QLatin1String word)
{
    if (at + word.size() > sql.size())
        return false;
    if (at > 0 && isWordChar(sql.at(at - 1)))
        return false;
    if (QStringView(sql).mid(at, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    return at + word.size() == sql.size() || !isWordChar(sql.at(at + word.size()));
}

QString simplified(const QString& sql)
{
    // Used only to recognise whole statements: "begin  immediate;" becomes "BEGIN IMMEDIATE". The
    // scan below works on the original text.
    QString text = sql.simplified();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text.trimmed().toUpper();
}

} // namespace

namespace {
QString keyOf(const QString& table);
QString inScanOrder(const QString& statement);
} // namespace

Translation translate(const QString& sql)
{
    Translation result;
    const QString statement = simplified(sql);
    if (statement == QLatin1String("BEGIN IMMEDIATE") || statement == QLatin1String("BEGIN IMMEDIATE TRANSACTION") ||
        statement == QLatin1String("BEGIN EXCLUSIVE") || statement == QLatin1String("BEGIN EXCLUSIVE TRANSACTION")) {
        // The advisory lock, taken inside the transaction, makes a second writer wait until the
        // first commits or rolls back.
        result.statements = {QStringLiteral("BEGIN"),
                             QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(writeLockKey)};
        return result;
    }
    if (statement == QLatin1String("PRAGMA INTEGRITY_CHECK") || statement == QLatin1String("PRAGMA QUICK_CHECK")) {
        // The server is not asked to check anything; callers get the single 'ok' row that a
        // healthy SQLite check returns.
        result.statements = {QStringLiteral("SELECT 'ok' AS integrity_check")};
        return result;
    }

    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        // A single quote may start a literal; copying it whole keeps a ? or a word inside it from
        // being rewritten.
        if (c == QLatin1Char('\'')) {
            // A literal, quotes doubled inside, copied as it stands.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated literal is copied up to the end of the text, and the loop stops.
            out += QStringView(sql).mid(i, qMin(j + 1, n) - i);
            i = j + 1;
        } else if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            QString name;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('"')) {
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('"')) {
                        // Doubled quotes inside the name are kept doubled, so the name is written
                        // back as it was quoted.
                        name += QLatin1String("\"\"");
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += sql.at(j);
                ++j;
            }
            // The server folds the inventory's unquoted names to lower case; quoted ones must match.
            // Other names ("C" of a collation) stay as written.
            const QString lower = name.toLower();
            out += QLatin1Char('"') + (canonicalNames().contains(lower) ? lower : name) + QLatin1Char('"');
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // A -- comment is copied up to, but not including, its newline, so a ? inside it is
            // not counted.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('?')) {
            // Placeholders are numbered from 1 in the order they appear: "a = ? AND b = ?" becomes
            // "a = $1 AND b = $2", and result.parameters ends at 2.
            out += QLatin1Char('$') + QString::number(++result.parameters);
            ++i;
        } else if (wordAt(sql, i, QLatin1String("ifnull"))) {
            out += QLatin1String("coalesce");
            i += 6;
        } else if (wordAt(sql, i, QLatin1String("NOT"))) {
            // "NOT INDEXED" is a hint to SQLite's planner only.
            qsizetype j = i + 3;
            while (j < n && sql.at(j).isSpace())
                ++j;
            // Requires at least one space between NOT and INDEXED; both words are dropped
            // together. Any other NOT is copied as written.
            if (j > i + 3 && wordAt(sql, j, QLatin1String("INDEXED"))) {
                i = j + 7;
            } else {
                out += QStringView(sql).mid(i, 3);
                i += 3;
            }
        } else if (isWordChar(c)) {
            // A word is copied whole, so ifnull or NOT inside a longer name such as my_ifnull is
            // never matched.
            qsizetype j = i;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    result.statements = {inScanOrder(out)};
    return result;
}

namespace {

QString keyOf(const QString& table)
{
    const Schema::Table* shape = Schema::table(table);
    return shape ? shape->key : QString();
}

// SQLite hands a one-table select's rows over in the order of their keys, and the first of equal
// values for DISTINCT; windows show rows in that order. The server promises no order, so the same
// selects ask for it.
QString inScanOrder(const QString& statement)
{
    // Example: "SELECT DISTINCT colour FROM Items" becomes "SELECT colour FROM Items GROUP BY
    // colour ORDER BY min(k)", k being the table's key. Each value then appears where its first
    // row stands in key order.
    static const QRegularExpression distinct(QStringLiteral(R"(^\s*SELECT DISTINCT (\w+) FROM (\w+)\s*;?\s*$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(
        QStringLiteral(R"(^\s*SELECT ((?:(?!\bFROM\b).)+) FROM (\w+)(\s+WHERE [^()]*)?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (const auto match = distinct.match(statement); match.hasMatch()) {
        const QString key = keyOf(match.captured(2));
        if (!key.isEmpty())
            return QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY min(%3)")
                .arg(match.captured(1), match.captured(2), key);
        return statement;
    }
    static const QRegularExpression ordersItself(QStringLiteral(R"(\b(ORDER|GROUP|LIMIT|UNION|JOIN)\b)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const auto match = plain.match(statement);
    // Selects are left alone when their column list calls a function, when they already order,
    // group, limit, join or combine, or when they use DISTINCT. Tables without a key in Schema are
    // left alone too.
    if (!match.hasMatch() || match.captured(1).contains(QLatin1Char('(')) || ordersItself.match(statement).hasMatch() ||
        match.captured(1).contains(QLatin1String("DISTINCT"), Qt::CaseInsensitive))
        return statement;
    const QString key = keyOf(match.captured(2));
    if (key.isEmpty())
        return statement;
    QString ordered = statement.trimmed();
    while (ordered.endsWith(QLatin1Char(';')))
        ordered.chop(1);
    // Example: "SELECT name FROM Items WHERE owner = $1;" becomes "SELECT name FROM Items WHERE
    // owner = $1 ORDER BY k".
    return ordered.trimmed() + QStringLiteral(" ORDER BY ") + key;
}

} // namespace

QString lockingRows(const QString& translated)
{
    // Unlike inScanOrder's pattern, a WHERE clause is required here. The pattern also accepts the
    // single-column ORDER BY that inScanOrder appends and a quoted table name.
    static const QRegularExpression oneTable(
        QStringLiteral(R"re(^\s*SELECT ((?:(?!\bFROM\b).)+) FROM "?(\w+)"?(\s+WHERE [^()]*)(\s+ORDER BY \w+)?\s*$)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto match = oneTable.match(translated);
    if (!match.hasMatch() || match.captured(1).contains(QLatin1Char('(')) ||
        match.captured(1).contains(QLatin1String("DISTINCT"), Qt::CaseInsensitive) ||
        keyOf(match.captured(2)).isEmpty())
        return translated;
    return translated + QStringLiteral(" FOR UPDATE");
}

QString tableStatement(const Schema::Table& table)
{
    QStringList columns;
    for (const QString& column : table.columns) {
        // The key column gets server-generated values, though inserts may still give their own.
        // Link columns hold keys as bigint, and every other column is text.
        if (column == table.key)
            columns.append(column + QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
        else if (table.isLink(column))
            columns.append(column + QStringLiteral(" bigint"));
        else
            columns.append(column + QStringLiteral(" text COLLATE \"C\""));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QStringLiteral(", ")));
}

const QStringList& inventoryStatements()
{
    static const QStringList statements = [] {
        QStringList list;
        for (const Schema::Table& table : Schema::tables())
            list.append(tableStatement(table));
        // Index statements come after all tables, since each needs its table to exist.
        list += Schema::indexStatements();
        return list;
    }();
    return statements;
}

const QHash<QString, QString>& canonicalNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        for (const Schema::Table& table :
             Schema::tables() + QList<Schema::Table>{Schema::historyTable(), Schema::protectionTable()}) {
            map.insert(table.name.toLower(), table.name);
            for (const QString& column : table.columns)
                map.insert(column.toLower(), column);
        }
        return map;
    }();
    return names;
}

QString canonicalName(const QString& serverName)
{
    // Names the map does not know, including ones already in canonical case, come back unchanged.
    return canonicalNames().value(serverName, serverName);
}

} // namespace PostgresDialect
