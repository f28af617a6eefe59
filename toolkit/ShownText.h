#pragma once

#include <QString>

// What a control shows of a value that may be far longer than it can display: laying out a
// megabyte of text to show the first few dozen characters of it would freeze the window. Values
// are kept whole; only what is drawn is shortened.
inline QString shownPart(const QString& text, qsizetype limit = 1000)
{
    if (text.size() <= limit)
        return text;
    return text.left(limit) + QChar(0x2026); // an ellipsis
}
