#include "ui/winConnect/ServerUrl.h"

#include "store/Location.h"

namespace ServerUrl {

namespace {

QString fail(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return {};
}

QString fromConnectionString(const QString& text, const QString& tlsMode, QString* why)
{
    if (Location::kind(text) != Location::Kind::Server)
        return fail(why, QStringLiteral("A connection string starts with postgresql://"));
    // Any URL that libpq reads is taken, in the forms Quorvane prints too.
    if (!Location::whyNotReadable(text).isEmpty())
        return fail(why, QStringLiteral("The connection string is not a valid URL."));
    // A password written into the URL would be kept wherever the URL is: the recent list, the label's
    // tool tip. Quorvane asks for it instead.
    if (Location::withoutPassword(text) != text)
        return fail(why, QStringLiteral("Leave the password out of the connection string: Quorvane asks for it "
                                        "when the server needs one."));
    const QString url = Location::forConnecting(text);
    if (tlsMode.isEmpty() || !Location::setting(url, "sslmode").isEmpty())
        return url;
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QStringLiteral("sslmode=") +
           tlsMode;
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

    return Location::serverUrl(host, port.isEmpty() ? QString() : QString::number(portNumber), parts.database.trimmed(),
                               parts.user, parts.tlsMode);
}

} // namespace ServerUrl
