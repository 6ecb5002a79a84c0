// The tile-id operations on ids from outside bytes (QTreeFuzzInput.h): any 32- or 64-bit value
// goes through the level scans, envelopes, ancestors and both forms of storage zones, and any
// point and area through the grid. Every call must end; a tile that the id names is checked to
// come back from its own column, row and level, from its zone and index, and to hold its points.
#include "QTreeTools/QTreeFuzzInput.h"
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeZonesDef.h>
#include "support/QTreeTestSupport.h"

#include <cstdint>
#include <cstdlib>

using namespace qttools;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsTile(uint32 column, uint32 row, uint32 level)
{
    return level <= TTileIdOps64::MaxLevel && column < (6u << level) && row < (3u << level);
}

template <class Z, class T> void Zones(const Z& zones, T id, uint32 index, bool canonical)
{
    uint32 at = 0;
    const T zone = zones.GetZoneId(id, &at);
    Check(zones.GetZoneId(id, nullptr) == zone);
    const T some = zones.GetTileId(id, index);
    (void)some;
    if (canonical && zone != 0)
        Check(zones.GetTileId(zone, at) == id);
}

void Ids(const qorfuzz::QTreeIdRecord& r)
{
    const CQTDef& grid = CQTOps::m_QTDefs;
    const uint32 id32 = uint32(r.id);

    // 32-bit form
    uint32 c, row, level;
    pz::Envelope<int> box;
    grid.GetTileEnvelope(id32, box);
    const bool valid32 = TTileIdOps::UnbuildID(id32, c, row, level);
    Check(valid32 == (TTileIdOps::GetLevel(id32) != TTileIdOps::InvalidLevel));
    CQTDef::GetParentTileId(id32, r.level);
    TTileIdOps::BuildParentId(id32, r.level);
    const bool tile32 = valid32 && IsTile(c, row, level) && TTileIdOps::BuildID(c, row, level) == id32;
    if (tile32) {
        Check(grid.GetTileId(box.TopLeft(), int(level)) == id32);
        Check(CQTDef::GetParentTileId(id32, level) == id32);
    }
    static const qortest::TestZones<uint32> zones32 = qortest::MapFileZones();
    Zones(zones32, id32, r.index, tile32);

    // 64-bit form
    const bool valid64 = TTileIdOps64::UnbuildID64(r.id, c, row, level);
    Check(valid64 == (TTileIdOps64::GetLevel64(r.id) != TTileIdOps64::InvalidLevel));
    grid.GetTileEnvelope64_Shifted(r.id, box);
    TTileIdOps64::BuildParentId64(r.id, r.level);
    const bool tile64 = valid64 && IsTile(c, row, level) && TTileIdOps64::BuildID64(c, row, level) == r.id;
    if (tile64 && level < CQTDef::Qtree_Levels)
        Check(grid.GetTileId64_Shifted(box.TopLeft(), int(level)) == r.id);
    static const qortest::TestZones<uint64> zones64 = qortest::VolatileCacheZones();
    Zones(zones64, r.id, r.index, tile64);

    // the bytes as a point, and as an area with the index's bytes
    const pz::Vec2<int> p(int(id32), int(uint32(r.id >> 32)));
    const int pointLevel = int(r.level % 20) - 1;
    const uint32 pid = grid.GetTileId(p, pointLevel);
    grid.GetTileEnvelope(pid, box);
    if (grid.GetMapRect().PointInEnvelope(p) && pid != 0)
        Check(box.PointInEnvelope(p));
    grid.GetTileEnvelope64_Shifted(grid.GetTileId64_Shifted(p, pointLevel), box);
    const pz::Envelope<int> area(p.x, p.y, int(uint32(p.x) + (r.index & 0xFFFFFFu)), int(uint32(p.y) + (r.index >> 8)),
                                 false);
    pz::Envelope<int> range, wgs;
    grid.GetGridEnvelope(area, r.level, range);
    grid.GetWgsEnvelope(range, r.level, wgs);
    uint32 visited = 0;
    grid.CollectQtreeTiles(area, r.level % 13, [&visited](uint32, uint32) { ++visited; });
    (void)visited;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const qorfuzz::QTreeIdRecord& r : qorfuzz::QTreeIdRecord::Decode(data, size))
        Ids(r);
    return 0;
}
