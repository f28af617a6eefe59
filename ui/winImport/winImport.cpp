/*
 * Imports CSV files into the inventory's tables. The user adds files, each tagged with the table
 * chosen at that moment, picks which table column each file heading fills, and sees a preview of
 * what would happen before anything is written. m_sources, m_headings, the rows of m_lbFiles and
 * m_columnChoices stay index-aligned, one entry per added file, and each change to them is
 * followed by showColumns, UpdatePreview or both. UpdatePreview reruns Transfer::preview into
 * m_plan and decides whether Import is enabled. pshImport_Action runs Transfer::import with the
 * backups folder and then clears the files. Rejected rows from the last preview or import are kept
 * with their sources so Save Rejected Rows can write them out.
 */
#include "ui/winImport/winImport.h"

#include "inventory/Transfer.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "ui/DataFileDialogs.h"
#include "ui/Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

ui::winImport& winImport()
{
    return accessWindow<ui::winImport>();
}

namespace ui {

namespace {

// Each pair holds the table name handed to Transfer and the caption shown in cboTable. The name is
// stored as the item's data and becomes the table of each source added while that item is current.
const std::pair<const char*, const char*> tableCaptions[] = {
    {"machines", "Machines"},           {"people", "People"},       {"software", "Software"},
    {"locations", "Locations"},         {"functions", "Functions"}, {"machine-users", "Machine Users"},
    {"installations", "Installations"},
};

// The summary after an import lists this many rejected rows at most; Save Rejected Rows saves them all.
constexpr int rejectedListed = 20;

// Returns true when Transfer knows the table and at least one of its columns is marked as a
// password. An unknown table gives false.
bool holdsPasswords(const QString& table)
{
    const Transfer::Table* t = Transfer::table(table);
    return t && std::any_of(t->columns.cbegin(), t->columns.cend(),
                            [](const Transfer::Column& column) { return column.password; });
}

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
    // existing() casts the current index straight to Transfer::Existing, so these three items must
    // follow that enum's values in the same order.
    m_cboExisting = makeControl<QComboBox>("cboExisting");
    m_cboExisting->addItems(
        {QStringLiteral("Skip existing"), QStringLiteral("Update existing"), QStringLiteral("Add all as new")});
    auto* existingLabel = makeControl<QLabel>("lblExisting", QStringLiteral("Existing records:"));
    labelFor(existingLabel, m_cboExisting);
    m_chkSkipRejected = makeControl<QCheckBox>("chkSkipRejected", QStringLiteral("&Skip rejected rows"));
    auto* columnsLabel = makeControl<QLabel>("lblColumns", QStringLiteral("Columns to fill:"));
    m_scrColumns = makeControl<QScrollArea>("scrColumns");
    m_scrColumns->setAccessibleName(QStringLiteral("Columns to fill"));
    m_scrColumns->setWidgetResizable(true);
    // The scroll area itself takes no focus. Tab goes to the combo boxes inside it, which
    // showColumns chains between the skip box and the preview.
    m_scrColumns->setFocusPolicy(Qt::NoFocus);
    m_txtPreview = makeControl<QPlainTextEdit>("txtPreview");
    m_txtPreview->setReadOnly(true);
    m_txtPreview->setAccessibleName(QStringLiteral("Preview"));
    m_txtPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pshImport = makeControl<QPushButton>("pshImport", QStringLiteral("&Import"));
    m_pshSaveRejected = makeControl<QPushButton>("pshSaveRejected", QStringLiteral("Sa&ve Rejected Rows..."));
    // Stays disabled until a preview or an import finds rejected rows.
    m_pshSaveRejected->setEnabled(false);
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("&Close"));

    auto* files = new QGridLayout;
    files->addWidget(tableLabel, 0, 0);
    files->addWidget(m_cboTable, 0, 1);
    files->addWidget(m_pshAddFile, 0, 2);
    files->addWidget(m_pshRemoveFile, 0, 3);
    files->addWidget(m_lbFiles, 1, 0, 1, 4);
    files->addWidget(existingLabel, 2, 0);
    files->addWidget(m_cboExisting, 2, 1);
    files->addWidget(m_chkSkipRejected, 2, 2, 1, 2);
    files->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pshSaveRejected);
    buttons->addStretch();
    buttons->addWidget(m_pshImport);
    buttons->addWidget(m_bvlClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addWidget(columnsLabel);
    layout->addWidget(m_scrColumns, 1);
    layout->addWidget(m_txtPreview, 2);
    layout->addLayout(buttons);
    setTabOrderChain({m_cboTable, m_pshAddFile, m_pshRemoveFile, m_lbFiles, m_cboExisting, m_chkSkipRejected,
                      m_txtPreview, m_pshImport, m_pshSaveRejected, m_bvlClose});
    // Run once with no sources, so the scroll area gets an empty page and the skip box is
    // tab-linked straight to the preview.
    showColumns();

    connect(m_pshAddFile, &QPushButton::clicked, this, &winImport::pshAddFile_Action);
    connect(m_pshRemoveFile, &QPushButton::clicked, this, &winImport::pshRemoveFile_Action);
    // Both the existing-records choice and the skip box change what the plan accepts, so either
    // one reruns the preview.
    connect(m_cboExisting, &QComboBox::currentIndexChanged, this, &winImport::UpdatePreview);
    connect(m_chkSkipRejected, &QCheckBox::toggled, this, &winImport::UpdatePreview);
    connect(m_pshImport, &QPushButton::clicked, this, &winImport::pshImport_Action);
    connect(m_pshSaveRejected, &QPushButton::clicked, this, &winImport::pshSaveRejected_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winImport::bvlClose_Action);
}

void winImport::onOpen()
{
    UpdatePreview();
}

Transfer::Existing winImport::existing() const
{
    // The combo box index becomes the enum value directly. For example, index 1, "Update
    // existing", becomes the enum's value 1.
    return Transfer::Existing(m_cboExisting->currentIndex());
}

void winImport::pshAddFile_Action()
{
    Dialogs& dialogs = Dialogs::current();
    const QString path =
        chooseFileToOpen(QStringLiteral("Import"), FileType{QStringLiteral("CSV"), QStringLiteral("csv")});
    // An empty path ends here without a message.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs.showMessage(QStringLiteral("The file could not be read.\n\n%1").arg(file.errorString()));
        return;
    }
    // The whole file is read now and stored in the source along with its table and path.
    m_sources.append({m_cboTable->currentData().toString(), path, file.readAll()});
    // Headings are found once, when the file is added, and kept at the same index as the source.
    m_headings.append(Transfer::headingsOf(m_sources.constLast()));
    m_lbFiles->addRow({m_cboTable->currentText(), path});
    showColumns();
    UpdatePreview();
}

void winImport::pshRemoveFile_Action()
{
    const int row = m_lbFiles->selectedRow();
    // A negative row means no file is selected.
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return;
    }
    // Removing the same index from the list, the sources and the headings keeps them aligned.
    // showColumns then rebuilds every choice, so the source index each choice handler captured
    // matches again.
    m_lbFiles->removeRow(row);
    m_sources.removeAt(row);
    m_headings.removeAt(row);
    showColumns();
    UpdatePreview();
}

void winImport::showColumns()
{
    // Rebuilds the whole page each time. setWidget deletes the previous page together with its
    // combo boxes, so the old choices and their connections are gone.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgColumns"));
    auto* grid = new QGridLayout(page);
    grid->setColumnStretch(1, 1);
    // In the window before the choices are, so that they can take their places in its tab order.
    m_scrColumns->setWidget(page);
    m_columnChoices.clear();
    // The tab chain starts at the skip box, runs through each new choice in order, and ends at the
    // preview.
    QWidget* previous = m_chkSkipRejected;
    int row = 0;
    for (qsizetype s = 0; s < m_sources.size(); ++s) {
        const Transfer::Source& source = m_sources.at(s);
        const Transfer::Headings& found = m_headings.at(s);
        const QString file = QFileInfo(source.fileName).fileName();
        auto* title = new QLabel(QStringLiteral("%1 into %2:").arg(file, source.table));
        title->setTextFormat(Qt::PlainText);
        grid->addWidget(title, row++, 0, 1, 2);
        QList<QComboBox*> choices;
        // A file that cannot be read has no headings to choose for; the preview says why.
        const QStringList fillable = Transfer::fillableColumns(source.table);
        // Once the user has chosen columns for a source, those choices win over the columns
        // Transfer matched when the headings were read.
        const QStringList chosen = source.columns.value_or(found.columns);
        for (qsizetype h = 0; found.outcome.ok() && h < found.headings.size(); ++h) {
            const QString& heading = found.headings.at(h);
            auto* label = new QLabel(heading);
            label->setTextFormat(Qt::PlainText);
            auto* choice = new QComboBox;
            choice->setObjectName(QStringLiteral("cboColumn%1_%2").arg(s).arg(h));
            choice->addItem(QStringLiteral("Ignore"), QString());
            for (const QString& column : fillable)
                choice->addItem(column, column);
            // indexOf gives -1 for a column that is not fillable or for an empty choice, and
            // adding 1 lands on "Ignore" at index 0. A choice equal to fillable[2] selects index
            // 3.
            choice->setCurrentIndex(static_cast<int>(fillable.indexOf(chosen.value(h))) + 1);
            namePopup(choice, QStringLiteral("Column for \"%1\" of %2").arg(heading, file));
            grid->addWidget(label, row, 0);
            grid->addWidget(choice, row++, 1);
            // The captured index s stays valid because every add or remove of a file rebuilds
            // these choices.
            connect(choice, &QComboBox::currentIndexChanged, this, [this, s] { columnChosen(s); });
            QWidget::setTabOrder(previous, choice);
            previous = choice;
            choices.append(choice);
        }
        m_columnChoices.append(choices);
    }
    // A stretching empty row after the last choice keeps the rows packed at the top.
    grid->setRowStretch(row, 1);
    QWidget::setTabOrder(previous, m_txtPreview);
}

void winImport::columnChosen(qsizetype source)
{
    // Reads every choice of that file in order, with "Ignore" giving an empty string, so columns
    // holds one entry per heading. Storing it in the source makes later rebuilds and previews use
    // it.
    QStringList chosen;
    for (const QComboBox* choice : m_columnChoices.at(source))
        chosen.append(choice->currentData().toString());
    m_sources[source].columns = chosen;
    UpdatePreview();
}

void winImport::UpdatePreview()
{
    // Import, Save Rejected and the rejected state are reset first, so an empty or failed preview
    // leaves both buttons off.
    m_pshImport->setEnabled(false);
    m_pshSaveRejected->setEnabled(false);
    m_rejectedSources.clear();
    m_rejectedPlan = {};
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
    const bool skip = m_chkSkipRejected->isChecked();
    // Import needs a sound plan and either no rejected rows, or the skip box ticked and at least
    // one accepted row. With 10 accepted and 2 rejected it is enabled only when skip is ticked.
    // With 0 accepted it never is.
    m_pshImport->setEnabled(m_plan.outcome.ok() && (m_plan.rejected() == 0 || (skip && m_plan.accepted() > 0)));
    if (m_plan.outcome.ok() && m_plan.rejected() > 0) {
        // The sources are copied with the plan because each table plan refers to its source by
        // index through table.source.
        m_rejectedSources = m_sources;
        m_rejectedPlan = m_plan;
        m_pshSaveRejected->setEnabled(true);
    }
}

QString winImport::previewText() const
{
    // A failed preview shows only its message.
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
    // The closing line follows the same cases as the Import button's rule in UpdatePreview.
    if (m_plan.rejected() == 0)
        lines.append(QStringLiteral("Nothing has been written yet: press Import to import these rows."));
    else if (!m_chkSkipRejected->isChecked())
        lines.append(QStringLiteral("Nothing can be imported while rows are rejected: correct the files and add "
                                    "them again."));
    else if (m_plan.accepted() == 0)
        lines.append(QStringLiteral("Nothing can be imported: every row is rejected. Correct the files and add "
                                    "them again."));
    else
        lines.append(QStringLiteral("Nothing has been written yet: press Import to import the rows without fault. "
                                    "The rejected rows will be skipped."));
    return lines.join(QLatin1Char('\n'));
}

void winImport::pshImport_Action()
{
    if (m_sources.isEmpty())
        return;
    Dialogs& dialogs = Dialogs::current();
    // The windows read the inventory again afterwards, which would drop what is being typed.
    if (app().refuseWhileEditing(QStringLiteral("importing")))
        return;
    // Passwords imported into a protected inventory are sealed with its key.
    const bool passwords = std::any_of(m_sources.cbegin(), m_sources.cend(),
                                       [](const Transfer::Source& source) { return holdsPasswords(source.table); });
    // Only asked when some file's table has password columns. If the unlock is refused, the import
    // stops before anything is written.
    if (passwords && !app().unlockForSecrets())
        return;
    Transfer::Imported imported;
    {
        std::unique_ptr<ProgressReport> progress = dialogs.showProgress(QStringLiteral("Importing..."));
        imported = Transfer::import(
            app().QuorvaneDB(), m_sources, existing(), app().backupsFolder(),
            [&progress](qint64 done, qint64 total) { return progress->update(done, total); },
            m_chkSkipRejected->isChecked() ? Transfer::Rejects::AreLeftOut : Transfer::Rejects::StopTheImport);
    }
    if (!imported.outcome) {
        dialogs.showMessage(imported.outcome.kind == Outcome::Kind::Cancelled
                                ? QStringLiteral("The import was cancelled. Nothing was imported.")
                                : QStringLiteral("Nothing was imported.\n\n%1").arg(imported.outcome.message));
        // After a failure or a cancel the files are kept, and the preview is rerun so the user can
        // retry.
        UpdatePreview();
        return;
    }
    QStringList done;
    for (const Transfer::TablePlan& table : imported.plan.tables)
        done.append(QStringLiteral("%1: %2").arg(table.table, table.counts()));
    if (const int rejected = imported.plan.rejected(); rejected > 0) {
        done.append(QString());
        done.append(QStringLiteral("Rejected rows, skipped:"));
        // listed counts rejected rows across all tables, and only the first rejectedListed are
        // added. With 23 rejected, 20 lines appear, followed by "and 3 more".
        int listed = 0;
        for (const Transfer::TablePlan& table : imported.plan.tables)
            for (const Transfer::Rejected& row : table.rejected)
                if (listed++ < rejectedListed)
                    done.append(QStringLiteral("%1, line %2: %3").arg(table.fileName).arg(row.line).arg(row.reason));
        if (rejected > rejectedListed)
            done.append(QStringLiteral("and %1 more").arg(rejected - rejectedListed));
        done.append(QStringLiteral("Save Rejected Rows saves them as files of their own, to correct and import "
                                   "again."));
    }
    // The sources are copied before clearing. The rejected state is set only after UpdatePreview,
    // because UpdatePreview, now with no sources, clears that state.
    const QList<Transfer::Source> imports = m_sources;
    m_sources.clear();
    m_headings.clear();
    m_lbFiles->deleteAllRows();
    showColumns();
    UpdatePreview();
    if (imported.plan.rejected() > 0) {
        m_rejectedSources = imports;
        m_rejectedPlan = imported.plan;
        m_pshSaveRejected->setEnabled(true);
    }
    // Other windows read the inventory again so they show the imported rows.
    app().refreshOpenWindows();
    dialogs.showMessage(QStringLiteral("The import is complete.\n\n%1\n\nThe inventory was backed up first as:\n%2")
                            .arg(done.join(QLatin1Char('\n')), imported.backup));
}

void winImport::pshSaveRejected_Action()
{
    Dialogs& dialogs = Dialogs::current();
    // Offers one save dialog per table that has rejected rows. Cancelling one moves on to the
    // next, and a failed write stops the rest.
    for (const Transfer::TablePlan& table : m_rejectedPlan.tables) {
        if (table.rejected.isEmpty())
            continue;
        const Transfer::Source& source = m_rejectedSources.at(table.source);
        const QFileInfo original(source.fileName);
        // The proposed name is the original's base name plus "-rejected.csv" in the same folder,
        // so "staff.old.csv" becomes "staff.old-rejected.csv".
        const QString path =
            dialogs.saveFile(QStringLiteral("Save Rejected Rows"),
                             QStringLiteral("Save the rejected rows of %1 as").arg(original.fileName()),
                             original.completeBaseName() + QStringLiteral("-rejected.csv"), original.absolutePath());
        if (path.isEmpty())
            continue;
        const Outcome written =
            Transfer::writeCsvFile(path, Transfer::rejectedRows(source, table), false, holdsPasswords(table.table));
        if (!written) {
            dialogs.showMessage(QStringLiteral("The file could not be written.\n\n%1").arg(written.message));
            return;
        }
        dialogs.showMessage(
            QStringLiteral("%1 rejected rows were saved to:\n\n%2").arg(table.rejected.size()).arg(path));
    }
}

void winImport::bvlClose_Action()
{
    close();
}

} // namespace ui
