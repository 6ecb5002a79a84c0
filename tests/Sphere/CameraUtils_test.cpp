// The camera's geodesy helpers: unit vectors, shortest angles, distance and pitch conversions,
// angles between vectors, the pointing quaternions and the look-at matrix.
#include <Sphere/CameraUtils.h>
#include <support/MathPrinters.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
namespace CameraUtils_test {

// Written out because M_PI is not part of standard C++.
const double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A failure inside this helper is reported at the helper's own lines, so the text in what is
// needed to tell which vector was wrong.
void ExpectNear(const pz::Vec3<double>& got, double x, double y, double z, double tol, const char* what)
{
    EXPECT_NEAR(got.x, x, tol) << what;
    EXPECT_NEAR(got.y, y, tol) << what;
    EXPECT_NEAR(got.z, z, tol) << what;
}

TEST(CameraUnitVectors, LonLatToVectorAndBack)
{
    const pz::Vec3<double> pole = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 90));
    ExpectNear(pole, 0, 0, 1, 1e-15, "north pole");
    const pz::Vec3<double> east = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(90, 0));
    ExpectNear(east, 0, 1, 0, 1e-15, "90 E");
    // The shifted angles leave these exact residues; the plain form gives (1, 0, 0) at the origin
    // and +6.1e-17, 1, 0 at 90 E.
    const pz::Vec3<double> origin = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 0));
    // Compared exactly, to hold the order of the calculation as well as its result. In double,
    // sin(pi) is 1.2246467991473532e-16 and cos(pi/2) is 6.123233995736766e-17, and those are the
    // residues that remain here.
    EXPECT_EQ(origin.x, 1.0);
    EXPECT_EQ(origin.y, 1.2246467991473532e-16);
    EXPECT_EQ(origin.z, 6.123233995736766e-17);
    EXPECT_EQ(east.x, -6.123233995736766e-17);
    EXPECT_EQ(east.z, 6.123233995736766e-17);

    const pz::Vec3<double> west(0, -1, 0);
    // The flag selects the range of the longitude: the same point is -90 without it and 270 with
    // it. The form in radians has no flag and gives the positive angle.
    EXPECT_NEAR(CameraUtils::XYZUnitVecToLonLatDeg(west, false).x, -90.0, 1e-12);
    EXPECT_NEAR(CameraUtils::XYZUnitVecToLonLatDeg(west, true).x, 270.0, 1e-12);
    EXPECT_NEAR(CameraUtils::XYZUnitVecToLonLatRad(west).x, 1.5 * kPi, 1e-12);

    // Not unit length: normalised first.
    const pz::Vec2<double> ll = CameraUtils::XYZUnitVecToLonLatDeg(pz::Vec3<double>(0, 3, 3), false);
    EXPECT_NEAR(ll.x, 90.0, 1e-12);
    EXPECT_NEAR(ll.y, 45.0, 1e-12);
}

TEST(CameraAngles, ShortestAngles)
{
    struct Case {
        const char* what;
        double got;
        double expected;
    };
    // A turn loses or gains full turns: 540 - 360 = 180, which stays positive, and 190 - 360 =
    // -170. A pitch is folded at 90, so 100 gives 180 - 100 = 80, and 190 gives its excess over
    // the half turn, 10. A rotation is the shortest way from the first angle to the second: from
    // 170 to -170 it is -340 + 360 = 20.
    const Case cases[] = {
        {"turn 540", CameraUtils::GetShortestTurnAngle180(540), 180},
        {"turn -190", CameraUtils::GetShortestTurnAngle180(-190), 170},
        {"turn 190", CameraUtils::GetShortestTurnAngle180(190), -170},
        {"turn -720", CameraUtils::GetShortestTurnAngle180(-725), -5},
        {"pitch 100", CameraUtils::GetShortestPitchAngle90(100), 80},
        {"pitch -100", CameraUtils::GetShortestPitchAngle90(-100), -80},
        {"pitch 190", CameraUtils::GetShortestPitchAngle90(190), 10},
        {"rotation 170 -> -170", CameraUtils::GetShortestTurnRotationAngle180(170, -170), 20},
        {"rotation -170 -> 170", CameraUtils::GetShortestTurnRotationAngle180(-170, 170), -20},
        {"rotation 10 -> 730", CameraUtils::GetShortestTurnRotationAngle180(10, 730), 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.got, c.expected) << c.what;
    // -0 comes back as +0.
    EXPECT_FALSE(std::signbit(CameraUtils::GetShortestTurnAngle180(-0.0)));
    EXPECT_FALSE(std::signbit(CameraUtils::GetShortestPitchAngle90(-0.0)));
}

TEST(CameraDistances, PitchDomainsAndWrittenOutputs)
{
    // The outputs start at -1, which no successful conversion here gives, so an output that was
    // left alone can be recognised.
    double radial = -1, pitch = -1;
    // The pitch is measured from the view straight down. At 90 the view is level and never comes
    // down by the given height, so no finite distance exists.
    EXPECT_FALSE(CameraUtils::HeightAndPitchAngleToRadialDistAndPitchAngle(100, 90, radial, pitch));
    EXPECT_EQ(radial, -1);
    EXPECT_EQ(pitch, -1);
    EXPECT_TRUE(CameraUtils::HeightAndPitchAngleToRadialDistAndPitchAngle(100, 60, radial, pitch));
    // 100 / cos(60) = 100 / 0.5 = 200. The other direction below turns 200 back into 100.
    EXPECT_NEAR(radial, 200, 1e-9);
    EXPECT_EQ(pitch, 60);

    double height = -1;
    pitch = 0;
    EXPECT_FALSE(CameraUtils::RadialDistAndPitchAngleToHeightAndPitchAngle(100, -5, height, pitch));
    // This form writes the pitch even when it returns false, so a caller must not take a changed
    // pitch as a sign of success.
    EXPECT_EQ(pitch, -5);
    EXPECT_EQ(height, -1);
    EXPECT_TRUE(CameraUtils::RadialDistAndPitchAngleToHeightAndPitchAngle(100, 0, height, pitch));
    EXPECT_EQ(height, 100);
    EXPECT_TRUE(CameraUtils::RadialDistAndPitchAngleToHeightAndPitchAngle(200, 60, height, pitch));
    EXPECT_NEAR(height, 100, 1e-9);
    EXPECT_TRUE(CameraUtils::RadialDistAndPitchAngleToHeightAndPitchAngle(200, 90, height, pitch));
    // 90 is allowed in this direction and gives exactly 0. Multiplying 200 by the cosine of pi/2
    // in double would leave about 1.2e-14.
    EXPECT_EQ(height, 0);

    // Outside each domain: false, the distance untouched; only the height form writes the pitch.
    const double outside[] = {-1, 95, kNaN};
    for (const double p : outside) {
        radial = -1;
        pitch = -1;
        EXPECT_FALSE(CameraUtils::HeightAndPitchAngleToRadialDistAndPitchAngle(100, p, radial, pitch)) << p;
        EXPECT_EQ(radial, -1) << p;
        EXPECT_EQ(pitch, -1) << p;
        height = -1;
        // Starts at 0 and not at -1, because -1 is one of the pitches tried and a missing write
        // would go unnoticed.
        pitch = 0;
        EXPECT_FALSE(CameraUtils::RadialDistAndPitchAngleToHeightAndPitchAngle(100, p, height, pitch)) << p;
        EXPECT_EQ(height, -1) << p;
        // NaN is not equal to itself, so the written pitch needs a test of its own for that row.
        if (std::isnan(p))
            EXPECT_TRUE(std::isnan(pitch));
        else
            EXPECT_EQ(pitch, p);
    }

    double ground = -1;
    // With no ground distance the target lies straight below: the radial distance is the height
    // and the pitch is 0. Equal ground distance and height give 45.
    EXPECT_TRUE(CameraUtils::GroundDistAndHeightToRadialDistAndPitchAngle(0, 5, radial, pitch));
    EXPECT_EQ(radial, 5);
    EXPECT_EQ(pitch, 0);
    EXPECT_TRUE(CameraUtils::GroundDistAndHeightToRadialDistAndPitchAngle(3, 3, radial, pitch));
    EXPECT_NEAR(pitch, 45, 1e-12);

    // 100 folds to 80 before the domain test.
    EXPECT_TRUE(CameraUtils::RadialDistAndPitchAngleToGroundDistAndHeight(10, 100, ground, height));
    // At a pitch of 80 the ground distance is 10 * sin(80) = 9.85 and the height 10 * cos(80) =
    // 1.74, written here with the complementary angle of 10 degrees.
    EXPECT_NEAR(ground, 10 * std::cos(10 * kPi / 180), 1e-12);
    EXPECT_NEAR(height, 10 * std::sin(10 * kPi / 180), 1e-12);
    ground = height = -1;
    // Folding leaves -30 as it is, so it is still outside the domain, and neither output is
    // written.
    EXPECT_FALSE(CameraUtils::RadialDistAndPitchAngleToGroundDistAndHeight(10, -30, ground, height));
    EXPECT_EQ(ground, -1);
    EXPECT_EQ(height, -1);
}

TEST(CameraAngles, AngleBetweenVectors)
{
    // Find a vector whose normalised self dot product rounds past 1, where acos alone gives NaN.
    bool found = false;
    // Which vectors round this way depends on the last digits, so the loop searches for one
    // instead of relying on a fixed example.
    for (int i = 1; i < 1000 && !found; ++i) {
        pz::Vec3<double> v(0.1 * i, 0.37 * i + 0.01, 0.73);
        pz::Vec3<double> n = v;
        n.Normalize();
        if (n.DotProduct(n) > 1.0) {
            found = true;
            EXPECT_EQ(CameraUtils::getAngleRadBetweenVectors(v, v), 0.0);
        }
    }
    // Without this check the test would pass untried if no such vector turned up.
    EXPECT_TRUE(found);
    // A NaN input gives pi and not NaN, so a caller cannot recognise bad input by the result.
    EXPECT_DOUBLE_EQ(CameraUtils::getAngleRadBetweenVectors(pz::Vec3<double>(kNaN, 0, 0), pz::Vec3<double>(1, 0, 0)), kPi);
    EXPECT_DOUBLE_EQ(CameraUtils::getAngleRadBetweenVectors(pz::Vec3<double>(1, 0, 0), pz::Vec3<double>(-2, 0, 0)), kPi);
    EXPECT_NEAR(CameraUtils::getAngleRadBetweenVectors(pz::Vec2<double>(1, 0), pz::Vec2<double>(0, 3)), kPi / 2, 1e-15);
    // The last argument is the length of the whole circle. A quarter of 360 is 90.
    EXPECT_NEAR(CameraUtils::GetGreatCircleSphereFlightDist(pz::Vec2<double>(0, 0), pz::Vec2<double>(90, 0), 360), 90, 1e-9);
}

TEST(CameraAngles, TwoFingerRotation)
{
    const pz::Vec2<float> o(0, 0), x(1, 0), y(0, 1), one(1, 1);
    EXPECT_EQ(CameraUtils::getRotationAngle2Vectors2D(o, x, o, y, pz::Vec2<float>(0.5f, 1)), 0.0f);
    // A segment whose two points coincide has no direction, so the answer is 0, whether it is the
    // first segment or, as in the next line, the second.
    EXPECT_EQ(CameraUtils::getRotationAngle2Vectors2D(o, o, o, y, one), 0.0f);
    EXPECT_EQ(CameraUtils::getRotationAngle2Vectors2D(o, x, y, y, one), 0.0f);
    EXPECT_NEAR(CameraUtils::getRotationAngle2Vectors2D(o, x, o, y, one), kPi / 2, 1e-6);
    // The start angle is taken in [0, 2pi), so a quarter turn can come out as -3pi/2; callers normalise.
    EXPECT_NEAR(CameraUtils::getRotationAngle2Vectors2D(o, pz::Vec2<float>(0, -1), o, x, one), -1.5 * kPi, 1e-6);
    // The angles are atan2 in double rounded to float; atan2f is an ulp off on these segments.
    struct Case {
        float x, y;
        float angle;
    };
    const Case cases[] = {{3, 11, 1.30454433f}, {5, 2, 0.380506366f}, {5, 7, 0.950546801f}};
    for (const Case& c : cases) {
        const pz::Vec2<float> p(c.x, c.y);
        // The other segment lies on the x axis at angle 0, so the subtraction adds no rounding and
        // the float can be compared exactly. With p as the start the sign turns.
        EXPECT_EQ(CameraUtils::getRotationAngle2Vectors2D(o, p, o, x, one), -c.angle) << c.x << "," << c.y;
        EXPECT_EQ(CameraUtils::getRotationAngle2Vectors2D(o, x, o, p, one), c.angle) << c.x << "," << c.y;
    }
    const pz::Vec2<double> r = CameraUtils::rotate2D(pz::Vec2<double>(1, 0), kPi / 2);
    EXPECT_NEAR(r.x, 0, 1e-15);
    EXPECT_NEAR(r.y, 1, 1e-15);
}

TEST(CameraUnits, Constants)
{
    EXPECT_EQ(CameraUtils::GetMinimumAltitude(), 3.924030764401193e-6);
    // The minimum altitude is 25 metres on a sphere with a radius of 6371 km: 25 / 6371000 =
    // 3.924e-6. The comparison here allows for the last digits, the others are exact.
    EXPECT_DOUBLE_EQ(CameraUtils::metersToSphereRadii(25), 3.924030764401193e-6);
    EXPECT_EQ(CameraUtils::kilometersToSphereRadii(1), 0.0001569612305760477);
    EXPECT_EQ(CameraUtils::metersToSphereRadii(1), 1.5696123057604772e-7);
    EXPECT_EQ(CameraUtils::sphereRadiiToKilometers(2), 12742);
    EXPECT_EQ(CameraUtils::sphereRadiiToMeters(0.5), 3185500);
}

TEST(CameraUnits, NaNTests)
{
    EXPECT_TRUE(CameraUtils::isNaN(std::nanf("")));
    EXPECT_FALSE(CameraUtils::isNaN(1.0));
    // The NaN sits in the last component each time, so a test that looks at the first ones alone
    // would miss it.
    EXPECT_TRUE(CameraUtils::isNaN(pz::Vec2<float>(0, std::nanf(""))));
    EXPECT_TRUE(CameraUtils::isNaN(pz::Vec3<double>(0, 0, kNaN)));
    EXPECT_TRUE(CameraUtils::isNaN(pz::Vec4<double>(0, 0, 0, kNaN)));
    EXPECT_TRUE(CameraUtils::isNaN(pz::Quat<double>(0, 0, 0, kNaN)));
    EXPECT_FALSE(CameraUtils::isNaN(pz::Quat<float>()));
}

TEST(CameraPointing, SpherePointingQuaternions)
{
    const pz::Quat<double> q = CameraUtils::GetSpherePointingQuatForLonLatDeg(pz::Vec2<double>(0, 0));
    // At longitude and latitude 0 the camera stands on the x axis. Looking at the centre is -x,
    // north is +z and east, to its right, is +y.
    ExpectNear(CameraUtils::GetForwardVector(q), -1, 0, 0, 1e-12, "forward at origin");
    ExpectNear(CameraUtils::GetUpVector(q), 0, 0, 1, 1e-12, "up at origin");
    ExpectNear(CameraUtils::GetRightVector(q), 0, 1, 0, 1e-12, "right at origin");

    // Above any place the camera looks at the centre with north up.
    const pz::Vec2<double> place(37, 52);
    const pz::Quat<double> p = CameraUtils::GetSpherePointingQuatForLonLatDeg(place);
    const pz::Vec3<double> at = CameraUtils::LonLatDegToXYZUnitVec(place);
    ExpectNear(CameraUtils::GetForwardVector(p), -at.x, -at.y, -at.z, 1e-12, "forward");
    // North along the ground is the unit vector 90 degrees further over the pole. From latitude 52
    // it takes 38 degrees to reach the pole, and the remaining 52 lead down the other side to
    // latitude 38 at longitude 217.
    const pz::Vec3<double> north = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(37 + 180, 90 - 52));
    const pz::Vec3<double> up = CameraUtils::GetUpVector(p);
    ExpectNear(up, north.x, north.y, north.z, 1e-12, "up");

    // A heading of 90 turns the camera's up towards the east.
    const pz::Quat<double> h = CameraUtils::GetSpherePointingQuatForLonLatDegWithHeading(pz::Vec2<double>(0, 0), 90);
    ExpectNear(CameraUtils::GetUpVector(h), 0, 1, 0, 1e-12, "heading 90");
    ExpectNear(CameraUtils::GetForwardVector(h), -1, 0, 0, 1e-12, "heading keeps the view axis");

    const pz::Quat<double> s = CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(0, 0), 90, 0);
    ExpectNear(CameraUtils::GetUpVector(s), 0, 1, 0, 1e-12, "surface object heading 90");

    // Heading then tilt, in that order: swapped, up would stay (0, 1, 0) and forward turn to (-0.866, 0, 0.5).
    const pz::Quat<double> t = CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(0, 0), 90, 30);
    // The components are compared with their signs. The negated quaternion would turn vectors the
    // same way but fail here.
    EXPECT_NEAR(t.x, 0.18301270189221944, 1e-12);
    EXPECT_NEAR(t.y, 0.6830127018922193, 1e-12);
    EXPECT_NEAR(t.z, -0.1830127018922193, 1e-12);
    EXPECT_NEAR(t.w, 0.6830127018922194, 1e-12);
    // After the heading, up points east, along (0, 1, 0). The tilt of 30 then raises it away from
    // the centre to (sin 30, cos 30, 0), and forward swings from (-1, 0, 0) to (-cos 30, sin 30,
    // 0).
    ExpectNear(CameraUtils::GetUpVector(t), 0.5, 0.8660254037844386, 0, 1e-12, "tilted up");
    ExpectNear(CameraUtils::GetForwardVector(t), -0.8660254037844387, 0.5, 0, 1e-12, "tilted forward");

    const pz::Vec3<double> e = CameraUtils::GetEarthpointingZXZRotationForLonLatDeg(pz::Vec2<double>(90, 0));
    // On the equator both second angles are pi/2, so this place tells the two functions apart by
    // the first angle alone, where they lie half a turn from each other.
    ExpectNear(e, kPi, kPi / 2, 0, 1e-15, "earth pointing");
    const pz::Vec3<double> k = CameraUtils::GetSkypointingZXZRotationForLonLatDeg(pz::Vec2<double>(90, 0));
    ExpectNear(k, 0, kPi / 2, 0, 1e-15, "sky pointing");
    // Away from the equator the second angles part: lat + pi/2 for the sky, pi - (lat + pi/2) for the earth.
    ExpectNear(CameraUtils::GetSkypointingZXZRotationForLonLatDeg(pz::Vec2<double>(90, 30)), 0, 2.0943951023931953, 0,
               1e-12, "sky pointing at 30 N");
    ExpectNear(CameraUtils::GetEarthpointingZXZRotationForLonLatDeg(pz::Vec2<double>(90, 30)), kPi, 1.0471975511965979,
               0, 1e-12, "earth pointing at 30 N");
}

TEST(CameraPointing, HalfwayPoint)
{
    pz::Vec3<double> mid;
    // The points have lengths 2 and 5. Their plain mean, (1, 0, 2.5), would lean towards the
    // longer one; the result lies at 45 degrees with length 1, so the lengths must not count. It
    // is both returned and written to mid.
    const pz::Vec3<double> r = CameraUtils::GetCenterPointBetween2SurfacePoints(pz::Vec3<double>(2, 0, 0), pz::Vec3<double>(0, 0, 5), mid);
    const double h = std::sqrt(0.5);
    ExpectNear(r, h, 0, h, 1e-12, "returned");
    ExpectNear(mid, h, 0, h, 1e-12, "written");

    pz::Vec2<double> ll;
    // The short way crosses the 180th meridian: 170 and 210 meet at 190, which is -170. The mean
    // of the plain numbers would be 10, on the far side of the globe.
    CameraUtils::GetCenterPointBetween2SurfacePoints(pz::Vec2<double>(170, 0), pz::Vec2<double>(-150, 0), ll);
    EXPECT_NEAR(ll.x, -170, 1e-9);
    EXPECT_NEAR(ll.y, 0, 1e-9);
}

TEST(CameraPointing, LookAtMatchesTheClassicMatrix)
{
    // eye (1, 2, 3) looking at (4, 6, 3) with z up: f = (0.6, 0.8, 0), s = (0.8, -0.6, 0), u = (0, 0, 1).
    pz::Mat4<double> m;
    CameraUtils::gluLookAtMatrix(m, pz::Vec3<double>(1, 2, 3), pz::Vec3<double>(4, 6, 3), pz::Vec3<double>(0, 0, 1));
    // Stored column by column, so s, u and -f stand in the rows. The last four are the eye moved
    // to the origin: -s.eye = -(0.8 - 1.2) = 0.4, -u.eye = -3 and f.eye = 0.6 + 1.6 = 2.2.
    const double expected[16] = {0.8, 0, -0.6, 0, -0.6, 0, -0.8, 0, 0, 1, 0, 0, 0.4, -3, 2.2, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-12) << "element " << i;
}

} // namespace CameraUtils_test
} // namespace
