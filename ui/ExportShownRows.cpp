#include "ui/ExportShownRows.h"

#include "app/App.h"
#include "inventory/Csv.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"

#include <QAction>
#include <QSaveFile>

namespace ui {

QString exportShownRows(const ListBox& list, const QString& path)
{
    QSaveFile out(path);
    // The byte-order mark tells spreadsheet programs the text is UTF-8.
    if (!out.open(QIODevice::WriteOnly) || out.write(Csv::utf8Bom()) < 0 ||
        out.write(Csv::table(list.shownHeadings(), list.shownRows())) < 0 || !out.commit())
        return out.errorString();
    return {};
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
            dialogs.saveFile(QStringLiteral("Export Shown Rows"), QStringLiteral("Save the shown rows as"),
                             suggestedName + QStringLiteral(".csv"), app().dataFilesFolder());
        if (path.isEmpty())
            return;
        const QString failed = exportShownRows(list, path);
        if (!failed.isEmpty())
            dialogs.showMessage(QStringLiteral("The rows could not be exported.\n\n%1").arg(failed));
    });
}

} // namespace ui
