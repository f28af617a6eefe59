#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class Database;

// Licence compliance: each product's seats held against its installations, counted on machines that
// exist, as the inventory check counts them.
namespace Licences {

struct Product
{
    QString key;
    QString product;
    QString version;
    QString serialNum;
    QString seats;          // as stored
    QString seatsAvailable; // as stored
    qint64 installations = 0;
    // Seats minus installations as plain decimal text, exact however long Seats is, when Seats is a
    // whole number; other seat texts hold nobody to a count.
    std::optional<QString> counted;

    bool overInstalled() const { return counted && counted->startsWith(QLatin1Char('-')); }
    // Seats holds no whole number, so nothing tells whether the installations are covered.
    bool seatsNotANumber() const { return !counted; }
    // Marked in the lists and counted in the summary: over-installed, or with no count to tell.
    bool flagged() const { return overInstalled() || seatsNotANumber(); }
    // The stored free seats disagree with the counted ones.
    bool drifted() const;
    // "2 installations over the 5 seats", "stored 3, counted 2", both on lines of their own, "Seats is
    // not a number", or empty text for a product in order.
    QString problems() const;
    // "Over-installed", "Drifted", "Over-installed, drifted", "OK", or "unknown" when Seats is no count.
    QString status() const;
};

// Every product in key order, with its installations counted in one statement; nothing after a
// database error (the connection keeps it).
std::optional<QList<Product>> products(Database& db);
// The same, by key, for marking a list.
std::optional<QHash<QString, Product>> productsByKey(Database& db);
// One product, counted the same way: no product when the key names none, nothing after a database
// error.
std::optional<std::optional<Product>> product(Database& db, const QString& key);

// "N products, M over-installed", where M counts every flagged product.
QString summary(qint64 products, qint64 overInstalled);

} // namespace Licences
