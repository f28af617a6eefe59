// Other users' changes to a server inventory: every Quorvane writing to it announces the change, and
// the lists of the open windows follow, as if the user had refreshed them. Nobody's typing is lost:
// a window editing or entering a record follows once that ends.
#include "app/App.h"

#include "store/Database.h"
#include "toolkit/ListBox.h"
#include "toolkit/Window.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QTimer>

namespace {

// Announcements that come together (a save writes several rows) make one refresh.
constexpr int debounceMs = 200;
// Announcements read along with the answer to one of our own statements leave the socket quiet, and
// a reconnect may give the connection another socket: both are looked at this often.
constexpr int pollMs = 400;

// A lost connection (the server restarted, the network went) is made again at once, then no more
// often than this while the server cannot be reached: each try waits for the server's answer.
constexpr qint64 reconnectMs = 3000;
// When the last try was made; the application has one inventory open at a time.
QElapsedTimer lastReconnect;

void showServerReachable(bool reachable)
{
    if (auto* panel = liveWindow<ui::winControlPanel>())
        panel->showServerReachable(reachable);
}

// Refills `list` through `refill`, then selects again the row that was selected, found by its first
// cell (a key, or a lookup's text). `quietly` keeps the window from reloading anything for it.
// False when the row that was selected is gone.
template <class Refill> bool refillKeepingSelection(ListBox& list, Refill refill, bool quietly)
{
    const int selected = list.selectedRow();
    const QString key = selected < 0 ? QString() : list.cell(selected, 0);
    refill();
    if (key.isNull())
        return true;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.cell(row, 0) == key) {
            if (quietly) {
                const QSignalBlocker blocker(&list);
                list.setSelectedRow(row);
            } else {
                list.setSelectedRow(row);
            }
            return true;
        }
    }
    return false;
}

ListBox* listOf(QWidget* window, const char* name)
{
    return window->findChild<ListBox*>(QLatin1String(name));
}

// Reads a browsing window's lists again. The record on show is read again too, or cleared when
// someone deleted it.
void refreshWindow(Window* window)
{
    if (auto* machines = qobject_cast<ui::winMachines*>(window)) {
        if (!refillKeepingSelection(
                machines->machineList(), [machines] { machines->UpdateMachineList(); }, false))
            machines->pshCancel_Action();
    } else if (auto* people = qobject_cast<ui::winPeople*>(window)) {
        if (ListBox* list = listOf(people, "lbxPeopleList");
            list && !refillKeepingSelection(
                        *list, [people] { people->UpdatePeopleList(); }, false)) {
            people->pshCancel_Action();
            people->DeleteEmailListboxRows();
            people->UpdatePeopleList();
        }
    } else if (auto* software = qobject_cast<ui::winSoftware*>(window)) {
        if (ListBox* list = listOf(software, "lbSoftwareList");
            list && !refillKeepingSelection(
                        *list, [software] { software->UpdateSoftwareList(); }, false))
            software->pshCancel_Action();
    } else if (auto* lookups = qobject_cast<ui::winLocationFunction*>(window)) {
        // What is typed in the lookup fields is not a record yet, and stays.
        if (ListBox* list = listOf(lookups, "lbLocationList"))
            refillKeepingSelection(
                *list, [lookups] { lookups->UpdateLocationLists(); }, true);
        if (ListBox* list = listOf(lookups, "lbFunctionList"))
            refillKeepingSelection(
                *list, [lookups] { lookups->UpdateFunctionLists(); }, true);
    }
}

} // namespace

void App::watchOthersChanges()
{
    if (!m_changePoll) {
        m_changePoll = new QTimer(this);
        m_changePoll->setInterval(pollMs);
        connect(m_changePoll, &QTimer::timeout, this, [this] {
            checkOthersChanges();
            watchOthersChanges();
        });
        m_changeDebounce = new QTimer(this);
        m_changeDebounce->setSingleShot(true);
        m_changeDebounce->setInterval(debounceMs);
        connect(m_changeDebounce, &QTimer::timeout, this, &App::refreshForOthersChanges);
    }
    if (!m_db->abilities().othersChanges) {
        m_changePoll->stop();
        m_staleWindows.clear();
        showServerReachable(true);
    } else if (!m_changePoll->isActive()) {
        m_changePoll->start();
    }
    const int socket = m_db->changeSocket();
    if (m_changeNotifier && m_changeNotifier->socket() == socket) {
        m_changeNotifier->setEnabled(true);
        return;
    }
    // This may run inside the old notifier's own signal.
    if (m_changeNotifier)
        m_changeNotifier->deleteLater();
    m_changeNotifier = nullptr;
    if (socket < 0)
        return; // a file, or a lost connection: the poll notices when it comes back
    m_changeNotifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(m_changeNotifier.data(), &QSocketNotifier::activated, this, [this] {
        // Quiet until the next poll: a socket the server closed reads as ready for ever.
        m_changeNotifier->setEnabled(false);
        checkOthersChanges();
    });
}

void App::checkOthersChanges()
{
    bool changed = m_db->takeOthersChanges();
    if (m_db->abilities().othersChanges) {
        // Announcements made while the connection was gone were never heard: once it is made again,
        // and listening again, the lists are read afresh.
        if (!m_db->isOpen() && (!lastReconnect.isValid() || lastReconnect.hasExpired(reconnectMs))) {
            lastReconnect.start();
            // Between the user's own actions, whose outcome the connection keeps.
            const bool failed = m_db->error();
            const int code = m_db->errorCode();
            const QString message = m_db->errorMessage();
            changed = m_db->createOrOpen() || changed;
            if (failed)
                m_db->setError(code, message);
            else
                m_db->clearError();
        }
        if (m_db->isOpen())
            lastReconnect.invalidate();
        showServerReachable(m_db->isOpen());
    }
    if (changed && !m_changeDebounce->isActive())
        m_changeDebounce->start();
    refreshStaleWindows();
}

void App::refreshForOthersChanges()
{
    // A window asking the user something (delete this machine?) still holds the row it asks about.
    if (activeModalWidget()) {
        m_changeDebounce->start();
        return;
    }
    const QList<Window*> windows{liveWindow<ui::winMachines>(), liveWindow<ui::winPeople>(),
                                 liveWindow<ui::winSoftware>(), liveWindow<ui::winLocationFunction>()};
    for (Window* window : windows) {
        if (!window)
            continue;
        if (window->isEditingRecord()) {
            if (!m_staleWindows.contains(window))
                m_staleWindows.append(window);
            continue;
        }
        refreshWindow(window);
    }
}

void App::refreshStaleWindows()
{
    if (activeModalWidget())
        return;
    for (auto stale = m_staleWindows.begin(); stale != m_staleWindows.end();) {
        Window* window = *stale;
        if (window && !window->isClosed() && window->isEditingRecord()) {
            ++stale;
            continue;
        }
        stale = m_staleWindows.erase(stale);
        if (window && !window->isClosed())
            refreshWindow(window);
    }
}
