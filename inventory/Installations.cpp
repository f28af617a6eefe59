#include "inventory/Installations.h"

#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/ResultSet.h"
#include "store/SeatCount.h"

namespace Installations {

bool install(Database& db, const QString& machineKey, const QString& softwareKey, bool takeSeat)
{
    // The seat count is read inside the transaction that writes it back, so a seat taken meanwhile
    // by another copy of Quorvane is counted, not overwritten.
    auto product = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {softwareKey});
    if (!product || product->eof())
        return false;
    DatabaseRecord installation;
    installation.setColumn(QStringLiteral("ID_Machine"), machineKey);
    installation.setColumn(QStringLiteral("ID_Software"), product->field(QStringLiteral("ID_Software")));
    installation.setColumn(QStringLiteral("SoftwareProduct"), product->field(QStringLiteral("Product")));
    db.insertRecord(QStringLiteral("MachineSoftware"), installation);
    if (db.error() || !takeSeat)
        return !db.error();
    product->edit();
    product->setField(QStringLiteral("SeatsAvailable"),
                      SeatCount::adjusted(product->field(QStringLiteral("SeatsAvailable")), -1));
    product->update();
    return !db.error();
}

bool giveSeatBack(Database& db, const QString& softwareKey)
{
    // Read inside the caller's transaction, which holds the write lock: the count written back is
    // the one read, whatever another copy of Quorvane did before.
    auto product = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {softwareKey});
    if (!product)
        return false;
    if (product->eof())
        return true;
    product->edit();
    product->setField(QStringLiteral("SeatsAvailable"),
                      SeatCount::adjusted(product->field(QStringLiteral("SeatsAvailable")), +1));
    product->update();
    return !db.error();
}

} // namespace Installations
