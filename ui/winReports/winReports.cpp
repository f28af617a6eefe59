#include "ui/winReports/winReports.h"

#include "app/App.h"
#include "reports/ReportLayout.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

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

    m_cboReport = makeControl<QComboBox>("cboReport");
    m_cboReport->addItems({QStringLiteral("Licences"), QStringLiteral("Machines by Location"),
                           QStringLiteral("A Person's Equipment"), QStringLiteral("A Machine's Sheet")});
    auto* reportLabel = makeControl<QLabel>("lblReport", QStringLiteral("Report:"));
    labelFor(reportLabel, m_cboReport);
    m_cboSubject = makeControl<QComboBox>("cboSubject");
    m_lblSubject = makeControl<QLabel>("lblSubject", QStringLiteral("Of:"));
    labelFor(m_lblSubject, m_cboSubject);
    m_txtPreview = makeControl<QTextBrowser>("txtPreview");
    m_txtPreview->setAccessibleName(QStringLiteral("Preview"));
    m_pshSavePdf = makeControl<QPushButton>("pshSavePdf", QStringLiteral("&Save as PDF..."));
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("&Close"));

    auto* choice = new QHBoxLayout;
    choice->addWidget(reportLabel);
    choice->addWidget(m_cboReport);
    choice->addWidget(m_lblSubject);
    choice->addWidget(m_cboSubject, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pshSavePdf);
    buttons->addWidget(m_bvlClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(m_txtPreview, 1);
    layout->addLayout(buttons);
    setTabOrderChain({m_cboReport, m_cboSubject, m_txtPreview, m_pshSavePdf, m_bvlClose});

    connect(m_cboReport, &QComboBox::currentIndexChanged, this, &winReports::cboReport_Change);
    connect(m_cboSubject, &QComboBox::currentIndexChanged, this, &winReports::UpdatePreview);
    connect(m_pshSavePdf, &QPushButton::clicked, this, &winReports::pshSavePdf_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winReports::bvlClose_Action);
}

void winReports::onOpen()
{
    cboReport_Change();
}

void winReports::ShowReport(Kind kind, const QString& key)
{
    {
        const QSignalBlocker quiet(m_cboReport);
        m_cboReport->setCurrentIndex(kind);
    }
    fillSubjects();
    if (!key.isEmpty()) {
        const QSignalBlocker quiet(m_cboSubject);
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
    const QSignalBlocker quiet(m_cboSubject);
    m_cboSubject->clear();
    const int kind = m_cboReport->currentIndex();
    const bool needsSubject = kind == PersonEquipment || kind == MachineSheet;
    m_cboSubject->setEnabled(needsSubject);
    m_lblSubject->setEnabled(needsSubject);
    if (!needsSubject)
        return;
    auto rows = app().QuorvaneDB().select(
        kind == PersonEquipment
            ? QStringLiteral("SELECT ID_People, trim(coalesce(FirstName, '') || ' ' || coalesce(LastName, '')) FROM "
                             "People ORDER BY LastName, FirstName, ID_People")
            : QStringLiteral("SELECT ID_Machine, coalesce(MachineName, '') FROM Machines ORDER BY MachineName, "
                             "ID_Machine"));
    if (!rows)
        return;
    for (; !rows->eof(); rows->moveNext())
        m_cboSubject->addItem(QStringLiteral("%1 (ID %2)").arg(rows->fieldAt(2), rows->fieldAt(1)), rows->fieldAt(1));
}

QString winReports::inventoryName() const
{
    return QFileInfo(app().QuorvaneDB().file()).fileName();
}

void winReports::UpdatePreview()
{
    Database& db = app().QuorvaneDB();
    const QString key = m_cboSubject->currentData().toString();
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
    m_pshSavePdf->setEnabled(m_report.ok());
    if (!m_report.ok()) {
        m_txtPreview->setPlainText(m_cboSubject->count() == 0 && m_cboSubject->isEnabled()
                                       ? QStringLiteral("There is nobody and nothing to report on.")
                                       : QStringLiteral("The report could not be made: %1").arg(m_report.error));
        return;
    }
    std::unique_ptr<QTextDocument> document = Reports::document(m_report, inventoryName(), QDate::currentDate());
    m_txtPreview->setHtml(document->toHtml());
}

void winReports::pshSavePdf_Action()
{
    if (!m_report.ok())
        return;
    QString suggested = m_report.title;
    suggested.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char(' '));
    const QString path =
        Dialogs::current().saveFile(QStringLiteral("Save as PDF"), QStringLiteral("Save the report as"),
                                    suggested.simplified() + QStringLiteral(".pdf"), app().dataFilesFolder());
    if (path.isEmpty())
        return;
    std::unique_ptr<ProgressReport> progress = Dialogs::current().showProgress(QStringLiteral("Writing the PDF..."));
    const QString failed =
        Reports::writePdf(m_report, inventoryName(), QDate::currentDate(), path,
                          [&progress](int done, int pages) { return !progress || progress->update(done, pages); });
    progress.reset();
    if (!failed.isEmpty() && failed != QLatin1String("stopped"))
        Dialogs::current().showMessage(QStringLiteral("The PDF could not be saved.\n\n%1").arg(failed));
}

void winReports::bvlClose_Action()
{
    close();
}

} // namespace ui
