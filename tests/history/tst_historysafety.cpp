// The history beside the inventory's safety nets: backups and restores keep it, the check leaves it
// be and notes its repairs in it, it is exported like a table, and its older entries can be removed.
#include "../support/Fixtures.h"

#include "inventory/Backups.h"
#include "inventory/Check.h"
#include "inventory/History.h"
#include "inventory/InventoryFile.h"
#include "inventory/Transfer.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

// The entry is built in memory only; nothing is written. The name is "ws-" plus the key, so key
// "1" gives "ws-1", which the export test looks for.
History::Entry changedMachine(const QString& key, const QString& before, const QString& after)
{
    History::Entry entry;
    entry.action = History::Action::Changed;
    entry.table = QStringLiteral("Machines");
    entry.key = key;
    entry.name = QStringLiteral("ws-") + key;
    // The change is to the Notes column. `before` and `after` are passed through unchanged, so
    // tests can place any text in either.
    entry.changes.push_back({QStringLiteral("Notes"), before, after});
    return entry;
}

void recordEntries(Database& db, const std::vector<History::Entry>& entries)
{
    // Every entry is written inside one write transaction. Any failure, including the commit,
    // stops the test with the database's message.
    Transaction transaction(db, Transaction::Kind::Write);
    for (const History::Entry& entry : entries) {
        if (!History::record(db, entry))
            qFatal("cannot record: %s", qPrintable(db.errorMessage()));
    }
    if (!transaction.commit())
        qFatal("cannot commit: %s", qPrintable(db.errorMessage()));
}

// The position of a column in entries' rows.
int at(const char* column)
{
    // Rows from historyRows are compared by position in Schema::historyTable().columns. An unknown
    // name gives -1, and QStringList::value then returns an empty string.
    return int(Schema::historyTable().columns.indexOf(QLatin1String(column)));
}

} // namespace

class TestHistorySafety : public QObject
{
    Q_OBJECT

private slots:
    void aBackupHoldsTheHistoryAsItIs()
    {
        TempDatabase inventory;
        QTemporaryDir folder;
        // Tabs, quotes, a newline, non-ASCII characters including one outside the Basic
        // Multilingual Plane, and a backslash sequence, to check that a backup copies history text
        // unchanged.
        const QString awkward = QStringLiteral("tab\there, \"quoted\"\nline \u00e9\U0001F600 \\N");
        // The same text is the new value of one entry and the old value of the other, so it
        // appears in both value columns.
        recordEntries(inventory.db(), {changedMachine(QStringLiteral("1"), {}, awkward),
                                       changedMachine(QStringLiteral("2"), awkward, QStringLiteral("b"))});
        const QList<QStringList> before = historyRows(inventory.db());
        QCOMPARE(before.size(), 2);

        const Backups::Made made = Backups::make(inventory.path(), folder.path(), Backups::Kind::UserMade);
        QVERIFY2(made.outcome.ok(), qPrintable(made.outcome.message));
        Database backup;
        // InventoryFile::open returns an empty string on success and an error message otherwise.
        QCOMPARE(InventoryFile::open(backup, made.path), QString());
        QCOMPARE(historyRows(backup), before);
        // Making the backup changed nothing in the inventory's history either.
        QCOMPARE(historyRows(inventory.db()), before);
    }

    void aRestoreBringsBackTheBackupsHistoryAndNotesItself()
    {
        // Backups::restore works on an inventory file, so this test does not run against a server.
        if (onServer())
            QSKIP("a backup is restored into a file only");
        TempDatabase inventory;
        QTemporaryDir folder;
        recordEntries(inventory.db(), {changedMachine(QStringLiteral("1"), {}, QStringLiteral("a"))});
        const Backups::Made made = Backups::make(inventory.path(), folder.path(), Backups::Kind::UserMade);
        QVERIFY(made.outcome.ok());
        const QList<QStringList> backedUp = historyRows(inventory.db());
        // This second entry is made after the backup, so it is absent from what the backup holds.
        recordEntries(inventory.db(), {changedMachine(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"))});

        const Backups::Restored restored = Backups::restore(inventory.db(), made.path, folder.path());
        QVERIFY2(restored.outcome.ok(), qPrintable(restored.outcome.message));
        const QList<QStringList> now = historyRows(inventory.db());
        // After the restore the history holds the backed-up entry and the restore's own entry; the
        // entry made after the backup is gone.
        QCOMPARE(now.size(), 2);
        QCOMPARE(now.constFirst(), backedUp.constFirst());
        const QStringList& noted = now.constLast();
        QCOMPARE(noted.value(at("Action")), QStringLiteral("restored"));
        // The restore entry names the backup file by file name only. It has no table or key, but
        // it has a batch.
        QCOMPARE(noted.value(at("RecordName")), QFileInfo(made.path).fileName());
        QCOMPARE(noted.value(at("TableName")), QString());
        QCOMPARE(noted.value(at("RecordKey")), QString());
        QVERIFY(!noted.value(at("Batch")).isEmpty());
        // The safety backup of the state before holds both entries made before the restore, and no more.
        Database safety;
        // The backup that restore makes of the prior state (restored.safetyBackup) must hold both
        // entries that existed before the restore.
        QCOMPARE(InventoryFile::open(safety, restored.safetyBackup), QString());
        QCOMPARE(historyRows(safety).size(), 2);
        // Nothing of the restore's own work is left in the folder.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("restoring")),
                 QStringList());
    }

    void aBackupWithoutHistoryIsRestoredWithOnlyTheRestoresEntry()
    {
        if (onServer())
            QSKIP("a backup is restored into a file only");
        TempDatabase inventory;
        QTemporaryDir folder;
        // The backup is made before any entry exists, so the file restored has no history of its
        // own.
        const Backups::Made made = Backups::make(inventory.path(), folder.path(), Backups::Kind::UserMade);
        QVERIFY(made.outcome.ok());
        recordEntries(inventory.db(), {changedMachine(QStringLiteral("1"), {}, QStringLiteral("a"))});
        const Backups::Restored restored = Backups::restore(inventory.db(), made.path, folder.path());
        QVERIFY2(restored.outcome.ok(), qPrintable(restored.outcome.message));
        const QList<QStringList> now = historyRows(inventory.db());
        // The entry recorded after the backup is lost with the restore, and only the restore's
        // entry is left.
        QCOMPARE(now.size(), 1);
        QCOMPARE(now.constFirst().value(at("Action")), QStringLiteral("restored"));
    }

    void theCheckPassesTheHistoryByAndItsRepairNotesEachFault()
    {
        TempDatabase inventory;
        QTemporaryDir folder;
        const QString machine = addMachine(inventory);
        // Four seats, all marked free, yet one installation is added below, so the seat count is
        // one too high.
        const QString product = addSoftware(
            inventory, {{"Product", "Office"}, {"Version", "2021"}, {"Seats", "4"}, {"SeatsAvailable", "4"}});
        inventory.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", product}});
        // Person 42 does not exist, which makes this link an orphan.
        const QString orphan =
            inventory.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", "42"}});
        // Entries about records that are gone, as every deletion leaves them.
        recordEntries(inventory.db(), {changedMachine(QStringLiteral("999"), {}, QStringLiteral("a"))});

        const Check::Report report = Check::run(inventory.db());
        QVERIFY(report.ran);
        QCOMPARE(report.orphans.size(), 1);
        QCOMPARE(report.orphans.constFirst().table, QStringLiteral("MachinePeople"));
        // There are two problems: the orphan link and the wrong seat count.
        QCOMPARE(report.problems(), 2);

        const Check::Repaired repaired = Check::repair(inventory.db(), folder.path());
        QVERIFY2(repaired.outcome.ok(), qPrintable(repaired.outcome.message));
        QCOMPARE(repaired.changes.size(), 2);
        const QList<QStringList> now = historyRows(inventory.db());
        // The earlier entry plus one repair entry per fault. The orphan's entry comes second and
        // the seat count's third.
        QCOMPARE(now.size(), 3);
        const QStringList& removed = now.at(1);
        const QStringList& set = now.at(2);
        for (const QStringList& entry : {removed, set}) {
            QCOMPARE(entry.value(at("Action")), QStringLiteral("repaired"));
            QVERIFY(!entry.value(at("Batch")).isEmpty());
        }
        // Both repair entries share one non-empty batch.
        QCOMPARE(removed.value(at("Batch")), set.value(at("Batch")));

        const auto orphanEntry = History::read(inventory.db(), removed.value(at("ID_History")).toLongLong());
        QVERIFY(orphanEntry);
        QCOMPARE(orphanEntry->entry.table, QStringLiteral("MachinePeople"));
        QCOMPARE(orphanEntry->entry.key, orphan);
        // The removed orphan row is kept whole in `deleted`, with its machine and its missing
        // person.
        QCOMPARE(orphanEntry->entry.deleted.size(), size_t(1));
        QCOMPARE(orphanEntry->entry.deleted[0].table, QStringLiteral("MachinePeople"));
        QCOMPARE(orphanEntry->entry.deleted[0].value(QStringLiteral("ID_People")), QStringLiteral("42"));
        QCOMPARE(orphanEntry->entry.deleted[0].value(QStringLiteral("ID_Machine")), machine);

        const auto seatEntry = History::read(inventory.db(), set.value(at("ID_History")).toLongLong());
        QVERIFY(seatEntry);
        QCOMPARE(seatEntry->entry.table, QStringLiteral("Software"));
        QCOMPARE(seatEntry->entry.key, product);
        QCOMPARE(seatEntry->entry.name, QStringLiteral("Office 2021"));
        QCOMPARE(seatEntry->entry.changes.size(), size_t(1));
        QCOMPARE(seatEntry->entry.changes[0].column, QStringLiteral("SeatsAvailable"));
        // The count goes from "4" to "3", matching the one installation.
        QCOMPARE(seatEntry->entry.changes[0].before, QStringLiteral("4"));
        QCOMPARE(seatEntry->entry.changes[0].after, QStringLiteral("3"));

        // After the repair the check finds nothing, the history's entries included.
        QCOMPARE(Check::run(inventory.db()).problems(), 0);
    }

    // Each kind of fault is repaired by one statement for all its rows; what it leaves, and the entry
    // each fault repaired gets, are as they were when each was repaired on its own.
    void aRepairOfManyKindsOfFaultsNotesEachFaultAsItsOwn()
    {
        TempDatabase inventory;
        QTemporaryDir folder;
        const QString machine = addMachine(inventory, {{"MachineName", "ws-1"}});
        const QString person = addPerson(inventory, {{"FirstName", "Ada"}, {"LastName", "Lovelace"}});
        const QString office = addSoftware(
            inventory, {{"Product", "Office"}, {"Version", "2021"}, {"Seats", "4"}, {"SeatsAvailable", "4"}});
        // Paint has an empty SeatsAvailable and no installations, so the repair must set it to 2.
        const QString paint = addSoftware(inventory, {{"Product", "Paint"}, {"Seats", "2"}, {"SeatsAvailable", ""}});
        // Sound's count already holds and must stay untouched.
        addSoftware(inventory, {{"Product", "Sound"}, {"Seats", "1"}, {"SeatsAvailable", "1"}});
        inventory.addRow(QStringLiteral("MachineSoftware"),
                         {{"ID_Machine", machine}, {"ID_Software", office}, {"SoftwareProduct", "Office"}});
        // The only valid link, which must survive the repair.
        const QString kept =
            inventory.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", machine}, {"ID_People", person}});
        struct Orphan
        {
            QString table;
            QString key;
            // Values joined by commas, in the order of the table's columns.
            QString row; // as the entry keeps it, passwords left out
        };
        QList<Orphan> orphans;
        // Orphans by missing person 42, by missing machine 98, and by missing person 43, alongside
        // a valid link on the same machine.
        const std::pair<QString, QString> links[] = {{machine, "42"}, {"98", person}, {machine, "43"}};
        for (const auto& [onMachine, ofPerson] : links) {
            const QString key =
                inventory.addRow(QStringLiteral("MachinePeople"), {{"ID_Machine", onMachine}, {"ID_People", ofPerson}});
            orphans.append({"MachinePeople", key, QStringList{key, onMachine, ofPerson}.join(u',')});
        }
        // One installation of Office on missing machine 99 and one of missing product 77. Office's
        // expected count of 3 counts only its installation on an existing machine.
        const std::pair<QString, QString> installations[] = {{"99", office}, {machine, "77"}};
        for (const auto& [onMachine, ofProduct] : installations) {
            const QString key = inventory.addRow(
                QStringLiteral("MachineSoftware"),
                {{"ID_Machine", onMachine}, {"ID_Software", ofProduct}, {"SoftwareProduct", "Gone " + ofProduct}});
            orphans.append(
                {"MachineSoftware", key, QStringList{key, onMachine, ofProduct, "Gone " + ofProduct}.join(u',')});
        }
        const QString email = inventory.addRow(
            QStringLiteral("Email"),
            {{"ID_People", "96"}, {"EmailAddress", "x@example.org"}, {"EmailLoginPW", "secret"}, {"Notes", "n"}});
        // The expected row leaves out the password value the row was written with. Empty cells
        // stand in the positions between the address and the notes.
        orphans.append({"Email", email, QStringList{email, "96", "x@example.org", "", "", "", "n"}.join(u',')});

        const Check::Repaired repaired = Check::repair(inventory.db(), folder.path());
        QVERIFY2(repaired.outcome.ok(), qPrintable(repaired.outcome.message));

        // What the repair says and what the history keeps: one of each per fault, in one batch.
        QStringList expectedChanges;
        QStringList expectedEntries;
        for (const Orphan& orphan : orphans) {
            expectedChanges.append(QStringLiteral("Removed %1 row %2").arg(orphan.table, orphan.key));
            // The entry's expected name is the SoftwareProduct cell for installations and the
            // address for the e-mail account; people links get no name.
            const QString name =
                orphan.table == QLatin1String("MachineSoftware")
                    ? orphan.row.section(u',', 3)
                    : (orphan.table == QLatin1String("Email") ? QStringLiteral("x@example.org") : QString());
            expectedEntries.append(QStringList{orphan.table, orphan.key, name, orphan.row, ""}.join(u'|'));
        }
        // Repair messages quote the old count and give the new one bare: "4" to 3 for Office, ""
        // to 2 for Paint.
        expectedChanges.append(
            QStringLiteral("Set SeatsAvailable of product %1 \"Office\" from \"4\" to 3").arg(office));
        expectedChanges.append(QStringLiteral("Set SeatsAvailable of product %1 \"Paint\" from \"\" to 2").arg(paint));
        // Seat entries are written as column:before>after. Paint's name has no version because it
        // was given none.
        expectedEntries.append(QStringList{"Software", office, "Office 2021", "", "SeatsAvailable:4>3"}.join(u'|'));
        expectedEntries.append(QStringList{"Software", paint, "Paint", "", "SeatsAvailable:>2"}.join(u'|'));

        QStringList changes;
        for (const QString& change : repaired.changes)
            changes.append(change.section(QStringLiteral(" ("), 0, 0));
        // Both lists are sorted because the test asserts no order among the repairs.
        changes.sort();
        expectedChanges.sort();
        QCOMPARE(changes, expectedChanges);

        QStringList entries;
        QSet<QString> batches;
        // Every stored entry is rebuilt into the same table|key|name|rows|changes form as the
        // expectation.
        for (const QStringList& row : historyRows(inventory.db())) {
            QCOMPARE(row.value(at("Action")), QStringLiteral("repaired"));
            batches.insert(row.value(at("Batch")));
            const auto stored = History::read(inventory.db(), row.value(at("ID_History")).toLongLong());
            QVERIFY(stored);
            QStringList deleted;
            for (const History::Row& gone : stored->entry.deleted) {
                // Every deleted row belongs to the same table as its entry.
                QCOMPARE(gone.table, stored->entry.table);
                deleted.append(gone.values.join(u','));
            }
            QStringList changed;
            for (const History::ColumnChange& change : stored->entry.changes)
                changed.append(change.column + u':' + change.before + u'>' + change.after);
            entries.append(QStringList{stored->entry.table, stored->entry.key, stored->entry.name, deleted.join(u';'),
                                       changed.join(u';')}
                               .join(u'|'));
        }
        entries.sort();
        expectedEntries.sort();
        QCOMPARE(entries, expectedEntries);
        // All repairs of one run share a single, non-empty batch.
        QCOMPARE(batches.size(), 1);
        QVERIFY(!batches.contains(QString()));

        // Only the faults went: the sound link and installation stay, every seat count now holds.
        QCOMPARE(inventory.column(QStringLiteral("SELECT ID_MachinePeople FROM MachinePeople")), QStringList{kept});
        QCOMPARE(inventory.count(QStringLiteral("MachineSoftware")), 1);
        QCOMPARE(inventory.count(QStringLiteral("Email")), 0);
        // In key order Office, Paint and Sound now read 3, 2 and 1.
        QCOMPARE(inventory.column(QStringLiteral("SELECT SeatsAvailable FROM Software ORDER BY ID_Software")),
                 (QStringList{"3", "2", "1"}));
        QCOMPARE(Check::run(inventory.db()).problems(), 0);
        // The repair leaves no transaction open on the connection.
        QVERIFY(!inventory.db().inTransaction());
    }

    void theHistoryIsExportedWithEveryColumn()
    {
        TempDatabase inventory;
        // The header lists every history column, comma-separated and ending in CRLF.
        const QByteArray headings = Schema::historyTable().columns.join(QLatin1Char(',')).toUtf8() + "\r\n";
        const Transfer::Exported none = Transfer::exportTable(inventory.db(), QStringLiteral("history"), false);
        QVERIFY2(none.outcome.ok(), qPrintable(none.outcome.message));
        // Without a history table the export still succeeds, giving the header alone and zero
        // rows.
        QCOMPARE(none.csv, headings);
        QCOMPARE(none.rows, qint64(0));
        QVERIFY(!History::exists(inventory.db())); // exporting made no table

        recordEntries(inventory.db(), {changedMachine(QStringLiteral("1"), {}, QStringLiteral("a")),
                                       changedMachine(QStringLiteral("2"), {}, QStringLiteral("b"))});
        const Transfer::Exported two = Transfer::exportTable(inventory.db(), QStringLiteral("history"), false);
        QVERIFY2(two.outcome.ok(), qPrintable(two.outcome.message));
        QCOMPARE(two.rows, qint64(2));
        QVERIFY(two.csv.startsWith(headings));
        // Lines are split on LF after the header, so each may keep a trailing CR; the checks below
        // only look at each line's start and contents.
        const QList<QByteArray> lines = two.csv.mid(headings.size()).split('\n');
        // Each line begins with the entry's first column, as read back from the table.
        QVERIFY(lines.at(0).startsWith(historyRows(inventory.db()).at(0).at(0).toUtf8() + ','));
        // The record name and the action appear as adjacent fields, so RecordName directly
        // precedes Action in the export's column order.
        QVERIFY(lines.at(0).contains(",ws-1,changed,"));
        QVERIFY(lines.at(1).contains(",ws-2,changed,"));
        // The history can be exported but not imported, and the list from tableNames(true) leaves
        // it out.
        QVERIFY(!Transfer::table(QStringLiteral("history"))->importable);
        QVERIFY(!Transfer::tableNames(true).contains(QStringLiteral("history")));
    }

    void pruningRemovesOnlyTheOlderEntries_data()
    {
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("left");
        const QStringList all{"1", "2", "3"};
        // The first entry is re-stamped into an earlier year, the second to a stamp with
        // milliseconds, and the third keeps its recording time; this cut-off lies before all
        // three.
        QTest::newRow("before them all") << QDateTime(QDate(2019, 1, 1), QTime(0, 0), QTimeZone::utc())
                                         << "0 entries removed." << all;
        // A cut-off between the first and the second stamps removes one entry, and the message
        // uses the singular.
        QTest::newRow("one") << QDateTime(QDate(2020, 6, 1), QTime(0, 0), QTimeZone::utc()) << "1 entry removed."
                             << QStringList{"2", "3"};
        // A cut-off exactly at the second stamp keeps that entry, so only entries strictly before
        // the cut-off go.
        QTest::newRow("to the millisecond") << QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 8), QTimeZone::utc())
                                            << "1 entry removed." << QStringList{"2", "3"};
        // One millisecond later the second entry goes too.
        QTest::newRow("a moment after") << QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 9), QTimeZone::utc())
                                        << "2 entries removed." << QStringList{"3"};
        // The same instant written in UTC+2 gives the same result, so stamps are compared as
        // instants and not as wall-clock times.
        QTest::newRow("in another zone") << QDateTime(QDate(2021, 3, 4), QTime(7, 6, 7, 9), QTimeZone(2 * 3600))
                                         << "2 entries removed." << QStringList{"3"};
        // A day after now is past the third entry's recording time, so every entry goes and the
        // list left is empty.
        QTest::newRow("after them all") << QDateTime::currentDateTimeUtc().addDays(1) << "3 entries removed."
                                        << QStringList();
    }
    void pruningRemovesOnlyTheOlderEntries()
    {
        QFETCH(QDateTime, before);
        QFETCH(QString, message);
        QFETCH(QStringList, left);
        TempDatabase inventory;
        recordEntries(inventory.db(), {changedMachine(QStringLiteral("1"), {}, QStringLiteral("a")),
                                       changedMachine(QStringLiteral("2"), {}, QStringLiteral("b")),
                                       changedMachine(QStringLiteral("3"), {}, QStringLiteral("c"))});
        // ChangedAt holds ISO 8601 text in UTC with milliseconds. Re-stamping two rows gives the
        // cut-offs fixed points to compare against.
        inventory.exec(QStringLiteral("UPDATE QuorvaneHistory SET ChangedAt = '2020-01-02T03:04:05.006Z' "
                                      "WHERE RecordKey = '1'"));
        inventory.exec(QStringLiteral("UPDATE QuorvaneHistory SET ChangedAt = '2021-03-04T05:06:07.008Z' "
                                      "WHERE RecordKey = '2'"));
        const Outcome pruned = History::pruneBefore(inventory.db(), before);
        QVERIFY2(pruned.ok(), qPrintable(pruned.message));
        QCOMPARE(pruned.message, message);
        // The record keys of the entries that remain are listed in ID order.
        QCOMPARE(inventory.column(QStringLiteral("SELECT RecordKey FROM QuorvaneHistory ORDER BY ID_History")), left);
        QVERIFY(!inventory.db().inTransaction());
    }

    void pruningAnInventoryWithoutHistoryMakesNone()
    {
        TempDatabase inventory;
        // The table list is taken before pruning, to show that pruning creates no history table.
        const QStringList tables = inventory.db().tableNames();
        const Outcome pruned = History::pruneBefore(inventory.db(), QDateTime::currentDateTimeUtc());
        QVERIFY2(pruned.ok(), qPrintable(pruned.message));
        // With no history there is nothing to remove, and the message is "0 entries removed.".
        QCOMPARE(pruned.message, QStringLiteral("0 entries removed."));
        QCOMPARE(inventory.db().tableNames(), tables);
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestHistorySafety)
#include "tst_historysafety.moc"
