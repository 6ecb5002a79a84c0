#include <Platform/SQL/SQLStatement.h>

#include <sqlite3.h>

namespace pz {

bool SQLStatement::GetData_(PColumn* columns, unsigned count) const
{
    if (!m_pStatement || (count && !columns))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const int col = static_cast<int>(i);
        if (sqlite3_column_type(m_pStatement, col) == SQLITE_NULL)
            continue;
        switch (columns[i].m_nType) {
        case eColumnInt64:
            *static_cast<int64*>(columns[i].m_pData) = static_cast<int64>(sqlite3_column_int64(m_pStatement, col));
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace pz
