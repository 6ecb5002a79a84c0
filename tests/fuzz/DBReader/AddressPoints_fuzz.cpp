// Address-point blocks from outside bytes, in both reading forms. Byte 0: bits 0-1 the form (0 a
// record into the caller's arrays, 1 a record with points the reader allocates, 2 a null output
// that walks the block, 3 a drawn link's block read from the tile), bits 2-4 the bit position the
// block starts at; then, for a drawn link, the record offset byte; the rest is the record (the
// tile's detailed-links section for a drawn link). The reads stay within the bytes and the
// caller's arrays, whatever they hold.
#include <DBReader/DrawLink.h>
#include <DBReader/LinkAddressPoints.h>
#include <DBReader/MapDBReader.h>

#include "support/AddressPointsTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using qorfuzz::Check;

qortest::AddressPointsMap& Map()
{
    static std::unique_ptr<qortest::AddressPointsMap> map;
    if (!map) {
        map.reset(new qortest::AddressPointsMap(true, 8));
        if (map->IsValid())
            map->AddName(u"12B");
    }
    return *map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    qortest::AddressPointsMap& map = Map();
    if (!map.IsValid())
        return 0;
    map.Storage().m_bKeepReads = false;
    map.Arena().Clear();
    const uint32 form = data[0] & 3, lead = (data[0] >> 2) & 7;
    constexpr uint32 kRoom = 4;
    DBReader::TLinkAddressPoints::TPoint points[kRoom];
    DBReader::TLinkAddressPoints::TRange ranges[kRoom];
    DBReader::TLinkAddressPoints out;
    out.m_pPoints = form == 0 || form == 3 ? points : nullptr;
    out.m_uiPointsCapacity = kRoom;
    out.m_pRanges = ranges;
    out.m_uiRangesCapacity = kRoom;
    bool read = false;
    if (form == 3) {
        const std::vector<uint8_t> section(data + 2, data + size);
        map.SetLinks(section, 0);
        pz::Vec2<int> first(1000, 2000);
        DBReader::TDrawLink link = DBReader::TDrawLink();
        link.m_uiTileID = qortest::AddressPointsMap::Tile();
        link.m_uiOffset = data[1];
        link.m_pPoints = &first;
        link.m_uiNumPoints = 1;
        link.m_uiAddrPointsPos = lead;
        read = map.Reader().ReadLinkAddressPoints(link, out, map.Custom());
    } else {
        std::vector<uint8_t> record(data + 1, data + size);
        unsigned char* cursor = record.data();
        unsigned int pos = lead;
        read = map.Reader().ReadLinkAddressPoints(cursor, pos, qortest::AddressPointsMap::Tile(), pz::Vec2<int>(1000, 2000),
                                                  form == 2 ? nullptr : &out, map.Custom(), uint32(record.size()));
        Check(cursor == record.data());
        Check(!read || pos <= record.size() * 8);
    }
    if (!read)
        return 0;
    if (form == 0 || form == 3)
        Check(out.m_uiPointsCount <= kRoom);
    Check(out.m_uiRangesCount <= kRoom);
    uint64 sum = 0;
    for (uint32 i = 0; i < out.m_uiPointsCount; ++i)
        sum += out.m_pPoints[i].GetNumber() + out.m_pPoints[i].m_strNumber.GetLength();
    for (uint32 i = 0; i < out.m_uiRangesCount; ++i) {
        DBReader::ePRLocStreetSide side;
        bool mismatch = false;
        double position = 0;
        if (ranges[i].GetPtFromNumber(uint32(sum), side, mismatch, position))
            Check(position >= 0 && position <= 1);
    }
    return 0;
}
