/*
 * Pins down how CCoordinate stores a position, converts it between degrees and engine units of
 * 1/3200000 degree, compares it and places it on a segment. TestCoordinate serves as a foreign
 * ICoordinate to read from, and At builds ready CCoordinate values. Two rules run through the
 * tests: vectors carry longitude in x and latitude in y while At takes latitude first, and
 * validity and altitude flags are kept apart from the numbers. Projection is checked twice,
 * against ExpectedFoot, which redoes the flat arithmetic, and against GeographicLib's tangent
 * plane with a looser bound.
 */
#include <Routing/Module/Coordinate.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <GeographicLib/LocalCartesian.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Plays two parts: an input that fails range checks and comparisons, and a marker, in At for no
// altitude and in the projection table for a target that keeps its own.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Another implementation of the interface: every read of it must go through its getters.
class TestCoordinate : public ICoordinate {
public:
    // The flags are given apart from the numbers, so a test can offer an altitude of 55 with
    // HasAltitude false and see which of the two the reader goes by.
    TestCoordinate(double latitude, double longitude, double altitude, bool valid, bool hasAltitude)
        : m_lat(latitude), m_lon(longitude), m_alt(altitude), m_valid(valid), m_hasAlt(hasAltitude)
    {
    }
    double GetLatitude() const override { return m_lat; }
    // Setters and assignments do nothing: the object is only read from and keeps its constructor's
    // values.
    void SetLatitude(double) override {}
    double GetLongitude() const override { return m_lon; }
    void SetLongitude(double) override {}
    double GetAltitude() const override { return m_alt; }
    void SetAltitude(double) override {}
    // The integer forms return a default vector, not the position; the two double forms below are
    // computed from the fields.
    pz::Vec2<int> Vec2iN() const override { return pz::Vec2<int>(); }
    pz::Vec3<int> Vec3iN() const override { return pz::Vec3<int>(); }
    pz::Vec2<double> Vec2dN() const override { return pz::Vec2<double>(m_lon * 3200000.0, m_lat * 3200000.0); }
    pz::Vec2<double> Vec2d() const override { return pz::Vec2<double>(m_lon, m_lat); }
    bool IsValid() const override { return m_valid; }
    bool HasAltitude() const override { return m_hasAlt; }
    void Assign(const ICoordinate&) override {}
    void AssignAtAltitude(const ICoordinate&) override {}
    void Assign(const pz::Vec2<double>&) override {}
    void AssignN(const pz::Vec2<int>&) override {}
    void AssignN(const pz::Vec2<double>&) override {}
    // Fixed answers, whatever the operands: a comparison that ended up here instead of in
    // CCoordinate would call equal numbers different.
    bool operator==(const ICoordinate&) const override { return false; }
    bool operator!=(const ICoordinate&) const override { return true; }

private:
    double m_lat, m_lon, m_alt;
    bool m_valid, m_hasAlt;
};

// A coordinate at (latitude, longitude) degrees, with an altitude unless it is NaN.
CCoordinate At(double latitude, double longitude, double altitude = kNaN)
{
    CCoordinate c;
    // The vector's order is the reverse of this function's parameters: At(48, 11) stores x = 11, y
    // = 48.
    c.Assign(pz::Vec2<double>(longitude, latitude));
    // For NaN the call is skipped, so the altitude stays at its default of -32640 and unflagged. A
    // test that needs a stored NaN altitude has to call SetAltitude itself.
    if (!std::isnan(altitude))
        c.SetAltitude(altitude);
    return c;
}

class RoutingCoordinateTest : public qortest::PlatformTest {};

// Assignment merges the source's flags into the target's instead of replacing them; only copy
// construction takes them over as they are.
TEST_F(RoutingCoordinateTest, DefaultsAndFlagsThatOnlyGrow)
{
    const pz::shared_ptr<ICoordinate> made = ICoordinate::Produce();
    ASSERT_TRUE(made);
    // The null entry stands for a CCoordinate built directly: plain lives inside the loop body, so
    // its address can be taken only there. Both ways of making a coordinate must give the same
    // defaults.
    for (const ICoordinate* c : {static_cast<const ICoordinate*>(made.get()), static_cast<const ICoordinate*>(nullptr)}) {
        const CCoordinate plain;
        if (!c)
            c = &plain;
        EXPECT_EQ(0.0, c->GetLatitude());
        EXPECT_EQ(0.0, c->GetLongitude());
        EXPECT_EQ(-32640.0, c->GetAltitude());
        EXPECT_FALSE(c->IsValid());
        EXPECT_FALSE(c->HasAltitude());
        // Without an altitude z is the stored default, not 0, so a reader of Vec3iN has to ask
        // HasAltitude first.
        EXPECT_EQ(-32640, c->Vec3iN().z);
    }

    CCoordinate c;
    // One half is not yet a position: IsValid needs both latitude and longitude to have been
    // given.
    c.SetLatitude(10);
    EXPECT_FALSE(c.IsValid());
    c.SetLongitude(20);
    EXPECT_TRUE(c.IsValid());
    EXPECT_FALSE(c.HasAltitude());
    c.SetAltitude(-5000.0);
    EXPECT_TRUE(c.HasAltitude());

    // An invalid source brings its numbers, never its missing flags; all three assignments alike.
    const CCoordinate invalid;
    const TestCoordinate other(1.0, 2.0, 3.0, false, false);
    // Forms 0 to 2 take the CCoordinate source through Assign, the class's own operator= and the
    // operator= for ICoordinate; form 3 repeats the last with the foreign type. Each round builds
    // a new target with all flags set, because the assignment overwrites its numbers.
    for (int form = 0; form < 4; ++form) {
        SCOPED_TRACE(form);
        CCoordinate target = At(50.0, 8.0, 100.0);
        const ICoordinate& source = form == 3 ? static_cast<const ICoordinate&>(other) : invalid;
        if (form == 0)
            target.Assign(source);
        else if (form == 1)
            target = invalid;
        else
            target = source;
        EXPECT_EQ(source.GetLatitude(), target.GetLatitude());
        EXPECT_EQ(source.GetLongitude(), target.GetLongitude());
        EXPECT_EQ(source.GetAltitude(), target.GetAltitude());
        EXPECT_TRUE(target.IsValid());
        EXPECT_TRUE(target.HasAltitude());
    }
    // A copy keeps the flags as they are.
    const CCoordinate copy(invalid);
    EXPECT_FALSE(copy.IsValid());
    // A valid source adds its flags to a fresh target.
    CCoordinate fresh;
    fresh.Assign(TestCoordinate(1.0, 2.0, 3.0, true, true));
    EXPECT_TRUE(fresh.IsValid());
    EXPECT_TRUE(fresh.HasAltitude());
    EXPECT_EQ(pz::Vec2<double>(2.0, 1.0), fresh.Vec2d());
}

TEST_F(RoutingCoordinateTest, EngineUnits)
{
    // Inputs list latitude first, but x comes from longitude. Positions are rounded to the nearest
    // unit, altitudes cut toward zero: 45.123456 * 3200000 = 144395059.2 gives 144395059,
    // -575999996.8 gives -575999997, while 12.9 and -12.9 give 12 and -12. An int reaches to about
    // 671 degrees, so 700 saturates.
    const struct {
        double latitude, longitude, altitude;
        int x, y, z;
    } cases[] = {
        {-0.00000015625, 0.00000015625, 0.0, 1, -1, 0}, // exactly half a unit: away from zero
        {0.49 / 3200000.0, -0.49 / 3200000.0, 0.0, 0, 0, 0},
        {1.0, -1.0, 12.9, -3200000, 3200000, 12},
        {45.123456, -179.999999, -12.9, -575999997, 144395059, -12},
        {90.0, 180.0, 8848.0, 576000000, 288000000, 8848},
        // Values off the globe, as decoded from outside bytes: saturated, NaN gives 0.
        {1e10, -1e10, 1e12, INT_MIN, INT_MAX, INT_MAX},
        {-700.0, 700.0, -1e12, INT_MAX, INT_MIN, INT_MIN},
        {kNaN, kNaN, kNaN, 0, 0, 0},
        {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.0, INT_MIN, INT_MAX, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.latitude << ", " << c.longitude << ", " << c.altitude);
        CCoordinate p;
        p.Assign(pz::Vec2<double>(c.longitude, c.latitude));
        // Called directly, not through At, which would drop the NaN altitude.
        p.SetAltitude(c.altitude);
        EXPECT_EQ(pz::Vec2<int>(c.x, c.y), p.Vec2iN());
        const pz::Vec3<int> v = p.Vec3iN();
        EXPECT_EQ(c.x, v.x);
        EXPECT_EQ(c.y, v.y);
        EXPECT_EQ(c.z, v.z);
    }
    // Unrounded engine units and degrees.
    const CCoordinate p = At(0.3 / 3200000.0, -1.7 / 3200000.0);
    EXPECT_DOUBLE_EQ(-1.7, p.Vec2dN().x);
    EXPECT_DOUBLE_EQ(0.3, p.Vec2dN().y);
    EXPECT_EQ(pz::Vec2<double>(-1.7 / 3200000.0, 0.3 / 3200000.0), p.Vec2d());

    // From engine units: divided, both position bits set, the altitude kept.
    for (int form = 0; form < 2; ++form) {
        CCoordinate back;
        back.SetAltitude(7.0);
        // Both overloads must agree: -3200000 / 3200000 = -1 degree of longitude and 1600000 /
        // 3200000 = 0.5 of latitude. Both results are exact in binary, hence the plain EXPECT_EQ.
        if (form == 0)
            back.AssignN(pz::Vec2<int>(-3200000, 1600000));
        else
            back.AssignN(pz::Vec2<double>(-3200000.0, 1600000.0));
        EXPECT_EQ(0.5, back.GetLatitude());
        EXPECT_EQ(-1.0, back.GetLongitude());
        EXPECT_TRUE(back.IsValid());
        EXPECT_EQ(7.0, back.GetAltitude());
        EXPECT_TRUE(back.HasAltitude());
    }
    CCoordinate half;
    // Fractions of a unit survive the double overload; a detour through int would lose the halves.
    half.AssignN(pz::Vec2<double>(1.5, -2.5));
    EXPECT_EQ(1.5 / 3200000.0, half.GetLongitude());
    EXPECT_EQ(-2.5 / 3200000.0, half.GetLatitude());
    EXPECT_FALSE(half.HasAltitude());
}

// A value out of range is reported by an assertion line, yet stored as given and flagged as set.
// The limits belong to the range: -90 passes in silence, -90.0000001 does not. NaN is reported
// because both comparisons with it are false.
TEST_F(RoutingCoordinateTest, RangeChecksReportAndStoreUnclamped)
{
    const struct {
        bool latitude;
        double value;
        const char* assertion; // null: none
    } cases[] = {
        {true, 95.0, "latitude >= -90 && latitude <= 90"},
        {true, kNaN, "latitude >= -90 && latitude <= 90"},
        {true, -90.0000001, "latitude >= -90 && latitude <= 90"},
        {true, -90.0, nullptr},
        {true, 90.0, nullptr},
        {false, 181.0, "longitude >= -180 && longitude <= 180"},
        {false, -180.5, "longitude >= -180 && longitude <= 180"},
        {false, kNaN, "longitude >= -180 && longitude <= 180"},
        {false, 180.0, nullptr},
        {false, -180.0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.latitude ? "latitude " : "longitude ") << c.value);
        CCoordinate p;
        // One capture per case, begun before the setter, so that the lines counted belong to this
        // value alone.
        qortest::ScopedCaptureLog log;
        if (c.latitude)
            p.SetLatitude(c.value);
        else
            p.SetLongitude(c.value);
        const std::vector<std::string> lines = qortest::AssertionLines(log, true);
        if (c.assertion) {
            ASSERT_EQ(1u, lines.size());
            // Matches the text of the condition and the header's name but not what follows the
            // colon, so moving the check within the header keeps the test green while rewording
            // the condition breaks it.
            EXPECT_NE(lines[0].find(std::string("|") + c.assertion + "|RoutingHelpers.h:"), std::string::npos)
                << lines[0];
        } else {
            // The message is evaluated only when the check fails, so lines[0] is not read from an
            // empty vector.
            EXPECT_TRUE(lines.empty()) << lines[0];
        }
        const double stored = c.latitude ? p.GetLatitude() : p.GetLongitude();
        // NaN differs from itself, so EXPECT_EQ could not confirm that it was stored.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(stored));
        else
            EXPECT_EQ(c.value, stored);
        // The other half is still missing, so the coordinate is not valid, but the bit was set:
        // giving the other half makes it valid.
        EXPECT_FALSE(p.IsValid());
        if (c.latitude)
            p.SetLongitude(0.0);
        else
            p.SetLatitude(0.0);
        EXPECT_TRUE(p.IsValid());
    }
}

// Position comes from the source, altitude only where the target has no flagged one: high keeps
// its 20 against the source's 100, flat takes the 100 together with the flag.
TEST_F(RoutingCoordinateTest, AssignAtAltitudeKeepsTheTargetsOwn)
{
    const CCoordinate source = At(48.1, 11.5, 100.0);
    CCoordinate high = At(1.0, 2.0, 20.0);
    high.AssignAtAltitude(source);
    EXPECT_EQ(source.Vec2d(), high.Vec2d());
    EXPECT_EQ(20.0, high.GetAltitude());
    EXPECT_TRUE(high.HasAltitude());

    CCoordinate flat = At(1.0, 2.0);
    flat.AssignAtAltitude(source);
    EXPECT_EQ(source.Vec2d(), flat.Vec2d());
    EXPECT_EQ(100.0, flat.GetAltitude());
    EXPECT_TRUE(flat.HasAltitude());

    // Neither has one: the source's number comes across unflagged.
    CCoordinate none;
    none.AssignAtAltitude(TestCoordinate(3.0, 4.0, 55.0, true, false));
    EXPECT_EQ(55.0, none.GetAltitude());
    EXPECT_FALSE(none.HasAltitude());
    EXPECT_TRUE(none.IsValid());
}

// No tolerance is applied: a difference of 1e-12 degree, far below an engine unit of about 3e-7,
// already separates two coordinates. Unequal coordinates can therefore still share one Vec2iN.
TEST_F(RoutingCoordinateTest, EqualityIsExactAndIgnoresFlags)
{
    CCoordinate valid = At(0.0, 0.0);
    const struct {
        CCoordinate a, b;
        bool equal;
    } cases[] = {
        {CCoordinate(), CCoordinate(), true},
        {At(10.0, 20.0, 10.0), At(10.0, 20.0, 10.0), true},
        {At(10.0, 20.0, 10.0), At(10.0, 20.0, 11.0), false},
        {At(10.0, 20.0), At(10.0, 20.0 + 1e-12), false},
        {At(10.0, 20.0), At(10.0 + 1e-12, 20.0), false},
        {valid, CCoordinate(), true}, // flags differ, numbers do not
        {At(kNaN, 20.0), At(kNaN, 20.0), false},
        {At(10.0, 20.0, kNaN), At(10.0, 20.0, kNaN), true}, // no altitude: both hold -32640
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.GetLatitude() << "," << c.a.GetLongitude() << "," << c.a.GetAltitude()
                                        << " vs " << c.b.GetLatitude() << "," << c.b.GetLongitude() << ","
                                        << c.b.GetAltitude());
        EXPECT_EQ(c.equal, c.a == c.b);
        EXPECT_EQ(!c.equal, c.a != c.b);
    }
    CCoordinate nan;
    nan.SetAltitude(kNaN);
    // The same object on both sides: operator== must not take a shortcut for equal addresses.
    EXPECT_FALSE(nan == nan);
    // The other side is read through its getters.
    EXPECT_TRUE(At(1.0, 2.0, 3.0) == TestCoordinate(1.0, 2.0, 3.0, false, false));
    // CCoordinate stands on the left so that its own operator runs; the foreign type's == would
    // have failed the line above.
    EXPECT_TRUE(At(1.0, 2.0, 3.0) != TestCoordinate(1.0, 2.0, 4.0, true, true));
}

// The foot point of p on a-b computed independently: longitudes scaled by the cosine of the mean
// engine-unit latitude of the three points, rounded as the frame takes it.
pz::Vec2<double> ExpectedFoot(const CCoordinate& a, const CCoordinate& b, const CCoordinate& p)
{
    const double mean = (a.Vec2dN().y + b.Vec2dN().y + p.Vec2dN().y) / 3.0;
    // Adding or subtracting 0.5 before the cast, which cuts toward zero, rounds halves away from
    // zero. The division returns to degrees for the cosine.
    const double reference = double(long(mean >= 0 ? mean + 0.5 : mean - 0.5)) / 3200000.0;
    // The floor of 0.34 takes over beyond about 70.1 degrees of latitude and keeps the later
    // division by k from growing without bound towards the poles.
    const double k = std::max(std::cos(reference * M_PI / 180.0), 0.34);
    const double ax = a.GetLongitude() * k, ay = a.GetLatitude(), bx = b.GetLongitude() * k, by = b.GetLatitude();
    const double px = p.GetLongitude() * k, py = p.GetLatitude();
    // Share of the way from a to b where the perpendicular from p meets the line; a and b must
    // differ. For a (0, 0), b (60, 10), p (0, 10) in latitude and longitude the mean is 20
    // degrees, k = 0.9397 and t = 88.30 / 3688.30 = 0.0239, so the foot lies at latitude 1.44,
    // longitude 0.239.
    double t = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    t = std::min(1.0, std::max(0.0, t));
    return pz::Vec2<double>((ax + t * (bx - ax)) / k, ay + t * (by - ay));
}

TEST_F(RoutingCoordinateTest, ProjectionOntoASegment)
{
    const double kTolerance = 1e-9; // degrees: the frame's double transforms round trip
    // Altitude follows the same share as the position, provided both ends have one. Halfway up the
    // meridian t = 0.1 * 0.2 / 0.04 = 0.5, so 10 + 0.5 * 20 = 20. Past an end the share is clamped
    // and that end's altitude results.
    const struct {
        const char* what;
        CCoordinate a, b, p;
        double altitude; // NaN: the target's own altitude (7) stays
    } cases[] = {
        {"beyond b", At(48.0, 11.0, 10.0), At(48.001, 11.002, 30.0), At(48.01, 11.03), 30.0},
        {"before a", At(48.0, 11.0, 10.0), At(48.001, 11.002, 30.0), At(47.9, 10.9), 10.0},
        {"middle of a meridian", At(10.0, 5.0, 10.0), At(10.2, 5.0, 30.0), At(10.1, 5.3), 20.0},
        // Far apart in latitude: the frame's reference is the mean of all three, not one end.
        {"reference latitude", At(0.0, 0.0, 0.0), At(60.0, 10.0, 0.0), At(0.0, 10.0), 0.0},
        {"a without altitude", At(48.0, 11.0), At(48.001, 11.002, 30.0), At(48.0005, 11.001), kNaN},
        {"b without altitude", At(48.0, 11.0, 10.0), At(48.001, 11.002), At(48.0005, 11.001), kNaN},
        {"southern, near the date line", At(-33.9, 179.99, 0.0), At(-33.91, 179.999, 90.0), At(-33.95, 180.0), 90.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCoordinate target;
        // Set beforehand so that a kept altitude can be told from an interpolated one; it is also
        // why HasAltitude holds even when an end lacks its altitude.
        target.SetAltitude(7.0);
        target.AssignOnSegment(c.a, c.b, c.p);
        const pz::Vec2<double> expected = ExpectedFoot(c.a, c.b, c.p);
        EXPECT_NEAR(expected.x, target.GetLongitude(), kTolerance);
        EXPECT_NEAR(expected.y, target.GetLatitude(), kTolerance);
        EXPECT_TRUE(target.IsValid());
        EXPECT_TRUE(target.HasAltitude());
        EXPECT_NEAR(std::isnan(c.altitude) ? 7.0 : c.altitude, target.GetAltitude(), 1e-6);
    }
    // p past b lands on b itself.
    CCoordinate onB;
    // Neither the ends nor the target have an altitude here, so none may appear.
    onB.AssignOnSegment(At(48.0, 11.0), At(48.001, 11.002), At(48.01, 11.03));
    EXPECT_NEAR(48.001, onB.GetLatitude(), kTolerance);
    EXPECT_NEAR(11.002, onB.GetLongitude(), kTolerance);
    EXPECT_FALSE(onB.HasAltitude());

    // A segment of one point gives a exactly, its altitude with it; a's flags are added.
    const CCoordinate a = At(48.123456789, 11.987654321, 512.25);
    CCoordinate same;
    same.AssignOnSegment(a, a, At(0.0, 0.0));
    // Equality is exact, so a must come through without transform rounding; it ignores flags,
    // which need the two checks after it.
    EXPECT_EQ(a, same);
    EXPECT_TRUE(same.IsValid());
    EXPECT_TRUE(same.HasAltitude());
}

// Beside the ellipsoid's tangent plane at a (GeographicLib): the flat frame's aspect differs from
// the ellipsoid's by up to 0.7 per cent (at the equator), so the feet may part by a per cent of p's
// distance from the segment; an end chosen by the clamp is the same end.
TEST_F(RoutingCoordinateTest, ProjectionAgreesWithGeographicLib)
{
    std::mt19937_64 gen(41107);
    // Lengths start at 5 m so that no segment shrinks to a point. A share along the segment
    // between -0.5 and 1.5 puts about half of the points past an end, where the clamp decides.
    std::uniform_real_distribution<double> local(-5000.0, 5000.0), length(5.0, 800.0), angle(0.0, 2 * M_PI),
        off(-300.0, 300.0), along(-0.5, 1.5);
    const double cities[][2] = {{48.137, 11.575}, {-33.87, 151.21}, {59.93, 10.75}, {0.5, -78.5}, {64.15, -21.94}};
    double worst = 0.0;
    for (int i = 0; i < 5000; ++i) {
        const double* city = cities[i % 5];
        GeographicLib::LocalCartesian around(city[0], city[1], 0.0);
        double lat, lon, h;
        // Turns metres east and north of the city into a coordinate. The height above the
        // ellipsoid lands in h and is dropped; lat, lon and h are overwritten by each call.
        const auto at = [&](double x, double y) {
            around.Reverse(x, y, 0.0, lat, lon, h);
            return At(lat, lon);
        };
        const double ax = local(gen), ay = local(gen), l = length(gen), w = angle(gen), s = along(gen), o = off(gen);
        // The angle w runs clockwise from north, so sine goes east and cosine north. The offset
        // (cos w, -sin w) used for p is at right angles to it: with w = 0 the segment runs north
        // and a positive o moves p east.
        const double bx = ax + l * std::sin(w), by = ay + l * std::cos(w);
        const CCoordinate a = at(ax, ay), b = at(bx, by);
        const CCoordinate p = at(ax + s * (bx - ax) + o * std::cos(w), ay + s * (by - ay) - o * std::sin(w));
        CCoordinate foot;
        foot.AssignOnSegment(a, b, p);

        // With its origin at a, this plane has a at (0, 0), and b and p are plain vectors from it.
        // That is why the share t below needs no subtraction.
        GeographicLib::LocalCartesian plane(a.GetLatitude(), a.GetLongitude(), 0.0);
        double x, y, z, px, py, qx, qy;
        plane.Forward(b.GetLatitude(), b.GetLongitude(), 0.0, x, y, z);
        plane.Forward(p.GetLatitude(), p.GetLongitude(), 0.0, px, py, z);
        plane.Forward(foot.GetLatitude(), foot.GetLongitude(), 0.0, qx, qy, z);
        const double t = std::min(1.0, std::max(0.0, (px * x + py * y) / (x * x + y * y)));
        const double apart = std::hypot(qx - t * x, qy - t * y);
        const double fromSegment = std::hypot(px - t * x, py - t * y);
        SCOPED_TRACE(testing::Message() << i << ": t " << t << ", p " << fromSegment << " m off");
        // With p 200 m off the segment the feet may lie 2.01 m apart; the fixed centimetre remains
        // when p is on the segment and the relative part vanishes.
        EXPECT_LE(apart, 0.01 * fromSegment + 0.01);
        // The added metre keeps the ratio finite for a p on the segment. The result goes into the
        // test report and is not checked.
        worst = std::max(worst, apart / (fromSegment + 1.0));
    }
    RecordProperty("worst_share", std::to_string(worst));
}

TEST_F(RoutingCoordinateTest, PointAtADistance)
{
    const CCoordinate a = At(10.0, 20.0, 10.0), b = At(10.2, 20.4, 30.0);
    // The share is d / length, with length taken as given, and unlike the projection it is not
    // clamped. For d = -250 it is -0.25: latitude 10 - 0.25 * 0.2 = 9.95, longitude 20 - 0.25 *
    // 0.4 = 19.9, altitude 10 - 0.25 * 20 = 5.
    const struct {
        double d, length, latitude, longitude, altitude;
    } cases[] = {
        {500.0, 1000.0, 10.1, 20.2, 20.0},
        {0.0, 1000.0, 10.0, 20.0, 10.0},
        {1000.0, 1000.0, 10.2, 20.4, 30.0},
        {1500.0, 1000.0, 10.3, 20.6, 40.0}, // past the end: extrapolated
        {-250.0, 1000.0, 9.95, 19.9, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        CCoordinate target;
        target.AssignOnSegment(a, b, c.d, c.length);
        EXPECT_NEAR(c.latitude, target.GetLatitude(), 1e-12);
        EXPECT_NEAR(c.longitude, target.GetLongitude(), 1e-12);
        EXPECT_NEAR(c.altitude, target.GetAltitude(), 1e-9);
        EXPECT_TRUE(target.IsValid());
        EXPECT_TRUE(target.HasAltitude());
    }
    // One end without altitude: the target's own stays.
    CCoordinate kept;
    kept.SetAltitude(7.0);
    kept.AssignOnSegment(a, At(10.2, 20.4), 500.0, 1000.0);
    EXPECT_EQ(7.0, kept.GetAltitude());
    EXPECT_NEAR(10.1, kept.GetLatitude(), 1e-12);
    // Equal ends: a exactly, whatever the distance.
    CCoordinate same;
    // Plain interpolation would fail here: 300 / 0 is infinite, and infinity times the zero
    // difference between the ends is NaN, which equals nothing.
    same.AssignOnSegment(a, a, 300.0, 0.0);
    EXPECT_EQ(a, same);
}

} // namespace
