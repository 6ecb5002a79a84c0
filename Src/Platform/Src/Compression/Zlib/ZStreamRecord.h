#pragma once
// The zlib stream records of the compressors come from the platform heap, cleared, so that zlib
// sees null allocation callbacks and uses its own allocator.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>
#include <cstring>
#include <zlib.h>

namespace pz {
namespace zlib_detail {

inline z_stream* NewStreamRecord()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (!data || !data->m_pMemMgr)
        return nullptr;
    z_stream* strm = static_cast<z_stream*>(data->m_pMemMgr->Malloc(sizeof(z_stream)));
    if (strm)
        std::memset(strm, 0, sizeof *strm);
    return strm;
}

} // namespace zlib_detail
} // namespace pz
