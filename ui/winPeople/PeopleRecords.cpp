// Whole person records: the people list and what hangs off the person on screen, loading a person,
// dragging one out to a machine, and creating, editing, saving, cancelling and deleting people.
#include "ui/winPeople/winPeople.h"

#include "inventory/History.h"
#include "inventory/Links.h"
#include "inventory/Lists.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/RecordFields.h"
#include "ui/SealedPasswords.h"
#include "ui/Session.h"
#include "ui/winHistory/winHistory.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <iterator>

namespace ui {

namespace {

// Fills `list` from a select; a select that fails leaves the list as it was.
void refillList(ListBox& list, std::unique_ptr<ResultSet> rows)
{
    if (!rows)
        return;
    app().PopulateListBox(list, rows.get());
    rows->close();
}

} // namespace

void winPeople::UpdatePeopleList()
{
    refillList(*m_lbxPeopleList, Lists::people(app().QuorvaneDB()));
}

void winPeople::RelatedMachinesList()
{
    refillList(*m_lbxMachinesRelated, Lists::machinesOfPerson(app().QuorvaneDB(), m_txtID_People->text()));
}

void winPeople::UpdateEmailList()
{
    // With no saved person on screen there is no list to show; the accounts shown stay.
    if (m_txtID_People->text().isEmpty())
        return;
    refillList(*m_lbxEmailAddress, Lists::emailAccounts(app().QuorvaneDB(), m_txtID_People->text()));
}

Session::RecordLoad winPeople::loadPerson(const QString& key)
{
    const LoadedRecord person =
        Records::load(app().QuorvaneDB(), QStringLiteral("People"), QStringLiteral("ID_People"), key);
    if (person.outcome.kind == Outcome::Kind::Failed) {
        app().DisplayDatabaseError(true);
        return Session::RecordLoad::Failed;
    }
    if (!person.found())
        return Session::RecordLoad::Gone;
    m_txtID_People->setText(person.field(QStringLiteral("ID_People")));
    m_edfFirstName->setText(person.field(QStringLiteral("FirstName")));
    m_edfLastName->setText(person.field(QStringLiteral("LastName")));
    m_edfUserName->setText(person.field(QStringLiteral("UserName")));
    m_edfShortName->setText(person.field(QStringLiteral("ShortName")));
    showStoredPassword(*m_edfPassword, QStringLiteral("People"), QStringLiteral("Password"),
                       person.field(QStringLiteral("Password")));
    m_edfPeopleNotes->setText(person.field(QStringLiteral("Notes")));
    m_adminPrivsAsStored = person.field(QStringLiteral("AdminPrivs"));
    m_adminPrivsAsLoaded = m_adminPrivsAsStored.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    m_chkHasAdminPrivs->setChecked(m_adminPrivsAsLoaded);
    return Session::RecordLoad::Shown;
}

RecordValue winPeople::recordValue() const
{
    // The columns in the order they are written; AdminPrivs is stored as text.
    return {QStringLiteral("People"),
            QStringLiteral("ID_People"),
            m_txtID_People->text(),
            {
                fieldColumn("FirstName", m_edfFirstName),
                fieldColumn("LastName", m_edfLastName),
                fieldColumn("UserName", m_edfUserName),
                fieldColumn("ShortName", m_edfShortName),
                fieldColumn("Password", m_edfPassword),
                {QStringLiteral("AdminPrivs"),
                 m_chkHasAdminPrivs->isChecked() ? QStringLiteral("True") : QStringLiteral("False"), adminPrivsEdited(),
                 m_adminPrivsAsStored, QStringLiteral("Has Admin Privs")},
                fieldColumn("Notes", m_edfPeopleNotes),
            },
            std::nullopt};
}

void winPeople::lbxPeopleList_Change()
{
    ClearPeopleTextFields();
    const int row = m_lbxPeopleList->selectedRow();
    if (row < 0)
        return;
    if (loadPerson(m_lbxPeopleList->cell(row, 0)) == Session::RecordLoad::Failed)
        return;
    RelatedMachinesList();
    UpdateEmailList();
}

std::optional<QString> winPeople::lbxPeopleList_DragRow(int row) const
{
    if (row < 0 || row >= m_lbxPeopleList->rowCount())
        return std::nullopt;
    // The person's key and nothing else: the Machines window's user list reads it as it is.
    return m_lbxPeopleList->cell(row, 0);
}

void winPeople::pshNewUserRecord_Action()
{
    ClearPeopleTextFields();
    PeopleListUIDisabled();
    TabPanelPeopleUIEnabled();
    m_bvlClose->setEnabled(false);
    focusFirstFieldOfShownPage();
}

void winPeople::focusFirstFieldOfShownPage()
{
    QWidget* const first[] = {m_edfFirstName, m_lbxEmailAddress, m_edfPeopleNotes};
    const int page = m_tabPeopleDetail->currentIndex();
    if (page >= 0 && page < static_cast<int>(std::size(first)))
        first[page]->setFocus();
}

void winPeople::pshEditRecord_Action()
{
    ClearPeopleTextFields();
    m_tabPeopleDetail->setEnabled(true);
    TabPanelPeopleUIEnabled();
    PeopleListUIDisabled();
    const int row = m_lbxPeopleList->selectedRow();
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        TabPanelPeopleUIDisabled();
        PeopleListUIEnabled();
        return;
    }
    m_bvlClose->setEnabled(false);
    const QString key = m_lbxPeopleList->cell(row, 0);
    const Session::RecordLoad loaded = loadPerson(key);
    if (loaded != Session::RecordLoad::Shown) {
        // Editing empty fields after a failed load would save a new person in place of this one.
        TabPanelPeopleUIDisabled();
        PeopleListUIEnabled();
        m_bvlClose->setEnabled(true);
        if (loaded == Session::RecordLoad::Gone)
            personGone();
        return;
    }
    auto accounts = Lists::emailAccounts(app().QuorvaneDB(), key);
    app().PopulateListBox(*m_lbxEmailAddress, accounts.get());
    if (accounts)
        accounts->close();
    RelatedMachinesList();
    focusFirstFieldOfShownPage();
}

// The person, their machine links and their e-mail accounts go together or not at all.
void winPeople::pshDelete_Action()
{
    const int row = m_lbxPeopleList->selectedRow();
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return;
    }
    if (!app().ConfirmDelete(QStringLiteral("user")))
        return;
    const QString key = m_lbxPeopleList->cell(row, 0);
    if (!Links::deletePerson(app().QuorvaneDB(), key)) {
        app().DisplayDatabaseError(true);
        return;
    }
    // The deleted person's key must not stay on screen, where an e-mail account could be saved
    // for it.
    if (m_txtID_People->text() == key) {
        ClearPeopleTextFields();
        DeleteEmailListboxRows();
    }
    UpdatePeopleList();
}

void winPeople::personGone()
{
    Dialogs::current().showMessage(QStringLiteral("This person is no longer in the database."));
    DeleteEmailListboxRows();
    m_lbxMachinesRelated->deleteAllRows();
    UpdatePeopleList();
}

// Every page's Save writes the whole person. Only a person that was written leaves editing: after a
// failure the window keeps its state and everything typed.
void winPeople::savePerson(SavePage page)
{
    if (!app().SavePeopleRecord()) {
        // The list no longer offers a person deleted meanwhile.
        const QString key = m_txtID_People->text();
        if (!key.isEmpty() &&
            Records::isGone(app().QuorvaneDB(), QStringLiteral("People"), QStringLiteral("ID_People"), key))
            UpdatePeopleList();
        return;
    }
    UpdatePeopleList();
    ClearPeopleTextFields();
    m_bvlClose->setEnabled(true);
    DeleteEmailListboxRows();
    TabPanelPeopleUIDisabled();
    PeopleListUIEnabled();
    m_chkShowUserPassword->setChecked(false);
    m_chkShowPasswordEmail->setChecked(false);
    m_bvlClose->setEnabled(true);
    if (page == SavePage::Email) {
        m_bvlEditSelectedEmail->setEnabled(true);
        m_bvlAddNewEmail->setEnabled(true);
    }
    m_lbxPeopleList->setFocus();
}

void winPeople::pshSave_Action()
{
    savePerson(SavePage::Users);
}

void winPeople::pshSaveEmailTab_Action()
{
    savePerson(SavePage::Email);
}

void winPeople::pshSaveNotesTab_Action()
{
    savePerson(SavePage::Notes);
}

void winPeople::cancelPerson(QCheckBox* showPasswordBox)
{
    ClearPeopleTextFields();
    TabPanelPeopleUIDisabled();
    EmailDetailUIDisabled();
    PeopleListUIEnabled();
    showPasswordBox->setChecked(false);
    m_bvlClose->setEnabled(true);
    m_lbxPeopleList->setFocus();
}

void winPeople::showStoredRecord()
{
    const QString key = m_txtID_People->text();
    pshCancel_Action();
    selectKeyQuietly(*m_lbxPeopleList, key);
    lbxPeopleList_Change();
}

void winPeople::openRecord(const QString& key)
{
    if (!settleEditsBeforeClosing())
        return;
    keepAskingBeforeClosing();
    pshCancel_Action();
    DeleteEmailListboxRows();
    UpdatePeopleList();
    revealKeyQuietly(*m_lbxPeopleList, key);
    lbxPeopleList_Change();
}

void winPeople::pshPersonHistory_Action()
{
    const int row = m_lbxPeopleList->selectedRow();
    if (row < 0)
        return;
    const QString key = m_lbxPeopleList->cell(row, 0);
    const QString table = QStringLiteral("People");
    ui::winHistory& history = ::winHistory();
    history.showRecord(table, key, History::recordName(app().QuorvaneDB(), table, key));
    history.showInFront();
}

void winPeople::pshCancel_Action()
{
    cancelPerson(m_chkShowUserPassword);
}

void winPeople::pshCancelEmailTab_Action()
{
    cancelPerson(m_chkShowPasswordEmail);
    m_lbxEmailAddress->deleteAllRows();
}

void winPeople::pshCancelNotesTab_Action()
{
    // The Notes page's Cancel unchecks the Email page's box, as it always has.
    cancelPerson(m_chkShowPasswordEmail);
}

void winPeople::pshClear_Action()
{
    ClearPeopleTextFields();
}

void winPeople::chkShowUserPassword_Action()
{
    if (m_chkShowUserPassword->checkState() == Qt::Checked && hasLockedPasswords(*this)) {
        // Unchecking runs this again, which masks the field.
        if (!app().unlockForSecrets()) {
            m_chkShowUserPassword->setChecked(false);
            return;
        }
        openLockedPasswords(*this);
    }
    m_edfPassword->setPasswordMasked(m_chkShowUserPassword->checkState() != Qt::Checked);
}

} // namespace ui
