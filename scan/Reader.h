#pragma once

#include "scan/Scan.h"

#include <QString>

// Reading this computer. Each reader takes the folder that stands for the file system's root, so that
// a test reads a small tree of /sys, /proc and /etc files as it would read the machine.
namespace Scan {

struct Source
{
    QString root = QStringLiteral("/"); // where /sys, /proc, /etc and /var are read from
    bool readInterfaces = true;         // the network interfaces as Qt sees them (none under a fixture)
    bool readPackages = true;           // running dpkg-query, rpm and flatpak
};

// What this computer (or the tree under `source.root`) holds.
Result read(const Source& source = {});

} // namespace Scan
