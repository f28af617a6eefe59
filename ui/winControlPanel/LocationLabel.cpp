/*
 * Draws the inventory's location as its own wrapped lines instead of letting QLabel wrap it.
 * lines() breaks a server's title only at spaces, cutting any word too wide through fittedWords,
 * and breaks a file path at any character through QTextLayout. heightForWidth, paintEvent and
 * shownLines all go through lines(), so the height asked for matches what is painted. showLocation
 * picks the mode from whether the location is a file path, then asks for a new layout and tool
 * tip. resizeEvent renews the tool tip, because whether a word gets cut depends on the width.
 */
#include "ui/winControlPanel/LocationLabel.h"

#include "store/Location.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace ui {

LocationLabel::LocationLabel(const QString& text) : QLabel(text)
{
    setTextFormat(Qt::PlainText);
}

void LocationLabel::showLocation(const QString& text, const QString& location)
{
    m_words = !Location::isFilePath(location);
    m_location = location;
    setText(text);
    updateGeometry();
    updateToolTip();
}

int LocationLabel::heightForWidth(int width) const
{
    // At least one line is counted, so an empty text still keeps a line of height; with 3 lines, a
    // line spacing of 16 and a margin of 2 the result is 3 * 16 + 4 = 52.
    return std::max<int>(1, lines(width - 2 * margin()).size()) * fontMetrics().lineSpacing() + 2 * margin();
}

void LocationLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // QLabel's own painting, which would wrap differently, is not called: the joined lines from
    // lines() are drawn as they are, inside the margins.
    style()->drawItemText(&painter, contentsRect().adjusted(margin(), margin(), -margin(), -margin()),
                          static_cast<int>(alignment()), palette(), isEnabled(), shownLines().join(QLatin1Char('\n')),
                          foregroundRole());
}

void LocationLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

QStringList LocationLabel::fittedWords(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    QStringList words = text().split(QLatin1Char(' '));
    for (QString& word : words) {
        if (metrics.horizontalAdvance(word) > width)
            word = metrics.elidedText(word, Qt::ElideRight, width);
    }
    return words;
}

QStringList LocationLabel::lines(int width) const
{
    // Before layout the content width can be zero or negative; clamping to 1 keeps the layout from
    // getting an impossible width.
    width = std::max(1, width);
    QStringList result;
    if (m_words) {
        // Only at spaces: a host name's hyphens and dots hold it together.
        const QFontMetrics metrics = fontMetrics();
        for (const QString& word : fittedWords(width)) {
            // Greedy filling: a word joins the last line when that line plus a space plus the word
            // still fits, otherwise it starts a new line; the first word always starts one.
            if (!result.isEmpty() && metrics.horizontalAdvance(result.constLast() + QLatin1Char(' ') + word) <= width)
                result.last() += QLatin1Char(' ') + word;
            else
                result.append(word);
        }
        return result;
    }
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Each line takes as many characters as setLineWidth lets fit, and its slice of the text is
    // copied out by start and length.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        result.append(text().mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return result;
}

void LocationLabel::updateToolTip()
{
    if (m_location.isEmpty())
        return;
    const QString shownLocation = Location::shown(m_location);
    // Only the word mode can cut a word; a file path is broken but never shortened, so its tool
    // tip is just the location.
    const bool cut = m_words && fittedWords(contentsRect().width() - 2 * margin()).join(QLatin1Char(' ')) != text();
    setToolTip(cut ? text() + QLatin1Char('\n') + shownLocation : shownLocation);
}

} // namespace ui
