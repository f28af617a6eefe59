#include "store/SeatCount.h"

#include <cmath>

namespace SeatCount {

double read(const QString& text)
{
    // The longest prefix of the form [blanks][sign]digits[.digits]; "12 seats" reads as 12.
    int i = 0;
    const int length = static_cast<int>(text.size());
    while (i < length && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < length && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const int digitsStart = i;
    while (i < length && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
        ++i;
    bool anyDigit = i > digitsStart;
    if (i < length && text.at(i) == QLatin1Char('.')) {
        const int fractionStart = ++i;
        while (i < length && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
            ++i;
        anyDigit = anyDigit || i > fractionStart;
    }
    if (!anyDigit)
        return 0;
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString write(double seats)
{
    if (seats == std::floor(seats) && std::fabs(seats) < 1e15)
        return QString::number(static_cast<qlonglong>(seats));
    return QString::number(seats, 'g', 15);
}

QString adjusted(const QString& text, int delta)
{
    return write(read(text) + delta);
}

} // namespace SeatCount
