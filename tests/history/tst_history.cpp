// The history's own parts: where entries are kept, what they keep and how they are read back.
// What each change of the inventory records is tested with the change itself.
#include "../support/Fixtures.h"

#include "inventory/History.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/Transaction.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Builds a Changed entry on the Machines table whose record name is always ws-01 and whose only
// change is the Model column going from before to after. Tests vary just the key and the two
// texts.
History::Entry changedMachine(const QString& key, const QString& before, const QString& after)
{
    History::Entry entry;
    entry.action = History::Action::Changed;
    entry.table = QStringLiteral("Machines");
    entry.key = key;
    entry.name = QStringLiteral("ws-01");
    entry.changes.push_back({QStringLiteral("Model"), before, after});
    return entry;
}

// Gathers one column from each row that History::list returns, in the order it returns them. If
// list gives no result set, the single item "failed: " plus the database's error message comes
// back instead, so a comparison against an expected list fails with the reason shown rather than
// looking empty.
QStringList listed(Database& db, const History::Query& query, const QString& column)
{
    QStringList values;
    auto rows = History::list(db, query);
    if (!rows)
        return {QStringLiteral("failed: ") + db.errorMessage()};
    for (; !rows->eof(); rows->moveNext())
        values.append(rows->field(column));
    return values;
}

} // namespace

// Each slot opens its own TempDatabase, so no test sees entries or a history table left by
// another.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    // Every read is made against an inventory that has no history table. list must give an empty
    // list, not the failure text, and read of id 1 must give nothing. Comparing table names before
    // and after shows that none of these reads creates the table.
    void anInventoryWithoutHistoryListsNothingAndStaysAsItIs()
    {
        TempDatabase file;
        const QStringList before = file.db().tableNames();
        QVERIFY(!History::exists(file.db()));
        QCOMPARE(listed(file.db(), {}, QStringLiteral("ID_History")), QStringList());
        QVERIFY(!History::read(file.db(), 1));
        QCOMPARE(file.db().tableNames(), before);
    }

    void theFirstEntryMakesTheTableAndGoesWithItsTransaction()
    {
        TempDatabase file;
        {
            // The entry is recorded in a write transaction that is never committed, so leaving the
            // block ends it without a commit.
            Transaction transaction(file.db(), Transaction::Kind::Write);
            QVERIFY(History::record(file.db(),
                                    changedMachine(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"))));
            QVERIFY(History::exists(file.db()));
            // Not committed: the table and the entry go with the rollback.
        }
        QVERIFY(!History::exists(file.db()));
        // A later change makes it again: nothing remembered the table that went.
        {
            Transaction transaction(file.db(), Transaction::Kind::Write);
            QVERIFY(History::record(file.db(),
                                    changedMachine(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"))));
            QVERIFY(transaction.commit());
        }
        // Only one row is counted, so the rolled-back entry left nothing behind.
        QCOMPARE(file.count(QStringLiteral("QuorvaneHistory")), 1);
        // The id is the first listed row, the only one here. On an empty list value(0) gives an
        // empty string, which toLongLong turns into 0.
        const auto stored =
            History::read(file.db(), listed(file.db(), {}, QStringLiteral("ID_History")).value(0).toLongLong());
        QVERIFY(stored);
        QCOMPARE(stored->entry.action, History::Action::Changed);
        QCOMPARE(stored->entry.changes.size(), size_t(1));
        QCOMPARE(stored->entry.changes[0].after, QStringLiteral("b"));
        // With no OriginScope alive, the recorded origin is Quorvane, the same value
        // History::origin() returns after a scope ends in theOriginIsWhereTheChangeWasMade.
        QCOMPARE(stored->from, QStringLiteral("Quorvane"));
        QVERIFY(!stored->who.isEmpty());
        // Only the shape of who is checked, a non-empty text holding an @, not any particular
        // name.
        QVERIFY(stored->who.contains(QLatin1Char('@')));
        // The time must lie within a minute of now, either side, and be kept as UTC.
        QVERIFY(qAbs(stored->when.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        QCOMPARE(stored->when.timeSpec(), Qt::UTC);
    }

    void detailsKeepTextByteForByteAndNoPassword_data()
    {
        QTest::addColumn<QString>("text");
        // Each row holds text that storage could quietly alter: empty, blanks and a tab at the
        // ends, mixed CRLF and LF, JSON-like quotes and backslashes, an accent as a separate
        // combining mark, and characters outside the basic plane.
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks kept") << QStringLiteral("  two  words \t");
        QTest::newRow("lines") << QStringLiteral("one\r\ntwo\nthree");
        QTest::newRow("quotes and json") << QStringLiteral("{\"a\": \"b\\\"c\"} \\\\ '");
        QTest::newRow("accents decomposed") << QStringLiteral("Garci\u0301a");
        QTest::newRow("outside the basic plane") << QStringLiteral("\U0001F600 \u4E2D");
    }
    void detailsKeepTextByteForByteAndNoPassword()
    {
        QFETCH(QString, text);
        TempDatabase file;
        // after is the row's text with x appended, so before and after differ even for the empty
        // row.
        History::Entry entry = changedMachine(QStringLiteral("4"), text, text + QStringLiteral("x"));
        // The AdminPassword change and the BUAdminPassword column of the deleted row carry texts
        // containing Secret, the marker searched for at the end.
        entry.changes.push_back(
            {QStringLiteral("AdminPassword"), QStringLiteral("old-Secret-1"), QStringLiteral("new-Secret-2")});
        entry.deleted.push_back(
            {QStringLiteral("Machines"),
             {QStringLiteral("ID_Machine"), QStringLiteral("Notes"), QStringLiteral("BUAdminPassword")},
             {QStringLiteral("4"), text, QStringLiteral("bu-Secret-3")}});
        {
            Transaction transaction(file.db(), Transaction::Kind::Write);
            QVERIFY(History::record(file.db(), entry));
            QVERIFY(transaction.commit());
        }
        const auto stored =
            History::read(file.db(), listed(file.db(), {}, QStringLiteral("ID_History")).value(0).toLongLong());
        QVERIFY(stored);
        QCOMPARE(stored->entry.changes.size(), size_t(2));
        // The texts must come back unaltered, so the combining accent stays separate and CRLF is
        // not turned into LF.
        QCOMPARE(stored->entry.changes[0].before.toUtf8(), text.toUtf8());
        QCOMPARE(stored->entry.changes[0].after.toUtf8(), (text + QStringLiteral("x")).toUtf8());
        // The password change keeps its place in the list and is flagged password, but both of its
        // texts read back empty.
        QVERIFY(stored->entry.changes[1].password);
        QCOMPARE(stored->entry.changes[1].before, QString());
        QCOMPARE(stored->entry.changes[1].after, QString());
        QCOMPARE(stored->entry.deleted.size(), size_t(1));
        // The deleted row loses BUAdminPassword entirely, column and value, which leaves
        // ID_Machine and Notes.
        QCOMPARE(stored->entry.deleted[0].columns,
                 (QStringList{QStringLiteral("ID_Machine"), QStringLiteral("Notes")}));
        QCOMPARE(stored->entry.deleted[0].value(QStringLiteral("Notes")).toUtf8(), text.toUtf8());
        // The summary still says the password column changed, without either value.
        QVERIFY(stored->summary.contains(QStringLiteral("AdminPassword changed")));
        // No password reaches any column of the table.
        const QString everything = file.column(QStringLiteral("SELECT ChangedBy || ChangedFrom || TableName || "
                                                              "RecordKey || RecordName || Action || Summary || Details "
                                                              "FROM QuorvaneHistory"))
                                       .join(QLatin1Char('\n'));
        // All three secret texts contain Secret, so a single search over every text column shows
        // that none of them was stored.
        QVERIFY(!everything.contains(QLatin1String("Secret")));
    }

    // The details are the very text QJsonDocument writes compact for what they hold: read and written
    // again by it, they come back byte for byte, and read back they give every text as it was.
    void detailsAreTheTextQJsonDocumentWrites_data()
    {
        // Rows add NUL and other control characters, quotes, backslashes and a slash, U+FFFF, and
        // lone surrogates that form no valid pair.
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain") << QStringLiteral("WS-01");
        QTest::newRow("quotes and backslashes") << QStringLiteral("{\"a\": \"b\\\"c\"} \\\\ '/");
        QTest::newRow("control characters") << QString(QChar(0)) + QString::fromUtf16(u"\u0001\b\f\n\r\t\u001f \u007f");
        QTest::newRow("beyond ASCII") << QStringLiteral("Garci\u0301a \u00e9 \U0001F600 \u4E2D \uFFFF");
        QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00) +
                                                QStringLiteral("y") + QChar(0xD83D);
    }
    void detailsAreTheTextQJsonDocumentWrites()
    {
        QFETCH(QString, text);
        // No database is needed: detailsText and readDetails work on the entry alone.
        History::Entry entry = changedMachine(QStringLiteral("4"), text, text + QStringLiteral("x"));
        // This change names its own table and key, Software and 12, and both are expected to
        // survive the round trip.
        entry.changes.push_back({QStringLiteral("SeatsAvailable"), text, QStringLiteral("9"), false,
                                 QStringLiteral("Software"), QStringLiteral("12")});
        // Neither password change sets the flag, and Password passes false on the People table.
        // Both are still expected to read back flagged password and with empty texts.
        entry.changes.push_back({QStringLiteral("AdminPassword"), QStringLiteral("a"), QStringLiteral("b")});
        entry.changes.push_back({QStringLiteral("Password"), QStringLiteral("c"), QStringLiteral("d"), false,
                                 QStringLiteral("People"), QStringLiteral("3")});
        // Only columns that hold text are kept for an added row. With the empty row,
        // SoftwareProduct drops and just 7 remains.
        entry.added.push_back({QStringLiteral("MachineSoftware"),
                               {QStringLiteral("ID_MachineSoftware"), QStringLiteral("SoftwareProduct")},
                               {QStringLiteral("7"), text}});
        // AdminPassword is expected to drop from this deleted row, leaving ID_Machine and Notes.
        entry.deleted.push_back(
            {QStringLiteral("Machines"),
             {QStringLiteral("ID_Machine"), QStringLiteral("AdminPassword"), QStringLiteral("Notes")},
             {QStringLiteral("4"), QStringLiteral("s"), text}});
        // A deleted row with no columns is still kept, as deleted[1].
        entry.deleted.push_back({QStringLiteral("Email"), {}, {}});
        // The same columns in two tables: a password in one of them only.
        const QStringList shared{QStringLiteral("ID_People"), QStringLiteral("Password")};
        // Password is dropped from the People row but kept in the Resources row, so what counts as
        // a password depends on the table as well as the column.
        entry.deleted.push_back(
            {QStringLiteral("People"), shared, {QStringLiteral("3"), QStringLiteral("pw-Secret-4")}});
        entry.deleted.push_back({QStringLiteral("Resources"), shared, {QStringLiteral("5"), text}});
        // Each seat entry gives a product key, then before and after, as seats[0].before and
        // seats[1].productKey show.
        entry.seats.push_back({QStringLiteral("12"), text, QStringLiteral("9")});
        entry.seats.push_back({QStringLiteral("13"), QStringLiteral("1"), QStringLiteral("0")});

        const QString details = History::detailsText(entry);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(details.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Parsing the details and writing them again compact gives the same text, so detailsText
        // already writes QJsonDocument's own compact form, with its key order and escapes.
        QCOMPARE(QString::fromUtf8(document.toJson(QJsonDocument::Compact)), details);

        History::Entry back;
        QVERIFY(History::readDetails(details, back));
        QCOMPARE(back.changes.size(), size_t(4));
        QCOMPARE(back.changes[0].before, text);
        QCOMPARE(back.changes[0].after, text + QStringLiteral("x"));
        QCOMPARE(back.changes[1].before, text);
        QCOMPARE(back.changes[1].table, QStringLiteral("Software"));
        QCOMPARE(back.changes[1].key, QStringLiteral("12"));
        QVERIFY(back.changes[2].password && back.changes[3].password);
        QCOMPARE(back.changes[3].after, QString());
        QCOMPARE(back.added.size(), size_t(1));
        // An added row keeps only the columns that hold text.
        QCOMPARE(back.added[0].values,
                 text.isEmpty() ? QStringList{QStringLiteral("7")} : (QStringList{QStringLiteral("7"), text}));
        // All four deleted rows come back in order, including the empty Email one.
        QCOMPARE(back.deleted.size(), size_t(4));
        QCOMPARE(back.deleted[0].columns, (QStringList{QStringLiteral("ID_Machine"), QStringLiteral("Notes")}));
        QCOMPARE(back.deleted[0].values, (QStringList{QStringLiteral("4"), text}));
        QCOMPARE(back.deleted[1].table, QStringLiteral("Email"));
        QCOMPARE(back.deleted[2].columns, QStringList{QStringLiteral("ID_People")});
        QCOMPARE(back.deleted[2].values, QStringList{QStringLiteral("3")});
        QCOMPARE(back.deleted[3].columns, shared);
        QCOMPARE(back.deleted[3].values, (QStringList{QStringLiteral("5"), text}));
        QVERIFY(!details.contains(QLatin1String("Secret")));
        QCOMPARE(back.seats.size(), size_t(2));
        QCOMPARE(back.seats[0].before, text);
        QCOMPARE(back.seats[1].productKey, QStringLiteral("13"));
    }

    void aRecordsHistoryHoldsItsOwnEntriesAndThoseAboutItNewestFirst()
    {
        TempDatabase file;
        QStringList made;
        {
            // The four entries are recorded in one transaction, in the order the later checks
            // expect as ids 1 to 4.
            Transaction transaction(file.db(), Transaction::Kind::Write);
            QVERIFY(History::record(file.db(),
                                    changedMachine(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"))));
            QVERIFY(History::record(file.db(),
                                    changedMachine(QStringLiteral("2"), QStringLiteral("c"), QStringLiteral("d"))));
            // The attach is recorded on machine 2 and names person 1, so it is expected in the
            // lists of both records.
            History::Entry attach;
            attach.action = History::Action::PersonAttached;
            attach.table = QStringLiteral("Machines");
            attach.key = QStringLiteral("2");
            attach.relatedTable = QStringLiteral("People");
            attach.relatedKey = QStringLiteral("1");
            attach.relatedName = QStringLiteral("Ann Lee");
            QVERIFY(History::record(file.db(), attach));
            QVERIFY(History::record(file.db(),
                                    changedMachine(QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("e"))));
            QVERIFY(transaction.commit());
        }
        // The query fields are table, key, then the two date bounds. Machine 1 has entries 1 and
        // 4, listed newest first.
        QCOMPARE(
            listed(file.db(), {QStringLiteral("Machines"), QStringLiteral("1"), {}, {}}, QStringLiteral("ID_History")),
            (QStringList{QStringLiteral("4"), QStringLiteral("1")}));
        // The Action column holds a readable text for each action, not the enum's name.
        QCOMPARE(listed(file.db(), {QStringLiteral("Machines"), QStringLiteral("2"), {}, {}}, QStringLiteral("Action")),
                 (QStringList{QStringLiteral("person attached"), QStringLiteral("changed")}));
        // The person's history shows the attach made on the machine.
        QCOMPARE(listed(file.db(), {QStringLiteral("People"), QStringLiteral("1"), {}, {}}, QStringLiteral("Summary")),
                 (QStringList{QStringLiteral("Person: Ann Lee")}));
        // Dates bound the list.
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3600);
        // A lower bound an hour ahead leaves nothing, and an upper bound an hour ahead keeps all
        // four.
        QCOMPARE(listed(file.db(), {{}, {}, later, {}}, QStringLiteral("ID_History")), QStringList());
        QCOMPARE(listed(file.db(), {{}, {}, {}, later}, QStringLiteral("ID_History")).size(), 4);
    }

    void theOriginIsWhereTheChangeWasMade()
    {
        TempDatabase file;
        {
            // The scope sets the origin for as long as it lives. Its text is what ChangedFrom
            // holds for the entry recorded inside it.
            History::OriginScope scope(QStringLiteral("quorvane import"));
            Transaction transaction(file.db(), Transaction::Kind::Write);
            // The before text is left empty here.
            QVERIFY(History::record(file.db(), changedMachine(QStringLiteral("1"), {}, QStringLiteral("b"))));
            QVERIFY(transaction.commit());
        }
        // Once the scope is gone, the origin is Quorvane again.
        QCOMPARE(History::origin(), QStringLiteral("Quorvane"));
        QCOMPARE(file.value(QStringLiteral("SELECT ChangedFrom FROM QuorvaneHistory")),
                 QStringLiteral("quorvane import"));
    }
};

// Runs the slots without a GUI application, each _data slot feeding rows to the test of the same
// name.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
