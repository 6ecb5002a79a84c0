// One improved position through the navigation system's pipeline on a straight route of 10,000
// links of 10 m, 1,000 positions one second apart along it: with the map matcher's path-link
// shortcut right (the usual case) and without it, so that the path links are scanned for the
// route link index. The peer is Boost.Geometry's rtree nearest-segment query over the same
// polyline, the search that a navigation finding its link by distance would make; its build is
// outside the timing. Microseconds a position.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"

#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/SDK/SDKObject.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/RoutingEngine.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/geometries/segment.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <memory>
#include <utility>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TSegment = bg::model::segment<TPoint>;
using TEntry = std::pair<TSegment, size_t>;
using TTree = bgi::rtree<TEntry, bgi::rstar<16>>;

constexpr int kLinks = 10000;
// The stride between positions is the integer quotient kLinks / kPositions, here 10. With more
// positions than links it would be zero and the positions would all fall on link 3.
constexpr int kPositions = 1000;
// 10 m of longitude at the equator, in degrees.
constexpr double kLinkDegrees = 10.0 / 111319.49;

// A ready-made straight route whose path links run from the destination back to the departure: the
// link k places from the start sits at index kLinks - 1 - k. The elements share one CRDRouteLink
// and differ by id and index alone.
class BenchRoute : public CRouteSys {
public:
    BenchRoute()
    {
        // No calculation runs here, so the state is set by hand.
        m_state = CRoutingEngine::Ready;
        const pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
        link->m_attributes.m_region = "FRA";
        link->m_attributes.SetClassFromLegacy(5);
        for (int i = 0; i < kLinks; ++i) {
            TLinkPathData data;
            // Element 0 gets low id and route link index 9999, element 9999 gets 0. The high id 7
            // has to agree with the one PositionOn packs into its link ids, or a match would name
            // no link of this route.
            data.m_linkIdLow = kLinks - 1 - i;
            data.m_linkIdHigh = 7;
            data.m_routeLinkIndex = kLinks - 1 - i;
            data.m_length = data.m_length2 = 10;
            data.m_routeLink = link;
            m_pathLinks.push_back(data);
        }
    }
};

class BenchNavigation : public CNavigationSys {
public:
    // Both clocks return the scripted m_nowUs, so the time between two positions is what the loop
    // adds, not what the machine took.
    pz::Time NowUtc() const override { return pz::Time(m_nowUs); }
    pz::Time NowLocal() const override { return pz::Time(m_nowUs); }
    void Ready() { m_navInfo.bWaitingRoute = false; }
    int64 m_nowUs = 1700000000000000;
};

// Position k lies halfway along route link k % kLinks.
std::shared_ptr<qor::sense::IPosition> PositionOn(int k, bool shortcut)
{
    const int link = k % kLinks;
    // Link 3 gives 3.5 * kLinkDegrees, 35 m east of the start. The latitude puts the fix about 1.1
    // m north of the road, which runs along the equator.
    const double longitude = (link + 0.5) * kLinkDegrees, latitude = 0.00001;
    auto record = pz::make_shared<esm::datatypes::Position>(0L, 0L, esm::datatypes::LP_Provider1, latitude, longitude,
                                                            0.0, 90.0, 10.0, -1.0, -1.0, -1.0, -1.0,
                                                            esm::datatypes::FQ_Quality1);
    auto m = pz::make_shared<esm::datatypes::MapMatchPosition>();
    m->m_positionTrust = 2;
    m->m_matchedLink = pz::make_shared<esm::datatypes::MapMatchedLink>(latitude, longitude, latitude, longitude);
    // High word 7, low word the link: the split BenchRoute stores as m_linkIdHigh and m_linkIdLow.
    m->m_matchedLink->m_linkId = (uint64(7) << 32) | uint64(link);
    m->m_matchedLink->m_direction = true;
    m->m_matchedLink->m_progressOnLink = 50.0;
    m->m_matchedLink->m_polylineAzimuth = 90.0;
    m->m_routeProgress.m_routeLinkIndex = link;
    // The shortcut is the element's place in m_pathLinks: link 3 is at 9996, whose
    // m_routeLinkIndex is 3 again. With -1 the place is withheld and has to be found from the
    // forward index.
    m->m_routeProgress.m_revRouteLinkIndex = shortcut ? kLinks - 1 - link : -1;
    m->m_routeProgress.m_adjustedProgressOnLink = 50.0;
    record->SetMapMatchPosition(m);
    return qor2esm::toQor(record, true);
}

// Positions spread along the whole route, so that a scan walks half of it on average.
std::vector<std::shared_ptr<qor::sense::IPosition>> Positions(bool shortcut)
{
    // At a stride of 10 the links are 3, 13, 23 and so on up to 9993.
    std::vector<std::shared_ptr<qor::sense::IPosition>> out;
    for (int i = 0; i < kPositions; ++i)
        out.push_back(PositionOn(i * (kLinks / kPositions) + 3, shortcut));
    return out;
}

void Ours(benchmark::State& state, bool shortcut)
{
    qortest::ScopedRegistry registry;
    qorImpl::CSdk sdk;
    qor::SDKPtr = &sdk;
    registry.m_pWorldMap = pz::make_shared<CWorldMapDB>();
    {
        // The inner block ends the navigation's life while the SDK object and the world map are
        // still in place; both are withdrawn after it, the SDK pointer before the local object it
        // points to is gone.
        BenchNavigation navigation;
        // A failed Init takes this branch instead of returning, so the map and the SDK pointer are
        // still withdrawn below.
        if (!navigation.Init(nullptr)) {
            state.SkipWithError("Init failed");
        } else {
            pz::shared_ptr<BenchRoute> route = pz::make_shared<BenchRoute>();
            // The route is set and the waiting flag cleared before the loop, so the first timed
            // position already meets a navigation under way.
            navigation.SetRoutingObj(route);
            navigation.Ready();
            const auto positions = Positions(shortcut);
            const std::weak_ptr<qor::sense::IDataSource> source;
            size_t i = 0, onRoute = 0;
            for (auto _ : state) {
                // The clock moves before the position is delivered, so the first one too comes a
                // second after the start time.
                navigation.m_nowUs += 1000000;
                navigation.onNewPosition(source, positions[i]);
                // A reported share below 1 means that some timed positions left the navigation
                // without a current link. After link 9993 the index wraps and the next position is
                // back on link 3.
                onRoute += navigation.GetCurrentNavigationLinkId() != kNavNone;
                i = (i + 1) % positions.size();
            }
            state.counters["on_route_share"] = double(onRoute) / double(state.iterations());
            // The navigation outlives this branch's route pointer, so the route is taken from it
            // first.
            navigation.SetRoutingObj(pz::shared_ptr<CRouteSys>());
        }
    }
    registry.m_pWorldMap.reset();
    qor::SDKPtr = nullptr;
}

void Peer(benchmark::State& state)
{
    std::vector<TEntry> segments;
    segments.reserve(kLinks);
    for (int i = 0; i < kLinks; ++i)
        segments.emplace_back(TSegment(TPoint(i * kLinkDegrees, 0.0), TPoint((i + 1) * kLinkDegrees, 0.0)), size_t(i));
    // Built from the whole range, the tree is packed in bulk instead of filled segment by segment.
    const TTree tree(segments.begin(), segments.end());
    // Just the coordinates are read here, so the shortcut flag makes no difference to the peer.
    const auto positions = Positions(true);
    size_t i = 0, found = 0;
    std::vector<TEntry> nearest;
    for (auto _ : state) {
        // The inserter appends: without the clear the size would pass 1 from the second query on
        // and the check below would fail.
        nearest.clear();
        const TPoint at(positions[i]->getLongitude(), positions[i]->getLatitude());
        tree.query(bgi::nearest(at, 1), std::back_inserter(nearest));
        // Position 2, for example, has to come back as link 2 * 10 + 3 = 23.
        found += nearest.size() == 1 && int(nearest[0].second) == (int(i) * (kLinks / kPositions) + 3) % kLinks;
        i = (i + 1) % positions.size();
    }
    state.counters["on_route_share"] = double(found) / double(state.iterations());
}

void RegisterAll()
{
    // The peer's work is the same in both cases; it is registered twice so that each navigation
    // case has a partner under its own prefix. The middle part of the names is one of the labels
    // given to RunWithPlatform.
    benchmark::RegisterBenchmark("PositionShortcut/rtree/10000links", Peer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PositionShortcut/navigation/10000links",
                                 [](benchmark::State& s) { Ours(s, true); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PositionScan/rtree/10000links", Peer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PositionScan/navigation/10000links", [](benchmark::State& s) { Ours(s, false); })
        ->Unit(benchmark::kMicrosecond);
}

// The routing parameters live on the platform heap.
void ReleaseAll() { TrafficAndRoutingParams::ReleaseResource(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "rtree", "navigation", RegisterAll, true, ReleaseAll);
}
