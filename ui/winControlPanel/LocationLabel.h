#pragma once

#include <QLabel>
#include <QStringList>

namespace ui {

// Where the open inventory is, shown whole in a narrow window, in plain text (a name may hold "<"
// and ">"), centred. A file name has no words to break at, so it breaks at any character where it
// does not fit. A server's title ("inventory on db.example.org") breaks between its words; a word
// wider than the label is cut short with "…", and the tool tip then holds the whole text. The
// label's text stays whole, so that a screen reader reads all of it.
class LocationLabel : public QLabel
{
public:
    explicit LocationLabel(const QString& text);

    // Shows `text`, which names `location` (a file path or a server URL, which the tool tip shows).
    void showLocation(const QString& text, const QString& location);
    // The lines as the label draws them at its present width.
    QStringList shownLines() const { return lines(contentsRect().width() - 2 * margin()); }

    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
    QSize sizeHint() const override { return {0, heightForWidth(width())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList lines(int width) const;
    // The words of the text, each one too wide for `width` cut short.
    QStringList fittedWords(int width) const;
    void updateToolTip();

    bool m_words = false;
    QString m_location;
};

} // namespace ui
