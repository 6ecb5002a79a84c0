// Single-link draw reads from outside bytes. Byte 0: bit 0 the bit form (else the byte form),
// bits 1-2 the read (0 the caller's buffer, 1 without it, 2 chunked), bits 3-7 the record asked
// for (its offset is the sum of the lengths that byte 1 on name as records); the rest is the
// records area of a tile. Whatever the bytes, the read stays inside the records, the point array
// and the fixed arrays, and a success reports counts within them.
#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include "support/LinkDrawTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <memory>
#include <vector>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool bitForm = data[0] & 1;
    const uint32 how = (data[0] >> 1) & 3;
    if (how == 3 || (how == 2 && !bitForm))
        return 0;
    qortest::LinkRouteMap& map = qortest::SharedRouteMap(bitForm);
    if (!map.IsValid())
        return 0;
    map.Storage().m_bKeepReads = false;
    map.Storage().m_bKeepReports = false;
    qortest::LinkDrawTile tile(map);
    if (!tile.Put(std::vector<std::vector<uint8_t>>{std::vector<uint8_t>(data + 1, data + size)}))
        return 0;
    static std::unique_ptr<DBReader::TLinkAllData> out(new DBReader::TLinkAllData);
    // The tile supplies the point array; the one of the previous input went with its tile.
    out->m_pPoints = nullptr;
    const uint32 offset = uint32(data[0] >> 3) % uint32(size - 1);
    const int read = tile.Read(*out, offset, 0x041E, how == 0 ? qortest::EDrawRead::eBuffer
                                                     : how == 1 ? qortest::EDrawRead::eNoBuffer
                                                                : qortest::EDrawRead::eChunked);
    if (read <= 0)
        return 0;
    Check(how == 2 || uint32(read) <= size - 1 - offset);
    Check(out->m_nNumPoints >= 2 && uint32(out->m_nNumPoints) <= map.Reader().MapBaseValues()->LINK_MAX_SHAPE_POINTS);
    Check(out->m_ucLanesCount <= DBReader::kLinkMaxLanes && out->m_ucSignsCount <= DBReader::kLinkMaxSigns);
    Check(out->m_ucCondSpeedsCount <= DBReader::kLinkMaxCondSpeeds);
    return 0;
}
