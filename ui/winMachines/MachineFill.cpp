// Filling the machine being edited from this computer: what was read, field by field beside the
// record's text, and the ticked values put into the fields as if typed. Nothing is saved until Save.
#include "ui/winMachines/winMachines.h"

#include "toolkit/TextField.h"
#include "ui/winMachines/FillFromComputer.h"

namespace ui {

TextField* winMachines::fieldOf(const QString& column) const
{
    const std::pair<const char*, TextField*> fields[] = {
        {"MachineName", m_edfMachineName},
        {"Model", m_edfModel},
        {"OSVersion", m_edfOSVersion},
        {"Processor", m_edfProcessor},
        {"RAM", m_edfRAM},
        {"RAM_Modules", m_edfRAMmodules},
        {"HD", m_edfHD},
        {"SerialNumber", m_edfSerialNum},
        {"IPAddress", m_edfIPAddress},
        {"SubnetMask", m_edfSubnetMask},
        {"MACAddress", m_edfMACAddress},
    };
    for (const auto& [name, field] : fields)
        if (column == QLatin1String(name))
            return field;
    return nullptr;
}

void winMachines::pshFillFromComputer_Action()
{
    // From the list, the selected machine is edited first; without one, Edit says what is missing.
    if (!isEditingRecord())
        pshEditMachine_Action();
    if (!isEditingRecord())
        return;
    const Scan::Result scan = ComputerReader::read();
    std::vector<FillFromComputerDialog::Row> rows;
    for (const ScanFields::Field& field : ScanFields::fields(scan))
        if (const TextField* shown = fieldOf(field.column))
            rows.push_back({field, shown->text()});
    auto* dialog = new FillFromComputerDialog(rows, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Only while the same record is still being edited.
        if (!isEditingRecord())
            return;
        for (const ScanFields::Field& field : dialog->chosen())
            if (TextField* shown = fieldOf(field.column))
                shown->setEditedText(field.value);
    });
    dialog->open();
}

} // namespace ui
