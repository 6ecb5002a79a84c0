#pragma once
// One SQLite connection. It lives in a pz::shared_ptr; the statements, transactions and tables
// it makes hold strong references to it, so the connection closes after the last of them.
// Failures are results; the reason is read back with GetLastError and GetLastErrorStr.
#include <Platform/SQL/SQLScalar.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/SQL/SQLTransaction.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <cstdarg>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace pz {

class SQLTable;
struct SQLCol;

// Open options, one byte each in this order.
struct SQLDBOpenParams {
    bool m_bPersistentJournal = true; // "PRAGMA journal_mode = PERSIST;" after opening
    bool m_bMemoryMap = false;        // "PRAGMA mmap_size=0xffffffff" after opening
    bool m_bSerialized = false;       // full-mutex connection, usable from several threads
    bool m_bCreate = true;            // create a missing file; else it must exist
};

class SQLDatabase : public pzAlloc, public enable_shared_ready<SQLDatabase> {
public:
    using TRows = deque<vector<StringA>>;
    using TUserFunct = void (*)(sqlite3_context*, int, sqlite3_value**);
    using TUserDestroy = void (*)(void*);

    SQLDatabase();
    ~SQLDatabase();
    SQLDatabase(const SQLDatabase&) = delete;
    SQLDatabase& operator=(const SQLDatabase&) = delete;

    // A new connection to path (UTF-16); empty when it cannot be opened and prepared. Null params
    // are the defaults of SQLDBOpenParams.
    static shared_ptr<SQLDatabase> GetDB(const wchar* path, const SQLDBOpenParams* params = nullptr);
    // Opens, runs the pragmas and registers the SQL functions; false at the first failure.
    bool OpenDB(const wchar* path, const SQLDBOpenParams* params = nullptr);
    // Deletes path + "-journal" (result ignored), then path; the result of the second.
    static bool DeleteDB(const wchar* path);

    // Empty when SQLite cannot prepare sql.
    shared_ptr<SQLStatement> CreateStatement(const char* sql);
    // Empty when one of its statements cannot be prepared.
    shared_ptr<SQLTransaction> CreateTransaction(bool commitOnDestroy, SQLTransaction::PType type);

    // Creates the table with its indexes and R-trees unless it exists; all or nothing. Empty for a
    // refused name or column description (no SQL runs) or when SQLite refuses the change.
    shared_ptr<SQLTable> CreateTable(const char* name, const deque<SQLCol>& columns);
    // The table with its columns read back from SQLite; empty when it does not exist.
    shared_ptr<SQLTable> OpenTable(const char* name);
    // "DROP TABLE name"; false, no SQL run, unless name is a plain identifier.
    bool DelTable(const char* name);
    // Runs one or several statements through sqlite3_exec (no busy retry).
    bool Execute(const char* sql);
    // Formats and runs the text. Every "%s" argument must be a plain identifier, else false and no
    // SQL; values travel as bound parameters, never in the text. With rows, each result row of
    // at least one column is appended, NULL as an empty string.
    bool ExecuteV(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool ExecuteV(const char* format, TRows* rows, ...) __attribute__((format(printf, 2, 4)));

    // Safe: journal PERSIST, synchronous ON. Fast (bulk writes): journal MEMORY, synchronous OFF.
    // Safe is false when a database with a file keeps another journal mode (a write under way);
    // one in memory keeps its journal there and is safe as it is.
    bool SetSafeDataStore(bool safe);

    // Registers a deterministic scalar function on this connection. userData is handed over: on
    // every failure destroy(userData) has run.
    bool CreateUserScalar(const char* name, void* userData, TUserFunct funct, TUserDestroy destroy, int args);

    int GetLastCommandAffectedRows() const;
    // -1 without a connection, 0 after success, -3 after a constraint violation, -2 otherwise.
    int GetLastError() const;
    // SQLite's text, or "Invalid DB" without a connection.
    const char* GetLastErrorStr() const;
    // File name of the "main" database; empty without a connection or memory.
    shared_ptr<StringW> GetPath() const;
    sqlite3* GetHandle() const { return m_pDB; }

    // A plain identifier: ASCII letters, digits and '_', not starting with a digit, not empty.
    static bool IsIdentifier(const char* name);

    void shared_ready(shared_ptr<SQLDatabase> self) override;

private:
    bool RunV(const char* format, TRows* rows, va_list args);
    void Close();

    sqlite3* m_pDB = nullptr;
    weak_ptr<SQLDatabase> m_Self;
};

namespace sql_scalar {
template <class F, unsigned long N> bool CreateUserScalar(SQLDatabase& db, const char* name, const F& f)
{
    F* copy = TScalarBase<F>::Copy(f);
    if (!copy)
        return false;
    return db.CreateUserScalar(name, copy, &TScalar<F, N>::Callback, &TScalarBase<F>::Destroy, static_cast<int>(N));
}
} // namespace sql_scalar

} // namespace pz
