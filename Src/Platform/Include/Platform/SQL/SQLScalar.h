#pragma once
// The SQL functions every connection gets (they unpack the layer's stored point and rectangle
// values), the templates through which owners register SQL functions made of pz::function
// objects, and the sqlite3_exec row callback that calls a pz::function per row.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <new>
#include <tuple>
#include <sqlite3.h>
#include <utility>

namespace pz {

class SQLDatabase;

using SQLScalarFunct = void (*)(sqlite3_context*, int, sqlite3_value**);

// One entry of the function list that OpenDB registers on every connection.
struct SQLScalarFunctEntry {
    SQLScalarFunct m_pFunct;
    const char* m_pName;
    int m_nArgs;
};

// Point (WGS_PT_INT: x low, y high) and rectangle (WGS_RECT_BLOB: four int32 left, top, right,
// bottom, little-endian) parts in degrees; a rectangle part of a value under 16 bytes is
// 3.4028234663852886e38. CHECK_VALUE gives its argument as a 32-bit integer.
void SQLScalar_WGS_PT_X(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SQLScalar_WGS_PT_Y(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SQLScalar_WGS_RECT_LEFT(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SQLScalar_WGS_RECT_TOP(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SQLScalar_WGS_RECT_RIGHT(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SQLScalar_WGS_RECT_BOTTOM(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void SQLScalar_CHECK_VALUE(sqlite3_context* ctx, int argc, sqlite3_value** argv);

unsigned int SQLGet_ScalarFunctListSize();
// The entry at pos; pos must be below SQLGet_ScalarFunctListSize().
const SQLScalarFunctEntry& SQLGet_ScalarFunct(unsigned int pos);

// sqlite3_exec row callback; user data is a function of (values, names) over SQLite's arrays.
// A false result aborts the execution (SQLITE_ABORT).
using SQLExecRowFunct = function<bool, const vector<char*>&, const vector<char*>&>;
int SQLExec_Callback(void* data, int columns, char** values, char** names);

namespace sql_scalar {

void* GetFunct(sqlite3_context* ctx);
int64 GetIntValue(sqlite3_value** argv, int i);
double GetDblValue(sqlite3_value** argv, int i);
const char* GetStrValue(sqlite3_value** argv, int i);
void SetReturnAsInt(sqlite3_context* ctx, int64 value);
void SetReturnAsDbl(sqlite3_context* ctx, double value);
// text must outlive the statement's use of the result: SQLite does not copy it.
void SetReturnAsStr(sqlite3_context* ctx, const char* text);

// Platform heap memory for a registered function's copy; null without a platform or memory.
void* AllocUserData(unsigned long size);

// An argument read as a 64-bit integer, handed on as the parameter's own type: a 32-bit
// parameter gets the low 32 bits, a reference parameter a local copy.
template <class P> struct TArg {
    using value_type = std::remove_cv_t<std::remove_reference_t<P>>;
    static value_type From(int64 v) { return static_cast<value_type>(v); }
};

template <class R> inline void SetResult(sqlite3_context* ctx, R r);
template <> inline void SetResult<double>(sqlite3_context* ctx, double r) { SetReturnAsDbl(ctx, r); }
template <> inline void SetResult<bool>(sqlite3_context* ctx, bool r) { SetReturnAsInt(ctx, r ? 1 : 0); }

template <class F> struct TScalarBase;
// The user data of a registered function: a copy of the pz::function on the platform heap.
template <class R, class A1, class A2, class A3, class A4, class A5> struct TScalarBase<function<R, A1, A2, A3, A4, A5>> {
    using F = function<R, A1, A2, A3, A4, A5>;
    // Null when the heap refuses.
    static F* Copy(const F& f)
    {
        void* mem = AllocUserData(sizeof(F));
        return mem ? ::new (mem) F(f) : nullptr;
    }
    static void Destroy(void* data)
    {
        F* f = static_cast<F*>(data);
        if (!f)
            return;
        f->~F();
        HeapFree(f);
    }
};

template <class F, unsigned long N> struct TScalar;
template <class R, class A1, class A2, class A3, class A4, class A5, unsigned long N>
struct TScalar<function<R, A1, A2, A3, A4, A5>, N> : TScalarBase<function<R, A1, A2, A3, A4, A5>> {
    using F = function<R, A1, A2, A3, A4, A5>;
    static_assert(N == static_cast<unsigned long>(F::arity), "argument count and signature differ");
    static void Callback(sqlite3_context* ctx, int argc, sqlite3_value** argv)
    {
        const F& f = *static_cast<F*>(GetFunct(ctx));
        (void)argc;
        Call(ctx, f, argv, std::make_index_sequence<N>());
    }

private:
    template <std::size_t... I>
    static void Call(sqlite3_context* ctx, const F& f, sqlite3_value** argv, std::index_sequence<I...>)
    {
        using Args = std::tuple<A1, A2, A3, A4, A5>;
        // Locals first: reference parameters bind to them.
        std::tuple<typename TArg<std::tuple_element_t<I, Args>>::value_type...> values(
            TArg<std::tuple_element_t<I, Args>>::From(GetIntValue(argv, static_cast<int>(I)))...);
        SetResult<R>(ctx, f(std::get<I>(values)...));
    }
};

// Registers f as the SQL function name of N arguments on db; false when the copy cannot be made
// or SQLite refuses (SQLite then frees the copy itself).
template <class F, unsigned long N> bool CreateUserScalar(SQLDatabase& db, const char* name, const F& f);

} // namespace sql_scalar
} // namespace pz
