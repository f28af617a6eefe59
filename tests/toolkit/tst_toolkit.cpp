#include "../support/Gui.h"
#include "../support/TestMain.h"

#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"

#include <QHeaderView>
#include <QIcon>
#include <QMimeData>
#include <QStyle>

// The list box and popup menu the windows are built from.
class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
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
};

namespace {

struct ShownList
{
    QWidget window;
    ListBox* list = new ListBox(&window);
    explicit ShownList(const QString& headings, const QStringList& rows = {})
    {
        list->setHeadings(headings);
        for (const QString& row : rows)
            list->addRow(row.split(QLatin1Char('|')));
        window.resize(400, 300);
        list->resize(400, 300);
        window.show();
    }
};

} // namespace

void TestToolkit::dragCarriesOnlyTheRowText()
{
    ShownList shown(QStringLiteral("ID\tName"), {"7|Office", "12|Photoshop"});
    ListBox& list = *shown.list;
    QVERIFY(!(list.model()->flags(list.model()->index(0, 0)) & Qt::ItemIsDragEnabled));
    list.setDragRowHandler([&list](int row) -> std::optional<QString> {
        if (row == 0)
            return std::nullopt;
        return list.cell(row, 0);
    });
    QVERIFY(list.model()->flags(list.model()->index(1, 0)) & Qt::ItemIsDragEnabled);
    std::unique_ptr<QMimeData> payload(list.model()->mimeData({list.model()->index(1, 0), list.model()->index(1, 1)}));
    QVERIFY(payload);
    QCOMPARE(payload->formats(), QStringList{"text/plain"});
    QCOMPARE(payload->text(), QStringLiteral("12"));
    std::unique_ptr<QMimeData> refused(list.model()->mimeData({list.model()->index(0, 0)}));
    QVERIFY(!refused);
}

void TestToolkit::dropDeliversText_data()
{
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("text on a list that accepts it") << true << true << "text/plain" << true;
    QTest::newRow("text on a disabled list that accepts it") << true << false << "text/plain" << true;
    QTest::newRow("text on a list that does not") << false << true << "text/plain" << false;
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
    data.setData(format, "42");
    QCOMPARE(dropData(*shown.list, data), delivered);
    QCOMPARE(drops.count(), delivered ? 1 : 0);
    if (delivered)
        QCOMPARE(drops.constFirst().constFirst().toString(), QStringLiteral("42"));
}

void TestToolkit::dropsBesideADisabledListAreNotItsDrops()
{
    QWidget window;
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
    QVERIFY(!move.isAccepted());
    QDropEvent drop(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QCOMPARE(drops.count(), 0);
}

void TestToolkit::sortingByAHeadingKeepsTheSelectedRow()
{
    ShownList shown(QStringLiteral("ID\tName"), {"10|beta", "9|Alpha", "100|gamma", "x|delta"});
    ListBox& list = *shown.list;
    clickRow(list, 1);
    QCOMPARE(list.selectedRow(), 1);
    QHeaderView* header = list.horizontalHeader();
    const QPoint idHeading(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, idHeading);
    QCOMPARE(firstCells(list), (QStringList{"9", "10", "100", "x"}));
    QCOMPARE(list.cell(list.selectedRow(), 1), QStringLiteral("Alpha"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, idHeading);
    QCOMPARE(list.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(firstCells(list), (QStringList{"x", "100", "10", "9"}));
    QCOMPARE(list.cell(list.selectedRow(), 1), QStringLiteral("Alpha"));

    list.setSortColumn(1);
    QCOMPARE(firstCells(list), (QStringList{"9", "10", "x", "100"})); // text ignores case
}

void TestToolkit::numbersSortByValueBeforeText_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("ascending");
    // Negative remaining seats among the others, keys past nine, and text that is no whole number.
    QTest::newRow("remaining") << QStringList{"3", "-1", "10", "0", "-12", "n/a"}
                               << QStringList{"-12", "-1", "0", "3", "10", "n/a"};
    QTest::newRow("keys") << QStringList{"100", "9", "1000", "10", "2"} << QStringList{"2", "9", "10", "100", "1000"};
    QTest::newRow("mixed text") << QStringList{"abc", "2.5", "", "7", "Zed", "-3", "12 seats"}
                                << QStringList{"-3", "7", "", "12 seats", "2.5", "abc", "Zed"};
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
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(firstCells(list), descending);
}

void TestToolkit::decoratorAddsIconsAndToolTipsBesideTheText()
{
    ShownList shown(QStringLiteral("ID\tRemaining"), {"1|4", "2|-1"});
    ListBox& list = *shown.list;
    QAbstractItemModel& model = *list.model();
    QCOMPARE(model.index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("-1"));
    QVERIFY(!model.index(1, 1).data(Qt::DecorationRole).isValid());

    QIcon icon = list.style()->standardIcon(QStyle::SP_MessageBoxWarning);
    list.setCellDecorator([&list, icon](int row, int column, int role) -> QVariant {
        if (column != 1 || list.cell(row, 0) != QLatin1String("2"))
            return {};
        return role == Qt::DecorationRole ? QVariant(icon) : QVariant(QStringLiteral("over"));
    });
    QCOMPARE(model.index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("over"));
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
    clickRow(list, 2);
    QCOMPARE(changes.count(), 1);
    list.deleteAllRows();
    list.setRows({QStringLiteral("4"), QStringLiteral("5")}, 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(list.selectedRow(), -1);
    QCOMPARE(list.lastAddedRow(), 1);
    list.setSelectedRow(0);
    QCOMPARE(changes.count(), 2);
    list.removeRow(0);
    QCOMPARE(firstCells(list), QStringList{"5"});
}

void TestToolkit::columnWidthsAreShares()
{
    ShownList shown(QStringLiteral("ID\tSoftware Name"));
    shown.list->setColumnWidths(QStringLiteral("20%,80%"));
    const int width = shown.list->viewport()->width();
    QCOMPARE(shown.list->columnWidth(0), width * 20 / 100);
    QVERIFY(qAbs(shown.list->columnWidth(1) - width * 80 / 100) <= 1);
}

void TestToolkit::popupFillingSelectsNothingAndOnlyAPickIsAChange()
{
    QWidget window;
    auto* popup = new PopupMenu(&window);
    window.show();
    QSignalSpy changes(popup, &PopupMenu::change);
    QSignalSpy enters(popup, &PopupMenu::mouseEnter);
    popup->addRow(QStringLiteral("Lab"));
    popup->addRow(QStringLiteral("Office"));
    QCOMPARE(popup->selectedIndex(), -1);
    QCOMPARE(popup->selectedText(), QString());
    popup->setSelectedIndex(1);
    QCOMPARE(popup->selectedText(), QStringLiteral("Office"));
    popup->deleteAllRows();
    QCOMPARE(changes.count(), 0);

    popup->addRow(QStringLiteral("Lab"));
    popup->addRow(QStringLiteral("Office"));
    popup->setFocus();
    QTest::keyClick(popup, Qt::Key_Down); // the user picks with the keyboard
    QCOMPARE(changes.count(), 1);
    QVERIFY(popup->selectedIndex() >= 0);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(popup, &enter);
    QCOMPARE(enters.count(), 1);
}

QUORVANE_TEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
