/*
 * Drives the Software window against a temporary database: layout at opening, which controls are
 * enabled while browsing, editing or entering, and how loading, saving, deleting, dragging and
 * closing act on the Software and MachineSoftware tables. init gives each test a fresh database
 * and scripted dialogs, and the accessors fetch the window and its controls by name on each call,
 * so a window closed by one step is made afresh by the next use. run replays user steps,
 * checkState and checkRecordEmpty assert control states and field contents, and softwareRow and
 * listRow read results back from the table and the list. Tests also check the warnings on the
 * Remaining column and their contrast in light and dark palettes.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "store/Database.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winSoftware/winSoftware.h"

#include <QAbstractButton>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QScopeGuard>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// The three window states that checkState tells apart; only Browsing disables the record fields,
// while Editing and Entering differ only by whether a key is shown.
enum class State
{
    Browsing,
    Editing,
    Entering
};

// editableFields and fieldLabels are parallel lists in the same order; txtNotes is a text edit
// rather than a line edit, so loops over these names use control by name instead of field.
const char* const editableFields[] = {"txtSoftwareProduct", "txtSoftwareSerialNum",      "txtSoftwareVersion",
                                      "txtSoftwareSeats",   "txtSoftwareSeatsAvailable", "txtNotes"};
const char* const fieldLabels[] = {"lblSoftwareProduct", "lblSoftwareSerialNum",      "lblSoftwareVersion",
                                   "lblSoftwareSeats",   "lblSoftwareSeatsAvailable", "lblSoftwareNotes"};

// Every column of one Software row, in table order after the key.
QStringList softwareRow(TempDatabase& file, const QString& key)
{
    QStringList row;
    // Six values in the list's column order after ID, with Notes added at the end; the key is
    // bound as a parameter, one query per column.
    for (const char* column : {"Product", "Version", "SerialNum", "Seats", "SeatsAvailable", "Notes"})
        row.append(file.value(QStringLiteral("SELECT %1 FROM Software WHERE ID_Software = ?").arg(column), {key}));
    return row;
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& colour)
{
    // Turns a 0..1 channel into linear light; for example 0.5 gives ((0.5 + 0.055) / 1.055)^2.4,
    // about 0.214.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white has luminance 1 and black 0.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // max and min make the order of the two colours irrelevant; the ratio runs from 1 for equal
    // colours to 21 for white on black, (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark theme as desktops ship it: light text on dark ground.
QPalette darkPalette()
{
    // Only the Active and Inactive groups are set; the Disabled group keeps its defaults.
    QPalette dark;
    // Text 230 on base 30 gives luminances of about 0.791 and 0.013, a contrast near 13.4; on the
    // window colour 45 it is about 11.
    const QColor window(45, 45, 48), base(30, 30, 30), text(230, 230, 230);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::ToolTipBase, window);
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::Highlight, QColor(38, 79, 120));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return dark;
}

} // namespace

// Lets State be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(State)

// The Software window: products with their licence seats, kept by hand and dragged onto machines.
class TestSoftware : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensAsTheWindowItIs();
    void productTakesTheRoomAndTheNumbersTheirWidth();
    void controlPanelOpensIt();
    void controlStates_data();
    void controlStates();
    void loadingFillsEveryField_data();
    void loadingFillsEveryField();
    void aNewProductStartsWithAllSeatsFree();
    void editingWritesEveryColumnAsTyped();
    void textIsStoredUnchanged_data();
    void textIsStoredUnchanged();
    void clearFieldsThenSaveInsertsAndLeavesTheEditedProduct();
    void selectingAnotherRowWhileEditingSavesThatProduct();
    void aFailedSaveIsShownAndKeepsWhatWasTyped_data();
    void aFailedSaveIsShownAndKeepsWhatWasTyped();
    void savingAProductDeletedMeanwhileWritesNothing();
    void dragCarriesTheKeyAlone();
    void deletingAProduct_data();
    void deletingAProduct();
    void noRowSelected_data();
    void noRowSelected();
    void updateSoftwareListRereadsAndKeepsTheListOnFailure();
    void remainingCellsMarkSeatsOutOfOrder();
    void marksFollowInstallationsAndSorting();
    void marksReadWellInLightAndDarkPalettes_data();
    void marksReadWellInLightAndDarkPalettes();
    void fieldsAlignLeftOnLosingFocus_data();
    void fieldsAlignLeftOnLosingFocus();
    void closing_data();
    void closing();

private:
    // Each call goes through winSoftware() again, so after the window is closed the next call
    // reaches the window made in its place.
    ui::winSoftware& window() { return winSoftware(); }
    ListBox& list() { return control<ListBox>(window(), "lbSoftwareList"); }
    QLineEdit& field(const char* name) { return control<QLineEdit>(window(), name); }
    QTextEdit& notes() { return control<QTextEdit>(window(), "txtNotes"); }
    // Valid only between init and cleanup, while m_dialogs is set.
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    QStringList listRow(int row);
    void run(const QStringList& steps);
    void checkState(State state, const QString& shownKey);
    void checkRecordEmpty();

    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
};

void TestSoftware::init()
{
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestSoftware::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

// Cells as the list shows them, so after sorting row means display position, not insertion order.
QStringList TestSoftware::listRow(int row)
{
    QStringList cells;
    for (int column = 0; column < list().columnCount(); ++column)
        cells.append(list().cell(row, column));
    return cells;
}

// Steps as the user takes them: "select N" clicks row N, "delete" confirms a delete, anything else
// is a button to click.
void TestSoftware::run(const QStringList& steps)
{
    for (const QString& step : steps) {
        // "select " is seven characters, so mid(7) leaves the row number.
        if (step.startsWith(QLatin1String("select "))) {
            clickRow(list(), step.mid(7).toInt());
        } else if (step == QLatin1String("delete")) {
            // The answer is queued before the click because the confirmation appears during the
            // click.
            dialogs().answerNextWith(QStringLiteral("Delete"));
            click(window(), "pshDeleteSoftware");
        } else {
            click(window(), qPrintable(step));
        }
    }
}

void TestSoftware::checkState(State state, const QString& shownKey)
{
    // open covers both Editing and Entering; the shown key is what tells them apart.
    const bool open = state != State::Browsing;
    for (const char* name : editableFields)
        QVERIFY2(control(window(), name).isEnabled() == open, name);
    for (const char* name : fieldLabels)
        QVERIFY2(control(window(), name).isEnabled() == open, name);
    for (const char* name : {"pshClear", "pshCancel", "pshSave"})
        QVERIFY2(control(window(), name).isEnabled() == open, name);
    // Close is enabled exactly when Save is not.
    QCOMPARE(control(window(), "bvlClose").isEnabled(), !open);
    // The list and the three top buttons stay enabled in every state.
    for (const char* name : {"lbSoftwareList", "pshDeleteSoftware", "pshEditSoftware", "pshNewSoftware"})
        QVERIFY2(control(window(), name).isEnabled(), name);
    // The key is never typed, so its field and label stay disabled in every state.
    QVERIFY(!field("txtSoftwareID").isEnabled());
    QVERIFY(!control(window(), "lblSoftwareID").isEnabled());
    // Quit is hidden and disabled in this window.
    QVERIFY(!control(window(), "bvlQuit").isVisible());
    QVERIFY(!control(window(), "bvlQuit").isEnabled());

    QCOMPARE(field("txtSoftwareID").text(), shownKey);
}

void TestSoftware::checkRecordEmpty()
{
    // Notes is checked separately below because it is a text edit, not a line edit.
    for (const char* name : {"txtSoftwareID", "txtSoftwareProduct", "txtSoftwareSerialNum", "txtSoftwareVersion",
                             "txtSoftwareSeats", "txtSoftwareSeatsAvailable"})
        QVERIFY2(field(name).text().isEmpty(), name);
    QVERIFY(notes().toPlainText().isEmpty());
}

void TestSoftware::opensAsTheWindowItIs()
{
    // Fixed keys 3 and 7 make the list's order and cells known in advance.
    addSoftware(*m_file, {{"ID_Software", "3"},
                          {"Product", "Office"},
                          {"Version", "2021"},
                          {"SerialNum", "A-1"},
                          {"Seats", "25"},
                          {"SeatsAvailable", "4"}});
    // Only a name is given, so every other cell of this product shows empty.
    addSoftware(*m_file, {{"ID_Software", "7"}, {"Product", "Photoshop"}});
    ui::winSoftware& win = window();
    QCOMPARE(win.windowTitle(), QStringLiteral("Software"));
    QCOMPARE(win.size(), QSize(760, 640));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(win.minimumSize(), win.maximumSize());
    QCOMPARE(win.pos(), QPoint(100, 60));
    QVERIFY(win.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(win.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(win.windowFlags() & Qt::WindowMaximizeButtonHint));

    QCOMPARE(list().columnCount(), 6);
    QStringList headings;
    // Product takes the room; the key and the seat counts keep to their width; the rest the user sizes.
    const QHeaderView::ResizeMode modes[] = {QHeaderView::ResizeToContents, QHeaderView::Stretch,
                                             QHeaderView::Interactive,      QHeaderView::Interactive,
                                             QHeaderView::ResizeToContents, QHeaderView::ResizeToContents};
    for (int column = 0; column < 6; ++column) {
        headings.append(list().heading(column));
        QCOMPARE(list().horizontalHeader()->sectionResizeMode(column), modes[column]);
    }
    QCOMPARE(headings, (QStringList{"ID", "Product", "Version", "Serial Number", "Seats", "Remaining"}));
    // -1 means unsorted, so rows appear as read: 3 before 7.
    QCOMPARE(list().sortColumn(), -1);
    QCOMPARE(list().selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list().rowCount(), 2);
    QCOMPARE(listRow(0), (QStringList{"3", "Office", "2021", "A-1", "25", "4"}));
    QCOMPARE(listRow(1), (QStringList{"7", "Photoshop", "", "", "", ""}));
    QVERIFY(dialogs().shown().isEmpty());

    const QList<std::pair<const char*, const char*>> captions = {{"pshDeleteSoftware", "Delete Software"},
                                                                 {"pshEditSoftware", "Edit Software"},
                                                                 {"pshNewSoftware", "New Software"},
                                                                 {"pshClear", "Clear Fields"},
                                                                 {"pshCancel", "Cancel"},
                                                                 {"pshSave", "Save"},
                                                                 {"bvlClose", "Close"},
                                                                 {"bvlQuit", "Quit"}};
    for (const auto& [name, caption] : captions)
        QCOMPARE(readCaption(control<QAbstractButton>(win, name).text()), QString::fromLatin1(caption));
    const QList<std::pair<const char*, const char*>> labels = {{"lblSoftwareID", "Software ID:"},
                                                               {"lblSoftwareProduct", "Product:"},
                                                               {"lblSoftwareSerialNum", "Serial Number:"},
                                                               {"lblSoftwareVersion", "Version:"},
                                                               {"lblSoftwareSeats", "Seats:"},
                                                               {"lblSoftwareSeatsAvailable", "Seats Available:"},
                                                               {"lblSoftwareNotes", "Notes:"}};
    for (const auto& [name, text] : labels) {
        auto& label = control<QLabel>(win, name);
        QCOMPARE(label.text(), QString::fromLatin1(text));
        QVERIFY2(label.alignment() & Qt::AlignRight, name);
        QVERIFY2(label.buddy(), name);
        // Each field's accessible name is its label without the trailing colon, so "Seats
        // Available:" gives "Seats Available".
        QCOMPARE(label.buddy()->accessibleName(), QString::fromLatin1(text).chopped(1));
    }
    // At opening no row is loaded: browsing, with the key field empty.
    checkState(State::Browsing, QString());
    checkRecordEmpty();

    // The list with its buttons on top, the record below, Close under Save.
    QVERIFY(control(win, "pshDeleteSoftware").x() < control(win, "pshEditSoftware").x());
    QVERIFY(control(win, "pshEditSoftware").x() < control(win, "pshNewSoftware").x());
    QVERIFY(list().y() < control(win, "pshEditSoftware").y());
    QVERIFY(control(win, "pshEditSoftware").y() < field("txtSoftwareProduct").y());
    // Equal y values put the two fields on the same line of the form.
    QCOMPARE(field("txtSoftwareID").y(), field("txtSoftwareProduct").y());
    QCOMPARE(field("txtSoftwareSerialNum").y(), field("txtSoftwareVersion").y());
    QCOMPARE(field("txtSoftwareSeats").y(), field("txtSoftwareSeatsAvailable").y());
    QVERIFY(field("txtSoftwareSeats").y() < notes().y());
    QVERIFY(control(win, "pshClear").x() < control(win, "pshCancel").x());
    QVERIFY(control(win, "pshCancel").x() < control(win, "pshSave").x());
    QVERIFY(control(win, "pshSave").y() < control(win, "bvlClose").y());
}

void TestSoftware::productTakesTheRoomAndTheNumbersTheirWidth()
{
    // A long product name, a four-digit seat count and a negative remaining count stress the
    // column widths.
    addSoftware(*m_file, {{"Product", "Creative Suite for Architects and Engineers"},
                          {"Version", "2024.1"},
                          {"SerialNum", "XK-99"},
                          {"Seats", "1500"},
                          {"SeatsAvailable", "-12"}});
    window().showInFront();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QHeaderView& header = *list().horizontalHeader();
    // With the last section not stretching, only the Product column takes the spare width.
    QVERIFY(!header.stretchLastSection());
    QCOMPARE(header.sectionResizeMode(1), QHeaderView::Stretch);
    const int product = list().columnWidth(1), remaining = list().columnWidth(5);
    QVERIFY2(product > 2 * remaining,
             qPrintable(QStringLiteral("Product %1, Remaining %2").arg(product).arg(remaining)));
    // Every column fits the list, and each number column its heading.
    int total = 0;
    for (int column = 0; column < 6; ++column)
        total += list().columnWidth(column);
    // The columns together stay within the viewport, so the list needs no horizontal scrolling.
    QVERIFY2(total <= list().viewport()->width(), qPrintable(QString::number(total)));
    // ID, Seats and Remaining are each at least as wide as their heading's text.
    for (int column : {0, 4, 5})
        QVERIFY(list().columnWidth(column) >= header.fontMetrics().horizontalAdvance(list().heading(column)));
}

void TestSoftware::controlPanelOpensIt()
{
    // The step below depends on a file chooser, which is not exercised on the server.
    if (onServer())
        QSKIP("the file chooser picks files");
    addSoftware(*m_file, {{"Product", "Office"}});
    // The database path is queued as the chooser's answer before the button that opens the chooser
    // is clicked.
    dialogs().chooseNextOpenFile(m_file->path());
    click(winControlPanel(), "bvlDBchooser");
    // Choosing the file does not open the Software window by itself; liveWindow returns null while
    // none exists.
    QVERIFY(!liveWindow<ui::winSoftware>());
    click(winControlPanel(), "bevSoftware");
    ui::winSoftware* software = liveWindow<ui::winSoftware>();
    QVERIFY(software && software->isVisible());
    // The only product, added without a key, is listed with key 1.
    QCOMPARE(firstCells(control<ListBox>(*software, "lbSoftwareList")), QStringList{"1"});
    QVERIFY(dialogs().shown().isEmpty());
}

void TestSoftware::controlStates_data()
{
    // steps go through run; shownKey is the ID field's expected text; shownProduct is compared
    // only when that key is not empty.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("shownKey");
    QTest::addColumn<QString>("shownProduct");
    // Row 0 holds product 3, "Office"; row 1 product 7, "Photoshop".
    const QString office = QStringLiteral("Office");
    const QString photoshop = QStringLiteral("Photoshop");
    QTest::newRow("opened") << QStringList{} << State::Browsing << ""
                            << "";
    QTest::newRow("row selected") << QStringList{"select 1"} << State::Browsing << "7" << photoshop;
    QTest::newRow("New") << QStringList{"pshNewSoftware"} << State::Entering << ""
                         << "";
    QTest::newRow("New with a row selected") << QStringList{"select 1", "pshNewSoftware"} << State::Entering << ""
                                             << "";
    QTest::newRow("Edit") << QStringList{"select 1", "pshEditSoftware"} << State::Editing << "7" << photoshop;
    // Edit takes the selected row 0 even after New emptied the record, and leaves entering for
    // editing.
    QTest::newRow("Edit while entering") << QStringList{"select 0", "pshNewSoftware", "pshEditSoftware"}
                                         << State::Editing << "3" << office;
    // Without a selected row, Edit leaves the window browsing.
    QTest::newRow("Edit without a row") << QStringList{"pshEditSoftware"} << State::Browsing << ""
                                        << "";
    QTest::newRow("Cancel editing") << QStringList{"select 1", "pshEditSoftware", "pshCancel"} << State::Browsing << ""
                                    << "";
    QTest::newRow("Cancel entering") << QStringList{"pshNewSoftware", "pshCancel"} << State::Browsing << ""
                                     << "";
    // A save in either state returns to browsing and empties the record.
    QTest::newRow("Save editing") << QStringList{"select 1", "pshEditSoftware", "pshSave"} << State::Browsing << ""
                                  << "";
    QTest::newRow("Save entering") << QStringList{"pshNewSoftware", "pshSave"} << State::Browsing << ""
                                   << "";
    // Clear Fields while editing turns the record into a new one: entering, with no key.
    QTest::newRow("Clear Fields while editing")
        << QStringList{"select 1", "pshEditSoftware", "pshClear"} << State::Entering << ""
        << "";
    // Selecting a row while entering loads it and switches to editing that product.
    QTest::newRow("row selected while entering")
        << QStringList{"pshNewSoftware", "select 0"} << State::Editing << "3" << office;
    QTest::newRow("other row selected while editing")
        << QStringList{"select 1", "pshEditSoftware", "select 0"} << State::Editing << "3" << office;
    // A delete leaves the record area as it was, even when it shows the product just deleted.
    QTest::newRow("Delete while browsing") << QStringList{"select 0", "delete"} << State::Browsing << "3" << office;
    QTest::newRow("Delete while editing")
        << QStringList{"select 1", "pshEditSoftware", "select 0", "delete"} << State::Editing << "3" << office;
}

void TestSoftware::controlStates()
{
    QFETCH(QStringList, steps);
    QFETCH(State, state);
    QFETCH(QString, shownKey);
    QFETCH(QString, shownProduct);
    // The same keys and names as the data rows assume: row 0 is 3, row 1 is 7.
    addSoftware(*m_file, {{"ID_Software", "3"}, {"Product", "Office"}});
    addSoftware(*m_file, {{"ID_Software", "7"}, {"Product", "Photoshop"}});
    run(steps);
    checkState(state, shownKey);
    // An empty shown key requires the whole record to be empty; otherwise only the product name is
    // compared.
    if (shownKey.isEmpty())
        checkRecordEmpty();
    else
        QCOMPARE(field("txtSoftwareProduct").text(), shownProduct);
}

void TestSoftware::loadingFillsEveryField_data()
{
    // Both ways of loading must fill the same fields; they differ only in whether the fields open
    // for editing.
    QTest::addColumn<bool>("viaEdit");
    QTest::newRow("selecting the row") << false;
    QTest::newRow("Edit Software") << true;
}

void TestSoftware::loadingFillsEveryField()
{
    QFETCH(bool, viaEdit);
    addSoftware(*m_file, {{"Product", "Other"}});
    addSoftware(*m_file, {{"ID_Software", "12"},
                          {"Product", "Office"},
                          {"Version", "2021"},
                          {"SerialNum", "SN-9"},
                          {"Seats", "25"},
                          {"SeatsAvailable", "4"},
                          {"Notes", "line one\nline two"}});
    // Whatever was on screen goes first.
    clickRow(list(), 0);
    clickRow(list(), 1);
    if (viaEdit)
        click(window(), "pshEditSoftware");
    QCOMPARE(field("txtSoftwareID").text(), QStringLiteral("12"));
    QCOMPARE(field("txtSoftwareProduct").text(), QStringLiteral("Office"));
    QCOMPARE(field("txtSoftwareVersion").text(), QStringLiteral("2021"));
    QCOMPARE(field("txtSoftwareSerialNum").text(), QStringLiteral("SN-9"));
    QCOMPARE(field("txtSoftwareSeats").text(), QStringLiteral("25"));
    QCOMPARE(field("txtSoftwareSeatsAvailable").text(), QStringLiteral("4"));
    QCOMPARE(notes().toPlainText(), QStringLiteral("line one\nline two"));
    // Selecting a row alone stays browsing with fields disabled; Edit enables them.
    QCOMPARE(field("txtSoftwareProduct").isEnabled(), viaEdit);
    QVERIFY(dialogs().shown().isEmpty());
}

void TestSoftware::aNewProductStartsWithAllSeatsFree()
{
    addSoftware(*m_file, {{"Product", "Office"}});
    clickRow(list(), 0);
    // New is clicked with a row loaded, so it must start from an empty record.
    click(window(), "pshNewSoftware");
    typeInto(window(), "txtSoftwareProduct", QStringLiteral("Photoshop"));
    typeInto(window(), "txtSoftwareVersion", QStringLiteral("2024"));
    typeInto(window(), "txtSoftwareSerialNum", QStringLiteral("PS-77"));
    typeInto(window(), "txtSoftwareSeats", QStringLiteral("10"));
    // The typed 3 is not what is stored: a new product's available seats start from Seats.
    typeInto(window(), "txtSoftwareSeatsAvailable", QStringLiteral("3"));
    typeInto(window(), "txtNotes", QStringLiteral("site licence"));
    click(window(), "pshSave");

    QVERIFY(dialogs().shown().isEmpty());
    QCOMPARE(m_file->count(QStringLiteral("Software")), 2);
    const QString key = m_file->value(QStringLiteral("SELECT ID_Software FROM Software WHERE Product = 'Photoshop'"));
    // SeatsAvailable is 10, equal to Seats, though 3 was typed.
    QCOMPARE(softwareRow(*m_file, key), (QStringList{"Photoshop", "2024", "PS-77", "10", "10", "site licence"}));
    // Office, added without a key, has key 1 and is not touched by the insert.
    QCOMPARE(softwareRow(*m_file, QStringLiteral("1")), (QStringList{"Office", "", "", "", "", ""}));
    QCOMPARE(list().rowCount(), 2);
    // The new product is listed after Office, at row 1.
    QCOMPARE(listRow(1), (QStringList{key, "Photoshop", "2024", "PS-77", "10", "10"}));
    // The insert leaves no transaction open.
    QVERIFY(!app().QuorvaneDB().inTransaction());
    checkState(State::Browsing, QString());
    checkRecordEmpty();
}

void TestSoftware::editingWritesEveryColumnAsTyped()
{
    const QString office = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "10"}, {"SeatsAvailable", "8"}});
    const QString other = addSoftware(*m_file, {{"Product", "Visio"}, {"Seats", "2"}, {"SeatsAvailable", "2"}});
    // Two installations of Office, so a count-based value would differ from what is typed below.
    for (const char* machine : {"1", "2"})
        m_file->addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", office}});
    clickRow(list(), 0);
    click(window(), "pshEditSoftware");
    typeInto(window(), "txtSoftwareProduct", QStringLiteral("Office Pro"));
    typeInto(window(), "txtSoftwareVersion", QStringLiteral("2024"));
    typeInto(window(), "txtSoftwareSerialNum", QStringLiteral("OP-1"));
    typeInto(window(), "txtSoftwareSeats", QStringLiteral("12"));
    typeInto(window(), "txtSoftwareSeatsAvailable", QStringLiteral("7"));
    typeInto(window(), "txtNotes", QStringLiteral("renewed"));
    click(window(), "pshSave");

    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    // 7 is stored as typed, not recomputed from 12 seats and 2 installations, which would give 10.
    QCOMPARE(softwareRow(*m_file, office), (QStringList{"Office Pro", "2024", "OP-1", "12", "7", "renewed"}));
    // The other product keeps every column.
    QCOMPARE(softwareRow(*m_file, other), (QStringList{"Visio", "", "", "2", "2", ""}));
    QCOMPARE(listRow(0), (QStringList{office, "Office Pro", "2024", "OP-1", "12", "7"}));
    QCOMPARE(m_file->count(QStringLiteral("Software")), 2);
    checkState(State::Browsing, QString());
    checkRecordEmpty();
}

void TestSoftware::textIsStoredUnchanged_data()
{
    QTest::addColumn<bool>("newProduct");
    QTest::addColumn<QString>("text");
    // Single and double quotes plus SQL punctuation, which must be stored verbatim.
    const QString quotes = QStringLiteral("O'Brien's \"Pro\" '); DROP TABLE Software; --");
    const QString nonAscii = QStringLiteral("Caf\u00e9 \u00dcbersetzer \u65e5\u672c\u8a9e \u2014 \u0394");
    QTest::newRow("new, quotes") << true << quotes;
    QTest::newRow("new, non-ASCII") << true << nonAscii;
    QTest::newRow("new, everything empty") << true << QString();
    QTest::newRow("edit, quotes") << false << quotes;
    QTest::newRow("edit, non-ASCII") << false << nonAscii;
    QTest::newRow("edit, everything empty") << false << QString();
}

void TestSoftware::textIsStoredUnchanged()
{
    QFETCH(bool, newProduct);
    QFETCH(QString, text);
    const QString existing = addSoftware(*m_file, {{"Product", "Office"},
                                                   {"Version", "1"},
                                                   {"SerialNum", "2"},
                                                   {"Seats", "3"},
                                                   {"SeatsAvailable", "4"},
                                                   {"Notes", "5"}});
    if (newProduct) {
        click(window(), "pshNewSoftware");
    } else {
        clickRow(list(), 0);
        click(window(), "pshEditSoftware");
    }
    // The same text goes into all six fields, Notes included.
    for (const char* name : editableFields)
        typeInto(window(), name, text);
    click(window(), "pshSave");

    // New adds a row; Edit keeps the one row.
    QCOMPARE(m_file->count(QStringLiteral("Software")), newProduct ? 2 : 1);
    // A new product has the largest key.
    const QString key = newProduct ? m_file->value(QStringLiteral("SELECT max(ID_Software) FROM Software")) : existing;
    // For a new product SeatsAvailable comes from Seats, which here holds the same text, so all
    // six columns still match.
    QCOMPARE(softwareRow(*m_file, key), QStringList(6, text));
    // The product saved last is the last row of the list, and with Edit the only one.
    QCOMPARE(list().cell(list().rowCount() - 1, 1), text);
    // Only an update shows "Record Updated"; an insert shows nothing.
    QCOMPARE(dialogs().shown(), newProduct ? QStringList{} : QStringList{"Record Updated"});
}

void TestSoftware::clearFieldsThenSaveInsertsAndLeavesTheEditedProduct()
{
    const QString office = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "5"}, {"SeatsAvailable", "1"}});
    clickRow(list(), 0);
    click(window(), "pshEditSoftware");
    // Clear Fields while editing drops the loaded key, so the next save inserts.
    click(window(), "pshClear");
    checkState(State::Entering, QString());
    checkRecordEmpty();
    typeInto(window(), "txtSoftwareProduct", QStringLiteral("Visio"));
    typeInto(window(), "txtSoftwareSeats", QStringLiteral("2"));
    click(window(), "pshSave");

    QVERIFY(dialogs().shown().isEmpty());
    // The product that was being edited keeps every column.
    QCOMPARE(softwareRow(*m_file, office), (QStringList{"Office", "", "", "5", "1", ""}));
    QCOMPARE(m_file->column(QStringLiteral("SELECT Product FROM Software ORDER BY ID_Software")),
             (QStringList{"Office", "Visio"}));
    // Visio's available seats start from its typed Seats, 2.
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software WHERE Product = 'Visio'")),
             QStringLiteral("2"));
}

void TestSoftware::selectingAnotherRowWhileEditingSavesThatProduct()
{
    const QString office = addSoftware(*m_file, {{"Product", "Office"}});
    const QString visio = addSoftware(*m_file, {{"Product", "Visio"}});
    clickRow(list(), 0);
    click(window(), "pshEditSoftware");
    typeInto(window(), "txtSoftwareProduct", QStringLiteral("typed, then left"));
    // Selecting another row discards what was typed for Office without asking and without saving,
    // and loads Visio.
    clickRow(list(), 1);
    QCOMPARE(field("txtSoftwareProduct").text(), QStringLiteral("Visio"));
    typeInto(window(), "txtSoftwareProduct", QStringLiteral("Visio 2024"));
    click(window(), "pshSave");

    // The only dialog is the update of Visio; nothing was asked when Office was left.
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(m_file->column(QStringLiteral("SELECT Product FROM Software ORDER BY ID_Software")),
             (QStringList{"Office", "Visio 2024"}));
    QCOMPARE(firstCells(list()), (QStringList{office, visio}));
}

void TestSoftware::aFailedSaveIsShownAndKeepsWhatWasTyped_data()
{
    QTest::addColumn<bool>("newProduct");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("logged");
    // Only a failed insert writes the error to the debug log; a failed update logs nothing.
    QTest::newRow("insert") << true << "INSERT" << QStringList{"the disk is full"};
    QTest::newRow("update") << false << "UPDATE" << QStringList{};
}

void TestSoftware::aFailedSaveIsShownAndKeepsWhatWasTyped()
{
    QFETCH(bool, newProduct);
    QFETCH(QString, event);
    QFETCH(QStringList, logged);
    const QString office = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "5"}, {"SeatsAvailable", "5"}});
    // The trigger aborts the chosen statement with a fixed message; SQLite reports RAISE(ABORT) as
    // a constraint error, code 19, which the dialog shows.
    m_file->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON Software BEGIN SELECT RAISE(ABORT, 'the disk "
                                "is full'); END")
                     .arg(event));
    // Only log lines written from here on are captured.
    DebugLogCapture log;
    if (newProduct) {
        click(window(), "pshNewSoftware");
    } else {
        clickRow(list(), 0);
        click(window(), "pshEditSoftware");
    }
    typeInto(window(), "txtSoftwareProduct", QStringLiteral("Caf\u00e9 Suite"));
    typeInto(window(), "txtSoftwareSeats", QStringLiteral("9"));
    typeInto(window(), "txtNotes", QStringLiteral("typed"));
    click(window(), "pshSave");

    QCOMPARE(dialogs().shown(), QStringList{"Database Error: 19\n\nthe disk is full"});
    QCOMPARE(log.lines(), logged);
    // The failed save leaves no transaction open.
    QVERIFY(!app().QuorvaneDB().inTransaction());
    QCOMPARE(m_file->count(QStringLiteral("Software")), 1);
    // The existing product keeps its columns whether the insert or the update was refused.
    QCOMPARE(softwareRow(*m_file, office), (QStringList{"Office", "", "", "5", "5", ""}));
    // Still entering or editing, with everything typed.
    checkState(newProduct ? State::Entering : State::Editing, newProduct ? QString() : office);
    QCOMPARE(field("txtSoftwareProduct").text(), QStringLiteral("Caf\u00e9 Suite"));
    QCOMPARE(field("txtSoftwareSeats").text(), QStringLiteral("9"));
    QCOMPARE(notes().toPlainText(), QStringLiteral("typed"));

    // Once the cause is gone, the same Save goes through.
    m_file->exec(QStringLiteral("DROP TRIGGER refuse"));
    click(window(), "pshSave");
    // The retried insert adds the second row; the retried update rewrites Office, so the count
    // stays 1.
    QCOMPARE(m_file->count(QStringLiteral("Software")), newProduct ? 2 : 1);
    // Exactly one row now carries the typed product with 9 seats.
    QCOMPARE(m_file->value(QStringLiteral("SELECT count(*) FROM Software WHERE Product = ? AND Seats = '9'"),
                           {QStringLiteral("Caf\u00e9 Suite")}),
             QStringLiteral("1"));
    checkState(State::Browsing, QString());
    checkRecordEmpty();
}

void TestSoftware::savingAProductDeletedMeanwhileWritesNothing()
{
    const QString office = addSoftware(*m_file, {{"Product", "Office"}});
    clickRow(list(), 0);
    click(window(), "pshEditSoftware");
    // The row is removed behind the window's back after Edit has loaded it.
    m_file->exec(QStringLiteral("DELETE FROM Software"));
    typeInto(window(), "txtSoftwareProduct", QStringLiteral("Office 2024"));
    click(window(), "pshSave");

    // The update matches no row; the window says so instead of inserting a replacement.
    QCOMPARE(dialogs().shown(), QStringList{"This product is no longer in the database."});
    QCOMPARE(m_file->count(QStringLiteral("Software")), 0);
    QVERIFY(!app().QuorvaneDB().inTransaction());
    // The record keeps its key and the typed text, and Save stays enabled.
    QCOMPARE(field("txtSoftwareID").text(), office);
    QCOMPARE(field("txtSoftwareProduct").text(), QStringLiteral("Office 2024"));
    QVERIFY(control(window(), "pshSave").isEnabled());
}

void TestSoftware::dragCarriesTheKeyAlone()
{
    addSoftware(*m_file, {{"ID_Software", "3"}, {"Product", "Office"}});
    addSoftware(*m_file, {{"ID_Software", "7"}, {"Product", "Photoshop"}, {"SeatsAvailable", "5"}});
    QAbstractItemModel& model = *list().model();
    QVERIFY(list().dragEnabled());
    QVERIFY(model.flags(model.index(1, 0)) & Qt::ItemIsDragEnabled);
    // Three cells of the same row are dragged; the payload must still hold the key once.
    std::unique_ptr<QMimeData> payload(model.mimeData({model.index(1, 0), model.index(1, 1), model.index(1, 5)}));
    QVERIFY(payload);
    // The key as plain text for any program, and the same key under our own type, naming its kind.
    QCOMPARE(payload->formats(), (QStringList{"text/plain", "application/x-quorvane-product"}));
    QCOMPARE(payload->text(), QStringLiteral("7"));
    QCOMPARE(payload->data(QStringLiteral("application/x-quorvane-product")), QByteArray("7"));
    // Dragging takes nothing and changes nothing.
    QCOMPARE(list().rowCount(), 2);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software WHERE ID_Software = 7")),
             QStringLiteral("5"));
}

void TestSoftware::deletingAProduct_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("confirmed") << "Delete" << false << true;
    QTest::newRow("declined") << "Cancel" << false << false;
    // A trigger refuses the delete of the Software row itself.
    QTest::newRow("failing on the product row") << "Delete" << true << false;
}

void TestSoftware::deletingAProduct()
{
    QFETCH(QString, answer);
    QFETCH(bool, failing);
    QFETCH(bool, deleted);
    const QString office = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "10"}, {"SeatsAvailable", "7"}});
    const QString visio = addSoftware(*m_file, {{"Product", "Visio"}, {"Seats", "5"}, {"SeatsAvailable", "4"}});
    // Three machines with Office installed and one link to Visio, so removal of links can be
    // counted.
    for (const char* name : {"m1", "m2", "m3"}) {
        const QString machine = addMachine(*m_file, {{"MachineName", name}});
        m_file->addRow(QStringLiteral("MachineSoftware"),
                       {{"ID_Machine", machine}, {"ID_Software", office}, {"SoftwareProduct", "Office"}});
    }
    m_file->addRow(QStringLiteral("MachineSoftware"),
                   {{"ID_Machine", "1"}, {"ID_Software", visio}, {"SoftwareProduct", "Visio"}});
    if (failing)
        m_file->exec(
            QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON Software BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // The error is shown once what was begun is rolled back: no other copy waits while it is read.
    bool openWhileShown = false;
    // Runs while each dialog is shown and notes whether a transaction was open at that moment.
    dialogs().whileShowing([&openWhileShown](const QString&) { openWhileShown |= app().QuorvaneDB().inTransaction(); });
    clickRow(list(), 0);
    dialogs().answerNextWith(answer);
    click(window(), "pshDeleteSoftware");
    // Cleared before the captured local goes out of scope, and so later dialogs are not watched.
    dialogs().whileShowing({});
    QVERIFY(!openWhileShown);

    QStringList shown{"Are you sure you want to delete the selected software?"};
    if (failing)
        shown.append(QStringLiteral("Database Error: 19\n\nkept"));
    QCOMPARE(dialogs().shown(), shown);
    // The confirmation is a message dialog carrying its explanation.
    QCOMPARE(dialogs().messageDialogs().constFirst().explanation, QStringLiteral("This action cannot be undone."));
    QVERIFY(!app().QuorvaneDB().inTransaction());
    const QStringList products = deleted ? QStringList{visio} : QStringList{office, visio};
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Software FROM Software ORDER BY ID_Software")), products);
    // A confirmed delete removes the product's three installation links with it and leaves
    // Visio's; a declined or failed delete keeps all four, so the links are not left deleted when
    // the product row is refused.
    QCOMPARE(m_file->column(QStringLiteral("SELECT ID_Software FROM MachineSoftware ORDER BY ID_MachineSoftware")),
             deleted ? QStringList{visio} : (QStringList{office, office, office, visio}));
    // No seat goes back to any product: the deleted product is gone, the others are not touched.
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software WHERE ID_Software = ?"), {visio}),
             QStringLiteral("4"));
    if (!deleted)
        QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software WHERE ID_Software = ?"), {office}),
                 QStringLiteral("7"));
    // The machines themselves are never deleted.
    QCOMPARE(m_file->count(QStringLiteral("Machines")), 3);
    QCOMPARE(firstCells(list()), products);
}

void TestSoftware::noRowSelected_data()
{
    QTest::addColumn<bool>("withProducts");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    for (const bool withProducts : {false, true}) {
        // Two tables times two buttons gives four rows, named by table and button.
        const QByteArray table = withProducts ? "products listed" : "empty table";
        QTest::newRow((table + ", Edit").constData()) << withProducts << "pshEditSoftware"
                                                      << "Please make a software selection to edit.";
        QTest::newRow((table + ", Delete").constData()) << withProducts << "pshDeleteSoftware"
                                                        << "No row selected";
    }
}

void TestSoftware::noRowSelected()
{
    QFETCH(bool, withProducts);
    QFETCH(QString, button);
    QFETCH(QString, message);
    if (withProducts)
        addSoftware(*m_file, {{"Product", "Office"}});
    QCOMPARE(list().rowCount(), withProducts ? 1 : 0);
    click(window(), qPrintable(button));
    QCOMPARE(dialogs().shown(), QStringList{message});
    // The notice is a plain message, not one of the message dialogs that carry an explanation.
    QVERIFY(dialogs().messageDialogs().isEmpty());
    // Neither button changes the table, empty or not.
    QCOMPARE(m_file->count(QStringLiteral("Software")), withProducts ? 1 : 0);
    checkState(State::Browsing, QString());
    checkRecordEmpty();
}

void TestSoftware::updateSoftwareListRereadsAndKeepsTheListOnFailure()
{
    const QString office = addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "3"}});
    QCOMPARE(list().cell(0, 5), QStringLiteral("3"));
    // The table changes behind the window; the list shows it only after UpdateSoftwareList.
    m_file->exec(QStringLiteral("UPDATE Software SET SeatsAvailable = '2'"));
    window().UpdateSoftwareList();
    QCOMPARE(listRow(0), (QStringList{office, "Office", "", "", "", "2"}));

    m_file->exec(QStringLiteral("DROP TABLE Software"));
    // With the table gone the re-read fails, and the list keeps the rows it had, without any
    // dialog.
    window().UpdateSoftwareList();
    QCOMPARE(listRow(0), (QStringList{office, "Office", "", "", "", "2"}));
    QVERIFY(dialogs().shown().isEmpty());
}

// Installs the product on `count` new machines.
static void install(TempDatabase& file, const QString& product, int count)
{
    // Each installation is on a new machine from addMachine.
    for (int i = 0; i < count; ++i)
        file.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", addMachine(file)}, {"ID_Software", product}});
}

void TestSoftware::remainingCellsMarkSeatsOutOfOrder()
{
    struct Case
    {
        const char* seats;
        const char* seatsAvailable;
        int installed;
        const char* toolTip; // empty for a product in order
    };
    // Counted is Seats minus installations; for example 5 seats with 7 installed is 2 over and
    // counts -2, which matches the stored -2, so only the first line shows. 5 seats with 3
    // installed counts 2 against a stored 3. 1 seat with 2 installed is over and counts -1 against
    // 0, so both lines show.
    const Case cases[] = {
        {"5", "-2", 7, "2 installations over the 5 seats"},
        {"5", "3", 3, "stored 3, counted 2"},
        {"2", "1", 1, ""},
        {"1", "0", 2, "1 installation over the 1 seat\nstored 0, counted -1"},
        {"site licence", "", 4, "Seats is not a number"},
        {"3", "", 0, "stored nothing, counted 3"},
        {"4", "4", 0, ""},
    };
    QStringList keys;
    for (const Case& c : cases) {
        keys.append(addSoftware(*m_file, {{"Product", "P"}, {"Seats", c.seats}, {"SeatsAvailable", c.seatsAvailable}}));
        install(*m_file, keys.last(), c.installed);
    }
    // A link whose machine is gone is no installation.
    m_file->addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", "999"}, {"ID_Software", keys.at(6)}});

    ui::winSoftware& win = window();
    QCOMPARE(list().rowCount(), int(std::size(cases)));
    const QImage warning = win.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16).toImage();
    for (int row = 0; row < list().rowCount(); ++row) {
        // Rows are matched to cases by key, not by position.
        const int which = int(keys.indexOf(list().cell(row, 0)));
        QVERIFY(which >= 0);
        const Case& c = cases[which];
        const QModelIndex remaining = list().model()->index(row, 5);
        // An unmarked product's tooltip is just the cell text.
        const QString expected = *c.toolTip ? QString::fromUtf8(c.toolTip) : list().cell(row, 5);
        QCOMPARE(remaining.data(Qt::ToolTipRole).toString(), expected);
        const QVariant icon = remaining.data(Qt::DecorationRole);
        // The icon is present exactly when the tooltip is a warning.
        QCOMPARE(icon.isValid(), *c.toolTip != 0);
        if (icon.isValid())
            QCOMPARE(qvariant_cast<QIcon>(icon).pixmap(16).toImage(), warning);
        // Only the Remaining cell carries the mark.
        for (int column = 0; column < 5; ++column)
            QVERIFY(!list().model()->index(row, column).data(Qt::DecorationRole).isValid());
    }
    // The product without a seat count is counted with the over-installed ones.
    QCOMPARE(control<QLabel>(win, "lblSoftwareSummary").text(), QStringLiteral("7 products, 3 over-installed"));
}

void TestSoftware::marksFollowInstallationsAndSorting()
{
    const QString office = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "1"}, {"SeatsAvailable", "0"}});
    install(*m_file, office, 1);
    const QString viewer = addSoftware(*m_file, {{"Product", "Viewer"}, {"Seats", "9"}, {"SeatsAvailable", "9"}});
    ui::winSoftware& win = window();
    QLabel& summary = control<QLabel>(win, "lblSoftwareSummary");
    // Office has 1 seat and 1 installation, so at first nothing is over-installed.
    QCOMPARE(summary.text(), QStringLiteral("2 products, 0 over-installed"));

    // A second installation made elsewhere shows at the next refill, on the row that moved by sorting.
    install(*m_file, office, 1);
    // The stored -1 matches 1 seat minus 2 installations, so only the over-installed line appears.
    m_file->db().execute(QStringLiteral("UPDATE Software SET SeatsAvailable = '-1' WHERE ID_Software = ?"), {office});
    QVERIFY(!m_file->db().error());
    // Ascending by Remaining puts -1 before 9, so Office becomes row 0.
    list().setSortColumn(5);
    window().UpdateSoftwareList();
    QCOMPARE(firstCells(list()), (QStringList{office, viewer}));
    QCOMPARE(list().model()->index(0, 5).data(Qt::ToolTipRole).toString(),
             QStringLiteral("1 installation over the 1 seat"));
    QCOMPARE(list().model()->index(1, 5).data(Qt::ToolTipRole).toString(), QStringLiteral("9"));
    QCOMPARE(summary.text(), QStringLiteral("2 products, 1 over-installed"));
    // Descending moves Office to row 1, and its warning moves with it; the mark follows the
    // product, not the position.
    list().setSortColumn(5, Qt::DescendingOrder);
    QCOMPARE(list().model()->index(1, 5).data(Qt::ToolTipRole).toString(),
             QStringLiteral("1 installation over the 1 seat"));
}

void TestSoftware::marksReadWellInLightAndDarkPalettes_data()
{
    QTest::addColumn<QPalette>("palette");
    // The style's own light palette against the dark one built above.
    QTest::newRow("light") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << darkPalette();
}

// The marked cell takes its colours from the palette the desktop gives the application, so that it
// reads as well as every other cell in a light or a dark theme.
void TestSoftware::marksReadWellInLightAndDarkPalettes()
{
    QFETCH(QPalette, palette);
    const QPalette before = QApplication::palette();
    // Restores the application palette even when a check returns early, so later tests see the
    // palette they started with.
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    QApplication::setPalette(palette);

    // 1 seat with 2 installations is over by 1, so Office, row 0 of the unsorted list, is marked.
    const QString office = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "1"}, {"SeatsAvailable", "-1"}});
    install(*m_file, office, 2);
    addSoftware(*m_file, {{"Product", "Viewer"}, {"Seats", "9"}, {"SeatsAvailable", "9"}});
    ui::winSoftware& win = window();
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    const QModelIndex marked = list().model()->index(0, 5);
    QVERIFY(marked.data(Qt::DecorationRole).isValid());
    // No colour or font of its own: the view draws the mark's text and ground from the palette.
    for (int role : {Qt::ForegroundRole, Qt::BackgroundRole, Qt::FontRole})
        QVERIFY2(!marked.data(role).isValid(), qPrintable(QString::number(role)));

    // The list shows the application palette unchanged, and its text must reach a 4.5 contrast on
    // both row grounds and in tooltips.
    const QPalette& shown = list().palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = shown.color(group, QPalette::Text);
        QCOMPARE(text, palette.color(group, QPalette::Text));
        for (QPalette::ColorRole ground : {QPalette::Base, QPalette::AlternateBase}) {
            QCOMPARE(shown.color(group, ground), palette.color(group, ground));
            QVERIFY2(contrast(text, shown.color(group, ground)) >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2").arg(text.name(), shown.color(group, ground).name())));
        }
        QVERIFY(contrast(shown.color(group, QPalette::ToolTipText), shown.color(group, QPalette::ToolTipBase)) >= 4.5);
    }

    // As drawn: most of the marked cell is the palette's ground of its row.
    const QImage image = list().viewport()->grab().toImage();
    const QRect cell = list().visualRect(marked);
    QHash<QRgb, int> counts;
    for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
        for (int x = cell.left() + 1; x < cell.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb ground = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ground = it.value() > counts.value(ground) ? it.key() : ground;
    const QColor groundColour = QColor::fromRgb(ground);
    // Any of the four grounds is accepted, since row parity and the window's activation decide
    // which one is drawn.
    QVERIFY2(groundColour == shown.color(QPalette::Active, QPalette::Base).toRgb() ||
                 groundColour == shown.color(QPalette::Active, QPalette::AlternateBase).toRgb() ||
                 groundColour == shown.color(QPalette::Inactive, QPalette::Base).toRgb() ||
                 groundColour == shown.color(QPalette::Inactive, QPalette::AlternateBase).toRgb(),
             qPrintable(groundColour.name()));
}

void TestSoftware::fieldsAlignLeftOnLosingFocus_data()
{
    QTest::addColumn<QString>("name");
    // One row per editable field, Notes included.
    for (const char* name : editableFields)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestSoftware::fieldsAlignLeftOnLosingFocus()
{
    QFETCH(QString, name);
    ui::winSoftware& win = window();
    win.activateWindow();
    // The window must be active so that focus really moves between its widgets.
    QVERIFY(QTest::qWaitForWindowActive(&win));
    click(win, "pshNewSoftware");
    QWidget& widget = control(win, qPrintable(name));
    auto* line = qobject_cast<QLineEdit*>(&widget);
    // Reads the alignment of whichever kind of field is under test.
    const auto alignment = [&] { return line ? line->alignment() : notes().alignment(); };
    typeInto(win, qPrintable(name), QStringLiteral("12"));
    // The test forces right alignment so that the change back to left can be seen.
    if (line)
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else
        notes().setAlignment(Qt::AlignRight);
    QVERIFY(widget.hasFocus());
    QVERIFY(alignment() & Qt::AlignRight);
    // Focus moves on to a button; the field keeps its text and state.
    control(win, "pshSave").setFocus();
    QVERIFY(!widget.hasFocus());
    // Losing focus resets the alignment to left.
    QVERIFY(alignment() & Qt::AlignLeft);
    QVERIFY(line ? line->text() == QLatin1String("12") : notes().toPlainText() == QLatin1String("12"));
    QVERIFY(widget.isEnabled());
    QVERIFY(dialogs().shown().isEmpty());
}

void TestSoftware::closing_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<QStringList>("shown");
    // The question names the record by its product as typed.
    const QStringList asked{"Save the changes to this record?\nunsaved"};
    // Browsing has nothing unsaved, so neither way of closing asks anything.
    QTest::newRow("Close while browsing") << QStringList{"select 0"} << false << QStringList{};
    QTest::newRow("close box while browsing") << QStringList{} << true << QStringList{};
    // A record being edited or entered is discarded only when the user says so.
    QTest::newRow("close box while editing, discarded") << QStringList{"select 0", "pshEditSoftware"} << true << asked;
    QTest::newRow("close box while entering, discarded") << QStringList{"pshNewSoftware"} << true << asked;
}

void TestSoftware::closing()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, closeBox);
    QFETCH(QStringList, shown);
    addSoftware(*m_file, {{"Product", "Office"}});
    ui::winSoftware* first = &window();
    run(steps);
    // The product field is enabled only while editing or entering; typing "unsaved" there gives
    // the question its text.
    if (first->findChild<QLineEdit*>(QStringLiteral("txtSoftwareProduct"))->isEnabled())
        typeInto(*first, "txtSoftwareProduct", QStringLiteral("unsaved"));
    if (!shown.isEmpty())
        dialogs().answerNextWith(QStringLiteral("Discard"));
    if (closeBox)
        first->close();
    else
        click(*first, "bvlClose");
    // Closing destroys the window rather than hiding it.
    QVERIFY(!liveWindow<ui::winSoftware>());
    // Whatever the answer or the way of closing, nothing typed reaches the table.
    QCOMPARE(m_file->column(QStringLiteral("SELECT Product FROM Software")), QStringList{"Office"});
    QCOMPARE(dialogs().shown(), shown);
    // Made afresh at its next use, browsing.
    checkState(State::Browsing, QString());
    checkRecordEmpty();
    // The new window lists the one product.
    QCOMPARE(list().rowCount(), 1);
}

QUORVANE_TEST_MAIN(TestSoftware)
#include "tst_software.moc"
