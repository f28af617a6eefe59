#pragma once

#include "store/Database.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <utility>

using Columns = std::initializer_list<std::pair<QString, QString>>;

// Whether this run of a test program works on the tests' PostgreSQL server rather than on files
// (ctest runs the programs that write data once more with QUORVANE_TEST_ON_SERVER=1).
bool onServer();

// A database file in a temporary folder, with the real schema unless asked otherwise, and a
// connection of its own for setting up rows and reading back what the application wrote.
class TempDatabase
{
public:
    enum class Contents
    {
        Schema,
        Empty
    };
    explicit TempDatabase(Contents contents = Contents::Schema);
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    // The file's path, or on the server the database's URL.
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    Database& db() { return m_db; }

    // Inserts a row and returns its key as text.
    QString addRow(const QString& table, Columns columns);
    // The first column of every row of a select, as text.
    QStringList column(const QString& sql, const QStringList& values = {});
    // The first cell of the first row, or empty text.
    QString value(const QString& sql, const QStringList& values = {});
    int count(const QString& table);
    void exec(const QString& sql);

    // Makes this file the application's chosen database, as picking it in the chooser does.
    void useInApp();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_serverName;
    Database m_db;
};

// Every entry of an inventory's history, every column as text, in the order they were made; one row
// saying why when it cannot be read.
QList<QStringList> historyRows(Database& db);

// Builders for the rows most tests need; each returns the new key as text.
QString addMachine(TempDatabase& db, Columns columns = {});
QString addPerson(TempDatabase& db, Columns columns = {});
QString addSoftware(TempDatabase& db, Columns columns = {});

// The text of a PDF as pdftotext reads it (keeping the layout: a row's cells on one line, each page
// ended by a form feed), or why it could not be read.
QString pdfText(const QString& path);
// Whether pdftotext is installed (scripts/deps.sh --tests installs it).
bool havePdfText();
// A row's cells separated by the blanks pdftotext puts between columns.
QRegularExpression rowPattern(const QStringList& cells);

// A small file system of its own, to fill up: a tmpfs mounted on a temporary folder, unmounted again
// at the end. Mounting takes the root user; ok() says whether it worked, and a test skips when not.
class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    // Writes `bytes` to a file in it (for a file that is there before); false when they do not fit.
    bool put(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
