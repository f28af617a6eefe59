#pragma once

#include "inventory/Outcome.h"

#include <QString>

class ListBox;

namespace ui {

// Gives a list the context menu item "Export Shown Rows...", which writes exactly the rows and
// columns the list shows, filtered and sorted as they are, to a CSV file the user names.
// `suggestedName` is the file name offered, without extension.
void addExportShownRows(ListBox& list, const QString& suggestedName);

// Writes the rows and columns the list shows as UTF-8 CSV with a byte-order mark; Failed says why the
// file could not be written.
Outcome exportShownRows(const ListBox& list, const QString& path);

} // namespace ui
