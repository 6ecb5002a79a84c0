#include <DBTools/DBTools.h>

#include <QTreeTools/QTreeDef.h>

#include <Platform/Math/Geometry2D.h>

#include "support/MathPrinters.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {
namespace GeometryPreparation_test {

using V = pz::Vec2<int>;
// The foundation vectors need the platform running.
using GeometryPreparation = qortest::PlatformTest;
using Points = std::vector<V>;

pz::vector<V> ToPz(const Points& p)
{
    pz::vector<V> out;
    for (const V& v : p)
        out.push_back(v);
    return out;
}

Points FromPz(const pz::vector<V>& p)
{
    return Points(p.begin(), p.end());
}

std::vector<unsigned long> FromPz(const pz::vector<unsigned long>& p)
{
    return std::vector<unsigned long>(p.begin(), p.end());
}

// ---- Simplification ----

TEST_F(GeometryPreparation, SimplifyGeometry)
{
    const V a(0, 0), b(50, 1), c(100, 0);
    const unsigned long kNoTolerance = ~0ul;
    struct Case {
        const char* what;
        Points input;
        unsigned long tolerance; // kNoTolerance: none given
        Points output;
        std::vector<unsigned long> kept; // {99}: left as it was
    } cases[] = {
        {"duplicates only", {a, a, b, b, b, c}, kNoTolerance, {a, b, c}, {99}},
        {"indices in the duplicate-free list", {a, a, b, b, b, c}, 10, {a, c}, {0, 2}},
        {"two distinct points", {a, a, c}, 10, {a, c}, {99}},
        {"collinear with tolerance 0", {V(0, 0), V(50, 0), V(100, 0)}, 0, {V(0, 0), V(100, 0)}, {0, 2}},
        {"chord test keeps a spike", {V(0, 0), V(10, 10), V(0, 1)}, 1000000, {V(0, 0), V(10, 10), V(0, 1)}, {0, 1, 2}},
        // Deviations of 16 at both inner points: the split is at the first, and the rest is then
        // within the tolerance.
        {"equal deviations split at the first", {V(0, 0), V(10, 4), V(20, 4), V(30, 0)}, 15,
         {V(0, 0), V(10, 4), V(30, 0)}, {0, 1, 3}},
        {"deviation above the tolerance", {V(0, 0), V(50, 10), V(100, 0)}, 99, {V(0, 0), V(50, 10), V(100, 0)}, {0, 1, 2}},
        {"count 0", {}, 10, {}, {99}},
    };
    for (const Case& k : cases) {
        pz::vector<V> output = ToPz({V(7, 7)});
        pz::vector<unsigned long> kept;
        kept.push_back(99);
        unsigned long tolerance = k.tolerance;
        CDBTools::SimplifyGeometry(k.input.data(), int(k.input.size()), output,
                                   k.tolerance == kNoTolerance ? nullptr : &tolerance, &kept);
        EXPECT_EQ(k.output, FromPz(output)) << k.what;
        EXPECT_EQ(k.kept, FromPz(kept)) << k.what;
    }
    // A negative count reads nothing.
    pz::vector<V> output = ToPz({V(7, 7)});
    CDBTools::SimplifyGeometry(&a, -1, output, nullptr, nullptr);
    EXPECT_TRUE(output.empty());
}

TEST_F(GeometryPreparation, SimplifyGeometryKeepsEveryPointOffTheKeptChords)
{
    // A random walk: every dropped point lies within the tolerance of the kept polyline around it.
    std::mt19937 rng(81);
    std::uniform_int_distribution<int> step(-40, 40);
    Points input(2000);
    for (size_t i = 1; i < input.size(); ++i)
        input[i] = V(input[i - 1].x + step(rng) + 20, input[i - 1].y + step(rng));
    unsigned long tolerance = 400;
    pz::vector<V> output;
    pz::vector<unsigned long> kept;
    CDBTools::SimplifyGeometry(input.data(), int(input.size()), output, &tolerance, &kept);
    ASSERT_EQ(kept.size(), output.size());
    ASSERT_LT(output.size(), input.size());
    for (size_t k = 0; k + 1 < kept.size(); ++k) {
        ASSERT_LT(kept[k], kept[k + 1]);
        for (unsigned long j = kept[k] + 1; j < kept[k + 1]; ++j)
            EXPECT_LE(pz::Geometry2D<int>::SquareDistanceToSegment(output[k], output[k + 1], input[j]), tolerance) << j;
    }
}

// ---- Tile crossings ----

constexpr int kSide = 46880; // level-12 tile side in map units
constexpr int kLeft = qttools::CQTDef::Qtree_Left, kTop = qttools::CQTDef::Qtree_Top;
constexpr int kColumn = 4000, kRow = 2000;

// A point of the tile kColumn + dc, kRow + dr, at (x, y) from its left and top edges.
V At(int dc, int dr, int x, int y)
{
    return V(kLeft + (kColumn + dc) * kSide + x, kTop + (kRow + dr) * kSide + y);
}

Points Crossed(const Points& input)
{
    pz::vector<V> in = ToPz(input), out;
    CDBTools::InsertTileIntersections(in, out);
    EXPECT_EQ(input, FromPz(in));
    return FromPz(out);
}

// Each segment within the closed envelope of one level-12 tile, consecutive points distinct.
::testing::AssertionResult EachSegmentInOneTile(const Points& out)
{
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    for (size_t i = 1; i < out.size(); ++i) {
        const V& p = out[i - 1];
        const V& q = out[i];
        if (p.x == q.x && p.y == q.y)
            return ::testing::AssertionFailure() << "repeated point at " << i;
        // The tile of the box's lower corner is the only one whose closed envelope can hold it.
        pz::Envelope<int> e;
        grid.GetTileEnvelope(grid.GetTileId(V(std::min(p.x, q.x), std::min(p.y, q.y)), 12), e);
        const bool inOne = std::max(p.x, q.x) <= e.right && std::max(p.y, q.y) <= e.bottom;
        if (!inOne)
            return ::testing::AssertionFailure() << "segment " << i << " (" << p.x << "," << p.y << ")-(" << q.x << ","
                                                 << q.y << ") spans tiles";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(GeometryPreparation, InsertTileIntersections)
{
    struct Case {
        const char* what;
        Points input, output;
    } cases[] = {
        {"one point", {At(0, 0, 5, 5)}, {At(0, 0, 5, 5)}},
        {"inside one tile", {At(0, 0, 5, 5), At(0, 0, 5, 5), At(0, 0, 900, 70)}, {At(0, 0, 5, 5), At(0, 0, 900, 70)}},
        {"three tiles of a row", {At(0, 0, 100, 1000), At(2, 0, 100, 1000)},
         {At(0, 0, 100, 1000), At(1, 0, 0, 1000), At(2, 0, 0, 1000), At(2, 0, 100, 1000)}},
        {"three tiles of a column, southward", {At(0, 2, 300, 40), At(0, 0, 300, 40)},
         {At(0, 2, 300, 40), At(0, 2, 300, 0), At(0, 1, 300, 0), At(0, 0, 300, 40)}},
        {"through a corner", {At(0, 0, kSide - 100, kSide - 100), At(1, 1, 100, 100)},
         {At(0, 0, kSide - 100, kSide - 100), At(1, 1, 0, 0), At(1, 1, 100, 100)}},
        {"starting on a border", {At(1, 0, 0, 500), At(0, 0, 100, 500)}, {At(1, 0, 0, 500), At(0, 0, 100, 500)}},
        {"ending on a border", {At(0, 0, 100, 500), At(1, 0, 0, 500)}, {At(0, 0, 100, 500), At(1, 0, 0, 500)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.output, Crossed(c.input)) << c.what;
}

TEST_F(GeometryPreparation, InsertTileIntersectionsWalksDiagonallyInEveryDirection)
{
    // Two columns and one row apart: three borders, none at a corner.
    struct Case {
        int dc, dr;
    } cases[] = {{2, 1}, {-2, 1}, {2, -1}, {-2, -1}, {1, 3}, {-3, -2}};
    for (const Case& c : cases) {
        const Points out = Crossed({At(0, 0, 20000, 17000), At(c.dc, c.dr, 26000, 31000)});
        EXPECT_EQ(size_t(2 + std::abs(c.dc) + std::abs(c.dr)), out.size()) << c.dc << "," << c.dr;
        EXPECT_TRUE(EachSegmentInOneTile(out)) << c.dc << "," << c.dr;
        // The crossings lie in order from the start to the end.
        for (size_t i = 1; i < out.size(); ++i) {
            EXPECT_GE((out[i].x - out[i - 1].x) * c.dc, 0) << i;
            EXPECT_GE((out[i].y - out[i - 1].y) * c.dr, 0) << i;
        }
    }
}

TEST_F(GeometryPreparation, InsertTileIntersectionsOnRandomPolylines)
{
    std::mt19937 rng(8112);
    std::uniform_int_distribution<int> offset(-4 * kSide, 4 * kSide);
    // Points snapped near tile corners now and then, where the crossing order is closest.
    std::uniform_int_distribution<int> near(-3, 3), choose(0, 3);
    for (int round = 0; round < 300; ++round) {
        Points input;
        for (int i = 0; i < 6; ++i) {
            V p = At(0, 0, offset(rng), offset(rng));
            if (choose(rng) == 0)
                p = At(near(rng), near(rng), near(rng), near(rng));
            input.push_back(p);
        }
        const Points out = Crossed(input);
        ASSERT_TRUE(EachSegmentInOneTile(out)) << round;
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(input.front(), out.front());
        EXPECT_EQ(input.back(), out.back());
    }
}

// ---- Sample points ----

TEST_F(GeometryPreparation, InsertSamplePoints)
{
    // At the equator 921 units of latitude are 32.0 m, 1013 are 35.2 m, 115 are 4.0 m.
    struct Case {
        const char* what;
        Points input;
        double spacing;
        Points output;
    } cases[] = {
        {"32 m", {V(0, 0), V(0, 921)}, 10, {V(0, 0), V(0, 230), V(0, 461), V(0, 691), V(0, 921)}},
        {"35 m", {V(0, 0), V(0, 1013)}, 10, {V(0, 0), V(0, 202), V(0, 405), V(0, 607), V(0, 810), V(0, 1013)}},
        {"4 m", {V(0, 0), V(0, 115)}, 10, {V(0, 0), V(0, 115)}},
        {"segments in order", {V(0, 0), V(0, 921), V(0, 1036)}, 10,
         {V(0, 0), V(0, 230), V(0, 461), V(0, 691), V(0, 921), V(0, 1036)}},
        {"one point", {V(0, 0)}, 10, {V(0, 0)}},
        {"equal points", {V(0, 23449), V(0, 23449)}, 10, {V(0, 23449), V(0, 23449)}},
        {"spacing 0", {V(0, 0), V(0, 921)}, 0, {V(0, 0), V(0, 921)}},
        {"negative spacing", {V(0, 0), V(0, 921)}, -10, {V(0, 0), V(0, 921)}},
        {"spacing not a number", {V(0, 0), V(0, 921)}, std::nan(""), {V(0, 0), V(0, 921)}},
    };
    for (const Case& c : cases) {
        pz::vector<V> points = ToPz(c.input);
        CDBTools::InsertSamplePoints(points, c.spacing);
        EXPECT_EQ(c.output, FromPz(points)) << c.what;
    }
}

TEST_F(GeometryPreparation, InsertSamplePointsWithoutRoomInsertsNothing)
{
    // 100 km at a spacing of 1 m: 10^5 new points, whose block the heap refuses while smaller
    // ones still succeed. A partial run would crowd the points toward a.
    pz::vector<V> points = ToPz({V(0, 0), V(0, 2878000)});
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(256 * 1024));
        CDBTools::InsertSamplePoints(points, 1.0);
    }
    EXPECT_EQ((Points{V(0, 0), V(0, 2878000)}), FromPz(points));
    // With room the same segment is sampled.
    CDBTools::InsertSamplePoints(points, 1.0);
    EXPECT_GT(points.size(), 99000u);
}

} // namespace GeometryPreparation_test
} // namespace
