/*
 * Tests the store layer through Qt Test: Database and its result sets, prepared statements and
 * Transaction objects, the Schema catalogue, and the text helpers WholeNumber, SeatCount and
 * Location. Most cases build a TempDatabase from the shared fixtures, act through file.db(), and
 * then check two things: the data, and the connection's error state (error(), errorCode(),
 * errorMessage()), which failing operations set and successful ones clear. When onServer() is true
 * the same cases run against a server connection. Cases that concern SQLite files or SQLite's own
 * wording then skip themselves or compare less. Data-driven cases pair a _data slot that adds
 * columns and named rows with a slot that QFETCHes them.
 */
#include "../support/Fixtures.h"

#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/Location.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/SeatCount.h"
#include "store/TextRows.h"
#include "store/Transaction.h"
#include "store/WholeNumber.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <functional>

#include <sys/stat.h>

// Each private slot is one Qt Test case. QTest runs them in declaration order, and runs a slot
// once per named row when a matching _data slot exists. Slot names state the rule being checked,
// so a failure report reads as the broken rule.
class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void newFileHoldsExactlyTheSchema();
    void newFileIsPrivateToItsOwner();
    void catalogueNamesEachTablesKeyColumnsAndLinks_data();
    void catalogueNamesEachTablesKeyColumnsAndLinks();
    void operationsReportTheirErrorState_data();
    void operationsReportTheirErrorState();
    void successClearsTheErrorState();
    void aLostServerConnectionSaysSoAndTheNextActionReconnects();
    void valuesAreBoundNeverPasted();
    void keysTravelAsTextAndCompareAsIntegers();
    void earlierFileWithNullsReadsEmptyText();
    void updateAndDeleteWhileWalking();
    void rowsOfAJoinCannotBeChanged();
    void remainingRowsGoOverPackedWithWhatWasWritten();
    void commitAndRollbackWithoutTransactionChangeNothing_data();
    void commitAndRollbackWithoutTransactionChangeNothing();
    void transactionsCommitOrDiscardTogether();
    void aTransactionObjectKeepsOnlyWhatItCommitted_data();
    void aTransactionObjectKeepsOnlyWhatItCommitted();
    void aWriteThatFailsAmongOthersTakesTheWholeTransactionBack_data();
    void aWriteThatFailsAmongOthersTakesTheWholeTransactionBack();
    void readsInAWriteTransactionSeeItsWritesAndSelectsRunTogether();
    void preparedStatementBindsFromPositionZero();
    void aStatementThatCannotBePreparedReportsSQLitesReason();
    void filesThatAreNoDatabaseOpenButFailToSelect_data();
    void filesThatAreNoDatabaseOpenButFailToSelect();
    void unwritablePathFailsToOpen();
    void wholeNumbers_data();
    void wholeNumbers();
    void seatCounts_data();
    void seatCounts();
    void locationsAreShownWithoutPasswords_data();
    void locationsAreShownWithoutPasswords();
    void whatALocationIs_data();
    void whatALocationIs();
    void eachKindOfDatabaseSaysWhatItCanDo();
    void aFileOpenedToReadIsNeitherMadeNorChanged();
    void passwordsInTheArgumentsAreOverwritten_data();
    void passwordsInTheArgumentsAreOverwritten();
    void libpqMessagesNeverHoldThePassword_data();
    void libpqMessagesNeverHoldThePassword();
};

// Reads SQLite's catalogue in creation order (rowid). A newly created file must hold only tables,
// in the order Schema creates them, and their statement text must be identical to
// Schema::tableStatements().
void TestStore::newFileHoldsExactlyTheSchema()
{
    if (onServer())
        QSKIP("a matter of SQLite files");
    TempDatabase file;
    auto rows = file.db().select(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY rowid"));
    QVERIFY(rows);
    QStringList tables;
    QStringList statements;
    for (; !rows->eof(); rows->moveNext()) {
        // Any index, view or trigger in the catalogue fails here, so the created schema must stay
        // table-only.
        QCOMPARE(rows->field(QStringLiteral("type")), QStringLiteral("table"));
        if (rows->field(QStringLiteral("name")) == QLatin1String("sqlite_sequence"))
            continue; // SQLite's own, brought by the AUTOINCREMENT key of MachineSoftware
        tables.append(rows->field(QStringLiteral("name")));
        statements.append(rows->field(QStringLiteral("sql")));
    }
    // The names are in creation order, which the catalogue's rowid keeps. Reordering Schema's list
    // changes this order and the indexes used in the spot checks below.
    QCOMPARE(tables, (QStringList{"Email", "Logins", "MachineFunctions", "MachineLocations", "MachinePeople",
                                  "Machines", "MachineSoftware", "People", "Resources", "Software"}));
    QCOMPARE(statements, Schema::tableStatements());
    // Spot checks against the file format, independent of the list the code keeps.
    QCOMPARE(statements.at(1),
             QStringLiteral(
                 "CREATE TABLE Logins (ID_Login integer NOT NULL PRIMARY KEY, ID_People integer, ID_Machine integer, "
                 "ID_Resources integer,LoginDesc varchar, LoginID varchar, LoginPW varchar, LoginAddress varchar, "
                 "LoginType varchar, Notes varchar)"));
    // Index 9 is Software, the last of the ten tables. SQLite keeps the CREATE text as it was
    // given, so the doubled blanks in this string must match exactly.
    QCOMPARE(
        statements.at(9),
        QStringLiteral(
            "CREATE TABLE Software (ID_Software INTEGER  PRIMARY KEY DEFAULT NULL, Product TEXT DEFAULT NULL, "
            "Version TEXT DEFAULT NULL, SerialNum TEXT DEFAULT NULL, Seats TEXT DEFAULT NULL, SeatsAvailable TEXT  "
            "DEFAULT NULL, Notes TEXT DEFAULT NULL)"));
    // Eleven rows: the ten tables above plus sqlite_sequence, which the loop skipped but this
    // count includes.
    QCOMPARE(file.count(QStringLiteral("sqlite_master")), 11);
}

// One row per table in the catalogue. The extra lower-case row shows that Schema::table matches
// names regardless of case, while found->name keeps the stored spelling.
void TestStore::catalogueNamesEachTablesKeyColumnsAndLinks_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    // Links are listed in the order Schema keeps them; an empty list means the table points to no
    // other table.
    QTest::addColumn<QStringList>("links"); // column>table
    QTest::newRow("Email") << "Email"
                           << "ID_Email" << QStringList{"ID_People>People"};
    QTest::newRow("Logins") << "Logins"
                            << "ID_Login"
                            << QStringList{"ID_People>People", "ID_Machine>Machines", "ID_Resources>Resources"};
    QTest::newRow("MachineFunctions") << "MachineFunctions"
                                      << "ID_Function" << QStringList{};
    QTest::newRow("MachineLocations") << "MachineLocations"
                                      << "ID_Location" << QStringList{};
    QTest::newRow("MachinePeople") << "MachinePeople"
                                   << "ID_MachinePeople" << QStringList{"ID_Machine>Machines", "ID_People>People"};
    QTest::newRow("Machines") << "Machines"
                              << "ID_Machine" << QStringList{};
    QTest::newRow("MachineSoftware") << "MachineSoftware"
                                     << "ID_MachineSoftware"
                                     << QStringList{"ID_Machine>Machines", "ID_Software>Software"};
    QTest::newRow("People") << "People"
                            << "ID_People" << QStringList{};
    QTest::newRow("Resources") << "Resources"
                               << "ID_Resources" << QStringList{"ID_Machine>Machines"};
    QTest::newRow("Software") << "Software"
                              << "ID_Software" << QStringList{};
    QTest::newRow("other case") << "machinesoftware"
                                << "ID_MachineSoftware" << QStringList{"ID_Machine>Machines", "ID_Software>Software"};
}

// Checks Schema::table's entry for each name: its key column, its outgoing links in order, and
// that its statement sits at the same index in tableStatements() as its name in tableNames(). On
// SQLite it also checks that its column list matches a live file.
void TestStore::catalogueNamesEachTablesKeyColumnsAndLinks()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QStringList, links);
    const Schema::Table* found = Schema::table(table);
    QVERIFY(found);
    QCOMPARE(found->key, key);
    QStringList named;
    for (const Schema::Link& link : found->links)
        named.append(link.column + QLatin1Char('>') + link.table);
    QCOMPARE(named, links);
    // found->name is looked up rather than the fetched name. QStringList::indexOf is
    // case-sensitive, so "machinesoftware" would give -1 while the stored spelling finds
    // MachineSoftware's position.
    QCOMPARE(Schema::tableStatements().at(Schema::tableNames().indexOf(found->name)), found->statement);
    // "Machine", a prefix of several table names, is not a table name, so the lookup must give
    // null.
    QVERIFY(!Schema::table(QStringLiteral("Machine")));
    if (onServer())
        return;
    // The columns are the ones a new file's table has, in its order.
    TempDatabase file;
    QCOMPARE(found->columns,
             file.column(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {found->name}));
}

// Creates a file through Database and Schema, then reads its permission bits with stat. Only owner
// read and write may be set, so no group or other access is allowed.
void TestStore::newFileIsPrivateToItsOwner()
{
    if (onServer())
        QSKIP("a matter of SQLite files");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.sqlite"));
    Database db;
    db.setFile(path);
    QVERIFY(db.createOrOpen());
    Schema::createTables(db);
    struct stat info
    {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Masking with 0777 drops the file-type bits of st_mode. 0600 means read and write for the
    // owner and nothing for anyone else.
    QCOMPARE(info.st_mode & 0777, 0600u);
}

// Each row is an action on a fresh database and the error state it must leave: whether error() is
// set, the result code and the exact message. The store raises some codes itself with its own
// wording: SQLITE_RANGE when the number of values does not match the placeholders, and
// SQLITE_MISUSE for changing a row that is not there.
void TestStore::operationsReportTheirErrorState_data()
{
    QTest::addColumn<std::function<void(Database&)>>("operation");
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    using Op = std::function<void(Database&)>;
    // A successful action must leave error() false, code 0 and a null message.
    QTest::newRow("execute") << Op([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO MachineLocations (Location) VALUES (?)"), {"Lab"});
    }) << false << 0 << QString();
    QTest::newRow("execute with a syntax error") << Op([](Database& db) { db.execute(QStringLiteral("DELETE FROM")); })
                                                 << true << SQLITE_ERROR << QStringLiteral("incomplete input");
    QTest::newRow("select of a missing table")
        << Op([](Database& db) { QVERIFY(!db.select(QStringLiteral("SELECT * FROM Nowhere"))); }) << true
        << SQLITE_ERROR << QStringLiteral("no such table: Nowhere");
    // One placeholder and no values. The store reports the mismatch in its own words under
    // SQLITE_RANGE, so the wording is the same on both kinds of database.
    QTest::newRow("select with too few values")
        << Op([](Database& db) { QVERIFY(!db.select(QStringLiteral("SELECT * FROM Machines WHERE ID_Machine = ?"))); })
        << true << SQLITE_RANGE << QStringLiteral("The statement takes 1 values, 0 given.");
    // insertRecord builds its column list from the record, so a column the table lacks fails with
    // SQLite's message naming that column.
    QTest::newRow("insert record into an unknown column") << Op([](Database& db) {
        DatabaseRecord record;
        record.setColumn(QStringLiteral("Colour"), QStringLiteral("red"));
        db.insertRecord(QStringLiteral("Machines"), record);
    }) << true << SQLITE_ERROR << QStringLiteral("table Machines has no column named Colour");
    // The trigger's RAISE(ABORT, ...) fails the insert with SQLITE_CONSTRAINT, and the trigger's
    // text becomes the whole message.
    QTest::newRow("a constraint refusing the insert") << Op([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON People BEGIN SELECT RAISE(ABORT, "
                                  "'refused'); END"));
        DatabaseRecord record;
        record.setColumn(QStringLiteral("FirstName"), QStringLiteral("Ann"));
        db.insertRecord(QStringLiteral("People"), record);
    }) << true << SQLITE_CONSTRAINT << QStringLiteral("refused");
    // The first begin is lower case and the second upper case. Both reach SQLite, which refuses
    // the nested one.
    QTest::newRow("a second begin") << Op([](Database& db) {
        db.execute(QStringLiteral("begin transaction"));
        db.execute(QStringLiteral("BEGIN TRANSACTION"));
    }) << true << SQLITE_ERROR << QStringLiteral("cannot start a transaction within a transaction");
    // Both run with no transaction open and must neither fail nor set the error state.
    QTest::newRow("commit without a transaction") << Op([](Database& db) { db.commit(); }) << false << 0 << QString();
    QTest::newRow("rollback without a transaction")
        << Op([](Database& db) { db.rollback(); }) << false << 0 << QString();
    // Machines is empty in a fresh database, so the result set starts at eof and update has no row
    // to change.
    QTest::newRow("update with no current row") << Op([](Database& db) {
        auto rows = db.select(QStringLiteral("SELECT * FROM Machines"));
        rows->edit();
        rows->setField(QStringLiteral("Model"), QStringLiteral("x"));
        rows->update();
    }) << true << SQLITE_MISUSE << QStringLiteral("There is no current row to change.");
}

// Runs the row's action on a new database and compares the error state it leaves.
void TestStore::operationsReportTheirErrorState()
{
    QFETCH(std::function<void(Database&)>, operation);
    QFETCH(bool, error);
    QFETCH(int, code);
    QFETCH(QString, message);

    // SQLite's trigger syntax; a server only warns of a second BEGIN.
    if (onServer() && (QByteArray(QTest::currentDataTag()) == "a constraint refusing the insert" ||
                       QByteArray(QTest::currentDataTag()) == "a second begin"))
        QSKIP("SQLite's own behaviour");
    TempDatabase file;
    // A QVERIFY inside the lambda returns only from the lambda, but QTest still records its
    // failure against this case.
    operation(file.db());
    QCOMPARE(file.db().error(), error);
    // The server words its own failures; what the store says itself reads the same on both.
    if (!onServer() || code == SQLITE_MISUSE || code == SQLITE_RANGE || !error) {
        QCOMPARE(file.db().errorCode(), code);
        QCOMPARE(file.db().errorMessage(), message);
    } else {
        QVERIFY(!file.db().errorMessage().isEmpty());
    }
}

// Opens a second connection to the same database, then has the server end it. The next select must
// fail with the store's lost-connection message, and the one after that must connect again and
// read the row.
void TestStore::aLostServerConnectionSaysSoAndTheNextActionReconnects()
{
    if (!onServer())
        QSKIP("a server's matter");
    TempDatabase file;
    addMachine(file, {{"MachineName", "m1"}});
    Database other;
    other.setFile(file.path());
    QVERIFY(other.createOrOpen());
    // Reading once proves the second connection is live before it is cut.
    QCOMPARE(other.select(QStringLiteral("SELECT MachineName FROM Machines"))->field(QStringLiteral("MachineName")),
             QStringLiteral("m1"));
    // The server ends the other connection, as a restart would.
    file.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                             "datname = current_database() AND pid <> pg_backend_pid()"));
    // Only this first action after the cut fails. Its message both names the loss and says that
    // the next action reconnects.
    QVERIFY(!other.select(QStringLiteral("SELECT MachineName FROM Machines")));
    QVERIFY(other.error());
    QVERIFY2(other.errorMessage().startsWith(QLatin1String("The connection to the server was lost")),
             qPrintable(other.errorMessage()));
    QVERIFY(other.errorMessage().endsWith(QLatin1String("The next action connects again.")));
    // There is no explicit reopen: this select alone must reconnect, and its success clears the
    // error state.
    auto rows = other.select(QStringLiteral("SELECT MachineName FROM Machines"));
    QVERIFY2(rows, qPrintable(other.errorMessage()));
    QCOMPARE(rows->field(QStringLiteral("MachineName")), QStringLiteral("m1"));
    QVERIFY(!other.error());
}

// A failed select sets error(). The next successful select must clear all three parts of the error
// state: flag, code and message.
void TestStore::successClearsTheErrorState()
{
    TempDatabase file;
    QVERIFY(!file.db().select(QStringLiteral("SELECT * FROM Nowhere")));
    QVERIFY(file.db().error());
    QVERIFY(file.db().select(QStringLiteral("SELECT * FROM Machines")));
    QVERIFY(!file.db().error());
    QCOMPARE(file.db().errorCode(), 0);
    QVERIFY(file.db().errorMessage().isEmpty());
}

// Values travel as bound parameters and names as quoted identifiers. Quotes, semicolons, comment
// markers and non-ASCII letters in either one therefore arrive as data and never as SQL.
void TestStore::valuesAreBoundNeverPasted()
{
    TempDatabase file;
    // The string mixes a closing quote and parenthesis, a second statement, a comment marker and
    // non-ASCII letters. It must come back exactly as written.
    const QString hostile = QStringLiteral("O'Brien'); DROP TABLE Machines; --\u00e9\u4e2d");
    DatabaseRecord record;
    record.setColumn(QStringLiteral("MachineName"), hostile);
    file.db().insertRecord(QStringLiteral("Machines"), record);
    QVERIFY(!file.db().error());
    // Pasted into the SQL, this value would match every row. Bound, it matches no name, so the
    // count stays at 1.
    file.db().execute(QStringLiteral("DELETE FROM Machines WHERE MachineName = ?"), {QStringLiteral("' OR 1=1 --")});
    QCOMPARE(file.count(QStringLiteral("Machines")), 1);
    auto rows = file.db().select(QStringLiteral("SELECT * FROM Machines WHERE MachineName = ?"), {hostile});
    QVERIFY(rows && !rows->eof());
    QCOMPARE(rows->field(QStringLiteral("MachineName")), hostile);

    // Names are quoted identifiers: a hostile column name stays a name.
    DatabaseRecord odd;
    // The whole text, its embedded double quote included, must reach SQLite as one column name. No
    // such column exists, so the insert fails and the DROP never runs.
    odd.setColumn(QStringLiteral("Notes\" ) VALUES ('x'); DROP TABLE Software; --"), QStringLiteral("y"));
    file.db().insertRecord(QStringLiteral("Machines"), odd);
    QVERIFY(file.db().error());
    // Software starts empty in a new file; a count of 0 here, alongside the failed insert, shows
    // the text was not run as a second statement.
    QCOMPARE(file.count(QStringLiteral("Software")), 0);
}

// Keys are passed and read back as QString, yet the column stores them as integers, so comparisons
// and joins follow integer rules.
void TestStore::keysTravelAsTextAndCompareAsIntegers()
{
    if (onServer())
        QSKIP("a matter of SQLite files");
    TempDatabase file;
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", "7"}});
    // typeof shows that the integer affinity of ID_People turned the bound text "7" into an
    // integer.
    QCOMPARE(file.value(QStringLiteral("SELECT typeof(ID_People) FROM MachinePeople")), QStringLiteral("integer"));
    QCOMPARE(file.column(QStringLiteral("SELECT ID_People FROM MachinePeople WHERE ID_Machine = ?"), {machine}),
             QStringList{"7"});
    QCOMPARE(file.column(QStringLiteral("SELECT MachineName FROM Machines WHERE ID_Machine = ?"), {machine}),
             QStringList{"m"});
    // Each table here holds one row, so the key of the last insert is 1 whichever table it went
    // to.
    QCOMPARE(QString::number(file.db().lastInsertKey()), QStringLiteral("1"));
}

// Rows written with NULLs by raw SQL must read as null QStrings, and must survive an edit that
// changes another column.
void TestStore::earlierFileWithNullsReadsEmptyText()
{
    if (onServer())
        QSKIP("a matter of SQLite files");
    TempDatabase file;
    file.exec(QStringLiteral("INSERT INTO Machines (ID_Machine, MachineName, Model) VALUES (4, NULL, 'iMac')"));
    auto rows = file.db().select(QStringLiteral("SELECT * FROM Machines"));
    QVERIFY(rows);
    // SELECT * brings all 25 columns of Machines.
    QCOMPARE(rows->columnCount(), 25);
    QCOMPARE(rows->field(QStringLiteral("ID_Machine")), QStringLiteral("4"));
    QCOMPARE(rows->field(QStringLiteral("machinename")), QString()); // names are found without regard to case
    // fieldAt and columnName count from 1, so column 3 of Machines is Model. The one-column
    // selects elsewhere likewise read their only value at fieldAt(1).
    QCOMPARE(rows->fieldAt(3), QStringLiteral("iMac"));
    QCOMPARE(rows->columnName(3), QStringLiteral("Model"));
    // An unknown column name gives a null string rather than an error.
    QCOMPARE(rows->field(QStringLiteral("NoSuchColumn")), QString());
    rows->edit();
    rows->setField(QStringLiteral("Notes"), QStringLiteral("kept"));
    rows->update();
    QVERIFY(!file.db().error());
    QCOMPARE(file.value(QStringLiteral("SELECT Notes FROM Machines WHERE ID_Machine = 4")), QStringLiteral("kept"));
    // The update wrote Notes only, so MachineName is still NULL rather than empty text.
    QCOMPARE(file.value(QStringLiteral("SELECT typeof(MachineName) FROM Machines")), QStringLiteral("null"));
}

// Walks five rows, deleting a and c and editing the rest. Changing or deleting the current row
// must neither skip nor repeat rows, and each change must reach the file.
void TestStore::updateAndDeleteWhileWalking()
{
    TempDatabase file;
    for (const char* name : {"a", "b", "c", "d", "e"})
        addMachine(file, {{"MachineName", name}});
    auto rows = file.db().select(QStringLiteral("SELECT * FROM Machines ORDER BY ID_Machine"));
    QStringList walked;
    for (; !rows->eof(); rows->moveNext()) {
        const QString name = rows->field(QStringLiteral("MachineName"));
        walked.append(name);
        if (name == QLatin1String("a") || name == QLatin1String("c")) {
            // Deleting the current row keeps the walk in place: moveNext still reaches the next
            // name, so walked lists all five.
            rows->deleteRecord();
        } else {
            rows->edit();
            rows->setField(QStringLiteral("Model"), name + QStringLiteral("-model"));
            rows->setField(QStringLiteral("Model"), name + QStringLiteral("-final")); // the last value set wins
            rows->update();
            // After update, the result set's own current row shows the written value without a new
            // select.
            QCOMPARE(rows->field(QStringLiteral("Model")), name + QStringLiteral("-final"));
        }
        QVERIFY(!file.db().error());
    }
    QCOMPARE(walked, (QStringList{"a", "b", "c", "d", "e"}));
    // Only b, d and e remain, each holding the last value set on it.
    QCOMPARE(file.column(QStringLiteral("SELECT Model FROM Machines ORDER BY ID_Machine")),
             (QStringList{"b-final", "d-final", "e-final"}));
}

// takeRemainingRows hands over the current row and every row after it as text. That includes
// changes made through this result set, and afterwards the result set is at eof.
void TestStore::remainingRowsGoOverPackedWithWhatWasWritten()
{
    TempDatabase file;
    for (const char* name : {"a", "b", "c"})
        addMachine(file, {{"MachineName", name}});
    file.exec(QStringLiteral("UPDATE Machines SET Model = 'Ärger \u4e2d' WHERE MachineName = 'c'"));
    auto rows = file.db().select(QStringLiteral("SELECT ID_Machine, MachineName, Model FROM Machines ORDER BY 1"));
    rows->moveNext(); // the rows not yet walked go over, "b" with the value written to it
    rows->edit();
    rows->setField(QStringLiteral("Model"), QStringLiteral("written"));
    rows->update();
    TextRows rest = rows->takeRemainingRows();
    QCOMPARE(rest.columnCount(), 3);
    // Row a was passed by moveNext, so two rows go over: b and c.
    QCOMPARE(rest.rowCount(), 2);
    // TextRows counts rows and columns from 0, unlike fieldAt. Column 1 is MachineName and column
    // 2 is Model.
    QCOMPARE(rest.text(0, 1), QStringLiteral("b"));
    QCOMPARE(rest.text(0, 2), QStringLiteral("written"));
    QCOMPARE(rest.text(1, 2), QStringLiteral("Ärger \u4e2d")); // bytes beyond ASCII as stored
    // The result set is used up once its rows are taken.
    QVERIFY(rows->eof());

    auto all = file.db().select(QStringLiteral("SELECT MachineName, Model FROM Machines ORDER BY ID_Machine"));
    TextRows whole = all->takeRemainingRows();
    QCOMPARE(whole.rowCount(), 3);
    QCOMPARE(whole.text(0, 1), QString()); // NULL reads as empty text
    QCOMPARE(whole.text(2, 0), QStringLiteral("c"));
}

// A row from a join belongs to no single table, so deleteRecord must refuse it and set the error
// state, leaving the rows of both tables in place.
void TestStore::rowsOfAJoinCannotBeChanged()
{
    TempDatabase file;
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    file.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", "1"}});
    auto rows = file.db().select(
        QStringLiteral("SELECT * FROM MachinePeople JOIN Machines ON Machines.ID_Machine = MachinePeople.ID_Machine"));
    QVERIFY(rows && !rows->eof());
    rows->deleteRecord();
    QVERIFY(file.db().error());
    QCOMPARE(file.count(QStringLiteral("MachinePeople")), 1);
    QCOMPARE(file.count(QStringLiteral("Machines")), 1);
}

void TestStore::commitAndRollbackWithoutTransactionChangeNothing_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("commit") << true;
    QTest::newRow("rollback") << false;
}

// commit and rollback with nothing begun must not fail, must not open a transaction, and must not
// undo the row added before.
void TestStore::commitAndRollbackWithoutTransactionChangeNothing()
{
    QFETCH(bool, commit);
    TempDatabase file;
    addMachine(file, {{"MachineName", "kept"}});
    QVERIFY(!file.db().inTransaction());
    // inTransaction is false before the call, so neither branch has anything to end.
    commit ? file.db().commit() : file.db().rollback();
    QVERIFY(!file.db().error());
    QVERIFY(!file.db().inTransaction());
    QCOMPARE(file.column(QStringLiteral("SELECT MachineName FROM Machines")), QStringList{"kept"});
}

// Writes made after a begin sent as plain SQL vanish together on rollback. After a commit, another
// connection sees the committed row.
void TestStore::transactionsCommitOrDiscardTogether()
{
    TempDatabase file;
    Database& db = file.db();
    // A begin sent through execute is noticed in either letter case: inTransaction turns true.
    db.execute(QStringLiteral("begin transaction"));
    addMachine(file, {{"MachineName", "gone"}});
    db.execute(QStringLiteral("INSERT INTO MachineLocations (Location) VALUES (?)"), {"gone too"});
    QVERIFY(db.inTransaction());
    db.rollback();
    QVERIFY(!db.inTransaction());
    QCOMPARE(file.count(QStringLiteral("Machines")), 0);
    QCOMPARE(file.count(QStringLiteral("MachineLocations")), 0);

    db.execute(QStringLiteral("BEGIN TRANSACTION"));
    addMachine(file, {{"MachineName", "kept"}});
    db.commit();
    QVERIFY(!db.error());
    QVERIFY(!db.inTransaction());
    // A second connection sees only what was committed.
    Database other;
    other.setFile(file.path());
    QVERIFY(other.createOrOpen());
    auto rows = other.select(QStringLiteral("SELECT MachineName FROM Machines"));
    QVERIFY(rows && !rows->eof());
    // fieldAt(1) is this select's only column, MachineName.
    QCOMPARE(rows->fieldAt(1), QStringLiteral("kept"));
}

// commit says whether Transaction::commit is called. dangling says whether the child row points at
// a missing parent. kept is the number of Child rows left afterwards.
void TestStore::aTransactionObjectKeepsOnlyWhatItCommitted_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<int>("kept");
    QTest::newRow("committed") << true << false << 1;
    QTest::newRow("never committed") << false << false << 0;
    // SQLite checks a deferred link at COMMIT and, refusing it, leaves the transaction open.
    QTest::newRow("commit refused") << true << true << 0;
}

// Uses a file without the inventory's tables and a deferred foreign key, so one insert succeeds at
// once but can fail at commit. A Transaction that is never committed, or whose commit is refused,
// must leave nothing kept and no transaction open once it goes out of scope.
void TestStore::aTransactionObjectKeepsOnlyWhatItCommitted()
{
    if (onServer())
        QSKIP("a matter of SQLite files");
    QFETCH(bool, commit);
    QFETCH(bool, dangling);
    QFETCH(int, kept);
    TempDatabase file(TempDatabase::Contents::Empty);
    Database& db = file.db();
    db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    db.execute(QStringLiteral("CREATE TABLE Parent (ID INTEGER PRIMARY KEY)"));
    db.execute(QStringLiteral("CREATE TABLE Child (ID INTEGER PRIMARY KEY, Parent INTEGER REFERENCES Parent(ID) "
                              "DEFERRABLE INITIALLY DEFERRED)"));
    db.execute(QStringLiteral("INSERT INTO Parent (ID) VALUES (1)"));
    QVERIFY(!db.error());
    int code = 0;
    QString message;
    {
        Transaction transaction(db, Transaction::Kind::Write);
        QVERIFY(transaction.begun());
        // Parent 2 does not exist, but the deferred key lets the insert pass until commit.
        db.execute(QStringLiteral("INSERT INTO Child (Parent) VALUES (?)"), {dangling ? "2" : "1"});
        QVERIFY(!db.error());
        if (commit) {
            // commit returns false exactly when the child row dangles.
            QCOMPARE(transaction.commit(), !dangling);
            code = db.errorCode();
            message = db.errorMessage();
        }
    }
    // Leaving the scope ended the transaction in every row, including the refused commit that
    // SQLite left open.
    QVERIFY(!db.inTransaction());
    if (dangling) {
        // Rolling back does not hide why the commit failed.
        QCOMPARE(message, QStringLiteral("FOREIGN KEY constraint failed"));
        // The code may be an extended result code; its low 8 bits hold the primary code.
        QCOMPARE(code & 0xff, SQLITE_CONSTRAINT);
        QVERIFY(db.error());
        QCOMPARE(db.errorCode(), code);
        QCOMPARE(db.errorMessage(), message);
    }
    // A committed insert leaves 1 Child row; a never-committed or refused one leaves 0.
    QCOMPARE(file.count(QStringLiteral("Child")), kept);
    // The rows are free for others to write again.
    Database other;
    other.setFile(file.path());
    QVERIFY(other.createOrOpen());
    // A write from another connection succeeds only if no transaction still holds the file's write
    // lock.
    other.execute(QStringLiteral("INSERT INTO Parent (ID) VALUES (3)"));
    QVERIFY2(!other.error(), qPrintable(other.errorMessage()));
}

// bind counts positions from 0, ignores positions beyond the placeholders, and keeps bound values
// between runs.
void TestStore::preparedStatementBindsFromPositionZero()
{
    TempDatabase file;
    PreparedStatement insert = file.db().prepare(
        QStringLiteral("INSERT INTO Software (Product,Version,SerialNum,Seats,SeatsAvailable,Notes) VALUES "
                       "(?,?,?,?,?,?);"));
    insert.bind(0, QStringLiteral("Office"));
    // Positions 3 and 4 are Seats and SeatsAvailable; positions 1, 2 and 5 are never bound.
    insert.bind(3, QStringLiteral("10"));
    insert.bind(4, QStringLiteral("10"));
    // Position 9 is past the six placeholders, and the check after execute shows it sets no error.
    insert.bind(9, QStringLiteral("ignored: there is no such position"));
    insert.execute();
    QVERIFY(!file.db().error());
    // Only the product changes; positions 3 and 4 keep their values from the first run.
    insert.bind(0, QStringLiteral("Office 2"));
    insert.execute(); // a statement runs again with its new values
    // || with NULL gives NULL. These strings can therefore appear only if the unbound Version
    // reaches the table as empty text.
    QCOMPARE(file.column(QStringLiteral("SELECT Product || '|' || Version || '|' || Seats || '|' || "
                                        "SeatsAvailable FROM Software ORDER BY ID_Software")),
             (QStringList{"Office||10|10", "Office 2||10|10"}));

    // Preparing against a missing table fails at once. Running the statement that failed to
    // prepare sets the error state again.
    PreparedStatement broken = file.db().prepare(QStringLiteral("INSERT INTO Nowhere VALUES (?)"));
    QVERIFY(file.db().error());
    broken.execute();
    QVERIFY(file.db().error());
}

// A statement that failed to prepare keeps SQLite's reason and reports it again each time it is
// executed. This holds even after another success in between has cleared the error state.
void TestStore::aStatementThatCannotBePreparedReportsSQLitesReason()
{
    if (onServer())
        QSKIP("a matter of SQLite files");
    // A file without the inventory's tables.
    TempDatabase file(TempDatabase::Contents::Empty);
    PreparedStatement insert = file.db().prepare(QStringLiteral("INSERT INTO MachineLocations (Location) VALUES (?);"));
    // 1 is SQLITE_ERROR.
    QCOMPARE(file.db().errorCode(), 1);
    QCOMPARE(file.db().errorMessage(), QStringLiteral("no such table: MachineLocations"));
    file.db().execute(QStringLiteral("SELECT 1")); // something else in between
    insert.bind(0, QStringLiteral("Lab"));
    insert.execute();
    QVERIFY(file.db().error());
    QCOMPARE(file.db().errorCode(), 1);
    QCOMPARE(file.db().errorMessage(), QStringLiteral("no such table: MachineLocations"));
    // A statement that prepares clears the error state, as every other successful operation does.
    file.db().prepare(QStringLiteral("SELECT 1"));
    QVERIFY(!file.db().error());
}

// An 8192-byte text file has no SQLite header, so its first use gives SQLITE_NOTADB. A zero-byte
// file counts as an empty database, so the select fails only for the missing table, with
// SQLITE_ERROR.
void TestStore::filesThatAreNoDatabaseOpenButFailToSelect_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    QTest::newRow("text file") << QByteArray(8192, 'x') << SQLITE_NOTADB;
    QTest::newRow("zero bytes") << QByteArray() << SQLITE_ERROR;
}

void TestStore::filesThatAreNoDatabaseOpenButFailToSelect()
{
    if (onServer())
        QSKIP("a matter of SQLite files");
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.sqlite"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();

    Database db;
    db.setFile(path);
    // createOrOpen succeeds on both files because SQLite reads the file only when the first
    // statement runs.
    QVERIFY(db.createOrOpen());
    QVERIFY(!db.select(QStringLiteral("SELECT ID_Machine FROM Machines")));
    QCOMPARE(db.errorCode(), code);
}

// A path under a folder that does not exist cannot be created. The failure leaves the database
// closed, later selects fail too, and commit with nothing open does nothing.
void TestStore::unwritablePathFailsToOpen()
{
    if (onServer())
        QSKIP("a matter of SQLite files");
    Database db;
    db.setFile(QStringLiteral("/nonexistent-folder/sub/new.sqlite"));
    QVERIFY(!db.createOrOpen());
    QVERIFY(db.error());
    QVERIFY(!db.isOpen());
    QVERIFY(!db.select(QStringLiteral("SELECT 1")));
    QVERIFY(db.error());
    db.commit(); // nothing open, nothing to do
    QVERIFY(!db.inTransaction());
}

// Each text as the one whole-number reader reads it: the number it begins with (`leading`, null when
// none), which seat counts, licence marks and the check use, and the number it is alone (`alone`,
// when it is one and fits in 64 bits), which lists sort by value.
void TestStore::wholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("leading");
    QTest::addColumn<bool>("alone");
    QTest::addColumn<qint64>("value");
    // A null QString marks "no leading number". The test compares isNull, so an empty string would
    // not serve.
    const QString none;
    QTest::newRow("digits") << "12"
                            << "12" << true << qint64(12);
    QTest::newRow("blanks around") << " 12 "
                                   << "12" << true << qint64(12);
    // alone fails once anything but blanks follows the number, here "seats".
    QTest::newRow("a word after") << "12 seats"
                                  << "12" << false << qint64(0);
    QTest::newRow("empty") << "" << none << false << qint64(0);
    QTest::newRow("blanks") << "   " << none << false << qint64(0);
    QTest::newRow("minus") << "-3"
                           << "-3" << true << qint64(-3);
    QTest::newRow("blanks and minus") << " -3 "
                                      << "-3" << true << qint64(-3);
    // A plus sign is accepted and dropped from the leading digits.
    QTest::newRow("plus") << "+7"
                          << "7" << true << qint64(7);
    QTest::newRow("zero") << "0"
                          << "0" << true << qint64(0);
    // The sign of zero is dropped, so "-0" and "-000" both lead with "0".
    QTest::newRow("minus zero") << "-0"
                                << "0" << true << qint64(0);
    QTest::newRow("leading zeros") << "007"
                                   << "7" << true << qint64(7);
    QTest::newRow("only zeros") << "-000"
                                << "0" << true << qint64(0);
    // The digit before "e" leads, but the exponent means the whole text is not an integer.
    QTest::newRow("an exponent") << "1e3"
                                 << "1" << false << qint64(0);
    // A point directly after the digits means there is no leading whole number at all. A letter,
    // blank or currency sign after the digits does not have this effect.
    QTest::newRow("a fraction") << "2.5" << none << false << qint64(0);
    QTest::newRow("a point after") << "12." << none << false << qint64(0);
    QTest::newRow("a blank after the sign") << "- 3" << none << false << qint64(0);
    QTest::newRow("a sign alone") << "-" << none << false << qint64(0);
    QTest::newRow("two signs") << "--1" << none << false << qint64(0);
    QTest::newRow("a word") << "ten" << none << false << qint64(0);
    QTest::newRow("a blank inside") << "1 2"
                                    << "1" << false << qint64(0);
    // "0x10" leads with 0, the digit before the x; hex is not read.
    QTest::newRow("hex") << "0x10"
                         << "0" << false << qint64(0);
    // Only ASCII digits count; digits from other scripts give no number.
    QTest::newRow("full-width digits") << QStringLiteral("\uFF10\uFF11\uFF12") << none << false << qint64(0);
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662") << none << false << qint64(0);
    QTest::newRow("a line break after") << "12\n"
                                        << "12" << true << qint64(12);
    // The blanks trimmed include line breaks, no-break spaces and the ideographic space.
    QTest::newRow("no-break spaces around") << QStringLiteral("\u00A012\u00A0") << "12" << true << qint64(12);
    QTest::newRow("ideographic space first") << QStringLiteral("\u300012") << "12" << true << qint64(12);
    QTest::newRow("a currency sign after") << QStringLiteral("12\u20AC") << "12" << false << qint64(0);
    // The largest and smallest qint64 fit. One past either still has leading digits but is not
    // alone.
    QTest::newRow("largest") << "9223372036854775807"
                             << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << "-9223372036854775808"
                              << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    QTest::newRow("one past largest") << "9223372036854775808"
                                      << "9223372036854775808" << false << qint64(0);
    QTest::newRow("one past smallest") << "-9223372036854775809"
                                       << "-9223372036854775809" << false << qint64(0);
    QTest::newRow("twenty digits") << "99999999999999999999"
                                   << "99999999999999999999" << false << qint64(0);
    // Leading zeros are stripped before the 64-bit range is judged, so 23 characters can still
    // read as 12.
    QTest::newRow("many zeros first") << "00000000000000000000012"
                                      << "12" << true << qint64(12);
    // The tab and trailing blank are trimmed and the zeros after the sign dropped. The 24 digits
    // left are too long for 64 bits, so alone is empty.
    QTest::newRow("huge with zeros and blanks") << "\t-000123456789012345678901234 "
                                                << "-123456789012345678901234" << false << qint64(0);
    QTest::newRow("huge then words") << "123456789012345678901234567890 seats"
                                     << "123456789012345678901234567890" << false << qint64(0);
}

// Checks both readers on the QString, then alone on the UTF-8 bytes, then that seat arithmetic
// starts from the same leading number.
void TestStore::wholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, leading);
    QFETCH(bool, alone);
    QFETCH(qint64, value);
    const std::optional<QString> digits = WholeNumber::leading(text);
    // leading has a value exactly when the row's expected text is not null.
    QCOMPARE(digits.has_value(), !leading.isNull());
    if (digits)
        QCOMPARE(*digits, leading);
    const std::optional<qint64> number = WholeNumber::alone(text);
    QCOMPARE(number.has_value(), alone);
    if (number)
        QCOMPARE(*number, value);
    // A list's cells are UTF-8: read so, they say the same.
    const QByteArray utf8 = text.toUtf8();
    // For the UTF-8 form of each text, including non-ASCII blanks, the string_view overload must
    // give the same optional, value or not.
    QCOMPARE(WholeNumber::alone(std::string_view(utf8.constData(), size_t(utf8.size()))), number);
    // Seat arithmetic counts on from the same number, 0 when there is none.
    if (!text.contains(QLatin1Char('.')))
        QCOMPARE(SeatCount::adjusted(text, +1), SeatCount::plus(digits.value_or(QStringLiteral("0")), +1));
}

// Each row is a stored seat count, a change to apply, and the text adjusted must produce.
void TestStore::seatCounts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("written");
    QTest::newRow("taken from 3") << "3" << -1 << "2";
    QTest::newRow("taken from 1") << "1" << -1 << "0";
    QTest::newRow("taken from 0") << "0" << -1 << "-1";
    QTest::newRow("taken from below zero") << "-1" << -1 << "-2";
    // Empty or wordy text counts as 0, so taking one writes "-1".
    QTest::newRow("taken from empty") << "" << -1 << "-1";
    QTest::newRow("taken from a word") << "plenty" << -1 << "-1";
    QTest::newRow("a number then words") << "12 seats" << -1 << "11";
    QTest::newRow("blanks first") << "  4" << +1 << "5";
    QTest::newRow("a plus sign") << "+3" << +1 << "4";
    QTest::newRow("given back to -1") << "-1" << +1 << "0";
    // A fraction is kept and moved by the delta, and a whole result drops its ".0": "2.0" plus 1
    // gives "3".
    QTest::newRow("a fraction") << "2.5" << +1 << "3.5";
    QTest::newRow("a whole fraction") << "2.0" << +1 << "3";
    QTest::newRow("a sign alone") << "-" << +1 << "1";
    // Whole numbers are counted exactly, and written without an exponent.
    QTest::newRow("to a quadrillion") << "999999999999999" << +1 << "1000000000000000";
    QTest::newRow("from a quadrillion") << "1000000000000000" << -1 << "999999999999999";
    // 2^53 + 1 cannot be held exactly in a double; the exact result shows the count does not pass
    // through one.
    QTest::newRow("past 2^53") << "9007199254740993" << +1 << "9007199254740994";
    QTest::newRow("largest 64-bit") << "9223372036854775806" << +1 << "9223372036854775807";
    QTest::newRow("smallest 64-bit") << "-9223372036854775807" << -1 << "-9223372036854775808";
    QTest::newRow("a large number then words") << "12345678901234567 seats" << -1 << "12345678901234566";
    // Only the leading 1 of "1e+15" is read, so adding 1 gives "2".
    QTest::newRow("an exponent from an older version") << "1e+15" << +1 << "2";
    // Past 64 bits too: counted on the digits, never through a floating-point number.
    QTest::newRow("past 64 bits") << "9223372036854775807" << +1 << "9223372036854775808";
    QTest::newRow("below 64 bits") << "-9223372036854775808" << -1 << "-9223372036854775809";
    QTest::newRow("huge, taken") << "99999999999999999999999" << -1 << "99999999999999999999998";
    QTest::newRow("huge, given back") << "99999999999999999999999" << +1 << "100000000000000000000000";
    QTest::newRow("huge, a digit fewer") << "100000000000000000000000" << -1 << "99999999999999999999999";
    QTest::newRow("huge below zero") << "-99999999999999999999999" << +1 << "-99999999999999999999998";
    QTest::newRow("huge then words") << "123456789012345678901234567890 seats" << -1
                                     << "123456789012345678901234567889";
    QTest::newRow("huge with leading zeros") << "000099999999999999999999999" << +1 << "100000000000000000000000";
    // Leading zeros and a signed zero read as the number they spell.
    QTest::newRow("leading zeros") << "007" << -1 << "6";
    // "000" reads as 0, so taking one gives "-1". "-0" also reads as 0, whichever way the delta
    // goes.
    QTest::newRow("zeros only") << "000" << -1 << "-1";
    QTest::newRow("minus zero") << "-0" << +1 << "1";
    QTest::newRow("minus zero taken") << "-0" << -1 << "-1";
}

void TestStore::seatCounts()
{
    QFETCH(QString, stored);
    QFETCH(int, delta);
    QFETCH(QString, written);
    QCOMPARE(SeatCount::adjusted(stored, delta), written);
}

// Each row pairs a location with the form shown to people. File paths stay unchanged. URLs lose
// the user's password and any password or sslpassword parameter, whatever the letter case of
// scheme or key and however the key is percent-encoded.
void TestStore::locationsAreShownWithoutPasswords_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("shown");
    // A path that looks like user:password@host is still a file path and is left alone.
    QTest::newRow("file") << "/home/a:b@c/inventory.sqlite"
                          << "/home/a:b@c/inventory.sqlite";
    QTest::newRow("no password") << "postgresql://ann@db.example.org:5432/stock?sslmode=prefer"
                                 << "postgresql://ann@db.example.org:5432/stock?sslmode=prefer";
    QTest::newRow("the user's password") << "postgresql://itstaff:WRONGpw@/inv?host=/run/pg"
                                         << "postgresql://itstaff@/inv?host=/run/pg";
    QTest::newRow("scheme in capitals") << "POSTGRESQL://itstaff:WRONGpw@/inv?host=/run/pg"
                                        << "POSTGRESQL://itstaff@/inv?host=/run/pg";
    QTest::newRow("short scheme in mixed case") << "Postgres://itstaff:WRONGpw@db/inv"
                                                << "Postgres://itstaff@db/inv";
    // An empty password still takes its colon with it.
    QTest::newRow("an empty password") << "postgresql://ann:@db/inv"
                                       << "postgresql://ann@db/inv";
    QTest::newRow("a question mark in the password") << "postgresql://ann:p?w@db/inv"
                                                     << "postgresql://ann@db/inv";
    // The user part ends at the last @ before the host. The @ inside the password goes with it,
    // while the @ in the sslkey value stays.
    QTest::newRow("an @ in the password") << "postgresql://ann:p@ss@db/inv?sslkey=/a@b"
                                          << "postgresql://ann@db/inv?sslkey=/a@b";
    QTest::newRow("a slash in the password") << "postgresql://ann:p/ss@db/inv"
                                             << "postgresql://ann@db/inv";
    QTest::newRow("password parameter") << "postgresql:///stock?host=/run/pg&password=x&port=5433"
                                        << "postgresql:///stock?host=/run/pg&port=5433";
    QTest::newRow("password parameter in capitals") << "postgresql://db/inv?PASSWORD=x&port=5433"
                                                    << "postgresql://db/inv?port=5433";
    // pass%77ord decodes to password, so it is removed even though spelled encoded. With no
    // parameter left, the ? goes too.
    QTest::newRow("password parameter percent-encoded") << "postgresql://db/inv?pass%77ord=x"
                                                        << "postgresql://db/inv";
    QTest::newRow("sslpassword") << "postgresql://db/inv?sslmode=verify-full&sslpassword=K3y&sslkey=/k"
                                 << "postgresql://db/inv?sslmode=verify-full&sslkey=/k";
    QTest::newRow("sslpassword percent-encoded in capitals") << "postgresql://db/inv?SSL%50ASSWORD=K3y&port=1"
                                                             << "postgresql://db/inv?port=1";
    QTest::newRow("everywhere at once") << "postgresql://ann:pw@db/inv?password=a&sslpassword=b"
                                        << "postgresql://ann@db/inv";
    QTest::newRow("password parameter in mixed case") << "postgresql://db/inv?PassWord=x&port=5433"
                                                      << "postgresql://db/inv?port=5433";
    // %70 decodes to p: keys are matched after decoding, and the & before the removed parameter
    // goes with it.
    QTest::newRow("first letter percent-encoded") << "postgresql://db/inv?sslmode=require&%70assword=x"
                                                  << "postgresql://db/inv?sslmode=require";
    QTest::newRow("user and password before the host") << "postgresql://user:pw@host/inv"
                                                       << "postgresql://user@host/inv";
}

void TestStore::locationsAreShownWithoutPasswords()
{
    QFETCH(QString, location);
    QFETCH(QString, shown);
    QCOMPARE(Location::withoutPassword(location), shown);
    // The form a label shows is the same redaction: for a URL, nothing else changes.
    if (Location::kind(location) == Location::Kind::Server)
        QCOMPARE(Location::shown(location), shown);
}

// Each row gives a location and what Location makes of it: whether it is a file path, the title
// shown for it, the database name, and the companion files SQLite may keep beside a database file.
void TestStore::whatALocationIs_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("filePath");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("databaseName");
    QTest::addColumn<QStringList>("companions");
    // For a file, the title is the file name. The database name drops only the last suffix, so any
    // earlier dot stays.
    QTest::newRow("a file") << "/srv/it/Stock.2026.sqlite" << true << "Stock.2026.sqlite"
                            << "Stock.2026"
                            << QStringList{"/srv/it/Stock.2026.sqlite-journal", "/srv/it/Stock.2026.sqlite-wal",
                                           "/srv/it/Stock.2026.sqlite-shm"};
    // The folder contains ":" and "@" but the path has no scheme, so it stays a file path.
    QTest::newRow("a file whose folder looks like a URL's user")
        << "/home/a:b@c/inv.sqlite" << true << "inv.sqlite"
        << "inv"
        << QStringList{"/home/a:b@c/inv.sqlite-journal", "/home/a:b@c/inv.sqlite-wal", "/home/a:b@c/inv.sqlite-shm"};
    // A URL is never cut at its last "/": the socket folder's or the key file's name is not a title.
    QTest::newRow("a URL with a socket folder")
        << "postgresql://ann:pw@/stock?host=/run/pg" << false << "stock on this computer"
        << "stock" << QStringList{};
    QTest::newRow("a URL with a key file")
        << "POSTGRES://ann@db.example.org:5433/stock?sslkey=/k/a.key" << false << "stock on db.example.org"
        << "stock" << QStringList{};
    // With no database in the URL, the name is "inventory".
    QTest::newRow("a URL that leaves the database to the server")
        << "postgresql://db.example.org" << false << "inventory on db.example.org"
        << "inventory" << QStringList{};
}

// Checks kind, title, database name and companion files for each row. It also checks that absolute
// locations come back unchanged from absolute, and that a shown location never holds a password.
void TestStore::whatALocationIs()
{
    QFETCH(QString, location);
    QFETCH(bool, filePath);
    QFETCH(QString, title);
    QFETCH(QString, databaseName);
    QFETCH(QStringList, companions);
    QCOMPARE(Location::isFilePath(location), filePath);
    QCOMPARE(Location::kind(location), filePath ? Location::Kind::File : Location::Kind::Server);
    QCOMPARE(Location::title(location), title);
    QCOMPARE(Location::databaseName(location), databaseName);
    QCOMPARE(Location::companionFiles(location), companions);
    // None of these files is there; a server cannot be looked at without connecting.
    QCOMPARE(Location::exists(location), !filePath);
    QCOMPARE(Location::absolute(location), location);
    // Only the socket-folder row carries the password "pw", but the check holds for every row.
    QVERIFY(!Location::shown(location).contains(QLatin1String("pw")));
}

// Abilities follow from the location alone, and neither database is opened. A file path allows
// page backup, restore and an integrity report. A server URL allows none of those but reports
// changes made by others.
void TestStore::eachKindOfDatabaseSaysWhatItCanDo()
{
    const QString path = QStringLiteral("/srv/it/inventory.sqlite");
    Database file;
    file.setFile(path);
    // The instance method and the static abilitiesOf must agree for the same path.
    for (const StoreAbilities& abilities : {file.abilities(), Database::abilitiesOf(path)}) {
        QVERIFY(abilities.pageBackup);
        QVERIFY(abilities.restore);
        QVERIFY(abilities.integrityReport);
        QVERIFY(!abilities.othersChanges);
    }
    Database server;
    // The socket folder does not exist, so the abilities cannot depend on reaching a server.
    server.setFile(QStringLiteral("postgresql:///inv?host=/nonexistent-quorvane"));
    const StoreAbilities abilities = server.abilities();
    QVERIFY(!abilities.pageBackup);
    QVERIFY(!abilities.restore);
    QVERIFY(!abilities.integrityReport);
    QVERIFY(abilities.othersChanges);
}

// openToRead must neither create a missing file nor allow writes to an existing one, yet must read
// its tables and run a quick check.
void TestStore::aFileOpenedToReadIsNeitherMadeNorChanged()
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing.sqlite"));
    Database db;
    db.setFile(missing);
    QVERIFY(!db.openToRead());
    // The failed open reports StoreError::CantOpen, and the missing file is still absent
    // afterwards.
    QCOMPARE(db.errorCode(), StoreError::CantOpen);
    QVERIFY(!QFile::exists(missing));

    const QString path = folder.filePath(QStringLiteral("inventory.sqlite"));
    {
        // The maker goes out of scope before the reader opens the same file.
        Database maker;
        maker.setFile(path);
        QVERIFY(maker.createOrOpen());
        QVERIFY(Schema::createInventory(maker));
    }
    Database reader;
    reader.setFile(path);
    QVERIFY2(reader.openToRead(), qPrintable(reader.errorMessage()));
    // quickCheck returns SQLite's report lines; a sound file gives the single line "ok".
    QCOMPARE(reader.quickCheck(), QStringList{QStringLiteral("ok")});
    QVERIFY(reader.tableNames().contains(QStringLiteral("Machines")));
    reader.execute(QStringLiteral("DELETE FROM Machines"));
    QVERIFY(reader.error());
    QCOMPARE(reader.errorCode(), 8); // SQLite's "attempt to write a readonly database"
}

// Each argument paired with what must remain after hidePasswords. Passwords are overwritten in
// place by as many "x" characters, so lengths never change; files and other words are untouched.
void TestStore::passwordsInTheArgumentsAreOverwritten_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("left");
    QTest::newRow("the user's password") << QByteArray("postgresql://itstaff:S3cr3tPW@/inv?host=/run/pg")
                                         << QByteArray("postgresql://itstaff:xxxxxxxx@/inv?host=/run/pg");
    // Both parameter kinds are masked in any letter case: "abc" becomes "xxx" and "de" becomes
    // "xx".
    QTest::newRow("parameters in capitals") << QByteArray("POSTGRES://db/inv?Password=abc&sslpassword=de&port=1")
                                            << QByteArray("POSTGRES://db/inv?Password=xxx&sslpassword=xx&port=1");
    // The key is percent-encoded here, yet its value is still masked.
    QTest::newRow("percent-encoded key") << QByteArray("postgresql://db/inv?pass%77ord=abc")
                                         << QByteArray("postgresql://db/inv?pass%77ord=xxx");
    QTest::newRow("a file") << QByteArray("/home/a:b@c/inventory.sqlite") << QByteArray("/home/a:b@c/inventory.sqlite");
    QTest::newRow("a command") << QByteArray("copy") << QByteArray("copy");
}

// Runs hidePasswords on a C-style argv of three entries. argv[0] must stay as it is, and each
// later argument must be masked.
void TestStore::passwordsInTheArgumentsAreOverwritten()
{
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, left);
    // The program's name is never touched, even when it looks like a URL.
    QByteArray program("postgresql://a:b@c");
    // Two copies of the argument show that every argument after the program's name is handled, not
    // just the first.
    QByteArray first = argument;
    QByteArray second = argument;
    // The pointers come from QByteArray::data(), so hidePasswords writes into memory these byte
    // arrays own, and the comparisons read it back from there.
    char* argv[] = {program.data(), first.data(), second.data(), nullptr};
    Location::hidePasswords(3, argv);
    QCOMPARE(QByteArray(argv[0]), QByteArray("postgresql://a:b@c"));
    QCOMPARE(QByteArray(argv[1]), left);
    QCOMPARE(QByteArray(argv[2]), left);
}

void TestStore::libpqMessagesNeverHoldThePassword_data()
{
    // libpq quotes the text it was given when it cannot read it; no server is reached by any of these.
    QTest::addColumn<QString>("location");
    QTest::newRow("scheme in capitals") << "POSTGRESQL://itstaff:S3cr3tPW@/inv?host=/nonexistent-quorvane";
    // %zz is not a valid percent-encoding, so libpq rejects the URL while reading it.
    QTest::newRow("badly percent-encoded password")
        << "postgresql://itstaff:S3cr3tPW%zz@/inv?host=/nonexistent-quorvane";
    QTest::newRow("badly percent-encoded sslpassword")
        << "postgresql:///inv?host=/nonexistent-quorvane&sslpassword=S3cr3tPW%zz";
}

// For each location, opening must fail with a message set, and the message must not contain the
// password.
void TestStore::libpqMessagesNeverHoldThePassword()
{
    QFETCH(QString, location);
    Database db;
    db.setFile(location);
    QVERIFY(!db.createOrOpen());
    QVERIFY(!db.errorMessage().isEmpty());
    // On failure the message printed is withoutPassword(location), so a failing run does not print
    // the password either.
    QVERIFY2(!db.errorMessage().contains(QLatin1String("S3cr3t")), qPrintable(Location::withoutPassword(location)));
    // A URL that libpq reads whatever the case of its scheme: the server's socket is what is missing.
    if (QByteArray(QTest::currentDataTag()) == "scheme in capitals")
        QVERIFY(db.errorMessage().contains(QLatin1String(".s.PGSQL.")));
}

// Inside a write transaction a server connection sends the writes ahead without waiting: a failure
// among them comes back with the next statement that waits, and takes the whole transaction with it.
void TestStore::aWriteThatFailsAmongOthersTakesTheWholeTransactionBack_data()
{
    // failing is the loop index that reuses the existing person's key. Index 1 is always the
    // UPDATE, so the rows pick 0, 2 or 4. prepared chooses PreparedStatement over execute for the
    // inserts.
    QTest::addColumn<int>("failing");
    QTest::addColumn<bool>("prepared");
    QTest::newRow("the first write") << 0 << false;
    QTest::newRow("a write between others") << 2 << false;
    QTest::newRow("the last write before the commit") << 4 << false;
    QTest::newRow("prepared, between others") << 2 << true;
}

// Inserts and one update run in a write Transaction, and one insert reuses a key that already
// exists. Wherever the conflict is reported, in the loop or at commit, the transaction must end
// with none of its changes, code 19, and a connection ready to write again.
void TestStore::aWriteThatFailsAmongOthersTakesTheWholeTransactionBack()
{
    QFETCH(int, failing);
    QFETCH(bool, prepared);
    TempDatabase file;
    Database& db = file.db();
    // kept is the key of the only person present; reusing it is what makes one insert fail.
    const QString kept = addPerson(file, {{"FirstName", "Kept"}});
    const QStringList before = file.column(QStringLiteral("SELECT FirstName FROM People ORDER BY ID_People"));
    const QString insert = QStringLiteral("INSERT INTO People (ID_People, FirstName) VALUES (?, ?)");
    bool failed = false;
    {
        Transaction transaction(db, Transaction::Kind::Write);
        QVERIFY(transaction.begun());
        PreparedStatement statement = db.prepare(insert);
        QVERIFY(!db.error());
        // Each caller stops at the first error it is told of, wherever it is told.
        for (int i = 0; i < 5 && !db.error(); ++i) {
            // The failing one takes the key of a person there is.
            const QStringList values{i == failing ? kept : QString::number(100 + i), QStringLiteral("new %1").arg(i)};
            // Step 1 changes the existing person, so the check after rollback also covers an
            // update, not only inserts.
            if (i == 1) {
                db.execute(QStringLiteral("UPDATE People SET FirstName = ? WHERE ID_People = ?"), {"changed", kept});
            } else if (prepared) {
                statement.bind(0, values.at(0));
                statement.bind(1, values.at(1));
                statement.execute();
            } else {
                db.execute(insert, values);
            }
        }
        // If the loop already saw the error, commit is never called; otherwise commit must report
        // the error itself.
        failed = db.error() || !transaction.commit();
        QVERIFY(failed);
        // 19 is SQLITE_CONSTRAINT, expected on both kinds of database.
        QCOMPARE(db.errorCode(), 19);
    }
    // Ending the transaction at the end of the scope keeps the error state rather than clearing
    // it.
    QVERIFY(db.error());
    QCOMPARE(db.errorCode(), 19);
    QVERIFY(!db.inTransaction());
    // The name is back to "Kept" and no new row remains. This holds even for failing = 4, where
    // four writes went ahead of the failing one.
    QCOMPARE(file.column(QStringLiteral("SELECT FirstName FROM People ORDER BY ID_People")), before);
    // The connection is sound for the next write.
    {
        // A new transaction on the same connection must begin, write and commit.
        Transaction transaction(db, Transaction::Kind::Write);
        db.execute(insert, {QStringLiteral("200"), QStringLiteral("after")});
        QVERIFY(transaction.commit());
    }
    QCOMPARE(file.column(QStringLiteral("SELECT FirstName FROM People ORDER BY ID_People")),
             before + QStringList{"after"});
}

// Inside a write transaction, selects must read the transaction's own writes. selectEach runs
// several selects together, and on a server this takes one round trip that also carries the writes
// sent ahead.
void TestStore::readsInAWriteTransactionSeeItsWritesAndSelectsRunTogether()
{
    TempDatabase file;
    Database& db = file.db();
    const QString machine = addMachine(file, {{"MachineName", "m"}});
    // The connection's first rows read also learn the tables' keys.
    QCOMPARE(file.column(QStringLiteral("SELECT ID_Machine FROM Machines")), QStringList{machine});
    {
        Transaction transaction(db, Transaction::Kind::Write);
        db.execute(QStringLiteral("UPDATE Machines SET Model = ? WHERE ID_Machine = ?"), {"written", machine});
        db.execute(QStringLiteral("INSERT INTO People (FirstName) VALUES (?)"), {"Ada"});
        // serverRoundTrips counts exchanges with a server; only the difference across selectEach
        // is checked.
        const qint64 before = db.serverRoundTrips();
        auto rows = db.selectEach({
            {QStringLiteral("SELECT Model FROM Machines WHERE ID_Machine = ?"), {machine}},
            {QStringLiteral("SELECT FirstName FROM People"), {}},
            {QStringLiteral("SELECT ID_Machine FROM Machines WHERE ID_Machine = ?"), {"999"}},
        });
        // selectEach returns one result per select, in the order given.
        QCOMPARE(rows.size(), size_t(3));
        // The writes sent ahead and the three selects: one round trip on a server, none for a file.
        QCOMPARE(db.serverRoundTrips() - before, onServer() ? 1 : 0);
        QCOMPARE(rows[0]->fieldAt(1), QStringLiteral("written"));
        QCOMPARE(rows[1]->fieldAt(1), QStringLiteral("Ada"));
        // No machine has key 999, so the third result is empty but present.
        QVERIFY(rows[2]->eof());
        QVERIFY(transaction.commit());
    }
    // One that fails gives nothing, and says why.
    const auto none = db.selectEach({{QStringLiteral("SELECT Model FROM Machines"), {}},
                                     {QStringLiteral("SELECT NoSuchColumn FROM Machines"), {}}});
    // A selectEach with one bad select returns no results at all, even for the good select, and
    // sets the error state.
    QVERIFY(none.empty());
    QVERIFY(db.error());
    // The committed write is still there after the failed selects.
    QCOMPARE(file.value(QStringLiteral("SELECT Model FROM Machines")), QStringLiteral("written"));
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
