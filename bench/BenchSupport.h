#pragma once

#include "toolkit/Dialogs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

struct sqlite3;

// Builds an inventory file: `machines` machines, each linked to `usersEach` of 1,000 people and
// holding `installsEach` installations of `products` products. With `indexes`, the link columns are
// indexed as in a file this version makes; without, as in a file made by an earlier version.
void buildInventory(const QString& path, int machines, int usersEach = 0, int installsEach = 0, bool indexes = true,
                    int products = 1000);

// Gives every machine of an inventory built above the text a user fills in beyond the list's own
// columns: serial number, addresses, location, function, administrators' names and passwords, and
// longer notes; what the machine list's filter searches besides its shown columns.
void addMachineDetails(const QString& path);

// The machine list's select: the shown columns, then those its filter also searches.
extern const char* const machineListSelect;
extern const int machineListColumns;
// The captions the Machines window gives the searched columns.
QStringList machineSearchedColumns();

// The best wall time of `runs` runs, in milliseconds.
double bestOf(int runs, const std::function<void()>& work);

// Runs a select with the SQLite C API, copying every cell into a std::string; returns the cells.
size_t rawSelect(sqlite3* db, const char* sql, const char* key = nullptr);
// The same select with every cell kept as any list that holds its rows must keep them: the bytes
// packed into one buffer, each cell's end offset beside them (as bench_server reads with libpq).
// Returns the cells.
size_t rawSelectPacked(sqlite3* db, const char* sql, const char* key = nullptr);

// Every delete confirmed, every message dismissed.
class ConfirmingDialogs : public Dialogs
{
public:
    void showMessage(const QString&) override {}
    QString askMessageDialog(const MessageDialogQuestion& question) override { return question.actionCaption; }
    QString openFile(const QString&, const QString&, const FileType&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
};

// Runs one statement with the C API, a key bound to its one placeholder when given.
void rawExec(sqlite3* db, const char* sql, const std::string& key = {});
