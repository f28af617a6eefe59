// The Control Panel's controls and their layout.
#include "ui/winControlPanel/winControlPanel.h"

#include "toolkit/Controls.h"
#include "ui/MenuBar1.h"
#include "ui/Session.h"
#include "ui/winControlPanel/LocationLabel.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

void winControlPanel::buildLayout()
{
    m_bvlDBchooser = makeControl<QPushButton>("bvlDBchooser", QStringLiteral("&DB Chooser"));
    m_lblDBName = makeControl<LocationLabel>("lblDBName", QString());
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
}

} // namespace ui
