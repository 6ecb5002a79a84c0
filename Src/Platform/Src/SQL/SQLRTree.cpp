// R-tree spatial indexes of point and rectangle columns: the virtual table T_C_RTREE, the
// triggers that keep it in step with the table, and the rectangle queries through it.
//
// The R-tree keeps 32-bit floats, rounded outward from the stored degrees, so its box of a row
// holds the row's true box but may stick out of it. Its intersect test therefore finds every row
// that can match (and some that cannot); the final word is an exact test on the stored column,
// whose integer coordinates divided by 100000.0 keep their order and never collide in a double.
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/SQL/SQLTable.h>
#include "SQLMarkers.h"

namespace pz {

void SQLTable::GetRTreeSQL(const SQLCol& column, const char* table, StringA& text)
{
    const char* c = column.m_Name.GetString();
    if (!table || !SQLDatabase::IsIdentifier(table) || !SQLDatabase::IsIdentifier(c))
        return;
    const char* f[4];
    if (column.m_nType == eSQLWgsPtInt) {
        f[0] = f[1] = "WGS_PT_X";
        f[2] = f[3] = "WGS_PT_Y";
    } else if (column.m_nType == eSQLWgsRectBlob) {
        f[0] = "WGS_RECT_LEFT";
        f[1] = "WGS_RECT_RIGHT";
        f[2] = "WGS_RECT_TOP";
        f[3] = "WGS_RECT_BOTTOM";
    } else {
        return;
    }
    const char* t = table;
    // IF NOT EXISTS: creating the table again on an existing database must succeed unchanged.
    text.FormatAppend_(" CREATE VIRTUAL TABLE IF NOT EXISTS %s_%s_RTREE USING rtree( _id, _left, _right, _top, _bottom );",
                       t, c);
    text.FormatAppend_(" CREATE TRIGGER IF NOT EXISTS %s_%s_RTREE_UPD AFTER UPDATE OF %s ON %s BEGIN DELETE FROM "
                       "%s_%s_RTREE WHERE _id = old.ROWID; INSERT INTO %s_%s_RTREE VALUES( new.ROWID, %s( new.%s ), "
                       "%s( new.%s ), %s( new.%s ), %s( new.%s ) ); END;",
                       t, c, c, t, t, c, t, c, f[0], c, f[1], c, f[2], c, f[3], c);
    text.FormatAppend_(" CREATE TRIGGER IF NOT EXISTS %s_%s_RTREE_INS AFTER INSERT ON %s BEGIN INSERT INTO %s_%s_RTREE "
                       "VALUES( new.ROWID, %s( new.%s ), %s( new.%s ), %s( new.%s ), %s( new.%s ) ); END;",
                       t, c, t, t, c, f[0], c, f[1], c, f[2], c, f[3], c);
    text.FormatAppend_(" CREATE TRIGGER IF NOT EXISTS %s_%s_RTREE_DEL BEFORE DELETE ON %s BEGIN DELETE FROM %s_%s_RTREE "
                       "WHERE _id = old.ROWID; END;",
                       t, c, t, t, c);
}

namespace sqltable_rtree {

// The exact test on the stored column T.C against the rectangle ?n.
void AppendExactTest(StringA& text, const char* t, const char* c, SQLType type, bool inside, uint32 n)
{
    if (type == eSQLWgsPtInt) {
        // A NULL point reads as (0, 0) and must not pass for one.
        text.FormatAppend_(" AND %s.%s IS NOT NULL AND WGS_PT_X( %s.%s ) BETWEEN WGS_RECT_LEFT( ?%u ) AND "
                           "WGS_RECT_RIGHT( ?%u ) AND WGS_PT_Y( %s.%s ) BETWEEN WGS_RECT_TOP( ?%u ) AND "
                           "WGS_RECT_BOTTOM( ?%u )",
                           t, c, t, c, n, n, t, c, n, n);
        return;
    }
    if (inside)
        text.FormatAppend_(" AND WGS_RECT_LEFT( %s.%s ) >= WGS_RECT_LEFT( ?%u ) AND WGS_RECT_RIGHT( %s.%s ) <= "
                           "WGS_RECT_RIGHT( ?%u ) AND WGS_RECT_TOP( %s.%s ) >= WGS_RECT_TOP( ?%u ) AND "
                           "WGS_RECT_BOTTOM( %s.%s ) <= WGS_RECT_BOTTOM( ?%u )",
                           t, c, n, t, c, n, t, c, n, t, c, n);
    else
        text.FormatAppend_(" AND WGS_RECT_LEFT( %s.%s ) <= WGS_RECT_RIGHT( ?%u ) AND WGS_RECT_RIGHT( %s.%s ) >= "
                           "WGS_RECT_LEFT( ?%u ) AND WGS_RECT_TOP( %s.%s ) <= WGS_RECT_BOTTOM( ?%u ) AND "
                           "WGS_RECT_BOTTOM( %s.%s ) >= WGS_RECT_TOP( ?%u )",
                           t, c, n, t, c, n, t, c, n, t, c, n);
}

} // namespace sqltable_rtree

shared_ptr<SQLStatement> SQLTable::CreateSpatialQueryStatement(unsigned spatialColumn, bool inside,
                                                               const char* condition, const PColSet& selected)
{
    if (spatialColumn >= m_Columns.size() || !condition || !NamesArePlain(&selected))
        return shared_ptr<SQLStatement>();
    const SQLCol& column = m_Columns[spatialColumn];
    if ((column.m_nType != eSQLWgsPtInt && column.m_nType != eSQLWgsRectBlob) ||
        !SQLDatabase::IsIdentifier(column.m_Name.GetString()))
        return shared_ptr<SQLStatement>();
    const char* t = m_Name.GetString();
    const char* c = column.m_Name.GetString();

    StringA text("SELECT ");
    if (!selected.none()) {
        for (unsigned i = 0; i < m_Columns.size() && i < PColSet::size(); ++i)
            if (selected.test(i)) // qualified: the R-tree's columns share the join
                text.FormatAppend_("%s.%s,", t, m_Columns[i].m_Name.GetString());
        text.Truncate(text.GetLength() - 1);
    } else {
        text.FormatAppend_("%s.*", t);
    }

    // The condition's markers come first in number, the rectangle takes the next one; bare
    // markers are numbered here so that the rectangle's place does not shift them.
    StringA cond;
    const uint32 n = sqlmarkers::Renumber(condition, 0, cond) + 1;
    StringA r;
    r.Format_("%s_%s_RTREE", t, c);
    const char* rt = r.GetString();
    // Candidates: the R-tree boxes that meet the rectangle, for both kinds of query (an inside
    // test on the rounded boxes would lose rows lying on the rectangle's edge).
    text.FormatAppend_(" FROM %s JOIN %s ON %s.ROWID = %s._id WHERE %s._left <= WGS_RECT_RIGHT( ?%u ) AND %s._right >= "
                       "WGS_RECT_LEFT( ?%u ) AND %s._top <= WGS_RECT_BOTTOM( ?%u ) AND %s._bottom >= WGS_RECT_TOP( ?%u )",
                       t, rt, t, rt, rt, n, rt, n, rt, n, rt, n);
    sqltable_rtree::AppendExactTest(text, t, c, column.m_nType, inside, n);
    if (!cond.IsEmpty()) {
        text += " AND (";
        text += cond.GetString();
        const uint32 len = text.GetLength();
        if (text.GetString()[len - 1] == ';')
            text.Truncate(len - 1);
        text += " );";
    } else {
        text += ';';
    }
    return Prepare(text);
}

} // namespace pz
