#include "toolkit/TextField.h"

#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <limits>

namespace {

// Wrapping one very long line costs far more than laying it out unwrapped: past this length a
// line is shown unwrapped, so that working in such a value stays usable.
constexpr int LongestWrappedLine = 20000;

bool hasVeryLongLine(const QString& text)
{
    if (text.size() <= LongestWrappedLine)
        return false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        if (end - start > LongestWrappedLine)
            return true;
        start = end + 1;
    }
    return false;
}

// What an area shows of `text` until the user works in it: its beginning, and for a value with a
// very long line, which is shown unwrapped, the beginning of each of its first lines, so that the
// rows on show are those of the whole value.
QString previewOf(const QString& text, int length)
{
    if (!hasVeryLongLine(text))
        return text.left(length);
    QString preview;
    qsizetype start = 0;
    while (start <= text.size() && preview.size() < length) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        preview += QStringView(text).mid(start, std::min<qsizetype>(end - start, length));
        if (end < text.size())
            preview += QLatin1Char('\n');
        start = end + 1;
    }
    return preview;
}

} // namespace

TextField::TextField(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
    // Text set from outside (QLineEdit::setText, as the accessibility interface does) replaces the
    // whole value, not just the beginning on show.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_settingText)
            m_wholeValue.reset();
    });
}

void TextField::setShownText(const QString& text)
{
    const QScopedValueRollback<bool> setting(m_settingText, true);
    QLineEdit::setText(text);
}

QString TextField::text() const
{
    return m_wholeValue ? *m_wholeValue : QLineEdit::text();
}

void TextField::setText(const QString& text)
{
    m_loadedText = text;
    m_setText = text;
    if (text.size() > PreviewLength) {
        m_wholeValue = text;
        setShownText(text.left(PreviewLength));
        setCursorPosition(0);
        return;
    }
    m_wholeValue.reset();
    setShownText(text);
}

void TextField::setEditedText(const QString& text)
{
    m_wholeValue.reset();
    QLineEdit::setText(text);
    setModified(true);
}

bool TextField::isEdited() const
{
    return text() != m_setText;
}

void TextField::showWholeValue()
{
    if (!m_wholeValue)
        return;
    const QString whole = std::move(*m_wholeValue);
    m_wholeValue.reset();
    setShownText(whole);
    setCursorPosition(0);
}

void TextField::focusInEvent(QFocusEvent* event)
{
    showWholeValue();
    QLineEdit::focusInEvent(event);
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit lostFocus();
}

void TextField::mousePressEvent(QMouseEvent* event)
{
    showWholeValue();
    QLineEdit::mousePressEvent(event);
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    showWholeValue();
    QLineEdit::keyPressEvent(event);
}

void TextField::dragEnterEvent(QDragEnterEvent* event)
{
    showWholeValue();
    QLineEdit::dragEnterEvent(event);
}

TextArea::TextArea(bool styledText, QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(styledText);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Scrolling through a shortened value shows the whole of it first: the scroll bars reach only as
    // far as the beginning on show.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QScrollBar::sliderPressed, this, &TextArea::showWholeValue);
        connect(bar, &QScrollBar::actionTriggered, this, &TextArea::showWholeValue);
    }
    // Text set from outside (QTextEdit::setText, as the accessibility interface does) replaces the
    // whole value, not just the beginning on show.
    // A change of formatting alone (the alignment) leaves the beginning on show.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_settingText && m_previewing && toPlainText() != m_shownText)
            m_previewing = false;
    });
}

QString TextArea::text() const
{
    // An unchanged value is the one that was set, exactly: the editor's own text would have its
    // line ends and non-breaking spaces converted.
    if (!isEdited())
        return m_setText;
    return toPlainText();
}

void TextArea::setText(const QString& text)
{
    m_setText = text;
    m_loadedText = text;
    m_previewing = text.size() > PreviewLength;
    setShownText(m_previewing ? previewOf(text, PreviewLength) : text, text);
}

void TextArea::setShownText(const QString& text, const QString& whole)
{
    const QScopedValueRollback<bool> setting(m_settingText, true);
    const LineWrapMode wrap = hasVeryLongLine(whole) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth;
    if (wrap != lineWrapMode()) {
        // A new wrap mode lays out again whatever the area holds: the old text goes first, or
        // emptying an area that showed a very long line would wrap that line in full.
        setPlainText(QString());
        setLineWrapMode(wrap);
    }
    setPlainText(text);
    document()->setModified(false);
    m_shownText = toPlainText();
}

bool TextArea::isEdited() const
{
    return !m_previewing && toPlainText() != m_shownText;
}

void TextArea::setAlignLeft()
{
    // Text areas start left-aligned; setting it again would re-lay out the whole text and count as
    // an edit of the document.
    if (alignment() == Qt::AlignLeft)
        return;
    const bool modified = document()->isModified();
    setAlignment(Qt::AlignLeft);
    document()->setModified(modified);
}

void TextArea::showWholeValue()
{
    if (!m_previewing)
        return;
    m_previewing = false;
    setShownText(m_setText, m_setText);
}

void TextArea::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    emit lostFocus();
}

void TextArea::mousePressEvent(QMouseEvent* event)
{
    showWholeValue();
    QTextEdit::mousePressEvent(event);
}

void TextArea::wheelEvent(QWheelEvent* event)
{
    showWholeValue();
    QTextEdit::wheelEvent(event);
}

void TextArea::keyPressEvent(QKeyEvent* event)
{
    // Tab only moves the focus on.
    const bool leaving = tabChangesFocus() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab);
    if (!leaving)
        showWholeValue();
    QTextEdit::keyPressEvent(event);
}

void TextArea::inputMethodEvent(QInputMethodEvent* event)
{
    showWholeValue();
    QTextEdit::inputMethodEvent(event);
}

void TextArea::dragEnterEvent(QDragEnterEvent* event)
{
    showWholeValue();
    QTextEdit::dragEnterEvent(event);
}
