// Scans of computers put into an inventory: read, matched to machines, planned, then written in one
// transaction after an automatic backup.
#include "inventory/ScanImport.h"

#include "inventory/Backups.h"
#include "inventory/History.h"
#include "inventory/Links.h"
#include "inventory/Records.h"
#include "inventory/ScanFields.h"
#include "scan/ScanFormat.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/SeatCount.h"
#include "store/Transaction.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace ScanImport {

namespace {

using Ref = qint64; // a machine's key; one only planned (not written) gets a negative one
using Action = MachinePlan::Action;

// How many keys one select binds.
constexpr qsizetype chunk = 500;

const QString licencesUsedUp = QStringLiteral("You have used all your licenses for this product.");

QString marks(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

// A serial number as labels and readers may write it: blanks around it and letters in either case.
QString foldedSerial(const QString& serial)
{
    return serial.trimmed().toUpper();
}

struct Product
{
    QString key;
    QString product; // as a package is called: the product's name without its version
    QString name;    // "Product Version", as the history names it
    QString version;
    QString seats; // its free seats, as the text stands after this run's installations
};

// What the inventory holds that a scan is matched against, read with a few selects for the whole
// import rather than one per scan: the machines by serial number, MAC address and name (one pass
// over the columns that find a machine, hashed), the stored fields and installations of the machines
// matched (selected by key), and the products by name.
struct Known
{
    QHash<QString, QList<Ref>> bySerial;
    QHash<QString, QList<Ref>> byMac;
    QHash<QString, QList<Ref>> byName;
    QHash<Ref, QString> names;                  // each machine's stored name
    QHash<Ref, QHash<QString, QString>> stored; // the matched machines' fields
    QHash<Ref, QList<QString>> installations;   // the matched machines' products, by key
    QHash<QString, QList<Product*>> productsByName;
    std::map<QString, Product> products; // by key

    void addMachine(Ref key, const QString& name, const QString& serial, const QString& mac)
    {
        if (!foldedSerial(serial).isEmpty())
            bySerial[foldedSerial(serial)].append(key);
        if (const QString digits = ScanFields::normalisedMac(mac); !digits.isEmpty())
            byMac[digits].append(key);
        if (!ScanFields::foldedName(name).isEmpty())
            byName[ScanFields::foldedName(name)].append(key);
        names.insert(key, name);
    }

    bool loadMachines(Database& db)
    {
        auto rows =
            db.select(QStringLiteral("SELECT ID_Machine, MachineName, SerialNumber, MACAddress FROM Machines ORDER BY "
                                     "ID_Machine"));
        if (!rows)
            return false;
        for (; !rows->eof(); rows->moveNext())
            addMachine(rows->fieldAt(1).toLongLong(), rows->fieldAt(2), rows->fieldAt(3), rows->fieldAt(4));
        return true;
    }

    bool loadProducts(Database& db)
    {
        auto rows = db.select(
            QStringLiteral("SELECT ID_Software, Product, Version, SeatsAvailable FROM Software ORDER BY ID_Software"));
        if (!rows)
            return false;
        for (; !rows->eof(); rows->moveNext()) {
            Product product{rows->fieldAt(1), rows->fieldAt(2),
                            History::recordName(QStringLiteral("Software"),
                                                {QStringLiteral("Product"), QStringLiteral("Version")},
                                                {rows->fieldAt(2), rows->fieldAt(3)}),
                            rows->fieldAt(3), rows->fieldAt(4)};
            Product& kept = products[product.key] = product;
            if (!ScanFields::foldedName(rows->fieldAt(2)).isEmpty())
                productsByName[ScanFields::foldedName(rows->fieldAt(2))].append(&kept);
        }
        return true;
    }

    // The fields and installations of the machines `keys`, a chunk of keys a select.
    bool loadMatched(Database& db, const QList<Ref>& keys, const std::vector<ScanFields::Field>& columns)
    {
        QStringList names;
        for (const ScanFields::Field& field : columns)
            names.append(field.column);
        for (qsizetype from = 0; from < keys.size(); from += chunk) {
            QStringList values;
            for (qsizetype i = from; i < std::min(keys.size(), from + chunk); ++i)
                values.append(QString::number(keys.at(i)));
            auto rows = db.select(QStringLiteral("SELECT ID_Machine, %1 FROM Machines WHERE ID_Machine IN (%2)")
                                      .arg(names.join(QStringLiteral(", ")), marks(values.size())),
                                  values);
            if (!rows)
                return false;
            for (; !rows->eof(); rows->moveNext()) {
                QHash<QString, QString>& fields = stored[rows->fieldAt(1).toLongLong()];
                for (qsizetype c = 0; c < names.size(); ++c)
                    fields.insert(names.at(c), rows->fieldAt(static_cast<int>(c) + 2));
            }
            auto installed = db.select(
                QStringLiteral("SELECT ID_Machine, ID_Software FROM MachineSoftware WHERE ID_Machine IN (%1) ORDER BY "
                               "ID_MachineSoftware")
                    .arg(marks(values.size())),
                values);
            if (!installed)
                return false;
            for (; !installed->eof(); installed->moveNext())
                installations[installed->fieldAt(1).toLongLong()].append(installed->fieldAt(2));
        }
        return true;
    }
};

QString keysText(const QList<Ref>& keys)
{
    // Machines only planned have no key yet: they are the ones an earlier scan of this import adds.
    auto text = [](Ref key) { return key > 0 ? QString::number(key) : QStringLiteral("one this import adds"); };
    return QStringLiteral("ID_Machine %1 and %2%3")
        .arg(text(keys.at(0)), text(keys.at(1)), keys.size() > 2 ? QStringLiteral(" among others") : QString());
}

// The machine a scan matches: by serial number, else by MAC address, else by name. Nothing and no
// reason when none matches; nothing and the reason when the scan names no machine or matches two.
std::optional<Ref> match(const Known& known, const Scan::Result& scan, QString& matchedBy, QString& reason)
{
    const QString serial = foldedSerial(scan.serialNumber);
    if (!serial.isEmpty()) {
        const QList<Ref> found = known.bySerial.value(serial);
        if (found.size() > 1) {
            reason = QStringLiteral("%1 machines have the serial number \"%2\" (%3)")
                         .arg(found.size())
                         .arg(scan.serialNumber.trimmed(), keysText(found));
            return std::nullopt;
        }
        if (found.size() == 1) {
            matchedBy = QStringLiteral("serial number");
            return found.constFirst();
        }
    }
    QList<Ref> byMac;
    bool anyMac = false;
    for (const Scan::Interface& interface : scan.interfaces) {
        const QString digits = ScanFields::normalisedMac(interface.mac);
        anyMac = anyMac || !digits.isEmpty();
        for (const Ref key : known.byMac.value(digits))
            if (!byMac.contains(key))
                byMac.append(key);
    }
    if (byMac.size() > 1) {
        reason = QStringLiteral("its MAC addresses match %1 machines (%2)").arg(byMac.size()).arg(keysText(byMac));
        return std::nullopt;
    }
    if (byMac.size() == 1) {
        matchedBy = QStringLiteral("MAC address");
        return byMac.constFirst();
    }
    const QString name = ScanFields::foldedName(scan.machineName);
    if (!name.isEmpty()) {
        const QList<Ref> found = known.byName.value(name);
        if (found.size() > 1) {
            reason = QStringLiteral("%1 machines are named \"%2\" (%3)")
                         .arg(found.size())
                         .arg(scan.machineName.trimmed(), keysText(found));
            return std::nullopt;
        }
        if (found.size() == 1) {
            matchedBy = QStringLiteral("machine name");
            return found.constFirst();
        }
    }
    if (serial.isEmpty() && !anyMac && name.isEmpty())
        reason = QStringLiteral("it names no machine: no serial number, MAC address or machine name");
    return std::nullopt;
}

class Run
{
public:
    Run(Database& db, bool install, bool write) : m_db(db), m_install(install), m_write(write) {}

    Plan plan(const QList<Read>& scans);

private:
    Outcome failed() const { return Outcome::failed(m_db.errorMessage(), m_db.errorCode()); }
    // The installations a scan's packages call for, reported (and with `install`, planned or written).
    bool installations(const Scan::Result& scan, Ref machine, MachinePlan& plan);
    bool write(Ref& machine, MachinePlan& plan, const std::vector<ScanFields::Field>& fields);

    Database& m_db;
    bool m_install;
    bool m_write;
    Known m_known;
    Ref m_nextPlanned = -1;
    Outcome m_failure = Outcome::done();
};

bool Run::installations(const Scan::Result& scan, Ref machine, MachinePlan& plan)
{
    // A scan that read no packages says nothing about what is installed.
    if (scan.packages.empty())
        return true;
    QHash<QString, QString> versions; // folded package name -> version
    for (const Scan::Package& package : scan.packages)
        versions.insert(ScanFields::foldedName(package.name), package.version.trimmed());
    const QList<QString> recorded = m_known.installations.value(machine);
    QSet<QString> recordedNames;
    for (const QString& key : recorded) {
        const auto product = m_known.products.find(key);
        if (product == m_known.products.end())
            continue;
        // The product's own name, without its version: that is what a package is called.
        const QString name = ScanFields::foldedName(product->second.product);
        recordedNames.insert(name);
        if (!versions.contains(name) && !plan.noLongerFound.contains(product->second.name))
            plan.noLongerFound.append(product->second.name);
    }
    for (const Scan::Package& package : scan.packages) {
        const QString name = ScanFields::foldedName(package.name);
        const QList<Product*> products = m_known.productsByName.value(name);
        if (products.isEmpty() || recordedNames.contains(name))
            continue;
        recordedNames.insert(name); // a package listed twice (dpkg and flatpak) is one product
        // The product of the version installed, when the inventory has it; else the first of that name.
        Product* product = products.constFirst();
        for (Product* candidate : products)
            if (candidate->version.trimmed() == package.version.trimmed()) {
                product = candidate;
                break;
            }
        plan.notRecorded.append(product->name);
        if (!m_install)
            continue;
        plan.installed.append(product->name);
        if (SeatCount::read(product->seats) < 1)
            plan.overUsed.append(product->name);
        product->seats = SeatCount::adjusted(product->seats, -1);
        m_known.installations[machine].append(product->key);
        if (m_write && machine > 0) {
            const Links::Installed done = Links::install(m_db, QString::number(machine), product->key);
            if (!done.outcome) {
                m_failure = done.outcome.kind == Outcome::Kind::Failed ? done.outcome : failed();
                return false;
            }
        }
    }
    return true;
}

bool Run::write(Ref& machine, MachinePlan& plan, const std::vector<ScanFields::Field>& fields)
{
    // Through the door a Save goes through: only the fields that differ, each from the text just read
    // under the write lock, with its changed (or added) entry in the history.
    RecordValue record{QStringLiteral("Machines"),
                       QStringLiteral("ID_Machine"),
                       plan.action == Action::Add ? QString() : QString::number(machine),
                       {},
                       std::nullopt};
    const QHash<QString, QString> stored = m_known.stored.value(machine);
    for (const ScanFields::Field& field : fields) {
        if (!plan.fields.contains(field.caption))
            continue;
        record.columns.push_back({field.column, field.value, true, stored.value(field.column), field.caption});
    }
    const Outcome saved = Records::save(m_db, record);
    if (!saved) {
        m_failure = saved.kind == Outcome::Kind::Failed ? saved : Outcome::failed(saved.message);
        return false;
    }
    if (plan.action == Action::Add) {
        machine = saved.key.toLongLong();
        plan.machineKey = saved.key;
    }
    return true;
}

Plan Run::plan(const QList<Read>& scans)
{
    Plan plan;
    const std::vector<ScanFields::Field> columns = ScanFields::fields(Scan::Result{});
    if (!m_known.loadMachines(m_db) || !m_known.loadProducts(m_db)) {
        plan.outcome = failed();
        return plan;
    }
    // Each scan's machine first, then every matched machine's fields and installations at once.
    std::vector<std::optional<Ref>> matched(static_cast<size_t>(scans.size()));
    QList<Ref> keys;
    for (qsizetype s = 0; s < scans.size(); ++s) {
        MachinePlan machine;
        machine.fileName = scans.at(s).fileName;
        if (!scans.at(s).scan) {
            machine.reason = scans.at(s).reason;
        } else {
            matched[static_cast<size_t>(s)] = match(m_known, *scans.at(s).scan, machine.matchedBy, machine.reason);
            if (const auto& key = matched[static_cast<size_t>(s)]; key && *key > 0 && !keys.contains(*key))
                keys.append(*key);
        }
        plan.machines.append(machine);
    }
    if (!m_known.loadMatched(m_db, keys, columns)) {
        plan.outcome = failed();
        return plan;
    }
    for (qsizetype s = 0; s < scans.size(); ++s) {
        MachinePlan& machine = plan.machines[s];
        if (!scans.at(s).scan)
            continue;
        const Scan::Result& scan = *scans.at(s).scan;
        std::optional<Ref> key = matched[static_cast<size_t>(s)];
        if (!key && machine.reason.isEmpty()) {
            // A machine an earlier scan of this import added is matched as the inventory now holds it.
            key = match(m_known, scan, machine.matchedBy, machine.reason);
        }
        if (!machine.reason.isEmpty()) {
            machine.action = Action::Refused;
            continue;
        }
        const std::vector<ScanFields::Field> fields = ScanFields::fields(scan);
        const QHash<QString, QString> stored = key ? m_known.stored.value(*key) : QHash<QString, QString>{};
        for (const ScanFields::Field& field : fields) {
            // An empty found value never overwrites what the record holds.
            if (!field.value.isEmpty() && (!key || stored.value(field.column) != field.value))
                machine.fields.append(field.caption);
        }
        Ref ref = key ? *key : 0;
        machine.action = !key ? Action::Add : machine.fields.isEmpty() ? Action::Unchanged : Action::Update;
        machine.machineName = scan.machineName.trimmed();
        if (key) {
            machine.machineKey = *key > 0 ? QString::number(*key) : QString();
            if (machine.machineName.isEmpty())
                machine.machineName = m_known.names.value(*key);
        }
        if (m_write && machine.action != Action::Unchanged && !write(ref, machine, fields)) {
            plan.outcome = m_failure;
            return plan;
        }
        if (!key) {
            if (!m_write)
                ref = m_nextPlanned--;
            // Later scans of the same machine find it.
            QString mac;
            if (const Scan::Interface* interface = ScanFields::mainInterface(scan))
                mac = interface->mac;
            m_known.addMachine(ref, scan.machineName.trimmed(), scan.serialNumber, mac);
            for (const Scan::Interface& interface : scan.interfaces)
                if (const QString digits = ScanFields::normalisedMac(interface.mac);
                    !digits.isEmpty() && !m_known.byMac.value(digits).contains(ref))
                    m_known.byMac[digits].append(ref);
            QHash<QString, QString>& kept = m_known.stored[ref];
            for (const ScanFields::Field& field : fields)
                kept.insert(field.column, field.value);
        } else {
            for (const ScanFields::Field& field : fields)
                if (!field.value.isEmpty())
                    m_known.stored[ref].insert(field.column, field.value);
        }
        if (!installations(scan, ref, machine)) {
            plan.outcome = m_failure;
            return plan;
        }
    }
    const int refused = plan.count(Action::Refused);
    plan.outcome = refused == 0 ? Outcome::done()
                                : Outcome::refused(refused == 1 ? QStringLiteral("1 scan was refused, so nothing was "
                                                                                 "imported.")
                                                                : QStringLiteral("%1 scans were refused, so nothing "
                                                                                 "was imported.")
                                                                      .arg(refused));
    return plan;
}

QString quoted(const QStringList& names)
{
    return names.join(QStringLiteral(", "));
}

} // namespace

int Plan::count(MachinePlan::Action action) const
{
    return static_cast<int>(std::count_if(machines.cbegin(), machines.cend(),
                                          [action](const MachinePlan& machine) { return machine.action == action; }));
}

QString Plan::counts() const
{
    return QStringLiteral("%1 new, %2 updated, %3 unchanged, %4 refused")
        .arg(count(Action::Add))
        .arg(count(Action::Update))
        .arg(count(Action::Unchanged))
        .arg(count(Action::Refused));
}

QStringList Plan::summary() const
{
    QStringList lines;
    for (const MachinePlan& machine : machines) {
        const QString key =
            machine.machineKey.isEmpty() ? QString() : QStringLiteral(", ID_Machine ") + machine.machineKey;
        switch (machine.action) {
        case Action::Refused:
            lines.append(QStringLiteral("%1: refused: %2").arg(machine.fileName, machine.reason));
            continue;
        case Action::Add:
            lines.append(QStringLiteral("%1: new machine \"%2\"%3: %4")
                             .arg(machine.fileName, machine.machineName, key, quoted(machine.fields)));
            break;
        case Action::Update:
            lines.append(
                QStringLiteral("%1: machine \"%2\"%3 (matched by %4) updated: %5")
                    .arg(machine.fileName, machine.machineName, key, machine.matchedBy, quoted(machine.fields)));
            break;
        case Action::Unchanged:
            lines.append(QStringLiteral("%1: machine \"%2\"%3 (matched by %4) unchanged")
                             .arg(machine.fileName, machine.machineName, key, machine.matchedBy));
            break;
        }
        if (!machine.notRecorded.isEmpty())
            lines.append(QStringLiteral("  installed but not recorded: ") + quoted(machine.notRecorded));
        if (!machine.noLongerFound.isEmpty())
            lines.append(QStringLiteral("  recorded but no longer found: ") + quoted(machine.noLongerFound));
        if (!machine.installed.isEmpty())
            lines.append(QStringLiteral("  installations added: ") + quoted(machine.installed));
        for (const QString& product : machine.overUsed)
            lines.append(QStringLiteral("  %1: %2").arg(product, licencesUsedUp));
    }
    lines.append(counts());
    return lines;
}

QString seatsUsedUpMessage()
{
    return licencesUsedUp;
}

QList<Read> readAll(const QList<Source>& sources)
{
    QList<Read> all;
    for (const Source& source : sources) {
        Read read{source.fileName, std::nullopt, {}};
        QString reason;
        read.scan = Scan::fromJson(source.bytes, &reason);
        if (!read.scan)
            read.reason = reason.isEmpty() ? QStringLiteral("not a scan") : reason;
        all.append(read);
    }
    return all;
}

Plan preview(Database& db, const QList<Read>& scans, bool install)
{
    // Read under one snapshot, so that the machines and products agree with each other.
    Transaction snapshot(db, Transaction::Kind::Snapshot);
    if (!snapshot.begun()) {
        Plan plan;
        plan.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return plan;
    }
    return Run(db, install, false).plan(scans);
}

Imported import(Database& db, const QList<Read>& scans, bool install, const QString& backupFolder)
{
    Imported imported;
    {
        Transaction snapshot(db, Transaction::Kind::Snapshot);
        if (!snapshot.begun()) {
            imported.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
            return imported;
        }
        imported.plan = Run(db, install, false).plan(scans);
    }
    if (!imported.plan.outcome) {
        imported.outcome = imported.plan.outcome;
        return imported;
    }
    const Backups::Made backup = Backups::makeAutomatic(db.file(), backupFolder, Backups::Reason::Import);
    if (!backup.outcome) {
        imported.outcome =
            Outcome::failed(QStringLiteral("The inventory could not be backed up first, so nothing was imported: %1")
                                .arg(backup.outcome.message),
                            backup.outcome.code);
        return imported;
    }
    imported.backup = backup.path;

    // Planned again under the write lock, so that what is written fits the inventory as it is now;
    // nothing of it stays unless all of it is committed.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun()) {
        imported.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return imported;
    }
    Plan written = Run(db, install, true).plan(scans);
    if (!written.outcome) {
        imported.outcome = written.outcome;
        if (written.outcome.kind == Outcome::Kind::Refused)
            imported.plan = written;
        return imported;
    }
    if (!transaction.commit()) {
        imported.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return imported;
    }
    imported.plan = written;
    imported.outcome = Outcome::done();
    return imported;
}

} // namespace ScanImport
