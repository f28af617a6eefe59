// The memory modules, from what "dmidecode -t memory" prints: run on this computer by root, or, under
// a tree standing for a computer, the output captured in its dmidecode-memory.txt.
#include "scan/LinuxReader.h"

#include <QStandardPaths>

#include <unistd.h>

namespace Scan::Linux {

namespace {

// "16 GB", "16384 MB", "No Module Installed"
qint64 sizeOf(QByteArrayView text)
{
    const QList<QByteArrayView> words = pieces(text, ' ');
    if (words.size() != 2)
        return 0;
    bool ok = false;
    const qint64 number = words.front().toLongLong(&ok);
    if (!ok || number <= 0)
        return 0;
    const QByteArrayView unit = words.back();
    // Each unit is a power of 1024, so "16 GB" becomes 16 << 30 = 17179869184 bytes. A unit not in
    // this list gives 0.
    int shift = 0;
    if (unit == "bytes")
        shift = 0;
    else if (unit == "kB" || unit == "KB")
        shift = 10;
    else if (unit == "MB")
        shift = 20;
    else if (unit == "GB")
        shift = 30;
    else if (unit == "TB")
        shift = 40;
    else
        return 0;
    return number << shift;
}

// dmidecode's "Unknown" and "Other" become an empty text, so no placeholder reaches the result.
QString known(QByteArrayView value)
{
    const QString text = QString::fromUtf8(value);
    return text == QLatin1String("Unknown") || text == QLatin1String("Other") ? QString() : text;
}

} // namespace

std::vector<MemoryModule> memoryModulesFrom(const QByteArray& dmidecodeOutput)
{
    std::vector<MemoryModule> modules;
    MemoryModule module;
    bool inDevice = false;
    // Closes the current record. Only a Memory Device with a nonzero size is kept, so empty slots
    // are dropped. The state is then reset for the next record.
    const auto finish = [&] {
        if (inDevice && module.bytes > 0)
            modules.push_back(module);
        // A "Size" of anything but a number and a unit gives 0, and so does "No Module Installed",
        // which is three words. memoryModulesFrom treats 0 as an empty slot.
        module = {};
        inDevice = false;
    };
    for (const QByteArrayView rawLine : pieces(dmidecodeOutput, '\n')) {
        const QByteArrayView line = rawLine.trimmed();
        // The test is on rawLine and not the trimmed line: a record's field lines begin with a
        // tab, while headings and blank lines do not.
        if (!rawLine.startsWith('\t')) { // a record's heading, or a blank line between records
            finish();
            // Only a "Memory Device" record's fields are taken. Any other heading makes the lines
            // up to the next heading be skipped.
            inDevice = line == "Memory Device";
            continue;
        }
        if (!inDevice)
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArrayView key = line.first(colon);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (key == "Size")
            module.bytes = sizeOf(value);
        else if (key == "Locator")
            module.slot = QString::fromUtf8(value);
        else if (key == "Type")
            module.type = known(value);
        else if (key == "Speed")
            module.speed = known(value);
    }
    // The last record has no heading or blank line after it to close it.
    finish();
    return modules;
}

void readMemoryModules(const Source& source, Result& scan)
{
    std::optional<QByteArray> output;
    QString why;
    // Under a tree the saved output is read instead. A missing file is reported as "needs root",
    // as if dmidecode had not been run by root.
    if (!onThisComputer(source)) {
        output = readFile(source.root, QStringLiteral("/dmidecode-memory.txt"));
        why = QStringLiteral("needs root");
    } else if (::geteuid() != 0) {
        why = QStringLiteral("needs root");
    } else if (const QString dmidecode = QStandardPaths::findExecutable(QStringLiteral("dmidecode"));
               dmidecode.isEmpty()) {
        why = QStringLiteral("dmidecode is not installed");
    } else {
        output = runProgram(dmidecode, {QStringLiteral("-t"), QStringLiteral("memory")}, &why);
    }
    if (!output) {
        scan.unread.append(QStringLiteral("memory modules: ") + why);
        return;
    }
    scan.memoryModules = memoryModulesFrom(*output);
    // Output that lists no installed module is still reported, so an empty list comes with its
    // reason.
    if (scan.memoryModules.empty())
        scan.unread.append(QStringLiteral("memory modules: none listed by dmidecode"));
}

} // namespace Scan::Linux
