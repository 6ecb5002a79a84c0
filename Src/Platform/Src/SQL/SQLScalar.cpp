/*
 * Defines the SQL functions that read a packed point or a 16-byte rectangle as degrees, the table
 * that lists them for registration, and small bridges between SQLite's C callbacks and C++
 * function objects. The point readers split a 64-bit integer; the rectangle readers share
 * RectResult, which checks the blob before RectPart touches it. The bridges keep no state, and
 * texts pass through as SQLite's own pointers.
 */
#include <Platform/SQL/SQLScalar.h>
#include <Platform/Utils/Platform.h>
#include <cstring>

namespace pz {

namespace sqlscalar {

// Stored coordinates are degrees times 100000.
constexpr double kCoordScale = 100000.0;
// What a rectangle part of a value that is no rectangle gives: the largest float.
constexpr double kNoRect = 3.4028234663852886e38;

inline int32 RectPart(sqlite3_value* v, int index)
{
    // The caller has checked for 16 bytes; memcpy because a blob need not be aligned for an int32.
    // The bytes are read in the machine's own order.
    const void* blob = sqlite3_value_blob(v);
    int32 part;
    std::memcpy(&part, static_cast<const unsigned char*>(blob) + 4 * index, sizeof(part));
    return part;
}

inline void RectResult(sqlite3_context* ctx, sqlite3_value** argv, int index)
{
    // The blob first, then its size: sqlite3_value_bytes after sqlite3_value_blob is the blob's.
    const void* blob = sqlite3_value_blob(argv[0]);
    // NULL or a short blob gives the huge value instead of an SQL error, so a query goes on past
    // such a row. Longer blobs pass, and their first 16 bytes count.
    if (!blob || sqlite3_value_bytes(argv[0]) < 16) {
        sqlite3_result_double(ctx, kNoRect);
        return;
    }
    // A stored 5212345 comes out as 52.12345.
    sqlite3_result_double(ctx, RectPart(argv[0], index) / kCoordScale);
}

const SQLScalarFunctEntry kScalarList[] = {
    {&SQLScalar_WGS_PT_X, "WGS_PT_X", 1},
    {&SQLScalar_WGS_PT_Y, "WGS_PT_Y", 1},
    {&SQLScalar_WGS_RECT_LEFT, "WGS_RECT_LEFT", 1},
    {&SQLScalar_WGS_RECT_TOP, "WGS_RECT_TOP", 1},
    {&SQLScalar_WGS_RECT_RIGHT, "WGS_RECT_RIGHT", 1},
    {&SQLScalar_WGS_RECT_BOTTOM, "WGS_RECT_BOTTOM", 1},
    {&SQLScalar_CHECK_VALUE, "CHECK_VALUE", 1},
};

} // namespace sqlscalar

void SQLScalar_WGS_PT_X(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // X is the low half. Going through uint32 to int32 keeps the sign: low bits 0xFFFFFFFF give
    // -1, hence -0.00001.
    const uint64 v = static_cast<uint64>(sqlite3_value_int64(argv[0]));
    sqlite3_result_double(ctx, static_cast<int32>(static_cast<uint32>(v)) / sqlscalar::kCoordScale);
}

void SQLScalar_WGS_PT_Y(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const uint64 v = static_cast<uint64>(sqlite3_value_int64(argv[0]));
    sqlite3_result_double(ctx, static_cast<int32>(static_cast<uint32>(v >> 32)) / sqlscalar::kCoordScale);
}

void SQLScalar_WGS_RECT_LEFT(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlscalar::RectResult(ctx, argv, 0);
}
void SQLScalar_WGS_RECT_TOP(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlscalar::RectResult(ctx, argv, 1);
}
void SQLScalar_WGS_RECT_RIGHT(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlscalar::RectResult(ctx, argv, 2);
}
void SQLScalar_WGS_RECT_BOTTOM(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlscalar::RectResult(ctx, argv, 3);
}

void SQLScalar_CHECK_VALUE(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_int(ctx, sqlite3_value_int(argv[0]));
}

unsigned int SQLGet_ScalarFunctListSize()
{
    return sizeof(sqlscalar::kScalarList) / sizeof(sqlscalar::kScalarList[0]);
}

const SQLScalarFunctEntry& SQLGet_ScalarFunct(unsigned int pos)
{
    // A position past the end yields entry 0 instead of reading outside the array, so callers must
    // stop at the list size.
    return sqlscalar::kScalarList[pos < SQLGet_ScalarFunctListSize() ? pos : 0];
}

int SQLExec_Callback(void* data, int columns, char** values, char** names)
{
    const SQLExecRowFunct* funct = static_cast<const SQLExecRowFunct*>(data);
    if (!funct || !*funct)
        return 0;
    const unsigned n = columns > 0 ? static_cast<unsigned>(columns) : 0u;
    // The pointers are copied, the texts stay SQLite's.
    vector<char*> valueList;
    vector<char*> nameList;
    valueList.assign(values, values + n);
    nameList.assign(names, names + n);
    if (valueList.size() != n || nameList.size() != n)
        return 2; // no memory: stop rather than hand over a short row
    // A non-zero return makes sqlite3_exec stop and report SQLITE_ABORT, which is how a row
    // function ends the query early.
    return (*funct)(valueList, nameList) ? 0 : 2;
}

namespace sql_scalar {

void* AllocUserData(unsigned long size)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data && data->m_pMemMgr ? data->m_pMemMgr->Malloc(size) : nullptr;
}

void* GetFunct(sqlite3_context* ctx)
{
    return sqlite3_user_data(ctx);
}
int64 GetIntValue(sqlite3_value** argv, int i)
{
    return sqlite3_value_int64(argv[i]);
}
double GetDblValue(sqlite3_value** argv, int i)
{
    return sqlite3_value_double(argv[i]);
}
const char* GetStrValue(sqlite3_value** argv, int i)
{
    return reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
}
void SetReturnAsInt(sqlite3_context* ctx, int64 value)
{
    sqlite3_result_int64(ctx, value);
}
void SetReturnAsDbl(sqlite3_context* ctx, double value)
{
    sqlite3_result_double(ctx, value);
}
void SetReturnAsStr(sqlite3_context* ctx, const char* text)
{
    // SQLITE_STATIC means SQLite keeps the pointer without copying, so the text must outlive its
    // use of the result.
    sqlite3_result_text(ctx, text, -1, SQLITE_STATIC);
}

} // namespace sql_scalar
} // namespace pz
