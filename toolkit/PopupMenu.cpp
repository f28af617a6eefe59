#include "toolkit/PopupMenu.h"

#include "toolkit/ShownText.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QSignalBlocker>

PopupMenu::PopupMenu(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    connect(this, &QComboBox::activated, this, &PopupMenu::change);
}

void PopupMenu::deleteAllRows()
{
    const QSignalBlocker blocker(this);
    clear();
}

void PopupMenu::addRow(const QString& text)
{
    const QSignalBlocker blocker(this);
    const int selected = currentIndex();
    addItem(shownPart(text, 256), text);
    // QComboBox selects the first entry added to an empty box; a popup selects nothing by itself.
    if (selected < 0)
        setCurrentIndex(-1);
}

void PopupMenu::setPlaceholder(const QString& text)
{
    setPlaceholderText(shownPart(text, 256));
}

void PopupMenu::setSelectedIndex(int index)
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void PopupMenu::enterEvent(QEnterEvent* event)
{
    QComboBox::enterEvent(event);
    emit mouseEnter();
}

void PopupMenu::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown();
    QComboBox::mousePressEvent(event);
}

void PopupMenu::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    // Only the keyboard's arrival counts: the focus also comes back when the popup's own list closes,
    // and a refill then would take away the entry being picked.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        emit focusIn();
}

void PopupMenu::showPopup()
{
    emit aboutToShowPopup();
    // The list that opens is named after its popup, so that a screen reader says what is picked.
    view()->setAccessibleName(accessibleName());
    QComboBox::showPopup();
}
