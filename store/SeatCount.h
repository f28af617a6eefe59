#pragma once

#include <QString>

#include <optional>

// Seat counts are kept as text. Every change reads the number the text begins with (0 when it
// begins with none), adds or takes one, and writes the result back as plain decimal text. A whole
// number that fits in 64 bits is counted exactly, as an integer; only a text with a fraction (or
// one too large for 64 bits) is counted in floating point.
namespace SeatCount {

double read(const QString& text);
// The whole number the text begins with, when it begins with one that fits in 64 bits and no
// fraction follows it; "12 seats" holds 12, "2.5" and "" hold none.
std::optional<qint64> wholeNumber(const QString& text);
// Plain digits, never an exponent.
QString write(double seats);
// The text after `delta` seats came back (+1) or were taken (-1).
QString adjusted(const QString& text, int delta);

} // namespace SeatCount
