#pragma once

#include "toolkit/Window.h"
#include "ui/Windows.h"

#include <QHash>
#include <QString>

class ListBox;
class ListFilter;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {

// The history of the open inventory, newest first: the whole of it, or one record's (its own
// changes and the attaches and installations that name it). Below the list, everything the selected
// entry keeps; Revert This Change puts it back. A double click, or Return, on an entry opens its
// record in its window.
class winHistory : public Window
{
    Q_OBJECT
public:
    // Lists the whole inventory's history.
    void showAll();
    // Lists one record's history; `name` is the record as the user knows it, for the title.
    void showRecord(const QString& table, const QString& key, const QString& name);
    // Reads the entries again, keeping the selected one when it is still listed.
    void UpdateHistoryList();

    void lbHistoryList_Change();
    void lbHistoryList_Open();
    void pshRevertChange_Action();
    void bvlClose_Action();

protected:
    void onOpen() override;

private:
    winHistory();
    template <class W> friend W& ::accessWindow();

    void buildControls();
    void layOutControls();
    void connectHandlers();
    // The entry of a list row, by the number in its first cell; 0 for none.
    qint64 entryOfRow(int row) const;
    qint64 selectedEntry() const;
    void showDetails(qint64 id);

    // The record listed, or none for the whole inventory.
    QString m_table;
    QString m_key;
    // The record each listed entry is about, for opening it: table and key by entry.
    struct Target
    {
        QString table;
        QString key;
        QString relatedTable;
        QString relatedKey;
        QString action; // as the history keeps it
    };
    QHash<qint64, Target> m_targets;

    ListBox* m_lbHistoryList;
    ListFilter* m_filter;
    QCheckBox* m_chkHistorySince;
    QDateEdit* m_dteHistorySince;
    QCheckBox* m_chkHistoryUntil;
    QDateEdit* m_dteHistoryUntil;
    QLabel* m_lblHistoryDetails;
    QPlainTextEdit* m_txtHistoryDetails;
    QPushButton* m_pshRevertChange;
    QPushButton* m_bvlClose;
};

} // namespace ui

ui::winHistory& winHistory();
