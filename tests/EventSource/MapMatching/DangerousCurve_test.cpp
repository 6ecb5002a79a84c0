// The dangerous curve ahead: polylines drawn step by step (circular arcs of chosen radius and
// spacing, S-bends, straights, a turn at the end) and the curves, advisory speed and record the
// scan makes of them.
#include <EventSource/MapMatching/DangerousCurve.h>
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/Math/Math.h>
#include <Platform/Math/Trig.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {
namespace DangerousCurve_test {

using esm::datatypes::GeoCoordinate;
using esm::datatypes::GeoPolyline;
using esm::mm::GetUpcomingDangerousCurve;
using esm::mm::TLatLon;
using esm::mmutil::TDangerousCurve;

constexpr double kLat0 = 47.3;
constexpr double kLon0 = 11.4;
constexpr double kDeg = 0.017453292519943295;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A road drawn in a local frame (metres east and north of kLat0, kLon0) on the matcher's sphere:
// each step first turns by its angle (radians, positive to the right) and then advances.
class Road {
public:
    Road() { m_xy.push_back({0, 0}); }
    Road& Straight(int steps, double spacing = 10) { return Steps(steps, spacing, 0); }
    // A polygon on a circle: every vertex turns by the angle its chord subtends. side +1 turns
    // right, -1 left.
    Road& Arc(double radius, int steps, int side, double spacing = 10)
    {
        return Steps(steps, spacing, side * 2 * std::asin(spacing / (2 * radius)));
    }
    Road& Steps(int steps, double spacing, double turn)
    {
        for (int i = 0; i < steps; ++i) {
            m_heading += turn;
            m_xy.push_back({m_xy.back().x + spacing * std::sin(m_heading), m_xy.back().y + spacing * std::cos(m_heading)});
        }
        return *this;
    }
    // Point i in degrees.
    TLatLon Point(size_t i) const
    {
        const double lat = kLat0 * kDeg + m_xy[i].y / TLatLon::kEarthRadius;
        const double lon = kLon0 * kDeg + m_xy[i].x / (TLatLon::kEarthRadius * std::cos(kLat0 * kDeg));
        return TLatLon(lat, lon).toDeg();
    }
    GeoPolyline Line() const
    {
        GeoPolyline line;
        for (size_t i = 0; i < m_xy.size(); ++i)
            line.m_points.push_back(GeoCoordinate(Point(i).m_lat, Point(i).m_lon));
        return line;
    }

private:
    struct TXY {
        double x, y;
    };
    std::vector<TXY> m_xy;
    double m_heading = 0.6; // off the axes, so that no coordinate difference is exactly 0
};

// The matcher's cosine cache takes the latitude of the call that refreshed it: start it here, so
// that the flat-earth distances of these roads are true to 1e-5.
void PrimeCosineCache()
{
    TLatLon::CosLatitude(kLat0 * kDeg + 0.01);
    TLatLon::CosLatitude(kLat0 * kDeg);
}

// The advisory speed of a curve of radius r, worked in double with the library root.
double SpeedAt(double r)
{
    return 0.8 * std::sqrt(r * (r / 10000 + 4.3)) - 0.01 * r;
}

TDangerousCurve Canary()
{
    TDangerousCurve c;
    std::memset(static_cast<void*>(&c), 0xA5, sizeof c);
    return c;
}

// Straight 30 m, an arc of 10 chords of 10 m, straight 30 m: the curve holds points 2 to 13.
Road Circle(double radius, int side)
{
    return Road().Straight(3).Arc(radius, 10, side).Straight(3);
}

// Polylines live on the platform's heap.
class DangerousCurveTest : public qortest::PlatformTest {};

TEST_F(DangerousCurveTest, ScanCases)
{
    struct Row {
        const char* name;
        Road road;
        double lookAhead;
        double radius; // of the slowest curve reported; kNone: the answer is false
        double curveLength, scanned; // kNone: not checked
        size_t start, end;           // point indices of the reported ends
    };
    const Row rows[] = {
        {"two points", Road().Straight(1), 1000, kNone, kNone, kNone, 0, 0},
        {"a straight line", Road().Straight(30), 1000, kNone, kNone, kNone, 0, 0},
        {"the only turn at the second-to-last point", Road().Straight(10).Arc(50, 1, 1), 1000, kNone, kNone, kNone, 0,
         0},
        {"a turn at the second-to-last point discards an earlier curve",
         Road().Straight(3).Arc(50, 8, 1).Straight(1).Arc(50, 1, 1), 1000, kNone, kNone, kNone, 0, 0},
        // The closing vertex's segment counts as curve; the straight run after it is taken back out.
        {"right arc of 100 m", Circle(100, 1), 1000, 100, 110, 140, 2, 13},
        {"left arc of 50 m", Circle(50, -1), 1000, 50, 110, 140, 2, 13},
        // The inflection point 11 closes the first curve and opens the second; the segment before
        // it counts for both.
        {"right curve then at once a left one", Road().Straight(3).Arc(100, 8, 1).Arc(50, 8, -1).Straight(3), 1000,
         50, 180, 200, 2, 19},
        // Turning vertices never stop the scan: the curve runs to its closing vertex 13.
        {"look-ahead ends inside the curve", Circle(100, 1), 50, 100, 110, 130, 2, 13},
        {"look-ahead ends before the curve", Road().Straight(10).Arc(50, 10, 1).Straight(3), 55, kNone, kNone, kNone,
         0, 0},
        {"look-ahead beyond the curve", Road().Straight(10).Arc(50, 10, 1).Straight(3), 1000, 50, 110, 210, 9, 20},
        // 10 m of the arc's closing segment and 0.6 m more of straight road end the scan before
        // the sharper arc.
        {"10.6 m of straight road after the first curve",
         Road().Straight(3).Arc(100, 10, 1).Straight(1, 0.6).Straight(1).Arc(50, 10, 1).Straight(3), 1000, 100, 110,
         130.6, 2, 13},
        {"10.4 m of straight road after the first curve",
         Road().Straight(3).Arc(100, 10, 1).Straight(1, 0.4).Straight(1).Arc(50, 10, 1).Straight(3), 1000, 50, kNone,
         240.4, 2, 25},
        // A later curve that does not qualify leaves the sharp curve's advice standing.
        {"a sharp curve then a gentle one (mean angle pi - 0.04)",
         Road().Straight(3).Arc(50, 10, 1).Straight(1).Arc(250, 6, -1).Straight(3), 1000, 50, kNone, kNone, 2, 20},
        {"a sharp curve then one shorter than the straight run",
         Road().Straight(3).Arc(50, 10, 1).Straight(1, 2).Steps(2, 2, 0.3).Straight(3, 2), 1000, 50, kNone, kNone, 2,
         16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrimeCosineCache();
        const GeoPolyline line = row.road.Line();
        TDangerousCurve curve = Canary();
        const TDangerousCurve before = curve;
        const bool found = GetUpcomingDangerousCurve(line, row.lookAhead, curve);
        // The eight bytes ahead of the start point are the caller's, whatever the answer.
        EXPECT_EQ(0, std::memcmp(&curve, &before, sizeof curve.m_userData));
        if (std::isnan(row.radius)) {
            EXPECT_FALSE(found);
            EXPECT_EQ(0, std::memcmp(&curve, &before, sizeof curve));
            continue;
        }
        EXPECT_TRUE(found);
        if (!found) {
            continue;
        }
        // Within the speed of a radius 0.1 % off.
        EXPECT_NEAR(SpeedAt(row.radius), curve.m_advisorySpeed, SpeedAt(row.radius * 1.001) - SpeedAt(row.radius));
        if (!std::isnan(row.curveLength)) {
            EXPECT_NEAR(row.curveLength, curve.m_curveLength, 0.01);
        }
        if (!std::isnan(row.scanned)) {
            EXPECT_NEAR(row.scanned, curve.m_scannedDistance, 0.01);
        }
        const TLatLon start = row.road.Point(row.start), end = row.road.Point(row.end);
        EXPECT_NEAR(start.m_lat, curve.m_startLat, 1e-12);
        EXPECT_NEAR(start.m_lon, curve.m_startLon, 1e-12);
        EXPECT_NEAR(end.m_lat, curve.m_endLat, 1e-12);
        EXPECT_NEAR(end.m_lon, curve.m_endLon, 1e-12);
    }
}

// The advisory speed of points first..last worked out as the matcher's foundation does it: mean
// angle in double, the half angle in float through the library cosine, the root as
// x * FastInvSqrt(x).
float FoundationSpeed(const GeoPolyline& line, int first, int last)
{
    std::vector<TLatLon> p;
    for (int i = first; i <= last; ++i)
        p.push_back(TLatLon(line.m_points[size_t(i)].m_latitude, line.m_points[size_t(i)].m_longitude).toRad());
    double angSum = 0;
    float lenSum = 0;
    for (size_t k = 0; k + 2 < p.size(); ++k) {
        angSum += TLatLon::AngleBetween(p[k], p[k + 1], p[k + 2]);
        lenSum += p[k].DistanceTo(p[k + 1]);
    }
    const double meanAngle = angSum / double(p.size() - 2);
    const float meanLen = (lenSum + p.back().DistanceTo(p[p.size() - 2])) / float(p.size() - 1);
    const float r = float(0.5 * meanLen / pz::Trig<float>::cos(float(meanAngle / 2), pz::Trig<float>::eStandard));
    const float x = r * (r / 10000.0f + 4.3f);
    return 0.8f * (x * pz::Math<float>::FastInvSqrt(x)) - 0.01f * r;
}

TEST_F(DangerousCurveTest, SpeedFromMeanAngleAndSpacing)
{
    struct Row {
        double radius;
        int side;
        double speed; // m/s, to the hundredth
    } const rows[] = {{100, 1, 15.61}, {100, -1, 15.61}, {50, 1, 11.24}, {50, -1, 11.24}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.radius * row.side);
        PrimeCosineCache();
        const GeoPolyline line = Circle(row.radius, row.side).Line();
        TDangerousCurve curve;
        ASSERT_TRUE(GetUpcomingDangerousCurve(line, 1000, curve));
        EXPECT_NEAR(row.speed, curve.m_advisorySpeed, 0.005);
        EXPECT_EQ(FoundationSpeed(line, 2, 13), curve.m_advisorySpeed);
    }
}

// Refusing any one of the scan's heap requests (its list of curves) answers false with the record
// untouched: a curve left out could lose the slowest one or move the start point.
TEST_F(DangerousCurveTest, RefusedHeapAnswersFalse)
{
    PrimeCosineCache();
    const GeoPolyline line = Road().Straight(3).Arc(100, 8, 1).Arc(50, 8, -1).Straight(3).Line();
    TDangerousCurve whole;
    ASSERT_TRUE(GetUpcomingDangerousCurve(line, 1000, whole));
    qortest::RefusalSweep sweep;
    while (sweep.Next()) {
        SCOPED_TRACE(sweep.Step());
        TDangerousCurve curve = Canary();
        const TDangerousCurve before = curve;
        bool found = false;
        {
            auto refusing = sweep.Refusing();
            found = GetUpcomingDangerousCurve(line, 1000, curve);
        }
        if (found) {
            EXPECT_EQ(whole.m_advisorySpeed, curve.m_advisorySpeed);
            EXPECT_EQ(whole.m_startLat, curve.m_startLat);
            EXPECT_EQ(whole.m_endLat, curve.m_endLat);
        } else {
            EXPECT_EQ(0, std::memcmp(&curve, &before, sizeof curve));
        }
    }
    EXPECT_GT(sweep.RefusedSteps(), 0u);
}

} // namespace DangerousCurve_test
} // namespace
