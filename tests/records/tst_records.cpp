// Saving and loading whole records below the windows: what is written, what is refused, and what
// the outcome says.
#include "../support/Fixtures.h"

#include "inventory/Records.h"
#include "store/Database.h"

#include <QtTest>

#include <memory>

// Registering RecordValue as a metatype lets a QTest data column hold a whole record, carried from
// save_data into save.
Q_DECLARE_METATYPE(RecordValue)

namespace {

using Column = RecordValue::Column;

// A column the user changed from `loaded` to `text`, and one they left as it was loaded.
Column edited(const char* name, const char* text, const char* loaded = "")
{
    // The third field marks the column as edited. With the default, an edited column is compared
    // with an empty loaded value, which is what the new-row cases use.
    return {QLatin1String(name), QLatin1String(text), true, QLatin1String(loaded)};
}
// An untouched column keeps its flag false and its loaded value equal to its text. The update case
// checks that a change made elsewhere to such a column survives the save.
Column untouched(const char* name, const char* text)
{
    return {QLatin1String(name), QLatin1String(text), false, QLatin1String(text)};
}

// The tests expect an empty key to be added as a new row. std::nullopt gives the record no owner
// row to check.
RecordValue machine(const char* key, std::vector<Column> columns)
{
    return {QStringLiteral("Machines"), QStringLiteral("ID_Machine"), QLatin1String(key), std::move(columns),
            std::nullopt};
}

RecordValue emailAccount(const char* key, const char* person, std::vector<Column> columns)
{
    // The person's ID goes first as an unedited column with an empty loaded value. The person is
    // also named as the owner in People, so a save can report a deleted person as gone, as two
    // cases below expect.
    columns.insert(columns.begin(), Column{QStringLiteral("ID_People"), QLatin1String(person), false, {}});
    return {QStringLiteral("Email"), QStringLiteral("ID_Email"), QLatin1String(key), std::move(columns),
            RecordValue::Owner{QStringLiteral("People"), QStringLiteral("ID_People"), QLatin1String(person)}};
}

// Reads every row back as one pipe-joined line in key order, so a whole table compares as a list.
// coalesce turns a NULL Notes into an empty last field, as in '8|new|mod|'.
const QString everyMachine = QStringLiteral(
    "SELECT ID_Machine || '|' || MachineName || '|' || Model || '|' || coalesce(Notes, '') FROM Machines "
    "ORDER BY ID_Machine");
// Covers only the key, the owner and the address, which are the columns the e-mail cases change or
// check.
const QString everyAccount =
    QStringLiteral("SELECT ID_Email || '|' || ID_People || '|' || EmailAddress FROM Email ORDER BY ID_Email");

} // namespace

// Each test starts from machine 7, person 3 (Ann) and her e-mail account 5. The expected rows rely
// on these keys and on new rows getting 8 and 6.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh TempDatabase for each test means no case sees another case's triggers, deletes
        // or inserts. cleanup drops it afterwards.
        m_file = std::make_unique<TempDatabase>();
        m_file->exec(QStringLiteral(
            "INSERT INTO Machines (ID_Machine, MachineName, Model, Notes) VALUES (7, 'm1', 'x1', 'n1')"));
        m_file->exec(QStringLiteral("INSERT INTO People (ID_People, FirstName) VALUES (3, 'Ann')"));
        m_file->exec(
            QStringLiteral("INSERT INTO Email (ID_Email, ID_People, EmailAddress) VALUES (5, 3, 'ann@example.org')"));
    }
    void cleanup() { m_file.reset(); }

    void save_data();
    void save();
    void loadReadsTheWholeRowByItsKey();

private:
    std::unique_ptr<TempDatabase> m_file;
};

void TestRecords::save_data()
{
    QTest::addColumn<QStringList>("meanwhile"); // what happens to the inventory after the record was loaded
    QTest::addColumn<RecordValue>("record");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // The store's error number, which both the outcome and the database must report; 0 when
    // nothing failed.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("newKey"); // a select of the key the new row got; empty when none is added
    QTest::addColumn<QString>("rows");   // a select of what is stored afterwards
    QTest::addColumn<QStringList>("stored");

    // The kind is stored and compared as an int, so the data column needs no metatype for
    // Outcome::Kind.
    const auto kind = [](Outcome::Kind k) { return static_cast<int>(k); };
    // These triggers abort every update or insert on Machines with the text 'refused', so the
    // store itself fails the statement. The last two rows expect that text as the outcome's
    // message.
    const QString refuseUpdate =
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Machines BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QString refuseInsert =
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Machines BEGIN SELECT RAISE(ABORT, 'refused'); END");

    QTest::newRow("a record without a key is added with a key of its own")
        << QStringList{} << machine("", {edited("MachineName", "new"), edited("Model", "mod")})
        << kind(Outcome::Kind::Added) << QString() << 0
        << QStringLiteral("SELECT ID_Machine FROM Machines WHERE MachineName = 'new'") << everyMachine
        << QStringList{"7|m1|x1|n1", "8|new|mod|"};
    // The record asks for Seats 5 and SeatsAvailable 2, yet '5|5' is expected: a new product is
    // stored with every seat free, whatever was entered for SeatsAvailable.
    QTest::newRow("a new product starts with every seat free")
        << QStringList{}
        << RecordValue{QStringLiteral("Software"),
                       QStringLiteral("ID_Software"),
                       {},
                       {edited("Product", "Office"), edited("Seats", "5"), edited("SeatsAvailable", "2")},
                       std::nullopt}
        << kind(Outcome::Kind::Added) << QString() << 0
        << QStringLiteral("SELECT ID_Software FROM Software WHERE Product = 'Office'")
        << QStringLiteral("SELECT Product || '|' || Seats || '|' || SeatsAvailable FROM Software")
        << QStringList{"Office|5|5"};
    QTest::newRow("a new e-mail account of a person who is there")
        << QStringList{} << emailAccount("", "3", {edited("EmailAddress", "ann@example.net")})
        << kind(Outcome::Kind::Added) << QString() << 0
        << QStringLiteral("SELECT ID_Email FROM Email WHERE EmailAddress = 'ann@example.net'") << everyAccount
        << QStringList{"5|3|ann@example.org", "6|3|ann@example.net"};
    // Only MachineName is edited. Model and Notes are untouched, so the meanwhile update to x2 and
    // n2 must survive, giving '7|m2|x2|n2'.
    QTest::newRow("an update writes only edited columns and keeps a change elsewhere to the others")
        << QStringList{"UPDATE Machines SET Model = 'x2', Notes = 'n2' WHERE ID_Machine = 7"}
        << machine("7", {edited("MachineName", "m2", "m1"), untouched("Model", "x1"), untouched("Notes", "n1")})
        << kind(Outcome::Kind::Updated) << QString() << 0 << QString() << everyMachine << QStringList{"7|m2|x2|n2"};
    // The account is still there but its owner is not. The outcome names the person, and the
    // account keeps its loaded address.
    QTest::newRow("an edited e-mail account of a person deleted elsewhere")
        << QStringList{"DELETE FROM People WHERE ID_People = 3"}
        << emailAccount("5", "3", {edited("EmailAddress", "ann@example.net", "ann@example.org")})
        << kind(Outcome::Kind::Gone) << QStringLiteral("This person is no longer in the database.") << 0 << QString()
        << everyAccount << QStringList{"5|3|ann@example.org"};
    // MachineName was loaded as m1 but now reads 'theirs'. Model was not changed elsewhere, yet it
    // is not written either: it stays x1.
    QTest::newRow("an edited column changed elsewhere refuses the whole save")
        << QStringList{"UPDATE Machines SET MachineName = 'theirs' WHERE ID_Machine = 7"}
        << machine("7", {edited("MachineName", "mine", "m1"), edited("Model", "x9", "x1")})
        << kind(Outcome::Kind::ChangedElsewhere)
        << QStringLiteral("This machine was changed by someone else since you loaded it.") << 0 << QString()
        << everyMachine << QStringList{"7|theirs|x1|n1"};
    // The row list comes back empty, because the machine itself was deleted.
    QTest::newRow("a record deleted elsewhere is gone")
        << QStringList{"DELETE FROM Machines WHERE ID_Machine = 7"} << machine("7", {edited("MachineName", "m2", "m1")})
        << kind(Outcome::Kind::Gone) << QStringLiteral("This machine is no longer in the database.") << 0 << QString()
        << everyMachine << QStringList{};
    // No row 6 appears: an account cannot be added under an owner who is gone.
    QTest::newRow("a new e-mail account of a person deleted elsewhere")
        << QStringList{"DELETE FROM People WHERE ID_People = 3"}
        << emailAccount("", "3", {edited("EmailAddress", "ann@example.net")}) << kind(Outcome::Kind::Gone)
        << QStringLiteral("This person is no longer in the database.") << 0 << QString() << everyAccount
        << QStringList{"5|3|ann@example.org"};
    QTest::newRow("an e-mail account deleted elsewhere")
        << QStringList{"DELETE FROM Email WHERE ID_Email = 5"}
        << emailAccount("5", "3", {edited("EmailAddress", "ann@example.net", "ann@example.org")})
        << kind(Outcome::Kind::Gone) << QStringLiteral("This e-mail account is no longer in the database.") << 0
        << QString() << everyAccount << QStringList{};
    // The trigger's text and a nonzero code come back as a Failed outcome, and the table is
    // unchanged.
    QTest::newRow("the store refuses an update")
        << QStringList{refuseUpdate} << machine("7", {edited("MachineName", "m2", "m1")}) << kind(Outcome::Kind::Failed)
        << QStringLiteral("refused") << 19 << QString() << everyMachine << QStringList{"7|m1|x1|n1"};
    // A failed insert also leaves no key in the outcome, since newKey is empty.
    QTest::newRow("the store refuses an insert")
        << QStringList{refuseInsert} << machine("", {edited("MachineName", "new")}) << kind(Outcome::Kind::Failed)
        << QStringLiteral("refused") << 19 << QString() << everyMachine << QStringList{"7|m1|x1|n1"};
}

// The meanwhile statements run first, as changes by someone else between loading and saving. The
// test then saves and checks the outcome, the database's state and the stored rows.
void TestRecords::save()
{
    QFETCH(QStringList, meanwhile);
    QFETCH(RecordValue, record);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(QString, newKey);
    QFETCH(QString, rows);
    QFETCH(QStringList, stored);
    for (const QString& statement : meanwhile)
        m_file->exec(statement);

    Database& db = m_file->db();
    const Outcome outcome = Records::save(db, record);

    QCOMPARE(static_cast<int>(outcome.kind), kind);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.code, code);
    // The expected key is read from the file by the newKey select, so the test does not fix its
    // value. When no row is added, the outcome key must be empty.
    QCOMPARE(outcome.key, newKey.isEmpty() ? QString() : m_file->value(newKey));
    // This extra check stops an empty key from matching just because the select found nothing.
    if (!newKey.isEmpty())
        QVERIFY(!outcome.key.isEmpty());
    // Whatever came of it, no transaction is left open; a failure leaves the store's reason behind.
    QVERIFY(!db.inTransaction());
    // error() must be set exactly when a code is expected, and errorCode() must equal that code,
    // so a success leaves no error behind.
    QCOMPARE(db.error(), code != 0);
    QCOMPARE(db.errorCode(), code);
    QCOMPARE(m_file->column(rows), stored);
}

void TestRecords::loadReadsTheWholeRowByItsKey()
{
    Database& db = m_file->db();
    const LoadedRecord found = Records::load(db, QStringLiteral("Machines"), QStringLiteral("ID_Machine"), "7");
    QVERIFY(found.found());
    QCOMPARE(found.field(QStringLiteral("MachineName")), QStringLiteral("m1"));
    // 'notes' in lower case still finds the Notes column, and an unknown column gives an empty
    // string.
    QCOMPARE(found.field(QStringLiteral("notes")), QStringLiteral("n1"));
    QCOMPARE(found.field(QStringLiteral("NoSuchColumn")), QString());
    // A loaded row must not count as gone.
    QVERIFY(!Records::isGone(db, QStringLiteral("Machines"), QStringLiteral("ID_Machine"), "7"));

    // Key 8 does not exist, so load reports Gone with the machine message, and isGone agrees.
    const LoadedRecord gone = Records::load(db, QStringLiteral("Machines"), QStringLiteral("ID_Machine"), "8");
    QCOMPARE(gone.outcome.kind, Outcome::Kind::Gone);
    QCOMPARE(gone.outcome.message, QStringLiteral("This machine is no longer in the database."));
    QVERIFY(Records::isGone(db, QStringLiteral("Machines"), QStringLiteral("ID_Machine"), "8"));

    // A missing table is a failure with a nonzero code, not a gone row, so isGone says false for
    // it.
    const LoadedRecord failed = Records::load(db, QStringLiteral("NoSuchTable"), QStringLiteral("ID"), "1");
    QCOMPARE(failed.outcome.kind, Outcome::Kind::Failed);
    QVERIFY(failed.outcome.code != 0);
    QVERIFY(!Records::isGone(db, QStringLiteral("NoSuchTable"), QStringLiteral("ID"), "1"));
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
