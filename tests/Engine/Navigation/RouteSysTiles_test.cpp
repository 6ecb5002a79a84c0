// The map tiles under a live route: of a path, its links' tiles from the route's last link back,
// a tile repeated only after another; of a range, the level-12 tiles its outline covers by more
// than a border or a corner. And the download of the tiles ahead of a followed route.
#include "support/DescribedRouteSys.h"
#include "support/PlatformFixture.h"

#include <Engine/ApiImpl/ListImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/RoutingParams.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
namespace RouteSysTiles_test {

using Tiles = std::vector<uint32>;

class TilesRoute : public qortest::DescribedRouteSys {
public:
    // Path links whose tiles are these, in driving order.
    void DrivenThrough(const Tiles& driving)
    {
        m_pathLinks.clear();
        // Stored from the route's last link.
        for (auto tile = driving.rbegin(); tile != driving.rend(); ++tile) {
            TLinkPathData link;
            link.m_linkIdHigh = int32(*tile);
            m_pathLinks.push_back(link);
        }
    }
    // Path links of these tiles and lengths (metres), in driving order.
    void DrivenOver(const std::vector<std::pair<uint32, int32>>& driving)
    {
        m_pathLinks.clear();
        for (auto link = driving.rbegin(); link != driving.rend(); ++link) {
            TLinkPathData data;
            data.m_linkIdHigh = int32(link->first);
            data.m_length = link->second;
            data.m_length2 = link->second;
            m_pathLinks.push_back(data);
        }
    }
    // The alarms' look-ahead in metres.
    void AlarmsReach(uint32 metres) { m_lookAhead.m_distance = metres; }
    CRouteAlarms* GetAlarms() const override { return &m_lookAhead; }
    // A range result whose outline is ring (engine units, closed), as the range description holds
    // it: one route link in the leg's second element.
    void RangeOf(const std::vector<pz::Vec2<int>>& ring)
    {
        qorImpl::CListImpl<int, int> ranges;
        ranges.AppendItem(600);
        GetPreferences().SetRouteRanges(ranges, 100);
        pz::shared_ptr<CBaseRoute> computed = pz::make_shared<CBaseRoute>();
        CRouteDescription& description = static_cast<CRouteDescription&>(*computed->GetDescription());
        pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
        pz::shared_ptr<CRDRouteElement> start = pz::make_shared<CRDRouteElement>();
        pz::shared_ptr<CRDRouteElement> area = pz::make_shared<CRDRouteElement>();
        pz::shared_ptr<CRDRouteLink> outline = pz::make_shared<CRDRouteLink>();
        for (const pz::Vec2<int>& p : ring) {
            CCoordinate* c = new CCoordinate;
            c->AssignN(p);
            outline->m_geometryRaw.push_back(c);
            outline->m_envelope.Compute(p);
        }
        area->m_routeLinks.push_back(outline);
        area->m_envelope = outline->m_envelope;
        segment->m_routeElements.push_back(start);
        segment->m_routeElements.push_back(area);
        segment->m_envelope = outline->m_envelope;
        description.m_segments.push_back(segment);
        description.m_envelope = outline->m_envelope;
        m_baseRoute = computed;
    }

private:
    struct LookAhead : CRouteAlarms {
        uint32 GetMaxAlarmDistance() const override { return m_distance; }
        uint32 m_distance = 0;
    };
    mutable LookAhead m_lookAhead;
};

const qttools::CQTDef& Grid() { return qttools::CQTOps::m_QTDefs; }

// The level-12 tile at 45 N 10 E and its envelope (top is its southern edge).
uint32 Home() { return Grid().GetTileId(pz::Vec2<int>(32000000, 144000000), 12); }
pz::Envelope<int> EnvelopeOf(uint32 tile)
{
    pz::Envelope<int> e;
    Grid().GetTileEnvelope(tile, e);
    return e;
}

class RouteTiles : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        CRouteSys::ReleaseStaticData();
        PlatformTest::TearDown();
    }
};

TEST_F(RouteTiles, PathListsItsLinksTilesFromTheDestinationBack)
{
    const uint32 a = 0x80010002u, b = 0x80010003u, c = 0x80020003u;
    const struct {
        Tiles driving, before, expected;
    } cases[] = {
        {{a, a, b}, {}, {b, a}},
        // A vector that already ends with the first tile does not take it again.
        {{a, a, b}, {c, b}, {c, b, a}},
        {{a, b, a}, {}, {a, b, a}},
        {{}, {c}, {c}},
    };
    for (const auto& k : cases) {
        const pz::shared_ptr<TilesRoute> route = pz::make_shared<TilesRoute>();
        route->DrivenThrough(k.driving);
        pz::vector<uint32> tiles;
        for (uint32 t : k.before)
            tiles.push_back(t);
        route->GetTilesList(tiles);
        EXPECT_EQ(Tiles(tiles.begin(), tiles.end()), k.expected) << k.driving.size() << " " << k.before.size();
    }
}

TEST_F(RouteTiles, RangeListsTheTilesItsOutlineCovers)
{
    const uint32 home = Home();
    const pz::Envelope<int> e = EnvelopeOf(home);
    const int side = e.right - e.left;
    const int q = side / 4;
    const uint32 east = Grid().GetTileId(pz::Vec2<int>(e.right + q, e.top + q), 12);
    const uint32 northEast = Grid().GetTileId(pz::Vec2<int>(e.right + q, e.bottom + q), 12);
    ASSERT_NE(east, home);
    using P = pz::Vec2<int>;
    const struct {
        const char* name;
        std::vector<P> ring;
        Tiles expected;
    } cases[] = {
        {"inside one tile", {P(e.left + q, e.top + q), P(e.left + 3 * q, e.top + q), P(e.left + 3 * q, e.top + 3 * q),
                             P(e.left + q, e.top + 3 * q), P(e.left + q, e.top + q)},
         {home}},
        {"touching the north-east corner", {P(e.left + q, e.top + q), P(e.right, e.bottom), P(e.left + q, e.top + 3 * q),
                                            P(e.left + q, e.top + q)},
         {home}},
        // Its box takes in the tile north, which the outline meets at its south-east corner only.
        {"meeting a tile at its corner",
         {P(e.right - q, e.top + q), P(e.right + 2 * q, e.top + q), P(e.right + 2 * q, e.bottom + q),
          P(e.right, e.bottom), P(e.right - q, e.top + q)},
         {home, east, northEast}},
        // ... and along a stretch of its southern edge.
        {"meeting a tile along its edge",
         {P(e.right - 2 * q, e.top + q), P(e.right + 2 * q, e.top + q), P(e.right + 2 * q, e.bottom + q),
          P(e.right, e.bottom), P(e.right - 2 * q, e.bottom), P(e.right - 2 * q, e.top + q)},
         {home, east, northEast}},
        {"across the eastern edge", {P(e.right - q, e.top + q), P(e.right + q, e.top + q), P(e.right + q, e.top + 3 * q),
                                     P(e.right - q, e.top + 3 * q), P(e.right - q, e.top + q)},
         {home, east}},
    };
    for (const auto& k : cases) {
        const pz::shared_ptr<TilesRoute> route = pz::make_shared<TilesRoute>();
        route->RangeOf(k.ring);
        ASSERT_EQ(route->GetResultType(), 1);
        pz::vector<uint32> tiles;
        route->GetTilesList(tiles);
        EXPECT_EQ(Tiles(tiles.begin(), tiles.end()), k.expected) << k.name;
    }

    // A range without a computed route, and a route's path links, give nothing for a range.
    const pz::shared_ptr<TilesRoute> none = pz::make_shared<TilesRoute>();
    none->RangeOf({P(e.left + q, e.top + q), P(e.left + 3 * q, e.top + q), P(e.left + q, e.top + q)});
    none->DrivenThrough({home});
    none->m_baseRoute.reset();
    pz::vector<uint32> tiles;
    none->GetTilesList(tiles);
    EXPECT_TRUE(tiles.empty());
}

// The map service's state and the downloads asked for, through the route's tile hooks.
class LookAheadTiles : public RouteTiles {
protected:
    void SetUp() override
    {
        RouteTiles::SetUp();
        m_params = CRoutingParams::Instance();
        ASSERT_TRUE(m_params);
        m_oldAhead = m_params->GetDownloadDataAheadDistance();
        CRouteSys::TWaypointsTilesHook& hook = CRouteSys::WaypointsTilesHook();
        hook.m_mapServiceOnline = [this] { return m_online; };
        hook.m_download = [this](const pz::vector<uint64>& tiles, const pz::procedure<void>&,
                                 const pz::procedure<void>&, const pz::shared_ptr<int32>&) {
            m_asked.emplace_back(tiles.begin(), tiles.end());
        };
    }
    void TearDown() override
    {
        CRouteSys::WaypointsTilesHook() = CRouteSys::TWaypointsTilesHook();
        m_params->SetDownloadDataAheadDistance(m_oldAhead);
        m_params.reset();
        RouteTiles::TearDown();
    }

    bool m_online = true;
    std::vector<std::vector<uint64>> m_asked;
    pz::shared_ptr<CRoutingParams> m_params;
    uint32 m_oldAhead = 0;
};

TEST_F(LookAheadTiles, AsksForTheTilesAheadAsFarAsTheLookAheadReaches)
{
    const uint32 a = 0x80010002u, b = 0x80010003u, c = 0x80020003u, d = 0x80020004u;
    // Driving order; path-link index 5 is the first link, 0 the last.
    const std::vector<std::pair<uint32, int32>> route = {{a, 100}, {a, 100}, {b, 300}, {c, 500}, {c, 200}, {d, 100}};
    using Ids = std::vector<uint64>;
    const struct {
        const char* name;
        uint32 alarms, ahead, index;
        Ids expected;
    } cases[] = {
        // 100 + 100 leave 50 m, which the 300 m link reaches.
        {"past the end starts at the first link", 250, 0, 99, {a, b}},
        {"the last index", 250, 0, 5, {a, b}},
        {"the larger is the download distance", 100, 600, 99, {a, b, c}},
        {"the larger is the alarm distance", 600, 100, 99, {a, b, c}},
        {"from a link further on", 0, 450, 3, {b, c}},
        {"the current link longer than the look-ahead", 0, 400, 2, {c}},
        // A link exactly as long as what is left is the last one.
        {"a link just reaching it", 0, 200, 5, {a}},
        {"to the destination, a tile once per stretch", 0, 100000, 5, {a, b, c, d}},
        {"nothing ahead", 0, 0, 5, {}},
    };
    for (const auto& k : cases) {
        const pz::shared_ptr<TilesRoute> live = pz::make_shared<TilesRoute>();
        live->DrivenOver(route);
        live->AlarmsReach(k.alarms);
        m_params->SetDownloadDataAheadDistance(k.ahead);
        m_asked.clear();
        EXPECT_TRUE(live->DownloadAheadRouteTiles(k.index)) << k.name;
        // Asked also with an empty list.
        ASSERT_EQ(m_asked.size(), 1u) << k.name;
        EXPECT_EQ(m_asked[0], k.expected) << k.name;
    }
}

TEST_F(LookAheadTiles, NothingIsAskedOfflineOrWithoutLinks)
{
    m_params->SetDownloadDataAheadDistance(1000);
    const pz::shared_ptr<TilesRoute> live = pz::make_shared<TilesRoute>();
    live->DrivenOver({{0x80010002u, 100}});
    m_online = false;
    EXPECT_FALSE(live->DownloadAheadRouteTiles(0));
    m_online = true;
    const pz::shared_ptr<TilesRoute> empty = pz::make_shared<TilesRoute>();
    EXPECT_FALSE(empty->DownloadAheadRouteTiles(0));
    EXPECT_TRUE(m_asked.empty());
}

} // namespace RouteSysTiles_test
} // namespace
