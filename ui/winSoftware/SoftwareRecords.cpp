// Loading, creating, editing and deleting software products, and the drag of a product row.
#include "ui/winSoftware/winSoftware.h"

#include "inventory/History.h"
#include "inventory/Links.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/RecordFields.h"
#include "ui/Session.h"
#include "ui/winHistory/winHistory.h"

namespace ui {

Session::RecordLoad winSoftware::loadProduct(const QString& key)
{
    const LoadedRecord product =
        Records::load(app().QuorvaneDB(), QStringLiteral("Software"), QStringLiteral("ID_Software"), key);
    if (product.outcome.kind == Outcome::Kind::Failed) {
        app().DisplayDatabaseError(true);
        return Session::RecordLoad::Failed;
    }
    // A product deleted meanwhile has no row; its fields then stay empty.
    if (!product.found())
        return Session::RecordLoad::Gone;
    m_txtSoftwareID->setText(product.field(QStringLiteral("ID_Software")));
    m_txtSoftwareProduct->setText(product.field(QStringLiteral("Product")));
    m_txtSoftwareSerialNum->setText(product.field(QStringLiteral("SerialNum")));
    m_txtSoftwareVersion->setText(product.field(QStringLiteral("Version")));
    m_txtSoftwareSeats->setText(product.field(QStringLiteral("Seats")));
    m_txtSoftwareSeatsAvailable->setText(product.field(QStringLiteral("SeatsAvailable")));
    m_txtNotes->setText(product.field(QStringLiteral("Notes")));
    return Session::RecordLoad::Shown;
}

RecordValue winSoftware::recordValue() const
{
    // An edited product is written with the fields the user changed. Seats Available is written only
    // when the user typed a number: a seat taken by a drop while the product was open stays taken.
    // A new product starts with all its seats free, whatever Seats Available holds.
    return {QStringLiteral("Software"),
            QStringLiteral("ID_Software"),
            m_txtSoftwareID->text(),
            {
                fieldColumn("Product", m_txtSoftwareProduct),
                fieldColumn("Version", m_txtSoftwareVersion),
                fieldColumn("SerialNum", m_txtSoftwareSerialNum),
                fieldColumn("Seats", m_txtSoftwareSeats),
                fieldColumn("SeatsAvailable", m_txtSoftwareSeatsAvailable),
                fieldColumn("Notes", m_txtNotes),
            },
            std::nullopt};
}

// Selecting a row while editing loads that product into the open fields, so a following Save
// writes to it.
void winSoftware::lbSoftwareList_Change()
{
    ClearSoftwareTextFields();
    const int row = m_lbSoftwareList->selectedRow();
    if (row < 0)
        return;
    loadProduct(m_lbSoftwareList->cell(row, 0));
}

// The drag carries the product's key alone: the Machines window takes any dropped text as a key.
std::optional<QString> winSoftware::lbSoftwareList_DragRow(int row) const
{
    return m_lbSoftwareList->cell(row, 0);
}

void winSoftware::pshNewSoftware_Action()
{
    ClearSoftwareTextFields();
    SoftwareFieldsButtonsEnabled();
    m_txtSoftwareProduct->setFocus();
}

void winSoftware::pshEditSoftware_Action()
{
    const int row = m_lbSoftwareList->selectedRow();
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("Please make a software selection to edit."));
        return;
    }
    ClearSoftwareTextFields();
    // Only a product that is there is edited: empty fields without its key would be saved as a new
    // product.
    switch (loadProduct(m_lbSoftwareList->cell(row, 0))) {
    case Session::RecordLoad::Shown:
        break;
    case Session::RecordLoad::Gone:
        Dialogs::current().showMessage(QStringLiteral("This product is no longer in the database."));
        UpdateSoftwareList();
        return;
    case Session::RecordLoad::Failed:
        return;
    }
    SoftwareFieldsButtonsEnabled();
    m_txtSoftwareProduct->setFocus();
}

// A save that fails keeps the window as it is, with everything typed still in the fields.
void winSoftware::pshSave_Action()
{
    if (!app().SaveSoftwareRecord()) {
        // The list no longer offers a product deleted meanwhile.
        const QString key = m_txtSoftwareID->text();
        if (!key.isEmpty() &&
            Records::isGone(app().QuorvaneDB(), QStringLiteral("Software"), QStringLiteral("ID_Software"), key))
            UpdateSoftwareList();
        return;
    }
    SoftwareFieldsButtonsDisabled();
    ClearSoftwareTextFields();
    UpdateSoftwareList();
    m_lbSoftwareList->setFocus();
}

void winSoftware::showStoredRecord()
{
    const QString key = m_txtSoftwareID->text();
    pshCancel_Action();
    selectKeyQuietly(*m_lbSoftwareList, key);
    lbSoftwareList_Change();
}

void winSoftware::openRecord(const QString& key)
{
    if (!settleEditsBeforeClosing())
        return;
    keepAskingBeforeClosing();
    pshCancel_Action();
    UpdateSoftwareList();
    revealKeyQuietly(*m_lbSoftwareList, key);
    lbSoftwareList_Change();
}

void winSoftware::pshSoftwareHistory_Action()
{
    const int row = m_lbSoftwareList->selectedRow();
    if (row < 0)
        return;
    const QString key = m_lbSoftwareList->cell(row, 0);
    const QString table = QStringLiteral("Software");
    ui::winHistory& history = ::winHistory();
    history.showRecord(table, key, History::recordName(app().QuorvaneDB(), table, key));
    history.showInFront();
}

void winSoftware::pshCancel_Action()
{
    ClearSoftwareTextFields();
    SoftwareFieldsButtonsDisabled();
    m_lbSoftwareList->setFocus();
}

// Without a key the next Save inserts a new product.
void winSoftware::pshClear_Action()
{
    ClearSoftwareTextFields();
}

// The product goes together with its installations, in one transaction: all of it or, on any
// error, none of it. No seat is given back, since the product itself goes.
void winSoftware::pshDeleteSoftware_Action()
{
    const int row = m_lbSoftwareList->selectedRow();
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return;
    }
    if (!app().ConfirmDelete(QStringLiteral("software")))
        return;
    if (!Links::deleteProduct(app().QuorvaneDB(), m_lbSoftwareList->cell(row, 0))) {
        app().DisplayDatabaseError(true);
        return;
    }
    UpdateSoftwareList();
}

} // namespace ui
