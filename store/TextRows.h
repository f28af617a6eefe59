#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Rows of text cells packed into one UTF-8 buffer, row after row, with one start offset per row and
// one end offset per cell. A million rows of short cells cost little more than their text; a cell
// becomes a QString only when someone reads it.
class TextRows
{
public:
    explicit TextRows(int columns = 0) : m_columns(columns) {}

    int columnCount() const { return m_columns; }
    qsizetype rowCount() const { return static_cast<qsizetype>(m_rowStart.size()); }

    // A row is begun, then given exactly columnCount() cells.
    void beginRow() { m_rowStart.push_back(m_bytes.size()); }
    void appendCell(std::string_view utf8)
    {
        m_bytes.append(utf8);
        m_cellEnd.push_back(static_cast<std::uint32_t>(m_bytes.size() - m_rowStart.back()));
    }
    void appendRow(const std::vector<std::string_view>& cells);

    std::string_view cell(qsizetype row, int column) const
    {
        const std::uint64_t start = m_rowStart[static_cast<size_t>(row)];
        const size_t first = static_cast<size_t>(row) * static_cast<size_t>(m_columns);
        const std::uint32_t from = column == 0 ? 0 : m_cellEnd[first + column - 1];
        return {m_bytes.data() + start + from, m_cellEnd[first + column] - from};
    }
    QString text(qsizetype row, int column) const
    {
        const std::string_view bytes = cell(row, column);
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    void reserve(size_t rows, size_t bytes);
    // Gives back the room reserved for rows that never came.
    void squeeze();
    // The bytes of all cells.
    size_t textSize() const { return m_bytes.size(); }
    void clear();
    // Memory held, in bytes.
    size_t byteSize() const
    {
        return m_bytes.capacity() + m_rowStart.capacity() * sizeof(std::uint64_t) +
               m_cellEnd.capacity() * sizeof(std::uint32_t);
    }

private:
    int m_columns;
    std::string m_bytes;
    std::vector<std::uint64_t> m_rowStart;
    std::vector<std::uint32_t> m_cellEnd; // relative to the row's start
};
