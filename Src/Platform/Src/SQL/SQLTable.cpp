// Tables of the layer's own column types: creation and opening (on SQLDatabase), column changes,
// indexes, the record count and the text dump.
#include <Platform/IO/StreamBase.h>
#include <Platform/Containers/Database/RecCount.h>
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/SQL/SQLTable.h>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

namespace pz {

const char* SQLTypeName(SQLType type)
{
    // A name's place in the array is its SQLType value; slot 0 has no name. LoadSchema matches
    // declared types against the same names, so a changed spelling would leave existing tables
    // with unknown columns.
    static const char* const names[] = {nullptr,  "INTEGER",    "BIGINT",        "REAL", "TEXT",
                                        "TIME_INT", "WGS_PT_INT", "WGS_RECT_BLOB", "BLOB"};
    return type >= eSQLInteger && type <= eSQLBlob ? names[type] : nullptr;
}

SQLCol SQLCol::WithDefault(const char* name, SQLType type, int64 value, PIdxType index)
{
    SQLCol c(name, type, index);
    c.m_nConstraint = eNotNullDefault;
    c.m_nDefault = static_cast<uint64>(value);
    return c;
}

SQLCol SQLCol::WithDefault(const char* name, double value, PIdxType index)
{
    SQLCol c(name, eSQLReal, index);
    c.m_nConstraint = eNotNullDefault;
    c.m_dDefault = value;
    return c;
}

SQLCol SQLCol::WithDefault(const char* name, const char* text, PIdxType index)
{
    SQLCol c(name, eSQLText, index);
    c.m_nConstraint = eNotNullDefault;
    c.m_pszDefault = text;
    return c;
}

SQLCol SQLCol::Nullable(const char* name, SQLType type, PIdxType index)
{
    // The nullable mark counts only without a primary or unique index: for those AppendColumnSQL
    // writes NOT NULL and skips the constraint.
    SQLCol c(name, type, index);
    c.m_nConstraint = eNullable;
    return c;
}

SQLTable::SQLTable(const char* name, shared_ptr<SQLDatabase> db) : m_Name(name), m_pDB(std::move(db)) {}

SQLTable::~SQLTable() = default;

namespace sqltable_schema {

// A column name the layer accepts for a new column.
bool IsNewColumnName(const StringA& name)
{
    return !name.IsEmpty() && name.GetString()[0] != '_' && SQLDatabase::IsIdentifier(name.GetString());
}

// Re-raises a saved error on the connection, so that GetLastError and GetLastErrorStr tell the
// failure that the clean-up after it would otherwise overwrite.
void RaiseSaved(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The order matters: sqlite3_result_error sets the code to SQLITE_ERROR, so the saved code has
    // to come after it.
    sqlite3_result_error(ctx, reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), -1);
    sqlite3_result_error_code(ctx, sqlite3_value_int(argv[1]));
}

void RestoreError(sqlite3* h, int code, const StringA& message)
{
    // The first prepare fails on a connection that does not know the function yet; then it is
    // registered and the prepare repeated. If that fails as well, the connection keeps the error
    // of the clean-up.
    static const char kRaise[] = "SELECT pz_schema_error(?1, ?2)";
    sqlite3_stmt* st = nullptr;
    // Registered once per connection: replacing a function fails while statements are active.
    if (sqlite3_prepare_v2(h, kRaise, -1, &st, nullptr) != SQLITE_OK &&
        (sqlite3_create_function_v2(h, "pz_schema_error", 2, SQLITE_UTF8, nullptr, &RaiseSaved, nullptr, nullptr,
                                    nullptr) != SQLITE_OK ||
         sqlite3_prepare_v2(h, kRaise, -1, &st, nullptr) != SQLITE_OK))
        return;
    sqlite3_bind_text(st, 1, message.GetString(), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, code);
    // This step is meant to fail: the function raises the saved message and code as its own error.
    sqlite3_step(st);
    // Finalizing hands the statement's error to the connection.
    sqlite3_finalize(st);
}

// Runs a schema change of several statements as one: inside a savepoint, which a failure rolls
// back, so that no table, index, R-tree or trigger of a failed change stays behind. Works inside
// a caller's transaction too (the savepoint then nests).
bool RunAtomically(SQLDatabase& db, const StringA& text)
{
    // The text must end with a semicolon, because RELEASE is appended straight after it. A change
    // CREATE TABLE t(a BIGINT); runs as SAVEPOINT pz_schema;CREATE TABLE t(a BIGINT); RELEASE
    // pz_schema;
    StringA all("SAVEPOINT pz_schema;");
    all += text.GetString();
    all += " RELEASE pz_schema;";
    sqlite3* h = db.GetHandle();
    if (!h)
        return false;
    // Read before the savepoint opens, since a savepoint outside a transaction starts one and
    // turns autocommit off.
    const bool outside = sqlite3_get_autocommit(h) != 0;
    if (db.Execute(all.GetString()))
        return true;
    // Taken before the clean-up runs; the message is copied because SQLite may reuse its buffer on
    // the next call.
    const int code = sqlite3_extended_errcode(h);
    const StringA message(sqlite3_errmsg(h));
    // ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE then removes it.
    db.Execute("ROLLBACK TO pz_schema; RELEASE pz_schema;");
    // A RELEASE that could not commit leaves the transaction open; it must not outlive the call.
    if (outside && !sqlite3_get_autocommit(h))
        db.Execute("ROLLBACK;");
    RestoreError(h, code, message);
    return false;
}

} // namespace sqltable_schema

using namespace sqltable_schema;

// Writes the part after the column name to text, and to tail the statements that need the finished
// table, such as an index or R-tree triggers. The position p becomes part of the index name. After
// false both texts may be half written, so the callers give up the whole change.
bool SQLTable::AppendColumnSQL(const SQLCol& column, unsigned p, StringA& text, StringA& tail) const
{
    const char* type = SQLTypeName(column.m_nType);
    if (!type || !IsNewColumnName(column.m_Name) || !SQLDatabase::IsIdentifier(m_Name.GetString()))
        return false;
    text += type;
    switch (column.m_nIdxType) {
    // Both unique kinds return at once, so the column's own constraint and default do not reach
    // the SQL.
    case SQLCol::eIdxPrimaryKey:
        text += " PRIMARY KEY NOT NULL";
        return true;
    case SQLCol::eIdxUnique:
        text += " UNIQUE NOT NULL";
        return true;
    case SQLCol::eIdxNone:
        break;
    case SQLCol::eIdxIndex:
        // Column c at position 2 of table t gets: CREATE INDEX IF NOT EXISTS t_2 ON t(c);
        tail.FormatAppend_(" CREATE INDEX IF NOT EXISTS %s_%u ON %s(%s);", m_Name.GetString(), p, m_Name.GetString(),
                           column.m_Name.GetString());
        break;
    case SQLCol::eIdxRTree:
        GetRTreeSQL(column, m_Name.GetString(), tail);
        break;
    default:
        return false;
    }
    switch (column.m_nConstraint) {
    case SQLCol::eNullable:
        return true;
    case SQLCol::eNotNull:
        text += " NOT NULL";
        return true;
    case SQLCol::eNotNullDefault:
        break;
    default:
        return false;
    }
    switch (column.m_nType) {
    case eSQLInteger:
    case eSQLBigInt:
    case eSQLTimeInt:
    case eSQLWgsPtInt:
        // Signed: a default of -1 is -1, not 18446744073709551615.
        text.FormatAppend_(" DEFAULT %lld", static_cast<long long>(column.m_nDefault));
        break;
    case eSQLReal:
        text.FormatAppend_(" DEFAULT %f", column.m_dDefault);
        break;
    case eSQLText: {
        if (!column.m_pszDefault)
            return false;
        StringA quoted(column.m_pszDefault);
        // A quote inside an SQL literal is written twice: it's becomes 'it''s'.
        quoted.ReplaceAll("'", "''");
        text.FormatAppend_(" DEFAULT '%s'", quoted.GetString());
        break;
    }
    default:
        break; // blobs get no default clause
    }
    text += " NOT NULL";
    return true;
}

shared_ptr<SQLTable> SQLDatabase::CreateTable(const char* name, const deque<SQLCol>& columns)
{
    // An empty list is refused here, which the Truncate after the loop relies on to remove a
    // comma.
    if (!m_pDB || !name || !IsIdentifier(name) || columns.empty())
        return shared_ptr<SQLTable>();
    shared_ptr<SQLTable> table = make_shared<SQLTable>(name, m_Self.lock());
    if (!table)
        return table;
    StringA text;
    StringA tail;
    text.Format_("CREATE TABLE IF NOT EXISTS %s(", name);
    unsigned p = 0;
    for (const SQLCol& column : columns) {
        text.FormatAppend_("%s ", column.m_Name.GetString());
        if (!table->AppendColumnSQL(column, p++, text, tail))
            return shared_ptr<SQLTable>();
        text += ',';
    }
    text.Truncate(text.GetLength() - 1);
    text += ");";
    text += tail.GetString();
    if (!RunAtomically(*this, text))
        return shared_ptr<SQLTable>();
    // The list is the caller's, not read back from the database as in OpenTable.
    table->m_Columns = columns;
    if (table->m_Columns.size() != columns.size())
        return shared_ptr<SQLTable>();
    return table;
}

shared_ptr<SQLTable> SQLDatabase::OpenTable(const char* name)
{
    if (!m_pDB || !name || !IsIdentifier(name))
        return shared_ptr<SQLTable>();
    shared_ptr<SQLTable> table = make_shared<SQLTable>(name, m_Self.lock());
    if (!table)
        return table;
    StringA text;
    // Gives one row per column, and no rows without an error for a table that does not exist;
    // hence the test for an empty list below.
    text.Format_("PRAGMA table_info(%s)", name);
    SQLTable* t = table.get();
    // The raw pointer is enough: sqlite3_exec finishes before table can go. A false from
    // LoadSchema turns into a failed exec through SQLExec_Callback.
    SQLExecRowFunct row([t](const vector<char*>& values, const vector<char*>& names) {
        return t->LoadSchema(values, names);
    });
    if (sqlite3_exec(m_pDB, text.GetString(), &SQLExec_Callback, &row, nullptr) != SQLITE_OK ||
        table->m_Columns.empty())
        return shared_ptr<SQLTable>();
    return table;
}

// Turns one table_info row into a column, matching fields by name. Of the keys and indexes only
// the primary key is recognised here, and of a default only its existence is kept, not its value.
bool SQLTable::LoadSchema(const vector<char*>& values, const vector<char*>& names)
{
    SQLCol column;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        const char* key = names[i];
        const char* value = values[i];
        if (!key)
            continue;
        if (!std::strcmp(key, "name")) {
            column.m_Name = value ? value : "";
        } else if (!std::strcmp(key, "type")) {
            // A type that matches none of the layer's names, for example VARCHAR, stays eSQLNone,
            // and the column is still added so that positions agree with the table.
            column.m_nType = eSQLNone;
            if (value) {
                if (!std::strcmp(value, "INT"))
                    column.m_nType = eSQLInteger;
                for (int t = eSQLInteger; t <= eSQLBlob; ++t)
                    if (!std::strcmp(value, SQLTypeName(static_cast<SQLType>(t))))
                        column.m_nType = static_cast<SQLType>(t);
            }
        } else if (!std::strcmp(key, "notnull")) {
            column.m_nConstraint = value && std::atoi(value) ? SQLCol::eNotNull : SQLCol::eNullable;
        } else if (!std::strcmp(key, "dflt_value")) {
            // Works because SQLite lists notnull before dflt_value: the constraint is already
            // known at this point.
            if (column.m_nConstraint == SQLCol::eNotNull && value)
                column.m_nConstraint = SQLCol::eNotNullDefault;
        } else if (!std::strcmp(key, "pk")) {
            if (value && std::atoi(value))
                column.m_nIdxType = SQLCol::eIdxPrimaryKey;
        }
    }
    const std::size_t before = m_Columns.size();
    m_Columns.push_back(column);
    return m_Columns.size() == before + 1;
}

int SQLTable::FindColumn(const char* name) const
{
    for (std::size_t i = 0; i < m_Columns.size(); ++i)
        if (!std::strcmp(m_Columns[i].m_Name.GetString(), name))
            return static_cast<int>(i);
    return -1;
}

bool SQLTable::AddColumn(const SQLCol& column)
{
    if (!m_pDB || !IsNewColumnName(column.m_Name))
        return false;
    for (const SQLCol& c : m_Columns)
        if (!c.m_Name.CompareNoCase(column.m_Name.GetString()))
            return false;
    StringA text;
    StringA tail;
    text.Format_("ALTER TABLE %s ADD COLUMN %s ", m_Name.GetString(), column.m_Name.GetString());
    // The present size is the position the new column will take, and so the number in its index
    // name. SQLite's ALTER TABLE refuses a PRIMARY KEY or UNIQUE column, so those kinds fail when
    // the text runs.
    if (!AppendColumnSQL(column, static_cast<unsigned>(m_Columns.size()), text, tail))
        return false;
    text += ';';
    text += tail.GetString();
    if (column.m_nIdxType == SQLCol::eIdxRTree && !tail.IsEmpty()) {
        // The triggers see only rows written from now on: the rows already there enter the new
        // R-tree with the value the column got.
        const char* t = m_Name.GetString();
        const char* c = column.m_Name.GetString();
        // The values follow the R-tree's order left, right, top, bottom; a point is a box of no
        // extent, so X and Y each appear twice.
        if (column.m_nType == eSQLWgsPtInt)
            text.FormatAppend_(" INSERT INTO %s_%s_RTREE SELECT ROWID, WGS_PT_X( %s ), WGS_PT_X( %s ), WGS_PT_Y( %s ), "
                               "WGS_PT_Y( %s ) FROM %s;",
                               t, c, c, c, c, c, t);
        else
            text.FormatAppend_(" INSERT INTO %s_%s_RTREE SELECT ROWID, WGS_RECT_LEFT( %s ), WGS_RECT_RIGHT( %s ), "
                               "WGS_RECT_TOP( %s ), WGS_RECT_BOTTOM( %s ) FROM %s;",
                               t, c, c, c, c, c, t);
    }
    if (!RunAtomically(*m_pDB, text))
        return false;
    const std::size_t before = m_Columns.size();
    // The list changes only after the database has accepted the change, so a failed statement
    // leaves both as they were.
    m_Columns.push_back(column);
    return m_Columns.size() == before + 1;
}

bool SQLTable::DelColumn(const char* name)
{
    if (!m_pDB || !name || !SQLDatabase::IsIdentifier(m_Name.GetString()))
        return false;
    const int p = FindColumn(name);
    if (p < 0)
        return false;
    const SQLCol& column = m_Columns[static_cast<std::size_t>(p)];
    // SQLite cannot drop a PRIMARY KEY or UNIQUE column, so these are turned away before any SQL
    // runs.
    if (column.m_nIdxType == SQLCol::eIdxPrimaryKey || column.m_nIdxType == SQLCol::eIdxUnique ||
        !SQLDatabase::IsIdentifier(name))
        return false;
    StringA text;
    // The index goes with the column or not at all.
    if (column.m_nIdxType == SQLCol::eIdxIndex)
        text.Format_("DROP INDEX IF EXISTS %s_%u;", m_Name.GetString(), static_cast<unsigned>(p));
    text.FormatAppend_("ALTER TABLE %s DROP COLUMN %s;", m_Name.GetString(), name);
    if (!RunAtomically(*m_pDB, text))
        return false;
    // Later columns move down one place, so column numbers and column sets made before this call
    // no longer fit.
    m_Columns.erase(m_Columns.begin() + p);
    return true;
}

bool SQLTable::CreateIndex(const PColSet& columns, SQLCol::PIdxType type)
{
    if (!m_pDB || columns.none() || type < SQLCol::eIdxNone || type > SQLCol::eIdxIndex || !NamesArePlain(&columns))
        return false;
    const bool unique = type == SQLCol::eIdxPrimaryKey || type == SQLCol::eIdxUnique;
    StringA text;
    StringA index;
    // The index name is known only after the loop, so @ holds its place. Columns 0 and 2 of table
    // t, named a and c, give CREATE  INDEX IF NOT EXISTS t_0_2 ON t (a,c);
    text.Format_("CREATE %s INDEX IF NOT EXISTS @ ON %s (", unique ? "UNIQUE" : "", m_Name.GetString());
    index.Format_("%s_", m_Name.GetString());
    for (unsigned i = 0; i < m_Columns.size() && i < PColSet::size(); ++i) {
        if (!columns.test(i))
            continue;
        text.FormatAppend_("%s,", m_Columns[i].m_Name.GetString());
        index.FormatAppend_("%u_", i);
    }
    text.GetPtr()[text.GetLength() - 1] = ')';
    text += ';';
    index.Truncate(index.GetLength() - 1);
    text.Replace("@", index.GetString());
    return m_pDB->Execute(text.GetString());
}

// Each failure gives -1, so that an empty table's 0 stays distinct.
int64 SQLTable::GetRecCount()
{
    if (!m_pDB || !SQLDatabase::IsIdentifier(m_Name.GetString()))
        return -1;
    StringA text;
    text.Format_("SELECT Count(*) FROM %s", m_Name.GetString());
    shared_ptr<SQLStatement> st = m_pDB->CreateStatement(text.GetString());
    if (!st)
        return -1;
    _RecCount count;
    if (!st->Execute(SQLStatement::TRowCallback([&count](SQLStatement& s) { return count.GetRecCount(s); })))
        return -1;
    return count.m_nCount;
}

int64 SQLTable::GetLastInsertRowId() const
{
    // SQLite keeps this per connection: it is the last insert into whichever table, not
    // necessarily this one. Without a connection the answer is 0.
    return m_pDB && m_pDB->GetHandle() ? sqlite3_last_insert_rowid(m_pDB->GetHandle()) : 0;
}

int SQLTable::GetlastUpdatedRowsCount() const { return m_pDB ? m_pDB->GetLastCommandAffectedRows() : 0; }

int SQLTable::GetAffectedRows() const { return m_pDB ? m_pDB->GetLastCommandAffectedRows() : 0; }

void SQLTable::Dump(Stream& out)
{
    if (!m_pDB)
        return;
    // The whole table is read into memory, because the column widths must be known before the
    // first line goes out.
    SQLDatabase::TRows rows;
    if (!m_pDB->ExecuteV("select * from %s", &rows, m_Name.GetString()))
        return;
    const std::size_t n = m_Columns.size();
    vector<uint32> width;
    width.resize(n);
    if (width.size() != n)
        return;
    for (std::size_t i = 0; i < n; ++i)
        width[i] = m_Columns[i].m_Name.GetLength();
    for (vector<StringA>& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Line breaks are replaced before measuring, so that each row stays on one line.
            row[i].ReplaceChars("\r\n", '\\');
            if (i < n && row[i].GetLength() > width[i])
                width[i] = row[i].GetLength();
        }
    // Each cell: " %<width>s |".
    StringA line;
    auto cell = [&line, &width](std::size_t i, const char* value) {
        const uint32 len = static_cast<uint32>(std::strlen(value));
        line += ' ';
        // The test keeps the unsigned subtraction from wrapping. Width 5 and value ab give one
        // space, three pad spaces, ab, then a space and a bar: 8 characters.
        if (width[i] > len)
            line += StringA(static_cast<int32>(width[i] - len), ' ').GetString();
        line += value;
        line += " |";
    };
    for (std::size_t i = 0; i < n; ++i)
        cell(i, m_Columns[i].m_Name.GetString());
    line += "\r\n";
    uint32 hashes = 0;
    // Each cell takes its width plus 3, so widths 5 and 2 give 13 hashes.
    for (std::size_t i = 0; i < n; ++i)
        hashes += width[i] + 3;
    line += StringA(static_cast<int32>(hashes), '#').GetString();
    line += "\r\n";
    out.Write(line.GetString());
    for (const vector<StringA>& row : rows) {
        line.Empty();
        for (std::size_t i = 0; i < n; ++i)
            cell(i, i < row.size() ? row[i].GetString() : "");
        line += "\r\n";
        out.Write(line.GetString());
    }
}

} // namespace pz
