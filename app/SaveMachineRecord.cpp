// Writing the machine on screen in the Machines window: a new row when it has no key yet, else
// the row with its key.
#include "app/App.h"

#include "app/Windows.h"
#include "toolkit/TextField.h"
#include "ui/winMachines/winMachines.h"

#include <QLabel>

bool App::SaveMachineRecord()
{
    ui::winMachines& win = winMachines();
    // The columns in the order they are written, each with the control it comes from.
    const RecordColumns columns{
        {QStringLiteral("MachineName"), win.m_edfMachineName->text()},
        {QStringLiteral("Model"), win.m_edfModel->text()},
        {QStringLiteral("Processor"), win.m_edfProcessor->text()},
        {QStringLiteral("RAM"), win.m_edfRAM->text()},
        {QStringLiteral("RAM_Modules"), win.m_edfRAMmodules->text()},
        {QStringLiteral("HD"), win.m_edfHD->text()},
        {QStringLiteral("SerialNumber"), win.m_edfSerialNum->text()},
        {QStringLiteral("OSVersion"), win.m_edfOSVersion->text()},
        // The location and function travel in the hidden fields, which only loading, clearing and
        // a user's pick change, so a chooser refilled without a pick keeps the stored value.
        {QStringLiteral("Location"), win.m_edfLocation->text()},
        {QStringLiteral("Function"), win.m_edfFunction->text()},
        {QStringLiteral("IPAddress"), win.m_edfIPAddress->text()},
        {QStringLiteral("SubnetMask"), win.m_edfSubnetMask->text()},
        {QStringLiteral("MACAddress"), win.m_edfMACAddress->text()},
        {QStringLiteral("AdminLongName"), win.m_txtAdminLongName->text()},
        {QStringLiteral("AdminShortName"), win.m_txtAdminShortName->text()},
        {QStringLiteral("AdminPassword"), win.m_txtAdminPassword->text()},
        {QStringLiteral("BUAdminLongName"), win.m_txtBUAdminLongName->text()},
        {QStringLiteral("BUAdminShortName"), win.m_txtBUAdminShortName->text()},
        {QStringLiteral("BUAdminPassword"), win.m_txtBUAdminPassword->text()},
        {QStringLiteral("OtherAdminLongName"), win.m_txtOtherAdminLongName->text()},
        {QStringLiteral("OtherAdminShortName"), win.m_txtOtherAdminShortName->text()},
        {QStringLiteral("OtherAdminPassword"), win.m_txtOtherAdminPassword->text()},
        {QStringLiteral("AdminNotes"), win.m_txtAdminNotes->text()},
        {QStringLiteral("Notes"), win.m_edfMachineNotes->text()},
    };
    return writeRecord(QStringLiteral("Machines"), QStringLiteral("ID_Machine"), win.m_txtID_Machine->text(), columns,
                       QStringLiteral("This machine is no longer in the database."));
}
