// The Linux reader's files: the machine's name, maker, model and serial number, processor, memory,
// operating system and kernel, each from the file the kernel or the distribution provides.
#include "scan/LinuxReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

namespace Scan::Linux {

namespace {

// Firmware fills fields it was not given with texts such as these; they say nothing of the machine.
bool meaningful(const QString& value)
{
    // Entries are lower case and are compared with value.toLower(), so "To Be Filled By O.E.M."
    // matches too.
    static const QSet<QString> placeholders = {
        QStringLiteral("to be filled by o.e.m."),
        QStringLiteral("default string"),
        QStringLiteral("system product name"),
        QStringLiteral("system version"),
        QStringLiteral("system manufacturer"),
        QStringLiteral("system serial number"),
        QStringLiteral("base board serial number"),
        QStringLiteral("chassis serial number"),
        QStringLiteral("not specified"),
        QStringLiteral("not applicable"),
        QStringLiteral("none"),
        QStringLiteral("unknown"),
        QStringLiteral("n/a"),
        QStringLiteral("invalid"),
        QStringLiteral("type1productconfigid"),
        QStringLiteral("0123456789"),
        QStringLiteral("123456789"),
        QStringLiteral("x.x"),
        QStringLiteral("0"),
        QStringLiteral("00000000"),
    };
    // An empty value counts as not meaningful as well.
    return !value.isEmpty() && !placeholders.contains(value.toLower());
}

// "key : value" lines, as /proc/cpuinfo and /proc/meminfo have them.
QString keyOf(QByteArrayView line, QByteArrayView* value)
{
    // Only the first colon splits the line, so a value keeps any colons of its own. A line without
    // a colon gives an empty key, which no caller matches.
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return {};
    *value = line.sliced(colon + 1).trimmed();
    return QString::fromUtf8(line.first(colon).trimmed());
}

} // namespace

QString underRoot(const QString& root, const QString& path)
{
    // Root and path are joined with a slash and cleaned. Root "/" with "/proc/meminfo" gives
    // "/proc/meminfo", and root "tests/tree/" gives "tests/tree/proc/meminfo".
    return QDir::cleanPath(root + QLatin1Char('/') + path);
}

bool onThisComputer(const Source& source)
{
    // A root written as "//" or "/." also cleans to "/", so it counts as this computer.
    return QDir::cleanPath(source.root) == QLatin1String("/");
}

// A piece is kept, empty or not, between each pair of separators and after the last one. "a\n"
// gives "a" and "", and empty text gives one empty piece; the <= in the loop yields that last
// piece. The parsers therefore see trailing blank lines, which they take as record ends.
QList<QByteArrayView> pieces(QByteArrayView text, char separator)
{
    QList<QByteArrayView> result;
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype to = text.indexOf(separator, from);
        if (to < 0)
            to = text.size();
        result.append(text.sliced(from, to - from));
        from = to + 1;
    }
    return result;
}

std::optional<QByteArray> readFile(const QString& root, const QString& path, bool* denied)
{
    const QString file = underRoot(root, path);
    // denied is worked out from the file's permissions before it is opened. It is true only for a
    // file that exists but cannot be read; a missing file leaves it false.
    if (denied) {
        const QFileInfo info(file);
        *denied = info.exists() && !info.isReadable();
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files under /proc and /sys tell no size: readAll reads them to their end all the same.
    return in.readAll();
}

QString readLine(const QString& root, const QString& path)
{
    // A missing file and an empty one both give "".
    return QString::fromUtf8(readFile(root, path).value_or(QByteArray())).trimmed();
}

std::optional<QByteArray> runProgram(const QString& program, const QStringList& arguments, QString* why)
{
    QProcess process;
    process.start(program, arguments, QIODevice::ReadOnly);
    // The process gets 5 s to start and 15 s to finish. If it fails to start or times out, it is
    // killed and waited for briefly, and Qt's error text becomes the reason.
    if (!process.waitForStarted(5000) || !process.waitForFinished(15000)) {
        *why = QStringLiteral("%1 could not be run: %2").arg(program, process.errorString());
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Only the first line of standard error goes into the reason, so the unread entry stays on
        // one line.
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section('\n', 0, 0);
        *why = said.isEmpty() ? QStringLiteral("%1 failed").arg(program)
                              : QStringLiteral("%1 failed: %2").arg(program, said);
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

void readMachineName(const Source& source, Result& scan)
{
    scan.machineName = readLine(source.root, QStringLiteral("/proc/sys/kernel/hostname"));
    // Qt's host name is a fallback only on this computer; under a tree it would name the machine
    // running the scan.
    if (scan.machineName.isEmpty() && onThisComputer(source))
        scan.machineName = QSysInfo::machineHostName();
    if (scan.machineName.isEmpty())
        scan.unread.append(QStringLiteral("machine name: /proc/sys/kernel/hostname cannot be read"));
}

void readMakerAndModel(const Source& source, Result& scan)
{
    const QString dmi = QStringLiteral("/sys/class/dmi/id/");
    // Without the DMI folder, none of maker, model and serial is read, and one entry reports all
    // three.
    if (!QFileInfo(underRoot(source.root, dmi)).isDir()) {
        scan.unread.append(QStringLiteral("maker, model and serial number: this computer gives no DMI information"));
        return;
    }
    const QString maker = readLine(source.root, dmi + QStringLiteral("sys_vendor"));
    if (meaningful(maker))
        scan.maker = maker;
    const QString name = readLine(source.root, dmi + QStringLiteral("product_name"));
    const QString version = readLine(source.root, dmi + QStringLiteral("product_version"));
    QStringList model;
    if (meaningful(name))
        model.append(name);
    // Some makers put the model's name in the version ("20S0CTO1WW" and "ThinkPad T14 Gen 1").
    if (meaningful(version) && !name.contains(version, Qt::CaseInsensitive))
        model.append(version);
    // Name and version are joined with a space. Name "20S0CTO1WW" and version "ThinkPad T14 Gen 1"
    // give "20S0CTO1WW ThinkPad T14 Gen 1". A version that is a placeholder, or that the name
    // already contains, is left out.
    scan.model = model.join(QLatin1Char(' '));
    if (scan.maker.isEmpty())
        scan.unread.append(QStringLiteral("maker: not set on this computer"));
    if (scan.model.isEmpty())
        scan.unread.append(QStringLiteral("model: not set on this computer"));

    // The serial numbers are readable by root only. The machine's own comes first, the board's after.
    bool denied = false;
    // The first meaningful serial wins, the product's before the board's. The return skips the
    // unread entry below.
    for (const QString& file : {QStringLiteral("product_serial"), QStringLiteral("board_serial")}) {
        bool deniedHere = false;
        const QString serial =
            QString::fromUtf8(readFile(source.root, dmi + file, &deniedHere).value_or(QByteArray())).trimmed();
        denied = denied || deniedHere;
        if (meaningful(serial)) {
            scan.serialNumber = serial;
            return;
        }
    }
    // The reason is "needs root" if either file exists but could not be read; otherwise the serial
    // is taken as not set.
    scan.unread.append(denied ? QStringLiteral("serial number: needs root")
                              : QStringLiteral("serial number: not set on this computer"));
}

void readProcessor(const Source& source, Result& scan)
{
    const std::optional<QByteArray> cpuinfo = readFile(source.root, QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo) {
        scan.unread.append(QStringLiteral("processor: /proc/cpuinfo cannot be read"));
        return;
    }
    // Cores are the distinct "physical id/core id" pairs. Threads that share a core count once,
    // while equal core ids on different sockets stay apart: two sockets with core ids 0 to 3 give
    // 8.
    QSet<QString> cores;
    QString physical;
    for (const QByteArrayView line : pieces(*cpuinfo, '\n')) {
        QByteArrayView value;
        const QString key = keyOf(line, &value);
        if (key == QLatin1String("processor")) {
            ++scan.threads;
            // physical is cleared at each processor entry, so an entry without a physical id does
            // not inherit the previous one's.
            physical.clear();
        } else if (key == QLatin1String("physical id")) {
            physical = QString::fromUtf8(value);
        } else if (key == QLatin1String("core id")) {
            cores.insert(physical + QLatin1Char('/') + QString::fromUtf8(value));
        } else if (scan.processorModel.isEmpty() &&
                   (key == QLatin1String("model name") || key == QLatin1String("cpu model") ||
                    key == QLatin1String("Processor"))) {
            // Only the first line with any of these three keys is kept. Its runs of blanks are
            // squeezed to single spaces.
            scan.processorModel = QString::fromUtf8(value).simplified();
        }
    }
    // Without the topology (most virtual machines, many ARM boards) each processor counts as a core.
    scan.cores = cores.isEmpty() ? scan.threads : static_cast<int>(cores.size());
    if (scan.processorModel.isEmpty())
        scan.unread.append(QStringLiteral("processor model: not in /proc/cpuinfo"));
}

void readMemory(const Source& source, Result& scan)
{
    // A file that cannot be read is parsed as empty text, so it reaches the unread entry below.
    const QByteArray meminfo = readFile(source.root, QStringLiteral("/proc/meminfo")).value_or(QByteArray());
    for (const QByteArrayView line : pieces(meminfo, '\n')) {
        QByteArrayView value;
        if (keyOf(line, &value) != QLatin1String("MemTotal"))
            continue;
        bool ok = false;
        // The first word is the number of kB, each taken as 1024 bytes: 16211560 kB gives
        // 16600637440 bytes.
        const qint64 kilobytes = pieces(value, ' ').front().toLongLong(&ok); // "16211560 kB"
        if (ok && kilobytes > 0)
            scan.memoryBytes = kilobytes * 1024;
        // The loop stops at the first MemTotal line, whether or not its number could be read.
        break;
    }
    // Zero also covers a MemTotal line that is missing, not a number, or not positive.
    if (scan.memoryBytes == 0)
        scan.unread.append(QStringLiteral("memory: /proc/meminfo cannot be read"));
}

void readOperatingSystem(const Source& source, Result& scan)
{
    std::optional<QByteArray> release = readFile(source.root, QStringLiteral("/etc/os-release"));
    // /usr/lib/os-release is read only when /etc/os-release cannot be.
    if (!release)
        release = readFile(source.root, QStringLiteral("/usr/lib/os-release"));
    if (!release) {
        scan.unread.append(QStringLiteral("operating system: /etc/os-release cannot be read"));
        return;
    }
    QString versionId;
    for (const QByteArrayView line : pieces(*release, '\n')) {
        const qsizetype equals = line.indexOf('=');
        // Lines with no '=', or with '=' first, such as blanks and comments, are skipped.
        if (equals <= 0)
            continue;
        const QByteArrayView key = line.first(equals).trimmed();
        QString value = QString::fromUtf8(line.sliced(equals + 1).trimmed());
        // Shell quoting: "..." with \" \\ \$ \` escaped, or '...' taken as it stands.
        if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"')) {
            value = value.mid(1, value.size() - 2);
            static const QRegularExpression escaped(QStringLiteral(R"(\\([\\"$`]))"));
            value.replace(escaped, QStringLiteral("\\1"));
        } else if (value.size() >= 2 && value.front() == QLatin1Char('\'') && value.back() == QLatin1Char('\'')) {
            value = value.mid(1, value.size() - 2);
        }
        if (key == "NAME")
            scan.osName = value;
        else if (key == "VERSION")
            scan.osVersion = value;
        else if (key == "VERSION_ID")
            versionId = value;
    }
    // VERSION_ID is used only when there is no VERSION; a file with just VERSION_ID=12 gives "12".
    if (scan.osVersion.isEmpty())
        scan.osVersion = versionId;
}

void readKernel(const Source& source, Result& scan)
{
    scan.kernel = readLine(source.root, QStringLiteral("/proc/sys/kernel/osrelease"));
    // An empty first line counts as unread, just like a missing file.
    if (scan.kernel.isEmpty())
        scan.unread.append(QStringLiteral("kernel: /proc/sys/kernel/osrelease cannot be read"));
}

} // namespace Scan::Linux
