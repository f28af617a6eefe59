/*
 * Builds inventory databases of a chosen size and times queries against them. buildInventory
 * creates the tables through the app's Database class and fills them in one transaction.
 * addMachineDetails then fills the remaining machine columns with a single raw SQLite UPDATE, so
 * it needs a file that buildInventory has already made. bestOf times a callable. rawSelect and
 * rawSelectPacked run a query straight on sqlite3 and hold every cell in two different layouts,
 * while rawExec runs a statement and discards its rows.
 */
#include "BenchSupport.h"

#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/Schema.h"

#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Always adds 1000 people and `products` software rows, then `machines` machines. Each machine
// gets usersEach links to people and installsEach installs. Indexes are created before the rows go
// in only when `indexes` is set.
void buildInventory(const QString& path, int machines, int usersEach, int installsEach, bool indexes, int products)
{
    Database db;
    db.setFile(path);
    // qFatal ends the process, so every later step can take an open database for granted.
    if (!db.createOrOpen())
        qFatal("cannot create %s", qPrintable(path));
    Schema::createTables(db);
    if (indexes)
        Schema::createIndexes(db);
    // One transaction around every insert. Errors are checked once, after the commit, rather than
    // after each insert.
    db.execute(QStringLiteral("BEGIN TRANSACTION"));
    for (int i = 1; i <= 1000; ++i) {
        DatabaseRecord person;
        person.setColumn(QStringLiteral("FirstName"), QStringLiteral("First%1").arg(i));
        person.setColumn(QStringLiteral("LastName"), QStringLiteral("Last%1").arg(i));
        person.setColumn(QStringLiteral("UserName"), QStringLiteral("user%1").arg(i));
        db.insertRecord(QStringLiteral("People"), person);
    }
    for (int i = 1; i <= products; ++i) {
        DatabaseRecord product;
        product.setColumn(QStringLiteral("Product"), QStringLiteral("Product %1").arg(i));
        product.setColumn(QStringLiteral("Seats"), QStringLiteral("100000"));
        product.setColumn(QStringLiteral("SeatsAvailable"), QStringLiteral("50000"));
        db.insertRecord(QStringLiteral("Software"), product);
    }
    for (int i = 1; i <= machines; ++i) {
        DatabaseRecord record;
        // The number is zero-padded to six digits, so machine 42 becomes "WS-000042".
        record.setColumn(QStringLiteral("MachineName"), QStringLiteral("WS-%1").arg(i, 6, 10, QLatin1Char('0')));
        record.setColumn(QStringLiteral("Model"), QStringLiteral("OptiPlex 70%1").arg(i % 10));
        record.setColumn(QStringLiteral("OSVersion"), QStringLiteral("Windows 11 23H%1").arg(i % 3));
        // Cycles through four sizes: 8 << 0..3 gives 8, 16, 32 and 64 GB. The HD line below gives
        // 256, 512 and 1024 in the same way.
        record.setColumn(QStringLiteral("RAM"), QString::number(8 << (i % 4)) + QStringLiteral(" GB"));
        record.setColumn(QStringLiteral("HD"), QString::number(256 << (i % 3)) + QStringLiteral(" GB SSD"));
        // For i = 1: 3 + 2*1 = 5 and 1 % 4 = 1, giving "Intel Core i5-11700". For i = 2 the result
        // is "Intel Core i7-12700".
        record.setColumn(QStringLiteral("Processor"),
                         QStringLiteral("Intel Core i%1-1%2700").arg(3 + 2 * (i % 3)).arg(i % 4));
        record.setColumn(QStringLiteral("Notes"), QStringLiteral("Asset tag %1").arg(i));
        db.insertRecord(QStringLiteral("Machines"), record);
        // The new machine's key is turned into text because the link rows set every column as a
        // string.
        const QString machine = QString::number(db.lastInsertKey());
        for (int u = 0; u < usersEach; ++u) {
            DatabaseRecord link;
            link.setColumn(QStringLiteral("ID_Machine"), machine);
            // Always falls in 1..1000, the range of the people inserted above. For i = 1 and u =
            // 0: 1 + 7 % 1000 = 8.
            link.setColumn(QStringLiteral("ID_People"), QString::number(1 + (i * 7 + u * 13) % 1000));
            db.insertRecord(QStringLiteral("MachinePeople"), link);
        }
        for (int s = 0; s < installsEach; ++s) {
            // Falls in 1..products. SoftwareProduct repeats the same number, so the stored name
            // matches the "Product n" given to that software row.
            const int product = 1 + (i * 11 + s * 17) % products;
            DatabaseRecord install;
            install.setColumn(QStringLiteral("ID_Machine"), machine);
            install.setColumn(QStringLiteral("ID_Software"), QString::number(product));
            install.setColumn(QStringLiteral("SoftwareProduct"), QStringLiteral("Product %1").arg(product));
            db.insertRecord(QStringLiteral("MachineSoftware"), install);
        }
    }
    db.commit();
    if (db.error())
        qFatal("building the inventory failed: %s", qPrintable(db.errorMessage()));
}

void addMachineDetails(const QString& path)
{
    sqlite3* db = nullptr;
    // Opened read-write without create, so the file must already exist.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    rawExec(db,
            "UPDATE Machines SET SerialNumber = printf('SN%08d', (ID_Machine * 7919) % 100000000), "
            "IPAddress = printf('10.%d.%d.%d', ID_Machine / 65536 % 256, ID_Machine / 256 % 256, ID_Machine % 256), "
            "SubnetMask = '255.255.0.0', "
            "MACAddress = printf('00:1A:2B:%02X:%02X:%02X', ID_Machine / 65536 % 256, ID_Machine / 256 % 256, "
            "ID_Machine % 256), "
            "Location = 'Building ' || (ID_Machine % 12) || ', floor ' || (ID_Machine % 5), "
            "Function = CASE ID_Machine % 4 WHEN 0 THEN 'Office desktop' WHEN 1 THEN 'Developer workstation' "
            "WHEN 2 THEN 'Reception' ELSE 'Meeting room' END, "
            "AdminLongName = 'Local Administrator', AdminShortName = 'localadmin', AdminPassword = 'S3cret-pass', "
            "BUAdminLongName = 'Help Desk', BUAdminShortName = 'helpdesk', BUAdminPassword = 'S3cret-pass-2', "
            "Notes = Notes || '; bought with a three-year warranty, docking station and two monitors'");
    sqlite3_close(db);
}

// Password columns are left out of this list. machineListColumns must stay equal to its column
// count of 20.
const char* const machineListSelect =
    "SELECT ID_Machine, MachineName, Model, OSVersion, RAM, HD, Processor, SerialNumber, IPAddress, SubnetMask, "
    "MACAddress, Location, Function, AdminLongName, AdminShortName, BUAdminLongName, BUAdminShortName, "
    "OtherAdminLongName, OtherAdminShortName, Notes FROM Machines";
const int machineListColumns = 20;

QStringList machineSearchedColumns()
{
    // Thirteen display captions for the columns from SerialNumber onward, with "Backup Admin"
    // written for the BUAdmin columns.
    return {QStringLiteral("Serial Number"),
            QStringLiteral("IP Address"),
            QStringLiteral("Subnet Mask"),
            QStringLiteral("MAC Address"),
            QStringLiteral("Location"),
            QStringLiteral("Function"),
            QStringLiteral("Admin Long Name"),
            QStringLiteral("Admin Short Name"),
            QStringLiteral("Backup Admin Long Name"),
            QStringLiteral("Backup Admin Short Name"),
            QStringLiteral("Other Admin Long Name"),
            QStringLiteral("Other Admin Short Name"),
            QStringLiteral("Notes")};
}

double bestOf(int runs, const std::function<void()>& work)
{
    // Returns the fastest of the runs in milliseconds, because nsecsElapsed is divided by 1e6.
    // With runs of zero or less, 1e300 comes back.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

size_t rawSelect(sqlite3* db, const char* sql, const char* key)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        qFatal("raw select failed: %s", sqlite3_errmsg(db));
    // A null key leaves the statement unbound, so it suits SQL without a parameter.
    if (key)
        sqlite3_bind_text(statement, 1, key, -1, SQLITE_TRANSIENT);
    const int columns = sqlite3_column_count(statement);
    std::vector<std::string> cells;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            // The text is fetched before the byte count so the count measures that text. A NULL
            // cell is stored as an empty string.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            cells.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, i)));
        }
    }
    sqlite3_finalize(statement);
    // Returns the number of cells, that is rows times columns: 3 rows of machineListSelect give
    // 60.
    return cells.size();
}

size_t rawSelectPacked(sqlite3* db, const char* sql, const char* key)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        qFatal("raw select failed: %s", sqlite3_errmsg(db));
    if (key)
        sqlite3_bind_text(statement, 1, key, -1, SQLITE_TRANSIENT);
    const int columns = sqlite3_column_count(statement);
    std::string bytes;
    std::vector<std::uint32_t> ends;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            // All cells go into one buffer, and ends records where each cell stops. Cell k spans
            // from ends[k-1] (or 0) to ends[k].
            bytes.append(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, i)));
            ends.push_back(static_cast<std::uint32_t>(bytes.size()));
        }
    }
    sqlite3_finalize(statement);
    return ends.size();
}

void rawExec(sqlite3* db, const char* sql, const std::string& key)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    // An empty key binds nothing, so the statement runs with no parameter.
    if (!key.empty())
        sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    // Any rows the statement returns are stepped through and thrown away.
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
}
