/*
 * Divides the quadtree's levels into bands for zoning and leaves the packing of tile ids to
 * TTileIdOps.
 */
#include <DBReader/Storage/Client/QTreeZones.h>

#include <QTreeTools/QTreeIdOps.h>

#include <Platform/Utils/System.h>

namespace DBReader {

using qttools::TTileIdOps;

unsigned int CQTreeZones::BuildID(uint32 column, uint32 row, uint32 level) const
{
    return TTileIdOps::BuildID(column, row, level);
}

void CQTreeZones::UnbuildID(unsigned int id, uint32& column, uint32& row, uint32& level) const
{
    TTileIdOps::UnbuildID(id, column, row, level);
}

uint32 CQTreeZones::GetLevel(unsigned int id) const
{
    return TTileIdOps::GetLevel(id);
}

// Clamps one side only: zone level 0 becomes 1 but 9 stays 9, so callers check the upper bound
// before indexing by levelB.
void CQTreeZones::GetLevelConfig(int detailedLevel, int zoneLevel, int& levelA, int& levelB)
{
    levelA = detailedLevel < 6 ? detailedLevel : 6;
    levelB = zoneLevel > 0 ? zoneLevel : 1;
}

bool CQTreeZones::Init(int detailedLevel, int zoneLevel)
{
    // At least 1, or zone - 1 below would wrap.
    const int b = zoneLevel > 0 ? zoneLevel : 1;
    if (detailedLevel < 6 || detailedLevel > int(TTileIdOps::MaxLevel) || b > 6) {
        PZ_ASSERT(false);
        return false;
    }
    const uint32 detailed = uint32(detailedLevel), zone = uint32(b);
    SetBand(0, 6, detailed);
    // With b = 6 band B has no level (every level from 6 on is band A's, the ones above are D's).
    if (zone < 6)
        SetBand(1, zone, 5);
    else
        SetEmptyBand(1, zone);
    SetBand(2, 0, 0);
    // With zone level 3, band 1 spans levels 3 to 5 and this one 0 to 2.
    SetBand(3, 0, zone - 1);
    return true;
}

} // namespace DBReader
