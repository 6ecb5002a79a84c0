// The map tiles under a route, which the public route turns into its tile-collection area, and
// the look-ahead download of the tiles ahead of a followed route.
#include <Engine/Navigation/RouteSys.h>

#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/RoutingParams.h>

#include <algorithm>

namespace {

// The grid of a range's tiles: the level the tile-collection areas test their points at.
constexpr uint32 kRangeTileLevel = 12;
// A clipped outline of this many points or fewer only touches the tile (a corner, an edge). The
// clip drops the points along the tile's borders that enclose nothing: without that, an outline
// meeting a tile in one corner comes back as a run of copies of that corner.
constexpr int kTouchingPoints = 3;

} // namespace

void CRouteSys::GetTilesList(pz::vector<uint32>& tiles) const
{
    const int type = GetResultType();
    if (type == 0) {
        tiles.reserve(tiles.size() + m_pathLinks.size());
        for (const TLinkPathData& link : m_pathLinks) {
            const uint32 tile = uint32(link.m_linkIdHigh);
            if (tiles.empty() || tiles.back() != tile)
                tiles.push_back(tile);
        }
        return;
    }
    if (type != 1)
        return;
    const pz::shared_ptr<IBaseRoute>& computed = GetBaseRoute();
    const IRouteDescription* description = computed ? computed->GetDescription() : nullptr;
    if (!description)
        return;
    // A range's description holds its outline as its one route link.
    const IRDIterRLEx first = description->beginRLEx(0, 1, 0);
    if (first == description->endRLEx(IRouteDescription::kRLExWholeRoute))
        return;
    pz::vector<pz::Vec2<int>> outline;
    for (const ICoordinate* point : first->GetGeometryRaw())
        outline.push_back(point->Vec2iN());
    if (outline.empty())
        return;

    const pz::Envelope<int> box = GetRectEnclosePath();
    const int count = int(outline.size());
    const unsigned size = pz::Geometry2D<int>::GetClipPolygonBuffSize(unsigned(count));
    pz::vector<pz::Vec2<int>> work1, work2;
    work1.resize(size);
    work2.resize(size);
    if (work1.size() != size || work2.size() != size)
        return;
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    grid.CollectQtreeTiles(box, kRangeTileLevel, [&](uint32 id, uint32) {
        pz::Envelope<int> tile;
        grid.GetTileEnvelope(id, tile);
        pz::Vec2<int>* clipped = nullptr;
        if (pz::Geometry2D<int>::ClipPolygon(outline.data(), count, box, work1.data(), work2.data(), tile, clipped,
                                             true, true) > kTouchingPoints)
            tiles.push_back(id);
    });
}

bool CRouteSys::DownloadAheadRouteTiles(unsigned int index) const
{
    if (!MapServiceOnline() || m_pathLinks.empty())
        return false;
    uint32 ahead = 0;
    if (const CRouteAlarms* alarms = GetAlarms())
        ahead = alarms->GetMaxAlarmDistance();
    const pz::shared_ptr<CRoutingParams> parameters = m_routingParams ? m_routingParams : CRoutingParams::Instance();
    if (parameters)
        ahead = std::max(ahead, parameters->GetDownloadDataAheadDistance());

    // Path links run from the destination back: lower indexes lie ahead.
    const size_t start = index < m_pathLinks.size() ? size_t(index) : m_pathLinks.size() - 1;
    pz::vector<uint64> tiles;
    if (ahead > 0) {
        for (size_t i = start + 1; i-- > 0;) {
            const TLinkPathData& link = m_pathLinks[i];
            const uint64 tile = uint32(link.m_linkIdHigh);
            if (tiles.empty() || tiles.back() != tile)
                tiles.push_back(tile);
            // The link the vehicle is on counts whole: where it is on it is not known here.
            const uint32 length = link.m_length > 0 ? uint32(link.m_length) : 0;
            if (length >= ahead)
                break;
            ahead -= length;
        }
    }
    // Nobody waits for the download: the tiles are there when the map next reads them.
    DownloadMissingTiles(tiles, pz::procedure<void>(), pz::procedure<void>(), pz::shared_ptr<int32>());
    return true;
}
