#pragma once

#include "store/TextRows.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The rows of a list box, lean enough for a million: the cells' UTF-8 text packed in one buffer, a
// folded copy of each row for finding text (accents and case ignored), and the order the list shows
// them in. Rows are
// numbered in that order, 0 to count() - 1. A changed or removed row leaves its old bytes behind
// until the next refill; the list refills far more often than it edits single cells.
class ListRows
{
public:
    explicit ListRows(int columns = 1);

    int columnCount() const { return m_text.columnCount(); }
    qsizetype count() const { return static_cast<qsizetype>(m_order.size()); }

    QString text(qsizetype row, int column) const { return m_text.text(storage(row), column); }
    std::string_view bytes(qsizetype row, int column) const { return m_text.cell(storage(row), column); }

    // Replaces every row; `rows` may have more or fewer columns than the list, which keeps its own.
    void setRows(TextRows rows);
    void clear(int columns);
    void append(const QStringList& cells);
    void setText(qsizetype row, int column, const QString& text);
    void remove(qsizetype row);

    // Sorts the rows by one column, stably: whole numbers by value and before text, text without regard
    // to case. Returns the old row now at each position.
    std::vector<std::uint32_t> sort(int column, bool descending);

    // The words of a filter text, folded as the rows are (decomposed, marks dropped, case-folded): a
    // row matches when every word occurs in one of its cells.
    using Words = std::vector<std::string>;
    static Words filterWords(const QString& text);
    // Whether every row matching `narrower` matches `wider` too, so a narrower filter need look only
    // at the rows the wider one found.
    static bool narrows(const Words& narrower, const Words& wider);
    // The rows matching `words`, in order; among `within` (rows in order) only, when given.
    std::vector<std::uint32_t> match(const Words& words, const std::vector<std::uint32_t>* within = nullptr) const;
    bool matches(qsizetype row, const Words& words) const;
    // For each of `words`, the first column of the row whose cell holds it, or -1.
    std::vector<int> columnsHolding(qsizetype row, const Words& words) const;
    // Where one filter word occurs in `text`, as the filter finds it: its first character and its
    // length in characters.
    static std::optional<std::pair<qsizetype, qsizetype>> find(const QString& text, const std::string& word);

    // Memory held, in bytes.
    size_t byteSize() const;

private:
    qsizetype storage(qsizetype row) const { return m_order[static_cast<size_t>(row)]; }
    void foldRow(qsizetype storageRow);
    std::string_view foldedRow(qsizetype storageRow) const
    {
        const std::uint64_t start = m_foldedStart[static_cast<size_t>(storageRow)];
        return {m_folded.data() + start, m_foldedStart[static_cast<size_t>(storageRow) + 1] - start};
    }
    void appendStorage(const std::vector<std::string_view>& cells);

    TextRows m_text;
    // Each row's cells folded for finding, each followed by a NUL, so that no word matches across cells.
    std::string m_folded;
    std::vector<std::uint64_t> m_foldedStart; // one more than there are stored rows
    std::vector<std::uint32_t> m_order;       // the stored row at each position
};
