// Detailed-links sections from outside bytes. Byte 0: bit 0 the bit form (else the byte form);
// the rest is the section (z-level block and records) of a tile with a few country records.
// Whatever the bytes, the load stays inside the section and the arrays it took, and every link it
// delivers has its points within the arrays.
#include <DBReader/DrawLink.h>
#include <DBReader/MapDBReader.h>

#include "support/DetailedLinksTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <memory>
#include <vector>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool bitForm = data[0] & 1;
    qortest::LinkRouteMap& map = qortest::SharedRouteMap(bitForm);
    if (!map.IsValid())
        return 0;
    map.Storage().m_bKeepReads = false;
    qortest::DetailedLinksTile tile(map);
    const std::vector<uint8_t> admin = {0x03, 0x04, 0x05, 0xD0, 0x01, 0x02};
    if (!tile.Put(std::vector<uint8_t>(data + 1, data + size), admin))
        return 0;
    qortest::VectorLinksProvider links;
    if (!tile.Load(links))
        return 0;
    Check(links.m_uiNext == links.m_Links.size());
    for (const DBReader::TDrawLink& l : links.m_Links) {
        Check(l.m_pPoints != nullptr && l.m_uiNumPoints >= 2);
        const pz::Vec2<int>* first = l.m_pPoints;
        uint32 count = l.m_uiNumPoints;
        if (l.m_uiFlags & DBReader::eDrawLinkMaster) {
            Check(l.m_uiNumPoints <= l.m_uiNumAllPoints);
            count = l.m_uiNumAllPoints;
            if (l.m_uiFlags & DBReader::eDrawLinkReversedPoints)
                first -= l.m_uiNumAllPoints - l.m_uiNumPoints;
        }
        int64 sum = 0;
        for (uint32 i = 0; i < count; ++i)
            sum += first[i].x ^ first[i].y;
        Check(sum != 0x7FFFFFFFFFFFFFFF);
        Check(l.m_uiNameOffset == 0xFFFFFFFF || l.m_uiNameOffset <= 0xFFFFFF);
    }
    return 0;
}
