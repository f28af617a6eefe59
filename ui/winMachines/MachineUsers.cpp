// The people attached to the machine on screen.
#include "ui/winMachines/winMachines.h"

#include "inventory/Links.h"
#include "inventory/Lists.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "ui/Session.h"

#include <QLabel>

namespace ui {

void winMachines::UpdateMachineUsersList(const QString& key)
{
    // A link to a person who is gone still shows, as an empty row.
    const QList<QStringList> people = Lists::peopleOnMachine(app().QuorvaneDB(), key);
    m_lbMachineUsers->deleteAllRows();
    for (const QStringList& cells : people)
        m_lbMachineUsers->addRow(cells);
    if (m_lbMachineUsers->sortColumn() >= 0)
        m_lbMachineUsers->sort();
}

bool winMachines::refuseLinkWithoutEditedMachine(const ListBox& list)
{
    // A disabled list means no saved machine is being edited; an empty key means Clear Fields took
    // it away while editing. Either way a link would name no machine.
    if (list.isEnabled() && !m_txtID_Machine->text().isEmpty())
        return false;
    Dialogs::current().showMessage(editMachineFirst());
    return true;
}

void winMachines::lbMachineUsers_DropObject(const QString& text)
{
    if (refuseLinkWithoutEditedMachine(*m_lbMachineUsers))
        return;
    if (!text.isEmpty())
        AddUserToMachine(text);
}

void winMachines::AddUserToMachine(const QString& personKey)
{
    // The person and the machine are looked up in the transaction that writes the link, so that a
    // link never names a row another copy of Quorvane has just deleted.
    const QString machine = m_txtID_Machine->text();
    const Outcome attached = Links::attachPerson(app().QuorvaneDB(), machine, personKey);
    if (attached.kind == Outcome::Kind::Failed) {
        app().DisplayDatabaseError(true);
        return;
    }
    if (!attached) {
        Dialogs::current().showMessage(attached.message);
        return;
    }
    UpdateMachineUsersList(machine);
}

void winMachines::bvlReleaseUser_Action()
{
    const int row = m_lbMachineUsers->selectedRow();
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return;
    }
    const QString machine = m_txtID_Machine->text();
    // Every link of this machine and person goes, so a person linked twice leaves the list at once.
    const Outcome released = Links::releasePerson(app().QuorvaneDB(), machine, m_lbMachineUsers->cell(row, 0));
    if (!released) {
        app().DisplayDatabaseError(true);
        return;
    }
    Dialogs::current().showMessage(released.message);
    UpdateMachineUsersList(machine);
}

} // namespace ui
