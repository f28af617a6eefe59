// The protection items of the File menu: Protect Passwords..., Change Passphrase...,
// Remove Protection... and Lock, and the forgetting of a key left idle.
#include "app/App.h"

#include "inventory/Protection.h"
#include "toolkit/Dialogs.h"
#include "ui/MenuBar1.h"
#include "ui/SealedPasswords.h"

#include <QFileInfo>
#include <QTimer>

#include <optional>

namespace {

// How hard a passphrase is to guess, by its length and the kinds of characters it mixes.
QString strengthOf(const QString& passphrase)
{
    // Each flag latches once any character of its kind appears. Spaces and punctuation count as
    // "other", since they are neither letters nor digits.
    bool lower = false, upper = false, digit = false, other = false;
    for (const QChar c : passphrase) {
        lower = lower || c.isLower();
        upper = upper || c.isUpper();
        digit = digit || c.isDigit();
        other = other || !c.isLetterOrNumber();
    }
    const int kinds = int(lower) + int(upper) + int(digit) + int(other);
    const qsizetype length = passphrase.size();
    // "abcdefghijkl" (12 characters, one kind) is weak. "password12" (10 characters, lower case
    // and digits) passes this test and ends up fair.
    if (length < 10 || (length < 14 && kinds < 2))
        return QStringLiteral("weak");
    // Length 20 or more is strong whatever the mix. "Abcdefgh1234!x" is strong too: 14 characters
    // with all four kinds.
    if (length >= 20 || (length >= 14 && kinds >= 3))
        return QStringLiteral("strong");
    return QStringLiteral("fair");
}

const QString& lostWarning()
{
    // Built once and returned by reference, so every confirmation shows the same text.
    static const QString warning =
        QStringLiteral("A lost passphrase cannot be recovered: without it, nobody can read the passwords again. "
                       "Keep it somewhere safe.");
    return warning;
}

// Asks for a new passphrase twice, then whether to go on, telling how strong it is. Nothing when the
// user cancelled or the two differ.
std::optional<QString> askNewPassphrase(const QString& question, const QString& action)
{
    Dialogs& dialogs = Dialogs::current();
    const std::optional<QString> first = dialogs.askPassword(QStringLiteral("New passphrase:"));
    // A cancelled dialog returns nothing with no message. An empty entry, by contrast, is told to
    // the user below.
    if (!first)
        return std::nullopt;
    if (first->isEmpty()) {
        dialogs.showMessage(QStringLiteral("The passphrase cannot be empty. Nothing was changed."));
        return std::nullopt;
    }
    const std::optional<QString> again = dialogs.askPassword(QStringLiteral("The new passphrase again:"));
    if (!again)
        return std::nullopt;
    // Mismatched entries are refused before any strength is worked out or shown.
    if (*again != *first) {
        dialogs.showMessage(QStringLiteral("The two passphrases are not the same. Nothing was changed."));
        return std::nullopt;
    }
    const QString strength = strengthOf(*first);
    MessageDialogQuestion confirm;
    confirm.message = question + QStringLiteral(" The passphrase is %1.").arg(strength);
    confirm.explanation =
        (strength == QLatin1String("weak")
             ? QStringLiteral("A weak passphrase is quickly guessed by anyone who has a copy of the inventory: use a "
                              "longer one that mixes letters, digits and other characters.\n\n")
             : QString()) +
        lostWarning();
    confirm.actionCaption = action;
    confirm.cancelCaption = QStringLiteral("Cancel");
    // Any answer other than the action caption, such as Cancel or a closed dialog, counts as
    // declining.
    if (dialogs.askMessageDialog(confirm) != action)
        return std::nullopt;
    return first;
}

QString messageOr(const Outcome& outcome, const QString& done)
{
    // Reads as (message empty and outcome successful) ? done : message. A success carrying its own
    // message shows that message, and a failure always shows its message.
    return outcome.message.isEmpty() && outcome ? done : outcome.message;
}

// The automatic backups that still hold the passwords in plain text: protected the same way,
// deleted, or left as they are.
void offerPlainBackups(Database& db, const QString& folder)
{
    const QList<Backups::Backup> plain = Protection::plainBackups(db, folder);
    // With no plain backups the user is asked nothing.
    if (plain.isEmpty())
        return;
    QStringList names;
    for (const Backups::Backup& backup : plain)
        names.append(QFileInfo(backup.path).fileName());
    Dialogs& dialogs = Dialogs::current();
    MessageDialogQuestion question;
    question.message =
        plain.size() == 1
            ? QStringLiteral("1 automatic backup still holds the passwords in plain text.")
            : QStringLiteral("%1 automatic backups still hold the passwords in plain text.").arg(plain.size());
    question.explanation = names.join(QLatin1Char('\n')) +
                           QStringLiteral("\n\nProtect them with the same passphrase, or delete them. Left as "
                                          "they are, anyone who gets one of them can read the passwords.");
    question.actionCaption = QStringLiteral("Protect Them");
    question.alternateCaption = QStringLiteral("Delete Them");
    question.cancelCaption = QStringLiteral("Leave Them");
    const QString answer = dialogs.askMessageDialog(question);
    const bool protect = answer == question.actionCaption;
    // Any answer but the two action captions, "Leave Them" or a closed dialog, only warns the user
    // and touches no file.
    if (!protect && answer != question.alternateCaption) {
        dialogs.showMessage(QStringLiteral("The backups made before protection still hold the passwords in "
                                           "plain text."));
        return;
    }
    // Stops at the first failure and shows just that message. Backups handled before it stay
    // protected or deleted.
    for (const Backups::Backup& backup : plain) {
        const Outcome outcome =
            protect ? Protection::protectBackup(db, backup.path) : Protection::deleteBackup(backup.path);
        if (!outcome) {
            dialogs.showMessage(outcome.message);
            return;
        }
    }
    dialogs.showMessage(protect ? QStringLiteral("The backups are protected with the same passphrase.")
                                : QStringLiteral("The backups are deleted."));
}

} // namespace

void App::FileProtectPasswords_Action()
{
    if (refuseWithoutInventory())
        return;
    Database& db = QuorvaneDB();
    Dialogs& dialogs = Dialogs::current();
    // The already-protected message comes before the check for records being edited, so it is
    // shown even during editing.
    if (Protection::isProtected(db)) {
        dialogs.showMessage(QStringLiteral("This inventory's passwords are already protected."));
        return;
    }
    if (refuseWhileEditing(QStringLiteral("protecting the passwords")))
        return;
    const std::optional<QString> passphrase = askNewPassphrase(
        QStringLiteral("Protect the passwords of this inventory with this passphrase?"), QStringLiteral("Protect"));
    if (!passphrase)
        return;
    const Protection::Changed changed = Protection::protect(db, *passphrase, backupsFolder());
    // Windows and menu items are refreshed whether protect succeeded or not, before its result is
    // shown.
    refreshOpenWindows();
    updateProtectionItems();
    dialogs.showMessage(messageOr(changed.outcome, QStringLiteral("The passwords of this inventory are protected.")));
    // The plain backups are offered only after a successful protect, so they receive the
    // passphrase now in use.
    if (changed.outcome)
        offerPlainBackups(db, backupsFolder());
}

void App::FileChangePassphrase_Action()
{
    if (refuseWithoutInventory())
        return;
    Database& db = QuorvaneDB();
    Dialogs& dialogs = Dialogs::current();
    if (!Protection::isProtected(db)) {
        dialogs.showMessage(QStringLiteral("This inventory's passwords are not protected."));
        return;
    }
    if (refuseWhileEditing(QStringLiteral("changing the passphrase")))
        return;
    const std::optional<QString> current = dialogs.askPassphrase(QStringLiteral("Current passphrase:"));
    if (!current)
        return;
    // A wrong passphrase is told before the new one is asked for.
    if (const Protection::Unlocked checked = Protection::unlock(db, *current); !checked.outcome) {
        dialogs.showMessage(checked.outcome.message);
        return;
    }
    const std::optional<QString> next =
        askNewPassphrase(QStringLiteral("Change the passphrase of this inventory?"), QStringLiteral("Change"));
    if (!next)
        return;
    // The checked current passphrase is passed again along with the new one.
    const Protection::Changed changed = Protection::changePassphrase(db, *current, *next, backupsFolder());
    refreshOpenWindows();
    updateProtectionItems();
    dialogs.showMessage(messageOr(changed.outcome, QStringLiteral("The passphrase is changed.")));
}

void App::FileRemoveProtection_Action()
{
    if (refuseWithoutInventory())
        return;
    Database& db = QuorvaneDB();
    Dialogs& dialogs = Dialogs::current();
    if (!Protection::isProtected(db)) {
        dialogs.showMessage(QStringLiteral("This inventory's passwords are not protected."));
        return;
    }
    if (refuseWhileEditing(QStringLiteral("removing the protection")))
        return;
    // The user confirms before typing the passphrase, so declining never asks for it.
    MessageDialogQuestion confirm;
    confirm.message = QStringLiteral("Remove the protection of this inventory's passwords?");
    confirm.explanation = QStringLiteral("Every password is stored in plain text again, readable by anyone who "
                                         "has a copy of the inventory. A backup is made first.");
    confirm.actionCaption = QStringLiteral("Remove Protection");
    confirm.cancelCaption = QStringLiteral("Cancel");
    if (dialogs.askMessageDialog(confirm) != confirm.actionCaption)
        return;
    const std::optional<QString> passphrase = dialogs.askPassphrase(QStringLiteral("Passphrase:"));
    if (!passphrase)
        return;
    const Protection::Changed changed = Protection::removeProtection(db, *passphrase, backupsFolder());
    refreshOpenWindows();
    updateProtectionItems();
    dialogs.showMessage(
        messageOr(changed.outcome, QStringLiteral("The passwords of this inventory are no longer protected.")));
}

void App::FileLock_Action()
{
    if (refuseWithoutInventory())
        return;
    // The key is dropped first, then any password on screen is hidden, then the menu items follow
    // the new state.
    Protection::lock(QuorvaneDB());
    ui::lockShownPasswords();
    updateProtectionItems();
}

void App::updateProtectionItems()
{
    Database& db = QuorvaneDB();
    // && stops early, so isProtected is not called when no database has been chosen. Unlocked is
    // reported only when protected.
    const bool protectedNow = m_hasChosenDatabase && Protection::isProtected(db);
    menuBar1().updateProtectionItems(m_hasChosenDatabase, protectedNow, protectedNow && Protection::isUnlocked(db));
}

void App::forgetIdleKeys()
{
    // Passwords on screen are hidden only when expireIdle reports that it forgot something.
    if (Protection::Keyring::expireIdle())
        ui::lockShownPasswords();
}

void App::setIdleKeyCheck(std::chrono::milliseconds every)
{
    m_idleKeys->setInterval(every);
}
