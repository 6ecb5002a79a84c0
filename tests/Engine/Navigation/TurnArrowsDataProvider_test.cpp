// The turn arrows provider over fake legacy route containers: arrows shown and hidden per view,
// leaving and reaching waypoints, the level-12 tile index and its tiles, and a route that is gone.
#include "support/LegacyRouteBuilder.h"
#include "support/RoutesViewFixture.h"
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Engine/Navigation/TurnArrowsDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Description/RDGuidanceDirection.h>
#include <Sphere/Layers/LayerProperties.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
namespace TurnArrowsDataProvider_test {

using qortest::FakeRouteSys;
using qortest::LegacyRouteBuilder;
using TSpec = LegacyRouteBuilder::TLinkSpec;
using TIndexes = std::vector<uint32>;

// The tiles the provider refreshed, in order; on a flush, whether the watched tile was still
// cached, as a layer that asks for its tiles again at once would find it.
class RefreshRecorder : public dp::CDataProvider::IListener {
public:
    void OnNewTileData(dp::TTileId id, bool, bool) override { tiles.push_back(id); }
    void OnNewZoneData(const pz::Envelope<int>&, bool, bool) override {}
    void OnDatasetReady(bool) override {}
    void CheckDataValidity() override {}
    void CleanAllDataset() override
    {
        dp::TTileId cached = 0;
        if (provider)
            cachedOnFlush.push_back(provider->IsTileCached(watched, cached));
    }
    std::vector<dp::TTileId> tiles;
    dp::CDataProvider* provider = nullptr;
    dp::TTileId watched = 0;
    std::vector<bool> cachedOnFlush;
};

uint32 TileOf(const pz::Vec2<int>& p) { return qttools::CQTOps::m_QTDefs.GetTileId(p, -1); }

class TurnArrowsTest : public qortest::RoutesViewTest {
protected:
    void SetUp() override
    {
        qortest::RoutesViewTest::SetUp();
        m_route = FakeRouteSys::New();
        m_builder.reset(new LegacyRouteBuilder(*m_route));
        m_other.reset(new View(&m_screen));
    }
    void TearDown() override
    {
        m_provider.reset();
        m_builder.reset();
        m_route.reset();
        m_other.reset();
        qortest::RoutesViewTest::TearDown();
    }
    CTurnArrowsDataProvider& Provider()
    {
        if (!m_provider) {
            m_provider = pz::make_shared<CTurnArrowsDataProvider>(m_route);
            m_provider->AddListener(&m_refreshed);
            m_refreshed.provider = m_provider.get();
        }
        return *m_provider;
    }
    // 100 m links of 100 units a metre: the arrow of instruction 0 turning onto driving link 2 is
    // 10000, 17000, 20000, 23000, 30000.
    uint32 FourLinks()
    {
        m_builder->Links(LegacyRouteBuilder::Straight({100, 100, 100, 100}, 100));
        return m_builder->Instruction(2, 0, 90.0, {1, 2});
    }
    // The layer's reading of a tile: the points of each item, in order.
    std::vector<std::vector<pz::Vec2<int>>> Read(const dp::TTilePtr& tile)
    {
        auto* arrows = static_cast<CTurnArrowsDataProvider::TTile*>(tile.get());
        std::vector<std::vector<pz::Vec2<int>>> read;
        const uint32 n = arrows->GetItemsCount(0);
        for (uint32 i = 0; i < n; ++i) {
            const auto* item = arrows->GetItemAt(i, 0);
            const pz::Vec2<int>* v = item->GetVertices();
            read.emplace_back(v, v + item->GetVerticesCount());
        }
        return read;
    }
    dp::TTilePtr Loaded(uint32 tile)
    {
        dp::TTilePtr made = Provider().CreateTile(tile);
        Provider().Process(made, pz::BinMem());
        return made;
    }
    TIndexes Listed(uint32 tile)
    {
        const pz::vector<uint32> listed = Provider().GetTileArrows(tile);
        return TIndexes(listed.begin(), listed.end());
    }
    static TIndexes Items(const dp::TTilePtr& tile)
    {
        const auto& items = static_cast<CTurnArrowsDataProvider::TTile*>(tile.get())->m_items;
        return TIndexes(items.begin(), items.end());
    }

    pz::shared_ptr<FakeRouteSys> m_route;
    std::unique_ptr<LegacyRouteBuilder> m_builder;
    std::unique_ptr<View> m_other;
    pz::shared_ptr<CTurnArrowsDataProvider> m_provider;
    RefreshRecorder m_refreshed;
};

// ---------------------------------------------------------------------------------------------
// Showing and hiding

TEST_F(TurnArrowsTest, OneArrowInTwoViewsHiddenInOneStaysInTheOther)
{
    const uint32 index = FourLinks();
    pz::Vec2<int> position(-1, -1);
    double heading = -1;
    Provider().ShowArrow(index, m_view.get(), position, heading);
    const auto built = Provider().GetArrow(index);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->m_points.size(), 5u);
    EXPECT_EQ(position, pz::Vec2<int>(20000, 0)) << "the middle point";
    EXPECT_EQ(heading, 90.0);
    // The arrow's tiles, each once, in point order.
    std::vector<dp::TTileId> tiles;
    for (const pz::Vec2<int>& point : built->m_points)
        if (std::find(tiles.begin(), tiles.end(), TileOf(point)) == tiles.end())
            tiles.push_back(TileOf(point));
    EXPECT_EQ(m_refreshed.tiles, tiles);
    // The second view's layer built the tiles with zero widths for the arrow: they are built
    // again; showing it again in a view that shows it changes nothing.
    m_refreshed.tiles.clear();
    Provider().ShowArrow(index, m_other.get(), position, heading);
    EXPECT_EQ(Provider().GetArrow(index), built) << "one arrow for both views";
    EXPECT_EQ(built->m_views.size(), 2u);
    EXPECT_EQ(m_refreshed.tiles, tiles);
    m_refreshed.tiles.clear();
    Provider().ShowArrow(index, m_other.get(), position, heading);
    EXPECT_TRUE(m_refreshed.tiles.empty());

    const uint32 tile = TileOf(pz::Vec2<int>(20000, 0));
    Provider().HideArrow(index, m_view.get());
    ASSERT_EQ(Provider().GetArrow(index), built);
    EXPECT_EQ(m_refreshed.tiles, tiles) << "the views' widths change";
    // The hidden view's layer gets zero widths for the arrow, the other view's keeps them.
    dp::TTilePtr loaded = Loaded(tile);
    auto* arrows = static_cast<CTurnArrowsDataProvider::TTile*>(loaded.get());
    ASSERT_EQ(arrows->GetItemsCount(0), 1u);
    const auto* item = arrows->GetItemAt(0, 0);
    ASSERT_NE(item, nullptr);
    TLineProperties style;
    style.m_width = 4;
    style.m_totalWidth = 8;
    Provider().UpdateProperties(*item, 10, style);
    EXPECT_EQ(style.m_width, 0.0);
    EXPECT_EQ(style.m_totalWidth, 0.0);
    qorImpl::SDK::SetCurrentMapView(m_other.get(), false);
    style.m_width = 4;
    style.m_totalWidth = 8;
    Provider().UpdateProperties(*item, 10, style);
    EXPECT_EQ(style.m_width, 4.0);
    EXPECT_EQ(style.m_totalWidth, 8.0);

    // The last view removes the arrow and its tile; the tile's current arrow is still readable.
    m_refreshed.tiles.clear();
    Provider().HideArrow(index, m_other.get());
    EXPECT_FALSE(Provider().GetArrow(index));
    EXPECT_TRUE(Listed(tile).empty());
    dp::TTileId cached = 0;
    EXPECT_FALSE(Provider().IsTileCached(tile, cached));
    EXPECT_EQ(m_refreshed.tiles, tiles);
    EXPECT_EQ(item->GetVerticesCount(), 5u);
    EXPECT_EQ(item->GetVertices()[2], pz::Vec2<int>(20000, 0));
    // Read again, the item's arrow has gone.
    EXPECT_EQ(Read(loaded), (std::vector<std::vector<pz::Vec2<int>>>{{}}));
    // Hiding what is not shown does nothing.
    m_refreshed.tiles.clear();
    Provider().HideArrow(index, m_other.get());
    EXPECT_TRUE(m_refreshed.tiles.empty());
}

TEST_F(TurnArrowsTest, IndexAtTheSegmentCountChangesNothing)
{
    const uint32 index = FourLinks();
    pz::Vec2<int> position(7, 8);
    double heading = 9;
    Provider().ShowArrow(index + 1, m_view.get(), position, heading);
    EXPECT_EQ(position, pz::Vec2<int>(7, 8));
    EXPECT_EQ(heading, 9.0);
    EXPECT_FALSE(Provider().GetArrow(index + 1));
    EXPECT_TRUE(m_refreshed.tiles.empty());
}

struct WaypointCase {
    const char* name;
    IRDGuidanceDirection::EDirection direction;
    int mode;
    int16 waypoint;
    pz::Vec2<int> expected;
};

// The kinds come from the route description's own directions, whose texts are "»" (0xC6D9E12E)
// for leaving a waypoint and "«" (0x066A21B6) for reaching one: the arrows read them alike.
TEST_F(TurnArrowsTest, LeavingOrReachingAWaypointBuildsNoArrow)
{
    using D = IRDGuidanceDirection;
    const WaypointCase cases[] = {
        {"LeavingTheStartOnALinkWithoutWaypointGivesItsFirstShapePoint", D::EDDeparture, 0, 0x7FFF,
         pz::Vec2<int>(20000, 0)},
        {"LeavingAWaypointGivesTheWaypointOnItsLink", D::EDDepartureWaypoint, 0, 1, pz::Vec2<int>(25000, 17)},
        {"ReachingAWaypointGivesTheWaypointOnItsLink", D::EDArrivalWaypoint, 0, 1, pz::Vec2<int>(25000, 17)},
        {"ReachingTheDestinationOnALinkWithoutWaypointGivesItsFirstShapePoint", D::EDArrival, 0, 0x7FFF,
         pz::Vec2<int>(20000, 0)},
        {"PublicTransportGivesTheSegmentsOwn", D::EDArrival, 4, 1, pz::Vec2<int>(-5, -6)},
    };
    for (const WaypointCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRDGuidanceDirection direction;
        direction.m_eDirection = c.direction;
        const uint32 kind = direction.GetDirectionLegacy();
        EXPECT_EQ(kind, direction.IsDeparture() ? 0xC6D9E12Eu : 0x066A21B6u);
        m_provider.reset();
        m_route = FakeRouteSys::New();
        m_builder.reset(new LegacyRouteBuilder(*m_route));
        m_route->GetPreferences().SetTransportMode(qor::ERouteTransportMode(c.mode));
        for (const pz::Vec2<int>& onLink : {pz::Vec2<int>(0, 0), pz::Vec2<int>(25000, 17)}) {
            TWayPoint waypoint;
            waypoint.SetCoordinateOnLink(onLink);
            ASSERT_TRUE(m_route->m_waypoints.InsertWaypoint(waypoint, m_route->m_waypoints.GetCount(), false));
        }
        std::vector<TSpec> links = LegacyRouteBuilder::Straight({100, 100, 100, 100}, 100);
        links[2].waypoint = c.waypoint;
        m_builder->Links(links);
        const uint32 index = m_builder->Instruction(2, kind, 90.0, {1, 2}, pz::Vec2<int>(-5, -6));
        pz::Vec2<int> position(1, 1);
        double heading = 33;
        m_refreshed.tiles.clear();
        Provider().ShowArrow(index, m_view.get(), position, heading);
        EXPECT_EQ(position, c.expected);
        EXPECT_EQ(heading, 0.0);
        EXPECT_FALSE(Provider().GetArrow(index));
        EXPECT_TRUE(m_refreshed.tiles.empty());
    }
}

TEST_F(TurnArrowsTest, ArrowWithoutPointsTakesItsPositionFromTheRouteElement)
{
    // A turn on the first link: no points, no tile.
    m_builder->Links(LegacyRouteBuilder::Straight({100, 100, 100}, 100));
    const uint32 index = m_builder->Instruction(0, 0, 45.0, {0, 1});
    pz::Vec2<int> position(1, 1);
    double heading = 0;
    Provider().ShowArrow(index, m_view.get(), position, heading);
    const auto arrow = Provider().GetArrow(index);
    ASSERT_TRUE(arrow);
    EXPECT_TRUE(arrow->m_points.empty());
    EXPECT_EQ(arrow->m_type, 0xFFFFFFFFu);
    EXPECT_EQ(position, pz::Vec2<int>(10000, 0)) << "the first shape point of the element's last link";
    EXPECT_EQ(heading, 45.0);
    EXPECT_TRUE(m_refreshed.tiles.empty());
}

TEST_F(TurnArrowsTest, GoneRouteGivesNoArrowsAndNoTiles)
{
    const uint32 index = FourLinks();
    Provider();
    m_builder.reset();
    m_route.reset();
    pz::Vec2<int> position(1, 2);
    double heading = 3;
    Provider().ShowArrow(index, m_view.get(), position, heading);
    EXPECT_EQ(position, pz::Vec2<int>(1, 2));
    EXPECT_FALSE(Provider().GetArrow(index));
    dp::TTileId cached = 0;
    EXPECT_FALSE(Provider().IsTileCached(TileOf(pz::Vec2<int>(20000, 0)), cached));
    // Nor any style: the route has no render settings.
    TLineProperties style;
    style.m_width = 4;
    Provider().UpdateProperties(10, style);
    EXPECT_EQ(style.m_width, 4.0);
}

// ---------------------------------------------------------------------------------------------
// The tile index

TEST_F(TurnArrowsTest, EveryTileOfAPointListsTheArrowOnceAndACrossedTileDoesNot)
{
    const int s = int(qttools::CQTOps::m_QTDefs.GetTileSide(12));
    pz::Envelope<int> home;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(TileOf(pz::Vec2<int>(0, 0)), home);
    const pz::Vec2<int> p((home.left + home.right) / 2, (home.top + home.bottom) / 2);
    auto at = [&](double tiles) { return pz::Vec2<int>(p.x + int(tiles * s), p.y); };
    // Driving links: a stub, 3 tiles west to the turn, half a tile east, on half a tile; every
    // link 100 m. The first arrow is lead 3 tiles west, tail 0.9 west, the turn, head 0.15 east,
    // trail 0.5 east; the second turns half a tile east.
    std::vector<TSpec> links(4);
    const pz::Vec2<int> ends[5] = {at(-4), at(-3), p, at(0.5), at(1.0)};
    for (size_t i = 0; i < 4; ++i) {
        links[i].shape = {ends[i], ends[i + 1]};
        links[i].metres = 100;
    }
    m_builder->Links(links);
    const uint32 first = m_builder->Instruction(2);
    const uint32 second = m_builder->Instruction(3);

    pz::Vec2<int> position;
    double heading = 0;
    Provider().ShowArrow(second, m_view.get(), position, heading);
    Provider().ShowArrow(first, m_view.get(), position, heading);
    const auto arrow = Provider().GetArrow(first);
    ASSERT_TRUE(arrow);
    ASSERT_EQ(arrow->m_points.size(), 5u);
    const uint32 west = TileOf(at(-3)), tail = TileOf(at(-0.9)), crossed = TileOf(at(-2)), turn = TileOf(p);
    ASSERT_EQ(TileOf(arrow->m_points[0]), west);
    ASSERT_EQ(TileOf(arrow->m_points[1]), tail);
    ASSERT_NE(crossed, west);
    ASSERT_NE(crossed, tail);
    EXPECT_EQ(Listed(west), TIndexes{first});
    EXPECT_EQ(Listed(tail), TIndexes{first});
    EXPECT_TRUE(Listed(crossed).empty());
    // Two points of each arrow in the turn's tile; each arrow once, in the order shown.
    EXPECT_EQ(Listed(turn), (TIndexes{second, first}));

    dp::TTileId cached = 0;
    EXPECT_TRUE(Provider().IsTileCached(turn, cached));
    EXPECT_EQ(cached, dp::TTileId(turn));
    EXPECT_FALSE(Provider().IsTileCached(crossed, cached));
    EXPECT_EQ(cached, dp::TTileId(crossed));
    // Deeper than level 12 never is, whatever its low bits.
    EXPECT_FALSE(Provider().IsTileCached((dp::TTileId(1) << 32) | turn, cached));
    EXPECT_EQ(cached, dp::TTileId(turn));

    // A tile is filled once, in the index's order.
    dp::TTilePtr loaded = Loaded(turn);
    EXPECT_EQ(Items(loaded), (TIndexes{second, first}));
    Provider().HideArrow(second, m_view.get());
    Provider().Process(loaded, pz::BinMem());
    EXPECT_EQ(Items(loaded), (TIndexes{second, first}));
    EXPECT_EQ(Items(Loaded(turn)), TIndexes{first});
    EXPECT_TRUE(Items(Loaded(crossed)).empty());
    Provider().Process(dp::TTilePtr(), pz::BinMem());
}

TEST_F(TurnArrowsTest, LeadAndTrailMarkersListNoTile)
{
    // The head link's two points are one: its cut is that point, so the trail is a marker.
    std::vector<TSpec> links = LegacyRouteBuilder::Straight({100, 100, 50, 100}, 100);
    links[2].shape = {links[2].shape.front(), links[2].shape.front()};
    links[3].shape = {pz::Vec2<int>(20000, 0), pz::Vec2<int>(30000, 0)};
    m_builder->Links(links);
    const uint32 index = m_builder->Instruction(2);
    pz::Vec2<int> position;
    double heading = 0;
    Provider().ShowArrow(index, m_view.get(), position, heading);
    const auto arrow = Provider().GetArrow(index);
    ASSERT_TRUE(arrow);
    ASSERT_TRUE(CTurnArrowsDataProvider::IsNoPoint(arrow->m_points.back()));
    const uint32 marker = TileOf(arrow->m_points.back());
    ASSERT_NE(marker, TileOf(pz::Vec2<int>(20000, 0)));
    EXPECT_TRUE(Listed(marker).empty());
    EXPECT_EQ(std::count(m_refreshed.tiles.begin(), m_refreshed.tiles.end(), dp::TTileId(marker)), 0);
}

TEST_F(TurnArrowsTest, ResetForgetsEveryArrowAndTile)
{
    const uint32 index = FourLinks();
    pz::Vec2<int> position;
    double heading = 0;
    Provider().ShowArrow(index, m_view.get(), position, heading);
    m_refreshed.watched = TileOf(pz::Vec2<int>(20000, 0));
    Provider().ResetArrows();
    EXPECT_EQ(m_refreshed.cachedOnFlush, std::vector<bool>{false}) << "the flush came before the old arrows went";
    EXPECT_FALSE(Provider().GetArrow(index));
    EXPECT_TRUE(Listed(TileOf(pz::Vec2<int>(20000, 0))).empty());
    // Built again by the next show.
    Provider().ShowArrow(index, m_view.get(), position, heading);
    EXPECT_TRUE(Provider().GetArrow(index));
}

// ---------------------------------------------------------------------------------------------
// The route presentation's side

TEST_F(TurnArrowsTest, RoutePresentationMakesTheProviderOnceAndForwards)
{
    const uint32 index = FourLinks();
    CRouteDataProvider presentation(m_route);
    pz::Vec2<int> position(1, 1);
    double heading = 0;
    presentation.ShowTurnArrow(index, m_view.get(), position, heading);
    EXPECT_EQ(position, pz::Vec2<int>(1, 1)) << "nothing before the route's data";
    presentation.Init();
    const pz::shared_ptr<CTurnArrowsDataProvider> provider = presentation.GetTurnArrowsProvider();
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->GetSourceId(), 8u);
    EXPECT_EQ(provider->GetParamId(), 7u);
    presentation.ShowTurnArrow(index, m_view.get(), position, heading);
    EXPECT_EQ(position, pz::Vec2<int>(20000, 0));
    EXPECT_TRUE(provider->GetArrow(index));
    // New route data: the same provider, its arrows forgotten.
    presentation.Init();
    EXPECT_EQ(presentation.GetTurnArrowsProvider(), provider);
    EXPECT_FALSE(provider->GetArrow(index));
    presentation.ShowTurnArrow(index, m_view.get(), position, heading);
    presentation.HideTurnArrow(index, m_view.get());
    EXPECT_FALSE(provider->GetArrow(index));
}

} // namespace TurnArrowsDataProvider_test
} // namespace
