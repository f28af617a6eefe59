// Reading a computer: the Linux reader on small trees of /sys, /proc and /etc files standing for a
// laptop, a server, a virtual machine and a container, once on this computer; and the scan file's
// format, read back and refused.
#include "scan/Reader.h"
#include "scan/ScanFormat.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QString fixture(const QString& name)
{
    // Joins the fixture directory with a tree's name; the macro is pasted beside a string literal,
    // so it has to expand to a string literal itself.
    return QStringLiteral(QUORVANE_SCAN_FIXTURES "/") + name;
}

// The lists of a scan as one line an entry, so that a table compares them whole.
QStringList modulesOf(const Scan::Result& scan)
{
    QStringList lines;
    // The two-argument arg fills %3 and %4 at once, so an empty speed leaves the line ending in a
    // space, as the server row's "B1 34359738368 DDR4 " expects.
    for (const Scan::MemoryModule& module : scan.memoryModules)
        lines.append(QStringLiteral("%1 %2 %3 %4").arg(module.slot).arg(module.bytes).arg(module.type, module.speed));
    return lines;
}

// The model sits in quotes so that a model with spaces still reads as one field and a missing
// model shows as "", as in the virtual machine's "vda \"\" 21474836480".
QStringList disksOf(const Scan::Result& scan)
{
    QStringList lines;
    for (const Scan::Disk& disk : scan.disks)
        lines.append(QStringLiteral("%1 \"%2\" %3").arg(disk.device, disk.model).arg(disk.bytes));
    return lines;
}

// One "name version source" line for each package, in the order the scan lists them.
QStringList packagesOf(const Scan::Result& scan)
{
    QStringList lines;
    for (const Scan::Package& package : scan.packages)
        lines.append(QStringLiteral("%1 %2 %3").arg(package.name, package.version, package.source));
    return lines;
}

// Compact bytes, the same kind fromJson is given when it reads a file.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The smallest sound scan, with `changes` made to it (a null value takes the field out).
QByteArray scanWith(const QJsonObject& changes)
{
    // The two fields the refusal table shows as required; every other field may be left out and
    // the scan is still read.
    QJsonObject scan{{"format", "1.0"}, {"machineName", "ws-01"}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A null value removes the key, so {"format", QJsonValue()} leaves only machineName and
        // the scan is refused as having no format. Any other value replaces or adds the field.
        if (it.value().isNull())
            scan.remove(it.key());
        else
            scan.insert(it.key(), it.value());
    }
    return json(scan);
}

// Builds count equal entries, used to pass the entry limits by exactly one: 1001 interfaces,
// 100001 packages.
QJsonArray copies(const QJsonValue& value, int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(value);
    return array;
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the table that the slot of
// the same name then runs once per row.
class TestScan : public QObject
{
    Q_OBJECT
private slots:
    void readsEachKindOfComputer_data();
    void readsEachKindOfComputer();
    void aSerialNumberOnlyRootMayReadIsNamed();
    void readsThisComputer();
    void everyFieldGoesThroughTheFile();
    void aNewerMinorVersionIsRead();
    void badScansAreRefused_data();
    void badScansAreRefused();
};

// Each row names a tree under the fixture directory and the values the reader must find in it.
void TestScan::readsEachKindOfComputer_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QStringList>("machine"); // name, maker, model, serial number
    QTest::addColumn<QString>("processor");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("threads");
    // Written as a kilobyte count times 1024 and cast to qint64 first, because the product
    // overflows int: 16211560 * 1024 = 16600637440 bytes for the laptop.
    QTest::addColumn<qint64>("memory");
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<QStringList>("disks");
    QTest::addColumn<QStringList>("system"); // name, version, kernel
    QTest::addColumn<QStringList>("packages");
    // What the reader could not read, one "what: why" text each, in the reader's order; an empty
    // list means everything was found.
    QTest::addColumn<QStringList>("unread");

    // Two fixed disks, a USB stick and a loop device left out; the model's name in product_version;
    // a module given in MB; a removed package's paragraph and a held one.
    QTest::newRow("laptop")
        << "laptop" << QStringList{"laptop-07", "LENOVO", "20S0CTO1WW ThinkPad T14 Gen 1", "PF2ABCDE"}
        << "Intel(R) Core(TM) i5-10210U CPU @ 1.60GHz" << 2 << 4 << qint64(16211560) * 1024
        << QStringList{"ChannelA-DIMM0 8589934592 DDR4 2667 MT/s", "ChannelB-DIMM0 8589934592 DDR4 2667 MT/s"}
        << QStringList{"nvme0n1 \"SAMSUNG MZVLB512HBJQ-000L7\" 512110190592", "sda \"ST1000LM048-2E71\" 1000204886016"}
        << QStringList{"Debian GNU/Linux", "12 (bookworm)", "6.1.0-13-amd64"}
        << QStringList{"bash 5.2.15-2+b2 dpkg", "firefox-esr 115.5.0esr-1~deb12u1 dpkg", "gimp 2.10.34-1 dpkg"}
        << QStringList{};
    // Two sockets of two cores of two threads; an optical drive, an empty card reader, RAID, device
    // mapper, ram and zram devices left out; an empty slot and an unknown speed; a placeholder
    // version; a version in single quotes.
    QTest::newRow("server") << "server" << QStringList{"db-01", "Dell Inc.", "PowerEdge R740", "7XK2M93"}
                            << "Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz" << 4 << 8 << qint64(263856092) * 1024
                            << QStringList{"A1 34359738368 DDR4 2933 MT/s", "B1 34359738368 DDR4 "}
                            << QStringList{"nvme0n1 \"Dell Ent NVMe P5600 MU U.2 1.6TB\" 1600321314816",
                                           "sda \"ST4000NM0035-1V4\" 4000787030016",
                                           "sdb \"ST4000NM0035-1V4\" 4000787030016",
                                           "sdc \"ST4000NM0035-1V4\" 4000787030016",
                                           "sdd \"ST4000NM0035-1V4\" 4000787030016"}
                            << QStringList{"Ubuntu", "22.04.3 LTS (Jammy Jellyfish)", "5.15.0-91-generic"}
                            << QStringList{"openssh-server 1:8.9p1-3ubuntu0.6 dpkg",
                                           "postgresql-14 14.10-0ubuntu0.22.04.1 dpkg"}
                            << QStringList{};
    // An empty product serial and a placeholder board serial; processors without topology; a disk
    // without a model; VERSION_ID alone; no package manager that can be read, no dmidecode output.
    QTest::newRow("virtual machine") << "vm"
                                     << QStringList{"vm-test", "QEMU", "Standard PC (Q35 + ICH9, 2009) pc-q35-7.2", ""}
                                     << "QEMU Virtual CPU version 2.5+" << 2 << 2 << qint64(2035420) * 1024
                                     << QStringList{} << QStringList{"vda \"\" 21474836480"}
                                     << QStringList{"Alpine Linux", "3.19.0", "6.6.7-0-virt"} << QStringList{}
                                     << QStringList{"serial number: not set on this computer",
                                                    "memory modules: needs root",
                                                    "packages: neither dpkg nor rpm is installed"};
    // No DMI, no processor model (ARM), no disks, no os-release, no kernel file.
    QTest::newRow("container") << "container" << QStringList{"ci-runner-5f7c9", "", "", ""} << "" << 1 << 1
                               << qint64(4028408) * 1024 << QStringList{} << QStringList{} << QStringList{"", "", ""}
                               << QStringList{}
                               << QStringList{"maker, model and serial number: this computer gives no DMI information",
                                              "processor model: not in /proc/cpuinfo",
                                              "memory modules: needs root",
                                              "operating system: /etc/os-release cannot be read",
                                              "kernel: /proc/sys/kernel/osrelease cannot be read",
                                              "packages: neither dpkg nor rpm is installed"};
}

void TestScan::readsEachKindOfComputer()
{
    QFETCH(QString, root);
    Scan::Source source;
    // The reader takes its /sys, /proc and /etc files below this root in place of the computer's
    // own.
    source.root = fixture(root);
    source.readInterfaces = false; // Qt reads them from the kernel, never from a tree
    const Scan::Result scan = Scan::read(source);
    QFETCH(QStringList, machine);
    // The four machine fields are compared as one list so that a failure shows all of them
    // together.
    QCOMPARE(QStringList({scan.machineName, scan.maker, scan.model, scan.serialNumber}), machine);
    // QTEST compares with the column of that name in the current row.
    QTEST(scan.processorModel, "processor");
    QTEST(scan.cores, "cores");
    QTEST(scan.threads, "threads");
    QTEST(scan.memoryBytes, "memory");
    QTEST(modulesOf(scan), "modules");
    QTEST(disksOf(scan), "disks");
    QTEST(QStringList({scan.osName, scan.osVersion, scan.kernel}), "system");
    QTEST(packagesOf(scan), "packages");
    QTEST(scan.unread, "unread");
    QCOMPARE(scan.reader, QStringLiteral("linux"));
    // Empty only because readInterfaces was turned off.
    QVERIFY(scan.interfaces.empty());
    const QDateTime at = QDateTime::fromString(scan.scannedAt, Qt::ISODate);
    // The time must parse as ISO 8601 and be in UTC, as the trailing Z marks.
    QVERIFY2(at.isValid() && scan.scannedAt.endsWith(QLatin1Char('Z')), qPrintable(scan.scannedAt));
    // Within a minute of now, so it is the time of reading and not a value taken from the tree.
    QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // Nothing is read when packages are not asked for, and nothing said about them either.
    source.readPackages = false;
    // The same tree read again, with only readPackages changed.
    const Scan::Result without = Scan::read(source);
    QVERIFY(without.packages.empty());
    // All unread texts are joined so that one contains check covers every entry.
    QVERIFY(!without.unread.join(QLatin1Char('\n')).contains(QLatin1String("packages")));
}

void TestScan::aSerialNumberOnlyRootMayReadIsNamed()
{
    // Root reads files whatever their permissions, so the refusal this test needs cannot happen.
    if (::geteuid() == 0)
        QSKIP("root reads every file: a serial number kept from other users cannot be shown");
    QTemporaryDir copy;
    QProcess cp;
    // Copying "laptop/." puts the tree's contents in the temporary directory itself, not in a
    // laptop subdirectory below it.
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), fixture(QStringLiteral("laptop")) + "/.", copy.path()});
    // Both the wait and a zero exit code are needed; a cp that fails leaves an incomplete tree.
    QVERIFY(cp.waitForFinished() && cp.exitCode() == 0);
    // As the kernel keeps them: readable by root alone.
    for (const char* name : {"product_serial", "board_serial"})
        QVERIFY(QFile::setPermissions(copy.filePath(QStringLiteral("sys/class/dmi/id/") + name), QFile::WriteOwner));
    Scan::Source source;
    source.root = copy.path();
    source.readInterfaces = false;
    const Scan::Result scan = Scan::read(source);
    // No serial is given, and exactly one reason names it; the other DMI files are still read, as
    // the model shows.
    QCOMPARE(scan.serialNumber, QString());
    QCOMPARE(scan.unread, QStringList{"serial number: needs root"});
    QCOMPARE(scan.model, QStringLiteral("20S0CTO1WW ThinkPad T14 Gen 1"));
}

void TestScan::readsThisComputer()
{
    QElapsedTimer timer;
    timer.start();
    // The default Source reads this computer, interfaces included.
    const Scan::Result scan = Scan::read();
    qInfo("read in %lld ms", timer.elapsed());
    QVERIFY(!scan.machineName.isEmpty());
    QCOMPARE(scan.machineName, QSysInfo::machineHostName());
    QVERIFY(scan.memoryBytes > 0);
    QVERIFY(scan.threads >= 1);
    // Cores can never exceed threads; each core gives at least one thread.
    QVERIFY(scan.cores >= 1 && scan.cores <= scan.threads);
    QCOMPARE(scan.kernel, QSysInfo::kernelVersion());
    for (const Scan::Disk& disk : scan.disks) {
        QVERIFY2(disk.bytes > 0, qPrintable(disk.device));
        // Each disk has a size, and loop and zram devices are left out here too, as they are in
        // the fixture trees.
        QVERIFY2(!disk.device.startsWith(QLatin1String("loop")) && !disk.device.startsWith(QLatin1String("zram")),
                 qPrintable(disk.device));
    }
    // Packages are demanded only where dpkg's status file exists; on other systems an empty list
    // is allowed.
    if (QFile::exists(QStringLiteral("/var/lib/dpkg/status")))
        QVERIFY(!scan.packages.empty());
    // Every interface Qt knows but the loopback, with its hardware address.
    QStringList expected;
    // Qt's own list, without loopback and in Qt's order; the lists are compared whole, so the
    // reader must match both the members and their order.
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            expected.append(interface.name() + QLatin1Char(' ') + interface.hardwareAddress());
    }
    QStringList found;
    for (const Scan::Interface& interface : scan.interfaces) {
        found.append(interface.name + QLatin1Char(' ') + interface.mac);
        // An address may be missing, but a given one must parse as IPv4.
        QVERIFY(interface.ipv4.isEmpty() || QHostAddress(interface.ipv4).protocol() == QHostAddress::IPv4Protocol);
    }
    QCOMPARE(found, expected);
    // What it read goes into a file and comes back whole.
    QString reason;
    // The scan is written and read back; the reason is filled only when reading fails.
    const std::optional<Scan::Result> back = Scan::fromJson(Scan::toJson(scan), &reason);
    QVERIFY2(back, qPrintable(reason));
    // Comparing the bytes written each time shows any field lost or changed on the way through the
    // file, without needing an equality operator on Result.
    QCOMPARE(Scan::toJson(*back), Scan::toJson(scan));
}

// Every field gets a value that differs from its default, so any field that toJson or fromJson
// skips shows up.
void TestScan::everyFieldGoesThroughTheFile()
{
    Scan::Result scan;
    scan.scannedAt = QStringLiteral("2026-12-14T03:30:00Z");
    scan.reader = QStringLiteral("linux");
    scan.machineName = QStringLiteral("ws-01");
    scan.maker = QStringLiteral("LENOVO");
    scan.model = QStringLiteral("ThinkPad T14");
    scan.serialNumber = QStringLiteral("PF2ABCDE");
    scan.processorModel = QStringLiteral("Intel(R) Core(TM) i5");
    scan.cores = 4;
    scan.threads = 8;
    scan.memoryBytes = qint64(1) << 50; // beyond 32 bits, within what JSON keeps exactly
    // The second module tests the smallest size and empty texts.
    scan.memoryModules = {{"DIMM 0", qint64(16) << 30, "DDR4", "3200 MT/s"}, {"DIMM 1", 1, "", ""}};
    // Quotes inside a text must survive JSON escaping.
    scan.disks = {{"nvme0n1", "Samsung \"Pro\"", 512110190592}};
    scan.osName = QStringLiteral("Debian GNU/Linux");
    scan.osVersion = QStringLiteral("12 (bookworm)");
    scan.kernel = QStringLiteral("6.1.0-13-amd64");
    // wlan0 has no address, so empty texts must come back as well.
    scan.interfaces = {{"eth0", "192.168.1.20", "255.255.255.0", "00:11:22:33:44:55"}, {"wlan0", "", "", "AA:BB"}};
    scan.packages = {{"bash", "5.2", "dpkg"}, {"org.gimp.GIMP", "2.10.36", "flatpak"}};
    scan.unread = QStringList{"memory modules: needs root"};

    const QByteArray file = Scan::toJson(scan);
    const QJsonObject object = QJsonDocument::fromJson(file).object();
    // Written with the format this code produces, "1.0".
    QCOMPARE(object.value("format").toString(), QStringLiteral("1.0"));
    // 2^50 lies below 2^53, so the double JSON stores holds it exactly.
    QCOMPARE(object.value("memoryBytes").toDouble(), double(qint64(1) << 50));
    QCOMPARE(object.value("disks").toArray().at(0).toObject().value("model").toString(), scan.disks[0].model);
    QString reason;
    const std::optional<Scan::Result> back = Scan::fromJson(file, &reason);
    QVERIFY2(back, qPrintable(reason));
    // The format text is split into two whole numbers.
    QCOMPARE(back->versionMajor, 1);
    QCOMPARE(back->versionMinor, 0);
    // The ten text fields are compared as two lists, so a failure shows which one differs.
    QCOMPARE(QStringList({back->scannedAt, back->reader, back->machineName, back->maker, back->model,
                          back->serialNumber, back->processorModel, back->osName, back->osVersion, back->kernel}),
             QStringList({scan.scannedAt, scan.reader, scan.machineName, scan.maker, scan.model, scan.serialNumber,
                          scan.processorModel, scan.osName, scan.osVersion, scan.kernel}));
    QCOMPARE(back->cores, 4);
    QCOMPARE(back->threads, 8);
    QCOMPARE(back->memoryBytes, scan.memoryBytes);
    QCOMPARE(modulesOf(*back), modulesOf(scan));
    QCOMPARE(disksOf(*back), disksOf(scan));
    QCOMPARE(packagesOf(*back), packagesOf(scan));
    // size_t(2) matches the type interfaces.size() returns; QCOMPARE needs both sides to have the
    // same type.
    QCOMPARE(back->interfaces.size(), size_t(2));
    QCOMPARE(QStringList({back->interfaces[0].name, back->interfaces[0].ipv4, back->interfaces[0].subnetMask,
                          back->interfaces[0].mac}),
             QStringList({"eth0", "192.168.1.20", "255.255.255.0", "00:11:22:33:44:55"}));
    QCOMPARE(back->unread, scan.unread);
    // Reading and writing again gives the same bytes, so toJson writes a given Result the same way
    // every time.
    QCOMPARE(Scan::toJson(*back), file);
}

void TestScan::aNewerMinorVersionIsRead()
{
    // A later 1.x adds fields this version does not know, in the scan and in its entries.
    const QByteArray file =
        scanWith({{"format", "1.12"},
                  {"batteryHealth", 87},
                  {"disks", QJsonArray{QJsonObject{{"device", "sda"}, {"bytes", 512}, {"smart", "ok"}}}}});
    // The entry's unknown "smart" field and the scan's "batteryHealth" must be ignored, not
    // refused.
    QString reason;
    const std::optional<Scan::Result> scan = Scan::fromJson(file, &reason);
    QVERIFY2(scan, qPrintable(reason));
    QCOMPARE(scan->versionMajor, 1);
    // "1.12" gives minor 12, not .12: the version is two integers, so 1.12 is newer than 1.2.
    QCOMPARE(scan->versionMinor, 12);
    QCOMPARE(scan->machineName, QStringLiteral("ws-01"));
    // The missing model reads as empty.
    QCOMPARE(disksOf(*scan), QStringList{"sda \"\" 512"});
}

void TestScan::badScansAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    // One character over maxTextLength; the expected messages show the limit as 65536.
    const QString longText(Scan::maxTextLength + 1, QLatin1Char('x'));
    // Cut off in the middle of a value.
    QTest::newRow("not JSON") << QByteArray(R"({"format": "1.0", "machineName": )") << "not JSON";
    // An empty file gets the same reason as broken JSON.
    QTest::newRow("empty file") << QByteArray() << "not JSON";
    // Valid JSON, but not an object.
    QTest::newRow("a list") << QByteArray("[1, 2]") << "not a scan (no JSON object)";
    QTest::newRow("no format") << scanWith({{"format", QJsonValue()}}) << "field \"format\" is missing";
    // The number 1.0 is refused; the format must be a text.
    QTest::newRow("format as a number") << scanWith({{"format", 1.0}}) << "field \"format\" is not a text";
    QTest::newRow("format that is no version")
        << scanWith({{"format", "one"}}) << "field \"format\" is not a version such as \"1.0\"";
    // A newer major version is refused before anything else is looked at: its fields may all differ.
    QTest::newRow("newer major version") << json({{"format", "2.0"}, {"computer", "ws-01"}})
                                         << "made by a newer Quorvane (format 2.0)";
    // A major version below 1 is refused as well.
    QTest::newRow("older major version") << scanWith({{"format", "0.9"}})
                                         << "format 0.9 is older than any this Quorvane reads";
    QTest::newRow("no machine name") << scanWith({{"machineName", QJsonValue()}}) << "field \"machineName\" is missing";
    // Whitespace alone counts as empty, so the name is trimmed before it is checked.
    QTest::newRow("blank machine name") << scanWith({{"machineName", "  "}}) << "field \"machineName\" is empty";
    QTest::newRow("machine name as a number")
        << scanWith({{"machineName", 7}}) << "field \"machineName\" is not a text";
    QTest::newRow("cores as a text") << scanWith({{"cores", "4"}}) << "field \"cores\" is not a number";
    // Counts must lie between 0 and 1000000.
    QTest::newRow("negative threads") << scanWith({{"threads", -1}})
                                      << "field \"threads\" is out of range (0 to 1000000)";
    // A fraction is refused even though it is a number.
    QTest::newRow("cores not whole") << scanWith({{"cores", 2.5}}) << "field \"cores\" is not a whole number";
    // 9007199254740992 is 2^53, the largest range in which a double holds every whole number
    // exactly.
    QTest::newRow("huge memory") << scanWith({{"memoryBytes", 1e300}})
                                 << "field \"memoryBytes\" is out of range (0 to 9007199254740992)";
    QTest::newRow("disks not a list") << scanWith({{"disks", "sda"}}) << "field \"disks\" is not a list";
    // Entries are named by their path and index, here the second disk.
    QTest::newRow("a disk not an object") << scanWith({{"disks", QJsonArray{QJsonObject{{"device", "sda"}}, "sdb"}}})
                                          << "field \"disks[1]\" is not an object";
    QTest::newRow("a disk's size as a text")
        << scanWith({{"disks", QJsonArray{QJsonObject{{"device", "sda"}, {"bytes", "1 TB"}}}}})
        << "field \"disks[0].bytes\" is not a number";
    QTest::newRow("a module's size out of range")
        << scanWith({{"memoryModules", QJsonArray{QJsonObject{{"bytes", -8}}}}})
        << "field \"memoryModules[0].bytes\" is out of range (0 to 9007199254740992)";
    QTest::newRow("a package without a name") << scanWith({{"packages", QJsonArray{QJsonObject{{"version", "1.0"}}}}})
                                              << "field \"packages[0].name\" is missing";
    // An address given as a JSON number is refused; only text is read.
    QTest::newRow("an interface's address as a number")
        << scanWith({{"interfaces", QJsonArray{QJsonObject{{"name", "eth0"}, {"ipv4", 3232235796.0}}}}})
        << "field \"interfaces[0].ipv4\" is not a text";
    QTest::newRow("unread item not a text")
        << scanWith({{"unread", QJsonArray{3}}}) << "field \"unread[0]\" is not a text";
    QTest::newRow("a long model") << scanWith({{"model", longText}})
                                  << "field \"model\" is longer than 65536 characters";
    QTest::newRow("a long package version")
        << scanWith({{"packages", QJsonArray{QJsonObject{{"name", "a"}, {"version", longText}}}}})
        << "field \"packages[0].version\" is longer than 65536 characters";
    // 1001 entries, one over the limit of 1000.
    QTest::newRow("too many interfaces") << scanWith({{"interfaces", copies(QJsonObject{{"name", "veth"}}, 1001)}})
                                         << "field \"interfaces\" holds more than 1000 entries";
    // 100001 entries, one over the limit of 100000.
    QTest::newRow("too many packages") << scanWith({{"packages", copies(QJsonObject{{"name", "p"}}, 100001)}})
                                       << "field \"packages\" holds more than 100000 entries";
    QByteArray large = scanWith({});
    // Spaces after the object keep the JSON valid, so only the size, one byte over maxFileBytes,
    // can cause the refusal.
    large.append(QByteArray(Scan::maxFileBytes - large.size() + 1, ' '));
    QTest::newRow("a file over 32 MiB") << large << "larger than 32 MiB";
}

void TestScan::badScansAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    QString why;
    // fromJson returns an empty optional and fills the reason.
    QVERIFY(!Scan::fromJson(file, &why));
    // The reason must match word for word.
    QCOMPARE(why, reason);
}

// Creates a QCoreApplication and runs every test; no GUI is needed.
QTEST_GUILESS_MAIN(TestScan)
#include "tst_scan.moc"
