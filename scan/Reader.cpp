#include "scan/Reader.h"

#include <QSysInfo>

namespace Scan {

Result read(const Source&)
{
    Result scan;
    scan.reader = QStringLiteral("linux");
    scan.machineName = QSysInfo::machineHostName();
    return scan;
}

} // namespace Scan
