// The people attached to the machine on screen.
#include "ui/winMachines/winMachines.h"

#include "app/App.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/ListBox.h"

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

} // namespace ui
