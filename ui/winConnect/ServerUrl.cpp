#include "ui/winConnect/ServerUrl.h"

#include "store/Database.h"

#include <QUrl>
#include <QUrlQuery>

namespace ServerUrl {

namespace {

QString fail(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return {};
}

QString encoded(const QString& part)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

QString fromConnectionString(const QString& text, const QString& tlsMode, QString* why)
{
    if (!Database::isServerLocation(text))
        return fail(why, QStringLiteral("A connection string starts with postgresql://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return fail(why, QStringLiteral("The connection string is not a valid URL."));
    QUrlQuery query(url);
    // A password written into the URL would be kept wherever the URL is: the recent list, the label's
    // tool tip. Quorvane asks for it instead.
    if (!url.password().isEmpty() || query.hasQueryItem(QStringLiteral("password")))
        return fail(why, QStringLiteral("Leave the password out of the connection string: Quorvane asks for it "
                                        "when the server needs one."));
    if (!tlsMode.isEmpty() && !query.hasQueryItem(QStringLiteral("sslmode"))) {
        QUrl withMode = url;
        query.addQueryItem(QStringLiteral("sslmode"), tlsMode);
        withMode.setQuery(query);
        return withMode.toString(QUrl::FullyEncoded);
    }
    return text;
}

} // namespace

QString build(const Parts& parts, QString* why)
{
    const QString connectionString = parts.connectionString.trimmed();
    if (!connectionString.isEmpty())
        return fromConnectionString(connectionString, parts.tlsMode, why);

    const QString host = parts.host.trimmed();
    const QString port = parts.port.trimmed();
    if (host.isEmpty())
        return fail(why, QStringLiteral("Type the server's host name, or a connection string."));
    bool isNumber = false;
    const int portNumber = port.toInt(&isNumber);
    if (!port.isEmpty() && (!isNumber || portNumber < 1 || portNumber > 65535))
        return fail(why, QStringLiteral("The port is a number from 1 to 65535."));

    QString url = QStringLiteral("postgresql://");
    if (!parts.user.isEmpty())
        url += encoded(parts.user) + QLatin1Char('@');
    // An IPv6 address goes in brackets, so that its colons are not read as the port's.
    if (host.startsWith(QLatin1Char('[')))
        url += host;
    else if (host.contains(QLatin1Char(':')))
        url += QStringLiteral("[%1]").arg(host);
    else
        url += encoded(host);
    if (!port.isEmpty())
        url += QLatin1Char(':') + QString::number(portNumber);
    url += QLatin1Char('/') + encoded(parts.database.trimmed());
    if (!parts.tlsMode.isEmpty())
        url += QStringLiteral("?sslmode=") + encoded(parts.tlsMode);
    return url;
}

} // namespace ServerUrl
