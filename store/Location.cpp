/*
 * Sorts a location into a file path or a PostgreSQL URL and derives from it what other parts need.
 * For URLs, parse() finds byte spans in the UTF-8 text: the user password and any password-like
 * query parameters. secretSpans() narrows those spans to the password characters, which
 * withoutPassword cuts out, withoutSecrets masks in messages and hidePasswords overwrites in argv.
 * Settings such as dbname and host come from libpq's own parser through setting(), which title and
 * databaseName use. serverUrl builds a URL from its parts.
 */
#include "store/Location.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Location {

namespace {

// [start, end) in the UTF-8 text of a location.
struct Span
{
    qsizetype start = -1;
    qsizetype end = -1;
    // A negative start marks a span never set. An end at or before the start means an empty value:
    // "password=" gives {equals+1, ampersand} with both equal, and a key with no "=" gives an end
    // one before the start.
    bool isEmpty() const { return start < 0 || end <= start; }
};

// Where a URL keeps its passwords, read as libpq reads a URL but erring on the side of hiding: the
// user information runs to the last "@" before the first "/", or before the first "?" when that
// comes later (a password may hold any of the three), the password in it after its first ":", and
// the query after the first "?" past it holds "&"-separated key=value parameters.
struct Parsed
{
    // Only true once a postgres scheme was found; for any other text parse leaves every field
    // unset.
    bool server = false;
    // The user's password with the ":" before it.
    Span userPassword;
    // Byte index of the "?" that opens the query, searched only after the user information; -1
    // when there is none.
    qsizetype queryStart = -1;
    struct Parameter
    {
        Span whole;
        Span value;
        // Set when the key, percent-decoded, trimmed and lower-cased, is password or sslpassword,
        // so "PassWord" counts.
        bool secret = false;
    };
    QList<Parameter> parameters;
};

// Length of the scheme at the text's start, matched in any case; 0 when neither prefix matches.
// The size check keeps the comparison within a short argument.
qsizetype schemeLength(const char* text, qsizetype size)
{
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        const auto length = static_cast<qsizetype>(std::strlen(scheme));
        if (size >= length && qstrnicmp(text, scheme, static_cast<size_t>(length)) == 0)
            return length;
    }
    return 0;
}

bool isSecretKey(const QByteArray& key)
{
    const QByteArray name = QByteArray::fromPercentEncoding(key).trimmed().toLower();
    return name == "password" || name == "sslpassword";
}

Parsed parse(const QByteArray& text)
{
    Parsed parsed;
    const qsizetype start = schemeLength(text.constData(), text.size());
    if (start == 0)
        return parsed;
    parsed.server = true;
    const auto lastAtBefore = [&text, start](qsizetype stop) {
        // A negative stop (no "/" or "?") searches the whole text; an "@" inside the scheme is not
        // accepted.
        const qsizetype at = text.lastIndexOf('@', stop < 0 ? text.size() - 1 : stop - 1);
        return at >= start ? at : -1;
    };
    // The larger of the two searches wins, so a "/" or "?" inside a password still leaves the
    // whole password in the user information.
    const qsizetype userEnd = std::max(lastAtBefore(text.indexOf('/', start)), lastAtBefore(text.indexOf('?', start)));
    qsizetype afterUser = start;
    if (userEnd >= 0) {
        // The first ":" after the scheme splits user from password; user information with no ":"
        // gives no userPassword.
        const qsizetype colon = text.indexOf(':', start);
        if (colon >= 0 && colon < userEnd)
            parsed.userPassword = {colon, userEnd};
        afterUser = userEnd + 1;
    }
    parsed.queryStart = text.indexOf('?', afterUser);
    if (parsed.queryStart < 0)
        return parsed;
    qsizetype at = parsed.queryStart + 1;
    // The loop runs while at ≤ size, so a query ending in "&", or a bare "?", yields one last
    // empty parameter; it is not secret, and keeping it keeps the query's shape when rebuilt.
    while (at <= text.size()) {
        qsizetype ampersand = text.indexOf('&', at);
        if (ampersand < 0)
            ampersand = text.size();
        qsizetype equals = text.indexOf('=', at);
        // A parameter with no "=" of its own takes all its text as the key, with an empty value.
        if (equals < 0 || equals > ampersand)
            equals = ampersand;
        Parsed::Parameter parameter;
        parameter.whole = {at, ampersand};
        parameter.value = {equals + 1, ampersand};
        parameter.secret = isSecretKey(text.mid(at, equals - at));
        parsed.parameters.append(parameter);
        at = ampersand + 1;
    }
    return parsed;
}

// The spans of password characters (the ":" and the keys not included).
QList<Span> secretSpans(const Parsed& parsed)
{
    QList<Span> spans;
    if (!parsed.userPassword.isEmpty())
        spans.append({parsed.userPassword.start + 1, parsed.userPassword.end});
    for (const Parsed::Parameter& parameter : parsed.parameters) {
        if (parameter.secret)
            spans.append(parameter.value);
    }
    spans.removeIf([](const Span& span) { return span.isEmpty(); });
    return spans;
}

} // namespace

Kind kind(const QString& location)
{
    // Uses the same two prefixes as schemeLength, but on the QString without converting it.
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
                   location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)
               ? Kind::Server
               : Kind::File;
}

bool isServer(const QString& location)
{
    return kind(location) == Kind::Server;
}

bool isFilePath(const QString& location)
{
    return kind(location) == Kind::File;
}

bool exists(const QString& location)
{
    // A server location is always reported as present, since checking would need a connection.
    return !isFilePath(location) || QFileInfo::exists(location);
}

QString absolute(const QString& location)
{
    return isFilePath(location) ? QFileInfo(location).absoluteFilePath() : location;
}

QStringList companionFiles(const QString& location)
{
    if (!isFilePath(location))
        return {};
    QStringList files;
    // For "/x/a.db" this gives "/x/a.db-journal", "/x/a.db-wal" and "/x/a.db-shm".
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        files.append(location + QLatin1String(suffix));
    return files;
}

QString forConnecting(const QString& location)
{
    if (!isServer(location))
        return location;
    const qsizetype schemeEnd = location.indexOf(QLatin1String("://"));
    return location.left(schemeEnd).toLower() + location.mid(schemeEnd);
}

QString withoutPassword(const QString& location)
{
    if (!isServer(location))
        return location;
    const QByteArray text = location.toUtf8();
    const Parsed parsed = parse(text);
    const bool secretParameter = std::any_of(parsed.parameters.cbegin(), parsed.parameters.cend(),
                                             [](const Parsed::Parameter& parameter) { return parameter.secret; });
    // With nothing secret, the original text comes back unchanged rather than rebuilt from bytes.
    if (parsed.userPassword.start < 0 && !secretParameter)
        return location;
    QByteArray shown = text.left(parsed.queryStart < 0 ? text.size() : parsed.queryStart);
    if (parsed.userPassword.start >= 0)
        shown.remove(parsed.userPassword.start, parsed.userPassword.end - parsed.userPassword.start);
    if (parsed.queryStart >= 0) {
        QByteArrayList kept;
        for (const Parsed::Parameter& parameter : parsed.parameters) {
            if (!parameter.secret)
                kept.append(text.mid(parameter.whole.start, parameter.whole.end - parameter.whole.start));
        }
        if (!kept.isEmpty())
            shown += '?' + kept.join('&');
    }
    return QString::fromUtf8(shown);
}

QString withoutSecrets(const QString& message, const QString& location)
{
    if (!isServer(location))
        return message;
    QString cleaned = message;
    // The whole location is replaced by its shown form first; then each password, as written and
    // percent-decoded, becomes "***" wherever it still appears in the message.
    cleaned.replace(location, withoutPassword(location));
    QStringList secrets;
    const QByteArray text = location.toUtf8();
    for (const Span& span : secretSpans(parse(text))) {
        const QByteArray raw = text.mid(span.start, span.end - span.start);
        secrets << QString::fromUtf8(raw) << QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
    }
    // Longest first, so that a password inside another is not left half-masked.
    std::sort(secrets.begin(), secrets.end(),
              [](const QString& one, const QString& other) { return one.size() > other.size(); });
    for (const QString& secret : std::as_const(secrets)) {
        // An empty secret is skipped because it would match at every position.
        if (!secret.isEmpty())
            cleaned.replace(secret, QStringLiteral("***"));
    }
    return cleaned;
}

void hidePasswords(int argc, char** argv)
{
    for (int index = 1; index < argc; ++index) {
        char* argument = argv[index];
        if (!argument)
            continue;
        const auto length = static_cast<qsizetype>(std::strlen(argument));
        if (schemeLength(argument, length) == 0)
            continue;
        // Read without copying: the spans are those of the argument's own memory.
        const QList<Span> spans = secretSpans(parse(QByteArray::fromRawData(argument, length)));
        for (const Span& span : spans)
            std::memset(argument + span.start, 'x', static_cast<size_t>(span.end - span.start));
    }
}

QString whyNotReadable(const QString& location)
{
    const QByteArray text = forConnecting(location).toUtf8();
    char* error = nullptr;
    QString why;
    // Parses the form libpq accepts, and only to learn whether it can. libpq's reason may quote
    // the URL, so it passes through withoutSecrets.
    if (PQconninfoOption* options = PQconninfoParse(text.constData(), &error))
        PQconninfoFree(options);
    else
        why = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("libpq cannot read it.");
    PQfreemem(error);
    return withoutSecrets(why, location);
}

QString setting(const QString& location, const char* keyword)
{
    const QByteArray text = forConnecting(location).toUtf8();
    char* error = nullptr;
    QString value;
    if (PQconninfoOption* options = PQconninfoParse(text.constData(), &error)) {
        // libpq's option array ends at a null keyword. The result is empty when the text cannot be
        // parsed or the keyword has no value.
        for (PQconninfoOption* option = options; option->keyword; ++option) {
            if (option->val && qstrcmp(option->keyword, keyword) == 0)
                value = QString::fromUtf8(option->val);
        }
        PQconninfoFree(options);
    }
    PQfreemem(error);
    return value;
}

QString title(const QString& location)
{
    if (!isServer(location))
        return QFileInfo(location).fileName();
    const QString database = setting(location, "dbname");
    QString host = setting(location, "host");
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        host = QStringLiteral("this computer");
    return QStringLiteral("%1 on %2").arg(database.isEmpty() ? QStringLiteral("inventory") : database, host);
}

QString databaseName(const QString& location)
{
    if (isFilePath(location))
        return QFileInfo(location).completeBaseName();
    const QString name = setting(location, "dbname");
    return name.isEmpty() ? QStringLiteral("inventory") : name;
}

QString shown(const QString& location)
{
    return isFilePath(location) ? QDir::toNativeSeparators(location) : withoutPassword(location);
}

QString serverUrl(const QString& host, const QString& port, const QString& database, const QString& user,
                  const QString& sslMode)
{
    const auto encoded = [](const QString& part, const QByteArray& kept = {}) {
        // Encodes the part's UTF-8 bytes, keeping only unreserved characters and those in `kept`,
        // so the result is ASCII and fromLatin1 reads it as is.
        return QString::fromLatin1(QUrl::toPercentEncoding(part, kept));
    };
    QString url = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        url += encoded(user) + QLatin1Char('@');
    QStringList parameters;
    if (host.startsWith(QLatin1Char('/'))) {
        parameters << QStringLiteral("host=") + encoded(host, "/");
        if (!port.isEmpty())
            parameters << QStringLiteral("port=") + encoded(port);
    } else {
        // An IPv6 address goes in brackets, so that its colons are not read as the port's.
        if (host.startsWith(QLatin1Char('[')))
            url += host;
        else if (host.contains(QLatin1Char(':')))
            url += QStringLiteral("[%1]").arg(host);
        else
            url += encoded(host);
        if (!port.isEmpty())
            url += QLatin1Char(':') + encoded(port);
    }
    // The database part is always written, so an empty name leaves a bare trailing "/".
    url += QLatin1Char('/') + encoded(database);
    if (!sslMode.isEmpty())
        parameters << QStringLiteral("sslmode=") + encoded(sslMode);
    if (!parameters.isEmpty())
        url += QLatin1Char('?') + parameters.join(QLatin1Char('&'));
    return url;
}

} // namespace Location
