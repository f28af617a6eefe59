// The software installed on the machine on screen: installing a product dropped from the Software
// window takes one of its seats, releasing it gives the seat back.
#include "ui/winMachines/winMachines.h"

#include "app/App.h"
#include "inventory/Installations.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/SeatCount.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "ui/winSoftware/winSoftware.h"

#include <QLabel>
#include <QPushButton>

namespace ui {

void winMachines::UpdateSoftwareListbox(const QString& key)
{
    auto rows = app().QuorvaneDB().select(
        QStringLiteral("SELECT ID_Software, SoftwareProduct FROM MachineSoftware WHERE ID_Machine= ?"), {key});
    app().PopulateListBox(*m_lbSoftware, rows.get());
    if (rows)
        rows->close();
}

void winMachines::lbSoftware_DropObject(const QString& text)
{
    // Installations are written at once, so after any drop Cancel no longer offers to undo the edit.
    m_pshCancel->setEnabled(false);
    if (refuseLinkWithoutEditedMachine(*m_lbSoftware) || text.isEmpty())
        return;

    Database& db = app().QuorvaneDB();
    // Dropped text can come from any program: it installs only when it names a product.
    const QString dropped = text.trimmed();
    auto product = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {dropped});
    if (!product) {
        app().DisplayDatabaseError(true);
        return;
    }
    if (product->eof()) {
        Dialogs::current().showMessage(QStringLiteral("The dropped item does not name a product."));
        return;
    }
    // Running out of seats is worth knowing, but it does not stop the installation. It is said
    // before the transaction starts, so that no other copy of Quorvane waits on this message.
    if (SeatCount::read(product->field(QStringLiteral("SeatsAvailable"))) < 1)
        Dialogs::current().showMessage(QStringLiteral("You have used all your licenses for this product."));
    product->close();

    // The installation and the seat it takes are written together or not at all. The seat count is
    // read again inside the transaction that writes it, which holds the write lock from its start:
    // a seat taken meanwhile by another copy of Quorvane is counted, not overwritten.
    const QString machine = m_txtID_Machine->text();
    db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    if (db.error()) {
        app().DisplayDatabaseError(true);
        return;
    }
    auto machineRow = db.select(QStringLiteral("SELECT ID_Machine FROM Machines WHERE ID_Machine = ?"), {machine});
    if (!machineRow) {
        app().DisplayDatabaseError(true);
        return;
    }
    if (machineRow->eof()) {
        db.rollback();
        Dialogs::current().showMessage(QStringLiteral("This machine is no longer in the database."));
        return;
    }
    product = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {dropped});
    if (!product) {
        app().DisplayDatabaseError(true);
        return;
    }
    if (product->eof()) {
        db.rollback();
        Dialogs::current().showMessage(QStringLiteral("This product is no longer in the database."));
        return;
    }
    const QString key = product->field(QStringLiteral("ID_Software"));
    const QString name = product->field(QStringLiteral("Product"));
    product->close();
    const bool installed = Installations::install(db, machine, key);
    if (installed)
        db.commit();
    if (db.error()) {
        app().DisplayDatabaseError(true);
        return;
    }
    if (!installed) {
        db.rollback();
        return;
    }

    m_lbSoftware->addRow({key, name});
    showInFront();
    m_lbSoftware->setSelectedRow(m_lbSoftware->lastAddedRow());
    m_lbSoftware->setFocus();
    ::winSoftware().UpdateAfterSeatChange(key);
}

void winMachines::bvlReleaseSoftware_Action()
{
    const int row = m_lbSoftware->selectedRow();
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return;
    }
    const QString product = m_lbSoftware->cell(row, 0);
    const QString machine = m_txtID_Machine->text();
    Database& db = app().QuorvaneDB();

    // One installation of this product on this machine goes, and only then does a seat come back.
    bool released = false;
    db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    std::unique_ptr<ResultSet> installations;
    if (!db.error())
        installations = db.select(
            QStringLiteral("SELECT * FROM MachineSoftware WHERE ID_Software = ? AND ID_Machine = ?"),
            {product, machine});
    if (installations && !installations->eof()) {
        installations->deleteRecord();
        std::unique_ptr<ResultSet> software;
        if (!db.error())
            software = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {product});
        if (software && !software->eof()) {
            software->edit();
            software->setField(QStringLiteral("SeatsAvailable"),
                               SeatCount::adjusted(software->field(QStringLiteral("SeatsAvailable")), +1));
            software->update();
        }
        released = true;
    }
    if (!db.error())
        db.commit();
    if (db.error()) {
        app().DisplayDatabaseError(true);
        return;
    }
    if (released)
        Dialogs::current().showMessage(QStringLiteral("Software released from machine."));
    UpdateSoftwareListbox(machine);
    if (winSoftware* software = liveWindow<winSoftware>())
        software->UpdateAfterSeatChange(product);
}

} // namespace ui
