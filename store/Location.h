#pragma once

#include <QString>

// Where an inventory is: a file path, or a postgresql:// (or postgres://) URL that names a database
// on a PostgreSQL server, in any form libpq reads. A URL may hold passwords (after the user name, or
// as a password= or sslpassword= parameter); they never leave this process: everything that shows,
// logs or remembers a location takes it through withoutPassword().
namespace Location {

// Whether `location` names a server inventory rather than a file; the scheme in any case.
bool isServer(const QString& location);

// The location as libpq reads it: the URL's scheme in lower case, since libpq knows it only so. A
// file path unchanged.
QString forConnecting(const QString& location);

// The location as it may be shown, printed, logged or remembered: a URL without its passwords (the
// user's, password=, sslpassword=, in any case, percent-encoded or not); a file path unchanged. A URL
// that holds no password comes back as it is.
QString withoutPassword(const QString& location);

// `message` (libpq's, which may quote the connection text it was given) with the location's
// passwords masked. A password typed by the user never is in that text.
QString withoutSecrets(const QString& message, const QString& location);

// In the process's own arguments, overwrites with 'x' the password characters of every argument
// that is a server location, so that other users' ps does not show them. Read the arguments first.
void hidePasswords(int argc, char** argv);

// Empty text when libpq reads the URL; else libpq's reason, without the URL's passwords.
QString whyNotReadable(const QString& location);

// One of libpq's settings ("dbname", "host", "sslmode", ...) as the URL gives it; empty when it does not.
QString setting(const QString& location, const char* keyword);

// A short name for people: a file's name, or "inventory on db.example.org" read from the URL alone
// ("this computer" for a socket folder or no host).
QString shortName(const QString& location);

// A URL for a server given in parts, in the form Quorvane prints: a socket folder (a host that
// starts with "/") goes in ?host= with the port, since libpq's URLs take no "/" in the host part.
// An empty user or port is left out; `sslMode` is added when given.
QString serverUrl(const QString& host, const QString& port, const QString& database, const QString& user,
                  const QString& sslMode = {});

} // namespace Location
