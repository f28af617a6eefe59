#include "store/SeatCount.h"

#include <cmath>
#include <limits>

namespace SeatCount {

namespace {

// Where the leading number of a text lies: the longest prefix of the form
// [blanks][sign]digits[.digits]. "12 seats" has the number "12".
struct LeadingNumber
{
    int start = 0;      // the sign, or the first digit
    int digitsEnd = 0;  // just past the whole part's digits
    int end = 0;        // just past the fraction, if any
    bool anyDigit = false;
    bool fraction = false;
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

LeadingNumber scan(const QString& text)
{
    LeadingNumber number;
    int i = 0;
    const int length = static_cast<int>(text.size());
    while (i < length && text.at(i).isSpace())
        ++i;
    number.start = i;
    if (i < length && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const int digitsStart = i;
    while (i < length && isDigit(text.at(i)))
        ++i;
    number.digitsEnd = i;
    number.anyDigit = i > digitsStart;
    if (i < length && text.at(i) == QLatin1Char('.')) {
        const int fractionStart = ++i;
        while (i < length && isDigit(text.at(i)))
            ++i;
        number.fraction = true;
        number.anyDigit = number.anyDigit || i > fractionStart;
    }
    number.end = i;
    return number;
}

} // namespace

double read(const QString& text)
{
    const LeadingNumber number = scan(text);
    if (!number.anyDigit)
        return 0;
    bool ok = false;
    const double value = text.mid(number.start, number.end - number.start).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

std::optional<qint64> wholeNumber(const QString& text)
{
    const LeadingNumber number = scan(text);
    if (!number.anyDigit || number.fraction || number.digitsEnd == number.start)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.mid(number.start, number.digitsEnd - number.start).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString write(double seats)
{
    if (!std::isfinite(seats))
        return QStringLiteral("0");
    // A whole number is written digit for digit: an exponent ("1e+15") would read back as 1.
    if (seats == std::floor(seats)) {
        if (std::fabs(seats) < 9.2e18)
            return QString::number(static_cast<qlonglong>(seats));
        return QString::number(seats, 'f', 0);
    }
    if (std::fabs(seats) >= 1e15)
        return QString::number(seats, 'f', 0);
    return QString::number(seats, 'g', 15);
}

QString adjusted(const QString& text, int delta)
{
    if (const std::optional<qint64> whole = wholeNumber(text)) {
        qint64 result = 0;
        if (!__builtin_add_overflow(*whole, static_cast<qint64>(delta), &result))
            return QString::number(result);
    }
    return write(read(text) + delta);
}

} // namespace SeatCount
