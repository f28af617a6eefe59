/*
 * Flattens each message to one line and passes it to a replaceable sink, which starts as a writer
 * to syslog and a Qt info log; installSink swaps the sink and returns the previous one.
 */
#include "toolkit/DebugLog.h"

#include <QLoggingCategory>

#include <syslog.h>

namespace {

Q_LOGGING_CATEGORY(lcDebugLog, "quorvane.debuglog")

void systemLog(const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    syslog(LOG_USER | LOG_NOTICE, "quorvane: %s", utf8.constData());
    qCInfo(lcDebugLog).noquote() << line;
}

DebugLog::Sink& sink()
{
    // A function-local static, so the sink exists before the first write and installSink changes
    // the one write uses.
    static DebugLog::Sink current = systemLog;
    return current;
}

} // namespace

namespace DebugLog {

void write(const QString& line)
{
    QString oneLine = line;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    sink()(oneLine);
}

Sink installSink(Sink replacement)
{
    std::swap(sink(), replacement);
    return replacement;
}

} // namespace DebugLog
