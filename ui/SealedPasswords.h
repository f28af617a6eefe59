#pragma once

#include <QString>

class QWidget;
class TextField;

namespace ui {

// Password fields of a protected inventory. A field loaded with a sealed value keeps that value as
// the text it was loaded with (so a save still tells someone else's change), shows the original text
// while the inventory is unlocked, and shows "locked" (and holds nothing) while it is locked.

// Puts the stored value of `table`'s password `column` into `field`.
void showStoredPassword(TextField& field, const QString& table, const QString& column, const QString& stored);
// Whether a password field of `window` waits for the inventory to be unlocked.
bool hasLockedPasswords(const QWidget& window);
// Shows the original text in each of `window`'s password fields that waits for it (after unlocking).
void openLockedPasswords(QWidget& window);
// Whether `field` holds a password to copy: text, or a sealed value waiting for the key.
bool holdsPassword(const TextField& field);
// The password `field` holds, for a Copy button of `window`: a sealed one is opened first, asking for
// the passphrase when the inventory is locked. Empty when there is none or the user cancelled.
QString passwordToCopy(QWidget& window, TextField& field);
// Shows "locked" again in every window's password fields the user has not changed, and clears the
// windows' show-password check boxes: the key has been forgotten.
void lockShownPasswords();

} // namespace ui
