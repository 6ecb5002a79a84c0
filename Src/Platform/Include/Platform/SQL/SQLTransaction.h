#pragma once
// An explicit transaction on one connection: begin, commit and roll back prepared once. An
// active transaction is settled by its destruction (commit or roll back, as created).
#include <Platform/STL/shared_ptr.h>

namespace pz {

class SQLDatabase;
class SQLStatement;

class SQLTransaction : public pzAlloc {
public:
    enum PType { eDeferred = 0, eExclusive = 1, eImmediate = 2 };

    explicit SQLTransaction(const shared_ptr<SQLDatabase>& db);
    ~SQLTransaction();
    SQLTransaction(const SQLTransaction&) = delete;
    SQLTransaction& operator=(const SQLTransaction&) = delete;

    // Prepares the three statements; false at the first that SQLite refuses.
    bool Create(bool commitOnDestroy, PType type);
    // False when SQLite refuses (another transaction open on the connection): the object stays
    // inactive and its destruction issues nothing.
    bool Begin();
    // Commit; the transaction is inactive afterwards whatever the result.
    bool End();
    // Roll back; inactive afterwards whatever the result.
    bool Cancel();
    bool IsActive() const { return m_bActive; }

private:
    shared_ptr<SQLDatabase> m_pDB;
    shared_ptr<SQLStatement> m_pBegin;
    shared_ptr<SQLStatement> m_pCommit;
    shared_ptr<SQLStatement> m_pRollback;
    bool m_bActive = false;
    bool m_bCommitOnDestroy = false;
};

} // namespace pz
