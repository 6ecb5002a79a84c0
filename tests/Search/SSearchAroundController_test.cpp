// The around and area search controllers: the nearest-first level-12 tiles, the reach test, the
// kinds' distance checks, the polygon's pieces and the search domain of a level.
#include "support/PlatformFixture.h"

#include <DBTools/DBTools.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_algo.h>
#include <QTreeTools/QTreeDef.h>
#include <Search/SSearchAround_Controller.h>

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

namespace area_controller_test {

using G = pz::Geometry2D<int>;
using qttools::CQTDef;
using qttools::CQTOps;

// Map units run at 3,200,000 to the degree: 45 * 3,200,000 = 144,000,000, and the 10 degrees of
// kLon give 32,000,000.
constexpr int kLat = 144000000; // 45 degrees north, map units
constexpr int kLon = 32000000;  // 10 degrees east

uint32 Side(unsigned level) { return CQTOps::m_QTDefs.GetTileSide(level); }
// The subtraction is done unsigned, so the offset from the tree's left edge comes out right even
// where the signed difference would not fit an int. A position left of that edge would wrap to a
// huge column.
uint32 Column(int x, unsigned level = 12) { return (uint32(x) - uint32(CQTDef::Qtree_Left)) / Side(level); }
uint32 Row(int y, unsigned level = 12) { return (uint32(y) - uint32(CQTDef::Qtree_Top)) / Side(level); }
// A level-12 id has bit 31 set as its marker, the row from bit 16 up and the column in the low 16
// bits.
uint32 Tile12(uint32 column, uint32 row) { return 0x80000000u | row << 16 | column; }
// The left or top edge of a level-12 column or row.
int ColumnEdge(uint32 column) { return int(uint32(CQTDef::Qtree_Left) + column * Side(12)); }
// Inverse of Row for a row's first unit: Row(RowEdge(r)) is r again, and Row(RowEdge(r) - 1) is r
// - 1. The cases below place envelopes exactly on or just beside borders with it.
int RowEdge(uint32 row) { return int(uint32(CQTDef::Qtree_Top) + row * Side(12)); }
// The level is read from the id itself, so this also serves the ids of mixed levels in the tile
// list test.
pz::Envelope<int> TileEnvelope(uint32 tile)
{
    pz::Envelope<int> e;
    CQTOps::m_QTDefs.GetTileEnvelope(tile, e);
    return e;
}
// The edges are added as int before halving, so their sum must fit 32 bits. The tests compare sort
// keys and reference positions built from this point exactly, so its rounding has to agree with
// the controllers'.
pz::Vec2<int> Mid(const pz::Envelope<int>& e) { return pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2); }

// The oracle order: the heap sort of the same (tile, key) pairs.
std::vector<unsigned> HeapOrder(std::vector<std::pair<unsigned, uint64>> keyed)
{
    // A heap sort does not keep equal keys in input order, and the comparison looks at the key
    // alone. Where distances tie, the result depends on the order the pairs come in, so callers
    // must pass them in the order the controller collects its tiles.
    pz::hsort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<unsigned> out;
    for (const auto& k : keyed)
        out.push_back(k.first);
    return out;
}

// An area as the request holds it: the kind's type and fields (the circle's envelope its square).
class Area : public TSearchInput::ISearchArea {
public:
    // 0 is a rectangle, 1 a circle, 2 a polygon and 3 a tile list, as the factories below set it.
    uint32 GetType() const override { return m_type; }
    const pz::Envelope<int>& GetEnvelope() const override { return m_envelope; }
    // Null for every kind but the tile list. The pointer leads into this object, so it is good
    // only while the area lives.
    const pz::vector<unsigned int>* GetCoveredTiles() const override { return m_type == 3 ? &m_tiles : nullptr; }
    const pz::vector<pz::Vec2<int>>* GetContour() const override { return m_type == 2 ? &m_contour : nullptr; }
    uint32 GetRadius() const override { return m_radius; }
    // Demanded by the interface; it writes nothing and reports failure.
    bool Encode(pz::StructEncoder&) const override { return false; }

    static pz::shared_ptr<Area> Rectangle(const pz::Envelope<int>& e) { return Make(0, e); }
    static pz::shared_ptr<Area> Circle(const pz::Vec2<int>& centre, uint32 radius, int halfSide)
    {
        // Radius and half side are passed separately and nothing here checks that they agree. A
        // half side of 1440 gives an envelope 2880 units wide and high.
        pz::shared_ptr<Area> a = Make(1, pz::Envelope<int>(centre.x - halfSide, centre.y - halfSide, centre.x + halfSide,
                                                          centre.y + halfSide, false));
        a->m_radius = radius;
        return a;
    }
    // The ring closed, its envelope the points' box.
    static pz::shared_ptr<Area> Polygon(pz::vector<pz::Vec2<int>> ring)
    {
        // Repeating the first point makes the closing edge part of the contour, so three corners
        // are stored as four points. The ring must hold at least one point.
        ring.push_back(ring.front());
        pz::Envelope<int> e;
        e.Compute(ring.data(), unsigned(ring.size()));
        pz::shared_ptr<Area> a = Make(2, e);
        a->m_contour = ring;
        return a;
    }
    static pz::shared_ptr<Area> Tiles(const pz::vector<unsigned>& tiles)
    {
        // The envelope stays as default constructed; for this kind the tile ids alone say where
        // the area lies.
        pz::shared_ptr<Area> a = Make(3, pz::Envelope<int>());
        a->m_tiles = tiles;
        return a;
    }
    // Sets what all kinds share; the other factories add their own field to the returned object
    // afterwards.
    static pz::shared_ptr<Area> Make(uint32 type, const pz::Envelope<int>& e)
    {
        pz::shared_ptr<Area> a = pz::make_shared<Area>();
        a->m_type = type;
        a->m_envelope = e;
        return a;
    }

    uint32 m_type = 0;
    pz::Envelope<int> m_envelope;
    pz::vector<unsigned int> m_tiles;
    pz::vector<pz::Vec2<int>> m_contour;
    uint32 m_radius = 0;
};

// Copies into the standard vector, so that a list can be compared with HeapOrder's result and
// printed when they differ.
std::vector<unsigned> List(const pz::vector<unsigned>& v) { return std::vector<unsigned>(v.begin(), v.end()); }

// Gives each test its own tools, set to the latitude of the test positions, on a running platform.
class SearchControllerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_tools.reset(new CDBTools());
        m_tools->SetWGS84Latitude(kLat);
    }
    void TearDown() override
    {
        // The tools go before the platform that they were created on is shut down.
        m_tools.reset();
        PlatformTest::TearDown();
    }
    // Local points count half metres: the tests turn metres into local units by doubling and come
    // back by halving.
    pz::Vec2<int> Local(const pz::Vec2<int>& p) const { return m_tools->GetWGS84Utils().TransformWGS84ToPixel(p); }
    // The map point of a local point.
    pz::Vec2<int> Map(const pz::Vec2<int>& local) const { return m_tools->GetWGS84Utils().TransformPixelToWGS84(local); }
    // The tiles of [c0, c1) x [r0, r1), rows outer, keyed to centre.
    static std::vector<std::pair<unsigned, uint64>> Keyed(uint32 c0, uint32 c1, uint32 r0, uint32 r1, pz::Vec2<int> centre)
    {
        // Rows outer and columns inner is part of the result, since HeapOrder settles ties by
        // input order. Keys are squared distances in map units, held in 64 bits.
        std::vector<std::pair<unsigned, uint64>> keyed;
        for (uint32 r = r0; r < r1; ++r)
            for (uint32 c = c0; c < c1; ++c)
                keyed.emplace_back(Tile12(c, r), G::SquareDistance(Mid(TileEnvelope(Tile12(c, r))), centre));
        return keyed;
    }

    std::unique_ptr<CDBTools> m_tools;
};

TEST_F(SearchControllerTest, AroundTilesAreTheEnvelopesTilesNearestToItsCentreFirst)
{
    const uint32 c = Column(kLon), r = Row(kLat);
    struct Case {
        const char* name;
        pz::Envelope<int> envelope;
        uint32 c0, c1, r0, r1;
    };
    // The corner of the reference tile with the smallest coordinates. Latitude grows northwards,
    // so an envelope's top is its southern edge.
    const int x0 = ColumnEdge(c), y0 = RowEdge(r);
    const Case cases[] = {
        // Three columns and two rows, the right edge on a tile border: no fourth column.
        {"border", pz::Envelope<int>(x0 + 100, y0 + 5, ColumnEdge(c + 3), RowEdge(r + 1) + 7, false), c, c + 3, r, r + 2},
        // A little beyond the border takes the next column.
        {"past border", pz::Envelope<int>(x0 + 100, y0 + 5, ColumnEdge(c + 3) + 1, RowEdge(r + 1) + 7, false), c, c + 4, r, r + 2},
        {"one unit", pz::Envelope<int>(kLon, kLat, kLon + 1, kLat + 1, false), c, c + 1, r, r + 1},
        // Centred on the middle one of 3 x 3 tiles: the edge and corner neighbours tie.
        {"ties", pz::Envelope<int>(x0, y0, ColumnEdge(c + 3), RowEdge(r + 3), false), c, c + 3, r, r + 3},
        {"unit at a corner", pz::Envelope<int>(x0, y0, x0 + 1, y0 + 1, false), c, c + 1, r, r + 1},
    };
    for (const Case& k : cases) {
        CArroundSearchController controller;
        ASSERT_TRUE(controller.Init(k.envelope, m_tools.get())) << k.name;
        // Compares the whole sequence, including the order among tiles at equal distance.
        EXPECT_EQ(List(controller.m_tileList), HeapOrder(Keyed(k.c0, k.c1, k.r0, k.r1, Mid(k.envelope)))) << k.name;
        // The reference position is kept in local units, although the tiles were sorted by
        // distances in map units.
        EXPECT_EQ(controller.m_refPos, Local(Mid(k.envelope))) << k.name;
        EXPECT_EQ(controller.m_envelope.right, k.envelope.right) << k.name;
        EXPECT_EQ(controller.m_tools, m_tools.get()) << k.name;
        EXPECT_EQ(controller.GetNextTile(), controller.m_tileList[0]) << k.name;
    }
}

TEST_F(SearchControllerTest, EnvelopesOutsideTheDomainOrOnItsLeftOrTopBorderCollectNoTile)
{
    const pz::Envelope<int> cases[] = {
        // Clipping leaves nothing: no tile at 0, 0.
        pz::Envelope<int>(CQTDef::Qtree_Right + 10, 0, CQTDef::Qtree_Right + 20, 10, false),
        // Zero width on the left border, zero height on the top border: no wrapped range.
        pz::Envelope<int>(CQTDef::Qtree_Left - 50, kLat, CQTDef::Qtree_Left, kLat + 5000, false),
        pz::Envelope<int>(kLon, CQTDef::Qtree_Top - 50, kLon + 5000, CQTDef::Qtree_Top, false),
    };
    for (const pz::Envelope<int>& e : cases) {
        CArroundSearchController controller;
        // An area without tiles is no failure: Init succeeds and leaves the list empty.
        EXPECT_TRUE(controller.Init(e, m_tools.get()));
        EXPECT_TRUE(controller.m_tileList.empty()) << controller.m_tileList.size() << " tiles from " << e.left;
        // 0 marks the end of the list. It cannot be mistaken for a tile, because an id carries its
        // level's marker bit.
        EXPECT_EQ(controller.GetNextTile(), 0u);
        pz::vector<unsigned> domain;
        // A value already in the vector shows that the calls append: after both levels it must
        // still be there, and alone.
        domain.push_back(7);
        for (unsigned level : {4u, 12u})
            CArroundSearchController::GetSearchDomain(m_tools.get(), e, level, domain);
        EXPECT_EQ(List(domain), std::vector<unsigned>{7});
    }
}

TEST_F(SearchControllerTest, ProduceChoosesTheKindByAreaType)
{
    pz::vector<pz::Vec2<int>> ring;
    ring.push_back(pz::Vec2<int>(kLon, kLat));
    ring.push_back(pz::Vec2<int>(kLon + 100, kLat));
    ring.push_back(pz::Vec2<int>(kLon, kLat + 100));
    pz::vector<unsigned> tiles;
    tiles.push_back(Tile12(Column(kLon), Row(kLat)));
    const pz::shared_ptr<Area> areas[] = {
        Area::Rectangle(pz::Envelope<int>(kLon, kLat, kLon + 10, kLat + 10, false)),
        Area::Circle(pz::Vec2<int>(kLon, kLat), 100, 1440),
        Area::Polygon(ring),
        Area::Tiles(tiles),
    };
    // Same order as areas, which is the order of the types 0 to 3.
    const std::type_info* kinds[] = {&typeid(CAreaSearchController), &typeid(CCircleAreaSearchController),
                                     &typeid(CPolygonAreaSearchController), &typeid(CTilesAreaSearchController)};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(areas[i]);
        // The caller owns the returned object and has to delete it.
        CAreaSearchController* controller = CAreaSearchController::Produce(*areas[i]);
        ASSERT_NE(controller, nullptr);
        // typeid of the dereferenced pointer gives the object's dynamic type, and the comparison
        // is exact: a derived kind would not pass for its base.
        EXPECT_EQ(typeid(*controller), *kinds[i]) << i;
        // Choosing the kind collects nothing and sets no tools; both the reference position and
        // the tools come in with CollectTiles.
        EXPECT_TRUE(controller->m_tileList.empty());
        EXPECT_EQ(controller->m_tools, nullptr);
        EXPECT_TRUE(controller->CollectTiles(*areas[i], pz::Vec2<int>(kLon, kLat), m_tools.get()));
        EXPECT_FALSE(controller->m_tileList.empty()) << i;
        // Deleting through the interface needs its destructor to be virtual, so that the derived
        // part is destroyed too.
        delete static_cast<ISearchController*>(controller);
    }
}

TEST_F(SearchControllerTest, AreaTilesAreKeyedToTheReferencePosition)
{
    const uint32 c = Column(kLon), r = Row(kLat);
    // Drawn in by 10 units on each side, the envelope stays clear of the borders and covers
    // exactly 3 x 3 tiles.
    const pz::Envelope<int> e(ColumnEdge(c) + 10, RowEdge(r) + 10, ColumnEdge(c + 3) - 10, RowEdge(r + 3) - 10, false);
    const pz::Vec2<int> ref(ColumnEdge(c + 3) - 20, RowEdge(r) + 20); // near the south-east corner
    const pz::shared_ptr<Area> area = Area::Rectangle(e);
    CAreaSearchController controller;
    ASSERT_TRUE(controller.CollectTiles(*area, ref, m_tools.get()));
    EXPECT_EQ(List(controller.m_tileList), HeapOrder(Keyed(c, c + 3, r, r + 3, ref)));
    // The tile holding the reference comes first, where sorting by the envelope's centre would put
    // the middle tile.
    EXPECT_EQ(controller.m_tileList[0], Tile12(c + 2, r));
}

TEST_F(SearchControllerTest, ReachTestMeasuresTheNearestEdgeIn64Bits)
{
    CArroundSearchController controller;
    const pz::Vec2<int> ref(kLon, kLat);
    // CheckTile works from the tools and the local reference position, so these are set directly
    // and no tiles are collected.
    controller.m_tools = m_tools.get();
    controller.m_refPos = Local(ref);
    const uint32 own = Tile12(Column(kLon), Row(kLat));
    // The reference lies inside this tile, so the distance is 0 and even a radius of 0 reaches it.
    EXPECT_TRUE(controller.CheckTile(own, 0));
    EXPECT_TRUE(controller.CheckTile(own, 50000));
    // Tiles north of the reference whose southern edge lies 40 and 60 km away (a tile is about
    // 1.6 km high, so the edge is within 2 km short of the point taken).
    struct Case {
        int metresNorth;
        unsigned radius;
        bool reached;
    };
    // An edge 39.5 to 41.5 km away is within 50 km but not within 38, and one at least 59.5 km
    // away is beyond 50. At 40 km, or 80,000 local units, the square is 6,400,000,000, more than
    // 32 bits hold.
    const Case cases[] = {{41500, 50000, true}, {61500, 50000, false}, {41500, 38000, false}};
    for (const Case& k : cases) {
        // The shift is made in local units, two to the metre, and then taken back to map units to
        // find the tile there.
        const pz::Vec2<int> far = Map(Local(ref) + pz::Vec2<int>(0, 2 * k.metresNorth));
        const uint32 tile = Tile12(Column(far.x), Row(far.y));
        // The point on the tile's southern edge due north of the reference, the nearest one if the
        // tile lies in the same column.
        const uint64 edge = G::SquareDistance(Local(pz::Vec2<int>(ref.x, TileEnvelope(tile).top)), Local(ref));
        // Confirms what the cases rest on: for 41500 m the edge is more than 79,000 local units,
        // or 39.5 km, away.
        ASSERT_GT(edge, uint64(2 * (k.metresNorth - 2000)) * uint64(2 * (k.metresNorth - 2000)));
        EXPECT_EQ(controller.CheckTile(tile, k.radius), k.reached) << k.metresNorth << " m, radius " << k.radius;
    }
}

TEST_F(SearchControllerTest, DistanceChecksOfEveryKind)
{
    const pz::Envelope<int> e(kLon, kLat, kLon + 20000, kLat + 20000, false);
    const pz::Vec2<int> ref = Mid(e);
    CArroundSearchController around;
    ASSERT_TRUE(around.Init(e, m_tools.get()));
    // Filled in by hand instead of from an area, so that the radius can be set to the exact
    // distance of a chosen point.
    CCircleAreaSearchController circle;
    circle.m_tools = m_tools.get();
    circle.m_refPos = Local(ref);
    circle.m_circleCenter = Local(ref);
    const pz::Vec2<int> onCircle(kLon + 3000, kLat + 4000); // 7000 and 6000 units off the centre
    // Taken from the point's own local position, so the point lies exactly on the circle with no
    // rounding between, and the check must count equality as inside.
    circle.m_radiusSq = G::SquareDistance(Local(onCircle), Local(ref));
    CTilesAreaSearchController tiles;
    tiles.m_tools = m_tools.get();
    tiles.m_refPos = Local(ref);

    struct Case {
        const char* name;
        ISearchController* controller;
        pz::Vec2<int> position;
        bool accepted;
    };
    // The left and top edges belong to the envelope and the right and bottom ones do not, so a
    // position on the border of two adjoining envelopes falls in one of them. The point beyond the
    // circle is 100 units further from the centre in latitude than the one on it.
    const Case cases[] = {
        {"around left edge", &around, pz::Vec2<int>(e.left, kLat + 100), true},
        {"around top edge", &around, pz::Vec2<int>(kLon + 100, e.top), true},
        {"around right edge", &around, pz::Vec2<int>(e.right, kLat + 100), false},
        {"around bottom edge", &around, pz::Vec2<int>(kLon + 100, e.bottom), false},
        {"circle on the circle", &circle, onCircle, true},
        {"circle beyond", &circle, pz::Vec2<int>(kLon + 3000, kLat + 3900), false},
        {"tiles anywhere", &tiles, pz::Vec2<int>(kLon - 90000, kLat), true},
    };
    for (const Case& k : cases) {
        // Start values that an accepted position would overwrite, so that a rejected one can be
        // seen to leave both outputs alone.
        unsigned distance = 12345;
        ePRLocStreetSide side = DBReader::ePRLocStreetSide2;
        // With the distance limit at its maximum, the kind's own area test alone decides.
        const bool got = k.controller->CheckDistanceToRefPosition(k.position, 0xFFFFFFFF, 0xFFFFFFFF, nullptr, 0,
                                                                  distance, side);
        EXPECT_EQ(got, k.accepted) << k.name;
        if (!k.accepted) {
            EXPECT_EQ(distance, 12345u) << k.name;
            EXPECT_EQ(side, DBReader::ePRLocStreetSide2) << k.name;
            continue;
        }
        // Half metres to whole metres, halves rounded up: a local distance of 3 gives 1.5 + 0.5 =
        // 2, and one of 2 gives 1.5, cut to 1.
        const unsigned expected = unsigned(double(G::Distance(Local(k.position), Local(ref))) * 0.5 + 0.5);
        EXPECT_EQ(distance, expected) << k.name;
        EXPECT_EQ(side, DBReader::ePRLocStreetSide0) << k.name;
        // The limit is inclusive.
        EXPECT_TRUE(k.controller->CheckDistanceToRefPosition(k.position, 0, expected, nullptr, 0, distance, side));
        // The expected distance must be at least 1 here, as 0 - 1 would wrap to the largest limit.
        // Every accepted position lies well away from the reference.
        EXPECT_FALSE(k.controller->CheckDistanceToRefPosition(k.position, 0, expected - 1, nullptr, 0, distance, side))
            << k.name;
    }
}

TEST_F(SearchControllerTest, PolygonPiecesFollowTheirTilesAndWholeTilesNeedNoPolygonTest)
{
    // A triangle over some 4 x 4 tiles: its lower-left part holds whole tiles, the diagonal cuts
    // tiles, and the tiles beyond the diagonal are left out.
    const uint32 c = Column(kLon), r = Row(kLat);
    // The 50 units of inset keep the triangle within 4 x 4 tiles and leave a strip of the first
    // column and row outside it, so those tiles are cut as well.
    const int x0 = ColumnEdge(c) + 50, y0 = RowEdge(r) + 50;
    const int x1 = ColumnEdge(c + 4) - 50, y1 = RowEdge(r + 4) - 50;
    pz::vector<pz::Vec2<int>> ring;
    ring.push_back(pz::Vec2<int>(x0, y0));
    ring.push_back(pz::Vec2<int>(x1, y0));
    ring.push_back(pz::Vec2<int>(x0, y1));
    const pz::shared_ptr<Area> area = Area::Polygon(ring);
    const pz::Vec2<int> ref(x1, y0);
    CPolygonAreaSearchController polygon;
    ASSERT_TRUE(polygon.CollectTiles(*area, ref, m_tools.get()));
    // CollectTiles was given the reference and tools as arguments; the distance checks further
    // down read them from the members, in local units.
    polygon.m_refPos = Local(ref);
    polygon.m_tools = m_tools.get();
    polygon.m_envelope = area->GetEnvelope();

    // The two lists run in parallel: piece i belongs to tile i, also after the sort by distance.
    // The loops below index both.
    ASSERT_EQ(polygon.m_pieces.size(), polygon.m_tileList.size());
    std::vector<std::pair<unsigned, uint64>> expected;
    for (const auto& k : Keyed(c, c + 4, r, r + 4, ref)) {
        const pz::Envelope<int> t = TileEnvelope(k.first);
        // Both legs are 4 sides less 100 units long, so the diagonal is where the two offsets add
        // up to x1 - x0. For column offset i and row offset j the test becomes i + j < 4, which
        // keeps 10 of the 16 tiles.
        if (t.left - x0 + (t.top - y0) < (x1 - x0)) // some of the tile lies below the diagonal
            expected.push_back(k);
    }
    EXPECT_EQ(List(polygon.m_tileList), HeapOrder(expected));
    unsigned whole = 0, cut = 0;
    for (size_t i = 0; i < polygon.m_tileList.size(); ++i) {
        const pz::Envelope<int> t = TileEnvelope(polygon.m_tileList[i]);
        // An empty piece means that the polygon covers the whole tile, not that it misses it;
        // tiles it misses are absent from the list.
        if (polygon.m_pieces[i].empty()) {
            ++whole;
        } else {
            ++cut;
            for (const pz::Vec2<int>& p : polygon.m_pieces[i])
                EXPECT_TRUE(t.left <= p.x && p.x <= t.right && t.top <= p.y && p.y <= t.bottom) << i;
        }
    }
    // Both kinds must occur, or the checks would pass without testing one of them. The tile at c +
    // 1, r + 1 is the one wholly inside: its far corner has offsets of 2 sides less 50 units each,
    // which puts it just on the diagonal.
    EXPECT_GT(whole, 0u);
    EXPECT_GT(cut, 0u);

    // Locations are judged against the piece of the tile last handed out.
    unsigned distance = 0;
    // Starts at a value other than the one expected, so the check for ePRLocStreetSide0 proves
    // that the call sets it.
    ePRLocStreetSide side = DBReader::ePRLocStreetSide1;
    for (unsigned tile = polygon.GetNextTile(); tile != 0; tile = polygon.GetNextTile()) {
        const pz::Envelope<int> t = TileEnvelope(tile);
        // The cursor has already moved past the tile handed out, so that tile's piece is one
        // before it.
        const pz::vector<pz::Vec2<int>>& piece = polygon.m_pieces[polygon.m_cursor - 1];
        // The corner of the tile farthest from the origin lies outside the polygon for a cut tile.
        const pz::Vec2<int> farCorner(t.right - 1, t.bottom - 1);
        if (t.right - x0 + (t.bottom - y0) > x1 - x0) {
            EXPECT_FALSE(piece.empty());
        }
        // In the first column or row the tile begins 50 units outside the triangle, so the point
        // is moved to 1 unit inside; elsewhere it is the tile's own corner.
        const pz::Vec2<int> nearCorner(std::max(t.left, x0 + 1), std::max(t.top, y0 + 1));
        EXPECT_TRUE(polygon.CheckDistanceToRefPosition(nearCorner, 0, 0xFFFFFFFF, nullptr, 0, distance, side));
        EXPECT_EQ(side, DBReader::ePRLocStreetSide0);
        EXPECT_EQ(polygon.CheckDistanceToRefPosition(farCorner, 0, 0xFFFFFFFF, nullptr, 0, distance, side),
                  piece.empty() || G::PointInPolygon(piece.data(), unsigned(piece.size()), farCorner));
        // Holds for the four tiles that the diagonal crosses, those with i + j = 3; their far
        // corner lies almost a full side beyond it.
        if (t.right - x0 + (t.bottom - y0) > x1 - x0) {
            EXPECT_FALSE(polygon.CheckDistanceToRefPosition(farCorner, 0, 0xFFFFFFFF, nullptr, 0, distance, side));
        }
    }
}

TEST_F(SearchControllerTest, TileListOrdersTilesOfAnyLevelByCentreDistanceAndReportsProgress)
{
    const pz::Vec2<int> ref(kLon, kLat);
    pz::vector<unsigned> ids;
    std::vector<std::pair<unsigned, uint64>> keyed;
    const unsigned levels[] = {12, 8, 0, 10, 12, 5, 11, 3, 9, 12, 7, 6};
    for (int i = 0; i < 12; ++i) {
        // Odd entries go east and even ones west, each further out and further south than the
        // last, so the input is not in distance order.
        const pz::Vec2<int> at(kLon + i * 900000 * (i % 2 ? 1 : -1), kLat - i * 400000);
        const unsigned id = CQTOps::m_QTDefs.GetTileId(at, int(levels[i]));
        ids.push_back(id);
        // The key uses the centre of the tile, not the point that picked it; for a coarse level
        // the two can lie far apart.
        keyed.emplace_back(id, G::SquareDistance(Mid(TileEnvelope(id)), ref));
    }
    const pz::shared_ptr<Area> area = Area::Tiles(ids);
    CTilesAreaSearchController controller;
    ASSERT_TRUE(controller.CollectTiles(*area, ref, m_tools.get()));
    EXPECT_EQ(List(controller.m_tileList), HeapOrder(keyed));
    EXPECT_EQ(controller.m_tileList.back(), keyed[2].first); // the level-0 tile's centre is farthest

    for (int i = 0; i < 3; ++i)
        controller.GetNextTile();
    // Three of the twelve tiles are handed out: 80 * 3 / 12 = 20. With the largest scale the
    // product is 12,884,901,885 and the result 1,073,741,823.
    EXPECT_EQ(controller.GetProgressPos(80), 20u);
    // The product takes 64 bits.
    EXPECT_EQ(controller.GetProgressPos(0xFFFFFFFF), unsigned(uint64(0xFFFFFFFF) * 3 / 12));
    // Only the walk starts over; the sorted list stays.
    controller.ResetTileList();
    EXPECT_EQ(controller.GetNextTile(), controller.m_tileList[0]);
}

TEST_F(SearchControllerTest, SearchDomainAppendsEveryTileOfTheLevelRowsOuter)
{
    const unsigned level = 8;
    const uint32 s = Side(level);
    const uint32 c = Column(kLon, level), r = Row(kLat, level);
    // The general form of Tile12: at level 8 the marker is 0x80000000 >> 8 = 0x00800000 and the
    // row starts at bit 12; at level 12 the marker is bit 31 and the row starts at bit 16.
    auto id = [&](uint32 column, uint32 row) { return (0x80000000u >> (24 - 2 * level)) | row << (level + 4) | column; };
    pz::vector<unsigned> tiles;
    tiles.push_back(99);
    // Inside one tile: exactly that tile.
    CArroundSearchController::GetSearchDomain(nullptr, pz::Envelope<int>(kLon, kLat, kLon + 500, kLat + 500, false),
                                              level, tiles);
    EXPECT_EQ(List(tiles), (std::vector<unsigned>{99, id(c, r)}));
    // Checks the id formula above against the tile definitions, so that the expected lists do not
    // rest on the lambda alone.
    EXPECT_EQ(id(c, r), CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(kLon, kLat), int(level)));
    // Two columns by two rows, the right edge on a border (inclusive ranges of the edges less one).
    const int left = int(uint32(CQTDef::Qtree_Left) + c * s), top = int(uint32(CQTDef::Qtree_Top) + r * s);
    CArroundSearchController::GetSearchDomain(
        nullptr, pz::Envelope<int>(left + 7, top + 7, int(left + 2 * s), int(top + 2 * s) - 3, false), level, tiles);
    // The second call adds its four tiles behind the earlier ones without dropping duplicates, so
    // id(c, r) appears twice.
    EXPECT_EQ(List(tiles), (std::vector<unsigned>{99, id(c, r), id(c, r), id(c + 1, r), id(c, r + 1), id(c + 1, r + 1)}));
}

} // namespace area_controller_test
