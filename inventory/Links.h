#pragma once

#include "inventory/Lists.h"
#include "inventory/Outcome.h"

#include <QString>

class Database;

// What ties the records of an inventory together, changed whole: people attached to machines,
// products installed on machines with the seats they take, and the deletes that take a record's
// links with it. Each runs in one transaction of its own, all of it or, on any failure, none of it.
// A failure answers Failed with the store's message and code, and the connection keeps its error
// state for the caller.
namespace Links {

// Attaches the person `personKey` (surrounding blanks ignored: dropped text can come from any
// program) to the machine. Refused when the key names no person, Gone when the machine is no longer
// there; both are looked up in the transaction that writes the link.
Outcome attachPerson(Database& db, const QString& machineKey, const QString& personKey);
// Takes every link between the machine and the person away, so a person attached twice goes at once.
Outcome releasePerson(Database& db, const QString& machineKey, const QString& personKey);

// Whether `productKey` (surrounding blanks ignored) names a product that can be installed, read
// before the installation: Refused when it names none. `seatsUsedUp` says the product has no free
// seat left, which is worth saying but does not stop an installation.
struct Installable
{
    Outcome outcome;
    bool seatsUsedUp = false;
};
Installable installable(Database& db, const QString& productKey);

// Installs the product on the machine, taking one of its seats. Gone when the machine or the
// product is no longer there. The product's key and name as the inventory holds them come back
// with a Done.
struct Installed
{
    Outcome outcome;
    QString productKey;
    QString productName;
};
Installed install(Database& db, const QString& machineKey, const QString& productKey);
// A drop of `productText` on the machine: installable() and install() in one transaction, the product
// read once. Refused as installable() refuses; `seatsUsedUp` as installable() says it, also when the
// installation then fails.
struct Dropped
{
    Installed installed;
    bool seatsUsedUp = false;
};
Dropped installDropped(Database& db, const QString& machineKey, const QString& productText);
// Removes one installation of the product from the machine and gives its seat back. Done, with a
// message only when there was an installation to remove.
Outcome releaseProduct(Database& db, const QString& machineKey, const QString& productKey);

// The machine with its links to people and its installations, each installation giving its
// product's seat back.
Outcome deleteMachine(Database& db, const QString& machineKey);
// The person with their links to machines and their e-mail accounts.
Outcome deletePerson(Database& db, const QString& personKey);
// The product with its installations. No seat is given back, since the product itself goes.
Outcome deleteProduct(Database& db, const QString& productKey);

// A new entry of a lookup list, holding `text` as it is.
Outcome addLookupEntry(Database& db, Lists::Lookup lookup, const QString& text);
// Every entry of a lookup list that holds `text` (an entry stored as NULL holds empty text).
Outcome deleteLookupEntry(Database& db, Lists::Lookup lookup, const QString& text);

} // namespace Links
