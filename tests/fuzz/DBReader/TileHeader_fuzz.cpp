// Tile record headers from outside bytes, in both forms: a header that decodes must lie inside
// the bytes given and 4 GiB, and its cache form, written back, must decode to the same header.
#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>

#include <Platform/IO/MemStream.h>
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstring>
#include <vector>

using qorfuzz::Check;

// Byte 0: bit 0 the cache form; the rest is the header, whose own id is the one asked for (else
// nearly every input stops at the id).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool cacheForm = data[0] & 1;
    const std::vector<uint8_t> header(data + 1, data + size);
    DBReader::TTileData tile{};
    if (header.size() >= 4)
        std::memcpy(&tile.m_uiID, header.data(), 4);
    if (!DBReader::CDBReader::ReadTileHeader(tile, header.empty() ? nullptr : header.data(), uint32(header.size()),
                                             cacheForm, false))
        return 0;
    if (tile.m_Flags == 0)
        return 0;
    // Every section starts after the header (the cache form's buildings where they say).
    const uint32 headerLength = tile.m_SectionOffset[DBReader::eTileSectionNames];
    Check(headerLength <= header.size());
    for (uint32 s = 0; s < DBReader::eTileSectionCount; ++s)
        Check(tile.m_SectionOffset[s] >= headerLength || (cacheForm && s == DBReader::eTileSectionBuildings));

    pz::BinMem out;
    Check(DBReader::CDBReader::WriteTileHeader(tile, out));
    const uint8_t* written = static_cast<const uint8_t*>(out.GetBuffer());
    DBReader::TTileData again{};
    again.m_uiID = tile.m_uiID;
    // The cache form's fixed-width buildings fields may make the header longer than the region
    // form's, and then the last sections may no longer start below 4 GiB.
    uint64 lastStart = uint64(out.GetSize());
    for (uint32 s : {0u, 1u, 2u, 3u, 5u})
        lastStart += tile.m_SectionSize[s];
    const bool fits = lastStart <= 0xFFFFFFFFu;
    Check(DBReader::CDBReader::ReadTileHeader(again, written, uint32(out.GetSize()), true, false) == fits);
    if (!fits)
        return 0;
    Check(again.m_Flags == tile.m_Flags && again.m_RecordsOffset == tile.m_RecordsOffset);
    for (uint32 s = 0; s < DBReader::eTileSectionCount; ++s) {
        Check(again.m_SectionSize[s] == tile.m_SectionSize[s]);
        if (cacheForm)
            Check(again.m_SectionOffset[s] == tile.m_SectionOffset[s] - headerLength + again.m_SectionOffset[0] ||
                  s == DBReader::eTileSectionBuildings);
    }
    if (tile.HasSection(DBReader::eTileSectionBuildings) && cacheForm)
        Check(again.m_SectionOffset[DBReader::eTileSectionBuildings] == tile.m_SectionOffset[DBReader::eTileSectionBuildings]);
    return 0;
}
