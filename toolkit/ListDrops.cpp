// The list's drags and drops: what a dragged row carries, which drops the list takes, and how
// drops reach a disabled list through its parent.
#include "toolkit/ListBox.h"

#include "toolkit/ListModel.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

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
