/*
 * Drives the inventory's windows and File menu through protecting, locking, unlocking, re-sealing
 * and unprotecting passwords, and checks what the user is asked and told as well as what ends up
 * in the database file. init gives each test a fresh temporary database with one machine holding a
 * plain admin password. Every prompt is answered in advance through the scripted dialogs, in the
 * order the prompts come, and their recorded prompts, questions and shown messages are compared
 * afterwards. Most tests begin with protectAndLock, which makes the inventory protected and locked
 * without going through the windows. cleanup closes the windows and restores the keyring's forget
 * time and the idle check interval that idleKeyIsForgotten shortens.
 */
#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "inventory/Protection.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/MenuBar1.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>

namespace {

// Fixture values only: the tests compare them, never print them.
const QString adminPassword = QStringLiteral("fixture-admin-pw-41");
// The passphrase protectAndLock seals with; the "mixed" strength row uses the same text and
// expects it rated strong.
const QString passphrase = QStringLiteral("Correct horse 7 battery!");
// Serves as the wrong passphrase in the change and remove tests, and as the new one when the
// change goes through.
const QString otherPassphrase = QStringLiteral("Another long passphrase 99");
// The message expected after any wrong passphrase, whether from Show Passwords, Change
// Passphrase... or Remove Protection...
const QString wrongMessage = QStringLiteral("The passphrase is not correct.");

} // namespace

// Protected passwords as the windows handle them: File > Protect Passwords..., the password fields
// "locked" until the passphrase unlocks them, Save sealing an edited password, Lock and the idle
// timeout forgetting the key, Change Passphrase... and Remove Protection...
class TestProtectWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each _data function feeds rows to the test of the same name, and QtTest runs that test once
    // per row.
    void protectAsksTwiceTellsStrengthAndSeals_data();
    void protectAsksTwiceTellsStrengthAndSeals();
    void protectRefusesDifferingPassphrases();
    void plainBackupsAreProtectedDeletedOrLeft_data();
    void plainBackupsAreProtectedDeletedOrLeft();
    void fieldsShowLockedUntilShowUnlocks();
    void copyOfALockedPasswordAsksForThePassphrase_data();
    void copyOfALockedPasswordAsksForThePassphrase();
    void saveOfAnEditedPasswordSealsIt_data();
    void saveOfAnEditedPasswordSealsIt();
    void lockForgetsTheKey();
    void idleKeyIsForgotten();
    void menuItemsFollowTheProtection();
    void changePassphraseNeedsTheCurrentOne();
    void removeProtectionGivesThePasswordsBack_data();
    void removeProtectionGivesThePasswordsBack();

private:
    // Two dereferences: the unique_ptr gives the DialogScript, whose unary * yields the
    // ScriptedDialogs. This is valid only between init and cleanup.
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    Database& db() { return app().QuorvaneDB(); }
    Window& machines() { return winMachines(); }
    TextField& adminField() { return control<TextField>(machines(), "txtAdminPassword"); }
    QString storedAdminPassword()
    {
        // Reads the column straight from the file rather than through the windows, so tests see
        // exactly what was written: the plain password before protection and a sealed value after.
        // The machine's ID is bound to the placeholder.
        return m_file->value(QStringLiteral("SELECT AdminPassword FROM Machines WHERE ID_Machine = ?"), {m_machine});
    }
    // Opens the File menu and picks `item`, which must be enabled.
    static void choose(QAction& item)
    {
        // The enabled state is read only after the menu has been told it is showing, as when a
        // user opens it. menuItemsFollowTheProtection relies on the same signal.
        emit app().menuBar1().fileMenuShowing();
        if (!item.isEnabled())
            QFAIL("the item is disabled");
        item.trigger();
    }
    // Protects the inventory as the core does it, then forgets the key.
    void protectAndLock();
    void showMachine();
    // Whether the inventory's file holds `text` anywhere in its bytes.
    bool fileHolds(const QString& text);

    // Owns the temporary database. cleanup resets it last, after the dialog script.
    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
    // The ID addMachine returned for the only machine, which is row 0 in the machine list.
    QString m_machine;
};

// Runs once before all tests, so every protect call in the run uses this reduced cost.
void TestProtectWindows::initTestCase()
{
    // A cheap key derivation keeps the tests fast; the cost is the core's concern.
    Protection::setCostForTests({1, quint64(8) << 20, {}});
}

void TestProtectWindows::init()
{
    // The machine is added before useInApp, so the app opens a file that already holds it. The
    // dialog script is made last.
    m_file = std::make_unique<TempDatabase>();
    m_machine = addMachine(*m_file, {{"MachineName", "PC-1"}, {"AdminPassword", adminPassword}});
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestProtectWindows::cleanup()
{
    // The windows are closed before the keys are forgotten and before the database is dropped. The
    // forget time and idle check are set back to the values the other tests expect.
    closeAllWindows();
    Protection::Keyring::forgetAll();
    Protection::Keyring::setForgetAfter(std::chrono::minutes(Protection::defaultForgetMinutes));
    app().setIdleKeyCheck(std::chrono::seconds(20));
    m_dialogs.reset();
    m_file.reset();
}

void TestProtectWindows::protectAndLock()
{
    // protect also receives the backups folder. The outcome converts to a bool, and its message is
    // printed if protection failed.
    const Protection::Changed changed = Protection::protect(db(), passphrase, app().backupsFolder());
    QVERIFY2(changed.outcome, qPrintable(changed.outcome.message));
    Protection::lock(db());
}

void TestProtectWindows::showMachine()
{
    // Show Passwords is at hand while the machine is edited, on its Admin Logins page.
    clickRow(control<ListBox>(machines(), "lbMachineList"), 0);
    click(machines(), "pshEditMachine");
    showPageOf(adminField());
}

bool TestProtectWindows::fileHolds(const QString& text)
{
    // Searches the raw bytes of the whole file for the UTF-8 form of the text, so it detects only
    // a plain copy of it. qFatal ends the whole run if the file cannot be opened.
    QFile file(m_file->path());
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the inventory's file cannot be read");
    return file.readAll().contains(text.toUtf8());
}

void TestProtectWindows::protectAsksTwiceTellsStrengthAndSeals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("strength");
    // The rows cover six characters, eleven letters of one kind, twelve letters and digits, and a
    // mix of cases, digits, spaces and a symbol.
    QTest::newRow("short") << "abc123"
                           << "weak";
    QTest::newRow("long but one kind") << "abcdefghijk"
                                       << "weak";
    QTest::newRow("fair") << "abcdefghij12"
                          << "fair";
    QTest::newRow("mixed") << "Correct horse 7 battery!"
                           << "strong";
}

void TestProtectWindows::protectAsksTwiceTellsStrengthAndSeals()
{
    QFETCH(QString, typed);
    QFETCH(QString, strength);
    // First cancelled at the question: nothing changes.
    dialogs().answerNextPasswordWith(typed);
    dialogs().answerNextPasswordWith(typed);
    dialogs().answerNextWith(QStringLiteral("Cancel"));
    choose(app().menuBar1().fileProtectPasswords());
    QCOMPARE(dialogs().passwordPrompts(), QStringList({"New passphrase:", "The new passphrase again:"}));
    QCOMPARE(dialogs().messageDialogs().size(), 1);
    const MessageDialogQuestion asked = dialogs().messageDialogs().constFirst();
    QCOMPARE(asked.message, QStringLiteral("Protect the passwords of this inventory with this passphrase? "
                                           "The passphrase is %1.")
                                .arg(strength));
    QVERIFY(asked.explanation.contains(QStringLiteral("A lost passphrase cannot be recovered")));
    // The weak-passphrase warning appears in the explanation exactly when the passphrase is rated
    // weak.
    QCOMPARE(asked.explanation.contains(QStringLiteral("weak passphrase")), strength == QLatin1String("weak"));
    QVERIFY(!Protection::isProtected(db()));
    QCOMPARE(storedAdminPassword(), adminPassword);

    // Then confirmed: every password is sealed, and the passphrase opens it.
    dialogs().answerNextPasswordWith(typed);
    dialogs().answerNextPasswordWith(typed);
    dialogs().answerNextWith(QStringLiteral("Protect"));
    // Answers the offer about plain backups that follows a confirmed protection.
    // plainBackupsAreProtectedDeletedOrLeft covers its three answers.
    dialogs().answerNextWith(QStringLiteral("Delete Them"));
    choose(app().menuBar1().fileProtectPasswords());
    QVERIFY(dialogs().shown().contains(QStringLiteral("The passwords are protected.")));
    QVERIFY(Protection::isProtected(db()));
    const QString stored = storedAdminPassword();
    QVERIFY(Protection::looksSealed(stored));
    QVERIFY(!fileHolds(adminPassword));
    // Locking and then unlocking with the typed passphrase shows that the passphrase itself, not
    // just the key held at protect time, opens the sealed value.
    Protection::lock(db());
    QVERIFY(Protection::unlockInventory(db(), typed));
    QCOMPARE(Protection::openValue(db(), QStringLiteral("Machines"), QStringLiteral("AdminPassword"), stored).text,
             adminPassword);
}

void TestProtectWindows::protectRefusesDifferingPassphrases()
{
    dialogs().answerNextPasswordWith(passphrase);
    // The repeated entry differs by one trailing character. The refusal comes before any question,
    // so the message dialog list stays empty.
    dialogs().answerNextPasswordWith(passphrase + QLatin1Char('x'));
    choose(app().menuBar1().fileProtectPasswords());
    QCOMPARE(dialogs().shown(), QStringList{"The two passphrases are not the same. Nothing was changed."});
    QVERIFY(dialogs().messageDialogs().isEmpty());
    QVERIFY(!Protection::isProtected(db()));
    QCOMPARE(storedAdminPassword(), adminPassword);
}

void TestProtectWindows::plainBackupsAreProtectedDeletedOrLeft_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("said");
    // kept: the first listed backup file still exists. plain: plain backups remain and that file
    // still holds the password's bytes.
    QTest::newRow("protect") << "Protect Them" << true << false
                             << "The backups are protected with the same passphrase.";
    QTest::newRow("delete") << "Delete Them" << false << false << "The backups are deleted.";
    QTest::newRow("leave") << "Leave Them" << true << true
                           << "The backups made before protection still hold the passwords in plain text.";
}

void TestProtectWindows::plainBackupsAreProtectedDeletedOrLeft()
{
    QFETCH(QString, answer);
    QFETCH(bool, kept);
    QFETCH(bool, plain);
    QFETCH(QString, said);
    dialogs().answerNextPasswordWith(passphrase);
    dialogs().answerNextPasswordWith(passphrase);
    dialogs().answerNextWith(QStringLiteral("Protect"));
    dialogs().answerNextWith(answer);
    choose(app().menuBar1().fileProtectPasswords());
    QVERIFY(Protection::isProtected(db()));

    // The backup made before protecting holds the passwords as they were: it is offered.
    QCOMPARE(dialogs().messageDialogs().size(), 2);
    const MessageDialogQuestion offered = dialogs().messageDialogs().at(1);
    // Either ending is accepted because the message is worded for one backup or several.
    QVERIFY2(offered.message.endsWith(QStringLiteral("still holds the passwords in plain text.")) ||
                 offered.message.endsWith(QStringLiteral("still hold the passwords in plain text.")),
             qPrintable(offered.message));
    QCOMPARE(dialogs().shown().constLast(), said);

    const QString folder = app().backupsFolder();
    const QList<Backups::Backup> stillPlain = Protection::plainBackups(db(), folder);
    QCOMPARE(!stillPlain.isEmpty(), plain);
    // The explanation lists the backup file names one per line, relative to the backups folder.
    // Only the first is checked.
    const QStringList names = offered.explanation.split(QLatin1Char('\n'));
    QVERIFY(!names.isEmpty());
    const QString first = QDir(folder).filePath(names.constFirst());
    // "Delete Them" removes the file. "Protect Them" keeps it without the plain password, and
    // "Leave Them" keeps it unchanged.
    QCOMPARE(QFileInfo::exists(first), kept);
    if (kept) {
        QFile backup(first);
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll().contains(adminPassword.toUtf8()), plain);
    }
}

void TestProtectWindows::fieldsShowLockedUntilShowUnlocks()
{
    protectAndLock();
    showMachine();
    // A locked field shows no text, only the "locked" placeholder, rather than the sealed value.
    QCOMPARE(adminField().text(), QString());
    QCOMPARE(adminField().placeholderText(), QStringLiteral("locked"));

    // A wrong passphrase is said plainly and asked again; Cancel then leaves everything as it was.
    dialogs().answerNextPasswordWith(QStringLiteral("not it"));
    // Only one answer is scripted. The second prompt has none, which the test treats as Cancel:
    // the checkbox stays off and nothing is unlocked.
    click(machines(), "chkShowPasswords");
    QCOMPARE(dialogs().shown(), QStringList{wrongMessage});
    QCOMPARE(dialogs().passwordPrompts().size(), 2);
    QVERIFY(!control<QCheckBox>(machines(), "chkShowPasswords").isChecked());
    QCOMPARE(adminField().text(), QString());
    QCOMPARE(adminField().echoMode(), QLineEdit::Password);
    QVERIFY(!Protection::isUnlocked(db()));

    // Clearing first means the next comparison sees only messages from the second attempt.
    dialogs().clearShown();
    dialogs().answerNextPasswordWith(passphrase);
    click(machines(), "chkShowPasswords");
    QCOMPARE(dialogs().shown(), QStringList());
    QVERIFY(control<QCheckBox>(machines(), "chkShowPasswords").isChecked());
    QCOMPARE(adminField().text(), adminPassword);
    QCOMPARE(adminField().echoMode(), QLineEdit::Normal);
    // Filling the field by unlocking does not count as an edit.
    QVERIFY(!adminField().isEdited());
}

void TestProtectWindows::copyOfALockedPasswordAsksForThePassphrase_data()
{
    QTest::addColumn<bool>("unlocks");
    QTest::newRow("passphrase given") << true;
    QTest::newRow("cancelled") << false;
}

void TestProtectWindows::copyOfALockedPasswordAsksForThePassphrase()
{
    QFETCH(bool, unlocks);
    protectAndLock();
    // Seeding the clipboard with known text lets the cancelled row prove that nothing was copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // While browsing, a locked password can be copied: the button asks for the key first.
    clickRow(control<ListBox>(machines(), "lbMachineList"), 0);
    showPageOf(adminField());
    QCOMPARE(adminField().text(), QString());
    auto& copy = control<QPushButton>(machines(), "pshCopyAdminPassword");
    QVERIFY(copy.isEnabled());
    QVERIFY(!control<QPushButton>(machines(), "pshCopyBUAdminPassword").isEnabled());
    if (unlocks)
        dialogs().answerNextPasswordWith(passphrase);
    click(machines(), "pshCopyAdminPassword");
    // There is exactly one prompt in both rows, so a cancel is not asked again.
    QCOMPARE(dialogs().passwordPrompts().size(), 1);
    QCOMPARE(Protection::isUnlocked(db()), unlocks);
    QVERIFY(QGuiApplication::clipboard()->text() == (unlocks ? adminPassword : QStringLiteral("before")));
    // After unlocking, the field holds the password but stays masked; copying does not reveal it.
    QCOMPARE(adminField().text().isEmpty(), !unlocks);
    QCOMPARE(adminField().echoMode(), QLineEdit::Password);
    QVERIFY(copy.isEnabled());
}

void TestProtectWindows::saveOfAnEditedPasswordSealsIt_data()
{
    QTest::addColumn<bool>("unlocks");
    QTest::newRow("passphrase given") << true;
    QTest::newRow("cancelled") << false;
}

void TestProtectWindows::saveOfAnEditedPasswordSealsIt()
{
    QFETCH(bool, unlocks);
    protectAndLock();
    // The sealed value is kept so the cancelled row can show that Save wrote nothing.
    const QString before = storedAdminPassword();
    const QString typed = QStringLiteral("fixture-new-pw-77");
    showMachine();
    typeInto(machines(), "txtAdminPassword", typed);
    if (unlocks)
        dialogs().answerNextPasswordWith(passphrase);
    // The inventory is locked, so Save asks for the passphrase before it can seal the typed
    // password.
    click(machines(), "pshSave");
    QCOMPARE(dialogs().passwordPrompts().size(), 1);
    const QString stored = storedAdminPassword();
    // On Cancel the record keeps its old sealed value and "Record Updated" is never shown.
    if (!unlocks) {
        QCOMPARE(stored, before);
        QVERIFY(!dialogs().shown().contains(QStringLiteral("Record Updated")));
        return;
    }
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QVERIFY(Protection::looksSealed(stored));
    QVERIFY(stored != before);
    QCOMPARE(Protection::openValue(db(), QStringLiteral("Machines"), QStringLiteral("AdminPassword"), stored).text,
             typed);
    // The byte search applies only when the inventory is a local file, so it is skipped when
    // onServer() is true.
    if (!onServer())
        QVERIFY(!fileHolds(typed));
}

void TestProtectWindows::lockForgetsTheKey()
{
    protectAndLock();
    showMachine();
    dialogs().answerNextPasswordWith(passphrase);
    click(machines(), "chkShowPasswords");
    QCOMPARE(adminField().text(), adminPassword);

    // Lock clears the revealed field, unchecks Show Passwords and masks the field again.
    choose(app().menuBar1().fileLock());
    QVERIFY(!Protection::isUnlocked(db()));
    QCOMPARE(adminField().text(), QString());
    QCOMPARE(adminField().placeholderText(), QStringLiteral("locked"));
    QVERIFY(!control<QCheckBox>(machines(), "chkShowPasswords").isChecked());
    QCOMPARE(adminField().echoMode(), QLineEdit::Password);

    // Show asks again.
    dialogs().answerNextPasswordWith(passphrase);
    click(machines(), "chkShowPasswords");
    // The count is two in all: one prompt before Lock and one after it.
    QCOMPARE(dialogs().passwordPrompts().size(), 2);
    QCOMPARE(adminField().text(), adminPassword);
}

void TestProtectWindows::idleKeyIsForgotten()
{
    protectAndLock();
    showMachine();
    dialogs().answerNextPasswordWith(passphrase);
    click(machines(), "chkShowPasswords");
    QCOMPARE(adminField().text(), adminPassword);

    // The key is forgotten after 100 ms of idleness and checked every 20 ms. QTRY polls for up to
    // 5000 ms until the field is cleared.
    Protection::Keyring::setForgetAfter(std::chrono::milliseconds(100));
    app().setIdleKeyCheck(std::chrono::milliseconds(20));
    QTRY_COMPARE_WITH_TIMEOUT(adminField().text(), QString(), 5000);
    QVERIFY(!Protection::isUnlocked(db()));
    QCOMPARE(adminField().placeholderText(), QStringLiteral("locked"));
}

void TestProtectWindows::menuItemsFollowTheProtection()
{
    MenuBar1& menu = app().menuBar1();
    // Returns the states in the order Protect, Change, Remove, Lock.
    const auto states = [&menu] {
        // The items' states as the File menu shows them.
        emit menu.fileMenuShowing();
        return QList<bool>{menu.fileProtectPasswords().isEnabled(), menu.fileChangePassphrase().isEnabled(),
                           menu.fileRemoveProtection().isEnabled(), menu.fileLock().isEnabled()};
    };
    // Unprotected: only Protect. Just after protect, which leaves the key held: everything but
    // Protect. After lock: Lock is disabled too.
    QCOMPARE(states(), QList<bool>({true, false, false, false}));
    QVERIFY(Protection::protect(db(), passphrase, app().backupsFolder()).outcome);
    QCOMPARE(states(), QList<bool>({false, true, true, true}));
    Protection::lock(db());
    QCOMPARE(states(), QList<bool>({false, true, true, false}));
}

void TestProtectWindows::changePassphraseNeedsTheCurrentOne()
{
    protectAndLock();
    const QString before = storedAdminPassword();
    // A wrong current passphrase stops the change after the single "Current passphrase:" prompt.
    dialogs().answerNextPasswordWith(otherPassphrase);
    choose(app().menuBar1().fileChangePassphrase());
    QCOMPARE(dialogs().shown(), QStringList{wrongMessage});
    QCOMPARE(dialogs().passwordPrompts(), QStringList{"Current passphrase:"});
    QCOMPARE(storedAdminPassword(), before);
    // The inventory is unlocked here, yet the next attempt still asks for the current passphrase
    // first.
    QVERIFY(Protection::unlock(db(), passphrase).outcome);

    dialogs().clearShown();
    dialogs().answerNextPasswordWith(passphrase);
    // The new passphrase is typed twice, then the change is confirmed with "Change".
    dialogs().answerNextPasswordWith(otherPassphrase);
    dialogs().answerNextPasswordWith(otherPassphrase);
    dialogs().answerNextWith(QStringLiteral("Change"));
    choose(app().menuBar1().fileChangePassphrase());
    // The question, then the outcome.
    QCOMPARE(dialogs().shown().size(), 2);
    QVERIFY(dialogs().shown().constLast() != wrongMessage);
    // The old passphrase no longer unlocks and the new one does. The stored value is sealed again
    // and differs from before.
    QVERIFY(!Protection::unlock(db(), passphrase).outcome);
    QVERIFY(Protection::unlock(db(), otherPassphrase).outcome);
    QVERIFY(Protection::looksSealed(storedAdminPassword()));
    QVERIFY(storedAdminPassword() != before);
}

void TestProtectWindows::removeProtectionGivesThePasswordsBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("removed");
    QTest::newRow("right passphrase") << passphrase << true;
    QTest::newRow("wrong passphrase") << otherPassphrase << false;
}

void TestProtectWindows::removeProtectionGivesThePasswordsBack()
{
    QFETCH(QString, typed);
    QFETCH(bool, removed);
    protectAndLock();
    const QString before = storedAdminPassword();
    // The question comes before the passphrase prompt, so the answers are scripted in that order.
    dialogs().answerNextWith(QStringLiteral("Remove Protection"));
    dialogs().answerNextPasswordWith(typed);
    choose(app().menuBar1().fileRemoveProtection());
    QCOMPARE(dialogs().messageDialogs().size(), 1);
    QCOMPARE(Protection::isProtected(db()), !removed);
    // The right passphrase writes the original plain password back. A wrong one leaves the sealed
    // value untouched.
    QCOMPARE(storedAdminPassword(), removed ? adminPassword : before);
    if (!removed)
        QCOMPARE(dialogs().shown().constLast(), wrongMessage);
}

// The macro supplies main for this class. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QUORVANE_TEST_MAIN(TestProtectWindows)
#include "tst_protectwindows.moc"
