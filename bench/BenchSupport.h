#pragma once

#include <QString>

#include <functional>

struct sqlite3;

// Builds an inventory file: `machines` machines, each linked to `usersEach` of 1,000 people and
// holding `installsEach` installations of 1,000 products. With `indexes`, the link columns are
// indexed as in a file this version makes; without, as in a file made by an earlier version.
void buildInventory(const QString& path, int machines, int usersEach = 0, int installsEach = 0,
                    bool indexes = true);

// The best wall time of `runs` runs, in milliseconds.
double bestOf(int runs, const std::function<void()>& work);

// Runs a select with the SQLite C API, copying every cell into a std::string; returns the cells.
size_t rawSelect(sqlite3* db, const char* sql, const char* key = nullptr);
