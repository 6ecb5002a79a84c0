// Ear clipping: the cut orders of the worked polygons, stuck rings, the two output forms and
// what they keep of their old contents, refused allocations, and rings of any shape.
#include <Platform/Math/Geometry2D.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/PointLists.h"
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace {
namespace Geometry2DTriangulate_test {

namespace {

using pz::Geometry2D;
using pz::Vec2;
using qortest::ScopedHeapFaults;

using qortest::Points;
using Triple = std::tuple<unsigned, unsigned, unsigned>;

template <class T> std::vector<Vec2<T>> Ring(Points points) { return qortest::PointList<T>(points); }

template <class G2> std::vector<Triple> Triples(const pz::vector<typename G2::PTriangleIndex>& v)
{
    std::vector<Triple> out;
    for (const auto& t : v)
        out.emplace_back(t.index0, t.index1, t.index2);
    return out;
}

template <class T> std::vector<Vec2<T>> Contents(const pz::vector<Vec2<T>>& v)
{
    return std::vector<Vec2<T>>(v.begin(), v.end());
}

template <class T> class Triangulate : public qortest::PlatformTest {};
using Instances = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(Triangulate, Instances);

struct Worked {
    const char* name;
    Points ring;
    int result;
    std::vector<Triple> triangles; // the index vector afterwards, when it started empty
    std::size_t cut;               // the triangles written to the point form
};

const Worked kWorked[] = {
    {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 0, {{0, 1, 2}}, 1},
    {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, {{0, 1, 2}, {0, 2, 3}}, 2},
    {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 0, {{0, 1, 2}, {0, 2, 3}}, 2},
    // c = 1 is reflex: its triangle adds to the rest's area.
    {"reflex", {{0, 0}, {10, 5}, {20, 0}, {10, 10}}, 0, {{1, 2, 3}, {0, 1, 3}}, 2},
    {"pentagon", {{0, 0}, {10, 0}, {14, 8}, {5, 14}, {-4, 8}}, 0, {{0, 1, 4}, {1, 2, 3}, {1, 3, 4}}, 3},
    // The closing vertex: first the zero-area (P0, P1, P0), P0 named by its last index.
    {"closed square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0, {{4, 1, 4}, {1, 2, 3}, {1, 3, 4}}, 3},
    // A straight vertex is cut as a zero-area triangle.
    {"straight vertex", {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0, {{0, 1, 4}, {1, 2, 3}, {1, 3, 4}}, 3},
    // Every candidate has a vertex on its triangle.
    {"closed triangle", {{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 3, {{0, 0, 0}, {0, 0, 0}}, 0},
    // c = 1 and 2 fail the area test, c = 0 and 3 the containment test.
    {"bow-tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 3, {{0, 0, 0}, {0, 0, 0}}, 0},
    // One ear, then the bow-tie is left: the later entries stay zero.
    {"stuck after a cut", {{-10, 5}, {0, 0}, {10, 10}, {10, 0}, {0, 10}}, 3, {{0, 1, 4}, {0, 0, 0}, {0, 0, 0}}, 1},
};

TYPED_TEST(Triangulate, WorkedPolygonsInTheirCutOrder)
{
    using G2 = Geometry2D<TypeParam>;
    for (const Worked& w : kWorked) {
        const auto ring = Ring<TypeParam>(w.ring);
        pz::vector<typename G2::PTriangleIndex> indices;
        pz::vector<Vec2<TypeParam>> points;
        EXPECT_EQ(w.result, G2::Triangulate(ring.data(), unsigned(ring.size()), &indices, &points)) << w.name;
        EXPECT_EQ(w.triangles, Triples<G2>(indices)) << w.name;
        // The point form holds the corners of the triangles cut, in the same order.
        std::vector<Vec2<TypeParam>> expected;
        for (std::size_t k = 0; k < w.cut; ++k) {
            const Triple& t = w.triangles[k];
            for (unsigned j : {std::get<0>(t), std::get<1>(t), std::get<2>(t)})
                expected.push_back(ring[j]);
        }
        EXPECT_EQ(expected, Contents(points)) << w.name;
        EXPECT_FALSE(indices.is_alloc_failed());
        EXPECT_FALSE(points.is_alloc_failed());
        // Each form alone, and neither, give the same result.
        pz::vector<typename G2::PTriangleIndex> alone;
        EXPECT_EQ(w.result, G2::Triangulate(ring.data(), unsigned(ring.size()), alone)) << w.name;
        EXPECT_EQ(w.triangles, Triples<G2>(alone)) << w.name;
        pz::vector<Vec2<TypeParam>> pointsAlone;
        EXPECT_EQ(w.result, G2::Triangulate(ring.data(), unsigned(ring.size()), pointsAlone)) << w.name;
        EXPECT_EQ(expected, Contents(pointsAlone)) << w.name;
        EXPECT_EQ(w.result, G2::Triangulate(ring.data(), unsigned(ring.size()), nullptr, nullptr)) << w.name;
    }
}

TYPED_TEST(Triangulate, FewerThanThreeVerticesWriteNothing)
{
    using G2 = Geometry2D<TypeParam>;
    const auto ring = Ring<TypeParam>({{0, 0}, {10, 0}, {0, 10}});
    for (unsigned n : {0u, 1u, 2u}) {
        pz::vector<typename G2::PTriangleIndex> indices;
        indices.push_back({7, 8, 9});
        pz::vector<Vec2<TypeParam>> points;
        points.push_back(ring[2]);
        EXPECT_EQ(1, G2::Triangulate(ring.data(), n, &indices, &points));
        EXPECT_EQ((std::vector<Triple>{{7, 8, 9}}), Triples<G2>(indices));
        EXPECT_EQ((std::vector<Vec2<TypeParam>>{ring[2]}), Contents(points));
    }
    pz::vector<typename G2::PTriangleIndex> indices;
    EXPECT_EQ(1, G2::Triangulate(nullptr, 3, indices));
    EXPECT_TRUE(indices.empty());
}

TYPED_TEST(Triangulate, OutputsKeepTheirOldContents)
{
    using G2 = Geometry2D<TypeParam>;
    const auto square = Ring<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const Vec2<TypeParam> old(TypeParam(-1), TypeParam(-2));
    // The index vector is cut or extended to two entries and overwritten from the front.
    for (std::size_t before : {1u, 2u, 5u}) {
        pz::vector<typename G2::PTriangleIndex> indices;
        for (std::size_t k = 0; k < before; ++k)
            indices.push_back({7, 8, 9});
        pz::vector<Vec2<TypeParam>> points;
        points.push_back(old);
        ASSERT_EQ(0, G2::Triangulate(square.data(), 4, &indices, &points));
        EXPECT_EQ((std::vector<Triple>{{0, 1, 2}, {0, 2, 3}}), Triples<G2>(indices)) << before;
        EXPECT_EQ((std::vector<Vec2<TypeParam>>{old, square[0], square[1], square[2], square[0], square[2],
                                                square[3]}),
                  Contents(points));
    }
    // Stuck: the entries past the triangles found keep their old values.
    const auto bowTie = Ring<TypeParam>({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    pz::vector<typename G2::PTriangleIndex> indices;
    indices.push_back({7, 8, 9});
    EXPECT_EQ(3, G2::Triangulate(bowTie.data(), 4, indices));
    EXPECT_EQ((std::vector<Triple>{{7, 8, 9}, {0, 0, 0}}), Triples<G2>(indices));
}

// A flag left set by an earlier failure of the caller's vector must not turn a run that needs no
// new storage into a failure.
TYPED_TEST(Triangulate, StaleAllocationFlagsAreNotReported)
{
    using G2 = Geometry2D<TypeParam>;
    const auto square = Ring<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    pz::vector<typename G2::PTriangleIndex> indices;
    indices.resize(2);
    indices.set_alloc_failed(true);
    pz::vector<Vec2<TypeParam>> points;
    points.reserve(6);
    points.set_alloc_failed(true);
    EXPECT_EQ(0, G2::Triangulate(square.data(), 4, &indices, &points));
    EXPECT_FALSE(indices.is_alloc_failed());
    EXPECT_FALSE(points.is_alloc_failed());
    EXPECT_EQ(6u, points.size());
}

// Refusing each heap request in turn: working storage, the index vector, the point vector. Each
// refusal gives 2, the vectors as far as they got, and nothing leaked; the first run that is
// refused nothing gives the full result.
TYPED_TEST(Triangulate, RefusedAllocationsGiveTwoAndLeakNothing)
{
    using G2 = Geometry2D<TypeParam>;
    const auto pentagon = Ring<TypeParam>({{0, 0}, {10, 0}, {14, 8}, {5, 14}, {-4, 8}});
    const Vec2<TypeParam> old(TypeParam(-1), TypeParam(-2));
    qortest::ScopedCaptureLog log; // the heap's out-of-memory lines
    unsigned refusals = 0;
    for (uint64 k = 1; k < 10; ++k) {
        const long before = this->Mem()->GetCurrentAllocSize();
        {
            // Old contents that fill their storage exactly, so that both outputs must grow.
            pz::vector<typename G2::PTriangleIndex> indices;
            indices.resize(1);
            indices[0] = {7, 8, 9};
            pz::vector<Vec2<TypeParam>> points;
            points.reserve(6);
            for (int m = 0; m < 6; ++m)
                points.push_back(old);
            const std::size_t indexCapacity = indices.capacity();
            ASSERT_EQ(6u, points.capacity());
            int result;
            uint64 refused;
            {
                ScopedHeapFaults faults(ScopedHeapFaults::Kth(k));
                result = G2::Triangulate(pentagon.data(), 5, &indices, &points);
                refused = faults.Refused();
            }
            if (refused == 0) {
                EXPECT_EQ(0, result);
                EXPECT_EQ(3u, indices.size());
                EXPECT_EQ(6u + 9u, points.size());
                break;
            }
            ++refusals;
            EXPECT_EQ(2, result) << k;
            if (k == 1) {
                // The working storage: neither output touched.
                EXPECT_EQ((std::vector<Triple>{{7, 8, 9}}), Triples<G2>(indices));
                EXPECT_FALSE(indices.is_alloc_failed());
            }
            if (k == 2) {
                EXPECT_TRUE(indices.is_alloc_failed());
                EXPECT_EQ(indexCapacity, indices.capacity());
                EXPECT_EQ((std::vector<Triple>{{7, 8, 9}}), Triples<G2>(indices));
            }
            if (k == 3) {
                EXPECT_EQ((std::vector<Triple>{{0, 1, 4}, {1, 2, 3}, {1, 3, 4}}), Triples<G2>(indices));
                EXPECT_TRUE(points.is_alloc_failed());
            }
            // The point vector never holds part of the corners.
            EXPECT_EQ(std::vector<Vec2<TypeParam>>(6, old), Contents(points)) << k;
        }
        EXPECT_EQ(before, this->Mem()->GetCurrentAllocSize()) << k;
    }
    EXPECT_EQ(3u, refusals);
}

// Rings of any shape terminate with 0 or 3, write nPts - 2 index entries that name input
// vertices, append at most three corners per possible triangle and leave nothing allocated.
TYPED_TEST(Triangulate, AnyRingTerminatesWithinItsOutputs)
{
    using G2 = Geometry2D<TypeParam>;
    std::mt19937 gen(7);
    const TypeParam big = std::is_integral<TypeParam>::value ? TypeParam(INT_MAX) : TypeParam(1e30);
    const TypeParam values[] = {TypeParam(0), TypeParam(1), TypeParam(-1), TypeParam(5), big, -big,
                                std::is_integral<TypeParam>::value ? TypeParam(INT_MIN) : TypeParam(-3)};
    std::uniform_int_distribution<int> pick(0, 6), small(-3, 3), count(3, 24);
    const long before = this->Mem()->GetCurrentAllocSize();
    for (int round = 0; round < 400; ++round) {
        const unsigned n = unsigned(count(gen));
        std::vector<Vec2<TypeParam>> ring;
        for (unsigned k = 0; k < n; ++k) {
            if (round % 2)
                ring.emplace_back(values[pick(gen)], values[pick(gen)]);
            else
                ring.emplace_back(TypeParam(small(gen)), TypeParam(small(gen)));
        }
        pz::vector<typename G2::PTriangleIndex> indices;
        pz::vector<Vec2<TypeParam>> points;
        const int result = G2::Triangulate(ring.data(), n, &indices, &points);
        ASSERT_TRUE(result == 0 || result == 3) << result;
        ASSERT_EQ(n - 2, indices.size());
        ASSERT_EQ(0u, points.size() % 3);
        ASSERT_LE(points.size(), 3u * (n - 2));
        if (result == 0) {
            ASSERT_EQ(3u * (n - 2), points.size());
        }
        for (std::size_t k = 0; k < points.size() / 3; ++k) {
            const auto& t = indices[k];
            for (unsigned j : {t.index0, t.index1, t.index2})
                ASSERT_LT(j, n);
            EXPECT_EQ(ring[t.index0], points[3 * k]);
            EXPECT_EQ(ring[t.index1], points[3 * k + 1]);
            EXPECT_EQ(ring[t.index2], points[3 * k + 2]);
        }
    }
    EXPECT_EQ(before, this->Mem()->GetCurrentAllocSize());
}

// Twice the signed area of a ring, exact for engine coordinates.
int64 TwiceArea(const Vec2<int>* p, unsigned n)
{
    int64 s = 0;
    for (unsigned i = 0; i < n; ++i)
        s += int64(p[i].x) * p[(i + 1) % n].y - int64(p[(i + 1) % n].x) * p[i].y;
    return s;
}

class TriangulateInt : public qortest::PlatformTest {};

// Random star polygons (simple, with reflex corners) are cut completely into triangles that turn
// as the polygon does and cover its area exactly.
TEST_F(TriangulateInt, StarPolygonsAreCutCompletely)
{
    using G = Geometry2D<int>;
    std::mt19937 gen(99);
    std::uniform_real_distribution<double> radius(100.0, 100000.0), jitter(0.0, 0.9);
    for (int round = 0; round < 60; ++round) {
        const unsigned n = 3 + unsigned(round);
        std::vector<Vec2<int>> ring;
        for (unsigned k = 0; k < n; ++k) {
            const double a = 2 * std::acos(-1.0) * (k + jitter(gen)) / n, r = radius(gen);
            ring.emplace_back(int(r * std::cos(a)), int(r * std::sin(a)));
        }
        pz::vector<G::PTriangleIndex> indices;
        ASSERT_EQ(0, G::Triangulate(ring.data(), n, indices)) << n;
        int64 sum = 0;
        for (const auto& t : indices) {
            const Vec2<int> tri[3] = {ring[t.index0], ring[t.index1], ring[t.index2]};
            EXPECT_GE(TwiceArea(tri, 3), 0) << n;
            sum += TwiceArea(tri, 3);
        }
        EXPECT_EQ(TwiceArea(ring.data(), n), sum) << n;
    }
}

} // namespace

} // namespace Geometry2DTriangulate_test
} // namespace
