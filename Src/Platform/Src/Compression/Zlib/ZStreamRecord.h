#pragma once
// The zlib stream records of the compressors come from the platform heap, cleared, so that zlib
// sees null allocation callbacks and uses its own allocator; and the gzip window they share.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>
#include <cstring>
#include <zlib.h>

namespace pz {
namespace zlib_detail {

// 16 + 9: gzip header and trailer around a 512-byte window, on both sides.
constexpr int kGzipSmallWindowBits = 25;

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
