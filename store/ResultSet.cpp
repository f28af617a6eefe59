/*
 * Walks one select's rows, held as packed text, with two overlays on top. m_pending collects
 * setField changes for the current row until update() writes them through an UPDATE keyed on the
 * key column. m_written keeps each written value by flat cell index, so later reads see it while
 * the packed rows stay untouched. Editing acts only on the current row and reports through the
 * Database's error state. The take methods hand over the rows not yet walked and then close the
 * set.
 */
#include "store/ResultSet.h"

#include "store/Database.h"

ResultSet::ResultSet(Database& db, QStringList names, TextRows rows, QString table, int keyColumn)
    : m_db(&db), m_names(std::move(names)), m_rows(std::move(rows)), m_columns(static_cast<int>(m_names.size())),
      m_table(std::move(table)), m_keyColumn(keyColumn)
{}

QString ResultSet::cellAt(size_t row, int column) const
{
    // An empty map skips the lookup when no row has been updated.
    if (!m_written.empty()) {
        // A cell's flat index is row * columns + column; with 3 columns, row 2 column 1 is cell 7.
        const auto written = m_written.find(row * static_cast<size_t>(m_columns) + static_cast<size_t>(column));
        if (written != m_written.end())
            return written->second;
    }
    return m_rows.text(static_cast<qsizetype>(row), column);
}

void ResultSet::moveNext()
{
    if (!eof())
        ++m_row;
    // Changes staged with setField are dropped on moving, so they never reach another row.
    m_pending.clear();
}

QString ResultSet::columnName(int position) const
{
    return position >= 1 && position <= columnCount() ? m_names.at(position - 1) : QString();
}

int ResultSet::columnPosition(const QString& name) const
{
    for (int i = 0; i < columnCount(); ++i) {
        // Names match without regard to case, and the first column with that name wins.
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

QString ResultSet::fieldAt(int position) const
{
    if (eof() || position < 1 || position > columnCount())
        return {};
    return cellAt(static_cast<size_t>(m_row), position - 1);
}

QString ResultSet::field(const QString& name) const
{
    return fieldAt(columnPosition(name));
}

bool ResultSet::checkEditable()
{
    if (eof()) {
        m_db->setError(StoreError::Misuse, QStringLiteral("There is no current row to change."));
        return false;
    }
    if (m_keyColumn < 0) {
        m_db->setError(StoreError::Misuse, QStringLiteral("These rows cannot be changed: they do not come with the key "
                                                          "of a single table."));
        return false;
    }
    return true;
}

void ResultSet::edit()
{
    m_pending.clear();
    if (checkEditable())
        m_db->clearError();
}

void ResultSet::setField(const QString& name, const QString& value)
{
    const int position = columnPosition(name);
    if (position == 0) {
        m_db->setError(StoreError::Error, QStringLiteral("no such column: %1").arg(name));
        return;
    }
    // Setting the same column twice before update keeps only the last value, in the first one's
    // place.
    for (auto& change : m_pending) {
        if (change.first == position - 1) {
            change.second = value;
            return;
        }
    }
    m_pending.emplace_back(position - 1, value);
}

void ResultSet::update()
{
    if (!checkEditable())
        return;
    if (m_pending.empty()) {
        m_db->clearError();
        return;
    }
    // Each staged column becomes one "name=?" assignment, its value bound in the same order. The
    // key's value is bound last, for the WHERE.
    QStringList assignments;
    QStringList values;
    for (const auto& [column, value] : m_pending) {
        assignments.append(quoteIdentifier(m_names.at(column)) + QStringLiteral("=?"));
        values.append(value);
    }
    const size_t rowStart = static_cast<size_t>(m_row) * m_columns;
    // The key is read through cellAt, so a key changed by an earlier update() is the one matched.
    values.append(cellAt(static_cast<size_t>(m_row), m_keyColumn));
    m_db->execute(QStringLiteral("UPDATE ") + quoteIdentifier(m_table) + QStringLiteral(" SET ") +
                      assignments.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") +
                      quoteIdentifier(m_names.at(m_keyColumn)) + QStringLiteral("=?"),
                  values);
    // On failure the staged changes stay pending and m_written is untouched, so reads still show
    // the old values.
    if (m_db->error())
        return;
    for (const auto& [column, value] : m_pending)
        m_written[rowStart + static_cast<size_t>(column)] = value;
    m_pending.clear();
}

void ResultSet::deleteRecord()
{
    if (!checkEditable())
        return;
    const QString key = cellAt(static_cast<size_t>(m_row), m_keyColumn);
    // The deleted row stays in the set, neither skipped nor marked, so the walk goes on unchanged.
    m_db->execute(QStringLiteral("DELETE FROM ") + quoteIdentifier(m_table) + QStringLiteral(" WHERE ") +
                      quoteIdentifier(m_names.at(m_keyColumn)) + QStringLiteral("=?"),
                  {key});
}

void ResultSet::close()
{
    m_rows.clear();
    m_written.clear();
    m_row = 0;
    m_pending.clear();
}

std::vector<QString> ResultSet::takeRemainingCells()
{
    std::vector<QString> remaining;
    // Reserves the remaining rows times the columns; with 10 rows, m_row at 4 and 3 columns, that
    // is 18 cells.
    remaining.reserve(static_cast<size_t>(rowCount() - m_row) * static_cast<size_t>(m_columns));
    for (int row = m_row; row < rowCount(); ++row) {
        for (int column = 0; column < m_columns; ++column)
            remaining.push_back(cellAt(static_cast<size_t>(row), column));
    }
    // Closing leaves no rows, so the set reads as eof from then on.
    close();
    return remaining;
}

TextRows ResultSet::takeRemainingRows()
{
    TextRows remaining(m_columns);
    // Rows never walked and never written move out whole. Otherwise each remaining cell is
    // re-encoded as UTF-8, so written values are carried along.
    if (m_row == 0 && m_written.empty()) {
        remaining = std::move(m_rows);
    } else {
        for (int row = m_row; row < rowCount(); ++row) {
            remaining.beginRow();
            for (int column = 0; column < m_columns; ++column) {
                const QByteArray text = cellAt(static_cast<size_t>(row), column).toUtf8();
                remaining.appendCell({text.constData(), static_cast<size_t>(text.size())});
            }
        }
    }
    close();
    return remaining;
}

bool deleteEveryRow(Database& db, const QString& select, const QStringList& values)
{
    auto rows = db.select(select, values);
    // A select that yields no set ends with false.
    if (!rows)
        return false;
    // deleteRecord never moves or removes the current row, so moveNext still steps one row at a
    // time over the whole selection.
    for (; !rows->eof(); rows->moveNext()) {
        rows->deleteRecord();
        if (db.error())
            return false;
    }
    return true;
}
