/*
 * Writes an installation of a product on a machine and keeps the product's SeatsAvailable in step,
 * always inside a write transaction the caller holds. The overloads that take a key read the
 * Software row and hand it to the overload that takes a row, which does the work on that same row,
 * so the seat count written back is the one just read. When a Done is passed, it collects three
 * things for the caller's history entry: the installation row as written, the product's display
 * name and the seat change.
 */
#include "inventory/Installations.h"

#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/ResultSet.h"
#include "store/SeatCount.h"

namespace Installations {

namespace {

// Names a product by its Product and Version columns, as the history names Software rows, so both
// columns must be on the row read.
QString productName(const ResultSet& product)
{
    return History::recordName(QStringLiteral("Software"), {QStringLiteral("Product"), QStringLiteral("Version")},
                               {product.field(QStringLiteral("Product")), product.field(QStringLiteral("Version"))});
}

} // namespace

bool install(Database& db, const QString& machineKey, const QString& softwareKey, bool takeSeat, Done* done)
{
    // The seat count is read inside the transaction that writes it back, so a seat taken meanwhile
    // by another copy of Quorvane is counted, not overwritten.
    auto product = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {softwareKey});
    if (!product || product->eof())
        return false;
    // The row read here is passed on, so the seat is taken from this very row.
    return install(db, machineKey, *product, takeSeat, done);
}

bool install(Database& db, const QString& machineKey, ResultSet& product, bool takeSeat, Done* done)
{
    DatabaseRecord installation;
    installation.setColumn(QStringLiteral("ID_Machine"), machineKey);
    installation.setColumn(QStringLiteral("ID_Software"), product.field(QStringLiteral("ID_Software")));
    installation.setColumn(QStringLiteral("SoftwareProduct"), product.field(QStringLiteral("Product")));
    db.insertRecord(QStringLiteral("MachineSoftware"), installation);
    if (db.error())
        return false;
    if (done) {
        // Taken right after the insert and before the seat update, so it is the new installation's
        // key.
        const QString key = QString::number(db.lastInsertKey());
        done->installation = {
            QStringLiteral("MachineSoftware"),
            {QStringLiteral("ID_MachineSoftware"), QStringLiteral("ID_Machine"), QStringLiteral("ID_Software"),
             QStringLiteral("SoftwareProduct")},
            {key, machineKey, product.field(QStringLiteral("ID_Software")), product.field(QStringLiteral("Product"))}};
        done->productName = productName(product);
        // Cleared so that a Done reused across calls carries no seat from an earlier call when
        // takeSeat is false.
        done->seat.reset();
    }
    if (!takeSeat)
        return true;
    const QString before = product.field(QStringLiteral("SeatsAvailable"));
    // The new count comes from the value on the row just read, and edit, setField and update write
    // it back through that same row.
    const QString after = SeatCount::adjusted(before, -1);
    product.edit();
    product.setField(QStringLiteral("SeatsAvailable"), after);
    product.update();
    if (done)
        done->seat = History::SeatChange{product.field(QStringLiteral("ID_Software")), before, after};
    return !db.error();
}

bool giveSeatBack(Database& db, const QString& softwareKey, Done* done)
{
    // Read inside the caller's transaction, which holds the write lock: the count written back is
    // the one read, whatever another copy of Quorvane did before.
    auto product = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {softwareKey});
    if (!product)
        return false;
    return giveSeatBack(db, *product, done);
}

bool giveSeatBack(Database& db, ResultSet& product, Done* done)
{
    // An empty result is a product already deleted, so there is nothing to give back and done is
    // left untouched. A fresh Done therefore keeps an empty productName, which callers can test.
    if (product.eof())
        return true;
    const QString before = product.field(QStringLiteral("SeatsAvailable"));
    const QString after = SeatCount::adjusted(before, +1);
    product.edit();
    product.setField(QStringLiteral("SeatsAvailable"), after);
    product.update();
    if (done) {
        done->productName = productName(product);
        done->seat = History::SeatChange{product.field(QStringLiteral("ID_Software")), before, after};
    }
    return !db.error();
}

} // namespace Installations
