// Upper-links sections from outside bytes. Byte 0: bit 0 the bit form (else the byte form), bits
// 1-2 how many levels above the detailed level the tile lies; the rest is the section. Whatever
// the bytes, the load stays inside the section and the arrays it took, and every link it
// delivers has its points within the tile.
#include <DBReader/DrawLink.h>
#include <DBReader/MapDBReader.h>

#include "support/DetailedLinksTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <vector>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    qortest::LinkRouteMap& map = qortest::SharedRouteMap(data[0] & 1);
    if (!map.IsValid())
        return 0;
    map.Storage().m_bKeepReads = false;
    // An exact copy, so that a read past the section's end is seen.
    const std::vector<uint8_t> section(data + 1, data + size);
    DBReader::TTileData tile = DBReader::TTileData();
    tile.m_uiID = 0x2A0011;
    tile.m_Envelope = pz::Envelope<int>(1000, 3000, 2000, 5000, false);
    tile.m_Level = uint8(12 - ((data[0] >> 1) & 3));
    tile.m_Flags = 0x04;
    tile.m_SectionSize[DBReader::eTileSectionUpperLinks] = uint32(section.size());
    qortest::ArenaAllocator arena;
    qortest::VectorLinksProvider links;
    if (!map.Reader().LoadTileUpperLinks(tile, section.empty() ? nullptr : section.data(),
                                         {DBReader::eDBAccessShared, &arena, nullptr}, links))
        return 0;
    Check(links.m_uiNext == links.m_Links.size());
    for (const DBReader::TDrawLink& l : links.m_Links) {
        Check(l.m_pPoints != nullptr && l.m_uiNumPoints >= 2);
        for (uint32 i = 0; i < l.m_uiNumPoints; ++i) {
            const pz::Vec2<int>& p = l.m_pPoints[i];
            Check(p.x >= 1000 && p.x <= 2000 && p.y >= 3000 && p.y <= 5000);
        }
    }
    return 0;
}
