// The People window's controls and their layout.
#include "ui/winPeople/winPeople.h"

#include "toolkit/Accessibility.h"
#include "toolkit/Controls.h"
#include "toolkit/ListBox.h"
#include "toolkit/ListFilter.h"
#include "toolkit/PopupMenu.h"
#include "toolkit/TextField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// Created through makeControl under `name`, then aligned right and centred vertically so the
// caption in grid column 0 lines up with the middle of its field in column 1.
QLabel* makeFieldLabel(const char* name, const QString& caption)
{
    auto* label = makeControl<QLabel>(name, caption);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A row of a form: the label right-aligned against its field.
void addFormRow(QGridLayout* grid, int row, QLabel* label, QWidget* field)
{
    // Column 0 always holds the caption and column 1 the field; the Users form also puts its Copy
    // button in column 2 and its check boxes alone in column 1.
    labelFor(label, field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
}

// The stretch is added before the buttons, so they are pushed to the right edge in the order
// given; for {Clear, Cancel, Save}, Save ends up rightmost. The layout has no parent until a
// caller adds it with addLayout.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

} // namespace

// Only creates the controls and sets their starting properties. The constructor calls
// layOutControls right after this to place them, and then connectHandlers, which uses these
// members.
void winPeople::buildControls()
{
    m_lbxPeopleList = makeControl<ListBox>("lbxPeopleList");
    m_lbxPeopleList->setAccessibleName(QStringLiteral("People"));
    m_pshNewUserRecord = makeControl<QPushButton>("pshNewUserRecord", QStringLiteral("&New User"));
    m_pshEditRecord = makeControl<QPushButton>("pshEditRecord", QStringLiteral("&Edit User"));
    m_pshDelete = makeControl<QPushButton>("pshDelete", QStringLiteral("&Delete User"));
    m_pshPersonHistory = makeControl<QPushButton>("pshPersonHistory", QStringLiteral("&History"));
    // Starts disabled. The handlers connected to the list's change and shownRowsChanged signals
    // enable it later through enableHistoryButton.
    m_pshPersonHistory->setEnabled(false);
    m_tabPeopleDetail = makeControl<QTabWidget>("tabPeopleDetail");

    m_lblUserID = makeFieldLabel("lblUserID", QStringLiteral("User ID:"));
    // The person's key is shown in a label rather than a TextField, so it cannot be typed. It can
    // still be selected with the mouse and copied.
    m_txtID_People = makeControl<QLabel>("txtID_People");
    m_txtID_People->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Accessibility::showsValue(m_txtID_People);
    m_lblFirstName = makeFieldLabel("lblFirstName", QStringLiteral("First Name:"));
    m_edfFirstName = makeControl<TextField>("edfFirstName");
    m_lblLastName = makeFieldLabel("lblLastName", QStringLiteral("Last Name:"));
    m_edfLastName = makeControl<TextField>("edfLastName");
    m_lblUserName = makeFieldLabel("lblUserName", QStringLiteral("UserName:"));
    m_edfUserName = makeControl<TextField>("edfUserName");
    m_lblShortName = makeFieldLabel("lblShortName", QStringLiteral("Short Name:"));
    m_edfShortName = makeControl<TextField>("edfShortName");
    m_lblPassword = makeFieldLabel("lblPassword", QStringLiteral("Password:"));
    m_edfPassword = makeControl<TextField>("edfPassword");
    // Masked from the start; chkShowUserPassword_Action unmasks it only while its box is checked.
    m_edfPassword->setPasswordMasked(true);
    m_chkHasAdminPrivs = makeControl<QCheckBox>("chkHasAdminPrivs", QStringLiteral("Has &Admin Privs"));
    m_chkShowUserPassword = makeControl<QCheckBox>("chkShowUserPassword", QStringLiteral("Show User &Password"));
    m_pshCopyUserPassword = makeControl<QPushButton>("pshCopyUserPassword", QStringLiteral("Cop&y"));
    m_pshCopyUserPassword->setAccessibleName(QStringLiteral("Copy User Password"));
    m_lbxMachinesRelated = makeControl<ListBox>("lbxMachinesRelated");
    m_lbxMachinesRelated->setAccessibleName(QStringLiteral("Machines Authorized"));
    m_pshClear = makeControl<QPushButton>("pshClear", QStringLiteral("Clear &Fields"));
    m_pshCancel = makeControl<QPushButton>("pshCancel", QStringLiteral("&Cancel"));
    m_pshSave = makeControl<QPushButton>("pshSave", QStringLiteral("&Save"));

    // The Email page is built next. Each server popup gets its own text field, and the popup's
    // change handler copies the chosen text into that field.
    m_lbxEmailAddress = makeControl<ListBox>("lbxEmailAddress");
    m_lbxEmailAddress->setAccessibleName(QStringLiteral("Email accounts"));
    m_gbxAddEmail = makeControl<QGroupBox>("gbxAddEmail", QStringLiteral("Add New Email Address"));
    m_lblEmailAddress = makeFieldLabel("lblEmailAddress", QStringLiteral("Email Address:"));
    m_txtEmailAddress = makeControl<TextField>("txtEmailAddress");
    m_lblEmailID = makeFieldLabel("lblEmailID", QStringLiteral("Email Login ID:"));
    m_txtEmailLoginID = makeControl<TextField>("txtEmailLoginID");
    m_lblEmailPassword = makeFieldLabel("lblEmailPassword", QStringLiteral("Email Password:"));
    m_txtEmailPassword = makeControl<TextField>("txtEmailPassword");
    m_txtEmailPassword->setPasswordMasked(true);
    m_lblIncomingServer = makeFieldLabel("lblIncomingServer", QStringLiteral("Incoming Server:"));
    m_popIncomingServer = makeControl<PopupMenu>("popIncomingServer");
    namePopup(m_popIncomingServer, QStringLiteral("Incoming Server choices"));
    m_txtIncomingServer = makeControl<TextField>("txtIncomingServer");
    m_lblOutgoingServer = makeFieldLabel("lblOutgoingServer", QStringLiteral("Outgoing Server:"));
    m_popOutgoingServer = makeControl<PopupMenu>("popOutgoingServer");
    namePopup(m_popOutgoingServer, QStringLiteral("Outgoing Server choices"));
    m_txtOutgoingServer = makeControl<TextField>("txtOutgoingServer");
    m_bvlCancelEmail = makeControl<QPushButton>("bvlCancelEmail", QStringLiteral("Cancel Emai&l"));
    m_bvlSaveEmail = makeControl<QPushButton>("bvlSaveEmail", QStringLiteral("Sa&ve Email"));
    // Holds the remembered account key. The constructor hides it, and its starting caption has no
    // leading digits, so rememberedKey reads it as 0, which means a new account.
    m_lblID_Email = makeControl<QLabel>("lblID_Email", QStringLiteral("ID_Email"));
    m_bvlAddNewEmail = makeControl<QPushButton>("bvlAddNewEmail", QStringLiteral("&Add New Email"));
    m_bvlEditSelectedEmail = makeControl<QPushButton>("bvlEditSelectedEmail", QStringLiteral("Edi&t Selected Email"));
    m_chkShowPasswordEmail = makeControl<QCheckBox>("chkShowPasswordEmail", QStringLiteral("Show Email &Password"));
    m_pshCopyEmailPassword = makeControl<QPushButton>("pshCopyEmailPassword", QStringLiteral("Cop&y"));
    m_pshCopyEmailPassword->setAccessibleName(QStringLiteral("Copy Email Password"));
    // Enabled whenever their password holds text, browsing or editing.
    for (QPushButton* copy : {m_pshCopyUserPassword, m_pshCopyEmailPassword})
        copy->setEnabled(false);
    // These two buttons and the Notes pair are separate from the Users page's Save and Cancel, but
    // they run the same savePerson and cancelPerson.
    m_pshSaveEmailTab = makeControl<QPushButton>("pshSaveEmailTab", QStringLiteral("&Save"));
    m_pshCancelEmailTab = makeControl<QPushButton>("pshCancelEmailTab", QStringLiteral("&Cancel"));

    // The notes are a TextArea, unlike the single-line TextFields above. The constructor disables
    // them until a person is edited.
    m_edfPeopleNotes = makeControl<TextArea>("edfPeopleNotes", false);
    m_edfPeopleNotes->setAccessibleName(QStringLiteral("Notes"));
    m_pshSaveNotesTab = makeControl<QPushButton>("pshSaveNotesTab", QStringLiteral("&Save"));
    m_pshCancelNotesTab = makeControl<QPushButton>("pshCancelNotesTab", QStringLiteral("&Cancel"));

    // Quit is built here, but the constructor disables and hides it, so only Close is offered.
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("Cl&ose"));
    m_bvlQuit = makeControl<QPushButton>("bvlQuit", QStringLiteral("&Quit"));

    // A check box only reacts to clicks on its box and caption, so it takes no more room than those.
    for (QCheckBox* box : {m_chkHasAdminPrivs, m_chkShowUserPassword, m_chkShowPasswordEmail})
        box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    // The three pages' buttons share captions; their accessible names tell them apart.
    m_pshSaveEmailTab->setAccessibleName(QStringLiteral("Save person from Email page"));
    m_pshCancelEmailTab->setAccessibleName(QStringLiteral("Cancel person from Email page"));
    m_pshSaveNotesTab->setAccessibleName(QStringLiteral("Save person from Notes page"));
    m_pshCancelNotesTab->setAccessibleName(QStringLiteral("Cancel person from Notes page"));
}

// The three pages go into one tab widget below the filtered people list. The last part sets the
// keyboard order across all of them.
void winPeople::layOutControls()
{
    // Users page: the person's fields on the left, the machines they may use on the right.
    auto* usersPage = makeControl<QWidget>("pageUsers");
    // Not given a parent here; usersTop->addLayout takes ownership of it below.
    auto* form = new QGridLayout;
    labelFor(m_lblUserID, m_txtID_People);
    form->addWidget(m_lblUserID, 0, 0);
    form->addWidget(m_txtID_People, 0, 1);
    addFormRow(form, 1, m_lblFirstName, m_edfFirstName);
    addFormRow(form, 2, m_lblLastName, m_edfLastName);
    addFormRow(form, 3, m_lblUserName, m_edfUserName);
    addFormRow(form, 4, m_lblShortName, m_edfShortName);
    addFormRow(form, 5, m_lblPassword, m_edfPassword);
    // The Copy button sits in column 2 of the password row, and the two check boxes are put in
    // column 1 so they line up under the fields.
    form->addWidget(m_pshCopyUserPassword, 5, 2);
    form->addWidget(m_chkHasAdminPrivs, 6, 1);
    form->addWidget(m_chkShowUserPassword, 7, 1);
    // The empty row 8 takes the spare height, which keeps rows 0 to 7 packed at the top.
    form->setRowStretch(8, 1);
    auto* usersTop = new QHBoxLayout;
    // The stretch factors 3 and 2 share the spare width between the form and the machines list in
    // that ratio, so the form gets about three fifths of it.
    usersTop->addLayout(form, 3);
    usersTop->addWidget(m_lbxMachinesRelated, 2);
    auto* users = new QVBoxLayout(usersPage);
    // Only the top part stretches; the button row keeps its natural height at the bottom.
    users->addLayout(usersTop, 1);
    users->addLayout(buttonRow({m_pshClear, m_pshCancel, m_pshSave}));

    // Email page: the accounts on the left, one account's details in the group box on the right,
    // each server popup directly above the field it fills.
    auto* emailPage = makeControl<QWidget>("pageEmail");
    // Constructing the grid with m_gbxAddEmail makes it that group box's layout.
    auto* detail = new QGridLayout(m_gbxAddEmail);
    addFormRow(detail, 0, m_lblEmailAddress, m_txtEmailAddress);
    addFormRow(detail, 1, m_lblEmailID, m_txtEmailLoginID);
    addFormRow(detail, 2, m_lblEmailPassword, m_txtEmailPassword);
    // The server label sits beside the popup in row 3, but labelFor binds it to the text field in
    // row 4, which holds the value that is saved.
    detail->addWidget(m_lblIncomingServer, 3, 0);
    detail->addWidget(m_popIncomingServer, 3, 1);
    detail->addWidget(m_txtIncomingServer, 4, 1);
    labelFor(m_lblIncomingServer, m_txtIncomingServer);
    detail->addWidget(m_lblOutgoingServer, 5, 0);
    detail->addWidget(m_popOutgoingServer, 5, 1);
    detail->addWidget(m_txtOutgoingServer, 6, 1);
    labelFor(m_lblOutgoingServer, m_txtOutgoingServer);
    // Row 7 takes the spare height, so the button row in row 8 stays at the bottom of the group
    // box.
    detail->setRowStretch(7, 1);
    auto* detailButtons = new QHBoxLayout;
    // The key label is hidden by the constructor; a hidden widget takes no room in a layout, so
    // Cancel Email and Save Email keep the row.
    detailButtons->addWidget(m_lblID_Email);
    detailButtons->addStretch();
    detailButtons->addWidget(m_bvlCancelEmail);
    detailButtons->addWidget(m_bvlSaveEmail);
    // Spans both columns of row 8.
    detail->addLayout(detailButtons, 8, 0, 1, 2);
    auto* emailTop = new QHBoxLayout;
    // The account list gets two parts of the spare width and the detail box three.
    emailTop->addWidget(m_lbxEmailAddress, 2);
    emailTop->addWidget(m_gbxAddEmail, 3);
    auto* emailButtons = new QHBoxLayout;
    emailButtons->addWidget(m_bvlAddNewEmail);
    emailButtons->addWidget(m_bvlEditSelectedEmail);
    emailButtons->addWidget(m_chkShowPasswordEmail);
    // Beside the box that shows the password: the account's fields are disabled while browsing, and
    // the password can be copied then too.
    emailButtons->addWidget(m_pshCopyEmailPassword);
    // This stretch keeps the account buttons on the left and the person's Cancel and Save on the
    // right.
    emailButtons->addStretch();
    emailButtons->addWidget(m_pshCancelEmailTab);
    emailButtons->addWidget(m_pshSaveEmailTab);
    auto* email = new QVBoxLayout(emailPage);
    email->addLayout(emailTop, 1);
    email->addLayout(emailButtons);

    auto* notesPage = makeControl<QWidget>("pageNotes");
    auto* notes = new QVBoxLayout(notesPage);
    notes->addWidget(m_edfPeopleNotes, 1);
    // Like the other pages, the buttons on the Notes page sit against the right edge below the
    // notes.
    notes->addLayout(buttonRow({m_pshCancelNotesTab, m_pshSaveNotesTab}));

    // The page order is fixed: 0 Users, 1 Email, 2 Notes. cancelShownPage and
    // focusFirstFieldOfShownPage choose their targets by these indices.
    m_tabPeopleDetail->addTab(usersPage, QStringLiteral("Users"));
    m_tabPeopleDetail->addTab(emailPage, QStringLiteral("Email"));
    m_tabPeopleDetail->addTab(notesPage, QStringLiteral("Notes"));
    // The window always starts on the Users page.
    m_tabPeopleDetail->setCurrentIndex(0);
    Accessibility::nameTabPages(m_tabPeopleDetail);

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_pshNewUserRecord);
    listButtons->addWidget(m_pshEditRecord);
    listButtons->addWidget(m_pshDelete);
    listButtons->addWidget(m_pshPersonHistory);
    listButtons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_bvlQuit);
    bottom->addStretch();
    bottom->addWidget(m_bvlClose);
    auto* layout = new QVBoxLayout(this);
    // The filter field is built over the people list. withList() supplies the layout placed at the
    // top of the window.
    auto* peopleFilter =
        new ListFilter(m_lbxPeopleList, QStringLiteral("edfPeopleFilter"), QStringLiteral("Filter people"));
    peopleFilter->setTotalNames(QStringLiteral("person"), QStringLiteral("people"));
    ListFilter::addFindShortcut(this, {peopleFilter});
    // The list and the tab widget both have stretch 1, so they share the spare height equally; the
    // button rows keep their natural height.
    layout->addLayout(peopleFilter->withList(), 1);
    layout->addLayout(listButtons);
    layout->addWidget(m_tabPeopleDetail, 1);
    layout->addLayout(bottom);

    // The filter field comes just before the list it filters in the keyboard order.
    setTabOrder(peopleFilter->field(), m_lbxPeopleList);
    setTabOrderChain({m_lbxPeopleList,        m_pshNewUserRecord,  m_pshEditRecord,     m_pshDelete,
                      m_tabPeopleDetail,      m_edfFirstName,      m_edfLastName,       m_edfUserName,
                      m_edfShortName,         m_edfPassword,       m_chkHasAdminPrivs,  m_chkShowUserPassword,
                      m_lbxMachinesRelated,   m_pshClear,          m_pshCancel,         m_pshSave,
                      m_lbxEmailAddress,      m_txtEmailAddress,   m_txtEmailLoginID,   m_txtEmailPassword,
                      m_popIncomingServer,    m_txtIncomingServer, m_popOutgoingServer, m_txtOutgoingServer,
                      m_bvlCancelEmail,       m_bvlSaveEmail,      m_bvlAddNewEmail,    m_bvlEditSelectedEmail,
                      m_chkShowPasswordEmail, m_pshCancelEmailTab, m_pshSaveEmailTab,   m_edfPeopleNotes,
                      m_pshCancelNotesTab,    m_pshSaveNotesTab,   m_bvlClose});
    // History sits beside the list's other buttons.
    setTabOrder(m_pshDelete, m_pshPersonHistory);
    // Each Copy button follows its password.
    setTabOrder(m_edfPassword, m_pshCopyUserPassword);
    // A setTabOrder call moves the second widget to follow the first. Calling it after the chain
    // inserts History and both Copy buttons without rebuilding the chain.
    setTabOrder(m_txtEmailPassword, m_pshCopyEmailPassword);
}

} // namespace ui
