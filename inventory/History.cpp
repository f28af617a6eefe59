#include "inventory/History.h"

#include "store/Database.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"
#include "store/Schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace History {

namespace {

struct ActionName
{
    Action action;
    const char* stored;
    const char* shown;
};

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

bool& recordingOn()
{
    static bool on = true;
    return on;
}

QString& currentOrigin()
{
    static QString origin = QStringLiteral("Quorvane");
    return origin;
}

// The version of the details' layout; a reader takes what it knows of a newer one.
constexpr int detailsVersion = 1;

// The moment of an entry as the table keeps it. The entries of an import come many to a millisecond:
// its text is made once.
QString changedAtText()
{
    thread_local qint64 last = std::numeric_limits<qint64>::min();
    thread_local QString text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now != last) {
        last = now;
        text = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString(Qt::ISODateWithMs);
    }
    return text;
}

const QString& historyTableName()
{
    return Schema::historyTable().name;
}

QStringList strings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list.append(item.toString());
    return list;
}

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

QString shortened(const QString& text)
{
    constexpr qsizetype most = 40;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (flat.size() <= most)
        return flat;
    return flat.left(most) + QChar(0x2026);
}

QString quoted(const QString& text)
{
    return QChar(0x201C) + shortened(text) + QChar(0x201D);
}

QString plural(qsizetype count, const QString& one, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// The columns of a table whose text names one of its records.
QStringList nameColumns(const QString& table)
{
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

// Which of a table's columns hold passwords, one flag a column. The rows of one import or one delete
// share their columns: the flags of the last list asked for are kept (with the list itself, so that
// the same list cannot come back as another).
const std::vector<bool>& passwordColumns(const QString& table, const QStringList& columns)
{
    thread_local QString lastTable;
    thread_local QStringList lastColumns;
    thread_local std::vector<bool> flags;
    if (table == lastTable && columns == lastColumns && !lastColumns.isEmpty())
        return flags;
    flags.assign(static_cast<size_t>(columns.size()), false);
    for (qsizetype i = 0; i < columns.size(); ++i)
        flags[static_cast<size_t>(i)] = Schema::isPassword(table, columns.at(i));
    lastTable = table;
    lastColumns = columns;
    return flags;
}

Row rowWithoutPasswords(const QString& table, const QStringList& columns, const QStringList& values)
{
    const std::vector<bool>& passwords = passwordColumns(table, columns);
    const qsizetype count = std::min(columns.size(), values.size());
    if (count == columns.size() && count == values.size() &&
        std::find(passwords.begin(), passwords.end(), true) == passwords.end())
        return Row{table, columns, values};
    Row row{table, {}, {}};
    for (qsizetype i = 0; i < count; ++i) {
        if (passwords[static_cast<size_t>(i)])
            continue;
        row.columns.append(columns.at(i));
        row.values.append(values.at(i));
    }
    return row;
}

// Text as a JSON string, escaped as QJsonDocument escapes it: quotes, backslashes and control
// characters; a lone surrogate as \\u and its code, every other character as it is.
void appendJsonString(QString& json, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    json += QLatin1Char('"');
    qsizetype plain = 0; // the start of the characters not written yet
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        json += text.mid(plain, i - plain);
        plain = i + 1;
        json += QLatin1Char('\\');
        switch (c) {
        case u'"':
            json += QLatin1Char('"');
            break;
        case u'\\':
            json += QLatin1Char('\\');
            break;
        case u'\b':
            json += QLatin1Char('b');
            break;
        case u'\f':
            json += QLatin1Char('f');
            break;
        case u'\n':
            json += QLatin1Char('n');
            break;
        case u'\r':
            json += QLatin1Char('r');
            break;
        case u'\t':
            json += QLatin1Char('t');
            break;
        default:
            json += QLatin1Char('u');
            for (int shift = 12; shift >= 0; shift -= 4)
                json += QLatin1Char(hex[(c >> shift) & 0xf]);
        }
    }
    json += text.mid(plain);
    json += QLatin1Char('"');
}

void appendJsonStrings(QString& json, const QStringList& texts)
{
    json += QLatin1Char('[');
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        appendJsonString(json, texts.at(i));
    }
    json += QLatin1Char(']');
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

QString newBatch()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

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

QString detailsText(const Entry& entry)
{
    // Written by hand rather than through QJsonObject, which costs several times more for each of
    // an import's entries. The text is the one QJsonDocument writes compact: keys in sorted order,
    // the same escapes, so that every version keeps the same bytes.
    QString json;
    json.reserve(256);
    json += QLatin1Char('{');
    const auto key = [&json](QLatin1StringView name) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += QLatin1Char('"');
        json += name;
        json += QLatin1String("\":");
    };
    const auto rows = [&json](const std::vector<Row>& list) {
        json += QLatin1Char('[');
        bool first = true;
        for (const Row& row : list) {
            const Row kept = rowWithoutPasswords(row.table, row.columns, row.values);
            json += first ? QLatin1String("{\"columns\":") : QLatin1String(",{\"columns\":");
            first = false;
            appendJsonStrings(json, kept.columns);
            json += QLatin1String(",\"table\":");
            appendJsonString(json, kept.table);
            json += QLatin1String(",\"values\":");
            appendJsonStrings(json, kept.values);
            json += QLatin1Char('}');
        }
        json += QLatin1Char(']');
    };
    if (!entry.added.empty()) {
        key(QLatin1String("added"));
        rows(entry.added);
    }
    if (!entry.changes.empty()) {
        key(QLatin1String("changes"));
        json += QLatin1Char('[');
        bool first = true;
        for (const ColumnChange& change : entry.changes) {
            json += first ? QLatin1String("{") : QLatin1String(",{");
            first = false;
            // A password's text stays out, whatever the caller handed in.
            const bool password =
                change.password ||
                Schema::isPassword(change.table.isEmpty() ? entry.table : change.table, change.column);
            if (!password) {
                json += QLatin1String("\"after\":");
                appendJsonString(json, change.after);
                json += QLatin1String(",\"before\":");
                appendJsonString(json, change.before);
                json += QLatin1Char(',');
            }
            json += QLatin1String("\"column\":");
            appendJsonString(json, change.column);
            if (!change.key.isEmpty()) {
                json += QLatin1String(",\"key\":");
                appendJsonString(json, change.key);
            }
            if (password)
                json += QLatin1String(",\"password\":true");
            if (!change.table.isEmpty()) {
                json += QLatin1String(",\"table\":");
                appendJsonString(json, change.table);
            }
            json += QLatin1Char('}');
        }
        json += QLatin1Char(']');
    }
    if (!entry.deleted.empty()) {
        key(QLatin1String("deleted"));
        rows(entry.deleted);
    }
    if (!entry.seats.empty()) {
        key(QLatin1String("seats"));
        json += QLatin1Char('[');
        bool first = true;
        for (const SeatChange& seat : entry.seats) {
            json += first ? QLatin1String("{\"after\":") : QLatin1String(",{\"after\":");
            first = false;
            appendJsonString(json, seat.after);
            json += QLatin1String(",\"before\":");
            appendJsonString(json, seat.before);
            json += QLatin1String(",\"product\":");
            appendJsonString(json, seat.productKey);
            json += QLatin1Char('}');
        }
        json += QLatin1Char(']');
    }
    key(QLatin1String("v"));
    json += QString::number(detailsVersion);
    json += QLatin1Char('}');
    return json;
}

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
        if (entry.relatedTable == QLatin1String("People"))
            parts.append(QStringLiteral("Person: ") + related);
        else if (entry.relatedTable == QLatin1String("Software"))
            parts.append(QStringLiteral("Product: ") + related);
    }
    for (const SeatChange& seat : entry.seats)
        parts.append(QStringLiteral("Seats available: ") + quoted(seat.before) + QStringLiteral(" \u2192 ") +
                     quoted(seat.after));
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
    if (!entry.reverts.isEmpty())
        text = QStringLiteral("Reverts change %1").arg(entry.reverts) +
               (text.isEmpty() ? QString() : QStringLiteral("; ")) + text;
    constexpr qsizetype most = 300;
    if (text.size() > most)
        text = text.left(most) + QChar(0x2026);
    return text;
}

namespace {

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
    if (!db.addTable(Schema::historyTable(), Schema::historyIndexStatements()))
        return false;
    who = db.userName();
    return !db.error();
}

// The values of an entry's row, in the order of insertStatement()'s columns.
QStringList rowValues(const Entry& entry, const QString& who)
{
    return {
        changedAtText(),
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

Writer::Writer(Database& db) : m_db(db) {}

Writer::~Writer() = default;

bool Writer::add(const Entry& entry)
{
    if (!recordingOn())
        return true;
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

bool exists(Database& db)
{
    const QStringList tables = db.tableNames();
    if (db.error())
        return false;
    return tables.contains(historyTableName(), Qt::CaseInsensitive);
}

std::unique_ptr<ResultSet> list(Database& db, const Query& query)
{
    static const QString columns =
        QStringLiteral("ID_History, ChangedAt, ChangedBy, ChangedFrom, TableName, RecordKey, RecordName, Action, "
                       "RelatedTable, RelatedKey, RelatedName, Summary");
    const bool known = exists(db);
    if (db.error())
        return nullptr;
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
    if (query.since.isValid()) {
        conditions.append(QStringLiteral("ChangedAt>=?"));
        values.append(query.since.toUTC().toString(Qt::ISODateWithMs));
    }
    if (query.until.isValid()) {
        conditions.append(QStringLiteral("ChangedAt<?"));
        values.append(query.until.toUTC().toString(Qt::ISODateWithMs));
    }
    const QString dates = conditions.isEmpty() ? QString() : conditions.join(QStringLiteral(" AND "));
    if (query.key.isEmpty()) {
        return db.select(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM QuorvaneHistory") +
                             (dates.isEmpty() ? QString() : QStringLiteral(" WHERE ") + dates) +
                             QStringLiteral(" ORDER BY ID_History DESC"),
                         values);
    }
    // A record's own entries and those about it (an attach seen from the person), each found by its index.
    const QString extra = dates.isEmpty() ? QString() : QStringLiteral(" AND ") + dates;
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
    stored.when = QDateTime::fromString(rows->fieldAt(2), Qt::ISODateWithMs);
    stored.who = rows->fieldAt(3);
    stored.from = rows->fieldAt(4);
    stored.entry.table = rows->fieldAt(5);
    stored.entry.key = rows->fieldAt(6);
    stored.entry.name = rows->fieldAt(7);
    const std::optional<Action> action = actionFrom(rows->fieldAt(8));
    stored.entry.action = action.value_or(Action::Changed);
    stored.entry.relatedTable = rows->fieldAt(9);
    stored.entry.relatedKey = rows->fieldAt(10);
    stored.entry.relatedName = rows->fieldAt(11);
    stored.entry.batch = rows->fieldAt(12);
    stored.entry.reverts = rows->fieldAt(13);
    stored.summary = rows->fieldAt(14);
    readDetails(rows->fieldAt(15), stored.entry);
    return stored;
}

} // namespace History
