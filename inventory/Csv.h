#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

// Comma-separated values as RFC 4180 has them: a field holding the delimiter, a quote or a line end is
// quoted, quotes inside doubled, and records end with CRLF. Written as UTF-8.
//
// Reading takes what spreadsheet programs write: comma, semicolon or tab between fields, told apart by
// the heading line; UTF-8 with or without a byte-order mark, UTF-16 (and UTF-32) with one; CRLF, LF or
// a lone CR between records; a last record without a line end. Blank lines are skipped. Bytes that are
// not valid text in the file's encoding refuse the whole file, naming the line, rather than being
// guessed at; so does a NUL character, which no cell can hold.
namespace Csv {

// The UTF-8 byte-order mark spreadsheet programs look for to read non-ASCII text right.
QByteArray utf8Bom();

// A cell that a spreadsheet program would run as a formula (one beginning with =, +, -, @, a tab or a
// carriage return) is written after an apostrophe, which such programs take as "this is text". So is
// a cell that begins with apostrophes before one of those, so that reading takes exactly one away:
// what is written and read back is the same text.
// A field as read, without the one apostrophe written before a cell that looks like a formula.
QStringView unguarded(QStringView field);

// Appends one field (UTF-8), quoted when it needs to be, guarded when it looks like a formula.
void appendField(QByteArray& out, std::string_view utf8);
// Appends a whole record with its CRLF.
void appendRecord(QByteArray& out, const QStringList& cells);
// A whole table: the heading record, then the rows.
QByteArray table(const QStringList& headings, const QList<QStringList>& rows);

// The records of a file, the heading record first. Their text stays in one buffer, the decoded file
// with each quoted field's quotes undone in place, so that a hundred thousand rows cost little more
// than their text; a field becomes a QString only when asked for.
struct Document
{
    bool ok = false;
    QString error; // why the file cannot be read, naming the line
    QChar delimiter = QLatin1Char(',');
    QString encoding; // "UTF-8", "UTF-16LE", ...
    int blankLines = 0;

    qsizetype size() const { return static_cast<qsizetype>(lines.size()); }
    bool isEmpty() const { return lines.empty(); }
    // The file's line on which a record begins, counted from 1.
    int line(qsizetype record) const { return lines[static_cast<size_t>(record)]; }
    qsizetype fieldCount(qsizetype record) const
    {
        return static_cast<qsizetype>(firstSpan[static_cast<size_t>(record) + 1] -
                                      firstSpan[static_cast<size_t>(record)]);
    }
    QStringView field(qsizetype record, qsizetype index) const
    {
        const Span& span = spans[firstSpan[static_cast<size_t>(record)] + static_cast<size_t>(index)];
        return QStringView(text).sliced(span.start, span.length);
    }
    QStringList fields(qsizetype record) const;

    struct Span
    {
        quint32 start;
        quint32 length;
    };
    QString text;
    std::vector<int> lines;
    std::vector<size_t> firstSpan; // per record, and one past the last
    std::vector<Span> spans;
    std::vector<quint32> ends; // per record: where it ends in the text as read, its line end included
};

Document read(const QByteArray& bytes);

// The heading record and the records that begin on `lines`, exactly as `bytes` holds them: the same
// encoding and byte-order mark, delimiters, quotes and line ends. Empty when the file cannot be read.
QByteArray excerpt(const QByteArray& bytes, const QList<int>& lines);

} // namespace Csv
