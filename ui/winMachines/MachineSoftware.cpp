// The software installed on the machine on screen: installing a product dropped from the Software
// window takes one of its seats, releasing it gives the seat back.
#include "ui/winMachines/winMachines.h"

#include "inventory/Links.h"
#include "inventory/Lists.h"
#include "store/ResultSet.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "ui/Session.h"
#include "ui/winSoftware/winSoftware.h"

#include <QLabel>
#include <QPushButton>

namespace ui {

void winMachines::UpdateSoftwareListbox(const QString& key)
{
    auto rows = Lists::softwareOnMachine(app().QuorvaneDB(), key);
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

    // Dropped text can come from any program: it installs only when it names a product.
    const Links::Dropped dropped = Links::installDropped(app().QuorvaneDB(), m_txtID_Machine->text(), text);
    // Running out of seats is worth knowing, but it does not stop the installation. It is said once
    // the transaction is over, so that no other copy of Quorvane waits on this message.
    if (dropped.seatsUsedUp)
        Dialogs::current().showMessage(QStringLiteral("You have used all your licenses for this product."));
    const Links::Installed& installed = dropped.installed;
    if (installed.outcome.kind == Outcome::Kind::Failed) {
        app().DisplayDatabaseError(true);
        return;
    }
    if (!installed.outcome) {
        Dialogs::current().showMessage(installed.outcome.message);
        return;
    }

    m_lbSoftware->addRow({installed.productKey, installed.productName});
    showInFront();
    m_lbSoftware->setSelectedRow(m_lbSoftware->lastAddedRow());
    m_lbSoftware->setFocus();
    ::winSoftware().UpdateAfterSeatChange(installed.productKey);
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
    const Outcome released = Links::releaseProduct(app().QuorvaneDB(), machine, product);
    if (!released) {
        app().DisplayDatabaseError(true);
        return;
    }
    if (!released.message.isEmpty())
        Dialogs::current().showMessage(released.message);
    UpdateSoftwareListbox(machine);
    if (winSoftware* software = liveWindow<winSoftware>())
        software->UpdateAfterSeatChange(product);
}

} // namespace ui
