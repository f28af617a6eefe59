// The location, function and network interface choosers, and the password switch.
#include "ui/winMachines/winMachines.h"

#include "inventory/Lists.h"
#include "store/ResultSet.h"
#include "toolkit/NetworkInterfaces.h"
#include "toolkit/PopupMenu.h"
#include "toolkit/TextField.h"
#include "ui/SealedPasswords.h"
#include "ui/Session.h"

#include <QCheckBox>

namespace ui {

void winMachines::refillLookupPopup(PopupMenu& popup, TextField& carried, ResultSet* rows)
{
    app().PopulatePopupMenu(popup, rows);
    // The machine keeps its value until the user picks another: show it again when the list holds
    // it, and otherwise name it in the empty chooser.
    const int index = popup.findRow(carried.text());
    if (!carried.text().isEmpty() && index >= 0)
        popup.setSelectedIndex(index);
    popup.setPlaceholder(carried.text());
}

void winMachines::popLocation_MouseEnter()
{
    auto rows = Lists::lookupEntries(app().QuorvaneDB(), Lists::Lookup::Location);
    refillLookupPopup(*m_popLocation, *m_edfLocation, rows.get());
}

void winMachines::popLocation_Change()
{
    m_edfLocation->setEditedText(m_popLocation->selectedText());
}

void winMachines::popFunction_MouseEnter()
{
    auto rows = Lists::lookupEntries(app().QuorvaneDB(), Lists::Lookup::Function);
    refillLookupPopup(*m_popFunction, *m_edfFunction, rows.get());
}

void winMachines::popFunction_Change()
{
    m_edfFunction->setEditedText(m_popFunction->selectedText());
}

void winMachines::popNetworkInterface_MouseEnter()
{
    if (m_popNetworkInterface->rowCount() > 0)
        return;
    const int count = static_cast<int>(NetworkInterfaces::current().interfaces().size());
    for (int index = 0; index < count; ++index)
        m_popNetworkInterface->addRow(QString::number(index));
}

void winMachines::popNetworkInterface_Change()
{
    const int index = m_popNetworkInterface->selectedIndex();
    const std::vector<NetworkInterfaceInfo> interfaces = NetworkInterfaces::current().interfaces();
    if (index < 0 || index >= static_cast<int>(interfaces.size()))
        return;
    const NetworkInterfaceInfo& chosen = interfaces[index];
    m_edfMACAddress->setEditedText(chosen.macAddress);
    m_edfIPAddress->setEditedText(chosen.ipAddress);
    m_edfSubnetMask->setEditedText(chosen.subnetMask);
}

void winMachines::chkShowPasswords_Action()
{
    // Sealed passwords are shown once the passphrase unlocks them; without it nothing changes.
    if (m_chkShowPasswords->checkState() == Qt::Checked && hasLockedPasswords(*this)) {
        if (!app().unlockForSecrets()) {
            m_chkShowPasswords->setChecked(false);
            return;
        }
        openLockedPasswords(*this);
    }
    const bool masked = m_chkShowPasswords->checkState() != Qt::Checked;
    for (TextField* field : {m_txtAdminPassword, m_txtBUAdminPassword, m_txtOtherAdminPassword})
        field->setPasswordMasked(masked);
}

} // namespace ui
