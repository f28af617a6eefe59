#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What reading one computer found, as `quorvane scan` writes it and an import of scans reads it.
// Sizes are in bytes; a number that could not be read is 0 and a text that could not be read is
// empty, with the reason in `unread`.
namespace Scan {

// The format's version: a reader takes every scan of its own major version, whatever its minor one
// (fields it does not know are left alone), and refuses a newer major version.
inline constexpr int formatMajor = 1;
inline constexpr int formatMinor = 0;

struct MemoryModule
{
    QString slot; // "DIMM 0"
    qint64 bytes = 0;
    QString type;  // "DDR4"
    QString speed; // "3200 MT/s"
};

struct Disk
{
    QString device; // "nvme0n1"
    QString model;
    qint64 bytes = 0;
};

struct Interface
{
    QString name;       // "eth0"
    QString ipv4;       // "192.168.1.20", empty when the interface has none
    QString subnetMask; // "255.255.255.0"
    QString mac;        // "00:11:22:33:44:55"
};

struct Package
{
    QString name;
    QString version;
    QString source; // "dpkg", "rpm" or "flatpak"
};

struct Result
{
    int versionMajor = formatMajor;
    int versionMinor = formatMinor;
    QString scannedAt; // UTC, ISO 8601 with seconds ("2026-12-14T03:30:00Z")
    QString reader;    // which reader made it: "linux"

    QString machineName;
    QString maker;
    QString model;
    QString serialNumber;

    QString processorModel;
    int cores = 0;
    int threads = 0;

    qint64 memoryBytes = 0;
    std::vector<MemoryModule> memoryModules;

    std::vector<Disk> disks;

    QString osName;    // "Debian GNU/Linux"
    QString osVersion; // "12 (bookworm)"
    QString kernel;    // "6.1.0-13-amd64"

    std::vector<Interface> interfaces;
    std::vector<Package> packages;

    // What could not be read, each with its reason ("serial number: needs root").
    QStringList unread;
};

} // namespace Scan
