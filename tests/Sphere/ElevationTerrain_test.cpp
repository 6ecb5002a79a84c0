// The terrain queries of the 3D terrain layer: tile boxes (cache, ancestors, widening), heights at
// points in the three modes on analytic grids, the point-level searches through the provider and
// the camera's collision offset.
#include <Sphere/Layers/ElevationLayer.h>

#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/SphereViewState.h>
#include <support/ApiThreadFixture.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingGL.h>
#include <support/ElevationComponentFakes.h>
#include <support/ElevationTestSupport.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace ElevationTerrain_test {

using qortest::MakeElevationTile;
using qortest::TileId;
using TilePtr = CLayerElevation::TElevationTilePtr;

// The rectangle is in shifted integer coordinates. The height queries below treat it as half-open:
// left and top belong to the tile, right and bottom already to its neighbours.
pz::Envelope<int> EnvelopeOf(uint64 id)
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
    return e;
}

// A (D + 1)^2 grid of f(row, column).
TilePtr GridTile(uint64 id, int division, const std::function<int(int, int)>& f)
{
    // Row by row from row 0, with one more grid line than cells in each direction: division 64
    // gives 65 x 65 = 4225 values.
    std::vector<int> grid;
    for (int r = 0; r <= division; ++r)
        for (int k = 0; k <= division; ++k)
            grid.push_back(f(r, k));
    return MakeElevationTile(id, 0, {}, 0, grid, division);
}

// Wires a layer to a globe of radius 1 and to a scoped elevation provider. The layer gets no view
// here, so a test that needs a real zoom level builds its own globe and layer.
class TerrainTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pScope.reset(new qortest::ScopedElevationProvider);
        ASSERT_TRUE(m_pScope->Get());
        pz::Vec3<double> origin(0, 0, 0);
        m_globe.reset(new CSphere(0, nullptr, origin, 1.0));
        m_layer.reset(new CLayerElevation(m_globe.get(), nullptr, nullptr, nullptr, nullptr, nullptr));
        // The layer finds its tiles through the stash, so this makes it search the same provider
        // that the tests fill.
        m_layer->m_pStash->SetDataProvider(m_pScope->Get());
    }
    void TearDown() override
    {
        // The layer goes first because it was built on a raw pointer to the globe, and the held
        // tiles are let go before the provider they came from.
        m_layer.reset();
        m_held.clear();
        m_pScope.reset();
        m_globe.reset();
        ApiThreadTest::TearDown();
    }
    // A stored 2 x 2 tile, loaded into the provider's table and held by the test.
    TilePtr Loaded(uint64 id, std::vector<int16_t> samples = {532, 532, 532, 532})
    {
        // The bytes must be in the provider before LoadTile asks for them. The four samples are
        // the corners of a 2 x 2 grid.
        m_pScope->StoreBytes(id, payloadwriter::WriteStoredElevation(2, 0, 100, samples));
        dp::TTilePtr tile = m_pScope->Get()->LoadTile(id, nullptr, nullptr).first;
        // Waits for the load to finish, so that callers can read the grid at once.
        if (tile)
            tile->WaitForLoad();
        m_held.push_back(tile);
        // The result shares ownership with the loaded tile but points at its elevation type. If
        // the cast fails the pointer is null, which is why some callers assert on it first.
        return TilePtr(tile, dynamic_cast<dp::CElevationDataProvider::CElevationTile*>(tile.get()));
    }
    // One answer of GetAABox: the widened range in 1/32 m, the id of the tile the range was taken
    // from, and the return value as exact.
    struct Box {
        int minimum = 0, maximum = 0;
        uint64 source = 0;
        bool exact = false;
    };
    // Not a pure read: a query can put an estimate into the layer's box cache and makes an entry
    // already there the most recently used. PeekTileBox is the way to look without that effect.
    Box AABox(uint64 id)
    {
        Box b;
        b.exact = m_layer->GetAABox(id, b.minimum, b.maximum, b.source);
        return b;
    }

    std::unique_ptr<qortest::ScopedElevationProvider> m_pScope;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<CLayerElevation> m_layer;
    std::vector<dp::TTilePtr> m_held;
};

// The relief is 200 - 100 = 100 and a fifth of it is 20, hence 80 to 220. The second query would
// give 60 to 240 or so if the widened box were written back.
TEST_F(TerrainTest, StoredBoxIsWidenedByAFifthWhileTheCacheKeepsItAsGiven)
{
    const uint64 t = TileId(300, 100, 9);
    m_layer->AddTileBox(t, 100, 200);
    const Box b = AABox(t);
    EXPECT_EQ(80, b.minimum);
    EXPECT_EQ(220, b.maximum);
    EXPECT_TRUE(b.exact);
    EXPECT_EQ(t, b.source);
    const Box again = AABox(t);
    EXPECT_EQ(80, again.minimum) << "not widened twice";
    EXPECT_EQ(220, again.maximum);

    // A measured box replaces an estimate; the widening truncates.
    const uint64 u = TileId(301, 100, 9);
    // This query leaves an inexact default box in the cache, so the AddTileBox after it has to
    // overwrite an existing entry and not just insert one.
    EXPECT_FALSE(AABox(u).exact);
    m_layer->AddTileBox(u, -7, 10);
    const Box measured = AABox(u);
    // Relief 17, a fifth is 3.4, cut to 3: -7 - 3 = -10 and 10 + 3 = 13.
    EXPECT_EQ(-10, measured.minimum);
    EXPECT_EQ(13, measured.maximum);
    EXPECT_TRUE(measured.exact);
}

// With nothing stored the range is 0 to 32000, or 1000 m in 1/32 m. Widened by 6400 on both sides
// it becomes -6400 to 38400, while the cache keeps the plain range marked as not exact.
TEST_F(TerrainTest, UnknownTileGetsTheDefaultBoxCachedUnlessItIsALevelZeroTile)
{
    const uint64 t = TileId(300, 100, 9);
    const Box b = AABox(t);
    EXPECT_EQ(-6400, b.minimum);
    EXPECT_EQ(38400, b.maximum);
    EXPECT_FALSE(b.exact);
    EXPECT_EQ(t, b.source);
    CLayerElevation::TTileBox kept;
    ASSERT_TRUE(m_layer->PeekTileBox(t, kept));
    EXPECT_EQ(0, kept.minimum);
    EXPECT_EQ(32000, kept.maximum);
    EXPECT_FALSE(kept.exact);

    const uint64 root = TileId(2, 1, 0);
    const Box r = AABox(root);
    EXPECT_EQ(-6400, r.minimum);
    EXPECT_EQ(root, r.source);
    // The level-zero tile gets the same default answer, but no entry is left behind for it.
    EXPECT_FALSE(m_layer->PeekTileBox(root, kept));
}

// Descendants 1, 3 and 7 levels down cover 32, 8 and half a cell of the ancestor's 64. The last is
// less than the two cells needed, so its box is an estimate, though the ancestor is still reported
// as its source.
TEST_F(TerrainTest, AncestorGridBoxesAreExactWhileTwoCellsSpanTheTile)
{
    const uint64 ancestor = TileId(5, 3, 4);
    const TilePtr tile = Loaded(ancestor, {0, 3200, 6400, 9600});
    ASSERT_TRUE(tile && tile->GetElevationGrid());
    // Only 2 x 2 samples were stored, yet the loaded grid has 64 cells a side. The cell counts
    // behind the cases rest on this.
    ASSERT_EQ(64, tile->GetGridDivision());
    struct Case {
        uint32 levels;
        bool exact;
    };
    for (const Case& c : {Case{1, true}, Case{3, true}, Case{7, false}}) {
        // Shifting by the level count gives the ancestor's first descendant at that depth; the + 1
        // moves one tile to the right.
        const uint64 id = TileId((5u << c.levels) + 1, 3u << c.levels, 4 + c.levels);
        const Box b = AABox(id);
        EXPECT_EQ(c.exact, b.exact) << c.levels;
        EXPECT_EQ(ancestor, b.source) << c.levels;
        int minimum = 0, maximum = 0;
        CLayerElevation::GetMinMaxElevationForSubtile(tile, id, minimum, maximum);
        // Repeats the layer's widening, including the cut to a whole number, so that the
        // comparison can be exact.
        const int m = int(double(maximum - minimum) * 0.2);
        EXPECT_EQ(minimum - m, b.minimum) << c.levels;
        EXPECT_EQ(maximum + m, b.maximum) << c.levels;
    }
}

// Without a grid the ancestor's whole range serves for each descendant, and only the exact flag
// changes with depth. 10 m and 20 m become 320 and 640; the relief of 320 adds 64 on each side,
// giving 256 to 704.
TEST_F(TerrainTest, BoxOnlyAncestorsAreExactUpToTwoLevels)
{
    const uint64 ancestor = TileId(5, 3, 4);
    m_pScope->Store(ancestor, 10, 20); // header in metres, the provider's boxes in 1/32 m
    for (uint32 levels = 1; levels <= 4; ++levels) {
        const uint64 id = TileId(5u << levels, 3u << levels, 4 + levels);
        const Box b = AABox(id);
        EXPECT_EQ(levels <= 2, b.exact) << levels;
        EXPECT_EQ(ancestor, b.source) << levels;
        EXPECT_EQ(320 - 64, b.minimum) << levels;
        EXPECT_EQ(640 + 64, b.maximum) << levels;
    }
}

TEST_F(TerrainTest, BoxCacheKeepsFiveThousandAndDropsTheLeastRecentlyUsed)
{
    // Spreads the running number over rows of 1000 tiles, so that each i has its own id. The box
    // stored for i starts at i, which lets a later check recognise it.
    auto id = [](uint32 i) { return TileId(i % 1000, i / 1000, 12); };
    CLayerElevation::TTileBox box;
    for (uint32 i = 0; i < 5000; ++i)
        m_layer->AddTileBox(id(i), int(i), int(i) + 1);
    for (uint32 i = 0; i < 5000; ++i)
        ASSERT_TRUE(m_layer->PeekTileBox(id(i), box)) << i;
    // After this query id(0) is the newest entry and id(1) the oldest, so id(1) must be the next
    // to go.
    EXPECT_TRUE(AABox(id(0)).exact); // refreshes the oldest
    uint32 next = 5000;
    // Peeking must not refresh the entry, or id(1) would survive forever here. The loop stops at
    // the first insertion that pushes it out, and the 40000 limit turns an unbounded cache into a
    // failure instead of an endless loop.
    while (m_layer->PeekTileBox(id(1), box) && next < 40000)
        m_layer->AddTileBox(id(next++), 1, 2);
    ASSERT_LT(next, 40000u) << "the cache is bounded";
    EXPECT_TRUE(m_layer->PeekTileBox(id(0), box)) << "the refreshed box outlives the older ones";
    // id(2) was next in line after id(1), so its presence shows that a full cache does not drop
    // entries in batches.
    EXPECT_TRUE(m_layer->PeekTileBox(id(2), box)) << "dropped one at a time";
    EXPECT_EQ(2, box.minimum);
}

class TerrainSubtile : public qortest::PlatformTest {
};

// A descendant's box is the minimum and maximum over the ancestor's grid points in its window. A
// window narrower than two cells is enlarged to two, moved inwards at the grid's edge, and
// reported as not exact.
TEST_F(TerrainSubtile, WindowOfTheDescendantInTheAncestorGrid)
{
    // Value 100 * row + column: the window's corners give its extent.
    const uint64 ancestor = TileId(1, 1, 3);
    const TilePtr tile = GridTile(ancestor, 64, [](int r, int k) { return 100 * r + k; });
    struct Case {
        const char* name;
        uint64 id;
        int minimum, maximum;
        bool exact;
    };
    // For 3 levels, offsets (5, 2) of 8-cell windows give columns 40 to 48 and rows 16 to 24: 1640
    // to 2448. Inside at 7 levels, offsets (40, 90) of half cells start at column 20 and row 45;
    // the window is columns 19 to 21 and rows 44 to 46, so 4419 to 4621. At the right edge it is
    // columns 62 to 64 and rows 0 to 2.
    const Case cases[] = {
        {"1 level, 32 cells", TileId(3, 2, 4), 32, 3264, true},
        {"3 levels, 8 cells", TileId(8 + 5, 8 + 2, 6), 1640, 2448, true},
        {"7 levels, half a cell at the right edge", TileId(128 + 127, 128, 10), 62, 264, false},
        {"7 levels inside", TileId(128 + 40, 128 + 90, 10), 4419, 4621, false},
        {"the tile itself", ancestor, 0, 6464, true},
    };
    for (const Case& c : cases) {
        int minimum = 0, maximum = 0;
        EXPECT_EQ(c.exact, CLayerElevation::GetMinMaxElevationForSubtile(tile, c.id, minimum, maximum)) << c.name;
        EXPECT_EQ(c.minimum, minimum) << c.name;
        EXPECT_EQ(c.maximum, maximum) << c.name;
    }
    // A grid of one cell has no 2-cell window: all of it, not exact.
    const TilePtr coarse = MakeElevationTile(ancestor, 0, {}, 0, {5, 9, -3, 7}, 1);
    int minimum = 0, maximum = 0;
    EXPECT_FALSE(CLayerElevation::GetMinMaxElevationForSubtile(coarse, TileId(4, 5, 5), minimum, maximum));
    EXPECT_EQ(-3, minimum);
    EXPECT_EQ(9, maximum);
}

// Level 10 tiles are 187520 units wide: cells of exactly 2930 at division 64.
class TerrainPoint : public qortest::PlatformTest {
protected:
    const uint64 m_id = TileId(700, 300, 10);
    // Initialised from m_id, so it must stay declared after it.
    const pz::Envelope<int> m_env = EnvelopeOf(m_id);
    static constexpr int kCell = 2930;
    // Takes the column first, while the grid functions take the row first. The offsets dx and dy
    // are in shifted units within the cell.
    pz::Vec2<int> At(int column, int row, int dx = 0, int dy = 0) const
    {
        return pz::Vec2<int>(m_env.left + column * kCell + dx, m_env.top + row * kCell + dy);
    }
};

TEST_F(TerrainPoint, BilinearIsExactAtGridPointsAndTheRoundedMeanAtCellCentres)
{
    ASSERT_EQ(64 * kCell, m_env.right - m_env.left);
    // Without the extra 1 at (3, 4) each cell mean would be whole and rounding would go untested.
    // Cell (3, 4) has corners 3961, 4312, 5144 and -904, whose mean 3128.25 must come back as
    // 3128.
    auto f = [](int r, int k) { return ((r * 37 + k * 11) % 200) * 32 - 1000 + (r == 3 && k == 4 ? 1 : 0); };
    const TilePtr tile = GridTile(m_id, 64, f);
    for (int r : {0, 3, 17, 63})
        for (int k : {0, 4, 40, 63}) {
            EXPECT_EQ(f(r, k), CLayerElevation::GetElevationOnPoint(tile, At(k, r), eElevationOnPointBilinear))
                << r << "," << k;
            const double mean = (f(r, k) + f(r, k + 1) + f(r + 1, k) + f(r + 1, k + 1)) / 4.0;
            EXPECT_EQ(int(std::round(mean)),
                      CLayerElevation::GetElevationOnPoint(tile, At(k, r, kCell / 2, kCell / 2), eElevationOnPointBilinear))
                << r << "," << k;
        }
}

// Both triangles of a cell lie in the same plane here, so the result must not depend on which one
// is picked, nor jump at the diagonal between them.
TEST_F(TerrainPoint, PlanarTriangleFollowsAPlaneEverywhereInAWholeCell)
{
    // 50 per column, -30 per row: at multiples of a tenth of a cell the plane is whole.
    auto f = [](int r, int k) { return 1000 + 50 * k - 30 * r; };
    const TilePtr tile = GridTile(m_id, 64, f);
    const int tenth = kCell / 10;
    for (int r : {0, 9, 63})
        for (int k : {0, 20, 63})
            for (int a : {0, 1, 5, 9})
                for (int b : {0, 1, 5, 9}) { // includes both lines, the diagonal and the corners
                    // A tenth of a cell adds 50 / 10 = 5 per step to the right and takes off 30 /
                    // 10 = 3 per step down. At row 9, column 20, with a = 5 and b = 9: 1730 + 25 -
                    // 27 = 1728.
                    const int expected = f(r, k) + 5 * a - 3 * b;
                    EXPECT_EQ(expected, CLayerElevation::GetElevationOnPoint(tile, At(k, r, a * tenth, b * tenth),
                                                                             eElevationOnPointPlanarTriangle))
                        << r << "," << k << " +" << a << "/10," << b << "/10";
                }
}

// The diagonal runs from corner (0,0) to (1,1). In the upper triangle the relief is 300, so a 0
// corner is raised to 100, while the corner that is already the highest stays at 300. The lower
// triangle does not touch the 300 and is flat.
TEST_F(TerrainPoint, NearestVertexIsRaisedByAThirdOfTheRelief)
{
    // Cell (0, 0): corners (0,0) = 0, (1,1) = 0 and the upper triangle's (0,1) = 300.
    const TilePtr tile = GridTile(m_id, 64, [](int r, int k) { return r == 0 && k == 1 ? 300 : 0; });
    struct Case {
        const char* name;
        int dx, dy, expected;
    };
    const Case cases[] = {
        {"near the 0 corner", 10, 0, 100},
        {"near the opposite 0 corner", kCell - 5, kCell - 10, 100},
        {"near the 300 corner", kCell - 10, 3, 300},
        {"lower triangle, no relief", 5, kCell - 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CLayerElevation::GetElevationOnPoint(tile, At(0, 0, c.dx, c.dy),
                                                                   eElevationOnPointNearestVertexRaised))
            << c.name;
}

// INT32_MIN means that there is no height, which keeps it apart from a real height of 0. The point
// one unit inside the right and bottom borders is the last that still gets one.
TEST_F(TerrainPoint, PointsOutsideTheHalfOpenTileOrWithoutGridHaveNoHeight)
{
    const TilePtr tile = GridTile(m_id, 64, [](int, int) { return 77; });
    const pz::Vec2<int> outside[] = {pz::Vec2<int>(m_env.right, m_env.top + 5), pz::Vec2<int>(m_env.left + 5, m_env.bottom),
                                     pz::Vec2<int>(m_env.left - 1, m_env.top), pz::Vec2<int>(m_env.left, m_env.top - 1)};
    for (int mode = 0; mode < 3; ++mode) {
        for (const pz::Vec2<int>& p : outside)
            EXPECT_EQ(INT32_MIN, CLayerElevation::GetElevationOnPoint(tile, p, eElevationOnPointMode(mode)));
        EXPECT_EQ(77, CLayerElevation::GetElevationOnPoint(tile, pz::Vec2<int>(m_env.right - 1, m_env.bottom - 1),
                                                           eElevationOnPointMode(mode)));
        EXPECT_EQ(INT32_MIN, CLayerElevation::GetElevationOnPoint(MakeElevationTile(m_id, 0, {}), At(3, 3),
                                                                  eElevationOnPointMode(mode)));
    }
}

TEST_F(TerrainTest, PointQueriesAskTheBestCachedTileAndAnswerZeroWithoutOne)
{
    const uint64 id = TileId(700, 300, 10);
    const pz::Envelope<int> e = EnvelopeOf(id);
    const pz::Vec2<int> p(e.left + 1000, e.top + 2000);
    // Unlike the static function, which answers INT32_MIN, the layer's own queries answer 0 when
    // they find no tile.
    EXPECT_EQ(0, m_layer->GetElevationOnPoint(p, eElevationOnPointBilinear, false));
    EXPECT_EQ(0, m_layer->GetElevationOnPointLocalCache(p, eElevationOnPointBilinear));

    // Only the level-0 tile stored: without the limit it is loaded, with it (zoom 0) nothing is.
    const uint64 root = qttools::TTileIdOps64::BuildParentId64(id, 0);
    m_pScope->StoreBytes(root, payloadwriter::WriteStoredElevation(2, 0, 100, {600, 600, 600, 600}));
    const int rooted = m_layer->GetElevationOnPoint(p, eElevationOnPointBilinear, false);
    EXPECT_NE(0, rooted);
    EXPECT_EQ(0, m_layer->GetElevationOnPoint(p, eElevationOnPointBilinear, true));

    const TilePtr tile = Loaded(qttools::TTileIdOps64::BuildParentId64(id, 6), {100, 900, 1700, 2500});
    for (int mode = 0; mode < 3; ++mode) {
        const int expected = CLayerElevation::GetElevationOnPoint(tile, p, eElevationOnPointMode(mode));
        // The two tiles must give different heights here, or the checks below could not tell
        // whether the level 6 tile was preferred to the level-zero one.
        EXPECT_NE(rooted, expected);
        EXPECT_EQ(expected, m_layer->GetElevationOnPoint(p, eElevationOnPointMode(mode), false)) << mode;
        EXPECT_EQ(expected, m_layer->GetElevationOnPoint(p, eElevationOnPointMode(mode), true)) << mode;
        EXPECT_EQ(expected, m_layer->GetElevationOnPointLocalCache(p, eElevationOnPointMode(mode))) << mode;
    }
}

TEST_F(TerrainTest, LimitStopsAtTheViewsZoomLevelButNeverAboveLevelEight)
{
    // A real view's zoom level from a culling pass of a globe over (10 E, 50 N).
    qortest::RecordingGL gl; // the GL calls of the globe's start-up, recorded
    qortest::GlobeRenderRecorder renderer;
    CSphere globe(0);
    ASSERT_TRUE(globe.Init());
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    C3DCameraView view(camera);
    ASSERT_TRUE(view.Init(600, 800));
    globe.InitGraphics(&renderer, nullptr, &view);
    NCLabeller labeller;
    const pz::Vec3<double> up = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 50));
    const pz::Vec2<int> p = globe.TransformCartesianToShifted(up);
    // A layer of its own, because the zoom limit is read from the data this globe keeps for this
    // view. It still shares the fixture's provider, so Loaded serves it too.
    CLayerElevation layer(&globe, nullptr, globe.GetSphereDataCameraSpecific(&view), nullptr, nullptr, nullptr);
    layer.m_pStash->SetDataProvider(m_pScope->Get());
    // A level 17 tile under the point, used only to derive the ancestors that hold the point at
    // coarser levels.
    const uint64 point = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(p, 17);

    struct Case {
        double meters;
        bool deep; // the view's level lies past 8
    };
    for (const Case& c : {Case{3000000, false}, Case{3000, true}}) {
        pz::Vec3<double> position = up;
        // Lengths are in globe radii: 3000 km up is 1 + 3000000 / 6371000, about 1.47.
        position.SetLength(1 + c.meters / 6371000.0);
        ASSERT_TRUE(camera->SetPosition(position, false));
        ASSERT_TRUE(camera->SetYawPitchRoll(0, 0, 0, false));
        // The zoom level is read only after this update, since it comes from the pass over the
        // newly placed camera.
        ASSERT_TRUE(globe.Update(&view, camera.get(), &labeller));
        const int zoom = globe.GetSphereDataCameraSpecific(&view)->GetZoomLevel();
        ASSERT_EQ(c.deep, zoom > 8) << zoom;
        // Keeps coarsest - 1 at level 1 or deeper, so that the tile to be refused exists and is
        // not a level-zero one.
        ASSERT_GT(zoom, 1);
        // The coarsest level the limit accepts. For a view past level 8 it is 8, so a level 7 tile
        // is refused and a level 8 tile is taken.
        const uint32 coarsest = uint32(std::min(zoom, 8));
        // One level too coarse: refused with the limit, taken without.
        const TilePtr coarse = Loaded(qttools::TTileIdOps64::BuildParentId64(point, coarsest - 1), {900, 900, 900, 900});
        const int height = CLayerElevation::GetElevationOnPoint(coarse, p, eElevationOnPointBilinear);
        // A refusal is answered with 0, so the tile's own height must differ from 0.
        ASSERT_NE(0, height);
        EXPECT_EQ(0, layer.GetElevationOnPoint(p, eElevationOnPointBilinear, true)) << zoom;
        EXPECT_EQ(height, layer.GetElevationOnPoint(p, eElevationOnPointBilinear, false)) << zoom;
        const TilePtr allowed = Loaded(qttools::TTileIdOps64::BuildParentId64(point, coarsest), {1900, 1900, 1900, 1900});
        EXPECT_EQ(CLayerElevation::GetElevationOnPoint(allowed, p, eElevationOnPointBilinear),
                  layer.GetElevationOnPoint(p, eElevationOnPointBilinear, true)) << zoom;
        // Both the test's references and the provider's table are emptied, so that the next camera
        // height does not find the tiles of this one.
        m_held.clear();
        m_pScope->Get()->FlushData();
    }
}

TEST_F(TerrainTest, LocalCacheLoadsTheBestStoredTileItDoesNotHold)
{
    const uint64 id = TileId(700, 300, 10);
    const pz::Envelope<int> e = EnvelopeOf(id);
    const pz::Vec2<int> p(e.left + 1000, e.top + 2000);
    const uint64 stored = qttools::TTileIdOps64::BuildParentId64(id, 6);
    m_pScope->StoreBytes(stored, payloadwriter::WriteStoredElevation(2, 0, 100, {100, 900, 1700, 2500}));
    // Must run before Loaded: so far only the bytes are stored, and the query has to load the tile
    // by itself. Loaded comes afterwards just to compute the expected height.
    const int local = m_layer->GetElevationOnPointLocalCache(p, eElevationOnPointPlanarTriangle);
    const TilePtr tile = Loaded(stored, {100, 900, 1700, 2500});
    EXPECT_EQ(CLayerElevation::GetElevationOnPoint(tile, p, eElevationOnPointPlanarTriangle), local);
}

class TerrainCollision : public TerrainTest {
protected:
    // Places the camera at an altitude in globe radii and shifts its first samples along the third
    // axis; the remaining ones stay at the camera itself. The array is handed over without a
    // count, and lifts must not hold more than its 37 entries.
    int Offset(double altitude, const std::vector<double>& lifts)
    {
        std::vector<pz::Vec3<double>> samples(37, pz::Vec3<double>(0, 0, 0));
        for (size_t k = 0; k < lifts.size(); ++k)
            samples[k] = pz::Vec3<double>(0, 0, lifts[k]);
        const pz::Vec3<double> position = Up() * (1.0 + altitude);
        return m_layer->GetCollisionOffset(position, m_axes, samples.data(), 1.0);
    }
    // The direction of the point of the loaded tile, so that every sample lands on it.
    pz::Vec3<double> Up() const { return m_globe->TransformShiftedToCartesian(m_point); }
    // Call it after m_point is set, since the third axis is the direction of that point.
    void Axes()
    {
        const pz::Vec3<double> up = Up();
        m_axes[0] = pz::Vec3<double>(1, 0, 0);
        m_axes[1] = pz::Vec3<double>(0, 1, 0);
        m_axes[2] = up; // a sample's third value lifts it along the camera's third axis
    }
    pz::Vec2<int> m_point;
    pz::Vec3<double> m_axes[3];
};

TEST_F(TerrainCollision, HeightsAboveAndBelowTheGroundInThirtySecondsOfAMetre)
{
    const uint64 id = TileId(700, 300, 10);
    const pz::Envelope<int> e = EnvelopeOf(id);
    m_point = pz::Vec2<int>(e.left + 90000, e.top + 90000);
    Axes();
    const TilePtr tile = Loaded(qttools::TTileIdOps64::BuildParentId64(id, 5), {3000, 3000, 3000, 3000});
    // The ground is read at the point converted to Cartesian and back, the way a camera position
    // reaches the grid, and not at m_point directly.
    const int ground = m_layer->GetElevationOnPoint(m_globe->TransformCartesianToShifted(Up()),
                                                    eElevationOnPointPlanarTriangle, false);
    ASSERT_NE(0, ground);
    // 1/32 m in globe radii: 0.03125 / 6371000. Multiplying by it turns a height in the layer's
    // units into an altitude for Offset.
    const double unit = 4.905038455501491e-9;

    // Every sample above the ground: the nearest one's clearance, negative.
    const double altitude = (ground + 3200) * unit; // 100 m above the terrain
    EXPECT_NEAR(-3200, Offset(altitude, {}), 1);
    // The second sample hangs 320 units, or 10 m, below the camera, so its clearance is 3200 - 320
    // = 2880. The sample lifted by 10 units is farther from the ground and has no say.
    EXPECT_NEAR(-3200 + 320, Offset(altitude, {0, -320 * unit, 10 * unit}), 1) << "the lowest sample counts";
    // Below the ground: how far the terrain rises above the deepest sample.
    EXPECT_NEAR(640 + 320, Offset((ground - 640) * unit, {0, 0, 0, -320 * unit}), 1);
}

TEST_F(TerrainCollision, GroundUnderASampleIsThePlanarTriangleOfItsCell)
{
    // A 65 x 65 checkerboard: each grid cell has high corners on one diagonal and low ones on the
    // other, so at a cell centre the bilinear height lies halfway and the triangle's on the low
    // diagonal.
    const uint64 id = TileId(700, 300, 10);
    const pz::Envelope<int> e = EnvelopeOf(id);
    // The centre of the cell at row 7, column 5, as 1465 is half of 2930. Its corners (7, 5) and
    // (8, 6) have even sums and are low, so the diagonal that splits the cell is the low one.
    m_point = pz::Vec2<int>(e.left + 5 * 2930 + 1465, e.top + 7 * 2930 + 1465);
    Axes();
    std::vector<int16_t> samples;
    for (int r = 0; r < 65; ++r)
        for (int k = 0; k < 65; ++k)
            samples.push_back(int16_t((r + k) % 2 ? 4 * (432 + 900) : 4 * (432 + 100)));
    // Stored directly because Loaded writes only 2 x 2 grids, which cannot hold a pattern that
    // changes from one grid point to the next.
    m_pScope->StoreBytes(id, payloadwriter::WriteStoredElevation(65, 100, 900, samples));
    dp::TTilePtr loaded = m_pScope->Get()->LoadTile(id, nullptr, nullptr).first;
    ASSERT_TRUE(loaded);
    loaded->WaitForLoad();
    m_held.push_back(loaded);
    const TilePtr tile(loaded, dynamic_cast<dp::CElevationDataProvider::CElevationTile*>(loaded.get()));
    const pz::Vec2<int> ground = m_globe->TransformCartesianToShifted(Up());
    const int planar = CLayerElevation::GetElevationOnPoint(tile, ground, eElevationOnPointPlanarTriangle);
    const int bilinear = CLayerElevation::GetElevationOnPoint(tile, ground, eElevationOnPointBilinear);
    ASSERT_GT(std::abs(planar - bilinear), 3200) << "the modes part by over 100 m here";

    const double unit = 4.905038455501491e-9;
    const int clearance = 6400; // 200 m above the low diagonal
    // A bilinear ground would shift this offset by more than 3200, far beyond the tolerance of 1,
    // so only the planar triangle can satisfy it.
    EXPECT_NEAR(-clearance, Offset((planar + clearance) * unit, {}), 1);
}

// No tile is stored, so the ground is 0. INT32_MIN stands for no offset at all: it is expected at
// 9000 m and without a sample array, but at 8000 m the camera must still be measured against the
// bare sphere.
TEST_F(TerrainCollision, CameraAboveTheHighestSummitOrWithoutSamplesGetsNothing)
{
    m_point = pz::Vec2<int>(1000, 1000);
    Axes();
    EXPECT_EQ(INT32_MIN, Offset(9000.0 / 6371000.0, {}));
    EXPECT_NE(INT32_MIN, Offset(8000.0 / 6371000.0, {})) << "the bare sphere at 0 m";
    EXPECT_EQ(INT32_MIN, m_layer->GetCollisionOffset(Up(), m_axes, nullptr, 1.0));
}

} // namespace ElevationTerrain_test
} // namespace
