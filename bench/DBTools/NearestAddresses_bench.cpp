// Nearest addresses (10 results within 200 m) and the nearest city, beside a Boost.Geometry
// R-tree's k-nearest query over the same objects held in memory: address and city nodes of a
// block of 3 x 3 detailed tiles of a node map, and the address-bearing links of a street grid in
// one tile of a routing map. Positions are random within the middle tile; the trees hold points
// and segments in map units, built once.
//
// Ratios are ours / peer in real time (on one machine: about 90 for node addresses, 240 for link
// addresses, 340 for the city; 110, 270 and 650 before nodes of groups not asked for were only
// walked and nodes and links far off were passed over in map units before a distance in metres).
// What remains is the design: the map's only index is its tiles, so ours reads and walks every
// record of each tile its search meets (about 950 nodes or 924 links a tile here), where the tree
// compares a few boxes of objects held decoded. Of the node addresses' time (by perf) the node
// decoder takes about 55% (ReadNodeBody and ReadNode, and TDrawNode::Init with one arena
// allocation per node: the callback is handed a decoded node), the distances of the nodes within
// reach of the radius about 15%. The city search hands on only node group 0 (16 cities a tile),
// but the section has no group offsets and its walk checks every record of the later groups
// (ReadNodeBody and ReadNode are 75% of its time). A link record is decoded whole (points,
// attributes and the country of its administrative reference, a read of its own), and each read
// takes and gives back the reader's buffer lock, about 13% of the link query.
#include "support/BenchMain.h"

#include <DBReader/DrawNode.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <MapWriter/NodeWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CustomizationToolbox.h"
#include "support/NodeReaderTestSupport.h"
#include "support/LinkPathTestSupport.h"
#include "support/RoutingMapTestSupport.h"
#include "support/TownTilePoints.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/geometries/segment.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
typedef bg::model::point<double, 2, bg::cs::cartesian> TPoint;
typedef bg::model::segment<TPoint> TSegment;
typedef bgi::rtree<TPoint, bgi::quadratic<16>> TPointTree;
typedef bgi::rtree<TSegment, bgi::quadratic<16>> TSegmentTree;

constexpr unsigned int kPositions = 256;
constexpr unsigned int kResults = 10;
constexpr unsigned int kRadius = 200;
constexpr unsigned int kCityRadius = 5000;
// Node tiles: the block around this column and row; nodes on a grid of this step (map units).
constexpr uint32 kColumn = 2000, kRow = 1500;
constexpr uint32 kTileSide = 46880;
constexpr uint32 kNodeStep = 1500;
constexpr uint32 kCityStep = 15000;
// Street grid of the routing map: lines this far apart inside the town tile.
constexpr int kStreetStep = 2000;
constexpr int kStreets = 22;

struct TNodeSetup {
    std::unique_ptr<qortest::NodeTileReader> map;
    qortest::CustomizationToolbox toolbox;
    TPointTree addresses, cities;
    std::vector<pz::vec2i> positions;
    size_t addressCount = 0, cityCount = 0;
    double radiusUnits = 0;
    bool valid = false;

    TNodeSetup()
    {
        map.reset(new qortest::NodeTileReader(qortest::eNodesPlain));
        if (!map->IsValid())
            return;
        pz::shared_ptr<DBReader::CDBReader> reader = map->Reader().weak_from_this().lock();
        std::vector<TPoint> a, c;
        pz::Envelope<int> middle;
        for (int dc = -1; dc <= 1; ++dc)
            for (int dr = -1; dr <= 1; ++dr) {
                const uint32 tile = qttools::TTileIdOps::BuildID(kColumn + dc, kRow + dr, 12);
                pz::Envelope<int> e;
                reader->MapBaseValues()->GetTileEnvelope(tile, e);
                if (dc == 0 && dr == 0)
                    middle = e;
                mapwriter::TNodesSectionDesc s;
                uint32 name = 0;
                for (uint32 x = kNodeStep / 2; x < kTileSide; x += kNodeStep)
                    for (uint32 y = kNodeStep / 2; y < kTileSide; y += kNodeStep) {
                        const bool city = x % kCityStep == kNodeStep / 2 && y % kCityStep == kNodeStep / 2;
                        mapwriter::TNodeRecordDesc r;
                        r.type = city ? 3 : 14;
                        r.x = x;
                        r.y = y;
                        r.names = mapwriter::NameFields({++name});
                        r.admin = 3;
                        s.groups[city ? 0 : 3].push_back(r);
                        (city ? c : a).emplace_back(double(e.left) + x, double(e.bottom) - y);
                    }
                map->SetNodes(tile, mapwriter::EncodeNodesSection(s));
            }
        addresses = TPointTree(a.begin(), a.end());
        cities = TPointTree(c.begin(), c.end());
        addressCount = a.size();
        cityCount = c.size();
        if (!toolbox.Open(reader))
            return;
        std::mt19937 gen(84);
        std::uniform_int_distribution<int> x(middle.left, middle.right - 1), y(middle.top, middle.bottom - 1);
        for (unsigned int i = 0; i < kPositions; ++i)
            positions.emplace_back(x(gen), y(gen));
        radiusUnits = double(toolbox.Tools().GetWGS84Utils().TransformMeterToWGS84(positions[0], kRadius, true));
        valid = true;
    }
};

struct TLinkSetup {
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    TSegmentTree streets;
    std::vector<pz::vec2i> positions;
    size_t links = 0;
    double radiusUnits = 0;
    bool valid = false;

    // East-west and north-south streets between the grid's crossings, each its own link with an
    // administrative part.
    static std::string Json(std::vector<TSegment>& segments)
    {
        std::string links;
        int n = 0;
        const auto add = [&](int x0, int y0, int x1, int y1) {
            links += std::string(n ? "," : "") + R"({ "name": "s)" + std::to_string(n) +
                     R"(", "level": 0, "drawType": 6, "adminPart": 7, "nameOffset": )" + std::to_string(n) +
                     R"(, "points": [[)" + std::to_string(x0) + "," + std::to_string(y0) + "],[" + std::to_string(x1) +
                     "," + std::to_string(y1) + "]] }";
            const pz::Vec2<int> a = qortest::TownTilePoint(x0, y0), b = qortest::TownTilePoint(x1, y1);
            segments.emplace_back(TPoint(a.x, a.y), TPoint(b.x, b.y));
            ++n;
        };
        for (int i = 0; i < kStreets; ++i)
            for (int j = 0; j + 1 < kStreets; ++j) {
                add(1000 + j * kStreetStep, 1000 + i * kStreetStep, 1000 + (j + 1) * kStreetStep, 1000 + i * kStreetStep);
                add(1000 + i * kStreetStep, 1000 + j * kStreetStep, 1000 + i * kStreetStep, 1000 + (j + 1) * kStreetStep);
            }
        return qortest::OneRegionRoutingJson(R"({ "column": 4000, "row": 2000, "links": [)" + links + "] }");
    }

    TLinkSetup()
    {
        std::vector<TSegment> segments;
        if (!map.OpenJson(Json(segments)) || !toolbox.Open(map.Reader()))
            return;
        streets = TSegmentTree(segments.begin(), segments.end());
        links = segments.size();
        std::mt19937 gen(48);
        const int span = 1000 + (kStreets - 1) * kStreetStep;
        std::uniform_int_distribution<int> d(1000, span);
        for (unsigned int i = 0; i < kPositions; ++i)
            positions.push_back(qortest::TownTilePoint(d(gen), d(gen)));
        radiusUnits = double(toolbox.Tools().GetWGS84Utils().TransformMeterToWGS84(positions[0], kRadius, true));
        valid = true;
    }
};

std::unique_ptr<TNodeSetup>& Nodes()
{
    static std::unique_ptr<TNodeSetup> setup;
    return setup;
}

std::unique_ptr<TLinkSetup>& Links()
{
    static std::unique_ptr<TLinkSetup> setup;
    return setup;
}

void AddressesOurs(benchmark::State& state, CDBTools& tools, const std::vector<pz::vec2i>& positions, unsigned int kinds)
{
    CDBTools::TMapObjFilter filter;
    filter.uiKinds = kinds;
    pz::vector<CDBTools::TMapObject> results;
    size_t i = 0, found = 0;
    for (auto _ : state) {
        if (!tools.FindNearestAddresses(positions[i++ % kPositions], results, kResults, kRadius, &filter, 1))
            state.SkipWithError("FindNearestAddresses failed");
        found += results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["found"] = benchmark::Counter(double(found) / double(state.iterations()));
}

// The k nearest, those beyond the radius dropped (a map-unit radius along the longitude: the
// larger of the two).
template <class Tree>
void NearestPeer(benchmark::State& state, const Tree& tree, const std::vector<pz::vec2i>& positions, unsigned int k,
                 double radius)
{
    std::vector<typename Tree::value_type> out;
    out.reserve(k);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        out.clear();
        const pz::vec2i& p = positions[i++ % kPositions];
        const TPoint q(p.x, p.y);
        tree.query(bgi::nearest(q, k), std::back_inserter(out));
        for (const auto& v : out)
            found += bg::comparable_distance(q, v) < radius * radius ? 1 : 0;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = benchmark::Counter(double(found) / double(state.iterations()));
}

void NodeAddressesOurs(benchmark::State& state)
{
    AddressesOurs(state, Nodes()->toolbox.Tools(), Nodes()->positions, 0x2 | 0x10);
}

void NodeAddressesPeer(benchmark::State& state)
{
    NearestPeer(state, Nodes()->addresses, Nodes()->positions, kResults, Nodes()->radiusUnits);
}

void LinkAddressesOurs(benchmark::State& state)
{
    AddressesOurs(state, Links()->toolbox.Tools(), Links()->positions, 0x1);
}

void LinkAddressesPeer(benchmark::State& state)
{
    NearestPeer(state, Links()->streets, Links()->positions, kResults, Links()->radiusUnits);
}

void CityOurs(benchmark::State& state)
{
    TNodeSetup& s = *Nodes();
    size_t i = 0;
    for (auto _ : state) {
        CDBTools::TMapObject city;
        if (!s.toolbox.Tools().FindNearestCity(s.positions[i++ % kPositions], city, kCityRadius, 12) ||
            city.uiDistance == CDBTools::TMapObject().uiDistance)
            state.SkipWithError("no city found");
        benchmark::DoNotOptimize(city.uiDistance);
    }
}

void CityPeer(benchmark::State& state)
{
    NearestPeer(state, Nodes()->cities, Nodes()->positions, 1, 1e12);
}

void RegisterAll()
{
    Nodes().reset(new TNodeSetup);
    Links().reset(new TLinkSetup);
    if (!Nodes()->valid || !Links()->valid) {
        std::fprintf(stderr, "the maps could not be made: %s\n", Links()->map.Error().c_str());
        return;
    }
    std::printf("nodes: %zu addresses, %zu cities in 9 tiles; links: %zu streets in one tile\n", Nodes()->addressCount,
                Nodes()->cityCount, Links()->links);
    benchmark::RegisterBenchmark("NodeAddresses/boost/10_200m", NodeAddressesPeer);
    benchmark::RegisterBenchmark("NodeAddresses/dbtools/10_200m", NodeAddressesOurs);
    benchmark::RegisterBenchmark("LinkAddresses/boost/10_200m", LinkAddressesPeer);
    benchmark::RegisterBenchmark("LinkAddresses/dbtools/10_200m", LinkAddressesOurs);
    benchmark::RegisterBenchmark("NearestCity/boost/5000m", CityPeer);
    benchmark::RegisterBenchmark("NearestCity/dbtools/5000m", CityOurs);
}

} // namespace

int main(int argc, char** argv)
{
    // The peer is Boost.Geometry's R-tree k-nearest query over the same points and segments.
    return qorbench::RunWithPlatform(argc, argv, "boost", "dbtools", RegisterAll, true, [] {
        Nodes().reset();
        Links().reset();
    });
}
