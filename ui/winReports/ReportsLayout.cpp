// The Reports window's controls and their layout.
#include "ui/winReports/winReports.h"

#include "toolkit/Controls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

void winReports::buildLayout()
{
    m_cboReport = makeControl<QComboBox>("cboReport");
    m_cboReport->addItems({QStringLiteral("Licences"), QStringLiteral("Machines by Location"),
                           QStringLiteral("A Person's Equipment"), QStringLiteral("A Machine's Sheet")});
    auto* reportLabel = makeControl<QLabel>("lblReport", QStringLiteral("Report:"));
    labelFor(reportLabel, m_cboReport);
    m_cboSubject = makeControl<QComboBox>("cboSubject");
    m_lblSubject = makeControl<QLabel>("lblSubject", QStringLiteral("Of:"));
    labelFor(m_lblSubject, m_cboSubject);
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_prvPreview = new QPrintPreviewWidget(m_printer.get(), this);
    m_prvPreview->setObjectName(QStringLiteral("prvPreview"));
    m_prvPreview->setAccessibleName(QStringLiteral("Preview"));
    m_prvPreview->fitToWidth();
    m_lblPreviewNote = makeControl<QLabel>("lblPreviewNote");
    m_lblPreviewNote->setAlignment(Qt::AlignCenter);
    m_lblPreviewNote->hide();
    m_pshPrint = makeControl<QPushButton>("pshPrint", QStringLiteral("&Print..."));
    m_pshSavePdf = makeControl<QPushButton>("pshSavePdf", QStringLiteral("&Save as PDF..."));
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("&Close"));

    auto* choice = new QHBoxLayout;
    choice->addWidget(reportLabel);
    choice->addWidget(m_cboReport);
    choice->addWidget(m_lblSubject);
    choice->addWidget(m_cboSubject, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pshPrint);
    buttons->addWidget(m_pshSavePdf);
    buttons->addWidget(m_bvlClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(m_prvPreview, 1);
    layout->addWidget(m_lblPreviewNote, 1);
    layout->addLayout(buttons);
    setTabOrderChain({m_cboReport, m_cboSubject, m_prvPreview, m_pshPrint, m_pshSavePdf, m_bvlClose});
}

} // namespace ui
