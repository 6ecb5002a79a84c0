// Filler tiles for generic tiles cache fuzzing: enough one-page tiles (with their zone rows) that
// a trim of the page file can go past its floor of 1,024 pages left.
#pragma once
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <Platform/Strings/Crc.h>
#include <QTreeTools/QTreeIdOps.h>

#include <algorithm>
#include <map>

namespace qorfuzz {

constexpr uint32 kGenericCacheFillerPages = 1100;

// Writes the filler into an open cache (level-13 tiles, one page each, accessed earliest first)
// and stores the zones' rows; false when a write fails. A row lists its tiles in ascending id
// order, as the cache reads it: beyond level 12 the low bits of the column rank above those of
// the row, so the write order (row by row) is not that order, and an unordered row is dropped as
// damage at its first load.
inline bool WriteGenericCacheFiller(dp::cache::CGenericTilesCacheImpl& c, const dp::cache::TCacheParams& params)
{
    dp::cache::CQTreeZones zones;
    zones.Setup(params);
    pz::BinMem payload;
    for (uint32 k = 0; k < 100; ++k) {
        const unsigned char b = static_cast<unsigned char>(k * 7);
        payload.Write(&b, 1);
    }
    const uint32 crc = pz::crc::CRC32(static_cast<const uint8*>(payload.GetBuffer()), 100, 0);
    std::map<unsigned long, dp::cache::TTZoneTilesInfo> rows;
    for (uint32 i = 0; i < kGenericCacheFillerPages; ++i) {
        dp::cache::TTileAccess e;
        e.m_tileId = qttools::TTileIdOps64::BuildID64(i % 64, 2000 + i / 64, 13);
        e.m_crc = crc;
        e.m_stamp = 1;
        e.m_accessTime.store(static_cast<int32>(1 + i));
        if (!c.WriteTileToStorage(e, payload, 100))
            return false;
        rows[zones.ZoneOf(e.m_tileId)].m_entries.push_back(e);
    }
    for (auto& row : rows) {
        std::sort(row.second.m_entries.begin(), row.second.m_entries.end(),
                  [](const dp::cache::TTileAccess& a, const dp::cache::TTileAccess& b) { return a.m_tileId < b.m_tileId; });
        if (!c.FlushZoneEntry(row.first, row.second))
            return false;
    }
    return true;
}

} // namespace qorfuzz
