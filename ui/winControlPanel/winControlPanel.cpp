#include "ui/winControlPanel/winControlPanel.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/RecentInventories.h"
#include "app/Windows.h"
#include "store/Database.h"
#include "store/Location.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {
const QString noDatabase = QStringLiteral("CHOOSE A DATABASE");

// A file name shown whole in a narrow window: plain text (a name may hold "<" and ">"), centred,
// broken at any character where it does not fit, since a file name has no words to break at.
class FileNameLabel : public QLabel
{
public:
    explicit FileNameLabel(const QString& text) : QLabel(text) { setTextFormat(Qt::PlainText); }

    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
    QSize sizeHint() const override { return {0, heightForWidth(width())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QRect room(0, 0, std::max(1, width - 2 * margin()), 100000);
        return fontMetrics().boundingRect(room, flags(), text()).height() + 2 * margin();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect().adjusted(margin(), margin(), -margin(), -margin()), flags(),
                              palette(), isEnabled(), text(), foregroundRole());
    }

private:
    int flags() const { return static_cast<int>(alignment()) | Qt::TextWrapAnywhere; }
};
} // namespace

winControlPanel::winControlPanel()
{
    setObjectName(QStringLiteral("winControlPanel"));
    setWindowTitle(QStringLiteral("Control Panel"));
    setWindowBoxes(false, true);
    setFixedWindowSize(180, 300);

    m_bvlDBchooser = makeControl<QPushButton>("bvlDBchooser", QStringLiteral("&DB Chooser"));
    m_lblDBName = makeControl<FileNameLabel>("lblDBName", noDatabase);
    m_lblDBName->setAlignment(Qt::AlignCenter);
    m_lblDBName->setStyleSheet(QStringLiteral("color: #1d7a1d; font-weight: bold;"));
    m_lblServerUnreachable =
        makeControl<QLabel>("lblServerUnreachable", QStringLiteral("The server cannot be reached; trying again."));
    m_lblServerUnreachable->setWordWrap(true);
    m_lblServerUnreachable->setAlignment(Qt::AlignCenter);
    m_lblServerUnreachable->setVisible(false);
    m_bevMachines = makeControl<QPushButton>("bevMachines", QStringLiteral("&Machines"));
    m_bevPeople = makeControl<QPushButton>("bevPeople", QStringLiteral("&People"));
    m_bevSoftware = makeControl<QPushButton>("bevSoftware", QStringLiteral("&Software"));
    m_bvlOpenAll = makeControl<QPushButton>("bvlOpenAll", QStringLiteral("&Open All"));
    m_bevLocationFunction = makeControl<QPushButton>("bevLocationFunction", QStringLiteral("&Location/Function"));
    m_bvlQuit = makeControl<QPushButton>("bvlQuit", QStringLiteral("&Quit"));

    auto* layout = new QVBoxLayout(this);
    QMenuBar* bar = app().menuBar1().createFor(this);
    addOpenRecent(bar);
    layout->setMenuBar(bar);
    layout->addWidget(m_bvlDBchooser);
    layout->addWidget(m_lblDBName, 1);
    layout->addWidget(m_lblServerUnreachable);
    for (QPushButton* button :
         {m_bevMachines, m_bevPeople, m_bevSoftware, m_bvlOpenAll, m_bevLocationFunction, m_bvlQuit})
        layout->addWidget(button);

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
    // A file named on the command line is connected once the panel is up, so that a failure is said
    // over the panel rather than over the Welcome window handing over to it.
    if (const QString file = app().takeFileToOpen(); !file.isEmpty())
        QTimer::singleShot(0, this, [this, file] { openInventory(file); });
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
    m_lblDBName->setText(Location::isFilePath(path) ? Location::title(path) : app().QuorvaneDB().title());
    m_lblDBName->setToolTip(Location::shown(path));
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
