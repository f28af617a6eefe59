// The Reports window through its controls: opened from the File menu and from the Machines list,
// previewed in Qt's print preview, printed and saved as PDF through the dialog seam.
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winReports/winReports.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTextDocument>

// Each test slot drives winReports through its named controls against the inventory init builds.
// It then checks the preview text, what the scripted dialogs recorded and any file written;
// cleanup closes the windows before releasing the dialog script and the database.
class TestReportsWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fileMenuOpensTheLicencesPreview();
    void pickingAPersonShowsTheirEquipment();
    void machinesListPrintsTheSelectedMachinesSheet();
    void saveAsPdfWritesThePagesWithProgress();
    void saveAsPdfCancelledWritesNothing();
    void previewShowsThePagesThePdfHas();
    void printPrintsTheReportWithProgress();
    void printCancelledOrStoppedLeavesNothing();
    void machineSheetPrintsFromTheMachinesList();
    void suggestedFileNamesNameNoFolderAndNoRefusedCharacter_data();
    void suggestedFileNamesNameNoFolderAndNoRefusedCharacter();
    void saveAsPdfStartsInTheFolderLastUsed();

private:
    // m_dialogs is a unique_ptr to a DialogScript whose own operator* yields the ScriptedDialogs
    // record, hence the double dereference; m_dialogs is only set between init and cleanup.
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    // The text of the pages the preview shows.
    QString preview()
    {
        const QTextDocument* document = winReports().previewDocument();
        // Gives a marker text instead of an empty string when the window has no document, so a
        // failed contains() check prints that there was no document rather than nothing.
        return document ? document->toPlainText() : QStringLiteral("(no document)");
    }
    QPrintPreviewWidget& previewWidget() { return control<QPrintPreviewWidget>(winReports(), "prvPreview"); }
    // Adds count products named Bulk 0 to Bulk count-1 inside one transaction.
    void addBulkProducts(int count);
    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
    // Keys returned by the fixture helpers for the Office product and machine WS-1; tests match
    // ListBox cells and the subject combo's item data against them.
    QString m_office, m_ws1;
};

// Builds the inventory every test starts from, then hands it to the application and creates the
// dialog script that records and answers every dialog.
void TestReportsWindow::init()
{
    m_file = std::make_unique<TempDatabase>();
    // One seat with SeatsAvailable -1 plus the two installations below make Office the one
    // over-installed product, which the Licences summary reports as "1 product, 1 over-installed".
    m_office = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "1"}, {"SeatsAvailable", "-1"}});
    // The admin password is stored so the machine-sheet tests can check that no part of it reaches
    // the preview or the printed page.
    m_ws1 = addMachine(*m_file, {{"MachineName", "WS-1"}, {"AdminPassword", "s3cret-admin"}});
    const QString ws2 = addMachine(*m_file, {{"MachineName", "WS-2"}});
    for (const QString& machine : {m_ws1, ws2})
        m_file->addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", m_office}});
    const QString ann = addPerson(*m_file, {{"FirstName", "Ann"}, {"LastName", "Lee"}});
    // Only WS-2 is linked to Ann Lee, so her equipment report lists WS-2's software.
    m_file->addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", ws2}, {"ID_People", ann}});
    // Done before any test opens a window.
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

// Windows are closed first, while the scripted dialogs and the database still exist; the dialog
// script and the database are then released in the reverse order init made them.
void TestReportsWindow::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

void TestReportsWindow::fileMenuOpensTheLicencesPreview()
{
    auto& bar = control<QMenuBar>(winControlPanel(), "MenuBar1");
    auto* file = bar.findChild<QMenu*>(QStringLiteral("FileMenu"));
    QVERIFY(file);
    QAction* reports = nullptr;
    // Keeps the last action named FileReports; reports stays null if there is none, which the
    // QVERIFY below catches.
    for (QAction* action : file->actions())
        reports = action->objectName() == QLatin1String("FileReports") ? action : reports;
    QVERIFY(reports);
    QCOMPARE(reports->text(), QStringLiteral("Reports..."));
    reports->trigger();
    ui::winReports& win = winReports();
    QVERIFY(win.isVisible());
    // Opened from the menu, the window starts on Licences, a report without a subject, so the
    // subject combo is disabled.
    QCOMPARE(control<QComboBox>(win, "cboReport").currentText(), QStringLiteral("Licences"));
    QVERIFY(!control<QComboBox>(win, "cboSubject").isEnabled());
    const QString text = preview();
    QVERIFY2(text.contains(QLatin1String("1 product, 1 over-installed")), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("Over-installed")));
    QVERIFY(text.contains(QLatin1String("WS-2")));
    // The report carries today's date in ISO yyyy-MM-dd form.
    QVERIFY(text.contains(QDate::currentDate().toString(Qt::ISODate)));
    // Opening and previewing showed no message box.
    QVERIFY(dialogs().shown().isEmpty());
}

void TestReportsWindow::pickingAPersonShowsTheirEquipment()
{
    ui::winReports& win = winReports();
    win.showInFront();
    auto& kind = control<QComboBox>(win, "cboReport");
    // The enum value doubles as the combo index, so choosing the report through the combo
    // exercises the window's reaction to an index change.
    kind.setCurrentIndex(ui::winReports::PersonEquipment);
    auto& subject = control<QComboBox>(win, "cboSubject");
    QVERIFY(subject.isEnabled());
    // The fixture has one person, so exactly one subject is offered, labelled with the name
    // followed by the ID.
    QCOMPARE(subject.count(), 1);
    QVERIFY(subject.currentText().startsWith(QLatin1String("Ann Lee (ID ")));
    QVERIFY(preview().contains(QLatin1String("Equipment of Ann Lee")));
    QVERIFY(preview().contains(QLatin1String("Software on WS-2")));
}

void TestReportsWindow::machinesListPrintsTheSelectedMachinesSheet()
{
    ui::winMachines& machines = winMachines();
    ListBox& list = control<ListBox>(machines, "lbMachineList");
    // Finds the row whose first cell is WS-1's key instead of relying on the list's order; row
    // stays -1 if none matches.
    int row = -1;
    for (int i = 0; i < list.rowCount(); ++i)
        row = list.cell(i, 0) == m_ws1 ? i : row;
    QVERIFY(row >= 0);
    clickRow(list, row);
    // The print action is one of the list's own actions, and this policy shows those actions as
    // its right-click menu.
    QCOMPARE(list.contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* print = list.findChild<QAction*>(QStringLiteral("PrintMachineSheet"));
    QVERIFY(print && list.actions().contains(print));
    QCOMPARE(print->text(), QStringLiteral("Print Machine Sheet..."));
    print->trigger();
    ui::winReports& win = winReports();
    QVERIFY(win.isVisible());
    QCOMPARE(control<QComboBox>(win, "cboReport").currentIndex(), int(ui::winReports::MachineSheet));
    // The subject combo holds the machine key as item data, so the selected row's key reaches the
    // report.
    QCOMPARE(control<QComboBox>(win, "cboSubject").currentData().toString(), m_ws1);
    QVERIFY(preview().contains(QLatin1String("Machine Sheet: WS-1")));
    // The stored admin password must not appear on the sheet; s3cret is the part checked for.
    QVERIFY(!preview().contains(QLatin1String("s3cret")));
}

void TestReportsWindow::saveAsPdfWritesThePagesWithProgress()
{
    ui::winReports& win = winReports();
    win.showInFront();
    const QString pdf = m_file->folder() + QStringLiteral("/licences.pdf");
    // The next save dialog returns this path as if the user had chosen it.
    dialogs().chooseNextSaveFile(pdf);
    click(win, "pshSavePdf");
    QCOMPARE(dialogs().fileDialogs().size(), 1);
    // The suggestion is the report's name plus .pdf, with no folder.
    QCOMPARE(dialogs().fileDialogs().constFirst().suggestedName, QStringLiteral("Licences.pdf"));
    // Exactly one progress dialog, with this label, was shown while writing.
    QCOMPARE(dialogs().progressShown(), QStringList{"Writing the PDF..."});
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PDF file begins with the %PDF- signature, so the first five bytes show a PDF was written.
    QVERIFY(file.read(5) == "%PDF-");
    QVERIFY(dialogs().shown().isEmpty());
}

void TestReportsWindow::saveAsPdfCancelledWritesNothing()
{
    ui::winReports& win = winReports();
    win.showInFront();
    click(win, "pshSavePdf"); // no path scripted: the user cancels the file dialog
    QCOMPARE(dialogs().fileDialogs().size(), 1);
    // Cancelling the file dialog ends the action before any progress is shown.
    QVERIFY(dialogs().progressShown().isEmpty());
    const QString pdf = m_file->folder() + QStringLiteral("/stopped.pdf");
    dialogs().chooseNextSaveFile(pdf);
    // Stops the progress dialog after zero steps; the chosen file must then not exist at all.
    dialogs().stopProgressAfter(0);
    click(win, "pshSavePdf");
    QVERIFY(!QFile::exists(pdf));
    // Neither the cancel nor the stop raises a message box.
    QVERIFY(dialogs().shown().isEmpty());
}

void TestReportsWindow::addBulkProducts(int count)
{
    // One transaction, so the rows are committed together; each bulk product has 2 seats and 2
    // available, so none of them is over-installed.
    m_file->exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < count; ++i)
        addSoftware(*m_file, {{"Product", QStringLiteral("Bulk %1").arg(i)}, {"Seats", "2"}, {"SeatsAvailable", "2"}});
    m_file->exec(QStringLiteral("COMMIT"));
}

void TestReportsWindow::previewShowsThePagesThePdfHas()
{
    // The PDF's pages are counted in pdftotext's output, so without that tool the test is skipped.
    if (!havePdfText())
        QSKIP("pdftotext is not installed (scripts/deps.sh --tests installs it)");
    // 150 more products make the Licences report run to at least three pages, as asserted below.
    addBulkProducts(150);
    ui::winReports& win = winReports();
    win.showInFront();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    const int previewPages = previewWidget().pageCount();
    QVERIFY2(previewPages >= 3, qPrintable(QString::number(previewPages)));
    QVERIFY(previewWidget().isVisible());
    const QString pdf = m_file->folder() + QStringLiteral("/licences.pdf");
    dialogs().chooseNextSaveFile(pdf);
    click(win, "pshSavePdf");
    const QString text = pdfText(pdf);
    // pdftotext ends each page with a form feed, so the count of \f is the PDF's page count and
    // must equal the preview's.
    QCOMPARE(text.count(QLatin1Char('\f')), previewPages);
    // The last page's footer reads "Page N of N", e.g. "Page 3 of 3" when the preview shows three
    // pages.
    QVERIFY2(text.contains(QStringLiteral("Page %1 of %1").arg(previewPages)), qPrintable(text));

    // A report of one page previews as one page.
    control<QComboBox>(win, "cboReport").setCurrentIndex(ui::winReports::MachineSheet);
    QCOMPARE(previewWidget().pageCount(), 1);
}

void TestReportsWindow::printPrintsTheReportWithProgress()
{
    if (!havePdfText())
        QSKIP("pdftotext is not installed (scripts/deps.sh --tests installs it)");
    addBulkProducts(150);
    ui::winReports& win = winReports();
    win.showInFront();
    QCOMPARE(readCaption(control<QPushButton>(win, "pshPrint").text()), QStringLiteral("Print..."));
    const int pages = previewWidget().pageCount();
    const QString printed = m_file->folder() + QStringLiteral("/printed.pdf");
    // The next print dialog prints to this PDF file.
    dialogs().printNextTo(printed);
    click(win, "pshPrint");
    // The print dialog was offered the report's name as the document name.
    QCOMPARE(dialogs().printDialogs(), QStringList{"Licences"});
    QCOMPARE(dialogs().progressShown(), QStringList{"Printing..."});
    QVERIFY(dialogs().shown().isEmpty());
    const QString text = pdfText(printed);
    QCOMPARE(text.count(QLatin1Char('\f')), pages);
    // Every page carries its own number: with 3 pages the text must hold Page 1 of 3, Page 2 of 3
    // and Page 3 of 3.
    for (int page = 1; page <= pages; ++page)
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), qPrintable(text));
    // The footer joins the report name, the database's file name and today's ISO date with middle
    // dots, and appears once on each page.
    const QString footer = QStringLiteral("Licences \u00b7 %1 \u00b7 %2")
                               .arg(QFileInfo(m_file->path()).fileName(), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(text.count(footer), pages);
    // rowPattern builds what Office's row looks like in the extracted text, ending in
    // Over-installed.
    QVERIFY(text.contains(rowPattern({m_office, "Office", "1", "2", "-1", "-1", "Over-installed"})));
    QVERIFY(text.contains(rowPattern({"WS-1"})));
    // The last of the 150 bulk products, numbered 0 to 149, was printed, so no rows were lost at
    // the end.
    QVERIFY(text.contains(QLatin1String("Bulk 149")));
}

void TestReportsWindow::printCancelledOrStoppedLeavesNothing()
{
    // The bulk products give the report pages after the first, so stopping after page 1 interrupts
    // a print that still has pages to go.
    addBulkProducts(150);
    ui::winReports& win = winReports();
    win.showInFront();
    click(win, "pshPrint"); // nothing scripted: the user cancels the print dialog
    QCOMPARE(dialogs().printDialogs().size(), 1);
    QVERIFY(dialogs().progressShown().isEmpty());
    const QString pdf = m_file->folder() + QStringLiteral("/stopped.pdf");
    dialogs().printNextTo(pdf);
    dialogs().stopProgressAfter(1); // Cancel in the progress dialog after the first page
    click(win, "pshPrint");
    // The progress dialog was shown, yet no file exists: a stopped print leaves no output.
    QCOMPARE(dialogs().progressShown(), QStringList{"Printing..."});
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(dialogs().shown().isEmpty());
}

void TestReportsWindow::machineSheetPrintsFromTheMachinesList()
{
    if (!havePdfText())
        QSKIP("pdftotext is not installed (scripts/deps.sh --tests installs it)");
    ui::winMachines& machines = winMachines();
    ListBox& list = control<ListBox>(machines, "lbMachineList");
    // Clicks the row holding WS-1's key.
    for (int i = 0; i < list.rowCount(); ++i) {
        if (list.cell(i, 0) == m_ws1)
            clickRow(list, i);
    }
    list.findChild<QAction*>(QStringLiteral("PrintMachineSheet"))->trigger();
    ui::winReports& win = winReports();
    QVERIFY(win.isVisible());
    // A machine sheet fits on one page.
    QCOMPARE(previewWidget().pageCount(), 1);
    const QString printed = m_file->folder() + QStringLiteral("/sheet.pdf");
    dialogs().printNextTo(printed);
    click(win, "pshPrint");
    // The print dialog is offered "Machine Sheet - WS-1", the same base name the PDF dialog
    // suggests.
    QCOMPARE(dialogs().printDialogs(), QStringList{"Machine Sheet - WS-1"});
    const QString text = pdfText(printed);
    QVERIFY2(text.contains(QLatin1String("Machine Sheet: WS-1")), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("Page 1 of 1")));
    QVERIFY(!text.contains(QLatin1String("s3cret")));
}

// Each row pairs a machine name with the base name both dialogs must suggest; characters refused
// in file names become hyphens.
void TestReportsWindow::suggestedFileNamesNameNoFolderAndNoRefusedCharacter_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("plain") << "LT-001"
                           << "Machine Sheet - LT-001";
    QTest::newRow("slash") << "a/b"
                           << "Machine Sheet - a-b";
    QTest::newRow("backslash and colon") << "c:\\temp\\x"
                                         << "Machine Sheet - c--temp-x";
    // The six characters ? * < > | and " each become one hyphen, giving w------z.
    QTest::newRow("what Windows refuses") << "w?*<>|\"z"
                                          << "Machine Sheet - w------z";
    // The tab becomes a blank and the \x01 control character a hyphen.
    QTest::newRow("control characters") << "tab\there\x01"
                                        << "Machine Sheet - tab here-";
    // Trailing dots and blanks are dropped: "up.. " leaves up.
    QTest::newRow("trailing dots and blanks") << "up.. "
                                              << "Machine Sheet - up";
}

void TestReportsWindow::suggestedFileNamesNameNoFolderAndNoRefusedCharacter()
{
    QFETCH(QString, machine);
    QFETCH(QString, suggested);
    const QString key = addMachine(*m_file, {{"MachineName", machine}});
    ui::winReports& win = winReports();
    win.showInFront();
    // ShowReport picks the report and the subject by key without going through the combos.
    win.ShowReport(ui::winReports::MachineSheet, key);
    QCOMPARE(control<QComboBox>(win, "cboSubject").currentData().toString(), key);
    // Both the PDF and the print dialog (which offers the document's name for printing to a file).
    click(win, "pshSavePdf");
    click(win, "pshPrint");
    // Only the Save PDF click opened a file dialog; the print dialog is recorded separately.
    QCOMPARE(dialogs().fileDialogs().size(), 1);
    QCOMPARE(dialogs().fileDialogs().constFirst().suggestedName, suggested + QStringLiteral(".pdf"));
    QCOMPARE(dialogs().printDialogs(), QStringList{suggested});
}

void TestReportsWindow::saveAsPdfStartsInTheFolderLastUsed()
{
    QFile::remove(app().settingsFile()); // a first run: no folder remembered yet
    ui::winReports& win = winReports();
    win.showInFront();
    dialogs().chooseNextSaveFile(m_file->folder() + QStringLiteral("/licences.pdf"));
    click(win, "pshSavePdf");
    // With no settings file, the first save dialog opens in the application's data files folder.
    QCOMPARE(dialogs().fileDialogs().constLast().folder, app().dataFilesFolder());
    // The first save wrote the file, so its folder can be remembered.
    QVERIFY(QFile::exists(m_file->folder() + QStringLiteral("/licences.pdf")));
    click(win, "pshSavePdf");
    // The second dialog opens where the first PDF was saved.
    QCOMPARE(dialogs().fileDialogs().constLast().folder, m_file->folder());
}

QUORVANE_TEST_MAIN(TestReportsWindow)
#include "tst_reportswindow.moc"
