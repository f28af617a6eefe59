// Whole machine records: the list, loading a machine, new, edit, save, cancel, clear and delete.
#include "ui/winMachines/winMachines.h"

#include "inventory/History.h"
#include "inventory/Links.h"
#include "inventory/Lists.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"
#include "toolkit/TextField.h"
#include "ui/RecordFields.h"
#include "ui/SealedPasswords.h"
#include "ui/Session.h"
#include "ui/winHistory/winHistory.h"
#include "ui/winSoftware/winSoftware.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <iterator>

namespace ui {

QString winMachines::selectedMachineKey() const
{
    const int row = m_lbMachineList->selectedRow();
    return row < 0 ? QString() : m_lbMachineList->cell(row, 0);
}

void winMachines::UpdateMachineList()
{
    auto rows = Lists::machines(app().QuorvaneDB());
    if (!rows)
        return;
    app().PopulateListBox(*m_lbMachineList, rows.get());
    rows->close();
}

Session::RecordLoad winMachines::stillThere(const QString& key)
{
    Database& db = app().QuorvaneDB();
    if (!Records::isGone(db, QStringLiteral("Machines"), QStringLiteral("ID_Machine"), key))
        return db.error() ? (app().DisplayDatabaseError(true), Session::RecordLoad::Failed)
                          : Session::RecordLoad::Shown;
    ClearRecordTextFields();
    return Session::RecordLoad::Gone;
}

Session::RecordLoad winMachines::UpdateMachineTextFields(const QString& key)
{
    ClearRecordTextFields();
    const LoadedRecord machine =
        Records::load(app().QuorvaneDB(), QStringLiteral("Machines"), QStringLiteral("ID_Machine"), key);
    if (machine.outcome.kind == Outcome::Kind::Failed) {
        app().DisplayDatabaseError(true);
        return Session::RecordLoad::Failed;
    }
    if (!machine.found())
        return Session::RecordLoad::Gone;
    auto field = [&machine](const char* column) { return machine.field(QLatin1String(column)); };
    m_txtID_Machine->setText(field("ID_Machine"));
    m_edfMachineName->setText(field("MachineName"));
    m_edfModel->setText(field("Model"));
    m_edfProcessor->setText(field("Processor"));
    m_edfRAM->setText(field("RAM"));
    m_edfRAMmodules->setText(field("RAM_Modules"));
    m_edfHD->setText(field("HD"));
    m_edfSerialNum->setText(field("SerialNumber"));
    m_edfOSVersion->setText(field("OSVersion"));
    m_edfLocation->setText(field("Location"));
    // Until the pointer enters them, the two choosers hold just this machine's own value.
    m_popLocation->addRow(field("Location"));
    m_popLocation->setSelectedIndex(0);
    m_popFunction->addRow(field("Function"));
    m_popFunction->setSelectedIndex(0);
    m_edfFunction->setText(field("Function"));
    m_edfIPAddress->setText(field("IPAddress"));
    m_edfSubnetMask->setText(field("SubnetMask"));
    m_edfMACAddress->setText(field("MACAddress"));
    m_txtAdminLongName->setText(field("AdminLongName"));
    m_txtAdminShortName->setText(field("AdminShortName"));
    showStoredPassword(*m_txtAdminPassword, QStringLiteral("Machines"), QStringLiteral("AdminPassword"),
                       field("AdminPassword"));
    m_txtBUAdminLongName->setText(field("BUAdminLongName"));
    m_txtBUAdminShortName->setText(field("BUAdminShortName"));
    showStoredPassword(*m_txtBUAdminPassword, QStringLiteral("Machines"), QStringLiteral("BUAdminPassword"),
                       field("BUAdminPassword"));
    m_txtOtherAdminLongName->setText(field("OtherAdminLongName"));
    m_txtOtherAdminShortName->setText(field("OtherAdminShortName"));
    showStoredPassword(*m_txtOtherAdminPassword, QStringLiteral("Machines"), QStringLiteral("OtherAdminPassword"),
                       field("OtherAdminPassword"));
    m_txtAdminNotes->setText(field("AdminNotes"));
    m_edfMachineNotes->setText(field("Notes"));
    return Session::RecordLoad::Shown;
}

RecordValue winMachines::recordValue() const
{
    // The columns in the order they are written, each with the control it comes from.
    return {QStringLiteral("Machines"),
            QStringLiteral("ID_Machine"),
            m_txtID_Machine->text(),
            {
                fieldColumn("MachineName", m_edfMachineName),
                fieldColumn("Model", m_edfModel),
                fieldColumn("Processor", m_edfProcessor),
                fieldColumn("RAM", m_edfRAM),
                fieldColumn("RAM_Modules", m_edfRAMmodules),
                fieldColumn("HD", m_edfHD),
                fieldColumn("SerialNumber", m_edfSerialNum),
                fieldColumn("OSVersion", m_edfOSVersion),
                // The location and function travel in the hidden fields, which only loading, clearing
                // and a user's pick change, so a chooser refilled without a pick keeps the stored value.
                fieldColumn("Location", m_edfLocation),
                fieldColumn("Function", m_edfFunction),
                fieldColumn("IPAddress", m_edfIPAddress),
                fieldColumn("SubnetMask", m_edfSubnetMask),
                fieldColumn("MACAddress", m_edfMACAddress),
                fieldColumn("AdminLongName", m_txtAdminLongName),
                fieldColumn("AdminShortName", m_txtAdminShortName),
                fieldColumn("AdminPassword", m_txtAdminPassword),
                fieldColumn("BUAdminLongName", m_txtBUAdminLongName),
                fieldColumn("BUAdminShortName", m_txtBUAdminShortName),
                fieldColumn("BUAdminPassword", m_txtBUAdminPassword),
                fieldColumn("OtherAdminLongName", m_txtOtherAdminLongName),
                fieldColumn("OtherAdminShortName", m_txtOtherAdminShortName),
                fieldColumn("OtherAdminPassword", m_txtOtherAdminPassword),
                fieldColumn("AdminNotes", m_txtAdminNotes),
                fieldColumn("Notes", m_edfMachineNotes),
            },
            std::nullopt};
}

void winMachines::machineGone()
{
    Dialogs::current().showMessage(QStringLiteral("This machine is no longer in the database."));
    UpdateMachineList();
}

void winMachines::lbMachineList_Change()
{
    const QString key = selectedMachineKey();
    if (key.isNull())
        return;
    const bool shown = UpdateMachineTextFields(key) == Session::RecordLoad::Shown;
    UpdateSoftwareListbox(key);
    UpdateMachineUsersList(key);
    if (shown)
        m_shownWhole = key;
}

void winMachines::pshNewMachine_Action()
{
    ClearRecordTextFields();
    m_gbxEditArea->setEnabled(true);
    m_tabMachineDetail->setEnabled(true);
    NewMachineTabPanelUIEnabled();
    m_tabMachineDetail->setCurrentIndex(0);
    DisableMachineTableUI();
    m_pshCancel->setEnabled(true);
    m_pshSave->setEnabled(true);
    m_bvlClose->setEnabled(false);
    m_edfMachineName->setFocus();
}

void winMachines::pshEditMachine_Action()
{
    const QString key = selectedMachineKey();
    if (key.isNull()) {
        Dialogs::current().showMessage(QStringLiteral("Please select a machine to edit."));
        return;
    }
    // The machine the selection showed whole is edited as shown: the save finds any change made since.
    // Only a machine that is there is edited (one short question when it was shown): empty fields
    // without its key would be saved as a new machine.
    const bool asShown = m_shownWhole == key && m_txtID_Machine->text() == key;
    switch (asShown ? stillThere(key) : UpdateMachineTextFields(key)) {
    case Session::RecordLoad::Shown:
        break;
    case Session::RecordLoad::Gone:
        m_lbMachineUsers->deleteAllRows();
        m_lbSoftware->deleteAllRows();
        machineGone();
        return;
    case Session::RecordLoad::Failed:
        return;
    }
    m_gbxEditArea->setEnabled(true);
    m_tabMachineDetail->setEnabled(true);
    TabPanelMachinesFieldsEnabled();
    DisableMachineTableUI();
    m_bvlClose->setEnabled(false);
    if (!asShown) {
        UpdateMachineUsersList(key);
        UpdateSoftwareListbox(key);
    }
    focusFirstFieldOfShownPage();
}

void winMachines::focusFirstFieldOfShownPage()
{
    QWidget* const first[] = {m_edfMachineName, m_txtAdminLongName, m_lbMachineUsers, m_lbSoftware, m_edfMachineNotes};
    const int page = m_tabMachineDetail->currentIndex();
    if (page >= 0 && page < static_cast<int>(std::size(first)))
        first[page]->setFocus();
}

void winMachines::pshSave_Action()
{
    // A save that failed keeps the window as it is, with everything typed, so nothing is lost. Cancel
    // comes back even after a drop took it away: a save that cannot go through must not leave the
    // user with no way out of the machine.
    if (!app().SaveMachineRecord()) {
        // The user chose to load the stored machine instead: the window browses it.
        if (!isEditingRecord())
            return;
        m_pshCancel->setEnabled(true);
        // The list no longer offers a machine deleted meanwhile.
        const QString key = m_txtID_Machine->text();
        if (!key.isEmpty() &&
            Records::isGone(app().QuorvaneDB(), QStringLiteral("Machines"), QStringLiteral("ID_Machine"), key))
            UpdateMachineList();
        return;
    }
    UpdateMachineList();
    ClearRecordTextFields();
    TabPanelMachinesFieldsDisabled();
    EnableMachineTableUI();
    m_bvlClose->setEnabled(true);
    m_lbMachineList->setFocus();
}

void winMachines::showStoredRecord()
{
    const QString key = m_txtID_Machine->text();
    pshCancel_Action();
    selectKeyQuietly(*m_lbMachineList, key);
    lbMachineList_Change();
}

void winMachines::openRecord(const QString& key)
{
    if (!settleEditsBeforeClosing())
        return;
    keepAskingBeforeClosing();
    pshCancel_Action();
    revealKeyQuietly(*m_lbMachineList, key);
    lbMachineList_Change();
}

void winMachines::pshMachineHistory_Action()
{
    const QString key = selectedMachineKey();
    if (key.isNull())
        return;
    const QString table = QStringLiteral("Machines");
    ui::winHistory& history = ::winHistory();
    history.showRecord(table, key, History::recordName(app().QuorvaneDB(), table, key));
    history.showInFront();
}

void winMachines::pshCancel_Action()
{
    ClearRecordTextFields();
    TabPanelMachinesFieldsDisabled();
    m_lbMachineUsers->deleteAllRows();
    m_lbSoftware->deleteAllRows();
    EnableMachineTableUI();
    m_bvlClose->setEnabled(true);
    UpdateMachineList();
    m_lbMachineList->setFocus();
}

void winMachines::pshClear_Action()
{
    ClearRecordTextFields();
}

void winMachines::pshDeleteMachine_Action()
{
    const int row = m_lbMachineList->selectedRow();
    const QString key = selectedMachineKey();
    if (key.isNull()) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return;
    }
    if (!app().ConfirmDelete(QStringLiteral("machine")))
        return;

    // The machine, its links to people and its installations go together or not at all, and each
    // installation removed gives its product back one seat.
    if (!Links::deleteMachine(app().QuorvaneDB(), key)) {
        app().DisplayDatabaseError(true);
        return;
    }
    // Only this row left the table: take it out of the list rather than read every machine again,
    // which on a large inventory would cost far more than the delete itself.
    m_lbMachineList->removeRow(row);
    if (winSoftware* software = liveWindow<winSoftware>())
        software->UpdateAfterSeatChange();
}

} // namespace ui
