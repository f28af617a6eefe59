/*
 * Turns a Result into JSON and back, checking every field of a scan being imported. toJson writes
 * each field under its own key, with the format as "major.minor" and sizes as doubles. fromJson
 * refuses oversize input, text that is not JSON, and a document that is not an object. It then
 * reads the format first and refuses any major version but formatMajor before reading anything
 * else. All later fields go through one Fields object, which keeps only the first fault; if any
 * fault was met, the whole scan is refused. Keys the reader does not know are ignored, and missing
 * optional ones stay 0 or empty.
 */
#include "scan/ScanFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace Scan {

namespace {

// Numbers are whole and at most 2^53, the largest a JSON reader keeps exactly: 8 PiB, as bytes.
constexpr qint64 maxBytes = qint64(1) << 53;
// This caps cores and threads, and it also keeps their cast to int in fromJson within range.
constexpr qint64 maxProcessors = 1000000;

QJsonArray arrayOf(const std::vector<QJsonObject>& objects)
{
    QJsonArray array;
    for (const QJsonObject& object : objects)
        array.append(object);
    return array;
}

// Reads the fields of a scan, keeping the first fault it meets.
class Fields
{
public:
    // A scan has failed once a fault text has been recorded.
    bool failed() const { return !m_fault.isEmpty(); }
    QString fault() const { return m_fault; }

    // Only the first fault is kept, so the reason names the earliest bad field in reading order.
    void fail(const QString& fault)
    {
        if (m_fault.isEmpty())
            m_fault = fault;
    }

    // at is the field's place prefix: empty at the top level, "disks[2]." inside a list, so a
    // fault names "disks[2].model". A missing field is a fault only when required. A value that is
    // not a string, or is too long, is always a fault. Each fault returns "".
    QString text(const QJsonObject& object, const QString& at, const QString& key, bool required = false)
    {
        const QString name = at + key;
        const QJsonValue value = object.value(key);
        if (value.isUndefined()) {
            if (required)
                fail(QStringLiteral("field \"%1\" is missing").arg(name));
            return {};
        }
        if (!value.isString()) {
            fail(QStringLiteral("field \"%1\" is not a text").arg(name));
            return {};
        }
        const QString text = value.toString();
        if (text.size() > maxTextLength) {
            fail(QStringLiteral("field \"%1\" is longer than %2 characters").arg(name).arg(maxTextLength));
            return {};
        }
        return text;
    }

    // A missing number gives 0 with no fault. JSON numbers come as doubles, so the value must lie
    // within 0 to largest and be whole: -1 and 3.5 both fail. The range is checked first, so 1e300
    // is reported as out of range.
    qint64 number(const QJsonObject& object, const QString& at, const QString& key, qint64 largest)
    {
        const QString name = at + key;
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return 0;
        if (!value.isDouble()) {
            fail(QStringLiteral("field \"%1\" is not a number").arg(name));
            return 0;
        }
        const double number = value.toDouble();
        // The test is written negated, so a value for which neither comparison holds also fails.
        if (!(number >= 0 && number <= double(largest))) {
            fail(QStringLiteral("field \"%1\" is out of range (0 to %2)").arg(name).arg(largest));
            return 0;
        }
        if (number != std::floor(number)) {
            fail(QStringLiteral("field \"%1\" is not a whole number").arg(name));
            return 0;
        }
        return static_cast<qint64>(number);
    }

    // Each entry of a list of objects, handed to `read` with its place ("disks[2].").
    template <typename Read> void objects(const QJsonObject& object, const QString& key, qsizetype most, Read read)
    {
        const QJsonArray array = list(object, key, most);
        // The loop stops at the first fault, so no entry after a bad one is read.
        for (qsizetype i = 0; i < array.size() && !failed(); ++i) {
            const QString at = QStringLiteral("%1[%2]").arg(key).arg(i);
            if (!array.at(i).isObject())
                fail(QStringLiteral("field \"%1\" is not an object").arg(at));
            else
                read(array.at(i).toObject(), at + QLatin1Char('.'));
        }
    }

    // Each entry must be a string no longer than maxTextLength. A bad one is a fault and ends the
    // loop.
    QStringList texts(const QJsonObject& object, const QString& key, qsizetype most)
    {
        QStringList result;
        const QJsonArray array = list(object, key, most);
        for (qsizetype i = 0; i < array.size() && !failed(); ++i) {
            const QString at = QStringLiteral("%1[%2]").arg(key).arg(i);
            if (!array.at(i).isString())
                fail(QStringLiteral("field \"%1\" is not a text").arg(at));
            else if (array.at(i).toString().size() > maxTextLength)
                fail(QStringLiteral("field \"%1\" is longer than %2 characters").arg(at).arg(maxTextLength));
            else
                result.append(array.at(i).toString());
        }
        return result;
    }

private:
    // A missing list gives an empty one with no fault. A list with more than `most` entries is
    // refused as a whole rather than cut short.
    QJsonArray list(const QJsonObject& object, const QString& key, qsizetype most)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return {};
        if (!value.isArray()) {
            fail(QStringLiteral("field \"%1\" is not a list").arg(key));
            return {};
        }
        if (value.toArray().size() > most) {
            fail(QStringLiteral("field \"%1\" holds more than %2 entries").arg(key).arg(most));
            return {};
        }
        return value.toArray();
    }

    QString m_fault;
};

} // namespace

QByteArray toJson(const Result& scan)
{
    QJsonObject root;
    // Gives "1.0" for major 1 and minor 0, the form fromJson's version pattern accepts.
    root.insert(QStringLiteral("format"), QStringLiteral("%1.%2").arg(scan.versionMajor).arg(scan.versionMinor));
    root.insert(QStringLiteral("scannedAt"), scan.scannedAt);
    root.insert(QStringLiteral("reader"), scan.reader);
    root.insert(QStringLiteral("machineName"), scan.machineName);
    root.insert(QStringLiteral("maker"), scan.maker);
    root.insert(QStringLiteral("model"), scan.model);
    root.insert(QStringLiteral("serialNumber"), scan.serialNumber);
    root.insert(QStringLiteral("processorModel"), scan.processorModel);
    root.insert(QStringLiteral("cores"), scan.cores);
    root.insert(QStringLiteral("threads"), scan.threads);
    // Byte counts are written as doubles, JSON's only kind of number. They are exact up to 2^53,
    // the limit fromJson checks them against.
    root.insert(QStringLiteral("memoryBytes"), double(scan.memoryBytes));
    std::vector<QJsonObject> modules;
    for (const MemoryModule& module : scan.memoryModules)
        modules.push_back({{QStringLiteral("slot"), module.slot},
                           {QStringLiteral("bytes"), double(module.bytes)},
                           {QStringLiteral("type"), module.type},
                           {QStringLiteral("speed"), module.speed}});
    root.insert(QStringLiteral("memoryModules"), arrayOf(modules));
    std::vector<QJsonObject> disks;
    for (const Disk& disk : scan.disks)
        disks.push_back({{QStringLiteral("device"), disk.device},
                         {QStringLiteral("model"), disk.model},
                         {QStringLiteral("bytes"), double(disk.bytes)}});
    root.insert(QStringLiteral("disks"), arrayOf(disks));
    root.insert(QStringLiteral("osName"), scan.osName);
    root.insert(QStringLiteral("osVersion"), scan.osVersion);
    root.insert(QStringLiteral("kernel"), scan.kernel);
    std::vector<QJsonObject> interfaces;
    for (const Interface& interface : scan.interfaces)
        interfaces.push_back({{QStringLiteral("name"), interface.name},
                              {QStringLiteral("ipv4"), interface.ipv4},
                              {QStringLiteral("subnetMask"), interface.subnetMask},
                              {QStringLiteral("mac"), interface.mac}});
    root.insert(QStringLiteral("interfaces"), arrayOf(interfaces));
    std::vector<QJsonObject> packages;
    for (const Package& package : scan.packages)
        packages.push_back({{QStringLiteral("name"), package.name},
                            {QStringLiteral("version"), package.version},
                            {QStringLiteral("source"), package.source}});
    root.insert(QStringLiteral("packages"), arrayOf(packages));
    root.insert(QStringLiteral("unread"), QJsonArray::fromStringList(scan.unread));
    return QJsonDocument(root).toJson();
}

std::optional<Result> fromJson(const QByteArray& json, QString* reason)
{
    // reason may be null; a refusal then reports only nullopt.
    const auto refuse = [reason](const QString& why) -> std::optional<Result> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // The size is checked before parsing, so oversize input is never parsed.
    if (json.size() > maxFileBytes)
        return refuse(QStringLiteral("larger than %1 MiB").arg(maxFileBytes / (1024 * 1024)));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("not JSON"));
    if (!document.isObject())
        return refuse(QStringLiteral("not a scan (no JSON object)"));
    const QJsonObject root = document.object();

    // The version first: a newer major version may have changed everything else.
    Result scan;
    Fields fields;
    // format is required and must be a string, and it is read before anything else.
    const QString format = fields.text(root, {}, QStringLiteral("format"), true);
    if (fields.failed())
        return refuse(fields.fault());
    // One to four digits on each side of the dot: "1.0" and "1.12" match, while "1", "v1.0" and
    // "1.0.0" do not.
    static const QRegularExpression version(QStringLiteral(R"(^(\d{1,4})\.(\d{1,4})$)"));
    const QRegularExpressionMatch parts = version.match(format);
    if (!parts.hasMatch())
        return refuse(QStringLiteral("field \"format\" is not a version such as \"1.0\""));
    scan.versionMajor = parts.captured(1).toInt();
    scan.versionMinor = parts.captured(2).toInt();
    if (scan.versionMajor > formatMajor)
        return refuse(QStringLiteral("made by a newer Quorvane (format %1)").arg(format));
    // Any major version other than formatMajor is refused, whether newer or older.
    if (scan.versionMajor < formatMajor)
        return refuse(QStringLiteral("format %1 is older than any this Quorvane reads").arg(format));

    // Fields this version does not know (a newer minor version's) are left alone.
    scan.scannedAt = fields.text(root, {}, QStringLiteral("scannedAt"));
    scan.reader = fields.text(root, {}, QStringLiteral("reader"));
    // machineName is required, and blank text counts as empty: " " fails.
    scan.machineName = fields.text(root, {}, QStringLiteral("machineName"), true);
    if (!fields.failed() && scan.machineName.trimmed().isEmpty())
        fields.fail(QStringLiteral("field \"machineName\" is empty"));
    scan.maker = fields.text(root, {}, QStringLiteral("maker"));
    scan.model = fields.text(root, {}, QStringLiteral("model"));
    scan.serialNumber = fields.text(root, {}, QStringLiteral("serialNumber"));
    scan.processorModel = fields.text(root, {}, QStringLiteral("processorModel"));
    scan.cores = int(fields.number(root, {}, QStringLiteral("cores"), maxProcessors));
    scan.threads = int(fields.number(root, {}, QStringLiteral("threads"), maxProcessors));
    scan.memoryBytes = fields.number(root, {}, QStringLiteral("memoryBytes"), maxBytes);
    // A bad field inside an entry still adds the entry, with that field empty, but the recorded
    // fault then refuses the whole scan.
    fields.objects(root, QStringLiteral("memoryModules"), maxEntries, [&](const QJsonObject& entry, const QString& at) {
        MemoryModule module;
        module.slot = fields.text(entry, at, QStringLiteral("slot"));
        module.bytes = fields.number(entry, at, QStringLiteral("bytes"), maxBytes);
        module.type = fields.text(entry, at, QStringLiteral("type"));
        module.speed = fields.text(entry, at, QStringLiteral("speed"));
        scan.memoryModules.push_back(module);
    });
    fields.objects(root, QStringLiteral("disks"), maxEntries, [&](const QJsonObject& entry, const QString& at) {
        Disk disk;
        disk.device = fields.text(entry, at, QStringLiteral("device"));
        disk.model = fields.text(entry, at, QStringLiteral("model"));
        disk.bytes = fields.number(entry, at, QStringLiteral("bytes"), maxBytes);
        scan.disks.push_back(disk);
    });
    scan.osName = fields.text(root, {}, QStringLiteral("osName"));
    scan.osVersion = fields.text(root, {}, QStringLiteral("osVersion"));
    scan.kernel = fields.text(root, {}, QStringLiteral("kernel"));
    fields.objects(root, QStringLiteral("interfaces"), maxEntries, [&](const QJsonObject& entry, const QString& at) {
        Interface interface;
        interface.name = fields.text(entry, at, QStringLiteral("name"));
        interface.ipv4 = fields.text(entry, at, QStringLiteral("ipv4"));
        interface.subnetMask = fields.text(entry, at, QStringLiteral("subnetMask"));
        interface.mac = fields.text(entry, at, QStringLiteral("mac"));
        scan.interfaces.push_back(interface);
    });
    // Packages have their own cap, maxPackages. Each entry needs a name key, though an empty name
    // passes.
    fields.objects(root, QStringLiteral("packages"), maxPackages, [&](const QJsonObject& entry, const QString& at) {
        Package package;
        package.name = fields.text(entry, at, QStringLiteral("name"), true);
        package.version = fields.text(entry, at, QStringLiteral("version"));
        package.source = fields.text(entry, at, QStringLiteral("source"));
        scan.packages.push_back(package);
    });
    // unread entries must all be strings; an empty or missing list gives an empty QStringList.
    scan.unread = fields.texts(root, QStringLiteral("unread"), maxEntries);
    // Faults met after format, whether in required or optional fields, are reported only here,
    // once every field has been read.
    if (fields.failed())
        return refuse(fields.fault());
    return scan;
}

} // namespace Scan
