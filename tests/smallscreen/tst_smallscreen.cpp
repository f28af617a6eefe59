/*
 * Checks how windows behave on a screen smaller than they are; the scale factor is set during
 * static initialization, so the 1600 by 1000 screen leaves 800 by 500 for windows.
 * windowsFitTheScreen opens one window per data row and takes one of two branches. A window that
 * fits must keep its given size and have no scroll area. One that does not must stay on the screen
 * and scroll content that keeps the given size. Either way, each listed button must be reachable
 * and clickable. windowsOpenInsideTheScreen checks that whole frames stay on the screen. Each test
 * gets a fresh temporary database and dialog script.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "ui/Windows.h"
#include "ui/winCheck/winCheck.h"
#include "ui/winConnect/winConnect.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winReports/winReports.h"
#include "ui/winRestore/winRestore.h"
#include "ui/winSoftware/winSoftware.h"
#include "ui/winSplash/winSplash.h"

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

namespace {
// A 1600 by 1000 screen at twice the scale leaves 800 by 500 for the windows, before the screen
// exists: the scale is read when the application starts.
const bool scaled = qputenv("QT_SCALE_FACTOR", "2");
} // namespace

// The windows on a screen smaller than they are: each opens as large as fits, and its content
// scrolls so that every control can be reached. Windows that fit keep their size.
class TestSmallScreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowsFitTheScreen_data();
    void windowsFitTheScreen();
    void windowsOpenInsideTheScreen_data();
    void windowsOpenInsideTheScreen();

private:
    // Both are made in init and released in cleanup, so every test starts from an empty file and
    // an empty dialog script.
    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
};

void TestSmallScreen::init()
{
    // Every size expectation below assumes the doubled scale, so a failed qputenv stops each test
    // here.
    QVERIFY(scaled);
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestSmallScreen::cleanup()
{
    // Windows close before the dialog script and the database are released, so no open window is
    // left using either.
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

void TestSmallScreen::windowsFitTheScreen_data()
{
    // "given" is the window's own size, a negative width meaning its width is not fixed; "fits"
    // chooses between the exact-size check and the scroll-area check.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("given");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QStringList>("buttons");
    // 760 by 700 fits the 800 width but not the 500 height, so this window must shrink and scroll.
    QTest::newRow("Machines") << "winMachines" << QSize(760, 700) << false
                              << QStringList{"pshSave", "pshCancel", "bvlClose", "pshNewMachine"};
    QTest::newRow("People") << "winPeople" << QSize(760, 680) << false
                            << QStringList{"pshSave", "pshCancel", "bvlClose", "pshNewUserRecord"};
    QTest::newRow("Software") << "winSoftware" << QSize(760, 640) << false
                              << QStringList{"pshSave", "pshCancel", "bvlClose", "pshNewSoftware"};
    // The Control Panel's width is its title's (tests/controlpanel), at least 180.
    QTest::newRow("Control Panel") << "winControlPanel" << QSize(-1, 300) << true << QStringList{"bvlQuit"};
    // 580 by 460 lies within 800 by 500, so the Welcome window keeps its size and has no scroll
    // area.
    QTest::newRow("Welcome") << "winSplash" << QSize(580, 460) << true << QStringList{};
}

void TestSmallScreen::windowsFitTheScreen()
{
    QFETCH(QString, window);
    QFETCH(QSize, given);
    QFETCH(bool, fits);
    QFETCH(QStringList, buttons);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // 1600 by 1000 divided by the scale of 2; any space the platform reserved would change this
    // and every bound derived from it.
    QCOMPARE(available.size(), QSize(800, 500));
    Window* win = nullptr;
    // Any name that matches none of the branches falls through to the Welcome window.
    if (window == QLatin1String("winMachines"))
        win = &winMachines();
    else if (window == QLatin1String("winPeople"))
        win = &winPeople();
    else if (window == QLatin1String("winSoftware"))
        win = &winSoftware();
    else if (window == QLatin1String("winControlPanel"))
        win = &winControlPanel();
    else
        win = &winSplash();
    // Geometry is read only after the window is exposed, when its size and place are final.
    QVERIFY(QTest::qWaitForWindowExposed(win));
    auto* area = win->findChild<QScrollArea*>(QStringLiteral("windowScrollArea"));
    if (fits) {
        // Only the Control Panel row has a negative width, so its height is compared exactly and
        // its width only bounded below.
        if (given.width() < 0) {
            QCOMPARE(win->height(), given.height());
            QVERIFY(win->width() >= 180);
        } else {
            QCOMPARE(win->size(), given);
        }
        QVERIFY(!area);
    } else {
        // As large as the screen allows, and nowhere beyond it.
        QVERIFY2(
            available.contains(win->geometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(win->x()).arg(win->y()).arg(win->width()).arg(win->height())));
        // At least one side must be smaller than given, as with Machines, whose 700 height cannot
        // fit in 500.
        QVERIFY(win->width() < given.width() || win->height() < given.height());
        // With 500 available, 500 * 3 / 4 is 375, so the window must be taller than 375 and may
        // not open small.
        QVERIFY(win->height() > available.height() * 3 / 4);
        QVERIFY(area);
        // The content keeps its given size, so the window is cut down while its controls are not
        // squeezed.
        QCOMPARE(area->widget()->size(), given);
    }
    // Every button can be brought into view and clicked where it shows.
    for (const QString& name : buttons) {
        // ensureWidgetVisible scrolls the viewport until the button lies inside it; without a
        // scroll area the button must already show.
        auto& button = control<QPushButton>(*win, qPrintable(name));
        if (area)
            area->ensureWidgetVisible(&button);
        // The button's rectangle in window coordinates, taken after any scrolling.
        const QRect shown(button.mapTo(win, QPoint(0, 0)), button.size());
        QVERIFY2(win->rect().contains(shown), qPrintable(name));
        // Inside the window is not enough with a scroll area, since content outside the viewport
        // is clipped; the button must lie inside the viewport too.
        if (area)
            QVERIFY2(QRect(area->viewport()->mapTo(win, QPoint(0, 0)), area->viewport()->size()).contains(shown),
                     qPrintable(name));
        // childAt at the button's centre must return the button itself, so nothing covers it where
        // a click would land.
        QCOMPARE(win->childAt(shown.center()), &button);
    }
}

void TestSmallScreen::windowsOpenInsideTheScreen_data()
{
    QTest::addColumn<QString>("window");
    // These windows have no fixed size in the data; only their frames are checked against the
    // screen.
    for (const char* name : {"winCheck", "winReports", "winRestore", "winConnect", "winLocationFunction"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Windows that size themselves, or that have no place of their own, open whole on the screen too,
// title bar and all.
void TestSmallScreen::windowsOpenInsideTheScreen()
{
    QFETCH(QString, window);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    Window* win = nullptr;
    if (window == QLatin1String("winCheck"))
        win = &winCheck();
    else if (window == QLatin1String("winReports"))
        win = &winReports();
    else if (window == QLatin1String("winRestore"))
        win = &winRestore();
    else if (window == QLatin1String("winConnect"))
        win = &winConnect(ui::winConnect::Purpose::Connect);
    else
        win = &winLocationFunction();
    QVERIFY(QTest::qWaitForWindowExposed(win));
    // frameGeometry includes the title bar and borders, which geometry in the first test leaves
    // out.
    const QRect frame = win->frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())
                                                       .arg(available.width())
                                                       .arg(available.height())));
}

// Runs the tests on a 1600 by 1000 screen, which the doubled scale turns into the 800 by 500
// checked above.
QUORVANE_TEST_MAIN_ON_SCREEN(TestSmallScreen, 1600, 1000)
#include "tst_smallscreen.moc"
