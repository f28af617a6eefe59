#pragma once

#include "inventory/Backups.h"
#include "inventory/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Database;

// Passwords kept sealed with a passphrase. A protected inventory holds, beside the ten tables, one
// table of Quorvane's own (Schema::protectionTable(): the Argon2id parameters and salt the key is
// derived with, and a known value sealed with that key, which tells a right passphrase from a wrong
// one). Every non-empty value of a password column (Schema::isPassword) is then stored sealed with
// XChaCha20-Poly1305 as text, "qv1:" and the base64 of nonce and ciphertext; every other column stays
// as it is, so that other tools and older versions still open the file (they show the sealed text).
// The associated data binds a value to its table and column (not to its row: copies and revert keep
// keys, an import does not, and a value moved to another row of the same column opens as it is).
// The key never leaves this process: it lives in locked memory (Protection::Key) and is kept per open
// inventory by the Keyring until it is forgotten.
namespace Protection {

// What Keyring forgets a key after, without use, unless the settings say otherwise.
constexpr int defaultForgetMinutes = 15;

// The prefix of every sealed value.
inline constexpr char sealedPrefix[] = "qv1:";

// A key derived from a passphrase, in memory that is locked (never swapped out) and wiped when the
// key is forgotten or destroyed. Neither copied nor moved: it is shared through shared_ptr.
class Key
{
public:
    Key();
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Whether the memory could be had (sodium_malloc may fail).
    bool valid() const { return m_bytes != nullptr; }
    static constexpr int size = 32;
    unsigned char* bytes() { return m_bytes; }
    const unsigned char* bytes() const { return m_bytes; }

private:
    unsigned char* m_bytes = nullptr;
};

// The Argon2id cost and salt a key is derived with, as the protection table keeps them.
struct Parameters
{
    quint64 opsLimit = 0;
    quint64 memLimit = 0; // bytes
    QByteArray salt;      // crypto_pwhash_SALTBYTES
};

// The cost new protection uses: chosen so that deriving a key takes about half a second here.
Parameters defaultCost();
// For tests only: the cost new protection uses from now on in this process (a cheap one keeps tests
// fast). An empty salt is fine: each protection makes its own.
void setCostForTests(const Parameters& cost);

// Whether the inventory keeps its passwords sealed: its protection table holds its row. False when
// the question itself fails.
bool isProtected(Database& db);

// Whether a stored value has the sealed form's prefix (it may still be malformed or not open).
bool looksSealed(const QString& value);
// Whether it is wholly in the sealed form: the prefix, then base64 of a nonce and at least a tag.
bool wellFormed(const QString& value);

// The value sealed with `key` for `table`'s `column`; empty text stays empty.
QString seal(const Key& key, const QString& table, const QString& column, const QString& text);
// The original text of a value sealed with `key` for `table`'s `column`; nothing when it does not
// open (another key, another column, or damaged). Empty text opens as empty text.
std::optional<QString> open(const Key& key, const QString& table, const QString& column, const QString& sealed);

// The key a passphrase unlocks. Refused with "The passphrase is not correct." for a wrong one,
// "This inventory's passwords are not protected." when it is not protected, Failed when the store fails.
struct Unlocked
{
    Outcome outcome;
    std::shared_ptr<const Key> key;
};
Unlocked unlock(Database& db, const QString& passphrase);

// The keys unlocked in this process, one per open inventory (its location without passwords), each
// forgotten (wiped) after `forgetAfter` without use, on forget(), and on forgetAll() (quitting).
// Windows call expireIdle() from a timer so that an idle key is wiped at once, not at its next use.
namespace Keyring {
void remember(const QString& location, std::shared_ptr<const Key> key);
// The inventory's key when it is unlocked and not idle too long; each call counts as a use.
std::shared_ptr<const Key> key(const QString& location);
bool isUnlocked(const QString& location);
void forget(const QString& location);
void forgetAll();
// Forgets every key unused for longer than forgetAfter(); returns whether it forgot any.
bool expireIdle();
void setForgetAfter(std::chrono::milliseconds idle);
std::chrono::milliseconds forgetAfter();
} // namespace Keyring

// Unlocks `db` with the passphrase and keeps its key in the Keyring (as unlock()).
Outcome unlockInventory(Database& db, const QString& passphrase);
// Whether `db`'s key is held (and not idle too long).
bool isUnlocked(Database& db);
// Forgets `db`'s key (File > Lock).
void lock(Database& db);

// One stored value of `table`'s `column` as its original text, for showing or copying: a value of an
// unprotected inventory, and an empty one, come back as they are; a sealed one needs the inventory
// unlocked. Refused ("The passwords are locked. Unlock them with the passphrase first.") when locked,
// Refused ("A password of this inventory does not open with its key.") when it does not open.
struct Opened
{
    Outcome outcome;
    QString text;
};
Opened openValue(Database& db, const QString& table, const QString& column, const QString& stored);

// The message Records::save refuses with when a password would be written while locked.
QString lockedMessage();

// The key the passwords written to `db` are sealed with: none (Done) when it is not protected; Refused
// (lockedMessage()) when it is protected and locked; Failed when the store fails.
struct WritingKey
{
    Outcome outcome;
    std::shared_ptr<const Key> key;
};
WritingKey keyForWriting(Database& db);

// The text to write for an edited password column: sealed with the inventory's key when `db` is
// protected, as it is otherwise. Refused (lockedMessage()) when protected and locked.
struct Sealed
{
    Outcome outcome;
    QString text;
};
Sealed sealForWriting(Database& db, const QString& table, const QString& column, const QString& text);

// The operations. Each makes an automatic backup into `backupFolder` first, then changes every
// password value in one write transaction (all or nothing), then has the store drop the old row
// versions (a file is rewritten with VACUUM, so that no plaintext stays in free pages or journals; a
// server's affected tables are vacuumed). A wrong passphrase changes nothing. On success the key is
// kept in the Keyring (protect, changePassphrase) or forgotten (removeProtection).
struct Changed
{
    Outcome outcome;
    QString backup; // the automatic backup made first
};
Changed protect(Database& db, const QString& passphrase, const QString& backupFolder);
Changed changePassphrase(Database& db, const QString& current, const QString& next, const QString& backupFolder);
Changed removeProtection(Database& db, const QString& passphrase, const QString& backupFolder);

// The automatic backups of the inventory at `location` in `folder` that hold passwords in plain text
// (made before it was protected, or while it was not), newest first.
QList<Backups::Backup> plainBackups(Database& db, const QString& folder);
// Seals a backup's passwords with the open, unlocked inventory's key and protection table (the same
// passphrase opens it), and rewrites the backup so that no plaintext stays in it.
Outcome protectBackup(Database& db, const QString& backupPath);
// Removes a backup and what is kept beside it.
Outcome deleteBackup(const QString& backupPath);

} // namespace Protection
