#pragma once

#include "scan/Scan.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A scan as a file: JSON, described in docs/scan-format.md.
namespace Scan {

// What a scan file may hold at most: beyond these it is refused unread.
inline constexpr qsizetype maxFileBytes = 32 * 1024 * 1024;
inline constexpr qsizetype maxTextLength = 64 * 1024; // characters of any one text
inline constexpr qsizetype maxPackages = 100000;
inline constexpr qsizetype maxEntries = 1000; // interfaces, disks, memory modules, unread items

QByteArray toJson(const Result& scan);

// The scan a file holds, or nothing with the reason a user reads ("not JSON", "made by a newer
// Quorvane (format 2.0)", "field \"cores\" is not a number", ...).
std::optional<Result> fromJson(const QByteArray& json, QString* reason);

} // namespace Scan
