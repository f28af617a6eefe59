#pragma once

#include <QWidget>

#include <initializer_list>

class ListBox;
class QBoxLayout;
class QLabel;
class QLineEdit;

// A filter field for one list box: typing narrows the list at every keystroke to the rows that hold
// every typed word, ignoring case and accents, and a label beside the field says "N of M" while a
// filter is applied. Escape in the field clears it. The field never selects a row nor changes the record shown.
class ListFilter : public QWidget
{
    Q_OBJECT
public:
    // `fieldName` is the field's objectName ("edfMachineFilter"); the count label is named after it
    // ("lblMachineFilterCount").
    ListFilter(ListBox* list, const QString& fieldName, const QString& accessibleName, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* countLabel() const { return m_count; }
    ListBox* list() const { return m_list; }

    // With the filter empty, the label says how many rows the list holds, in these words ("1 machine",
    // "142 machines"); without them it is hidden then.
    void setTotalNames(const QString& one, const QString& many);

    // The filter above its list, as one piece for the window's layout: the filter's height comes out
    // of the list's share of the window.
    QBoxLayout* withList();

    // Ctrl+F in `window` puts the focus in the filter whose list (or field) has it, else in the first.
    static void addFindShortcut(QWidget* window, std::initializer_list<ListFilter*> filters);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCount();

    ListBox* m_list;
    QLineEdit* m_field;
    QLabel* m_count;
    QString m_one;
    QString m_many;
};
