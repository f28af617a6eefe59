#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>
#include <vector>

class Database;

// Runs one SELECT and hands each row's cells to `visit` as SQLite holds them (UTF-8, NULL as empty
// text), valid only during the call: for reading many rows straight into something else, without
// holding them. False when the statement fails; the connection's error state says why.
bool eachRow(Database& db, const QString& sql, const QStringList& values,
             const std::function<void(const std::vector<std::string_view>& cells)>& visit);
