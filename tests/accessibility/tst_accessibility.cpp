/*
 * Drives every window of the application through Qt's accessibility interfaces and checks what
 * assistive technology and the keyboard would meet there. Each test starts from init, which fills
 * a fresh TempDatabase with one machine, one person linked to it, and one software product, and
 * ends in cleanup, which closes the windows and drops both fixtures. Five tests take their rows
 * from everyWindow, a column of functions that open a window only when the test body calls them.
 * The walks over a window's children share canBeShown, isInteractive, accessKey and the tab-page
 * helpers; the edit tests click through a record, then read the database and the dialog script.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/Windows.h"
#include "ui/winCheck/winCheck.h"
#include "ui/winConnect/winConnect.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winExport/winExport.h"
#include "ui/winImport/winImport.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winReports/winReports.h"
#include "ui/winRestore/winRestore.h"
#include "ui/winSoftware/winSoftware.h"
#include "ui/winSplash/winSplash.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <functional>
#include <set>

// What a screen reader and a keyboard user meet in every window: windows described as windows with
// their titles, every control named and no two alike, values read as text, access keys that do not
// clash, focus where the work is, and Escape as the Cancel of an edit.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Each _data slot fills the table of the test it is named after; these five share the one
    // table of every window.
    void windowsAreDescribedAsWindows_data() { everyWindow(); }
    void windowsAreDescribedAsWindows();
    void everyControlHasANameOfItsOwn_data() { everyWindow(); }
    void everyControlHasANameOfItsOwn();
    void accessKeysDoNotClash_data() { everyWindow(); }
    void accessKeysDoNotClash();
    void tabPagesAndPopupListsAreNamed_data() { everyWindow(); }
    void tabPagesAndPopupListsAreNamed();
    void popupListsAreNamedBeforeTheyOpen_data() { everyWindow(); }
    void popupListsAreNamedBeforeTheyOpen();
    void textSetThroughAccessibilityIsSaved_data();
    void textSetThroughAccessibilityIsSaved();

    void valueLabelsReadTheirValue_data();
    void valueLabelsReadTheirValue();
    void aFiltersCountReadsItsValue();
    void theMachinesWindowsNotesAreTwo();
    void passwordsAreReadAsPasswordsBesideTheirCopyButtons_data();
    void passwordsAreReadAsPasswordsBesideTheirCopyButtons();

    void focusFollowsTheEdit_data();
    void focusFollowsTheEdit();
    void escapeCancelsTheEdit_data();
    void escapeCancelsTheEdit();

private:
    using Open = std::function<QWidget&()>;
    void everyWindow();
    void checkNamesOnce(QWidget& window);
    // Dereferences twice: the unique_ptr, then DialogScript's own operator*, which yields the
    // ScriptedDialogs whose shown() list the edit tests read. Valid only between init and cleanup.
    ScriptedDialogs& dialogs() { return **m_dialogs; }

    // Made fresh in init and released in cleanup, so every test function, and every data row of
    // one, starts from the same four rows.
    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
};

// Lets QTest::addColumn<Open> and QFETCH store the opener lambdas in a data table.
Q_DECLARE_METATYPE(std::function<QWidget&()>)

namespace {

// A control of this window the user can ever see: hidden only as a page that another page of its
// stack covers. A popup's list is a window of its own.
bool canBeShown(const QWidget& widget)
{
    // inherits() matches by class name through the meta-object, so a widget whose top level is not
    // derived from a class named Window is skipped.
    if (!widget.window()->inherits("Window"))
        return false;
    // Climbs to the window: a hidden ancestor rules the widget out unless that ancestor sits
    // directly in a QStackedWidget, where being hidden only means another page is on top, as with
    // a tab widget's pages that are not current.
    for (const QWidget* at = &widget; at && !at->isWindow(); at = at->parentWidget()) {
        if (at->isHidden() && !qobject_cast<QStackedWidget*>(at->parentWidget()))
            return false;
    }
    return true;
}

bool isInteractive(QAccessible::Role role)
{
    // The roles a user can act on, and so the ones that must carry a name; labels and other static
    // roles are skipped by the name check.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTabList:
        return true;
    default:
        return false;
    }
}

QString describe(const QWidget& widget)
{
    return QStringLiteral("%1 (%2)").arg(widget.objectName(), QString::fromLatin1(widget.metaObject()->className()));
}

// The letter after a single '&', or nothing.
QChar accessKey(const QString& caption)
{
    // A doubled '&' is a literal ampersand: ++at steps over its second half. In "Save && &Close"
    // the pair at index 5 is skipped and the '&' at index 8 yields 'C'. The letter is uppercased,
    // so "&save" and "&Save" count as the same key.
    for (qsizetype at = 0; at + 1 < caption.size(); ++at) {
        if (caption.at(at) != QLatin1Char('&'))
            continue;
        if (caption.at(at + 1) != QLatin1Char('&'))
            return caption.at(at + 1).toUpper();
        ++at;
    }
    return {};
}

// The page of a tab widget that holds `widget`, as the tab widget and the page's index.
QList<std::pair<const QTabWidget*, int>> pagesHolding(const QWidget& widget)
{
    QList<std::pair<const QTabWidget*, int>> pages;
    // Every ancestor is tried, so a control inside nested tab widgets yields one pair per level.
    // The grandparent test picks out tab pages, whose parent is the tab widget's stack; a child of
    // the tab bar has the tab widget as grandparent too, but indexOf gives -1 for it and it is
    // left out.
    for (const QWidget* at = &widget; at && !at->isWindow(); at = at->parentWidget()) {
        const QWidget* stack = at->parentWidget();
        const auto* tabs = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(const_cast<QWidget*>(at)) >= 0)
            pages.append({tabs, tabs->indexOf(const_cast<QWidget*>(at))});
    }
    return pages;
}

// Two controls are never on screen together when they sit on different pages of one tab widget.
bool onDifferentPages(const QWidget& one, const QWidget& other)
{
    // True as soon as both controls share a tab widget but sit on different pages of it; on the
    // same page, or with no shared tab widget, they may show together and a clash between them
    // counts.
    for (const auto& [tabs, page] : pagesHolding(one)) {
        for (const auto& [otherTabs, otherPage] : pagesHolding(other)) {
            if (tabs == otherTabs && page != otherPage)
                return true;
        }
    }
    return false;
}

} // namespace

void TestAccessibility::init()
{
    m_file = std::make_unique<TempDatabase>();
    // addMachine returns the new machine's key, which the MachinePeople row uses to link the
    // person to it.
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}});
    const QString person = addPerson(*m_file, {{"LastName", "Lee"}});
    addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "3"}, {"SeatsAvailable", "3"}});
    m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    // The database is set up before useInApp is called, so the windows opened later see all four
    // rows.
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestAccessibility::cleanup()
{
    // Closes the windows first, then releases the dialog script and the database in the reverse of
    // the order init made them.
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

void TestAccessibility::everyWindow()
{
    QTest::addColumn<Open>("open");
    // Each row holds a function, not a window: the window is opened in the test body, after init
    // has prepared the database.
    QTest::newRow("Welcome") << Open([]() -> QWidget& { return winSplash(); });
    QTest::newRow("Control Panel") << Open([]() -> QWidget& { return winControlPanel(); });
    QTest::newRow("Machines") << Open([]() -> QWidget& { return winMachines(); });
    QTest::newRow("People") << Open([]() -> QWidget& { return winPeople(); });
    QTest::newRow("Software") << Open([]() -> QWidget& { return winSoftware(); });
    QTest::newRow("Locations and Functions") << Open([]() -> QWidget& { return winLocationFunction(); });
    QTest::newRow("Reports") << Open([]() -> QWidget& { return winReports(); });
    QTest::newRow("Check") << Open([]() -> QWidget& { return winCheck(); });
    QTest::newRow("Restore") << Open([]() -> QWidget& { return winRestore(); });
    QTest::newRow("Export") << Open([]() -> QWidget& { return winExport(); });
    QTest::newRow("Import") << Open([]() -> QWidget& { return winImport(); });
    // One window function with two purposes gives two rows, each checked as a window of its own.
    QTest::newRow("Connect to Server") << Open(
        []() -> QWidget& { return winConnect(ui::winConnect::Purpose::Connect); });
    QTest::newRow("Copy Inventory to Server")
        << Open([]() -> QWidget& { return winConnect(ui::winConnect::Purpose::CopyToServer); });
}

void TestAccessibility::windowsAreDescribedAsWindows()
{
    QFETCH(Open, open);
    QWidget& window = open();
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(described);
    // On failure the role is printed in hexadecimal.
    QVERIFY2(described->role() == QAccessible::Window || described->role() == QAccessible::Dialog,
             qPrintable(QString::number(described->role(), 16)));
    QVERIFY(!window.windowTitle().isEmpty());
    // The accessible name must equal the window title exactly, and the title must not be empty.
    QCOMPARE(described->text(QAccessible::Name), window.windowTitle());
}

void TestAccessibility::everyControlHasANameOfItsOwn()
{
    QFETCH(Open, open);
    QWidget& window = open();
    // A tab bar is read under the name of the page it shows: every page is shown in turn.
    const QList<QTabWidget*> tabWidgets = window.findChildren<QTabWidget*>();
    // The pass count is the largest page count, and at least 1, so a window without tabs is
    // checked once.
    int pages = 1;
    for (const QTabWidget* tabs : tabWidgets)
        pages = std::max(pages, tabs->count());
    for (int page = 0; page < pages; ++page) {
        for (QTabWidget* tabs : tabWidgets)
            tabs->setCurrentIndex(std::min(page, tabs->count() - 1));
        checkNamesOnce(window);
        // A failing QVERIFY2 returns only from checkNamesOnce, so the loop must stop here itself,
        // or later passes would pile up further failures.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestAccessibility::checkNamesOnce(QWidget& window)
{
    // Maps each name to the describe() text of the control that took it first, for the message
    // when a second control claims it.
    QMap<QString, QString> named; // name -> the control that has it
    QStringList faults;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!canBeShown(*widget))
            continue;
        QAccessibleInterface* described = QAccessible::queryAccessibleInterface(widget);
        if (!described || !isInteractive(described->role()))
            continue;
        // Trimmed, so a name made only of blanks counts as no name.
        const QString name = described->text(QAccessible::Name).trimmed();
        if (name.isEmpty()) {
            faults.append(QStringLiteral("no name: ") + describe(*widget));
            continue;
        }
        // A duplicate is reported with both controls; insert then overwrites, so a third holder of
        // the name is reported against the second.
        if (named.contains(name))
            faults.append(QStringLiteral("\"%1\" names %2 and %3").arg(name, named.value(name), describe(*widget)));
        named.insert(name, describe(*widget));
        // With SHOW_NAMES set in the environment, each control and its name is logged, whether or
        // not the check passes.
        if (qEnvironmentVariableIsSet("SHOW_NAMES"))
            qInfo("%s = %s", qPrintable(describe(*widget)), qPrintable(name));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    // The walk found the window's controls (the Welcome window has none but its menu bar).
    const QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
    QVERIFY(!named.isEmpty() ||
            std::none_of(buttons.begin(), buttons.end(), [](const QWidget* button) { return canBeShown(*button); }));
}

void TestAccessibility::accessKeysDoNotClash()
{
    QFETCH(Open, open);
    QWidget& window = open();
    // One access key found so far: its letter, the widget it came from (for the page check) and
    // the caption (for the message).
    struct Key
    {
        QChar letter;
        const QWidget* owner;
        QString caption;
    };
    QList<Key> keys;
    QStringList faults;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!canBeShown(*widget))
            continue;
        QStringList captions;
        // Every QAbstractButton's caption enters the clash check, but only push buttons are
        // required to have a key.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            captions.append(button->text());
            // Every button can be pressed with Alt and a letter.
            if (qobject_cast<QPushButton*>(widget) && accessKey(button->text()).isNull())
                faults.append(QStringLiteral("no access key: ") + describe(*widget));
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy()) {
            captions.append(label->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            captions.append(group->title());
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int tab = 0; tab < tabs->count(); ++tab)
                captions.append(tabs->tabText(tab));
        } else if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            for (QAction* menu : bar->actions())
                captions.append(menu->text());
        }
        for (const QString& caption : captions) {
            const QChar letter = accessKey(caption);
            if (letter.isNull())
                continue;
            for (const Key& key : keys) {
                // Each new key is compared with every earlier one. Two tabs of one tab bar share
                // an owner, so onDifferentPages is false and a repeated letter among them is a
                // clash.
                if (key.letter == letter && !onDifferentPages(*key.owner, *widget))
                    faults.append(QStringLiteral("Alt+%1: \"%2\" and \"%3\"").arg(letter).arg(key.caption, caption));
            }
            // Appended after the comparison, so a caption is never compared with itself.
            keys.append({letter, widget, caption});
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestAccessibility::tabPagesAndPopupListsAreNamed()
{
    QFETCH(Open, open);
    QWidget& window = open();
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        for (int page = 0; page < tabs->count(); ++page) {
            // Tab widgets are checked on every page without the canBeShown filter: a page's name
            // is its tab text with each '&' removed.
            QAccessibleInterface* described = QAccessible::queryAccessibleInterface(tabs->widget(page));
            QCOMPARE(described->text(QAccessible::Name), tabs->tabText(page).remove(QLatin1Char('&')));
            // The tab bar reads each tab as its page's name followed by " page".
            QCOMPARE(tabs->tabBar()->accessibleTabName(page), described->text(QAccessible::Name) + " page");
        }
    }
    for (QComboBox* popup : window.findChildren<QComboBox*>()) {
        if (!canBeShown(*popup))
            continue;
        // The list opens the way the user opens it, which names it after its popup.
        popup->showPopup();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(popup->view());
        const QString name = list->text(QAccessible::Name);
        // Closed before the checks, since a failing check returns at once and would leave the
        // popup open.
        popup->hidePopup();
        QVERIFY2(!name.isEmpty(), qPrintable(describe(*popup)));
        QCOMPARE(name, popup->accessibleName());
    }
}

// A screen reader meets a popup's list among the window's objects before the user opens it.
void TestAccessibility::popupListsAreNamedBeforeTheyOpen()
{
    QFETCH(Open, open);
    QWidget& window = open();
    for (QComboBox* popup : window.findChildren<QComboBox*>()) {
        if (!canBeShown(*popup))
            continue;
        // The view's interface is queried with the popup never shown, as a screen reader meets it
        // while walking the window.
        const QString name = QAccessible::queryAccessibleInterface(popup->view())->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(describe(*popup)));
        QCOMPARE(name, popup->accessibleName());
    }
}

void TestAccessibility::textSetThroughAccessibilityIsSaved_data()
{
    // Columns: the field's object name, the Machines column behind it, the value loaded before the
    // test, how the text is set ("value", "replace", "insert" or "line edit") and the value
    // expected in the database.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("saved");
    // Single quotes in the saved text make the save path carry quote characters through to the
    // database.
    const QString name = QStringLiteral("alpha 'prime'");
    // 600 characters plus " end", 604 in all, so the whole value must be read and set, not a
    // shortened one.
    const QString longName = QString(600, QLatin1Char('x')) + QStringLiteral(" end");
    QTest::newRow("name, value") << "edfMachineName"
                                 << "MachineName"
                                 << "m"
                                 << "value" << name;
    QTest::newRow("name, replaced text") << "edfMachineName"
                                         << "MachineName"
                                         << "m"
                                         << "replace" << name;
    QTest::newRow("long name, value") << "edfMachineName"
                                      << "MachineName" << longName << "value" << name;
    // For "insert" the test inserts saved.mid(loaded.size()) at the end of the text: here the
    // 604-character name gains " 'prime'".
    QTest::newRow("long name, inserted text")
        << "edfMachineName"
        << "MachineName" << longName << "insert" << longName + QStringLiteral(" 'prime'");
    QTest::newRow("long name, the line edit's own setText") << "edfMachineName"
                                                            << "MachineName" << longName << "line edit" << name;
    QTest::newRow("notes, value") << "edfMachineNotes"
                                  << "Notes"
                                  << "n"
                                  << "value" << name;
    // 5000 characters plus " end", 5004 in all, for the notes field.
    const QString longNotes = QString(5000, QLatin1Char('n')) + QStringLiteral(" end");
    QTest::newRow("long notes, value") << "edfMachineNotes"
                                       << "Notes" << longNotes << "value" << name;
    QTest::newRow("long notes, inserted text")
        << "edfMachineNotes"
        << "Notes" << longNotes << "insert" << longNotes + QStringLiteral(" 'prime'");
}

// Assistive technology (a screen reader, a voice control) reads a field's whole value and sets its
// text through Qt's accessibility interface, not through key presses: what it sets is the user's
// change, and Save writes it.
void TestAccessibility::textSetThroughAccessibilityIsSaved()
{
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(QString, loaded);
    QFETCH(QString, how);
    QFETCH(QString, saved);
    // Sets the column on every Machines row; init made only one. The value is bound, not spliced
    // into the SQL.
    m_file->db().execute(QStringLiteral("UPDATE Machines SET %1 = ?").arg(column), {loaded});
    ui::winMachines& window = winMachines();
    // Selects the only record so its fields are loaded before they are read.
    clickRow(control<ListBox>(window, "lbMachineList"), 0);
    QWidget& edited = control(window, qPrintable(field));
    showPageOf(edited);
    // Read as loaded, before the user works in the field: the whole value, however long.
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(&edited);
    QVERIFY(described);
    QCOMPARE(described->text(QAccessible::Value), loaded);
    QAccessibleTextInterface* text = described->textInterface();
    QVERIFY(text);
    // The text interface must count the whole loaded value, 604 characters for the long name.
    QCOMPARE(text->characterCount(), static_cast<int>(loaded.size()));
    QCOMPARE(text->text(0, text->characterCount()), loaded);
    // Puts the record into editing, so the change set below is the user's edit and Save has
    // something to write.
    click(window, "pshEditMachine");
    showPageOf(edited);
    edited.clearFocus();
    if (how == QLatin1String("line edit")) {
        // Any code that sets the text as Qt's own description of a line edit does.
        static_cast<QLineEdit&>(edited).setText(saved);
    } else if (how == QLatin1String("value")) {
        described->setText(QAccessible::Value, saved);
    } else {
        QAccessibleEditableTextInterface* editable = described->editableTextInterface();
        QVERIFY(editable);
        // replace covers the range from 0 to the full count; insert adds the missing tail at the
        // end of the current text.
        if (how == QLatin1String("replace"))
            editable->replaceText(0, text->characterCount(), saved);
        else
            editable->insertText(text->characterCount(), saved.mid(loaded.size()));
    }
    // The field must read the new text before Save, so a failure here points at setting the text,
    // not at saving.
    QCOMPARE(described->text(QAccessible::Value), saved);
    click(window, "pshSave");
    // Exactly one dialog is shown, titled "Record Updated", and nothing else.
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(m_file->value(QStringLiteral("SELECT %1 FROM Machines").arg(column)), saved);
}

void TestAccessibility::valueLabelsReadTheirValue_data()
{
    QTest::addColumn<Open>("open");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::newRow("Machine ID") << Open([]() -> QWidget& { return winMachines(); }) << "lbMachineList"
                                << "txtID_Machine"
                                << "Machine ID";
    QTest::newRow("User ID") << Open([]() -> QWidget& { return winPeople(); }) << "lbxPeopleList"
                             << "txtID_People"
                             << "User ID";
}

void TestAccessibility::valueLabelsReadTheirValue()
{
    QFETCH(Open, open);
    QFETCH(QString, list);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QWidget& window = open();
    ListBox& records = control<ListBox>(window, qPrintable(list));
    clickRow(records, 0);
    // The key is the first list cell of row 0, the record just clicked; the label must show it.
    const QString key = records.cell(0, 0);
    QCOMPARE(control<QLabel>(window, qPrintable(label)).text(), key);
    QAccessibleInterface* described =
        QAccessible::queryAccessibleInterface(&control<QLabel>(window, qPrintable(label)));
    // The name is the fixed description, while the value is the key: a label read by its name
    // alone would not say which record is shown.
    QCOMPARE(described->text(QAccessible::Name), name);
    QCOMPARE(described->text(QAccessible::Value), key);
    QAccessibleTextInterface* text = described->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), static_cast<int>(key.size()));
    QCOMPARE(text->text(0, text->characterCount()), key);
}

void TestAccessibility::aFiltersCountReadsItsValue()
{
    // A second machine makes two in all; the filter "other" keeps one, hence "1 of 2".
    addMachine(*m_file, {{"MachineName", "other"}});
    ui::winMachines& window = winMachines();
    typeInto(window, "edfMachineFilter", QStringLiteral("other"));
    QLabel& count = control<QLabel>(window, "lblMachineFilterCount");
    QCOMPARE(count.text(), QStringLiteral("1 of 2"));
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(&count);
    QCOMPARE(described->text(QAccessible::Name), QStringLiteral("Filter machines count"));
    QVERIFY(described->textInterface());
    QCOMPARE(described->textInterface()->text(0, described->textInterface()->characterCount()),
             QStringLiteral("1 of 2"));
    // With text in it, the field shows its clear button, which has a name of its own too.
    checkNamesOnce(window);
}

void TestAccessibility::theMachinesWindowsNotesAreTwo()
{
    ui::winMachines& window = winMachines();
    // The lambda's parameter is named control, so the free function is reached as ::control.
    const auto name = [&window](const char* control) {
        return QAccessible::queryAccessibleInterface(&::control(window, control))->text(QAccessible::Name);
    };
    // The two notes controls carry different accessible names though the visible label of the
    // first reads "Notes:".
    QCOMPARE(name("txtAdminNotes"), QStringLiteral("Admin Notes"));
    QCOMPARE(name("edfMachineNotes"), QStringLiteral("Notes"));
    // What the user reads stays as it was.
    QCOMPARE(control<QLabel>(window, "lblAdminNotes").text(), QStringLiteral("Notes:"));
}

void TestAccessibility::passwordsAreReadAsPasswordsBesideTheirCopyButtons_data()
{
    QTest::addColumn<Open>("open");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("copy");
    const Open machines([]() -> QWidget& { return winMachines(); });
    const Open people([]() -> QWidget& { return winPeople(); });
    QTest::newRow("Admin") << machines << "txtAdminPassword"
                           << "Copy Admin Password";
    QTest::newRow("Backup Admin") << machines << "txtBUAdminPassword"
                                  << "Copy Backup Admin Password";
    QTest::newRow("Other Admin") << machines << "txtOtherAdminPassword"
                                 << "Copy Other Admin Password";
    QTest::newRow("User") << people << "edfPassword"
                          << "Copy User Password";
    QTest::newRow("Email") << people << "txtEmailPassword"
                           << "Copy Email Password";
}

void TestAccessibility::passwordsAreReadAsPasswordsBesideTheirCopyButtons()
{
    QFETCH(Open, open);
    QFETCH(QString, field);
    QFETCH(QString, copy);
    QWidget& window = open();
    auto& password = control<TextField>(window, qPrintable(field));
    showPageOf(password);
    // With a password set, the accessible value must not contain it: a screen reader reads no part
    // of the secret.
    password.setText(QStringLiteral("fake-secret-7"));

    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(&password);
    QCOMPARE(described->role(), QAccessible::EditableText);
    QVERIFY(described->state().passwordEdit);
    QVERIFY(!described->text(QAccessible::Value).contains(QStringLiteral("secret")));

    // The screen reader's walk from the window down meets the button once, as a button to press.
    QList<QAccessibleInterface*> found;
    // A std::function, so the lambda can call itself; it gathers every interface in the window's
    // tree whose name equals the copy button's name.
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
        for (int child = 0; child < at->childCount(); ++child) {
            QAccessibleInterface* inner = at->child(child);
            if (!inner)
                continue;
            if (inner->text(QAccessible::Name) == copy)
                found.append(inner);
            walk(inner);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    // Exactly one: a second object with that name, such as a label, would make the button
    // ambiguous to a screen reader.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.constFirst()->role(), QAccessible::PushButton);
    // The button must be reachable by keyboard, enabled and pressable through the accessibility
    // action interface.
    QVERIFY(found.constFirst()->state().focusable);
    QVERIFY(!found.constFirst()->state().disabled);
    QVERIFY(found.constFirst()->actionInterface());
    QVERIFY(found.constFirst()->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

void TestAccessibility::focusFollowsTheEdit_data()
{
    QTest::addColumn<Open>("open");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("list");
    const Open machines([]() -> QWidget& { return winMachines(); });
    const Open people([]() -> QWidget& { return winPeople(); });
    const Open software([]() -> QWidget& { return winSoftware(); });
    QTest::newRow("Machines: New, Cancel") << machines << "pshNewMachine"
                                           << "pshCancel"
                                           << "edfMachineName"
                                           << "lbMachineList";
    QTest::newRow("Machines: Edit, Save") << machines << "pshEditMachine"
                                          << "pshSave"
                                          << "edfMachineName"
                                          << "lbMachineList";
    QTest::newRow("People: New, Cancel") << people << "pshNewUserRecord"
                                         << "pshCancel"
                                         << "edfFirstName"
                                         << "lbxPeopleList";
    QTest::newRow("People: Edit, Save") << people << "pshEditRecord"
                                        << "pshSave"
                                        << "edfFirstName"
                                        << "lbxPeopleList";
    QTest::newRow("Software: New, Cancel") << software << "pshNewSoftware"
                                           << "pshCancel"
                                           << "txtSoftwareProduct"
                                           << "lbSoftwareList";
    QTest::newRow("Software: Edit, Save") << software << "pshEditSoftware"
                                          << "pshSave"
                                          << "txtSoftwareProduct"
                                          << "lbSoftwareList";
}

void TestAccessibility::focusFollowsTheEdit()
{
    QFETCH(Open, open);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, field);
    QFETCH(QString, list);
    QWidget& window = open();
    // Selecting a record first gives Edit a record to work on; New is started from the same state.
    clickRow(control<ListBox>(window, qPrintable(list)), 0);
    click(window, qPrintable(start));
    // After New or Edit, focus lands on the first field of the record.
    QCOMPARE(window.focusWidget(), &control(window, qPrintable(field)));
    // The Save rows type a name first so the click saves a change; the Cancel rows click straight
    // after.
    if (end == QLatin1String("pshSave"))
        typeInto(window, qPrintable(field), QStringLiteral("Renamed"));
    click(window, qPrintable(end));
    // Ending the edit either way hands focus back to the record list.
    QCOMPARE(window.focusWidget(), &control(window, qPrintable(list)));
}

void TestAccessibility::escapeCancelsTheEdit_data()
{
    QTest::addColumn<Open>("open");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("save");
    QTest::newRow("Machines") << Open([]() -> QWidget& { return winMachines(); }) << "lbMachineList"
                              << "pshEditMachine"
                              << "edfMachineName"
                              << "pshSave";
    QTest::newRow("People") << Open([]() -> QWidget& { return winPeople(); }) << "lbxPeopleList"
                            << "pshEditRecord"
                            << "edfLastName"
                            << "pshSave";
    QTest::newRow("Software") << Open([]() -> QWidget& { return winSoftware(); }) << "lbSoftwareList"
                              << "pshEditSoftware"
                              << "txtSoftwareProduct"
                              << "pshSave";
}

void TestAccessibility::escapeCancelsTheEdit()
{
    QFETCH(Open, open);
    QFETCH(QString, list);
    QFETCH(QString, edit);
    QFETCH(QString, field);
    QFETCH(QString, save);
    QWidget& window = open();
    // The window is made active before keys are sent, and the test stops if it never becomes
    // active.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    clickRow(control<ListBox>(window, qPrintable(list)), 0);
    click(window, qPrintable(edit));
    typeInto(window, qPrintable(field), QStringLiteral("Typed"));
    QTest::keyClick(&control(window, qPrintable(field)), Qt::Key_Escape);
    // Escape must leave editing: Save disabled and Edit enabled again.
    QVERIFY(!control(window, qPrintable(save)).isEnabled());
    QVERIFY(control(window, qPrintable(edit)).isEnabled());
    // A join of the three tables, each holding one row from init: a count of 0 means "Typed"
    // reached none of the three name columns.
    QCOMPARE(m_file->value(QStringLiteral("SELECT count(*) FROM Machines, People, Software WHERE MachineName = 'Typed' "
                                          "OR LastName = 'Typed' OR Product = 'Typed'")),
             QStringLiteral("0"));
    // Escape cancels silently, with no dialog shown.
    QVERIFY(dialogs().shown().isEmpty());
}

QUORVANE_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
