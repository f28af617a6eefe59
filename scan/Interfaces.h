#pragma once

#include "scan/Scan.h"

#include <vector>

namespace Scan {

// This computer's network interfaces as Qt lists them, in Qt's order, the way the Machines window's
// chooser fills a record: the hardware address as Qt gives it ("00:1A:2B:3C:4D:5E") and the first
// IPv4 address with its subnet mask in dotted form ("255.255.255.0"). The loopback interface, which
// every computer has alike, is left out.
std::vector<Interface> networkInterfaces();

} // namespace Scan
