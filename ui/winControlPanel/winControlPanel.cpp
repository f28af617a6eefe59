#include "ui/winControlPanel/winControlPanel.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/Windows.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winSoftware/winSoftware.h"
#include "ui/winPeople/winPeople.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {
const QString noDatabase = QStringLiteral("CHOOSE A DATABASE");
}

winControlPanel::winControlPanel()
{
    setObjectName(QStringLiteral("winControlPanel"));
    setWindowTitle(QStringLiteral("Control Panel"));
    setWindowBoxes(false, true);
    setFixedWindowSize(180, 300);

    m_bvlDBchooser = makeControl<QPushButton>("bvlDBchooser", QStringLiteral("DB Chooser"));
    m_lblDBName = makeControl<QLabel>("lblDBName", noDatabase);
    m_lblDBName->setAlignment(Qt::AlignCenter);
    m_lblDBName->setWordWrap(true);
    m_lblDBName->setStyleSheet(QStringLiteral("color: #1d7a1d; font-weight: bold;"));
    m_bevMachines = makeControl<QPushButton>("bevMachines", QStringLiteral("Machines"));
    m_bevPeople = makeControl<QPushButton>("bevPeople", QStringLiteral("People"));
    m_bevSoftware = makeControl<QPushButton>("bevSoftware", QStringLiteral("Software"));
    m_bvlOpenAll = makeControl<QPushButton>("bvlOpenAll", QStringLiteral("Open All"));
    m_bevLocationFunction = makeControl<QPushButton>("bevLocationFunction", QStringLiteral("Location/Function"));
    m_bvlQuit = makeControl<QPushButton>("bvlQuit", QStringLiteral("Quit"));

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(app().menuBar1().createFor(this));
    layout->addWidget(m_bvlDBchooser);
    layout->addWidget(m_lblDBName, 1);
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
    App::quit();
}

} // namespace ui
