/*
 * GetRecCount offers m_nCount as the single 64-bit column that GetData_ fills.
 */
#include <Platform/Containers/Database/RecCount.h>

namespace pz {

bool _RecCount::GetRecCount(SQLStatement& st)
{
    SQLStatement::PColumn column = {&m_nCount, SQLStatement::eColumnInt64};
    return st.GetData_(&column, 1);
}

} // namespace pz
