#pragma once

#include "inventory/Records.h"
#include "toolkit/Window.h"
#include "ui/Session.h"
#include "ui/Windows.h"

#include <QList>

class App;
class ListBox;
class PopupMenu;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMimeData;
class QPushButton;
class QTabWidget;
class ResultSet;
class TextArea;
class TextField;

namespace ui {

// The machines of the inventory: the list on top, and below it one machine's record on five pages
// (Hardware, Admin Logins, Users, Software, Notes). Its three states (browsing, editing a machine,
// entering a new machine) are nothing but the controls its routines leave enabled and shown.
class winMachines : public Window
{
    Q_OBJECT
public:
    // The routines that switch groups of controls.
    void DisableMachineTableUI();
    void EnableMachineTableUI();
    void TabPanelMachinesFieldsEnabled();
    void NewMachineTabPanelUIEnabled();
    void TabPanelMachinesFieldsDisabled();
    void ClearRecordTextFields();

    void UpdateMachineList();
    // Shows the machine `key` in the record; a machine no longer in the database leaves it empty.
    // Whether the machine shown is still in the inventory (said as a load would say it).
    Session::RecordLoad stillThere(const QString& key);
    Session::RecordLoad UpdateMachineTextFields(const QString& key);
    // The machine on screen or picked is no longer in the database: says so, and the list loses it.
    void machineGone();
    // The machine on screen as Save writes it: its key, and each column with what its field holds.
    RecordValue recordValue() const;
    void UpdateMachineUsersList(const QString& key);
    void UpdateSoftwareListbox(const QString& key);

    void Event_Open();
    void lbMachineList_Open();
    void lbMachineUsers_Open();
    void lbSoftware_Open();
    void lbMachineList_Change();
    // The list's context menu: the selected machine's sheet in the Reports window.
    void PrintMachineSheet_Action();
    void pshNewMachine_Action();
    void pshEditMachine_Action();
    void pshDeleteMachine_Action();
    // The selected machine's history, in the History window.
    void pshMachineHistory_Action();
    void pshSave_Action();
    void pshCancel_Action();
    void pshClear_Action();
    // Reads this computer and offers its values for the machine being edited, field by field; from the
    // list's context menu, the selected machine is edited first.
    void pshFillFromComputer_Action();
    void bvlClose_Action();

    void popLocation_MouseEnter();
    void popLocation_Change();
    void popFunction_MouseEnter();
    void popFunction_Change();
    void popNetworkInterface_MouseEnter();
    void popNetworkInterface_Change();
    void chkShowPasswords_Action();

    void lbMachineUsers_DropObject(const QString& text);
    void lbMachineUsers_DropOfWrongKind();
    void AddUserToMachine(const QString& personKey);
    void bvlReleaseUser_Action();

    void lbSoftware_DropObject(const QString& text);
    void lbSoftware_DropOfWrongKind();
    void bvlReleaseSoftware_Action();

    ListBox& machineList() { return *m_lbMachineList; }

    // The machine's two lists that take rows of other windows: people on Users, products on Software.
    enum class LinkList
    {
        Users,
        Software
    };
    // Hands a row's payload to the machine being edited exactly as a drop on that list does, with
    // every message of the drop. With the Machines window closed no machine is being edited.
    static void dropOnMachineBeingEdited(LinkList list, const QMimeData& payload);
    // Gives a People or Software list the keyboard's way to that drop: a context menu item (also the
    // Menu key and Shift+F10) and Ctrl+Enter, for the selected row.
    static void offerDropFromKeyboard(ListBox& source, LinkList list);

    bool isEditingRecord() const override;
    QString editedRecordName() const override;
    void showStoredRecord() override;
    // Shows the machine with this key, as a click on its row does; a record being edited is saved or
    // dropped first, as the user says.
    void openRecord(const QString& key);

protected:
    void onOpen() override;
    bool saveEditedRecord() override;

private:
    winMachines();
    template <class W> friend W& ::accessWindow();

    // The controls and their layout, in MachinesLayout.cpp.
    void buildLayout();
    void buildHardwarePage(QWidget* page);
    void buildAdminPage(QWidget* page);
    void buildUsersPage(QWidget* page);
    void buildSoftwarePage(QWidget* page);
    void buildNotesPage(QWidget* page);
    void buildHiddenControls(QWidget* parent);
    void connectHandlers();
    // Refills a lookup popup from `rows` and shows the machine's own value again when the list holds it.
    void refillLookupPopup(PopupMenu& popup, TextField& carried, ResultSet* rows);
    QString selectedMachineKey() const;
    // The Hardware page's field that holds `column`, or null.
    TextField* fieldOf(const QString& column) const;
    // Where the keyboard starts when editing begins: the first field of the page on show.
    void focusFirstFieldOfShownPage();
    static QString editMachineFirst();
    // Links can be made only to a saved machine being edited; says so otherwise.
    bool refuseLinkWithoutEditedMachine(const ListBox& list);

    // The machine list group.
    ListBox* m_lbMachineList;
    QPushButton* m_pshDeleteMachine;
    QPushButton* m_pshEditMachine;
    QPushButton* m_pshNewMachine;
    QPushButton* m_pshMachineHistory;

    QGroupBox* m_gbxEditArea;
    QTabWidget* m_tabMachineDetail;
    QPushButton* m_pshCancel;
    QPushButton* m_pshSave;
    QPushButton* m_bvlClose;

    // Hardware.
    QLabel* m_txtMachineID;
    QLabel* m_txtID_Machine;
    TextField* m_edfMachineName;
    TextField* m_edfModel;
    TextField* m_edfOSVersion;
    TextField* m_edfProcessor;
    TextField* m_edfRAM;
    TextField* m_edfRAMmodules;
    TextField* m_edfHD;
    TextField* m_edfSerialNum;
    QLabel* m_txtLocationSelection;
    PopupMenu* m_popLocation;
    TextField* m_edfLocation;
    QLabel* m_txtFunctionSelection;
    PopupMenu* m_popFunction;
    TextField* m_edfFunction;
    TextField* m_edfIPAddress;
    TextField* m_edfSubnetMask;
    TextField* m_edfMACAddress;
    QLabel* m_lblChooseNetworkInterface;
    PopupMenu* m_popNetworkInterface;
    QPushButton* m_pshClear;
    QPushButton* m_pshFillFromComputer;

    // Admin Logins.
    TextField* m_txtAdminLongName;
    TextField* m_txtAdminShortName;
    TextField* m_txtAdminPassword;
    TextField* m_txtBUAdminLongName;
    TextField* m_txtBUAdminShortName;
    TextField* m_txtBUAdminPassword;
    TextField* m_txtOtherAdminLongName;
    TextField* m_txtOtherAdminShortName;
    TextField* m_txtOtherAdminPassword;
    // Enabled whenever their password holds text, browsing or editing.
    QPushButton* m_pshCopyAdminPassword;
    QPushButton* m_pshCopyBUAdminPassword;
    QPushButton* m_pshCopyOtherAdminPassword;
    QCheckBox* m_chkShowPasswords;
    TextArea* m_txtAdminNotes;

    // Users, Software, Notes.
    QLabel* m_lblSaveMachineFirstUsers;
    ListBox* m_lbMachineUsers;
    QPushButton* m_bvlReleaseUser;
    QLabel* m_lblSaveMachineFirstSoftware;
    ListBox* m_lbSoftware;
    QPushButton* m_bvlReleaseSoftware;
    TextArea* m_edfMachineNotes;

    // The machine a selection showed whole (its fields, users and software): Edit takes it as shown,
    // and the save checks what changed since. Empty once the fields are cleared.
    QString m_shownWhole;

    // The groups the routines switch.
    QList<QWidget*> m_machineListGroup;
    QList<QWidget*> m_recordGroup;
    QList<QWidget*> m_linkGroup;
    QList<QWidget*> m_adminLabels;
    QList<QWidget*> m_warningLabels;
    QList<QWidget*> m_hiddenControls;
};

} // namespace ui
