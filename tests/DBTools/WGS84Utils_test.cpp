#include <DBTools/WGS84Utils.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {
namespace WGS84Utils_test {

namespace {

using V = pz::Vec2<int>;
constexpr int kDegree = 3200000;

TEST(WGS84Utils, InitChoosesCosineAndFactor)
{
    struct Case {
        int latitude;
        double cosine;
        double expectCosine;
        int expectFactor;
    } cases[] = {
        {INT_MAX, 0.0, 0.5735, 10702158},
        {INT_MAX, 0.5, 0.5, 9330565},
        {INT_MAX, 0.2, 0.2, 3732226}, // no floor in the explicit form
        {80 * kDegree, 0.0, 0.34, 6344784},
        {0, 0.0, 1.0, 18661130},
    };
    for (const Case& c : cases) {
        CWGS84Utils u;
        EXPECT_TRUE(u.Init(c.latitude, c.cosine));
        EXPECT_DOUBLE_EQ(c.expectCosine, u.GetCosine()) << c.latitude << " " << c.cosine;
        EXPECT_EQ(c.expectFactor, u.GetLongitudeFactor()) << c.latitude << " " << c.cosine;
    }
}

TEST(WGS84Utils, FlatDistanceInWholeMetres)
{
    EXPECT_EQ(111229u, CWGS84Utils::GetDistMFromWGS84(V(0, 0), V(0, kDegree)));
    EXPECT_EQ(111229u, CWGS84Utils::GetDistMFromWGS84(V(0, 0), V(kDegree, 0)));
    EXPECT_EQ(0u, CWGS84Utils::GetDistMFromWGS84(V(123, 456), V(123, 456)));
    // At 60 degrees a degree of longitude is half as long.
    EXPECT_NEAR(55614.0, CWGS84Utils::GetDistMFromWGS84(V(0, 60 * kDegree), V(kDegree, 60 * kDegree)), 2.0);
    // Beyond 70 degrees the cosine is held at 0.34.
    EXPECT_NEAR(111229 * 0.34, CWGS84Utils::GetDistMFromWGS84(V(0, 85 * kDegree), V(kDegree, 85 * kDegree)), 2.0);
    EXPECT_EQ(111229L * 111229L, CWGS84Utils::GetSquareDistMFromWGS84(V(0, 0), V(0, kDegree)));
    EXPECT_EQ(5u, CWGS84Utils::GetDistMFromPixel(V(0, 0), V(6, 8)));
    EXPECT_EQ(25L, CWGS84Utils::GetSquareDistMFromPixel(V(0, 0), V(6, 8)));
}

TEST(WGS84Utils, EarthDistanceOfEqualPointsIsZero)
{
    // At these latitudes the rounded cosine of equal points is just above 1.
    for (const V& p : {V(0, 23449), V(5000, 46897), V(-700, 86954), V(0, 0)})
        EXPECT_EQ(0.0, CWGS84Utils::EarthDistFromWGS(p, p)) << p.x << "," << p.y;
    EXPECT_NEAR(111189.58, CWGS84Utils::EarthDistFromWGS(V(0, 0), V(0, kDegree)), 0.01);
}

// Measuring to a point whose own terms were taken once gives the very doubles that the law of
// cosines gives from both points' coordinates, near and far, across the date line and the poles.
TEST(WGS84Utils, EarthDistanceToAPreparedPointIsBitForBitTheSame)
{
    const auto lawOfCosines = [](const V& a, const V& b) {
        const double r = 0.017453292519943295;
        const double la = a.y / 3200000.0 * r, lb = b.y / 3200000.0 * r;
        const double oa = a.x / 3200000.0 * r, ob = b.x / 3200000.0 * r;
        const double c = std::sin(la) * std::sin(lb) + std::cos(la) * std::cos(lb) * std::cos(oa - ob);
        return std::acos(c > 1.0 ? 1.0 : c < -1.0 ? -1.0 : c) * 6370693.485653059;
    };
    uint32_t seed = 11;
    const auto next = [&seed](int span) {
        seed = seed * 1664525u + 1013904223u;
        return int(int64_t(seed % uint32_t(2 * span + 1)) - span);
    };
    for (int i = 0; i < 2000; ++i) {
        const V b(next(180 * kDegree), next(90 * kDegree));
        const CWGS84Utils::TEarthPoint prepared = CWGS84Utils::EarthPointFromWGS(b);
        // A far point and one a few hundred metres away.
        for (const V& a : {V(next(180 * kDegree), next(90 * kDegree)), V(b.x + next(20000), b.y + next(20000))}) {
            const double expected = lawOfCosines(a, b);
            ASSERT_EQ(expected, CWGS84Utils::EarthDistFromWGS(a, prepared)) << a.x << "," << a.y << " " << b.x << "," << b.y;
            ASSERT_EQ(expected, CWGS84Utils::EarthDistFromWGS(a, b));
        }
    }
}

TEST(WGS84Utils, ArcByQuadrant)
{
    CWGS84Utils u;
    u.Init(0, 0.0);
    const V o(1000000, 1000000);
    struct Case {
        V to;
        double arc;
    } cases[] = {
        {V(1100000, 1000000), 90.0}, {V(900000, 1000000), 270.0}, {V(1000000, 1100000), 0.0},
        {V(1000000, 900000), 180.0}, {o, 0.0},                    {V(1100000, 1100000), 45.0},
        {V(900000, 900000), 225.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.arc, u.GetArc(o, c.to), 0.01) << c.to.x << " " << c.to.y;
}

TEST(WGS84Utils, LocalFrameRoundTrips)
{
    CWGS84Utils u;
    u.Init(48 * kDegree, 0.0);
    const V p(11 * kDegree + 12345, 48 * kDegree - 6789);
    const V back = u.TransformPixelToWGS84(u.TransformWGS84ToPixel(p));
    // One local pixel is at most about 22 map units of longitude here.
    EXPECT_NEAR(p.x, back.x, 22);
    EXPECT_NEAR(p.y, back.y, 15);
    // 1000 m north is 2000 local pixels.
    const V north = u.Translate(p, 0, 1000);
    EXPECT_NEAR(1000.0, CWGS84Utils::GetDistMFromWGS84(p, north), 1.0);
    const V east = u.Translate(p, 1000, 0);
    EXPECT_NEAR(1000.0, CWGS84Utils::GetDistMFromWGS84(p, east), 1.0);
    pz::Envelope<int> e(p.x, p.y, north.x + 5000, north.y, false), local, again;
    u.TransformWGS84ToPixel(e, local);
    EXPECT_LE(local.left, local.right);
    EXPECT_LE(local.top, local.bottom);
    u.TransformPixelToWGS84(local, again);
    EXPECT_NEAR(e.left, again.left, 22);
    EXPECT_NEAR(e.bottom, again.bottom, 15);
}

TEST(WGS84Utils, MetresAndUnitsAlongAnAxis)
{
    CWGS84Utils u;
    u.Init(0, 0.0);
    // 3,200,000 units either side of the equator span two degrees: half of it is one degree.
    EXPECT_EQ(111229u, u.TransformWGS84ToMeter(V(0, 0), kDegree, false));
    // Below 100 m the probe is 89 units (100 / 1.11229 in single precision); its span here is 3 m.
    EXPECT_EQ(50u * 89u / 3u, u.TransformMeterToWGS84(V(0, 0), 50, false));
    EXPECT_NEAR(kDegree, u.TransformMeterToWGS84(V(0, 0), 111229, true), 100.0);
}

TEST(WGS84Utils, AreaOfRings)
{
    const V open[] = {V(0, 0), V(kDegree, 0), V(kDegree, kDegree)};
    EXPECT_EQ(0, CWGS84Utils::GetAreaMWGS84(open, 3));
    const V three[] = {V(0, 0), V(kDegree, 0), V(0, 0)};
    EXPECT_EQ(0, CWGS84Utils::GetAreaMWGS84(three, 3));
    // A tenth of a degree square at the equator: 10,000 x 10,000 scaled units, the cosine ~1.
    const V square[] = {V(0, 0), V(320000, 0), V(320000, 320000), V(0, 320000), V(0, 0)};
    EXPECT_NEAR(1e8, double(CWGS84Utils::GetAreaMWGS84(square, 5)), 1e4);
}

TEST(WGS84Utils, RectangleAroundACentre)
{
    const V centre(11 * kDegree, 48 * kDegree);
    const pz::Envelope<int> r = CWGS84Utils::GetWGSRectangle(centre, 1000, 500);
    EXPECT_NEAR(1000.0, CWGS84Utils::GetDistMFromWGS84(centre, V(r.right, centre.y)), 1.0);
    EXPECT_NEAR(1000.0, CWGS84Utils::GetDistMFromWGS84(V(r.left, centre.y), centre), 1.0);
    EXPECT_NEAR(500.0, CWGS84Utils::GetDistMFromWGS84(centre, V(centre.x, r.bottom)), 1.0);
    EXPECT_NEAR(500.0, CWGS84Utils::GetDistMFromWGS84(V(centre.x, r.top), centre), 1.0);
    // Without a latitude the default cosine sets the width.
    const pz::Envelope<int> d = CWGS84Utils::GetWGSRectangle(V(0, INT_MAX), 1000, 0);
    EXPECT_NEAR(2000.0 / (111229 * 0.5735) * kDegree, double(d.right) - d.left, 30.0);
}

} // namespace

} // namespace WGS84Utils_test
} // namespace
