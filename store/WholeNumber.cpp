#include "store/WholeNumber.h"

#include <limits>

namespace WholeNumber {

namespace {

enum class Blank
{
    No,
    Yes,
    // A byte that may begin one of Unicode's blanks beyond ASCII: only the text decoded can tell.
    Unsure
};

Blank blankAt(QStringView text, qsizetype at)
{
    return text.at(at).isSpace() ? Blank::Yes : Blank::No;
}

Blank blankAt(std::string_view text, qsizetype at)
{
    const auto c = static_cast<unsigned char>(text[static_cast<size_t>(at)]);
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return Blank::Yes;
    // The first bytes of U+0085, U+00A0, U+1680, U+2000 to U+205F and U+3000.
    if (c == 0xC2 || c == 0xE1 || c == 0xE2 || c == 0xE3)
        return Blank::Unsure;
    return Blank::No;
}

char16_t unitAt(QStringView text, qsizetype at)
{
    return text.at(at).unicode();
}

char16_t unitAt(std::string_view text, qsizetype at)
{
    return static_cast<unsigned char>(text[static_cast<size_t>(at)]);
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

struct Scan
{
    std::optional<Reading> reading;
    bool unsure = false; // UTF-8 text that must be decoded to be read
};

// The reading itself, on UTF-16 or UTF-8 text alike: the two cannot disagree on a text both can read.
template <typename Text> Scan scan(Text text)
{
    Scan result;
    const auto size = static_cast<qsizetype>(text.size());
    qsizetype at = 0;
    for (; at < size; ++at) {
        const Blank blank = blankAt(text, at);
        if (blank == Blank::Unsure) {
            result.unsure = true;
            return result;
        }
        if (blank == Blank::No)
            break;
    }
    const bool minus = at < size && unitAt(text, at) == u'-';
    if (at < size && (minus || unitAt(text, at) == u'+'))
        ++at;
    const qsizetype digits = at;
    while (at < size && isDigit(unitAt(text, at)))
        ++at;
    // No digits, or the whole part of a fraction.
    if (at == digits || (at < size && unitAt(text, at) == u'.'))
        return result;
    Reading reading;
    reading.first = digits;
    while (reading.first + 1 < at && unitAt(text, reading.first) == u'0')
        ++reading.first;
    reading.end = at;
    reading.negative = minus && !(at - reading.first == 1 && unitAt(text, reading.first) == u'0');
    reading.alone = true;
    for (; at < size; ++at) {
        const Blank blank = blankAt(text, at);
        if (blank == Blank::Unsure) {
            result.unsure = true;
            return result;
        }
        if (blank == Blank::No) {
            reading.alone = false;
            break;
        }
    }
    result.reading = reading;
    return result;
}

template <typename Text> std::optional<qint64> value(Text text, const Reading& reading)
{
    if (!reading.alone || reading.end - reading.first > 19)
        return std::nullopt;
    // Gathered below zero, whose range reaches one further than the range above it.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 gathered = 0;
    for (qsizetype at = reading.first; at < reading.end; ++at) {
        const int digit = unitAt(text, at) - u'0';
        if (gathered < (lowest + digit) / 10)
            return std::nullopt;
        gathered = gathered * 10 - digit;
    }
    if (reading.negative)
        return gathered;
    if (gathered == lowest)
        return std::nullopt;
    return -gathered;
}

} // namespace

std::optional<Reading> read(QStringView text)
{
    return scan(text).reading;
}

std::optional<QString> leading(QStringView text)
{
    const std::optional<Reading> reading = read(text);
    if (!reading)
        return std::nullopt;
    const QStringView digits = text.mid(reading->first, reading->end - reading->first);
    return reading->negative ? QLatin1Char('-') + digits.toString() : digits.toString();
}

std::optional<qint64> alone(QStringView text)
{
    const std::optional<Reading> reading = read(text);
    return reading ? value(text, *reading) : std::nullopt;
}

std::optional<qint64> alone(std::string_view utf8)
{
    const Scan scanned = scan(utf8);
    if (scanned.unsure)
        return alone(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return scanned.reading ? value(utf8, *scanned.reading) : std::nullopt;
}

} // namespace WholeNumber
