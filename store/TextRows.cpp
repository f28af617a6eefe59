/*
 * Fills whole rows and sizes or trims the three packed buffers together.
 */
#include "store/TextRows.h"

void TextRows::appendRow(const std::vector<std::string_view>& cells)
{
    beginRow();
    // Extra cells are dropped and missing ones stored empty: with three columns and cells {"a"},
    // the row's ends are 1, 1, 1.
    for (int column = 0; column < m_columns; ++column)
        appendCell(column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : std::string_view());
}

void TextRows::reserve(size_t rows, size_t bytes)
{
    m_rowStart.reserve(rows);
    m_cellEnd.reserve(rows * static_cast<size_t>(m_columns));
    m_bytes.reserve(bytes);
}

void TextRows::clear()
{
    m_bytes = {};
    m_rowStart = {};
    m_cellEnd = {};
}

void TextRows::squeeze()
{
    m_bytes.shrink_to_fit();
    m_rowStart.shrink_to_fit();
    m_cellEnd.shrink_to_fit();
}
