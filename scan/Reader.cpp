#include "scan/Reader.h"

#include "scan/Interfaces.h"
#include "scan/LinuxReader.h"

#include <QDateTime>

namespace Scan {

// Only the Linux reader is built; docs/architecture.md tells what a Windows or macOS one would read.
Result read(const Source& source)
{
    Result scan;
    scan.reader = QStringLiteral("linux");
    scan.scannedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    Linux::readMachineName(source, scan);
    Linux::readMakerAndModel(source, scan);
    Linux::readProcessor(source, scan);
    Linux::readMemory(source, scan);
    Linux::readMemoryModules(source, scan);
    Linux::readDisks(source, scan);
    Linux::readOperatingSystem(source, scan);
    Linux::readKernel(source, scan);
    if (source.readInterfaces)
        scan.interfaces = networkInterfaces();
    if (source.readPackages)
        Linux::readPackages(source, scan);
    return scan;
}

} // namespace Scan
