#pragma once

#include <QString>

// The postgresql:// URL of a server inventory, from the parts the user typed or from a whole
// connection string. It never holds a password: the server is asked whether it wants one, and the
// user types it then.
namespace ServerUrl {

struct Parts
{
    QString host;
    QString port;
    QString database;
    QString user;
    // When given, it is used instead of the four parts above.
    QString connectionString;
    // libpq's sslmode: "prefer" or "verify-full"; a connection string's own sslmode wins.
    QString tlsMode;
};

// The URL, or empty text with the reason, for the user, in `why`.
QString build(const Parts& parts, QString* why = nullptr);

} // namespace ServerUrl
