/*
 * Keeps one process-wide NetworkInterfaces behind current(), starting as the Qt-backed one;
 * install() swaps another in and hands back the previous, so a caller can restore it later.
 */
#include "toolkit/NetworkInterfaces.h"

#include <QNetworkInterface>

namespace {

std::unique_ptr<NetworkInterfaces>& slot()
{
    static std::unique_ptr<NetworkInterfaces> interfaces = std::make_unique<QtNetworkInterfaces>();
    return interfaces;
}

} // namespace

NetworkInterfaces& NetworkInterfaces::current()
{
    return *slot();
}

std::unique_ptr<NetworkInterfaces> NetworkInterfaces::install(std::unique_ptr<NetworkInterfaces> interfaces)
{
    // After the swap, `interfaces` holds the old instance, whose ownership passes to the caller.
    std::swap(slot(), interfaces);
    return interfaces;
}

std::vector<NetworkInterfaceInfo> QtNetworkInterfaces::interfaces() const
{
    std::vector<NetworkInterfaceInfo> result;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceInfo info;
        info.macAddress = interface.hardwareAddress();
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        // An IPv4 address is what a machine record keeps; take the first one, else whatever is first.
        auto entry = std::find_if(entries.begin(), entries.end(), [](const QNetworkAddressEntry& e) {
            return e.ip().protocol() == QAbstractSocket::IPv4Protocol;
        });
        if (entry == entries.end() && !entries.isEmpty())
            entry = entries.begin();
        // An interface without address entries is still listed, with only its hardware address
        // filled in and the IP address and mask left empty.
        if (entry != entries.end()) {
            info.ipAddress = entry->ip().toString();
            info.subnetMask = entry->netmask().toString();
        }
        result.push_back(info);
    }
    return result;
}
