#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <string_view>

// Comma-separated values as RFC 4180 has them: a field holding the delimiter, a quote or a line end is
// quoted, quotes inside doubled, and records end with CRLF. Written as UTF-8.
//
// Reading takes what spreadsheet programs write: comma, semicolon or tab between fields, told apart by
// the heading line; UTF-8 with or without a byte-order mark, UTF-16 (and UTF-32) with one; CRLF, LF or
// a lone CR between records; a last record without a line end. Blank lines are skipped. Bytes that are
// not valid text in the file's encoding refuse the whole file, naming the line, rather than being
// guessed at.
namespace Csv {

// The UTF-8 byte-order mark spreadsheet programs look for to read non-ASCII text right.
QByteArray utf8Bom();

// Appends one field (UTF-8), quoted when it needs to be.
void appendField(QByteArray& out, std::string_view utf8);
// Appends a whole record with its CRLF.
void appendRecord(QByteArray& out, const QStringList& cells);
// A whole table: the heading record, then the rows.
QByteArray table(const QStringList& headings, const QList<QStringList>& rows);

struct Record
{
    int line = 0; // the file's line on which the record begins, counted from 1
    QStringList fields;
};

struct Document
{
    bool ok = false;
    QString error; // why the file cannot be read, naming the line
    QChar delimiter = QLatin1Char(',');
    QString encoding;      // "UTF-8", "UTF-16LE", ...
    QList<Record> records; // the heading record first
};

Document read(const QByteArray& bytes);

} // namespace Csv
