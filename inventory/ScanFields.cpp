/*
 * Turns one scan's readings into the texts of a machine record, and into the forms used to compare
 * a scan with stored machines. Each text function reads part of a Scan::Result, trims it and joins
 * only its non-empty pieces, so missing readings give empty text rather than stray separators.
 * fields gathers these texts with fixed column names and captions, so the column list is the same
 * for every scan. Both sizes use one scaler, with base 1024 for memory and 1000 for disks.
 */
#include "inventory/ScanFields.h"

#include <QMap>
#include <QStringList>

#include <cctype>
#include <cmath>

namespace ScanFields {

namespace {

QString scaled(qint64 bytes, double unit, const char* const names[], int count)
{
    // Zero, negative or unknown sizes give empty text, which joined then drops.
    if (bytes <= 0)
        return {};
    double value = static_cast<double>(bytes);
    int step = 0;
    // The 0.95 margin moves a value just under a unit up to that unit: 980 GB of disk is 980 ≥
    // 950, so it becomes 0.98 TB, which rounds to "1 TB". The step + 1 < count bound keeps the
    // step inside names, so anything past the last unit stays in it.
    while (step + 1 < count && value >= unit * 0.95) {
        value /= unit;
        ++step;
    }
    // Whole above ten ("512 GB"), one decimal below ("1.5 TB"), and no ".0".
    const double rounded = value >= 10 ? std::round(value) : std::round(value * 10) / 10;
    // A whole rounded value is printed with no decimals. For example, 16 GiB divides three times
    // to 16.0, giving "16 GB".
    return QStringLiteral("%1 %2").arg(QString::number(rounded, 'f', rounded == std::floor(rounded) ? 0 : 1),
                                       QLatin1String(names[step]));
}

// The six names match the count of 6 that memorySize and diskSize pass.
const char* const unitNames[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};

QString joined(const QStringList& parts, const QString& separator)
{
    // Pieces are trimmed and blank ones are dropped, so a missing maker or version leaves no
    // double space or dangling comma.
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept.append(part.trimmed());
    return kept.join(separator);
}

} // namespace

QString memorySize(qint64 bytes)
{
    return scaled(bytes, 1024.0, unitNames, 6);
}

QString diskSize(qint64 bytes)
{
    return scaled(bytes, 1000.0, unitNames, 6);
}

QString model(const Scan::Result& scan)
{
    const QString maker = scan.maker.trimmed();
    const QString model = scan.model.trimmed();
    // Some makers put their name in the model too: "LENOVO" and "LENOVO ThinkPad" make one name.
    if (!maker.isEmpty() && model.startsWith(maker, Qt::CaseInsensitive))
        return model;
    return joined({maker, model}, QStringLiteral(" "));
}

QString processor(const Scan::Result& scan)
{
    QStringList parts{scan.processorModel.simplified()};
    if (scan.cores > 0)
        parts.append(scan.cores == 1 ? QStringLiteral("1 core") : QStringLiteral("%1 cores").arg(scan.cores));
    if (scan.threads > 0)
        parts.append(scan.threads == 1 ? QStringLiteral("1 thread") : QStringLiteral("%1 threads").arg(scan.threads));
    return joined(parts, QStringLiteral(", "));
}

QString memory(const Scan::Result& scan)
{
    // The modules say what is fitted; the kernel's total leaves out what it keeps for itself.
    qint64 fitted = 0;
    for (const Scan::MemoryModule& module : scan.memoryModules)
        fitted += module.bytes;
    // The total kernel figure is used only when no module reported a size.
    return memorySize(fitted > 0 ? fitted : scan.memoryBytes);
}

QString memoryModules(const Scan::Result& scan)
{
    // Alike modules are counted together, in the order they were first found.
    QStringList kinds;
    // A QMap iterates in key order, so kinds records the first-seen order and counts only tallies.
    // A module with no size, type or speed gives an empty kind and is skipped.
    QMap<QString, int> counts;
    for (const Scan::MemoryModule& module : scan.memoryModules) {
        const QString kind = joined({memorySize(module.bytes), module.type, module.speed}, QStringLiteral(" "));
        if (kind.isEmpty())
            continue;
        if (!counts.contains(kind))
            kinds.append(kind);
        ++counts[kind];
    }
    QStringList groups;
    for (const QString& kind : kinds)
        groups.append(QStringLiteral("%1 x %2").arg(counts.value(kind)).arg(kind));
    return groups.join(QStringLiteral("; "));
}

QString disks(const Scan::Result& scan)
{
    QStringList parts;
    for (const Scan::Disk& disk : scan.disks)
        parts.append(joined({disk.device, diskSize(disk.bytes)}, QStringLiteral(" ")));
    return joined(parts, QStringLiteral("; "));
}

QString operatingSystem(const Scan::Result& scan)
{
    QString system = joined({scan.osName, scan.osVersion}, QStringLiteral(" "));
    const QString kernel = scan.kernel.trimmed();
    if (kernel.isEmpty())
        return system;
    return joined({system, QStringLiteral("kernel ") + kernel}, QStringLiteral(", "));
}

const Scan::Interface* mainInterface(const Scan::Result& scan)
{
    for (const Scan::Interface& interface : scan.interfaces) {
        const QString address = interface.ipv4.trimmed();
        // The address must be non-empty and not start with "127.", and the interface must not be
        // named "lo". The returned pointer points into scan.interfaces, so it is valid only while
        // scan lives.
        if (!address.isEmpty() && !address.startsWith(QLatin1String("127.")) && interface.name != QLatin1String("lo"))
            return &interface;
    }
    return nullptr;
}

std::vector<Field> fields(const Scan::Result& scan)
{
    const Scan::Interface* interface = mainInterface(scan);
    // With no main interface, the IP, mask and MAC fields are empty, so they never overwrite
    // stored values.
    auto of = [interface](QString Scan::Interface::*member) {
        return interface ? (interface->*member).trimmed() : QString();
    };
    return {
        {QStringLiteral("MachineName"), QStringLiteral("Machine Name"), scan.machineName.trimmed()},
        {QStringLiteral("Model"), QStringLiteral("Model"), model(scan)},
        {QStringLiteral("OSVersion"), QStringLiteral("OS Version"), operatingSystem(scan)},
        {QStringLiteral("Processor"), QStringLiteral("Processor"), processor(scan)},
        {QStringLiteral("RAM"), QStringLiteral("RAM"), memory(scan)},
        {QStringLiteral("RAM_Modules"), QStringLiteral("RAM Modules"), memoryModules(scan)},
        {QStringLiteral("HD"), QStringLiteral("Hard Drive"), disks(scan)},
        {QStringLiteral("SerialNumber"), QStringLiteral("Serial Number"), scan.serialNumber.trimmed()},
        {QStringLiteral("IPAddress"), QStringLiteral("IP Address"), of(&Scan::Interface::ipv4)},
        {QStringLiteral("SubnetMask"), QStringLiteral("Subnet Mask"), of(&Scan::Interface::subnetMask)},
        {QStringLiteral("MACAddress"), QStringLiteral("MAC Address"), of(&Scan::Interface::mac)},
    };
}

QString normalisedMac(const QString& mac)
{
    QString digits;
    for (const QChar c : mac) {
        if (c == QLatin1Char(':') || c == QLatin1Char('-') || c == QLatin1Char('.') || c.isSpace())
            continue;
        // A character outside ASCII is tested as 0, which is not a hex digit, so it rejects the
        // whole text.
        if (!std::isxdigit(c.unicode() < 128 ? static_cast<unsigned char>(c.unicode()) : 0))
            return {};
        digits.append(c.toLower());
    }
    // "00:1A:2B:3C:4D:5E" gives "001a2b3c4d5e". Any other length, or all zeros, gives empty text,
    // which matches nothing.
    if (digits.size() != 12 || digits == QLatin1String("000000000000"))
        return {};
    return digits;
}

QString foldedName(const QString& name)
{
    // Case folding, not lower-casing, is used so that names differing only in case compare equal.
    return name.trimmed().toCaseFolded();
}

} // namespace ScanFields
