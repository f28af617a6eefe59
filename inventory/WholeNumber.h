#pragma once

#include <QString>

#include <optional>

// A text that is a whole number and nothing else: optional blanks around an optional sign and
// decimal digits, fitting in 64 bits ("12", " -3 ", "+7"). Anything more or less ("", "2.5",
// "12 seats", "99999999999999999999") is not one.
std::optional<qint64> wholeNumber(const QString& text);
// The same, of any length, as plain decimal text without leading zeros ("007" is "7", "-0" is "0"):
// seat counts are counted exactly however many digits they have.
std::optional<QString> wholeNumberText(const QString& text);
