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
    // writes only those whose field the user changed, and only while each still holds what the
    // field was loaded with.
    const RecordColumns columns{
        fieldColumn("MachineName", win.m_edfMachineName),
        fieldColumn("Model", win.m_edfModel),
        fieldColumn("Processor", win.m_edfProcessor),
        fieldColumn("RAM", win.m_edfRAM),
        fieldColumn("RAM_Modules", win.m_edfRAMmodules),
        fieldColumn("HD", win.m_edfHD),
        fieldColumn("SerialNumber", win.m_edfSerialNum),
        fieldColumn("OSVersion", win.m_edfOSVersion),
        // The location and function travel in the hidden fields, which only loading, clearing and
        // a user's pick change, so a chooser refilled without a pick keeps the stored value.
        fieldColumn("Location", win.m_edfLocation),
        fieldColumn("Function", win.m_edfFunction),
        fieldColumn("IPAddress", win.m_edfIPAddress),
        fieldColumn("SubnetMask", win.m_edfSubnetMask),
        fieldColumn("MACAddress", win.m_edfMACAddress),
        fieldColumn("AdminLongName", win.m_txtAdminLongName),
        fieldColumn("AdminShortName", win.m_txtAdminShortName),
        fieldColumn("AdminPassword", win.m_txtAdminPassword),
        fieldColumn("BUAdminLongName", win.m_txtBUAdminLongName),
        fieldColumn("BUAdminShortName", win.m_txtBUAdminShortName),
        fieldColumn("BUAdminPassword", win.m_txtBUAdminPassword),
        fieldColumn("OtherAdminLongName", win.m_txtOtherAdminLongName),
        fieldColumn("OtherAdminShortName", win.m_txtOtherAdminShortName),
        fieldColumn("OtherAdminPassword", win.m_txtOtherAdminPassword),
        fieldColumn("AdminNotes", win.m_txtAdminNotes),
        fieldColumn("Notes", win.m_edfMachineNotes),
    };
    return writeRecord(QStringLiteral("Machines"), QStringLiteral("ID_Machine"), win.m_txtID_Machine->text(), columns,
                       QStringLiteral("This machine is no longer in the database."),
                       QStringLiteral("This machine was changed by someone else since you loaded it."));
}
