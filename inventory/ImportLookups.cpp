// What an import finds in the inventory: machines, people and products by what the files name them.
#include "inventory/ImportParts.h"

#include "store/Database.h"
#include "store/ResultSet.h"

namespace Transfer::Importing {

// Fills every look-up from the inventory, each select ordered by key, and returns false at the
// first select that fails, leaving the lookups partly filled; fieldAt counts the selected columns
// from 1.
bool Known::load(Database& db, bool withNames)
{
    auto rows = [&db](const char* sql) { return db.select(QLatin1String(sql)); };
    auto machines = rows("SELECT ID_Machine, MachineName, SerialNumber FROM Machines ORDER BY ID_Machine");
    if (!machines)
        return false;
    for (; !machines->eof(); machines->moveNext()) {
        const Ref key = machines->fieldAt(1).toLongLong();
        const QString serial = machines->fieldAt(3);
        // Empty serials are not indexed; when two machines share a serial, the later insert
        // replaces the earlier, so the highest key wins.
        if (!serial.isEmpty())
            machineBySerial.insert(serial, key);
        // Every machine is counted under its name, so a name borne by two machines ends with count
        // 2 and cannot find a single one.
        machinesByName[machines->fieldAt(2)].add(key);
    }
    auto people = rows("SELECT ID_People, UserName, FirstName, LastName FROM People ORDER BY ID_People");
    if (!people)
        return false;
    for (; !people->eof(); people->moveNext()) {
        const Ref key = people->fieldAt(1).toLongLong();
        // The contains check keeps the lowest-keyed person for a user name.
        if (!people->fieldAt(2).isEmpty() && !personByUserName.contains(people->fieldAt(2)))
            personByUserName.insert(people->fieldAt(2), key);
        // First and last name are joined with 0x1F, so "Ann B"/"C" and "Ann"/"B C" stay different
        // keys.
        peopleByFullName[pairKey(people->fieldAt(3), people->fieldAt(4))].add(key);
        // Names are only kept when load was asked for them.
        if (withNames)
            personNames.insert(key, History::recordName(QStringLiteral("People"),
                                                        {QStringLiteral("FirstName"), QStringLiteral("LastName")},
                                                        {people->fieldAt(3), people->fieldAt(4)}));
    }
    auto products = rows("SELECT ID_Software, Product, Version FROM Software ORDER BY ID_Software");
    if (!products)
        return false;
    for (; !products->eof(); products->moveNext()) {
        const QString name = pairKey(products->fieldAt(2), products->fieldAt(3));
        // The lowest-keyed product wins each name and version pair.
        if (!productByName.contains(name))
            productByName.insert(name, products->fieldAt(1).toLongLong());
    }
    auto names = [&db](const char* sql, QSet<QString>& into) {
        auto list = db.select(QLatin1String(sql));
        // A null result skips the loop; the return value reports it.
        for (; list && !list->eof(); list->moveNext())
            into.insert(list->fieldAt(1));
        return list != nullptr;
    };
    if (!names("SELECT Location FROM MachineLocations", locations) ||
        !names("SELECT Function FROM MachineFunctions", functions))
        return false;
    auto pairs = [&db](const char* sql, QSet<QPair<Ref, Ref>>& into) {
        auto list = db.select(QLatin1String(sql));
        for (; list && !list->eof(); list->moveNext())
            into.insert({list->fieldAt(1).toLongLong(), list->fieldAt(2).toLongLong()});
        return list != nullptr;
    };
    return pairs("SELECT ID_Machine, ID_People FROM MachinePeople", users) &&
           pairs("SELECT ID_Machine, ID_Software FROM MachineSoftware", installs);
}

// Succeeds only for exactly one match; otherwise `why` is set, e.g. count 2 gives "2 machines are
// named "X"".
std::optional<Ref> Importer::machineNamed(const QString& name, QString& why) const
{
    const Named machines = m_known.machinesByName.value(name);
    if (machines.count == 1)
        return machines.first;
    why = machines.count == 0 ? QStringLiteral("no machine is named \"%1\"").arg(name)
                              : QStringLiteral("%1 machines are named \"%2\"").arg(machines.count).arg(name);
    return std::nullopt;
}

} // namespace Transfer::Importing
