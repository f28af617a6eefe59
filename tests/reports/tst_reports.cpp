// The reports: what each holds on a small inventory, and the same read back from its PDF.
#include "../support/CoreTestMain.h"
#include "../support/Fixtures.h"

#include <QGuiApplication>

#include "reports/ReportLayout.h"
#include "reports/Reports.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>

// Each test gets a fresh inventory from init: three products, four machines, one person and their
// links. The IDs are kept in members because the expected rows and headings quote them.
class TestReports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void licencesCountEverySeatAndNameTheMachinesOfOverInstalledProducts();
    void locationsGroupAndCountMachines();
    void personListsMachinesWithTheirSoftware();
    void machineSheetHoldsEveryFieldButThePasswords();
    void missingPersonOrMachineIsAnError();
    void csvQuotesWhatNeedsIt();
    void pdfCarriesTitleInventoryDateAndPageNumbers();
    void pagesThatContinueAProductNameIt();
    void writingStopsWhenProgressSaysSo();
    void aFullDiskLeavesTheOldPdf();

private:
    std::unique_ptr<TempDatabase> m_file;
    QString m_office, m_viewer, m_site, m_ws1, m_ws2, m_ws3, m_ann;
};

void TestReports::init()
{
    m_file = std::make_unique<TempDatabase>();
    TempDatabase& f = *m_file;
    // Office has 1 seat and is linked to WS-1 and WS-2, so the counted remainder is 1 - 2 = -1,
    // which matches the stored -1. That makes it over-installed but not drifted.
    m_office = addSoftware(f, {{"Product", "Office"}, {"Version", "2021"}, {"Seats", "1"}, {"SeatsAvailable", "-1"}});
    // Viewer has 5 seats and is installed only on WS-1, since the link to machine 999 does not
    // count. The counted remainder is 4, while 3 is stored, so the report shows Drifted.
    m_viewer = addSoftware(f, {{"Product", "Viewer"}, {"Seats", "5"}, {"SeatsAvailable", "3"}});
    // A name with a comma and quotes tests CSV quoting, and Seats that is no number gives the
    // status 'unknown'.
    m_site = addSoftware(f, {{"Product", "Site, \"All\""}, {"Seats", "site"}, {"SeatsAvailable", ""}});
    // Every password field begins with s3cret, so each report can be searched for that one prefix.
    m_ws1 = addMachine(f, {{"MachineName", "WS-1"},
                           {"Model", "T14"},
                           {"OSVersion", "Debian 12"},
                           {"IPAddress", "10.0.0.1"},
                           {"Location", "Lab"},
                           {"AdminPassword", "s3cret-admin"},
                           {"BUAdminPassword", "s3cret-backup"},
                           {"OtherAdminPassword", "s3cret-other"},
                           {"AdminShortName", "root"},
                           {"MACAddress", "aa:bb"}});
    m_ws2 = addMachine(f, {{"MachineName", "WS-2"}, {"Model", "X1"}, {"Location", "Lab"}});
    m_ws3 = addMachine(f, {{"MachineName", "Front"}, {"Location", "Office"}});
    // Spare has no location, so it forms the '(no location)' group.
    addMachine(f, {{"MachineName", "Spare"}});
    // The person's password also begins with s3cret, for the person report's check.
    m_ann = addPerson(f, {{"FirstName", "Ann"}, {"LastName", "Lee"}, {"Password", "s3cret-person"}});
    // Ann uses WS-1 and Front, which gives the person report its two machines.
    f.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", m_ws1}, {"ID_People", m_ann}});
    f.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", m_ws3}, {"ID_People", m_ann}});
    // These two links make Office the one over-installed product.
    for (const QString& machine : {m_ws1, m_ws2})
        f.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", m_office}});
    f.addRow(QStringLiteral("MachineSoftware"),
             {{"ID_Machine", m_ws1}, {"ID_Software", m_viewer}, {"SoftwareProduct", "Viewer"}});
    // A product deleted since: the link row still names it.
    f.addRow(QStringLiteral("MachineSoftware"),
             {{"ID_Machine", m_ws3}, {"ID_Software", "77"}, {"SoftwareProduct", "Old Tool"}});
    // A link to a machine that is gone installs nothing.
    f.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", "999"}, {"ID_Software", m_viewer}});
}

void TestReports::cleanup()
{
    m_file.reset();
}

void TestReports::licencesCountEverySeatAndNameTheMachinesOfOverInstalledProducts()
{
    // The first table lists every product. The second lists the machines of each over-installed
    // product. report.tabular must hold the same rows as the first table.
    const Reports::Report report = Reports::licences(m_file->db());
    QVERIFY2(report.outcome.ok(), qPrintable(report.outcome.message));
    QCOMPARE(report.title, QStringLiteral("Licences"));
    QCOMPARE(report.tables.size(), 2);
    const Reports::Table& all = report.tables.at(0);
    // A product whose Seats is no number is counted with the over-installed ones: nothing shows it is covered.
    QCOMPARE(all.heading, QStringLiteral("3 products, 2 over-installed"));
    QCOMPARE(all.columns,
             (QStringList{"ID", "Product", "Seats", "Installed", "Stored Remaining", "Counted Remaining", "Status"}));
    QCOMPARE(all.rows, (QList<QStringList>{{m_office, "Office", "1", "2", "-1", "-1", "Over-installed"},
                                           {m_viewer, "Viewer", "5", "1", "3", "4", "Drifted"},
                                           {m_site, "Site, \"All\"", "site", "0", "", "", "unknown"}}));
    const Reports::Table& machines = report.tables.at(1);
    // Only Office gets a machine table, since Installed 2 over Seats 1 is 1 installation over.
    // Site is counted in the heading but gets no table, because there are only 2 tables.
    QCOMPARE(machines.heading, QStringLiteral("Office (ID %1): 1 installation over the 1 seat").arg(m_office));
    QCOMPARE(machines.rows, (QList<QStringList>{{m_ws1, "WS-1", "Lab"}, {m_ws2, "WS-2", "Lab"}}));
    QVERIFY(report.tabular);
    QCOMPARE(report.tabular->rows, all.rows);
}

void TestReports::locationsGroupAndCountMachines()
{
    const Reports::Report report = Reports::locations(m_file->db());
    QVERIFY2(report.outcome.ok(), qPrintable(report.outcome.message));
    QStringList headings;
    for (const Reports::Table& table : report.tables)
        headings.append(table.heading);
    // The no-location group comes first, then Lab and Office. Each heading counts its machines,
    // with singular or plural.
    QCOMPARE(headings, (QStringList{"(no location): 1 machine", "Lab: 2 machines", "Office: 1 machine"}));
    QCOMPARE(report.tables.at(1).columns, (QStringList{"Machine Name", "Model", "OS Version", "IP Address"}));
    QCOMPARE(report.tables.at(1).rows,
             (QList<QStringList>{{"WS-1", "T14", "Debian 12", "10.0.0.1"}, {"WS-2", "X1", "", ""}}));
    QVERIFY(report.tabular);
    // The tabular form has one row per machine (4), each led by its location. Row 1 is WS-1 under
    // Lab.
    QCOMPARE(report.tabular->rows.size(), 4);
    QCOMPARE(report.tabular->rows.at(1), (QStringList{"Lab", "WS-1", "T14", "Debian 12", "10.0.0.1"}));
}

void TestReports::personListsMachinesWithTheirSoftware()
{
    const Reports::Report report = Reports::person(m_file->db(), m_ann);
    QVERIFY2(report.outcome.ok(), qPrintable(report.outcome.message));
    QCOMPARE(report.title, QStringLiteral("Equipment of Ann Lee"));
    QCOMPARE(report.tables.size(), 3);
    QCOMPARE(report.tables.at(0).heading, QStringLiteral("2 machines"));
    QCOMPARE(report.tables.at(0).rows.size(), 2);
    // Only machines with software get a table, ordered by name, so Front comes before WS-1.
    // Front's deleted product is shown by the name stored in its link row, with an empty version.
    QCOMPARE(report.tables.at(1).heading, QStringLiteral("Software on Front (ID %1)").arg(m_ws3));
    QCOMPARE(report.tables.at(1).rows, (QList<QStringList>{{"Old Tool", ""}}));
    QCOMPARE(report.tables.at(2).heading, QStringLiteral("Software on WS-1 (ID %1)").arg(m_ws1));
    QCOMPARE(report.tables.at(2).rows, (QList<QStringList>{{"Office", "2021"}, {"Viewer", ""}}));
    // The person report has no tabular form. Neither the person's password nor any machine
    // password may reach its lines.
    QVERIFY(!report.tabular);
    QVERIFY(!report.lines().join(QLatin1Char('\n')).contains(QLatin1String("s3cret")));
}

void TestReports::machineSheetHoldsEveryFieldButThePasswords()
{
    const Reports::Report report = Reports::machine(m_file->db(), m_ws1);
    QVERIFY2(report.outcome.ok(), qPrintable(report.outcome.message));
    QCOMPARE(report.title, QStringLiteral("Machine Sheet: WS-1"));
    const QString text = report.lines().join(QLatin1Char('\n'));
    QVERIFY(!text.contains(QLatin1String("s3cret")));
    // Even the word Password must not appear, so no password field is listed, not even with an
    // empty value.
    QVERIFY(!text.contains(QLatin1String("Password")));
    for (const char* line : {"Machine Name\tWS-1", "MAC Address\taa:bb", "Admin Short Name\troot", "Location\tLab"})
        QVERIFY2(text.contains(QLatin1String(line)), line);
    // The 22 field rows are the sheet's first table. The users and software tables follow.
    QCOMPARE(report.tables.at(0).rows.size(), 22);
    QCOMPARE(report.tables.at(1).heading, QStringLiteral("Users: 1"));
    QCOMPARE(report.tables.at(1).rows, (QList<QStringList>{{m_ann, "Ann", "Lee", ""}}));
    QCOMPARE(report.tables.at(2).rows, (QList<QStringList>{{"Office", "2021"}, {"Viewer", ""}}));
}

void TestReports::missingPersonOrMachineIsAnError()
{
    // A missing ID is Gone with a message that names the ID. A dropped Software table instead
    // makes the licences report fail with a nonzero store code.
    const Outcome person = Reports::person(m_file->db(), QStringLiteral("42")).outcome;
    QCOMPARE(person.kind, Outcome::Kind::Gone);
    QCOMPARE(person.message, QStringLiteral("there is no person with ID 42"));
    const Outcome machine = Reports::machine(m_file->db(), QStringLiteral("42")).outcome;
    QCOMPARE(machine.kind, Outcome::Kind::Gone);
    QCOMPARE(machine.message, QStringLiteral("there is no machine with ID 42"));
    m_file->exec(QStringLiteral("DROP TABLE Software"));
    const Outcome licences = Reports::licences(m_file->db()).outcome;
    QCOMPARE(licences.kind, Outcome::Kind::Failed);
    QVERIFY(licences.code != 0);
}

void TestReports::csvQuotesWhatNeedsIt()
{
    const Reports::Report report = Reports::licences(m_file->db());
    // Lines end in CRLF.
    const QStringList lines = Reports::csv(*report.tabular).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.at(0), QStringLiteral("ID,Product,Seats,Installed,Stored Remaining,Counted Remaining,Status"));
    QCOMPARE(lines.at(3), QStringLiteral("%1,\"Site, \"\"All\"\"\",site,0,,,unknown").arg(m_site));
    QCOMPARE(lines.size(), 5); // three rows and the empty text after the last line break
}

void TestReports::pdfCarriesTitleInventoryDateAndPageNumbers()
{
    // The PDF is read back through pdftotext, so the test is skipped without it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed (scripts/deps.sh --tests installs it)");
    // Enough products for several pages.
    m_file->exec(QStringLiteral("BEGIN"));
    // The 150 extra products are inserted between BEGIN and COMMIT so they go in as one
    // transaction. That many rows fill at least three pages.
    for (int i = 0; i < 150; ++i)
        addSoftware(*m_file, {{"Product", QStringLiteral("Bulk %1").arg(i)}, {"Seats", "2"}, {"SeatsAvailable", "2"}});
    m_file->exec(QStringLiteral("COMMIT"));
    const QDate date(2026, 1, 31);
    const QString pdf = m_file->folder() + QStringLiteral("/licences.pdf");
    QList<std::pair<int, int>> progress;
    // Each call of the progress callback records (done, pages). Returning true lets writing go on.
    const Outcome written = Reports::writePdf(Reports::licences(m_file->db()), QStringLiteral("office.db"), date, pdf,
                                              [&progress](int done, int pages) {
                                                  progress.append({done, pages});
                                                  return true;
                                              });
    QVERIFY2(written.ok(), qPrintable(written.message));
    const QString text = pdfText(pdf);
    // The last call's total is the page count, and one call per page is expected.
    const int pages = progress.constLast().second;
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QCOMPARE(progress.size(), pages);
    QCOMPARE(text.count(QLatin1Char('\f')), pages); // pdftotext ends each page with a form feed
    for (int page = 1; page <= pages; ++page)
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), qPrintable(text));
    // Every page carries the title, the file name and the date in ISO form, joined by middle dots.
    QCOMPARE(text.count(QStringLiteral("Licences \u00b7 office.db \u00b7 2026-01-31")), pages);
    QVERIFY(text.contains(QLatin1String("2026-01-31")));
    // Rows from both licence tables, and the last bulk product, must reach the PDF.
    QVERIFY(text.contains(rowPattern({m_office, "Office", "1", "2", "-1", "-1", "Over-installed"})));
    QVERIFY(text.contains(rowPattern({m_viewer, "Viewer", "5", "1", "3", "4", "Drifted"})));
    QVERIFY(text.contains(rowPattern({m_ws2, "WS-2", "Lab"})));
    QVERIFY(text.contains(QLatin1String("Bulk 149")));

    // The machine sheet on paper has no password either.
    const QString sheet = m_file->folder() + QStringLiteral("/sheet.pdf");
    // Without a progress callback, writePdf still succeeds, and the sheet on paper keeps the MAC
    // address.
    QVERIFY(Reports::writePdf(Reports::machine(m_file->db(), m_ws1), QStringLiteral("office.db"), date, sheet).ok());
    const QString sheetText = pdfText(sheet);
    QVERIFY(sheetText.contains(rowPattern({"MAC Address", "aa:bb"})));
    QVERIFY(!sheetText.contains(QLatin1String("s3cret")));
}

// A product installed on more machines than a page holds: each page its rows run onto starts with
// its name, and no row is lost or repeated on the way.
void TestReports::pagesThatContinueAProductNameIt()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed (scripts/deps.sh --tests installs it)");
    // One product with 150 machines gives a machine table long enough to run over at least two
    // page breaks.
    const int machines = 150;
    m_file->exec(QStringLiteral("BEGIN"));
    const QString studio =
        addSoftware(*m_file, {{"Product", "Visual Studio Professional"}, {"Seats", "1"}, {"SeatsAvailable", "1"}});
    for (int i = 0; i < machines; ++i) {
        const QString machine =
            addMachine(*m_file, {{"MachineName", QStringLiteral("VS-%1").arg(i, 3, 10, QLatin1Char('0'))}});
        m_file->addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", studio}});
    }
    m_file->exec(QStringLiteral("COMMIT"));
    const QString pdf = m_file->folder() + QStringLiteral("/licences.pdf");
    const Outcome written =
        Reports::writePdf(Reports::licences(m_file->db()), QStringLiteral("office.db"), QDate(2026, 1, 31), pdf);
    QVERIFY2(written.ok(), qPrintable(written.message));
    const QString text = pdfText(pdf);
    QStringList pages = text.split(QLatin1Char('\f'));
    pages.removeLast(); // after the last form feed
    // first is the page where the product's machine table heading appears, and last is the page
    // holding VS-149.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (first < 0 && pages.at(page).contains(QLatin1String("Visual Studio Professional (ID")))
            first = page;
        if (pages.at(page).contains(QLatin1String("VS-149")))
            last = page;
    }
    QVERIFY2(first >= 0 && last >= first + 2, qPrintable(text)); // three pages at least
    for (qsizetype page = 0; page < pages.size(); ++page) {
        // Exactly the pages after the heading's page, up to the last machine's page, must open
        // with the 'continued' line. No other page may open with it.
        const bool continues = page > first && page <= last;
        QVERIFY2(pages.at(page).trimmed().startsWith(QLatin1String("Visual Studio Professional, continued\n")) ==
                     continues,
                 qPrintable(QStringLiteral("page %1:\n%2").arg(page + 1).arg(pages.at(page))));
    }
    // Each machine appears exactly once, so no row was dropped or repeated across a page break.
    for (int i = 0; i < machines; ++i)
        QCOMPARE(text.count(QStringLiteral("VS-%1").arg(i, 3, 10, QLatin1Char('0'))), 1);
}

void TestReports::writingStopsWhenProgressSaysSo()
{
    const QString pdf = m_file->folder() + QStringLiteral("/stopped.pdf");
    const Outcome stopped = Reports::writePdf(Reports::licences(m_file->db()), QStringLiteral("office.db"),
                                              QDate(2026, 1, 31), pdf, [](int, int) { return false; });
    QCOMPARE(stopped.kind, Outcome::Kind::Cancelled);
    QVERIFY(!QFile::exists(pdf));
    // A path inside missing folders fails with a message giving the path and the system's reason.
    const QString nowhere = m_file->folder() + QStringLiteral("/no/such/folder/x.pdf");
    QCOMPARE(
        Reports::writePdf(Reports::licences(m_file->db()), QStringLiteral("office.db"), QDate(2026, 1, 31), nowhere)
            .message,
        QStringLiteral("%1 could not be written: No such file or directory").arg(nowhere));
}

void TestReports::aFullDiskLeavesTheOldPdf()
{
    SmallDisk disk(64);
    if (!disk.ok())
        QSKIP("a small file system cannot be mounted here (it takes the root user)");
    // The old PDF, padded with 60 KiB of spaces, fills the small disk, so the new report cannot
    // fit.
    const QByteArray old = "%PDF-1.4 the old report" + QByteArray(60 * 1024, ' ');
    QVERIFY(disk.put(QStringLiteral("licences.pdf"), old));
    const QString pdf = QDir(disk.path()).filePath(QStringLiteral("licences.pdf"));
    QCOMPARE(Reports::writePdf(Reports::licences(m_file->db()), QStringLiteral("office.db"), QDate(2026, 1, 31), pdf)
                 .message,
             QStringLiteral("%1 could not be written: No space left on device").arg(pdf));
    // The old content must be intact and licences.pdf the only file, so no partial or temporary
    // file is left behind.
    QFile kept(pdf);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll() == old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{"licences.pdf"});
    // An inventory is not written over by a report either.
    QCOMPARE(Reports::writePdf(Reports::licences(m_file->db()), QStringLiteral("office.db"), QDate(2026, 1, 31),
                               m_file->path())
                 .message,
             QStringLiteral("%1 could not be written: it is an inventory (an SQLite database), which is never "
                            "written over")
                 .arg(m_file->path()));
}

// Runs the tests with a QGuiApplication instance.
QUORVANE_CORE_TEST_MAIN(TestReports, QGuiApplication)
#include "tst_reports.moc"
