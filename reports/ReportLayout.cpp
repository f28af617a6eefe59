#include "reports/ReportLayout.h"

#include "inventory/WholeFile.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace Reports {

namespace {

QString escaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// One layout resolution for the screen preview and the paper alike, so a page holds the same rows.
constexpr int dotsPerInch = 96;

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
        html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><thead><tr>");
        for (const QString& column : table.columns)
            html += QStringLiteral("<th align=\"left\">%1</th>").arg(escaped(column));
        html += QStringLiteral("</tr></thead>");
        for (const QStringList& row : table.rows) {
            html += QStringLiteral("<tr>");
            for (const QString& cell : row)
                html += QStringLiteral("<td>%1</td>").arg(escaped(cell));
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
    }
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setHtml(html);
    return doc;
}

QString footer(const Report& report, const QString& inventoryName, const QDate& date)
{
    return QStringLiteral("%1 \u00b7 %2 \u00b7 %3").arg(report.title, inventoryName, date.toString(Qt::ISODate));
}

Painted paintPages(QTextDocument& document, QPagedPaintDevice& device, const QString& footerText,
                   const Progress& progress)
{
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
