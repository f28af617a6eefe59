#include "toolkit/ListBox.h"

#include "toolkit/ListModel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>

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

void ListBox::setSearchedColumns(const QStringList& captions)
{
    m_model->setSearchedColumns(captions);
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
    if (event->type() == QEvent::ContextMenu && contextMenuPolicy() == Qt::ActionsContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard && !actions().isEmpty()) {
        showKeyboardContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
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
    if (selectsFromFirstShownRow(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool ListBox::selectsFromFirstShownRow(const QKeyEvent* event)
{
    // Qt moves from the current row, and the focus that Tab brings makes the first row current
    // without selecting it: Down would pass over that row, and in a list of one row no key would
    // select anything. With no row selected, the keys start from the first shown row.
    if (selectedRow() >= 0 || shownRowCount() == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const QModelIndex first = m_model->index(0, 0);
    QModelIndex target;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_PageUp:
        target = first;
        break;
    case Qt::Key_End:
        target = m_model->index(shownRowCount() - 1, 0);
        break;
    case Qt::Key_PageDown:
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        target = moveCursor(MovePageDown, event->modifiers());
        break;
    default:
        return false;
    }
    if (!target.isValid())
        target = first;
    // As a click on the row: the list selects it and tells its window.
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
    return true;
}

void ListBox::showKeyboardContextMenu(const QPoint& globalPos)
{
    // Qt opens a list's menu of actions with no item active, so that the first Return only makes the
    // first item active. Opened from the keyboard, the first item that can run is active at once:
    // Return runs it, Down goes on to the next.
    QMenu menu(this);
    menu.addActions(actions());
    connect(&menu, &QMenu::aboutToShow, &menu, [&menu] {
        for (QAction* action : menu.actions())
            if (!action->isSeparator() && action->isVisible() && action->isEnabled()) {
                menu.setActiveAction(action);
                return;
            }
    });
    menu.exec(globalPos);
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
