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
        reader->CollectTilesInEnvelope(pz::Envelope<int>(p, ri, ri), tiles, tools.GetCustomization(), false, 12);
        for (unsigned int tile : tiles)
            match.m_pointTiles[tile].push_back(k);
        if (k + 1 == n)
            continue;
        pz::Envelope<int> segment(p, match.m_points[k + 1]);
        segment.Inflate(ri, ri);
        reader->CollectTilesInEnvelope(segment, tiles, tools.GetCustomization(), false, 12);
        for (unsigned int tile : tiles)
            routeTiles.push_back(tile);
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
