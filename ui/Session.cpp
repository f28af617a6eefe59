/*
 * Holds the one installed Session in a file-level pointer that app() hands out. It also implements
 * the few Session operations that need no application code of their own: refusing while a record
 * is edited, copying a secret, and unlocking the inventory's passwords by asking for a passphrase
 * in a loop.
 */
#include "ui/Session.h"

#include "inventory/Protection.h"
#include "inventory/Records.h"
#include "store/Schema.h"
#include "toolkit/Dialogs.h"
#include "toolkit/SecretClipboard.h"

namespace ui {

namespace {
Session* current = nullptr;
}

void Session::install(Session* session)
{
    current = session;
}

bool Session::refuseWhileEditing(const QString& doing)
{
    const QString editing = windowEditingRecord();
    if (editing.isEmpty())
        return false;
    Dialogs::current().showMessage(
        QStringLiteral("Save or cancel the record you are editing in the %1 window before %2.").arg(editing, doing));
    return true;
}

void Session::copySecret(const QString& text)
{
    SecretClipboard::copy(text);
}

bool Session::unlockForSecrets()
{
    Database& db = QuorvaneDB();
    // There is nothing to ask when the inventory has no protection or is already unlocked.
    if (!Protection::isProtected(db) || Protection::isUnlocked(db))
        return true;
    for (;;) {
        const std::optional<QString> passphrase = Dialogs::current().askPassphrase(
            QStringLiteral("Type the passphrase that unlocks this inventory's passwords:"));
        if (!passphrase)
            return false;
        const Outcome unlocked = Protection::unlockInventory(db, *passphrase);
        if (unlocked)
            return true;
        Dialogs::current().showMessage(unlocked.message);
        // Only a wrong passphrase is worth another try.
        if (unlocked.kind != Outcome::Kind::Refused)
            return false;
    }
}

bool Session::unlockToWrite(const RecordValue& record)
{
    for (const RecordValue::Column& column : record.columns) {
        // Only an edited, non-empty column that the schema marks as a password leads to unlocking;
        // the first such column decides, and the rest are not looked at.
        if (column.edited && !column.text.isEmpty() && Schema::isPassword(record.table, column.name))
            return unlockForSecrets();
    }
    return true;
}

Session& app()
{
    Q_ASSERT(current);
    return *current;
}

} // namespace ui
