#pragma once

#include <QComboBox>

// The application's popup menu: text entries, at most one selected. `change` reports only a pick
// made by the user; filling and emptying by the program are silent and leave no entry selected.
class PopupMenu : public QComboBox
{
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent = nullptr);

    void deleteAllRows();
    void addRow(const QString& text);
    int rowCount() const { return count(); }
    int selectedIndex() const { return currentIndex(); } // -1 when none is selected
    void setSelectedIndex(int index);
    // Entries keep their whole text; a very long one shows only its beginning.
    QString selectedText() const { return currentIndex() < 0 ? QString() : currentData().toString(); }
    int findRow(const QString& text) const { return findData(text); }
    void setPlaceholder(const QString& text);

signals:
    void mouseEnter();
    void mouseDown();
    // The list of entries is about to open, by mouse or keyboard: the moment to refill it.
    void aboutToShowPopup();
    // The keyboard reached the popup (Tab, Backtab or a shortcut), where the arrow keys pick from its
    // entries.
    void focusIn();
    void change();

protected:
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

public:
    void showPopup() override;
};
