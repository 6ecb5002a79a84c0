// The search controllers' per-location and per-area work. The route controller's distance check
// of 10^4 positions along a 20,000-link route, ns per call: "hot", positions beside one stretch of
// fewer links than the geometry cache holds, and "thrash", positions beside a stretch that the
// route passes 100 times (about 300 links near each point, the cache recycling on every load);
// the peer is Boost.Geometry's comparable_distance of the same local points to the route's
// linestring, the floor of the work (no cache, no headings, no route distance). The polygon
// controller's tile collection over a 1,000-point ring beside Clipper's intersection of the same
// ring with each of the same tiles. The summary gives pz/boost and pz/clipper.
#include "support/BenchMain.h"

#include <DBTools/DBTools.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/RoutingEngine.h>
#include <Search/SSearchAround_Controller.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <clipper.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;

constexpr int kLat = 144000000; // 45 degrees north
constexpr int kLon = 32000000;
constexpr int kLinks = 20000;
constexpr int kPositions = 10000;
constexpr int kPassLinks = 200; // 10 km passes of 50 m links
constexpr double kPi = 3.14159265358979323846;

class Engine : public CRoutingEngine {
public:
    Engine() : CRoutingEngine(nullptr) {}
};

// A route of 100 passes east and west, each of 200 links of two 25 m segments, and positions
// beside it, all in local units from one origin.
struct RouteCase {
    std::unique_ptr<CDBTools> tools;
    std::unique_ptr<Engine> engine;
    std::vector<pz::Vec2<int>> positions; // map units
    std::vector<BPoint> localPositions;
    BLine line;
    unsigned limit = 0xFFFFFFFF;
    unsigned short headings[2] = {0xFFFF, 0xFFFF};

    // passGap: local units between passes; the positions lie offset units north of pass `pass`,
    // over its links first .. first + span.
    RouteCase(int passGap, int pass, int first, int span, int offset)
    {
        tools.reset(new CDBTools());
        tools->SetWGS84Latitude(kLat);
        engine.reset(new Engine());
        const CWGS84Utils& u = tools->GetWGS84Utils();
        const pz::Vec2<int> origin = u.TransformWGS84ToPixel(pz::Vec2<int>(kLon, kLat));
        auto local = [&](int link, int k) { // point k of 0..2 of a link, in local units
            const int p = link / kPassLinks, j = link % kPassLinks;
            const int along = (j * 2 + k) * 50;
            return pz::Vec2<int>(p % 2 ? 20000 - along : along, p * passGap);
        };
        pz::deque<TLinkPathData>& array = *engine->GetPathLinkObj();
        for (int i = kLinks; i-- > 0;) {
            TLinkPathData d;
            pz::shared_ptr<CRDRouteLink> shape = pz::make_shared<CRDRouteLink>();
            pz::Vec2<int> points[3];
            for (int k = 0; k < 3; ++k) {
                points[k] = u.TransformPixelToWGS84(origin + local(i, k));
                CCoordinate* c = new CCoordinate();
                c->AssignN(points[k]);
                shape->m_geometryRaw.push_back(c);
            }
            d.m_envelope.Compute(points, 3);
            d.m_length = 50;
            d.m_mapDrawType = 2;
            d.m_linkIdLow = i + 1;
            d.m_linkIdHigh = int32(0x80001234);
            d.m_routeLink = shape;
            array.push_back(d);
        }
        for (int i = 0; i < kLinks; ++i)
            for (int k = i == 0 ? 0 : 1; k < 3; ++k) {
                const pz::Vec2<int> p = local(i, k);
                line.push_back(BPoint(p.x, p.y));
            }
        std::mt19937 gen(7);
        std::uniform_int_distribution<int> along(0, span * 100 - 1);
        const int link0 = pass * kPassLinks + first;
        for (int n = 0; n < kPositions; ++n) {
            const pz::Vec2<int> a = local(link0, 0);
            const int x = pass % 2 ? a.x - along(gen) : a.x + along(gen);
            const pz::Vec2<int> p(x, a.y + offset);
            positions.push_back(u.TransformPixelToWGS84(origin + p));
            localPositions.push_back(BPoint(p.x, p.y));
        }
    }
};

void CheckPz(benchmark::State& state, RouteCase& route)
{
    CRouteSearchController_Client c;
    c.Init(route.engine.get(), route.tools.get(), 0xFFFFFFFF, 0xFFFFFFFF, 50);
    c.GetNextTile();
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        unsigned distance = 0;
        ePRLocStreetSide side = DBReader::ePRLocStreetSide0;
        unsigned short headings[2] = {route.headings[0], route.headings[1]};
        found += c.CheckDistanceToRefPosition(route.positions[i++ % kPositions], route.limit, 0xFFFFFFFF, headings, 30,
                                              distance, side);
        benchmark::DoNotOptimize(distance);
    }
    state.counters["found"] = double(found) / double(state.iterations());
}

void CheckBoost(benchmark::State& state, RouteCase& route)
{
    std::size_t i = 0;
    for (auto _ : state) {
        const double d = bg::comparable_distance(route.localPositions[i++ % kPositions], route.line);
        benchmark::DoNotOptimize(d);
    }
}

// A ring of 1,000 points around a point, radii between 0.6 and 1 of 0.2 degree.
struct PolygonCase : public TSearchInput::ISearchArea {
    PolygonCase()
    {
        std::mt19937 gen(11);
        std::uniform_real_distribution<double> radius(0.6, 1.0);
        for (int i = 0; i < 999; ++i) {
            const double a = 2 * kPi * i / 999, r = 640000 * radius(gen);
            ring.push_back(pz::Vec2<int>(kLon + int(std::lround(r * std::cos(a))), kLat + int(std::lround(r * std::sin(a)))));
        }
        ring.push_back(ring.front());
        envelope.Compute(ring.data(), unsigned(ring.size()));
        qttools::CQTOps::m_QTDefs.CollectQtreeTiles(envelope, 12, [&](uint32 id, uint32) {
            pz::Envelope<int> e;
            qttools::CQTOps::m_QTDefs.GetTileEnvelope(id, e);
            tiles.push_back(e);
        });
    }
    uint32 GetType() const override { return 2; }
    const pz::Envelope<int>& GetEnvelope() const override { return envelope; }
    const pz::vector<pz::Vec2<int>>* GetContour() const override { return &ring; }
    bool Encode(pz::StructEncoder&) const override { return false; }

    pz::vector<pz::Vec2<int>> ring;
    pz::Envelope<int> envelope;
    std::vector<pz::Envelope<int>> tiles;
};

void CollectPz(benchmark::State& state, PolygonCase& area)
{
    std::size_t pieces = 0;
    for (auto _ : state) {
        CPolygonAreaSearchController c;
        c.CollectTiles(area, pz::Vec2<int>(kLon, kLat), nullptr);
        pieces += c.m_tileList.size();
        benchmark::DoNotOptimize(c.m_tileList.data());
    }
    state.counters["tiles"] = double(pieces) / double(state.iterations());
}

void CollectClipper(benchmark::State& state, PolygonCase& area)
{
    ClipperLib::Path ring;
    for (std::size_t j = 0; j + 1 < area.ring.size(); ++j)
        ring.emplace_back(area.ring[j].x, area.ring[j].y);
    ClipperLib::Clipper clipper;
    ClipperLib::Paths solution;
    std::size_t pieces = 0;
    for (auto _ : state) {
        for (const pz::Envelope<int>& t : area.tiles) {
            const ClipperLib::Path tile = {{t.left, t.top}, {t.right, t.top}, {t.right, t.bottom}, {t.left, t.bottom}};
            clipper.Clear();
            clipper.AddPath(ring, ClipperLib::ptSubject, true);
            clipper.AddPath(tile, ClipperLib::ptClip, true);
            clipper.Execute(ClipperLib::ctIntersection, solution);
            pieces += solution.empty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(solution.data());
    }
    state.counters["tiles"] = double(pieces) / double(state.iterations());
}

std::unique_ptr<RouteCase> g_hot, g_thrash;
std::unique_ptr<PolygonCase> g_polygon;

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "boost,clipper", "pz",
        [] {
            // Hot: passes 200 m apart, positions 10 m north of 50 links of pass 50.
            g_hot.reset(new RouteCase(400, 50, 20, 50, 20));
            // Thrash: passes 0.5 m apart; positions 15 m north of the bundle with a 10 m limit of
            // their own and a heading, so that every pass is walked and none matches.
            g_thrash.reset(new RouteCase(1, 50, 20, 150, 79));
            g_thrash->limit = 10;
            g_thrash->headings[0] = 90;
            g_polygon.reset(new PolygonCase());
            benchmark::RegisterBenchmark("check_distance/boost/hot", [](benchmark::State& s) { CheckBoost(s, *g_hot); });
            benchmark::RegisterBenchmark("check_distance/pz/hot", [](benchmark::State& s) { CheckPz(s, *g_hot); });
            benchmark::RegisterBenchmark("check_distance/boost/thrash",
                                         [](benchmark::State& s) { CheckBoost(s, *g_thrash); });
            benchmark::RegisterBenchmark("check_distance/pz/thrash", [](benchmark::State& s) { CheckPz(s, *g_thrash); });
            benchmark::RegisterBenchmark("collect_tiles/clipper/1000",
                                         [](benchmark::State& s) { CollectClipper(s, *g_polygon); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("collect_tiles/pz/1000", [](benchmark::State& s) { CollectPz(s, *g_polygon); })
                ->Unit(benchmark::kMillisecond);
        },
        false,
        [] {
            g_hot.reset();
            g_thrash.reset();
            g_polygon.reset();
        });
}
