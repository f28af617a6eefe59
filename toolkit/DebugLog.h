#pragma once

#include <QString>

#include <functional>

// One line to the system log. Tests replace the sink to read what was written.
namespace DebugLog {

void write(const QString& line);

using Sink = std::function<void(const QString& line)>;
// Installs the sink every later write goes to; returns the one it replaces.
Sink installSink(Sink sink);

} // namespace DebugLog
