/*
 * Shows one of four reports, chosen in the report list and, for the person and machine reports, a
 * subject list filled from the database. UpdatePreview builds the report and the QTextDocument
 * made from it; the preview widget asks for pages through paintRequested, and paintPreview paints
 * that document on the shared printer. Printing paints the same document with a progress dialog
 * that can stop it, while Save as PDF hands the report itself to Reports::writePdf. Signal
 * blockers keep the list changes made in code from rebuilding the report more than once.
 */
#include "ui/winReports/winReports.h"

#include "inventory/Lists.h"
#include "reports/ReportLayout.h"
#include "store/Database.h"
#include "store/Location.h"
#include "store/ResultSet.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "ui/DataFileDialogs.h"
#include "ui/Session.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>

// The global accessor; the constructor is private, so accessWindow is the only place the window is
// made.
ui::winReports& winReports()
{
    return accessWindow<ui::winReports>();
}

namespace ui {

winReports::winReports()
{
    setObjectName(QStringLiteral("winReports"));
    setWindowTitle(QStringLiteral("Reports"));
    setWindowBoxes(true, true);
    resize(760, 620);

    buildLayout();

    // A new report kind refills the subjects before rebuilding; a new subject only rebuilds the
    // preview.
    connect(m_cboReport, &QComboBox::currentIndexChanged, this, &winReports::cboReport_Change);
    connect(m_cboSubject, &QComboBox::currentIndexChanged, this, &winReports::UpdatePreview);
    connect(m_prvPreview, &QPrintPreviewWidget::paintRequested, this, &winReports::paintPreview);
    connect(m_pshPrint, &QPushButton::clicked, this, &winReports::pshPrint_Action);
    connect(m_pshSavePdf, &QPushButton::clicked, this, &winReports::pshSavePdf_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winReports::bvlClose_Action);
}

winReports::~winReports()
{
    // The preview paints on the printer: it goes first.
    delete m_prvPreview;
}

void winReports::onOpen()
{
    // Each opening refills the subjects and rebuilds the report, so both follow the database as it
    // is now.
    cboReport_Change();
}

void winReports::ShowReport(Kind kind, const QString& key)
{
    {
        // Blocked so that cboReport_Change does not fill the subjects and build a report before
        // the key is chosen; fillSubjects and UpdatePreview then run once each.
        const QSignalBlocker quiet(m_cboReport);
        m_cboReport->setCurrentIndex(kind);
    }
    fillSubjects();
    if (!key.isEmpty()) {
        const QSignalBlocker quiet(m_cboSubject);
        // findData gives -1 for a key not in the list, which leaves no subject chosen, so the
        // report is built with an empty key.
        m_cboSubject->setCurrentIndex(m_cboSubject->findData(key));
    }
    UpdatePreview();
}

void winReports::cboReport_Change()
{
    fillSubjects();
    UpdatePreview();
}

void winReports::fillSubjects()
{
    // Blocked so that clearing and each added row do not call UpdatePreview; the callers rebuild
    // once afterwards.
    const QSignalBlocker quiet(m_cboSubject);
    m_cboSubject->clear();
    const int kind = m_cboReport->currentIndex();
    // Only the person and machine reports take a subject; for the other two the list stays empty
    // and greyed.
    const bool needsSubject = kind == PersonEquipment || kind == MachineSheet;
    m_cboSubject->setEnabled(needsSubject);
    m_lblSubject->setEnabled(needsSubject);
    if (!needsSubject)
        return;
    Database& db = app().QuorvaneDB();
    auto rows = kind == PersonEquipment ? Lists::peopleByName(db) : Lists::machinesByName(db);
    if (!rows)
        return;
    for (; !rows->eof(); rows->moveNext())
        m_cboSubject->addItem(QStringLiteral("%1 (ID %2)").arg(rows->fieldAt(2), rows->fieldAt(1)), rows->fieldAt(1));
}

QString winReports::inventoryName() const
{
    // The inventory's title, used in the document's heading and its page footers.
    return Location::title(app().QuorvaneDB().file());
}

void winReports::UpdatePreview()
{
    Database& db = app().QuorvaneDB();
    const QString key = m_cboSubject->currentData().toString();
    // Any index but these three, including Licences and -1, gives the licences report.
    switch (m_cboReport->currentIndex()) {
    case Locations:
        m_report = Reports::locations(db);
        break;
    case PersonEquipment:
        m_report = Reports::person(db, key);
        break;
    case MachineSheet:
        m_report = Reports::machine(db, key);
        break;
    default:
        m_report = Reports::licences(db);
        break;
    }
    m_pshPrint->setEnabled(m_report.outcome.ok());
    m_pshSavePdf->setEnabled(m_report.outcome.ok());
    m_prvPreview->setVisible(m_report.outcome.ok());
    m_lblPreviewNote->setVisible(!m_report.outcome.ok());
    // Cleared before the outcome check, so a failed report leaves no document and previewDocument,
    // paintPreview and Print all see null.
    m_document.reset();
    if (!m_report.outcome) {
        m_lblPreviewNote->setText(
            m_cboSubject->count() == 0 && m_cboSubject->isEnabled()
                ? QStringLiteral("There is nobody and nothing to report on.")
                : QStringLiteral("The report could not be made: %1").arg(m_report.outcome.message));
        return;
    }
    // The date is kept so that the footers painted later by the preview and by Print show the same
    // date as this document.
    m_date = QDate::currentDate();
    m_document = Reports::document(m_report, inventoryName(), m_date);
    // This asks the widget to repaint, which comes back through paintRequested to paintPreview.
    m_prvPreview->updatePreview();
}

void winReports::paintPreview(QPrinter* printer)
{
    if (m_document)
        Reports::paintPages(*m_document, *printer, Reports::footer(m_report, inventoryName(), m_date));
}

void winReports::pshPrint_Action()
{
    if (!m_document)
        return;
    // The print dialog offers the document's name as the name of a PDF file to print to.
    m_printer->setDocName(fileNameFrom(m_report.title));
    if (!Dialogs::current().choosePrinter(*m_printer))
        return;
    std::unique_ptr<ProgressReport> progress = Dialogs::current().showProgress(QStringLiteral("Printing..."));
    const Reports::Painted painted =
        Reports::paintPages(*m_document, *m_printer, Reports::footer(m_report, inventoryName(), m_date),
                            [this, &progress](int done, int pages) {
                                // With no progress dialog, printing goes on; when update returns
                                // false the printer is aborted and painting stops.
                                if (!progress || progress->update(done, pages))
                                    return true;
                                m_printer->abort(); // the pages printed so far are not sent
                                return false;
                            });
    // The progress dialog closes before any message is shown.
    progress.reset();
    // A print to a file that stopped half-way leaves no half a file behind.
    if (painted != Reports::Painted::Done && m_printer->outputFormat() == QPrinter::PdfFormat &&
        !m_printer->outputFileName().isEmpty())
        QFile::remove(m_printer->outputFileName());
    // A print stopped from the progress dialog says nothing; only a failure is reported.
    if (painted == Reports::Painted::Failed)
        Dialogs::current().showMessage(QStringLiteral("The report could not be printed."));
    // The print dialog may have picked another paper: the preview follows it.
    m_prvPreview->updatePreview();
}

void winReports::pshSavePdf_Action()
{
    // Checks the report, not the document: writePdf lays out its own pages from the report.
    if (!m_report.outcome)
        return;
    const QString path = chooseFileToSave(QStringLiteral("Save as PDF"), QStringLiteral("Save the report as"),
                                          m_report.title, QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    std::unique_ptr<ProgressReport> progress = Dialogs::current().showProgress(QStringLiteral("Writing the PDF..."));
    const Outcome written =
        Reports::writePdf(m_report, inventoryName(), QDate::currentDate(), path,
                          [&progress](int done, int pages) { return !progress || progress->update(done, pages); });
    progress.reset();
    // A save cancelled from the progress dialog shows no message.
    if (!written && written.kind != Outcome::Kind::Cancelled)
        Dialogs::current().showMessage(QStringLiteral("The PDF could not be saved.\n\n%1").arg(written.message));
}

void winReports::bvlClose_Action()
{
    close();
}

} // namespace ui
