/*
 * Gives the toolkit's own widgets accessibility descriptions that Qt's defaults lack, through a
 * factory Qt consults when it needs an interface for an object. describe picks one description by
 * the widget's class and returns null for the rest, so Qt falls back to its own. The choices are a
 * top-level Window, a label marked by showsValue, a TextField, or a TextArea. The text field and
 * text area descriptions count offsets over the whole value and call showWholeValue before moving
 * the cursor, selecting or editing. A label takes its description from a dynamic property that
 * describe reads when the interface is made, so showsValue must run before that.
 */
#include "toolkit/Accessibility.h"

#include "toolkit/TextField.h"
#include "toolkit/Window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>

#include <algorithm>

namespace {

// Dynamic property set by showsValue and read by describe; a label without it keeps Qt's own
// description.
const char* const valueProperty = "quorvaneShowsValue";

// A label that shows a value: named after its caption, with the value it shows as its text.
class ValueLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ValueLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    // Exposes the text interface so assistive tools can read the value by character offsets; any
    // other interface type falls back to the widget's.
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
        // With no accessible name set, the value serves as the name, so the label is still
        // announced.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return value();
        return QAccessibleWidget::text(kind);
    }

    QString text(int startOffset, int endOffset) const override
    {
        // Offsets count over the label's text, e.g. "42 MB" with 0 and 2 gives "42".
        return value().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(value().size()); }
    // The label is read-only text, so it reports no selection and no caret, and ignores requests
    // to change them.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    // -1 answers that no character lies at the point.
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Reports an empty attribute run at the offset, with no attributes.
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

private:
    QString value() const { return static_cast<QLabel*>(widget())->text(); }
};

// What a text field and a text area describe alike: both text interfaces, a selection added as the
// one selection, no text attributes, and deleting and inserting as replacing.
class EditableTextAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface
{
public:
    explicit EditableTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Only one selection is kept, so adding a selection replaces the current one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // One attribute-free run covers the whole text. An offset outside 0..count gets -1 for both
    // ends, e.g. count 5 with offset 7; offset 5 is still in range.
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        if (offset < 0 || offset > *endOffset)
            *startOffset = *endOffset = -1;
        return {};
    }
    // Deleting and inserting both go through replaceText, so its read-only check covers them too.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
};

// A text field read and changed as its whole value, which may be longer than what it shows (see
// TextField): Qt's own description reads and writes only what is shown, and sets the text past the
// field's own setText. Changing it goes through the field as typing does, after the whole value is
// in the field.
class TextFieldAccessible : public EditableTextAccessible
{
public:
    explicit TextFieldAccessible(TextField* field) : EditableTextAccessible(field) {}

    // passwordEdit is set for any echo mode but Normal, as masked() decides.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = field()->isReadOnly();
        state.passwordEdit = masked();
        state.selectableText = true;
        return state;
    }

    // The value is readable(). When that is empty, as for an empty field or NoEcho, Qt's text for
    // the kind is used, and an absent description falls back to the placeholder.
    QString text(QAccessible::Text kind) const override
    {
        QString text;
        if (kind == QAccessible::Value)
            text = readable();
        if (text.isEmpty())
            text = QAccessibleWidget::text(kind);
        if (text.isEmpty() && kind == QAccessible::Description)
            text = field()->placeholderText();
        return text;
    }

    // Only the value goes through the field's setEditedText, and only when the field is editable;
    // other kinds keep Qt's handling.
    void setText(QAccessible::Text kind, const QString& text) override
    {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        if (!field()->isReadOnly())
            field()->setEditedText(text);
    }

    // QAccessibleTextInterface
    QString text(int startOffset, int endOffset) const override
    {
        // Offsets count over readable(), so a password's stars line up one for one with its
        // characters.
        return readable().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(readable().size()); }
    // Only selection 0 exists; any other index, or no selection, reports 0 to 0.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && field()->hasSelectedText()) {
            *startOffset = field()->selectionStart();
            *endOffset = field()->selectionEnd();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            field()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        // Offsets count over the whole value, so that value has to be in the field before they are
        // applied.
        field()->showWholeValue();
        // QLineEdit takes a start and a length: offsets 3 to 7 select 4 characters.
        field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override
    {
        field()->showWholeValue();
        field()->setCursorPosition(position);
    }
    QRect characterRect(int offset) const override
    {
        // Measured along the text on show, from where the cursor would stand at that offset.
        const TextField* line = field();
        // Only characters on show can be measured; an offset past them gets an empty rectangle.
        const QString shown = line->displayText();
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics = line->fontMetrics();
        const QRect cursor = line->caretRect();
        // Counts from the caret: caret centre at x 50 with the cursor at 4, 12 px for the first 2
        // characters and 26 for the first 4, gives offset 2 at x 36.
        const int x = cursor.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                      metrics.horizontalAdvance(shown.left(line->cursorPosition()));
        const QRect character(x, cursor.top(), metrics.horizontalAdvance(shown.at(offset)), cursor.height());
        return QRect(line->mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // The screen point is mapped into the field's coordinates first.
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        field()->showWholeValue();
        // Setting the cursor to the end and then the start brings the field to show the range and
        // leaves the caret at its start.
        field()->setCursorPosition(endIndex);
        field()->setCursorPosition(startIndex);
    }

    // QAccessibleEditableTextInterface
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        // A read-only field ignores every edit, including deletes and inserts routed here.
        if (field()->isReadOnly())
            return;
        field()->showWholeValue();
        // An empty range places the caret for a plain insert; otherwise insert replaces the
        // selected range.
        if (startOffset == endOffset)
            field()->setCursorPosition(startOffset);
        else
            field()->setSelection(startOffset, endOffset - startOffset);
        field()->insert(text);
    }

private:
    TextField* field() const { return static_cast<TextField*>(widget()); }
    // Covers Password, NoEcho and PasswordEchoOnEdit alike.
    bool masked() const { return field()->echoMode() != QLineEdit::Normal; }
    // The whole value, or as many stars as it has characters when it is a password.
    QString readable() const
    {
        if (!masked())
            return field()->text();
        // NoEcho gives away nothing, not even the length.
        if (field()->echoMode() == QLineEdit::NoEcho)
            return {};
        // E.g. "abc" reads as "***".
        return QString(field()->text().size(), QLatin1Char('*'));
    }
};

// A text area read and changed as its whole value, as TextFieldAccessible does for a text field.
class TextAreaAccessible : public EditableTextAccessible
{
public:
    explicit TextAreaAccessible(TextArea* area) : EditableTextAccessible(area) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = area()->isReadOnly();
        // Marked multi-line, unlike the text field.
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return area()->text();
        return QAccessibleWidget::text(kind);
    }

    void setText(QAccessible::Text kind, const QString& text) override
    {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        // Replaces the range 0..count, so replaceText's read-only check also guards setting the
        // value.
        replaceText(0, characterCount(), text);
    }

    // QAccessibleTextInterface
    QString text(int startOffset, int endOffset) const override
    {
        return area()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(area()->text().size()); }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // textCursor returns a copy, read here only for its selection.
        const QTextCursor cursor = area()->textCursor();
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return area()->textCursor().hasSelection() ? 1 : 0; }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        // The cursor is a copy, so the cleared selection only takes effect once it is set back.
        QTextCursor cursor = area()->textCursor();
        cursor.clearSelection();
        area()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            area()->setTextCursor(cursorOver(startOffset, endOffset));
    }
    int cursorPosition() const override { return area()->textCursor().position(); }
    void setCursorPosition(int position) override { area()->setTextCursor(cursorOver(position, position)); }
    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(area()->document());
        // The document's count includes its final paragraph separator, so the offset just after
        // the last character still gets a rectangle.
        if (offset < 0 || offset >= area()->document()->characterCount())
            return {};
        cursor.setPosition(offset);
        const QRect at = area()->cursorRect(cursor);
        // cursorRect is in viewport coordinates, so the viewport maps it to the screen.
        return QRect(area()->viewport()->mapToGlobal(at.topLeft()), at.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // The point is mapped into the viewport, where the text is laid out.
        return area()->cursorForPosition(area()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        area()->setTextCursor(cursorOver(startIndex, endIndex));
        // Scrolls to where the cursor stands, the end of the range.
        area()->ensureCursorVisible();
    }

    // QAccessibleEditableTextInterface
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (area()->isReadOnly())
            return;
        // insertText replaces whatever the cursor spans, and an empty span inserts at the
        // position.
        QTextCursor cursor = cursorOver(startOffset, endOffset);
        cursor.insertText(text);
        // Setting the cursor back leaves the caret just after the inserted text.
        area()->setTextCursor(cursor);
    }

private:
    TextArea* area() const { return static_cast<TextArea*>(widget()); }
    // A cursor from `start` to `end` in the whole value, which the area shows from then on.
    QTextCursor cursorOver(int start, int end) const
    {
        area()->showWholeValue();
        QTextCursor cursor(area()->document());
        // The document counts a final paragraph separator, so "abc" has count 4 and last position
        // 3.
        const int last = area()->document()->characterCount() - 1;
        cursor.setPosition(std::clamp(start, 0, last));
        // Out-of-range offsets are clamped: (-2, 10) on "abc" spans 0..3. A start after the end
        // gives a backward selection.
        cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
        return cursor;
    }
};

QAccessibleInterface* describe(const QString& className, QObject* object)
{
    // Qt may ask with the name of each base class too; answering only for the object's own class
    // name means one answer per object.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Qt describes a plain widget as a filler even when it is a top-level window; a window change
    // is announced only for a frame or a dialog.
    if (qobject_cast<Window*>(widget) && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    // A label gets the value description only once showsValue has marked it.
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->property(valueProperty).toBool())
        return new ValueLabelAccessible(label);
    if (auto* field = qobject_cast<TextField*>(widget))
        return new TextFieldAccessible(field);
    if (auto* area = qobject_cast<TextArea*>(widget))
        return new TextAreaAccessible(area);
    // Null lets Qt and other factories describe the widget.
    return nullptr;
}

} // namespace

namespace Accessibility {

void install()
{
    // The static initializer runs once, so repeated calls install the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(describe);
        return true;
    }();
    Q_UNUSED(installed);
}

void showsValue(QLabel* label)
{
    // Must come before Qt first asks for the label's interface, since describe reads the property
    // only then.
    label->setProperty(valueProperty, true);
}

void nameTabPages(QTabWidget* tabs)
{
    // Names pages as they stand now; pages added or renamed later keep no name or an old one.
    for (int page = 0; page < tabs->count(); ++page) {
        // Drops mnemonic ampersands, so "&General" names the page "General" and its tab "General
        // page".
        const QString caption = tabs->tabText(page).remove(QLatin1Char('&'));
        tabs->widget(page)->setAccessibleName(caption);
        tabs->tabBar()->setAccessibleTabName(page, caption + QStringLiteral(" page"));
    }
}

} // namespace Accessibility
