#include "inventory/Csv.h"

#include <QStringConverter>

#include <array>

namespace Csv {

QByteArray utf8Bom()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

void appendField(QByteArray& out, std::string_view utf8)
{
    if (utf8.empty())
        return;
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(utf8.data(), static_cast<qsizetype>(utf8.size()));
        return;
    }
    out.append('"');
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

class Parser
{
public:
    Parser(const QString& text, QChar delimiter) : m_p(text.constData()), m_n(text.size()), m_delimiter(delimiter) {}

    bool run(QList<Record>& records, QString& error)
    {
        while (m_i < m_n) {
            Record record;
            record.line = m_line;
            record.fields.reserve(records.isEmpty() ? 8 : records.constFirst().fields.size());
            bool quotedAny = false;
            for (;;) {
                QString field;
                if (m_i < m_n && m_p[m_i] == QLatin1Char('"')) {
                    quotedAny = true;
                    if (!readQuoted(field, error))
                        return false;
                } else {
                    const qsizetype start = m_i;
                    while (m_i < m_n && m_p[m_i] != m_delimiter && m_p[m_i] != QLatin1Char('\r') &&
                           m_p[m_i] != QLatin1Char('\n'))
                        ++m_i;
                    field = QString(m_p + start, m_i - start);
                }
                record.fields.append(field);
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
            const bool blank = !quotedAny && record.fields.size() == 1 && record.fields.constFirst().isEmpty();
            if (!blank)
                records.append(std::move(record));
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

    // From the opening quote to just past the closing one; line ends inside are kept as they are.
    bool readQuoted(QString& field, QString& error)
    {
        const int opened = m_line;
        ++m_i;
        qsizetype segment = m_i;
        for (;;) {
            if (m_i >= m_n) {
                error = QStringLiteral("line %1: a quoted field is not closed").arg(opened);
                return false;
            }
            const QChar c = m_p[m_i];
            if (c == QLatin1Char('"')) {
                field.append(m_p + segment, m_i - segment);
                if (m_i + 1 < m_n && m_p[m_i + 1] == QLatin1Char('"')) {
                    field.append(QLatin1Char('"'));
                    m_i += 2;
                    segment = m_i;
                    continue;
                }
                ++m_i;
                return true;
            }
            if (c == QLatin1Char('\n') ||
                (c == QLatin1Char('\r') && !(m_i + 1 < m_n && m_p[m_i + 1] == QLatin1Char('\n'))))
                ++m_line;
            ++m_i;
        }
    }

    const QChar* m_p;
    qsizetype m_n;
    QChar m_delimiter;
    qsizetype m_i = 0;
    int m_line = 1;
};

} // namespace

Document read(const QByteArray& bytes)
{
    Document document;
    const QStringConverter::Encoding encoding =
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    document.encoding = QString::fromLatin1(QStringConverter::nameForEncoding(encoding));
    // The byte-order mark is the encoding's, not the first heading's.
    QByteArrayView body(bytes);
    const QByteArray mark = encoding == QStringConverter::Utf8
                                ? QByteArray("\xEF\xBB\xBF")
                                : QStringEncoder(encoding).encode(QChar(QChar::ByteOrderMark));
    if (body.startsWith(mark))
        body = body.sliced(mark.size());
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(body);
    int badLine = decoder.hasError() ? firstBadLine(body, encoding) : 0;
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
    document.delimiter = detectDelimiter(text);
    Parser parser(text, document.delimiter);
    document.ok = parser.run(document.records, document.error);
    if (!document.ok)
        document.records.clear();
    return document;
}

} // namespace Csv
