#pragma once

#include "inventory/History.h"

#include <QString>

#include <optional>

class Database;
class ResultSet;

// Installing a product on a machine, as a drop onto the machine's software list and an import do it,
// and the seat an installation gives back when it goes.
namespace Installations {

// What an installation or a seat given back did, for the history: the installation row as written,
// the product's name ("Product Version") and its free seats before and after (no seat change when
// none was taken or given back).
struct Done
{
    History::Row installation;
    QString productName;
    std::optional<History::SeatChange> seat;
};

// Inside the caller's transaction: adds the installation row, naming the product as the product row
// does, and takes one seat of the product unless `takeSeat` is false (an import whose product row
// already counts its installations). False when the product is gone or on a database error (the
// connection's error state says which; a missing product leaves it clear). With `done`, says what it
// wrote.
bool install(Database& db, const QString& machineKey, const QString& softwareKey, bool takeSeat = true,
             Done* done = nullptr);
// The same with the product's row already read in the caller's transaction (every column, on its row).
bool install(Database& db, const QString& machineKey, ResultSet& product, bool takeSeat = true, Done* done = nullptr);

// Inside the caller's transaction, after one installation of the product went: gives the product its
// seat back. A product that is gone has no seat to give back. False on a database error (the
// connection's error state says which). With `done`, says the product's name and the seat given back.
bool giveSeatBack(Database& db, const QString& softwareKey, Done* done = nullptr);
// The same with the product's row already read in the caller's transaction (every column; none when
// the product is gone).
bool giveSeatBack(Database& db, ResultSet& product, Done* done = nullptr);

} // namespace Installations
