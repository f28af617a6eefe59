// The database methods of App that every window shares: confirming a delete, showing a database
// error, and filling lists and popups from a select.
#include "app/App.h"

#include "inventory/InventoryFile.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"

bool App::ConfirmDelete(const QString& kind)
{
    MessageDialogQuestion question;
    question.message = QStringLiteral("Are you sure you want to delete the selected ") + kind + QLatin1Char('?');
    question.explanation = QStringLiteral("This action cannot be undone.");
    question.actionCaption = QStringLiteral("Delete");
    question.cancelCaption = QStringLiteral("Cancel");
    question.cancelVisible = true;
    return Dialogs::current().askMessageDialog(question) == QLatin1String("Delete");
}

QString App::databaseErrorText(int code, const QString& message)
{
    // A lost connection says so in words; its code would tell the user nothing more.
    if (code == StoreError::ConnectionLost)
        return message;
    return QStringLiteral("Database Error: ") + QString::number(code) + QStringLiteral("\n\n") + message;
}

void App::DisplayDatabaseError(bool rollback)
{
    Database& db = QuorvaneDB();
    Dialogs::current().showMessage(databaseErrorText(db.errorCode(), db.errorMessage()));
    if (rollback)
        db.rollback();
}

QString App::EscapeSQLData(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return escaped;
}

void App::PopulateListBox(ListBox& list, ResultSet* rows)
{
    list.deleteAllRows();
    if (rows) {
        // The rows go over still packed as SQLite gave them; a cell becomes a QString only when shown.
        list.setRows(rows->takeRemainingRows());
        // Sorting once after the fill keeps the user's sort column without sorting row by row.
        if (list.sortColumn() >= 0)
            list.sort();
        return;
    }
    // The select failed: the window of the list that asked says so. With no machine to read, the
    // file is most likely not a Quorvane database at all; otherwise the database says what failed.
    Database& db = QuorvaneDB();
    const QString error = databaseErrorText(db.errorCode(), db.errorMessage());
    const bool noMachines = !InventoryFile::holdsMachines(db);
    Dialogs::current().showMessageIn(
        list.window(), noMachines ? QStringLiteral("Database Has No Records\n\nPlease discard the database file or "
                                                   "find the correct one.")
                                  : error);
}

void App::PopulatePopupMenu(PopupMenu& popup, ResultSet* rows)
{
    popup.deleteAllRows();
    if (!rows)
        return;
    for (; !rows->eof(); rows->moveNext()) {
        for (int position = 1; position <= rows->columnCount(); ++position)
            popup.addRow(rows->fieldAt(position));
    }
}
