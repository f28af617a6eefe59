/*
 * Lists this computer's non-loopback network interfaces. For each one it copies the name, the
 * hardware address, and the first IPv4 address with its mask into a Scan::Interface.
 */
#include "scan/Interfaces.h"

#include <QNetworkInterface>

namespace Scan {

std::vector<Interface> networkInterfaces()
{
    std::vector<Interface> result;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        Interface found;
        found.name = interface.name();
        found.mac = interface.hardwareAddress();
        // Only the first IPv4 entry is taken. An interface without one keeps Interface's defaults
        // for both address fields.
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                found.ipv4 = entry.ip().toString();
                found.subnetMask = entry.netmask().toString();
                break;
            }
        }
        result.push_back(found);
    }
    return result;
}

} // namespace Scan
