#include "inventory/Copy.h"

#include "store/Database.h"

namespace Copy {

Result copyInventory(Database&, const QString&, const Progress&)
{
    Result result;
    result.error = QStringLiteral("Copying inventories is not built yet.");
    return result;
}

} // namespace Copy
