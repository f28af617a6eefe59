#include "scan/ScanFormat.h"

#include <QJsonDocument>
#include <QJsonObject>

// A first form of the format: the reader side hardens and documents it.
namespace Scan {

QByteArray toJson(const Result& scan)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("%1.%2").arg(scan.versionMajor).arg(scan.versionMinor));
    root.insert(QStringLiteral("machineName"), scan.machineName);
    return QJsonDocument(root).toJson();
}

std::optional<Result> fromJson(const QByteArray& json, QString* reason)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) {
        if (reason)
            *reason = QStringLiteral("not JSON");
        return std::nullopt;
    }
    Result scan;
    scan.machineName = document.object().value(QStringLiteral("machineName")).toString();
    return scan;
}

} // namespace Scan
