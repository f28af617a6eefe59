#pragma once

#include "scan/Scan.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A scan as a file: JSON, described in docs/scan-format.md.
namespace Scan {

QByteArray toJson(const Result& scan);

// The scan a file holds, or nothing with the reason a user reads ("not JSON", "made by a newer
// Quorvane (format 2.0)", "field \"cores\" is not a number", ...).
std::optional<Result> fromJson(const QByteArray& json, QString* reason);

} // namespace Scan
