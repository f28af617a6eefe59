#include "store/SeatCount.h"

#include "store/WholeNumber.h"

#include <cmath>
#include <limits>

namespace SeatCount {

namespace {

// Where the leading number of a text lies, fraction and all: the longest prefix of the form
// [blanks][sign]digits[.digits]. "2.5 seats" has the number "2.5".
struct LeadingNumber
{
    int start = 0; // the sign, or the first digit
    int end = 0;   // just past the fraction, if any
    bool anyDigit = false;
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
    number.anyDigit = i > digitsStart;
    if (i < length && text.at(i) == QLatin1Char('.')) {
        const int fractionStart = ++i;
        while (i < length && isDigit(text.at(i)))
            ++i;
        number.anyDigit = number.anyDigit || i > fractionStart;
    }
    number.end = i;
    return number;
}

// Digit strings without leading zeros ("0" for zero), compared and combined as numbers.
int compareDigits(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

QString addDigits(QStringView a, QStringView b)
{
    QString sum;
    int carry = 0;
    for (qsizetype i = a.size() - 1, j = b.size() - 1; i >= 0 || j >= 0 || carry; --i, --j) {
        const int digit = (i >= 0 ? a[i].unicode() - u'0' : 0) + (j >= 0 ? b[j].unicode() - u'0' : 0) + carry;
        carry = digit / 10;
        sum.prepend(QChar(char16_t(u'0' + digit % 10)));
    }
    return sum;
}

// a - b, where a >= b.
QString subtractDigits(QStringView a, QStringView b)
{
    QString difference;
    int borrow = 0;
    for (qsizetype i = a.size() - 1, j = b.size() - 1; i >= 0; --i, --j) {
        int digit = a[i].unicode() - u'0' - (j >= 0 ? b[j].unicode() - u'0' : 0) - borrow;
        borrow = digit < 0 ? 1 : 0;
        difference.prepend(QChar(char16_t(u'0' + digit + 10 * borrow)));
    }
    qsizetype first = 0;
    while (first + 1 < difference.size() && difference.at(first) == QLatin1Char('0'))
        ++first;
    return difference.mid(first);
}

QString signedText(bool negative, const QString& digits)
{
    return negative && digits != QLatin1String("0") ? QLatin1Char('-') + digits : digits;
}

} // namespace

QString plus(const QString& whole, qint64 delta)
{
    const bool negative = whole.startsWith(QLatin1Char('-'));
    const QStringView digits = QStringView(whole).mid(negative ? 1 : 0);
    const bool deltaNegative = delta < 0;
    // The magnitude of the smallest qint64 has no qint64 of its own.
    const QString deltaDigits = QString::number(deltaNegative ? 0 - quint64(delta) : quint64(delta));
    if (negative == deltaNegative)
        return signedText(negative, addDigits(digits, deltaDigits));
    if (compareDigits(digits, deltaDigits) >= 0)
        return signedText(negative, subtractDigits(digits, deltaDigits));
    return signedText(deltaNegative, subtractDigits(deltaDigits, digits));
}

double read(const QString& text)
{
    const LeadingNumber number = scan(text);
    if (!number.anyDigit)
        return 0;
    bool ok = false;
    const double value = text.mid(number.start, number.end - number.start).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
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
    if (const std::optional<QString> whole = WholeNumber::leading(text))
        return plus(*whole, delta);
    return write(read(text) + delta);
}

} // namespace SeatCount
