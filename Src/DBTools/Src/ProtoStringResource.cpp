/*
 * Hands out the stored path and fails when it is empty.
 */
#include <DBTools/ProtoStringResource.h>

namespace DBReader {

bool CProtoStringResource::GetResPath(pz::StringW& path)
{
    path = m_Path;
    return !path.IsEmpty();
}

} // namespace DBReader
