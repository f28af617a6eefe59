// Scans put into an inventory below the windows: the fields a scan fills, matching a scan to a machine
// (serial number, then MAC address, then name) and the refusals, only the differing fields written,
// the installations found and added with their seats, the preview that writes nothing, bad scans, and
// the one transaction after a backup.
#include "../support/CoreTestMain.h"
#include "../support/Fixtures.h"

#include "inventory/Backups.h"
#include "inventory/History.h"
#include "inventory/ScanFields.h"
#include "inventory/ScanImport.h"
#include "store/Database.h"

#include <QDir>

using Action = ScanImport::MachinePlan::Action;
// Lets QtTest table columns hold a whole Scan::Result.
Q_DECLARE_METATYPE(Scan::Result)

namespace {

// The mask is filled only when an address is given; the fields go in name, address, mask, MAC
// order.
Scan::Interface interface(const QString& mac, const QString& ipv4 = {}, const QString& name = QStringLiteral("eth0"))
{
    return {name, ipv4, ipv4.isEmpty() ? QString() : QStringLiteral("255.255.255.0"), mac};
}

// Only the three keys that matching uses are set, with one interface per MAC; every other field
// stays at its default.
Scan::Result scanOf(const QString& name, const QString& serial = {}, const QStringList& macs = {})
{
    Scan::Result scan;
    scan.machineName = name;
    scan.serialNumber = serial;
    for (const QString& mac : macs)
        scan.interfaces.push_back(interface(mac));
    return scan;
}

// A laptop as the reader finds one: two disks, Wi-Fi beside a cable without an address.
Scan::Result laptop()
{
    Scan::Result scan;
    scan.machineName = QStringLiteral("lap-07");
    scan.maker = QStringLiteral("Dell Inc.");
    scan.model = QStringLiteral("Latitude 7490");
    scan.serialNumber = QStringLiteral("5CG7321XYZ");
    scan.processorModel = QStringLiteral("Intel(R) Core(TM) i5-8350U CPU @ 1.70GHz");
    scan.cores = 4;
    scan.threads = 8;
    // The RAM field does not come from this count: fieldsOfAScan expects "16 GB" from the two 8
    // GiB modules, while 16617000000 bytes is about 15.5 GiB.
    scan.memoryBytes = 16'617'000'000;
    scan.memoryModules = {{QStringLiteral("DIMM A"), 8LL << 30, QStringLiteral("DDR4"), QStringLiteral("2400 MT/s")},
                          {QStringLiteral("DIMM B"), 8LL << 30, QStringLiteral("DDR4"), QStringLiteral("2400 MT/s")}};
    scan.disks = {{QStringLiteral("nvme0n1"), QStringLiteral("PM981"), 512'110'190'592},
                  {QStringLiteral("sda"), QStringLiteral("Samsung SSD"), 1'000'204'886'016}};
    scan.osName = QStringLiteral("Debian GNU/Linux");
    scan.osVersion = QStringLiteral("12 (bookworm)");
    scan.kernel = QStringLiteral("6.1.0-13-amd64");
    // Loopback has an address but no MAC, and the cable has a MAC but no address; the expected
    // fields take IP, mask and MAC from wlp2s0, the interface that has a non-loopback address.
    scan.interfaces = {{QStringLiteral("lo"), QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0"), {}},
                       {QStringLiteral("enp0s31f6"), {}, {}, QStringLiteral("10:65:30:AA:BB:01")},
                       {QStringLiteral("wlp2s0"), QStringLiteral("192.168.1.20"), QStringLiteral("255.255.255.0"),
                        QStringLiteral("9C:B6:D0:11:22:33")}};
    return scan;
}

// Names the scans scan1.json, scan2.json and so on, counting from one; the summaries begin with
// these names.
QList<ScanImport::Read> reads(const QList<Scan::Result>& scans)
{
    QList<ScanImport::Read> all;
    for (qsizetype i = 0; i < scans.size(); ++i)
        all.append({QStringLiteral("scan%1.json").arg(i + 1), scans.at(i), {}});
    return all;
}

} // namespace

class TestScanImport : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test; a backup directory that could not be made would fail every import.
    void init() { QVERIFY(m_backups.isValid()); }

    void fieldsOfAScan();
    void fieldsOfAScan_data();
    void matching();
    void matching_data();
    void onlyDifferingFieldsAreWritten();
    void laterScansFindTheMachineAnEarlierOneAdds();
    void installations();
    void previewWritesNothing();
    void badScansRefuseTheWholeImport();
    void oneTransaction();

private:
    // One temporary directory for the whole test object, removed when the object is destroyed.
    QTemporaryDir m_backups;
};

void TestScanImport::fieldsOfAScan_data()
{
    QTest::addColumn<Scan::Result>("scan");
    // Memory counts in binary units and disks in decimal ones: the vm's 4110000000 bytes is 3.83
    // GiB, shown as "3.8 GB", while the disk of 512110190592 bytes is shown as "512 GB".
    QTest::addColumn<QStringList>("values");
    // In the window's order: name, model, OS, processor, RAM, modules, disks, serial, IP, mask, MAC.
    QTest::newRow("laptop with two disks and Wi-Fi")
        << laptop()
        << QStringList{"lap-07",
                       "Dell Inc. Latitude 7490",
                       "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-13-amd64",
                       "Intel(R) Core(TM) i5-8350U CPU @ 1.70GHz, 4 cores, 8 threads",
                       "16 GB",
                       "2 x 8 GB DDR4 2400 MT/s",
                       "nvme0n1 512 GB; sda 1 TB",
                       "5CG7321XYZ",
                       "192.168.1.20",
                       "255.255.255.0",
                       "9C:B6:D0:11:22:33"};
    Scan::Result server;
    server.machineName = QStringLiteral("srv1");
    server.maker = QStringLiteral("LENOVO");
    // The model already begins with the maker, so the Model field is not given "LENOVO" twice.
    server.model = QStringLiteral("LENOVO ThinkSystem SR650");
    // Runs of spaces are collapsed and the ends trimmed, as the expected processor text shows.
    server.processorModel = QStringLiteral("  Intel(R) Xeon(R)   Silver 4210 ");
    // A count of one gives the singular "1 core, 1 thread".
    server.cores = 1;
    server.threads = 1;
    // 1536 GiB is not what the RAM field shows: with modules present, it shows their sum, 32 + 16
    // + 32 = 80 GB.
    server.memoryBytes = 1536LL << 30;
    // Modules of two kinds, counted by kind in the order found.
    server.memoryModules = {{"A1", 32LL << 30, "DDR4", "2933 MT/s"},
                            {"A2", 16LL << 30, "DDR4", "2666 MT/s"},
                            {"B1", 32LL << 30, "DDR4", "2933 MT/s"}};
    // Disks without a model show just device and size: 1500000000000 bytes is "1.5 TB" and
    // 240057409536 is "240 GB".
    server.disks = {{"sda", {}, 1'500'000'000'000}, {"sdb", {}, 240'057'409'536}};
    server.osName = QStringLiteral("Rocky Linux");
    server.osVersion = QStringLiteral("9.3 (Blue Onyx)");
    // docker0 has no address, so IP, mask and MAC come from eno1, the first interface with one.
    server.interfaces = {{"docker0", {}, {}, "02:42:ac:11:00:02"},
                         {"eno1", "10.0.0.5", "255.255.0.0", "3c:ec:ef:00:00:01"},
                         {"eno2", "10.1.0.5", "255.255.0.0", "3c:ec:ef:00:00:02"}};
    QTest::newRow("server with many interfaces") << server
                                                 << QStringList{"srv1",
                                                                "LENOVO ThinkSystem SR650",
                                                                "Rocky Linux 9.3 (Blue Onyx)",
                                                                "Intel(R) Xeon(R) Silver 4210, 1 core, 1 thread",
                                                                "80 GB",
                                                                "2 x 32 GB DDR4 2933 MT/s; 1 x 16 GB DDR4 2666 MT/s",
                                                                "sda 1.5 TB; sdb 240 GB",
                                                                "",
                                                                "10.0.0.5",
                                                                "255.255.0.0",
                                                                "3c:ec:ef:00:00:01"};
    // A virtual machine without a DMI serial, without modules, with its memory from the kernel.
    Scan::Result vm;
    vm.machineName = QStringLiteral("vm-3");
    vm.model = QStringLiteral("Standard PC (Q35 + ICH9, 2009)");
    vm.memoryBytes = 4'110'000'000;
    vm.kernel = QStringLiteral("6.5.0");
    // An interface without an address gives no IP, mask or MAC, as the three empty fields expect.
    vm.interfaces = {interface("52:54:00:12:34:56")};
    // Without an OS name the system field is only the kernel; without modules, RAM comes from
    // memoryBytes.
    QTest::newRow("virtual machine without serial")
        << vm
        << QStringList{"vm-3", "Standard PC (Q35 + ICH9, 2009)", "kernel 6.5.0", "", "3.8 GB", "", "", "", "", "", ""};
}

void TestScanImport::fieldsOfAScan()
{
    QFETCH(Scan::Result, scan);
    QFETCH(QStringList, values);
    QStringList columns;
    QStringList found;
    for (const ScanFields::Field& field : ScanFields::fields(scan)) {
        columns.append(field.column);
        found.append(field.value);
    }
    // Fields come in a fixed order of database columns, whatever the scan holds; an empty value
    // still gives its column.
    QCOMPARE(columns, (QStringList{"MachineName", "Model", "OSVersion", "Processor", "RAM", "RAM_Modules", "HD",
                                   "SerialNumber", "IPAddress", "SubnetMask", "MACAddress"}));
    QCOMPARE(found, values);
}

void TestScanImport::matching_data()
{
    QTest::addColumn<Scan::Result>("scan");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("machine"); // index into the fixture's machines, -1 for none
    QTest::addColumn<QString>("matchedBy");
    QTest::addColumn<QString>("reason"); // %1.. stand for the fixture's keys

    // The enum goes into the table as int; the test casts it back.
    const int update = static_cast<int>(Action::Update);
    const int add = static_cast<int>(Action::Add);
    const int refused = static_cast<int>(Action::Refused);
    // Fixture: 0 alpha SN-1 mac ..01; 1 beta SN-2 mac ..02; 2 Gamma; 3 twin SN-4; 4 TWIN; 5 delta DUP;
    // 6 epsilon DUP; 7 zeta mac ee:08; 8 eta mac EE-08.
    QTest::newRow("serial wins over MAC and name")
        << scanOf("gamma", "SN-1", {"00:11:22:33:44:02"}) << update << 0 << "serial number"
        << "";
    // Serial numbers match without regard to case or surrounding blanks: " sn-2 " finds SN-2.
    QTest::newRow("serial in another case, with blanks") << scanOf("x", " sn-2 ") << update << 1 << "serial number"
                                                         << "";
    QTest::newRow("MAC wins over name, written otherwise")
        << scanOf("alpha", "UNKNOWN", {"00-11-22-33-44-02"}) << update << 1 << "MAC address"
        << "";
    // The MAC without separators matches alpha, even though the name "twin" would match two
    // machines.
    QTest::newRow("MAC wins over two machines of its name")
        << scanOf("twin", {}, {"001122334401"}) << update << 0 << "MAC address"
        << "";
    // Names match without regard to case: "GAMMA" finds Gamma.
    QTest::newRow("name in any case") << scanOf("GAMMA") << update << 2 << "machine name"
                                      << "";
    // twin and TWIN both match "Twin", so the scan is refused; %4 and %5 are the keys of the
    // fourth and fifth machines in the fixture.
    QTest::newRow("two machines of its name") << scanOf("Twin") << refused << -1 << ""
                                              << "2 machines are named \"Twin\" (ID_Machine %4 and %5)";
    // Two machines with the same serial cause a refusal; the scan does not fall back to its name,
    // which matches delta alone.
    QTest::newRow("two machines of its serial number")
        << scanOf("delta", "DUP") << refused << -1 << ""
        << "2 machines have the serial number \"DUP\" (ID_Machine %6 and %7)";
    // ee:08 in lower case and EE-08 with dashes count as one address, so the MAC matches two
    // machines.
    QTest::newRow("two machines of its MAC addresses")
        << scanOf("zeta", {}, {"aa:bb:cc:dd:ee:08"}) << refused << -1 << ""
        << "its MAC addresses match 2 machines (ID_Machine %8 and %9)";
    // Nothing matches, so the scan adds a machine; the plan names no key.
    QTest::newRow("none matches") << scanOf("newbox", "SN-NEW", {"00:00:00:00:00:00"}) << add << -1 << ""
                                  << "";
    // An empty name, no serial and no MACs leave nothing to match by.
    QTest::newRow("names no machine") << scanOf({}) << refused << -1 << ""
                                      << "it names no machine: no serial number, MAC address or machine name";
}

void TestScanImport::matching()
{
    QFETCH(Scan::Result, scan);
    QFETCH(int, action);
    QFETCH(int, machine);
    QFETCH(QString, matchedBy);
    QFETCH(QString, reason);
    TempDatabase file;
    // The keys addMachine returns, in fixture order, so index i in the table stands for
    // keys.at(i).
    const QStringList keys{
        addMachine(file, {{"MachineName", "alpha"}, {"SerialNumber", "SN-1"}, {"MACAddress", "00:11:22:33:44:01"}}),
        addMachine(file, {{"MachineName", "beta"}, {"SerialNumber", "SN-2"}, {"MACAddress", "00:11:22:33:44:02"}}),
        addMachine(file, {{"MachineName", "Gamma"}}),
        addMachine(file, {{"MachineName", "twin"}, {"SerialNumber", "SN-4"}}),
        addMachine(file, {{"MachineName", "TWIN"}}),
        addMachine(file, {{"MachineName", "delta"}, {"SerialNumber", "DUP"}}),
        addMachine(file, {{"MachineName", "epsilon"}, {"SerialNumber", "DUP"}}),
        addMachine(file, {{"MachineName", "zeta"}, {"MACAddress", "aa:bb:cc:dd:ee:08"}}),
        addMachine(file, {{"MachineName", "eta"}, {"MACAddress", "AA-BB-CC-DD-EE-08"}}),
    };
    for (qsizetype i = 0; i < keys.size(); ++i)
        reason.replace(QStringLiteral("%%1").arg(i + 1), keys.at(i));
    // Preview with false: found packages are only reported, not turned into installations.
    const ScanImport::Plan plan = ScanImport::preview(file.db(), reads({scan}), false);
    QCOMPARE(plan.machines.size(), 1);
    const ScanImport::MachinePlan& planned = plan.machines.constFirst();
    QCOMPARE(static_cast<int>(planned.action), action);
    QCOMPARE(planned.reason, reason);
    QCOMPARE(planned.matchedBy, matchedBy);
    QCOMPARE(planned.machineKey, machine < 0 ? QString() : keys.at(machine));
    // The plan's outcome is Refused only when its one scan is refused; Add and Update both end as
    // Done.
    QCOMPARE(plan.outcome.kind,
             action == static_cast<int>(Action::Refused) ? Outcome::Kind::Refused : Outcome::Kind::Done);
}

void TestScanImport::onlyDifferingFieldsAreWritten()
{
    TempDatabase file;
    // Notes is not a field a scan fills, and Model is already what the scan gives.
    const QString key = addMachine(file, {{"MachineName", "lap-07"},
                                          {"Model", "Dell Inc. Latitude 7490"},
                                          {"RAM", "8 GB"},
                                          {"HD", "typed by hand"},
                                          {"SerialNumber", "5CG7321XYZ"},
                                          {"Notes", "keep me"}});
    Scan::Result scan = laptop();
    scan.disks.clear(); // found nothing: the stored text stays
    const ScanImport::Imported imported = ScanImport::import(file.db(), reads({scan}), false, m_backups.path());
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    // Display names of the changed fields only: the name, model and serial are already equal, and
    // HD is skipped because its empty value keeps the stored text.
    QCOMPARE(imported.plan.machines.constFirst().fields, (QStringList{"OS Version", "Processor", "RAM", "RAM Modules",
                                                                      "IP Address", "Subnet Mask", "MAC Address"}));
    QCOMPARE(imported.plan.summary().constFirst(),
             QStringLiteral("scan1.json: machine \"lap-07\", ID_Machine %1 (matched by serial number) updated: OS "
                            "Version, Processor, RAM, RAM Modules, IP Address, Subnet Mask, MAC Address")
                 .arg(key));
    // RAM now holds the scan's value, not the "8 GB" typed before.
    QCOMPARE(file.value("SELECT RAM FROM Machines WHERE ID_Machine = ?", {key}), QStringLiteral("16 GB"));
    QCOMPARE(file.value("SELECT HD FROM Machines WHERE ID_Machine = ?", {key}), QStringLiteral("typed by hand"));
    QCOMPARE(file.value("SELECT Notes FROM Machines WHERE ID_Machine = ?", {key}), QStringLiteral("keep me"));
    QCOMPARE(file.value("SELECT MACAddress FROM Machines WHERE ID_Machine = ?", {key}),
             QStringLiteral("9C:B6:D0:11:22:33"));
    // One changed entry, naming exactly the columns that differed.
    const QList<QStringList> rows = historyRows(file.db());
    QCOMPARE(rows.size(), 1);
    const std::optional<History::StoredEntry> entry = History::read(file.db(), rows.constFirst().at(0).toLongLong());
    QVERIFY(entry);
    QCOMPARE(entry->entry.action, History::Action::Changed);
    QStringList changed;
    for (const History::ColumnChange& change : entry->entry.changes)
        changed.append(change.column);
    // History names database columns, not the display names used in the plan.
    QCOMPARE(changed,
             (QStringList{"OSVersion", "Processor", "RAM", "RAM_Modules", "IPAddress", "SubnetMask", "MACAddress"}));
    // The third change is RAM, and it keeps the value it replaced.
    QCOMPARE(entry->entry.changes.at(2).before, QStringLiteral("8 GB"));

    // The same scan again changes nothing, and says so.
    const ScanImport::Imported again = ScanImport::import(file.db(), reads({scan}), false, m_backups.path());
    QVERIFY(again.outcome.ok());
    QCOMPARE(again.plan.machines.constFirst().action, Action::Unchanged);
    QCOMPARE(historyRows(file.db()).size(), 1);
}

void TestScanImport::laterScansFindTheMachineAnEarlierOneAdds()
{
    TempDatabase file;
    // The first scan adds a machine; the second, with only a name in another case, must find that
    // machine within the same import.
    Scan::Result first = scanOf("new-1", "S-100", {"00:aa:00:aa:00:01"});
    Scan::Result second = scanOf("NEW-1");
    second.osName = QStringLiteral("Debian GNU/Linux");
    const ScanImport::Imported imported =
        ScanImport::import(file.db(), reads({first, second}), false, m_backups.path());
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    // Later scans see what earlier ones plan: one add, then an update of that machine.
    QCOMPARE(imported.plan.counts(), QStringLiteral("1 new, 1 updated, 0 unchanged, 0 refused"));
    // The name takes the second scan's case, and the serial survives because the second scan has
    // none.
    QCOMPARE(file.column("SELECT MachineName || '|' || SerialNumber || '|' || OSVersion FROM Machines"),
             QStringList{"NEW-1|S-100|Debian GNU/Linux"});
    const QList<QStringList> rows = historyRows(file.db());
    QCOMPARE(rows.size(), 2);
    // Column 7 of a history row holds the action's text.
    QCOMPARE(rows.at(0).at(7), QStringLiteral("added"));
    QCOMPARE(rows.at(1).at(7), QStringLiteral("changed"));
}

void TestScanImport::installations()
{
    TempDatabase file;
    const QString machine = addMachine(file, {{"MachineName", "lap-07"}, {"SerialNumber", "5CG7321XYZ"}});
    // Firefox has its one seat free; the GIMP 2.10 row that follows has none.
    const QString firefox =
        addSoftware(file, {{"Product", "Firefox"}, {"Version", "115"}, {"Seats", "1"}, {"SeatsAvailable", "1"}});
    // A second GIMP of another version; the scan's 2.10 must pick the 2.10 row, not this one.
    addSoftware(file, {{"Product", "GIMP"}, {"Version", "2.8"}, {"Seats", "5"}, {"SeatsAvailable", "5"}});
    const QString gimp =
        addSoftware(file, {{"Product", "GIMP"}, {"Version", "2.10"}, {"Seats", "1"}, {"SeatsAvailable", "0"}});
    const QString office =
        addSoftware(file, {{"Product", "Office"}, {"Version", "2019"}, {"Seats", "3"}, {"SeatsAvailable", "2"}});
    const QString keepass = addSoftware(file, {{"Product", "KeePassXC"}, {"Seats", "1"}, {"SeatsAvailable", "0"}});
    // Office and KeePassXC are already recorded on the machine.
    file.addRow("MachineSoftware", {{"ID_Machine", machine}, {"ID_Software", office}, {"SoftwareProduct", "Office"}});
    file.addRow("MachineSoftware",
                {{"ID_Machine", machine}, {"ID_Software", keepass}, {"SoftwareProduct", "KeePassXC"}});
    Scan::Result scan = laptop();
    // Both Firefox packages give one Firefox 115 entry; vim names no product in Software, and
    // KeePassXC, already recorded, appears in neither line of the report.
    scan.packages = {{"firefox-esr", "115", "dpkg"},
                     {"FIREFOX", "115.5", "dpkg"},
                     {"gimp", "2.10", "dpkg"},
                     {"vim", "9.0", "dpkg"},
                     {"keepassxc", "2.7", "dpkg"}};
    const QStringList report{"  installed but not recorded: Firefox 115, GIMP 2.10",
                             "  recorded but no longer found: Office 2019"};

    // Reported only: nothing installed, no seat taken.
    const ScanImport::Plan plan = ScanImport::preview(file.db(), reads({scan}), false);
    QCOMPARE(plan.summary().mid(1, 2), report);
    const ScanImport::Imported reported = ScanImport::import(file.db(), reads({scan}), false, m_backups.path());
    QVERIFY(reported.outcome.ok());
    // Reporting writes the laptop's fields into a machine that had only a name and serial, so it
    // counts as updated, but no installation is added.
    QCOMPARE(reported.plan.summary().mid(1), report + QStringList{"0 new, 1 updated, 0 unchanged, 0 refused"});
    QCOMPARE(file.count("MachineSoftware"), 2);

    // Installed: a seat each, as a drop takes it, and the licence message for the seat it did not have.
    const ScanImport::Imported installed = ScanImport::import(file.db(), reads({scan}), true, m_backups.path());
    QVERIFY2(installed.outcome.ok(), qPrintable(installed.outcome.message));
    const QStringList expected =
        QStringList{QStringLiteral("scan1.json: machine \"lap-07\", ID_Machine %1 (matched by serial number) "
                                   "unchanged")
                        .arg(machine)} +
        report +
        QStringList{"  installations added: Firefox 115, GIMP 2.10",
                    "  GIMP 2.10: You have used all your licenses for this product.",
                    "0 new, 0 updated, 1 unchanged, 0 refused"};
    // GIMP 2.10 had no free seat, so it is installed anyway and the licence message is added.
    QCOMPARE(installed.plan.summary(), expected);
    // New installations follow the two that were already there, in the order of the report.
    QCOMPARE(file.column("SELECT ID_Software FROM MachineSoftware WHERE ID_Machine = ? ORDER BY ID_MachineSoftware",
                         {machine}),
             (QStringList{office, keepass, firefox, gimp}));
    QCOMPARE(file.value("SELECT SeatsAvailable FROM Software WHERE ID_Software = ?", {firefox}), QStringLiteral("0"));
    // Taking a seat from 0 leaves -1; Firefox went from 1 to 0.
    QCOMPARE(file.value("SELECT SeatsAvailable FROM Software WHERE ID_Software = ?", {gimp}), QStringLiteral("-1"));
    QStringList actions;
    for (const QStringList& row : historyRows(file.db()))
        actions.append(row.at(7) + QLatin1Char(' ') + row.at(10));
    // Only the two newest history entries are checked.
    QCOMPARE(actions.mid(actions.size() - 2),
             (QStringList{"product installed Firefox 115", "product installed GIMP 2.10"}));

    // Once recorded, nothing is left to add.
    const ScanImport::Plan after = ScanImport::preview(file.db(), reads({scan}), true);
    // Only the Office line remains; the installation line and the licence message are gone.
    QCOMPARE(after.summary().mid(1),
             (QStringList{"  recorded but no longer found: Office 2019", "0 new, 0 updated, 1 unchanged, 0 refused"}));
}

void TestScanImport::previewWritesNothing()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "lap-07"}});
    addSoftware(file, {{"Product", "vim"}, {"Seats", "1"}, {"SeatsAvailable", "1"}});
    Scan::Result scan = laptop();
    scan.packages = {{"vim", "9.0", "dpkg"}};
    // One scan updates lap-07 and the other would add a new machine, with installations asked for.
    const ScanImport::Plan plan = ScanImport::preview(file.db(), reads({scan, scanOf("other")}), true);
    QCOMPARE(plan.outcome.kind, Outcome::Kind::Done);
    QCOMPARE(plan.counts(), QStringLiteral("1 new, 1 updated, 0 unchanged, 0 refused"));
    // COALESCE is needed because a NULL Model would make the whole concatenation NULL.
    QCOMPARE(file.column("SELECT MachineName || '|' || COALESCE(Model, '') FROM Machines"), QStringList{"lap-07|"});
    QCOMPARE(file.count("MachineSoftware"), 0);
    QCOMPARE(file.value("SELECT SeatsAvailable FROM Software"), QStringLiteral("1"));
    // Not even the history table is created.
    QVERIFY(!History::exists(file.db()));
}

void TestScanImport::badScansRefuseTheWholeImport()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "alpha"}});
    addMachine(file, {{"MachineName", "alpha"}});
    // new-one alone would be added; alpha matches two machines and is refused.
    QList<ScanImport::Read> scans = reads({scanOf("new-one"), scanOf("alpha")});
    // readAll turns file names and their bytes into Reads; a file that cannot be read comes back
    // as a Read that the plan later refuses.
    scans += ScanImport::readAll({{QStringLiteral("garbage.json"), QByteArray("{ not json")}});
    // A directory of its own, so that an empty one shows no backup was made.
    const QTemporaryDir backups;
    const ScanImport::Imported imported = ScanImport::import(file.db(), scans, false, backups.path());
    QCOMPARE(imported.outcome.kind, Outcome::Kind::Refused);
    QCOMPARE(imported.outcome.message, QStringLiteral("2 scans were refused, so nothing was imported."));
    const QStringList summary = imported.plan.summary();
    // The text is cut before " (ID_Machine" because the keys differ from run to run.
    QCOMPARE(summary.at(1).section(QLatin1String(" (ID_Machine"), 0, 0),
             QStringLiteral("scan2.json: refused: 2 machines are named \"alpha\""));
    QVERIFY2(summary.at(2).startsWith(QLatin1String("garbage.json: refused: ")), qPrintable(summary.at(2)));
    // new-one was not added either: one refusal stops every scan.
    QCOMPARE(file.count("Machines"), 2);
    QVERIFY(!History::exists(file.db()));
    QVERIFY(QDir(backups.path()).isEmpty()); // refused before the backup
}

void TestScanImport::oneTransaction()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "lap-07"}, {"Model", "old"}});
    const QString product = addSoftware(file, {{"Product", "vim"}, {"Seats", "2"}, {"SeatsAvailable", "2"}});
    // Only the write meets it: the plan passes, the installation fails inside the transaction, after
    // the machine's update and a new machine were written.
    file.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON MachineSoftware BEGIN SELECT RAISE(ABORT, "
                             "'refused by the test'); END"));
    Scan::Result scan = laptop();
    // Without the serial, the scan finds lap-07 by name, because no MAC is stored for it.
    scan.serialNumber.clear();
    scan.packages = {{"vim", "9.0", "dpkg"}};
    const QTemporaryDir backups;
    // brand-new comes first, so a machine is added before the insert that fails.
    const ScanImport::Imported imported =
        ScanImport::import(file.db(), reads({scanOf("brand-new"), scan}), true, backups.path());
    // Failed rather than Refused: the plan passed, and the write did not.
    QCOMPARE(imported.outcome.kind, Outcome::Kind::Failed);
    QVERIFY2(imported.outcome.message.contains(QLatin1String("refused by the test")),
             qPrintable(imported.outcome.message));
    // The transaction is closed after the failure.
    QVERIFY(!file.db().inTransaction());
    // The rollback undid both the new machine and the model's update.
    QCOMPARE(file.column("SELECT MachineName || '|' || Model FROM Machines"), QStringList{"lap-07|old"});
    // The seat taken for vim was given back as well.
    QCOMPARE(file.value("SELECT SeatsAvailable FROM Software WHERE ID_Software = ?", {product}), QStringLiteral("2"));
    // The history table may exist after the rollback, but only if it is empty.
    QVERIFY(!History::exists(file.db()) || historyRows(file.db()).isEmpty());
    // The backup was made first, and kept its reason.
    const QList<Backups::Backup> made = Backups::list(file.db().file(), backups.path());
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.constFirst().reason, Backups::Reason::Import);
    // The import returns the path of that backup.
    QCOMPARE(imported.backup, made.constFirst().path);
}

// Runs every test of the class under a QCoreApplication.
QUORVANE_CORE_TEST_MAIN(TestScanImport, QCoreApplication)
#include "tst_scanimport.moc"
