#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLScalar.h>
#include <cstring>
#include <sqlite3.h>

namespace pz {

namespace sqldb {

const char* const kInvalidDB = "Invalid DB";

// The printf conversions of format, each checked against its argument: every "%s" argument must
// be a plain identifier (a "%c" one a character of one); "%n" and wide texts are refused. args is
// consumed.
bool FormatArgsArePlain(const char* format, va_list args)
{
    for (const char* f = format; *f; ++f) {
        if (*f != '%')
            continue;
        ++f;
        if (*f == '%')
            continue;
        while (*f && std::strchr("-+ #0'", *f))
            ++f;
        // Width, then precision: digits, or '*' taking an int argument.
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (*f != '.')
                    break;
                ++f;
            }
            if (*f == '*') {
                (void)va_arg(args, int);
                ++f;
            }
            while (*f >= '0' && *f <= '9')
                ++f;
        }
        int longs = 0;
        bool longDouble = false;
        bool sized = false; // size_t, ptrdiff_t, intmax_t: all 64-bit here
        for (;; ++f) {
            if (*f == 'l')
                ++longs;
            else if (*f == 'L')
                longDouble = true;
            else if (*f == 'z' || *f == 'j' || *f == 't')
                sized = true;
            else if (*f != 'h')
                break;
        }
        switch (*f) {
        case 'c': {
            // A pasted character is a piece of a name as well.
            const int c = va_arg(args, int);
            const char one[2] = {static_cast<char>(c), '\0'};
            if (longs || (!SQLDatabase::IsIdentifier(one) && !(c >= '0' && c <= '9')))
                return false;
            break;
        }
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
            if (longs || sized)
                (void)va_arg(args, long long);
            else
                (void)va_arg(args, int);
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            if (longDouble)
                (void)va_arg(args, long double);
            else
                (void)va_arg(args, double);
            break;
        case 'p': (void)va_arg(args, void*); break;
        case 's':
            if (longs || !SQLDatabase::IsIdentifier(va_arg(args, const char*)))
                return false;
            break;
        default: return false; // "%n", a wide string or an unknown conversion
        }
    }
    return true;
}

int CollectRow(void* data, int columns, char** values, char**)
{
    SQLDatabase::TRows* rows = static_cast<SQLDatabase::TRows*>(data);
    if (columns <= 0)
        return 0;
    rows->emplace_back();
    if (rows->is_alloc_failed())
        return 1;
    vector<StringA>& row = rows->back();
    row.resize(static_cast<std::size_t>(columns));
    if (row.size() != static_cast<std::size_t>(columns))
        return 1;
    for (int i = 0; i < columns; ++i)
        if (values[i] && !row[static_cast<std::size_t>(i)].SetString(values[i]))
            return 1;
    return 0;
}

} // namespace sqldb

SQLDatabase::SQLDatabase() = default;

SQLDatabase::~SQLDatabase()
{
    Close();
}

void SQLDatabase::shared_ready(shared_ptr<SQLDatabase> self)
{
    m_Self = self;
}

void SQLDatabase::Close()
{
    if (m_pDB)
        sqlite3_close_v2(m_pDB);
    m_pDB = nullptr;
}

shared_ptr<SQLDatabase> SQLDatabase::GetDB(const wchar* path, const SQLDBOpenParams* params)
{
    shared_ptr<SQLDatabase> db = make_shared<SQLDatabase>();
    if (!db || !db->OpenDB(path, params))
        return shared_ptr<SQLDatabase>();
    return db;
}

bool SQLDatabase::OpenDB(const wchar* path, const SQLDBOpenParams* params)
{
    const SQLDBOpenParams defaults;
    const SQLDBOpenParams& p = params ? *params : defaults;
    Close();
    StringA utf8;
    if (!path || !utf8.SetString(path))
        return false;
    int flags = SQLITE_OPEN_READWRITE;
    if (p.m_bCreate)
        flags |= SQLITE_OPEN_CREATE;
    if (p.m_bSerialized)
        flags |= SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(utf8.GetString(), &m_pDB, flags, nullptr) != SQLITE_OK) {
        LogHelper(Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> SQLDatabase::OpenDB failed: %s", "Platform", PZ_FUNC_NAME,
                   m_pDB ? sqlite3_errmsg(m_pDB) : "out of memory");
        Close();
        return false;
    }
    if (!Execute("PRAGMA foreign_keys = true"))
        return false;
    if (p.m_bMemoryMap && !Execute("PRAGMA mmap_size=0xffffffff"))
        return false;
    if (p.m_bPersistentJournal && !Execute("PRAGMA journal_mode = PERSIST;"))
        return false;
    for (unsigned int i = 0; i < SQLGet_ScalarFunctListSize(); ++i) {
        const SQLScalarFunctEntry& e = SQLGet_ScalarFunct(i);
        if (sqlite3_create_function_v2(m_pDB, e.m_pName, e.m_nArgs, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       e.m_pFunct, nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

bool SQLDatabase::DeleteDB(const wchar* path)
{
    if (!path || !*path)
        return false;
    StringW journal;
    if (journal.SetString(path)) {
        journal += u"-journal";
        Files::DeleteFile(journal.GetString());
    }
    return Files::DeleteFile(path);
}

shared_ptr<SQLStatement> SQLDatabase::CreateStatement(const char* sql)
{
    shared_ptr<SQLDatabase> self = m_Self.lock();
    if (!self || !m_pDB)
        return shared_ptr<SQLStatement>();
    shared_ptr<SQLStatement> st = make_shared<SQLStatement>(self);
    if (!st || !st->Create(sql))
        return shared_ptr<SQLStatement>();
    return st;
}

shared_ptr<SQLTransaction> SQLDatabase::CreateTransaction(bool commitOnDestroy, SQLTransaction::PType type)
{
    shared_ptr<SQLDatabase> self = m_Self.lock();
    if (!self || !m_pDB)
        return shared_ptr<SQLTransaction>();
    shared_ptr<SQLTransaction> tr = make_shared<SQLTransaction>(self);
    if (!tr || !tr->Create(commitOnDestroy, type))
        return shared_ptr<SQLTransaction>();
    return tr;
}

bool SQLDatabase::IsIdentifier(const char* name)
{
    if (!name || !*name || (*name >= '0' && *name <= '9'))
        return false;
    for (const char* c = name; *c; ++c) {
        const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool SQLDatabase::DelTable(const char* name)
{
    if (!IsIdentifier(name))
        return false;
    return ExecuteV("DROP TABLE %s", name);
}

bool SQLDatabase::Execute(const char* sql)
{
    if (!m_pDB || !sql)
        return false;
    return sqlite3_exec(m_pDB, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SQLDatabase::ExecuteV(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = RunV(format, nullptr, args);
    va_end(args);
    return ok;
}

bool SQLDatabase::ExecuteV(const char* format, TRows* rows, ...)
{
    va_list args;
    va_start(args, rows);
    const bool ok = RunV(format, rows, args);
    va_end(args);
    return ok;
}

bool SQLDatabase::RunV(const char* format, TRows* rows, va_list args)
{
    if (!m_pDB || !format)
        return false;
    va_list check;
    va_copy(check, args);
    const bool plain = sqldb::FormatArgsArePlain(format, check);
    va_end(check);
    if (!plain)
        return false;
    StringA sql;
    if (!sql.FormatEx(format, args))
        return false;
    return sqlite3_exec(m_pDB, sql.GetString(), rows ? &sqldb::CollectRow : nullptr, rows, nullptr) == SQLITE_OK;
}

bool SQLDatabase::SetSafeDataStore(bool safe)
{
    // The pragma answers with the mode SQLite keeps: while a write is under way (a transaction, a
    // statement still handing out its rows) it keeps the old one without an error, and a fast
    // store would then pass for a safe one.
    TRows mode;
    if (!ExecuteV(safe ? "PRAGMA journal_mode = PERSIST;" : "PRAGMA journal_mode = MEMORY;", &mode))
        return false;
    // A database in memory has no file to keep safe: its journal stays in memory.
    const char* file = m_pDB ? sqlite3_db_filename(m_pDB, "main") : nullptr;
    const bool onDisk = file && *file;
    if (safe && onDisk && (mode.empty() || mode.front().empty() || mode.front().front().CompareNoCase("persist") != 0))
        return false;
    return Execute(safe ? "PRAGMA synchronous = ON;" : "PRAGMA synchronous = OFF;");
}

bool SQLDatabase::CreateUserScalar(const char* name, void* userData, TUserFunct funct, TUserDestroy destroy, int args)
{
    if (!m_pDB || !name) {
        if (destroy)
            destroy(userData);
        return false;
    }
    // SQLite runs destroy itself when the registration fails.
    return sqlite3_create_function_v2(m_pDB, name, args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, userData, funct, nullptr,
                                      nullptr, destroy) == SQLITE_OK;
}

int SQLDatabase::GetLastCommandAffectedRows() const
{
    return m_pDB ? sqlite3_changes(m_pDB) : 0;
}

int SQLDatabase::GetLastError() const
{
    if (!m_pDB)
        return -1;
    const int rc = sqlite3_errcode(m_pDB);
    return rc == SQLITE_OK ? 0 : (rc & 0xff) == SQLITE_CONSTRAINT ? -3 : -2;
}

const char* SQLDatabase::GetLastErrorStr() const
{
    return m_pDB ? sqlite3_errmsg(m_pDB) : sqldb::kInvalidDB;
}

shared_ptr<StringW> SQLDatabase::GetPath() const
{
    const char* name = m_pDB ? sqlite3_db_filename(m_pDB, "main") : nullptr;
    if (!name)
        return shared_ptr<StringW>();
    shared_ptr<StringW> path = make_shared<StringW>();
    if (!path || !path->SetString(name))
        return shared_ptr<StringW>();
    return path;
}

} // namespace pz
