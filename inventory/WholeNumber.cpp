/*
 * Parses text as a whole number in two ways. wholeNumber returns a 64-bit value, trimming only
 * blanks and tabs and rejecting overflow. wholeNumberText checks the same shape with no size limit
 * and hands the digits to SeatCount::leadingWhole.
 */
#include "inventory/WholeNumber.h"

#include "store/SeatCount.h"

#include <limits>

std::optional<qint64> wholeNumber(const QString& text)
{
    qsizetype at = 0;
    qsizetype end = text.size();
    // Only space and tab count as blanks here, so a newline or other whitespace is kept and then
    // fails the digit check below.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (at < end && blank(text.at(at)))
        ++at;
    while (end > at && blank(text.at(end - 1)))
        --end;
    bool negative = false;
    if (at < end && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+'))) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    if (at == end)
        return std::nullopt;
    // Gathered as a negative number, whose range reaches one further than the positive one.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; at < end; ++at) {
        const char16_t c = text.at(at).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // This is checked before multiplying, so value * 10 - digit never passes the minimum. With
        // value -922337203685477580 and digit 8 the bound is equal, not below, and the result is
        // exactly the minimum.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // A positive text that reaches the minimum, such as 9223372036854775808, has no positive
    // counterpart.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

std::optional<QString> wholeNumberText(const QString& text)
{
    const QString number = text.trimmed();
    qsizetype at = number.startsWith(QLatin1Char('-')) || number.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (at == number.size())
        return std::nullopt;
    for (; at < number.size(); ++at)
        if (number.at(at) < QLatin1Char('0') || number.at(at) > QLatin1Char('9'))
            return std::nullopt;
    // Blanks and tabs only around it, as above.
    for (QChar c : text)
        if (c.isSpace() && c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return std::nullopt;
    return SeatCount::leadingWhole(number);
}
