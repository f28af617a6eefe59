#include "inventory/Csv.h"

#include <QSet>
#include <QStringConverter>

#include <array>
#include <limits>

namespace Csv {

QByteArray utf8Bom()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

namespace {

// Whether a field holding this byte must be quoted: one table look-up a byte, since every cell of an
// export is scanned.
constexpr std::array<bool, 256> needsQuotes = [] {
    std::array<bool, 256> table{};
    for (const unsigned char byte : {',', '"', '\r', '\n'})
        table[byte] = true;
    return table;
}();

bool mustQuote(std::string_view utf8)
{
    for (const char byte : utf8)
        if (needsQuotes[static_cast<unsigned char>(byte)])
            return true;
    return false;
}

constexpr bool startsFormula(char32_t c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

bool looksLikeFormula(QStringView cell)
{
    qsizetype i = 0;
    while (i < cell.size() && cell[i] == QLatin1Char('\''))
        ++i;
    return i < cell.size() && startsFormula(cell[i].unicode());
}

bool looksLikeFormula(std::string_view utf8)
{
    const size_t i = utf8.find_first_not_of('\'');
    return i != std::string_view::npos && startsFormula(static_cast<unsigned char>(utf8[i]));
}

} // namespace

QStringView unguarded(QStringView field)
{
    if (field.startsWith(QLatin1Char('\'')) && looksLikeFormula(field.sliced(1)))
        return field.sliced(1);
    return field;
}

void appendField(QByteArray& out, std::string_view utf8)
{
    if (utf8.empty())
        return;
    const bool guard = looksLikeFormula(utf8);
    if (!mustQuote(utf8)) {
        if (guard)
            out.append('\'');
        out.append(utf8.data(), static_cast<qsizetype>(utf8.size()));
        return;
    }
    out.append('"');
    if (guard)
        out.append('\'');
    size_t from = 0;
    for (size_t quote = utf8.find('"'); quote != std::string_view::npos; quote = utf8.find('"', from)) {
        out.append(utf8.data() + from, static_cast<qsizetype>(quote + 1 - from));
        out.append('"');
        from = quote + 1;
    }
    out.append(utf8.data() + from, static_cast<qsizetype>(utf8.size() - from));
    out.append('"');
}

void appendRecord(QByteArray& out, const QStringList& cells)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out.append(',');
        const QByteArray utf8 = cells.at(i).toUtf8();
        appendField(out, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    }
    out.append("\r\n", 2);
}

QByteArray table(const QStringList& headings, const QList<QStringList>& rows)
{
    QByteArray out;
    appendRecord(out, headings);
    for (const QStringList& row : rows)
        appendRecord(out, row);
    return out;
}

namespace {

// The size of one code unit and the line feed's bytes in the file's encoding.
struct Units
{
    int size = 1;
    QByteArray lineFeed;
};

Units unitsOf(QStringConverter::Encoding encoding)
{
    switch (encoding) {
    case QStringConverter::Utf16LE:
        return {2, QByteArray("\n\0", 2)};
    case QStringConverter::Utf16BE:
        return {2, QByteArray("\0\n", 2)};
    case QStringConverter::Utf32LE:
        return {4, QByteArray("\n\0\0\0", 4)};
    case QStringConverter::Utf32BE:
        return {4, QByteArray("\0\0\0\n", 4)};
    default:
        return {1, QByteArray("\n", 1)};
    }
}

// The first line holding bytes that are not valid text: each line is decoded on its own, which is
// exact since a line feed never occurs inside another character's bytes.
int firstBadLine(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    const Units units = unitsOf(encoding);
    int line = 1;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() &&
               bytes.sliced(end, std::min<qsizetype>(units.size, bytes.size() - end)) != units.lineFeed)
            end += units.size;
        end = std::min(end + units.size, bytes.size());
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString decoded = decoder.decode(bytes.sliced(start, end - start));
        Q_UNUSED(decoded);
        if (decoder.hasError())
            return line;
        ++line;
        start = end;
    }
    return line;
}

// The delimiter that occurs most often outside quotes on the heading line; comma on a tie or when
// none does (a file of one column).
QChar detectDelimiter(const QString& text)
{
    const std::array<QChar, 3> candidates{QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    std::array<int, 3> counts{};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted)
            for (size_t i = 0; i < candidates.size(); ++i)
                counts[i] += c == candidates[i];
    }
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (counts[i] > counts[best])
            best = i;
    return candidates[best];
}

// Splits the decoded text into records and fields. A quoted field's content is written back over
// its own place in the text, quotes undone, so that every field is a span of the one text.
class Parser
{
public:
    Parser(Document& document) : m_document(document), m_n(document.text.size())
    {
        m_p = document.text.data();
        m_delimiter = document.delimiter;
    }

    bool run(QString& error)
    {
        Document& d = m_document;
        // Room for every field at once: there are no more than delimiters and line ends, plus one.
        const QStringView all(d.text);
        const size_t breaks = static_cast<size_t>(all.count(QLatin1Char('\n')) + all.count(QLatin1Char('\r')));
        d.spans.reserve(static_cast<size_t>(all.count(m_delimiter)) + breaks + 1);
        d.lines.reserve(breaks + 1);
        d.firstSpan.reserve(breaks + 2);
        d.ends.reserve(breaks + 1);
        d.firstSpan.push_back(0);
        while (m_i < m_n) {
            const int line = m_line;
            const size_t first = d.spans.size();
            bool quotedAny = false;
            for (;;) {
                Document::Span span{static_cast<quint32>(m_i), 0};
                if (m_i < m_n && m_p[m_i] == QLatin1Char('"')) {
                    quotedAny = true;
                    if (!readQuoted(span, error))
                        return false;
                } else {
                    while (m_i < m_n && m_p[m_i] != m_delimiter && m_p[m_i] != QLatin1Char('\r') &&
                           m_p[m_i] != QLatin1Char('\n'))
                        ++m_i;
                    span.length = static_cast<quint32>(m_i - span.start);
                }
                d.spans.push_back(span);
                if (m_i < m_n && m_p[m_i] == m_delimiter) {
                    ++m_i;
                    continue;
                }
                if (m_i < m_n && !atLineEnd()) {
                    error = QStringLiteral("line %1: a quoted field must end at a delimiter or a line end").arg(m_line);
                    return false;
                }
                skipLineEnd();
                break;
            }
            const bool blank = !quotedAny && d.spans.size() == first + 1 && d.spans.back().length == 0;
            if (blank) {
                ++d.blankLines;
                d.spans.pop_back();
                continue;
            }
            d.lines.push_back(line);
            d.firstSpan.push_back(d.spans.size());
            d.ends.push_back(static_cast<quint32>(m_i));
        }
        return true;
    }

private:
    bool atLineEnd() const { return m_p[m_i] == QLatin1Char('\r') || m_p[m_i] == QLatin1Char('\n'); }

    // CRLF, LF or a lone CR; nothing at the end of the text.
    void skipLineEnd()
    {
        if (m_i >= m_n)
            return;
        if (m_p[m_i] == QLatin1Char('\r') && m_i + 1 < m_n && m_p[m_i + 1] == QLatin1Char('\n'))
            ++m_i;
        ++m_i;
        ++m_line;
    }

    // From the opening quote to just past the closing one; line ends inside are kept as they are. The
    // content is written from the opening quote's place on, which the reading is always ahead of.
    bool readQuoted(Document::Span& span, QString& error)
    {
        const int opened = m_line;
        qsizetype written = span.start;
        ++m_i;
        for (;;) {
            if (m_i >= m_n) {
                error = QStringLiteral("line %1: a quoted field is not closed").arg(opened);
                return false;
            }
            const QChar c = m_p[m_i];
            if (c == QLatin1Char('"')) {
                if (m_i + 1 < m_n && m_p[m_i + 1] == QLatin1Char('"')) {
                    m_p[written++] = c;
                    m_i += 2;
                    continue;
                }
                ++m_i;
                span.length = static_cast<quint32>(written - span.start);
                return true;
            }
            if (c == QLatin1Char('\n') ||
                (c == QLatin1Char('\r') && !(m_i + 1 < m_n && m_p[m_i + 1] == QLatin1Char('\n'))))
                ++m_line;
            m_p[written++] = c;
            ++m_i;
        }
    }

    Document& m_document;
    QChar* m_p;
    qsizetype m_n;
    QChar m_delimiter;
    qsizetype m_i = 0;
    int m_line = 1;
};

} // namespace

QStringList Document::fields(qsizetype record) const
{
    QStringList all;
    all.reserve(fieldCount(record));
    for (qsizetype i = 0; i < fieldCount(record); ++i)
        all.append(field(record, i).toString());
    return all;
}

namespace {

// A file's text, decoded as its byte-order mark (or else UTF-8) says, the mark left out.
struct Decoded
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    QByteArrayView mark; // the byte-order mark the file begins with, if any
    QByteArrayView body; // the bytes after it
    QString text;
    bool bad = false;
};

Decoded decode(const QByteArray& bytes)
{
    Decoded decoded;
    decoded.encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    // The byte-order mark is the encoding's, not the first heading's.
    decoded.body = QByteArrayView(bytes);
    const QByteArray mark = decoded.encoding == QStringConverter::Utf8
                                ? QByteArray("\xEF\xBB\xBF")
                                : QStringEncoder(decoded.encoding).encode(QChar(QChar::ByteOrderMark));
    if (decoded.body.startsWith(mark)) {
        decoded.mark = decoded.body.first(mark.size());
        decoded.body = decoded.body.sliced(mark.size());
    }
    QStringDecoder decoder(decoded.encoding,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    decoded.text = decoder.decode(decoded.body);
    decoded.bad = decoder.hasError();
    return decoded;
}

} // namespace

Document read(const QByteArray& bytes)
{
    Document document;
    Decoded decoded = decode(bytes);
    const QStringConverter::Encoding encoding = decoded.encoding;
    const QByteArrayView body = decoded.body;
    document.encoding = QString::fromLatin1(QStringConverter::nameForEncoding(encoding));
    QString text = std::move(decoded.text);
    int badLine = decoded.bad ? firstBadLine(body, encoding) : 0;
    // Qt's UTF-16 decoder lets a surrogate without its partner through; it is no text either.
    if (!badLine && encoding != QStringConverter::Utf8) {
        for (qsizetype i = 0; i < text.size() && !badLine; ++i) {
            const QChar c = text.at(i);
            const bool paired = c.isHighSurrogate()
                                    ? i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                                    : !c.isLowSurrogate() || (i > 0 && text.at(i - 1).isHighSurrogate());
            if (!paired)
                badLine = 1 + static_cast<int>(QStringView(text).first(i).count(QLatin1Char('\n')));
            else if (c.isHighSurrogate())
                ++i;
        }
    }
    if (badLine) {
        document.error = QStringLiteral("line %1: the bytes are not valid %2 text").arg(badLine).arg(document.encoding);
        return document;
    }
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) {
        // Lines counted as the parser counts them: CRLF, LF or a lone CR, inside quotes too.
        const QStringView before = QStringView(text).first(nul);
        const qsizetype lineEnds =
            before.count(QLatin1Char('\n')) + before.count(QLatin1Char('\r')) - before.count(QLatin1String("\r\n"));
        document.error = QStringLiteral("line %1: a field holds a NUL character").arg(lineEnds + 1);
        return document;
    }
    // Fields are found by 32-bit offsets into the text.
    if (text.size() >= std::numeric_limits<quint32>::max()) {
        document.error = QStringLiteral("the file is too large to import");
        return document;
    }
    document.delimiter = detectDelimiter(text);
    document.text = std::move(text);
    Parser parser(document);
    document.ok = parser.run(document.error);
    if (!document.ok) {
        document.text.clear();
        document.lines.clear();
        document.firstSpan.clear();
        document.spans.clear();
        document.ends.clear();
    }
    return document;
}

QByteArray excerpt(const QByteArray& bytes, const QList<int>& lines)
{
    const Document document = read(bytes);
    if (!document.ok || document.isEmpty())
        return {};
    // The text as it was before reading undid the quotes in place.
    const Decoded original = decode(bytes);
    const QSet<int> wanted(lines.cbegin(), lines.cend());
    QString text;
    for (qsizetype r = 0; r < document.size(); ++r) {
        if (r > 0 && !wanted.contains(document.line(r)))
            continue;
        const qsizetype start = document.spans[document.firstSpan[static_cast<size_t>(r)]].start;
        text += QStringView(original.text).sliced(start, document.ends[static_cast<size_t>(r)] - start);
    }
    QByteArray out = original.mark.toByteArray();
    out += QStringEncoder(original.encoding).encode(text);
    return out;
}

} // namespace Csv
