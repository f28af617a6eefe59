#pragma once

#include <QString>

#include <optional>
#include <string_view>

// The one way Quorvane reads a whole number out of a text: the seat counts it counts with, the licence
// marks and the check that hold products to them, and the lists that sort numbers by value. A text
// holds the decimal number it begins with: blanks, an optional sign, ASCII digits, and no decimal point
// after them. " 12", "+7", "12 seats" and "1e3" hold 12, 7, 12 and 1; "", "seats", "2.5", "- 3" and
// full-width digits hold none.
namespace WholeNumber {

// Where the number lies in a text of `size` code units.
struct Reading
{
    qsizetype first = 0;   // its first digit that counts (its last zero, for zero)
    qsizetype end = 0;     // just past its last digit
    bool negative = false; // a minus sign before it and not zero
    bool alone = false;    // only blanks after it: the text is the number and nothing else
};

std::optional<Reading> read(QStringView text);

// The number the text begins with, of any length, as plain decimal text: no leading zeros, a minus sign
// only below zero ("007 seats" holds "7", "-0" holds "0").
std::optional<QString> leading(QStringView text);

// The number when the text holds it and nothing else, and it fits in 64 bits: what a list sorts by
// value (" 12 " is 12; "12 seats" and twenty digits are text).
std::optional<qint64> alone(QStringView text);
// The same of UTF-8 text, as a list holds its cells.
std::optional<qint64> alone(std::string_view utf8);

} // namespace WholeNumber
