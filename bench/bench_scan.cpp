// Reading this computer: Scan::read() in this process (with and without the packages, the part that
// grows with the computer), and the whole `quorvane scan` process as a user runs it, its JSON
// written to a pipe. Best of a few runs each; goal: the process under 1 s.
//
//   bench_scan [runs]   (default: 5)
#include "scan/Reader.h"
#include "scan/ScanFormat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

namespace {

double bestOf(int runs, const std::function<void()>& work)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    Scan::Result scan;
    Scan::Source hardware;
    hardware.readPackages = false;
    const double withoutPackages = bestOf(runs, [&] { scan = Scan::read(hardware); });
    const double whole = bestOf(runs, [&] { scan = Scan::read(); });
    QByteArray json;
    const double written = bestOf(runs, [&] { json = Scan::toJson(scan); });
    std::printf("Scan::read() without packages: %8.1f ms\n", withoutPackages);
    std::printf("Scan::read():                  %8.1f ms  (%zu packages, %zu disks, %zu interfaces)\n", whole,
                scan.packages.size(), scan.disks.size(), scan.interfaces.size());
    std::printf("Scan::toJson():                %8.1f ms  (%lld bytes)\n", written,
                static_cast<long long>(json.size()));

    QString failure;
    const double process = bestOf(runs, [&] {
        QProcess quorvane;
        quorvane.start(QStringLiteral(QUORVANE_EXECUTABLE), {QStringLiteral("scan")});
        if (!quorvane.waitForFinished(60000) || quorvane.exitCode() != 0)
            failure = quorvane.errorString() + QString::fromLocal8Bit(quorvane.readAllStandardError());
        quorvane.readAllStandardOutput();
    });
    if (!failure.isEmpty())
        std::printf("quorvane scan failed: %s\n", qPrintable(failure));
    std::printf("quorvane scan (the process):   %8.1f ms  (goal < 1000 ms)\n", process);
    return 0;
}
