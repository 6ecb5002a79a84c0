#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLTransaction.h>

namespace pz {

SQLTransaction::SQLTransaction(const shared_ptr<SQLDatabase>& db) : m_pDB(db) {}

SQLTransaction::~SQLTransaction()
{
    if (m_bActive) {
        m_bActive = false;
        const shared_ptr<SQLStatement>& settle = m_bCommitOnDestroy ? m_pCommit : m_pRollback;
        if (settle)
            settle->Execute();
    }
    m_pBegin.reset();
    m_pCommit.reset();
    m_pRollback.reset();
    m_pDB.reset();
}

bool SQLTransaction::Create(bool commitOnDestroy, PType type)
{
    if (!m_pDB)
        return false;
    StringA begin("BEGIN ");
    switch (type) {
    case eExclusive: begin += "EXCLUSIVE "; break;
    case eDeferred: begin += "DEFERRED "; break;
    case eImmediate: begin += "IMMEDIATE "; break;
    default: break;
    }
    begin += "TRANSACTION;";
    if (!(m_pBegin = m_pDB->CreateStatement(begin.GetString())))
        return false;
    if (!(m_pCommit = m_pDB->CreateStatement("COMMIT TRANSACTION;")))
        return false;
    if (!(m_pRollback = m_pDB->CreateStatement("ROLLBACK TRANSACTION;")))
        return false;
    m_bCommitOnDestroy = commitOnDestroy;
    return true;
}

bool SQLTransaction::Begin()
{
    // A second BEGIN fails in SQLite; it must not make the open transaction look settled.
    if (m_bActive)
        return false;
    m_bActive = m_pBegin && m_pBegin->Execute();
    return m_bActive;
}

bool SQLTransaction::End()
{
    m_bActive = false;
    return m_pCommit && m_pCommit->Execute();
}

bool SQLTransaction::Cancel()
{
    m_bActive = false;
    return m_pRollback && m_pRollback->Execute();
}

} // namespace pz
