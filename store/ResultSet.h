#pragma once

#include "store/TextRows.h"

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

class Database;

// The rows of one SELECT, held as text once the select returns and walked forwards once. NULL reads
// as empty text. The rows stay packed as SQLite gave them (UTF-8) and a field becomes a QString when
// it is read, so that a select of a million rows costs little more than its text. When every column comes from one
// table and the table's integer key is among them, the current row can be changed or deleted in that table; doing so
// never disturbs the walk.
class ResultSet
{
public:
    ResultSet(Database& db, QStringList names, TextRows rows, QString table, int keyColumn);

    bool eof() const { return m_row >= rowCount(); }
    void moveNext();
    int columnCount() const { return static_cast<int>(m_names.size()); }
    int rowCount() const { return static_cast<int>(m_rows.rowCount()); }

    QString columnName(int position) const;        // position counted from 1
    int columnPosition(const QString& name) const; // counted from 1; 0 when there is no such column
    QString field(const QString& name) const;      // empty text past the end or for an unknown name
    QString fieldAt(int position) const;           // position counted from 1

    // Editing the current row: edit(), setField() for each change, then update() writes it back.
    void edit();
    void setField(const QString& name, const QString& value);
    void update();
    void deleteRecord();

    void close();

    // The cells of the rows not yet walked, row after row, handed over whole for fast list filling.
    std::vector<QString> takeRemainingCells();
    // The same, still packed: what a long list keeps.
    TextRows takeRemainingRows();

private:
    bool checkEditable();

    Database* m_db;
    QStringList m_names;
    TextRows m_rows;
    // Fields written back by update(), by cell index; they read as written from then on.
    std::map<size_t, QString> m_written;
    int m_columns;
    QString m_table;
    int m_keyColumn; // 0-based, -1 when the rows cannot be changed
    int m_row = 0;
    std::vector<std::pair<int, QString>> m_pending;

    QString cellAt(size_t row, int column) const;
};

// Deletes every row a select over one table returns, walking forwards; false at the first failure,
// which the connection's error state describes.
bool deleteEveryRow(Database& db, const QString& select, const QStringList& values);
