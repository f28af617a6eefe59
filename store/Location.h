#pragma once

#include <QString>
#include <QStringList>

// Where an inventory is: a file path, or a postgresql:// (or postgres://) URL that names a database
// on a PostgreSQL server, in any form libpq reads. A URL may hold passwords (after the user name, or
// as a password= or sslpassword= parameter); they never leave this process: everything that shows,
// logs or remembers a location takes it through withoutPassword(), or shown(), which removes the same.
namespace Location {

enum class Kind
{
    File,
    Server
};

// What the location names: a server inventory when it starts with postgresql:// or postgres:// (the
// scheme in any case), else a file.
Kind kind(const QString& location);

// Whether `location` names a server inventory rather than a file. For the store's own parts: others ask
// what they need to know (isFilePath, exists, the database's abilities).
bool isServer(const QString& location);

// Whether the location is a path on this computer's file system, which can be looked at without
// connecting to anything: whether it is there, its folder, its name.
bool isFilePath(const QString& location);

// Whether the inventory is there: a file that exists. A server inventory cannot be looked at without
// connecting, so it is taken to be there.
bool exists(const QString& location);

// The location made independent of the current folder: a file's absolute path; a URL unchanged.
QString absolute(const QString& location);

// The files SQLite keeps beside a database file while it writes (its journals); none for a server.
// A new file of that name must not find them, or it would take them for its own.
QStringList companionFiles(const QString& location);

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

// The location's title, a short name for people: a file's name, or "inventory on db.example.org"
// read from the URL alone ("this computer" for a socket folder or no host). A URL is never cut at its
// last "/".
QString title(const QString& location);

// The name of the inventory's database: a server's ("inventory" when the URL leaves it to the server's
// default), a file's name without its extension.
QString databaseName(const QString& location);

// The location as a person reads it in a label or a tool tip: a URL without its passwords (as
// withoutPassword), a file path in the system's own separators.
QString shown(const QString& location);

// A URL for a server given in parts, in the form Quorvane prints: a socket folder (a host that
// starts with "/") goes in ?host= with the port, since libpq's URLs take no "/" in the host part.
// An empty user or port is left out; `sslMode` is added when given.
QString serverUrl(const QString& host, const QString& port, const QString& database, const QString& user,
                  const QString& sslMode = {});

} // namespace Location
