// An outside route's coordinate path to the directed links it drives along, in four timed
// phases: the route's tiles, the links of those tiles with the route points they may serve,
// the assembled path, and the connectivity check that fixes each link's direction.
#include <DBTools/DBTools.h>

#include "CoordPathTables.h"

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>

#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_algo.h>
#include <QTreeTools/QTreeDef.h>

#include <cmath>

namespace {

using dbtools::LinkId;
using dbtools::TRouteMatch;

// Links are searched within 32 m of every route point.
constexpr unsigned int kCoordPathSearchMetres = 32;
// The search radius is measured again every this many points.
constexpr unsigned int kCoordPathRadiusEvery = 100;
// Points, routing record and attributes.
constexpr uint32 kCoordPathReadFlags = 3586;
// Returns to a decision point allowed per route point.
constexpr unsigned int kCoordPathBacktracksPerPoint = 8;
// Level of the route tiles.
constexpr uint32 kCoordPathTileLevel = 12;
// Tiles a widened segment's rectangle may hold before the segment is cut into pieces of one tile
// side: the route comes from outside, and a long diagonal's rectangle grows with its square.
constexpr int64 kCoordPathMaxSegmentTiles = 4096;

void LogCoordPathPhase(int line, const char* text, const char* function, pz::Chronometer& watch)
{
    watch.Stop();
    pz::LogHelper(pz::Log::eInfo, __FILE__, line, "E")
        .LogA(text, "DBTools", function, watch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds));
    watch.Reset();
    watch.Start();
}

} // namespace

namespace dbtools {

namespace {

constexpr uint32 kCoordPathForwardBit = 0x80000000u;

void AppendDirected(pz::deque<pz::pair<unsigned int, unsigned int>>& links, const LinkId& link, bool forward)
{
    links.push_back(
        pz::pair<unsigned int, unsigned int>(link.m_linkOffset | (forward ? kCoordPathForwardBit : 0u), link.m_tileId));
}

// Appends the tiles of the segment a -> b widened by r; a segment whose rectangle would hold too
// many tiles goes in pieces no longer than one tile side, each widened by r.
void CollectSegmentTiles(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& customization,
                         const pz::Vec2<int>& a, const pz::Vec2<int>& b, int r, CDBTools::TTilesList& tiles,
                         CDBTools::TTilesList& routeTiles)
{
    const int64 side = qttools::CQTOps::m_QTDefs.GetTileSide(kCoordPathTileLevel);
    const int64 dx = int64(b.x) - a.x, dy = int64(b.y) - a.y;
    const int64 w = (dx < 0 ? -dx : dx) + 2 * int64(r), h = (dy < 0 ? -dy : dy) + 2 * int64(r);
    int64 pieces = 1;
    if ((w / side + 2) * (h / side + 2) > kCoordPathMaxSegmentTiles)
        pieces = int64(std::ceil(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)) / double(side)));
    pz::Vec2<int> from = a;
    for (int64 i = 1; i <= pieces; ++i) {
        const pz::Vec2<int> to = i == pieces ? b : pz::Vec2<int>(int(a.x + dx * i / pieces), int(a.y + dy * i / pieces));
        pz::Envelope<int> segment(from, to);
        segment.Inflate(r, r);
        reader.CollectTilesInEnvelope(segment, tiles, customization, false, kCoordPathTileLevel);
        routeTiles.insert(routeTiles.end(), tiles.begin(), tiles.end());
        from = to;
    }
}

} // namespace

void CollectRouteTiles(CDBTools& tools, TRouteMatch& match, CDBTools::TTilesList& routeTiles)
{
    DBReader::CDBReader* reader = tools.GetReader();
    const unsigned int n = match.PointCount();
    CDBTools::TTilesList tiles;
    unsigned int r = 0;
    for (unsigned int k = 0; k < n && reader; ++k) {
        const pz::Vec2<int>& p = match.m_points[k];
        if (k % kCoordPathRadiusEvery == 0) {
            const unsigned int x = tools.GetWGS84Utils().TransformMeterToWGS84(p, kCoordPathSearchMetres, false);
            const unsigned int y = tools.GetWGS84Utils().TransformMeterToWGS84(p, kCoordPathSearchMetres, true);
            r = x > y ? x : y;
        }
        const int ri = int(r);
        reader->CollectTilesInEnvelope(pz::Envelope<int>(p, ri, ri), tiles, tools.GetCustomization(), false,
                                       kCoordPathTileLevel);
        for (unsigned int tile : tiles)
            match.m_pointTiles[tile].push_back(k);
        if (k + 1 == n)
            continue;
        CollectSegmentTiles(*reader, tools.GetCustomization(), p, match.m_points[k + 1], ri, tiles, routeTiles);
    }
    pz::sort(routeTiles.begin(), routeTiles.end());
    routeTiles.erase(pz::unique(routeTiles.begin(), routeTiles.end()), routeTiles.end());
}

bool CollectRouteCandidates(CDBTools& tools, TRouteMatch& match, const CDBTools::TTilesList& routeTiles,
                            pz::Chronometer& visitorWatch)
{
    return tools.CollectLinks(
        routeTiles,
        [&](DBReader::TLinkAllData& data, DBReader::TLinkRoutingData& routing, CDBTools::TSearchInfo& info) {
            visitorWatch.Start();
            match.VisitLink(data, info.m_TileId, routing);
            visitorWatch.Stop();
            return true;
        },
        kCoordPathReadFlags);
}

bool WriteDirectedPath(TRouteMatch& match, const TLinkChain& path, pz::deque<pz::pair<unsigned int, unsigned int>>& links)
{
    const size_t m = path.size();
    if (m == 0)
        return false;
    if (m == 1) {
        // Driven forward when the route begins nearer the link's first shape point than it ends.
        const pz::Vec2<int>& first = match.Properties(path[0]).m_firstPoint;
        const bool forward = !match.m_points.empty() &&
                             pz::Geometry2D<int>::SquareDistance(match.m_points.front(), first) <
                                 pz::Geometry2D<int>::SquareDistance(match.m_points.back(), first);
        AppendDirected(links, path[0], forward);
        return true;
    }
    bool expected = false;
    for (size_t i = 0; i + 1 < m; ++i) {
        const LinkId& a = path[i];
        const LinkId& b = path[i + 1];
        bool atStart = false;
        if (i == 0) {
            if (!match.Connected(a, b, atStart))
                return false;
            // The first link is driven forward when it is left at its last point.
            AppendDirected(links, a, !atStart);
            expected = atStart;
        }
        if (!match.Connected(a, b, atStart) || atStart != expected)
            return false;
        bool entryAtStart = false;
        if (!match.Connected(b, a, entryAtStart))
            return false;
        AppendDirected(links, b, entryAtStart);
        // The next link must leave b at the end opposite to where b was entered.
        expected = !entryAtStart;
    }
    return true;
}

} // namespace dbtools

bool CDBTools::ConvertCoordPathToLinkIds(const ExternalRoute& route,
                                         pz::deque<pz::pair<unsigned int, unsigned int>>& links)
{
    pz::Chronometer watch;
    pz::Chronometer visitorWatch;
    watch.Start();

    TRouteMatch match;
    match.m_points = route.m_points;
    const unsigned int n = match.PointCount();
    dbtools::ComputeRouteHeadings(match);
    CDBTools::TTilesList routeTiles;
    dbtools::CollectRouteTiles(*this, match, routeTiles);
    LogCoordPathPhase(__LINE__, "<%s><%s> GRAPHHOPPER --- Collected tiles for route matching in %.2lfms", PZ_FUNC_NAME, watch);

    const bool collected = dbtools::CollectRouteCandidates(*this, match, routeTiles, visitorWatch);
    if (!collected)
        return false;
    LogCoordPathPhase(__LINE__, "<%s><%s> GRAPHHOPPER --- Collected links for route matching in %.2lfms", PZ_FUNC_NAME, watch);

    dbtools::TLinkChain path;
    bool spent = false;
    dbtools::AssembleLinkPath(match, path, kCoordPathBacktracksPerPoint * n, spent);
    if (spent)
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> GRAPHHOPPER --- Route matching stopped returning to decisions after %u returns",
                  "DBTools", PZ_FUNC_NAME, kCoordPathBacktracksPerPoint * n);
    LogCoordPathPhase(__LINE__, "<%s><%s> GRAPHHOPPER --- Route matching finished in %.2lfms", PZ_FUNC_NAME, watch);

    if (!dbtools::WriteDirectedPath(match, path, links))
        return false;
    LogCoordPathPhase(__LINE__, "<%s><%s> GRAPHHOPPER --- Connectivity check finished in %.2lfms", PZ_FUNC_NAME, watch);
    return true;
}
