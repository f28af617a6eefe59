#pragma once

#include "toolkit/ListBox.h"
#include "toolkit/ListRows.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

// The list's rows (see ListRows) as Qt sees them. Rows may hold searched columns after the shown
// ones, which Qt never sees. While a filter is applied the view shows only the matching rows, in the
// list's order; the rest of ListBox, and every window, numbers rows in the
// whole list, and this model maps between the two.
class ListBoxModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        return static_cast<int>(m_filtering ? static_cast<qsizetype>(m_shown.size()) : m_rows.count());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }

    // All rows of the list, shown or not.
    int listRowCount() const { return static_cast<int>(m_rows.count()); }
    // The list row a view row shows, and the view row showing a list row (-1 when it is filtered out).
    int listRow(int viewRow) const
    {
        return m_filtering ? static_cast<int>(m_shown[static_cast<size_t>(viewRow)]) : viewRow;
    }
    int viewRow(int row) const
    {
        if (!m_filtering)
            return row;
        const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), static_cast<std::uint32_t>(row));
        return it != m_shown.end() && *it == static_cast<std::uint32_t>(row) ? static_cast<int>(it - m_shown.begin())
                                                                             : -1;
    }

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    void sort(int column, Qt::SortOrder order) override;
    void sortRows();

    // Shows only the rows where every word of `text` is found in some cell, shown or searched, ignoring
    // case and accents; all rows when it has none. A view row that stays shown keeps its selection;
    // one filtered out loses it.
    void setFilter(const QString& text);
    bool filtering() const { return m_filtering; }

    // What the filter found in the searched columns of a row, when some filter word is in none of its
    // shown cells: "Caption: value" for each such column, a line each; else empty.
    QString foundInSearchedColumns(int row) const;

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    void setHeadings(const QStringList& headings);
    void setSearchedColumns(const QStringList& captions);
    void clear();
    int appendRow(const QStringList& cells);
    void setRows(TextRows rows);
    void removeRowAt(int row);

    size_t byteSize() const { return m_rows.byteSize() + m_shown.capacity() * sizeof(std::uint32_t); }

    QStringList m_headings;
    // Columns stored after the shown ones, searched by the filter and never shown.
    QStringList m_searchedCaptions;
    ListRows m_rows;
    int m_columns = 1; // the shown columns
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    ListBox::DragRowHandler m_dragHandler;
    ListBox::CellDecorator m_decorator;
    QString m_dragKind;
    ListRows::Words m_words;
    bool m_filtering = false;
    std::vector<std::uint32_t> m_shown; // the list rows shown, in order, while filtering
};
