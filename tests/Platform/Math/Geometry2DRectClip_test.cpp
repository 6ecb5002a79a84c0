// Rectangle tests and clipping of segments and polylines, for the three instances.
#include <Platform/Math/Geometry2D.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace Geometry2DRectClip_test {

namespace {

using pz::Envelope;
using pz::Geometry2D;
using pz::Vec2;

using XY = std::pair<double, double>;
template <class T> using Points = pz::vector<Vec2<T>, pz::allocator<pz::_ptr_provider_heap>>;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

template <class T> Vec2<T> P(double x, double y) { return Vec2<T>(T(x), T(y)); }
template <class T> Vec2<T> P(const XY& p) { return P<T>(p.first, p.second); }

template <class T> std::vector<Vec2<T>> Line(const std::vector<XY>& points)
{
    std::vector<Vec2<T>> v;
    for (const XY& p : points)
        v.push_back(P<T>(p));
    return v;
}

// Points as text, so that a failure shows the whole list; every expected value is exact (a
// crossing computed as -0 reads as 0).
template <class T> std::string Text(const Vec2<T>* p, std::size_t n)
{
    std::ostringstream s;
    s.precision(9);
    for (std::size_t i = 0; i < n; ++i)
        s << (i ? " " : "") << "(" << p[i].x + T(0) << "," << p[i].y + T(0) << ")";
    return s.str();
}
template <class T> std::string Text(const std::vector<Vec2<T>>& v) { return Text(v.data(), v.size()); }
std::string Text(const std::vector<XY>& v) { return Text(Line<double>(v)); }

template <class T> Envelope<T> Box() { return Envelope<T>(T(0), T(0), T(10), T(10), false); }

template <class T> class RectClip : public qortest::PlatformTest {};
using Instances = ::testing::Types<int, float, double>;
TYPED_TEST_SUITE(RectClip, Instances);

struct SegmentCase {
    XY a, b;
    bool expected;
};

TYPED_TEST(RectClip, SegmentMeetsTheBoundary)
{
    using T = TypeParam;
    const SegmentCase cases[] = {
        {{2, 2}, {8, 8}, false},    // wholly inside
        {{5, 5}, {15, 5}, true},    // leaves through the right edge
        {{0, 5}, {5, 5}, false},    // both ends inside by the half-open test, the left edge included
        {{5, 5}, {10, 5}, true},    // ends on the right edge, which is outside
        {{5, 5}, {5, 10}, true},    // ends on the bottom edge
        {{-5, -5}, {-1, -1}, false}, // apart
        {{-5, 5}, {5, -5}, true},   // touches the corner (0, 0)
        {{12, -5}, {-5, 12}, true}, // cuts the top-left corner off
        {{-5, 20}, {20, -5}, true},
        {{20, 20}, {20, 20}, false}, // a point outside meets nothing
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(Text(std::vector<XY>{c.a, c.b}));
        EXPECT_EQ(c.expected, Geometry2D<T>::EnvelopeIntersectSegment(Box<T>(), P<T>(c.a), P<T>(c.b)));
        EXPECT_EQ(c.expected, Geometry2D<T>::EnvelopeIntersectSegment(Box<T>(), P<T>(c.b), P<T>(c.a)));
    }
}

TYPED_TEST(RectClip, LineMeetsTheRectangle)
{
    using T = TypeParam;
    const SegmentCase cases[] = {
        {{-5, 20}, {20, -5}, true},  // corners on both sides
        {{0, 20}, {20, 0}, true},    // through the corner (10, 10) only
        {{20, 0}, {20, 10}, false},  // beside it
        {{-5, 0}, {-4, 0}, true},    // along the top edge, far from it
        {{0, -1}, {1, -1}, false},   // parallel just above it
        {{5, 5}, {5, 5}, false},     // no direction: every corner counts as on the line
        {{30, 31}, {31, 30}, false}, // x + y = 61 misses it
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(Text(std::vector<XY>{c.a, c.b}));
        EXPECT_EQ(c.expected, Geometry2D<T>::EnvelopeIntersectLine(Box<T>(), P<T>(c.a), P<T>(c.b)));
    }
}

struct CrossingCase {
    XY a, b;
    int count;
    std::vector<XY> crossings;
    bool aInside, bInside;
};

TYPED_TEST(RectClip, BoundaryCrossingsInSegmentOrder)
{
    using T = TypeParam;
    const CrossingCase cases[] = {
        {{-5, 5}, {15, 5}, 2, {{0, 5}, {10, 5}}, false, false},
        {{15, 5}, {-5, 5}, 2, {{10, 5}, {0, 5}}, false, false},
        {{5, -5}, {5, 15}, 2, {{5, 0}, {5, 10}}, false, false},   // vertical: ordered by y
        {{5, 15}, {5, -5}, 2, {{5, 10}, {5, 0}}, false, false},
        {{-5, -5}, {15, 15}, 2, {{0, 0}, {10, 10}}, false, false}, // through two corners
        {{15, 15}, {-5, -5}, 2, {{10, 10}, {0, 0}}, false, false},
        {{-5, 5}, {5, -5}, 1, {{0, 0}}, false, false},            // the corner met by two edges counts once
        {{5, 5}, {15, 5}, 1, {{10, 5}}, true, false},
        {{15, 5}, {5, 5}, 1, {{10, 5}}, false, true},
        {{5, 5}, {0, 5}, 1, {{0, 5}}, true, false},               // ends on the left edge
        // On the left or top edge: the covered part in ascending order, whatever the direction.
        {{0, 2}, {0, 8}, 2, {{0, 2}, {0, 8}}, false, false},
        {{0, 8}, {0, 2}, 2, {{0, 2}, {0, 8}}, false, false},
        {{0, -5}, {0, 15}, 2, {{0, 0}, {0, 10}}, false, false},
        {{8, 0}, {2, 0}, 2, {{2, 0}, {8, 0}}, false, false},
        {{0, 10}, {0, 15}, 0, {}, false, false},                  // touches the corner from the edge line
        // On the right or bottom edge: parallel to those edges, so nothing is found.
        {{10, 2}, {10, 8}, 0, {}, false, false},
        {{2, 10}, {8, 10}, 0, {}, false, false},
        {{-5, -5}, {-1, 20}, 0, {}, false, false},                // apart on the left
        {{2, 2}, {8, 8}, 0, {}, true, true},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(Text(std::vector<XY>{c.a, c.b}));
        Vec2<T> crossings[2] = {P<T>(77, 77), P<T>(77, 77)};
        bool aInside = !c.aInside, bInside = !c.bInside;
        const int n = Geometry2D<T>::EnvelopeIntersectionWithSegment(Box<T>(), P<T>(c.a), P<T>(c.b), crossings,
                                                                     aInside, bInside);
        ASSERT_EQ(c.count, n);
        EXPECT_EQ(Text(c.crossings), Text(crossings, std::size_t(n)));
        EXPECT_EQ(c.aInside, aInside);
        EXPECT_EQ(c.bInside, bInside);
        // Without an array only the count is given.
        EXPECT_EQ(c.count, Geometry2D<T>::EnvelopeIntersectionWithSegment(Box<T>(), P<T>(c.a), P<T>(c.b), nullptr,
                                                                          aInside, bInside));
    }
    // Both ends inside: the array is not touched.
    Vec2<T> crossings[2] = {P<T>(77, 77), P<T>(77, 77)};
    bool aInside = false, bInside = false;
    EXPECT_EQ(0, Geometry2D<T>::EnvelopeIntersectionWithSegment(Box<T>(), P<T>(1, 1), P<T>(9, 9), crossings,
                                                                aInside, bInside));
    EXPECT_EQ("(77,77) (77,77)", Text(crossings, 2));
}

struct ClipCase {
    XY a, b;
    int result;
    XY a2, b2;
};

TYPED_TEST(RectClip, SegmentClippedInPlace)
{
    using T = TypeParam;
    using G = Geometry2D<T>;
    const ClipCase cases[] = {
        {{2, 2}, {8, 8}, G::SegInside, {2, 2}, {8, 8}},
        {{0, 2}, {0, 8}, G::SegClipped, {0, 2}, {0, 8}},
        {{0, 8}, {0, 2}, G::SegClipped, {0, 2}, {0, 8}}, // the left-edge crossings are ascending
        {{10, 2}, {10, 8}, G::SegOutside, {10, 2}, {10, 8}},
        {{5, 5}, {15, 5}, G::SegClipped, {5, 5}, {10, 5}},
        {{15, 5}, {5, 5}, G::SegClipped, {10, 5}, {5, 5}},
        {{-5, 5}, {15, 5}, G::SegClipped, {0, 5}, {10, 5}},
        {{15, 15}, {-5, -5}, G::SegClipped, {10, 10}, {0, 0}},
        {{-5, 5}, {5, -5}, G::SegOutside, {-5, 5}, {5, -5}}, // a single touching point
        {{-5, -5}, {-1, -1}, G::SegOutside, {-5, -5}, {-1, -1}},
        // One end on an edge, the other inside: the edge point is its own crossing.
        {{5, 5}, {10, 5}, G::SegClipped, {5, 5}, {10, 5}},
        {{0, 5}, {5, 5}, G::SegClipped, {0, 5}, {5, 5}},
        {{5, 0}, {5, 5}, G::SegClipped, {5, 0}, {5, 5}},
        {{5, 5}, {5, 10}, G::SegClipped, {5, 5}, {5, 10}},
    };
    qortest::ScopedCaptureLog log;
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(Text(std::vector<XY>{c.a, c.b}));
        Vec2<T> a = P<T>(c.a), b = P<T>(c.b);
        EXPECT_EQ(c.result, G::ClipSegment(Box<T>(), a, b));
        EXPECT_EQ(Text(std::vector<XY>{c.a2, c.b2}), Text(std::vector<Vec2<T>>{a, b}));
    }
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

struct RunCase {
    const char* name;
    std::vector<XY> polyline;
    // Each call's run and the cursor it leaves.
    std::vector<std::pair<std::vector<XY>, int>> runs;
};

TYPED_TEST(RectClip, PolylineDeliveredRunByRun)
{
    using T = TypeParam;
    const RunCase cases[] = {
        {"enters, crosses, leaves",
         {{-5, 5}, {5, 5}, {15, 5}, {15, 15}, {5, 15}},
         {{{{0, 5}, {5, 5}, {10, 5}}, 2}, {{}, -1}}},
        {"wholly inside", {{2, 2}, {5, 8}, {8, 2}}, {{{{2, 2}, {5, 8}, {8, 2}}, -1}}},
        {"touches the edge at a vertex", {{5, 5}, {10, 5}, {5, 5}}, {{{{5, 5}, {10, 5}}, 1}, {{{10, 5}, {5, 5}}, -1}}},
        {"passes through", {{-5, 5}, {15, 5}}, {{{{0, 5}, {10, 5}}, -1}}},
        {"leaves on the last segment", {{5, 5}, {8, 5}, {15, 5}}, {{{{5, 5}, {8, 5}, {10, 5}}, -1}}},
        {"two runs",
         {{5, 5}, {15, 5}, {15, 8}, {5, 8}},
         {{{{5, 5}, {10, 5}}, 1}, {{{10, 8}, {5, 8}}, -1}}},
        {"along the left edge, then in", {{0, 2}, {0, 8}, {5, 5}}, {{{{0, 2}, {0, 8}}, 1}, {{{0, 8}, {5, 5}}, -1}}},
        {"outside", {{-5, -5}, {-1, -1}, {20, -3}}, {{{}, -1}}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = Line<T>(c.polyline);
        // Exactly count points of room: a longer run would overrun under ASan.
        std::vector<Vec2<T>> out(v.size());
        int cursor = 0;
        for (const auto& run : c.runs) {
            const int n = Geometry2D<T>::ClipPolyline(v.data(), int(v.size()), cursor, out.data(), Box<T>());
            EXPECT_EQ(Text(run.first), Text(out.data(), std::size_t(n)));
            EXPECT_EQ(run.second, cursor);
        }
    }
}

TYPED_TEST(RectClip, PolylineCountsAndCursorsOutOfRangeReadNothing)
{
    using T = TypeParam;
    const auto v = Line<T>({{5, 5}, {15, 5}, {5, 9}});
    std::vector<Vec2<T>> out(v.size(), P<T>(77, 77));
    const std::string untouched = Text(out);
    // No vertex may be read: a null array with the counts below 2.
    for (int count : {1, 0, -1, INT_MIN}) {
        for (int start : {0, 1, -1}) {
            int cursor = start;
            EXPECT_EQ(0, Geometry2D<T>::ClipPolyline(nullptr, count, cursor, out.data(), Box<T>()));
            EXPECT_EQ(-1, cursor);
        }
    }
    // Cursors past the last segment or below 0, on three vertices.
    for (int start : {-1, -2, INT_MIN, 2, 3, 7, INT_MAX}) {
        SCOPED_TRACE(start);
        int cursor = start;
        EXPECT_EQ(0, Geometry2D<T>::ClipPolyline(v.data(), 3, cursor, out.data(), Box<T>()));
        EXPECT_EQ(-1, cursor);
    }
    EXPECT_EQ(untouched, Text(out));
    // A cursor in range starts at its segment.
    int cursor = 1;
    EXPECT_EQ(2, Geometry2D<T>::ClipPolyline(v.data(), 3, cursor, out.data(), Box<T>()));
    EXPECT_EQ("(10,7) (5,9)", Text(out.data(), 2));
    EXPECT_EQ(-1, cursor);
}

struct PolylineCrossingCase {
    const char* name;
    std::vector<XY> polyline;
    XY a, b;
    std::vector<XY> crossings;
};

TYPED_TEST(RectClip, PolylineCrossingsWithASegment)
{
    using T = TypeParam;
    const PolylineCrossingCase cases[] = {
        {"through a vertex, once per segment", {{0, 0}, {10, 10}, {20, 0}, {30, 10}}, {10, 0}, {10, 20},
         {{10, 10}, {10, 10}}},
        {"in polyline order", {{0, 0}, {10, 10}, {20, 0}, {30, 10}}, {35, 5}, {-5, 5}, {{5, 5}, {15, 5}, {25, 5}}},
        {"ends on the polyline", {{0, 0}, {10, 10}}, {5, 5}, {5, 20}, {{5, 5}}},
        {"short of it", {{0, 0}, {10, 10}}, {5, 6}, {5, 20}, {}},
        {"apart", {{0, 0}, {10, 10}}, {20, 0}, {30, 5}, {}},
        {"collinear", {{0, 0}, {10, 10}}, {2, 2}, {8, 8}, {}},
        {"one vertex", {{5, 5}}, {0, 0}, {10, 10}, {}},
    };
    for (const PolylineCrossingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = Line<T>(c.polyline);
        Points<T> result;
        // Not cleared: what the vector held stays in front.
        result.push_back(P<T>(-1, -1));
        Geometry2D<T>::PolylineIntersectionWithSegment(v.data(), unsigned(v.size()), P<T>(c.a), P<T>(c.b), result);
        std::vector<XY> expected{{-1, -1}};
        expected.insert(expected.end(), c.crossings.begin(), c.crossings.end());
        EXPECT_EQ(Text(expected), Text(result.data(), result.size()));
        EXPECT_FALSE(result.is_alloc_failed());
    }
    Points<T> result;
    Geometry2D<T>::PolylineIntersectionWithSegment(nullptr, 0, P<T>(0, 0), P<T>(10, 10), result);
    EXPECT_TRUE(result.empty());
}

// A saw with six crossings of y = 5; the vector grows on the 1st, 2nd, 3rd and 5th.
TYPED_TEST(RectClip, PolylineCrossingLostToAllocationStaysReported)
{
    using T = TypeParam;
    const auto saw = Line<T>({{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}, {50, 10}, {60, 0}});
    const std::vector<XY> all{{5, 5}, {15, 5}, {25, 5}, {35, 5}, {45, 5}, {55, 5}};
    const long before = this->Mem()->GetCurrentAllocSize();
    bool failedAny = false;
    for (uint64 k = 1;; ++k) {
        SCOPED_TRACE(k);
        uint64 refused;
        {
            Points<T> result;
            {
                qortest::ScopedCaptureLog log; // keeps the refusal's out-of-memory report
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                Geometry2D<T>::PolylineIntersectionWithSegment(saw.data(), unsigned(saw.size()), P<T>(-1, 5),
                                                               P<T>(61, 5), result);
                refused = faults.Refused();
            }
            if (refused == 0) {
                EXPECT_EQ(Text(all), Text(result.data(), result.size()));
                EXPECT_FALSE(result.is_alloc_failed());
                break;
            }
            failedAny = true;
            // Exactly one crossing is lost, the others keep their order, and the flag survives the
            // growth that succeeded after the refusal.
            ASSERT_EQ(all.size() - 1, result.size());
            std::size_t skipped = 0;
            for (std::size_t i = 0, j = 0; i < all.size(); ++i) {
                if (j < result.size() && Text(std::vector<XY>{all[i]}) == Text(&result[j], 1))
                    ++j;
                else
                    ++skipped;
            }
            EXPECT_EQ(1u, skipped);
            EXPECT_TRUE(result.is_alloc_failed());
        }
        EXPECT_EQ(before, this->Mem()->GetCurrentAllocSize());
    }
    EXPECT_TRUE(failedAny);
}

// Every point a clip delivers lies in the closed rectangle, a run never exceeds count - cursor
// points, and the cursor only moves forward.
TYPED_TEST(RectClip, RandomPolylinesStayInsideAndTerminate)
{
    using T = TypeParam;
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> coord(-40, 40), len(0, 12);
    const Envelope<T> box(T(-10), T(-10), T(10), T(10), false);
    const auto inClosed = [&](const Vec2<T>& p) {
        return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<Vec2<T>> v;
        const int count = len(rng);
        for (int i = 0; i < count; ++i)
            v.push_back(P<T>(coord(rng), coord(rng)));
        std::vector<Vec2<T>> out(v.size());
        int cursor = 0, calls = 0;
        while (cursor != -1) {
            const int start = cursor;
            const int n = Geometry2D<T>::ClipPolyline(v.data(), count, cursor, out.data(), box);
            ASSERT_TRUE(n == 0 || (n >= 2 && n <= count - start));
            ASSERT_TRUE(cursor == -1 || cursor > start);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(inClosed(out[std::size_t(i)]));
            ASSERT_LE(++calls, std::max(count, 1));
        }
        if (count >= 2) {
            Vec2<T> a = v[0], b = v[1];
            if (Geometry2D<T>::ClipSegment(box, a, b) != Geometry2D<T>::SegOutside) {
                EXPECT_TRUE(inClosed(a));
                EXPECT_TRUE(inClosed(b));
            }
        }
    }
}

// The infinities of the floating instances leave a segment with one end inside without a crossing.
template <class T> class RectClipFloating : public qortest::PlatformTest {};
using FloatingInstances = ::testing::Types<float, double>;
TYPED_TEST_SUITE(RectClipFloating, FloatingInstances);

TYPED_TEST(RectClipFloating, EndWithoutCrossingIsClampedAfterTheAssertion)
{
    using T = TypeParam;
    using G = Geometry2D<T>;
    const ClipCase cases[] = {
        {{5, 5}, {kInf, 5}, G::SegClipped, {5, 5}, {10, 5}},
        {{5, 5}, {kInf, kInf}, G::SegClipped, {5, 5}, {10, 10}},
        {{-kInf, 5}, {5, 5}, G::SegClipped, {0, 5}, {5, 5}},
        {{5, 5}, {kNaN, 5}, G::SegClipped, {5, 5}, {0, 5}}, // a NaN goes to the left edge
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(Text(std::vector<XY>{c.a, c.b}));
        qortest::ScopedCaptureLog log;
        Vec2<T> a = P<T>(c.a), b = P<T>(c.b);
        EXPECT_EQ(c.result, G::ClipSegment(Box<T>(), a, b));
        EXPECT_EQ(Text(std::vector<XY>{c.a2, c.b2}), Text(std::vector<Vec2<T>>{a, b}));
        EXPECT_EQ(std::vector<std::string>{"pz::Geometry2D<T>::ClipSegment|nIVecs"}, qortest::AssertionLines(log));
    }
    // The polyline's run ends at the same clamped point, without a report.
    qortest::ScopedCaptureLog log;
    const auto v = Line<T>({{5, 5}, {8, 5}, {kInf, 5}});
    std::vector<Vec2<T>> out(v.size());
    int cursor = 0;
    EXPECT_EQ(3, G::ClipPolyline(v.data(), 3, cursor, out.data(), Box<T>()));
    EXPECT_EQ("(5,5) (8,5) (10,5)", Text(out));
    EXPECT_EQ(-1, cursor);
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

TYPED_TEST(RectClipFloating, CrossingsCloserThanTheToleranceAreOne)
{
    using T = TypeParam;
    // 2e-6 apart on the left edge: one point for float (1e-5), two for double (1e-9).
    Vec2<T> crossings[2];
    bool aInside, bInside;
    const int n = Geometry2D<T>::EnvelopeIntersectionWithSegment(Box<T>(), P<T>(0, 5), P<T>(0, 5.000002), crossings,
                                                                 aInside, bInside);
    EXPECT_EQ((std::is_same<T, float>::value ? 0 : 2), n);
}

using RectClipInt = qortest::PlatformTest;

// Engine coordinates reach +-576,000,000 (180 degrees); beyond that, differences wrap in 32 bits
// where the rules form them so, and nothing may overflow.
TEST_F(RectClipInt, ExtremeCoordinates)
{
    using G = Geometry2D<int>;
    const Envelope<int> box(-10, -10, 10, 10, false);
    Vec2<int> a(-576000000, 0), b(576000000, 0);
    EXPECT_TRUE(G::EnvelopeIntersectSegment(box, a, b));
    EXPECT_TRUE(G::EnvelopeIntersectLine(box, a, b));
    EXPECT_EQ(G::SegClipped, G::ClipSegment(box, a, b));
    EXPECT_EQ("(-10,0) (10,0)", Text(std::vector<Vec2<int>>{a, b}));
    // The crossings come from exact axis crossings, so even the whole range clips.
    a = Vec2<int>(INT_MIN, 0);
    b = Vec2<int>(INT_MAX, 0);
    EXPECT_EQ(G::SegClipped, G::ClipSegment(box, a, b));
    EXPECT_EQ("(-10,0) (10,0)", Text(std::vector<Vec2<int>>{a, b}));

    const Vec2<int> corners[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN},
                                 {0, INT_MIN}, {INT_MAX, 0}, {-10, 10}, {10, -10}};
    const Envelope<int> boxes[] = {box, Envelope<int>(INT_MIN, INT_MIN, INT_MAX, INT_MAX, false),
                                   Envelope<int>(INT_MAX, INT_MAX, INT_MIN, INT_MIN, false), // flipped
                                   Envelope<int>(5, 5, 5, 5, false)};
    std::vector<Vec2<int>> out(8);
    for (const Envelope<int>& e : boxes) {
        for (const Vec2<int>& p : corners) {
            for (const Vec2<int>& q : corners) {
                Vec2<int> c[2], p2 = p, q2 = q;
                bool pIn, qIn;
                G::EnvelopeIntersectSegment(e, p, q);
                G::EnvelopeIntersectLine(e, p, q);
                const int n = G::EnvelopeIntersectionWithSegment(e, p, q, c, pIn, qIn);
                EXPECT_TRUE(n >= 0 && n <= 2);
                G::ClipSegment(e, p2, q2);
                Points<int> found;
                G::PolylineIntersectionWithSegment(corners, 8, p, q, found);
                EXPECT_LE(found.size(), 7u);
            }
        }
        int cursor = 0, calls = 0;
        while (cursor != -1 && calls++ < 8)
            EXPECT_LE(G::ClipPolyline(corners, 8, cursor, out.data(), e), 8);
        EXPECT_EQ(-1, cursor);
    }
}

} // namespace

} // namespace Geometry2DRectClip_test
} // namespace
