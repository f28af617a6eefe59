#pragma once

#include "scan/Reader.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The Linux reader, one part per source. Each part reads its files under `source.root` and fills
// its own fields of `scan`, adding to `scan.unread` what it could not read and why.
namespace Scan::Linux {

// Whether the source is this computer itself rather than a tree standing for one.
bool onThisComputer(const Source& source);
// Where the machine's `path` ("/proc/meminfo") is under `root`.
QString underRoot(const QString& root, const QString& path);
// A file of the machine ("/proc/meminfo") as found under `root`: its bytes, or nothing with `denied`
// telling whether it is there but only root may read it.
std::optional<QByteArray> readFile(const QString& root, const QString& path, bool* denied = nullptr);
// The same, one line of text with the blanks around it taken off ("" when it cannot be read).
QString readLine(const QString& root, const QString& path);
// The pieces of `text` between each `separator` (lines, columns), as views into it.
QList<QByteArrayView> pieces(QByteArrayView text, char separator);
// What `program` printed on standard output, or nothing with the reason in `why`.
std::optional<QByteArray> runProgram(const QString& program, const QStringList& arguments, QString* why);

void readMachineName(const Source& source, Result& scan);
void readMakerAndModel(const Source& source, Result& scan); // and the serial number
void readProcessor(const Source& source, Result& scan);
void readMemory(const Source& source, Result& scan);
void readMemoryModules(const Source& source, Result& scan);
void readDisks(const Source& source, Result& scan);
void readOperatingSystem(const Source& source, Result& scan);
void readKernel(const Source& source, Result& scan);
void readPackages(const Source& source, Result& scan);

// The parsers, on the text each source gives.
std::vector<MemoryModule> memoryModulesFrom(const QByteArray& dmidecodeOutput);
std::vector<Package> dpkgPackagesFrom(const QByteArray& status);

} // namespace Scan::Linux
