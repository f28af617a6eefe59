// The licence report on a large inventory beside the SQL that counts the installations per product,
// measured in the same run; then the same report laid out and written as a PDF.
//
//   bench_reports [products [installations [file]]]   (default: 10000 and 300000)
//
// With a file that exists, that file is measured as it is; a file that does not is built and kept.
#include "BenchSupport.h"

#include "reports/ReportLayout.h"
#include "reports/Reports.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int products = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int installations = argc > 2 ? std::atoi(argv[2]) : 300000;
    QTemporaryDir dir;
    const QString path =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir(dir.path()).filePath(QStringLiteral("licences.sqlite"));
    if (!QFileInfo::exists(path)) {
        const int machines = installations / 10;
        std::printf("building %d products, %d machines with 10 installations each...\n", products, machines);
        std::fflush(stdout);
        buildInventory(path, machines, 0, 10, true, products);
        // One product in a hundred has too few seats, so the report lists machines too.
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &raw);
        rawExec(raw, "UPDATE Software SET Seats = '3' WHERE ID_Software % 100 = 0");
        sqlite3_close(raw);
    }
    std::printf("file size: %.1f MB\n", QFileInfo(path).size() / 1e6);

    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    size_t counted = 0;
    const double sql = bestOf(5, [&] {
        counted = rawSelect(raw, "SELECT l.ID_Software, count(*) FROM MachineSoftware l NOT INDEXED JOIN Machines m "
                                 "ON m.ID_Machine = l.ID_Machine GROUP BY l.ID_Software");
    });
    sqlite3_close(raw);

    Database db;
    db.setFile(path);
    if (!db.createOrOpen())
        qFatal("cannot open %s", qPrintable(path));
    Reports::Report report;
    const double built = bestOf(5, [&] { report = Reports::licences(db); });
    if (!report.outcome)
        qFatal("no report: %s", qPrintable(report.outcome.message));
    std::printf("products: %lld   over-installed: %lld   counts: %zu cells\n",
                static_cast<long long>(report.tables.constFirst().rows.size()),
                static_cast<long long>(report.tables.size() - 1), counted);
    std::printf("licence report: %8.1f ms   counting SQL: %8.1f ms   ratio %.2f (goal <= 2)\n", built, sql,
                built / sql);

    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("licences.pdf"));
    int pages = 0;
    const double written = bestOf(1, [&] {
        const Outcome written = Reports::writePdf(report, QStringLiteral("licences.sqlite"), QDate::currentDate(), pdf,
                                                  [&pages](int, int all) {
                                                      pages = all;
                                                      return true;
                                                  });
        if (!written)
            qFatal("no PDF: %s", qPrintable(written.message));
    });
    std::printf("PDF: %d pages, %.1f MB in %.1f ms (%.1f ms a page)\n", pages, QFileInfo(pdf).size() / 1e6, written,
                written / std::max(1, pages));
    return 0;
}
