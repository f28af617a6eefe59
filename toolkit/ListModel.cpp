/*
 * The list's Qt model over packed rows (ListRows): the view sees only the headed columns and,
 * while a filter is applied, only the list rows held in m_shown, which stays ascending. The view
 * speaks in view rows, so data, mimeData and the decorator go through listRow before reading.
 * Sorting and filtering rework the view between layoutAboutToBeChanged and layoutChanged and move
 * each persistent index by its list row, so a selected row follows its content. Headings, searched
 * columns, clear and setRows reset the model; an appended or removed row is signalled only when it
 * is or was shown.
 */
#include "toolkit/ListModel.h"

#include "toolkit/ShownText.h"

#include <QMimeData>

#include <algorithm>

QVariant ListBoxModel::data(const QModelIndex& index, int role) const
{
    // The decorator comes first for icons and tool tips; only an invalid answer lets the cell fall
    // back to its own tool tip or text.
    if (m_decorator && index.isValid() && (role == Qt::DecorationRole || role == Qt::ToolTipRole)) {
        // The decorator speaks of rows of the whole list, as the windows do.
        QVariant decoration = m_decorator(listRow(index.row()), index.column(), role);
        if (decoration.isValid())
            return decoration;
    }
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) || !index.isValid())
        return {};
    // A tool tip with nothing found in searched columns falls through to the same text the display
    // role gives.
    if (role == Qt::ToolTipRole) {
        // A row shown for what only its searched columns hold says so, on every cell.
        QString found = foundInSearchedColumns(listRow(index.row()));
        if (!found.isEmpty())
            return found;
    }
    // Only the beginning of a very long cell is ever drawn; decode no more than that.
    std::string_view bytes = m_rows.bytes(listRow(index.row()), index.column());
    // UTF-8 takes at most 4 bytes a character, so 4008 bytes hold at least 1002 characters; a cut
    // through a multibyte sequence affects only the last character decoded.
    constexpr size_t enough = 4 * 1002;
    if (bytes.size() > enough)
        bytes = bytes.substr(0, enough);
    return shownPart(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QVariant ListBoxModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical header sections get no text.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headings.size())
        return m_headings.at(section);
    return {};
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Rows are draggable only while a drag handler is set, in step with the drag mode
    // setDragRowHandler gives the view.
    if (m_dragHandler)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList ListBoxModel::mimeTypes() const
{
    // text/plain is always offered; the list's own kind is added only when set.
    QStringList types{QStringLiteral("text/plain")};
    if (!m_dragKind.isEmpty())
        types.append(m_dragKind);
    return types;
}

QMimeData* ListBoxModel::mimeData(const QModelIndexList& indexes) const
{
    // Only the first index counts, so a drag carries one row; a handler answering nothing refuses
    // the drag by returning no data.
    if (indexes.isEmpty() || !m_dragHandler)
        return nullptr;
    const std::optional<QString> text = m_dragHandler(listRow(indexes.constFirst().row()));
    if (!text)
        return nullptr;
    auto* mime = new QMimeData;
    mime->setText(*text);
    // The kind's format carries the same text as UTF-8, so a receiving list can tell the row's
    // kind from the formats alone, as deliverDrop does.
    if (!m_dragKind.isEmpty())
        mime->setData(m_dragKind, text->toUtf8());
    return mime;
}

void ListBoxModel::sort(int column, Qt::SortOrder order)
{
    // Column and order are kept even when sortRows does nothing now, so a later sortRows applies
    // them again.
    m_sortColumn = column;
    m_sortOrder = order;
    sortRows();
}

void ListBoxModel::sortRows()
{
    // Without a valid column, or with fewer than two rows, neither order nor signals change.
    if (m_sortColumn < 0 || m_sortColumn >= m_columns || m_rows.count() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are recorded as list rows before the sort, since view rows mean other
    // content once m_rows is reordered.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldRows;
    oldRows.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        oldRows.push_back(listRow(index.row()));
    // order[k] is the old list row that becomes row k, and newRowOf inverts it: order {2,0,1}
    // gives newRowOf {1,2,0}, so old row 0 lands at row 1.
    const std::vector<std::uint32_t> order = m_rows.sort(m_sortColumn, m_sortOrder == Qt::DescendingOrder);
    std::vector<std::uint32_t> newRowOf(order.size());
    for (size_t row = 0; row < order.size(); ++row)
        newRowOf[order[row]] = static_cast<std::uint32_t>(row);
    // Walking the new order to rebuild m_shown keeps it ascending, which viewRow's binary search
    // needs.
    if (m_filtering) {
        // The same rows stay shown, in their new order.
        std::vector<std::uint8_t> shown(order.size(), 0);
        for (const std::uint32_t row : m_shown)
            shown[row] = 1;
        m_shown.clear();
        for (size_t row = 0; row < order.size(); ++row) {
            if (shown[order[row]])
                m_shown.push_back(static_cast<std::uint32_t>(row));
        }
    }
    QModelIndexList after;
    after.reserve(before.size());
    // Each persistent index moves to the view row of its content's new list row, keeping its
    // column.
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(viewRow(static_cast<int>(newRowOf[static_cast<size_t>(oldRows[static_cast<size_t>(i)])])),
                           before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListBoxModel::setFilter(const QString& text)
{
    ListRows::Words words = ListRows::filterWords(text);
    // The same words in the same filtering state change nothing, so no re-layout happens.
    if (words == m_words && m_filtering == !words.empty())
        return;
    std::vector<std::uint32_t> shown;
    // When the new words narrow the old ones, only the rows shown now are searched; otherwise the
    // whole list is.
    if (!words.empty())
        shown = m_filtering && ListRows::narrows(words, m_words) ? m_rows.match(words, &m_shown) : m_rows.match(words);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are read as list rows under the old mapping, before m_filtering and
    // m_shown change.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        rows.push_back(listRow(index.row()));
    m_words = std::move(words);
    m_filtering = !m_words.empty();
    m_shown = std::move(shown);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = viewRow(rows[static_cast<size_t>(i)]);
        // A row the new filter hides gets an invalid index, which drops it from the selection.
        after.append(row < 0 ? QModelIndex() : index(row, before.at(i).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

namespace {

// The part of a long value around the word found in it, on one line: about `room` characters, cut
// at spaces where it can be, "…" where it is cut.
QString excerpt(const QString& value, const std::string& word)
{
    constexpr qsizetype room = 60;
    const QString line = value.simplified();
    // Short values are shown whole; longer ones get a window of about 60 characters.
    if (line.size() <= room)
        return line;
    const auto found = ListRows::find(line, word);
    // With the word not found the window starts at the line's beginning.
    const qsizetype start = found ? found->first : 0;
    const qsizetype end = found ? found->first + found->second : 0;
    // The window starts a third of the room before the word, but not past the last full window nor
    // before 0: a 200-character line with the word at 100 to 105 gives from = max(0, min(80, 140))
    // = 80 and to = min(200, max(105, 140)) = 140.
    qsizetype from = std::max<qsizetype>(0, std::min(start - room / 3, line.size() - room));
    qsizetype to = std::min(line.size(), std::max(end, from + room));
    if (from > 0) {
        // The start moves to just after the first space before the word so no word is cut; with
        // none, a start on a low surrogate steps past that half of the pair.
        const qsizetype space = line.indexOf(QLatin1Char(' '), from);
        if (space >= 0 && space < start)
            from = space + 1;
        else if (line.at(from).isLowSurrogate())
            ++from;
    }
    if (to < line.size()) {
        // The end backs up to the last space at or before it that still leaves the word whole;
        // otherwise an end on a low surrogate takes the pair whole.
        const qsizetype space = line.lastIndexOf(QLatin1Char(' '), to);
        if (space >= end)
            to = space;
        else if (line.at(to).isLowSurrogate())
            ++to;
    }
    return (from > 0 ? QStringLiteral("…") : QString()) + line.mid(from, to - from).trimmed() +
           (to < line.size() ? QStringLiteral("…") : QString());
}

} // namespace

QString ListBoxModel::foundInSearchedColumns(int row) const
{
    // Only while filtering, with captions set, can a searched column have matched.
    if (!m_filtering || m_searchedCaptions.isEmpty() || row < 0 || row >= listRowCount())
        return {};
    // Read as one column per filter word; a column below m_columns is a headed one, whose text the
    // user already sees.
    const std::vector<int> columns = m_rows.columnsHolding(row, m_words);
    // Each searched column holding a word that no shown cell holds, in column order, with that word.
    std::vector<std::pair<int, size_t>> wanted;
    for (size_t word = 0; word < columns.size(); ++word) {
        const int column = columns[word];
        if (column < m_columns)
            continue;
        if (std::none_of(wanted.begin(), wanted.end(), [column](const auto& each) { return each.first == column; }))
            wanted.emplace_back(column, word);
    }
    // Pairs sort by column first, so lines follow column order; each column keeps the first word
    // found in it.
    std::sort(wanted.begin(), wanted.end());
    QStringList lines;
    for (const auto& [column, word] : wanted) {
        const int searched = column - m_columns;
        // A searched column beyond the captions given gets no line.
        if (searched < m_searchedCaptions.size())
            lines.append(m_searchedCaptions.at(searched) + QStringLiteral(": ") +
                         excerpt(m_rows.text(row, column), m_words[word]));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ListBoxModel::cell(int row, int column) const
{
    // Searched columns are out of reach here: the column must be below m_columns.
    if (row < 0 || row >= listRowCount() || column < 0 || column >= m_columns)
        return {};
    return m_rows.text(row, column);
}

void ListBoxModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= listRowCount() || column < 0 || column >= m_columns)
        return;
    m_rows.setText(row, column, text);
    // A shown row stays shown until the filter or the rows change.
    const int shownRow = viewRow(row);
    if (shownRow < 0)
        return;
    const QModelIndex changed = index(shownRow, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListBoxModel::setHeadings(const QStringList& headings)
{
    beginResetModel();
    m_headings = headings;
    // At least one column even with no headings; a row stores headed plus searched cells, and a
    // change in that count empties the rows and the shown list.
    m_columns = std::max<int>(1, static_cast<int>(headings.size()));
    const int stored = m_columns + static_cast<int>(m_searchedCaptions.size());
    if (stored != m_rows.columnCount()) {
        m_rows.clear(stored);
        m_shown.clear();
    }
    endResetModel();
}

void ListBoxModel::setSearchedColumns(const QStringList& captions)
{
    beginResetModel();
    m_searchedCaptions = captions;
    // The same count rule as setHeadings, now with the new captions.
    const int stored = m_columns + static_cast<int>(m_searchedCaptions.size());
    if (stored != m_rows.columnCount()) {
        m_rows.clear(stored);
        m_shown.clear();
    }
    endResetModel();
}

void ListBoxModel::clear()
{
    beginResetModel();
    // The rows empty but keep the current count of cells a row.
    m_rows.clear(m_columns + static_cast<int>(m_searchedCaptions.size()));
    m_shown.clear();
    endResetModel();
}

int ListBoxModel::appendRow(const QStringList& cells)
{
    // The new row's list number is the old count.
    const int row = listRowCount();
    m_rows.append(cells);
    // Unfiltered, view and list rows coincide. Filtered, a matching row goes at the end of
    // m_shown, which stays ascending because it is the highest list row; a row that does not match
    // is stored without any signal to the view.
    if (!m_filtering) {
        beginInsertRows({}, row, row);
        endInsertRows();
    } else if (m_rows.matches(row, m_words)) {
        const int shownRow = static_cast<int>(m_shown.size());
        beginInsertRows({}, shownRow, shownRow);
        m_shown.push_back(static_cast<std::uint32_t>(row));
        endInsertRows();
    }
    return row;
}

void ListBoxModel::setRows(TextRows rows)
{
    beginResetModel();
    m_rows.setRows(std::move(rows));
    // The filter is run again over the new rows, so a refill keeps it.
    if (m_filtering)
        m_shown = m_rows.match(m_words);
    endResetModel();
}

void ListBoxModel::removeRowAt(int row)
{
    if (row < 0 || row >= listRowCount())
        return;
    // The view row is taken before removal, while m_shown still maps the old numbers.
    const int shownRow = viewRow(row);
    if (shownRow >= 0)
        beginRemoveRows({}, shownRow, shownRow);
    m_rows.remove(row);
    if (m_filtering) {
        // The rows after it move up by one.
        auto it = std::lower_bound(m_shown.begin(), m_shown.end(), static_cast<std::uint32_t>(row));
        if (shownRow >= 0)
            it = m_shown.erase(it);
        for (; it != m_shown.end(); ++it)
            --*it;
    }
    if (shownRow >= 0)
        endRemoveRows();
}
