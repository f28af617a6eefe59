#include "ui/winSplash/winSplash.h"

#include "toolkit/Controls.h"
#include "ui/MenuBar1.h"
#include "ui/Session.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

// Loaded the first time it is needed and kept for the run; a missing file leaves it null.
const QPixmap& splashImage()
{
    static const QPixmap picture(QStringLiteral(":/resources/splash_image.jpg"));
    return picture;
}

} // namespace

winSplash::winSplash()
{
    setObjectName(QStringLiteral("winSplash"));
    setWindowTitle(QStringLiteral("Welcome"));
    setWindowBoxes(true, false);
    setFixedWindowSize(580, 460);

    m_lblTitle = makeControl<QLabel>("lblTitle", QStringLiteral("Quorvane"));
    QFont titleFont = m_lblTitle->font();
    titleFont.setPointSize(36);
    titleFont.setBold(true);
    m_lblTitle->setFont(titleFont);
    m_lblTitle->setAlignment(Qt::AlignCenter);
    m_lblTitle->setStyleSheet(QStringLiteral("color: #1c4fa0;"));

    m_imageWell1 = makeControl<QLabel>("ImageWell1");
    m_imageWell1->setAlignment(Qt::AlignCenter);
    m_imageWell1->setAccessibleName(QStringLiteral("Quorvane"));

    m_lblCopyright = makeControl<QLabel>("lblCopyright",
                                         QStringLiteral("Computers, people and software licences, kept in one place.\n"
                                                        "Copyright \u00A9 2026 the Quorvane developers."));
    m_lblCopyright->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(app().menuBar1().createFor(this));
    layout->addWidget(m_lblTitle);
    layout->addWidget(m_imageWell1, 1);
    layout->addWidget(m_lblCopyright);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1500);
    connect(m_timer1, &QTimer::timeout, this, &winSplash::Timer1_Action);
}

void winSplash::onOpen()
{
    m_imageWell1->setPixmap(splashImage());
    m_timer1->start();
}

void winSplash::Timer1_Action()
{
    m_timer1->stop();
    // A message box open over this window (Preferences before any database, say) runs its own event
    // loop inside the handler that showed it, perhaps one of this window's menus. Closing here would
    // delete the window, the box and the menu under their own feet: the handover waits until the box
    // is answered and that handler has returned.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        connect(modal, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &winSplash::Timer1_Action); });
        return;
    }
    ::winControlPanel().showInFront();
    close();
}

void winSplash::closeEvent(QCloseEvent* event)
{
    Window::closeEvent(event);
    if (event->isAccepted())
        m_timer1->stop();
}

} // namespace ui
