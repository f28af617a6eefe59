// CSV export and import of a large inventory, each beside the raw SQLite work measured in the same run:
//   import: the whole import (reading, matching, backup, one transaction) of N machines into a new
//           inventory, beside SQLite inserting the same rows with one prepared statement in one transaction;
//   export: the export of N machines written to a file, beside the raw read of the same rows plus
//           writing the same bytes.
//
//   bench_csv [machines]   (default: 100000)
#include "BenchSupport.h"

#include "inventory/Csv.h"
#include "inventory/Import.h"
#include "inventory/Transfer.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Makes an empty inventory file named after the run number. Removing any file already at that path
// first means the file never holds rows left by an earlier use of the same name. If the file or
// its schema cannot be made, the benchmark stops.
QString freshInventory(const QString& folder, int run)
{
    const QString path = QDir(folder).filePath(QStringLiteral("new-%1.sqlite").arg(run));
    QFile::remove(path);
    Database db;
    db.setFile(path);
    if (!db.createOrOpen() || !Schema::createInventory(db))
        qFatal("cannot create %s", qPrintable(path));
    return path;
}

// Writes the whole buffer or stops the benchmark. A short write counts as a failure, so a timed
// export can never measure a partial file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // std::atoi gives 0 for text that is not a number, which makes a run of 0 machines.
    const int machines = argc > 1 ? std::atoi(argv[1]) : 100000;
    constexpr int runs = 3;
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath(QStringLiteral("source.sqlite"));
    std::printf("building %d machines...\n", machines);
    std::fflush(stdout);
    buildInventory(source, machines);

    Database db;
    db.setFile(source);
    if (!db.createOrOpen())
        qFatal("cannot open the inventory");
    const QString csvPath = QDir(dir.path()).filePath(QStringLiteral("machines.csv"));

    // ---- Export
    QByteArray csv;
    // Each run exports the table and writes the file. The last run's bytes stay in csv: they size
    // the raw read's buffer, they are what the raw side writes, and they feed the import below.
    const double exported = bestOf(runs, [&] {
        const Transfer::Exported out = Transfer::exportTable(db, QStringLiteral("machines"), true);
        if (!out.outcome.ok())
            qFatal("export failed: %s", qPrintable(out.outcome.message));
        writeFile(csvPath, out.csv);
        csv = out.csv;
    });
    // The raw select names the export's own columns in the same order, so both sides read the same
    // cells.
    std::vector<std::string> names;
    for (const Transfer::Column& column : Transfer::table(QStringLiteral("machines"))->columns)
        names.push_back(column.name.toStdString());
    std::string select = "SELECT ";
    for (size_t i = 0; i < names.size(); ++i)
        select += (i ? ", " : "") + names[i];
    select += " FROM Machines ORDER BY ID_Machine";
    sqlite3* raw = nullptr;
    // A second connection of its own, opened read-only on the same source file, used only for the
    // raw reads.
    sqlite3_open_v2(QFile::encodeName(source).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const QString rawPath = QDir(dir.path()).filePath(QStringLiteral("raw.csv"));
    const double rawExport = bestOf(runs, [&] {
        // Every cell's bytes read into one buffer, then the export's bytes written.
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw, select.c_str(), -1, &statement, nullptr);
        const int columns = sqlite3_column_count(statement);
        std::string cells;
        // The buffer is reserved to the export's size so that growing it takes little of the timed
        // work.
        cells.reserve(static_cast<size_t>(csv.size()));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                // For a NULL cell, sqlite3_column_text gives a null pointer and
                // sqlite3_column_bytes gives 0, so nothing is appended.
                cells.append(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, i)));
            }
        }
        sqlite3_finalize(statement);
        // The raw side writes the export's bytes, not its own cells, so both sides write the same
        // amount.
        writeFile(rawPath, csv);
    });
    sqlite3_close(raw);
    std::printf("export of %d machines (%.1f MB): %.0f ms; raw read + write of the same bytes: %.0f ms; "
                "ratio %.2f (goal: at most 1.5)\n",
                machines, csv.size() / 1e6, exported, rawExport, exported / rawExport);

    // ---- Import: the same rows, the key left to the new inventory.
    QElapsedTimer reading;
    reading.start();
    // The CSV is parsed once, outside the timed runs, only to get the rows for the raw inserts;
    // its time is printed on its own line.
    const Csv::Document document = Csv::read(csv);
    std::printf("  (reading the CSV alone: %.0f ms)\n", reading.nsecsElapsed() / 1e6);
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<size_t>(document.size()));
    // Starting at row 1 and field 1 skips the first row and the first field of each row. The
    // insert below likewise leaves out names[0], so the key is left to the new inventory.
    for (qsizetype r = 1; r < document.size(); ++r) {
        std::vector<std::string> row;
        for (qsizetype c = 1; c < document.fieldCount(r); ++c)
            row.push_back(document.field(r, c).toString().toStdString());
        rows.push_back(std::move(row));
    }
    // Built from names[1] onward to match the fields kept above. With names ID_Machine,
    // MachineName and Model it gives "INSERT INTO Machines (MachineName, Model) VALUES (?, ?)".
    std::string insert = "INSERT INTO Machines (";
    for (size_t i = 1; i < names.size(); ++i)
        insert += (i > 1 ? ", " : "") + names[i];
    insert += ") VALUES (";
    for (size_t i = 1; i < names.size(); ++i)
        insert += i > 1 ? ", ?" : "?";
    insert += ")";

    // The counter rises for both halves of each round, so the import and the raw inserts each get
    // a new file: new-1 and new-2 in the first round, new-3 and new-4 in the second.
    int run = 0;
    // Both start above any real time, so the first std::min takes the first measurement.
    double imported = 1e300;
    double rawImport = 1e300;
    const QString backups = QDir(dir.path()).filePath(QStringLiteral("DatabaseBackups"));
    for (int i = 0; i < runs; ++i) {
        // The exported file is read back each round before the timer starts, so only the import
        // itself is timed.
        const QByteArray bytes = [&] {
            QFile in(csvPath);
            if (!in.open(QIODevice::ReadOnly))
                qFatal("cannot read the export");
            return in.readAll();
        }();
        Database target;
        target.setFile(freshInventory(dir.path(), ++run));
        target.createOrOpen();
        QElapsedTimer timer;
        timer.start();
        const Transfer::Imported done =
            Transfer::import(target, {{QStringLiteral("machines"), csvPath, bytes}}, Transfer::Existing::Skip, backups);
        imported = std::min(imported, timer.nsecsElapsed() / 1e6);
        if (!done.outcome.ok())
            qFatal("import failed: %s", qPrintable(done.outcome.message));

        const QString rawTarget = freshInventory(dir.path(), ++run);
        sqlite3* rawDb = nullptr;
        sqlite3_open_v2(QFile::encodeName(rawTarget).constData(), &rawDb, SQLITE_OPEN_READWRITE, nullptr);
        timer.restart();
        // BEGIN and COMMIT put every raw insert in one transaction, the same as the import.
        sqlite3_exec(rawDb, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(rawDb, insert.c_str(), -1, &statement, nullptr);
        for (const std::vector<std::string>& row : rows) {
            for (size_t c = 0; c < row.size(); ++c)
                sqlite3_bind_text(statement, static_cast<int>(c + 1), row[c].data(), static_cast<int>(row[c].size()),
                                  SQLITE_TRANSIENT);
            sqlite3_step(statement);
            // Resetting lets the one prepared statement run again for the next row, whose binds
            // replace these.
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        sqlite3_exec(rawDb, "COMMIT", nullptr, nullptr, nullptr);
        rawImport = std::min(rawImport, timer.nsecsElapsed() / 1e6);
        sqlite3_close(rawDb);
        // Removing the backups folder means each round's import begins without backups left by the
        // round before.
        QDir(backups).removeRecursively();
    }
    std::printf("import of %d machines: %.0f ms; raw prepared inserts in one transaction: %.0f ms; "
                "ratio %.2f (goal: at most 2)\n",
                machines, imported, rawImport, imported / rawImport);
    return 0;
}
