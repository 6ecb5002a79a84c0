// The line tiles of a marker collection: the level-12 cache ids, the rebuild that keeps the
// pieces of unchanged markers (a provider that counts what it clips again), and which parts a
// tile clips: edges count, a part of three or more points needs a segment meeting the tile.
#include "support/FakeSdkFixture.h"
#include "support/CaptureLog.h"
#include "support/FakeRenderer.h"
#include "support/FakeSdkServices.h"
#include "support/TextureUploads.h"
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Icon/IconImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <QTreeTools/QTreeDef.h>

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <list>
#include <string>
#include <memory>
#include <vector>

namespace {
namespace MarkerShapeTiles_test {

using qorImpl::CDataProvider_Polylines;
using qorImpl::CMarker;
using qorImpl::CMarkerCollectionCore;
using Point = pz::Vec2<int>;
using TLinks = pz::vector<CDataProvider_Polylines::TTile::TLink>;

// A marker's identity here is the address of its core. Tiles keep weak references to cores rather
// than to handles, so comparing a locked reference with this pointer tells which marker a piece
// came from.
const qorImpl::CMarkerCore* Core(const CMarker& marker) { return marker.GetCore(); }

dp::TTileId TileAt(const Point& p, int level) { return qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(p, level); }

TEST(MarkerShapeTileCache, LevelsUpToTwelveOwnIdDeeperTheirLevelTwelveAncestor)
{
    // The same point is used for every level, so the ids in the cases lie on one branch of the
    // tile tree and the level-12 tile is an ancestor of each deeper one.
    const Point p(123456789, 45678901);
    struct Case {
        int level;
        bool cached;
    } cases[] = {{0, true}, {7, true}, {12, true}, {13, false}, {15, false}, {17, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const dp::TTileId id = TileAt(p, c.level);
        // The id is written whether or not the call returns true. At level 7 the result is true
        // and the id comes back unchanged; at level 15 it is false, yet the id of the level-12
        // tile over the same point is still filled in.
        dp::TTileId cacheId = 0;
        EXPECT_EQ(qorImpl::MarkerShapeTileCached(id, cacheId), c.cached);
        EXPECT_EQ(cacheId, c.cached ? id : TileAt(p, 12));
    }
}

// Counts the parts it is asked to clip.
class RecordingPolylines : public CDataProvider_Polylines {
public:
    using CDataProvider_Polylines::CDataProvider_Polylines;
    // The count is taken on entry, before the real clip, so it covers parts that reach the clipper
    // even when no piece comes out. A part rejected earlier does not show up in it.
    void ClipPart(const Point* points, int count, const pz::Envelope<int>& envelope, TLinks& out) const override
    {
        ++calls;
        CDataProvider_Polylines::ClipPart(points, count, envelope, out);
    }
    // Replaces the factor of the current view with the test's own value, so thinning can be
    // switched on without a view.
    qorImpl::TScreenFactor WorldToScreen() const override { return factor; }
    // Mutable because the override that raises it is const.
    mutable int calls = 0;
    // Left as constructed it acts as no factor at all, and points stay as they are. The tests
    // assign a scale and a flag; with the flag false the scale is ignored.
    qorImpl::TScreenFactor factor;
};

// Holds one collection, one line provider and one level-12 tile. A test adds markers with Add,
// placed by At relative to the tile, then calls Build and looks at the tile's pieces and at the
// provider's clip count. Building twice on the same tile is what exercises a rebuild.
class ShapeTilesTest : public qortest::FakeSdkTest {
protected:
    // Replaces the collection and the provider, which also brings the clip count back to 0. It
    // leaves m_tile and m_markers alone, so a test that calls it after a build has to reset those
    // itself, or the next Build would go on with a tile made by the previous provider.
    void Make(qor::EMarkerType type)
    {
        m_core = CMarkerCollectionCore::Create(type);
        m_provider = pz::make_shared<RecordingPolylines>(m_core, false);
        m_core->SetProviders(nullptr, m_provider, nullptr);
        // The tile is the same on each call, so points computed through At before a second Make
        // still fit afterwards.
        m_tileId = TileAt(Point(1 << 22, 1 << 22), 12);
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(m_tileId, m_e);
    }
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        Make(qor::MT_Polyline);
    }
    void TearDown() override
    {
        // Everything is released here and not left to the fixture's destructor, which runs after
        // the base TearDown has already stopped the platform. The tile goes before the provider
        // that made it, and the provider before its collection.
        m_tile.reset();
        m_provider.reset();
        m_core.reset();
        m_markers.clear();
        m_registry.reset();
        FakeSdkTest::TearDown();
    }
    // Fills the marker with one part, then hands it to the collection. The returned reference
    // stays good while further markers are added, because the handles live in a list; it dies when
    // that element is popped or the list is cleared.
    CMarker& Add(const std::vector<Point>& points)
    {
        m_markers.emplace_back();
        CMarker& marker = m_markers.back();
        for (const Point& p : points)
            EXPECT_EQ(marker.AddCoordinate(qorImpl::CCoordinates(p, 0.0), -1, 0), 0);
        EXPECT_TRUE(m_core->AddMarker(marker));
        return marker;
    }
    // The first call creates the tile, and later calls process that same tile again, which is how
    // the tests get a rebuild. Resetting m_tile beforehand gives a build from nothing. The data
    // passed in is empty because the pieces come from the collection's markers.
    CDataProvider_Polylines::TTile& Build()
    {
        if (!m_tile)
            m_tile = m_provider->CreateTile(m_tileId);
        m_provider->Process(m_tile, pz::BinMem());
        return static_cast<CDataProvider_Polylines::TTile&>(*m_tile);
    }
    // The marker cores of the tile's pieces, in order.
    std::vector<const qorImpl::CMarkerCore*> Owners() const
    {
        // Needs a tile, so Build must have run. A piece whose marker has expired would appear as
        // null in the result, and a comparison with live cores would then fail.
        std::vector<const qorImpl::CMarkerCore*> out;
        for (const auto& link : static_cast<CDataProvider_Polylines::TTile&>(*m_tile).GetLinks())
            out.push_back(link.marker.lock().get());
        return out;
    }
    // Turns fractions of the tile into coordinates: 0 and 1 are its edges, values outside that
    // range lie beyond it. In a tile 1000 units wide, -0.5 is 500 units left of the left edge and
    // 1.5 is 500 units past the right one.
    Point At(double fx, double fy) const
    {
        return Point(m_e.left + static_cast<int>((m_e.right - m_e.left) * fx),
                     m_e.top + static_cast<int>((m_e.bottom - m_e.top) * fy));
    }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    pz::shared_ptr<CMarkerCollectionCore> m_core;
    pz::shared_ptr<RecordingPolylines> m_provider;
    dp::TTileId m_tileId = 0;
    pz::Envelope<int> m_e;
    dp::TTilePtr m_tile;
    // A list and not a vector, since tests keep references to earlier markers while adding more.
    std::list<CMarker> m_markers;
};

TEST_F(ShapeTilesTest, RebuildKeepsUnchangedPiecesAndClipsChangedOnesAgain)
{
    // One line runs across the tile and the other down through it. Both have a single part, so the
    // first build makes one clip call for each.
    CMarker& a = Add({At(-0.5, 0.5), At(1.5, 0.5)});
    CMarker& b = Add({At(0.5, -0.5), At(0.5, 1.5)});
    Build();
    EXPECT_EQ(m_provider->calls, 2);
    EXPECT_EQ(Owners(), (std::vector<const qorImpl::CMarkerCore*>{Core(a), Core(b)}));

    Build();
    EXPECT_EQ(m_provider->calls, 2) << "unchanged markers are not clipped again";

    // An edit raises the counter: the piece is made again at the end, the kept one stays first.
    ASSERT_EQ(a.AddCoordinate(qorImpl::CCoordinates(At(1.5, 0.7), 0.0), -1, 0), 0);
    // Only the edited marker is clipped, raising the count from 2 to 3. It now has two segments
    // but is still one part, hence one call.
    Build();
    EXPECT_EQ(m_provider->calls, 3);
    EXPECT_EQ(Owners(), (std::vector<const qorImpl::CMarkerCore*>{Core(b), Core(a)}));
    const TLinks links = static_cast<CDataProvider_Polylines::TTile&>(*m_tile).GetLinks();
    // The piece carries the change count of the marker it was made from, and the new piece has to
    // hold the count as it stands after the edit.
    EXPECT_EQ(links.back().version, Core(a)->m_changeCount);

    // A marker gone from the collection and from every handle leaves no piece.
    ASSERT_TRUE(m_core->DeleteMarker(0));
    // The list entry is the last handle the test holds. After this line the reference a dangles,
    // so the checks below use b alone.
    m_markers.pop_front();
    Build();
    EXPECT_EQ(Owners(), (std::vector<const qorImpl::CMarkerCore*>{Core(b)}));
}

TEST_F(ShapeTilesTest, WhichPartsAreClipped)
{
    struct Case {
        const char* name;
        qor::EMarkerType type;
        std::vector<Point> points;
        // The number of parts handed to the clipper, which can exceed the number of pieces: a part
        // that merely touches the tile is passed on and yields nothing.
        int clipped;
        size_t pieces;
    };
    Make(qor::MT_Polyline);
    // In the triangle cases the first segment stays left of the tile and the second above it. The
    // closing one, from (1.5, -0.5) back to (-0.5, 0.5), enters at (0, 0.25) and leaves at (0.5,
    // 0). The same three points therefore give nothing as a line and one piece as a polygon.
    const Case cases[] = {
        {"crossing", qor::MT_Polyline, {At(-0.5, 0.5), At(1.5, 0.5)}, 1, 1},
        {"beside the tile", qor::MT_Polyline, {At(-0.5, 0.5), At(-0.1, 0.5)}, 0, 0},
        // Edges count for the envelope; the strict clip then finds no run.
        {"on the left edge", qor::MT_Polyline, {At(-0.5, 0.0), At(0.0, 0.0), At(0.0, -0.5)}, 1, 0},
        // Three points around a corner: the envelope meets the tile, no segment does.
        {"around the corner", qor::MT_Polyline, {At(-0.5, 0.5), At(-0.5, -0.5), At(0.5, -0.5)}, 0, 0},
        // Only the closing segment crosses the tile; it counts in a polygon collection alone.
        {"open triangle", qor::MT_Polyline, {At(-0.5, 0.5), At(-0.5, -0.5), At(1.5, -0.5)}, 0, 0},
        {"closed triangle", qor::MT_Polygon, {At(-0.5, 0.5), At(-0.5, -0.5), At(1.5, -0.5)}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tile and the handles of the previous case go first, so that Build creates a tile
        // with the provider Make is about to set up.
        m_tile.reset();
        m_markers.clear();
        Make(c.type);
        Add(c.points);
        // The build has to come before the count is read. The provider is new in each round, so
        // its count belongs to this case alone.
        EXPECT_EQ(Build().GetItemsCount(0), c.pieces);
        EXPECT_EQ(m_provider->calls, c.clipped);
    }
}

TEST_F(ShapeTilesTest, ItemsAreThePiecesClippedToTheTileAndTheirMarker)
{
    // The line enters at the left edge, steps down in the middle and leaves at the right edge.
    // Clipping moves the two outer points onto the edges and keeps the two inner ones, which makes
    // four vertices.
    const CMarker& a = Add({At(-0.5, 0.25), At(0.5, 0.25), At(0.5, 0.75), At(1.5, 0.75)});
    CDataProvider_Polylines::TTile& tile = Build();
    // The piece already exists at this point, but items cannot be read until PrepareItemsAccess
    // has opened the access.
    EXPECT_EQ(tile.GetItemAt(0, 0), nullptr) << "no points array borrowed";
    // The points array comes from the controller's pool.
    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::Produce();
    ASSERT_TRUE(controller);
    tile.PrepareItemsAccess(nullptr, nullptr, nullptr);
    ASSERT_EQ(tile.GetItemsCount(0), 1u);
    const auto* item = tile.GetItemAt(0, 0);
    // The tile itself serves as the item: GetItemAt points it at one piece and returns it. Its
    // vertices and current marker therefore change with each call, and a caller must finish with
    // one item before asking for the next.
    ASSERT_EQ(item, &tile);
    // No current view: no factor, every point.
    ASSERT_EQ(item->GetVerticesCount(), 4u);
    // The cut ends lie exactly on the left and right edges, so those two x values are accepted
    // beside the envelope's own test.
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_TRUE(m_e.PointInEnvelope(item->GetVertices()[i]) || item->GetVertices()[i].x == m_e.left ||
                    item->GetVertices()[i].x == m_e.right)
            << i;
    EXPECT_EQ(item->GetVertices()[1], At(0.5, 0.25));
    EXPECT_EQ(tile.GetCurrentMarker().lock().get(), Core(a));
    EXPECT_EQ(tile.GetItemAt(1, 0), nullptr);
    // Ends the access and gives the points back, after which the tile reports no vertices.
    // Anything needed later has to be copied before this.
    tile.DoneItemsAccess(0);
    EXPECT_EQ(tile.GetVerticesCount(), 0u);
}

// Counts the rings it is asked to fill.
class RecordingPolygons : public qorImpl::CDataProvider_Polygons {
public:
    using qorImpl::CDataProvider_Polygons::CDataProvider_Polygons;
    // Counts each ring passed on for clipping and filling, including rings that end up giving no
    // polygon, and leaves the work to the real provider.
    bool MakePolygon(const Point* ring, int count, const pz::Envelope<int>& envelope, const pz::Envelope<int>& tile,
                     const qorImpl::TScreenFactor& wts, TTile::TPolygon& out) const override
    {
        ++calls;
        return CDataProvider_Polygons::MakePolygon(ring, count, envelope, tile, wts, out);
    }
    qorImpl::TScreenFactor WorldToScreen() const override { return factor; }
    mutable int calls = 0;
    qorImpl::TScreenFactor factor;
};

// Adds an area provider and a tile of its own to the line fixture, over a polygon collection.
// BuildPolygons plays the part Build has for lines.
class PolygonTilesTest : public ShapeTilesTest {
protected:
    using TPolygons = pz::vector<pz::shared_ptr<qorImpl::CDataProvider_Polygons::TTile::TPolygon>>;
    void SetUp() override
    {
        ShapeTilesTest::SetUp();
        Make(qor::MT_Polygon);
        m_polygons = pz::make_shared<RecordingPolygons>(m_core);
        // The line provider made by the base is left out of the collection, so the area provider
        // is the one it knows in these tests.
        m_core->SetProviders(nullptr, nullptr, m_polygons);
    }
    void TearDown() override
    {
        // The polygon tile and its provider go before the base TearDown, which drops the
        // collection and then stops the platform.
        m_polygonTile.reset();
        m_polygons.reset();
        ShapeTilesTest::TearDown();
    }
    // Returns a copy of the tile's list of shared pointers, so a caller that keeps the result also
    // keeps those polygons alive through a later rebuild.
    TPolygons BuildPolygons()
    {
        if (!m_polygonTile)
            m_polygonTile = m_polygons->CreateTile(m_tileId);
        m_polygons->Process(m_polygonTile, pz::BinMem());
        return static_cast<qorImpl::CDataProvider_Polygons::TTile&>(*m_polygonTile).GetPolygons();
    }
    // Twice the area, signed: shoelace over the closed ring, and the sum over the triangles.
    static int64_t RingArea2(const pz::vector<Point>& v)
    {
        int64_t a = 0;
        for (size_t i = 0; i + 1 < v.size(); ++i)
            a += int64_t(v[i].x) * v[i + 1].y - int64_t(v[i + 1].x) * v[i].y;
        return a;
    }
    static int64_t TrianglesArea2(const pz::vector<Point>& v, const pz::vector<uint16_t>& idx)
    {
        // Each triangle adds the cross product of two of its sides, negative if it turns the other
        // way. Splitting a 2 by 2 square into (0,0), (2,0), (2,2) and (0,0), (2,2), (0,2) gives 4
        // + 4 = 8, the same value the shoelace sum gives.
        int64_t a = 0;
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            const Point &p = v[idx[i]], &q = v[idx[i + 1]], &r = v[idx[i + 2]];
            a += (int64_t(q.x) - p.x) * (int64_t(r.y) - p.y) - (int64_t(r.x) - p.x) * (int64_t(q.y) - p.y);
        }
        return a;
    }

    // The first polygon of a fresh build; null for none.
    pz::shared_ptr<qorImpl::CDataProvider_Polygons::TTile::TPolygon> FirstPolygon()
    {
        // Without a new tile an unchanged marker would keep the polygon it already has, and a
        // factor set since the last build would not show in it.
        m_polygonTile.reset();
        const TPolygons polygons = BuildPolygons();
        return polygons.empty() ? nullptr : polygons[0];
    }

    pz::shared_ptr<RecordingPolygons> m_polygons;
    dp::TTilePtr m_polygonTile;
};

TEST_F(PolygonTilesTest, ATriangleCoveringTheTileIsTheTileRectangleInTwoFixedTriangles)
{
    // The long side lies on the line where the two fractions add up to 2, so it passes exactly
    // through the tile's corner at (1, 1). The whole tile is inside the triangle and none of the
    // triangle's own corners are left after clipping.
    Add({At(-1, -1), At(3, -1), At(-1, 3)});
    const TPolygons polygons = BuildPolygons();
    ASSERT_EQ(polygons.size(), 1u);
    const auto& v = polygons[0]->vertices;
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v.front(), v.back());
    for (const Point& p : v)
        EXPECT_TRUE((p.x == m_e.left || p.x == m_e.right) && (p.y == m_e.top || p.y == m_e.bottom));
    // Vertex 4 repeats vertex 0 to close the ring and is not indexed. The two triangles share the
    // diagonal from vertex 1 to vertex 3.
    EXPECT_EQ(std::vector<uint16_t>(polygons[0]->indexes.begin(), polygons[0]->indexes.end()),
              (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));
}

TEST_F(PolygonTilesTest, RingsClippedAndFilledByTrianglesOfTheirArea)
{
    struct Case {
        const char* name;
        std::vector<Point> ring;
        size_t items;
    };
    const Case cases[] = {
        {"diamond inside", {At(0.5, 0.2), At(0.8, 0.5), At(0.5, 0.8), At(0.2, 0.5)}, 1},
        {"concave, crossing the right edge",
         {At(0.2, 0.2), At(1.5, 0.2), At(1.5, 0.4), At(0.4, 0.4), At(0.4, 0.9), At(0.2, 0.9)}, 1},
        // Clipped at the top edge to a sliver of no width: every triangle degenerate.
        {"sliver", {At(0.2, -0.5), At(0.2, 0.8), At(0.2, 0.3), At(0.2, 0.6)}, 0},
        {"beside the tile", {At(-0.5, 0.2), At(-0.1, 0.4), At(-0.5, 0.6)}, 0},
        {"two points", {At(0.2, 0.2), At(0.6, 0.6)}, 0},
        // Touching the left edge from outside: the clipper would hand the ring back whole.
        {"touching the edge from outside", {At(-0.5, 0.2), At(0, 0.5), At(-0.5, 0.8)}, 0},
        {"touching a corner from outside", {At(-0.5, -0.5), At(0, -0.2), At(0, 0)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_polygonTile.reset();
        m_markers.clear();
        // Clearing the handles does not take the markers out of the collection, and this test
        // keeps one collection for all cases. Index 0 is deleted until none is left, or rings of
        // earlier cases would be counted again.
        while (m_core->GetMarkerCount())
            m_core->DeleteMarker(0);
        Add(c.ring);
        const TPolygons polygons = BuildPolygons();
        ASSERT_EQ(polygons.size(), c.items) << [&] {
            std::string o;
            for (const auto& v : polygons[0]->vertices)
                o += std::to_string(v.x - m_e.left) + "," + std::to_string(v.y - m_e.top) + " ";
            for (auto i : polygons[0]->indexes)
                o += std::to_string(i) + " ";
            return o;
        }();
        if (c.items == 0)
            continue;
        const auto& p = *polygons[0];
        // Three corners and the repeated first point are the smallest ring that can be filled.
        ASSERT_GE(p.vertices.size(), 4u);
        EXPECT_EQ(p.vertices.front(), p.vertices.back());
        for (const Point& v : p.vertices)
            EXPECT_TRUE(v.x >= m_e.left && v.x <= m_e.right && v.y >= m_e.top && v.y <= m_e.bottom);
        ASSERT_EQ(p.indexes.size() % 3, 0u);
        // The bound leaves out the last vertex, because it repeats the first.
        for (uint16_t i : p.indexes)
            EXPECT_LT(i, p.vertices.size() - 1);
        // The triangles fill the ring exactly: same total area, same turning sense.
        EXPECT_EQ(TrianglesArea2(p.vertices, p.indexes), RingArea2(p.vertices));
    }
}

TEST_F(PolygonTilesTest, OnlyChangedMarkersAreFilledAgain)
{
    CMarker& a = Add({At(0.1, 0.1), At(0.4, 0.1), At(0.3, 0.4)});
    CMarker& b = Add({At(0.6, 0.6), At(0.9, 0.6), At(0.8, 0.9)});
    EXPECT_EQ(BuildPolygons().size(), 2u);
    EXPECT_EQ(m_polygons->calls, 2);
    EXPECT_EQ(BuildPolygons().size(), 2u);
    EXPECT_EQ(m_polygons->calls, 2);
    // The edit makes the triangle a ring of four points, which comes out with five vertices once
    // it is closed. As with lines, the polygon made again moves behind the one that was kept.
    ASSERT_EQ(a.AddCoordinate(qorImpl::CCoordinates(At(0.1, 0.3), 0.0), -1, 0), 0);
    const TPolygons polygons = BuildPolygons();
    EXPECT_EQ(m_polygons->calls, 3);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0]->marker.lock().get(), Core(b));
    EXPECT_EQ(polygons[1]->marker.lock().get(), Core(a));
    EXPECT_EQ(polygons[1]->vertices.size(), 5u);
}

// The layer draws the raw item it got while the worker may rebuild the tile: a polygon dropped
// by the rebuild must outlive the open access, and go with it.
TEST_F(PolygonTilesTest, AnItemHandedOutOutlivesARebuildUntilTheAccessEnds)
{
    CMarker& a = Add({At(0.1, 0.1), At(0.4, 0.1), At(0.3, 0.4)});
    ASSERT_EQ(BuildPolygons().size(), 1u);
    auto& tile = static_cast<qorImpl::CDataProvider_Polygons::TTile&>(*m_polygonTile);
    // A weak reference watches the polygon without keeping it alive. The list it was taken from is
    // a temporary, so after this line the tile is left as the owner.
    const pz::weak_ptr<qorImpl::CDataProvider_Polygons::TTile::TPolygon> first = tile.GetPolygons()[0];
    tile.PrepareItemsAccess(nullptr, nullptr, nullptr);
    // A raw pointer with no ownership. It stays usable because the open access holds the polygon,
    // not because of anything this test keeps.
    const auto* item = tile.GetItemAt(0, 0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(a.AddCoordinate(qorImpl::CCoordinates(At(0.1, 0.3), 0.0), -1, 0), 0);
    // The tile is processed while the access is still open. The result holds the new polygon, so
    // it cannot be what keeps the old one alive.
    const TPolygons rebuilt = BuildPolygons();
    ASSERT_EQ(rebuilt.size(), 1u);
    // The addresses are bound to differ while both polygons exist, since the old one has not been
    // freed and its memory cannot have been reused.
    EXPECT_NE(rebuilt[0].get(), item);
    EXPECT_FALSE(first.expired());
    ASSERT_EQ(item->GetVerticesCount(), 4u);
    EXPECT_EQ(item->GetVertices()[0], At(0.1, 0.1));
    // Closing the access lets go of the last owner, so the old polygon is freed here at the
    // latest.
    tile.DoneItemsAccess(0);
    EXPECT_TRUE(first.expired());
}

// Colours and widths are taken independently: a colour left at zero does not stop the sizes from
// being applied, and a negative size does not stop the colour. Colours are packed with the alpha
// in the top byte and the first component in the lowest, so {1, 2, 3, 4} becomes 0x04030201.
TEST(MarkerShapeStyle, LineColoursWhenSetWidthsWhenBothSizesAreKnown)
{
    struct Case {
        const char* name;
        qor::Rgba inner, outer;
        double innerMM, outerMM;
        uint32_t color, border;
        // The total is the inner width with the border added, 3.5625 + 1.1875 = 4.75. With a
        // border size of 0 it becomes 0 and not the inner width.
        double width, total;
        // Drops to 0 once widths have been set from the sizes, and stays 1 when the layer's own
        // widths are kept.
        uint8 scaled;
    } cases[] = {
        // R(1.5 x 96 / 2.54) = 57, x 2 x 1/32; the border R(0.5 x 96 / 2.54) = 19 adds 1.1875.
        {"both", {1, 2, 3, 4}, {5, 6, 7, 8}, 1.5, 0.5, 0x04030201u, 0x08070605u, 3.5625, 4.75, 0},
        {"no border size", {1, 2, 3, 4}, {}, 1.5, 0.0, 0x04030201u, 0xEEu, 3.5625, 0.0, 0},
        {"colours 0 keep the layer's", {}, {}, 1.5, 0.5, 0xDDu, 0xEEu, 3.5625, 4.75, 0},
        {"a negative size keeps the widths", {1, 2, 3, 4}, {}, -1.0, 0.5, 0x04030201u, 0xEEu, 9.0, 11.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qor::MarkerRenderSettings s;
        s.polylineInnerColor = c.inner;
        s.polylineOuterColor = c.outer;
        s.polylineInnerSizeMM = c.innerMM;
        s.polylineOuterSizeMM = c.outerMM;
        TLineProperties line;
        // Start values that no case produces, so a field that was left alone can be told from one
        // that was set.
        line.m_color = 0xDD, line.m_borderColor = 0xEE, line.m_width = 9.0, line.m_totalWidth = 11.0;
        qorImpl::ApplyMarkerLineStyle(s, 96, 2.0f, line);
        EXPECT_EQ(line.m_color, c.color);
        EXPECT_EQ(line.m_borderColor, c.border);
        EXPECT_DOUBLE_EQ(line.m_width, c.width);
        EXPECT_DOUBLE_EQ(line.m_totalWidth, c.total);
        EXPECT_EQ(line.m_zoomScaledWidths, c.scaled);
    }
}

TEST(MarkerShapeStyle, AreaFillAndItsAlphaAsOpacityWhenSet)
{
    qor::MarkerRenderSettings s;
    TPolygonProperties area;
    area.m_fillColor = 0xDD;
    // With no fill colour set, both the layer's colour and the full opacity of 255 stay.
    qorImpl::ApplyMarkerAreaStyle(s, area);
    EXPECT_EQ(area.m_fillColor, 0xDDu);
    EXPECT_DOUBLE_EQ(area.m_fillOpacity, 255.0);
    s.polygonFillColor = qor::Rgba{10, 20, 30, 128};
    // The alpha of 128 is used twice, as the top byte of the packed colour and as an opacity on
    // the same 0 to 255 scale.
    qorImpl::ApplyMarkerAreaStyle(s, area);
    EXPECT_EQ(area.m_fillColor, 0x801E140Au);
    EXPECT_DOUBLE_EQ(area.m_fillOpacity, 128.0);
}

TEST_F(ShapeTilesTest, ACollectionInNoViewKeepsTheLayersStyle)
{
    TLineProperties line;
    line.m_color = 0xDD, line.m_width = 9.0;
    m_provider->UpdateProperties(12u, line);
    EXPECT_EQ(line.m_color, 0xDDu);
    EXPECT_DOUBLE_EQ(line.m_width, 9.0);
    EXPECT_EQ(line.m_zoomScaledWidths, 1);
}

// Each point is measured against the last one kept, not against its neighbour. In the first case
// 50 is near 0 and dropped, 100 is kept (100 >> 5 = 3), 150 is only 50 past that and dropped, 300
// is kept, and 310 stays because it is the last point although it is near. A last point that was
// already kept for its distance is not added twice.
TEST_F(ShapeTilesTest, ThinningKeepsTheFirstPointPointsFarOnScreenAndTheLastPoint)
{
    struct Case {
        const char* name;
        std::vector<Point> in;
        float f;
        std::vector<Point> out;
    } cases[] = {
        // At factor 1 a point is far once its difference, shifted by 5, reaches 3 (96 units).
        {"along x", {{0, 0}, {50, 0}, {100, 0}, {150, 0}, {300, 0}, {310, 0}}, 1.f,
         {{0, 0}, {100, 0}, {300, 0}, {310, 0}}},
        {"either axis", {{0, 0}, {10, 96}, {20, 100}}, 1.f, {{0, 0}, {10, 96}, {20, 100}}},
        // The shift is arithmetic before the absolute value: -65 >> 5 is -3, 65 >> 5 only 2.
        {"negative differences round away", {{1000, 0}, {935, 0}, {1000, 0}}, 1.f, {{1000, 0}, {935, 0}, {1000, 0}}},
        {"positive 65 stays near", {{0, 0}, {65, 0}, {66, 0}}, 1.f, {{0, 0}, {66, 0}}},
        {"the factor scales", {{0, 0}, {100, 0}, {200, 0}, {300, 0}}, 0.5f, {{0, 0}, {200, 0}, {300, 0}}},
        {"last equal to the last kept", {{0, 0}, {200, 0}}, 1.f, {{0, 0}, {200, 0}}},
        {"one point", {{7, 7}}, 1.f, {{7, 7}}},
        // Ends of the engine's range: the difference (4.3e9) does not wrap.
        {"full range", {{-2147483647, 0}, {2147483647, 0}, {-2147483637, 0}}, 1e-7f,
         {{-2147483647, 0}, {2147483647, 0}, {-2147483637, 0}}},
    };
    // The scale is applied before the shift. At 0.5 a step of 100 counts as 50 and is near, while
    // 200 counts as 100 and is far. In the full range case 4.3e9 x 1e-7 is about 430, still well
    // past the limit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::vector<Point> out;
        qorImpl::ThinToScreen(c.in.data(), c.in.size(), c.f, out);
        EXPECT_EQ(std::vector<Point>(out.begin(), out.end()), c.out);
    }
}

TEST_F(ShapeTilesTest, ItemsAreThinnedToTheScreenOnlyWithAFactor)
{
    std::vector<Point> line;
    // 41 points, 40 units apart and inside the tile, so clipping leaves them as they are and any
    // point missing later was removed by thinning.
    for (int i = 0; i <= 40; ++i)
        line.push_back(Point(m_e.left + 100 + i * 40, m_e.top + 100));
    Add(line);
    CDataProvider_Polylines::TTile& tile = Build();
    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::Produce();
    ASSERT_TRUE(controller);
    // Opens and closes an access of its own on each call and copies the vertices out in between,
    // since the array is given back at the end. The tile is not built again: for lines the factor
    // takes effect when the items are read.
    const auto vertices = [&tile] {
        tile.PrepareItemsAccess(nullptr, nullptr, nullptr);
        EXPECT_EQ(tile.GetItemsCount(0), 1u);
        const auto* item = tile.GetItemAt(0, 0);
        std::vector<Point> out;
        if (item)
            out.assign(item->GetVertices(), item->GetVertices() + item->GetVerticesCount());
        tile.DoneItemsAccess(0);
        return out;
    };
    EXPECT_EQ(vertices(), line) << "no view: every point";
    m_provider->factor = {1.f, true};
    // Every third point is 120 units on (120 >> 5 = 3): far enough; the last comes at the end.
    std::vector<Point> thinned;
    // Keeps the indexes 0, 3, up to 39. Index 40 is only 40 units past the last of them and is
    // added below because it ends the line.
    for (size_t i = 0; i < line.size(); i += 3)
        thinned.push_back(line[i]);
    thinned.push_back(line.back());
    EXPECT_EQ(vertices(), thinned);
    m_provider->factor = {1.f, false};
    EXPECT_EQ(vertices(), line) << "a factor the view cannot give thins nothing";
}

// A ring of count points on an ellipse around the tile's centre, the tile's left half cut off by
// its left edge when shifted.
std::vector<Point> Ellipse(const pz::Envelope<int>& e, int count, double shift)
{
    std::vector<Point> out;
    // The shift is a fraction of the tile's width. With 0 the ellipse spans 0.1 to 0.9 of the tile
    // and lies inside it; with -0.3 it spans -0.2 to 0.6 and crosses the left edge.
    const double cx = e.left + (e.right - e.left) * (0.5 + shift), cy = (e.top + e.bottom) / 2.0;
    const double rx = (e.right - e.left) * 0.4, ry = (e.bottom - e.top) * 0.3;
    // The ring is left open, so the polygon made from it has one vertex more: 90 points give 91.
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * i / count;
        out.push_back(Point(int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy + ry * std::sin(a)))));
    }
    return out;
}

TEST_F(PolygonTilesTest, LargeRingsThinnedOnlyWithAFactorKeepingTheTileEdges)
{
    // Crosses the left edge: the clipped ring runs along it.
    Add(Ellipse(m_e, 400, -0.3));
    const auto whole = FirstPolygon();
    ASSERT_TRUE(whole);
    // The reference ring, made before any factor is set. About a third of the 400 points lie left
    // of the tile, which still leaves far more than the 100 above which thinning begins.
    const pz::vector<Point> full = whole->vertices;
    ASSERT_GT(full.size(), 101u);
    // At this scale a point has to be 96 x 64 = 6144 units away on one axis to count as far.
    const float f = 1.f / 64;
    m_polygons->factor = {f, true};
    // The polygon is made from nothing again because area rings are thinned when they are filled,
    // unlike lines, which are thinned when read.
    const auto polygon = FirstPolygon();
    ASSERT_TRUE(polygon);
    const pz::vector<Point>& thin = polygon->vertices;
    EXPECT_LT(thin.size(), full.size());
    EXPECT_EQ(thin.front(), full.front());
    EXPECT_EQ(thin.front(), thin.back());
    const auto onEdge = [this](const Point& p) {
        return p.x == m_e.left || p.x == m_e.right || p.y == m_e.top || p.y == m_e.bottom;
    };
    size_t edges = 0;
    for (const Point& p : full)
        edges += onEdge(p);
    size_t kept = 0;
    for (const Point& p : thin)
        kept += onEdge(p);
    // Points on the tile's border survive whatever their distance, so the thinned ring must hold
    // as many of them as the full one, with the closing point counted in both.
    EXPECT_EQ(kept, edges + (onEdge(thin.back()) && thin.back() != full.back() ? 1 : 0));
    // Each kept point off the edges is far from the one before it on the screen.
    for (size_t i = 1; i + 1 < thin.size(); ++i)
        if (!onEdge(thin[i])) {
            pz::vector<Point> pair;
            const Point two[2] = {thin[i - 1], thin[i]};
            qorImpl::ThinToScreen(two, 2, f, pair);
            EXPECT_EQ(pair.size(), 2u);
        }
    EXPECT_FALSE(polygon->indexes.empty());

    // 100 points or fewer are not thinned, whatever the factor.
    m_markers.clear();
    // The factor from above stays set, so it is the number of points alone that keeps the next
    // ring whole.
    m_core->DeleteMarker(0);
    Add(Ellipse(m_e, 90, 0));
    const auto small = FirstPolygon();
    ASSERT_TRUE(small);
    EXPECT_EQ(small->vertices.size(), 91u);
}

TEST_F(PolygonTilesTest, RingsPastSixteenBitIndexesAreLeftOutWithOneError)
{
    std::vector<qortest::LogLine> lines;
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qortest::CaptureHook(&lines));
    // Vertex indexes are 16 bits wide and reach no further than 65535, which a ring of 70000
    // points exceeds.
    Add(Ellipse(m_e, 70000, 0));
    Add({At(0.1, 0.1), At(0.3, 0.1), At(0.2, 0.3)});
    const TPolygons polygons = BuildPolygons();
    // The hook holds a pointer to the local list of lines, so it has to be gone before that list
    // is destroyed. It is removed ahead of the first assertion because a failed one returns from
    // the test at once.
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
    ASSERT_EQ(polygons.size(), 1u) << "the small ring beside it is kept";
    EXPECT_EQ(polygons[0]->vertices.size(), 4u);
    size_t errors = 0;
    // Each comparison adds 0 or 1, so the sum is the number of matching error lines.
    for (const auto& line : lines)
        errors += line.level == pz::Log::eError && line.text.find("too many to index") != std::string::npos;
    EXPECT_EQ(errors, 1u);
}

// A detached view to show the collection in, drawn on screen when one is given (not registered:
// no walk over the SDK's screens finds it).
class StateView : public qorImpl::CMapView {
public:
    explicit StateView(qorImpl::CScreen* screen = nullptr) : qorImpl::CMapView(qor::Listener<qor::IMapViewListener>())
    {
        Init();
        m_screen = screen;
    }
    // The screen belongs to the test and not to the view, so the pointer is dropped before the
    // base destructor runs.
    ~StateView() override { m_screen = nullptr; }
    // Does nothing because the fixture owns the view through a unique_ptr.
    void Release() override {}
};

// Shows the collection of the polygon fixture in a view, so that the providers find render
// settings to apply. The view, the collection's state for it and the SDK's current view have to be
// set up and taken down together, which Show and TearDown do.
class ShapeStateTest : public PolygonTilesTest {
protected:
    void TearDown() override
    {
        // The current view is cleared first and the collection's state for it removed next, while
        // both the view and the collection still exist. The base TearDown drops the collection.
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        if (m_view)
            m_core->RemoveViewState(m_view.get());
        // Before the platform stops: its heap frees nothing after.
        m_view.reset();
        PolygonTilesTest::TearDown();
    }
    // Swaps in a fresh view with a fresh state and makes it current. The old state goes first
    // because it is found by the address of the view about to be destroyed. The returned reference
    // is to the state stored in the collection, with const taken off so tests can clear its
    // textures; it is good until the next Show or RemoveViewState.
    qorImpl::TMapViewState& Show(const qor::MarkerCollectionRenderSettings& s, qorImpl::CScreen* screen = nullptr)
    {
        if (m_view)
            m_core->RemoveViewState(m_view.get());
        m_view = std::make_unique<StateView>(screen);
        qorImpl::TMapViewState state;
        state.renderSettings = qorImpl::TMapViewState::TRenderSettings(s);
        m_core->SetViewState(m_view.get(), state);
        qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
        return const_cast<qorImpl::TMapViewState&>(*m_core->GetCurrentState(m_view.get()));
    }
    std::unique_ptr<StateView> m_view;
};

TEST_F(ShapeStateTest, SketchesTakeEachItemsMarkerSettings)
{
    CMarker& own = Add({At(0.1, 0.1), At(0.4, 0.1), At(0.3, 0.4)});
    Add({At(0.6, 0.6), At(0.9, 0.6), At(0.8, 0.9)});
    qor::MarkerRenderSettings mine;
    mine.polylineInnerColor = qor::Rgba{1, 2, 3, 4};
    mine.polygonFillColor = qor::Rgba{5, 6, 7, 8};
    mine.polylineInnerSizeMM = 1.0;
    mine.polylineOuterSizeMM = 0.0;
    const qorImpl::CMarkerCore* ownCore = Core(own);
    qor::MarkerCollectionRenderSettings s{qor::MarkerRenderSettings()};
    // A colour for the whole collection that must not appear in any result below: sketches take
    // their style from each marker's own settings or keep the layer's.
    s.polylineInnerColor = qor::Rgba{9, 9, 9, 9};
    // Gives settings for one marker and null for the other. Null leaves the layer's style in place
    // for that item.
    s.markerRenderSettingsFunction = [&](const qor::ApiRef<qor::Marker>& m) -> const qor::MarkerRenderSettings* {
        const auto* marker = dynamic_cast<const CMarker*>(m.get());
        return marker && marker->GetCore() == ownCore ? &mine : nullptr;
    };
    Show(s);

    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::Produce();
    ASSERT_TRUE(controller);
    auto lines = pz::make_shared<qorImpl::CDataProvider_PolylinesSketches>(m_core, false);
    dp::TTilePtr lineTile = lines->CreateTile(m_tileId);
    lines->Process(lineTile, pz::BinMem());
    auto& tile = static_cast<CDataProvider_Polylines::TTile&>(*lineTile);
    TLineProperties collectionWide;
    collectionWide.m_color = 0xDD;
    lines->UpdateProperties(12u, collectionWide);
    EXPECT_EQ(collectionWide.m_color, 0xDDu) << "no collection-wide style";
    tile.PrepareItemsAccess(nullptr, nullptr, nullptr);
    ASSERT_EQ(tile.GetItemsCount(0), 2u);
    for (uint32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(tile.GetItemAt(i, 0));
        TLineProperties line;
        line.m_color = 0xDD, line.m_width = 9.0;
        // This overload styles the item the tile currently points at, so it relies on the
        // GetItemAt call just before it.
        lines->UpdateProperties(tile, 12u, line);
        const bool mineItem = tile.GetCurrentMarker().lock().get() == ownCore;
        EXPECT_EQ(line.m_color, mineItem ? 0x04030201u : 0xDDu);
        EXPECT_EQ(line.m_zoomScaledWidths, mineItem ? 0 : 1);
        EXPECT_DOUBLE_EQ(line.m_totalWidth, mineItem ? 0.0 : line.m_totalWidth);
    }
    tile.DoneItemsAccess(0);

    auto areas = pz::make_shared<qorImpl::CDataProvider_PolygonsSketches>(m_core);
    dp::TTilePtr areaTile = areas->CreateTile(m_tileId);
    areas->Process(areaTile, pz::BinMem());
    // The copied list keeps the polygons alive to the end of the test, after the marker of one of
    // them is gone.
    const auto polygons = static_cast<qorImpl::CDataProvider_Polygons::TTile&>(*areaTile).GetPolygons();
    ASSERT_EQ(polygons.size(), 2u);
    for (const auto& polygon : polygons) {
        TPolygonProperties area;
        area.m_fillColor = 0xDD;
        // No access has to be open here, since a polygon carries the reference to its marker
        // itself.
        areas->UpdateProperties(*polygon, 12u, area);
        const bool mineItem = polygon->marker.lock().get() == ownCore;
        EXPECT_EQ(area.m_fillColor, mineItem ? 0x08070605u : 0xDDu);
        EXPECT_DOUBLE_EQ(area.m_fillOpacity, mineItem ? 8.0 : 255.0);
    }
    // An expired marker leaves the item's style alone.
    m_core->DeleteMarker(0);
    // With the collection's entry deleted, this was the last handle, so the polygon's weak
    // reference to the marker expires. The other marker still lives, but has no settings of its
    // own and changes nothing either.
    m_markers.pop_front();
    TPolygonProperties area;
    area.m_fillColor = 0xDD;
    for (const auto& polygon : polygons)
        areas->UpdateProperties(*polygon, 12u, area);
    EXPECT_EQ(area.m_fillColor, 0xDDu);
}

// Line widths take the DPI of the screen of the view the collection is shown in; the view's
// screen-to-world factor is fixed (a detached view tells none).
TEST_F(ShapeStateTest, LineWidthsTakeTheViewsOwnDpi)
{
    class FixedScale : public CDataProvider_Polylines {
    public:
        using CDataProvider_Polylines::CDataProvider_Polylines;
        // Gives a fixed scale of 2, so that the DPI is the one thing that differs between the
        // cases.
        qorImpl::TScreenFactor ScreenToWorld(const qorImpl::CMapView&) const override { return {2.0f, true}; }
    };
    struct DpiScreen : qorImpl::CScreen {
        int dpi = 0;
        int GetDPI() const override { return dpi; }
    };
    auto lines = pz::make_shared<FixedScale>(m_core, false);
    qor::MarkerRenderSettings look;
    look.polylineInnerSizeMM = 1.5;
    look.polylineOuterSizeMM = 0.5;
    qor::MarkerCollectionRenderSettings s{look};
    const struct Case {
        int dpi;
        double width, total;
    } cases[] = {
        // R(1.5 x 96 / 2.54) = 57, x 2 / 32; the border R(0.5 x 96 / 2.54) = 19 adds 1.1875.
        {96, 3.5625, 4.75},
        // R(1.5 x 254 / 2.54) = 150; the border 50 adds 3.125.
        {254, 9.375, 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        DpiScreen screen;
        screen.dpi = c.dpi;
        Show(s, &screen);
        TLineProperties line;
        lines->UpdateProperties(12u, line);
        EXPECT_DOUBLE_EQ(line.m_width, c.width);
        EXPECT_DOUBLE_EQ(line.m_totalWidth, c.total);
        // The screen is local to the loop body, so the state and the view that points at it are
        // removed before it goes out of scope.
        m_core->RemoveViewState(m_view.get());
        m_view.reset();
    }
}

// Each kind makes its texture from its own image through the real upload: once per state while
// the id is 0, the renderer kept to free it through; an invalid image, a failed drawing or a
// refused upload makes none and keeps no renderer.
TEST_F(ShapeStateTest, TexturesMadeOncePerStateWithTheirRendererKept)
{
    using TSettings = qorImpl::TMapViewState::TRenderSettings;
    auto lines = pz::make_shared<qorImpl::CDataProvider_Polylines>(m_core, false);
    auto areas = pz::make_shared<qorImpl::CDataProvider_Polygons>(m_core);
    // Member pointers let one loop run both kinds: the image a kind reads, the texture field it
    // fills, and the other kind's field, which has to stay 0.
    const struct Kind {
        const char* name;
        bool isLines;
        qor::Image qor::MarkerCollectionRenderSettings::*image;
        uint32_t TSettings::*texture;
        uint32_t TSettings::*other;
    } kinds[] = {
        {"lines", true, &qor::MarkerCollectionRenderSettings::auxiliaryImage1, &TSettings::lineTexture,
         &TSettings::areaTexture},
        {"areas", false, &qor::MarkerCollectionRenderSettings::auxiliaryImage2, &TSettings::areaTexture,
         &TSettings::lineTexture},
    };
    // Reads back the texture id a style update puts into the layer's properties, which is -1 when
    // the state has no texture.
    const auto styledTexture = [&](const Kind& k) {
        if (k.isLines) {
            TLineProperties line;
            lines->UpdateProperties(12u, line);
            return line.m_textureId;
        }
        TPolygonProperties area;
        areas->UpdateProperties(12u, area);
        return area.m_textureId;
    };
    // Both providers are asked each time although one image is set, so an upload from the wrong
    // kind would show in the count.
    const auto prepareBoth = [&](renderer::IRenderer* renderer) {
        lines->PrepareRendering(renderer);
        areas->PrepareRendering(renderer);
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        qortest::TextureRenderer renderer;
        qor::MarkerCollectionRenderSettings s{qor::MarkerRenderSettings()};
        s.*k.image = qor::Image(new qortest::SizedIcon(100, 60, 1), qor::AdoptTag{});
        // A view left from the previous kind still has a state. It is removed so that the first
        // call really runs without one.
        if (m_view)
            m_core->RemoveViewState(m_view.get());
        prepareBoth(&renderer);
        EXPECT_EQ(renderer.Uploads(), 0u) << "no state: nothing";

        TSettings& shown = Show(s).renderSettings;
        renderer.m_answer = 7;
        prepareBoth(&renderer);
        // The second round finds an id other than 0 in the state and uploads nothing.
        prepareBoth(&renderer);
        ASSERT_EQ(renderer.Uploads(), 1u) << "made once, from this kind's image only";
        // The 100 by 60 image lands in a texture of 128 by 64, each side raised to the next power
        // of two.
        EXPECT_EQ(renderer.m_params[0].width, 128);
        EXPECT_EQ(renderer.m_params[0].height, 64);
        EXPECT_EQ(shown.*k.texture, 7u);
        EXPECT_EQ(shown.*k.other, 0u);
        EXPECT_EQ(shown.textureOwner, &renderer);
        EXPECT_EQ(styledTexture(k), 7);
        // Clearing frees the texture through the renderer remembered in the state and then forgets
        // that renderer.
        shown.ClearTextures();
        EXPECT_EQ(renderer.m_deleted, std::vector<uint32>{7u});
        EXPECT_EQ(shown.textureOwner, nullptr);

        // A new state asks again.
        TSettings& again = Show(s).renderSettings;
        renderer.m_answer = 8;
        prepareBoth(&renderer);
        EXPECT_EQ(again.*k.texture, 8u);
        EXPECT_EQ(renderer.Uploads(), 2u);
        // The renderer is local to this loop body, so the state must let go of it before the round
        // ends.
        again.ClearTextures();

        // The first two cases stop before anything reaches the renderer. In the third the upload
        // is attempted and refused, so it is counted although no texture results.
        const struct Failing {
            const char* name;
            int uid, rendered;
            uint32 answer;
            bool uploaded;
        } failing[] = {
            {"an invalid image", -1, 1, 9, false},
            {"a failed drawing", 1, -7, 9, false},
            {"a refused upload", 1, 1, qortest::TextureRenderer::kNone, true},
        };
        for (const Failing& f : failing) {
            SCOPED_TRACE(f.name);
            s.*k.image = qor::Image(new qortest::SizedIcon(4, 4, f.rendered, f.uid), qor::AdoptTag{});
            TSettings& none = Show(s).renderSettings;
            // The upload count keeps growing over all cases of a kind, so each case compares it
            // with the value at its start.
            const size_t before = renderer.Uploads();
            renderer.m_answer = f.answer;
            prepareBoth(&renderer);
            EXPECT_EQ(renderer.Uploads() - before, f.uploaded ? 1u : 0u);
            EXPECT_EQ(none.*k.texture, 0u);
            EXPECT_EQ(none.textureOwner, nullptr);
            EXPECT_EQ(styledTexture(k), -1);
        }
        s.*k.image = qor::Image();
    }
}

} // namespace MarkerShapeTiles_test
} // namespace
