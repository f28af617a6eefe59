// The software installed on the machine on screen.
#include "ui/winMachines/winMachines.h"

#include "app/App.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/ListBox.h"

namespace ui {

void winMachines::UpdateSoftwareListbox(const QString& key)
{
    auto rows = app().QuorvaneDB().select(
        QStringLiteral("SELECT ID_Software, SoftwareProduct FROM MachineSoftware WHERE ID_Machine= ?"), {key});
    app().PopulateListBox(*m_lbSoftware, rows.get());
    if (rows)
        rows->close();
}

} // namespace ui
