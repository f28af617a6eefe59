#pragma once

class Database;

// One transaction on an inventory, as an object: a writer's (immediate: it waits for its turn and then
// holds it) or a reader's snapshot (every read inside sees the inventory as it was at one moment, so a
// copy, a backup or a report never mixes rows from before and after someone else's change). What it
// began and did not commit is rolled back when it goes out of scope. Begun while another transaction
// is open on the connection, it joins that one and leaves its end to it.
class Transaction
{
public:
    enum class Kind
    {
        Write,
        Snapshot
    };

    Transaction(Database& db, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether the transaction is open; when not, the connection's error state says why.
    bool begun() const { return m_begun; }
    // Commits what this transaction began (a joined one commits with its owner). False, with the
    // connection's error state saying why, when the commit failed or the transaction was lost on the
    // way (a server connection that dropped); what a failed commit left open is rolled back when the
    // object goes out of scope, and the connection's error state still says why the commit failed.
    bool commit();

private:
    Database& m_db;
    bool m_begun = false;
    bool m_owned = false;
    bool m_ended = false;
};
