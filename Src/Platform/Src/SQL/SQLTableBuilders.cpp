// The statement builders of SQLTable: insert, update, delete and select texts chosen by column
// sets, names or positions. Every name pasted into a text is checked to be a plain identifier
// first, so a refused name runs no SQL at all.
#include <Platform/SQL/SQLDatabase.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/SQL/SQLTable.h>
#include "SQLMarkers.h"

namespace pz {

namespace sqltable_builders {

// Replaces the text's last character, the ',' after the last item, by ch.
void ReplaceLast(StringA& text, char ch)
{
    const uint32 n = text.GetLength();
    if (n)
        text.GetPtr()[n - 1] = ch;
}

bool AllPlain(const char** names, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        if (!names[i] || !SQLDatabase::IsIdentifier(names[i]))
            return false;
    return true;
}

void EndStatement(StringA& text)
{
    const uint32 n = text.GetLength();
    if (!n || text.GetString()[n - 1] != ';')
        text += ';';
}

// " WHERE " and the condition with its bare markers numbered after `before`; nothing for an
// absent or empty condition.
void AppendRenumberedCondition(StringA& text, const char* condition, uint32 before)
{
    if (!condition || !*condition)
        return;
    text += " WHERE ";
    sqlmarkers::Renumber(condition, before, text);
}

} // namespace sqltable_builders

using namespace sqltable_builders;

bool SQLTable::NamesArePlain(const PColSet* selected) const
{
    if (!SQLDatabase::IsIdentifier(m_Name.GetString()))
        return false;
    if (selected && selected->count()) {
        // A set reaching beyond the columns selects something that is not there.
        unsigned found = 0;
        for (unsigned i = 0; i < m_Columns.size() && i < PColSet::size(); ++i) {
            if (!selected->test(i))
                continue;
            if (!SQLDatabase::IsIdentifier(m_Columns[i].m_Name.GetString()))
                return false;
            ++found;
        }
        if (found != selected->count())
            return false;
    }
    return true;
}

shared_ptr<SQLStatement> SQLTable::Prepare(const StringA& sql)
{
    if (!m_pDB)
        return shared_ptr<SQLStatement>();
    return m_pDB->CreateStatement(sql.GetString());
}

shared_ptr<SQLStatement> SQLTable::CreateStatement_(const char* sql)
{
    if (!sql || !m_pDB)
        return shared_ptr<SQLStatement>();
    return m_pDB->CreateStatement(sql);
}

namespace sqltable_builders {

// The names of the set's columns, in column order, into names (room for the set's count).
unsigned SelectedNames(const SQLTable::PColumns& columns, const SQLTable::PColSet& set, const char** names)
{
    unsigned n = 0;
    for (unsigned i = 0; i < columns.size() && i < SQLTable::PColSet::size(); ++i)
        if (set.test(i))
            names[n++] = columns[i].m_Name.GetString();
    return n;
}

} // namespace sqltable_builders

shared_ptr<SQLStatement> SQLTable::CreateInsertStatement(const PColSet& columns)
{
    if (!NamesArePlain(&columns))
        return shared_ptr<SQLStatement>();
    if (columns.none())
        return CreateInsertStatement_(nullptr, 0);
    const char* names[PColSet::size()];
    return CreateInsertStatement_(names, SelectedNames(m_Columns, columns, names));
}

shared_ptr<SQLStatement> SQLTable::CreateInsertStatement_(const char** names, unsigned count)
{
    if (!NamesArePlain(nullptr) || (names && (!count || !AllPlain(names, count))))
        return shared_ptr<SQLStatement>();
    unsigned markers = names ? count : static_cast<unsigned>(m_Columns.size());
    if (!markers)
        return shared_ptr<SQLStatement>();
    StringA text;
    text.Format_("INSERT INTO %s ", m_Name.GetString());
    if (names) {
        text += '(';
        for (unsigned i = 0; i < count; ++i)
            text.FormatAppend_("%s,", names[i]);
        ReplaceLast(text, ')');
    }
    text += " VALUES(";
    for (unsigned i = 1; i <= markers; ++i)
        text.FormatAppend_("?%u,", i);
    ReplaceLast(text, ')');
    text += ';';
    return Prepare(text);
}

namespace sqltable_builders {

// "UPDATE T SET a = ?1,b = ?2 " over the names.
void AppendSetPart(StringA& text, const StringA& table, const char* const* names, unsigned count)
{
    text.Format_("UPDATE %s SET ", table.GetString());
    for (unsigned i = 0; i < count; ++i)
        text.FormatAppend_("%s = ?%u,", names[i], i + 1);
    ReplaceLast(text, ' ');
}

} // namespace sqltable_builders

shared_ptr<SQLStatement> SQLTable::CreateUpdateStatement(const PColSet& columns, int keyColumn)
{
    if (columns.none() || keyColumn < 0 || static_cast<std::size_t>(keyColumn) >= m_Columns.size() ||
        !NamesArePlain(&columns))
        return shared_ptr<SQLStatement>();
    const char* key = m_Columns[static_cast<std::size_t>(keyColumn)].m_Name.GetString();
    if (!SQLDatabase::IsIdentifier(key))
        return shared_ptr<SQLStatement>();
    const char* names[PColSet::size()];
    const unsigned n = SelectedNames(m_Columns, columns, names);
    StringA text;
    AppendSetPart(text, m_Name, names, n);
    text.FormatAppend_("WHERE %s = ?%u;", key, n + 1);
    return Prepare(text);
}

shared_ptr<SQLStatement> SQLTable::CreateUpdateStatement(const PColSet& columns, const char* condition)
{
    if (columns.none() || !condition || !NamesArePlain(&columns))
        return shared_ptr<SQLStatement>();
    const char* names[PColSet::size()];
    StringA text;
    AppendSetPart(text, m_Name, names, SelectedNames(m_Columns, columns, names));
    text += " WHERE ";
    text += condition;
    return Prepare(text);
}

shared_ptr<SQLStatement> SQLTable::CreateUpdateStatement_(const char** names, unsigned count, const char* condition)
{
    if (!names || !count || !NamesArePlain(nullptr) || !AllPlain(names, count))
        return shared_ptr<SQLStatement>();
    StringA text;
    AppendSetPart(text, m_Name, names, count);
    AppendRenumberedCondition(text, condition, count);
    return Prepare(text);
}

shared_ptr<SQLStatement> SQLTable::CreateDeleteStatement(const char* condition)
{
    if (!NamesArePlain(nullptr))
        return shared_ptr<SQLStatement>();
    StringA text;
    text.Format_("DELETE FROM %s", m_Name.GetString());
    AppendRenumberedCondition(text, condition, 0);
    EndStatement(text);
    return Prepare(text);
}

shared_ptr<SQLStatement> SQLTable::CreateDeleteStatement(int keyColumn)
{
    if (keyColumn < -1 || (keyColumn >= 0 && static_cast<std::size_t>(keyColumn) >= m_Columns.size()) ||
        !NamesArePlain(nullptr))
        return shared_ptr<SQLStatement>();
    StringA text;
    if (keyColumn == -1) {
        text.Format_("DELETE FROM %s;", m_Name.GetString());
    } else {
        const char* key = m_Columns[static_cast<std::size_t>(keyColumn)].m_Name.GetString();
        if (!SQLDatabase::IsIdentifier(key))
            return shared_ptr<SQLStatement>();
        text.Format_("DELETE FROM %s WHERE %s = ?1;", m_Name.GetString(), key);
    }
    return Prepare(text);
}

shared_ptr<SQLStatement> SQLTable::CreateQueryStatement_(const char* condition, const char** names, unsigned count)
{
    if (!NamesArePlain(nullptr) || (names && (!count || !AllPlain(names, count))))
        return shared_ptr<SQLStatement>();
    StringA text("SELECT ");
    if (names) {
        for (unsigned i = 0; i < count; ++i)
            text.FormatAppend_("%s,", names[i]);
        text.Truncate(text.GetLength() - 1);
    } else {
        text += '*';
    }
    text.FormatAppend_(" FROM %s", m_Name.GetString());
    AppendRenumberedCondition(text, condition, 0);
    EndStatement(text);
    return Prepare(text);
}

shared_ptr<SQLStatement> SQLTable::CreateQueryStatement(const char* condition, const PColSet& selected,
                                                        const PColSet& excluded)
{
    if (!condition || !NamesArePlain(&selected))
        return shared_ptr<SQLStatement>();
    StringA text("SELECT ");
    if (!selected.none() || !excluded.none()) {
        bool any = false;
        for (unsigned i = 0; i < m_Columns.size(); ++i) {
            const bool take = selected.none() ? !excluded.test(i) : selected.test(i);
            if (!take)
                continue;
            if (!SQLDatabase::IsIdentifier(m_Columns[i].m_Name.GetString()))
                return shared_ptr<SQLStatement>();
            text.FormatAppend_("%s,", m_Columns[i].m_Name.GetString());
            any = true;
        }
        // Everything excluded leaves nothing to select.
        if (!any)
            return shared_ptr<SQLStatement>();
        text.Truncate(text.GetLength() - 1);
    } else {
        text += '*';
    }
    text.FormatAppend_(" FROM %s", m_Name.GetString());
    if (*condition) {
        text += " WHERE ";
        text += condition;
    }
    EndStatement(text);
    return Prepare(text);
}

} // namespace pz
