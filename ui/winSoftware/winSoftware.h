#pragma once

#include "inventory/Licences.h"
#include "inventory/Records.h"
#include "toolkit/Window.h"
#include "ui/Session.h"
#include "ui/Windows.h"

#include <QList>
#include <QString>

#include <optional>

class App;
class ListBox;
class QLabel;
class QPushButton;
class TextArea;
class TextField;

namespace ui {

// Keeps the software products with their licence seats. The list at the top shows every product;
// the record below is read-only while browsing and opens for typing through New or Edit. Rows of the
// list are dragged onto a machine's software list to install the product there.
class winSoftware : public Window
{
    Q_OBJECT
public:
    // Refills the product list; the Machines window calls it after every change of seats.
    void UpdateSoftwareList();
    // After seats of a product changed elsewhere (installed, released, a machine deleted): refills
    // the list and, when the record shows that product read-only, reloads it; a record being edited
    // or entered keeps what the user typed. An empty key stands for any product.
    void UpdateAfterSeatChange(const QString& productKey = {});
    void ClearSoftwareTextFields();
    void SoftwareFieldsButtonsEnabled();
    void SoftwareFieldsButtonsDisabled();
    // The product on screen as Save writes it: its key, and each column with what its field holds.
    RecordValue recordValue() const;

    void Event_Open();
    void lbSoftwareList_Open();
    void lbSoftwareList_Change();
    std::optional<QString> lbSoftwareList_DragRow(int row) const;
    void pshNewSoftware_Action();
    void pshEditSoftware_Action();
    void pshDeleteSoftware_Action();
    // The selected product's history, in the History window.
    void pshSoftwareHistory_Action();
    void pshSave_Action();
    void pshCancel_Action();
    void pshClear_Action();
    void bvlClose_Action();
    void bvlQuit_Action();
    void txtSoftwareID_LostFocus();
    void txtSoftwareProduct_LostFocus();
    void txtSoftwareSerialNum_LostFocus();
    void txtSoftwareVersion_LostFocus();
    void txtSoftwareSeats_LostFocus();
    void txtSoftwareSeatsAvailable_LostFocus();
    void txtNotes_LostFocus();

    bool isEditingRecord() const override;
    QString editedRecordName() const override;
    void showStoredRecord() override;
    // Shows the product with this key, as a click on its row does; a record being edited is saved or
    // dropped first, as the user says.
    void openRecord(const QString& key);

protected:
    void onOpen() override;
    bool saveEditedRecord() override;

private:
    // Only the accessor makes the window, so that a call of the accessor inside namespace ui can
    // never make a stray temporary window instead.
    winSoftware();
    template <class W> friend W& ::accessWindow();

    // Loads the product with this key into the record fields; a product no longer in the database
    // leaves them empty.
    Session::RecordLoad loadProduct(const QString& key);
    // Brings the list row of this product and the summary up to date; false when the list has no row
    // for it or it could not be read.
    bool updateProductRow(const QString& key);
    // The record fields the user types into, and the labels of the record fields.
    QList<QWidget*> editableFields() const;
    QList<QLabel*> fieldLabels() const;

    // The controls and their layout (SoftwareLayout.cpp), then what they do.
    void buildControls();
    void layOutControls();
    // Sizes the list's columns once its headings are set.
    void sizeListColumns();
    void connectHandlers();

    // The warning icon and tool tip of a product's Remaining cell, when its seats are not in order.
    QVariant licenceMark(int row, int column, int role) const;

    ListBox* m_lbSoftwareList;
    // "N products, M over-installed", under the list.
    QLabel* m_lblSoftwareSummary;
    // Each listed product's seats against its installations, by key, from the last refill.
    QHash<QString, Licences::Product> m_licences;
    QPushButton* m_pshDeleteSoftware;
    QPushButton* m_pshEditSoftware;
    QPushButton* m_pshNewSoftware;
    QPushButton* m_pshSoftwareHistory;
    QLabel* m_lblSoftwareID;
    TextField* m_txtSoftwareID;
    QLabel* m_lblSoftwareProduct;
    TextField* m_txtSoftwareProduct;
    QLabel* m_lblSoftwareSerialNum;
    TextField* m_txtSoftwareSerialNum;
    QLabel* m_lblSoftwareVersion;
    TextField* m_txtSoftwareVersion;
    QLabel* m_lblSoftwareSeats;
    TextField* m_txtSoftwareSeats;
    QLabel* m_lblSoftwareSeatsAvailable;
    TextField* m_txtSoftwareSeatsAvailable;
    QLabel* m_lblSoftwareNotes;
    TextArea* m_txtNotes;
    QPushButton* m_pshClear;
    QPushButton* m_pshCancel;
    QPushButton* m_pshSave;
    QPushButton* m_bvlClose;
    QPushButton* m_bvlQuit;
};

} // namespace ui
