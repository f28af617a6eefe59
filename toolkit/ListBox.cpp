#include "toolkit/ListBox.h"

#include "toolkit/ShownText.h"

#include <QAbstractTableModel>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QScopeGuard>

#include <algorithm>
#include <numeric>

// Rows of text cells kept in one flat vector, row after row.
class ListBoxModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || m_columns == 0 ? 0 : static_cast<int>(m_cells.size() / m_columns);
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (m_decorator && index.isValid() && (role == Qt::DecorationRole || role == Qt::ToolTipRole)) {
            QVariant decoration = m_decorator(index.row(), index.column(), role);
            if (decoration.isValid())
                return decoration;
        }
        if ((role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) ||
            !index.isValid())
            return {};
        return shownPart(cell(index.row(), index.column()));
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
        const std::optional<QString> text = m_dragHandler(indexes.constFirst().row());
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
        const int rows = rowCount();
        if (m_sortColumn < 0 || m_sortColumn >= m_columns || rows < 2)
            return;
        // Keys once per row: cells that are whole numbers sort by value ("9" before "10") and before
        // text, which sorts without regard to case.
        struct Key
        {
            bool isNumber;
            qlonglong number;
            const QString* text;
        };
        std::vector<Key> keys(rows);
        for (int row = 0; row < rows; ++row) {
            const QString& text = m_cells[static_cast<size_t>(row) * m_columns + m_sortColumn];
            bool ok = false;
            const qlonglong number = text.toLongLong(&ok);
            keys[row] = {ok, number, &text};
        }
        std::vector<int> order(rows);
        std::iota(order.begin(), order.end(), 0);
        const bool descending = m_sortOrder == Qt::DescendingOrder;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const Key& x = keys[descending ? b : a];
            const Key& y = keys[descending ? a : b];
            if (x.isNumber != y.isNumber)
                return x.isNumber;
            if (x.isNumber)
                return x.number < y.number;
            return x.text->compare(*y.text, Qt::CaseInsensitive) < 0;
        });

        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<QString> sorted;
        sorted.reserve(m_cells.size());
        std::vector<int> newRowOf(rows);
        for (int newRow = 0; newRow < rows; ++newRow) {
            const int oldRow = order[newRow];
            newRowOf[oldRow] = newRow;
            auto first = m_cells.begin() + static_cast<ptrdiff_t>(oldRow) * m_columns;
            std::move(first, first + m_columns, std::back_inserter(sorted));
        }
        m_cells = std::move(sorted);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before)
            after.append(this->index(newRowOf[index.row()], index.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    QString cell(int row, int column) const
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
            return {};
        return m_cells[static_cast<size_t>(row) * m_columns + column];
    }

    void setCell(int row, int column, const QString& text)
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
            return;
        m_cells[static_cast<size_t>(row) * m_columns + column] = text;
        const QModelIndex changed = index(row, column);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }

    void setHeadings(const QStringList& headings)
    {
        beginResetModel();
        m_headings = headings;
        const int columns = std::max<int>(1, static_cast<int>(headings.size()));
        if (columns != m_columns) {
            m_cells.clear();
            m_columns = columns;
        }
        endResetModel();
    }

    void clear()
    {
        beginResetModel();
        m_cells.clear();
        endResetModel();
    }

    int appendRow(const QStringList& cells)
    {
        const int row = rowCount();
        beginInsertRows({}, row, row);
        for (int column = 0; column < m_columns; ++column)
            m_cells.push_back(column < cells.size() ? cells.at(column) : QString());
        endInsertRows();
        return row;
    }

    void setRows(std::vector<QString> cells, int cellsPerRow)
    {
        beginResetModel();
        if (cellsPerRow == m_columns) {
            m_cells = std::move(cells);
            m_cells.resize(m_cells.size() - m_cells.size() % std::max(1, m_columns));
        } else {
            const size_t rows = cellsPerRow > 0 ? cells.size() / cellsPerRow : 0;
            m_cells.clear();
            m_cells.resize(rows * m_columns);
            for (size_t row = 0; row < rows; ++row) {
                for (int column = 0; column < std::min(cellsPerRow, m_columns); ++column)
                    m_cells[row * m_columns + column] = std::move(cells[row * cellsPerRow + column]);
            }
        }
        endResetModel();
    }

    void removeRowAt(int row)
    {
        if (row < 0 || row >= rowCount())
            return;
        beginRemoveRows({}, row, row);
        auto first = m_cells.begin() + static_cast<ptrdiff_t>(row) * m_columns;
        m_cells.erase(first, first + m_columns);
        endRemoveRows();
    }

    QStringList m_headings;
    std::vector<QString> m_cells;
    int m_columns = 1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    ListBox::DragRowHandler m_dragHandler;
    ListBox::CellDecorator m_decorator;
    QString m_dragKind;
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
}

void ListBox::addRow(const QStringList& cells)
{
    m_lastAddedRow = m_model->appendRow(cells);
}

void ListBox::setRows(std::vector<QString> cells, int cellsPerRow)
{
    ++m_quiet;
    const auto guard = qScopeGuard([this] { --m_quiet; });
    m_model->setRows(std::move(cells), cellsPerRow);
    m_lastAddedRow = m_model->rowCount() - 1;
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
}

int ListBox::rowCount() const
{
    return m_model->rowCount();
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
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void ListBox::setSelectedRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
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
