#include "toolkit/Accessibility.h"

#include "toolkit/Window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

namespace {

const char* const valueProperty = "quorvaneShowsValue";

// A label that shows a value: named after its caption, with the value it shows as its text.
class ValueLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ValueLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return value();
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return value();
        return QAccessibleWidget::text(kind);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return value().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(value().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

private:
    QString value() const { return static_cast<QLabel*>(widget())->text(); }
};

QAccessibleInterface* describe(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Qt describes a plain widget as a filler even when it is a top-level window; a window change
    // is announced only for a frame or a dialog.
    if (qobject_cast<Window*>(widget) && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->property(valueProperty).toBool())
        return new ValueLabelAccessible(label);
    return nullptr;
}

} // namespace

namespace Accessibility {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(describe);
        return true;
    }();
    Q_UNUSED(installed);
}

void showsValue(QLabel* label)
{
    label->setProperty(valueProperty, true);
}

void nameTabPages(QTabWidget* tabs)
{
    for (int page = 0; page < tabs->count(); ++page) {
        const QString caption = tabs->tabText(page).remove(QLatin1Char('&'));
        tabs->widget(page)->setAccessibleName(caption);
        tabs->tabBar()->setAccessibleTabName(page, caption + QStringLiteral(" page"));
    }
}

} // namespace Accessibility
