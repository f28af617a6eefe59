#pragma once

#include "reports/Reports.h"

#include <QDate>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

// A report laid out on pages: the title, the inventory's name and the date at the top, the tables
// below, and on every page a footer with the same three and the page number. Qt GUI only, no widgets:
// the preview, the printer, a PDF and the command line all draw these pages.
namespace Reports {

// Called after each page with the pages done and all of them; false stops the writing.
using Progress = std::function<bool(int done, int pages)>;

std::unique_ptr<QTextDocument> document(const Report& report, const QString& inventoryName, const QDate& date);

enum class Painted
{
    Done,
    Stopped, // the progress callback said stop
    Failed   // the device could not be painted on (a PDF file that cannot be created)
};

// Draws the document onto `device` page after page, each with its footer.
Painted paintPages(QTextDocument& document, QPagedPaintDevice& device, const QString& footer,
                   const Progress& progress = {});

// "Licences · inventory.db · 2026-01-31", the footer text before the page number.
QString footer(const Report& report, const QString& inventoryName, const QDate& date);

// Writes the report as a PDF file, whole or not at all: Failed says why it could not, Cancelled that the
// progress stopped it. A file of that name stays as it was unless the writing succeeds.
Outcome writePdf(const Report& report, const QString& inventoryName, const QDate& date, const QString& path,
                 const Progress& progress = {});

} // namespace Reports
