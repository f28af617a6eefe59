#include "ui/winControlPanel/winControlPanel.h"

#include "store/Database.h"
#include "store/Location.h"
#include "toolkit/Dialogs.h"
#include "ui/MenuBar1.h"
#include "ui/RecentInventories.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/LocationLabel.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace ui {

namespace {
const QString noDatabase = QStringLiteral("CHOOSE A DATABASE");

// The width the window system needs to show the title whole: the title in the title bar's font (bold
// on most desktops), with room on both sides of a centred title for the window's buttons (three on
// many desktops, each about as wide as the bar is high) and the borders.
int widthForTitle(const QWidget& window)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight), metrics.height());
    const int border = window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return metrics.horizontalAdvance(window.windowTitle()) + 2 * 3 * bar + 2 * border;
}
} // namespace

winControlPanel::winControlPanel()
{
    setObjectName(QStringLiteral("winControlPanel"));
    setWindowTitle(QStringLiteral("Control Panel"));
    setWindowBoxes(false, true);
    setFixedWindowSize(std::max(180, widthForTitle(*this)), 300);

    buildLayout();
    // No inventory is chosen yet.
    m_lblDBName->setText(noDatabase);

    connect(&app().menuBar1().fileNewInventory(), &QAction::triggered, this, &winControlPanel::createInventory);
    connect(m_bvlDBchooser, &QPushButton::clicked, this, &winControlPanel::bvlDBchooser_Action);
    connect(m_bevMachines, &QPushButton::clicked, this, &winControlPanel::bevMachines_Action);
    connect(m_bevPeople, &QPushButton::clicked, this, &winControlPanel::bevPeople_Action);
    connect(m_bevSoftware, &QPushButton::clicked, this, &winControlPanel::bevSoftware_Action);
    connect(m_bvlOpenAll, &QPushButton::clicked, this, &winControlPanel::bvlOpenAll_Action);
    connect(m_bevLocationFunction, &QPushButton::clicked, this, &winControlPanel::bevLocationFunction_Action);
    connect(m_bvlQuit, &QPushButton::clicked, this, &winControlPanel::bvlQuit_Action);
}

void winControlPanel::onOpen()
{
    setLeftTop(20, 50);
    // A file named on the command line is connected once the panel is on the screen, so that a
    // failure is said over the panel rather than over the Welcome window handing over to it, and so
    // that the check of the file and the day's backup, which keep the application busy a while on a
    // large inventory, never run before the window system has shown and painted the panel.
    m_fileToOpen = app().takeFileToOpen();
}

void winControlPanel::showEvent(QShowEvent* event)
{
    Window::showEvent(event);
    if (QWindow* window = windowHandle(); window && !m_fileToOpen.isEmpty()) {
        window->installEventFilter(this);
        // A panel the window system never exposes (started minimized, on another desktop) still
        // connects its file.
        QTimer::singleShot(2000, this, [this] { openFileNamedAtStart(); });
    }
}

void winControlPanel::openFileNamedAtStart()
{
    if (QWindow* window = windowHandle())
        window->removeEventFilter(this);
    if (const QString file = std::exchange(m_fileToOpen, QString()); !file.isEmpty())
        openInventory(file);
}

bool winControlPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Being shown only asks the window system for the window: it is on the screen once exposed. The
    // panel paints itself as this event is handled; the file is connected after that.
    auto* window = qobject_cast<QWindow*>(watched);
    if (window && event->type() == QEvent::Expose && window->isExposed() && !m_fileToOpen.isEmpty())
        QTimer::singleShot(0, this, [this] { openFileNamedAtStart(); });
    return Window::eventFilter(watched, event);
}

void winControlPanel::closeEvent(QCloseEvent* event)
{
    // The Control Panel asks for no close box, but a window manager may draw one anyway. The panel
    // lives for the whole run, so closing it from the window system means quitting.
    if (event->spontaneous()) {
        event->ignore();
        bvlQuit_Action();
        return;
    }
    Window::closeEvent(event);
}

void winControlPanel::showDatabaseFile(const QString& path)
{
    // A server's title comes from its connection, which knows the host the URL may leave to libpq.
    m_lblDBName->showLocation(Location::isFilePath(path) ? Location::title(path) : app().QuorvaneDB().title(), path);
}

void winControlPanel::showServerReachable(bool reachable)
{
    m_lblServerUnreachable->setVisible(!reachable);
}

bool winControlPanel::databaseChosen() const
{
    return m_lblDBName->text() != noDatabase;
}

bool winControlPanel::refuseWithoutDatabase() const
{
    if (databaseChosen())
        return false;
    Dialogs::current().showMessage(QStringLiteral("Choose a database to connect to first."));
    return true;
}

void winControlPanel::bevMachines_Action()
{
    if (refuseWithoutDatabase())
        return;
    ::winMachines().showInFront();
}

void winControlPanel::bevPeople_Action()
{
    if (refuseWithoutDatabase())
        return;
    ::winPeople().showInFront();
}

void winControlPanel::bevSoftware_Action()
{
    if (refuseWithoutDatabase())
        return;
    ::winSoftware().showInFront();
}

void winControlPanel::bvlOpenAll_Action()
{
    if (refuseWithoutDatabase())
        return;
    // The Machines window comes last, so that it ends in front.
    ::winSoftware().showInFront();
    ::winPeople().showInFront();
    ::winMachines().showInFront();
}

void winControlPanel::bevLocationFunction_Action()
{
    if (refuseWithoutDatabase())
        return;
    ::winLocationFunction().showInFront();
}

void winControlPanel::bvlQuit_Action()
{
    app().quitAfterSettlingEdits();
}

} // namespace ui
