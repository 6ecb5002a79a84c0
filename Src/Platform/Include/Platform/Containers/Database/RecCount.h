#pragma once
// pz::_RecCount: the per-row callback of the SQL layer's record count ("SELECT Count(*) FROM
// %s"): column 0 of the row as a 64-bit count.
#include <Platform/SQL/SQLStatement.h>
#include <Platform/Types.h>

namespace pz {

class _RecCount {
public:
    // Stores column 0 in m_nCount (a NULL column leaves it); the result of GetData_.
    bool GetRecCount(SQLStatement& st);

    int64 m_nCount = 0;
};

} // namespace pz
