#include "reports/ReportLayout.h"

#include "inventory/WholeFile.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace Reports {

namespace {

QString escaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// One layout resolution for the screen preview and the paper alike, so a page holds the same rows.
constexpr int dotsPerInch = 96;

// A table's Table::continued, kept in its format.
constexpr int continuedProperty = QTextFormat::UserProperty + 1;

QString tableHtml(const QStringList& columns, const QList<QStringList>& rows)
{
    QString html;
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><thead><tr>");
    for (const QString& column : columns)
        html += QStringLiteral("<th align=\"left\">%1</th>").arg(escaped(column));
    html += QStringLiteral("</tr></thead>");
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : row)
            html += QStringLiteral("<td>%1</td>").arg(escaped(cell));
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

QList<QTextTable*> tablesOf(QTextDocument& document)
{
    QList<QTextTable*> tables;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            tables.append(table);
    }
    return tables;
}

QString cellText(QTextTable& table, int row, int column)
{
    QTextCursor cursor = table.cellAt(row, column).firstCursorPosition();
    cursor.setPosition(table.cellAt(row, column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::LineSeparator, QLatin1Char('\n'));
}

// The first row of `table` below its headings that the layout puts on a later page than the first of
// them, or -1 when its rows all share one page.
int firstRowOnAnotherPage(QTextDocument& document, QTextTable& table, double pageHeight)
{
    const int headings = table.format().headerRowCount();
    if (table.rows() <= headings + 1)
        return -1;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const auto pageOf = [&](int row) {
        return int(layout->blockBoundingRect(table.cellAt(row, 0).firstCursorPosition().block()).top() / pageHeight);
    };
    const int first = pageOf(headings);
    for (int row = headings + 1; row < table.rows(); ++row) {
        if (pageOf(row) > first)
            return row;
    }
    return -1;
}

// Rows of a table that run onto another page go into a table of their own there, under their name and
// ", continued", so that a reader of that page knows whose rows they are.
void nameContinuedTables(QTextDocument& document, double pageHeight)
{
    for (bool split = true; split;) {
        split = false;
        for (QTextTable* table : tablesOf(document)) {
            const QString name = table->format().property(continuedProperty).toString();
            if (name.isEmpty())
                continue;
            const int from = firstRowOnAnotherPage(document, *table, pageHeight);
            if (from < 0)
                continue;
            const int headings = table->format().headerRowCount();
            QStringList columns;
            for (int column = 0; column < table->columns(); ++column)
                columns.append(headings > 0 ? cellText(*table, 0, column) : QString());
            QList<QStringList> rows;
            for (int row = from; row < table->rows(); ++row) {
                QStringList cells;
                for (int column = 0; column < table->columns(); ++column)
                    cells.append(cellText(*table, row, column));
                rows.append(cells);
            }
            table->removeRows(from, table->rows() - from);
            // A paragraph of its own after the table, so that what follows keeps its format.
            QTextCursor cursor = table->lastCursorPosition();
            cursor.movePosition(QTextCursor::NextBlock);
            const QTextBlock next = cursor.block();
            cursor.insertBlock(next.blockFormat(), next.charFormat());
            cursor.movePosition(QTextCursor::PreviousBlock);
            cursor.setBlockFormat(QTextBlockFormat());
            cursor.setCharFormat(QTextCharFormat());
            cursor.insertHtml(QStringLiteral("<h3 style=\"page-break-before: always\">%1</h3>")
                                  .arg(escaped(name + QStringLiteral(", continued"))) +
                              tableHtml(columns, rows));
            const QList<QTextTable*> now = tablesOf(document);
            const qsizetype at = now.indexOf(table);
            if (at >= 0 && at + 1 < now.size()) {
                QTextTableFormat format = now.at(at + 1)->format();
                format.setProperty(continuedProperty, name);
                now.at(at + 1)->setFormat(format);
            }
            split = true;
            break;
        }
    }
}

} // namespace

std::unique_ptr<QTextDocument> document(const Report& report, const QString& inventoryName, const QDate& date)
{
    QString html;
    html.reserve(4096);
    html += QStringLiteral("<h1>%1</h1><p>%2<br>%3</p>")
                .arg(escaped(report.title), escaped(inventoryName), date.toString(Qt::ISODate));
    for (const Table& table : report.tables) {
        if (!table.heading.isEmpty())
            html += QStringLiteral("<h3>%1</h3>").arg(escaped(table.heading));
        html += tableHtml(table.columns, table.rows);
    }
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setHtml(html);
    // The pages are known only when the document is painted: it keeps what a continued table is called.
    const QList<QTextTable*> tables = tablesOf(*doc);
    for (qsizetype i = 0; i < tables.size() && i < report.tables.size(); ++i) {
        if (report.tables.at(i).continued.isEmpty())
            continue;
        QTextTableFormat format = tables.at(i)->format();
        format.setProperty(continuedProperty, report.tables.at(i).continued);
        tables.at(i)->setFormat(format);
    }
    return doc;
}

QString footer(const Report& report, const QString& inventoryName, const QDate& date)
{
    return QStringLiteral("%1 \u00b7 %2 \u00b7 %3").arg(report.title, inventoryName, date.toString(Qt::ISODate));
}

Painted paintPages(QTextDocument& given, QPagedPaintDevice& device, const QString& footerText, const Progress& progress)
{
    // A document with continued tables is split for these pages in a copy of its own, so that the
    // same document can be painted again on pages of another size.
    std::unique_ptr<QTextDocument> copy;
    for (QTextTable* table : tablesOf(given)) {
        if (!table->format().property(continuedProperty).toString().isEmpty()) {
            copy.reset(given.clone());
            break;
        }
    }
    QTextDocument& document = copy ? *copy : given;
    device.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    QPainter painter;
    if (!painter.begin(&device))
        return Painted::Failed;
    // Lay out at a fixed resolution and scale to the device's, as Qt's own printing does.
    const double scale = double(device.logicalDpiX()) / dotsPerInch;
    const QSizeF size(page.width() / scale, page.height() / scale);
    // The footer's font in the units of the layout: a font set on the painter is sized for the device's
    // resolution, and the scale below would enlarge it once more.
    QFont footerFont = document.defaultFont();
    if (footerFont.pointSizeF() > 0)
        footerFont.setPixelSize(qRound(footerFont.pointSizeF() * dotsPerInch / 72));
    const double footerHeight = QFontMetricsF(footerFont).height() * 2;
    const QSizeF body(size.width(), size.height() - footerHeight);
    document.setPageSize(body);
    if (copy)
        nameContinuedTables(document, body.height());
    const int pages = document.pageCount();
    for (int index = 0; index < pages; ++index) {
        if (index > 0)
            device.newPage();
        painter.save();
        painter.scale(scale, scale);
        painter.save();
        painter.translate(0, -index * body.height());
        document.drawContents(&painter, QRectF(0, index * body.height(), body.width(), body.height()));
        painter.restore();
        painter.setFont(footerFont);
        const QRectF footerRect(0, body.height(), body.width(), footerHeight);
        painter.drawText(footerRect, Qt::AlignLeft | Qt::AlignBottom, footerText);
        painter.drawText(footerRect, Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(index + 1).arg(pages));
        painter.restore();
        if (progress && !progress(index + 1, pages)) {
            painter.end();
            return Painted::Stopped;
        }
    }
    return painter.end() ? Painted::Done : Painted::Failed;
}

Outcome writePdf(const Report& report, const QString& inventoryName, const QDate& date, const QString& path,
                 const Progress& progress)
{
    const QString cannot = QStringLiteral("%1 could not be written: %2");
    if (const QString refused = WholeFile::refusal(path); !refused.isEmpty())
        return Outcome::refused(cannot.arg(path, refused));
    // Written beside the target and put in its place only when every page is on the disk: a file of
    // the same name stays as it was when the writing fails or stops.
    WholeFile::Writer out(path);
    if (!out.open(QIODevice::WriteOnly))
        return Outcome::failed(cannot.arg(path, out.errorString()));
    Painted painted = Painted::Failed;
    {
        QPdfWriter writer(&out);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Quorvane"));
        std::unique_ptr<QTextDocument> doc = document(report, inventoryName, date);
        painted = paintPages(*doc, writer, footer(report, inventoryName, date), progress);
    }
    if (painted == Painted::Stopped)
        return Outcome::cancelled();
    if (painted == Painted::Done && out.commit())
        return Outcome::done();
    return Outcome::failed(out.failure().isEmpty() ? QStringLiteral("%1 could not be written").arg(path)
                                                   : cannot.arg(path, out.failure()));
}

} // namespace Reports
