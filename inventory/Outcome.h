#pragma once

#include <QList>
#include <QString>

// What an operation on an inventory came to: its kind and, where there is something to say, a
// message a user can read as it stands. Operations below the windows answer with this, and the
// windows and the command line show the message; they do not work out what went wrong themselves.
struct Outcome
{
    enum class Kind
    {
        Done,             // it happened
        Added,            // a new record was written; `key` names it
        Updated,          // an existing record was written
        Gone,             // the record (or one it needs) is no longer in the inventory
        ChangedElsewhere, // someone else changed the record since it was loaded; nothing written
        Refused,          // the input or the state does not allow it; nothing written
        Cancelled,        // the user stopped it; nothing written
        Failed,           // the store or the file system failed; `code` is the store's code, if any
    };

    // A field of a record as someone else stored it, after ChangedElsewhere.
    struct Change
    {
        QString column;
        QString caption;     // as the window labels the field
        QString value;       // as stored now
        bool secret = false; // a password: shown as changed, its value never
    };

    Kind kind = Kind::Done;
    QString message;            // for the user, as it stands; may be empty when the operation succeeded
    QString key;                // the new record's key after Added
    int code = 0;               // the store's error code after Failed, 0 when not the store's
    QList<Change> changes = {}; // after ChangedElsewhere: each field that no longer holds what was loaded

    bool ok() const { return kind == Kind::Done || kind == Kind::Added || kind == Kind::Updated; }
    explicit operator bool() const { return ok(); }

    static Outcome done(const QString& message = {}) { return {Kind::Done, message, {}, 0}; }
    static Outcome added(const QString& key, const QString& message = {}) { return {Kind::Added, message, key, 0}; }
    static Outcome updated(const QString& message = {}) { return {Kind::Updated, message, {}, 0}; }
    static Outcome gone(const QString& message) { return {Kind::Gone, message, {}, 0}; }
    static Outcome changedElsewhere(const QString& message, const QList<Change>& changes = {})
    {
        return {Kind::ChangedElsewhere, message, {}, 0, changes};
    }
    static Outcome refused(const QString& message) { return {Kind::Refused, message, {}, 0}; }
    static Outcome cancelled(const QString& message = {}) { return {Kind::Cancelled, message, {}, 0}; }
    static Outcome failed(const QString& message, int code = 0) { return {Kind::Failed, message, {}, code}; }
};
