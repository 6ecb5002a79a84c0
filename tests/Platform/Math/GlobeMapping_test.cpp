#include <Platform/Math/OrthoMappingi.h>

#include <gtest/gtest.h>
#include <proj.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <random>
#include <string>

namespace {
namespace GlobeMapping_test {

namespace {

using pz::OrthoMappingi;
using pz::Vec2;

constexpr double kDeg = 0.017453292519943295;
// Engine coordinates: 3,200,000 units per degree.
constexpr int kEngineUnits = 3200000;

// A mapping initialised on a disc of the given radius around geographic centre (lon, lat),
// both in degrees.
OrthoMappingi Globe(double lon, double lat, int units, int radius = 1000, bool flipX = false, bool flipY = false)
{
    OrthoMappingi m(flipX, flipY, units);
    m.Initialize(Vec2<int>(400, 300), radius, Vec2<int>(int(std::lround(lon * units)), int(std::lround(lat * units))));
    return m;
}

std::string Str(const Vec2<int>& v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }

// PROJ's orthographic projection on a sphere of the disc's radius: metres are pixels.
class GlobePeer {
public:
    GlobePeer(double lon0, double lat0, int radius)
    {
        m_Ctx = proj_context_create();
        proj_log_level(m_Ctx, PJ_LOG_NONE);
        const std::string def = "+proj=ortho +lat_0=" + std::to_string(lat0) + " +lon_0=" + std::to_string(lon0) +
                                " +R=" + std::to_string(radius);
        m_P = proj_create(m_Ctx, def.c_str());
    }
    ~GlobePeer()
    {
        proj_destroy(m_P);
        proj_context_destroy(m_Ctx);
    }
    GlobePeer(const GlobePeer&) = delete;
    GlobePeer& operator=(const GlobePeer&) = delete;

    bool Valid() const { return m_P != nullptr; }
    // False on the far side.
    bool Forward(double lonDeg, double latDeg, double& x, double& y) const
    {
        proj_errno_reset(m_P);
        const PJ_COORD c = proj_trans(m_P, PJ_FWD, proj_coord(lonDeg * kDeg, latDeg * kDeg, 0, 0));
        x = c.xy.x;
        y = c.xy.y;
        return proj_errno(m_P) == 0 && std::isfinite(x) && std::isfinite(y) && x != HUGE_VAL;
    }

private:
    PJ_CONTEXT* m_Ctx;
    PJ* m_P;
};

// The cosine of the angular distance of (lon, lat) from the centre (lon0, lat0), degrees.
double CosDistance(double lon0, double lat0, double lon, double lat)
{
    return std::sin(lat0 * kDeg) * std::sin(lat * kDeg) +
           std::cos(lat0 * kDeg) * std::cos(lat * kDeg) * std::cos((lon - lon0) * kDeg);
}

// Angular distance in degrees between two points in degrees.
double ArcDeg(double lon1, double lat1, double lon2, double lat2)
{
    const double c = CosDistance(lon1, lat1, lon2, lat2);
    return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c)) / kDeg;
}

// ---------------------------------------------------------------------------------------------
// The worked cases: centre (0, 0), radius 1000, one unit per degree.

TEST(GlobeMapP, WorkedCases)
{
    struct Case {
        bool flipX, flipY;
        Vec2<int> geo;
        bool visible;
        Vec2<int> pixel; // about, within 2 pixels
    };
    const Case cases[] = {
        {false, false, {0, 0}, true, {0, 0}},
        {false, false, {45, 0}, true, {707, 0}},
        {false, false, {0, 45}, true, {0, 707}},
        {false, true, {0, 45}, true, {0, -707}},
        {true, false, {45, 0}, true, {-707, 0}},
        {false, false, {-45, -45}, true, {-500, -707}},
        {false, false, {180, 0}, false, {}},
        // The factor 1144 per degree puts points 90 degrees away a little beyond the rim.
        {false, false, {90, 0}, false, {}},
        {false, false, {-90, 0}, false, {}},
        {false, false, {0, 90}, false, {}},
    };
    for (const Case& c : cases) {
        const OrthoMappingi m = Globe(0, 0, 1, 1000, c.flipX, c.flipY);
        Vec2<int> pixel(-12345, 6789);
        ASSERT_EQ(m.MapP(c.geo, pixel), c.visible) << Str(c.geo);
        if (!c.visible) {
            EXPECT_EQ(pixel.x, -12345);
            EXPECT_EQ(pixel.y, 6789);
            continue;
        }
        EXPECT_NEAR(pixel.x, c.pixel.x, 2) << Str(c.geo);
        EXPECT_NEAR(pixel.y, c.pixel.y, 2) << Str(c.geo);
    }
}

TEST(GlobeIMapP, CentrePixelAndOutside)
{
    // One unit per degree: the 1144 and 3754936 factors round trip the centre exactly.
    OrthoMappingi m = Globe(10, 20, 1);
    Vec2<int> geo(-1, -1);
    ASSERT_TRUE(m.IMapP(Vec2<int>(0, 0), geo));
    EXPECT_EQ(geo.x, 10);
    EXPECT_EQ(geo.y, 20);

    // Finer units: the centre within the factors' relative error (1.5e-4).
    m = Globe(-120.5, 33.25, kEngineUnits);
    ASSERT_TRUE(m.IMapP(Vec2<int>(0, 0), geo));
    EXPECT_NEAR(geo.x / double(kEngineUnits), -120.5, 120.5 * 1.6e-4);
    EXPECT_NEAR(geo.y / double(kEngineUnits), 33.25, 33.25 * 1.6e-4);

    // Outside the disc, also where a 32-bit square would wrap to a small value or to 0.
    const Vec2<int> outside[] = {{1001, 0}, {0, -1001}, {708, 708}, {65536, 0}, {46341, 46341},
                                 {INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MIN}};
    for (int state : {0, 1, 2}) {
        for (const Vec2<int>& p : outside) {
            m.precisionState = state;
            geo.Set(7, 8);
            EXPECT_FALSE(m.IMapP(p, geo)) << Str(p) << " state " << state;
            EXPECT_EQ(geo.x, 7);
            EXPECT_EQ(geo.y, 8);
            EXPECT_EQ(m.precisionState, state);
        }
    }
    // The rim itself is inside.
    m.precisionState = 0;
    EXPECT_TRUE(m.IMapP(Vec2<int>(0, 1000), geo));
    EXPECT_TRUE(m.IMapP(Vec2<int>(600, -800), geo));
}

// ---------------------------------------------------------------------------------------------
// Beside PROJ's orthographic projection on a sphere of the disc's radius, over random points and
// several centres, general and polar. The error bounds come from the fixed-point design, not from
// slack: the low-order cosine of pz::Trigi is off by up to 1.19e-3 (1.2 pixels at radius 1000, and
// two cosines meet in the y term), and the final shift floors (up to 1 pixel per axis), so the
// fixed-point forward projection strays up to about 3 pixels (3.06 seen over 2 million points).

struct Centre {
    double lon, lat;
};
const Centre kCentres[] = {{0, 0}, {10, 50}, {-73.5, 40.7}, {139.7, -35.7}, {179, 5}, {-179.5, -60},
                           {30, 89}, {0, 90}, {-45, -90}, {100, -89.5}};

constexpr int kFineUnits = 10000;

// Uniform on the sphere, in units of 1/kFineUnits degree.
Vec2<int> RandomGeo(std::mt19937& gen)
{
    std::uniform_real_distribution<double> lon(-180, 180), z(-1, 1);
    return Vec2<int>(int(lon(gen) * kFineUnits), int(std::asin(z(gen)) / kDeg * kFineUnits));
}

double Deg(int units) { return units / double(kFineUnits); }

TEST(GlobeProj, ForwardBesidePeer)
{
    std::mt19937 gen(17);
    for (const Centre& c : kCentres) {
        const OrthoMappingi m = Globe(c.lon, c.lat, kFineUnits);
        const GlobePeer peer(c.lon, c.lat, 1000);
        ASSERT_TRUE(peer.Valid());
        int visible = 0;
        double sum = 0;
        for (int i = 0; i < 20000; ++i) {
            const Vec2<int> geo = RandomGeo(gen);
            const double cosC = CosDistance(c.lon, c.lat, Deg(geo.x), Deg(geo.y));
            double px, py;
            const bool peerVisible = peer.Forward(Deg(geo.x), Deg(geo.y), px, py);
            Vec2<int> pixel;
            const bool ours = m.MapP(geo, pixel);
            // Within a hair of the rim the sides may differ.
            if (std::fabs(cosC) > 2e-3) {
                ASSERT_EQ(ours, cosC > 0) << Str(geo) << " centre " << c.lon << " " << c.lat;
                ASSERT_EQ(peerVisible, cosC > 0);
            }
            if (!ours || !peerVisible)
                continue;
            ++visible;
            const double e = std::hypot(pixel.x - px, pixel.y - py);
            sum += e;
            ASSERT_LE(e, 3.5) << Str(geo) << " centre " << c.lon << " " << c.lat << " ours " << Str(pixel)
                              << " peer " << px << " " << py;
        }
        EXPECT_GT(visible, 9000);
        // The floors alone give 0.7 on average; a lost term or factor shows here first.
        EXPECT_LT(sum / visible, 1.2) << "centre " << c.lon << " " << c.lat;
    }
}

// IMapP's answer projected by the peer lands back on the pixel. The floating-point formulas are
// within a few hundredths of a pixel. The fixed-point path takes the latitude from a 16.16 sine, so
// near a pole its steps grow (sqrt(2/65536) rad, 5.5 pixels at the pole), and the longitude's
// denominator cancels near the pole, which multiplies the cosine's error: within 3.5 pixels below
// 80 degrees of latitude, 8 pixels below 85 and 40 pixels above.
TEST(GlobeProj, InverseBesidePeer)
{
    std::mt19937 gen(23);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int state : {0, 1}) {
        for (const Centre& c : kCentres) {
            OrthoMappingi m = Globe(c.lon, c.lat, kFineUnits);
            const GlobePeer peer(c.lon, c.lat, 1000);
            double sum = 0;
            int n = 0;
            while (n < 20000) {
                const Vec2<int> pixel(int(unit(gen) * 1000), int(unit(gen) * 1000));
                if (std::hypot(pixel.x, pixel.y) > 995)
                    continue;
                m.precisionState = state;
                Vec2<int> geo;
                ASSERT_TRUE(m.IMapP(pixel, geo)) << Str(pixel);
                double px, py;
                ASSERT_TRUE(peer.Forward(Deg(geo.x), Deg(geo.y), px, py)) << Str(pixel) << " " << Str(geo);
                const double e = std::hypot(px - pixel.x, py - pixel.y);
                const double lat = std::fabs(Deg(geo.y));
                const double bound = state == 1 ? (lat < 85 ? 0.1 : 2) : (lat < 80 ? 3.5 : lat < 85 ? 8 : 40);
                ASSERT_LE(e, bound) << "state " << state << " centre " << c.lon << " " << c.lat << " pixel "
                                    << Str(pixel) << " geo " << Str(geo) << " peer " << px << " " << py;
                sum += e;
                ++n;
            }
            EXPECT_LT(sum / n, state == 1 ? 0.01 : 0.7) << "state " << state << " centre " << c.lon << " " << c.lat;
        }
    }
}

// IMapP(MapP(p)) comes back to p within the forward and inverse errors: measured as the angular
// distance times the radius and the cosine of the distance from the centre (the pixel shift that
// distance makes there), within 5 pixels, away from the rim and below 80 degrees of latitude.
TEST(GlobeRoundTrip, AwayFromRim)
{
    std::mt19937 gen(29);
    for (const Centre& c : kCentres) {
        OrthoMappingi m = Globe(c.lon, c.lat, kFineUnits);
        int n = 0;
        while (n < 5000) {
            const Vec2<int> p = RandomGeo(gen);
            const double d = ArcDeg(c.lon, c.lat, Deg(p.x), Deg(p.y));
            if (d > 80 || std::fabs(Deg(p.y)) > 80)
                continue;
            ++n;
            Vec2<int> pixel, back;
            ASSERT_TRUE(m.MapP(p, pixel)) << Str(p);
            for (int state : {0, 1}) {
                m.precisionState = state;
                ASSERT_TRUE(m.IMapP(pixel, back));
                const double e = ArcDeg(Deg(p.x), Deg(p.y), Deg(back.x), Deg(back.y)) * kDeg * 1000 * std::cos(d * kDeg);
                ASSERT_LE(e, 5.0) << "centre " << c.lon << " " << c.lat << " p " << Str(p) << " back " << Str(back);
            }
        }
    }
    // Whole degrees, the unit of the worked cases.
    OrthoMappingi m = Globe(0, 0, 1);
    for (int lon = -60; lon <= 60; lon += 5) {
        for (int lat = -60; lat <= 60; lat += 5) {
            Vec2<int> pixel, back;
            ASSERT_TRUE(m.MapP(Vec2<int>(lon, lat), pixel));
            ASSERT_TRUE(m.IMapP(pixel, back));
            EXPECT_NEAR(back.x, lon, 1) << lon << " " << lat;
            EXPECT_NEAR(back.y, lat, 1) << lon << " " << lat;
        }
    }
}

// On the rim the sine of the angular distance reaches 1, and float rounding carries it a hair
// beyond on some radii (137 and 237 among them, in the floating-point formulas), where the
// cosine's square root would take a negative argument. Pythagorean rim pixels of many radii, in
// both paths: the answer lies on the peer's rim (the latitude there is steep, so the bound is
// loose, but a cosine gone wrong lands far inside the disc or nowhere).
TEST(GlobeIMapP, RimPixels)
{
    const int triples[][2] = {{1, 0}, {0, 1}, {3, 4}, {4, -3}, {-5, 12}, {-8, -15}, {20, 21}};
    for (int scale = 1; scale <= 1400; scale += 4) {
        for (const auto& t : triples) {
            const int radius = scale * (t[0] == 0 || t[1] == 0 ? 1 : int(std::lround(std::hypot(t[0], t[1]))));
            const Vec2<int> pixel(t[0] * scale, t[1] * scale);
            for (int state : {0, 1}) {
                OrthoMappingi m = Globe(10, 50, kFineUnits, radius);
                const GlobePeer peer(10, 50, radius);
                m.precisionState = state;
                Vec2<int> geo;
                ASSERT_TRUE(m.IMapP(pixel, geo)) << radius << " " << Str(pixel);
                // The peer sees it within a hair of the rim.
                const double cosC = CosDistance(10, 50, Deg(geo.x), Deg(geo.y));
                EXPECT_LT(std::fabs(cosC), 0.06) << radius << " " << Str(pixel) << " state " << state;
                double px, py;
                if (peer.Forward(Deg(geo.x), Deg(geo.y), px, py)) {
                    EXPECT_LT(std::hypot(px - pixel.x, py - pixel.y), 0.06 * radius + 2)
                        << radius << " " << Str(pixel) << " state " << state;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Polar centres take the polar formulas for the longitude.

TEST(GlobePoles, PolarLongitudes)
{
    struct Case {
        double lat;
        Vec2<int> towardsCentreMeridian; // the pixel direction of the centre's meridian
    };
    const Case cases[] = {{90, {0, -1}}, {-90, {0, 1}}};
    for (const Case& c : cases) {
        for (int state : {0, 1}) {
            OrthoMappingi m = Globe(30, c.lat, kFineUnits);
            ASSERT_EQ(m.bNorthPole, c.lat > 0);
            ASSERT_EQ(m.bSouthPole, c.lat < 0);
            for (int d : {1, 100, 700}) {
                Vec2<int> geo;
                m.precisionState = state;
                ASSERT_TRUE(m.IMapP(Vec2<int>(c.towardsCentreMeridian.x * d, c.towardsCentreMeridian.y * d), geo));
                // 1144 per degree: the centre's own longitude carries a relative 1.5e-4.
                EXPECT_NEAR(Deg(geo.x), 30, 0.01) << "lat " << c.lat << " state " << state << " d " << d;
                m.precisionState = state;
                ASSERT_TRUE(m.IMapP(Vec2<int>(d, 0), geo));
                EXPECT_NEAR(Deg(geo.x), 120, 0.01) << "lat " << c.lat << " state " << state << " d " << d;
                // Distance d from the pole is the colatitude acos(...) of d / 1000.
                const double expectLat = (90 - std::asin(d / 1000.0) / kDeg) * (c.lat > 0 ? 1 : -1);
                EXPECT_NEAR(Deg(geo.y), expectLat, d == 1 ? 0.4 : 0.05) << "lat " << c.lat << " d " << d;
            }
        }
    }
}

TEST(GlobePoles, FastLatitudesStayBelowThePole)
{
    // 90 * 3200001 = 288000090 lies just below a float step up (288000096).
    for (int units : {1, kFineUnits, kEngineUnits, 3200001}) {
        for (double lat : {90.0, -90.0}) {
            OrthoMappingi m = Globe(-20, lat, units);
            const int maxLat = 90 * units - 1;
            ASSERT_EQ(m.maxLat, maxLat);
            ASSERT_EQ(m.minLat, -maxLat);
            bool reached = false;
            for (int x = -3; x <= 3; ++x) {
                for (int y = -3; y <= 3; ++y) {
                    Vec2<int> geo;
                    ASSERT_TRUE(m.IMapP(Vec2<int>(x, y), geo));
                    EXPECT_LE(geo.y, maxLat) << units << " " << x << " " << y;
                    EXPECT_GE(geo.y, -maxLat) << units << " " << x << " " << y;
                    reached |= std::abs(geo.y) == maxLat;
                }
            }
            // The 16.16 arc sine puts the pixels next to the pole on it, so the clamp is what holds.
            EXPECT_TRUE(reached) << units << " " << lat;
            // The floating-point formulas stay within the pole itself.
            m.precisionState = 1;
            Vec2<int> geo;
            ASSERT_TRUE(m.IMapP(Vec2<int>(0, 0), geo));
            EXPECT_LE(std::abs(geo.y), 90 * units);
            EXPECT_GE(std::abs(geo.y), maxLat - units / 100);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The row protocol.

// A mapping of engine units around (10, 50), where the fixed-point and floating-point answers for
// the pixel differ in both coordinates.
struct GlobeRow : ::testing::Test {
    OrthoMappingi m = Globe(10, 50, kEngineUnits);
    const Vec2<int> pixel{300, 200};
    Vec2<int> fast, precise;

    void SetUp() override
    {
        m.precisionState = 0;
        ASSERT_TRUE(m.IMapP(pixel, fast));
        m.precisionState = 1;
        ASSERT_TRUE(m.IMapP(pixel, precise));
        ASSERT_NE(fast.x, precise.x);
        ASSERT_NE(fast.y, precise.y);
    }
    Vec2<int> After(int state, int last)
    {
        m.precisionState = state;
        m.lastLongitude = last;
        Vec2<int> geo;
        EXPECT_TRUE(m.IMapP(pixel, geo));
        return geo;
    }
};

TEST_F(GlobeRow, FirstPixelTakesThePreciseFormulas)
{
    EXPECT_EQ(m.precisionState, 2);
    EXPECT_EQ(m.lastLongitude, precise.x);
    // The precise answer is the better one: within a hundredth of a pixel of the peer.
    const GlobePeer peer(10, 50, 1000);
    double px, py;
    ASSERT_TRUE(peer.Forward(precise.x / double(kEngineUnits), precise.y / double(kEngineUnits), px, py));
    EXPECT_NEAR(px, pixel.x, 0.01);
    EXPECT_NEAR(py, pixel.y, 0.01);
    // Outside the disc state 1 stays for the next pixel.
    m.precisionState = 1;
    Vec2<int> geo(5, 6);
    EXPECT_FALSE(m.IMapP(Vec2<int>(1000, 1000), geo));
    EXPECT_EQ(m.precisionState, 1);
    EXPECT_EQ(geo.x, 5);
}

TEST_F(GlobeRow, JumpsBeyondTheThresholdTakeThePreciseFormulas)
{
    struct Case {
        int state;
        int64_t lastOffset; // lastLongitude - fast.x
        bool precise;
    };
    const Case cases[] = {
        {2, -9000000, false}, {2, 9000000, false}, {2, 0, false},
        {2, -9000001, true},  {2, 9000001, true},  {2, 500000000, true},
        // State 0 and other states never watch.
        {0, -9000001, false}, {0, 500000000, false}, {3, 9000001, false},
    };
    for (const Case& c : cases) {
        const int last = int(fast.x + c.lastOffset);
        const Vec2<int> geo = After(c.state, last);
        const Vec2<int> expect = c.precise ? precise : fast;
        EXPECT_EQ(geo.x, expect.x) << c.state << " " << c.lastOffset;
        EXPECT_EQ(geo.y, expect.y) << c.state << " " << c.lastOffset;
        EXPECT_EQ(m.precisionState, c.state);
        EXPECT_EQ(m.lastLongitude, c.state == 2 ? geo.x : last);
    }
    // The difference is taken in 64 bits.
    EXPECT_EQ(After(2, INT_MIN).x, fast.x > INT_MIN + 9000000 ? precise.x : fast.x);
    EXPECT_EQ(After(2, INT_MAX).x, precise.x);
}

TEST(GlobeRowWalk, AcrossTheFarMeridian)
{
    // Seen from (0, 60) the north pole is at pixel (0, 500); the row y = 700 runs behind it, where
    // the longitude turns from -180 to +180 degrees.
    OrthoMappingi walk = Globe(0, 60, kEngineUnits);
    OrthoMappingi fastOnly = Globe(0, 60, kEngineUnits);
    OrthoMappingi precise = Globe(0, 60, kEngineUnits);
    walk.precisionState = 1;
    int jumps = 0;
    int previous = 0;
    for (int x = -300; x <= 300; ++x) {
        const Vec2<int> pixel(x, 700);
        Vec2<int> geo, f, p;
        ASSERT_TRUE(walk.IMapP(pixel, geo));
        ASSERT_TRUE(fastOnly.IMapP(pixel, f));
        precise.precisionState = 1;
        ASSERT_TRUE(precise.IMapP(pixel, p));
        if (x == -300) {
            EXPECT_EQ(geo.x, p.x);
            EXPECT_EQ(geo.y, p.y);
        } else if (std::llabs(int64_t(f.x) - previous) > 9000000) {
            ++jumps;
            EXPECT_EQ(geo.x, p.x) << x;
            EXPECT_EQ(geo.y, p.y) << x;
        } else {
            EXPECT_EQ(geo.x, f.x) << x;
            EXPECT_EQ(geo.y, f.y) << x;
        }
        previous = geo.x;
    }
    EXPECT_GE(jumps, 1);
}

// ---------------------------------------------------------------------------------------------
// Inputs the design leaves open, and extremes: defined answers, no overflow (the sanitizer build
// runs these too).

TEST(GlobeBadInput, UnitsNotPositive)
{
    for (int units : {0, -1, -3600, INT_MIN}) {
        OrthoMappingi m(false, false, units);
        m.Initialize(Vec2<int>(10, 10), 1000, Vec2<int>(45, 45));
        for (int state : {0, 1, 2}) {
            m.precisionState = state;
            Vec2<int> out(3, 4);
            EXPECT_FALSE(m.MapP(Vec2<int>(0, 0), out)) << units;
            EXPECT_FALSE(m.IMapP(Vec2<int>(0, 0), out)) << units;
            EXPECT_FALSE(m.IMapP(Vec2<int>(10, 20), out)) << units;
            EXPECT_EQ(out.x, 3);
            EXPECT_EQ(out.y, 4);
            EXPECT_EQ(m.precisionState, state);
        }
    }
}

TEST(GlobeBadInput, NegativeRadiusIsAnEmptyDisc)
{
    OrthoMappingi m = Globe(5, 5, 1, -50);
    EXPECT_EQ(m.radius, 0);
    Vec2<int> out;
    EXPECT_TRUE(m.IMapP(Vec2<int>(0, 0), out));
    EXPECT_EQ(out.x, 5);
    EXPECT_FALSE(m.IMapP(Vec2<int>(1, 0), out));
    EXPECT_FALSE(m.IMapP(Vec2<int>(-50, 0), out));
    ASSERT_TRUE(m.MapP(Vec2<int>(20, 20), out));
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
}

TEST(GlobeExtremes, HugeCoordinatesAndUnits)
{
    const int values[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX};
    for (int units : {1, 7, kEngineUnits, INT_MAX}) {
        for (int clon : values) {
            for (int clat : values) {
                OrthoMappingi m(clon < 0, clat < 0, units);
                m.Initialize(Vec2<int>(clon, clat), 1000, Vec2<int>(clon, clat));
                EXPECT_LE(std::abs(m.lon0), 205920);
                EXPECT_LE(std::abs(m.lat0), 102960);
                for (int x : values) {
                    for (int y : values) {
                        Vec2<int> pixel;
                        if (m.MapP(Vec2<int>(x, y), pixel)) {
                            EXPECT_LE(std::abs(pixel.x), 1001);
                            EXPECT_LE(std::abs(pixel.y), 1001);
                        }
                        for (int state : {0, 1, 2}) {
                            m.precisionState = state;
                            m.lastLongitude = x;
                            Vec2<int> geo;
                            const bool inside = m.IMapP(Vec2<int>(x, y), geo);
                            EXPECT_EQ(inside, std::abs(int64_t(x)) <= 1 && std::abs(int64_t(y)) <= 1);
                        }
                    }
                }
            }
        }
    }
}

// Above 32767 pixels the 16.16 products leave 64 bits, so IMapP answers with the floating-point
// formulas there; at 32767 the fixed-point path still holds. Both beside the peer.
TEST(GlobeExtremes, LargeDiscs)
{
    for (int radius : {32767, 32768, 1000000, INT_MAX}) {
        OrthoMappingi m = Globe(10, 50, kFineUnits, radius);
        const GlobePeer peer(10, 50, radius);
        Vec2<int> pixel;
        ASSERT_TRUE(m.MapP(Vec2<int>(10 * kFineUnits, 50 * kFineUnits), pixel));
        EXPECT_EQ(pixel.x, 0);
        EXPECT_EQ(pixel.y, 0);
        const Vec2<int> geo(40 * kFineUnits, 30 * kFineUnits);
        double px, py;
        ASSERT_TRUE(peer.Forward(40, 30, px, py));
        ASSERT_TRUE(m.MapP(geo, pixel));
        EXPECT_NEAR(pixel.x, px, 3e-3 * radius) << radius;
        EXPECT_NEAR(pixel.y, py, 3e-3 * radius) << radius;

        // The rim, the corners of the inscribed square and a point between.
        const int h = int(radius / std::sqrt(2.0));
        const Vec2<int> pixels[] = {{radius, 0}, {0, -radius}, {-h, h}, {h, -h}, {radius / 3, radius / 2}};
        for (const Vec2<int>& p : pixels) {
            Vec2<int> back;
            ASSERT_TRUE(m.IMapP(p, back)) << radius << " " << Str(p);
            ASSERT_TRUE(peer.Forward(Deg(back.x), Deg(back.y), px, py)) << radius << " " << Str(p);
            // The rim is steep in latitude: a unit there moves the point by sqrt(radius) pixels or so.
            const double rim = std::hypot(p.x, p.y) > 0.99 * radius ? 20 * std::sqrt(double(radius)) : 0;
            EXPECT_NEAR(px, p.x, 4e-3 * radius + rim) << radius << " " << Str(p) << " " << Str(back);
            EXPECT_NEAR(py, p.y, 4e-3 * radius + rim) << radius << " " << Str(p) << " " << Str(back);
        }
        Vec2<int> back;
        EXPECT_FALSE(m.IMapP(Vec2<int>(h + 1, h + 1), back));
        if (radius == INT_MAX) {
            EXPECT_FALSE(m.IMapP(Vec2<int>(INT_MIN, 0), back));
            EXPECT_TRUE(m.IMapP(Vec2<int>(INT_MAX, 0), back));
        }
    }
}

} // namespace

} // namespace GlobeMapping_test
} // namespace
