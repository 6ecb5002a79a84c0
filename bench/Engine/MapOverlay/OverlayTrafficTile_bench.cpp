// Drawing passes over 1000 level-12 traffic tiles that a 50 km route crosses (50 m of route in
// each): each tile has 4 lines that share two of their four links with the route and 4 lines off
// it, all of 16 points. Ours prepares every tile (the route test of the current map view, then
// each line cut at the route's traffic links, the pieces made and lent the points array), reads
// its lines and finishes the pass; GEOS's GEOSDifference takes the same lines minus the route's
// stretch in the tile. The lines are cut link by link as the traffic lines will be, by a
// presentation that answers from the route's sorted link keys.
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/MapOverlay/Traffic/OverlayTrafficTile.h>
#include <Engine/MapOverlay/TrafficItem.h>
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>

#include "support/ShownRoutes.h"
#include "support/BenchMain.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeSdkServices.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kTiles = 1000;
constexpr int kLinesOnRoute = 4, kLinesOff = 4;
constexpr int kLinks = 4, kPointsPerLink = 4;
constexpr int kPoints = kLinks * kPointsPerLink; // 16
// 50 m of route per tile at 45 N, in engine units (about 40.7 a metre of longitude).
constexpr int kTileWidth = 2035;
constexpr int kOriginX = 32000000, kRouteY = 144000000;

uint32 Grid(int tile) { return qttools::TTileIdOps::BuildID(uint32(1000 + tile), 1500, 12); }

// Traffic link keys (tile << 32 | link code) of the route, sorted as the route presentation keeps them.
class KeyedPresentation : public CRouteDataProvider {
public:
    KeyedPresentation() : CRouteDataProvider(pz::shared_ptr<CRouteSys>()) {}
    bool IsTrafficRouteLink(unsigned tile, unsigned link) const override
    {
        return std::binary_search(m_Keys.begin(), m_Keys.end(), uint64_t(tile) << 32 | link);
    }
    bool IsTrafficRouteTile(unsigned tile) const override
    {
        const auto it = std::lower_bound(m_Keys.begin(), m_Keys.end(), uint64_t(tile) << 32);
        return it != m_Keys.end() && uint32(*it >> 32) == tile;
    }
    std::vector<uint64_t> m_Keys;
};

class KeyedRoute : public CRouteSys {
public:
    CRouteDataProvider* GetDataProvider() const override { return &m_Presentation; }
    mutable KeyedPresentation m_Presentation;
};

// A detailed traffic line of links: link k contributed points from k × 4 on.
class LinkedLine : public CTrafficItem_DetLevel {
public:
    LinkedLine(uint32 tile, const std::vector<pz::Vec2<int>>& points, uint32 firstLink)
        : m_Tile(tile), m_FirstLink(firstLink)
    {
        SetPoints(points.data(), uint32(points.size()));
    }
    bool SplitOverRouteTraffic(TOverlayGeometryList& pieces, TPoints* points) const override
    {
        bool onRoute = false;
        int run = -1;
        for (uint32 k = 0; k < kLinks; ++k) {
            const int first = int(k) * kPointsPerLink;
            if (qorImpl::CMapView::IsTrafficRouteLink(m_Tile, (m_FirstLink + k) * 2)) {
                if (run >= 0)
                    Piece(pieces, points, run, first);
                run = -1;
                onRoute = true;
            } else if (run < 0) {
                run = k == 0 ? 0 : first - 1;
            }
        }
        if (run > 0) {
            Piece(pieces, points, run, kPoints);
            onRoute = true;
        }
        return onRoute;
    }

private:
    void Piece(TOverlayGeometryList& pieces, TPoints* points, int from, int to) const
    {
        pz::shared_ptr<CTrafficItem_DetLevel> piece = pz::make_shared<CTrafficItem_DetLevel>();
        piece->SetPoints(&m_points[size_t(from)], uint32(to - from));
        piece->SetPointsArray(points);
        pieces.push_back(piece);
    }
    uint32 m_Tile;
    uint32 m_FirstLink;
};

// Line j of a tile: on the route its links 1 and 2 run along it, links 0 and 3 come from and go
// 200 units north of it; off the route it runs 500 units north.
std::vector<pz::Vec2<int>> LinePoints(int tile, int j, bool onRoute)
{
    std::vector<pz::Vec2<int>> points;
    const int x0 = kOriginX + tile * kTileWidth + j * 10;
    const int step = (kTileWidth - 100) / (kPoints - 1);
    for (int i = 0; i < kPoints; ++i) {
        int y = kRouteY + 500;
        if (onRoute) {
            const int link = i / kPointsPerLink;
            y = link == 0 ? kRouteY + 200 - i * 50 : link == 3 ? kRouteY + (i - 11) * 50 : kRouteY;
            if (link == 0 && i == 3)
                y = kRouteY + 50;
        }
        points.emplace_back(x0 + i * step, y);
    }
    return points;
}

class View : public qorImpl::CMapView {
public:
    explicit View(qorImpl::CScreen* screen) { m_screen = screen; }
    ~View() override { m_screen = nullptr; }
    void Release() override {}
};

struct World {
    qortest::ScopedFakeMapCache mapCache;
    std::unique_ptr<qortest::ScopedRegistry> registry{new qortest::ScopedRegistry()};
    qorImpl::CScreen screen;
    std::unique_ptr<View> view{new View(&screen)};
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<KeyedRoute> route = pz::make_shared<KeyedRoute>();
    CSphere globe{0};
    CSphereDataCameraSpecific camera{nullptr, &globe, nullptr};
    std::vector<pz::shared_ptr<COverlayTrafficTile>> tiles;
    GEOSContextHandle_t geos = GEOS_init_r();
    std::vector<GEOSGeometry*> geosLines; // kTiles × 8
    std::vector<GEOSGeometry*> geosRoute; // one stretch per tile
    uint64_t oursLines = 0, peerParts = 0;

    World()
    {
        controller = dp::CDataProviderController::Produce();
        qorImpl::SDK::SetCurrentMapView(view.get(), false);
        qortest::ShowRoute(*view->RoutesCollection(), pz::shared_ptr<CRouteSys>(route));
        for (int t = 0; t < kTiles; ++t) {
            const uint32 grid = Grid(t);
            pz::shared_ptr<COverlayTrafficTile> tile = pz::make_shared<COverlayTrafficTile>(uint64(grid));
            for (int j = 0; j < kLinesOnRoute + kLinesOff; ++j) {
                const bool onRoute = j < kLinesOnRoute;
                const uint32 firstLink = uint32(j * kLinks);
                if (onRoute)
                    for (uint32 k = 1; k <= 2; ++k)
                        route->m_Presentation.m_Keys.push_back(uint64_t(grid) << 32 | (firstLink + k) * 2);
                const std::vector<pz::Vec2<int>> points = LinePoints(t, j, onRoute);
                tile->m_geometries.push_back(pz::make_shared<LinkedLine>(grid, points, firstLink));
                geosLines.push_back(Line(points));
            }
            tiles.push_back(tile);
            const int left = kOriginX + t * kTileWidth;
            std::vector<pz::Vec2<int>> stretch;
            for (int i = 0; i <= 8; ++i)
                stretch.emplace_back(left + i * kTileWidth / 8, kRouteY);
            geosRoute.push_back(Line(stretch));
        }
        std::sort(route->m_Presentation.m_Keys.begin(), route->m_Presentation.m_Keys.end());
    }
    ~World()
    {
        for (GEOSGeometry* g : geosLines)
            GEOSGeom_destroy_r(geos, g);
        for (GEOSGeometry* g : geosRoute)
            GEOSGeom_destroy_r(geos, g);
        GEOS_finish_r(geos);
        tiles.clear();
        view->RoutesCollection()->RemoveAll();
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        view.reset();
        controller.reset();
        registry.reset();
    }
    GEOSGeometry* Line(const std::vector<pz::Vec2<int>>& points) const
    {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(points.size()), 2);
        for (size_t i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(geos, seq, unsigned(i), points[i].x, points[i].y);
        return GEOSGeom_createLineString_r(geos, seq);
    }
};

World* g_World = nullptr;

void OursPrepare(benchmark::State& state)
{
    uint64_t lines = 0;
    for (auto _ : state) {
        for (const pz::shared_ptr<COverlayTrafficTile>& tile : g_World->tiles) {
            COverlayTrafficTile::CPolylineTile& view = tile->m_polylineTile;
            view.PrepareItemsAccess(&g_World->camera, nullptr, nullptr);
            const uint32 count = view.GetItemsCount(0);
            for (uint32 i = 0; i < count; ++i)
                benchmark::DoNotOptimize(view.GetItemAt(i, 0)->GetVertices());
            lines += count;
            view.DoneItemsAccess(0);
        }
    }
    g_World->oursLines = lines / uint64_t(state.iterations());
    state.counters["lines"] = double(g_World->oursLines);
}

void PeerDifference(benchmark::State& state)
{
    uint64_t parts = 0;
    const GEOSContextHandle_t h = g_World->geos;
    for (auto _ : state) {
        for (int t = 0; t < kTiles; ++t) {
            for (int j = 0; j < kLinesOnRoute + kLinesOff; ++j) {
                GEOSGeometry* rest = GEOSDifference_r(
                    h, g_World->geosLines[size_t(t * (kLinesOnRoute + kLinesOff) + j)], g_World->geosRoute[size_t(t)]);
                parts += unsigned(GEOSGetNumGeometries_r(h, rest));
                GEOSGeom_destroy_r(h, rest);
            }
        }
    }
    g_World->peerParts = parts / uint64_t(state.iterations());
    state.counters["lines"] = double(g_World->peerParts);
}

void RegisterAll()
{
    g_World = new World();
    benchmark::RegisterBenchmark("TrafficTiles/geos_difference/1000x8", PeerDifference)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TrafficTiles/engine/1000x8", OursPrepare)->Unit(benchmark::kMillisecond);
}

void DropTheWorld()
{
    delete g_World;
    g_World = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos_difference", "engine", RegisterAll, true, DropTheWorld);
}
