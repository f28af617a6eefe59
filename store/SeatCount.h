#pragma once

#include <QString>

// Seat counts are kept as text. Every change reads the number the text begins with (0 when it
// begins with none), adds or takes one, and writes the result back as plain decimal text.
namespace SeatCount {

double read(const QString& text);
QString write(double seats);
// The text after `delta` seats came back (+1) or were taken (-1).
QString adjusted(const QString& text, int delta);

} // namespace SeatCount
