/*
 * Builds the Export window and runs one export. pshExport_Action reads the chosen table's internal
 * name from the combo box's item data and, when passwords are wanted, asks for confirmation and an
 * unlock first. It then asks for a file, has Transfer::exportTable build the CSV text from the
 * open inventory and has Transfer::writeCsvFile write it. Each failure, or else the row count, is
 * reported in a message. The window is reached only through winExport(), because the constructor
 * is private and accessWindow is its friend.
 */
#include "ui/winExport/winExport.h"

#include "inventory/Transfer.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "ui/DataFileDialogs.h"
#include "ui/Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ui::winExport& winExport()
{
    return accessWindow<ui::winExport>();
}

namespace ui {

namespace {

// What the table list shows for each table.
const std::pair<const char*, const char*> tableCaptions[] = {
    {"machines", "Machines"},
    {"people", "People"},
    {"software", "Software"},
    {"email", "E-mail Accounts"},
    {"locations", "Locations"},
    {"functions", "Functions"},
    {"machine-users", "Machine Users"},
    {"installations", "Installations"},
    {"history", "History"},
};

} // namespace

winExport::winExport()
{
    setObjectName(QStringLiteral("winExport"));
    setWindowTitle(QStringLiteral("Export"));
    setWindowBoxes(true, true);

    m_cboTable = makeControl<QComboBox>("cboTable");
    // The caption is what the user sees; the internal name (such as "machines") is kept as item
    // data and is what gets exported and passed to the save dialog.
    for (const auto& [name, caption] : tableCaptions)
        m_cboTable->addItem(QLatin1String(caption), QLatin1String(name));
    auto* tableLabel = makeControl<QLabel>("lblTable", QStringLiteral("Table:"));
    labelFor(tableLabel, m_cboTable);
    m_chkWithPasswords = makeControl<QCheckBox>("chkWithPasswords", QStringLiteral("Include &passwords"));
    m_pshExport = makeControl<QPushButton>("pshExport", QStringLiteral("&Export..."));
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("&Close"));

    auto* form = new QFormLayout;
    form->addRow(tableLabel, m_cboTable);
    // An empty label puts the check box in the field column, under the combo box.
    form->addRow(QString(), m_chkWithPasswords);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pshExport);
    buttons->addWidget(m_bvlClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setTabOrderChain({m_cboTable, m_chkWithPasswords, m_pshExport, m_bvlClose});
    // As the default button, Export runs when the user presses Enter.
    m_pshExport->setDefault(true);

    connect(m_pshExport, &QPushButton::clicked, this, &winExport::pshExport_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winExport::bvlClose_Action);
}

void winExport::pshExport_Action()
{
    Dialogs& dialogs = Dialogs::current();
    const QString table = m_cboTable->currentData().toString();
    const bool withPasswords = m_chkWithPasswords->isChecked();
    if (withPasswords) {
        MessageDialogQuestion question;
        question.message = QStringLiteral("The file will hold the passwords in the clear.");
        question.explanation = QStringLiteral(
            "Anyone who can read the file can read every password in it. Keep it as safe as the inventory itself.");
        question.actionCaption = QStringLiteral("Export");
        question.cancelCaption = QStringLiteral("Cancel");
        // Only the action caption counts as consent; Cancel or any other answer ends the export
        // before anything is read or written.
        if (dialogs.askMessageDialog(question) != question.actionCaption)
            return;
        // The passwords of a protected inventory are written as their original text.
        if (!app().unlockForSecrets())
            return;
    }
    // The table's internal name and "csv" go to the save dialog; an empty path ends the export
    // with nothing written.
    const QString path =
        chooseFileToSave(QStringLiteral("Export"), QStringLiteral("Export the table as"), table, QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // The table is read in full before the file is touched, so a failed export leaves no partial
    // file behind.
    const Transfer::Exported exported = Transfer::exportTable(app().QuorvaneDB(), table, withPasswords);
    if (!exported.outcome) {
        dialogs.showMessage(QStringLiteral("The table could not be exported.\n\n%1").arg(exported.outcome.message));
        return;
    }
    const Outcome written = Transfer::writeCsvFile(path, exported.csv, true, withPasswords);
    if (!written) {
        dialogs.showMessage(QStringLiteral("The file could not be written.\n\n%1").arg(written.message));
        return;
    }
    // For instance "42 rows were exported to:" followed by a blank line and the path.
    dialogs.showMessage(QStringLiteral("%1 rows were exported to:\n\n%2").arg(exported.rows).arg(path));
}

void winExport::bvlClose_Action()
{
    close();
}

} // namespace ui
