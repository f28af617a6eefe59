#pragma once

#include "inventory/Records.h"
#include "toolkit/ListBox.h"

#include <QLatin1String>
#include <QSignalBlocker>

namespace ui {

// The column `name` of a record as a text field or text area on screen holds it: its text, whether
// the user changed it, the text it was loaded with, and the field's label and name.
template <class Field> RecordValue::Column fieldColumn(const char* name, const Field* field)
{
    const QLatin1String column(name);
    return RecordValue::Column{column,
                               field->text(),
                               field->isEdited(),
                               field->loadedText(),
                               field->accessibleName(),
                               field->objectName(),
                               column.endsWith(QLatin1String("Password")) || column.endsWith(QLatin1String("PW"))};
}

// Selects the row whose first cell is `key` (none when no row is), without the list's change
// signal: the caller loads the record itself, once.
inline void selectKeyQuietly(ListBox& list, const QString& key)
{
    const QSignalBlocker quiet(list);
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.cell(row, 0) == key) {
            list.setSelectedRow(row);
            return;
        }
    }
    list.setSelectedRow(-1);
}

} // namespace ui
