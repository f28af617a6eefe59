#pragma once

#include "scan/Scan.h"

#include <QString>

// Reading this computer. Each reader takes the folder that stands for the file system's root, so that
// a test reads a small tree of /sys, /proc and /etc files as it would read the machine. What is read
// only by running a program is taken from the tree instead: the memory modules from the output of
// "dmidecode -t memory" saved as `dmidecode-memory.txt` at the tree's top (none there: as if not run
// by root); rpm and flatpak are run on this computer alone. What could not be read is named, with
// its reason, in the result's `unread`.
namespace Scan {

struct Source
{
    QString root = QStringLiteral("/"); // where /sys, /proc, /etc and /var are read from
    bool readInterfaces = true;         // the network interfaces as Qt sees them (none under a fixture)
    bool readPackages = true;           // dpkg's status file, else rpm, and flatpak
};

// What this computer (or the tree under `source.root`) holds.
Result read(const Source& source = {});

} // namespace Scan
