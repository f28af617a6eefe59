#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>

#include <memory>

// The filter field above each window's list: what it shows, and that the windows work on a filtered
// list as on a whole one.
class TestFilter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyListHasAFilterAboveIt_data();
    void everyListHasAFilterAboveIt();
    void hidingTheSelectedMachineKeepsItsFields();
    void refillsAfterSaveAndDeleteKeepTheFilter();
    void draggingFromAFilteredListCarriesTheShownRowsKey_data();
    void draggingFromAFilteredListCarriesTheShownRowsKey();
    void ctrlFFindsTheFilterAndEscapeClearsIt();
    void theFilterIsUsableExactlyWhenItsListIs();

private:
    ScriptedDialogs& dialogs() { return **m_dialogs; }

    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
};

namespace {

// Types `text` into a field as key presses, whatever letters it holds.
void typeKeys(QLineEdit& field, const QString& text)
{
    for (const QChar letter : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(&field, &release);
    }
}

// The texts in column `column` of every row the list shows, top to bottom.
QStringList shownCells(const ListBox& list, int column)
{
    QStringList cells;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        cells.append(list.model()->index(row, column).data().toString());
    return cells;
}

int rowOf(const ListBox& list, const QString& key)
{
    return static_cast<int>(firstCells(list).indexOf(key));
}

} // namespace

void TestFilter::init()
{
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestFilter::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

void TestFilter::everyListHasAFilterAboveIt_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<int>("shownColumn");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("accessibleName");
    QTest::newRow("machines") << "winMachines"
                              << "Machines"
                              << "MachineName"
                              << "lbMachineList" << 1 << "edfMachineFilter"
                              << "Filter machines";
    QTest::newRow("people") << "winPeople"
                            << "People"
                            << "LastName"
                            << "lbxPeopleList" << 2 << "edfPeopleFilter"
                            << "Filter people";
    QTest::newRow("software") << "winSoftware"
                              << "Software"
                              << "Product"
                              << "lbSoftwareList" << 1 << "edfSoftwareFilter"
                              << "Filter software";
    QTest::newRow("locations") << "winLocationFunction"
                               << "MachineLocations"
                               << "Location"
                               << "lbLocationList" << 0 << "edfLocationFilter"
                               << "Filter locations";
    QTest::newRow("functions") << "winLocationFunction"
                               << "MachineFunctions"
                               << "Function"
                               << "lbFunctionList" << 0 << "edfFunctionFilter"
                               << "Filter functions";
}

void TestFilter::everyListHasAFilterAboveIt()
{
    QFETCH(QString, windowName);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, listName);
    QFETCH(int, shownColumn);
    QFETCH(QString, fieldName);
    QFETCH(QString, accessibleName);
    for (const char* value : {"Ärger Büro", "Lab 2", "lab annex", "Kitchen"})
        m_file->addRow(table, {{column, QString::fromUtf8(value)}});
    QWidget* window = nullptr;
    if (windowName == QLatin1String("winMachines"))
        window = &winMachines();
    else if (windowName == QLatin1String("winPeople"))
        window = &winPeople();
    else if (windowName == QLatin1String("winSoftware"))
        window = &winSoftware();
    else
        window = &winLocationFunction();
    const QSize size = window->size();
    auto& list = control<ListBox>(*window, qPrintable(listName));
    auto& field = control<QLineEdit>(*window, qPrintable(fieldName));
    auto& count =
        control<QLabel>(*window, qPrintable(QStringLiteral("lbl") + fieldName.mid(3) + QStringLiteral("Count")));
    QCOMPARE(field.placeholderText(), QStringLiteral("Filter"));
    QVERIFY(field.isClearButtonEnabled());
    QCOMPARE(field.accessibleName(), accessibleName);
    QVERIFY(field.isVisible());
    QVERIFY(!count.isVisible());
    QVERIFY(field.mapTo(window, QPoint(0, field.height())).y() <= list.mapTo(window, QPoint(0, 0)).y());

    typeKeys(field, QStringLiteral("LAB"));
    QCOMPARE(shownCells(list, shownColumn), (QStringList{"Lab 2", "lab annex"}));
    QVERIFY(count.isVisible());
    QCOMPARE(count.text(), QStringLiteral("2 of 4"));
    field.clear();
    typeKeys(field, QStringLiteral("ärger bü"));
    QCOMPARE(shownCells(list, shownColumn), QStringList{"Ärger Büro"});
    QCOMPARE(count.text(), QStringLiteral("1 of 4"));
    field.clear();
    QCOMPARE(list.model()->rowCount(), 4);
    QVERIFY(!count.isVisible());
    QCOMPARE(window->size(), size);
}

void TestFilter::hidingTheSelectedMachineKeepsItsFields()
{
    const QString alpha = addMachine(*m_file, {{"MachineName", "alpha"}, {"Model", "OptiPlex"}});
    addMachine(*m_file, {{"MachineName", "beta"}, {"Model", "Latitude"}});
    auto& window = winMachines();
    auto& list = control<ListBox>(window, "lbMachineList");
    auto& filter = control<QLineEdit>(window, "edfMachineFilter");
    clickRow(list, rowOf(list, alpha));
    QCOMPARE(control<QLineEdit>(window, "edfMachineName").text(), QStringLiteral("alpha"));

    typeKeys(filter, QStringLiteral("latitude"));
    QCOMPARE(shownCells(list, 1), QStringList{"beta"});
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(control<QLabel>(window, "txtID_Machine").text(), alpha);
    QCOMPARE(control<QLineEdit>(window, "edfMachineName").text(), QStringLiteral("alpha"));
    click(window, "pshEditMachine");
    QCOMPARE(dialogs().shown(), QStringList{"Please select a machine to edit."});

    filter.clear(); // shown again, not selected again
    QCOMPARE(shownCells(list, 1), (QStringList{"alpha", "beta"}));
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(control<QLineEdit>(window, "edfMachineName").text(), QStringLiteral("alpha"));
}

void TestFilter::refillsAfterSaveAndDeleteKeepTheFilter()
{
    const QString lab1 = addMachine(*m_file, {{"MachineName", "lab-1"}});
    const QString lab2 = addMachine(*m_file, {{"MachineName", "lab-2"}});
    addMachine(*m_file, {{"MachineName", "office"}});
    auto& window = winMachines();
    auto& list = control<ListBox>(window, "lbMachineList");
    auto& filter = control<QLineEdit>(window, "edfMachineFilter");
    auto& count = control<QLabel>(window, "lblMachineFilterCount");
    typeKeys(filter, QStringLiteral("lab"));

    clickRow(list, 0);
    QCOMPARE(list.cell(list.selectedRow(), 0), lab1);
    click(window, "pshEditMachine");
    typeInto(window, "edfMachineName", QStringLiteral("lab-1b"));
    click(window, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(filter.text(), QStringLiteral("lab"));
    QCOMPARE(shownCells(list, 1), (QStringList{"lab-1b", "lab-2"}));
    QCOMPARE(count.text(), QStringLiteral("2 of 3"));

    click(window, "pshNewMachine");
    typeInto(window, "edfMachineName", QStringLiteral("Lab-3"));
    click(window, "pshSave");
    QCOMPARE(shownCells(list, 1), (QStringList{"lab-1b", "lab-2", "Lab-3"}));
    QCOMPARE(count.text(), QStringLiteral("3 of 4"));

    clickRow(list, 1);
    QCOMPARE(list.cell(list.selectedRow(), 0), lab2);
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(window, "pshDeleteMachine");
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 3);
    QCOMPARE(m_file->value(QStringLiteral("SELECT count(*) FROM Machines WHERE ID_Machine = ?"), {lab2}),
             QStringLiteral("0"));
    QCOMPARE(shownCells(list, 1), (QStringList{"lab-1b", "Lab-3"}));
    QCOMPARE(count.text(), QStringLiteral("2 of 3"));
}

void TestFilter::draggingFromAFilteredListCarriesTheShownRowsKey_data()
{
    QTest::addColumn<bool>("person");
    QTest::newRow("a person onto a machine's users") << true;
    QTest::newRow("a product onto a machine's software") << false;
}

void TestFilter::draggingFromAFilteredListCarriesTheShownRowsKey()
{
    QFETCH(bool, person);
    const QString machine = addMachine(*m_file, {{"MachineName", "m1"}});
    QString wanted;
    for (const char* name : {"Ann", "Bob", "Cid", "Bobby"}) {
        const QString key = person ? addPerson(*m_file, {{"FirstName", name}, {"LastName", "Lee"}})
                                   : addSoftware(*m_file, {{"Product", name}, {"Seats", "3"}, {"SeatsAvailable", "3"}});
        if (QLatin1String(name) == QLatin1String("Cid"))
            wanted = key;
    }
    QWidget& source = person ? static_cast<QWidget&>(winPeople()) : static_cast<QWidget&>(winSoftware());
    auto& sourceList = control<ListBox>(source, person ? "lbxPeopleList" : "lbSoftwareList");
    typeKeys(control<QLineEdit>(source, person ? "edfPeopleFilter" : "edfSoftwareFilter"), QStringLiteral("CI"));
    QCOMPARE(sourceList.model()->rowCount(), 1);
    std::unique_ptr<QMimeData> payload(sourceList.model()->mimeData({sourceList.model()->index(0, 0)}));
    QVERIFY(payload);
    QCOMPARE(payload->text(), wanted);

    auto& machines = winMachines();
    auto& machineList = control<ListBox>(machines, "lbMachineList");
    clickRow(machineList, rowOf(machineList, machine));
    click(machines, "pshEditMachine");
    control<QTabWidget>(machines, "tabMachineDetail").setCurrentIndex(person ? 2 : 3);
    dropText(control<ListBox>(machines, person ? "lbMachineUsers" : "lbSoftware"), payload->text());
    if (person)
        QCOMPARE(m_file->column(QStringLiteral("SELECT ID_People FROM MachinePeople")), QStringList{wanted});
    else
        QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Software FROM MachineSoftware")), QStringList{wanted});
}

void TestFilter::ctrlFFindsTheFilterAndEscapeClearsIt()
{
    addMachine(*m_file, {{"MachineName", "lab-1"}});
    addMachine(*m_file, {{"MachineName", "office"}});
    auto& window = winMachines();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto& list = control<ListBox>(window, "lbMachineList");
    auto& filter = control<QLineEdit>(window, "edfMachineFilter");
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), &filter);
    QTest::keyClicks(&filter, QStringLiteral("off"));
    QCOMPARE(shownCells(list, 1), QStringList{"office"});
    QTest::keyClick(&filter, Qt::Key_Escape);
    QCOMPARE(filter.text(), QString());
    QCOMPARE(shownCells(list, 1), (QStringList{"lab-1", "office"}));

    // Of the two lists of Locations and Functions, Ctrl+F finds the filter of the one in use.
    m_file->addRow(QStringLiteral("MachineFunctions"), {{"Function", "Server"}});
    auto& lookups = winLocationFunction();
    QApplication::setActiveWindow(&lookups);
    QVERIFY(QTest::qWaitForWindowActive(&lookups));
    auto& functions = control<ListBox>(lookups, "lbFunctionList");
    functions.setFocus();
    QTest::keyClick(&functions, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edfFunctionFilter"));
    control<ListBox>(lookups, "lbLocationList").setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edfLocationFilter"));
}

void TestFilter::theFilterIsUsableExactlyWhenItsListIs()
{
    const QString machine = addMachine(*m_file, {{"MachineName", "m1"}});
    auto& window = winMachines();
    auto& list = control<ListBox>(window, "lbMachineList");
    auto& filter = control<QLineEdit>(window, "edfMachineFilter");
    QVERIFY(filter.isEnabled());
    clickRow(list, rowOf(list, machine));
    click(window, "pshEditMachine");
    QVERIFY(!list.isEnabled());
    QVERIFY(!filter.isEnabled());
    click(window, "pshCancel");
    QVERIFY(list.isEnabled());
    QVERIFY(filter.isEnabled());
}

QUORVANE_TEST_MAIN(TestFilter)
#include "tst_filter.moc"
