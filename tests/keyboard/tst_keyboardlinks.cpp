/*
 * Drives the People and Software windows through each way of linking their selected row to the
 * Machines window's machine without a drag. For each way it checks the messages the scripted
 * dialogs record, the link rows in the database, the seat count and the machine's lists against
 * what a drop of the same row gives. Qt Test runs init and cleanup around each test function, so
 * each one gets a fresh temporary database holding one machine, and a fresh dialog script.
 * putMachineInto puts that machine's window into the state a data row names, and send then
 * performs the named way. A drop builds the source model's mime data directly, the two menu ways
 * go through pickFromContextMenu, and the key ways send key clicks to the focused list.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>

#include <functional>

// Attaching a person and installing a product without dragging: the People and Software lists'
// menu command (context menu, Menu key, Shift+F10), Ctrl+Enter, and Ctrl+C there with Ctrl+V on the
// machine's list. Every way gives what a drop of the same row gives, messages and refusals included.
class TestKeyboardLinks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyWayGivesWhatTheDropGives_data();
    void everyWayGivesWhatTheDropGives();
    void theContextMenuOffersTheCommandWithItsShortcut_data();
    void theContextMenuOffersTheCommandWithItsShortcut();
    void copyCarriesTheDragPayload_data();
    void copyCarriesTheDragPayload();
    void pastingARowOfTheOtherKindLinksNothing();
    void nothingSelectedDoesNothing();

private:
    // Dereferences the unique_ptr and then DialogScript's own operator*, so it is only usable
    // between init, which makes the script, and cleanup, which resets it.
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    void putMachineInto(const QString& state, bool software);
    // Does `way` with the selected row of `source`, aimed at `target` of the Machines window.
    void send(const QString& way, ListBox& source, const char* target);
    // Opens the context menu of `source` with `open`, and picks `caption` in it; returns the
    // captions the menu offered.
    QStringList pickFromContextMenu(ListBox& source, const std::function<void()>& open, const QString& caption);

    // Made in init and handed to the application by useInApp; every test's rows and database
    // checks go through it.
    std::unique_ptr<TempDatabase> m_file;
    // Records the dialogs the windows show; dialogs() reads it through this pointer.
    std::unique_ptr<DialogScript> m_dialogs;
    // Key of the machine init adds; putMachineInto looks for it in the first column of the machine
    // list, and the link checks expect it on the left of each link.
    QString m_machine;
};

void TestKeyboardLinks::init()
{
    m_file = std::make_unique<TempDatabase>();
    // Done before any window opens in the test, so the windows read and write this file.
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
    // Every test starts with this one machine and no people or products.
    m_machine = addMachine(*m_file, {{"MachineName", "m"}});
}

void TestKeyboardLinks::cleanup()
{
    // Windows close first, while the dialog script and the database they may still use exist; the
    // two then go in the reverse of the order init made them.
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

// Recognised states are closed, browsing, editing, entering and cleared. closed leaves the
// Machines window alone and unopened. Every other state gets the window, selects the machine,
// clicks Edit Machine for editing and cleared, New Machine for entering, and Clear after Edit for
// cleared. So browsing is selection alone, and any unknown state acts like it.
void TestKeyboardLinks::putMachineInto(const QString& state, bool software)
{
    if (state == QLatin1String("closed"))
        return;
    ui::winMachines& machines = winMachines();
    ListBox& list = control<ListBox>(machines, "lbMachineList");
    // indexOf gives a qsizetype, hence the cast; the row clicked is the one whose first cell is
    // the machine's key.
    clickRow(list, static_cast<int>(firstCells(list).indexOf(m_machine)));
    if (state == QLatin1String("editing") || state == QLatin1String("cleared"))
        click(machines, "pshEditMachine");
    if (state == QLatin1String("entering"))
        click(machines, "pshNewMachine");
    if (state == QLatin1String("cleared"))
        click(machines, "pshClear");
    // The detail tab is set in every state but closed: page 3 when a product is to be sent, page 2
    // when a person is.
    control<QTabWidget>(machines, "tabMachineDetail").setCurrentIndex(software ? 3 : 2);
}

QStringList TestKeyboardLinks::pickFromContextMenu(ListBox& source, const std::function<void()>& open,
                                                   const QString& caption)
{
    QStringList offered;
    bool picked = false;
    // The timer is queued before open() and runs from the event loop while the menu is up. It
    // captures offered, picked and caption by reference, and has source as its context object, so
    // it does not run once source is destroyed.
    QTimer::singleShot(0, &source, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No active popup, for instance when the menu never opened, leaves offered empty and
        // picked false, which the caller sees after open() returns.
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            // Each entry is the action's text and its shortcut joined by a tab, so an action
            // without a shortcut ends in a bare tab.
            offered.append(action->text() + QLatin1Char('\t') + action->shortcut().toString());
            // Every matching action is made active in turn, so with duplicate captions the last
            // one is the one Return triggers.
            if (action->text() == caption) {
                menu->setActiveAction(action);
                picked = true;
            }
        }
        // Return triggers the active action; with no match the menu is closed with nothing
        // triggered.
        if (picked)
            QTest::keyClick(menu, Qt::Key_Return);
        else
            menu->close();
    });
    open();
    // An empty caption only asks for the offered captions, so it gives no warning. A missing
    // non-empty caption warns but does not fail the test, leaving the later checks to show it.
    if (!picked && !caption.isEmpty())
        qWarning("no menu item %s", qPrintable(caption));
    return offered;
}

void TestKeyboardLinks::send(const QString& way, ListBox& source, const char* target)
{
    // Only lbMachineUsers is treated as the people target; any other target name gets the install
    // caption.
    const bool users = QByteArray(target) == "lbMachineUsers";
    const QString caption =
        users ? QStringLiteral("Attach to Machine Being Edited") : QStringLiteral("Install on Machine Being Edited");
    if (way == QLatin1String("drop")) {
        ListBox& list = control<ListBox>(winMachines(), target);
        // The drop uses column 0 of the current index's row and the mime data the source model
        // gives for it; the unique_ptr deletes that data after dropData.
        const QModelIndex row = source.model()->index(source.currentIndex().row(), 0);
        std::unique_ptr<QMimeData> dragged(source.model()->mimeData({row}));
        dropData(list, *dragged);
        return;
    }
    // Activation and focus are for the keyboard ways only, so key clicks and the keyboard context
    // menu event reach the source list; the drop above needs neither.
    activate(*source.window());
    source.setFocus();
    if (way == QLatin1String("Shift+F10")) {
        pickFromContextMenu(
            source, [&source] { QTest::keyClick(&source, Qt::Key_F10, Qt::ShiftModifier); }, caption);
    } else if (way == QLatin1String("Menu key")) {
        // The window system turns the Menu key into a keyboard context menu event for the focus.
        pickFromContextMenu(
            source,
            [&source] {
                // The event's position is the centre of the current row in viewport coordinates,
                // and its global position is that point mapped from the viewport.
                const QPoint at = source.visualRect(source.currentIndex()).center();
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, source.viewport()->mapToGlobal(at));
                QApplication::sendEvent(&source, &menu);
            },
            caption);
    } else if (way == QLatin1String("Ctrl+Enter")) {
        QTest::keyClick(&source, Qt::Key_Return, Qt::ControlModifier);
    } else if (way == QLatin1String("keypad Ctrl+Enter")) {
        // The keypad's Enter is a different key from Return, so both keys must trigger the
        // command.
        QTest::keyClick(&source, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    } else if (way == QLatin1String("Ctrl+C, Ctrl+V")) {
        // The copy goes to the focused source list. The Machines window is then activated and the
        // target list focused, because Ctrl+V goes to whichever widget has the focus.
        QTest::keyClick(&source, Qt::Key_C, Qt::ControlModifier);
        ui::winMachines& machines = winMachines();
        activate(machines);
        ListBox& list = control<ListBox>(machines, target);
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_V, Qt::ControlModifier);
    } else {
        // qFatal ends the whole run, so a misspelt way in the data cannot pass silently.
        qFatal("no way %s", qPrintable(way));
    }
}

void TestKeyboardLinks::everyWayGivesWhatTheDropGives_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("software");
    QTest::addColumn<QString>("state");
    // Seats are text because they go straight into the SeatsAvailable field of the added product.
    QTest::addColumn<QString>("seats");
    QTest::addColumn<bool>("gone"); // the row was deleted behind the source window's back
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("linked");

    const QStringList none;
    const QStringList refused{"Select the Edit Machine button first."};
    const QStringList noSeats{"You have used all your licenses for this product."};
    const QStringList noPerson{"The dropped item does not name a person."};
    const QStringList noProduct{"The dropped item does not name a product."};
    // The four menu and key ways get six rows per kind plus two seat rows, fourteen each. The drop
    // skips Machines closed and gets twelve, and the paste keeps only the first three per kind and
    // gets eight: seventy-six rows in all.
    for (const char* way : {"drop", "Shift+F10", "Menu key", "Ctrl+Enter", "keypad Ctrl+Enter", "Ctrl+C, Ctrl+V"}) {
        const bool paste = QByteArray(way) == "Ctrl+C, Ctrl+V";
        const bool drop = QByteArray(way) == "drop";
        for (const bool software : {false, true}) {
            const char* kind = software ? "product" : "person";
            // While editing, the link is made with no message. After Clear Fields, or with the row
            // deleted, a message is shown and nothing is linked.
            QTest::addRow("%s: %s while editing", way, kind) << way << software << "editing"
                                                             << "3" << false << none << true;
            QTest::addRow("%s: %s after Clear Fields", way, kind) << way << software << "cleared"
                                                                  << "3" << false << refused << false;
            QTest::addRow("%s: %s deleted meanwhile", way, kind)
                << way << software << "editing"
                << "3" << true << (software ? noProduct : noPerson) << false;
            // A disabled list takes no keys: Ctrl+V cannot reach it, the menu command and a drop can.
            if (paste)
                continue;
            QTest::addRow("%s: %s while browsing", way, kind) << way << software << "browsing"
                                                              << "3" << false << refused << false;
            QTest::addRow("%s: %s while entering a machine", way, kind) << way << software << "entering"
                                                                        << "3" << false << refused << false;
            // Nothing can be dropped on a window that is not open.
            if (!drop)
                QTest::addRow("%s: %s with Machines closed", way, kind) << way << software << "closed"
                                                                        << "3" << false << refused << false;
        }
        // Seat rows are for products while editing only. With one seat the link is made quietly;
        // with none the licence message is shown yet the link is still made, which the seat check
        // below sees as a count of -1.
        QTest::addRow("%s: the last seat", way) << way << true << "editing"
                                                << "1" << false << none << true;
        QTest::addRow("%s: no seat left", way) << way << true << "editing"
                                               << "0" << false << noSeats << true;
    }
}

void TestKeyboardLinks::everyWayGivesWhatTheDropGives()
{
    QFETCH(QString, way);
    QFETCH(bool, software);
    QFETCH(QString, state);
    QFETCH(QString, seats);
    QFETCH(bool, gone);
    QFETCH(QStringList, shown);
    QFETCH(bool, linked);

    const QString person = addPerson(*m_file, {{"LastName", "Lee"}, {"FirstName", "Ann"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", seats}});
    ListBox& source =
        software ? control<ListBox>(winSoftware(), "lbSoftwareList") : control<ListBox>(winPeople(), "lbxPeopleList");
    // Row 0 is the only row, the person or product just added.
    clickRow(source, 0);
    // The machine's state is set after the source row is selected, so the Machines window is the
    // last one touched before send.
    putMachineInto(state, software);
    // The whole table is emptied after the source list shows the row, so the list still offers a
    // key the database no longer has.
    if (gone)
        m_file->exec(software ? QStringLiteral("DELETE FROM Software") : QStringLiteral("DELETE FROM People"));
    // Messages shown while setting up are dropped, so only those of the send are compared, in
    // order.
    dialogs().clearShown();

    send(way, source, software ? "lbSoftware" : "lbMachineUsers");

    QCOMPARE(dialogs().shown(), shown);
    const QString table = software ? QStringLiteral("MachineSoftware") : QStringLiteral("MachinePeople");
    const QString column = software ? QStringLiteral("ID_Software") : QStringLiteral("ID_People");
    // Each link reads as the machine key and the linked key joined by '-'. A linked row expects
    // exactly one link of this machine, and a refused one expects none at all.
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Machine || '-' || %1 FROM %2").arg(column, table)),
             linked ? QStringList{m_machine + "-" + (software ? product : person)} : QStringList{});
    // Skipped when the product was deleted, as there is no seat count left to read.
    if (software && !gone) {
        // For example, three seats and a link leave 2, a refusal leaves 3, and no seat left with a
        // link leaves -1.
        const int left = seats.toInt() - (linked ? 1 : 0);
        QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QString::number(left));
    }
    // Returns before winMachines(), which would open the window the check says stays closed.
    if (state == QLatin1String("closed")) {
        QVERIFY(!liveWindow<ui::winMachines>()); // the command does not open a window it then refuses
        return;
    }
    ListBox& list = control<ListBox>(winMachines(), software ? "lbSoftware" : "lbMachineUsers");
    // When linked, the machine's list holds exactly that one row, keyed like the link row checked
    // above.
    if (linked)
        QCOMPARE(firstCells(list), QStringList{software ? product : person});
    // As every drop on it, anything sent to the software list leaves Cancel disabled.
    if (software)
        QVERIFY(!control(winMachines(), "pshCancel").isEnabled());
}

void TestKeyboardLinks::theContextMenuOffersTheCommandWithItsShortcut_data()
{
    QTest::addColumn<bool>("software");
    QTest::newRow("People") << false;
    QTest::newRow("Software") << true;
}

void TestKeyboardLinks::theContextMenuOffersTheCommandWithItsShortcut()
{
    QFETCH(bool, software);
    // One person and one product, so both lists have a row 0 whichever is tested.
    addPerson(*m_file, {{"LastName", "Lee"}});
    addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "3"}});
    ListBox& source =
        software ? control<ListBox>(winSoftware(), "lbSoftwareList") : control<ListBox>(winPeople(), "lbxPeopleList");
    clickRow(source, 0);
    activate(*source.window());
    source.setFocus();
    // An empty caption only collects the entries; the menu is closed without picking.
    const QStringList offered = pickFromContextMenu(
        source, [&source] { QTest::keyClick(&source, Qt::Key_F10, Qt::ShiftModifier); }, QString());
    const QString caption =
        software ? QStringLiteral("Install on Machine Being Edited") : QStringLiteral("Attach to Machine Being Edited");
    // The command comes first, before what every list offers.
    QCOMPARE(offered, (QStringList{caption + "\tCtrl+Return", QStringLiteral("Export Shown Rows...\t")}));
    // Opening and closing the menu shows no dialog.
    QVERIFY(dialogs().shown().isEmpty());
}

void TestKeyboardLinks::copyCarriesTheDragPayload_data()
{
    QTest::addColumn<bool>("software");
    QTest::newRow("person") << false;
    QTest::newRow("product") << true;
}

void TestKeyboardLinks::copyCarriesTheDragPayload()
{
    QFETCH(bool, software);
    addPerson(*m_file, {{"LastName", "Lee"}});
    // Two rows of each kind, and row 1 is the one copied, so copying row 0 instead would fail.
    addPerson(*m_file, {{"LastName", "Ray"}});
    addSoftware(*m_file, {{"Product", "Office"}});
    addSoftware(*m_file, {{"Product", "Editor"}});
    ListBox& source =
        software ? control<ListBox>(winSoftware(), "lbSoftwareList") : control<ListBox>(winPeople(), "lbxPeopleList");
    clickRow(source, 1);
    activate(*source.window());
    source.setFocus();
    QTest::keyClick(&source, Qt::Key_C, Qt::ControlModifier);

    // The expected payload is built from the same model for the same row, as the drop way builds
    // it, and is owned here.
    const std::unique_ptr<QMimeData> dragged(source.model()->mimeData({source.model()->index(1, 0)}));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // Same formats and byte-for-byte the same data in each, so a paste reads what a drop reads.
    QCOMPARE(copied->formats(), dragged->formats());
    for (const QString& format : dragged->formats())
        QCOMPARE(copied->data(format), dragged->data(format));
    // The clipboard's plain text is the row's first cell.
    QCOMPARE(copied->text(), source.cell(1, 0));
}

void TestKeyboardLinks::pastingARowOfTheOtherKindLinksNothing()
{
    addPerson(*m_file, {{"LastName", "Lee"}});
    addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "3"}});
    ListBox& people = control<ListBox>(winPeople(), "lbxPeopleList");
    clickRow(people, 0);
    // The machine is edited with the software page chosen, and the person's row is then pasted
    // onto the software list.
    putMachineInto(QStringLiteral("editing"), true);
    send(QStringLiteral("Ctrl+C, Ctrl+V"), people, "lbSoftware");
    // The product check refuses the person's key; nothing is added to either link table and the
    // seat count stays 3.
    QCOMPARE(dialogs().shown(), QStringList{"The dropped item does not name a product."});
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 0);
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 0);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("3"));
}

void TestKeyboardLinks::nothingSelectedDoesNothing()
{
    addPerson(*m_file, {{"LastName", "Lee"}});
    // The Machines window is set up first, and the People window is opened afterwards with no row
    // clicked.
    putMachineInto(QStringLiteral("editing"), false);
    ListBox& people = control<ListBox>(winPeople(), "lbxPeopleList");
    // selectedRow reports -1 for no selection, the precondition of this test.
    QCOMPARE(people.selectedRow(), -1);
    activate(*people.window());
    people.setFocus();
    // Ctrl+Enter on a list with no selection must show nothing and link nothing.
    QTest::keyClick(&people, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(dialogs().shown().isEmpty());
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")), 0);
}

QUORVANE_TEST_MAIN(TestKeyboardLinks)
#include "tst_keyboardlinks.moc"
