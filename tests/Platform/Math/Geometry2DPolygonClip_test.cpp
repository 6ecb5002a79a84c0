// Polygon clipping to a rectangle and to a convex polygon, trimming by a line and the single-edge
// steps of the rectangle passes, for the three instances.
#include <Platform/Math/Geometry2D.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PointLists.h"
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

namespace {
namespace Geometry2DPolygonClip_test {

namespace {

using pz::Envelope;
using pz::Geometry2D;
using pz::Vec2;

using Points = std::vector<std::pair<double, double>>;

template <class T> std::vector<Vec2<T>> Ring(const Points& points)
{
    return qortest::PointList<T>(points);
}

template <class T> Points Got(const Vec2<T>* p, int n)
{
    Points v;
    for (int i = 0; i < n; ++i)
        v.emplace_back(double(p[i].x), double(p[i].y));
    return v;
}

// The double crossings of a line are interpolated along it and may miss an integer by an ulp;
// float stores them rounded from double, and int exactly.
template <class T> Points Near(const Points& expected, const Points& got)
{
    if (!std::is_same<T, double>::value || expected.size() != got.size())
        return got;
    Points snapped = got;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (std::fabs(got[i].first - expected[i].first) < 1e-12 &&
            std::fabs(got[i].second - expected[i].second) < 1e-12)
            snapped[i] = expected[i];
    return snapped;
}

template <class T> Envelope<T> Box(double l, double t, double r, double b)
{
    return Envelope<T>(T(l), T(t), T(r), T(b), false);
}

// Two work buffers of exactly the announced size, each followed by guard points that no clip may
// touch.
template <class T> struct Buffers {
    static constexpr int kGuard = 8;
    explicit Buffers(unsigned int size) : size(int(size)), one(size + kGuard, Mark()), two(size + kGuard, Mark()) {}
    static Vec2<T> Mark() { return Vec2<T>(T(-12345), T(54321)); }
    bool Intact() const
    {
        for (int i = size; i < size + kGuard; ++i)
            if (one[i] != Mark() || two[i] != Mark())
                return false;
        return true;
    }
    // Where a result lies: -1 the output pointer left at `unset`, 0 the input, 1 or 2 a buffer.
    int Which(const Vec2<T>* out, const Vec2<T>* unset, const Vec2<T>* input) const
    {
        return out == unset ? -1 : out == input ? 0 : out == one.data() ? 1 : out == two.data() ? 2 : 9;
    }
    int size;
    std::vector<Vec2<T>> one, two;
};

using Instances = ::testing::Types<int, float, double>;

const Points kSquare20 = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
const Points kTriangle = {{0, 0}, {20, 0}, {10, 20}, {0, 0}};
// A star whose rectangle clip outgrows 2n points (20 after the last pass for 8 points).
const Points kStar = {{19, 9}, {-12, -11}, {17, 25}, {1, -11}, {-1, 15}, {21, -15}, {-7, 13}, {19, 9}};

// ---------------------------------------------------------------------------------------------
// Rectangle clip

template <class T> class PolygonClipRect : public qortest::PlatformTest {
protected:
    // Clips ring (closed) with the buffers of the announced size; `which` gets 0 for the input,
    // 1 or 2 for a buffer, -1 when the output pointer was left alone.
    Points Clip(const Points& ring, const Envelope<T>& clip, bool remove, int* which = nullptr, int* count = nullptr,
                bool closed = true)
    {
        const std::vector<Vec2<T>> in = Ring<T>(ring);
        Buffers<T> buf(Geometry2D<T>::GetClipPolygonBuffSize(unsigned(in.size())));
        Vec2<T>* const unset = reinterpret_cast<Vec2<T>*>(&buf);
        Vec2<T>* out = unset;
        const Envelope<T> env(in.data(), unsigned(in.size()));
        const int n = Geometry2D<T>::ClipPolygon(in.data(), int(in.size()), env, buf.one.data(), buf.two.data(), clip,
                                                 out, closed, remove);
        EXPECT_TRUE(buf.Intact());
        if (which)
            *which = buf.Which(out, unset, in.data());
        if (count)
            *count = n;
        return out == unset || out == in.data() ? Points() : Got(out, n);
    }
};
TYPED_TEST_SUITE(PolygonClipRect, Instances);

TYPED_TEST(PolygonClipRect, WorkedExamples)
{
    const bool isInt = std::is_same<TypeParam, int>::value;
    struct Case {
        const char* name;
        Points ring;
        Envelope<TypeParam> clip;
        bool remove;
        Points expected;
        int buffer;
    } cases[] = {
        {"square", kSquare20, Box<TypeParam>(5, 5, 15, 15), false,
         {{15, 5}, {15, 15}, {5, 15}, {5, 5}, {15, 5}}, 2},
        {"square, removal", kSquare20, Box<TypeParam>(5, 5, 15, 15), true,
         {{15, 15}, {5, 15}, {5, 5}, {15, 5}, {15, 15}}, 2},
        // 12.5 and 7.5 round away from zero in the int instance.
        {"triangle", kTriangle, Box<TypeParam>(5, 5, 15, 15), false,
         {{15, 5}, {15, 10}, {isInt ? 13 : 12.5, 15}, {isInt ? 8 : 7.5, 15}, {5, 10}, {5, 5}, {15, 5}}, 2},
        // Left and top coincide with the envelope: two passes; the right one doubles (10, 20).
        {"triangle, two passes", kTriangle, Box<TypeParam>(0, 0, 10, 10), false,
         {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 0}}, 2},
        {"triangle, two passes, removal", kTriangle, Box<TypeParam>(0, 0, 10, 10), true,
         {{10, 0}, {10, 10}, {5, 10}, {0, 0}, {10, 0}}, 2},
    };
    for (const Case& c : cases) {
        int which = 0;
        EXPECT_EQ(c.expected, this->Clip(c.ring, c.clip, c.remove, &which)) << c.name;
        EXPECT_EQ(c.buffer, which) << c.name;
    }
}

TYPED_TEST(PolygonClipRect, PassRunsOnlyWhenItsEdgeIsStrictlyInsideTheEnvelope)
{
    // One pass each (result in buffer 1): the other three edges lie on or beyond the envelope's.
    struct Case {
        const char* name;
        Envelope<TypeParam> clip;
        Points expected;
        int buffer;
    } cases[] = {
        {"left", Box<TypeParam>(5, -5, 20, 20), {{5, 0}, {20, 0}, {20, 20}, {5, 20}, {5, 0}}, 1},
        {"right", Box<TypeParam>(0, 0, 15, 25), {{0, 0}, {15, 0}, {15, 20}, {0, 20}, {0, 0}}, 1},
        {"top", Box<TypeParam>(-5, 5, 20, 20), {{20, 5}, {20, 20}, {0, 20}, {0, 5}, {20, 5}}, 1},
        {"bottom", Box<TypeParam>(0, 0, 25, 15), {{0, 0}, {20, 0}, {20, 15}, {0, 15}, {0, 0}}, 1},
        {"left, then top", Box<TypeParam>(5, 5, 20, 20), {{20, 5}, {20, 20}, {5, 20}, {5, 5}, {20, 5}}, 2},
    };
    for (const Case& c : cases) {
        int which = 0;
        EXPECT_EQ(c.expected, this->Clip(kSquare20, c.clip, false, &which)) << c.name;
        EXPECT_EQ(c.buffer, which) << c.name;
    }
}

TYPED_TEST(PolygonClipRect, InsideGivesTheInputAndApartGivesNothing)
{
    qortest::ScopedCaptureLog log;
    int which = 0, count = 0;
    // Inside (edges may coincide): the input itself, even with removal and an unclosed ring.
    this->Clip(kSquare20, Box<TypeParam>(0, 0, 20, 20), true, &which, &count);
    EXPECT_EQ(0, which);
    EXPECT_EQ(5, count);
    this->Clip({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, Box<TypeParam>(-1, -1, 30, 30), true, &which, &count);
    EXPECT_EQ(0, which);
    EXPECT_EQ(4, count);
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    // Apart: 0 and the output pointer left alone.
    this->Clip(kSquare20, Box<TypeParam>(21, 0, 30, 20), false, &which, &count);
    EXPECT_EQ(-1, which);
    EXPECT_EQ(0, count);
}

TYPED_TEST(PolygonClipRect, NothingLeftGivesZero)
{
    struct Case {
        const char* name;
        Points ring;
        bool closed;
    } cases[] = {
        {"open polyline past the corner", {{0, 10}, {10, 0}}, false},
        {"ring past the corner", {{0, 10}, {10, 0}, {0, 0}, {0, 10}}, true},
    };
    for (const Case& c : cases) {
        int which = 0, count = 7;
        EXPECT_EQ(Points(), this->Clip(c.ring, Box<TypeParam>(7, 7, 20, 20), false, &which, &count, c.closed))
            << c.name;
        EXPECT_EQ(0, count) << c.name;
        EXPECT_EQ(-1, which) << c.name;
    }
}

TYPED_TEST(PolygonClipRect, OpenPolylineKeepsItsEnds)
{
    int which = 0;
    EXPECT_EQ(Points({{5, 5}, {15, 5}}),
              this->Clip({{0, 5}, {20, 5}}, Box<TypeParam>(5, 0, 15, 10), false, &which, nullptr, false));
    EXPECT_EQ(2, which);
    // Not closed again; the vertices on the boundaries, reached from outside, come twice.
    EXPECT_EQ(Points({{5, 0}, {5, 0}, {10, 5}, {15, 10}, {15, 10}}),
              this->Clip({{0, -5}, {5, 0}, {10, 5}, {15, 10}, {20, 15}}, Box<TypeParam>(5, 0, 15, 10), false, &which,
                         nullptr, false));
    EXPECT_EQ(2, which);
}

TYPED_TEST(PolygonClipRect, UnclosedRingAssertsAndGoesOn)
{
    qortest::ScopedCaptureLog log;
    // The ring as given is cut; the result is closed again.
    EXPECT_EQ(Points({{15, 5}, {15, 15}, {5, 15}, {5, 5}, {15, 5}}),
              this->Clip({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, Box<TypeParam>(5, 5, 15, 15), false));
    EXPECT_EQ(std::vector<std::string>(
                  {"pz::Geometry2D<T>::ClipPolygon|!bClosed || pPolygon[ 0 ] == pPolygon[ nPts - 1 ]"}),
              qortest::AssertionLines(log));
    log.Clear();
    this->Clip({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, Box<TypeParam>(5, 5, 15, 15), false, nullptr, nullptr, false);
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

TYPED_TEST(PolygonClipRect, RemovalThatEmptiesTheRingGivesZeroWithTheOutputSet)
{
    // A flat ring: both passes leave it on y = 0, and the removal takes every point.
    int which = 0, count = 7;
    this->Clip({{0, 0}, {20, 0}, {10, 0}, {0, 0}}, Box<TypeParam>(5, -5, 15, 5), false, &which, &count);
    EXPECT_EQ(5, count);
    this->Clip({{0, 0}, {20, 0}, {10, 0}, {0, 0}}, Box<TypeParam>(5, -5, 15, 5), true, &which, &count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(2, which);
}

// Removal with no pass run (the rectangle only touches the envelope) must not write into the
// caller's read-only ring: it works on a copy in buffer 1.
TYPED_TEST(PolygonClipRect, RemovalWithoutPassWorksOnACopy)
{
    const std::vector<Vec2<TypeParam>> in = Ring<TypeParam>(kSquare20);
    const std::vector<Vec2<TypeParam>> before = in;
    Buffers<TypeParam> buf(Geometry2D<TypeParam>::GetClipPolygonBuffSize(5));
    Vec2<TypeParam>* out = nullptr;
    const Envelope<TypeParam> env(in.data(), 5);
    const int n = Geometry2D<TypeParam>::ClipPolygon(in.data(), 5, env, buf.one.data(), buf.two.data(),
                                                     Box<TypeParam>(20, 0, 40, 20), out, true, true);
    EXPECT_EQ(before, in);
    ASSERT_EQ(buf.one.data(), out);
    EXPECT_EQ(Points({{20, 0}, {20, 20}, {0, 20}, {0, 0}, {20, 0}}), Got(out, n));
    // Without removal the input itself is the result.
    EXPECT_EQ(5, Geometry2D<TypeParam>::ClipPolygon(in.data(), 5, env, buf.one.data(), buf.two.data(),
                                                    Box<TypeParam>(20, 0, 40, 20), out, true, false));
    EXPECT_EQ(in.data(), out);
}

// The removal in one pass must drop exactly the points of the plain rule: the first point on an
// axis run goes, then the scan starts over from the first point. Repeated points make the order
// matter, so random rings on a small grid (many repeats and runs) are compared with that rule.
template <class T> Points RescanRemoval(Points v, bool closed)
{
    const auto onRun = [](const std::pair<double, double>& a, const std::pair<double, double>& q,
                          const std::pair<double, double>& b) {
        return (q.first == a.first && q.first == b.first) || (q.second == a.second && q.second == b.second);
    };
    for (std::size_t i = 0; i < v.size();) {
        const std::size_t n = v.size();
        if (onRun(v[(i + n - 1) % n], v[i], v[(i + 1) % n])) {
            v.erase(v.begin() + std::ptrdiff_t(i));
            i = 0;
        } else {
            ++i;
        }
    }
    if (v.size() < 3)
        return Points();
    if (closed && v.front() != v.back())
        v.push_back(v.front());
    return v;
}

TYPED_TEST(PolygonClipRect, RemovalMatchesTheRescanOnRandomRings)
{
    std::mt19937 random(233);
    std::uniform_int_distribution<int> coordinate(0, 6), length(1, 40);
    int removed = 0;
    for (int round = 0; round < 3000; ++round) {
        const bool closed = round % 3 != 0;
        Points ring(std::size_t(length(random)));
        for (auto& p : ring)
            p = {coordinate(random), coordinate(random)};
        if (closed)
            ring.push_back(ring.front());
        double low = 6, high = 0, right = 0;
        for (const auto& p : ring) {
            low = std::min({low, p.first, p.second});
            high = std::max({high, p.first, p.second});
            right = std::max(right, p.first);
        }
        if (low >= 1 && high <= 5 && round % 2)
            continue; // Held whole, the ring itself is the result and nothing is removed.
        // Every other round the rectangle only touches the ring's right side: no pass runs, only
        // the removal.
        const Envelope<TypeParam> clip = round % 2 ? Box<TypeParam>(1, 1, 5, 5) : Box<TypeParam>(right, -1, 9, 9);
        int passes = -1;
        const Points plain = this->Clip(ring, clip, false, &passes, nullptr, closed);
        const Points cut = passes == 0 ? ring : plain; // With no pass run the ring itself is the cut.
        int count = -1, which = -1;
        const Points got = this->Clip(ring, clip, true, &which, &count, closed);
        if (which == 0)
            continue; // A point or a line inside the rectangle: the ring itself, nothing removed.
        ASSERT_EQ(RescanRemoval<TypeParam>(cut, closed), Near<TypeParam>(RescanRemoval<TypeParam>(cut, closed), got))
            << "round " << round;
        ASSERT_EQ(int(got.size()), count);
        removed += int(cut.size() - got.size());
    }
    EXPECT_LT(1000, removed);
}

// The rectangle clip of a ring can outgrow 2n points; it must not write past the buffers the
// caller was told to allocate.
TYPED_TEST(PolygonClipRect, RingThatWouldNotFitGivesZeroAndAsserts)
{
    qortest::ScopedCaptureLog log;
    for (bool remove : {false, true}) {
        int which = 0, count = 7;
        this->Clip(kStar, Box<TypeParam>(0, 0, 10, 10), remove, &which, &count);
        EXPECT_EQ(0, count);
        EXPECT_EQ(-1, which);
    }
    EXPECT_EQ(std::vector<std::string>(2, "pz::Geometry2D<T>::ClipPolygon|nOut <= GetClipPolygonBuffSize( nPts )"),
              qortest::AssertionLines(log));
    // In a larger rectangle the same ring's clip fits.
    log.Clear();
    int count = 0;
    this->Clip(kStar, Box<TypeParam>(-5, -5, 15, 15), false, nullptr, &count);
    EXPECT_LT(3, count);
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

TYPED_TEST(PolygonClipRect, BadCountGivesZero)
{
    const std::vector<Vec2<TypeParam>> in = Ring<TypeParam>(kSquare20);
    Buffers<TypeParam> buf(10);
    Vec2<TypeParam>* out = nullptr;
    for (int n : {0, -3})
        EXPECT_EQ(0, Geometry2D<TypeParam>::ClipPolygon(in.data(), n, Box<TypeParam>(0, 0, 20, 20), buf.one.data(),
                                                        buf.two.data(), Box<TypeParam>(5, 5, 15, 15), out, true, true));
    EXPECT_EQ(nullptr, out);
}

TYPED_TEST(PolygonClipRect, AllocatesNothing)
{
    const std::vector<Vec2<TypeParam>> in = Ring<TypeParam>(kTriangle);
    Buffers<TypeParam> buf(8);
    Vec2<TypeParam>* out = nullptr;
    const Envelope<TypeParam> env(in.data(), 4);
    int n = 0;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        n = Geometry2D<TypeParam>::ClipPolygon(in.data(), 4, env, buf.one.data(), buf.two.data(),
                                               Box<TypeParam>(5, 5, 15, 15), out, true, true);
        EXPECT_EQ(0u, faults.Refused());
    }
    EXPECT_EQ(7, n);
}

// ---------------------------------------------------------------------------------------------
// Single-edge steps

template <class T> class PolygonClipStep : public ::testing::Test {};
TYPED_TEST_SUITE(PolygonClipStep, Instances);

TYPED_TEST(PolygonClipStep, KeptSideCrossingAndDoubledBoundaryVertex)
{
    using G2 = Geometry2D<TypeParam>;
    using Step = void (*)(Vec2<TypeParam>*, int&, const Vec2<TypeParam>&, const Vec2<TypeParam>&, TypeParam);
    struct Case {
        const char* name;
        Step step;
        std::pair<double, double> s, e;
        Points expected;
    } cases[] = {
        {"left, both kept", &G2::CPLeft, {6, 0}, {9, 4}, {{9, 4}}},
        {"left, leaves", &G2::CPLeft, {9, 0}, {1, 8}, {{5, 4}}},
        {"left, enters", &G2::CPLeft, {1, 8}, {9, 0}, {{5, 4}, {9, 0}}},
        {"left, both cut", &G2::CPLeft, {1, 0}, {4, 9}, {}},
        {"left, from the cut side onto the boundary", &G2::CPLeft, {1, 3}, {5, 7}, {{5, 7}, {5, 7}}},
        {"left, along the boundary", &G2::CPLeft, {5, 0}, {5, 9}, {{5, 9}}},
        {"right, both kept", &G2::CPRight, {1, 0}, {5, 4}, {{5, 4}}},
        {"right, enters", &G2::CPRight, {9, 0}, {1, 8}, {{5, 4}, {1, 8}}},
        {"right, leaves", &G2::CPRight, {1, 8}, {9, 0}, {{5, 4}}},
        {"top, enters", &G2::CPTop, {0, 1}, {8, 9}, {{4, 5}, {8, 9}}},
        {"top, leaves", &G2::CPTop, {8, 9}, {0, 1}, {{4, 5}}},
        {"top, both cut", &G2::CPTop, {0, 1}, {9, 4}, {}},
        {"bottom, enters", &G2::CPBottom, {8, 9}, {0, 1}, {{4, 5}, {0, 1}}},
        {"bottom, leaves", &G2::CPBottom, {0, 1}, {8, 9}, {{4, 5}}},
        {"bottom, from the cut side onto the boundary", &G2::CPBottom, {3, 9}, {0, 5}, {{0, 5}, {0, 5}}},
    };
    for (const Case& c : cases) {
        Vec2<TypeParam> out[3];
        int n = 1;
        out[0] = Vec2<TypeParam>(TypeParam(-7), TypeParam(-7));
        c.step(out, n, Ring<TypeParam>({c.s})[0], Ring<TypeParam>({c.e})[0], TypeParam(5));
        Points expected = {{-7, -7}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(expected, Got(out, n)) << c.name;
    }
}

TEST(PolygonClipStepInt, CrossingRoundsHalvesAwayFromZero)
{
    using G = Geometry2D<int>;
    Vec2<int> out[4];
    int n = 0;
    G::CPTop(out, n, Vec2<int>(20, 0), Vec2<int>(10, 20), 15);  // 12.5
    G::CPTop(out, n, Vec2<int>(-20, 0), Vec2<int>(-10, 20), 15); // -12.5
    EXPECT_EQ(Points({{13, 15}, {10, 20}, {-13, 15}, {-10, 20}}), Got(out, n));
}

TEST(PolygonClipStepFloat, EdgeWithinTheToleranceOfTheBoundaryDirectionAddsNothing)
{
    Vec2<float> out[2];
    int n = 0;
    Geometry2D<float>::CPLeft(out, n, Vec2<float>(4.999998f, 0), Vec2<float>(5.000003f, 9), 5.0f);
    EXPECT_EQ(0, n);
    Vec2<double> outd[2];
    Geometry2D<double>::CPLeft(outd, n, Vec2<double>(4.999998, 0), Vec2<double>(5.000003, 9), 5.0);
    EXPECT_EQ(2, n);
}

TEST(PolygonClipBuffSize, ForSevenPoints)
{
    EXPECT_EQ(14u, Geometry2D<int>::GetClipPolygonBuffSize(7));
    EXPECT_EQ(10u, Geometry2D<int>::GetTrimPolygonBuffSize(7));
    EXPECT_EQ(10u, Geometry2D<double>::GetTrimPolygonBuffSize(7));
    EXPECT_EQ(0u, Geometry2D<float>::GetClipPolygonBuffSize(0));
    EXPECT_EQ(1u, Geometry2D<float>::GetTrimPolygonBuffSize(1));
}

// ---------------------------------------------------------------------------------------------
// Trimming by a line

template <class T> class PolygonClipTrim : public qortest::PlatformTest {
protected:
    using Side = typename Geometry2D<T>::PPointPosToLine;
    Points Trim(const Points& ring, std::pair<double, double> a, std::pair<double, double> b, bool closed, Side side)
    {
        const std::vector<Vec2<T>> in = Ring<T>(ring);
        Buffers<T> buf(Geometry2D<T>::GetTrimPolygonBuffSize(unsigned(in.size())));
        const int n = Geometry2D<T>::TrimPolygon(in.data(), int(in.size()), buf.one.data(), Ring<T>({a})[0],
                                                 Ring<T>({b})[0], closed, side);
        EXPECT_TRUE(buf.Intact());
        return Got(buf.one.data(), n);
    }
};
TYPED_TEST_SUITE(PolygonClipTrim, Instances);

TYPED_TEST(PolygonClipTrim, WorkedExamples)
{
    using G2 = Geometry2D<TypeParam>;
    const Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    struct Case {
        const char* name;
        std::pair<double, double> a, b;
        typename G2::PPointPosToLine side;
        Points expected;
    } cases[] = {
        {"x = 5, right side removed", {5, -1}, {5, 11}, G2::PosRightOfLine, {{0, 0}, {5, 0}, {5, 10}, {0, 10}, {0, 0}}},
        {"x = 5, left side removed", {5, -1}, {5, 11}, G2::PosLeftOfLine, {{5, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 0}}},
        // The vertices on the line are kept once, no crossing beside them.
        {"diagonal", {0, 0}, {10, 10}, G2::PosLeftOfLine, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
        {"a equal to b", {5, 5}, {5, 5}, G2::PosLeftOfLine, {}},
        // Removing the points on the line: the crossings are those very points.
        {"on-line points removed", {0, 0}, {10, 10}, G2::PosOnLine,
         {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Near<TypeParam>(c.expected, this->Trim(square, c.a, c.b, true, c.side))) << c.name;
}

TYPED_TEST(PolygonClipTrim, OpenPolylineAndSinglePoint)
{
    using G2 = Geometry2D<TypeParam>;
    const Points zigzag = {{0, 0}, {10, 2}, {0, 4}, {10, 6}, {0, 8}};
    const Points left = {{0, 0}, {5, 1}, {5, 3}, {0, 4}, {5, 5}, {5, 7}, {0, 8}};
    EXPECT_EQ(left, Near<TypeParam>(left, this->Trim(zigzag, {5, -1}, {5, 11}, false, G2::PosRightOfLine)));
    const Points right = {{5, 1}, {10, 2}, {5, 3}, {5, 5}, {10, 6}, {5, 7}};
    EXPECT_EQ(right, Near<TypeParam>(right, this->Trim(zigzag, {5, -1}, {5, 11}, false, G2::PosLeftOfLine)));
    EXPECT_EQ(Points(), this->Trim({{9, 9}}, {5, -1}, {5, 11}, true, G2::PosRightOfLine));
    EXPECT_EQ(Points({{1, 9}}), this->Trim({{1, 9}}, {5, -1}, {5, 11}, true, G2::PosRightOfLine));
}

// An unclosed ring flagged closed needs one point more than n + n / 2 for its closing point.
TYPED_TEST(PolygonClipTrim, ClosingPointThatWouldNotFitGivesZeroAndAsserts)
{
    using G2 = Geometry2D<TypeParam>;
    qortest::ScopedCaptureLog log;
    const Points zigzag = {{0, 0}, {10, 2}, {0, 4}, {10, 6}, {0, 8}};
    EXPECT_EQ(Points(), this->Trim(zigzag, {5, -1}, {5, 11}, true, G2::PosRightOfLine));
    EXPECT_EQ(std::vector<std::string>({"pz::Geometry2D<T>::TrimPolygon|nOut <= GetTrimPolygonBuffSize( nPts )"}),
              qortest::AssertionLines(log));
}

// ---------------------------------------------------------------------------------------------
// Convex clip polygon

template <class T> class PolygonClipConvex : public qortest::PlatformTest {
protected:
    using G2 = Geometry2D<T>;
    // Clips ring (closed) by the closed convex clip, removing side 2; `which` as for the rectangle.
    Points Clip(const Points& ring, const Points& clip, int* which = nullptr, int* count = nullptr)
    {
        const std::vector<Vec2<T>> in = Ring<T>(ring), cp = Ring<T>(clip);
        Buffers<T> buf(G2::GetTrimPolygonBuffSize(unsigned(in.size())));
        Vec2<T>* const unset = reinterpret_cast<Vec2<T>*>(&buf);
        Vec2<T>* out = unset;
        const int n = G2::ClipPolygon(in.data(), int(in.size()), Envelope<T>(in.data(), unsigned(in.size())),
                                      buf.one.data(), buf.two.data(), cp.data(), int(cp.size()),
                                      Envelope<T>(cp.data(), unsigned(cp.size())), out, true, G2::PosRightOfLine);
        EXPECT_TRUE(buf.Intact());
        if (which)
            *which = buf.Which(out, unset, in.data());
        if (count)
            *count = n;
        return out == unset || out == in.data() ? Points() : Got(out, n);
    }
};
TYPED_TEST_SUITE(PolygonClipConvex, Instances);

const Points kClipSquare = {{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};

TYPED_TEST(PolygonClipConvex, SutherlandHodgmanAgainstACounterClockwiseSquare)
{
    int which = 0;
    EXPECT_EQ(Points({{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}}), this->Clip(kSquare20, kClipSquare, &which));
    EXPECT_EQ(2, which);
    // A triangle: three trims, the result in buffer 1.
    EXPECT_EQ(Points({{10, 0}, {20, 0}, {20, 10}, {10, 20}, {10, 0}}),
              this->Clip(kSquare20, {{10, 0}, {30, 0}, {10, 20}, {10, 0}}, &which));
    EXPECT_EQ(1, which);
}

TYPED_TEST(PolygonClipConvex, EarlyResults)
{
    int which = 0, count = 0;
    // Envelopes apart.
    this->Clip(kSquare20, {{25, 0}, {30, 0}, {30, 5}, {25, 0}}, &which, &count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(-1, which);
    // The polygon's envelope wholly outside the hypotenuse, though the envelopes meet.
    this->Clip({{8, 8}, {10, 8}, {10, 10}, {8, 10}, {8, 8}}, {{0, 0}, {10, 0}, {0, 10}, {0, 0}}, &which, &count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(-1, which);
    // Fewer than two clip points: the input itself.
    this->Clip(kSquare20, {{5, 5}}, &which, &count);
    EXPECT_EQ(5, count);
    EXPECT_EQ(0, which);
    // Touching at one corner only: too few points remain.
    this->Clip({{0, 0}, {20, 0}, {20, 20}, {0, 0}}, {{0, 20}, {20, 20}, {0, 40}, {0, 20}}, &which, &count);
    EXPECT_EQ(0, count);
}

// A clip polygon with a repeated point has an edge of zero length, which bounds nothing; trimming
// by it would return 0 and drop the whole polygon.
TYPED_TEST(PolygonClipConvex, RepeatedClipPointCutsNothing)
{
    EXPECT_EQ(Points({{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}}),
              this->Clip(kSquare20, {{5, 5}, {15, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}, {5, 5}}));
}

TYPED_TEST(PolygonClipConvex, RingThatWouldNotFitGivesZeroAndAsserts)
{
    qortest::ScopedCaptureLog log;
    int which = 0, count = 7;
    this->Clip(kStar, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, &which, &count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(-1, which);
    EXPECT_EQ(std::vector<std::string>({"pz::Geometry2D<T>::ClipPolygon|nOut <= GetTrimPolygonBuffSize( nPts )"}),
              qortest::AssertionLines(log));
}

} // namespace

} // namespace Geometry2DPolygonClip_test
} // namespace
