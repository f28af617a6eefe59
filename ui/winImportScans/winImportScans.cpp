/*
 * Keeps the added scan files as name-and-bytes sources in m_sources, row for row beside the list
 * box m_lbScans. Adding and removing change both together and then remake the preview. The preview
 * and the import each parse the scans anew from the stored bytes, with the install tick as it is
 * at that moment. The import writes only when its outcome succeeds. It then empties both lists and
 * has the other open windows read the inventory again.
 */
#include "ui/winImportScans/winImportScans.h"

#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "ui/DataFileDialogs.h"
#include "ui/Session.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The window is reached only through accessWindow, the one friend allowed to call the private
// constructor.
ui::winImportScans& winImportScans()
{
    return accessWindow<ui::winImportScans>();
}

namespace ui {

winImportScans::winImportScans()
{
    setObjectName(QStringLiteral("winImportScans"));
    setWindowTitle(QStringLiteral("Import Scans"));
    setWindowBoxes(true, true);
    resize(760, 560);

    auto* scansLabel = makeControl<QLabel>("lblScans", QStringLiteral("Scans:"));
    m_lbScans = makeControl<ListBox>("lbScans");
    labelFor(scansLabel, m_lbScans);
    // Two tab-separated headings, matching the two cells each added file gets below.
    m_lbScans->setHeadings(QStringLiteral("File\tFolder"));
    m_lbScans->setColumnWidths(QStringLiteral("40%,60%"));
    m_pshAddScans = makeControl<QPushButton>("pshAddScans", QStringLiteral("&Add Scans..."));
    m_pshRemoveScan = makeControl<QPushButton>("pshRemoveScan", QStringLiteral("&Remove Scan"));
    m_chkInstall = makeControl<QCheckBox>("chkInstall", QStringLiteral("Install recorded &products"));
    m_chkInstall->setToolTip(QStringLiteral("Adds the installations found but not recorded, each taking a seat."));
    auto* previewLabel = makeControl<QLabel>("lblPreview", QStringLiteral("Preview:"));
    m_txtPreview = makeControl<QPlainTextEdit>("txtPreview");
    m_txtPreview->setReadOnly(true);
    m_txtPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    labelFor(previewLabel, m_txtPreview);
    m_pshImport = makeControl<QPushButton>("pshImport", QStringLiteral("&Import"));
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("&Close"));

    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(scansLabel);
    fileButtons->addStretch();
    fileButtons->addWidget(m_pshAddScans);
    fileButtons->addWidget(m_pshRemoveScan);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_chkInstall);
    buttons->addStretch();
    buttons->addWidget(m_pshImport);
    buttons->addWidget(m_bvlClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileButtons);
    layout->addWidget(m_lbScans, 1);
    layout->addWidget(previewLabel);
    layout->addWidget(m_txtPreview, 2);
    layout->addLayout(buttons);
    setTabOrderChain({m_pshAddScans, m_pshRemoveScan, m_lbScans, m_txtPreview, m_chkInstall, m_pshImport, m_bvlClose});

    connect(m_pshAddScans, &QPushButton::clicked, this, &winImportScans::pshAddScans_Action);
    connect(m_pshRemoveScan, &QPushButton::clicked, this, &winImportScans::pshRemoveScan_Action);
    // The tick changes which installations the preview would add, so the preview is made again.
    connect(m_chkInstall, &QCheckBox::toggled, this, &winImportScans::UpdatePreview);
    connect(m_pshImport, &QPushButton::clicked, this, &winImportScans::pshImport_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winImportScans::bvlClose_Action);
}

// The preview is made against the open inventory, so opening the window makes it again.
void winImportScans::onOpen()
{
    UpdatePreview();
}

// Parses the stored bytes on each call, so preview and import both read the files as they were
// when added, not as they are on disk now.
QList<ScanImport::Read> winImportScans::scans() const
{
    return ScanImport::readAll(m_sources);
}

void winImportScans::pshAddScans_Action()
{
    const QStringList paths =
        chooseFilesToOpen(QStringLiteral("Import Scans"), FileType{QStringLiteral("Scan"), QStringLiteral("json")});
    // An unreadable file is reported and skipped, and the other chosen files are still added; a
    // file chosen twice is added twice.
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Dialogs::current().showMessage(
                QStringLiteral("%1 could not be read.\n\n%2").arg(QFileInfo(path).fileName(), file.errorString()));
            continue;
        }
        const QFileInfo info(path);
        // Source and row are appended together, so source i is always list row i; removal relies
        // on this.
        m_sources.append({info.fileName(), file.readAll()});
        m_lbScans->addRow({info.fileName(), QDir::toNativeSeparators(info.absolutePath())});
    }
    UpdatePreview();
}

void winImportScans::pshRemoveScan_Action()
{
    const int row = m_lbScans->selectedRow();
    // A negative row means nothing is selected.
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return;
    }
    m_lbScans->removeRow(row);
    // The same index removes the matching source, since the two lists are kept parallel.
    m_sources.removeAt(row);
    UpdatePreview();
}

void winImportScans::UpdatePreview()
{
    // Import and Remove are enabled only while at least one scan is added.
    m_pshImport->setEnabled(!m_sources.isEmpty());
    m_pshRemoveScan->setEnabled(!m_sources.isEmpty());
    if (m_sources.isEmpty()) {
        m_txtPreview->setPlainText(QStringLiteral("Add the scans to import: the files \"quorvane scan\" writes."));
        return;
    }
    const ScanImport::Plan plan = ScanImport::preview(app().QuorvaneDB(), scans(), m_chkInstall->isChecked());
    // Failed means no plan could be made at all; any other outcome still carries a summary to
    // show.
    if (plan.outcome.kind == Outcome::Kind::Failed) {
        m_txtPreview->setPlainText(QStringLiteral("The preview could not be made.\n\n%1").arg(plan.outcome.message));
        return;
    }
    QStringList lines = plan.summary();
    // A successful outcome invites the import; otherwise the outcome's message, the reason the
    // import would refuse, replaces that invitation.
    lines << QString()
          << (plan.outcome ? QStringLiteral("Nothing has been written yet: press Import to import these scans.")
                           : plan.outcome.message);
    m_txtPreview->setPlainText(lines.join(QLatin1Char('\n')));
}

void winImportScans::pshImport_Action()
{
    // Import is disabled with no scans, so this only guards a call made anyway.
    if (m_sources.isEmpty())
        return;
    Dialogs& dialogs = Dialogs::current();
    // The windows read the inventory again afterwards, which would drop what is being typed.
    if (app().refuseWhileEditing(QStringLiteral("importing")))
        return;
    // Scans and the tick are read again, so the import matches what the preview last showed; the
    // backups folder is where the automatic backup goes.
    const ScanImport::Imported imported =
        ScanImport::import(app().QuorvaneDB(), scans(), m_chkInstall->isChecked(), app().backupsFolder());
    // After a failure the scans stay added, so the user can change them and try again.
    if (!imported.outcome) {
        dialogs.showMessage(QStringLiteral("Nothing was imported.\n\n%1").arg(imported.outcome.message));
        UpdatePreview();
        return;
    }
    // The sources are cleared before the preview is remade, so it shows the empty prompt and
    // disables the buttons; then the other windows reload.
    m_sources.clear();
    m_lbScans->deleteAllRows();
    UpdatePreview();
    app().refreshOpenWindows();
    dialogs.showMessage(QStringLiteral("The import is complete.\n\n%1\n\nThe inventory was backed up first as:\n%2")
                            .arg(imported.plan.summary().join(QLatin1Char('\n')), imported.backup));
}

void winImportScans::bvlClose_Action()
{
    close();
}

} // namespace ui
