// The people attached to the machine on screen.
#include "ui/winMachines/winMachines.h"

#include "app/App.h"
#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/ResultSet.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"

#include <QLabel>

namespace ui {

void winMachines::UpdateMachineUsersList(const QString& key)
{
    Database& db = app().QuorvaneDB();
    QStringList people;
    if (auto links = db.select(QStringLiteral("SELECT ID_People FROM MachinePeople where ID_Machine=?"), {key})) {
        for (; !links->eof(); links->moveNext())
            people.append(links->fieldAt(1));
        links->close();
    }
    m_lbMachineUsers->deleteAllRows();
    for (const QString& person : people) {
        auto rows = db.select(QStringLiteral("SELECT ID_People, LastName, FirstName, UserName, ShortName FROM "
                                             "People where ID_People=?;"),
                              {person});
        QStringList cells;
        // A link to a person who is gone still shows, as an empty row.
        if (rows && !rows->eof()) {
            for (int position = 1; position <= 5; ++position)
                cells.append(rows->fieldAt(position));
        }
        m_lbMachineUsers->addRow(cells);
    }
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
    Database& db = app().QuorvaneDB();
    const auto failed = [&db] {
        if (!db.error())
            return false;
        app().DisplayDatabaseError(true);
        return true;
    };
    // The person and the machine are looked up in the transaction that writes the link, so that a
    // link never names a row another copy of Quorvane has just deleted.
    db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    if (failed())
        return;
    // Dropped text can come from any program: it links only when it names a person.
    auto person = db.select(QStringLiteral("SELECT ID_People FROM People WHERE ID_People = ?"), {personKey.trimmed()});
    if (failed())
        return;
    if (person->eof()) {
        db.rollback();
        Dialogs::current().showMessage(QStringLiteral("The dropped item does not name a person."));
        return;
    }
    const QString machine = m_txtID_Machine->text();
    auto machineRow = db.select(QStringLiteral("SELECT ID_Machine FROM Machines WHERE ID_Machine = ?"), {machine});
    if (failed())
        return;
    if (machineRow->eof()) {
        db.rollback();
        Dialogs::current().showMessage(QStringLiteral("This machine is no longer in the database."));
        return;
    }
    DatabaseRecord link;
    link.setColumn(QStringLiteral("ID_People"), person->fieldAt(1));
    link.setColumn(QStringLiteral("ID_Machine"), machine);
    db.insertRecord(QStringLiteral("MachinePeople"), link);
    if (failed())
        return;
    db.commit();
    if (failed())
        return;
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
    Database& db = app().QuorvaneDB();
    db.execute(QStringLiteral("begin transaction"));
    // Every link of this machine and person goes, so a person linked twice leaves the list at once.
    if (!db.error())
        db.execute(QStringLiteral("DELETE FROM MachinePeople WHERE ID_Machine = ? AND ID_People = ?"),
                   {machine, m_lbMachineUsers->cell(row, 0)});
    if (!db.error())
        db.commit();
    if (db.error()) {
        app().DisplayDatabaseError(true);
        return;
    }
    Dialogs::current().showMessage(QStringLiteral("User released from machine."));
    UpdateMachineUsersList(machine);
}

} // namespace ui
