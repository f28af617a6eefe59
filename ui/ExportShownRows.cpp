/*
 * Adds a context-menu action to a list that asks for a CSV path and writes the list's shown
 * headings and rows there. The action is a child of the list, and its handler captures the list by
 * reference; the connection's context is also the list, so the handler never runs once the list is
 * gone. A failed write shows the outcome's message in a dialog.
 */
#include "ui/ExportShownRows.h"

#include "inventory/Csv.h"
#include "inventory/Transfer.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "ui/DataFileDialogs.h"

#include <QAction>

namespace ui {

Outcome exportShownRows(const ListBox& list, const QString& path)
{
    // The byte-order mark tells spreadsheet programs the text is UTF-8.
    return Transfer::writeCsvFile(path, Csv::table(list.shownHeadings(), list.shownRows()), true, false);
}

void addExportShownRows(ListBox& list, const QString& suggestedName)
{
    auto* action = new QAction(QStringLiteral("Export Shown Rows..."), &list);
    action->setObjectName(QStringLiteral("ExportShownRows"));
    list.addAction(action);
    list.setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(action, &QAction::triggered, &list, [&list, suggestedName] {
        Dialogs& dialogs = Dialogs::current();
        const QString path =
            chooseFileToSave(QStringLiteral("Export Shown Rows"), QStringLiteral("Save the shown rows as"),
                             suggestedName, QStringLiteral("csv"));
        // An empty path means the user cancelled the save dialog, so nothing is written and no
        // message shows.
        if (path.isEmpty())
            return;
        const Outcome written = exportShownRows(list, path);
        if (!written)
            dialogs.showMessage(QStringLiteral("The rows could not be exported.\n\n%1").arg(written.message));
    });
}

} // namespace ui
