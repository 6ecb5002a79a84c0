// Node collection: the nodes of the tiles around a position, nearest tile first, decoded from one
// read of each tile's nodes section into an arena of the call.
#include <DBTools/DBTools.h>

#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/ReaderAllocator.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeDef.h>

#include <Platform/IO/Log.h>

#include <cmath>

#include "CustomizationRestore.h"
#include "NodeLevels.h"
#include "SearchRadius.h"
#include "WholeSection.h"

namespace {

// A node whose leading word has no name offsets (its top four bits) is no address or place.
constexpr uint16 kNamedNodes = 4096;
// Beyond the centre distance a tile's nearest point can lie half a diagonal closer.
constexpr double kHalfDiagonal = 1.414;

} // namespace

bool CDBTools::CollectNodes(pz::Vec2<int> position,
                            pz::function<bool, DBReader::TDrawNode&, unsigned int, TSearchInfo&> callback,
                            uint32 radiusMeters, uint32 level, uint32 kinds)
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    if (!values)
        return false;
    TSearchInfo info;
    // Another level holds this level's nodes: its own collection finds them.
    if (dbtools::NodesStoredElsewhere(*values, level))
        return true;
    dbtools::TCustomizationRestore restore(m_Customization);
    DBReader::_TReaderAllocator arena;
    m_Customization.allocator = &arena;

    info.m_Position = m_WGS84Utils.TransformWGS84ToPixel(position);
    SetSearchRect(info.m_Position, dbtools::HalfMetresRadius(radiusMeters), false, info.m_SearchRect);
    const double h = double(qttools::CQTOps::m_QTDefs.GetTileSide(level) >> 1);
    m_CollectTiles.clear();
    pz::vector<pz::pair<unsigned int, unsigned long>> ordered;
    if (!m_pReader->CollectTilesInEnvelope(info.m_SearchRect, m_CollectTiles, m_Customization, false, level) ||
        !SortTilesInCoil(position, m_CollectTiles, ordered, values))
        return false;

    DBReader::TBufferPtr buffer(m_pReader);
    bool stopped = false;
    const pz::function<bool, DBReader::TDrawNode&, uint32> pass = [&](DBReader::TDrawNode& node, uint32 kind) {
        stopped = !callback(node, kind, info);
        return !stopped;
    };
    for (size_t k = 0; k < ordered.size(); ++k) {
        const uint32 tileId = ordered[k].first;
        if (info.m_DistanceLimit != 0xFFFFFFFFu &&
            std::sqrt(double(ordered[k].second)) - h * kHalfDiagonal > double(info.m_DistanceLimit))
            return true;
        const DBReader::TTileData* tile = GetTile(tileId);
        if (!tile) {
            info.m_bTileMissing = true;
            if (m_pReader->IsIOSuspended())
                return false;
            continue;
        }
        if (!tile->HasSection(DBReader::eTileSectionNodes))
            continue;
        // The read may go through the tile access, whose cache owns the record.
        const DBReader::TTileData held = *tile;
        const uint32 size = held.m_SectionSize[DBReader::eTileSectionNodes];
        if (!buffer.Allocate(size ? size : 1))
            return false;
        if (!dbtools::ReadWholeSection(*this, buffer.Get(), 0, size, DBReader::eMapDataNodes, tileId)) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Tile %u could not be read! ", "DBTools", PZ_FUNC_NAME, tileId);
            return false;
        }
        info.m_TileId = tileId;
        stopped = false;
        if (!m_pReader->LoadTileNodes(held, buffer.Get(), m_Customization, pass, kinds) || stopped) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Tile %u nodes cannot be read! ", "DBTools", PZ_FUNC_NAME, tileId);
            return false;
        }
    }
    return true;
}

bool CDBTools::CollectNearbyNodes(pz::Vec2<int> position, uint32 radiusMeters,
                                  pz::function<bool, DBReader::TDrawNode&> callback, uint32 kinds, bool localPlane)
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    if (!values)
        return false;
    // The plane is in half metres: the radius is doubled so that like units are compared.
    const double planeRadius = 2.0 * double(radiusMeters);
    return CollectNodes(
        position,
        [&](DBReader::TDrawNode& node, unsigned int, TSearchInfo& info) {
            if (node.m_uiPackFlags < kNamedNodes)
                return true;
            bool near = false;
            if (localPlane) {
                const pz::Vec2<int> p = m_WGS84Utils.TransformWGS84ToPixel(node.m_Pos);
                const double dx = double(p.x) - info.m_Position.x, dy = double(p.y) - info.m_Position.y;
                near = dx * dx + dy * dy < planeRadius * planeRadius;
            } else {
                near = CWGS84Utils::GetGlobalDistMWGS84(position, node.m_Pos) <= radiusMeters;
            }
            return near ? callback(node) : true;
        },
        radiusMeters, values->MAP_DETAILED_LEVEL, kinds);
}
