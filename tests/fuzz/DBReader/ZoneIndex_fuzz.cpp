// Zone indexes of region maps and the world map from outside bytes: the presence bits and sizes
// are read within the bytes read and nothing past them, and every present tile gets a position
// inside the records that follow, in tile order.
#include <DBReader/Storage/Client/TilesDiskCache.h>

#include "DiskCacheFuzz.h"

#include <cstdint>
#include <vector>

// Bytes 0-1: the zone's tile count (1..5461, the largest zone); byte 2 bit 0: the table holds
// an earlier source's entries already; the rest is the index as read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint32 tileCount = 1 + (uint32(data[0]) | uint32(data[1]) << 8) % 5461;
    const bool earlier = data[2] & 1;
    // The index as one read brings it: a copy of its own, so that a read past it is seen.
    const std::vector<uint8_t> index(data + 3, data + size);
    std::vector<DBReader::TZoneData::TLocation> table(tileCount, {earlier ? 7u : 0u, 0u});
    const uint32 at = 1000;
    bool complete = false;
    if (!DBReader::TTilesDiskCache::ParseZoneIndex(index.data(), uint32(index.size()), tileCount, at, 3, table.data(), complete))
        return 0;
    const uint32 bitBytes = ((tileCount - 1) >> 3) + 1;
    uint64 last = 0;
    bool all = true;
    for (uint32 i = 0; i < tileCount; ++i) {
        const bool present = index[i >> 3] & (1u << (i & 7));
        if (!present) {
            diskcachefuzz::Check(table[i].m_uiOffset == (earlier ? 7u : 0u));
            all = all && earlier;
            continue;
        }
        diskcachefuzz::Check(table[i].m_uiLocation == 3);
        diskcachefuzz::Check(table[i].m_uiOffset >= at + bitBytes && table[i].m_uiOffset <= at + index.size() + 0xFFFFFFFFull);
        diskcachefuzz::Check(table[i].m_uiOffset >= last);
        last = table[i].m_uiOffset;
    }
    diskcachefuzz::Check(complete == all);
    return 0;
}
