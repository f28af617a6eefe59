#include "ui/winImport/winImport.h"

#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "ui/DataFileDialogs.h"
#include "ui/Session.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ui::winImport& winImport()
{
    return accessWindow<ui::winImport>();
}

namespace ui {

namespace {

const std::pair<const char*, const char*> tableCaptions[] = {
    {"machines", "Machines"},           {"people", "People"},       {"software", "Software"},
    {"locations", "Locations"},         {"functions", "Functions"}, {"machine-users", "Machine Users"},
    {"installations", "Installations"},
};

} // namespace

winImport::winImport()
{
    setObjectName(QStringLiteral("winImport"));
    setWindowTitle(QStringLiteral("Import"));
    setWindowBoxes(true, true);
    resize(760, 620);

    m_cboTable = makeControl<QComboBox>("cboTable");
    for (const auto& [name, caption] : tableCaptions)
        m_cboTable->addItem(QLatin1String(caption), QLatin1String(name));
    auto* tableLabel = makeControl<QLabel>("lblTable", QStringLiteral("Table:"));
    labelFor(tableLabel, m_cboTable);
    m_pshAddFile = makeControl<QPushButton>("pshAddFile", QStringLiteral("&Add File..."));
    m_pshRemoveFile = makeControl<QPushButton>("pshRemoveFile", QStringLiteral("&Remove File"));
    m_lbFiles = makeControl<ListBox>("lbFiles");
    m_lbFiles->setAccessibleName(QStringLiteral("Files"));
    m_lbFiles->setHeadings(QStringLiteral("Table\tFile"));
    m_lbFiles->setColumnWidths(QStringLiteral("20%,80%"));
    m_cboExisting = makeControl<QComboBox>("cboExisting");
    m_cboExisting->addItems(
        {QStringLiteral("Skip existing"), QStringLiteral("Update existing"), QStringLiteral("Add all as new")});
    auto* existingLabel = makeControl<QLabel>("lblExisting", QStringLiteral("Existing records:"));
    labelFor(existingLabel, m_cboExisting);
    m_txtPreview = makeControl<QPlainTextEdit>("txtPreview");
    m_txtPreview->setReadOnly(true);
    m_txtPreview->setAccessibleName(QStringLiteral("Preview"));
    m_txtPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pshImport = makeControl<QPushButton>("pshImport", QStringLiteral("&Import"));
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("&Close"));

    auto* files = new QGridLayout;
    files->addWidget(tableLabel, 0, 0);
    files->addWidget(m_cboTable, 0, 1);
    files->addWidget(m_pshAddFile, 0, 2);
    files->addWidget(m_pshRemoveFile, 0, 3);
    files->addWidget(m_lbFiles, 1, 0, 1, 4);
    files->addWidget(existingLabel, 2, 0);
    files->addWidget(m_cboExisting, 2, 1);
    files->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pshImport);
    buttons->addWidget(m_bvlClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addWidget(m_txtPreview, 2);
    layout->addLayout(buttons);
    setTabOrderChain(
        {m_cboTable, m_pshAddFile, m_pshRemoveFile, m_lbFiles, m_cboExisting, m_txtPreview, m_pshImport, m_bvlClose});

    connect(m_pshAddFile, &QPushButton::clicked, this, &winImport::pshAddFile_Action);
    connect(m_pshRemoveFile, &QPushButton::clicked, this, &winImport::pshRemoveFile_Action);
    connect(m_cboExisting, &QComboBox::currentIndexChanged, this, &winImport::UpdatePreview);
    connect(m_pshImport, &QPushButton::clicked, this, &winImport::pshImport_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winImport::bvlClose_Action);
}

void winImport::onOpen()
{
    UpdatePreview();
}

Transfer::Existing winImport::existing() const
{
    return Transfer::Existing(m_cboExisting->currentIndex());
}

void winImport::pshAddFile_Action()
{
    Dialogs& dialogs = Dialogs::current();
    const QString path =
        chooseFileToOpen(QStringLiteral("Import"), FileType{QStringLiteral("CSV"), QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs.showMessage(QStringLiteral("The file could not be read.\n\n%1").arg(file.errorString()));
        return;
    }
    m_sources.append({m_cboTable->currentData().toString(), path, file.readAll()});
    m_lbFiles->addRow({m_cboTable->currentText(), path});
    UpdatePreview();
}

void winImport::pshRemoveFile_Action()
{
    const int row = m_lbFiles->selectedRow();
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return;
    }
    m_lbFiles->removeRow(row);
    m_sources.removeAt(row);
    UpdatePreview();
}

void winImport::UpdatePreview()
{
    m_pshImport->setEnabled(false);
    if (m_sources.isEmpty()) {
        m_plan = {};
        m_txtPreview->setPlainText(QStringLiteral("Add the CSV files to import, one for each table."));
        return;
    }
    {
        std::unique_ptr<ProgressReport> progress =
            Dialogs::current().showProgress(QStringLiteral("Reading the files..."));
        m_plan = Transfer::preview(app().QuorvaneDB(), m_sources, existing(),
                                   [&progress](qint64 done, qint64 total) { return progress->update(done, total); });
    }
    m_txtPreview->setPlainText(previewText());
    m_pshImport->setEnabled(m_plan.outcome.ok() && m_plan.rejected() == 0);
}

QString winImport::previewText() const
{
    if (!m_plan.outcome)
        return m_plan.outcome.message;
    QStringList lines;
    for (const Transfer::TablePlan& table : m_plan.tables) {
        lines.append(QStringLiteral("%1 into %2: %3").arg(table.fileName, table.table, table.counts()));
        lines.append(QStringLiteral("Columns:"));
        for (const QString& mapping : table.mappingLines())
            lines.append(QStringLiteral("  ") + mapping);
        lines.append(QStringLiteral("First rows:"));
        lines.append(QStringLiteral("  ") + table.headings.join(QStringLiteral(" | ")));
        for (const QStringList& row : table.firstRows)
            lines.append(QStringLiteral("  ") + row.join(QStringLiteral(" | ")));
        if (!table.rejected.isEmpty())
            lines.append(QStringLiteral("Rejected rows:"));
        for (const Transfer::Rejected& rejected : table.rejected)
            lines.append(QStringLiteral("  Line %1: %2").arg(rejected.line).arg(rejected.reason));
        lines.append(QString());
    }
    lines.append(m_plan.rejected() > 0
                     ? QStringLiteral("Nothing can be imported while rows are rejected: correct the files and add "
                                      "them again.")
                     : QStringLiteral("Nothing has been written yet: press Import to import these rows."));
    return lines.join(QLatin1Char('\n'));
}

void winImport::pshImport_Action()
{
    if (m_sources.isEmpty())
        return;
    Dialogs& dialogs = Dialogs::current();
    // The windows read the inventory again afterwards, which would drop what is being typed.
    const QString editing = app().windowEditingRecord();
    if (!editing.isEmpty()) {
        dialogs.showMessage(
            QStringLiteral("Save or cancel the record you are editing in the %1 window before importing.")
                .arg(editing));
        return;
    }
    Transfer::Imported imported;
    {
        std::unique_ptr<ProgressReport> progress = dialogs.showProgress(QStringLiteral("Importing..."));
        imported = Transfer::import(app().QuorvaneDB(), m_sources, existing(), app().backupsFolder(),
                                    [&progress](qint64 done, qint64 total) { return progress->update(done, total); });
    }
    if (!imported.outcome) {
        dialogs.showMessage(imported.outcome.kind == Outcome::Kind::Cancelled
                                ? QStringLiteral("The import was cancelled. Nothing was imported.")
                                : QStringLiteral("Nothing was imported.\n\n%1").arg(imported.outcome.message));
        UpdatePreview();
        return;
    }
    QStringList done;
    for (const Transfer::TablePlan& table : imported.plan.tables)
        done.append(QStringLiteral("%1: %2").arg(table.table, table.counts()));
    m_sources.clear();
    m_lbFiles->deleteAllRows();
    UpdatePreview();
    app().refreshOpenWindows();
    dialogs.showMessage(QStringLiteral("The import is complete.\n\n%1\n\nThe inventory was backed up first as:\n%2")
                            .arg(done.join(QLatin1Char('\n')), imported.backup));
}

void winImport::bvlClose_Action()
{
    close();
}

} // namespace ui
