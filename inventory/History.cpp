/*
 * Writes and reads the change history kept in the QuorvaneHistory table, one row for each Entry.
 * Each entry is stored as fixed columns plus a one-line Summary and a compact JSON Details text;
 * password columns are kept out of both. The process-wide recording flag and origin decide whether
 * anything is written and what ChangedFrom says. Writer::add makes the table with its first entry,
 * inside the caller's transaction, and then reuses one prepared insert; record() writes a single
 * unprepared insert. list() and read() check that the table exists before querying it, and read()
 * turns Details back into the entry's lists.
 */
#include "inventory/History.h"

#include "store/Database.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"
#include "store/Schema.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace History {

namespace {

// Pairs each Action with the text stored in the Action column and the text shown to users; the
// three lookup functions scan actionNames in order and take the first match.
struct ActionName
{
    Action action;
    const char* stored;
    const char* shown;
};

// An action missing from this table gives empty text from actionText and shownAction, and a stored
// text missing from it gives nullopt from actionFrom, which read() turns into Changed.
constexpr ActionName actionNames[] = {
    {Action::Added, "added", "Added"},
    {Action::Changed, "changed", "Changed"},
    {Action::Deleted, "deleted", "Deleted"},
    {Action::PersonAttached, "person attached", "Person attached"},
    {Action::PersonReleased, "person released", "Person released"},
    {Action::ProductInstalled, "product installed", "Product installed"},
    {Action::ProductReleased, "product released", "Product released"},
    {Action::Imported, "imported", "Imported"},
    {Action::Repaired, "repaired", "Repaired"},
    {Action::Restored, "restored", "Restored"},
};

// A function-local static, so the flag exists before its first use. It is shared by every thread,
// unlike the timestamp cache. It starts true; while it is false, Writer::add and record() return
// true and write nothing.
bool& recordingOn()
{
    static bool on = true;
    return on;
}

// The origin that rowValues writes into ChangedFrom. It starts as "Quorvane"; setOrigin replaces
// it, and OriginScope puts back the previous value when it goes out of scope.
QString& currentOrigin()
{
    static QString origin = QStringLiteral("Quorvane");
    return origin;
}

// The moment as entries keep it, UTC to the millisecond; the text is made again only when the
// millisecond changed (an import writes many entries in one).
QString timestampNow()
{
    // thread_local, so each thread keeps its own cache. -1 never equals a real millisecond count,
    // so the first call always formats.
    thread_local qint64 last = -1;
    thread_local QString text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // For example, an import that writes 500 entries within one millisecond formats the time once
    // and returns the same text 500 times.
    if (now != last) {
        // Fixed-width UTC ISO text sorts the same way as the times it names, which is what
        // list()'s ChangedAt>=? and ChangedAt<? comparisons depend on.
        text = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString(Qt::ISODateWithMs);
        last = now;
    }
    return text;
}

// The version of the details' layout; a reader takes what it knows of a newer one.
constexpr int detailsVersion = 1;

// The name that exists() looks for among the database's tables.
const QString& historyTableName()
{
    return Schema::historyTable().name;
}

// A value that is not an array gives an empty list, and an item that is not a string becomes an
// empty string.
QStringList strings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list.append(item.toString());
    return list;
}

// Missing keys give an empty table name and empty lists. For example, columns [A,B,C] with values
// [x,y] become columns [A,B].
Row rowFrom(const QJsonObject& object)
{
    Row row{object.value(QStringLiteral("table")).toString(), strings(object.value(QStringLiteral("columns"))),
            strings(object.value(QStringLiteral("values")))};
    // A row whose lists disagree keeps the columns it has values for.
    while (row.values.size() < row.columns.size())
        row.columns.removeLast();
    while (row.columns.size() < row.values.size())
        row.values.removeLast();
    return row;
}

// Line ends become spaces so that the summary stays on one line. Text over 40 characters keeps its
// first 40 plus an ellipsis: a 50-character text becomes 41 characters.
QString shortened(const QString& text)
{
    constexpr qsizetype most = 40;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (flat.size() <= most)
        return flat;
    return flat.left(most) + QChar(0x2026);
}

// Curly quotes around the shortened text, as used by summary().
QString quoted(const QString& text)
{
    return QChar(0x201C) + shortened(text) + QChar(0x201D);
}

// For example, plural(1, "installation", "installations") gives "1 installation"; a count of 0
// takes the plural form.
QString plural(qsizetype count, const QString& one, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// The columns of a table whose text names one of its records.
QStringList nameColumns(const QString& table)
{
    // Matched against the table name without regard to case. The order of each inner list is the
    // order in which recordName joins the parts. A table not listed here gives an empty list, so
    // recordName returns empty text.
    static const QList<QPair<QString, QStringList>> names{
        {QStringLiteral("Machines"), {QStringLiteral("MachineName")}},
        {QStringLiteral("People"), {QStringLiteral("FirstName"), QStringLiteral("LastName")}},
        {QStringLiteral("Software"), {QStringLiteral("Product"), QStringLiteral("Version")}},
        {QStringLiteral("Email"), {QStringLiteral("EmailAddress")}},
        {QStringLiteral("MachineLocations"), {QStringLiteral("Location")}},
        {QStringLiteral("MachineFunctions"), {QStringLiteral("Function")}},
        {QStringLiteral("MachineSoftware"), {QStringLiteral("SoftwareProduct")}},
        {QStringLiteral("Logins"), {QStringLiteral("LoginDesc")}},
        {QStringLiteral("Resources"), {QStringLiteral("Resource")}},
    };
    for (const auto& entry : names) {
        if (entry.first.compare(table, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return {};
}

// Compact JSON text, UTF-8, escaped as QJsonDocument escapes it: a quote, a backslash and the
// control characters, and a lone surrogate (which has no UTF-8) as a backslash, "u" and four hex digits.
class JsonText
{
public:
    // separate() comes first, so a container that follows a sibling gets its comma; m_first is
    // then set so that the container's first member gets no comma.
    void open(char bracket)
    {
        separate();
        m_text.append(bracket);
        m_first = true;
    }
    // Clears m_first, so a sibling written after the closing bracket is preceded by a comma.
    void close(char bracket)
    {
        m_text.append(bracket);
        m_first = false;
    }
    // The name is written as it is, without escaping, so it must be plain text. m_first is set so
    // that the value after the colon gets no comma.
    void key(const char* name)
    {
        separate();
        m_text.append('"').append(name).append("\":");
        m_first = true;
    }
    // Raw bytes without quotes, used for the number in "v" and for true.
    void literal(const QByteArray& text)
    {
        separate();
        m_text.append(text);
    }
    void string(const QString& text)
    {
        // The comma, if one is due, is written before the room for the string is measured.
        separate();
        // Written straight into room for the longest it can become: six bytes a character.
        const qsizetype start = m_text.size();
        m_text.resize(start + text.size() * 6 + 2);
        char* out = m_text.data() + start;
        *out++ = '"';
        // QString's UTF-16 units read as char16_t, so each one can be compared with code-point
        // values directly.
        const char16_t* at = reinterpret_cast<const char16_t*>(text.utf16());
        const char16_t* end = at + text.size();
        while (at != end) {
            const char16_t u = *at++;
            // Printable ASCII other than the quote and the backslash is copied byte for byte.
            if (u < 0x80) {
                if (u >= 0x20 && u != '"' && u != '\\') {
                    *out++ = static_cast<char>(u);
                    continue;
                }
                *out++ = '\\';
                switch (u) {
                case '"':
                    *out++ = '"';
                    break;
                case '\\':
                    *out++ = '\\';
                    break;
                case '\b':
                    *out++ = 'b';
                    break;
                case '\f':
                    *out++ = 'f';
                    break;
                case '\n':
                    *out++ = 'n';
                    break;
                case '\r':
                    *out++ = 'r';
                    break;
                case '\t':
                    *out++ = 't';
                    break;
                default:
                    out = hex(out, u);
                    break;
                }
            } else if (u < 0x800) {
                *out++ = static_cast<char>(0xC0 | (u >> 6));
                *out++ = static_cast<char>(0x80 | (u & 0x3F));
            } else if (QChar::isHighSurrogate(u) && at != end && QChar::isLowSurrogate(*at)) {
                // A high surrogate followed by a low one is one code point, written as four UTF-8
                // bytes; the low unit is consumed here. For example, U+1F600 becomes F0 9F 98 80.
                const char32_t point = QChar::surrogateToUcs4(u, *at++);
                *out++ = static_cast<char>(0xF0 | (point >> 18));
                *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (point & 0x3F));
            } else if (QChar::isSurrogate(u)) {
                *out++ = '\\';
                out = hex(out, u);
            } else {
                *out++ = static_cast<char>(0xE0 | (u >> 12));
                *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        *out++ = '"';
        // Cuts the buffer back to the bytes actually written, dropping the rest of the worst-case
        // room.
        m_text.truncate(out - m_text.constData());
    }
    // A JSON array of strings, commas placed by string()'s own separate().
    void strings(const QStringList& list)
    {
        open('[');
        for (const QString& text : list)
            string(text);
        close(']');
    }
    const QByteArray& text() const { return m_text; }
    // detailsText reserves 1024 bytes up front, so that most entries need no reallocation.
    void reserve(qsizetype size) { m_text.reserve(size); }

private:
    // Writes a comma unless this is the first item in its container, and always clears m_first.
    void separate()
    {
        if (!m_first)
            m_text.append(',');
        m_first = false;
    }
    // "u" and four hex digits, after the backslash.
    static char* hex(char* out, char16_t u)
    {
        // Lowercase digits, most significant nibble first: 0x1F becomes u001f.
        static const char digits[] = "0123456789abcdef";
        *out++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4)
            *out++ = digits[(u >> shift) & 0xF];
        return out;
    }

    QByteArray m_text;
    // True while the next item would be the first in its container, so that no comma goes before
    // it.
    bool m_first = true;
};

// Schema::isPassword, remembered: every row an import records asks it for each of its columns.
bool passwordColumn(const QString& table, const QString& column)
{
    // A thread_local cache per table, then per column. The keys are the exact strings passed in,
    // so names that differ only in case are cached separately.
    thread_local QHash<QString, QHash<QString, bool>> known;
    // operator[] adds an empty inner hash the first time a table is seen.
    QHash<QString, bool>& columns = known[table];
    const auto found = columns.constFind(column);
    if (found != columns.cend())
        return *found;
    const bool password = Schema::isPassword(table, column);
    columns.insert(column, password);
    return password;
}

// Walks columns and values pairwise up to the shorter list, dropping each password column together
// with its value; the lists stay aligned.
Row rowWithoutPasswords(const QString& table, const QStringList& columns, const QStringList& values)
{
    Row row{table, {}, {}};
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
        if (passwordColumn(table, columns.at(i)))
            continue;
        row.columns.append(columns.at(i));
        row.values.append(values.at(i));
    }
    return row;
}

} // namespace

QString actionText(Action action)
{
    for (const ActionName& name : actionNames) {
        if (name.action == action)
            return QString::fromLatin1(name.stored);
    }
    return {};
}

// The stored text must match exactly, case included.
std::optional<Action> actionFrom(const QString& text)
{
    for (const ActionName& name : actionNames) {
        if (text == QLatin1String(name.stored))
            return name.action;
    }
    return std::nullopt;
}

QString shownAction(Action action)
{
    for (const ActionName& name : actionNames) {
        if (name.action == action)
            return QString::fromLatin1(name.shown);
    }
    return {};
}

// The column is found without regard to case, and the first match wins. A missing column gives
// empty text, the same as an empty value.
QString Row::value(const QString& column) const
{
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
        if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return values.at(i);
    }
    return {};
}

void setOrigin(const QString& from)
{
    currentOrigin() = from;
}

QString origin()
{
    return currentOrigin();
}

// Saves the current origin before replacing it, so nested scopes restore their origins in reverse
// order.
OriginScope::OriginScope(const QString& from) : m_previous(currentOrigin())
{
    currentOrigin() = from;
}

OriginScope::~OriginScope()
{
    currentOrigin() = m_previous;
}

void setRecording(bool on)
{
    recordingOn() = on;
}

bool recording()
{
    return recordingOn();
}

// A fresh random UUID, written as 36 characters without braces.
QString newBatch()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The parts follow the order of nameColumns, and empty values are skipped. For example, a People
// row with FirstName "Ada" and an empty LastName gives "Ada".
QString recordName(const QString& table, const QStringList& columns, const QStringList& values)
{
    QStringList parts;
    for (const QString& wanted : nameColumns(table)) {
        for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
            if (columns.at(i).compare(wanted, Qt::CaseInsensitive) == 0 && !values.at(i).isEmpty())
                parts.append(values.at(i));
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Returns empty text without querying when the table is unknown or has no name columns. The name
// columns are selected in nameColumns order, so positions line up when the values are passed to
// the overload above. A failed select or a missing key also gives empty text.
QString recordName(Database& db, const QString& table, const QString& key)
{
    const Schema::Table* known = Schema::table(table);
    const QStringList columns = nameColumns(table);
    if (!known || columns.isEmpty())
        return {};
    QStringList selected;
    for (const QString& column : columns)
        selected.append(quoteIdentifier(column));
    auto rows =
        db.select(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                      .arg(selected.join(QLatin1Char(',')), quoteIdentifier(known->name), quoteIdentifier(known->key)),
                  {key});
    if (!rows || rows->eof())
        return {};
    QStringList values;
    for (int position = 1; position <= rows->columnCount(); ++position)
        values.append(rows->fieldAt(position));
    return recordName(table, columns, values);
}

// Selects every column the schema lists, in schema order, and strips the password columns. The row
// takes the schema's spelling of the table name, not the caller's.
std::optional<Row> readRow(Database& db, const QString& table, const QString& key)
{
    const Schema::Table* known = Schema::table(table);
    if (!known)
        return std::nullopt;
    auto rows = db.select(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
            .arg(known->columns.join(QLatin1Char(',')), quoteIdentifier(known->name), quoteIdentifier(known->key)),
        {key});
    if (!rows || rows->eof())
        return std::nullopt;
    QStringList values;
    for (int position = 1; position <= rows->columnCount(); ++position)
        values.append(rows->fieldAt(position));
    return rowWithoutPasswords(known->name, known->columns, values);
}

// The values must be in the schema's column order. An unknown table keeps the given name with
// empty lists.
Row keptRow(const QString& table, const QStringList& values)
{
    const Schema::Table* known = Schema::table(table);
    if (!known)
        return {table, {}, {}};
    return rowWithoutPasswords(known->name, known->columns, values);
}

// The column must be one of the table's own columns (matched without regard to case); otherwise
// the result is empty and no query is run. Rows come ordered by the table's key, so repeated reads
// list them the same way.
std::vector<Row> readRows(Database& db, const QString& table, const QString& column, const QString& key)
{
    const Schema::Table* known = Schema::table(table);
    if (!known || !known->columns.contains(column, Qt::CaseInsensitive))
        return {};
    auto rows = db.select(QStringLiteral("SELECT %1 FROM %2 WHERE %3=? ORDER BY %4")
                              .arg(known->columns.join(QLatin1Char(',')), quoteIdentifier(known->name),
                                   quoteIdentifier(column), quoteIdentifier(known->key)),
                          {key});
    if (!rows)
        return {};
    std::vector<Row> found;
    for (; !rows->eof(); rows->moveNext()) {
        QStringList values;
        for (int position = 1; position <= rows->columnCount(); ++position)
            values.append(rows->fieldAt(position));
        found.push_back(rowWithoutPasswords(known->name, known->columns, values));
    }
    return found;
}

// Keys are written in alphabetical order at each level, as QJsonDocument writes them: added,
// changes, deleted, seats, v at the top; columns, table, values in a row; after, before, column,
// key, password, table in a change.
QString detailsText(const Entry& entry)
{
    // Written as QJsonDocument writes it compactly (keys in order, the same escapes), without building
    // the document first: an import writes one for every row.
    JsonText json;
    json.reserve(1024);
    json.open('{');
    // A row added keeps the columns that hold text: the others were empty, which is what a revert
    // reads for a column the row does not name. A row taken away keeps every column, as it was.
    const auto rows = [&json](const char* key, const std::vector<Row>& list, bool emptyLeftOut) {
        // An empty list writes no key at all; readDetails treats a missing key as an empty list.
        if (list.empty())
            return;
        json.key(key);
        json.open('[');
        std::vector<bool> kept;
        for (const Row& row : list) {
            // Which columns the row keeps, asked once for the two lists written.
            const qsizetype count = std::min(row.columns.size(), row.values.size());
            // One flag for each paired column, so that the columns and values lists written below
            // stay aligned.
            kept.assign(static_cast<size_t>(count), false);
            for (qsizetype i = 0; i < count; ++i)
                kept[static_cast<size_t>(i)] =
                    !passwordColumn(row.table, row.columns.at(i)) && !(emptyLeftOut && row.values.at(i).isEmpty());
            const auto keptOf = [&](const QStringList& texts) {
                json.open('[');
                for (qsizetype i = 0; i < count; ++i) {
                    if (kept[static_cast<size_t>(i)])
                        json.string(texts.at(i));
                }
                json.close(']');
            };
            // For example, an added Machines row with columns [MachineName, Notes] and values
            // ["pc1", ""] is written with columns ["MachineName"] and values ["pc1"].
            json.open('{');
            json.key("columns");
            keptOf(row.columns);
            json.key("table");
            json.string(row.table);
            json.key("values");
            keptOf(row.values);
            json.close('}');
        }
        json.close(']');
    };
    rows("added", entry.added, true);
    if (!entry.changes.empty()) {
        json.key("changes");
        json.open('[');
        for (const ColumnChange& change : entry.changes) {
            // A password's text stays out, whatever the caller handed in.
            const bool password =
                change.password ||
                Schema::isPassword(change.table.isEmpty() ? entry.table : change.table, change.column);
            json.open('{');
            // For a password change, before and after are left out; "password": true is written
            // instead, so that summary() can still say the column changed.
            if (!password) {
                json.key("after");
                json.string(change.after);
                json.key("before");
                json.string(change.before);
            }
            json.key("column");
            json.string(change.column);
            // key and table are written only when they are set; readDetails reads a missing key or
            // table as empty text.
            if (!change.key.isEmpty()) {
                json.key("key");
                json.string(change.key);
            }
            if (password) {
                json.key("password");
                json.literal("true");
            }
            if (!change.table.isEmpty()) {
                json.key("table");
                json.string(change.table);
            }
            json.close('}');
        }
        json.close(']');
    }
    rows("deleted", entry.deleted, false);
    if (!entry.seats.empty()) {
        json.key("seats");
        json.open('[');
        for (const SeatChange& seat : entry.seats) {
            json.open('{');
            json.key("after");
            json.string(seat.after);
            json.key("before");
            json.string(seat.before);
            json.key("product");
            json.string(seat.productKey);
            json.close('}');
        }
        json.close(']');
    }
    // "v" comes last because it sorts after "seats".
    json.key("v");
    json.literal(QByteArray::number(detailsVersion));
    json.close('}');
    return QString::fromUtf8(json.text());
}

// Returns false and leaves the entry untouched when the text is not valid JSON or not an object.
// Otherwise it clears all four lists and fills them again; a missing key leaves its list empty.
// The "v" value is not read.
bool readDetails(const QString& text, Entry& entry)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject details = document.object();
    entry.changes.clear();
    entry.added.clear();
    entry.deleted.clear();
    entry.seats.clear();
    for (const QJsonValue& value : details.value(QStringLiteral("changes")).toArray()) {
        const QJsonObject object = value.toObject();
        entry.changes.push_back(
            {object.value(QStringLiteral("column")).toString(), object.value(QStringLiteral("before")).toString(),
             object.value(QStringLiteral("after")).toString(), object.value(QStringLiteral("password")).toBool(),
             object.value(QStringLiteral("table")).toString(), object.value(QStringLiteral("key")).toString()});
    }
    for (const QJsonValue& value : details.value(QStringLiteral("added")).toArray())
        entry.added.push_back(rowFrom(value.toObject()));
    for (const QJsonValue& value : details.value(QStringLiteral("deleted")).toArray())
        entry.deleted.push_back(rowFrom(value.toObject()));
    for (const QJsonValue& value : details.value(QStringLiteral("seats")).toArray()) {
        const QJsonObject object = value.toObject();
        entry.seats.push_back({object.value(QStringLiteral("product")).toString(),
                               object.value(QStringLiteral("before")).toString(),
                               object.value(QStringLiteral("after")).toString()});
    }
    return true;
}

// Parts in this order: column changes, the related person or product, seat changes, then counts of
// dependent rows. A password change says only "<column> changed".
QString summary(const Entry& entry)
{
    QStringList parts;
    for (const ColumnChange& change : entry.changes) {
        const bool password =
            change.password || Schema::isPassword(change.table.isEmpty() ? entry.table : change.table, change.column);
        if (password)
            parts.append(change.column + QStringLiteral(" changed"));
        else
            parts.append(change.column + QStringLiteral(": ") + quoted(change.before) + QStringLiteral(" \u2192 ") +
                         quoted(change.after));
    }
    if (!entry.relatedName.isEmpty() || !entry.relatedKey.isEmpty()) {
        const QString related = entry.relatedName.isEmpty() ? entry.relatedKey : entry.relatedName;
        // Only People and Software give a related part; any other related table adds nothing here.
        if (entry.relatedTable == QLatin1String("People"))
            parts.append(QStringLiteral("Person: ") + related);
        else if (entry.relatedTable == QLatin1String("Software"))
            parts.append(QStringLiteral("Product: ") + related);
    }
    for (const SeatChange& seat : entry.seats)
        parts.append(QStringLiteral("Seats available: ") + quoted(seat.before) + QStringLiteral(" \u2192 ") +
                     quoted(seat.after));
    // Deleted counts the rows in deleted, and Restored counts those in added. For example,
    // deleting a machine with two MachinePeople rows and one Email row adds "with 2 people
    // attached; with 1 e-mail account".
    if (entry.action == Action::Deleted || entry.action == Action::Restored) {
        qsizetype people = 0;
        qsizetype installations = 0;
        qsizetype accounts = 0;
        const std::vector<Row>& rows = entry.action == Action::Deleted ? entry.deleted : entry.added;
        for (const Row& row : rows) {
            people += row.table == QLatin1String("MachinePeople");
            installations += row.table == QLatin1String("MachineSoftware");
            accounts += row.table == QLatin1String("Email");
        }
        if (people)
            parts.append(QStringLiteral("with ") +
                         plural(people, QStringLiteral("person attached"), QStringLiteral("people attached")));
        if (installations)
            parts.append(QStringLiteral("with ") +
                         plural(installations, QStringLiteral("installation"), QStringLiteral("installations")));
        if (accounts)
            parts.append(QStringLiteral("with ") +
                         plural(accounts, QStringLiteral("e-mail account"), QStringLiteral("e-mail accounts")));
    }
    QString text = parts.join(QStringLiteral("; "));
    // The "Reverts change N" prefix is added before the 300-character cap, so it stays at the
    // start of the capped text.
    if (!entry.reverts.isEmpty())
        text = QStringLiteral("Reverts change %1").arg(entry.reverts) +
               (text.isEmpty() ? QString() : QStringLiteral("; ")) + text;
    constexpr qsizetype most = 300;
    // A longer text keeps its first 300 characters plus an ellipsis.
    if (text.size() > most)
        text = text.left(most) + QChar(0x2026);
    return text;
}

namespace {

// Fourteen placeholders, in the same order as the values rowValues returns.
const QString& insertStatement()
{
    static const QString statement =
        QStringLiteral("INSERT INTO QuorvaneHistory (ChangedAt, ChangedBy, ChangedFrom, TableName, RecordKey, "
                       "RecordName, Action, RelatedTable, RelatedKey, RelatedName, Batch, Reverts, Summary, "
                       "Details) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    return statement;
}

// Makes the table when the inventory has none yet, in the caller's transaction, and says who writes.
bool ready(Database& db, QString& who)
{
    // addTable is given the history table's index statements along with the table. The writer's
    // name comes from the database connection.
    if (!db.addTable(Schema::historyTable(), Schema::historyIndexStatements()))
        return false;
    who = db.userName();
    return !db.error();
}

// The values of an entry's row, in the order of insertStatement()'s columns.
QStringList rowValues(const Entry& entry, const QString& who)
{
    // The time is read on each call; summary and details are built from the entry itself.
    return {
        timestampNow(),
        who,
        origin(),
        entry.table,
        entry.key,
        entry.name,
        actionText(entry.action),
        entry.relatedTable,
        entry.relatedKey,
        entry.relatedName,
        entry.batch,
        entry.reverts,
        summary(entry),
        detailsText(entry),
    };
}

} // namespace

// Holds a reference, so the database must outlive the writer.
Writer::Writer(Database& db) : m_db(db) {}

Writer::~Writer() = default;

// The prepared insert is made once; every later add only binds its values and executes it.
// Positions are bound from 0.
bool Writer::add(const Entry& entry)
{
    if (!recordingOn())
        return true;
    // On a failure m_ready stays false, so the next add tries again to make the table and prepare
    // the insert.
    if (!m_ready) {
        // The table comes with the first change recorded, in that change's transaction.
        if (!ready(m_db, m_who))
            return false;
        m_insert = std::make_unique<PreparedStatement>(m_db.prepare(insertStatement()));
        if (m_db.error())
            return false;
        m_ready = true;
    }
    int position = 0;
    for (const QString& value : rowValues(entry, m_who))
        m_insert->bind(position++, value);
    m_insert->execute();
    return !m_db.error();
}

bool record(Database& db, const Entry& entry)
{
    // One statement, not prepared: on a server a prepared one costs two more round trips, to prepare
    // it and to let it go, for an entry that a save writes alone.
    if (!recordingOn())
        return true;
    QString who;
    if (!ready(db, who))
        return false;
    db.execute(insertStatement(), rowValues(entry, who));
    return !db.error();
}

// A failure to list tables also returns false; callers check db.error() to tell that apart from a
// missing table.
bool exists(Database& db)
{
    const QStringList tables = db.tableNames();
    if (db.error())
        return false;
    return tables.contains(historyTableName(), Qt::CaseInsensitive);
}

// The listing leaves out Batch, Reverts and Details; read() fetches those for one entry.
std::unique_ptr<ResultSet> list(Database& db, const Query& query)
{
    static const QString columns =
        QStringLiteral("ID_History, ChangedAt, ChangedBy, ChangedFrom, TableName, RecordKey, RecordName, Action, "
                       "RelatedTable, RelatedKey, RelatedName, Summary");
    const bool known = exists(db);
    if (db.error())
        return nullptr;
    // WHERE 1=0 gives the same twelve column names with no rows, so callers read an empty history
    // the same way as a full one.
    if (!known) {
        // No history yet: the same columns, no rows.
        return db.select(QStringLiteral("SELECT ") + QStringLiteral("'' AS ID_History, '' AS ChangedAt, '' AS "
                                                                    "ChangedBy, '' AS ChangedFrom, '' AS TableName, "
                                                                    "'' AS RecordKey, '' AS RecordName, '' AS Action, "
                                                                    "'' AS RelatedTable, '' AS RelatedKey, '' AS "
                                                                    "RelatedName, '' AS Summary WHERE 1=0"));
    }
    QStringList conditions;
    QStringList values;
    // since is inclusive and until is exclusive, both compared as UTC text in the same format as
    // stored times.
    if (query.since.isValid()) {
        conditions.append(QStringLiteral("ChangedAt>=?"));
        values.append(query.since.toUTC().toString(Qt::ISODateWithMs));
    }
    if (query.until.isValid()) {
        conditions.append(QStringLiteral("ChangedAt<?"));
        values.append(query.until.toUTC().toString(Qt::ISODateWithMs));
    }
    const QString dates = conditions.isEmpty() ? QString() : conditions.join(QStringLiteral(" AND "));
    // Without a key, the result is every entry in the date range, newest first by ID.
    if (query.key.isEmpty()) {
        return db.select(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM QuorvaneHistory") +
                             (dates.isEmpty() ? QString() : QStringLiteral(" WHERE ") + dates) +
                             QStringLiteral(" ORDER BY ID_History DESC"),
                         values);
    }
    // A record's own entries and those about it (an attach seen from the person), each found by its index.
    const QString extra = dates.isEmpty() ? QString() : QStringLiteral(" AND ") + dates;
    // The values are bound twice, once for each half of the UNION, in placeholder order: table,
    // key, dates, then table, key, dates again. UNION drops duplicates, so an entry that matches
    // both halves appears once.
    QStringList bound{query.table, query.key};
    bound += values;
    bound += QStringList{query.table, query.key};
    bound += values;
    return db.select(QStringLiteral("SELECT ") + columns +
                         QStringLiteral(" FROM QuorvaneHistory WHERE TableName=? AND RecordKey=?") + extra +
                         QStringLiteral(" UNION SELECT ") + columns +
                         QStringLiteral(" FROM QuorvaneHistory WHERE RelatedTable=? AND RelatedKey=?") + extra +
                         QStringLiteral(" ORDER BY ID_History DESC"),
                     bound);
}

// Field positions count from 1, in the SELECT's column order.
std::optional<StoredEntry> read(Database& db, qint64 id)
{
    const bool known = exists(db);
    if (db.error() || !known)
        return std::nullopt;
    auto rows = db.select(QStringLiteral("SELECT ID_History, ChangedAt, ChangedBy, ChangedFrom, TableName, RecordKey, "
                                         "RecordName, Action, RelatedTable, RelatedKey, RelatedName, Batch, Reverts, "
                                         "Summary, Details FROM QuorvaneHistory WHERE ID_History=?"),
                          {QString::number(id)});
    if (!rows || rows->eof())
        return std::nullopt;
    StoredEntry stored;
    stored.id = rows->fieldAt(1).toLongLong();
    // Text that does not parse gives an invalid date.
    stored.when = QDateTime::fromString(rows->fieldAt(2), Qt::ISODateWithMs);
    stored.who = rows->fieldAt(3);
    stored.from = rows->fieldAt(4);
    stored.entry.table = rows->fieldAt(5);
    stored.entry.key = rows->fieldAt(6);
    stored.entry.name = rows->fieldAt(7);
    const std::optional<Action> action = actionFrom(rows->fieldAt(8));
    // An action text that actionFrom does not know reads as Changed.
    stored.entry.action = action.value_or(Action::Changed);
    stored.entry.relatedTable = rows->fieldAt(9);
    stored.entry.relatedKey = rows->fieldAt(10);
    stored.entry.relatedName = rows->fieldAt(11);
    stored.entry.batch = rows->fieldAt(12);
    stored.entry.reverts = rows->fieldAt(13);
    stored.summary = rows->fieldAt(14);
    // The result is not checked: details that cannot be read leave the entry's lists empty.
    readDetails(rows->fieldAt(15), stored.entry);
    return stored;
}

} // namespace History
