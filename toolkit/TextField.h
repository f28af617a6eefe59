#pragma once

#include <QLineEdit>
#include <QTextEdit>

#include <optional>

// A one-line text field that reports losing the keyboard focus and takes text of any length.
//
// It knows whether its text differs from what code last set (isEdited), so that a save writes only
// what the user changed, and what that text was (loadedText), so that a save can tell whether
// someone else changed the stored value meanwhile. The text counts as changed however it changed:
// typed, pasted, or set through the accessibility interface, which calls QLineEdit::setText. A
// value too long to show at once (a megabyte pasted into a field by another tool) is shown by its
// beginning, which is all a field of this width shows anyway, until the user works in the field;
// text() always gives the whole value, and so does the field's accessibility interface.
class TextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);

    // Characters beyond this many are not laid out until the user works in the field.
    static constexpr int PreviewLength = 512;

    QString text() const;
    void setText(const QString& text);
    void clear() { setText(QString()); }
    // Empties the field on screen without forgetting the stored value it was loaded with: Cancel of an
    // e-mail account leaves the account selected, and typing into the emptied field and saving still
    // changes that stored value.
    void clearShown()
    {
        const QString loaded = m_loadedText;
        setText(QString());
        m_loadedText = loaded;
    }
    // Sets the text as the user's own change, for a value the user picked from a chooser.
    void setEditedText(const QString& text);
    // Whether the text differs from what was last set by code (or emptied by clearShown).
    bool isEdited() const;
    // Puts the whole value in the field, once the user (or assistive technology) is about to work
    // in it.
    void showWholeValue();
    // The text as last set by code: the stored value the record on screen was loaded with. A pick
    // from a chooser is the user's change and leaves it as it was.
    QString loadedText() const { return m_loadedText; }
    // Takes `text` as the stored value the field's text replaces, leaving the text and whether it
    // was edited as they are: the user chose to write over a value someone else stored meanwhile.
    void setLoadedText(const QString& text) { m_loadedText = text; }

    // Where the text cursor stands, in the field's coordinates.
    QRect caretRect() const { return cursorRect(); }

    void setPasswordMasked(bool masked) { setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal); }
    void setAlignLeft() { setAlignment(Qt::AlignLeft | Qt::AlignVCenter); }

signals:
    void lostFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    // Shows `text` in the field as code's own setting, not a change of the value.
    void setShownText(const QString& text);

    std::optional<QString> m_wholeValue; // set while only the beginning is shown
    QString m_loadedText;
    QString m_setText; // the text as last set by code, against which a change is told
    bool m_settingText = false;
};

// A multi-line text area that reports losing the keyboard focus, with the same knowledge of
// changes and the same handling of very long values as TextField. Its text is plain text;
// a value the user did not change is never read back through the editor, whose plain-text
// conversion would alter line ends and some spaces.
//
// Laying out a line of a megabyte takes the editor the better part of a second, however little of
// it is on show, and again after every change to it. So a long value is shown by its beginning,
// laid out as the whole would be (a very long line unwrapped, and each line of such a value cut
// short), until the user types, clicks, scrolls or drops into the area: taking the keyboard focus
// alone, as Edit gives it, keeps the beginning on show.
class TextArea : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextArea(bool styledText, QWidget* parent = nullptr);

    static constexpr int PreviewLength = 4096;

    QString text() const;
    void setText(const QString& text);
    void clear() { setText(QString()); }
    bool isEdited() const;
    QString loadedText() const { return m_loadedText; }
    // As TextField::setLoadedText.
    void setLoadedText(const QString& text) { m_loadedText = text; }
    void setAlignLeft();
    // Puts the whole value in the area, once the user is about to work in it.
    void showWholeValue();

signals:
    void lostFocus();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    // Shows `text`, laid out as `whole` is: unwrapped when `whole` has a very long line.
    void setShownText(const QString& text, const QString& whole);

    QString m_setText; // the text as last set by code
    QString m_loadedText;
    // The editor's own plain text of what code set: the area is edited while its text differs from
    // this, however it changed (typed, or set through the accessibility interface, which leaves
    // the document unmodified).
    QString m_shownText;
    bool m_previewing = false;
    bool m_settingText = false;
};
