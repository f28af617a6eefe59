#pragma once

#include "toolkit/ListBox.h"

// What a dragged row is, carried beside its key as plain text: a MIME type of our own for each kind,
// so that a list can tell a person from a product before anything is written.
namespace ui::DragKinds {

inline QString person()
{
    return ListBox::kindPrefix() + QStringLiteral("person");
}

inline QString product()
{
    return ListBox::kindPrefix() + QStringLiteral("product");
}

} // namespace ui::DragKinds
