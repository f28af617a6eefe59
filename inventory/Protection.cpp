/*
 * Seals inventory password values with XChaCha20-Poly1305 under a key that Argon2id derives from a
 * passphrase, and keeps the protection table's single row: the cost, the salt and a sealed check
 * value. Unlocking derives the key from the stored cost and accepts it only when it opens the
 * check value to the known text. Unlocked keys are kept in a process-wide keyring, named by
 * absolute location, guarded by a mutex and forgotten after an idle time. protect,
 * changePassphrase and removeProtection all follow the same order: check and derive outside the
 * lock, back up, take a write transaction, recheck, rewrite every password column, commit, and
 * only then update the keyring. The backup functions find automatic backups that still hold plain
 * values and seal them with the current key.
 */
#include "inventory/Protection.h"

#include "store/Database.h"
#include "store/Location.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "store/Transaction.h"

#include <QFile>
#include <QHash>

#include <sodium.h>

#include <mutex>

namespace Protection {

namespace {

// A sealed value's bytes are the nonce followed by the ciphertext with its tag. These two sizes
// give the shortest value sealedBytes accepts.
constexpr int nonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int tagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr int formatVersion = 1;
const char algorithmName[] = "argon2id13+xchacha20poly1305";

// The known value whose opening tells a right passphrase from a wrong one.
const QString checkText = QStringLiteral("Quorvane protection check");
// The check value is sealed with these names as its associated data, the same way a column's
// values are.
const QString checkTable = QStringLiteral("QuorvaneProtection");
const QString checkColumn = QStringLiteral("KeyCheck");

// A cost far beyond any sensible one is not taken from a file: a damaged or hostile file must not
// make unlocking allocate gigabytes or run for hours.
constexpr quint64 memLimitCeiling = quint64(4) << 30;
constexpr quint64 opsLimitCeiling = 64;

bool sodiumReady()
{
    // A function-local static runs sodium_init once, even across threads; sodium_init answers -1
    // only on failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<Parameters>& costOverride()
{
    static std::optional<Parameters> cost;
    return cost;
}

QByteArray associatedData(const QString& table, const QString& column)
{
    // Binds each sealed value to its table and column, so a value copied into another column does
    // not open there. Lowercasing lets names that differ only in case still match.
    return (QStringLiteral("quorvane:") + table.toLower() + QLatin1Char('.') + column.toLower()).toUtf8();
}

// A passphrase as bytes, wiped when it goes.
class PassphraseBytes
{
public:
    explicit PassphraseBytes(const QString& passphrase) : m_bytes(passphrase.toUtf8()) {}
    // Only this buffer is wiped, and copying is deleted so the bytes have no second owner.
    ~PassphraseBytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    PassphraseBytes(const PassphraseBytes&) = delete;
    PassphraseBytes& operator=(const PassphraseBytes&) = delete;
    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

std::shared_ptr<Key> derive(const QString& passphrase, const Parameters& cost)
{
    // The cost is refused before any allocation unless the salt is exactly crypto_pwhash_SALTBYTES
    // long, opsLimit lies between the library minimum and 64, and memLimit lies between the
    // library minimum and 4 GiB. Every refusal, like a hashing failure, answers nullptr.
    if (!sodiumReady() || cost.salt.size() != crypto_pwhash_SALTBYTES || cost.opsLimit < crypto_pwhash_OPSLIMIT_MIN ||
        cost.opsLimit > opsLimitCeiling || cost.memLimit < crypto_pwhash_MEMLIMIT_MIN ||
        cost.memLimit > memLimitCeiling)
        return nullptr;
    auto key = std::make_shared<Key>();
    // Checked before hashing so that crypto_pwhash never writes through a key with no buffer.
    if (!key->valid())
        return nullptr;
    const PassphraseBytes bytes(passphrase);
    if (crypto_pwhash(key->bytes(), Key::size, bytes.data(), bytes.size(),
                      reinterpret_cast<const unsigned char*>(cost.salt.constData()), cost.opsLimit,
                      static_cast<size_t>(cost.memLimit), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return nullptr;
    return key;
}

// The protection table's row, as stored.
struct Stored
{
    Parameters cost;
    QString check;
};

// Whether the inventory has the protection table with its row: nothing when the question failed.
std::optional<bool> protectedState(Database& db)
{
    const QStringList tables = db.tableNames();
    if (db.error())
        return std::nullopt;
    // A table that is present but empty also counts as unprotected, which is the state
    // removeProtection leaves behind.
    if (!tables.contains(Schema::protectionTable().name, Qt::CaseInsensitive))
        return false;
    auto rows = db.select(QStringLiteral("SELECT COUNT(*) FROM QuorvaneProtection"));
    if (!rows)
        return std::nullopt;
    return !rows->eof() && rows->fieldAt(1).toLongLong() > 0;
}

std::optional<Stored> readStored(Database& db)
{
    // Only the lowest-keyed row is read; writeStored always writes a single row with key 1.
    auto rows = db.select(QStringLiteral("SELECT OpsLimit, MemLimit, Salt, KeyCheck FROM QuorvaneProtection "
                                         "ORDER BY ID_Protection LIMIT 1"));
    if (!rows || rows->eof())
        return std::nullopt;
    Stored stored;
    stored.cost.opsLimit = rows->fieldAt(1).toULongLong();
    stored.cost.memLimit = rows->fieldAt(2).toULongLong();
    // The salt is stored as base64. A damaged salt decodes to the wrong length, and derive then
    // refuses it.
    stored.cost.salt = QByteArray::fromBase64(rows->fieldAt(3).toLatin1());
    stored.check = rows->fieldAt(4);
    return stored;
}

QString notProtectedMessage()
{
    return QStringLiteral("This inventory's passwords are not protected.");
}

QString wrongPassphraseMessage()
{
    return QStringLiteral("The passphrase is not correct.");
}

QString doesNotOpenMessage()
{
    return QStringLiteral("A password of this inventory does not open with its key.");
}

// Unlocks with the row as stored: Refused for a wrong passphrase.
Unlocked unlockWith(Database& db, const QString& passphrase)
{
    Unlocked unlocked;
    const std::optional<bool> state = protectedState(db);
    if (!state) {
        unlocked.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return unlocked;
    }
    if (!*state) {
        unlocked.outcome = Outcome::refused(notProtectedMessage());
        return unlocked;
    }
    const std::optional<Stored> stored = readStored(db);
    if (!stored) {
        // readStored answers nothing both on an error and when the row vanished after the first
        // question; the error state tells the two apart.
        unlocked.outcome =
            db.error() ? Outcome::failed(db.errorMessage(), db.errorCode()) : Outcome::refused(notProtectedMessage());
        return unlocked;
    }
    std::shared_ptr<Key> key = derive(passphrase, stored->cost);
    if (!key) {
        unlocked.outcome = Outcome::failed(QStringLiteral("The key could not be derived from the passphrase with "
                                                          "the inventory's parameters."));
        return unlocked;
    }
    // A wrong passphrase gives another key, AEAD authentication then fails and open answers
    // nothing.
    const std::optional<QString> check = open(*key, checkTable, checkColumn, stored->check);
    if (!check || *check != checkText) {
        unlocked.outcome = Outcome::refused(wrongPassphraseMessage());
        return unlocked;
    }
    unlocked.key = std::move(key);
    unlocked.outcome = Outcome::done();
    return unlocked;
}

// Under the write lock, after `before` unlocked the row read without it: the key in hand, when it
// still opens the row as stored now (nobody changed it meanwhile); otherwise the passphrase is tried
// on the row as it stands.
Unlocked unlockedStill(Database& db, const QString& passphrase, Unlocked before)
{
    if (protectedState(db).value_or(false)) {
        if (const std::optional<Stored> stored = readStored(db)) {
            const std::optional<QString> check = open(*before.key, checkTable, checkColumn, stored->check);
            if (check && *check == checkText)
                return before;
        }
    }
    return unlockWith(db, passphrase);
}

QString keyringName(const QString& location)
{
    // The keyring is keyed by this normalised name, not by the raw location.
    return Location::absolute(Location::withoutPassword(location));
}

// One table's password columns.
struct PasswordColumns
{
    const Schema::Table* table = nullptr;
    QStringList columns;
};

const QList<PasswordColumns>& passwordColumns()
{
    // Built once. It holds pointers into Schema::tables(), which must outlive it, and leaves out
    // tables with no password column.
    static const QList<PasswordColumns> all = [] {
        QList<PasswordColumns> list;
        for (const Schema::Table& table : Schema::tables()) {
            PasswordColumns columns{&table, {}};
            for (const QString& column : table.columns)
                if (Schema::isPassword(table.name, column))
                    columns.columns.append(column);
            if (!columns.columns.isEmpty())
                list.append(columns);
        }
        return list;
    }();
    return all;
}

QStringList passwordTables()
{
    QStringList names;
    for (const PasswordColumns& columns : passwordColumns())
        names.append(columns.table->name);
    return names;
}

// Rewrites every non-empty password value of the inventory through `change`, inside the caller's
// write transaction. `change` answers the new text, or nothing when the value cannot be changed
// (then nothing more is written and the answer is false, with `why` set).
using ValueChange =
    std::function<std::optional<QString>(const QString& table, const QString& column, const QString& value)>;
// For a table with password columns A and B it reads "SELECT key,A,B FROM t WHERE A <> '' OR B <>
// ''" and prepares "UPDATE t SET A=?,B=? WHERE key=?". Each row is then rewritten with every
// column's new value and the key. Rows already updated when a step fails are left to the caller's
// transaction.
Outcome rewriteValues(Database& db, const ValueChange& change)
{
    for (const PasswordColumns& columns : passwordColumns()) {
        const QString table = quoteIdentifier(columns.table->name);
        const QString key = quoteIdentifier(columns.table->key);
        QStringList selected{key};
        QStringList nonEmpty;
        QStringList assignments;
        for (const QString& column : columns.columns) {
            selected.append(quoteIdentifier(column));
            nonEmpty.append(quoteIdentifier(column) + QStringLiteral(" <> ''"));
            assignments.append(quoteIdentifier(column) + QStringLiteral("=?"));
        }
        auto rows = db.select(QStringLiteral("SELECT ") + selected.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                              table + QStringLiteral(" WHERE ") + nonEmpty.join(QStringLiteral(" OR ")));
        if (!rows)
            return Outcome::failed(db.errorMessage(), db.errorCode());
        PreparedStatement update =
            db.prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                       assignments.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + key + QStringLiteral("=?"));
        if (db.error())
            return Outcome::failed(db.errorMessage(), db.errorCode());
        for (; !rows->eof(); rows->moveNext()) {
            int position = 0; // counted from 0, as PreparedStatement binds
            for (const QString& column : columns.columns) {
                // The select's field 1 is the key, so column n (counted from 0) is field n + 2.
                const QString value = rows->fieldAt(position + 2);
                if (value.isEmpty()) {
                    // An empty value is bound back unchanged, because the UPDATE sets every
                    // password column of the row.
                    update.bind(position++, value);
                    continue;
                }
                const std::optional<QString> changed = change(columns.table->name, column, value);
                if (!changed)
                    return Outcome::refused(doesNotOpenMessage());
                update.bind(position++, *changed);
            }
            // The key takes the last parameter, just after the columns.
            update.bind(position, rows->fieldAt(1));
            update.execute();
            if (db.error())
                return Outcome::failed(db.errorMessage(), db.errorCode());
        }
    }
    return Outcome::done();
}

Backups::Made backUp(Database& db, const QString& backupFolder)
{
    return Backups::makeAutomatic(db.file(), backupFolder, Backups::Reason::Protection);
}

Outcome backupFailed(const Backups::Made& backup)
{
    return Outcome::failed(QStringLiteral("The inventory could not be backed up first, so nothing was changed: %1")
                               .arg(backup.outcome.message),
                           backup.outcome.code);
}

// Writes the protection row for a new key with `cost`, replacing any row there was.
bool writeStored(Database& db, const Key& key, const Parameters& cost)
{
    // Delete then insert keeps exactly one row. Its check value is the known text sealed with the
    // new key.
    if (!db.addTable(Schema::protectionTable(), {}))
        return false;
    db.execute(QStringLiteral("DELETE FROM QuorvaneProtection"));
    if (db.error())
        return false;
    db.execute(QStringLiteral("INSERT INTO QuorvaneProtection (ID_Protection, Version, Algorithm, OpsLimit, MemLimit, "
                              "Salt, KeyCheck) VALUES (1, ?, ?, ?, ?, ?, ?)"),
               {QString::number(formatVersion), QString::fromLatin1(algorithmName), QString::number(cost.opsLimit),
                QString::number(cost.memLimit), QString::fromLatin1(cost.salt.toBase64()),
                seal(key, checkTable, checkColumn, checkText)});
    return !db.error();
}

// A new cost with a salt of its own.
Parameters newCost()
{
    // A fresh random salt each time gives a new key even when the passphrase is reused.
    Parameters cost = defaultCost();
    cost.salt = QByteArray(crypto_pwhash_SALTBYTES, '\0');
    randombytes_buf(cost.salt.data(), static_cast<size_t>(cost.salt.size()));
    return cost;
}

// After the values changed: the old versions of the rows go. The change itself is committed already,
// so a failure here is said, not undone.
Outcome afterRewrite(Database& db, const QString& done)
{
    // Runs outside the transaction and over the protection table too. On failure the message
    // starts with `done`, e.g. "The passwords are protected. The old copies…".
    if (!db.dropOldRowVersions(passwordTables() + QStringList{Schema::protectionTable().name}))
        return Outcome::failed(
            done + QStringLiteral(" The old copies of the values could not be removed from the database: %1")
                       .arg(db.errorMessage()),
            db.errorCode());
    return Outcome::done(done);
}

struct KeptKey
{
    std::shared_ptr<const Key> key;
    // Updated on every successful lookup, so idleness is measured from the last use.
    std::chrono::steady_clock::time_point used;
};

struct KeyringState
{
    // Guards both keys and idle; every Keyring function locks it.
    std::mutex mutex;
    QHash<QString, KeptKey> keys;
    std::chrono::milliseconds idle = std::chrono::minutes(defaultForgetMinutes);
};

KeyringState& keyring()
{
    static KeyringState state;
    return state;
}

} // namespace

Key::Key()
{
    // m_bytes stays null when sodium is not ready or sodium_malloc fails.
    if (sodiumReady())
        m_bytes = static_cast<unsigned char*>(sodium_malloc(size)); // locked, between guard pages
}

Key::~Key()
{
    if (m_bytes)
        sodium_free(m_bytes); // wipes it first
}

// Answers no salt; newCost adds one, and derive refuses the empty one.
Parameters defaultCost()
{
    if (costOverride())
        return *costOverride();
    // About half a second on the development machine (2 cores): two passes over 128 MiB.
    return {2, quint64(128) << 20, {}};
}

void setCostForTests(const Parameters& cost)
{
    costOverride() = cost;
}

bool isProtected(Database& db)
{
    // An error reads as unprotected here.
    return protectedState(db).value_or(false);
}

bool looksSealed(const QString& value)
{
    // Checks the prefix only; wellFormed also decodes the rest.
    return value.startsWith(QLatin1String(sealedPrefix));
}

namespace {

std::optional<QByteArray> sealedBytes(const QString& sealed)
{
    if (!looksSealed(sealed))
        return std::nullopt;
    // sizeof counts the array's terminating NUL, hence the 1 subtracted. Bad base64, or fewer
    // bytes than nonce plus tag, is refused.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        sealed.mid(qsizetype(sizeof(sealedPrefix)) - 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < nonceSize + tagSize)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

bool wellFormed(const QString& value)
{
    return sealedBytes(value).has_value();
}

QString seal(const Key& key, const QString& table, const QString& column, const QString& text)
{
    // Empty text stays empty, and so does open's answer for it. Without a valid key the text comes
    // back unchanged.
    if (text.isEmpty() || !key.valid())
        return text;
    const QByteArray plain = text.toUtf8();
    const QByteArray data = associatedData(table, column);
    QByteArray sealed(nonceSize + plain.size() + tagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // A random nonce per value, so the same password seals differently each time.
    randombytes_buf(out, nonceSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + nonceSize, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
        static_cast<unsigned long long>(plain.size()), reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<unsigned long long>(data.size()), nullptr, out, key.bytes());
    sodium_memzero(const_cast<char*>(plain.constData()), static_cast<size_t>(plain.size()));
    // written is the plain length plus the tag. Example: a 10-byte password gives 24 + 10 + 16 =
    // 50 bytes, which is 68 base64 characters after the prefix.
    sealed.resize(nonceSize + static_cast<qsizetype>(written));
    return QLatin1String(sealedPrefix) + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> open(const Key& key, const QString& table, const QString& column, const QString& sealed)
{
    // The empty text that seal leaves unsealed opens to empty.
    if (sealed.isEmpty())
        return QString();
    const std::optional<QByteArray> decoded = sealedBytes(sealed);
    // Nothing comes back for a malformed value, a key without bytes, a wrong key, another table or
    // column, or altered bytes.
    if (!decoded || !key.valid())
        return std::nullopt;
    const QByteArray& bytes = *decoded;
    const QByteArray data = associatedData(table, column);
    QByteArray plain(bytes.size() - nonceSize - tagSize, '\0');
    unsigned long long length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    // The ciphertext length passed includes the tag: everything after the nonce.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                                                   in + nonceSize,
                                                   static_cast<unsigned long long>(bytes.size() - nonceSize),
                                                   reinterpret_cast<const unsigned char*>(data.constData()),
                                                   static_cast<unsigned long long>(data.size()), in, key.bytes()) != 0)
        return std::nullopt;
    QString text = QString::fromUtf8(plain.constData(), static_cast<qsizetype>(length));
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return text;
}

Unlocked unlock(Database& db, const QString& passphrase)
{
    // Does not touch the keyring; unlockInventory is the one that remembers the key.
    return unlockWith(db, passphrase);
}

namespace Keyring {

void remember(const QString& location, std::shared_ptr<const Key> key)
{
    KeyringState& state = keyring();
    const std::lock_guard lock(state.mutex);
    // Replaces any key kept under the same name and starts its idle time now.
    state.keys.insert(keyringName(location), {std::move(key), std::chrono::steady_clock::now()});
}

std::shared_ptr<const Key> key(const QString& location)
{
    KeyringState& state = keyring();
    const std::lock_guard lock(state.mutex);
    const auto now = std::chrono::steady_clock::now();
    const auto found = state.keys.find(keyringName(location));
    if (found == state.keys.end())
        return nullptr;
    // Expired only when strictly over the idle time. Example: with 10 minutes, a key last used 9
    // minutes ago comes back and its clock restarts, while one used 11 minutes ago is erased.
    if (now - found->used > state.idle) {
        state.keys.erase(found);
        return nullptr;
    }
    found->used = now;
    return found->key;
}

bool isUnlocked(const QString& location)
{
    // Goes through key(), so asking also counts as a use and restarts the idle time.
    return key(location) != nullptr;
}

void forget(const QString& location)
{
    KeyringState& state = keyring();
    const std::lock_guard lock(state.mutex);
    state.keys.remove(keyringName(location));
}

void forgetAll()
{
    KeyringState& state = keyring();
    const std::lock_guard lock(state.mutex);
    state.keys.clear();
}

bool expireIdle()
{
    KeyringState& state = keyring();
    const std::lock_guard lock(state.mutex);
    const auto now = std::chrono::steady_clock::now();
    bool forgot = false;
    // Reports whether anything was forgotten.
    for (auto it = state.keys.begin(); it != state.keys.end();) {
        if (now - it->used > state.idle) {
            it = state.keys.erase(it);
            forgot = true;
        } else {
            ++it;
        }
    }
    return forgot;
}

void setForgetAfter(std::chrono::milliseconds idle)
{
    KeyringState& state = keyring();
    const std::lock_guard lock(state.mutex);
    // The new idle time applies to keys already kept, at their next check.
    state.idle = idle;
}

std::chrono::milliseconds forgetAfter()
{
    KeyringState& state = keyring();
    const std::lock_guard lock(state.mutex);
    return state.idle;
}

} // namespace Keyring

Outcome unlockInventory(Database& db, const QString& passphrase)
{
    Unlocked unlocked = unlockWith(db, passphrase);
    // The key is kept only after a successful unlock.
    if (unlocked.outcome)
        Keyring::remember(db.file(), std::move(unlocked.key));
    return unlocked.outcome;
}

bool isUnlocked(Database& db)
{
    return Keyring::isUnlocked(db.file());
}

void lock(Database& db)
{
    Keyring::forget(db.file());
}

QString lockedMessage()
{
    return QStringLiteral("The passwords are locked. Unlock them with the passphrase first.");
}

Opened openValue(Database& db, const QString& table, const QString& column, const QString& stored)
{
    // The order matters. Empty needs no key or query, an unprotected inventory's value is already
    // plain, and a protected one needs a kept key that opens the value.
    if (stored.isEmpty())
        return {Outcome::done(), stored};
    const std::optional<bool> state = protectedState(db);
    if (!state)
        return {Outcome::failed(db.errorMessage(), db.errorCode()), {}};
    if (!*state)
        return {Outcome::done(), stored};
    const std::shared_ptr<const Key> key = Keyring::key(db.file());
    if (!key)
        return {Outcome::refused(lockedMessage()), {}};
    const std::optional<QString> text = open(*key, table, column, stored);
    if (!text)
        return {Outcome::refused(doesNotOpenMessage()), {}};
    return {Outcome::done(), *text};
}

WritingKey keyForWriting(Database& db)
{
    const std::optional<bool> state = protectedState(db);
    if (!state)
        return {Outcome::failed(db.errorMessage(), db.errorCode()), {}};
    // Done with no key means the value is written as it is; sealForWriting relies on this.
    if (!*state)
        return {Outcome::done(), {}};
    std::shared_ptr<const Key> key = Keyring::key(db.file());
    if (!key)
        return {Outcome::refused(lockedMessage()), {}};
    return {Outcome::done(), std::move(key)};
}

Sealed sealForWriting(Database& db, const QString& table, const QString& column, const QString& text)
{
    if (text.isEmpty())
        return {Outcome::done(), text};
    const WritingKey writing = keyForWriting(db);
    if (!writing.outcome)
        return {writing.outcome, {}};
    if (!writing.key)
        return {Outcome::done(), text};
    return {Outcome::done(), seal(*writing.key, table, column, text)};
}

Changed protect(Database& db, const QString& passphrase, const QString& backupFolder)
{
    Changed changed;
    const std::optional<bool> state = protectedState(db);
    if (!state) {
        changed.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return changed;
    }
    if (*state) {
        changed.outcome = Outcome::refused(QStringLiteral("This inventory's passwords are protected already."));
        return changed;
    }
    // Argon2 runs before the backup and the write lock, so the lock is not held during hashing.
    if (passphrase.isEmpty()) {
        changed.outcome = Outcome::refused(QStringLiteral("The passphrase must not be empty."));
        return changed;
    }
    const Parameters cost = newCost();
    std::shared_ptr<Key> key = derive(passphrase, cost);
    if (!key) {
        changed.outcome = Outcome::failed(QStringLiteral("The key could not be derived from the passphrase."));
        return changed;
    }
    const Backups::Made backup = backUp(db, backupFolder);
    if (!backup.outcome) {
        changed.outcome = backupFailed(backup);
        return changed;
    }
    // Reported even when a later step fails, so the user knows of the copy.
    changed.backup = backup.path;
    {
        Transaction transaction(db, Transaction::Kind::Write);
        if (!transaction.begun()) {
            changed.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
            return changed;
        }
        // Another program may have protected it meanwhile.
        if (protectedState(db).value_or(true)) {
            changed.outcome =
                db.error() ? Outcome::failed(db.errorMessage(), db.errorCode())
                           : Outcome::refused(QStringLiteral("This inventory's passwords are protected already."));
            return changed;
        }
        if (!writeStored(db, *key, cost)) {
            changed.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
            return changed;
        }
        const Key& sealing = *key;
        // The callback always answers a value, so this rewrite never refuses.
        changed.outcome = rewriteValues(db, [&](const QString& table, const QString& column, const QString& value) {
            return std::optional<QString>(seal(sealing, table, column, value));
        });
        if (!changed.outcome)
            return changed;
        if (!transaction.commit()) {
            changed.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
            return changed;
        }
    }
    // The new key is kept only once the commit succeeded.
    Keyring::remember(db.file(), std::move(key));
    changed.outcome = afterRewrite(db, QStringLiteral("The passwords are protected."));
    return changed;
}

Changed changePassphrase(Database& db, const QString& current, const QString& next, const QString& backupFolder)
{
    Changed changed;
    // An empty current passphrase is left to unlockWith.
    if (next.isEmpty()) {
        changed.outcome = Outcome::refused(QStringLiteral("The passphrase must not be empty."));
        return changed;
    }
    // The old key is derived before the write lock, and unlockedStill reuses it when the row is
    // unchanged.
    Unlocked old = unlockWith(db, current);
    if (!old.outcome) {
        changed.outcome = old.outcome;
        return changed;
    }
    const Parameters cost = newCost();
    std::shared_ptr<Key> key = derive(next, cost);
    if (!key) {
        changed.outcome = Outcome::failed(QStringLiteral("The key could not be derived from the passphrase."));
        return changed;
    }
    const Backups::Made backup = backUp(db, backupFolder);
    if (!backup.outcome) {
        changed.outcome = backupFailed(backup);
        return changed;
    }
    changed.backup = backup.path;
    {
        Transaction transaction(db, Transaction::Kind::Write);
        if (!transaction.begun()) {
            changed.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
            return changed;
        }
        // What was read before the write lock must still hold: the same protection row.
        const Unlocked again = unlockedStill(db, current, std::move(old));
        if (!again.outcome) {
            changed.outcome = again.outcome;
            return changed;
        }
        if (!writeStored(db, *key, cost)) {
            changed.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
            return changed;
        }
        const Key& opening = *again.key;
        const Key& sealing = *key;
        changed.outcome = rewriteValues(db, [&](const QString& table, const QString& column, const QString& value) {
            const std::optional<QString> text = open(opening, table, column, value);
            // A value that does not open with the old key answers nothing, so the whole change is
            // refused before commit.
            return text ? std::optional<QString>(seal(sealing, table, column, *text)) : std::nullopt;
        });
        if (!changed.outcome)
            return changed;
        if (!transaction.commit()) {
            changed.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
            return changed;
        }
    }
    Keyring::remember(db.file(), std::move(key));
    changed.outcome = afterRewrite(db, QStringLiteral("The passphrase is changed."));
    return changed;
}

Changed removeProtection(Database& db, const QString& passphrase, const QString& backupFolder)
{
    Changed changed;
    Unlocked old = unlockWith(db, passphrase);
    if (!old.outcome) {
        changed.outcome = old.outcome;
        return changed;
    }
    const Backups::Made backup = backUp(db, backupFolder);
    if (!backup.outcome) {
        changed.outcome = backupFailed(backup);
        return changed;
    }
    changed.backup = backup.path;
    // The transaction lives to the end of the function.
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.begun()) {
        changed.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return changed;
    }
    const Unlocked again = unlockedStill(db, passphrase, std::move(old));
    if (!again.outcome) {
        changed.outcome = again.outcome;
        return changed;
    }
    const Key& opening = *again.key;
    changed.outcome = rewriteValues(db, [&](const QString& table, const QString& column, const QString& value) {
        // A value that does not open refuses the removal, so no value is left half opened.
        return open(opening, table, column, value);
    });
    if (!changed.outcome)
        return changed;
    // The table stays and only its row goes, which protectedState then reads as unprotected.
    db.execute(QStringLiteral("DELETE FROM QuorvaneProtection"));
    if (db.error() || !transaction.commit()) {
        changed.outcome = Outcome::failed(db.errorMessage(), db.errorCode());
        return changed;
    }
    Keyring::forget(db.file());
    changed.outcome = Outcome::done(QStringLiteral("The passwords are no longer protected."));
    return changed;
}

namespace {

// Whether an inventory file holds a password value that is not sealed.
std::optional<bool> holdsPlaintext(Database& db)
{
    for (const PasswordColumns& columns : passwordColumns()) {
        QStringList plain;
        for (const QString& column : columns.columns)
            plain.append(QStringLiteral("(%1 <> '' AND %1 NOT LIKE 'qv1:%')").arg(quoteIdentifier(column)));
        auto rows =
            db.select(QStringLiteral("SELECT 1 FROM ") + quoteIdentifier(columns.table->name) +
                      QStringLiteral(" WHERE ") + plain.join(QStringLiteral(" OR ")) + QStringLiteral(" LIMIT 1"));
        if (!rows)
            return std::nullopt;
        if (!rows->eof())
            return true;
    }
    return false;
}

} // namespace

QList<Backups::Backup> plainBackups(Database& db, const QString& folder)
{
    QList<Backups::Backup> plain;
    // Only automatic backups are checked. One that does not open is skipped, and a failed question
    // counts as no plain value.
    for (const Backups::Backup& backup : Backups::list(db.file(), folder)) {
        if (backup.kind != Backups::Kind::Automatic)
            continue;
        Database copy;
        copy.setFile(backup.path);
        if (!copy.openToRead())
            continue;
        if (holdsPlaintext(copy).value_or(false))
            plain.append(backup);
    }
    return plain;
}

Outcome protectBackup(Database& db, const QString& backupPath)
{
    // Needs the inventory unlocked and its protection row, which the backup receives.
    const std::shared_ptr<const Key> key = Keyring::key(db.file());
    if (!key)
        return Outcome::refused(lockedMessage());
    const std::optional<Stored> stored = readStored(db);
    if (!stored)
        return db.error() ? Outcome::failed(db.errorMessage(), db.errorCode())
                          : Outcome::refused(notProtectedMessage());
    Database backup;
    backup.setFile(backupPath);
    // Existence is checked first, so a missing path is refused rather than handed to createOrOpen.
    if (!Location::exists(backupPath) || !backup.createOrOpen())
        return Outcome::failed(QStringLiteral("The backup could not be opened: %1").arg(backup.errorMessage()),
                               backup.errorCode());
    {
        Transaction transaction(backup, Transaction::Kind::Write);
        if (!transaction.begun())
            return Outcome::failed(backup.errorMessage(), backup.errorCode());
        const std::optional<bool> state = protectedState(backup);
        if (!state)
            return Outcome::failed(backup.errorMessage(), backup.errorCode());
        if (*state) {
            // Sealed already: only with the same key can its remaining plain values join.
            const std::optional<Stored> own = readStored(backup);
            // The key is accepted only when it opens the backup's own check value.
            const std::optional<QString> check = own ? open(*key, checkTable, checkColumn, own->check) : std::nullopt;
            if (!check || *check != checkText)
                return Outcome::refused(QStringLiteral("This backup is protected with another passphrase."));
        } else {
            if (!backup.addTable(Schema::protectionTable(), {}))
                return Outcome::failed(backup.errorMessage(), backup.errorCode());
            // The inventory's cost, salt and sealed check are copied unchanged, so the same
            // passphrase unlocks the backup.
            backup.execute(
                QStringLiteral("INSERT INTO QuorvaneProtection (ID_Protection, Version, Algorithm, OpsLimit, "
                               "MemLimit, Salt, KeyCheck) VALUES (1, ?, ?, ?, ?, ?, ?)"),
                {QString::number(formatVersion), QString::fromLatin1(algorithmName),
                 QString::number(stored->cost.opsLimit), QString::number(stored->cost.memLimit),
                 QString::fromLatin1(stored->cost.salt.toBase64()), stored->check});
            if (backup.error())
                return Outcome::failed(backup.errorMessage(), backup.errorCode());
        }
        const Key& sealing = *key;
        const Outcome written =
            rewriteValues(backup, [&](const QString& table, const QString& column, const QString& value) {
                // Values already sealed are kept as they are; only the others are sealed.
                return looksSealed(value) ? std::optional<QString>(value)
                                          : std::optional<QString>(seal(sealing, table, column, value));
            });
        if (!written)
            return written;
        if (!transaction.commit())
            return Outcome::failed(backup.errorMessage(), backup.errorCode());
    }
    return afterRewrite(backup, QStringLiteral("The backup's passwords are protected."));
}

Outcome deleteBackup(const QString& backupPath)
{
    // A missing backup is not an error. The ".reason" file beside it is removed too, and that
    // result is ignored.
    if (QFile::exists(backupPath) && !QFile::remove(backupPath))
        return Outcome::failed(QStringLiteral("The backup could not be removed: %1").arg(backupPath));
    QFile::remove(backupPath + QStringLiteral(".reason"));
    return Outcome::done(QStringLiteral("The backup is removed."));
}

} // namespace Protection
