#include "ui/Session.h"

#include "toolkit/Dialogs.h"

namespace ui {

namespace {
Session* current = nullptr;
}

void Session::install(Session* session)
{
    current = session;
}

bool Session::refuseWhileEditing(const QString& doing)
{
    const QString editing = windowEditingRecord();
    if (editing.isEmpty())
        return false;
    Dialogs::current().showMessage(
        QStringLiteral("Save or cancel the record you are editing in the %1 window before %2.").arg(editing, doing));
    return true;
}

Session& app()
{
    Q_ASSERT(current);
    return *current;
}

} // namespace ui
