// Tile mesh picking and heights: a flat tile answers nothing, heights on vertices and grid lines
// and at the far edges, the sub-box grid, box pruning, hits behind the origin and ties.
#include <Sphere/TileRender.h>

#include <support/GlobeViewFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

namespace {
namespace TileMeshPicking_test {

class TileMeshPickingTest : public qortest::GlobeViewTest {
protected:
    // A level-0 sized tile (coarse: float cell size not exact) with heights h(x, y).
    std::unique_ptr<CTileRender> Terrain(int d, int original, int (*h)(int, int), int width = 1024000)
    {
        std::unique_ptr<CTileRender> tile(new CTileRender(m_globe.get(), m_renderer.get(), State(), nullptr));
        tile->SetId(0x80000000ull);
        pz::Envelope<int> envelope(0, 0, width, width, false);
        tile->Init(envelope);
        pz::shared_ptr<int[]> heights(new int[size_t((d + 1) * (d + 1))], [](int* p) { delete[] p; });
        for (int y = 0; y <= d; ++y)
            for (int x = 0; x <= d; ++x)
                heights.get()[x + (d + 1) * y] = h(x, y);
        tile->SetOriginalDivision(original);
        tile->CreateMesh(heights, d, 12);
        return tile;
    }
};

int Ramp(int x, int y) { return 1000 * x + 10 * y; }

TEST_F(TileMeshPickingTest, FlatTileAnswersNothing)
{
    CTileRender tile(m_globe.get(), m_renderer.get(), State(), nullptr);
    tile.SetId(0x80000000ull);
    pz::Envelope<int> envelope(0, 0, 320000, 320000, false);
    tile.Init(envelope);
    tile.CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
    pz::Vec3<double> origin(2, 0, 0), direction(-1, 0, 0), hit;
    EXPECT_FALSE(tile.GetMeshRayIntersection(origin, direction, hit));
    EXPECT_EQ(int32(0x80000000), tile.GetHeightFromMesh(pz::Vec2<int>(10, 10)));
}

TEST_F(TileMeshPickingTest, HeightsOnVerticesGridLinesAndFarEdges)
{
    const int d = 4;
    std::unique_ptr<CTileRender> tile = Terrain(d, d, Ramp, 1000);
    const int c = 250;
    // Vertices, a point on an inner vertical line, one inside a cell.
    EXPECT_EQ(Ramp(1, 1), tile->GetHeightFromMesh(pz::Vec2<int>(c, c)));
    EXPECT_EQ(Ramp(2, 3), tile->GetHeightFromMesh(pz::Vec2<int>(2 * c, 3 * c)));
    EXPECT_EQ(Ramp(0, 0), tile->GetHeightFromMesh(pz::Vec2<int>(0, 0)));
    EXPECT_EQ(Ramp(1, 0) + 10 * 100 / c, tile->GetHeightFromMesh(pz::Vec2<int>(c, 100)));
    EXPECT_EQ(Ramp(0, 0) + 1000 * 100 / c, tile->GetHeightFromMesh(pz::Vec2<int>(100, 0)));
}

// One cell not flat: all heights 0 but H(1, 0) = 32000, cells of 250 units. Either side of a
// cell's diagonal lies another triangle.
TEST_F(TileMeshPickingTest, HeightsFromTheTriangleOnEachSideOfTheDiagonal)
{
    std::unique_ptr<CTileRender> tile = Terrain(4, 4, [](int x, int y) { return x == 1 && y == 0 ? 32000 : 0; }, 1000);
    const struct {
        int x, y;
        int32 height;
    } cases[] = {
        {150, 50, 12800},  // above the diagonal of cell (0, 0): C = (k, 0, H(1, 0))
        {50, 150, 0},      // below it: C = (0, k, H(0, 1))
        {250, 0, 32000},   // the vertex
        {250, 50, 25600},  // on the inner line between cells (0, 0) and (1, 0)
        {300, 50, 25600},  // cell (1, 0), below its diagonal
        {350, 50, 19200},  // cell (1, 0), above it
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.height, tile->GetHeightFromMesh(pz::Vec2<int>(c.x, c.y))) << c.x << "," << c.y;
}

TEST_F(TileMeshPickingTest, CoarseTileEdgeStaysInTheGrid)
{
    // A level-0 tile: 192,020,480 units over 64 cells, where floats are 16 units apart, so the
    // quotient of the last unit rounds to 64.
    const int width = 192020480;
    std::unique_ptr<CTileRender> tile =
        Terrain(64, 64, [](int x, int y) { return x == 64 && y == 64 ? 64000 : 0; }, width);
    EXPECT_NEAR(64000, tile->GetHeightFromMesh(pz::Vec2<int>(width - 1, width - 1)), 1);
    EXPECT_EQ(0, tile->GetHeightFromMesh(pz::Vec2<int>(width - 1, 0)));
}

TEST_F(TileMeshPickingTest, SubBoxesOfAVertex)
{
    // Original division 16, mesh 32: vertex (8, 8) lies in elevation cell (4, 4); a spike there
    // lifts exactly the boxes that take it in.
    std::unique_ptr<CTileRender> tile = Terrain(32, 16, [](int x, int y) { return x == 8 && y == 8 ? 32 * 100000 : 0; });
    std::set<std::pair<int, int>> lifted;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            pz::Vec3<double> lo, hi;
            tile->GetAABoxSub(i, j, lo, hi);
            ASSERT_LE(lo.x, hi.x) << i << "," << j;
            const double reach = std::max({std::fabs(lo.x), std::fabs(hi.x), std::fabs(lo.y), std::fabs(hi.y),
                                           std::fabs(lo.z), std::fabs(hi.z)});
            if (reach > 1.005)
                lifted.insert({i, j});
        }
    EXPECT_EQ((std::set<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}), lifted);
    // Division 4: 4 x 4 boxes, the others stay empty.
    std::unique_ptr<CTileRender> small = Terrain(4, 4, [](int, int) { return 0; });
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            pz::Vec3<double> lo, hi;
            small->GetAABoxSub(i, j, lo, hi);
            EXPECT_EQ(i < 4 && j < 4, lo.x <= hi.x) << i << "," << j;
        }
}

TEST_F(TileMeshPickingTest, RaysHitInFrontOnlyAndPruneByBoxes)
{
    std::unique_ptr<CTileRender> tile = Terrain(8, 8, [](int, int) { return 0; });
    pz::Vec3<double> lo, hi;
    tile->GetAABox(lo, hi);
    const pz::Vec3<double> mid((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    pz::Vec3<double> dir = mid;
    dir.Normalize();
    pz::Vec3<double> origin = dir * 1.5, down = dir * -1.0, up = dir, hit;
    ASSERT_TRUE(tile->GetMeshRayIntersection(origin, down, hit));
    EXPECT_NEAR(1.0, hit.Length(), 1e-3);
    // The same line pointing away: the terrain is behind the origin.
    EXPECT_FALSE(tile->GetMeshRayIntersection(origin, up, hit));
    // From inside a box of a slope, up and down the same line: only the way in front hits.
    std::unique_ptr<CTileRender> slope = Terrain(8, 8, [](int x, int) { return 32 * 2000 * x; });
    slope->GetAABoxSub(3, 3, lo, hi);
    pz::Vec3<double> inside((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2), radial = inside;
    radial.Normalize();
    pz::Vec3<double> inward = radial * -1.0;
    const int hits = int(slope->GetMeshRayIntersection(inside, radial, hit)) +
                     int(slope->GetMeshRayIntersection(inside, inward, hit));
    EXPECT_EQ(1, hits);
    // A ray far beside the tile meets no box and tests no triangle.
    pz::Vec3<double> aside(0, 0, 5), sideways(1, 0, 0);
    EXPECT_FALSE(tile->GetMeshRayIntersection(aside, sideways, hit));
    EXPECT_EQ(0, tile->GetLastTrianglesTested());
}

// Cells (0, 0) and (1, 0) of a division-2 grid folded over one square: (0, 0) flat at z = 0.5,
// (1, 0) rising to the next float above 0.5 at its far column. A ray down onto the square meets
// (1, 0) nearer by 6e-9, which single precision cannot tell from 0.5: the first tested stays.
TEST_F(TileMeshPickingTest, OfTwoHitsAtOneDistanceTheFirstStays)
{
    std::unique_ptr<CTileRender> tile = Terrain(2, 2, [](int, int) { return 0; });
    const float columnX[3] = {2.0f, 3.0f, 2.0f};
    const float columnZ[3] = {0.5f, 0.5f, std::nextafter(0.5f, 1.0f)};
    for (int x = 0; x <= 2; ++x)
        for (int y = 0; y <= 2; ++y) {
            pz::Vec3<float> p(columnX[x], 2.0f + float(y), columnZ[x]);
            tile->MeshCallback(p, x, y, 2);
        }
    pz::Vec3<double> origin(2.9, 2.4, 1.0), down(0, 0, -1), hit;
    ASSERT_TRUE(tile->GetMeshRayIntersection(origin, down, hit));
    EXPECT_EQ(0.5, hit.z);
}

} // namespace TileMeshPicking_test
} // namespace
