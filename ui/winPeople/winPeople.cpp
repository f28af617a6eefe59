// The People window's wiring and the routines that switch groups of its controls (PeopleLayout.cpp
// makes and lays out the controls); the window's state is nothing but what these routines left enabled.
#include "ui/winPeople/winPeople.h"

#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"
#include "toolkit/TextField.h"
#include "ui/DragKinds.h"
#include "ui/ExportShownRows.h"
#include "ui/RecordFields.h"
#include "ui/SealedPasswords.h"
#include "ui/Session.h"
#include "ui/winMachines/winMachines.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

namespace ui {

namespace {

// Sets every widget in the group the same way; an empty group changes nothing.
void setAllEnabled(const std::vector<QWidget*>& group, bool enabled)
{
    for (QWidget* widget : group)
        widget->setEnabled(enabled);
}

} // namespace

// Must run in this order: buildControls creates every member pointer that layOutControls,
// connectHandlers and the groups below use.
winPeople::winPeople()
{
    setObjectName(QStringLiteral("winPeople"));
    setWindowTitle(QStringLiteral("People"));
    setWindowBoxes(true, true);
    setFixedWindowSize(760, 680);

    buildControls();
    layOutControls();
    connectHandlers();

    // History is not in this group; enableHistoryButton alone sets whether it is enabled.
    m_peopleListGroup = {m_lbxPeopleList, m_pshDelete, m_pshEditRecord, m_pshNewUserRecord};
    // The group box itself is a member, so EmailDetailUIDisabled greys out the whole detail area
    // and not just its fields.
    m_emailDetailGroup = {m_gbxAddEmail,       m_txtEmailAddress,   m_txtEmailLoginID,   m_txtEmailPassword,
                          m_popIncomingServer, m_txtIncomingServer, m_popOutgoingServer, m_txtOutgoingServer,
                          m_bvlCancelEmail,    m_bvlSaveEmail,      m_lblEmailAddress,   m_lblEmailID,
                          m_lblEmailPassword,  m_lblIncomingServer, m_lblOutgoingServer};
    // Besides the Users fields, this holds the Email page's Add, Edit, Save, Cancel and Show
    // Password controls and the whole Notes page. Editing a person therefore opens those too, but
    // not the account details, which wait for Add New Email or Edit Selected Email.
    m_personDetailGroup = {m_edfFirstName,        m_edfLastName,
                           m_edfUserName,         m_edfShortName,
                           m_edfPassword,         m_chkHasAdminPrivs,
                           m_lbxMachinesRelated,  m_pshClear,
                           m_pshCancel,           m_pshSave,
                           m_lblUserID,           m_lblFirstName,
                           m_lblLastName,         m_lblUserName,
                           m_lblShortName,        m_lblPassword,
                           m_chkShowUserPassword, m_bvlEditSelectedEmail,
                           m_bvlAddNewEmail,      m_pshCancelEmailTab,
                           m_pshSaveEmailTab,     m_chkShowPasswordEmail,
                           m_edfPeopleNotes,      m_pshCancelNotesTab,
                           m_pshSaveNotesTab};

    // The starting properties; opening the window then puts it into browsing.
    m_tabPeopleDetail->setEnabled(false);
    // Disabling m_tabPeopleDetail above already disables everything on its pages. Event_Open
    // re-enables the tab widget, and this list keeps these controls off until a routine turns them
    // on.
    const std::initializer_list<QWidget*> startDisabled = {m_lblUserID,
                                                           m_lblFirstName,
                                                           m_edfFirstName,
                                                           m_lblLastName,
                                                           m_edfLastName,
                                                           m_lblUserName,
                                                           m_edfUserName,
                                                           m_lblShortName,
                                                           m_edfShortName,
                                                           m_lblPassword,
                                                           m_edfPassword,
                                                           m_chkHasAdminPrivs,
                                                           m_chkShowUserPassword,
                                                           m_lbxMachinesRelated,
                                                           m_lblID_Email,
                                                           m_bvlAddNewEmail,
                                                           m_bvlEditSelectedEmail,
                                                           m_chkShowPasswordEmail,
                                                           m_pshSaveEmailTab,
                                                           m_pshCancelEmailTab,
                                                           m_pshSaveNotesTab,
                                                           m_pshCancelNotesTab,
                                                           m_bvlQuit};
    for (QWidget* widget : startDisabled)
        widget->setEnabled(false);
    // The group box is left enabled here while its contents are disabled;
    // TabPanelPeopleUIDisabled, called from Event_Open, disables it as well.
    for (QWidget* widget : m_emailDetailGroup) {
        if (widget != m_gbxAddEmail)
            widget->setEnabled(false);
    }
    // Hidden but still used: lbxEmailAddress_Change writes the account key into it, and the Email
    // page's code reads it back through rememberedKey.
    m_lblID_Email->hide();
    // Hidden as well as disabled; its clicked connection is still made in connectHandlers.
    m_bvlQuit->hide();
}

void winPeople::connectHandlers()
{
    // A dragged row carries whatever lbxPeopleList_DragRow returns, which is the key in column 0,
    // or nothing for a row that is out of range.
    m_lbxPeopleList->setDragRowHandler([this](int row) { return lbxPeopleList_DragRow(row); }, DragKinds::person());
    // Attaching comes first in the list's menu: it is what the keyboard's menu is for.
    winMachines::offerDropFromKeyboard(*m_lbxPeopleList, winMachines::LinkList::Users);
    addExportShownRows(*m_lbxPeopleList, QStringLiteral("People"));
    // Qt calls slots in the order they were connected. The person is loaded first, and the History
    // button is updated afterwards by the loop below.
    connect(m_lbxPeopleList, &ListBox::change, this, &winPeople::lbxPeopleList_Change);
    for (auto signal : {&ListBox::change, &ListBox::shownRowsChanged})
        connect(m_lbxPeopleList, signal, this, [this] { enableHistoryButton(*m_pshPersonHistory, *m_lbxPeopleList); });
    connect(m_pshPersonHistory, &QPushButton::clicked, this, &winPeople::pshPersonHistory_Action);
    connect(m_pshNewUserRecord, &QPushButton::clicked, this, &winPeople::pshNewUserRecord_Action);
    connect(m_pshEditRecord, &QPushButton::clicked, this, &winPeople::pshEditRecord_Action);
    connect(m_pshDelete, &QPushButton::clicked, this, &winPeople::pshDelete_Action);
    connect(m_pshSave, &QPushButton::clicked, this, &winPeople::pshSave_Action);
    connect(m_pshSaveEmailTab, &QPushButton::clicked, this, &winPeople::pshSaveEmailTab_Action);
    connect(m_pshSaveNotesTab, &QPushButton::clicked, this, &winPeople::pshSaveNotesTab_Action);
    connect(m_pshCancel, &QPushButton::clicked, this, &winPeople::pshCancel_Action);
    connect(m_pshCancelEmailTab, &QPushButton::clicked, this, &winPeople::pshCancelEmailTab_Action);
    connect(m_pshCancelNotesTab, &QPushButton::clicked, this, &winPeople::pshCancelNotesTab_Action);
    connect(m_pshClear, &QPushButton::clicked, this, &winPeople::pshClear_Action);
    // stateChanged also fires on setChecked(false) from save and cancel. So the handler runs again
    // then and masks the password.
    connect(m_chkShowUserPassword, &QCheckBox::stateChanged, this, &winPeople::chkShowUserPassword_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winPeople::bvlClose_Action);
    connect(m_bvlQuit, &QPushButton::clicked, this, &winPeople::bvlQuit_Action);

    connect(m_lbxEmailAddress, &ListBox::change, this, &winPeople::lbxEmailAddress_Change);
    connect(m_popIncomingServer, &PopupMenu::change, this, &winPeople::popIncomingServer_Change);
    connect(m_popOutgoingServer, &PopupMenu::change, this, &winPeople::popOutgoingServer_Change);
    connect(m_bvlAddNewEmail, &QPushButton::clicked, this, &winPeople::bvlAddNewEmail_Action);
    connect(m_bvlEditSelectedEmail, &QPushButton::clicked, this, &winPeople::bvlEditSelectedEmail_Action);
    connect(m_bvlSaveEmail, &QPushButton::clicked, this, &winPeople::bvlSaveEmail_Action);
    connect(m_bvlCancelEmail, &QPushButton::clicked, this, &winPeople::bvlCancelEmail_Action);
    connect(m_chkShowPasswordEmail, &QCheckBox::stateChanged, this, &winPeople::chkShowPasswordEmail_Action);
    // Each lambda copies both pointers by value, so every pair keeps its own field and button.
    for (auto [password, copy] :
         {std::pair{m_edfPassword, m_pshCopyUserPassword}, std::pair{m_txtEmailPassword, m_pshCopyEmailPassword}}) {
        // Using copy as the context object removes the connection if the button is destroyed.
        // textChanged fires on setText as well as on typing, so loading a record also updates the
        // Copy button.
        connect(password, &QLineEdit::textChanged, copy,
                [password, copy] { copy->setEnabled(holdsPassword(*password)); });
        connect(copy, &QPushButton::clicked, this, [this, password] {
            // If passwordToCopy returns empty text, nothing is copied.
            if (const QString text = passwordToCopy(*this, *password); !text.isEmpty())
                app().copySecret(text);
        });
    }

    // Each field and the notes set their own alignment to left when they lose the focus.
    for (TextField* field :
         {m_edfFirstName, m_edfLastName, m_edfUserName, m_edfShortName, m_edfPassword, m_txtEmailAddress,
          m_txtEmailLoginID, m_txtEmailPassword, m_txtIncomingServer, m_txtOutgoingServer})
        connect(field, &TextField::lostFocus, field, &TextField::setAlignLeft);
    // The notes get the same treatment as the fields above.
    connect(m_edfPeopleNotes, &TextArea::lostFocus, m_edfPeopleNotes, &TextArea::setAlignLeft);

    // The shortcut belongs to this window, so Escape cancels only here.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &winPeople::cancelShownPage);
}

// The headings are set before Event_Open fills the people list.
void winPeople::onOpen()
{
    lbxPeopleList_Open();
    lbxMachinesRelated_Open();
    lbxEmailAddress_Open();
    Event_Open();
}

void winPeople::lbxPeopleList_Open()
{
    // Headings are separated by tabs, one per column. Column 0 is the ID that every handler reads
    // with cell(row, 0).
    m_lbxPeopleList->setHeadings(QStringLiteral("ID\tFirst Name\tLast Name\tUser Name\tShort Name"));
    // The columns Lists::people reads after the shown ones.
    m_lbxPeopleList->setSearchedColumns({QStringLiteral("Notes"), QStringLiteral("Email Address")});
}

void winPeople::lbxMachinesRelated_Open()
{
    m_lbxMachinesRelated->setHeadings(QStringLiteral("Machines Authorized"));
}

void winPeople::lbxEmailAddress_Open()
{
    m_lbxEmailAddress->setHeadings(QStringLiteral("ID\tEmail"));
    // Of the list's width, 20% goes to the ID column and 80% to the address; both can then be
    // resized.
    m_lbxEmailAddress->setColumnWidths(QStringLiteral("20%,80%"));
    m_lbxEmailAddress->setColumnsResizable(true);
}

// Enabling the tab widget and then disabling its groups leaves the window browsing: the people
// list and the account list are usable, the details are not.
void winPeople::Event_Open()
{
    m_tabPeopleDetail->setEnabled(true);
    TabPanelPeopleUIDisabled();
    ClearPeopleTextFields();
    // Places the window with its top-left corner at 130, 80.
    setLeftTop(130, 80);
    UpdatePeopleList();
}

void winPeople::PeopleListUIEnabled()
{
    setAllEnabled(m_peopleListGroup, true);
}

void winPeople::PeopleListUIDisabled()
{
    setAllEnabled(m_peopleListGroup, false);
}

// The account details stay disabled here; only Add New Email and Edit Selected Email enable them.
void winPeople::TabPanelPeopleUIEnabled()
{
    setAllEnabled(m_personDetailGroup, true);
    m_lbxEmailAddress->setEnabled(true);
}

// The account list stays enabled, so the shown person's accounts can be browsed while the details
// are locked.
void winPeople::TabPanelPeopleUIDisabled()
{
    setAllEnabled(m_personDetailGroup, false);
    setAllEnabled(m_emailDetailGroup, false);
    m_lbxEmailAddress->setEnabled(true);
}

void winPeople::EmailDetailUIEnabled()
{
    setAllEnabled(m_emailDetailGroup, true);
}

void winPeople::EmailDetailUIDisabled()
{
    setAllEnabled(m_emailDetailGroup, false);
}

// The box is compared with the loaded value, not with the stored text. If "true " was loaded,
// m_adminPrivsAsLoaded is true, so unchecking the box counts as an edit.
bool winPeople::adminPrivsEdited() const
{
    return m_chkHasAdminPrivs->isChecked() != m_adminPrivsAsLoaded;
}

// Admin state is reset as well, so a new person starts with nothing stored and an unchecked box
// counts as unedited. The account list rows and m_lblID_Email are left as they are.
void winPeople::ClearPeopleTextFields()
{
    m_txtID_People->clear();
    for (TextField* field : {m_edfFirstName, m_edfLastName, m_edfUserName, m_edfShortName, m_edfPassword})
        field->clear();
    m_edfPeopleNotes->clear();
    m_chkHasAdminPrivs->setChecked(false);
    m_adminPrivsAsLoaded = false;
    m_adminPrivsAsStored.clear();
    m_lbxMachinesRelated->deleteAllRows();
    for (TextField* field :
         {m_txtEmailAddress, m_txtEmailLoginID, m_txtEmailPassword, m_txtIncomingServer, m_txtOutgoingServer})
        field->clear();
}

// Rows are removed from the last one down, so each index is still valid when it is used. If the
// list is empty, the loop does not run.
void winPeople::DeleteEmailListboxRows()
{
    for (int row = m_lbxEmailAddress->rowCount() - 1; row >= 0; --row)
        m_lbxEmailAddress->removeRow(row);
}

// Index 1 is Email and 2 is Notes. Any other index, including -1 for no page, falls back to the
// Users page's Cancel.
void winPeople::cancelShownPage()
{
    QPushButton* cancel = m_pshCancel;
    // While an account is added or edited, Escape cancels the account, as Cancel Email does.
    if (m_tabPeopleDetail->currentIndex() == 1)
        cancel = m_bvlCancelEmail->isEnabled() ? m_bvlCancelEmail : m_pshCancelEmailTab;
    else if (m_tabPeopleDetail->currentIndex() == 2)
        cancel = m_pshCancelNotesTab;
    // A disabled button ignores the click, so Escape does nothing while there is nothing to cancel.
    cancel->click();
}

// Closes through the window's normal close path.
void winPeople::bvlClose_Action()
{
    close();
}

// Save is enabled exactly while a person is being edited or entered, Save Email while an e-mail
// account is.
bool winPeople::isEditingRecord() const
{
    // Read from which buttons are enabled, since the window keeps no separate mode.
    return m_pshSave->isEnabled() || m_bvlSaveEmail->isEnabled();
}

// Each name is trimmed, joined with a space, and the result trimmed again. "Ann" and "" give "Ann
// " and then "Ann"; two empty names give "".
QString winPeople::editedRecordName() const
{
    return QStringList{m_edfFirstName->text().trimmed(), m_edfLastName->text().trimmed()}
        .join(QLatin1Char(' '))
        .trimmed();
}

// The save actions return nothing, so success is read from the buttons afterwards.
bool winPeople::saveEditedRecord()
{
    // An account being typed is saved first, then the person; a save that fails keeps the window
    // editing, with everything typed.
    if (m_bvlSaveEmail->isEnabled()) {
        // On success EmailDetailUIDisabled turns Save Email off; after a failure it stays enabled,
        // which the next line detects.
        bvlSaveEmail_Action();
        // A failed account save stops here, so the person is never saved after it.
        if (m_bvlSaveEmail->isEnabled())
            return false;
    }
    if (m_pshSave->isEnabled())
        pshSave_Action();
    // True only when both saves left nothing being edited.
    return !isEditingRecord();
}

// Leaves the event loop directly instead of calling close() on this window.
void winPeople::bvlQuit_Action()
{
    // QCoreApplication::quit ends the application's event loop.
    QCoreApplication::quit();
}

} // namespace ui
