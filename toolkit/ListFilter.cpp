/*
 * A filter field paired with one ListBox: each edit of the field goes straight to the list's
 * setFilterText, and the list's shownRowsChanged signal refreshes the count label beside it. One
 * event filter watches both the field and the list: the list so the filter follows its enabled
 * state, and the field so Escape clears it. withList stacks the filter above its list in one
 * layout, and addFindShortcut binds Ctrl+F in a window to whichever of several filters is nearest
 * the focus.
 */
#include "toolkit/ListFilter.h"

#include "toolkit/Accessibility.h"
#include "toolkit/ListBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

ListFilter::ListFilter(ListBox* list, const QString& fieldName, const QString& accessibleName, QWidget* parent)
    : QWidget(parent), m_list(list), m_field(new QLineEdit(this)), m_count(new QLabel(this))
{
    m_field->setObjectName(fieldName);
    m_field->setPlaceholderText(QStringLiteral("Filter"));
    m_field->setClearButtonEnabled(true);
    m_field->setAccessibleName(accessibleName);
    // The clear button shows while there is text, and a screen reader reads it as a button of its own.
    for (QToolButton* clear : m_field->findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("Clear ") + accessibleName.toLower());
    m_field->installEventFilter(this);
    // The prefix "edf" is removed only when present, then the name is wrapped in "lbl" and
    // "Count": "Parts" gives "lblPartsCount".
    QString countName = fieldName;
    if (countName.startsWith(QLatin1String("edf")))
        countName.remove(0, 3);
    m_count->setObjectName(QStringLiteral("lbl") + countName + QStringLiteral("Count"));
    Accessibility::showsValue(m_count);
    m_count->setAccessibleName(accessibleName + QStringLiteral(" count"));
    // Hidden until showCount decides, which runs on setTotalNames or whenever the list reports its
    // shown rows changed.
    m_count->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_field, 1);
    row->addWidget(m_count);

    // The filter is usable exactly when its list is: a window that disables its list while a record
    // is edited disables the filter with it.
    setEnabled(m_list->isEnabled());
    m_list->installEventFilter(this);
    // The list does the filtering itself and emits shownRowsChanged, which drives showCount below.
    connect(m_field, &QLineEdit::textChanged, m_list, &ListBox::setFilterText);
    connect(m_list, &ListBox::shownRowsChanged, this, &ListFilter::showCount);
}

QBoxLayout* ListFilter::withList()
{
    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    // The list gets stretch 1, so all spare height goes to it and the filter keeps only its own
    // height.
    stack->setSpacing(2);
    stack->addWidget(this);
    stack->addWidget(m_list, 1);
    return stack;
}

void ListFilter::setTotalNames(const QString& one, const QString& many)
{
    m_one = one;
    m_many = many;
    // Shown at once, so names set after the rows arrive still take effect.
    showCount();
}

void ListFilter::showCount()
{
    // Unfiltered: the total in the given words, singular only for exactly one row; 142 rows with
    // "machine"/"machines" gives "142 machines". With no plural set the label hides.
    if (!m_list->isFiltered()) {
        if (m_many.isEmpty()) {
            m_count->hide();
            return;
        }
        const int rows = m_list->rowCount();
        m_count->setText(QString::number(rows) + QLatin1Char(' ') + (rows == 1 ? m_one : m_many));
        m_count->show();
        return;
    }
    // Filtered: shown rows of all rows, so 3 shown of 142 gives "3 of 142".
    m_count->setText(QString::number(m_list->shownRowCount()) + QStringLiteral(" of ") +
                     QString::number(m_list->rowCount()));
    m_count->show();
}

bool ListFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed, not consumed, so the list still handles its own enabled change.
    if (watched == m_list && event->type() == QEvent::EnabledChange)
        setEnabled(m_list->isEnabled());
    // Escape clears a filter that has text, and nothing else: the window's own Escape (a Cancel
    // button) is not triggered from a filter being cleared.
    if (watched == m_field && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !m_field->text().isEmpty()) {
            if (event->type() == QEvent::KeyPress)
                m_field->clear();
            // Accepting the ShortcutOverride without consuming it makes the key arrive as a
            // KeyPress instead of firing a window shortcut; the KeyPress then clears the field and
            // is consumed.
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ListFilter::addFindShortcut(QWidget* window, std::initializer_list<ListFilter*> filters)
{
    // Copied out of the initializer list, whose elements end with this call, so the lambda owns
    // its own list of pointers.
    const std::vector<ListFilter*> all(filters);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), window);
    find->setContext(Qt::WindowShortcut);
    QObject::connect(find, &QShortcut::activated, window, [all] {
        if (all.empty())
            return;
        // The first filter is the fallback; the loop keeps the last filter whose list has the
        // focus or which contains the focused widget, such as its field.
        ListFilter* chosen = all.front();
        const QWidget* focus = QApplication::focusWidget();
        for (ListFilter* filter : all) {
            if (focus && (focus == filter->list() || filter->isAncestorOf(focus)))
                chosen = filter;
        }
        chosen->field()->setFocus(Qt::ShortcutFocusReason);
        // Selecting the whole text lets typing replace the previous filter at once.
        chosen->field()->selectAll();
    });
}
