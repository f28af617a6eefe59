#include "ui/Session.h"

#include "toolkit/Dialogs.h"
#include "toolkit/SecretClipboard.h"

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

void Session::copySecret(const QString& text)
{
    SecretClipboard::copy(text);
}

Session& app()
{
    Q_ASSERT(current);
    return *current;
}

} // namespace ui
