// The installed packages: dpkg's status file (read, not run), else rpm, plus flatpak when it is
// installed. rpm and flatpak keep their lists in databases of their own, so they are run, and only
// on this computer itself.
#include "scan/LinuxReader.h"

#include <QStandardPaths>

#include <algorithm>

namespace Scan::Linux {

namespace {

// One package a line: the columns the program was asked for, between tabs.
void addLines(const QByteArray& output, const QString& source, Result& scan)
{
    for (const QByteArrayView line : pieces(output, '\n')) {
        const QList<QByteArrayView> columns = pieces(line.trimmed(), '\t');
        if (columns.front().isEmpty())
            continue;
        Package package;
        package.name = QString::fromUtf8(columns.front());
        package.version = columns.size() > 1 ? QString::fromUtf8(columns.at(1)) : QString();
        package.source = source;
        scan.packages.push_back(package);
    }
}

} // namespace

// Paragraphs of "Field: value" lines; a package is installed when its Status ends in "installed"
// ("install ok installed", "hold ok installed"): removed ones keep a paragraph as "config-files".
std::vector<Package> dpkgPackagesFrom(const QByteArray& status)
{
    std::vector<Package> packages;
    Package package;
    bool installed = false;
    const auto finish = [&] {
        if (installed && !package.name.isEmpty()) {
            package.source = QStringLiteral("dpkg");
            packages.push_back(package);
        }
        package = {};
        installed = false;
    };
    for (const QByteArrayView line : pieces(status, '\n')) {
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        if (line.startsWith(' ') || line.startsWith('\t')) // a long field's next line
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArrayView key = line.first(colon);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (key == "Package")
            package.name = QString::fromUtf8(value);
        else if (key == "Version")
            package.version = QString::fromUtf8(value);
        else if (key == "Status")
            installed = value.endsWith(" installed");
    }
    finish();
    return packages;
}

void readPackages(const Source& source, Result& scan)
{
    const std::optional<QByteArray> status = readFile(source.root, QStringLiteral("/var/lib/dpkg/status"));
    const bool here = onThisComputer(source);
    QString why;
    if (status) {
        scan.packages = dpkgPackagesFrom(*status);
    } else if (const QString rpm = here ? QStandardPaths::findExecutable(QStringLiteral("rpm")) : QString();
               !rpm.isEmpty()) {
        const std::optional<QByteArray> listed = runProgram(
            rpm, {QStringLiteral("-qa"), QStringLiteral("--qf"), QStringLiteral("%{NAME}\\t%{VERSION}-%{RELEASE}\\n")},
            &why);
        if (listed)
            addLines(*listed, QStringLiteral("rpm"), scan);
        else
            scan.unread.append(QStringLiteral("packages: ") + why);
    } else {
        scan.unread.append(QStringLiteral("packages: neither dpkg nor rpm is installed"));
    }
    if (const QString flatpak = here ? QStandardPaths::findExecutable(QStringLiteral("flatpak")) : QString();
        !flatpak.isEmpty()) {
        const std::optional<QByteArray> listed =
            runProgram(flatpak, {QStringLiteral("list"), QStringLiteral("--columns=application,version")}, &why);
        if (listed)
            addLines(*listed, QStringLiteral("flatpak"), scan);
        else
            scan.unread.append(QStringLiteral("flatpak packages: ") + why);
    }
    std::stable_sort(scan.packages.begin(), scan.packages.end(),
                     [](const Package& a, const Package& b) { return a.name < b.name; });
}

} // namespace Scan::Linux
