// Stands in for putting a change back until that lands beside the history's other parts.
#include "inventory/History.h"

namespace History {

Outcome revert(Database& /*db*/, qint64 /*id*/)
{
    return Outcome::refused(QStringLiteral("Reverting a change is not available yet."));
}

} // namespace History
