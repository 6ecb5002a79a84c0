#pragma once
// One table of an SQL database with the description of its columns in the layer's own types: it
// builds the statements its owners run, keeps R-tree spatial indexes through triggers and answers
// rectangle queries exactly. Made by SQLDatabase::CreateTable or OpenTable.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/bitset.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {

class SQLDatabase;
class SQLStatement;
class Stream;

// Column types; their numbers are those of the statement parameter and column kinds 1 to 8.
enum SQLType : int32 {
    eSQLNone = 0,        // not allowed in a column description
    eSQLInteger = 1,     // "INTEGER": signed 32-bit
    eSQLBigInt = 2,      // "BIGINT": signed 64-bit
    eSQLReal = 3,        // "REAL": double
    eSQLText = 4,        // "TEXT": UTF-8
    eSQLTimeInt = 5,     // "TIME_INT": microseconds since 1970 as signed 64-bit
    eSQLWgsPtInt = 6,    // "WGS_PT_INT": y << 32 | (uint32)x
    eSQLWgsRectBlob = 7, // "WGS_RECT_BLOB": left, top, right, bottom as 4 little-endian int32
    eSQLBlob = 8,        // "BLOB": bytes
};

// Declared type text of a column type; null outside 1 to 8.
const char* SQLTypeName(SQLType type);

// One column description, copied by value.
struct SQLCol {
    enum PIdxType : int32 { eIdxNone = 0, eIdxPrimaryKey = 1, eIdxUnique = 2, eIdxIndex = 3, eIdxRTree = 4 };
    enum PConstraint : int32 { eNullable = 0, eNotNull = 1, eNotNullDefault = 2 };

    SQLCol() = default;
    // NOT NULL without a default.
    SQLCol(const char* name, SQLType type, PIdxType index = eIdxNone) : m_Name(name), m_nType(type), m_nIdxType(index) {}

    // NOT NULL with a default: an integer for INTEGER, BIGINT, TIME_INT and WGS_PT_INT, a double
    // for REAL, a text (not owned, must outlive the column) for TEXT.
    static SQLCol WithDefault(const char* name, SQLType type, int64 value, PIdxType index = eIdxNone);
    static SQLCol WithDefault(const char* name, double value, PIdxType index = eIdxNone);
    static SQLCol WithDefault(const char* name, const char* text, PIdxType index = eIdxNone);
    // May hold NULL.
    static SQLCol Nullable(const char* name, SQLType type, PIdxType index = eIdxNone);

    StringA m_Name;
    SQLType m_nType = eSQLNone;
    int32 m_nConstraint = eNotNull;
    union {
        uint64 m_nDefault = 0;
        double m_dDefault;
        const char* m_pszDefault;
    };
    PIdxType m_nIdxType = eIdxNone;
};

class SQLTable : public pzAlloc {
public:
    using PColumns = deque<SQLCol>;
    // Columns by position; bit i selects column i.
    using PColSet = bitset<256>;

    SQLTable(const char* name, shared_ptr<SQLDatabase> db);
    ~SQLTable();

    const StringA& GetName() const { return m_Name; }
    const PColumns& GetColumns() const { return m_Columns; }
    const shared_ptr<SQLDatabase>& GetDatabase() const { return m_pDB; }

    // Adds a column with its index or R-tree; false for a bad or taken name or when SQLite refuses
    // (then the table is as before).
    bool AddColumn(const SQLCol& column);
    // Drops a column and its plain index; false for an unknown name, a key column or a refusal.
    bool DelColumn(const char* name);
    // Index over the set's columns, named T_i_j...; false for an empty set or a type above 3.
    bool CreateIndex(const PColSet& columns, SQLCol::PIdxType type);

    // Appends the R-tree table and its triggers for column to text. Nothing for a column that is
    // neither a point nor a rectangle, or for names that are not plain identifiers.
    static void GetRTreeSQL(const SQLCol& column, const char* table, StringA& text);

    // Row callback of OpenTable: one column from one "PRAGMA table_info" row.
    bool LoadSchema(const vector<char*>& values, const vector<char*>& names);

    // Number of rows; -1 on failure.
    int64 GetRecCount();
    int64 GetLastInsertRowId() const;
    int GetlastUpdatedRowsCount() const;
    int GetAffectedRows() const;

    // The whole table as text: a header of names, a '#' line, one line per row.
    void Dump(Stream& out);

    // ---- Statement builders: empty on a refused argument (no SQL runs) or a text SQLite refuses.
    // Conditions are the engine's own SQL with '?' markers for their values.
    shared_ptr<SQLStatement> CreateStatement_(const char* sql);
    // SELECT of the names (all columns without), bare '?' of the condition numbered from 1.
    shared_ptr<SQLStatement> CreateQueryStatement_(const char* condition = nullptr, const char** names = nullptr,
                                                   unsigned count = 0);
    // SELECT of the selected columns, or of all but the excluded; the condition goes in as it is.
    shared_ptr<SQLStatement> CreateQueryStatement(const char* condition, const PColSet& selected,
                                                  const PColSet& excluded);
    shared_ptr<SQLStatement> CreateInsertStatement_(const char** names = nullptr, unsigned count = 0);
    shared_ptr<SQLStatement> CreateInsertStatement(const PColSet& columns);
    // SET name = ?1 .. ?n, bare '?' of the condition numbered from n + 1.
    shared_ptr<SQLStatement> CreateUpdateStatement_(const char** names, unsigned count, const char* condition = nullptr);
    // SET of the set's columns, WHERE the key column equals the last parameter.
    shared_ptr<SQLStatement> CreateUpdateStatement(const PColSet& columns, int keyColumn);
    shared_ptr<SQLStatement> CreateUpdateStatement(const PColSet& columns, const char* condition);
    shared_ptr<SQLStatement> CreateDeleteStatement(const char* condition);
    // keyColumn -1 deletes every row.
    shared_ptr<SQLStatement> CreateDeleteStatement(int keyColumn);
    // Rows of a point or rectangle column inside (or meeting) the rectangle, a WGS_RECT_BLOB value
    // given as the last parameter: the condition's markers (?1 upwards; bare ones are numbered in
    // turn) come first. Exact on every edge.
    shared_ptr<SQLStatement> CreateSpatialQueryStatement(unsigned spatialColumn, bool inside, const char* condition,
                                                         const PColSet& selected);

private:
    friend class SQLDatabase;

    // Builds the declaration of column at position p (type, key, constraint, default) onto text
    // and its index or R-tree SQL onto tail; false for a refused description.
    bool AppendColumnSQL(const SQLCol& column, unsigned p, StringA& text, StringA& tail) const;
    // The position of a column by name (exact), or -1.
    int FindColumn(const char* name) const;
    // Whether the table name and every name of the selected columns can be pasted.
    bool NamesArePlain(const PColSet* selected) const;
    shared_ptr<SQLStatement> Prepare(const StringA& sql);

    StringA m_Name;
    PColumns m_Columns;
    shared_ptr<SQLDatabase> m_pDB;
};

} // namespace pz
