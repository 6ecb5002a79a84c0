#pragma once
// The last error of the tile disk cache's algorithms: (type, value) pairs of the calling thread.
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

namespace DBReader {

inline void SetDiskCacheError(pz::Exception::PTypes type, int value)
{
    PZ_SET_LAST_ERROR(type, value, "Src/DBReader/Src/Storage/Client/TilesDiskCache", nullptr);
}

// The value half of the thread's last error, which the failure lines report.
inline int DiskCacheErrorValue()
{
    const pz::Exception* error = pz::Platform::GetLastErrorData();
    return error ? error->m_SysErr : 0;
}

} // namespace DBReader
