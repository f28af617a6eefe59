#pragma once

#include "inventory/Records.h"

#include <QLatin1String>

namespace ui {

// The column `name` of a record as a text field or text area on screen holds it: its text, whether
// the user changed it, and the text it was loaded with.
template <class Field> RecordValue::Column fieldColumn(const char* name, const Field* field)
{
    return RecordValue::Column{QLatin1String(name), field->text(), field->isEdited(), field->loadedText()};
}

} // namespace ui
