/*
 * Checks the geometry helpers of CHelperFunctions on small polylines whose results can be worked
 * out by hand: angles, the nearest point of a segment, length ratios, and the point at a
 * percentage or a metre distance along a line. The fixture initialises one CWGS84Utils after the
 * platform is up, and its Percent and Meters wrappers pass that object with the points as a raw
 * array and count. Results that come back through references are mostly preset to impossible
 * values, so a helper that fails to write them is noticed. The last test covers polylines with
 * fewer than two points.
 */
#include <DBTools/HelperFunctions.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {
namespace HelperFunctions_test {

using P = pz::Vec2<int>;

class HelperFunctionsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_Utils.Init(INT_MAX, 0.0);
    }
    // An empty vector arrives as a count of 0 with a pointer that must not be read. The segment
    // index comes back through the reference.
    P Percent(const std::vector<P>& points, double percent, int& segment)
    {
        return CHelperFunctions::_GetPointFromPercent(&m_Utils, points.data(), int(points.size()), percent, segment);
    }
    P Meters(const std::vector<P>& points, int meters, int& segment, bool fromEnd)
    {
        return CHelperFunctions::_GetPointFromDistanceMeters(&m_Utils, points.data(), int(points.size()), meters, segment,
                                                             fromEnd);
    }
    CWGS84Utils m_Utils;
};

TEST_F(HelperFunctionsTest, ArcOnMapCoordinates)
{
    // Angles start at 0 along +y and grow toward +x, so (10, 0) is 90 and (0, -10) is 180. The
    // flag only matters on the -x side: (-10, -10) is -135 without it and 225, which is -135 +
    // 360, with it. Coinciding points give 0.
    const struct {
        P b;
        bool positive;
        double degrees;
    } cases[] = {
        {{0, 10}, true, 0},     {{0, 10}, false, 0},      {{-10, 0}, false, -90}, {{-10, 0}, true, 270},
        {{-10, -10}, false, -135}, {{-10, -10}, true, 225}, {{10, 0}, false, 90},   {{0, -10}, false, 180},
        {{10, -10}, true, 135}, {{0, 0}, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CHelperFunctions::_CalcArc(P(0, 0), c.b, c.positive), c.degrees) << c.b.x << "," << c.b.y;
}

TEST_F(HelperFunctionsTest, NearestPointOfASegment)
{
    P foot;
    int toA = 0, toB = 0, length = 0;
    // Beyond b: the distance to b.
    EXPECT_EQ(CHelperFunctions::_DistPointToLine(P(20, 0), P(0, 0), P(10, 0), foot, toA, toB, length), 10);
    // The foot is clamped to the segment, and toA and toB are measured from the foot, not from the
    // point: the point lies 20 from a, but toA is 10.
    EXPECT_EQ(foot, P(10, 0));
    EXPECT_EQ(toB, 0);
    EXPECT_EQ(toA, 10);
    EXPECT_EQ(length, 10);
    // Over the middle.
    EXPECT_EQ(CHelperFunctions::_DistPointToLine(P(4, 7), P(0, 0), P(10, 0), foot, toA, toB, length), 7);
    EXPECT_EQ(foot, P(4, 0));
    EXPECT_EQ(toA, 4);
    EXPECT_EQ(toB, 6);
}

TEST_F(HelperFunctionsTest, LineRatio)
{
    // The segments are 10 and 20 long, 30 in total. The caller names the segment the point lies
    // on: (0, 20) on segment 1 is 10 of its 20 units, ratio 0.5, and 10 + 10 of 30 overall.
    std::vector<P> line = {{0, 0}, {0, 10}, {0, 30}};
    float segmentRatio = -1;
    EXPECT_DOUBLE_EQ(CHelperFunctions::_CalcLineRatio(line.data(), 3, P(0, 30), 1, segmentRatio), 1.0);
    EXPECT_FLOAT_EQ(segmentRatio, 1.0f);
    EXPECT_DOUBLE_EQ(CHelperFunctions::_CalcLineRatio(line.data(), 3, P(0, 20), 1, segmentRatio), 20.0 / 30.0);
    EXPECT_FLOAT_EQ(segmentRatio, 0.5f);
    EXPECT_DOUBLE_EQ(CHelperFunctions::_CalcLineRatio(line.data(), 3, P(0, 5), 0, segmentRatio), 5.0 / 30.0);
    // The last point as segment: no segment ratio, the total is the length before it.
    EXPECT_DOUBLE_EQ(CHelperFunctions::_CalcLineRatio(line.data(), 3, P(0, 30), 2, segmentRatio), 1.0);
    EXPECT_FLOAT_EQ(segmentRatio, 0.0f);
    // The total length is 0, so the result must be 0 rather than the outcome of a division by
    // zero.
    std::vector<P> still = {{5, 5}, {5, 5}};
    EXPECT_DOUBLE_EQ(CHelperFunctions::_CalcLineRatio(still.data(), 2, P(5, 5), 0, segmentRatio), 0.0);
}

TEST_F(HelperFunctionsTest, PointFromPercent)
{
    // The line is 100 + 200 = 300 long: 25 percent is 75 units, still on segment 0, while 50
    // percent is 150 units, 50 into segment 1. Above 100 percent the result stays at the last
    // point, whereas a negative percentage runs on past the first.
    const std::vector<P> line = {{0, 0}, {0, 100}, {0, 300}};
    // Odd lengths along y: the midpoint is half way between two map units.
    const std::vector<P> two = {{0, 0}, {0, 30001}};
    // Half of -30001 is -15000.5 and must become -15001, so halves round away from zero on both
    // sides.
    const std::vector<P> negative = {{0, 0}, {0, -30001}};
    const struct {
        const std::vector<P>* points;
        double percent;
        P point;
        int segment;
    } cases[] = {
        {&line, 100, {0, 300}, 1}, {&line, 150, {0, 300}, 1}, {&line, 0, {0, 0}, 0},
        {&line, 50, {0, 150}, 1},  {&line, 25, {0, 75}, 0},   {&two, 50, {0, 15001}, 0},
        {&negative, 50, {0, -15001}, 0},
        // Before the first point, on the extension of the first segment.
        {&line, -10, {0, -30}, 0},
    };
    for (const auto& c : cases) {
        int segment = -1;
        EXPECT_EQ(Percent(*c.points, c.percent, segment), c.point) << c.percent;
        EXPECT_EQ(segment, c.segment) << c.percent;
    }
    // The deque instance agrees with the vector one.
    pz::vector<P> vector;
    pz::deque<P> deque;
    for (const P& p : std::vector<P>{{0, 0}, {40, 10}, {90, -30}, {90, 200}}) {
        vector.push_back(p);
        deque.push_back(p);
    }
    for (double percent : {-5.0, 0.0, 12.5, 33.0, 50.0, 99.9, 100.0}) {
        // The two start values differ, so two calls that both left the index unwritten could not
        // pass as equal.
        int a = -1, b = -2;
        EXPECT_EQ(CHelperFunctions::_GetPointFromPercent(&m_Utils, vector, percent, a),
                  CHelperFunctions::_GetPointFromPercent(&m_Utils, deque, percent, b))
            << percent;
        EXPECT_EQ(a, b) << percent;
    }
}

TEST_F(HelperFunctionsTest, PointFromDistanceInMetres)
{
    // Two segments of about 1,112 m each to the north.
    const std::vector<P> line = {{0, 0}, {0, 32000}, {0, 64000}};
    const int first = int(CWGS84Utils::GetDistMFromWGS84(line[0], line[1]));
    const int second = int(CWGS84Utils::GetDistMFromWGS84(line[1], line[2]));
    ASSERT_GT(first, 1000);
    // These two lengths are fixed because the expected points below are worked out from them in
    // whole metres. Equal spans of 32000 units differ here by one metre.
    ASSERT_EQ(first, 1113);
    ASSERT_EQ(second, 1112);
    // 101 units to the south make 4 m: half way the step is -50.5, rounded to -51, in either
    // direction (rounding the sum, 949.5, would give 950).
    const std::vector<P> south = {{0, 1000}, {0, 899}};
    ASSERT_EQ(CWGS84Utils::GetDistMFromWGS84(south[0], south[1]), 4u);
    // Distances beyond the total of 2225 m stop at the far end. With 1113 + 556 m the point is 556
    // of 1112 m into the second segment, thus 32000 + 16000 = 48000; 556 m from the end gives the
    // same point. The segment index counts from the first point in both directions, so 0 m from
    // the end is segment 1.
    const struct {
        const std::vector<P>* line;
        int meters;
        bool fromEnd;
        P point;
        int segment;
    } cases[] = {
        {&line, 0, false, {0, 0}, 0},
        {&line, 0, true, {0, 64000}, 1},
        {&line, first + second + 5, false, {0, 64000}, 1},
        {&line, first + second + 5, true, {0, 0}, 0},
        {&line, first + second / 2, false, {0, 48000}, 1},
        {&line, second / 2, true, {0, 48000}, 1},
        // 32000 x 278 / 1113 = 7992.81.
        {&line, first / 4, false, {0, 7993}, 0},
        {&south, 2, false, {0, 949}, 0},
        {&south, 2, true, {0, 949}, 0},
    };
    for (const auto& c : cases) {
        int segment = -1;
        const P p = Meters(*c.line, c.meters, segment, c.fromEnd);
        EXPECT_EQ(p, c.point) << c.meters << " " << c.fromEnd << " " << c.line->size() << ": " << p.x << "," << p.y;
        EXPECT_EQ(segment, c.segment) << c.meters << " " << c.fromEnd << " " << c.line->size();
    }
}

// Fewer than two points: no points give (0, 0), and no segment index is below 0.
TEST_F(HelperFunctionsTest, ShortPolylines)
{
    const std::vector<P> none;
    const std::vector<P> one = {{7, 9}};
    // Reset to -1 before the calls below, so that the expected 0 must have been written by the
    // helper.
    int segment = -1;
    EXPECT_EQ(Percent(none, 50, segment), P(0, 0));
    EXPECT_EQ(segment, 0);
    // A single point is the answer at whatever percentage, the end value 100 included, where the
    // index of a last segment would otherwise be -1.
    for (double percent : {0.0, 50.0, 100.0}) {
        segment = -1;
        EXPECT_EQ(Percent(one, percent, segment), P(7, 9)) << percent;
        EXPECT_EQ(segment, 0) << percent;
    }
    for (bool fromEnd : {false, true}) {
        segment = -1;
        EXPECT_EQ(Meters(none, 10, segment, fromEnd), P(0, 0));
        EXPECT_EQ(segment, 0);
        // The single point is returned for a distance of zero and for one longer than the line,
        // from either end.
        for (int meters : {0, 10}) {
            segment = -1;
            EXPECT_EQ(Meters(one, meters, segment, fromEnd), P(7, 9)) << meters << " " << fromEnd;
            EXPECT_EQ(segment, 0) << meters << " " << fromEnd;
        }
    }
    float ratio = -1;
    // With a count of 0 the null pointer must not be read; only the returned ratio is checked.
    EXPECT_EQ(CHelperFunctions::_CalcLineRatio(nullptr, 0, P(0, 0), 0, ratio), 0.0);
}

} // namespace HelperFunctions_test
} // namespace
