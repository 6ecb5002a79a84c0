// Single-link draw reads from outside bytes. Byte 0: bit 0 the bit form (else the byte form),
// bits 1-2 the read (0 the caller's buffer, 1 without it, 2 chunked), bit 3 the address points
// asked for (0x0800, into the caller's arrays), bits 4-7 the byte offset of the record asked for
// within the records (modulo their length); the rest is the records area of a tile. Whatever the
// bytes, the read stays inside the records, the point array, the fixed arrays and the caller's
// address-point arrays, and a success reports counts within them.
#include <DBReader/LinkAddressPoints.h>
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
    const bool address = data[0] & 8;
    const uint32 offset = uint32(data[0] >> 4) % uint32(size - 1);
    constexpr uint32 kRoom = 64;
    DBReader::TLinkAddressPoints::TPoint points[kRoom];
    DBReader::TLinkAddressPoints::TRange ranges[kRoom];
    DBReader::TLinkAddressPoints addressPoints;
    addressPoints.m_pPoints = points;
    addressPoints.m_uiPointsCapacity = kRoom;
    addressPoints.m_pRanges = ranges;
    addressPoints.m_uiRangesCapacity = kRoom;
    const int read = tile.Read(*out, offset, address ? 0x0C1E : 0x041E,
                               how == 0   ? qortest::EDrawRead::eBuffer
                               : how == 1 ? qortest::EDrawRead::eNoBuffer
                                          : qortest::EDrawRead::eChunked,
                               address ? &addressPoints : nullptr);
    if (read <= 0)
        return 0;
    Check(addressPoints.m_uiPointsCount <= kRoom && addressPoints.m_uiRangesCount <= kRoom);
    Check(how == 2 || uint32(read) <= size - 1 - offset);
    Check(out->m_nNumPoints >= 2 && uint32(out->m_nNumPoints) <= map.Reader().MapBaseValues()->LINK_MAX_SHAPE_POINTS);
    Check(out->m_ucLanesCount <= DBReader::kLinkMaxLanes && out->m_ucSignsCount <= DBReader::kLinkMaxSigns);
    Check(out->m_ucCondSpeedsCount <= DBReader::kLinkMaxCondSpeeds);
    return 0;
}
