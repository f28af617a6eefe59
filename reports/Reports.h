#pragma once

#include "inventory/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Database;

// The reports a user hands on: what they hold, read from the store, with no layout and no windows.
// ReportLayout turns one into pages for the preview, the printer and a PDF; the command line prints
// or writes the same report.
namespace Reports {

struct Table
{
    QString heading; // above the table, may be empty
    QStringList columns;
    QList<QStringList> rows;
    // What a page that carries on with this table's rows starts with, before ", continued"; none when
    // empty.
    QString continued = {};
};

struct Report
{
    QString title;
    QList<Table> tables;
    // The one table that stands for the whole report in a CSV file; none for the sheets.
    std::optional<Table> tabular;
    // Failed when the store could not be read, Gone when the person or machine is not in the inventory.
    Outcome outcome;

    // Title, then each table's heading and tab-separated rows, for the command line.
    QStringList lines() const;
};

// Every product with its seats, installations counted, stored and counted remaining seats and status;
// then, for each over-installed product, the machines it is installed on.
Report licences(Database& db);
// Each location with its machines (name, model, OS, IP address) and their count.
Report locations(Database& db);
// A person's machines and the software on each.
Report person(Database& db, const QString& key);
// Every field of one machine except the passwords, its users and its software.
Report machine(Database& db, const QString& key);

// RFC 4180 text of a table: a heading row, then the rows; fields quoted where they need it.
QString csv(const Table& table);

} // namespace Reports
