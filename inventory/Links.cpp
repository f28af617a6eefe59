#include "inventory/Links.h"

#include "inventory/Installations.h"
#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"
#include "store/SeatCount.h"
#include "store/Transaction.h"

#include <optional>

namespace Links {

namespace {

const QString machineGone = QStringLiteral("This machine is no longer in the database.");

// What the store said when it refused; the connection keeps it too.
Outcome storeFailed(const Database& db)
{
    return Outcome::failed(db.errorMessage(), db.errorCode());
}

// Commits `transaction` and answers `done`, or the store's failure.
Outcome finish(Database& db, Transaction& transaction, Outcome done = Outcome::done())
{
    return transaction.commit() ? done : storeFailed(db);
}

// Whether `select` finds a row; nothing after a database error.
std::optional<bool> exists(Database& db, const QString& select, const QString& key)
{
    auto rows = db.select(select, {key});
    if (!rows)
        return std::nullopt;
    return !rows->eof();
}

std::optional<bool> machineExists(Database& db, const QString& machineKey)
{
    return exists(db, QStringLiteral("SELECT ID_Machine FROM Machines WHERE ID_Machine = ?"), machineKey);
}

} // namespace

Outcome attachPerson(Database& db, const QString& machineKey, const QString& personKey)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    auto person = db.select(QStringLiteral("SELECT ID_People FROM People WHERE ID_People = ?"), {personKey.trimmed()});
    if (!person)
        return storeFailed(db);
    if (person->eof())
        return Outcome::refused(QStringLiteral("The dropped item does not name a person."));
    const std::optional<bool> machine = machineExists(db, machineKey);
    if (!machine)
        return storeFailed(db);
    if (!*machine)
        return Outcome::gone(machineGone);
    DatabaseRecord link;
    link.setColumn(QStringLiteral("ID_People"), person->fieldAt(1));
    link.setColumn(QStringLiteral("ID_Machine"), machineKey);
    db.insertRecord(QStringLiteral("MachinePeople"), link);
    if (db.error())
        return storeFailed(db);
    return finish(db, transaction);
}

Outcome releasePerson(Database& db, const QString& machineKey, const QString& personKey)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    db.execute(QStringLiteral("DELETE FROM MachinePeople WHERE ID_Machine = ? AND ID_People = ?"),
               {machineKey, personKey});
    if (db.error())
        return storeFailed(db);
    return finish(db, transaction, Outcome::done(QStringLiteral("User released from machine.")));
}

Installable installable(Database& db, const QString& productKey)
{
    auto product = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {productKey.trimmed()});
    if (!product)
        return {storeFailed(db), false};
    if (product->eof())
        return {Outcome::refused(QStringLiteral("The dropped item does not name a product.")), false};
    return {Outcome::done(), SeatCount::read(product->field(QStringLiteral("SeatsAvailable"))) < 1};
}

Installed install(Database& db, const QString& machineKey, const QString& productKey)
{
    const Outcome productGone = Outcome::gone(QStringLiteral("This product is no longer in the database."));
    // The installation and the seat it takes are written together or not at all. The seat count is
    // read inside the transaction that writes it, which holds the write lock from its start: a seat
    // taken meanwhile by another copy of Quorvane is counted, not overwritten.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return {storeFailed(db), {}, {}};
    const std::optional<bool> machine = machineExists(db, machineKey);
    if (!machine)
        return {storeFailed(db), {}, {}};
    if (!*machine)
        return {Outcome::gone(machineGone), {}, {}};
    auto product = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {productKey.trimmed()});
    if (!product)
        return {storeFailed(db), {}, {}};
    if (product->eof())
        return {productGone, {}, {}};
    Installed installed{Outcome::done(), product->field(QStringLiteral("ID_Software")),
                        product->field(QStringLiteral("Product"))};
    product->close();
    if (!Installations::install(db, machineKey, installed.productKey))
        return {db.error() ? storeFailed(db) : productGone, {}, {}};
    installed.outcome = finish(db, transaction);
    return installed;
}

Outcome releaseProduct(Database& db, const QString& machineKey, const QString& productKey)
{
    // One installation of this product on this machine goes, and only then does a seat come back.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    auto installations =
        db.select(QStringLiteral("SELECT * FROM MachineSoftware WHERE ID_Software = ? AND ID_Machine = ?"),
                  {productKey, machineKey});
    if (!installations)
        return storeFailed(db);
    if (installations->eof())
        return finish(db, transaction);
    installations->deleteRecord();
    if (db.error() || !Installations::giveSeatBack(db, productKey))
        return storeFailed(db);
    return finish(db, transaction, Outcome::done(QStringLiteral("Software released from machine.")));
}

Outcome deleteMachine(Database& db, const QString& machineKey)
{
    // The write lock is held from the start, so the seat counts read below are the ones written back.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    if (!deleteEveryRow(db, QStringLiteral("SELECT * FROM MachinePeople WHERE ID_Machine = ?"), {machineKey}))
        return storeFailed(db);
    auto installations = db.select(QStringLiteral("SELECT * FROM MachineSoftware WHERE ID_Machine = ?"), {machineKey});
    if (!installations)
        return storeFailed(db);
    for (; !installations->eof(); installations->moveNext()) {
        if (!Installations::giveSeatBack(db, installations->field(QStringLiteral("ID_Software"))))
            return storeFailed(db);
        installations->deleteRecord();
        if (db.error())
            return storeFailed(db);
    }
    db.execute(QStringLiteral("DELETE FROM Machines WHERE ID_Machine = ?"), {machineKey});
    if (db.error())
        return storeFailed(db);
    return finish(db, transaction);
}

Outcome deletePerson(Database& db, const QString& personKey)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    if (!deleteEveryRow(db, QStringLiteral("SELECT * FROM MachinePeople WHERE ID_People = ?"), {personKey}) ||
        !deleteEveryRow(db, QStringLiteral("SELECT * FROM Email WHERE ID_People = ?"), {personKey}))
        return storeFailed(db);
    db.execute(QStringLiteral("DELETE FROM People WHERE ID_People = ?"), {personKey});
    if (db.error())
        return storeFailed(db);
    return finish(db, transaction);
}

Outcome deleteProduct(Database& db, const QString& productKey)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    if (!deleteEveryRow(db, QStringLiteral("SELECT * FROM MachineSoftware WHERE ID_Software = ?"), {productKey}) ||
        !deleteEveryRow(db, QStringLiteral("SELECT * FROM Software WHERE ID_Software = ?"), {productKey}))
        return storeFailed(db);
    return finish(db, transaction);
}

Outcome addLookupEntry(Database& db, Lists::Lookup lookup, const QString& text)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    PreparedStatement insert = db.prepare(lookup == Lists::Lookup::Location
                                              ? QStringLiteral("INSERT INTO MachineLocations (Location) VALUES (?);")
                                              : QStringLiteral("INSERT INTO MachineFunctions (Function) VALUES (?);"));
    insert.bind(0, text);
    insert.execute();
    if (db.error())
        return storeFailed(db);
    return finish(db, transaction);
}

Outcome deleteLookupEntry(Database& db, Lists::Lookup lookup, const QString& text)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun())
        return storeFailed(db);
    db.execute(lookup == Lists::Lookup::Location
                   ? QStringLiteral("DELETE FROM MachineLocations WHERE ifnull(Location,'') = ?")
                   : QStringLiteral("DELETE FROM MachineFunctions WHERE ifnull(Function,'') = ?"),
               {text});
    if (db.error())
        return storeFailed(db);
    return finish(db, transaction);
}

} // namespace Links
