#pragma once

#include <QString>

// Seat counts are kept as text. Every change reads the number the text begins with (0 when it
// begins with none), adds or takes one, and writes the result back as plain decimal text. A whole
// number of any length (as store/WholeNumber reads it) is counted exactly, on its digits; only a text
// with a fraction is counted in floating point.
namespace SeatCount {

// The number the text begins with, fraction and all; 0 when it begins with none.
double read(const QString& text);
// `whole` (plain decimal text as above) plus `delta`, exactly.
QString plus(const QString& whole, qint64 delta);
// Plain digits, never an exponent.
QString write(double seats);
// The text after `delta` seats came back (+1) or were taken (-1).
QString adjusted(const QString& text, int delta);

} // namespace SeatCount
