// The fixed disks, from /sys/block.
#include "scan/LinuxReader.h"

#include <QDir>
#include <QFileInfo>

namespace Scan::Linux {

// A disk is left out when it is removable (USB sticks, card readers, optical drives), when it is
// virtual, with no device behind it (loop, ram, zram, dm-, md), or when it holds nothing (size 0).
void readDisks(const Source& source, Result& scan)
{
    const QString block = QStringLiteral("/sys/block/");
    const QDir folder(underRoot(source.root, block));
    if (!folder.exists()) {
        scan.unread.append(QStringLiteral("disks: /sys/block cannot be read"));
        return;
    }
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString disk = block + name + QLatin1Char('/');
        if (readLine(source.root, disk + QStringLiteral("removable")) != QLatin1String("0"))
            continue;
        if (!QFileInfo::exists(underRoot(source.root, disk + QStringLiteral("device"))))
            continue;
        bool ok = false;
        const qint64 sectors = readLine(source.root, disk + QStringLiteral("size")).toLongLong(&ok);
        if (!ok || sectors <= 0)
            continue;
        Disk found;
        found.device = name;
        found.model = readLine(source.root, disk + QStringLiteral("device/model"));
        found.bytes = sectors * 512; // the kernel counts in 512-byte sectors, whatever the disk's own
        scan.disks.push_back(found);
    }
}

} // namespace Scan::Linux
