#include "store/Transaction.h"

#include "store/Database.h"

#include <QString>

Transaction::Transaction(Database& db, Kind kind) : m_db(db)
{
    if (m_db.inTransaction()) {
        m_begun = true;
        m_db.clearError();
        return;
    }
    if (kind == Kind::Write)
        m_db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    else
        m_db.beginSnapshot();
    m_begun = !m_db.error() && m_db.inTransaction();
    m_owned = m_begun;
}

Transaction::~Transaction()
{
    if (m_owned && !m_ended && m_db.inTransaction()) {
        // The error that made the caller give up is what the user needs to see, not the rollback's.
        const bool failed = m_db.error();
        const int code = m_db.errorCode();
        const QString message = m_db.errorMessage();
        m_db.rollback();
        if (failed)
            m_db.setError(code, message);
    }
}

bool Transaction::commit()
{
    if (!m_begun)
        return false;
    if (!m_owned) {
        m_db.clearError();
        return true;
    }
    if (!m_db.inTransaction()) {
        m_ended = true;
        if (!m_db.error())
            m_db.setError(StoreError::Error, QStringLiteral("The transaction was lost before it could be committed."));
        return false;
    }
    m_db.commit();
    // A commit that failed may leave the transaction open (SQLite keeps it when a deferred check fails or
    // the file is busy): it is then still this object's to roll back when it goes out of scope.
    m_ended = !m_db.error();
    return m_ended;
}
