#pragma once

#include "inventory/Records.h"
#include "toolkit/Window.h"
#include "ui/Session.h"
#include "ui/Windows.h"

#include <QString>

#include <optional>
#include <vector>

class App;
class ListBox;
class PopupMenu;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TextArea;
class TextField;

namespace ui {

// Keeps the people of the inventory: the list of people above, and below it one person's details
// on three pages (the person, their e-mail accounts, notes). A person is dragged from the list onto
// a machine's user list to attach them to it.
class winPeople : public Window
{
    Q_OBJECT
public:
    // Routines that switch groups of controls; together they make the window's state.
    void PeopleListUIEnabled();
    void PeopleListUIDisabled();
    void TabPanelPeopleUIEnabled();
    void TabPanelPeopleUIDisabled();
    void EmailDetailUIEnabled();
    void EmailDetailUIDisabled();
    void ClearPeopleTextFields();
    void DeleteEmailListboxRows();

    // List refills; the last two work on the person whose key is in txtID_People.
    void UpdatePeopleList();
    void RelatedMachinesList();
    void UpdateEmailList();

    // The person on screen as Save writes them, and the e-mail account being edited as its Save
    // writes it (with the person, who must still be there).
    RecordValue recordValue() const;
    RecordValue emailAccountValue() const;

    void Event_Open();
    void lbxPeopleList_Open();
    void lbxMachinesRelated_Open();
    void lbxEmailAddress_Open();

    // People records.
    void lbxPeopleList_Change();
    std::optional<QString> lbxPeopleList_DragRow(int row) const;
    void pshNewUserRecord_Action();
    void pshEditRecord_Action();
    void pshDelete_Action();
    // The selected person's history, in the History window.
    void pshPersonHistory_Action();
    void pshSave_Action();
    void pshSaveEmailTab_Action();
    void pshSaveNotesTab_Action();
    void pshCancel_Action();
    void pshCancelEmailTab_Action();
    void pshCancelNotesTab_Action();
    void pshClear_Action();
    void chkShowUserPassword_Action();
    void bvlClose_Action();
    void bvlQuit_Action();

    // E-mail accounts.
    void lbxEmailAddress_Change();
    void popIncomingServer_Change();
    void popOutgoingServer_Change();
    void bvlAddNewEmail_Action();
    void bvlEditSelectedEmail_Action();
    void bvlSaveEmail_Action();
    void bvlCancelEmail_Action();
    void chkShowPasswordEmail_Action();

    bool isEditingRecord() const override;
    QString editedRecordName() const override;
    void showStoredRecord() override;
    // Shows the person with this key, as a click on its row does; a record being edited is saved or
    // dropped first, as the user says.
    void openRecord(const QString& key);

protected:
    void onOpen() override;
    bool saveEditedRecord() override;

private:
    // Only the accessor makes the window, so that a call of the accessor inside namespace ui can
    // never make a stray temporary window instead.
    winPeople();
    template <class W> friend W& ::accessWindow();

    void buildControls();
    void layOutControls();
    void connectHandlers();

    // Loads the person with this key into the fields; a person no longer in the database leaves
    // them empty.
    Session::RecordLoad loadPerson(const QString& key);
    // The person picked is no longer in the database: says so, and the list loses them.
    void personGone();
    // Likewise for the e-mail account picked.
    void emailAccountGone();
    enum class SavePage
    {
        Users,
        Email,
        Notes
    };
    void savePerson(SavePage page);
    void cancelPerson(QCheckBox* showPasswordBox);
    void refillServerPopups();
    bool saveEmailAccount();
    // The Escape key cancels through the Cancel button of the page on show, or of the account being edited.
    void cancelShownPage();
    // Where the keyboard starts when editing begins: the first field of the page on show.
    void focusFirstFieldOfShownPage();

    // The people list.
    ListBox* m_lbxPeopleList;
    QPushButton* m_pshNewUserRecord;
    QPushButton* m_pshEditRecord;
    QPushButton* m_pshDelete;
    QPushButton* m_pshPersonHistory;
    QTabWidget* m_tabPeopleDetail;

    // Users page.
    QLabel* m_lblUserID;
    QLabel* m_txtID_People;
    QLabel* m_lblFirstName;
    TextField* m_edfFirstName;
    QLabel* m_lblLastName;
    TextField* m_edfLastName;
    QLabel* m_lblUserName;
    TextField* m_edfUserName;
    QLabel* m_lblShortName;
    TextField* m_edfShortName;
    QLabel* m_lblPassword;
    TextField* m_edfPassword;
    QPushButton* m_pshCopyUserPassword;
    QCheckBox* m_chkHasAdminPrivs;
    // The box as the person on screen was loaded, so a save knows whether the user changed it, and
    // the stored text it was loaded from, which a save compares before writing the box.
    bool m_adminPrivsAsLoaded = false;
    QString m_adminPrivsAsStored;
    bool adminPrivsEdited() const;
    QCheckBox* m_chkShowUserPassword;
    ListBox* m_lbxMachinesRelated;
    QPushButton* m_pshClear;
    QPushButton* m_pshCancel;
    QPushButton* m_pshSave;

    // Email page.
    ListBox* m_lbxEmailAddress;
    QGroupBox* m_gbxAddEmail;
    QLabel* m_lblEmailAddress;
    TextField* m_txtEmailAddress;
    QLabel* m_lblEmailID;
    TextField* m_txtEmailLoginID;
    QLabel* m_lblEmailPassword;
    TextField* m_txtEmailPassword;
    QPushButton* m_pshCopyEmailPassword; // beside chkShowPasswordEmail
    QLabel* m_lblIncomingServer;
    PopupMenu* m_popIncomingServer;
    TextField* m_txtIncomingServer;
    QLabel* m_lblOutgoingServer;
    PopupMenu* m_popOutgoingServer;
    TextField* m_txtOutgoingServer;
    QPushButton* m_bvlCancelEmail;
    QPushButton* m_bvlSaveEmail;
    QLabel* m_lblID_Email;
    QPushButton* m_bvlAddNewEmail;
    QPushButton* m_bvlEditSelectedEmail;
    QCheckBox* m_chkShowPasswordEmail;
    QPushButton* m_pshSaveEmailTab;
    QPushButton* m_pshCancelEmailTab;

    // Notes page.
    TextArea* m_edfPeopleNotes;
    QPushButton* m_pshSaveNotesTab;
    QPushButton* m_pshCancelNotesTab;

    QPushButton* m_bvlClose;
    QPushButton* m_bvlQuit;

    std::vector<QWidget*> m_peopleListGroup;
    std::vector<QWidget*> m_emailDetailGroup;
    std::vector<QWidget*> m_personDetailGroup;
};

} // namespace ui
