#pragma once

#include <QString>

#include <optional>

// Seat counts are kept as text. Every change reads the number the text begins with (0 when it
// begins with none), adds or takes one, and writes the result back as plain decimal text. A whole
// number of any length is counted exactly, on its digits; only a text with a fraction is counted in
// floating point.
namespace SeatCount {

double read(const QString& text);
// The whole number the text begins with, when it begins with one that fits in 64 bits and no
// fraction follows it; "12 seats" holds 12, "2.5" and "" hold none.
std::optional<qint64> wholeNumber(const QString& text);
// The whole number the text begins with, of any length, as plain decimal text: no leading zeros, a
// minus sign only before a number below zero. "007 seats" holds "7", "-0" holds "0"; "2.5" and ""
// hold none.
std::optional<QString> leadingWhole(const QString& text);
// `whole` (plain decimal text as above) plus `delta`, exactly.
QString plus(const QString& whole, qint64 delta);
// Plain digits, never an exponent.
QString write(double seats);
// The text after `delta` seats came back (+1) or were taken (-1).
QString adjusted(const QString& text, int delta);

} // namespace SeatCount
