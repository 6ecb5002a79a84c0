/*
 * Wraps one prepared SQLite statement: the text is compiled once, then run as often as needed with
 * typed parameters and a callback per row. Create must succeed first; Execute_ binds the
 * parameters, steps through the rows and calls the callback, which reads the current row with
 * GetData_ and IsNull. Rectangles travel as a 16-byte blob, packed in Bind and unpacked in
 * GetData_. Row values are there to read during the callback, because the statement is reset once
 * stepping ends.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Threads/Thread.h>
#include <chrono>
#include <cstring>
#include <sqlite3.h>

namespace pz {

namespace sqlstmt {

// The stored rectangle: four int32 little-endian, left, top, right, bottom.
inline void PutLE32(unsigned char* out, int32 v)
{
    const uint32 u = static_cast<uint32>(v);
    out[0] = static_cast<unsigned char>(u);
    out[1] = static_cast<unsigned char>(u >> 8);
    out[2] = static_cast<unsigned char>(u >> 16);
    out[3] = static_cast<unsigned char>(u >> 24);
}

inline int32 GetLE32(const unsigned char* in)
{
    return static_cast<int32>(static_cast<uint32>(in[0]) | static_cast<uint32>(in[1]) << 8 |
                              static_cast<uint32>(in[2]) << 16 | static_cast<uint32>(in[3]) << 24);
}

} // namespace sqlstmt

// ---------------------------------------------------------------------------------------------
// Parameters

SQLStatement::PParam::PParam(const BinMem& mem) : m_nKind(eBlob)
{
    // Only the address and size are taken, so the buffer must stay in place until the execution is
    // over.
    m_Blob = {mem.GetBuffer(), static_cast<uint32>(mem.GetSize())};
}

SQLStatement::PParam& SQLStatement::PParam::operator=(const PParam& o)
{
    // Clear would destroy the source string of a self-assignment before it could be copied.
    if (this != &o) {
        Clear();
        CopyFrom(o);
    }
    return *this;
}

void SQLStatement::PParam::CopyFrom(const PParam& o)
{
    switch (o.m_nKind) {
    // The member lies in raw storage, so the string is built in place; the target must hold no
    // live string, which operator= ensures through Clear.
    case eString: ::new (static_cast<void*>(&m_String)) StringA(o.m_String); break;
    case eRect: m_Rect = o.m_Rect; break;
    case eBlob: m_Blob = o.m_Blob; break;
    case eInt: m_Int = o.m_Int; break;
    case eNull: break;
    default: m_Int64 = o.m_Int64; break; // 8 value bytes: integers, double, text pointer, time, point
    }
    m_nKind = o.m_nKind;
}

void SQLStatement::PParam::Clear()
{
    if (m_nKind == eString)
        m_String.~StringA();
    m_nKind = eNull;
}

bool SQLStatement::PParam::Bind(sqlite3_stmt* st, int position) const
{
    int rc;
    // Positions count from 1. Text, string and blob are bound without a copy, so the parameter
    // array must live until stepping is done.
    switch (m_nKind) {
    case eNull: rc = sqlite3_bind_null(st, position); break;
    case eInt: rc = sqlite3_bind_int(st, position, m_Int); break;
    case eInt64:
    case eTime:
    case ePoint: rc = sqlite3_bind_int64(st, position, m_Int64); break;
    case eDouble: rc = sqlite3_bind_double(st, position, m_Double); break;
    case eText:
        rc = m_pText ? sqlite3_bind_text(st, position, m_pText, static_cast<int>(std::strlen(m_pText)), SQLITE_STATIC)
                     : sqlite3_bind_null(st, position);
        break;
    case eRect: {
        unsigned char blob[16];
        sqlstmt::PutLE32(blob, m_Rect.left);
        sqlstmt::PutLE32(blob + 4, m_Rect.top);
        sqlstmt::PutLE32(blob + 8, m_Rect.right);
        sqlstmt::PutLE32(blob + 12, m_Rect.bottom);
        // The array ends with this block, so SQLite has to take its own copy.
        rc = sqlite3_bind_blob(st, position, blob, sizeof(blob), SQLITE_TRANSIENT);
        break;
    }
    case eBlob:
        // No data pointer means NULL; a pointer with size 0 binds an empty blob, which is a
        // different value in SQL.
        rc = m_Blob.m_pData ? sqlite3_bind_blob(st, position, m_Blob.m_pData, static_cast<int>(m_Blob.m_nSize), SQLITE_STATIC)
                            : sqlite3_bind_null(st, position);
        break;
    case eString:
        rc = sqlite3_bind_text(st, position, m_String.GetString(), static_cast<int>(m_String.GetLength()), SQLITE_STATIC);
        break;
    default: return false;
    }
    return rc == SQLITE_OK;
}

SQLStatement::PColumn::PColumn(BinMem& v) : m_pData(&v), m_nType(eBlob) {}

// ---------------------------------------------------------------------------------------------
// Statement

SQLStatement::SQLStatement(const shared_ptr<SQLDatabase>& db) : m_pDB(db) {}

SQLStatement::~SQLStatement()
{
    // Finalize comes before the database reference goes: the connection could close with this last
    // reference while the statement still needs it.
    if (m_pStatement)
        sqlite3_finalize(m_pStatement);
    m_pStatement = nullptr;
    m_pDB.reset();
}

bool SQLStatement::Create(const char* sql)
{
    // A second Create on the same object is refused, so a live statement is not overwritten and
    // leaked. Only the first statement of the text gets compiled.
    if (!m_pDB || !m_pDB->GetHandle() || !sql || m_pStatement)
        return false;
    if (sqlite3_prepare_v2(m_pDB->GetHandle(), sql, static_cast<int>(std::strlen(sql)), &m_pStatement, nullptr) != SQLITE_OK) {
        if (m_pStatement)
            sqlite3_finalize(m_pStatement);
        m_pStatement = nullptr;
        return false;
    }
    // An empty text prepares to no statement at all.
    if (!m_pStatement)
        return false;
    // This is the highest marker number, not the number of markers: a text with ?3 alone needs
    // three parameters.
    m_nParamCount = static_cast<unsigned int>(sqlite3_bind_parameter_count(m_pStatement));
    return true;
}

bool SQLStatement::Execute_(const TRowCallback& cb, const PParam* params, unsigned int count)
{
    if (!m_pStatement || m_nParamCount > count || (m_nParamCount && !params))
        return false;
    for (unsigned int i = 0; i < m_nParamCount; ++i)
        if (!params[i].Bind(m_pStatement, static_cast<int>(i + 1)))
            return false;
    m_nRowCounter = 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point busySince{};
    bool busy = false;
    for (;;) {
        const int rc = sqlite3_step(m_pStatement);
        if (rc == SQLITE_ROW) {
            // A false from the callback ends the run as a failure, and that row is not counted. An
            // empty callback takes each row.
            if (cb && !cb(*this)) {
                sqlite3_reset(m_pStatement);
                return false;
            }
            ++m_nRowCounter;
            continue;
        }
        if (rc == SQLITE_DONE) {
            // Reset makes the statement ready for the next run; SQLite refuses to bind to one that
            // is still in the middle of its rows.
            sqlite3_reset(m_pStatement);
            return true;
        }
        if (rc == SQLITE_BUSY) {
            // Another connection holds the lock: wait for it, but not for ever (one budget for
            // the whole execution).
            const Clock::time_point now = Clock::now();
            if (!busy) {
                busy = true;
                busySince = now;
            }
            // Measured from the first busy answer; later rows do not restart the clock. Once the
            // time is used up, control falls to the failure exit below.
            if (now - busySince < std::chrono::milliseconds(kBusyTimeoutMs)) {
                Thread::Sleep(1);
                continue;
            }
        }
        sqlite3_reset(m_pStatement);
        return false;
    }
}

bool SQLStatement::GetData_(PColumn* columns, unsigned count) const
{
    if (!m_pStatement || (count && !columns))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const int col = static_cast<int>(i);
        // Asked before any value is read, because the type is undefined after SQLite has converted
        // the column.
        const int type = sqlite3_column_type(m_pStatement, col);
        // NULL leaves the target as the caller set it, which lets the caller supply a default. A
        // position past the last column ends here too.
        if (type == SQLITE_NULL)
            continue;
        void* dst = columns[i].m_pData;
        switch (columns[i].m_nType) {
        case eNull: break;
        case eInt: *static_cast<int32*>(dst) = sqlite3_column_int(m_pStatement, col); break;
        case eInt64: *static_cast<int64*>(dst) = sqlite3_column_int64(m_pStatement, col); break;
        case eDouble: *static_cast<double*>(dst) = sqlite3_column_double(m_pStatement, col); break;
        case eText: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_pStatement, col));
            const int n = sqlite3_column_bytes(m_pStatement, col);
            if (!static_cast<StringA*>(dst)->SetString(text ? text : "", text ? static_cast<uint32>(n) : 0u))
                return false;
            break;
        }
        case eTime: static_cast<Time*>(dst)->SetTime(sqlite3_column_int64(m_pStatement, col)); break;
        case ePoint: {
            // X comes from the low half, Y from the high half: 0x00000002FFFFFFFF gives x = -1 and
            // y = 2.
            const uint64 v = static_cast<uint64>(sqlite3_column_int64(m_pStatement, col));
            Vec2<int>* pt = static_cast<Vec2<int>*>(dst);
            pt->x = static_cast<int32>(static_cast<uint32>(v));
            pt->y = static_cast<int32>(static_cast<uint32>(v >> 32));
            break;
        }
        case eRect: {
            // Anything but a blob of at least 16 bytes leaves the rectangle unchanged and is not
            // an error.
            if (type != SQLITE_BLOB)
                break;
            const unsigned char* blob = static_cast<const unsigned char*>(sqlite3_column_blob(m_pStatement, col));
            if (!blob || sqlite3_column_bytes(m_pStatement, col) < 16)
                break;
            Envelope<int>* r = static_cast<Envelope<int>*>(dst);
            r->left = sqlstmt::GetLE32(blob);
            r->top = sqlstmt::GetLE32(blob + 4);
            r->right = sqlstmt::GetLE32(blob + 8);
            r->bottom = sqlstmt::GetLE32(blob + 12);
            break;
        }
        case eBlob: {
            const void* blob = sqlite3_column_blob(m_pStatement, col);
            const unsigned long n = static_cast<unsigned long>(sqlite3_column_bytes(m_pStatement, col));
            if (n && (!blob || static_cast<BinMem*>(dst)->Write(blob, n) != n))
                return false;
            break;
        }
        case eString: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_pStatement, col));
            const int n = sqlite3_column_bytes(m_pStatement, col);
            StringW* out = static_cast<StringW*>(dst);
            if (!text || n == 0)
                out->Empty();
            else if (!out->SetString(text, static_cast<uint32>(n)))
                return false;
            break;
        }
        default: return false;
        }
    }
    return true;
}

int SQLStatement::GetColCount() const
{
    return m_pStatement ? sqlite3_column_count(m_pStatement) : 0;
}

// False also stands for no statement or a position out of range, so it does not prove that a value
// is there.
bool SQLStatement::IsNull(unsigned int column) const
{
    // SQLite answers NULL for a position past the last column too.
    if (!m_pStatement || column >= static_cast<unsigned int>(sqlite3_column_count(m_pStatement)))
        return false;
    return sqlite3_column_type(m_pStatement, static_cast<int>(column)) == SQLITE_NULL;
}

bool SQLStatement::IsNull(const char* column) const
{
    if (!m_pStatement || !column)
        return false;
    const int n = sqlite3_column_count(m_pStatement);
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(m_pStatement, i);
        // Case does not matter, and the first match decides when two result columns share a name;
        // an unknown name gives false.
        if (name && strcmp_nocase(name, column) == 0)
            return sqlite3_column_type(m_pStatement, i) == SQLITE_NULL;
    }
    return false;
}

} // namespace pz
