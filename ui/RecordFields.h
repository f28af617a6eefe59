#pragma once

#include "inventory/Records.h"
#include "toolkit/ListBox.h"
#include "toolkit/ListFilter.h"

#include <QLatin1String>
#include <QLineEdit>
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

// The same, for a record asked for by its key: when the list's filter hides its row, the filter is
// emptied first, so that the record is shown.
inline void revealKeyQuietly(ListBox& list, const QString& key)
{
    selectKeyQuietly(list, key);
    if (list.selectedRow() >= 0 || !list.isFiltered())
        return;
    for (ListFilter* filter : list.window()->findChildren<ListFilter*>()) {
        if (filter->list() == &list)
            filter->field()->clear();
    }
    selectKeyQuietly(list, key);
}

// Whether a record's History button can show anything: a saved record is selected in its list.
inline void enableHistoryButton(QWidget& button, const ListBox& list)
{
    button.setEnabled(list.selectedRow() >= 0);
}

} // namespace ui
