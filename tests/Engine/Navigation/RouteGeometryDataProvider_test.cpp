// The route geometry tiles over routes decoded from online answers: the tile set with its
// ancestors and the tile cache, runs by tile and by style, the ahead and travelled items split at
// the navigation position, thinning at the view's scale, the throttled reloads of navigation, the
// navigation presentation, the six layer customisations, and a route that is gone.
#include "support/AnsweredRouteSys.h"
#include "support/RouteGeometryTestSupport.h"
#include "support/CaptureLog.h"
#include "support/RoutesViewFixture.h"
#include "support/RoutingTrafficFixture.h"
#include <API/Position.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteGeometryDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Sphere/Layers/LayerProperties.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {
namespace RouteGeometryDataProvider_test {

using qortest::AnsweredLink;
using qortest::AnsweredRouteSys;
using qortest::LinkIn;
using qortest::In;
using qortest::kA;
using qortest::kB;
using qortest::kC;
using qortest::Tile;
using Position = qortest::RouteTestPosition;
using Service = qortest::RouteTestNavigationService;
using Reloads = qortest::ZoneReloads;
using Side = qortest::RouteLayerSide;
using TProvider = CRouteGeometryDataProvider;
using TPoints = std::vector<pz::Vec2<int>>;
using TRuns = std::vector<std::pair<uint32, uint32>>;

// The provider with the view's scale set by the test.
using ScaledProvider = qortest::ScaledRouteProvider<TProvider>;

// An item as read by a layer.
struct Item {
    // Copied out of the item, so the points can be compared after the access is done. Empty when
    // the item has no vertices.
    TPoints points;
    // Taken from the item as a plain pointer and not owned; the tests follow it only while m_route
    // is held.
    const IRDRouteLink* link;
};

// Fixture for a provider over a decoded route. Make builds the pair, Built fills a tile, Read runs
// one layer pass over it, and Drive with Advance move the vehicle and the clock that the reload
// throttle depends on.
class RouteGeometryTest : public qortest::RoutesViewTest {
protected:
    void SetUp() override
    {
        RoutesViewTest::SetUp();
        // The clock is fixed before any provider exists, so elapsed time in a test is exactly what
        // Advance adds.
        qortest::TrafficTestNow() = kNow;
        pz::MultiTimer::SetNowFunc(&qortest::TrafficTestClock);
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
    }
    void TearDown() override
    {
        // m_provider is still null when a test never called Make. Otherwise the listener is taken
        // off while both it and the provider are alive.
        if (m_provider)
            m_provider->RemoveListener(&m_reloads);
        m_provider.reset();
        m_route.reset();
        m_service.m_navigation.m_listeners.clear();
        // The clock hook is process-wide state; left in place it would freeze time for the tests
        // that run after this one.
        pz::MultiTimer::SetNowFunc(nullptr);
        RoutesViewTest::TearDown();
    }

    // Replaces the route and the provider of an earlier call. Tests that call it in a loop remove
    // m_reloads from the old provider first, because TearDown reaches only the last one.
    ScaledProvider& Make(const std::vector<AnsweredLink>& links, int mode = 0, uint32 restricted = 0)
    {
        m_route = AnsweredRouteSys::Make(links, mode, restricted);
        EXPECT_TRUE(m_route) << "the answer decodes";
        // A function that returns a value can't use ASSERT, so after a failed decode an empty
        // route stands in and the lines below still have an object to work on.
        if (!m_route)
            m_route = pz::make_shared<AnsweredRouteSys>();
        m_provider = pz::make_shared<ScaledProvider>(m_route);
        EXPECT_TRUE(m_provider->Init());
        m_provider->AddListener(&m_reloads);
        return *m_provider;
    }
    pz::shared_ptr<TProvider::TTile> Built(uint32 tile)
    {
        return BuiltBy(*m_provider, tile);
    }
    // Static and given its provider, so that a test can also fill tiles of a provider other than
    // m_provider. CreateTile only hands out the tile; Process with an empty buffer fills in its
    // runs.
    static pz::shared_ptr<TProvider::TTile> BuiltBy(TProvider& provider, uint32 tile)
    {
        const dp::TTilePtr made = provider.CreateTile(tile);
        EXPECT_TRUE(made) << std::hex << tile;
        if (made)
            provider.Process(made, pz::BinMem());
        // The result shares ownership with made while pointing at the derived tile type.
        return pz::shared_ptr<TProvider::TTile>(made, static_cast<TProvider::TTile*>(made.get()));
    }
    // Each pair is a half-open range of link indices: {0, 3} stands for links 0, 1 and 2. A tile
    // without runs gives an empty list.
    static TRuns Runs(const TProvider::TTile& tile)
    {
        TRuns out;
        if (const pz::shared_ptr<const TProvider::TRuns> runs = tile.GetRuns())
            for (const auto& r : *runs)
                out.emplace_back(r.first, r.second);
        return out;
    }
    // One pass of a layer on the ahead or the travelled side.
    std::vector<Item> Read(TProvider::TTile& tile, bool ahead)
    {
        // The side object plays the layer's customisation: PrepareItemsAccess picks the ahead or
        // the travelled part from it.
        const Side side(m_provider.get(), ahead);
        const uint32 access = tile.PrepareItemsAccess(nullptr, &side, nullptr);
        std::vector<Item> items;
        for (uint32 i = 0; i < tile.GetItemsCount(access); ++i) {
            const auto* item = static_cast<const TProvider::TTile::TPolyline*>(tile.GetItemAt(i, access));
            EXPECT_NE(item, nullptr);
            if (!item)
                break;
            const pz::Vec2<int>* v = item->GetVertices();
            items.push_back({v ? TPoints(v, v + item->GetVerticesCount()) : TPoints(), item->GetRouteLink()});
        }
        // Everything needed has been copied by now; the item pointers are not used once the access
        // is given back.
        tile.DoneItemsAccess(access);
        return items;
    }
    // Vertex counts in item order, zeros included, so {2, 0} says that the first run has something
    // to draw on this side and the second has nothing.
    static std::vector<size_t> Sizes(const std::vector<Item>& items)
    {
        std::vector<size_t> sizes;
        for (const Item& item : items)
            sizes.push_back(item.points.size());
        return sizes;
    }
    // A position event with the vehicle on path link p, segment s, at point, remaining metres.
    void Drive(int p, int s, pz::Vec2<int> point, uint32 remaining, int event = TProvider::kEventPosition)
    {
        // The fake service is filled before the event is sent, because the position object passed
        // along is default-made and carries none of these values. The listener is called directly,
        // so its effect can be checked as soon as Drive returns.
        m_service.m_navigation.m_pathLink = p;
        m_service.m_navigation.m_segment = s;
        m_service.m_navigation.m_position = point;
        m_service.m_navigation.m_remaining = remaining;
        m_provider->NavigationEventsListener(event, std::make_shared<Position>(), 0);
    }
    // The test clock counts microseconds: Advance(4) adds 4000000.
    static void Advance(int seconds) { qortest::TrafficTestNow() += int64(seconds) * 1000000; }

    static constexpr int64 kNow = 1700000000LL * 1000000;
    Service m_service;
    pz::shared_ptr<AnsweredRouteSys> m_route;
    pz::shared_ptr<ScaledProvider> m_provider;
    Reloads m_reloads;
};

// Three links of tile A, three points each, going east 1000 units a step.
std::vector<AnsweredLink> ThreeInA()
{
    std::vector<AnsweredLink> links;
    for (uint32 n = 0; n < 3; ++n) {
        // Link n has its points at x = 3000n, 3000n + 1000 and 3000n + 3000, so link 1 runs over
        // 3000, 4000 and 6000. Neighbouring links repeat their common end, which gives nine
        // vertices for seven distinct places.
        const int x = 3000 * int(n);
        links.push_back(LinkIn(kA, n, {In(kA, x, 100), In(kA, x + 1000, 100), In(kA, x + 3000, 100)}));
    }
    return links;
}

// ---------------------------------------------------------------------------------------------
// Tile set, cache and runs

TEST_F(RouteGeometryTest, OneTileGivesItAndEveryAncestorWithOneRunEach)
{
    // The capture has to be open before Make, since Init is what builds the tree and writes the
    // line looked for below.
    qortest::ScopedCaptureLog log;
    TProvider& provider = Make(ThreeInA());
    std::vector<uint32> expected;
    // Levels 0 to 12 give 13 tiles, tile A itself being the one at level 12.
    for (uint32 level = 0; level <= 12; ++level)
        expected.push_back(qttools::TTileIdOps::BuildParentId(kA, level));
    // GetTileSet is compared in its own order, so this also checks that it comes out ascending.
    std::sort(expected.begin(), expected.end());
    const pz::deque<uint32> set = provider.GetTileSet();
    EXPECT_EQ(std::vector<uint32>(set.begin(), set.end()), expected);
    for (uint32 tile : expected)
        EXPECT_EQ(Runs(*Built(tile)), (TRuns{{0, 3}})) << std::hex << tile;

    // At least 100 tiles: 105 slots over 211 buckets.
    EXPECT_EQ(provider.GetCacheSize(), (pz::pair<size_t, size_t>(105, 211)));
    EXPECT_EQ(log.Matching("<SDK><BuildQtree> Caches alloc size: ").size(), 1u);
    EXPECT_EQ(provider.GetReduceLevel(), 12u);
}

TEST_F(RouteGeometryTest, TilesOfALeavingAndReturningRoute)
{
    // A, B, A, C: A is visited twice, the parent of A and B holds three links in a row.
    TProvider& provider = Make({LinkIn(kA, 0, {In(kA, 0, 0), In(kA, 10, 0)}), LinkIn(kB, 0, {In(kB, 0, 0), In(kB, 10, 0)}),
                                LinkIn(kA, 1, {In(kA, 20, 0), In(kA, 30, 0)}), LinkIn(kC, 0, {In(kC, 0, 0), In(kC, 10, 0)})});
    // Runs depend on which consecutive links touch the tile. At level 11 A and B share a parent
    // but C does not, so links 0 to 2 join into one run; at level 0 all four links do.
    const struct {
        uint32 tile;
        TRuns runs;
    } cases[] = {
        {kA, {{0, 1}, {2, 3}}},
        {kB, {{1, 2}}},
        {kC, {{3, 4}}},
        {qttools::TTileIdOps::BuildParentId(kA, 11), {{0, 3}}},
        {qttools::TTileIdOps::BuildParentId(kA, 0), {{0, 4}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Runs(*Built(c.tile)), c.runs) << std::hex << c.tile;
    // 13 tiles of A, B at 12 only, C at 12, 11 and 10 (it meets A at level 9).
    EXPECT_EQ(provider.GetTileSet().size(), 13u + 1u + 3u);

    // The value 7 is no expected tile id, so the checks show that the call really wrote cacheId.
    // It is set again before the second call for the same reason.
    dp::TTileId cacheId = 7;
    EXPECT_TRUE(provider.IsTileCached(kA, cacheId));
    EXPECT_EQ(cacheId, kA);
    cacheId = 7;
    EXPECT_FALSE(provider.IsTileCached(uint64(1) << 60 | kA, cacheId)) << "a deeper tile is served by its ancestor";
    EXPECT_EQ(cacheId, kA);
    // A tile the route doesn't touch is neither reported as cached nor created.
    EXPECT_FALSE(provider.IsTileCached(Tile(3000), cacheId));
    EXPECT_FALSE(provider.CreateTile(Tile(3000)));
    EXPECT_EQ(provider.CreateTile(kA), provider.CreateTile(kA)) << "cached";
}

// Make still expects Init to succeed here: a route without links is a valid provider with an empty
// tile set, not an error.
TEST_F(RouteGeometryTest, ARouteWithoutLinksHasNoTiles)
{
    TProvider& provider = Make({});
    EXPECT_TRUE(provider.GetTileSet().empty());
    EXPECT_FALSE(provider.CreateTile(kA));
}

TEST_F(RouteGeometryTest, RunsAndPairsByDrawingMode)
{
    // Builds a ten-unit link whose drawing attributes alone vary, so wherever a run breaks in
    // these cases, the break comes from type, colour or restricted modes and not from geometry.
    const auto link = [](uint32 n, uint32 type, int32_t fill, uint32 modes) {
        AnsweredLink l = LinkIn(kA, n, {In(kA, int(n) * 10, 0), In(kA, int(n) * 10 + 10, 0)});
        l.type = type, l.fill = fill, l.outline = fill, l.restrictedModes = modes;
        return l;
    };
    // Mode 1 breaks runs where the type or the line colour changes, mode 2 where a link turns
    // restricted or stops being so. Flags 4 and 8 count as the same kind, hence {1, 3} for links 1
    // and 2. In mode 0 nothing breaks a run. Transport 2 stays in mode 0 even with a restricted
    // length of 50.
    const struct {
        const char* name;
        std::vector<AnsweredLink> links;
        int transport;
        uint32 restricted;
        int mode;
        TRuns runs;
    } cases[] = {
        {"walk then line", {link(0, 0, 0, 0), link(1, 2, 5, 0)}, 4, 0, 1, {{0, 1}, {1, 2}}},
        {"lines of two colours", {link(0, 2, 5, 0), link(1, 2, 6, 0)}, 4, 0, 1, {{0, 1}, {1, 2}}},
        {"one line", {link(0, 2, 5, 0), link(1, 2, 5, 0)}, 4, 0, 1, {{0, 2}}},
        {"restricted links apart", {link(0, 0, 0, 0), link(1, 0, 0, 4), link(2, 0, 0, 8), link(3, 0, 0, 0)}, 0, 50, 2,
         {{0, 1}, {1, 3}, {3, 4}}},
        {"a car route without restricted stretch", {link(0, 0, 0, 0), link(1, 0, 0, 4)}, 0, 0, 0, {{0, 2}}},
        {"restricted walk", {link(0, 0, 0, 0), link(1, 0, 0, 4)}, 2, 50, 0, {{0, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProvider& provider = Make(c.links, c.transport, c.restricted);
        EXPECT_EQ(provider.GetDrawingMode(), c.mode);
        EXPECT_EQ(Runs(*Built(kA)), c.runs);
        // The plain pair exists in every mode; the public transport pair comes only with mode 1
        // and the restricted pair only with mode 2, so callers must expect null for the others.
        EXPECT_NE(provider.GetCustomization(TProvider::eAhead), nullptr);
        EXPECT_NE(provider.GetCustomization(TProvider::eTravelled), nullptr);
        EXPECT_EQ(provider.GetCustomization(TProvider::ePublicTransportAhead) != nullptr, c.mode == 1);
        EXPECT_EQ(provider.GetCustomization(TProvider::eRestrictedTravelled) != nullptr, c.mode == 2);
        // Done before the next Make drops this provider; TearDown would only unregister from the
        // last one.
        m_provider->RemoveListener(&m_reloads);
    }
}

// ---------------------------------------------------------------------------------------------
// Items, the split and thinning

TEST_F(RouteGeometryTest, WithoutNavigationEverythingIsAhead)
{
    Make(ThreeInA());
    pz::shared_ptr<TProvider::TTile> tile = Built(kA);
    const std::vector<Item> ahead = Read(*tile, true);
    ASSERT_EQ(ahead.size(), 1u);
    // Every vertex of every link, shared ends included: no factor, no thinning.
    EXPECT_EQ(ahead[0].points.size(), 9u);
    EXPECT_EQ(ahead[0].link->GetUUID(), uint64(kA) << 32);
    // The travelled side still has one item, with no vertices: the number of items follows the
    // runs and not the side being read.
    EXPECT_EQ(Sizes(Read(*tile, false)), (std::vector<size_t>{0}));
}

TEST_F(RouteGeometryTest, TheRunOfTheCurrentLinkIsSplitAtTheVehicle)
{
    Make(ThreeInA());
    pz::shared_ptr<TProvider::TTile> tile = Built(kA);
    // Path link 1 is the middle link; the vehicle on its second segment, 200 units off the line.
    const pz::Vec2<int> vehicle = In(kA, 3000 + 2000, 300);
    // The tile was filled before this event and isn't built again. The split is worked out in each
    // pass from the current position, so moving the vehicle needs no new tile.
    Drive(1, 1, vehicle, 5000);
    // The vehicle at (5000, 300) is projected onto segment 1 of link 1, from x 4000 to 6000 at y
    // 100, which gives (5000, 100). Both sides end at this point, so no gap opens between them.
    const pz::Vec2<int> split = In(kA, 5000, 100);

    const std::vector<Item> travelled = Read(*tile, false);
    // The split turns the single run into two items, and both sides report both: travelled fills
    // the first and leaves the second empty, ahead does the opposite.
    ASSERT_EQ(travelled.size(), 2u);
    EXPECT_EQ(travelled[0].points, (TPoints{In(kA, 0, 100), In(kA, 1000, 100), In(kA, 3000, 100), In(kA, 3000, 100),
                                            In(kA, 4000, 100), split}));
    EXPECT_EQ(travelled[0].link->GetUUID(), uint64(kA) << 32);
    EXPECT_TRUE(travelled[1].points.empty());

    const std::vector<Item> ahead = Read(*tile, true);
    ASSERT_EQ(ahead.size(), 2u);
    EXPECT_TRUE(ahead[0].points.empty());
    // The split point, the end of link 1 at 6000, then all three points of link 2, whose first
    // repeats that 6000.
    EXPECT_EQ(ahead[1].points, (TPoints{split, In(kA, 6000, 100), In(kA, 6000, 100), In(kA, 7000, 100), In(kA, 9000, 100)}));
    EXPECT_EQ(ahead[1].link->GetUUID(), uint64(kA) << 32 | 2) << "the current link";
}

TEST_F(RouteGeometryTest, RunsBeforeAndAfterTheVehicleAreServedWhole)
{
    // A, B, A: the vehicle in B. Tile A has no split; its first run is behind, its second ahead.
    Make({LinkIn(kA, 0, {In(kA, 0, 0), In(kA, 10, 0)}), LinkIn(kB, 0, {In(kB, 0, 0), In(kB, 10, 0)}),
          LinkIn(kA, 1, {In(kA, 20, 0), In(kA, 30, 0)})});
    pz::shared_ptr<TProvider::TTile> a = Built(kA), b = Built(kB);
    Drive(1, 0, In(kB, 5, 0), 100);
    EXPECT_EQ(Sizes(Read(*a, false)), (std::vector<size_t>{2, 0}));
    EXPECT_EQ(Sizes(Read(*a, true)), (std::vector<size_t>{0, 2}));
    // B holds one link of two vertices. Travelled is its start and the split, ahead is the split
    // and its end, so each side again has two points.
    EXPECT_EQ(Sizes(Read(*b, false)), (std::vector<size_t>{2, 0}));
    EXPECT_EQ(Sizes(Read(*b, true)), (std::vector<size_t>{0, 2}));
}

TEST_F(RouteGeometryTest, ThePositionOnTheLastSegmentIsClampedToTheOneBefore)
{
    Make({LinkIn(kA, 0, {In(kA, 0, 0), In(kA, 100, 0), In(kA, 200, 0)}), LinkIn(kA, 1, {In(kA, 200, 0)})});
    // The stored segment is at most the vertex count minus 2, so that a following vertex exists.
    // Link 0 has three vertices, so 2 and 7 both become 1. Link 1 has a single vertex, where the
    // result stops at 0 and doesn't go negative.
    const struct {
        int pathLink, segment;
        uint32 link, stored;
    } cases[] = {
        {1, 2, 0, 1},  // vertex count - 1
        {1, 7, 0, 1},  // beyond
        {1, 1, 0, 1},  // already below
        {0, 3, 1, 0},  // a link of one vertex
    };
    for (const auto& c : cases) {
        // With two links the link index is 1 minus the path link: path link 1 gives link 0, the
        // one with three vertices.
        Drive(c.pathLink, c.segment, In(kA, 150, 0), 100);
        const TProvider::TNavigationRecord record = m_provider->GetNavigationRecord();
        EXPECT_EQ(record.m_linkIndex, c.link);
        EXPECT_EQ(record.m_segment, c.stored) << c.segment;
        EXPECT_EQ(record.m_tile, kA);
    }
}

TEST_F(RouteGeometryTest, VerticesCloserThanTwoPixelsAreDropped)
{
    // One link: x steps of 64, 32, 160, 31 units (2, 1, 5 and 0 pixels after the shift by 5).
    ScaledProvider& provider =
        Make({LinkIn(kA, 0, {In(kA, 0, 0), In(kA, 64, 0), In(kA, 96, 0), In(kA, 256, 0), In(kA, 287, 0)})});
    pz::shared_ptr<TProvider::TTile> tile = Built(kA);
    // Distances are taken from the last kept vertex, and the first and last vertices stay in each
    // case. At factor 1 the vertex at 64 is 2 pixels away and dropped, while 96 is 3 away and
    // kept. At 0.1 even 256, 8 pixels away, truncates to 0 and only the two ends are left.
    const struct {
        float wts;
        bool valid;
        TPoints kept;
    } cases[] = {
        {1.0f, true, {In(kA, 0, 0), In(kA, 96, 0), In(kA, 256, 0), In(kA, 287, 0)}},
        // 1.5 x 2 pixels is 3: the second vertex is kept, and then the third (1.5 truncated) is not.
        {1.5f, true, {In(kA, 0, 0), In(kA, 64, 0), In(kA, 256, 0), In(kA, 287, 0)}},
        {0.1f, true, {In(kA, 0, 0), In(kA, 287, 0)}},
        {1.0f, false, {In(kA, 0, 0), In(kA, 64, 0), In(kA, 96, 0), In(kA, 256, 0), In(kA, 287, 0)}},
    };
    for (const auto& c : cases) {
        // The same tile serves all cases: thinning happens while a pass is prepared, so a new
        // scale takes effect without filling the tile again.
        provider.m_wts = c.wts;
        provider.m_wtsValid = c.valid;
        const std::vector<Item> items = Read(*tile, true);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].points, c.kept) << c.wts << (c.valid ? "" : " invalid");
    }
    // The provider's own factor: none without a current view, every vertex then.
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
    // A plain TProvider without the test's scale override, so that its own lookup of the factor is
    // exercised.
    const pz::shared_ptr<TProvider> plain = pz::make_shared<TProvider>(m_route);
    ASSERT_TRUE(plain->Init());
    // BuiltBy and not Built, which would take the tile from m_provider.
    const std::vector<Item> items = Read(*BuiltBy(*plain, kA), true);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].points.size(), 5u);
}

// ---------------------------------------------------------------------------------------------
// Navigation: reloads and presentation

TEST_F(RouteGeometryTest, ReloadsAreThrottledByMetresAndSeconds)
{
    // Links of 3 points each; path links count from the destination: path link 2 is link 0.
    Make(ThreeInA());
    // An event with a null position is ignored before any link is looked up.
    m_provider->NavigationEventsListener(TProvider::kEventPosition, nullptr, 0);
    EXPECT_FALSE(m_provider->GetNavigationRecord().m_hasLink) << "no position, nothing";

    // The first position: the reload covers the vertex at the start of its segment.
    Drive(2, 0, In(kA, 500, 100), 9000);
    ASSERT_EQ(m_reloads.zones.size(), 1u);
    EXPECT_EQ(m_reloads.zones[0], pz::Envelope<int>(In(kA, 0, 100), In(kA, 0, 100)));

    Drive(2, 1, In(kA, 1500, 100), 8996);
    EXPECT_EQ(m_reloads.zones.size(), 1u) << "4 m are below the 5 m threshold";
    Advance(4);
    // 100 m would be far enough, but only 4 s have passed since the first reload; both thresholds
    // have to be met.
    Drive(2, 1, In(kA, 1500, 100), 8900);
    EXPECT_EQ(m_reloads.zones.size(), 1u) << "4 s are below the 5 s threshold";
    Advance(1);
    // Far enough and long enough: from the last redrawn segment to the new one, links between
    // by their boxes.
    Drive(0, 0, In(kA, 6500, 100), 8000);
    ASSERT_EQ(m_reloads.zones.size(), 2u);
    EXPECT_EQ(m_reloads.zones[1], pz::Envelope<int>(In(kA, 0, 100), In(kA, 6000, 100)));

    // After event 1 nothing until the next position, which starts from itself.
    Advance(10);
    // 7000 m and 10 s would pass both thresholds, so the missing reload is due to the kind of
    // event alone.
    m_service.m_navigation.m_remaining = 1000;
    m_provider->NavigationEventsListener(TProvider::kEventRouteUpdated, std::make_shared<Position>(), 0);
    EXPECT_EQ(m_reloads.zones.size(), 2u);
    m_provider->NavigationEventsListener(5, std::make_shared<Position>(), 0);
    EXPECT_EQ(m_reloads.zones.size(), 2u);
    // Path link 0 with segment 1 starts at 7000. The zone is that one vertex and doesn't reach
    // back to 6000, because the route event cleared the last redrawn segment.
    Drive(0, 1, In(kA, 7500, 100), 900);
    ASSERT_EQ(m_reloads.zones.size(), 3u);
    EXPECT_EQ(m_reloads.zones[2], pz::Envelope<int>(In(kA, 7000, 100), In(kA, 7000, 100)));
}

TEST_F(RouteGeometryTest, PresentationStandsAtHalfTheUnsignedSum)
{
    Make(ThreeInA());
    m_route->m_hasTimeDistance = true;
    // The two parts add up to 2^32 + 32, which wraps to 32, so position 16 is asked for. A 64-bit
    // sum would ask for 2147483664.
    m_route->m_timeDistance.unrestrictedDistance = 0xFFFFFFF0u;
    m_route->m_timeDistance.restrictedDistance = 0x30u;
    // Answers the same place for whatever distance is asked: x 4500 on segment 1 of link 1, which
    // runs from 4000 to 6000. What was asked is checked separately through m_asked.
    m_route->m_position = [](int, pz::Vec2<int>& at, pz::pair<uint32, uint32>* where) {
        at = In(kA, 4500, 100);
        *where = pz::pair<uint32, uint32>(1, 1);
        return 0;
    };
    EXPECT_EQ(m_provider->SetNavigationPresentation(), 0);
    EXPECT_EQ(m_route->m_asked, (std::vector<int>{0x10})) << "(2^32 - 16 + 48) mod 2^32, halved";
    const TProvider::TNavigationRecord record = m_provider->GetNavigationRecord();
    EXPECT_EQ(record.m_linkIndex, 1u);
    EXPECT_EQ(record.m_segment, 1u);
    EXPECT_EQ(record.m_tile, kA);
    // The presentation reloads at once, without a navigation event.
    EXPECT_EQ(m_reloads.zones.size(), 1u);
    // Six points are travelled: three of link 0, the first two of link 1 and the split.
    EXPECT_EQ(Sizes(Read(*Built(kA), false)), (std::vector<size_t>{6, 0}));

    // The lookup's error comes back and nothing moves.
    m_route->m_position = [](int, pz::Vec2<int>&, pz::pair<uint32, uint32>*) { return -12; };
    // The record is cleared first, so that finding no link afterwards proves the failed lookup
    // stored nothing.
    m_provider->ResetGPSLinkInfo();
    EXPECT_EQ(m_provider->SetNavigationPresentation(), -12);
    EXPECT_FALSE(m_provider->GetNavigationRecord().m_hasLink);
    EXPECT_EQ(m_reloads.zones.size(), 1u);
}

TEST_F(RouteGeometryTest, PresentationOnTheRoutesOwnPositions)
{
    // 300 m of links of 100 m: the middle is on the middle link.
    Make(ThreeInA());
    // No lookup is stubbed here, so the fake route computes the place itself: half of 300 is 150,
    // which falls within the middle link's 100 to 200.
    EXPECT_EQ(m_provider->SetNavigationPresentation(), 0);
    EXPECT_EQ(m_route->m_asked, (std::vector<int>{150}));
    EXPECT_EQ(m_provider->GetNavigationRecord().m_linkIndex, 1u);
}

// ---------------------------------------------------------------------------------------------
// Customisations

TEST_F(RouteGeometryTest, TypeNamesByTransportModeAndMainRoute)
{
    const struct {
        int transport;
        const char* primary;
        const char* secondary;
        const char* travelled;
    } cases[] = {
        {0, "route_car_primary", "route_car_secondary", "traveled_route_car"},
        {1, "route_car_primary", "route_car_secondary", "traveled_route_car"},
        {2, "route_pedestrian_primary", "route_pedestrian_secondary", "traveled_route_pedestrian"},
        {3, "route_bike_primary", "route_bike_secondary", "traveled_route_bike"},
        {4, "route_pt_primary", "route_pt_secondary", "traveled_route_pt"},
    };
    // A second route whose only purpose is to take over the main place, leaving m_route as an
    // alternative.
    const pz::shared_ptr<qortest::FakeRouteSys> other = qortest::FakeRouteSys::Make({{1, 100}});
    for (const auto& c : cases) {
        TProvider& provider = Make(ThreeInA(), c.transport);
        // Transport 4 also has the public transport pair, and its names must match those of the
        // plain pair. For the other transports the loop simply goes over the plain pair twice.
        const TProvider::ECustomization pair = c.transport == 4 ? TProvider::ePublicTransportAhead : TProvider::eAhead;
        for (int which : {int(TProvider::eAhead), int(pair)}) {
            const TProvider::CRouteLayerCustomization& ahead = *provider.GetCustomization(TProvider::ECustomization(which));
            // Each travelled customisation directly follows its ahead one in the enum, which is
            // what makes which + 1 valid; reordering the enum would break this.
            const TProvider::CRouteLayerCustomization& travelled =
                *provider.GetCustomization(TProvider::ECustomization(which + 1));
            // Shown again in each round, because the end of the previous round made the other
            // route the main one.
            ASSERT_EQ(qortest::ShowRoute(Routes(), m_route, u"r"), 0);
            EXPECT_EQ(std::string(ahead.GetType().GetPtr()), c.primary);
            EXPECT_TRUE(ahead.IsFwd());
            EXPECT_FALSE(travelled.IsFwd());
            EXPECT_EQ(ahead.GetDataType(), 2);
            EXPECT_EQ(travelled.GetDataProvider(), m_provider);
            // The customisation objects stay the same, yet the next name differs: GetType looks at
            // the main route on each call and doesn't keep an earlier answer.
            Show(other);
            EXPECT_EQ(std::string(ahead.GetType().GetPtr()), c.secondary);
            EXPECT_EQ(std::string(travelled.GetType().GetPtr()), c.travelled);
        }
        m_provider->RemoveListener(&m_reloads);
    }
}

TEST_F(RouteGeometryTest, LayerWideStyleFromTheRenderSettings)
{
    // A packed colour carries alpha in its top byte and red in its lowest: 0xFF000011 becomes red
    // 0x11 with alpha 0xFF. Green and blue stay 0 in these cases.
    const auto settings = [](double inner, double outer, uint32 fill, uint32 traveled, uint32 border, int lineType) {
        qor::RouteRenderSettings s;
        s.innerSizeMM = inner, s.outerSizeMM = outer, s.lineType = lineType;
        s.innerColor = qor::Rgba(uint8_t(fill), 0, 0, uint8_t(fill >> 24));
        s.traveledInnerColor = qor::Rgba(uint8_t(traveled), 0, 0, uint8_t(traveled >> 24));
        s.outerColor = qor::Rgba(uint8_t(border), 0, 0, uint8_t(border >> 24));
        return s;
    };
    // 160 DPI, 0.5 world units a pixel: 2 mm is round(126.0) = 126 pixels, 126 x 0.5 / 32 world units.
    const double w2 = 126.0 * 0.5 * 0.03125, w1 = 63.0 * 0.5 * 0.03125;
    // A colour of 0 keeps the style's own 7 or 8. A negative inner or outer size keeps both widths
    // and the scaling flag at 1. Widths taken from millimetres set that flag to 0, because they
    // already are sizes for the current scale.
    const struct {
        const char* name;
        qor::RouteRenderSettings s;
        bool ahead;
        double width, total;
        uint32 color, border;
        int textureType, textureId;
        uint8 scaled;
    } cases[] = {
        {"defaults keep the style", qor::RouteRenderSettings(), true, 9, 11, 7, 8, 3, 5, 1},
        {"inner 2 mm without border", settings(2, 0, 0, 0, 0, 0), true, w2, 0, 7, 8, 3, 5, 0},
        {"inner 2 mm, outer 1 mm", settings(2, 1, 0, 0, 0, 0), true, w2, w2 + w1, 7, 8, 3, 5, 0},
        {"a negative outer size keeps the widths", settings(2, -1, 0, 0, 0, 0), true, 9, 11, 7, 8, 3, 5, 1},
        {"ahead takes the inner colour", settings(-1, 0, 0xFF000011, 0xFF000022, 0xFF000033, 0), true, 9, 11,
         0xFF000011, 0xFF000033, 3, 5, 1},
        {"travelled takes its own", settings(-1, 0, 0xFF000011, 0xFF000022, 0, 0), false, 9, 11, 0xFF000022, 8, 3, 5, 1},
        {"line type 1: no pattern", settings(-1, 0, 0, 0, 0, 1), true, 9, 11, 7, 8, 3, -1, 1},
        {"another line type: the pattern", settings(-1, 0, 0, 0, 0, 4), true, 9, 11, 7, 8, 2, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each start value is distinct, so a field that was wrongly overwritten, or wrongly left
        // alone, shows up in the comparison.
        TLineProperties line;
        line.m_width = 9, line.m_totalWidth = 11, line.m_color = 7, line.m_borderColor = 8, line.m_value = 3,
        line.m_textureId = 5;
        // The DPI and the world units per pixel are arguments here, so the table needs neither a
        // view nor a provider.
        TProvider::ApplyRenderSettings(c.s, c.ahead, 160, 0.5f, line);
        EXPECT_DOUBLE_EQ(line.m_width, c.width);
        EXPECT_DOUBLE_EQ(line.m_totalWidth, c.total);
        EXPECT_EQ(line.m_color, c.color);
        EXPECT_EQ(line.m_borderColor, c.border);
        EXPECT_EQ(line.m_value, c.textureType);
        EXPECT_EQ(line.m_textureId, c.textureId);
        EXPECT_EQ(line.m_zoomScaledWidths, c.scaled);
    }

    // Through the current view: a route missing from its collection changes nothing.
    TProvider& provider = Make(ThreeInA());
    TLineProperties line;
    line.m_color = 7;
    provider.GetCustomization(TProvider::eAhead)->UpdateProperties(12, line);
    EXPECT_EQ(line.m_color, 7u);
    // The same customisation now finds the settings; the inner size of -1 leaves the widths out of
    // it and only the colour changes.
    ASSERT_EQ(qortest::ShowRoute(Routes(), m_route, u"r", nullptr, settings(-1, 0, 0xFF000011, 0, 0, 0)), 0);
    provider.GetCustomization(TProvider::eAhead)->UpdateProperties(12, line);
    EXPECT_EQ(line.m_color, 0xFF000011u);
}

TEST_F(RouteGeometryTest, PerItemMarksOfTheTwoKinds)
{
    // One link per case, with fill and outline set apart so that a swap of colour and border
    // colour would be noticed.
    const auto link = [](uint32 n, uint32 type, int32_t fill, int32_t outline, uint32 modes) {
        AnsweredLink l = LinkIn(kA, n, {In(kA, int(n) * 10, 0), In(kA, int(n) * 10 + 10, 0)});
        l.type = type, l.fill = fill, l.outline = outline, l.restrictedModes = modes;
        return l;
    };
    const pz::shared_ptr<qortest::FakeRouteSys> other = qortest::FakeRouteSys::Make({{1, 100}});
    // Public transport customisations take a line's own colours, but only on the main route and
    // only when they are set; a walk gets texture type 2 instead. Restricted ones give type 2 for
    // flags 4 and 8 but not for 1. The plain kind leaves even a restricted link as the style has
    // it.
    const struct {
        const char* name;
        AnsweredLink link;
        int transport;
        TProvider::ECustomization which;
        bool main;
        uint32 color, border;
        int textureType;
    } cases[] = {
        {"a line of the main route", link(0, 2, 0x11, 0x22, 0), 4, TProvider::ePublicTransportAhead, true, 0x11, 0x22, 3},
        {"a line without colours", link(0, 2, 0, 0, 0), 4, TProvider::ePublicTransportTravelled, true, 7, 8, 3},
        {"a line of an alternative", link(0, 2, 0x11, 0x22, 0), 4, TProvider::ePublicTransportAhead, false, 7, 8, 3},
        {"a walk", link(0, 0, 0, 0, 0), 4, TProvider::ePublicTransportAhead, true, 7, 8, 2},
        {"restricted by flag 4", link(0, 0, 0, 0, 4), 0, TProvider::eRestrictedAhead, true, 7, 8, 2},
        {"restricted by flag 8", link(0, 0, 0, 0, 8), 0, TProvider::eRestrictedTravelled, true, 7, 8, 2},
        {"avoided only", link(0, 0, 0, 0, 1), 0, TProvider::eRestrictedAhead, true, 7, 8, 3},
        {"plain kind", link(0, 0, 0, 0, 4), 0, TProvider::eAhead, true, 7, 8, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Transport 0 needs a restricted length above zero, otherwise the restricted pair doesn't
        // exist and the null check below fails.
        TProvider& provider = Make({c.link}, c.transport, c.transport == 0 ? 50 : 0);
        ASSERT_EQ(qortest::ShowRoute(Routes(), m_route, u"r"), 0);
        if (!c.main)
            Show(other);
        pz::shared_ptr<TProvider::TTile> tile = Built(kA);
        const TProvider::CRouteLayerCustomization* customization = provider.GetCustomization(c.which);
        ASSERT_NE(customization, nullptr);
        // The customisation itself chooses the side. Without a position both sides have exactly
        // one item, so the travelled cases can read an item as well.
        const uint32 access = tile->PrepareItemsAccess(nullptr, customization, nullptr);
        ASSERT_EQ(tile->GetItemsCount(access), 1u);
        TLineProperties line;
        line.m_color = 7, line.m_borderColor = 8, line.m_value = 3;
        // The overload with an item marks that item alone; it has to run before the access is
        // given back, while the item may still be read.
        customization->UpdateProperties(*tile->GetItemAt(0, access), 12, line);
        tile->DoneItemsAccess(access);
        EXPECT_EQ(line.m_color, c.color);
        EXPECT_EQ(line.m_borderColor, c.border);
        EXPECT_EQ(line.m_value, c.textureType);
        m_provider->RemoveListener(&m_reloads);
    }
}

// ---------------------------------------------------------------------------------------------
// A route that is gone

TEST_F(RouteGeometryTest, ARouteThatIsGoneServesNoTiles)
{
    TProvider& provider = Make(ThreeInA());
    pz::shared_ptr<TProvider::TTile> tile = Built(kA);
    // Fetched while the route exists and used after it is gone: the customisation belongs to the
    // provider, which lives on.
    const TProvider::CRouteLayerCustomization* ahead = provider.GetCustomization(TProvider::eAhead);
    // The provider doesn't keep its route alive, so dropping this pointer ends the route while the
    // provider and the filled tile remain.
    m_route.reset();
    EXPECT_FALSE(provider.CreateTile(kA));
    // No items at all, unlike the empty items a living route gives for a side with nothing to
    // draw.
    EXPECT_TRUE(Read(*tile, true).empty());
    EXPECT_EQ(provider.SetNavigationPresentation(), -18);
    // A route that no longer exists can't be the main one, so the name falls back to the secondary
    // car type.
    EXPECT_EQ(std::string(ahead->GetType().GetPtr()), "route_car_secondary");
    TLineProperties line;
    // Nothing is compared afterwards; the call only has to return without a route to look up.
    ahead->UpdateProperties(12, line);
    // A position event for a route that is gone must leave the record without a link, as there is
    // nothing to place the vehicle on.
    Drive(1, 0, In(kA, 0, 0), 10);
    EXPECT_FALSE(provider.GetNavigationRecord().m_hasLink);
}

} // namespace RouteGeometryDataProvider_test
} // namespace
