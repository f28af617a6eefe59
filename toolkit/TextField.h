#pragma once

#include <QLineEdit>
#include <QTextEdit>

// A one-line text field that reports losing the keyboard focus.
class TextField : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    void setPasswordMasked(bool masked) { setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal); }
    void setAlignLeft() { setAlignment(Qt::AlignLeft | Qt::AlignVCenter); }

signals:
    void lostFocus();

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        emit lostFocus();
    }
};

// A multi-line text area that reports losing the keyboard focus.
class TextArea : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextArea(bool styledText, QWidget* parent = nullptr) : QTextEdit(parent)
    {
        setAcceptRichText(styledText);
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }
    void setAlignLeft() { setAlignment(Qt::AlignLeft); }

signals:
    void lostFocus();

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        QTextEdit::focusOutEvent(event);
        emit lostFocus();
    }
};
