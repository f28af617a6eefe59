/*
 * Qt Test cases that drive ListBox, ListFilter and PopupMenu through their public calls and
 * through synthetic key, mouse and drag events. The tests check what a user sees: shown rows,
 * their order, the selection, count labels and drag payloads. Two fixtures build a window that is
 * already shown: ShownList holds a bare list, and FilteredList holds a list under its filter field
 * with the find shortcut installed. Every test builds its own fixture, so no state carries from
 * one case to the next. The data-driven cases pair a _data slot, which adds named rows, with a
 * slot of the same name that fetches them.
 */
#include "../support/Gui.h"
#include "../support/TestMain.h"

#include "toolkit/ListBox.h"
#include "toolkit/ListFilter.h"
#include "toolkit/PopupMenu.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

// The list box and popup menu the windows are built from.
class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
    // Every slot below that has a _data partner runs once for each row its partner adds, fetching
    // that row's columns by name.
    void dragCarriesOnlyTheRowText();
    void dropDeliversText_data();
    void dropDeliversText();
    void dropsBesideADisabledListAreNotItsDrops();
    void sortingByAHeadingKeepsTheSelectedRow();
    void numbersSortByValueBeforeText_data();
    void numbersSortByValueBeforeText();
    void decoratorAddsIconsAndToolTipsBesideTheText();
    void refillingIsSilentButSelectingIsNot();
    void columnWidthsAreShares();
    void popupFillingSelectsNothingAndOnlyAPickIsAChange();
    void filterShowsRowsHoldingEveryWord_data();
    void filterShowsRowsHoldingEveryWord();
    void typingAndErasingShowTheRowsOfTheWholeText();
    void filterHidingTheSelectedRowLeavesNoSelectionSilently();
    void rowsKeepTheirNumbersUnderAFilter();
    void refillKeepsTheFilter();
    void sortingWorksOnTheFilteredRows();
    void sortOrderIsTheSameForEveryKindOfText();
    void dragFromAFilteredListCarriesTheShownRowsKey();
    void escapeClearsTheFilterAndCtrlFFindsIt();
};

namespace {

// A shown window whose only child is a ListBox with no layout. The headings are tab-separated, and
// each row string is split on '|' into cells.
struct ShownList
{
    // Declared before list, so the window already exists when the list is made its child. Qt's
    // parent ownership then deletes the list along with the window.
    QWidget window;
    ListBox* list = new ListBox(&window);
    // With no rows the list starts empty, which lets tests add rows themselves after choosing the
    // headings.
    explicit ShownList(const QString& headings, const QStringList& rows = {})
    {
        list->setHeadings(headings);
        // QString::split keeps empty parts, so "5|lab printer|" gives three cells, the last one
        // empty, and "7|Office" gives {"7", "Office"}.
        for (const QString& row : rows)
            list->addRow(row.split(QLatin1Char('|')));
        // No layout manages the list, so it is sized by hand to fill the window. This gives header
        // sections and viewport width real values for the click and width tests.
        window.resize(400, 300);
        list->resize(400, 300);
        window.show();
    }
};

// A list with its filter field above it, as the windows have it.
struct FilteredList
{
    QWidget window;
    // Declared before filter, whose initializer takes this pointer. Reversing the two declarations
    // would give the filter a pointer that is not yet set.
    ListBox* list = new ListBox;
    // The filter is built on the list it narrows. The two strings are passed through exactly as
    // given.
    ListFilter* filter = new ListFilter(list, QStringLiteral("edfThingFilter"), QStringLiteral("Filter things"));
    FilteredList(const QString& headings, const QStringList& rows)
    {
        list->setHeadings(headings);
        for (const QString& row : rows)
            list->addRow(row.split(QLatin1Char('|')));
        auto* layout = new QVBoxLayout(&window);
        // The window's only layout holds whatever withList returns, so field and list show
        // together as the real windows arrange them.
        layout->addLayout(filter->withList());
        // Installs the window-wide find key for this filter. The Escape test depends on it when it
        // presses Ctrl+F with the list focused.
        ListFilter::addFindShortcut(&window, {filter});
        window.resize(400, 300);
        window.show();
    }
    // Returns the filter's own line edit, so key events and clear() reach the widget the filter
    // reads.
    QLineEdit& field() { return *filter->field(); }
    // Types `text` as key presses, whatever letters it holds.
    void type(const QString& text)
    {
        // Clearing first makes each call replace the filter text rather than append to it, so
        // "lat" followed by "opti" ends as "opti".
        field().clear();
        for (const QChar letter : text) {
            // Key code 0 with the letter as the event text lets letters such as "Ä" or "ö" arrive
            // intact. QTest::keyClick with a char could not carry them.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(&field(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(&field(), &release);
        }
        // A mismatch here returns only from this helper, but QTest still records the failure
        // against the running test.
        QCOMPARE(field().text(), text);
    }
};

// The first cell of every row the list shows, top to bottom.
QStringList shownFirstCells(const ListBox& list)
{
    // Reads the model the view displays. Under a filter that model holds only the shown rows, so
    // the result can be shorter than list.rowCount().
    QStringList cells;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        cells.append(list.model()->index(row, 0).data().toString());
    return cells;
}

// Five rows of key, name and model, mixing case and non-ASCII letters. The last row's model cell
// is empty.
const QStringList things = {"1|ärger Büro|OptiPlex", "2|Lab PC|Latitude", "3|Office|OptiPlex 7010", "4|ÖFFNUNG|Straße",
                            "5|lab printer|"};

} // namespace

// Each row gives the typed text, the first cells of the rows expected to show, and the count
// label's text. An empty count means the label is hidden.
void TestToolkit::filterShowsRowsHoldingEveryWord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");
    // "opti" is found only in the model column: in "OptiPlex" (row 1) and "OptiPlex 7010" (row 3).
    QTest::newRow("one word, any column") << "opti" << QStringList{"1", "3"} << "2 of 5";
    QTest::newRow("case ignored") << "OPTIPLEX" << QStringList{"1", "3"} << "2 of 5";
    // Matching folds non-ASCII case too: "ÄRGER" finds "ärger Büro".
    QTest::newRow("non-ASCII folded") << "ÄRGER" << QStringList{"1"} << "1 of 5";
    QTest::newRow("non-ASCII lower to upper") << "öffnung" << QStringList{"4"} << "1 of 5";
    QTest::newRow("words in different columns") << "lab latitude" << QStringList{"2"} << "1 of 5";
    QTest::newRow("words in any order") << "Latitude LAB" << QStringList{"2"} << "1 of 5";
    QTest::newRow("every word must match") << "lab opti" << QStringList{} << "0 of 5";
    QTest::newRow("extra spaces") << "  lab   pr  " << QStringList{"5"} << "1 of 5";
    // The key column is searched as well: "1" finds key "1" and the "1" inside row 3's "7010".
    QTest::newRow("the key column too") << "1" << QStringList{"1", "3"} << "2 of 5";
    // Cells are not joined before matching: "2" and "Lab PC" sit in separate cells, so no row
    // holds "2lab".
    QTest::newRow("no match across cells") << "2lab" << QStringList{} << "0 of 5";
    // Spaces alone hold no word, so nothing is filtered and the count label stays hidden.
    QTest::newRow("no word: every row") << "   " << QStringList{"1", "2", "3", "4", "5"} << "";
}

void TestToolkit::filterShowsRowsHoldingEveryWord()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);
    FilteredList filtered(QStringLiteral("ID\tName\tModel"), things);
    // Types the text key by key, as a user would, rather than setting the filter text directly.
    filtered.type(typed);
    QCOMPARE(shownFirstCells(*filtered.list), shown);
    // Filtering only hides rows. rowCount() still counts every row the list holds.
    QCOMPARE(filtered.list->rowCount(), 5); // the list still holds every row
    // The label shows only while at least one word filters the list.
    QCOMPARE(filtered.filter->countLabel()->isVisible(), !count.isEmpty());
    if (!count.isEmpty())
        QCOMPARE(filtered.filter->countLabel()->text(), count);
}

// The two fresh lists share one row set. The typed list must match, at each step, a list given the
// whole text at once.
void TestToolkit::typingAndErasingShowTheRowsOfTheWholeText()
{
    // Each letter narrows from the rows the text before it found; each erased letter widens again.
    // Whatever the path, the rows shown are those a fresh list shows for the whole text.
    QStringList rows;
    // Overlapping words such as "alp", "lap" and "ALP ha" make each added letter change which rows
    // match.
    const QStringList words = {"alpha", "alps", "Alpine", "lap", "pal", "ALP ha", "halp"};
    // Column A takes words[i % 7] and column B takes words[(i / 7) % 7]; for example, row 8 is
    // "8|alps|alps".
    for (int i = 0; i < 60; ++i)
        rows.append(QString::number(i) + QLatin1Char('|') + words.at(i % words.size()) + QLatin1Char('|') +
                    words.at((i / 7) % words.size()));
    FilteredList typing(QStringLiteral("ID\tA\tB"), rows);
    ShownList fresh(QStringLiteral("ID\tA\tB"), rows);
    const QString text = QStringLiteral("alp ha");
    QStringList steps;
    // The text has six characters, so this adds "a", "al" up to "alp ha", six steps in all.
    for (int i = 1; i <= text.size(); ++i)
        steps.append(text.left(i));
    // Then six more steps shrink it again, from "alp h" down to "", so the last step erases
    // everything.
    for (int i = text.size() - 1; i >= 0; --i)
        steps.append(text.left(i));
    typing.field().clear();
    QString previous;
    for (const QString& step : steps) {
        // A longer step types its last letter, and a shorter one presses Backspace. These letters
        // are plain ASCII, so toLatin1 keeps them intact.
        if (step.size() > previous.size())
            QTest::keyClick(&typing.field(), step.back().toLatin1());
        else
            QTest::keyClick(&typing.field(), Qt::Key_Backspace);
        QCOMPARE(typing.field().text(), step);
        // The reference list has no field; setFilterText applies the whole text in one step.
        fresh.list->setFilterText(step);
        QCOMPARE(shownFirstCells(*typing.list), shownFirstCells(*fresh.list));
        previous = step;
    }
    // The last step is empty, so every one of the 60 rows shows again.
    QCOMPARE(typing.list->shownRowCount(), 60);
}

void TestToolkit::filterHidingTheSelectedRowLeavesNoSelectionSilently()
{
    FilteredList filtered(QStringLiteral("ID\tName\tModel"), things);
    ListBox& list = *filtered.list;
    // Counts only change signals. The test expects one for the user's click and none from
    // filtering.
    QSignalSpy changes(&list, &ListBox::change);
    clickRow(list, 1);
    QCOMPARE(list.selectedRow(), 1);
    QCOMPARE(changes.count(), 1);

    // Row 1 is "2|Lab PC|Latitude", so "lat" keeps it shown and still selected.
    filtered.type(QStringLiteral("lat")); // row 1 stays shown, and selected
    QCOMPARE(list.selectedRow(), 1);
    // "opti" shows only rows 1 and 3 by their keys, so list row 1 is hidden and the selection is
    // dropped.
    filtered.type(QStringLiteral("opti")); // row 1 hidden
    QCOMPARE(list.selectedRow(), -1);
    QVERIFY(list.selectionModel()->selectedIndexes().isEmpty());
    // Clearing the filter shows row 1 again but does not restore the selection, and no change
    // signal is sent.
    filtered.field().clear(); // shown again, but a filter never selects
    QCOMPARE(shownFirstCells(list), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(changes.count(), 1);

    filtered.type(QStringLiteral("opti"));
    // Selecting a row the filter hides is ignored, so the selection stays empty.
    list.setSelectedRow(1); // hidden: nothing to select
    QCOMPARE(list.selectedRow(), -1);
    // List row 2, "3|Office|OptiPlex 7010", is shown under "opti", so it can be selected.
    list.setSelectedRow(2);
    QCOMPARE(list.selectedRow(), 2);
    QCOMPARE(list.cell(list.selectedRow(), 1), QStringLiteral("Office"));
}

void TestToolkit::rowsKeepTheirNumbersUnderAFilter()
{
    FilteredList filtered(QStringLiteral("ID\tName\tModel"), things);
    ListBox& list = *filtered.list;
    // "lab" shows list rows 1 and 4 ("Lab PC" and "lab printer").
    filtered.type(QStringLiteral("lab"));
    QCOMPARE(shownFirstCells(list), (QStringList{"2", "5"}));
    // clickRow takes a shown position. Position 1 is list row 4, and selectedRow reports list
    // rows.
    clickRow(list, 1); // the second row shown is the list's fifth
    QCOMPARE(list.selectedRow(), 4);
    QCOMPARE(list.cell(list.selectedRow(), 1), QStringLiteral("lab printer"));

    // Removing row "1" moves every later row up by one, so the selected "5" becomes row 3 and the
    // count falls to "2 of 4".
    list.removeRow(0); // a hidden row: the others move up, the shown ones stay
    QCOMPARE(shownFirstCells(list), (QStringList{"2", "5"}));
    QCOMPARE(list.selectedRow(), 3);
    QCOMPARE(list.cell(3, 0), QStringLiteral("5"));
    QCOMPARE(filtered.filter->countLabel()->text(), QStringLiteral("2 of 4"));

    // This removes row "2", which was shown, and the selected "5" moves to row 2.
    list.removeRow(0); // a shown row
    QCOMPARE(shownFirstCells(list), QStringList{"5"});
    QCOMPARE(list.selectedRow(), 2);

    // Rows may have fewer cells than headings. "Lab scanner" matches "lab" and appears at once,
    // while "Kitchen" stays hidden.
    list.addRow({QStringLiteral("6"), QStringLiteral("Lab scanner")});
    list.addRow({QStringLiteral("7"), QStringLiteral("Kitchen")});
    // The rows now hold keys 3, 4, 5, 6 and 7, so the last added row, "7", is row 4.
    QCOMPARE(list.lastAddedRow(), 4);
    QCOMPARE(shownFirstCells(list), (QStringList{"5", "6"}));
    QCOMPARE(filtered.filter->countLabel()->text(), QStringLiteral("2 of 5"));

    // setCell changes only the named cell; the key stays "7".
    list.setCell(4, 1, QStringLiteral("Lab kitchen"));
    QCOMPARE(list.cell(4, 1), QStringLiteral("Lab kitchen"));
    QCOMPARE(list.cell(4, 0), QStringLiteral("7"));
    // The edited text is searched: "kitchen" now finds row "7" through its new name.
    filtered.type(QStringLiteral("kitchen"));
    QCOMPARE(shownFirstCells(list), QStringList{"7"});
}

void TestToolkit::refillKeepsTheFilter()
{
    FilteredList filtered(QStringLiteral("ID\tName\tModel"), things);
    ListBox& list = *filtered.list;
    QSignalSpy changes(&list, &ListBox::change);
    filtered.type(QStringLiteral("opti"));
    // Emptying and refilling keeps the typed filter, and the new rows are filtered as they arrive.
    list.deleteAllRows();
    // A flat list cut every 3 cells gives three rows: keys 8, 9 and 10. Only 8 and 10 hold "opti".
    list.setRows({"8", "OptiPlex 3000", "", "9", "Mac mini", "", "10", "optiplex", "x"}, 3);
    QCOMPARE(shownFirstCells(list), (QStringList{"8", "10"}));
    QCOMPARE(filtered.filter->countLabel()->text(), QStringLiteral("2 of 3"));
    QCOMPARE(filtered.field().text(), QStringLiteral("opti"));
    // Neither typing nor refilling emits change.
    QCOMPARE(changes.count(), 0);
}

void TestToolkit::sortingWorksOnTheFilteredRows()
{
    // "box" shows keys 10, 9 and x; keys 100 and 7 stay hidden.
    FilteredList filtered(QStringLiteral("ID\tName"),
                          {"10|beta box", "9|Alpha box", "100|gamma", "x|delta box", "7|epsilon"});
    ListBox& list = *filtered.list;
    filtered.type(QStringLiteral("box"));
    clickRow(list, 1);
    QCOMPARE(list.cell(list.selectedRow(), 1), QStringLiteral("Alpha box"));
    QHeaderView* header = list.horizontalHeader();
    // Clicks 5 pixels into the Name heading, halfway down the header, to sort by column 1.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    // Names sort without regard to case: "Alpha box", "beta box", "delta box" give 9, 10, x.
    QCOMPARE(shownFirstCells(list), (QStringList{"9", "10", "x"}));
    QCOMPARE(list.cell(list.selectedRow(), 1), QStringLiteral("Alpha box"));
    filtered.field().clear(); // the hidden rows were sorted too
    // With the filter cleared, all five rows appear in name order: Alpha, beta, delta, epsilon,
    // gamma give 9, 10, x, 7 and 100.
    QCOMPARE(firstCells(list), (QStringList{"9", "10", "x", "7", "100"}));
    QCOMPARE(list.cell(list.selectedRow(), 1), QStringLiteral("Alpha box"));
}

void TestToolkit::sortOrderIsTheSameForEveryKindOfText()
{
    // Whole numbers by value and before text, text without regard to case: the same order as
    // QString's comparison gives, whatever fast path a cell takes.
    const QStringList values = {"10", "9",   "-3",   "+4",    " 7",    "0012",  "12345678901234567890",
                                "b",  "A",   "a",    "Äpfel", "apfel", "Zebra", "éclair",
                                "",   "1e5", "3 GB", "ÖL",    "öl",    "-",     "99999999999999999"};
    // Column 0 holds the values and column 1 holds each row's insertion index, which records where
    // each value ended up.
    ShownList shown(QStringLiteral("Value\tPosition"));
    for (qsizetype i = 0; i < values.size(); ++i)
        shown.list->addRow({values.at(i), QString::number(i)});
    // Builds the expected order from QString's own parsing and comparison. It sorts insertion
    // indexes and returns them as text, to compare with column 1.
    const auto expectedOrder = [&values](bool descending) {
        std::vector<qsizetype> order(static_cast<size_t>(values.size()));
        std::iota(order.begin(), order.end(), 0);
        // stable_sort keeps equal values, such as "A" and "a", in insertion order. The list must
        // keep them the same way in both directions.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            // Swapping the arguments reverses the comparison but not the tie order. Equal values
            // stay in insertion order even when descending.
            if (descending)
                std::swap(a, b);
            bool aNumber = false;
            bool bNumber = false;
            // toLongLong reports failure on overflow, so the 20-digit value counts as text while
            // the 17-digit one is a number.
            const qlonglong x = values.at(a).toLongLong(&aNumber);
            const qlonglong y = values.at(b).toLongLong(&bNumber);
            // When only one side is a number, the number comes first.
            if (aNumber != bNumber)
                return aNumber;
            if (aNumber)
                return x < y;
            return values.at(a).compare(values.at(b), Qt::CaseInsensitive) < 0;
        });
        QStringList positions;
        for (const qsizetype i : order)
            positions.append(QString::number(i));
        return positions;
    };
    const auto positions = [&shown] {
        QStringList cells;
        for (int row = 0; row < shown.list->rowCount(); ++row)
            cells.append(shown.list->cell(row, 1));
        return cells;
    };
    // Sorts ascending by the value column.
    shown.list->setSortColumn(0);
    QCOMPARE(positions(), expectedOrder(false));
    // Sort is turned off before refilling, so the rows come back in insertion order. That gives
    // the descending sort the same starting ties that expectedOrder assumes.
    shown.list->setSortColumn(-1);
    shown.list->deleteAllRows();
    for (qsizetype i = 0; i < values.size(); ++i)
        shown.list->addRow({values.at(i), QString::number(i)});
    shown.list->setSortColumn(0, Qt::DescendingOrder);
    QCOMPARE(positions(), expectedOrder(true));
}

void TestToolkit::dragFromAFilteredListCarriesTheShownRowsKey()
{
    FilteredList filtered(QStringLiteral("ID\tName\tModel"), things);
    ListBox& list = *filtered.list;
    list.setDragRowHandler([&list](int row) -> std::optional<QString> { return list.cell(row, 0); });
    filtered.type(QStringLiteral("lab"));
    // Model row 1 is the second shown row, list row 4. The handler gets that list row, so the
    // payload is key "5".
    std::unique_ptr<QMimeData> payload(list.model()->mimeData({list.model()->index(1, 0)}));
    QVERIFY(payload);
    QCOMPARE(payload->text(), QStringLiteral("5"));
}

void TestToolkit::escapeClearsTheFilterAndCtrlFFindsIt()
{
    FilteredList filtered(QStringLiteral("ID\tName\tModel"), things);
    ListBox& list = *filtered.list;
    // The window's own Escape, as a window with a Cancel button has it.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), &filtered.window);
    QSignalSpy cancels(cancel, &QShortcut::activated);
    // Shortcuts and focus changes act only in the active window, so the test waits for activation
    // before sending keys.
    QApplication::setActiveWindow(&filtered.window);
    QVERIFY(QTest::qWaitForWindowActive(&filtered.window));
    list.setFocus();
    // Ctrl+F pressed while the list has focus must move focus to the filter field.
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), &filtered.field());
    QTest::keyClicks(&filtered.field(), QStringLiteral("lab"));
    QCOMPARE(list.shownRowCount(), 2);
    // With text in the field, Escape clears it and shows all rows, and the window's shortcut does
    // not fire.
    QTest::keyClick(&filtered.field(), Qt::Key_Escape);
    QCOMPARE(filtered.field().text(), QString());
    QCOMPARE(list.shownRowCount(), 5);
    QVERIFY(!filtered.filter->countLabel()->isVisible());
    QCOMPARE(cancels.count(), 0);
    QTest::keyClick(&filtered.field(), Qt::Key_Escape); // nothing to clear: the window's Escape
    QCOMPARE(cancels.count(), 1);
}

void TestToolkit::dragCarriesOnlyTheRowText()
{
    // Without a drag handler, no cell is drag-enabled.
    ShownList shown(QStringLiteral("ID\tName"), {"7|Office", "12|Photoshop"});
    ListBox& list = *shown.list;
    QVERIFY(!(list.model()->flags(list.model()->index(0, 0)) & Qt::ItemIsDragEnabled));
    // The handler gets a list row and returns that row's drag text, or nullopt to refuse the drag.
    list.setDragRowHandler([&list](int row) -> std::optional<QString> {
        if (row == 0)
            return std::nullopt;
        return list.cell(row, 0);
    });
    QVERIFY(list.model()->flags(list.model()->index(1, 0)) & Qt::ItemIsDragEnabled);
    // Two cells of the same row give one payload holding only the row's key as plain text.
    std::unique_ptr<QMimeData> payload(list.model()->mimeData({list.model()->index(1, 0), list.model()->index(1, 1)}));
    QVERIFY(payload);
    QCOMPARE(payload->formats(), QStringList{"text/plain"});
    QCOMPARE(payload->text(), QStringLiteral("12"));
    // Row 0 is refused, so no payload is made at all.
    std::unique_ptr<QMimeData> refused(list.model()->mimeData({list.model()->index(0, 0)}));
    QVERIFY(!refused);
}

void TestToolkit::dropDeliversText_data()
{
    // accepts and enabled set up the list, format is the dropped data's MIME type, and delivered
    // is whether dropObject fires.
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("text on a list that accepts it") << true << true << "text/plain" << true;
    // A disabled list that accepts text still takes a text drop.
    QTest::newRow("text on a disabled list that accepts it") << true << false << "text/plain" << true;
    QTest::newRow("text on a list that does not") << false << true << "text/plain" << false;
    // Data in any format other than text/plain is not delivered, whatever the list's settings.
    QTest::newRow("no text") << true << true << "application/x-other" << false;
    QTest::newRow("no text on a disabled list") << true << false << "application/x-other" << false;
}

void TestToolkit::dropDeliversText()
{
    QFETCH(bool, accepts);
    QFETCH(bool, enabled);
    QFETCH(QString, format);
    QFETCH(bool, delivered);
    ShownList shown(QStringLiteral("ID\tName"));
    shown.list->setAcceptsDroppedText(accepts);
    shown.list->setEnabled(enabled);
    QSignalSpy drops(shown.list, &ListBox::dropObject);
    QMimeData data;
    // For text/plain, setData stores the same bytes setText would.
    data.setData(format, "42");
    // dropData reports whether the drop was taken. The spy then shows whether exactly one
    // dropObject was emitted.
    QCOMPARE(dropData(*shown.list, data), delivered);
    QCOMPARE(drops.count(), delivered ? 1 : 0);
    if (delivered)
        QCOMPARE(drops.constFirst().constFirst().toString(), QStringLiteral("42"));
}

void TestToolkit::dropsBesideADisabledListAreNotItsDrops()
{
    QWidget window;
    // The list fills the left half and a plain widget fills the right. The drag events below all
    // land at (300, 100), inside the plain widget.
    auto* list = new ListBox(&window);
    auto* beside = new QWidget(&window);
    list->setGeometry(0, 0, 200, 200);
    beside->setGeometry(200, 0, 200, 200);
    window.resize(400, 200);
    window.show();
    list->setAcceptsDroppedText(true);
    list->setEnabled(false);
    QSignalSpy drops(list, &ListBox::dropObject);
    QMimeData data;
    data.setText(QStringLiteral("42"));
    // The parent takes the drag's entry wherever it starts, since the pointer may still reach the
    // list; beside the list every move and the drop are refused.
    QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDragMoveEvent move(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    // A move over the plain widget must be refused, even though the list is disabled and accepts
    // text.
    QVERIFY(!move.isAccepted());
    QDropEvent drop(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // The drop beside the list must not reach the list's dropObject.
    QCOMPARE(drops.count(), 0);
}

void TestToolkit::sortingByAHeadingKeepsTheSelectedRow()
{
    ShownList shown(QStringLiteral("ID\tName"), {"10|beta", "9|Alpha", "100|gamma", "x|delta"});
    ListBox& list = *shown.list;
    // Selects "9|Alpha" before sorting, so the test can follow it.
    clickRow(list, 1);
    QCOMPARE(list.selectedRow(), 1);
    QHeaderView* header = list.horizontalHeader();
    // 5 pixels into the ID heading, halfway down the header.
    const QPoint idHeading(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, idHeading);
    // Numbers sort by value, and text that is no number sorts after them: 9, 10, 100, then x.
    QCOMPARE(firstCells(list), (QStringList{"9", "10", "100", "x"}));
    QCOMPARE(list.cell(list.selectedRow(), 1), QStringLiteral("Alpha"));
    // A second click on the same heading reverses the order: x first, then 100, 10, 9.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, idHeading);
    QCOMPARE(list.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(firstCells(list), (QStringList{"x", "100", "10", "9"}));
    // The selection follows its row through each sort, so it still shows "Alpha".
    QCOMPARE(list.cell(list.selectedRow(), 1), QStringLiteral("Alpha"));

    list.setSortColumn(1);
    // Names sort as Alpha, beta, delta, gamma, giving keys 9, 10, x, 100.
    QCOMPARE(firstCells(list), (QStringList{"9", "10", "x", "100"})); // text ignores case
}

void TestToolkit::numbersSortByValueBeforeText_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("ascending");
    // Negative remaining seats among the others, keys past nine, and text that is no whole number.
    QTest::newRow("remaining") << QStringList{"3", "-1", "10", "0", "-12", "n/a"}
                               << QStringList{"-12", "-1", "0", "3", "10", "n/a"};
    // Numbers by value: 2 < 9 < 10 < 100 < 1000. By text, "10" would come before "9".
    QTest::newRow("keys") << QStringList{"100", "9", "1000", "10", "2"} << QStringList{"2", "9", "10", "100", "1000"};
    // "-3" and "7" are whole numbers. The rest sort as text, without regard to case: "" < "12
    // seats" < "2.5" < "abc" < "Zed".
    QTest::newRow("mixed text") << QStringList{"abc", "2.5", "", "7", "Zed", "-3", "12 seats"}
                                << QStringList{"-3", "7", "", "12 seats", "2.5", "abc", "Zed"};
    // Signs are allowed. "-0" is zero, so it falls between -5 and 4.
    QTest::newRow("signs") << QStringList{"+5", "-0", "4", "-5"} << QStringList{"-5", "-0", "4", "+5"};
}

void TestToolkit::numbersSortByValueBeforeText()
{
    QFETCH(QStringList, cells);
    QFETCH(QStringList, ascending);
    ShownList shown(QStringLiteral("Remaining"));
    ListBox& list = *shown.list;
    for (const QString& text : cells)
        list.addRow({text});
    list.setSortColumn(0);
    QCOMPARE(firstCells(list), ascending);
    list.setSortColumn(0, Qt::DescendingOrder);
    // No two cells in these rows compare equal, so the descending order is exactly the ascending
    // one reversed.
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(firstCells(list), descending);
}

void TestToolkit::decoratorAddsIconsAndToolTipsBesideTheText()
{
    ShownList shown(QStringLiteral("ID\tRemaining"), {"1|4", "2|-1"});
    ListBox& list = *shown.list;
    QAbstractItemModel& model = *list.model();
    // With no decorator, a cell's tool tip is its own text and it has no icon.
    QCOMPARE(model.index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("-1"));
    QVERIFY(!model.index(1, 1).data(Qt::DecorationRole).isValid());

    QIcon icon = list.style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // The decorator gets list row, column and role, and may return an empty QVariant to leave the
    // cell alone. Here it acts only on column 1 of the row whose key is "2".
    list.setCellDecorator([&list, icon](int row, int column, int role) -> QVariant {
        if (column != 1 || list.cell(row, 0) != QLatin1String("2"))
            return {};
        // Returns the icon for the decoration role and "over" for every other role.
        return role == Qt::DecorationRole ? QVariant(icon) : QVariant(QStringLiteral("over"));
    });
    QCOMPARE(model.index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("over"));
    // The display text is not taken from the decorator, even though it returns "over" for that
    // role.
    QCOMPARE(model.index(1, 1).data(Qt::DisplayRole).toString(), QStringLiteral("-1"));
    QVERIFY(model.index(1, 1).data(Qt::DecorationRole).canConvert<QIcon>());
    // Cells the decorator leaves alone keep their text as tool tip and no icon.
    QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("4"));
    QVERIFY(!model.index(0, 1).data(Qt::DecorationRole).isValid());
    QVERIFY(!model.index(1, 0).data(Qt::DecorationRole).isValid());
    // The decoration follows its row through a sort.
    list.setSortColumn(1);
    QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("over"));
}

void TestToolkit::refillingIsSilentButSelectingIsNot()
{
    ShownList shown(QStringLiteral("ID"), {"1", "2", "3"});
    ListBox& list = *shown.list;
    QSignalSpy changes(&list, &ListBox::change);
    // A user's click is a change.
    clickRow(list, 2);
    QCOMPARE(changes.count(), 1);
    // Emptying and refilling the list emits nothing and leaves nothing selected.
    list.deleteAllRows();
    // Two rows of one cell each, so the last added row is row 1.
    list.setRows({QStringLiteral("4"), QStringLiteral("5")}, 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(list.lastAddedRow(), 1);
    // A selection made by code does emit change, unlike a refill.
    list.setSelectedRow(0);
    QCOMPARE(changes.count(), 2);
    list.removeRow(0);
    QCOMPARE(firstCells(list), QStringList{"5"});
}

void TestToolkit::columnWidthsAreShares()
{
    ShownList shown(QStringLiteral("ID\tSoftware Name"));
    // Widths are given as shares of the viewport width, separated by commas.
    shown.list->setColumnWidths(QStringLiteral("20%,80%"));
    const int width = shown.list->viewport()->width();
    // For a viewport 398 pixels wide, column 0 gets 398 * 20 / 100 = 79 pixels.
    QCOMPARE(shown.list->columnWidth(0), width * 20 / 100);
    // The second share may differ by one pixel from the integer result, since the shares of a
    // width rarely divide evenly.
    QVERIFY(qAbs(shown.list->columnWidth(1) - width * 80 / 100) <= 1);
}

void TestToolkit::popupFillingSelectsNothingAndOnlyAPickIsAChange()
{
    QWidget window;
    auto* popup = new PopupMenu(&window);
    window.show();
    QSignalSpy changes(popup, &PopupMenu::change);
    QSignalSpy enters(popup, &PopupMenu::mouseEnter);
    // Filling the popup selects nothing: the index is -1 and the text is empty.
    popup->addRow(QStringLiteral("Lab"));
    popup->addRow(QStringLiteral("Office"));
    QCOMPARE(popup->selectedIndex(), -1);
    QCOMPARE(popup->selectedText(), QString());
    // Selecting by code, and emptying the popup, emit no change.
    popup->setSelectedIndex(1);
    QCOMPARE(popup->selectedText(), QStringLiteral("Office"));
    popup->deleteAllRows();
    QCOMPARE(changes.count(), 0);

    popup->addRow(QStringLiteral("Lab"));
    popup->addRow(QStringLiteral("Office"));
    popup->setFocus();
    // Only a pick made with the keyboard counts as a change.
    QTest::keyClick(popup, Qt::Key_Down); // the user picks with the keyboard
    QCOMPARE(changes.count(), 1);
    QVERIFY(popup->selectedIndex() >= 0);

    // An enter event at (5, 5) emits mouseEnter once.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(popup, &enter);
    QCOMPARE(enters.count(), 1);
}

QUORVANE_TEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
