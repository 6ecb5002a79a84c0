// The globe's transforms between shifted, longitude/latitude, height and cartesian points, the
// front-facing test, the cos-arc median, the collision directions and the style's centre/radius.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/CSphere.h>
#include <Sphere/StyleContainer.h>
#include <support/FakeCameraClock.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

namespace {
namespace SphereGeometry_test {

void ExpectVecNear(const pz::Vec3<double>& got, const pz::Vec3<double>& want, double tol, const char* what)
{
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

class SphereGeometryTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_clock.reset(new qortest::ScopedFakeCameraClock(1700000000000, 5000));
        m_camera.reset(new Camera());
    }
    void TearDown() override
    {
        m_camera.reset();
        m_clock.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    std::unique_ptr<Camera> m_camera;
};

TEST_F(SphereGeometryTest, ShiftedAndLatLonReachTheAxes)
{
    pz::Vec3<double> centre(0.5, -2, 3);
    CSphere sphere(0, nullptr, centre, 2.0);
    ExpectVecNear(sphere.TransformShiftedToCartesian(pz::Vec2<int>(0, 0)), centre + pz::Vec3<double>(2, 0, 0), 1e-15, "origin");
    ExpectVecNear(sphere.TransformLatLonToCartesian(pz::Vec2<double>(0, 90)), centre + pz::Vec3<double>(0, 0, 2), 1e-15, "pole");
    ExpectVecNear(sphere.TransformLatLonToCartesian(pz::Vec2<float>(90, 0)), centre + pz::Vec3<double>(0, 2, 0), 1e-15, "90 E");
    EXPECT_EQ(sphere.GetCenter(), centre);
    EXPECT_EQ(sphere.GetRadius(), 2.0);
    CSphere byId(7);
    for (const CSphere* s : {&sphere, &byId}) {
        const pz::Quat<double>& q = s->GetOrientation();
        EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0) << "all-zero orientation";
    }
}

TEST_F(SphereGeometryTest, LatLonToShiftedTruncatesTowardZero)
{
    CSphere sphere(0);
    EXPECT_EQ(sphere.TransformLatLonToShifted(pz::Vec2<double>(-0.0000003, 0.0000003)), pz::Vec2<int>(0, 0));
    EXPECT_EQ(sphere.TransformLatLonToShifted(pz::Vec2<double>(12.5, -45.25)), pz::Vec2<int>(40000000, -144800000));
    // Rounding would give (-1, 1) here: 0.99 units each way.
    EXPECT_EQ(sphere.TransformLatLonToShifted(pz::Vec2<double>(-0.99 / 3200000, 0.99 / 3200000)), pz::Vec2<int>(0, 0));
    const pz::Vec2<double> back = sphere.TransformShiftedToLatLon(pz::Vec2<int>(40000000, -144800000));
    EXPECT_EQ(back.x, 12.5);
    EXPECT_EQ(back.y, -45.25);
}

// Angles that do not fit the shifted units (NaN, or beyond about 671 degrees) hold at 0 and the
// int limits instead of an undefined cast; those that fit still truncate.
TEST_F(SphereGeometryTest, ShiftedUnitsHoldAtTheIntLimits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double deg; int want; };
    const Case cases[] = {
        {nan, 0}, {1e4, INT_MAX}, {-1e4, INT_MIN}, {inf, INT_MAX}, {-inf, INT_MIN},
        {671.0, 2147200000}, {-671.0, -2147200000}, {671.08984375, INT_MAX}, {-671.1, INT_MIN},
    };
    CSphere sphere(0);
    for (const Case& c : cases) {
        EXPECT_EQ(sphere.TransformLatLonToShifted(pz::Vec2<double>(c.deg, 1.5)), pz::Vec2<int>(c.want, 4800000)) << c.deg;
        EXPECT_EQ(sphere.TransformLatLonToShifted(pz::Vec2<double>(-1.5, c.deg)), pz::Vec2<int>(-4800000, c.want)) << c.deg;
    }
    // A NaN point: atan2 gives a NaN longitude, the clamp a finite latitude.
    const pz::Vec2<int> p = sphere.TransformCartesianToShifted(pz::Vec3<double>(nan, 0, 0.5));
    EXPECT_EQ(p.x, 0);
    EXPECT_GE(p.y, -288000000);
    EXPECT_LE(p.y, 288000000);
}

// Shifted longitude, latitude, height (1/32 m) and the geocentric point in metres on a sphere of
// radius 6,371,000, as PROJ's cct gives it ("cct -d 6 +proj=cart +R=6371000", run once).
struct GeocentricCase {
    int lon, lat, height;
    double x, y, z;
};
const GeocentricCase kGeocentric[] = {
    {0, 0, 0, 6371000.000000, 0.000000, 0.000000},
    {288000000, 0, 0, 0.000000, 6371000.000000, 0.000000},
    {0, 288000000, 0, 0.000000, 0.000000, 6371000.000000},
    {-576000000, -288000000, 203872, -0.000000, -0.000000, -6377371.000000},
    {40000000, -144800000, 32, 4378959.503574, 970791.949872, -4524591.738281},
    {386646542, -250117293, 124468, -670187.906728, 1123045.096816, -6239297.685728},
    {-400958232, -105773121, 64030, -3086624.063277, -4359484.631911, -3476030.291224},
    {-385299761, 151819277, 169185, -2182615.214619, -3719259.075993, 4696843.520434},
    {-72345746, 211942358, -211298, 2367961.414350, -986077.355918, 5824599.433983},
    {-100077654, 162478559, -311248, 3438170.286516, -2088325.855373, 4927847.475775},
    {428642072, -157393994, -98172, -2888690.606965, 2996487.676482, -4819448.903197},
    {507305768, -12628658, -102803, -5911994.779076, 2324857.899188, -438257.837309},
    {-18821701, -238738793, 66134, 1682870.611030, -173366.958429, -6144417.743576},
    {-393505998, 280766190, 11689, -136766.588054, -210838.652799, 6366406.954476},
    {-139422116, -32902025, 274178, 4548025.481131, -4326398.510454, -1138696.103357},
    {306611343, -195720599, 110329, -311559.268789, 3058724.100215, -5583970.112445},
    {350882148, -81385908, -168746, -1933235.251889, 5413999.248578, -2733805.014480},
    {273667393, 37491167, -200189, 486684.507431, 6213109.858359, 1292428.511411},
    {-20726459, -179433890, 118097, 3535227.397905, -401351.948583, -5289401.027307},
    {270331067, -228889994, -13750, 194214.848961, 2009080.629210, -6042353.988661},
};

TEST_F(SphereGeometryTest, ShiftedToCartesianAndBackAgainstGeocentricTable)
{
    CSphere sphere(0);
    for (const GeocentricCase& c : kGeocentric) {
        const pz::Vec3<double> p = sphere.TransformShiftedToCartesian(pz::Vec3<int>(c.lon, c.lat, c.height));
        ExpectVecNear(p, pz::Vec3<double>(c.x, c.y, c.z) * (1.0 / 6371000.0), 1e-9, "against cct");
        // Back: the lifted point is off the unit sphere, its angles are still those of its direction.
        const pz::Vec2<int> back = sphere.TransformCartesianToShifted(p);
        EXPECT_NEAR(back.y, c.lat, 1.0) << c.lon << "," << c.lat;
        if (std::abs(c.lat) != 288000000) {
            const int dLon = std::abs(back.x - c.lon);
            EXPECT_TRUE(dLon <= 1 || std::abs(dLon - 1152000000) <= 1) << c.lon << " came back as " << back.x;
        }
    }
}

TEST_F(SphereGeometryTest, HeightLiftsAlongTheRadius)
{
    CSphere sphere(0);
    const pz::Vec3<double> p = sphere.TransformShiftedToCartesian(pz::Vec3<int>(40000000, 96000000, 6371 * 32));
    EXPECT_NEAR(p.Length(), 1.001, 1e-15);
    const pz::Vec3<double> s = sphere.TransformSpherePointToCartesian(pz::Vec3<double>(12.5, 30, 6371 * 32));
    ExpectVecNear(s, p, 1e-15, "sphere point and shifted agree");
}

// The lifted point keeps its direction from the origin, not from the centre: with the centre at
// the origin that is the height lift itself, with the centre moved it is not.
TEST_F(SphereGeometryTest, ElevationPointProjectsAlongTheOriginDirection)
{
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    C3DCameraView view(camera);
    ASSERT_TRUE(view.Init(1280, 720));
    pz::Vec3<double> eye = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(12.5, 30));
    eye.SetLength(1.5);
    ASSERT_TRUE(camera->SetPosition(eye, false));
    ASSERT_TRUE(view.ComputeCamera());

    const pz::Vec3<int> point(40000000, 96000000, 6371 * 32);
    const pz::Vec3<double> centres[] = {pz::Vec3<double>(0, 0, 0), pz::Vec3<double>(0, 0, 0.05)};
    for (pz::Vec3<double> centre : centres) {
        CSphere sphere(0, nullptr, centre, 1.0);
        pz::Vec3<double> p = sphere.TransformShiftedToCartesian(pz::Vec2<int>(point.x, point.y));
        p.SetLength(1.001);
        const pz::Vec2<double> want = view.TransformToScreen(p, nullptr);
        const pz::Vec2<double> got = sphere.ProjectShiftedElevationPointToScreen(point, &view);
        EXPECT_NEAR(got.x, want.x, 1e-6) << centre.z;
        EXPECT_NEAR(got.y, want.y, 1e-6) << centre.z;
        const pz::Vec2<double> lifted = view.TransformToScreen(sphere.TransformShiftedToCartesian(point), nullptr);
        if (centre.z == 0) {
            EXPECT_NEAR(got.x, lifted.x, 1e-6);
            EXPECT_NEAR(got.y, lifted.y, 1e-6);
        } else {
            EXPECT_GT(std::abs(got.y - lifted.y) + std::abs(got.x - lifted.x), 1.0) << "not lifted from the centre";
        }
        const pz::Vec2<double> flat = sphere.ProjectShiftedPointToScreen(pz::Vec2<int>(point.x, point.y), &view);
        const pz::Vec2<double> byDegrees = sphere.ProjectLatLonPointToScreen(pz::Vec2<double>(12.5, 30), &view);
        EXPECT_NEAR(flat.x, byDegrees.x, 1e-6);
        EXPECT_NEAR(flat.y, byDegrees.y, 1e-6);
    }
}

// Points on the sphere give back their angles; points off it (camera positions from the culler)
// give the angles of their direction instead of NaN or a wrong latitude.
TEST_F(SphereGeometryTest, CartesianBackToAnglesOnAndOffTheSphere)
{
    pz::Vec3<double> centre(1, 2, 3);
    CSphere sphere(0, nullptr, centre, 0.5);
    const pz::Vec2<double> ll = sphere.TransformCartesianToLatLon(sphere.TransformLatLonToCartesian(pz::Vec2<double>(-120.25, 33.5)));
    EXPECT_NEAR(ll.x, -120.25, 1e-12);
    EXPECT_NEAR(ll.y, 33.5, 1e-12);

    struct Case { pz::Vec3<double> offset; double lat; };
    const Case cases[] = {
        {pz::Vec3<double>(0, 0, 3), 90.0},     // far above the pole: |v.z| > 1
        {pz::Vec3<double>(0, 0, -3), -90.0},
        {pz::Vec3<double>(2, 0, 2), 45.0},     // off the sphere at 45 degrees
        {pz::Vec3<double>(0, 0, 0), 0.0},      // the centre: v unchanged, z = 0
    };
    for (const Case& c : cases) {
        const pz::Vec2<double> got = sphere.TransformCartesianToLatLon(centre + c.offset);
        EXPECT_NEAR(got.y, c.lat, 1e-12) << c.offset.x << "," << c.offset.z;
        EXPECT_NEAR(sphere.TransformCartesianToShifted(centre + c.offset).y, c.lat * 3200000, 1.0);
    }
}

TEST_F(SphereGeometryTest, FrontFacingWithTheCentreMoved)
{
    // The second centre lies behind the origin as seen from the camera: there a view vector taken
    // from the normal instead of the point turns both answers round.
    const pz::Vec3<double> centres[] = {pz::Vec3<double>(0, 0, 0), pz::Vec3<double>(-5, 3, -10)};
    for (pz::Vec3<double> centre : centres) {
        CSphere sphere(0, nullptr, centre, 1.0);
        ASSERT_TRUE(m_camera->SetPosition(centre + pz::Vec3<double>(0.6, 0, 1.2), false));
        // Nearest point: the direction of the camera from the centre; and its antipode.
        pz::Vec3<double> dir(0.6, 0, 1.2);
        dir.Normalize();
        pz::Vec3<double> near = centre + dir;
        pz::Vec3<double> far = centre - dir;
        EXPECT_TRUE(sphere.IsNormalFrontFacing(near, m_camera.get())) << centre.x;
        EXPECT_FALSE(sphere.IsNormalFrontFacing(far, m_camera.get())) << centre.x;
    }
}

TEST_F(SphereGeometryTest, CosArcMedianFollowsTheCameraLatitude)
{
    CSphere sphere(0);
    EXPECT_EQ(sphere.GetCosArcMedian(), 1.0f);
    struct Case { double lat; float want; };
    const Case cases[] = {{0, 1.0f}, {60, 0.5f}, {-60, 0.5f}};
    for (const Case& c : cases) {
        const double t = (90 - c.lat) * 0.017453292519943295;
        ASSERT_TRUE(m_camera->SetPosition(pz::Vec3<double>(3 * std::sin(t), 0, 3 * std::cos(t)), false));
        sphere.SetCosArcMedian(m_camera.get());
        EXPECT_NEAR(sphere.GetCosArcMedian(), c.want, 1e-6f) << c.lat;
    }
    EXPECT_NEAR(sphere.GetCameraAltitude(m_camera.get()), 2.0, 1e-12);

    // The ray meets the unit sphere; on a globe of radius 0.5, v = Q / R is twice as long, and
    // acos of its z alone would be NaN at latitude 60.
    pz::Vec3<double> origin(0, 0, 0);
    CSphere half(0, nullptr, origin, 0.5);
    const double t = 30 * 0.017453292519943295;
    ASSERT_TRUE(m_camera->SetPosition(pz::Vec3<double>(3 * std::sin(t), 0, 3 * std::cos(t)), false));
    half.SetCosArcMedian(m_camera.get());
    EXPECT_NEAR(half.GetCosArcMedian(), 0.5f, 1e-6f);
}

TEST_F(SphereGeometryTest, CollisionDirectionsInRingOrder)
{
    CSphere sphere(0);
    sphere.ComputeCollisionSphere();
    const pz::Vec3<double>* d = sphere.GetCollisionSphere();
    EXPECT_EQ(d[0], pz::Vec3<double>(0, 0, 1));
    EXPECT_EQ(d[19], pz::Vec3<double>(0, 0, 1));
    // Ring 1 in single precision.
    EXPECT_EQ(d[1].x, 0.0);
    EXPECT_EQ(d[1].y, double(0.94280905f));
    EXPECT_EQ(d[1].z, double(0.33333334f));
    const float step = float(2.0 * 3.14159265358979323846 / 6);
    EXPECT_EQ(d[2].x, double(0.33333334f) * std::sin(double(step)));
    EXPECT_EQ(d[36].y, 0.0);
    for (int i = 0; i < CSphere::kCollisionDirections; ++i)
        EXPECT_NEAR(d[i].Length(), 1.0, 1e-7) << i;
}

TEST_F(SphereGeometryTest, StyleMovesTheCentreOnlyWhenComplete)
{
    CStyleContainer style;
    style.InsertKeyValue(41, 1.5);
    style.InsertKeyValue(42, -2.0);
    style.InsertKeyValue(43, 0.25);
    CSphere sphere(0);
    EXPECT_TRUE(sphere.InitWithProperties(&style));
    EXPECT_EQ(sphere.GetRadius(), 1.0) << "no radius: nothing changes";
    EXPECT_EQ(sphere.GetCenter(), pz::Vec3<double>(0, 0, 0));
    style.InsertKeyValue(12, 3.0);
    EXPECT_TRUE(sphere.InitWithProperties(&style));
    EXPECT_EQ(sphere.GetRadius(), 3.0);
    EXPECT_EQ(sphere.GetCenter(), pz::Vec3<double>(1.5, -2.0, 0.25));
    ExpectVecNear(sphere.TransformLatLonToCartesian(pz::Vec2<double>(0, 0)), pz::Vec3<double>(4.5, -2.0, 0.25), 1e-15, "moved");
}

// Style values come from a file: a centre that is not finite, or a radius that is not a finite
// positive number, counts as missing. A radius of 0 would give NaN angles from every point.
TEST_F(SphereGeometryTest, StyleValuesOutOfRangeCountAsMissing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { long id; double value; };
    const Case cases[] = {
        {12, 0.0}, {12, -2.0}, {12, inf}, {12, nan}, {41, nan}, {42, inf}, {43, -inf},
    };
    for (const Case& c : cases) {
        CStyleContainer style;
        style.InsertKeyValue(41, 1.5);
        style.InsertKeyValue(42, -2.0);
        style.InsertKeyValue(43, 0.25);
        style.InsertKeyValue(12, 3.0);
        style.InsertKeyValue(c.id, c.value);
        CSphere sphere(0);
        EXPECT_TRUE(sphere.InitWithProperties(&style));
        EXPECT_EQ(sphere.GetRadius(), 1.0) << c.id << "=" << c.value;
        EXPECT_EQ(sphere.GetCenter(), pz::Vec3<double>(0, 0, 0)) << c.id << "=" << c.value;
        EXPECT_EQ(sphere.TransformCartesianToShifted(pz::Vec3<double>(0, 1, 0)), pz::Vec2<int>(288000000, 0))
            << c.id << "=" << c.value;
    }
}

} // namespace SphereGeometry_test
} // namespace
