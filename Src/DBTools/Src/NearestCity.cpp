// The nearest city: node section 1 of the preferred level, then of coarser levels while the finer
// one had tiles that could not be read.
#include <DBTools/DBTools.h>

#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeDef.h>

#include <Platform/STL/stl_vector.h>

#include <algorithm>

#include "MapUnitsBound.h"
#include "NodeAdmin.h"
#include "NodeLevels.h"

bool CDBTools::FindNearestCity(pz::vec2i position, TMapObject& city, unsigned int radius, unsigned int level)
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    if (!values)
        return false;
    const uint32 detailed = values->MAP_DETAILED_LEVEL;
    const pz::vector<uint32> levels = dbtools::CityLevels(level, detailed, radius);

    // Nothing beyond it is within the radius or nearer than the city found; it shrinks with that.
    uint32 reach = dbtools::MetresReach(position, radius < city.uiDistance ? radius + 1 : city.uiDistance);
    for (size_t k = 0; k < levels.size(); ++k) {
        const uint32 e = levels[k];
        if (dbtools::NodesStoredElsewhere(*values, e))
            continue;
        bool missing = false;
        const bool ok = CollectNodes(
            position,
            [&](DBReader::TDrawNode& node, unsigned int, TSearchInfo& info) {
                if (node.m_uiPackFlags < dbtools::kNamedNodes)
                    return true;
                const uint32 d = dbtools::BeyondReach(position, node.m_Pos, reach)
                                     ? 0xFFFFFFFFu
                                     : CWGS84Utils::GetDistMFromWGS84(position, node.m_Pos);
                if (d <= radius && d < city.uiDistance) {
                    city.uiDistance = d;
                    reach = dbtools::MetresReach(position, d);
                    int32 admin = -1;
                    if (e == detailed)
                        dbtools::NodeAdminNumber(node, admin);
                    city.nAdminPart = admin;
                    city.nNameOffset = int32(node.GetOffset(0));
                    city.uiTileId = info.m_TileId;
                    city.vPosition = node.m_Pos;
                    // The node collection prunes tiles in map units.
                    info.m_DistanceLimit = dbtools::MetresAsMapUnits(m_WGS84Utils, position, d);
                }
                missing = info.m_bTileMissing;
                return true;
            },
            radius, e, 1);
        if (!ok)
            return false;
        if (city.uiDistance != 0xFFFFFFFFu && (!missing || k == 0))
            return true;
    }
    return true;
}
