#pragma once

#include <QString>

#include <utility>
#include <vector>

// A new row for one table: column names with text values, in the order they were set.
class DatabaseRecord
{
public:
    void setColumn(const QString& name, const QString& value)
    {
        for (auto& column : m_columns) {
            if (column.first.compare(name, Qt::CaseInsensitive) == 0) {
                column.second = value;
                return;
            }
        }
        m_columns.emplace_back(name, value);
    }

    const std::vector<std::pair<QString, QString>>& columns() const { return m_columns; }

private:
    std::vector<std::pair<QString, QString>> m_columns;
};
