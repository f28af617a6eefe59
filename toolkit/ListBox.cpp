#include "toolkit/ListBox.h"

#include "toolkit/ListRows.h"
#include "toolkit/ShownText.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopeGuard>

#include <algorithm>
#include <numeric>

// The list's rows (see ListRows) as Qt sees them. While a filter is applied the view shows only the
// matching rows, in the list's order; the rest of ListBox, and every window, numbers rows in the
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

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (m_decorator && index.isValid() && (role == Qt::DecorationRole || role == Qt::ToolTipRole)) {
            // The decorator speaks of rows of the whole list, as the windows do.
            QVariant decoration = m_decorator(listRow(index.row()), index.column(), role);
            if (decoration.isValid())
                return decoration;
        }
        if ((role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) ||
            !index.isValid())
            return {};
        // Only the beginning of a very long cell is ever drawn; decode no more than that.
        std::string_view bytes = m_rows.bytes(listRow(index.row()), index.column());
        constexpr size_t enough = 4 * 1002;
        if (bytes.size() > enough)
            bytes = bytes.substr(0, enough);
        return shownPart(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headings.size())
            return m_headings.at(section);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (m_dragHandler)
            flags |= Qt::ItemIsDragEnabled;
        return flags;
    }

    QStringList mimeTypes() const override
    {
        QStringList types{QStringLiteral("text/plain")};
        if (!m_dragKind.isEmpty())
            types.append(m_dragKind);
        return types;
    }

    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        if (indexes.isEmpty() || !m_dragHandler)
            return nullptr;
        const std::optional<QString> text = m_dragHandler(listRow(indexes.constFirst().row()));
        if (!text)
            return nullptr;
        auto* mime = new QMimeData;
        mime->setText(*text);
        if (!m_dragKind.isEmpty())
            mime->setData(m_dragKind, text->toUtf8());
        return mime;
    }

    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    void sort(int column, Qt::SortOrder order) override
    {
        m_sortColumn = column;
        m_sortOrder = order;
        sortRows();
    }

    void sortRows()
    {
        if (m_sortColumn < 0 || m_sortColumn >= m_columns || m_rows.count() < 2)
            return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<int> oldRows;
        oldRows.reserve(static_cast<size_t>(before.size()));
        for (const QModelIndex& index : before)
            oldRows.push_back(listRow(index.row()));
        const std::vector<std::uint32_t> order = m_rows.sort(m_sortColumn, m_sortOrder == Qt::DescendingOrder);
        std::vector<std::uint32_t> newRowOf(order.size());
        for (size_t row = 0; row < order.size(); ++row)
            newRowOf[order[row]] = static_cast<std::uint32_t>(row);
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
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(
                index(viewRow(static_cast<int>(newRowOf[static_cast<size_t>(oldRows[static_cast<size_t>(i)])])),
                      before.at(i).column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Shows only the rows where every word of `text` is found in some cell, ignoring case; all rows
    // when it has none. A view row that stays shown keeps its selection; one filtered out loses it.
    void setFilter(const QString& text)
    {
        ListRows::Words words = ListRows::filterWords(text);
        if (words == m_words && m_filtering == !words.empty())
            return;
        std::vector<std::uint32_t> shown;
        if (!words.empty())
            shown =
                m_filtering && ListRows::narrows(words, m_words) ? m_rows.match(words, &m_shown) : m_rows.match(words);
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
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
            after.append(row < 0 ? QModelIndex() : index(row, before.at(i).column()));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    bool filtering() const { return m_filtering; }

    QString cell(int row, int column) const
    {
        if (row < 0 || row >= listRowCount() || column < 0 || column >= m_columns)
            return {};
        return m_rows.text(row, column);
    }

    void setCell(int row, int column, const QString& text)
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

    void setHeadings(const QStringList& headings)
    {
        beginResetModel();
        m_headings = headings;
        const int columns = std::max<int>(1, static_cast<int>(headings.size()));
        if (columns != m_columns) {
            m_columns = columns;
            m_rows.clear(columns);
            m_shown.clear();
        }
        endResetModel();
    }

    void clear()
    {
        beginResetModel();
        m_rows.clear(m_columns);
        m_shown.clear();
        endResetModel();
    }

    int appendRow(const QStringList& cells)
    {
        const int row = listRowCount();
        m_rows.append(cells);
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

    void setRows(TextRows rows)
    {
        beginResetModel();
        m_rows.setRows(std::move(rows));
        if (m_filtering)
            m_shown = m_rows.match(m_words);
        endResetModel();
    }

    void removeRowAt(int row)
    {
        if (row < 0 || row >= listRowCount())
            return;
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

    size_t byteSize() const { return m_rows.byteSize() + m_shown.capacity() * sizeof(std::uint32_t); }

    QStringList m_headings;
    ListRows m_rows;
    int m_columns = 1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    ListBox::DragRowHandler m_dragHandler;
    ListBox::CellDecorator m_decorator;
    QString m_dragKind;
    ListRows::Words m_words;
    bool m_filtering = false;
    std::vector<std::uint32_t> m_shown; // the list rows shown, in order, while filtering
};

ListBox::ListBox(QWidget* parent) : QTableView(parent), m_model(new ListBoxModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setCornerButtonEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorClearable(true);
    // No sort column until the user clicks a heading.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    setColumnsResizable(false);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::emitChangeUnlessQuiet);
}

ListBox::~ListBox() = default;

void ListBox::emitChangeUnlessQuiet()
{
    if (m_quiet == 0)
        emit change();
}

void ListBox::setHeadings(const QString& tabSeparated)
{
    m_model->setHeadings(tabSeparated.split(QLatin1Char('\t')));
    m_lastAddedRow = -1;
    setColumnsResizable(m_resizable);
}

QString ListBox::heading(int column) const
{
    return m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int ListBox::columnCount() const
{
    return m_model->columnCount();
}

void ListBox::setColumnWidths(const QString& shares)
{
    m_widthShares.clear();
    for (const QString& share : shares.split(QLatin1Char(','), Qt::SkipEmptyParts))
        m_widthShares.push_back(QString(share).remove(QLatin1Char('%')).trimmed().toInt());
    setColumnsResizable(m_resizable);
}

void ListBox::setColumnsResizable(bool resizable)
{
    m_resizable = resizable;
    QHeaderView* header = horizontalHeader();
    header->setStretchLastSection(resizable || !m_widthShares.empty());
    if (!m_widthShares.empty())
        header->setSectionResizeMode(resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    else
        header->setSectionResizeMode(resizable ? QHeaderView::Interactive : QHeaderView::Stretch);
    applyColumnWidths();
}

void ListBox::applyColumnWidths()
{
    if (m_widthShares.empty())
        return; // the header's resize mode sizes the columns
    const int width = viewport()->width();
    for (int column = 0; column < columnCount() && column < static_cast<int>(m_widthShares.size()); ++column)
        setColumnWidth(column, width * m_widthShares[column] / 100);
}

void ListBox::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    if (!m_widthShares.empty())
        applyColumnWidths();
}

void ListBox::deleteAllRows()
{
    ++m_quiet;
    const auto guard = qScopeGuard([this] { --m_quiet; });
    m_model->clear();
    m_lastAddedRow = -1;
    emit shownRowsChanged();
}

void ListBox::addRow(const QStringList& cells)
{
    m_lastAddedRow = m_model->appendRow(cells);
    emit shownRowsChanged();
}

void ListBox::setRows(const std::vector<QString>& cells, int cellsPerRow)
{
    TextRows rows(cellsPerRow);
    for (size_t first = 0; cellsPerRow > 0 && first + static_cast<size_t>(cellsPerRow) <= cells.size();
         first += static_cast<size_t>(cellsPerRow)) {
        rows.beginRow();
        for (int column = 0; column < cellsPerRow; ++column) {
            const QByteArray utf8 = cells[first + static_cast<size_t>(column)].toUtf8();
            rows.appendCell({utf8.constData(), static_cast<size_t>(utf8.size())});
        }
    }
    setRows(std::move(rows));
}

void ListBox::setRows(TextRows rows)
{
    ++m_quiet;
    const auto guard = qScopeGuard([this] { --m_quiet; });
    m_model->setRows(std::move(rows));
    m_lastAddedRow = m_model->listRowCount() - 1;
    emit shownRowsChanged();
}

void ListBox::removeRow(int row)
{
    // Qt would move the selection to the neighbouring row, and the window would load a record the
    // user never picked: a removed selected row leaves nothing selected, silently.
    ++m_quiet;
    const auto guard = qScopeGuard([this] { --m_quiet; });
    if (row >= 0 && row == selectedRow())
        selectionModel()->clear();
    m_model->removeRowAt(row);
    emit shownRowsChanged();
}

int ListBox::rowCount() const
{
    return m_model->listRowCount();
}

int ListBox::shownRowCount() const
{
    return m_model->rowCount();
}

void ListBox::setFilterText(const QString& text)
{
    m_filterText = text;
    // Filtering never selects a row, nor tells the window about a selected row it hid: the record on
    // screen stays as it is, as after a refill.
    ++m_quiet;
    const auto guard = qScopeGuard([this] { --m_quiet; });
    m_model->setFilter(text);
    emit shownRowsChanged();
}

bool ListBox::isFiltered() const
{
    return m_model->filtering();
}

size_t ListBox::modelByteSize() const
{
    return m_model->byteSize();
}

QString ListBox::cell(int row, int column) const
{
    return m_model->cell(row, column);
}

void ListBox::setCell(int row, int column, const QString& text)
{
    m_model->setCell(row, column, text);
}

int ListBox::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : m_model->listRow(rows.constFirst().row());
}

void ListBox::setSelectedRow(int row)
{
    // A row the filter hides cannot be selected: the list then shows no selection.
    const int shownRow = row < 0 || row >= rowCount() ? -1 : m_model->viewRow(row);
    if (shownRow < 0) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(shownRow, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

int ListBox::sortColumn() const
{
    return m_model->m_sortColumn;
}

Qt::SortOrder ListBox::sortOrder() const
{
    return m_model->m_sortOrder;
}

void ListBox::setSortColumn(int column, Qt::SortOrder order)
{
    horizontalHeader()->setSortIndicator(column, order);
}

void ListBox::sort()
{
    ++m_quiet;
    const auto guard = qScopeGuard([this] { --m_quiet; });
    m_model->sortRows();
}

void ListBox::setCellDecorator(CellDecorator decorator)
{
    m_model->m_decorator = std::move(decorator);
    viewport()->update();
}

void ListBox::setDragRowHandler(DragRowHandler handler, const QString& kind)
{
    m_model->m_dragHandler = std::move(handler);
    m_model->m_dragKind = kind;
    setDragEnabled(static_cast<bool>(m_model->m_dragHandler));
    setDragDropMode(m_model->m_dragHandler ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
    // Setting the drag mode also switches drops off; put back what this list takes.
    routeDrops();
}

void ListBox::setAcceptsDroppedText(bool accepts, const QString& kind)
{
    m_acceptsText = accepts;
    m_acceptedKind = kind;
    if (QWidget* parent = parentWidget()) {
        parent->installEventFilter(this);
        if (accepts)
            parent->setAcceptDrops(true);
    }
    routeDrops();
}

void ListBox::routeDrops()
{
    const bool direct = m_acceptsText && isEnabled();
    setAcceptDrops(direct);
    viewport()->setAcceptDrops(direct);
}

void ListBox::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        routeDrops();
}

bool ListBox::offersText(const QMimeData* data) const
{
    return m_acceptsText && data && data->hasText();
}

void ListBox::deliverDrop(const QMimeData* data)
{
    if (!m_acceptedKind.isEmpty() && !data->hasFormat(m_acceptedKind)) {
        const QStringList formats = data->formats();
        const bool otherKind = std::any_of(formats.begin(), formats.end(),
                                           [](const QString& format) { return format.startsWith(kindPrefix()); });
        if (otherKind) {
            emit dropOfWrongKind();
            return;
        }
    }
    emit dropObject(data->text());
}

bool ListBox::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched != parentWidget() || !m_acceptsText || isEnabled() ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QTableView::eventFilter(watched, event);
    // A drag over the disabled list, seen by its parent. The pointer usually reaches the parent
    // first where the list is not (a page's margin); the parent must take the drag then all the
    // same, since Qt sends no more moves, and no drop, to a widget that refused the drag's entry.
    // Whether the pointer is over the list is decided move by move.
    auto* drag = static_cast<QDropEvent*>(event);
    if (!offersText(drag->mimeData())) {
        drag->ignore();
        return type == QEvent::Drop;
    }
    const bool onList = isVisible() && geometry().contains(drag->position().toPoint());
    if (type == QEvent::DragEnter) {
        drag->acceptProposedAction();
        return true;
    }
    if (!onList) {
        drag->ignore();
        return true;
    }
    drag->acceptProposedAction();
    if (type == QEvent::Drop)
        deliverDrop(drag->mimeData());
    return true;
}

void ListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (offersText(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (offersText(event->mimeData()) && event->source() != this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListBox::dropEvent(QDropEvent* event)
{
    if (!offersText(event->mimeData()) || event->source() == this) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    deliverDrop(event->mimeData());
}

std::unique_ptr<QMimeData> ListBox::rowPayload(int row) const
{
    const int shownRow = row < 0 || row >= rowCount() ? -1 : m_model->viewRow(row);
    if (shownRow < 0 || !m_model->m_dragHandler)
        return nullptr;
    return std::unique_ptr<QMimeData>(m_model->mimeData({m_model->index(shownRow, 0)}));
}

bool ListBox::takeDrop(const QMimeData& data)
{
    if (!offersText(&data))
        return false;
    deliverDrop(&data);
    return true;
}

namespace {

bool copiesRow(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Copy);
}

bool pastesDrop(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Paste);
}

bool opensContextMenu(const QKeyEvent* key)
{
    return key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
}

} // namespace

bool ListBox::event(QEvent* event)
{
    // Copy and paste of rows come before any shortcut of the window that holds the list.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((copiesRow(key) && m_model->m_dragHandler) || (pastesDrop(key) && m_acceptsText) || opensContextMenu(key)) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    if (copiesRow(event) && m_model->m_dragHandler) {
        if (std::unique_ptr<QMimeData> payload = rowPayload(selectedRow()))
            QGuiApplication::clipboard()->setMimeData(payload.release());
        event->accept();
        return;
    }
    if (pastesDrop(event) && m_acceptsText) {
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
            takeDrop(*data);
        event->accept();
        return;
    }
    if (opensContextMenu(event)) {
        // The Menu key comes from the window system as a keyboard context menu event; Shift+F10
        // makes the same one, at the current row.
        const QModelIndex current = currentIndex();
        const QPoint at = current.isValid() ? visualRect(current).center() : viewport()->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at), event->modifiers());
        QCoreApplication::sendEvent(this, &menu);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QStringList ListBox::shownHeadings() const
{
    QStringList headings;
    for (int column = 0; column < columnCount(); ++column)
        if (!isColumnHidden(column))
            headings.append(heading(column));
    return headings;
}

QList<QStringList> ListBox::shownRows() const
{
    // The whole text of each cell: what is drawn may be only the beginning of a very long one.
    QList<QStringList> rows;
    rows.reserve(m_model->rowCount());
    for (int viewRow = 0; viewRow < m_model->rowCount(); ++viewRow) {
        const int row = m_model->listRow(viewRow);
        QStringList cells;
        for (int column = 0; column < columnCount(); ++column)
            if (!isColumnHidden(column))
                cells.append(cell(row, column));
        rows.append(cells);
    }
    return rows;
}
