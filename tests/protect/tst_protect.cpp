// Passwords sealed with a passphrase: what protecting, changing the passphrase and removing the
// protection leave in the inventory (and in a file's bytes), saving, export, import, copy and check on
// a protected inventory, and a protect killed half way.
#include "../support/Fixtures.h"

#include "inventory/Backups.h"
#include "inventory/Check.h"
#include "inventory/Copy.h"
#include "inventory/Import.h"
#include "inventory/Protection.h"
#include "inventory/Records.h"
#include "inventory/Transfer.h"
#include "store/Database.h"
#include "store/Location.h"
#include "store/ResultSet.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

namespace {

// The one passphrase every test protects with; aWrongPassphraseChangesNothing tries a near miss of
// it that only adds a trailing "r".
const QString passphrase = QStringLiteral("correct horse battery staple");

// Each password column with the fixture's value: distinctive bytes, found in a file only if left plain.
struct Secret
{
    // Schema name of the table, passed to Schema::table in stored() and to Protection::open and
    // seal.
    QString table;
    // Value of the table's key column that picks the row; stored() matches it against the schema's
    // key column.
    QString key;
    // Password column of that row.
    QString column;
    // Plain text addSecrets wrote; tests compare opened values to it, and foundIn searches file
    // bytes for its UTF-8 form.
    QString value;
};

// A small cost, so that each test derives its keys quickly; the table keeps whatever cost was used.
void cheapCost()
{
    // Called from init, so every protect and unlock in each test derives with this cost. The
    // second member is 8 << 20 = 8,388,608, made 64-bit by the cast.
    Protection::setCostForTests({1, quint64(8) << 20, {}});
}

// Every password column of the inventory, filled once, with a non-ASCII value among them.
QList<Secret> addSecrets(TempDatabase& inventory)
{
    // One machine fills all three machine password columns, so its key is shared by the first
    // three Secrets.
    const QString machine = addMachine(inventory, {{"MachineName", "ws-01"},
                                                   {"AdminPassword", "Fx-admin-7Q1"},
                                                   {"BUAdminPassword", "Fx-backup-8W2"},
                                                   {"OtherAdminPassword", "Fx-other-9E3"}});
    // The non-ASCII letters take more than one UTF-8 byte each, so sealing, opening, export and
    // the byte search in foundIn all meet multi-byte text.
    const QString person = addPerson(inventory, {{"FirstName", "Ada"}, {"Password", "Fx-person-Ünï-4R5"}});
    // Linked to the person through ID_People, as is the login row below.
    const QString email =
        inventory.addRow(QStringLiteral("Email"),
                         {{"ID_People", person}, {"EmailAddress", "ada@example.org"}, {"EmailLoginPW", "Fx-mail-5T6"}});
    const QString login = inventory.addRow(QStringLiteral("Logins"),
                                           {{"ID_People", person}, {"LoginID", "ada"}, {"LoginPW", "Fx-login-6Y7"}});
    // An empty password stays empty.
    addMachine(inventory, {{"MachineName", "ws-02"}});
    // Order matters to the tests: secrets.first() is the Machines AdminPassword used by several
    // tests, and secrets.at(3) is the People password the export test looks for. The ws-02 machine
    // is not listed, having no password.
    return {{"Machines", machine, "AdminPassword", "Fx-admin-7Q1"},
            {"Machines", machine, "BUAdminPassword", "Fx-backup-8W2"},
            {"Machines", machine, "OtherAdminPassword", "Fx-other-9E3"},
            {"People", person, "Password", "Fx-person-Ünï-4R5"},
            {"Email", email, "EmailLoginPW", "Fx-mail-5T6"},
            {"Logins", login, "LoginPW", "Fx-login-6Y7"}};
}

// Reads one password as stored, which is sealed text once the inventory is protected. It looks the
// row up by the schema's key column, so the secret's table must be one Schema::table knows.
QString stored(Database& db, const Secret& secret)
{
    const Schema::Table* table = Schema::table(secret.table);
    const LoadedRecord record = Records::load(db, secret.table, table->key, secret.key);
    return record.field(secret.column);
}

// Every password value and the protection row, as stored.
QStringList everything(TempDatabase& inventory)
{
    // A snapshot for before-and-after comparison: tables come in schema order and rows by key, so
    // two equal lists mean no stored password changed.
    QStringList all;
    for (const Schema::Table& table : Schema::tables())
        for (const QString& column : table.columns)
            if (Schema::isPassword(table.name, column))
                all += inventory.column(
                    QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                        .arg(quoteIdentifier(column), quoteIdentifier(table.name), quoteIdentifier(table.key)));
    // The protection row joins the snapshot only when protected, so a changed salt or key check
    // also makes the lists differ.
    if (Protection::isProtected(inventory.db()))
        all += inventory.column(QStringLiteral("SELECT Salt || KeyCheck FROM QuorvaneProtection"));
    return all;
}

// Which of the secrets' values appear in the file or its journals, as UTF-8 bytes.
QStringList foundIn(const QString& path, const QList<Secret>& secrets)
{
    // Each hit is "file name:column"; a value found in two files gives two entries.
    QStringList found;
    // The main file plus the files Location::companionFiles names for it; a file that does not
    // open, such as one that does not exist, is skipped.
    for (const QString& file : QStringList{path} + Location::companionFiles(path)) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        // A plain byte search of the UTF-8 encoding, so only values left unsealed can match.
        for (const Secret& secret : secrets)
            if (bytes.contains(secret.value.toUtf8()))
                found.append(QFileInfo(file).fileName() + QLatin1Char(':') + secret.column);
    }
    return found;
}

} // namespace

// Test cases for the Protection module and for how Records, Transfer, Copy and Check behave on a
// protected inventory.
class TestProtect : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function. It restores the cheap cost, empties the keyring
    // so no key from an earlier test unlocks anything, and resets the forget time that
    // theKeyIsForgottenAfterItsIdleTimeAndOnLock shortens to 300 ms.
    void init()
    {
        cheapCost();
        Protection::Keyring::forgetAll();
        Protection::Keyring::setForgetAfter(std::chrono::minutes(Protection::defaultForgetMinutes));
    }

    void protectingSealsEveryPasswordAndLeavesNoPlaintext()
    {
        TempDatabase inventory;
        const QList<Secret> secrets = addSecrets(inventory);
        QTemporaryDir backups;
        // A backup from before: it holds the passwords as they are.
        const Backups::Made before = Backups::makeAutomatic(inventory.path(), backups.path(), Backups::Reason::Daily);
        // Outcome converts to bool here and in the checks below.
        QVERIFY(before.outcome);
        QVERIFY(!Protection::isProtected(inventory.db()));

        // A second connection to the same file: protect runs through it, and the check on
        // inventory.db() just after shows the change is seen by the fixture's own connection.
        Database db;
        db.setFile(inventory.path());
        QVERIFY(db.createOrOpen());
        // Given the backup folder, protect records a backup of its own in changed.backup; with the
        // daily one, that is why plainBackups later returns two.
        const Protection::Changed changed = Protection::protect(db, passphrase, backups.path());
        QVERIFY2(changed.outcome, qPrintable(changed.outcome.message));
        QVERIFY(!changed.backup.isEmpty());
        QVERIFY(Protection::isProtected(inventory.db()));

        // Every password is sealed, and opens to its text with a key from the passphrase alone.
        Protection::Keyring::forgetAll();
        // With the keyring emptied, this key can come only from the passphrase and the stored
        // protection row.
        const Protection::Unlocked unlocked = Protection::unlock(inventory.db(), passphrase);
        QVERIFY(unlocked.outcome);
        // Leaves db itself unlocked; protectBackup below is given db and a path but no passphrase.
        QVERIFY(Protection::unlockInventory(db, passphrase));
        for (const Secret& secret : secrets) {
            const QString value = stored(inventory.db(), secret);
            // wellFormed only checks the shape; open proves the value decrypts for this table and
            // column to the original text.
            QVERIFY2(Protection::wellFormed(value), qPrintable(secret.column));
            QVERIFY(Protection::open(*unlocked.key, secret.table, secret.column, value) == secret.value);
        }
        // What is not a password is as it was; an empty password is still empty.
        QCOMPARE(inventory.column(QStringLiteral("SELECT MachineName FROM Machines ORDER BY ID_Machine")),
                 QStringList({"ws-01", "ws-02"}));
        QCOMPARE(inventory.value(QStringLiteral("SELECT AdminPassword FROM Machines WHERE MachineName = 'ws-02'")),
                 QString());
        if (onServer())
            return;
        // No byte of them is left in the file or beside it.
        QCOMPARE(foundIn(inventory.path(), secrets), QStringList());

        // The backups made before still hold them, until they are protected the same way.
        const QList<Backups::Backup> plain = Protection::plainBackups(db, backups.path());
        // Two plain backups: the daily one made before protecting, and the one protect recorded.
        QCOMPARE(plain.size(), 2);
        for (const Backups::Backup& backup : plain) {
            // Before sealing, each backup still holds at least one secret in plain bytes.
            QVERIFY(!foundIn(backup.path, secrets).isEmpty());
            // Seals the backup file in place with db's key, after which no secret's bytes are left
            // in it.
            const Outcome sealed = Protection::protectBackup(db, backup.path);
            QVERIFY2(sealed, qPrintable(sealed.message));
            QCOMPARE(foundIn(backup.path, secrets), QStringList());
            // The same passphrase opens it.
            Database copy;
            copy.setFile(backup.path);
            // A read-only open is enough for unlock to derive and check the key.
            QVERIFY(copy.openToRead());
            const Protection::Unlocked opened = Protection::unlock(copy, passphrase);
            QVERIFY(opened.outcome);
            // Only the first secret is opened per backup; the byte search above already covered
            // the rest.
            QCOMPARE(Protection::open(*opened.key, secrets.first().table, secrets.first().column,
                                      stored(copy, secrets.first())),
                     std::optional<QString>(secrets.first().value));
        }
        // Once sealed, a backup is no longer reported as plain.
        QCOMPARE(Protection::plainBackups(db, backups.path()).size(), 0);
        // Or deleted.
        const Outcome removed = Protection::deleteBackup(plain.first().path);
        QVERIFY(removed);
        QVERIFY(!QFile::exists(plain.first().path));
    }

    // The three operations that take the current passphrase.
    void aWrongPassphraseChangesNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("unlock") << "unlock";
        QTest::newRow("change passphrase") << "change";
        QTest::newRow("remove protection") << "remove";
    }

    // Each must refuse with the exact message and leave the stored values, the protection row, the
    // lock state and the backup folder as they were.
    void aWrongPassphraseChangesNothing()
    {
        QFETCH(QString, operation);
        TempDatabase inventory;
        addSecrets(inventory);
        QTemporaryDir backups;
        // protect leaves the key in the keyring, so it is forgotten next; otherwise the isUnlocked
        // check below could not tell whether the wrong passphrase unlocked anything.
        QVERIFY(Protection::protect(inventory.db(), passphrase, backups.path()).outcome);
        Protection::Keyring::forgetAll();
        const QStringList before = everything(inventory);
        // Counted so that a refused change or removal is seen to make no backup either.
        const qsizetype backupsBefore = QDir(backups.path()).entryList(QDir::Files).size();

        const QString wrong = QStringLiteral("correct horse battery stapler");
        Outcome outcome;
        if (operation == QLatin1String("unlock"))
            outcome = Protection::unlockInventory(inventory.db(), wrong);
        else if (operation == QLatin1String("change"))
            outcome =
                Protection::changePassphrase(inventory.db(), wrong, QStringLiteral("new one"), backups.path()).outcome;
        else
            outcome = Protection::removeProtection(inventory.db(), wrong, backups.path()).outcome;
        QCOMPARE(outcome.kind, Outcome::Kind::Refused);
        QCOMPARE(outcome.message, QStringLiteral("The passphrase is not correct."));
        // The snapshot covers every password column and the salt and key check, so any partial
        // reseal shows here.
        QCOMPARE(everything(inventory), before);
        QVERIFY(Protection::isProtected(inventory.db()));
        QVERIFY(!Protection::isUnlocked(inventory.db()));
        QCOMPARE(QDir(backups.path()).entryList(QDir::Files).size(), backupsBefore);
        // The right one still opens it.
        QVERIFY(Protection::unlock(inventory.db(), passphrase).outcome);
    }

    void changeAndRemoveKeepTheOriginalText()
    {
        TempDatabase inventory;
        const QList<Secret> secrets = addSecrets(inventory);
        QTemporaryDir backups;
        QVERIFY(Protection::protect(inventory.db(), passphrase, backups.path()).outcome);
        // Kept to show that changing the passphrase writes a new salt.
        const QString salt = inventory.value(QStringLiteral("SELECT Salt FROM QuorvaneProtection"));

        const QString next = QStringLiteral("a new passphrase");
        const Protection::Changed changed =
            Protection::changePassphrase(inventory.db(), passphrase, next, backups.path());
        QVERIFY2(changed.outcome, qPrintable(changed.outcome.message));
        QVERIFY(inventory.value(QStringLiteral("SELECT Salt FROM QuorvaneProtection")) != salt);
        // After the change the old passphrase is refused, not merely unused.
        QCOMPARE(Protection::unlock(inventory.db(), passphrase).outcome.kind, Outcome::Kind::Refused);
        const Protection::Unlocked unlocked = Protection::unlock(inventory.db(), next);
        QVERIFY(unlocked.outcome);
        // Every value opens with the key from the new passphrase to its original text.
        for (const Secret& secret : secrets)
            QCOMPARE(Protection::open(*unlocked.key, secret.table, secret.column, stored(inventory.db(), secret)),
                     std::optional<QString>(secret.value));

        // Removal takes the current passphrase, here the new one.
        const Protection::Changed removed = Protection::removeProtection(inventory.db(), next, backups.path());
        QVERIFY2(removed.outcome, qPrintable(removed.outcome.message));
        QVERIFY(!Protection::isProtected(inventory.db()));
        // Removing protection also drops the unlocked state.
        QVERIFY(!Protection::isUnlocked(inventory.db()));
        // Each stored value is back to its exact original text, the non-ASCII one included.
        for (const Secret& secret : secrets)
            QCOMPARE(stored(inventory.db(), secret), secret.value);
    }

    void savingSealsAnEditedPasswordAndRefusesWhileLocked()
    {
        TempDatabase inventory;
        const QList<Secret> secrets = addSecrets(inventory);
        QTemporaryDir backups;
        QVERIFY(Protection::protect(inventory.db(), passphrase, backups.path()).outcome);
        // protect left the key in the keyring; locking drops it so the first saves meet a locked
        // inventory.
        Protection::lock(inventory.db());
        const Secret& admin = secrets.first();
        // The sealed text as loaded; it goes into the record as the loaded value that save
        // compares against what is stored.
        const QString loaded = stored(inventory.db(), admin);

        // Table, key column, row key and one field carrying its new text, a flag set true, and the
        // loaded value; the last member is left empty.
        RecordValue record{QStringLiteral("Machines"),
                           QStringLiteral("ID_Machine"),
                           admin.key,
                           {{QStringLiteral("AdminPassword"), QStringLiteral("Fx-new-admin"), true, loaded}},
                           std::nullopt};
        // Refused with lockedMessage while locked, and the stored sealed text is untouched.
        const Outcome locked = Records::save(inventory.db(), record);
        QCOMPARE(locked.kind, Outcome::Kind::Refused);
        QCOMPARE(locked.message, Protection::lockedMessage());
        QCOMPARE(stored(inventory.db(), admin), loaded);
        // Neither does a new record get a password in plain text.
        RecordValue added{QStringLiteral("Machines"),
                          QStringLiteral("ID_Machine"),
                          {},
                          {{QStringLiteral("MachineName"), QStringLiteral("ws-03"), true, {}},
                           {QStringLiteral("AdminPassword"), QStringLiteral("Fx-added"), true, {}}},
                          std::nullopt};
        // An insert with a password is refused too; the count stays at the two machines addSecrets
        // made.
        QCOMPARE(Records::save(inventory.db(), added).kind, Outcome::Kind::Refused);
        QCOMPARE(inventory.count(QStringLiteral("Machines")), 2);

        QVERIFY(Protection::unlockInventory(inventory.db(), passphrase));
        // Unlocked, the same record saves: the stored value still equals loaded, and the new text
        // is sealed before it is written.
        const Outcome saved = Records::save(inventory.db(), record);
        QVERIFY2(saved, qPrintable(saved.message));
        const QString now = stored(inventory.db(), admin);
        QVERIFY(Protection::wellFormed(now));
        // openValue finds the key through the keyring for db, where open above was handed a key.
        QCOMPARE(Protection::openValue(inventory.db(), admin.table, admin.column, now).text,
                 QStringLiteral("Fx-new-admin"));
        // insert.key carries the key of the new row, used to read back its password.
        const Outcome insert = Records::save(inventory.db(), added);
        QVERIFY(insert);
        QVERIFY(Protection::wellFormed(
            inventory.value(QStringLiteral("SELECT AdminPassword FROM Machines WHERE ID_Machine = ?"), {insert.key})));
        // A save whose loaded text is the sealed text as it was then finds it changed since.
        const Outcome stale = Records::save(inventory.db(), record);
        // record still holds the old sealed text as loaded while the stored value is now the new
        // sealed text, so the save is reported as changed elsewhere and writes nothing.
        QCOMPARE(stale.kind, Outcome::Kind::ChangedElsewhere);
        QCOMPARE(stored(inventory.db(), admin), now);
    }

    void theKeyIsForgottenAfterItsIdleTimeAndOnLock()
    {
        TempDatabase inventory;
        addSecrets(inventory);
        QTemporaryDir backups;
        QVERIFY(Protection::protect(inventory.db(), passphrase, backups.path()).outcome);
        // protect leaves the inventory unlocked.
        QVERIFY(Protection::isUnlocked(inventory.db()));
        Protection::lock(inventory.db());
        QVERIFY(!Protection::isUnlocked(inventory.db()));

        // Shortened so the idle timeout can be watched within the test.
        Protection::Keyring::setForgetAfter(std::chrono::milliseconds(300));
        QVERIFY(Protection::unlockInventory(inventory.db(), passphrase));
        // Each use starts the time again.
        for (int i = 0; i < 3; ++i) {
            QThread::msleep(150);
            QVERIFY(Protection::isUnlocked(inventory.db()));
        }
        // Just after a use nothing has been idle 300 ms, so expireIdle forgets nothing and returns
        // false.
        QVERIFY(!Protection::Keyring::expireIdle());
        // 400 ms with no use passes the 300 ms limit, so the next expireIdle forgets the key and
        // returns true.
        QThread::msleep(400);
        QVERIFY(Protection::Keyring::expireIdle());
        QVERIFY(!Protection::isUnlocked(inventory.db()));
    }

    void exportAndImportOpenAndSealWithTheKey()
    {
        TempDatabase inventory;
        const QList<Secret> secrets = addSecrets(inventory);
        QTemporaryDir backups;
        QVERIFY(Protection::protect(inventory.db(), passphrase, backups.path()).outcome);
        Protection::lock(inventory.db());

        // With the third argument true the export includes passwords, which needs the key, so a
        // locked inventory refuses it.
        const Transfer::Exported locked = Transfer::exportTable(inventory.db(), QStringLiteral("machines"), true);
        QCOMPARE(locked.outcome.kind, Outcome::Kind::Refused);
        QCOMPARE(locked.outcome.message, Protection::lockedMessage());
        // Without the passwords, nothing needs the key.
        QVERIFY(Transfer::exportTable(inventory.db(), QStringLiteral("machines"), false).outcome);

        // CRLF-separated CSV with one new machine and its password, which import must seal.
        const QByteArray csv = "MachineName,AdminPassword\r\nws-09,Fx-imported-1\r\n";
        // Target table name, source file name and the raw bytes.
        const QList<Transfer::Source> sources{{QStringLiteral("machines"), QStringLiteral("in.csv"), csv}};
        const Transfer::Imported refused =
            Transfer::import(inventory.db(), sources, Transfer::Existing::Skip, backups.path());
        // Locked, the import is refused and adds nothing: still two machines.
        QCOMPARE(refused.outcome.kind, Outcome::Kind::Refused);
        QCOMPARE(inventory.count(QStringLiteral("Machines")), 2);

        QVERIFY(Protection::unlockInventory(inventory.db(), passphrase));
        const Transfer::Imported imported =
            Transfer::import(inventory.db(), sources, Transfer::Existing::Skip, backups.path());
        QVERIFY2(imported.outcome, qPrintable(imported.outcome.message));
        QVERIFY(Protection::wellFormed(
            inventory.value(QStringLiteral("SELECT AdminPassword FROM Machines WHERE MachineName = 'ws-09'"))));

        // Unlocked, an export with passwords opens every sealed value.
        const Transfer::Exported opened = Transfer::exportTable(inventory.db(), QStringLiteral("machines"), true);
        QVERIFY2(opened.outcome, qPrintable(opened.outcome.message));
        const QString text = QString::fromUtf8(opened.csv);
        int found = 0;
        for (const Secret& secret : secrets)
            found += secret.table == QLatin1String("Machines") && text.contains(secret.value) ? 1 : 0;
        QCOMPARE(found, 3);
        QVERIFY(text.contains(QStringLiteral("Fx-imported-1")));
        // No sealed text reaches the CSV.
        QVERIFY(!text.contains(QLatin1String(Protection::sealedPrefix)));
        const Transfer::Exported people = Transfer::exportTable(inventory.db(), QStringLiteral("people"), true);
        // Decoded as UTF-8 and still found, so the export writes the non-ASCII password in UTF-8.
        QVERIFY(QString::fromUtf8(people.csv).contains(secrets.at(3).value));
    }

    void aCopyTakesTheSealedValuesWithTheirProtection()
    {
        TempDatabase inventory;
        const QList<Secret> secrets = addSecrets(inventory);
        QTemporaryDir backups;
        QVERIFY(Protection::protect(inventory.db(), passphrase, backups.path()).outcome);
        // Snapshot of the source, checked at the end to show copying left it unchanged.
        const QStringList sealed = everything(inventory);

        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("copy.sqlite"));
        const Copy::Copied copied = Copy::copyInventory(inventory.db(), target);
        QVERIFY2(copied.outcome, qPrintable(copied.outcome.message));
        Database copy;
        copy.setFile(target);
        QVERIFY(copy.openToRead());
        QVERIFY(Protection::isProtected(copy));
        // fieldAt counts from 1, as the column loop in aKilledProtectLeavesAllOrNothing also
        // shows. The copy holds the same sealed text as the source, not a fresh seal.
        QCOMPARE(copy.select(QStringLiteral("SELECT AdminPassword FROM Machines WHERE ID_Machine = ?"),
                             {secrets.first().key})
                     ->fieldAt(1),
                 stored(inventory.db(), secrets.first()));
        // The same passphrase opens the copy, so the copy carries a protection row that goes with
        // the sealed values.
        const Protection::Unlocked unlocked = Protection::unlock(copy, passphrase);
        QVERIFY(unlocked.outcome);
        for (const Secret& secret : secrets)
            QCOMPARE(Protection::open(*unlocked.key, secret.table, secret.column, stored(copy, secret)),
                     std::optional<QString>(secret.value));
        // The source's passwords and protection row are unchanged.
        QCOMPARE(everything(inventory), sealed);
    }

    void theCheckReportsPasswordsThatAreNotSealedOrDoNotOpen_data()
    {
        // SEALED, OTHER and COLUMN are tokens the test replaces with sealed text; any other value
        // is written as it stands.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("finding"); // empty: none
        QTest::newRow("sealed") << "SEALED" << true << QString();
        QTest::newRow("plain text") << "Fx-plain" << false << "is not sealed";
        // Two values that start like sealed text but which the check rejects for their form.
        QTest::newRow("malformed") << "qv1:not base64!" << false << "is not in the sealed form";
        QTest::newRow("too short") << "qv1:AAAA" << false << "is not in the sealed form";
        // Sealed with a random key: while locked the check cannot try to open it, so it reports
        // nothing.
        QTest::newRow("another key, locked") << "OTHER" << false << QString();
        QTest::newRow("another key, unlocked") << "OTHER" << true << "does not open with the key";
        // Sealed with the right key but for BUAdminPassword, then stored in AdminPassword; the
        // column the value was sealed for is expected to make it fail to open there.
        QTest::newRow("another column, unlocked") << "COLUMN" << true << "does not open with the key";
    }

    void theCheckReportsPasswordsThatAreNotSealedOrDoNotOpen()
    {
        QFETCH(QString, value);
        QFETCH(bool, unlocked);
        QFETCH(QString, finding);
        TempDatabase inventory;
        const QList<Secret> secrets = addSecrets(inventory);
        QTemporaryDir backups;
        QVERIFY(Protection::protect(inventory.db(), passphrase, backups.path()).outcome);
        // The key protect left in the keyring, looked up by the inventory's file path.
        const std::shared_ptr<const Protection::Key> key = Protection::Keyring::key(inventory.path());
        QVERIFY(key);
        Protection::Key other;
        // Random bytes give a key that almost surely differs from the real one.
        randomFill(other);
        if (value == QLatin1String("SEALED"))
            value = Protection::seal(*key, QStringLiteral("Machines"), QStringLiteral("AdminPassword"), "x");
        else if (value == QLatin1String("OTHER"))
            value = Protection::seal(other, QStringLiteral("Machines"), QStringLiteral("AdminPassword"), "x");
        else if (value == QLatin1String("COLUMN"))
            value = Protection::seal(*key, QStringLiteral("Machines"), QStringLiteral("BUAdminPassword"), "x");
        // Written straight with SQL, so Records::save does not seal or reject the value.
        inventory.db().execute(QStringLiteral("UPDATE Machines SET AdminPassword = ? WHERE ID_Machine = ?"),
                               {value, secrets.first().key});
        QVERIFY(!inventory.db().error());
        // Locked only for rows whose flag is false, which is what passwordsOpened must report.
        if (!unlocked)
            Protection::lock(inventory.db());

        const Check::Report report = Check::run(inventory.db());
        QVERIFY(report.ran);
        // True in every row: the inventory stays protected whatever its values.
        QVERIFY(report.passwordsProtected);
        QCOMPARE(report.passwordsOpened, unlocked);
        if (finding.isEmpty()) {
            QCOMPARE(report.unsealed.size(), 0);
            QCOMPARE(report.problems(), 0);
            return;
        }
        QCOMPARE(report.unsealed.size(), 1);
        QCOMPARE(report.problems(), 1);
        // Each finding line starts with two spaces, then table, row key, column and the finding
        // text.
        const QString line = QStringLiteral("  - Machines row %1: AdminPassword %2").arg(secrets.first().key, finding);
        // On failure the whole report is printed.
        QVERIFY2(report.lines().contains(line), qPrintable(report.lines().join(QLatin1Char('\n'))));
    }

    void anUnprotectedInventorysCheckSaysNothingOfPasswords()
    {
        TempDatabase inventory;
        addSecrets(inventory);
        const Check::Report report = Check::run(inventory.db());
        QVERIFY(report.ran);
        QVERIFY(!report.passwordsProtected);
        QCOMPARE(report.problems(), 0);
        // "assword" matches both "Password" and "password" in any line.
        for (const QString& line : report.lines())
            QVERIFY2(!line.contains(QLatin1String("assword")), qPrintable(line));
    }

    void aKilledProtectLeavesAllOrNothing()
    {
        if (onServer())
            QSKIP("the command is killed on a file; a server's transaction is the server's");
        // The command as a user runs it, beside a data folder of its own.
        QTemporaryDir home;
        // The executable is copied into a temporary home so that each run works beside its own
        // DataFiles folder.
        const QString binary = QDir(home.path()).filePath(QStringLiteral("quorvane"));
        QVERIFY(QFile::copy(QStringLiteral(QUORVANE_EXECUTABLE), binary));
        // Owner read, write and execute only, enough for QProcess to start it.
        QVERIFY(QFile::setPermissions(binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("DataFiles")));
        // The passphrase goes through a file, with a trailing newline, rather than on the command
        // line.
        const QString passFile = QDir(home.path()).filePath(QStringLiteral("pass.txt"));
        {
            QFile file(passFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(passphrase.toUtf8() + "\n");
        }
        // Enough rows that sealing them takes a good part of the run.
        constexpr int rows = 60000;
        TempDatabase fixture;
        // A recursive CTE inserts rows i = 1 to 60000 with MachineName "m-i" and all three
        // passwords "Fx-kill-i".
        fixture.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO Machines (MachineName, AdminPassword, BUAdminPassword, "
                                    "OtherAdminPassword) SELECT 'm-' || i, 'Fx-kill-' || i, 'Fx-kill-' || i, "
                                    "'Fx-kill-' || i FROM n")
                         .arg(rows));
        QCOMPARE(fixture.count(QStringLiteral("Machines")), rows);
        // Each run works on a fresh copy of this file, so every kill starts from the same plain
        // inventory.
        const QString original = fixture.path();

        // Returns the exit code of a normal exit, -1 for a crash exit such as a kill, and -2 if
        // the process does not start. A negative killAfterMs lets the run finish; the wait is
        // capped at 120000 ms.
        auto runOnce = [&](const QString& file, int killAfterMs) {
            QProcess process;
            process.start(binary, {QStringLiteral("protect"), file, QStringLiteral("--passphrase-file"), passFile});
            if (!process.waitForStarted())
                return -2;
            if (killAfterMs >= 0) {
                QThread::msleep(static_cast<unsigned long>(killAfterMs));
                ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            }
            process.waitForFinished(120000);
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        // How long a whole run takes, so that the kills fall all along it.
        QTemporaryDir work;
        const QString timed = work.filePath(QStringLiteral("timed.sqlite"));
        QVERIFY(QFile::copy(original, timed));
        QElapsedTimer clock;
        clock.start();
        // A full unkilled run must exit with 0; its duration sets the range for the kills.
        QCOMPARE(runOnce(timed, -1), 0);
        const int whole = static_cast<int>(clock.elapsed());

        int sealedRuns = 0;
        int plainRuns = 0;
        for (int attempt = 0; attempt < 6; ++attempt) {
            const QString file = work.filePath(QStringLiteral("try-%1.sqlite").arg(attempt));
            QVERIFY(QFile::copy(original, file));
            // bounded(whole + 1) gives 0 to whole inclusive: with whole = 4000, a kill at any of 0
            // to 4000 ms.
            const int at = static_cast<int>(QRandomGenerator::global()->bounded(whole + 1));
            // The result is ignored: a run that finishes before the kill is still checked as all
            // sealed.
            runOnce(file, at);
            Database db;
            db.setFile(file);
            QVERIFY(db.createOrOpen()); // a hot journal is rolled back here
            const bool isProtected = Protection::isProtected(db);
            auto read = db.select(
                QStringLiteral("SELECT MachineName, AdminPassword, BUAdminPassword, OtherAdminPassword FROM Machines"));
            QVERIFY(read);
            int plain = 0;
            int sealed = 0;
            for (; !read->eof(); read->moveNext()) {
                // Columns 2 to 4 are the three passwords; column 1 is MachineName.
                for (int column = 2; column <= 4; ++column) {
                    const QString value = read->fieldAt(column);
                    // "m-17".mid(2) is "17", so that row's plain value is "Fx-kill-17".
                    if (value == QStringLiteral("Fx-kill-") + read->fieldAt(1).mid(2))
                        ++plain;
                    else if (Protection::wellFormed(value))
                        ++sealed;
                }
            }
            // Every value is either its own plain text or sealed: 3 × 60000 = 180000 in all.
            QCOMPARE(plain + sealed, 3 * rows);
            // All or nothing: with the protection row present every value is sealed; without it
            // every value is plain. Any mix fails.
            QVERIFY2(
                isProtected ? sealed == 3 * rows : plain == 3 * rows,
                qPrintable(QStringLiteral("killed after %1 ms: %2 plain, %3 sealed").arg(at).arg(plain).arg(sealed)));
            (isProtected ? sealedRuns : plainRuns) += 1;
            qInfo("killed after %d ms: %s", at, isProtected ? "all sealed" : "all plain");
        }
        // Only a summary; the test does not require both outcomes to occur.
        qInfo("killed runs: %d left all plain, %d all sealed (a whole run %d ms)", plainRuns, sealedRuns, whole);
    }

private:
    // Fills each of the key's Key::size bytes with a random value from 0 to 255.
    static void randomFill(Protection::Key& key)
    {
        for (int i = 0; i < Protection::Key::size; ++i)
            key.bytes()[i] = static_cast<unsigned char>(QRandomGenerator::global()->bounded(256));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestProtect)
#include "tst_protect.moc"
