#include "ui/Session.h"

namespace ui {

namespace {
Session* current = nullptr;
}

void Session::install(Session* session)
{
    current = session;
}

Session& app()
{
    Q_ASSERT(current);
    return *current;
}

} // namespace ui
