#pragma once
// The tiles of the generic tiles cache's model tests: every version of a tile has its own size
// (0 for some) and bytes, the first four of which name the version; thread t owns one tile of
// each of kGtcModelZones zones.
#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <QTreeTools/QTreeIdOps.h>

#include <cstring>
#include <vector>

namespace qortest {

constexpr uint32 kGtcModelZones = 12;

inline uint32 GtcModelSize(uint64 tile, uint32 version)
{
    const uint32 h = static_cast<uint32>(tile * 2654435761u) ^ (version * 40503u);
    return h % 5 == 0 ? 0 : 4 + h % 2900;
}

inline std::vector<unsigned char> GtcModelVersion(uint64 tile, uint32 version)
{
    std::vector<unsigned char> b(GtcModelSize(tile, version));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(tile + version * 31 + i * 7);
    if (b.size() >= 4)
        std::memcpy(b.data(), &version, 4);
    return b;
}

inline pz::BinMem GtcModelMem(const std::vector<unsigned char>& b)
{
    pz::BinMem m;
    if (!b.empty())
        m.Write(b.data(), static_cast<unsigned long>(b.size()));
    return m;
}

// The eight tiles of a zone belong to eight threads.
inline std::vector<uint64> GtcModelTilesOf(int t)
{
    std::vector<uint64> tiles;
    for (uint32 z = 0; z < kGtcModelZones; ++z)
        tiles.push_back(qttools::TTileIdOps64::BuildID64(4 * z + static_cast<uint32>(t % 4), static_cast<uint32>(t / 4), 13));
    return tiles;
}

// The tile's content as the cache returns it; false when absent.
inline bool GtcModelRead(dp::cache::CGenericTilesCache& c, uint64 tile, std::vector<unsigned char>& bytes, uint32& stamp)
{
    pz::BinMem out;
    if (!c.GetCachedTile(tile, out, stamp))
        return false;
    bytes.assign(out.GetBuffer(), out.GetBuffer() + out.GetSize());
    return true;
}

} // namespace qortest
