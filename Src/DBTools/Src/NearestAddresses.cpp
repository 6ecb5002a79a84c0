// The nearest address-bearing links and address or place nodes: tiles of the detailed level nearest
// first, the results a bounded heap with the farthest kept one on top.
#include <DBTools/DBTools.h>

#include <DBReader/DrawNode.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/ReaderAllocator.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeDef.h>

#include <Platform/IO/Log.h>

#include <algorithm>
#include <cmath>

#include "BoundedHeap.h"
#include "CustomizationRestore.h"
#include "MapUnitsBound.h"
#include "NodeAdmin.h"
#include "SearchRadius.h"
#include "TileLinks.h"
#include "WholeSection.h"

namespace {

typedef pz::Geometry2D<int> G;

// Bits of a filter's uiKinds: 1 asks for links, 2, 4 and 16 for nodes. Results carry the same
// values in nObjectKind.
constexpr uint32 kLinkKinds = 0x1;
constexpr uint32 kNodeKinds = 0x2 | 0x4 | 0x10;
// Node group bit of section 2, whose nodes the subtypes filter.
constexpr uint32 kSection2 = 2;
// Points, attributes and the administrative reference.
constexpr uint16 kAddressLinkFlags = 0xC22;

int32 NodeKind(uint16 nodeClass)
{
    if (nodeClass == 11 || nodeClass == 12)
        return 4;
    return nodeClass == 14 ? 16 : 2;
}

// The format in line must take the module, the function and the tile id, in that order.
void LogTile(const char* line, const char* function, uint32 tileId)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA(line, "DBTools", function, tileId);
}

} // namespace

// Fills results with at most maxCount objects nearer than radius metres, nearest first. A zero
// maxCount or no filters succeeds with an empty list. The filters share one list and run in turn
// over the same tiles.
bool CDBTools::FindNearestAddresses(pz::vec2i position, pz::vector<TMapObject>& results, unsigned int maxCount,
                                    unsigned int radius, const TMapObjFilter* filters, unsigned int filterCount)
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    if (!values)
        return false;
    dbtools::TCustomizationRestore restore(m_Customization);
    // The arena lives only for this call, so m_Customization must not point at it after any of the
    // returns below.
    DBReader::_TReaderAllocator arena;
    m_Customization.allocator = &arena;

    results.reserve(maxCount);
    // The capacity shows whether the memory was had. With it reserved, a list bounded by maxCount
    // need not grow during the search.
    if (results.capacity() < maxCount)
        return false;
    results.clear();
    if (maxCount == 0 || filterCount == 0 || !filters)
        return true;

    const uint32 level = values->MAP_DETAILED_LEVEL;
    pz::Envelope<int> rect;
    SetSearchRect(m_WGS84Utils.TransformWGS84ToPixel(position), dbtools::HalfMetresRadius(radius), false, rect);
    m_CollectTiles.clear();
    // Tile id and squared distance in map units, nearest first. The early end of the tile loop
    // relies on this order.
    pz::vector<pz::pair<unsigned int, unsigned long>> ordered;
    if (!m_pReader->CollectTilesInEnvelope(rect, m_CollectTiles, m_Customization, false, level) ||
        !SortTilesInCoil(position, m_CollectTiles, ordered, values))
        return false;
    // Half a tile's diagonal, rounded down: a side of 1024 gives 512 * 1.414 = 723. Taken off a
    // tile's distance, it estimates how near the tile's closest point can be.
    const double h = double(uint32(double(qttools::CQTOps::m_QTDefs.GetTileSide(level) >> 1) * 1.414));
    // Nothing beyond it is within the radius: most nodes and links visited need no distance.
    const uint32 reach = dbtools::MetresReach(position, radius);

    // One buffer serves the nodes and then the links of every tile, so the nodes must be dealt
    // with before ReadTileLinks is called.
    DBReader::TBufferPtr buffer(m_pReader);
    DBReader::TLinkAllDataEx link(m_pReader);
    for (unsigned int f = 0; f < filterCount; ++f) {
        const TMapObjFilter& filter = filters[f];
        // With the list full, a filter runs only if it asks to. Its hits can then still displace
        // farther ones.
        if (results.size() >= maxCount && !filter.bSearchWhenFull)
            continue;
        const bool anySubType = filter.sSubTypes.empty();
        // The callback is not told the tile, so the loop below sets this before each
        // LoadTileNodes.
        uint32 visiting = 0;
        const pz::function<bool, DBReader::TDrawNode&, uint32> onNode = [&](DBReader::TDrawNode& node, uint32 group) {
            if (node.m_uiPackFlags < dbtools::kNamedNodes)
                return true;
            // Only group 2 is held to the subtypes; nodes of the other groups pass whatever the
            // filter lists.
            if (group == kSection2 && !anySubType && filter.sSubTypes.find(node.m_uiModifier) == filter.sSubTypes.end())
                return true;
            if (dbtools::BeyondReach(position, node.m_Pos, reach))
                return true;
            const uint32 d = CWGS84Utils::GetDistMFromWGS84(position, node.m_Pos);
            // The radius itself is excluded: with a radius of 100, a node at 99 m stays and one at
            // 100 m goes. Links follow the same rule.
            if (d >= radius)
                return true;
            int32 admin = -1;
            if (!dbtools::NodeAdminNumber(node, admin))
                return true;
            TMapObject record;
            record.uiTileId = visiting;
            record.uiDistance = d;
            record.vPosition = node.m_Pos;
            record.nAdminPart = admin;
            record.nNameOffset = int32(node.GetOffset(0));
            record.nObjectKind = NodeKind(node.m_uiType);
            dbtools::OfferBounded(results, maxCount, record);
            return true;
        };

        // Once the list is full, its front is the farthest kept result, and a tile that cannot
        // beat it ends the walk, as later ones are no nearer. With a tile distance of 2000 and h =
        // 723 the estimate is 1277: a farthest result at 1200 units stops here, one at 1300 does
        // not.
        for (size_t k = 0; k < ordered.size(); ++k) {
            const uint32 tileId = ordered[k].first;
            // Compared in map units: the kept distance is in metres.
            if (results.size() >= maxCount &&
                std::sqrt(double(ordered[k].second)) - h >
                    double(dbtools::MetresAsMapUnits(m_WGS84Utils, position, results.front().uiDistance)))
                break;
            const DBReader::TTileData* tile = GetTile(tileId);
            // A missing or empty tile is passed over and does not fail the search.
            if (!tile || tile->m_Flags == 0)
                continue;
            // A copy, so that the reads below cannot change the section sizes and offsets in use,
            // whatever becomes of the header behind the pointer.
            const DBReader::TTileData held = *tile;
            visiting = tileId;
            if ((filter.uiKinds & kNodeKinds) && held.HasSection(DBReader::eTileSectionNodes)) {
                const uint32 size = held.m_SectionSize[DBReader::eTileSectionNodes];
                // At least one byte, so that an empty section still asks for a real buffer.
                if (!buffer.Allocate(size ? size : 1))
                    return false;
                // A failed read gives up the whole search. Results may then hold earlier hits, not
                // yet sorted.
                if (!dbtools::ReadWholeSection(*this, buffer.Get(), held.m_SectionOffset[DBReader::eTileSectionNodes], size,
                                               DBReader::eMapDataWholeTile, tileId)) {
                    LogTile("<%s><%s> Tile %u could not be read! ", PZ_FUNC_NAME, tileId);
                    return false;
                }
                // The shift turns kinds into node group bits and drops the link bit: kinds 0x13
                // become 0x9, groups 1 and 8.
                if (!m_pReader->LoadTileNodes(held, buffer.Get(), m_Customization, onNode, (filter.uiKinds >> 1) & 0xB)) {
                    LogTile("<%s><%s> Tile %u cities cannot be read! ", PZ_FUNC_NAME, tileId);
                    return false;
                }
            }
            if (!(filter.uiKinds & kLinkKinds) || !held.HasSection(DBReader::eTileSectionLinks))
                continue;
            dbtools::TTileLinks links;
            // Negative is a failure that ends the search; positive only means that this tile has
            // no links to walk.
            const int got = dbtools::ReadTileLinks(*this, tileId, buffer, links, PZ_FUNC_NAME);
            if (got < 0)
                return false;
            if (got > 0)
                continue;
            // Records vary in length and follow one another, so each must be decoded to find the
            // next: sizes of 40 and 56 put the third at offset 96.
            uint32 offset = 0;
            for (uint32 n = 0; n < links.count; ++n) {
                // Running past the section before all counted links are read gives -1 and is
                // treated like an unreadable record.
                const int size = offset < links.bytes ? m_pReader->ReadLinkDraw(tileId, offset, links.records, &link,
                                                                                 kAddressLinkFlags, nullptr,
                                                                                 m_Customization, uint8(m_TransportType))
                                                      : -1;
                if (size <= 0 || link.m_nNumPoints < 0 || uint32(link.m_nNumPoints) > values->LINK_MAX_POINTS) {
                    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                        .LogA("<%s><%s> Link draw record at offset %u and tile %u could not be read !", "DBTools",
                              PZ_FUNC_NAME, offset, tileId);
                    return false;
                }
                // Kept for the result, because offset must move on before any of the skips below.
                const uint32 recordOffset = offset;
                offset += uint32(size);
                if (link.m_uiCountryRef == 0xFFFFFFFFu || link.m_nNumPoints < 1 || !link.m_pPoints)
                    continue;
                // For links the subtypes are draw types, while for nodes the same set is matched
                // against the modifier.
                if (!anySubType && filter.sSubTypes.find(link.m_ucDrawType) == filter.sSubTypes.end())
                    continue;
                // The box test spares the polyline and distance work for links wholly out of
                // reach.
                if (dbtools::BeyondReach(position, pz::Envelope<int>(link.m_pPoints, uint32(link.m_nNumPoints)), reach))
                    continue;
                const pz::Vec2<int> p = G::PolylinePoint(link.m_pPoints, uint32(link.m_nNumPoints), position, nullptr);
                const uint32 d = CWGS84Utils::GetDistMFromWGS84(position, p);
                if (d >= radius)
                    continue;
                TMapObject record;
                record.uiLinkOffset = recordOffset;
                record.uiTileId = tileId;
                record.uiDistance = d;
                record.vPosition = p;
                record.nAdminPart = int32(link.m_uiCountryRef);
                record.nNameOffset = int32(link.m_uiNameOffset);
                record.nObjectKind = 1;
                dbtools::OfferBounded(results, maxCount, record);
            }
        }
    }
    // sort_heap needs a complete heap, which the list is relied on to be only when full. A shorter
    // list gets a plain sort; both leave the nearest first.
    if (results.size() == maxCount)
        std::sort_heap(results.begin(), results.end(), dbtools::NearerFirst);
    else
        std::sort(results.begin(), results.end(), dbtools::NearerFirst);
    return true;
}
