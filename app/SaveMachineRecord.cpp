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
    // The columns in the order they are written, each with the control it comes from. An update
    // writes only those whose field the user changed.
    const RecordColumns columns{
        {QStringLiteral("MachineName"), win.m_edfMachineName->text(), win.m_edfMachineName->isEdited()},
        {QStringLiteral("Model"), win.m_edfModel->text(), win.m_edfModel->isEdited()},
        {QStringLiteral("Processor"), win.m_edfProcessor->text(), win.m_edfProcessor->isEdited()},
        {QStringLiteral("RAM"), win.m_edfRAM->text(), win.m_edfRAM->isEdited()},
        {QStringLiteral("RAM_Modules"), win.m_edfRAMmodules->text(), win.m_edfRAMmodules->isEdited()},
        {QStringLiteral("HD"), win.m_edfHD->text(), win.m_edfHD->isEdited()},
        {QStringLiteral("SerialNumber"), win.m_edfSerialNum->text(), win.m_edfSerialNum->isEdited()},
        {QStringLiteral("OSVersion"), win.m_edfOSVersion->text(), win.m_edfOSVersion->isEdited()},
        // The location and function travel in the hidden fields, which only loading, clearing and
        // a user's pick change, so a chooser refilled without a pick keeps the stored value.
        {QStringLiteral("Location"), win.m_edfLocation->text(), win.m_edfLocation->isEdited()},
        {QStringLiteral("Function"), win.m_edfFunction->text(), win.m_edfFunction->isEdited()},
        {QStringLiteral("IPAddress"), win.m_edfIPAddress->text(), win.m_edfIPAddress->isEdited()},
        {QStringLiteral("SubnetMask"), win.m_edfSubnetMask->text(), win.m_edfSubnetMask->isEdited()},
        {QStringLiteral("MACAddress"), win.m_edfMACAddress->text(), win.m_edfMACAddress->isEdited()},
        {QStringLiteral("AdminLongName"), win.m_txtAdminLongName->text(), win.m_txtAdminLongName->isEdited()},
        {QStringLiteral("AdminShortName"), win.m_txtAdminShortName->text(), win.m_txtAdminShortName->isEdited()},
        {QStringLiteral("AdminPassword"), win.m_txtAdminPassword->text(), win.m_txtAdminPassword->isEdited()},
        {QStringLiteral("BUAdminLongName"), win.m_txtBUAdminLongName->text(), win.m_txtBUAdminLongName->isEdited()},
        {QStringLiteral("BUAdminShortName"), win.m_txtBUAdminShortName->text(), win.m_txtBUAdminShortName->isEdited()},
        {QStringLiteral("BUAdminPassword"), win.m_txtBUAdminPassword->text(), win.m_txtBUAdminPassword->isEdited()},
        {QStringLiteral("OtherAdminLongName"), win.m_txtOtherAdminLongName->text(), win.m_txtOtherAdminLongName->isEdited()},
        {QStringLiteral("OtherAdminShortName"), win.m_txtOtherAdminShortName->text(), win.m_txtOtherAdminShortName->isEdited()},
        {QStringLiteral("OtherAdminPassword"), win.m_txtOtherAdminPassword->text(), win.m_txtOtherAdminPassword->isEdited()},
        {QStringLiteral("AdminNotes"), win.m_txtAdminNotes->text(), win.m_txtAdminNotes->isEdited()},
        {QStringLiteral("Notes"), win.m_edfMachineNotes->text(), win.m_edfMachineNotes->isEdited()},
    };
    return writeRecord(QStringLiteral("Machines"), QStringLiteral("ID_Machine"), win.m_txtID_Machine->text(), columns,
                       QStringLiteral("This machine is no longer in the database."));
}
