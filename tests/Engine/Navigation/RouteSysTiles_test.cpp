// The map tiles under a live route: of a path, its links' tiles from the route's last link back,
// a tile repeated only after another; of a range, the level-12 tiles its outline covers by more
// than a border or a corner.
#include "support/DescribedRouteSys.h"
#include "support/PlatformFixture.h"

#include <Engine/ApiImpl/ListImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>

#include <gtest/gtest.h>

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

} // namespace RouteSysTiles_test
} // namespace
