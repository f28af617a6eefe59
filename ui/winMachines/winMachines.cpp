/*
 * Builds the Machines window, switches its groups of controls between browsing, editing and
 * new-machine entry, and ties every control to its handler. The constructor builds the layout,
 * disables the record's fields and then connects the signals. onOpen sets up the three lists and
 * then fills the machine list. The state routines only enable, disable, show or hide widgets and
 * their groups. Save being enabled is what marks a record as being edited, and isEditingRecord and
 * saveEditedRecord both read it.
 */
#include "ui/winMachines/winMachines.h"

#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"
#include "toolkit/TextField.h"
#include "ui/DragKinds.h"
#include "ui/RecordFields.h"
#include "ui/SealedPasswords.h"
#include "ui/winReports/winReports.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

namespace ui {

namespace {

// Applies one enabled state to each widget of the list in turn; an empty list changes nothing.
void setGroupEnabled(const QList<QWidget*>& group, bool enabled)
{
    for (QWidget* widget : group)
        widget->setEnabled(enabled);
}

} // namespace

winMachines::winMachines()
{
    setObjectName(QStringLiteral("winMachines"));
    setWindowTitle(QStringLiteral("Machines"));
    setWindowBoxes(true, true);
    setFixedWindowSize(760, 700);

    // The lines below dereference the control pointers and walk the group lists, so the layout has
    // to exist before them.
    buildLayout();

    // Every field of the record starts disabled; the Admin Logins labels start enabled.
    setGroupEnabled(m_recordGroup, false);
    setGroupEnabled(m_linkGroup, false);
    m_chkShowPasswords->setEnabled(false);
    m_txtLocationSelection->setEnabled(false);
    m_txtFunctionSelection->setEnabled(false);

    // Connected last, after the controls exist and hold their starting states.
    connectHandlers();
}

void winMachines::onOpen()
{
    // The lists get their headings before Event_Open fills the machine list through
    // UpdateMachineList.
    lbMachineList_Open();
    lbMachineUsers_Open();
    lbSoftware_Open();
    Event_Open();
}

void winMachines::lbMachineList_Open()
{
    // Seven tab-separated columns; column 0 holds the machine key that PrintMachineSheet_Action
    // reads with cell(row, 0).
    m_lbMachineList->setHeadings(QStringLiteral("ID\tMachine Name\tModel\tOS/Version\tRAM\tHD\tProcessor"));
    // The columns Lists::machines reads after the shown ones, named as the record's fields are.
    m_lbMachineList->setSearchedColumns(
        {QStringLiteral("Serial Number"), QStringLiteral("IP Address"), QStringLiteral("Subnet Mask"),
         QStringLiteral("MAC Address"), QStringLiteral("Location"), QStringLiteral("Function"),
         QStringLiteral("Admin Long Name"), QStringLiteral("Admin Short Name"),
         QStringLiteral("Backup Admin Long Name"), QStringLiteral("Backup Admin Short Name"),
         QStringLiteral("Other Admin Long Name"), QStringLiteral("Other Admin Short Name"), QStringLiteral("Notes")});
}

void winMachines::lbMachineUsers_Open()
{
    m_lbMachineUsers->setHeadings(QStringLiteral("ID\tLast Name\tFirst Name\tUser Name\tShort Name"));
    // One width for each of the five headings, 100% in all.
    m_lbMachineUsers->setColumnWidths(QStringLiteral("5%,30%,30%,20%,15%"));
    // Takes only person rows; connectHandlers routes a drop of another kind to
    // lbMachineUsers_DropOfWrongKind.
    m_lbMachineUsers->setAcceptsDroppedText(true, DragKinds::person());
}

void winMachines::lbSoftware_Open()
{
    m_lbSoftware->setHeadings(QStringLiteral("ID\tSoftware Name"));
    m_lbSoftware->setColumnWidths(QStringLiteral("20%,80%"));
    // Takes only product rows; other kinds go to lbSoftware_DropOfWrongKind.
    m_lbSoftware->setAcceptsDroppedText(true, DragKinds::product());
}

void winMachines::Event_Open()
{
    // Enables the tab widget and Cancel, while the fields inside stay as the constructor left
    // them.
    m_tabMachineDetail->setEnabled(true);
    m_pshCancel->setEnabled(true);
    setLeftTop(160, 100);
    UpdateMachineList();
}

void winMachines::DisableMachineTableUI()
{
    setGroupEnabled(m_machineListGroup, false);
}

void winMachines::EnableMachineTableUI()
{
    setGroupEnabled(m_machineListGroup, true);
}

// The editing state: record fields, link lists, Show Passwords, Cancel and Save are all enabled,
// so isEditingRecord turns true, and the Admin Logins labels are dimmed.
void winMachines::TabPanelMachinesFieldsEnabled()
{
    setGroupEnabled(m_recordGroup, true);
    setGroupEnabled(m_linkGroup, true);
    m_chkShowPasswords->setEnabled(true);
    m_pshCancel->setEnabled(true);
    m_pshSave->setEnabled(true);
    setGroupEnabled(m_adminLabels, false);
}

// The new-machine state enables the record fields but leaves the link group and Show Passwords as
// they were, and shows the warning labels.
void winMachines::NewMachineTabPanelUIEnabled()
{
    setGroupEnabled(m_recordGroup, true);
    m_pshCancel->setEnabled(true);
    m_pshSave->setEnabled(true);
    for (QWidget* label : m_warningLabels)
        label->show();
    setGroupEnabled(m_adminLabels, false);
}

// The browsing state: Save is disabled, so isEditingRecord returns false, and the warning labels
// are hidden again.
void winMachines::TabPanelMachinesFieldsDisabled()
{
    setGroupEnabled(m_recordGroup, false);
    setGroupEnabled(m_linkGroup, false);
    m_chkShowPasswords->setEnabled(false);
    setGroupEnabled(m_adminLabels, false);
    m_pshCancel->setEnabled(false);
    m_pshSave->setEnabled(false);
    for (QWidget* label : m_warningLabels)
        label->hide();
}

void winMachines::ClearRecordTextFields()
{
    // Empty means no machine counts as shown whole, so Edit and the save's change check no longer
    // refer to it.
    m_shownWhole.clear();
    for (TextField* field : {m_edfMachineName, m_edfModel, m_edfProcessor, m_edfRAM, m_edfRAMmodules, m_edfHD,
                             m_edfSerialNum, m_edfOSVersion})
        field->clear();
    m_txtID_Machine->clear();
    // The lookup popups lose their rows and placeholders, while the carried values in
    // m_edfLocation and m_edfFunction are cleared separately below.
    m_popLocation->deleteAllRows();
    m_popLocation->setPlaceholderText({});
    m_popFunction->deleteAllRows();
    m_popFunction->setPlaceholderText({});
    m_edfLocation->clear();
    m_edfFunction->clear();
    for (TextField* field : {m_edfIPAddress, m_edfSubnetMask, m_edfMACAddress})
        field->clear();
    m_popNetworkInterface->deleteAllRows();
    for (TextField* field :
         {m_txtAdminLongName, m_txtAdminShortName, m_txtAdminPassword, m_txtBUAdminLongName, m_txtBUAdminShortName,
          m_txtBUAdminPassword, m_txtOtherAdminLongName, m_txtOtherAdminShortName, m_txtOtherAdminPassword})
        field->clear();
    m_txtAdminNotes->clear();
    m_edfMachineNotes->clear();
}

void winMachines::connectHandlers()
{
    connect(m_lbMachineList, &ListBox::change, this, &winMachines::lbMachineList_Change);
    // The history button is rechecked both when the selection moves and when the rows on show
    // change, since either can change whether a machine is picked.
    for (auto signal : {&ListBox::change, &ListBox::shownRowsChanged})
        connect(m_lbMachineList, signal, this, [this] { enableHistoryButton(*m_pshMachineHistory, *m_lbMachineList); });
    connect(m_pshMachineHistory, &QPushButton::clicked, this, &winMachines::pshMachineHistory_Action);
    connect(m_pshNewMachine, &QPushButton::clicked, this, &winMachines::pshNewMachine_Action);
    connect(m_pshEditMachine, &QPushButton::clicked, this, &winMachines::pshEditMachine_Action);
    connect(m_pshDeleteMachine, &QPushButton::clicked, this, &winMachines::pshDeleteMachine_Action);
    connect(m_pshSave, &QPushButton::clicked, this, &winMachines::pshSave_Action);
    connect(m_pshCancel, &QPushButton::clicked, this, &winMachines::pshCancel_Action);
    connect(m_pshClear, &QPushButton::clicked, this, &winMachines::pshClear_Action);
    connect(m_pshFillFromComputer, &QPushButton::clicked, this, &winMachines::pshFillFromComputer_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winMachines::bvlClose_Action);
    connect(m_popLocation, &PopupMenu::mouseEnter, this, &winMachines::popLocation_MouseEnter);
    // The same refill runs on hover, on opening and on focus, so the popup is filled however the
    // user reaches it.
    connect(m_popLocation, &PopupMenu::aboutToShowPopup, this, &winMachines::popLocation_MouseEnter);
    connect(m_popLocation, &PopupMenu::focusIn, this, &winMachines::popLocation_MouseEnter);
    connect(m_popLocation, &PopupMenu::change, this, &winMachines::popLocation_Change);
    connect(m_popFunction, &PopupMenu::mouseEnter, this, &winMachines::popFunction_MouseEnter);
    connect(m_popFunction, &PopupMenu::aboutToShowPopup, this, &winMachines::popFunction_MouseEnter);
    connect(m_popFunction, &PopupMenu::focusIn, this, &winMachines::popFunction_MouseEnter);
    connect(m_popFunction, &PopupMenu::change, this, &winMachines::popFunction_Change);
    connect(m_popNetworkInterface, &PopupMenu::mouseEnter, this, &winMachines::popNetworkInterface_MouseEnter);
    connect(m_popNetworkInterface, &PopupMenu::aboutToShowPopup, this, &winMachines::popNetworkInterface_MouseEnter);
    connect(m_popNetworkInterface, &PopupMenu::focusIn, this, &winMachines::popNetworkInterface_MouseEnter);
    connect(m_popNetworkInterface, &PopupMenu::change, this, &winMachines::popNetworkInterface_Change);
    connect(m_chkShowPasswords, &QCheckBox::clicked, this, &winMachines::chkShowPasswords_Action);
    // Each password field is paired with its own Copy button.
    for (auto [password, copy] : {std::pair{m_txtAdminPassword, m_pshCopyAdminPassword},
                                  std::pair{m_txtBUAdminPassword, m_pshCopyBUAdminPassword},
                                  std::pair{m_txtOtherAdminPassword, m_pshCopyOtherAdminPassword}}) {
        // The button follows its field's text on every change, while browsing or editing.
        connect(password, &QLineEdit::textChanged, copy,
                [password, copy] { copy->setEnabled(holdsPassword(*password)); });
        connect(copy, &QPushButton::clicked, this, [this, password] {
            // Only a non-empty result from passwordToCopy reaches app().copySecret.
            if (const QString text = passwordToCopy(*this, *password); !text.isEmpty())
                app().copySecret(text);
        });
    }
    connect(m_lbMachineUsers, &ListBox::dropObject, this, &winMachines::lbMachineUsers_DropObject);
    connect(m_lbMachineUsers, &ListBox::dropOfWrongKind, this, &winMachines::lbMachineUsers_DropOfWrongKind);
    connect(m_bvlReleaseUser, &QPushButton::clicked, this, &winMachines::bvlReleaseUser_Action);
    connect(m_lbSoftware, &ListBox::dropObject, this, &winMachines::lbSoftware_DropObject);
    connect(m_lbSoftware, &ListBox::dropOfWrongKind, this, &winMachines::lbSoftware_DropOfWrongKind);
    connect(m_bvlReleaseSoftware, &QPushButton::clicked, this, &winMachines::bvlReleaseSoftware_Action);

    // Fields that lose the focus set their own alignment to the left, and do nothing else.
    for (TextField* field :
         {m_edfMachineName, m_edfModel, m_edfHD, m_edfRAMmodules, m_edfRAM, m_edfProcessor, m_edfMACAddress,
          m_edfSubnetMask, m_edfIPAddress, m_edfOSVersion, m_edfSerialNum, m_edfLocation, m_edfFunction})
        connect(field, &TextField::lostFocus, field, &TextField::setAlignLeft);
    connect(m_edfMachineNotes, &TextArea::lostFocus, m_edfMachineNotes, &TextArea::setAlignLeft);

    // Escape presses Cancel; a disabled Cancel ignores it, so there is nothing to cancel then.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, m_pshCancel, &QPushButton::click);
}

void winMachines::bvlClose_Action()
{
    close();
}

// Save is enabled exactly while a record is being edited or entered.
bool winMachines::isEditingRecord() const
{
    return m_pshSave->isEnabled();
}

QString winMachines::editedRecordName() const
{
    // Leading and trailing spaces are trimmed.
    return m_edfMachineName->text().trimmed();
}

bool winMachines::saveEditedRecord()
{
    // Returns true only when Save left the editing state, which is when pshSave_Action disabled
    // Save.
    pshSave_Action();
    // A save that fails keeps the window editing, with everything typed.
    return !isEditingRecord();
}

// A row of another kind (a product on the users list, a person on the software list) links nothing:
// its key would name a different record of the other table.
void winMachines::lbMachineUsers_DropOfWrongKind()
{
    // refuseLinkWithoutEditedMachine reports a missing edited machine itself; the wrong-kind
    // message shows only when it did not refuse.
    if (!refuseLinkWithoutEditedMachine(*m_lbMachineUsers))
        Dialogs::current().showMessage(QStringLiteral("The dropped item does not name a person."));
}

// Unlike the users list, this handler disables Cancel before checking anything.
void winMachines::lbSoftware_DropOfWrongKind()
{
    // As every drop on this list: Cancel can no longer promise to undo the edit.
    m_pshCancel->setEnabled(false);
    if (!refuseLinkWithoutEditedMachine(*m_lbSoftware))
        Dialogs::current().showMessage(QStringLiteral("The dropped item does not name a product."));
}

} // namespace ui

namespace ui {

void winMachines::PrintMachineSheet_Action()
{
    // A negative row means nothing is selected, and then no report opens.
    const int row = m_lbMachineList->selectedRow();
    if (row < 0)
        return;
    ui::winReports& reports = ::winReports();
    // The key is taken from column 0, the ID column.
    reports.ShowReport(winReports::MachineSheet, m_lbMachineList->cell(row, 0));
    reports.showInFront();
}

} // namespace ui
