#pragma once
// A prepared SQLite statement: typed parameters bound by position, rows read into typed
// destinations. It keeps its database open while it lives.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>
#include <tuple>
#include <type_traits>
#include <utility>

struct sqlite3_stmt;

namespace pz {

class BinMem;
class SQLDatabase;

class SQLStatement : public pzAlloc {
public:
    // Parameter and column kinds; 1 to 8 are also the numbers of the layer's column types.
    enum PKind : int32 {
        eNull = 0,
        eInt = 1,
        eInt64 = 2,
        eDouble = 3,
        eText = 4,    // const char*, not owned
        eTime = 5,    // pz::Time as its microseconds
        ePoint = 6,   // Vec2<int>: x low 32 bits, y high 32 bits
        eRect = 7,    // Envelope<int>: 16-byte blob left, top, right, bottom
        eBlob = 8,    // bytes and count, not owned / BinMem
        eString = 9,  // StringA, owned by the parameter (column: StringW)
    };
    enum PColumnTypes { eColumnInt64 = eInt64 };

    // One parameter: a tagged value. Text and bytes given by pointer must stay valid until the
    // execution has ended: they are bound without a copy.
    class PParam {
    public:
        PParam() : m_nKind(eNull) {}
        PParam(int32 v) : m_nKind(eInt) { m_Int = v; }
        PParam(uint32 v) : m_nKind(eInt) { m_Int = static_cast<int32>(v); }
        PParam(long v) : m_nKind(eInt64) { m_Int64 = v; }
        PParam(unsigned long v) : m_nKind(eInt64) { m_Int64 = static_cast<int64>(v); }
        PParam(long long v) : m_nKind(eInt64) { m_Int64 = v; }
        PParam(unsigned long long v) : m_nKind(eInt64) { m_Int64 = static_cast<int64>(v); }
        PParam(double v) : m_nKind(eDouble) { m_Double = v; }
        PParam(const char* text) : m_nKind(eText) { m_pText = text; }
        PParam(const Time& t) : m_nKind(eTime) { m_Int64 = t.GetTime(); }
        PParam(const Vec2<int>& pt) : m_nKind(ePoint) { m_Int64 = PackPoint(pt); }
        PParam(const Envelope<int>& r) : m_nKind(eRect) { m_Rect = {r.left, r.top, r.right, r.bottom}; }
        PParam(const void* data, uint32 size) : m_nKind(eBlob) { m_Blob = {data, size}; }
        // The stream's whole content, not copied.
        PParam(const BinMem& mem);
        PParam(const StringA& s) : m_nKind(eString) { ::new (static_cast<void*>(&m_String)) StringA(s); }
        PParam(StringA&& s) : m_nKind(eString) { ::new (static_cast<void*>(&m_String)) StringA(std::move(s)); }
        PParam(const PParam& o) : m_nKind(eNull) { CopyFrom(o); }
        PParam& operator=(const PParam& o);
        ~PParam() { Clear(); }

        int32 GetKind() const { return m_nKind; }
        // Binds this value to SQL parameter position (from 1); false for a refused binding or
        // an unknown kind.
        bool Bind(sqlite3_stmt* st, int position) const;

        static int64 PackPoint(const Vec2<int>& pt)
        {
            return static_cast<int64>((static_cast<uint64>(static_cast<uint32>(pt.y)) << 32) | static_cast<uint32>(pt.x));
        }

    private:
        struct PRect {
            int32 left, top, right, bottom;
        };
        struct PBlob {
            const void* m_pData;
            uint32 m_nSize;
        };
        void CopyFrom(const PParam& o);
        void Clear();
        union {
            int32 m_Int;
            int64 m_Int64;
            double m_Double;
            const char* m_pText;
            PRect m_Rect;
            PBlob m_Blob;
            StringA m_String;
        };
        int32 m_nKind;
    };

    // One destination of GetData_: where the column goes and as what.
    struct PColumn {
        PColumn() : m_pData(nullptr), m_nType(eNull) {}
        PColumn(void* data, int type) : m_pData(data), m_nType(type) {}
        PColumn(int32& v) : m_pData(&v), m_nType(eInt) {}
        PColumn(uint32& v) : m_pData(&v), m_nType(eInt) {}
        PColumn(long& v) : m_pData(&v), m_nType(eInt64) {}
        PColumn(unsigned long& v) : m_pData(&v), m_nType(eInt64) {}
        PColumn(long long& v) : m_pData(&v), m_nType(eInt64) {}
        PColumn(unsigned long long& v) : m_pData(&v), m_nType(eInt64) {}
        PColumn(double& v) : m_pData(&v), m_nType(eDouble) {}
        PColumn(StringA& v) : m_pData(&v), m_nType(eText) {}
        PColumn(Time& v) : m_pData(&v), m_nType(eTime) {}
        PColumn(Vec2<int>& v) : m_pData(&v), m_nType(ePoint) {}
        PColumn(Envelope<int>& v) : m_pData(&v), m_nType(eRect) {}
        PColumn(BinMem& v);
        PColumn(StringW& v) : m_pData(&v), m_nType(eString) {}
        void* m_pData;
        int m_nType;
    };

    using TRowCallback = function<bool, SQLStatement&>;

    // Reads a row into the variables it was made from, each by the kind of its type.
    template <class... R> class TRow {
    public:
        explicit TRow(R... refs) : m_Columns{PColumn(refs)...} {}
        bool Bind(SQLStatement& st) { return st.GetData_(m_Columns, sizeof...(R)); }

    private:
        PColumn m_Columns[sizeof...(R)];
    };

    explicit SQLStatement(const shared_ptr<SQLDatabase>& db);
    ~SQLStatement();
    SQLStatement(const SQLStatement&) = delete;
    SQLStatement& operator=(const SQLStatement&) = delete;

    // Prepares sql; the parameter count is SQLite's (markers in literals do not count, ?NNN
    // counts up to its largest number). False when SQLite refuses the text or no database.
    bool Create(const char* sql);

    // Binds the first GetParamCount() parameters and steps to the end; cb sees each row, and false
    // from it stops the execution (false). False, nothing run, when fewer parameters are given.
    // A busy database is retried for about kBusyTimeoutMs in all, then the execution fails.
    bool Execute_(const TRowCallback& cb, const PParam* params, unsigned int count);

    template <class A1, class... A, class = std::enable_if_t<std::is_constructible<PParam, A1&&>::value>>
    bool Execute(A1&& a1, A&&... args)
    {
        const PParam params[] = {PParam(std::forward<A1>(a1)), PParam(std::forward<A>(args))...};
        return Execute_(TRowCallback(), params, 1 + sizeof...(A));
    }
    template <class... A> bool Execute(const TRowCallback& cb, A&&... args)
    {
        const PParam params[] = {PParam(), PParam(std::forward<A>(args))...};
        return Execute_(cb, params + 1, sizeof...(A));
    }
    bool Execute() { return Execute_(TRowCallback(), nullptr, 0); }

    // Executes with row as the callback: afterwards its variables hold the last row.
    template <class... R, class... A> bool QueryRow(TRow<R...>& row, A&&... args)
    {
        return Execute(TRowCallback([&row](SQLStatement& st) { return row.Bind(st); }), std::forward<A>(args)...);
    }

    // Reads columns 0 .. count-1 of the current row; NULL columns leave their destination
    // unchanged. False without a statement, for a text or blob the destination cannot take, or
    // an unknown kind.
    bool GetData_(PColumn* columns, unsigned count) const;
    int GetColCount() const;
    bool IsNull(unsigned int column) const;
    bool IsNull(int column) const { return IsNull(static_cast<unsigned int>(column)); }
    // The first result column whose name matches, ignoring case; false when none does.
    bool IsNull(const char* column) const;

    unsigned int GetParamCount() const { return m_nParamCount; }
    // Rows the callback accepted during the last execution.
    unsigned int GetRowCounter() const { return m_nRowCounter; }
    sqlite3_stmt* GetHandle() const { return m_pStatement; }

    // Total time a busy database is retried before the step fails.
    static constexpr unsigned int kBusyTimeoutMs = 5000;

private:
    shared_ptr<SQLDatabase> m_pDB;
    sqlite3_stmt* m_pStatement = nullptr;
    unsigned int m_nParamCount = 0;
    unsigned int m_nRowCounter = 0;
};

} // namespace pz
