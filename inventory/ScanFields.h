#pragma once

#include "scan/Scan.h"

#include <QString>

#include <vector>

// What a scan of a computer puts into a machine's record: the one mapping from what was read to the
// Machines columns, used alike by the Machines window's fill and by the import of scans.
namespace ScanFields {

// One column of the Machines table and the text the scan found for it; empty text when the scan
// found nothing for it, and an empty found value never overwrites what the record holds.
struct Field
{
    QString column;  // "Processor"
    QString caption; // as the Machines window labels it: "Processor"
    QString value;   // "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz, 4 cores, 8 threads"
};

// Every column a scan can fill, in the order the Machines window shows them, each with its value.
std::vector<Field> fields(const Scan::Result& scan);

// The texts, one by one.
QString model(const Scan::Result& scan);           // "Dell Inc. Latitude 7490"
QString processor(const Scan::Result& scan);       // "MODEL, 4 cores, 8 threads"
QString memory(const Scan::Result& scan);          // "16 GB"
QString memoryModules(const Scan::Result& scan);   // "2 x 8 GB DDR4 3200 MT/s"
QString disks(const Scan::Result& scan);           // "nvme0n1 512 GB; sda 1 TB"
QString operatingSystem(const Scan::Result& scan); // "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-13-amd64"
// The interface whose address the record keeps: the first with an IPv4 address that is not loopback.
const Scan::Interface* mainInterface(const Scan::Result& scan);

// A size as people say it: binary units for memory ("16 GB" for 16 GiB), decimal ones for disks
// ("512 GB"), whole above ten, with one decimal below.
QString memorySize(qint64 bytes);
QString diskSize(qint64 bytes);

// How a scan and a record are compared when a scan is matched to a machine: a MAC address as its
// twelve hexadecimal digits in lower case (empty when it is no MAC address, or all zeros), a name
// case-folded and trimmed.
QString normalisedMac(const QString& mac);
QString foldedName(const QString& name);

} // namespace ScanFields
