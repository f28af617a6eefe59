// Listing the history's entries, showing one in full, reverting it and opening its record.
#include "ui/winHistory/winHistory.h"

#include "inventory/History.h"
#include "inventory/Records.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "ui/RecordFields.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <vector>

namespace ui {

namespace {

// A moment as the history shows it: the local time, to the second, in an order that sorts.
QString shownTime(const QDateTime& when)
{
    // Fixed widths with the largest unit first make text order equal time order, so sorting the
    // column as text sorts it by moment.
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString shownAction(const QString& stored)
{
    // Action text that History does not recognise is shown exactly as stored rather than dropped.
    const std::optional<History::Action> action = History::actionFrom(stored);
    return action ? History::shownAction(*action) : stored;
}

// A text kept in full, its later lines under its first.
QString indented(const QString& text)
{
    QString shown = text;
    // Eight spaces put a value's later lines deeper than the four-space "Before:", "After:" and
    // column lines they belong to.
    return shown.replace(QLatin1Char('\n'), QStringLiteral("\n        "));
}

QString recordOf(const QString& name, const QString& table, const QString& key)
{
    // Trimming removes the space when the table or the key is missing; name "PC-12", table
    // "Machines", key "7" gives "PC-12 (Machines 7)", and an empty name gives "Machines 7".
    const QString where = QStringList{table, key}.join(QLatin1Char(' ')).trimmed();
    if (where.isEmpty())
        return name;
    return name.isEmpty() ? where : QStringLiteral("%1 (%2)").arg(name, where);
}

void appendRows(QStringList& lines, const QString& what, const std::vector<History::Row>& rows)
{
    for (const History::Row& row : rows) {
        lines.append(QString());
        // Each row gets a blank line and a heading such as "Deleted Machines row:"; value(i)
        // yields empty text for a column that has no value.
        lines.append(QStringLiteral("%1 %2 row:").arg(what, row.table));
        for (qsizetype i = 0; i < row.columns.size(); ++i)
            lines.append(QStringLiteral("    %1: %2").arg(row.columns.at(i), indented(row.values.value(i))));
    }
}

// Everything an entry keeps, as the details under the list show it.
QString detailsOf(const History::StoredEntry& stored)
{
    const History::Entry& entry = stored.entry;
    QStringList lines{
        QStringLiteral("Change %1, %2, by %3, from %4")
            .arg(stored.id)
            .arg(shownTime(stored.when), stored.who, stored.from),
        QStringLiteral("%1: %2").arg(History::shownAction(entry.action), recordOf(entry.name, entry.table, entry.key))};
    // The "With:" line appears only when the entry names a related table or key.
    if (!entry.relatedTable.isEmpty() || !entry.relatedKey.isEmpty())
        lines.append(QStringLiteral("With: %1").arg(recordOf(entry.relatedName, entry.relatedTable, entry.relatedKey)));
    if (!entry.reverts.isEmpty())
        lines.append(QStringLiteral("Reverts change %1").arg(entry.reverts));
    // The blank line is added only when changes follow, so an entry without changes ends with no
    // empty line.
    if (!entry.changes.empty())
        lines.append(QString());
    for (const History::ColumnChange& change : entry.changes) {
        // A column of a row from another table is labelled with that table and key, for example
        // "Name (Email 12)".
        const QString column = change.table.isEmpty()
                                   ? change.column
                                   : QStringLiteral("%1 (%2 %3)").arg(change.column, change.table, change.key);
        // For a password only the fact that it changed is shown; the before and after texts are
        // never put in the details.
        if (change.password) {
            lines.append(QStringLiteral("%1: changed").arg(column));
            continue;
        }
        lines.append(column);
        lines.append(QStringLiteral("    Before: %1").arg(indented(change.before)));
        lines.append(QStringLiteral("    After: %1").arg(indented(change.after)));
    }
    if (!entry.seats.empty())
        lines.append(QString());
    for (const History::SeatChange& seat : entry.seats)
        lines.append(QStringLiteral("Seats available of product %1: %2 \u2192 %3")
                         .arg(seat.productKey, seat.before, seat.after));
    appendRows(lines, QStringLiteral("Deleted"), entry.deleted);
    appendRows(lines, QStringLiteral("Added"), entry.added);
    return lines.join(QLatin1Char('\n'));
}

// The start of a day in local time, as the history compares it.
QDateTime startOf(const QDate& day)
{
    return day.startOfDay();
}

} // namespace

void winHistory::showAll()
{
    // An empty table and key make the query cover the entries of every record.
    m_table.clear();
    m_key.clear();
    setWindowTitle(QStringLiteral("History"));
    UpdateHistoryList();
}

void winHistory::showRecord(const QString& table, const QString& key, const QString& name)
{
    m_table = table;
    m_key = key;
    // With no name given, the title falls back to the key.
    setWindowTitle(QStringLiteral("History of %1").arg(name.isEmpty() ? key : name));
    UpdateHistoryList();
}

void winHistory::UpdateHistoryList()
{
    // The selected id is read before the list is replaced, so that the same entry can be selected
    // again afterwards.
    const qint64 selected = selectedEntry();
    History::Query query{m_table, m_key, {}, {}};
    // Both ends are whole days: from the first moment of Since to the last of Until.
    if (m_chkHistorySince->isChecked())
        query.since = startOf(m_dteHistorySince->date());
    if (m_chkHistoryUntil->isChecked())
        query.until = startOf(m_dteHistoryUntil->date().addDays(1));

    Database& db = app().QuorvaneDB();
    auto rows = History::list(db, query);
    // On a failed query the list and m_targets keep their old contents, because both are only
    // replaced below.
    if (!rows) {
        app().DisplayDatabaseError(false);
        return;
    }
    // Each row has eight cells: id, time, who, from, action, record name, summary and related
    // name, in that order.
    constexpr int cellsPerRow = 8;
    std::vector<QString> cells;
    m_targets.clear();
    for (; !rows->eof(); rows->moveNext()) {
        // ID_History, ChangedAt, ChangedBy, ChangedFrom, TableName, RecordKey, RecordName, Action,
        // RelatedTable, RelatedKey, RelatedName, Summary.
        const qint64 id = rows->fieldAt(1).toLongLong();
        const QString action = rows->fieldAt(8);
        // m_targets maps each id to its table, key, related table, related key and raw action
        // text; revert enabling and opening a record both read it.
        m_targets.insert(id, {rows->fieldAt(5), rows->fieldAt(6), rows->fieldAt(9), rows->fieldAt(10), action});
        // The id sits in column 0, which is where entryOfRow reads it back.
        cells.push_back(QString::number(id));
        // Times are stored as ISO text with milliseconds and shown in local time to the second.
        cells.push_back(shownTime(QDateTime::fromString(rows->fieldAt(2), Qt::ISODateWithMs)));
        cells.push_back(rows->fieldAt(3));
        cells.push_back(rows->fieldAt(4));
        cells.push_back(shownAction(action));
        cells.push_back(rows->fieldAt(7));
        cells.push_back(rows->fieldAt(12));
        cells.push_back(rows->fieldAt(11));
    }
    m_lbHistoryList->setRows(cells, cellsPerRow);
    // The list is sorted again only when the user has picked a sort column, so a reload keeps that
    // order.
    if (m_lbHistoryList->sortColumn() >= 0)
        m_lbHistoryList->sort();
    // An empty key is passed when nothing was selected; the change handler is then called directly
    // so the revert button and the details follow the new list.
    selectKeyQuietly(*m_lbHistoryList, selected ? QString::number(selected) : QString());
    lbHistoryList_Change();
}

qint64 winHistory::entryOfRow(int row) const
{
    // No selection gives 0, which this file treats as "no entry" everywhere.
    return row < 0 ? 0 : m_lbHistoryList->cell(row, 0).toLongLong();
}

qint64 winHistory::selectedEntry() const
{
    return entryOfRow(m_lbHistoryList->selectedRow());
}

void winHistory::lbHistoryList_Change()
{
    const qint64 id = selectedEntry();
    // An id missing from m_targets, including 0, leaves revert disabled.
    const auto target = m_targets.constFind(id);
    // A restored backup is not a change that can be put back.
    m_pshRevertChange->setEnabled(target != m_targets.constEnd() &&
                                  target->action != History::actionText(History::Action::Restored));
    showDetails(id);
}

void winHistory::showDetails(qint64 id)
{
    m_txtHistoryDetails->clear();
    // Clearing first means that no selection, or an entry that cannot be read, leaves the details
    // empty.
    if (id == 0)
        return;
    Database& db = app().QuorvaneDB();
    const std::optional<History::StoredEntry> stored = History::read(db, id);
    if (!stored) {
        // An entry that is simply not found, with no database error, leaves the details empty
        // without a message.
        if (db.error())
            app().DisplayDatabaseError(false);
        return;
    }
    m_txtHistoryDetails->setPlainText(detailsOf(*stored));
}

void winHistory::pshRevertChange_Action()
{
    const qint64 id = selectedEntry();
    if (id == 0)
        return;
    Dialogs& dialogs = Dialogs::current();
    // The checks run in order: an open inventory first, then no record being edited, and only then
    // the revert.
    if (app().refuseWithoutInventory())
        return;
    // Reverting refreshes every window, which would drop a record being typed.
    if (app().refuseWhileEditing(QStringLiteral("reverting a change")))
        return;
    const Outcome outcome = History::revert(app().QuorvaneDB(), id);
    // Only a failure goes to showSaveOutcome; any other result that is not a success is told
    // through its own message below.
    if (outcome.kind == Outcome::Kind::Failed) {
        app().showSaveOutcome(outcome);
        return;
    }
    // A success with no message gets the default text; otherwise the outcome's own message is
    // shown.
    dialogs.showMessage(outcome.message.isEmpty() && outcome ? QStringLiteral("The change was reverted.")
                                                             : outcome.message);
    // Other windows are refreshed only on success, but the list is always reloaded so that it
    // shows the current history.
    if (outcome)
        app().refreshOpenWindows();
    UpdateHistoryList();
}

void winHistory::lbHistoryList_Open()
{
    const auto target = m_targets.constFind(selectedEntry());
    if (target == m_targets.constEnd())
        return;
    // Copies are taken so that an e-mail entry can switch to its owner's table and key.
    QString table = target->table;
    QString key = target->key;
    // An e-mail account is kept with its owner.
    if (table == QLatin1String("Email")) {
        table = target->relatedTable;
        key = target->relatedKey;
    }
    // A location or function link opens the Location/Function window as a whole, not one record.
    if (table == QLatin1String("MachineLocations") || table == QLatin1String("MachineFunctions")) {
        ::winLocationFunction().showInFront();
        return;
    }
    static const struct
    {
        const char* table;
        const char* keyColumn;
        const char* gone;
    } records[] = {
        {"Machines", "ID_Machine", "This machine is no longer in the database."},
        {"People", "ID_People", "This person is no longer in the database."},
        {"Software", "ID_Software", "This product is no longer in the database."},
    };
    for (const auto& record : records) {
        // A table not in this list, or an empty key, opens nothing.
        if (table != QLatin1String(record.table) || key.isEmpty())
            continue;
        Database& db = app().QuorvaneDB();
        // A record that has since been deleted gets its table's message instead of an empty
        // window.
        if (Records::isGone(db, table, QLatin1String(record.keyColumn), key)) {
            Dialogs::current().showMessage(QLatin1String(record.gone));
            return;
        }
        if (table == QLatin1String("Machines")) {
            ui::winMachines& window = ::winMachines();
            // The record is loaded before the window is brought forward, so the window comes up
            // already showing it.
            window.openRecord(key);
            window.showInFront();
        } else if (table == QLatin1String("People")) {
            ui::winPeople& window = ::winPeople();
            window.openRecord(key);
            window.showInFront();
        } else {
            ui::winSoftware& window = ::winSoftware();
            window.openRecord(key);
            window.showInFront();
        }
        return;
    }
}

} // namespace ui
