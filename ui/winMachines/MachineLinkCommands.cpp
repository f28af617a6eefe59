// Attaching a person or installing a product without dragging: a menu command or Ctrl+Enter on the
// row in its own window, or Ctrl+C there and Ctrl+V on the machine's list. Each hands the row's drag
// payload to the list's drop, so that the keyboard and the mouse cannot drift apart.
#include "ui/winMachines/winMachines.h"

#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"

#include <QAction>
#include <QMimeData>

namespace ui {

QString winMachines::editMachineFirst()
{
    return QStringLiteral("Select the Edit Machine button first.");
}

void winMachines::dropOnMachineBeingEdited(LinkList list, const QMimeData& payload)
{
    winMachines* machines = liveWindow<winMachines>();
    if (!machines) {
        Dialogs::current().showMessage(editMachineFirst());
        return;
    }
    ListBox& target = list == LinkList::Users ? *machines->m_lbMachineUsers : *machines->m_lbSoftware;
    target.takeDrop(payload);
}

void winMachines::offerDropFromKeyboard(ListBox& source, LinkList list)
{
    const bool users = list == LinkList::Users;
    auto* command = new QAction(users ? QStringLiteral("Attach to Machine Being Edited")
                                      : QStringLiteral("Install on Machine Being Edited"),
                                &source);
    command->setObjectName(users ? QStringLiteral("AttachToMachineBeingEdited")
                                 : QStringLiteral("InstallOnMachineBeingEdited"));
    command->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    command->setShortcutContext(Qt::WidgetShortcut);
    source.addAction(command);
    source.setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(command, &QAction::triggered, &source, [&source, list] {
        if (std::unique_ptr<QMimeData> payload = source.rowPayload(source.selectedRow()))
            dropOnMachineBeingEdited(list, *payload);
    });
}

} // namespace ui
