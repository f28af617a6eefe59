#pragma once

#include "store/TextRows.h"

#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ListBoxModel;
class QMimeData;

// The application's list box: rows of text cells under a heading row, one selected row at most,
// sorting by a clicked heading, text drag payloads and dropped text. A table view over a lean model
// of packed UTF-8 text (ListRows), so that a million rows fill in a blink and take little memory.
//
// A filter text shows only the rows that hold each of its words in some cell, ignoring case and
// accents. It is a matter of the view alone: rows are always numbered in the whole list (rowCount(),
// cell(), selectedRow(), setSelectedRow(), removeRow() and the drag handler's row), whether shown or
// not. A refill keeps the filter; a row the filter hides is never selected.
class ListBox : public QTableView
{
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    ~ListBox() override;

    // All headings at once, from one tab-separated text; the list gets that many columns.
    void setHeadings(const QString& tabSeparated);
    QString heading(int column) const;
    int columnCount() const; // the headed columns
    // Columns that only the filter sees: each row given to the list carries their cells after the
    // headed columns' cells. A row shown for what only they hold names them in its tool tip by these
    // captions ("Serial Number: SN3444044").
    void setSearchedColumns(const QStringList& captions);
    // Relative column widths, for example "20%,80%".
    void setColumnWidths(const QString& shares);
    void setColumnsResizable(bool resizable);

    void deleteAllRows();
    void addRow(const QStringList& cells = {});
    int lastAddedRow() const { return m_lastAddedRow; }
    // Replaces every row at once with `cells`, `cellsPerRow` cells a row.
    void setRows(const std::vector<QString>& cells, int cellsPerRow);
    // The same from packed rows, taken whole: the fast way to fill a long list.
    void setRows(TextRows rows);
    void removeRow(int row);
    int rowCount() const; // every row, shown or not
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);

    // The filter: every word must occur in some cell of a shown row, or in a searched column, ignoring
    // case and accents.
    void setFilterText(const QString& text);
    QString filterText() const { return m_filterText; }
    bool isFiltered() const;
    int shownRowCount() const;
    // What the list shows, as the user sees it: the headings of the columns not hidden, and the
    // shown rows in their shown order with those columns' text.
    QStringList shownHeadings() const;
    QList<QStringList> shownRows() const;
    // The memory the rows take, in bytes.
    size_t modelByteSize() const;

    int selectedRow() const; // -1 when no row is selected
    void setSelectedRow(int row);

    // The column the user last sorted by clicking its heading, or -1.
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    void setSortColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);
    // Sorts again by the current sort column, if there is one.
    void sort();

    // Rows can be dragged out when a handler is set: it returns the text the drag carries for a
    // row, or nothing to refuse the drag. The drag carries that plain text, for any program, and,
    // when `kind` is given, the same text under that MIME type of our own, which says what the row is.
    using DragRowHandler = std::function<std::optional<QString>(int row)>;
    void setDragRowHandler(DragRowHandler handler, const QString& kind = {});
    // Icons and tool tips beside the cells' text: the decorator is asked for Qt::DecorationRole and
    // Qt::ToolTipRole of a row and column; an invalid answer leaves the cell as it is.
    using CellDecorator = std::function<QVariant(int row, int column, int role)>;
    void setCellDecorator(CellDecorator decorator);
    // A list that accepts dropped text reports drops even while it is disabled, so that its window
    // can say why nothing was added. Qt delivers no drag events to a disabled widget; the drops then
    // go to the list's parent, which hands on those that land on the list. With `kind` given, a drop
    // that names another kind of ours is reported by dropOfWrongKind instead of dropObject; plain
    // text from other programs still arrives through dropObject.
    void setAcceptsDroppedText(bool accepts, const QString& kind = {});

    // What a drag of `row` carries (the drag handler's text, and its kind), or nothing when the row
    // gives no drag. Ctrl+C puts the same on the clipboard for the selected row.
    std::unique_ptr<QMimeData> rowPayload(int row) const;
    // Takes data as a drop on this list does, through the same signals, enabled or not: so a paste
    // or a menu command and a drag end in one handler. False when the data carries no text it takes.
    bool takeDrop(const QMimeData& data);

    // Every kind of ours is a MIME type under this prefix.
    static QString kindPrefix() { return QStringLiteral("application/x-quorvane-"); }

signals:
    // The selection changed through the user or setSelectedRow(); refilling the list is silent.
    void change();
    // Text was dropped on the list.
    void dropObject(const QString& text);
    // The rows shown, or the rows of the list, may have changed in number.
    void shownRowsChanged();
    // A row of another kind than the list takes was dropped on it.
    void dropOfWrongKind();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Ctrl+C copies a draggable row's payload, Ctrl+V drops the clipboard's, Shift+F10 opens the
    // context menu as the Menu key does. The arrow keys, Home, End, PageUp and PageDown select a row
    // as a click does, from the first shown row when none is selected.
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void routeDrops();
    // Whether the drag carries text this list takes, of its kind or of none of ours.
    bool offersText(const QMimeData* data) const;
    void deliverDrop(const QMimeData* data);
    void applyColumnWidths();
    void emitChangeUnlessQuiet();
    // Up, Down, Home, End, PageUp and PageDown in a list with no row selected; false for any other key.
    bool selectsFromFirstShownRow(const QKeyEvent* event);
    void showKeyboardContextMenu(const QPoint& globalPos);

    ListBoxModel* m_model;
    std::vector<int> m_widthShares;
    bool m_resizable = false;
    bool m_acceptsText = false;
    QString m_acceptedKind;
    int m_lastAddedRow = -1;
    int m_quiet = 0;
    QString m_filterText;
};
