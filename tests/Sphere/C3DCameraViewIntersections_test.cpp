// The camera view's scene queries over a fake scene core (the unit globe raised by an analytic
// terrain) and a fake collision checker: the focus, centre and horizon hits, the distance grid,
// the terrain probe of the orbit drive, the nearest object and the collision distance.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Cartographic.h>
#include <support/CameraViewFixture.h>
#include <support/FakeSceneCore.h>
#include <support/MathPrinters.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace {
namespace C3DCameraViewIntersections_test {

using Vec3d = pz::Vec3<double>;
// Positions are in globe radii, so this factor turns metres into scene units and back: a camera
// 1000 m up stands 1 + 1000 / kR from the centre.
const double kR = 6371000.0;
const double kNaN = std::nan("");

// Returns whatever centre and radius a case gives it, NaN and negative values included, so that
// the nearest object query can be fed answers it has to repair.
class SettableObject : public IGraphicObject {
public:
    SettableObject(Vec3d c, double r) : IGraphicObject(5), centre(c), radius(r) {}
    Vec3d& GetCenter() override { return centre; }
    double GetRadius() override { return radius; }
    Vec3d centre;
    double radius;
};

// The view starts without a scene core, and a test that needs one calls Connect itself. Expected
// pixels are written for a viewport of 1280 by 720, with row 0 at the top.
class Intersections : public qortest::CameraViewTest {
protected:
    // The altitude in metres.
    void Pose(double lon, double lat, double meters, double heading, double pitch)
    {
        PoseRadii(lon, lat, meters / kR, heading, pitch);
    }
    void Connect() { m_view->InitIntersection(&m_core); }
    // The segment the view casts through a pixel.
    std::pair<Vec3d, Vec3d> Ray(float x, float y) const
    {
        // The view's own GetRay is used so that recorded segments can be compared exactly. It
        // answers for the camera's present pose, so a ray asked for after the camera has moved no
        // longer matches a segment cast before.
        Vec3d nearPoint, farPoint;
        m_view->GetRay(pz::Vec2<float>(x, y), nearPoint, farPoint);
        return {nearPoint, farPoint};
    }
    // Where the ray through the pixel meets the unit globe, solved here on its own.
    Vec3d GlobeHit(float x, float y) const
    {
        const auto ray = Ray(x, y);
        Vec3d d = ray.second - ray.first;
        d.Normalize();
        const Vec3d& s = ray.first;
        // With d of length 1, the ray meets the globe where t * t + 2 * b * t + c = 0, and the
        // smaller root is the near side. From s = (2, 0, 0) along (-1, 0, 0), b = -2 and c = 3
        // give t = 1 and the hit (1, 0, 0). A ray that misses the globe takes the root of a
        // negative number and yields NaN.
        const double b = s.DotProduct(d), c = s.DotProduct(s) - 1;
        return s + d * (-b - std::sqrt(b * b - c));
    }
    double MetersFromCamera(const Vec3d& p) const { return (p - m_camera->GetPosition()).Length() * kR; }

    qortest::FakeSceneCore m_core;
    qortest::FakeTerrainCheck m_check;
};

void ExpectSegment(const std::pair<Vec3d, Vec3d>& got, const std::pair<Vec3d, Vec3d>& want, const char* what)
{
    // Exact equality is meant: both segments come from the same pose and pixel, so even a pixel
    // off by a fraction shows up.
    EXPECT_EQ(got.first, want.first) << what;
    EXPECT_EQ(got.second, want.second) << what;
}

// The same pixel's ray from wherever the camera stood: a camera moved radially keeps its axes.
void ExpectDirection(const std::pair<Vec3d, Vec3d>& got, const std::pair<Vec3d, Vec3d>& want, const char* what)
{
    // Subtracting the near point from the far one takes the camera's position out of the
    // comparison; the tolerance covers the rounding left by the different origins.
    EXPECT_NEAR(((got.second - got.first) - (want.second - want.first)).Length(), 0, 1e-9) << what;
}

TEST_F(Intersections, BeforeTheSceneCoreEveryQueryFails)
{
    Pose(10, 20, 5000, 0, 30);
    // The out parameters start with values no query would produce, so the checks below can tell
    // "left alone" from "written with a default".
    const Vec3d untouched(7, 8, 9);
    Vec3d hit = untouched;
    pz::Vec2<float> pixel(-1, -1);
    double meters = -7;
    int height = -3;
    // The first pass runs before InitIntersection was ever called. Its last statement passes a
    // null core, so the second pass covers a view that was connected to nothing.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "not connected" : "connected without a scene core");
        EXPECT_FALSE(m_view->GetFocusIntersection(hit, pixel));
        EXPECT_FALSE(m_view->GetCenterIntersection(hit, pixel));
        EXPECT_FALSE(m_view->GetCenterHorizonIntersection(hit, pixel, height));
        EXPECT_FALSE(m_view->GetCenterHorizonIntersection(hit));
        EXPECT_FALSE(m_view->GetCenterHalfHorizonIntersection(hit, true));
        EXPECT_FALSE(m_view->GetMetersToIntersectedSurface(pz::Vec2<float>(640, 360), hit, meters));
        EXPECT_FALSE(m_view->GetMetersToIntersectedSurface(4, 4, meters));
        EXPECT_FALSE(m_view->GetMetersToIntersect(meters));
        // The form without an out parameter has no other way to report failure, so -1 stands for
        // "no distance".
        EXPECT_EQ(m_view->GetMetersToIntersect(), -1.0);
        EXPECT_FALSE(m_view->GetZoomDirection(pz::Vec2<int>(10, 10), hit));
        EXPECT_EQ(hit, untouched);
        EXPECT_EQ(pixel, pz::Vec2<float>(-1, -1));
        EXPECT_EQ(meters, -7.0);
        EXPECT_EQ(height, -3);

        // Unlike the queries above, GetViewedPosition writes its result even when it returns
        // false: the point of the unit globe below the camera.
        Vec3d under = m_camera->GetPosition();
        under.Normalize();
        Vec3d viewed;
        EXPECT_FALSE(m_view->GetViewedPosition(viewed));
        EXPECT_EQ(viewed, under);
        EXPECT_EQ(m_view->GetViewedPosition(), under);
        double pitch = -1;
        EXPECT_FALSE(m_view->GetViewedPitchDeg(pitch));
        // The fallback is the camera's own pitch, again written although the call returns false.
        EXPECT_EQ(pitch, m_view->GetPitchDeg());
        double radius = 0;
        EXPECT_EQ(m_view->GetNearestObj(radius), Vec3d(0, 0, 0));
        // With no object to report, the answer is the unit globe itself: centre (0, 0, 0) and
        // radius 1.
        EXPECT_EQ(radius, 1.0);
        m_view->InitIntersection(nullptr);
    }
    EXPECT_TRUE(m_core.segments.empty());
    // A camera at the globe's centre has no point under it: the zero position stays.
    ASSERT_TRUE(m_camera->SetPosition(Vec3d(0, 0, 0), false));
    EXPECT_EQ(m_view->GetViewedPosition(), Vec3d(0, 0, 0));
}

// Pitch 0 looks along the nadir. The second case puts the focus off centre, and the point below
// the camera must still be what the focus pixel shows.
TEST_F(Intersections, StraightDownTheFocusLooksAtThePointBelow)
{
    // Above (-180, -70) rounding lifts the cosine of the two parallel vectors past 1, where an
    // unclamped angle turns NaN.
    struct Case {
        pz::Vec2<double> place, focus;
    } cases[] = {{{-180, -70}, {0.5, 0.5}}, {{-33, 51}, {0.3, 0.6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place.x);
        m_view->Set2DScreenPos(c.focus, false);
        Pose(c.place.x, c.place.y, 20000, 0, 0);
        Connect();
        // Cleared so that segment 0 is the one cast by the focus query below.
        m_core.segments.clear();
        Vec3d under = m_camera->GetPosition();
        under.Normalize();
        Vec3d hit;
        pz::Vec2<float> pixel;
        ASSERT_TRUE(m_view->GetFocusIntersection(hit, pixel));
        // The focus is a fraction of the viewport: (0.3, 0.6) is pixel (384, 432).
        EXPECT_EQ(pixel, pz::Vec2<float>(float(1280 * c.focus.x), float(720 * c.focus.y)));
        ExpectSegment(m_core.segments.at(0), Ray(pixel.x, pixel.y), "the focus ray");
        EXPECT_NEAR((m_view->GetViewedPosition() - under).Length(), 0, 1e-9);
        double pitch = kNaN;
        EXPECT_TRUE(m_view->GetViewedPitchDeg(pitch));
        // The tolerance is coarse because acos is steep near 1: a cosine one rounding step below 1
        // already comes out as roughly 1e-6 degrees.
        EXPECT_NEAR(pitch, 0, 1e-5);
        EXPECT_NEAR(m_view->GetViewedPitchDeg(), 0, 1e-5);
    }
}

TEST_F(Intersections, ViewedPositionAndPitchFallBack)
{
    Pose(10, 20, 20000, 0, 35);
    Connect();
    // The lambda captures this counter by reference, so setting it back steers later queries: at 0
    // the next ray misses, at 1 every ray hits.
    int calls = 0;
    // The focus ray misses, the centre ray hits.
    m_core.miss = [&calls](const Vec3d&, const Vec3d&) { return calls++ == 0; };
    m_view->Set2DScreenPos(pz::Vec2<double>(0.25, 0.75), false);
    ASSERT_TRUE(m_view->ComputeCamera());
    Vec3d viewed;
    EXPECT_TRUE(m_view->GetViewedPosition(viewed));
    // Exactly two rays: the centre is tried once, and only after the focus ray has missed.
    ASSERT_EQ(m_core.segments.size(), 2u);
    ExpectSegment(m_core.segments[1], Ray(640, 360), "the centre ray");
    EXPECT_NEAR((viewed - GlobeHit(640, 360)).Length(), 0, 1e-9);

    // The pitch seen from the focus hit, else the camera's own.
    calls = 1;
    double pitch = 0;
    EXPECT_TRUE(m_view->GetViewedPitchDeg(pitch));
    // The focus (0.25, 0.75) of 1280 by 720 is pixel (320, 540).
    const Vec3d p = GlobeHit(320, 540);
    Vec3d back = m_camera->GetPosition() - p, up = p;
    back.Normalize();
    up.Normalize();
    // The viewed pitch is the angle at the ground point between its vertical and the line to the
    // camera. It is the ray's angle from the nadir plus the angle the two points span at the
    // globe's centre, so 35 degrees from 20 km up becomes about 35.13.
    EXPECT_NEAR(pitch, std::acos(back.DotProduct(up)) * 180 / M_PI, 1e-6);
    EXPECT_GT(pitch, 35.0) << "seen from the ground the camera stands lower than its own pitch";
    m_core.miss = [](const Vec3d&, const Vec3d&) { return true; };
    EXPECT_FALSE(m_view->GetViewedPitchDeg(pitch));
    EXPECT_NEAR(pitch, 35, 1e-9);
    EXPECT_EQ(pitch, m_view->GetPitchDeg());
}

// The scan starts at the middle row, 360, and goes down 8 pixels at a time until a ray hits the
// globe. The last row tried is 712, which makes (712 - 360) / 8 + 1 = 45 rays when it sees only
// sky.
TEST_F(Intersections, HorizonScanStepsDownTheCentreColumn)
{
    // The camera 0.1 radii up sees the horizon at asin(1 / 1.1) from the nadir; a row y looks
    // atan((y / h - 0.5) * 2 tan 22.5) below the view axis.
    const double altitude = 0.1 * kR, horizon = std::asin(1 / 1.1) * 180 / M_PI;
    auto rowAngle = [](double y) { return std::atan((y / 720 - 0.5) * 2 * std::tan(22.5 * M_PI / 180)) * 180 / M_PI; };
    // The pitches are built from the horizon angle of about 65.4 degrees. In the second case the
    // horizon lies on row 380, so rows 360, 368 and 376 miss and 384 hits on the fourth ray. In
    // the third the bottom edge, 22.5 degrees below the axis, still looks 2.5 degrees above the
    // horizon.
    struct Case {
        const char* what;
        double pitch;
        bool found;
        float row;
        size_t rays;
    } cases[] = {
        {"horizon in the upper half", 30, true, 360, 1},
        {"sky down to row h / 2 + 20", horizon + rowAngle(380), true, 384, 4},
        {"sky down to the bottom", horizon + 25, false, 0, 45},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pose(10, 20, altitude, 0, c.pitch);
        // The expected rows hold only if the camera took the steep pitch unchanged, so a clamped
        // pose stops the test here.
        ASSERT_NEAR(m_view->GetPitchDeg(), c.pitch, 1e-9);
        m_core.segments.clear();
        Vec3d hit(7, 8, 9);
        pz::Vec2<float> pixel(-1, -1);
        int height = 0;
        ASSERT_EQ(m_view->GetCenterHorizonIntersection(hit, pixel, height), c.found);
        EXPECT_EQ(m_core.segments.size(), c.rays);
        for (size_t i = 0; i < m_core.segments.size(); ++i)
            ExpectSegment(m_core.segments[i], Ray(640, 360 + 8.0f * float(i)), "scan row");
        if (!c.found) {
            // A scan without a hit leaves the caller's point alone, and both shorter forms fail
            // with it.
            EXPECT_EQ(hit, Vec3d(7, 8, 9));
            EXPECT_FALSE(m_view->GetCenterHorizonIntersection(hit));
            EXPECT_FALSE(m_view->GetCenterHalfHorizonIntersection(hit, true));
            continue;
        }
        EXPECT_EQ(pixel, pz::Vec2<float>(640, c.row));
        EXPECT_EQ(height, 720);
        EXPECT_NEAR((hit - GlobeHit(640, c.row)).Length(), 0, 1e-9);

        // Halfway between the row and the bottom: 720 - (720 - y) * 0.5.
        const float half = 720 - (720 - c.row) * 0.5f;
        // The query finds the horizon row first and then casts the ray that counts, hence the
        // check of the last segment. Row 384 gives 720 - 336 * 0.5 = 552; passing false keeps row
        // 384.
        ASSERT_TRUE(m_view->GetCenterHalfHorizonIntersection(hit, true));
        ExpectSegment(m_core.segments.back(), Ray(640, half), "half row");
        EXPECT_NEAR((hit - GlobeHit(640, half)).Length(), 0, 1e-9);
        ASSERT_TRUE(m_view->GetCenterHalfHorizonIntersection(hit, false));
        ExpectSegment(m_core.segments.back(), Ray(640, c.row), "whole row");
        ASSERT_TRUE(m_view->GetCenterHorizonIntersection(hit));
        ExpectSegment(m_core.segments.back(), Ray(640, c.row), "one-argument form");
    }
}

// The grid casts one ray through the middle of each cell, leaves out the top row and returns the
// smallest distance in metres.
TEST_F(Intersections, DistanceGridSamplesBelowTheTopRow)
{
    Pose(10, 20, 3000, 0, 40);
    Connect();
    double meters = -7;
    // One row is refused because nothing remains once the top row is left out; zero or negative
    // counts are refused before any ray is cast.
    struct Refused {
        int columns, rows;
    } refused[] = {{4, 1}, {0, 4}, {4, 0}, {-2, 3}};
    for (const Refused& r : refused)
        EXPECT_FALSE(m_view->GetMetersToIntersectedSurface(r.columns, r.rows, meters)) << r.columns << "x" << r.rows;
    EXPECT_TRUE(m_core.segments.empty());
    EXPECT_EQ(meters, -7.0);

    ASSERT_TRUE(m_view->GetMetersToIntersectedSurface(4, 4, meters));
    // Four columns by the three lower rows make 12 rays.
    ASSERT_EQ(m_core.segments.size(), 12u);
    double nearest = 1e300;
    for (int r = 1; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Cell middles: column 0 is at x = 160, and row 1, the first one sampled, at y = 270.
            // The segments are expected row by row, left to right.
            const float x = float((c + 0.5) * 1280 / 4), y = float((r + 0.5) * 720 / 4);
            ExpectSegment(m_core.segments[size_t((r - 1) * 4 + c)], Ray(x, y), "grid cell");
            nearest = std::min(nearest, MetersFromCamera(GlobeHit(x, y)));
        }
    }
    EXPECT_NEAR(meters, nearest, 1e-6);

    // A peak under the top row is never seen by the grid, one under the bottom row is.
    const Vec3d cells[2] = {GlobeHit(160, 90), GlobeHit(640, 630)};
    for (int i = 0; i < 2; ++i) {
        // The peak stands first under the middle of the left top-row cell, pixel (160, 90), then
        // under row 630, the bottom row's middle line.
        m_core.terrain = qortest::FakeTerrains::Peak(qortest::FakeSceneCore::LonLatDeg(cells[i]), 2500, 0.02);
        m_core.highestMeters = 2500;
        ASSERT_TRUE(m_view->GetMetersToIntersectedSurface(4, 4, meters));
        if (i == 0)
            EXPECT_NEAR(meters, nearest, 1e-3) << "the top row";
        else
            EXPECT_LT(meters, nearest - 1000) << "the bottom row";
    }

    m_core.miss = [](const Vec3d&, const Vec3d&) { return true; };
    meters = -7;
    EXPECT_FALSE(m_view->GetMetersToIntersectedSurface(4, 4, meters));
    // When no ray of the grid hits, the old distance stays and only the return value tells of the
    // failure.
    EXPECT_EQ(meters, -7.0);
}

TEST_F(Intersections, MetersToIntersectTruncatesItsPixel)
{
    Pose(10, 20, 8000, 30, 20);
    Connect();
    Vec3d hit;
    double meters = 0;
    // The point is given as a fraction and cut to whole pixels: 0.3337 * 1280 = 427.1 becomes 427
    // and 0.5013 * 720 = 360.9 becomes 360, where rounding would give 361.
    ASSERT_TRUE(m_view->GetMetersToIntersect(pz::Vec2<float>(0.3337f, 0.5013f), hit, meters));
    ExpectSegment(m_core.segments.back(), Ray(427, 360), "truncated pixel");
    EXPECT_NEAR(meters, MetersFromCamera(GlobeHit(427, 360)), 1e-6);
    EXPECT_NEAR((hit - GlobeHit(427, 360)).Length(), 0, 1e-12);

    // The 2D screen position first, then the centre; -1 when both miss.
    m_view->Set2DScreenPos(pz::Vec2<double>(0.25, 0.75), false);
    ASSERT_TRUE(m_view->ComputeCamera());
    m_core.segments.clear();
    EXPECT_NEAR(m_view->GetMetersToIntersect(), MetersFromCamera(GlobeHit(320, 540)), 1e-6);
    ExpectSegment(m_core.segments.at(0), Ray(320, 540), "the position's pixel");
    int calls = 0;
    // Only the first ray misses, so the position's pixel fails and the query has to go on to the
    // centre.
    m_core.miss = [&calls](const Vec3d&, const Vec3d&) { return calls++ == 0; };
    EXPECT_NEAR(m_view->GetMetersToIntersect(), MetersFromCamera(GlobeHit(640, 360)), 1e-6);
    ExpectSegment(m_core.segments.back(), Ray(640, 360), "the centre");
    m_core.miss = [](const Vec3d&, const Vec3d&) { return true; };
    EXPECT_EQ(m_view->GetMetersToIntersect(), -1.0);
}

// No collision checker is set here, so the terrain height can only come from the scene core's hit:
// 8000 - 3000 = 5000 m.
TEST_F(Intersections, DistanceIsToTheTerrainTheSceneSees)
{
    // Straight down onto a 3000 m peak: the distance is to its top, not to the sphere.
    Pose(10, 20, 8000, 0, 0);
    Connect();
    m_core.terrain = qortest::FakeTerrains::Peak(pz::Vec2<double>(10, 20), 3000, 0.5);
    m_core.highestMeters = 3000;
    double meters = 0;
    ASSERT_TRUE(m_view->GetMetersToIntersect(meters));
    EXPECT_NEAR(meters, 5000, 1.0);
}

TEST_F(Intersections, ZoomDirectionIsTheFarPointOfThePixel)
{
    Pose(10, 20, 8000, 30, 20);
    Connect();
    Vec3d farPoint;
    ASSERT_TRUE(m_view->GetZoomDirection(pz::Vec2<int>(100, 650), farPoint));
    // Despite the query's name the result is a position, the far end of the pixel's ray, neither a
    // unit vector nor a hit on the globe.
    EXPECT_EQ(farPoint, Ray(100, 650).second);
}

TEST_F(Intersections, ZoomDirectionKeepsThePixelAsTheZoomsScreenPointOnlyWhenItAnswers)
{
    // The using declaration makes the camera's zoom point readable from the test, which is why
    // this test builds a view and camera of its own.
    class ScreenPointCamera : public Camera {
    public:
        using Camera::m_zoomScreenPoint;
    };
    pz::shared_ptr<ScreenPointCamera> camera = pz::make_shared<ScreenPointCamera>();
    C3DCameraView view{pz::shared_ptr<Camera>(camera)};
    ASSERT_TRUE(view.Init(1280, 720));
    const Vec3d untouched(7, 8, 9);
    Vec3d farPoint = untouched;
    EXPECT_FALSE(view.GetZoomDirection(pz::Vec2<int>(100, 650), farPoint));
    EXPECT_EQ(farPoint, untouched);
    // A refused query must not leave a zoom point behind in the camera; it still holds (0, 0).
    EXPECT_EQ(camera->m_zoomScreenPoint, pz::Vec2<int>(0, 0));
    view.InitIntersection(&m_core);
    ASSERT_TRUE(view.GetZoomDirection(pz::Vec2<int>(100, 650), farPoint));
    EXPECT_EQ(camera->m_zoomScreenPoint, pz::Vec2<int>(100, 650));
}

TEST_F(Intersections, DirectionBetweenPoints)
{
    Connect();
    // Two points that coincide have no direction between them, so the camera's heading turned by
    // 180 degrees is returned, kept from -180 up to but not including 180: -120 becomes 60 and 0
    // becomes -180.
    struct Case {
        double heading, reverse;
    } cases[] = {{30, -150}, {-120, 60}, {0, -180}, {179, -1}};
    for (const Case& c : cases) {
        Pose(10, 20, 8000, c.heading, 30);
        // This place is far from the camera at (10, 20), which shows that the fallback takes the
        // heading from the camera and not from the points.
        const Vec3d p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(40, -10));
        EXPECT_NEAR(m_view->GetDirectionTargetRelative(p, p), c.reverse, 1e-6) << c.heading;
        // Less than a metre apart, and the same direction at another length.
        const Vec3d beside = p + Vec3d(0, 0, 0.5 / kR);
        // Multiplying by 3 changes only the length. Only directions count, so the points still lie
        // about half a metre apart and the fallback applies.
        EXPECT_NEAR(m_view->GetDirectionTargetRelative(p * 3.0, beside), c.reverse, 1e-6) << c.heading;
    }
    const Vec3d from = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 0));
    // Points a whole degree apart give a true bearing whatever the camera's heading: north is 0
    // and west is -90.
    EXPECT_NEAR(m_view->GetDirectionTargetRelative(from, CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 1))), 0,
                1e-9);
    EXPECT_NEAR(m_view->GetDirectionTargetRelative(from * 2.0, CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(-1, 0))),
                -90, 1e-9);
}

// The probe casts a ray near the bottom of the centre column, reads the ground height where it
// hits, reports the camera's height above it and lifts the camera when it is less than 25 m above
// the ground.
TEST_F(Intersections, TerrainProbeKeepsTheCameraAboveTheGround)
{
    // The probe has 8 attempts, starting at row 718. A miss uses one up and keeps the row, while a
    // hit at or below sea level moves 4 pixels up, so eight such hits end at 718 - 7 * 4 = 690.
    // The expected height is the one before any lift: at 110 m over land of 100 m it is 10, while
    // the camera goes to 125 m.
    struct Case {
        const char* what;
        double altitude, terrain;
        // How many of the first rays miss; 8 uses up all attempts, so no ground is reported and
        // the plain altitude comes back.
        int missFirst;
        // The flag is also true when sea level hits moved the row, even where the camera keeps its
        // 1000 m. In the last case the camera does move: from -10 m to -30 + 25 = -5 m.
        bool adjusted;
        double meters, distance;
        size_t rays;
        float lastRow;
    } cases[] = {
        {"high above flat land", 1000, 100, 0, false, 900, 1 + 1000 / kR, 1, 718},
        {"too low over flat land", 110, 100, 0, true, 10, 1 + 125 / kR, 1, 718},
        {"misses use attempts, the pixel stays", 1000, 100, 3, false, 900, 1 + 1000 / kR, 4, 718},
        {"nothing hit", 1000, 100, 8, false, 1000, 1 + 1000 / kR, 8, 718},
        {"sea level moves the probe up", 1000, 0, 0, true, 1000, 1 + 1000 / kR, 8, 690},
        {"a hollow below sea level", 1000, -30, 0, true, 1000, 1 + 1000 / kR, 8, 690},
        {"just above a hollow", -10, -30, 0, true, -10, 1 - 5 / kR, 8, 690},
    };
    m_camera->SetCollisionCheck(&m_check);
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pose(10, 20, c.altitude, 0, 60);
        m_core.terrain = qortest::FakeTerrains::Flat(c.terrain);
        m_core.lowestMeters = m_core.highestMeters = c.terrain;
        // Rays meet the scene core's terrain while ground heights are also read through the
        // collision checker, so both fakes must describe the same land.
        m_check.terrain = m_core.terrain;
        int calls = 0;
        m_core.miss = [&calls, &c](const Vec3d&, const Vec3d&) { return calls++ < c.missFirst; };
        m_core.segments.clear();
        m_check.elevationModes.clear();
        // The flag starts as the opposite of the expected value, so a call that forgot to write it
        // would fail.
        bool topography = false, adjusted = !c.adjusted;
        double meters = 0;
        int reserved = 7;
        pz::Vec2<double> lonLat;
        ASSERT_TRUE(m_view->getElevationOnPointMetersAndSetCameraAltitudeAboveTopo(topography, meters, reserved, lonLat,
                                                                                 adjusted, true));
        EXPECT_EQ(reserved, 0);
        EXPECT_EQ(adjusted, c.adjusted);
        EXPECT_EQ(topography, c.missFirst < 8);
        EXPECT_NEAR(meters, c.meters, 1e-6);
        EXPECT_NEAR(lonLat.x, 10, 1e-9);
        EXPECT_NEAR(lonLat.y, 20, 1e-9);
        EXPECT_NEAR(m_camera->GetPosition().Length(), c.distance, 1e-12);
        ASSERT_EQ(m_core.segments.size(), c.rays);
        // Only directions are compared, because the camera may have been lifted between casting
        // the probe and asking for the ray here.
        ExpectDirection(m_core.segments.back(), Ray(640, c.lastRow), "last probe");
        if (c.rays > 1)
            ExpectDirection(m_core.segments[c.rays - 2], Ray(640, c.missFirst ? c.lastRow : c.lastRow + 4), "probe before");
        // The flag reaches the checker inverted, through the camera's inverted mode.
        for (const auto& mode : m_check.elevationModes)
            EXPECT_EQ(mode, std::make_pair(1, false));
    }
}

TEST_F(Intersections, TerrainProbeReadsTheTerrainItHit)
{
    // On a ramp rising eastwards, looking east: the probe sees land higher than under the camera.
    m_camera->SetCollisionCheck(&m_check);
    Connect();
    Pose(10, 20, 5000, 90, 70);
    // The ramp climbs 2000 m per degree from longitude 9, so the ground under the camera at
    // longitude 10 is 2000 m high. The camera at 5000 m stays well clear and needs no lift.
    m_core.terrain = m_check.terrain = qortest::FakeTerrains::Ramp(9, 2000);
    m_core.lowestMeters = -1e5;
    m_core.highestMeters = 1e5;
    bool topography = false, adjusted = true;
    double meters = 0;
    int reserved = 0;
    pz::Vec2<double> lonLat;
    ASSERT_TRUE(
        m_view->getElevationOnPointMetersAndSetCameraAltitudeAboveTopo(topography, meters, reserved, lonLat, adjusted, false));
    ASSERT_EQ(m_core.segments.size(), 1u);
    Vec3d hit;
    IGraphicObject* object = nullptr;
    // The recorded segment is run through the core again to learn where the probe met the ramp.
    ASSERT_TRUE(m_core.CalcIntersection(m_core.segments[0].first, m_core.segments[0].second, hit, object, nullptr));
    // The probe works with ground heights in whole metres, so the expected one is rounded the same
    // way.
    const double t = std::lround(m_core.terrain(qortest::FakeSceneCore::LonLatDeg(hit)));
    EXPECT_GT(t, 2000 + 20) << "east of the camera";
    EXPECT_NEAR(meters, 5000 - t, 1e-6);
    EXPECT_FALSE(adjusted);
    // Passing false as the last argument gives mode 0, where true gave mode 1 in the test above.
    EXPECT_EQ(m_check.elevationModes.back(), std::make_pair(0, false));
}

// These queries need only the collision checker, so the scene core is never connected.
TEST_F(Intersections, TopographyAtAPlace)
{
    m_camera->SetCollisionCheck(&m_check);
    m_check.terrain = qortest::FakeTerrains::Ramp(0, 100);
    Cartographic place;
    place.longitude = 2.5;
    place.latitude = 45;
    place.altitude = 100;
    // The ramp rises 100 m per degree from longitude 0, so longitude 2.5 is 250 m high; the
    // place's own altitude of 100 is left out of this answer.
    EXPECT_EQ(m_view->GetTopographyAltitudeMeters(place), 250.0);
    m_view->SetCameraPositionAboveTopography(place);
    // The place's altitude counts from the ground: 250 + 100 = 350 m above the sphere.
    EXPECT_NEAR(m_camera->GetAltitudeMetersToFocusedSphereSurface(), 350, 1e-6);
    EXPECT_NEAR(m_camera->GetLonLatDeg(false).x, 2.5, 1e-9);
    EXPECT_NEAR(m_camera->GetLonLatDeg(false).y, 45, 1e-9);
    EXPECT_NEAR(m_view->GetAltitudeMetersToSphereSurface(), 350, 1e-6);

    EXPECT_TRUE(m_view->isTopographyAvailable());
    EXPECT_TRUE(m_view->is3Dtopomap());
    // Losing the 3D data switches off only the 3D answer; taking the checker away below switches
    // off both and makes the ground height 0.
    m_check.has3d = false;
    EXPECT_FALSE(m_view->is3Dtopomap());
    m_camera->SetCollisionCheck(nullptr);
    EXPECT_FALSE(m_view->isTopographyAvailable());
    EXPECT_FALSE(m_view->is3Dtopomap());
    EXPECT_EQ(m_view->GetTopographyAltitudeMeters(place), 0.0);

    EXPECT_EQ(C3DCameraView::GetMinimumAltitudeMeters(), 25.0);
    EXPECT_EQ(C3DCameraView::GetMaximumDistanceFromOriginAllowed(), 8.0);
    // The same limit in metres: 8 radii * 6371000.
    EXPECT_EQ(C3DCameraView::GetMaximumDistanceFromOriginAllowedMeters(), 50968000.0);
    EXPECT_EQ(m_view->GetElevatedAltitude(), 0.0);
}

// A bad radius is replaced by 1 and the centre kept. A NaN in the centre discards the whole
// object, good radius included, and the unit globe is returned.
TEST_F(Intersections, NearestObjectMendsBadAnswers)
{
    Pose(10, 20, 8000, 0, 30);
    Connect();
    struct Case {
        const char* what;
        Vec3d centre;
        double radius;
        Vec3d wantCentre;
        double wantRadius;
    } cases[] = {
        {"a plain object", Vec3d(0.5, -1, 2), 0.25, Vec3d(0.5, -1, 2), 0.25},
        {"a negative radius", Vec3d(0.5, -1, 2), -3, Vec3d(0.5, -1, 2), 1},
        {"a NaN radius", Vec3d(0.5, -1, 2), kNaN, Vec3d(0.5, -1, 2), 1},
        {"a NaN centre", Vec3d(0.5, kNaN, 2), 0.25, Vec3d(0, 0, 0), 1},
    };
    for (const Case& c : cases) {
        SettableObject object(c.centre, c.radius);
        m_core.nearest = &object;
        double radius = -9;
        EXPECT_EQ(m_view->GetNearestObj(radius), c.wantCentre) << c.what;
        EXPECT_EQ(radius, c.wantRadius) << c.what;
    }
    EXPECT_EQ(m_core.nearestAskedAt, m_camera->GetPosition());
    // The core held a pointer to an object that ended with its loop pass, so it must be cleared
    // before the next query. Without an object the unit globe is the answer again.
    m_core.nearest = nullptr;
    double radius = -9;
    EXPECT_EQ(m_view->GetNearestObj(radius), Vec3d(0, 0, 0));
    EXPECT_EQ(radius, 1.0);
}

TEST_F(Intersections, CollisionDistanceRoundsToMetres)
{
    Pose(10, 20, 8000, 45, 30);
    EXPECT_EQ(m_view->GetCollisionMetersToNearestObjectFromCameraPosition(), 0.0) << "no checker";
    m_camera->SetCollisionCheck(&m_check);
    // The checker's offset has 32 units to the metre, and the result is (offset + 16) / 32 rounded
    // down. So 47 gives 63 / 32, which is 1, and -17 gives -1 / 32, which is -1, while -16 gives
    // 0. Adding 16 wraps for INT_MAX - 15 and above; INT_MAX - 16 is the largest offset that still
    // comes out positive.
    struct Case {
        int offset;
        double meters;
    } cases[] = {{47, 1}, {-48, -1}, {15, 0}, {16, 1}, {-16, 0}, {-17, -1}, {320, 10}, {INT_MIN, -67108864},
                 // "No collision" keeps the 32-bit wrap: far clear, like INT_MIN, not deep inside.
                 {INT_MAX, -67108864}, {INT_MAX - 15, -67108864}, {INT_MAX - 16, 67108863}};
    for (const Case& c : cases) {
        m_check.collisionOffset = c.offset;
        EXPECT_EQ(m_view->GetCollisionMetersToNearestObjectFromCameraPosition(), c.meters) << c.offset;
    }
    // The checker keeps what it was last asked: the camera's position and its three axes, in the
    // order right, up, forward.
    EXPECT_EQ(m_check.collisionPosition, m_camera->GetPosition());
    const pz::Quat<double>& q = m_camera->GetOrientation();
    ASSERT_EQ(m_check.collisionAxes.size(), 3u);
    EXPECT_EQ(m_check.collisionAxes[0], CameraUtils::GetRightVector(q));
    EXPECT_EQ(m_check.collisionAxes[1], CameraUtils::GetUpVector(q));
    EXPECT_EQ(m_check.collisionAxes[2], CameraUtils::GetForwardVector(q));

    // Another pose's axes, not the camera's.
    const pz::Quat<double> other = CameraUtils::GetSpherePointingQuatForLonLatDeg(pz::Vec2<double>(-70, 5));
    const Vec3d where(0, 2, 0);
    m_check.collisionOffset = 47;
    // The position and orientation passed in must both reach the checker; the camera still stands
    // in its old pose, so a mix-up of the two would show in the checks below.
    EXPECT_EQ(m_view->GetCollisionMetersToNearestObjectFromSpecifiedPosition(where, other), 1.0);
    EXPECT_EQ(m_check.collisionPosition, where);
    EXPECT_EQ(m_check.collisionAxes[0], CameraUtils::GetRightVector(other));
    EXPECT_EQ(m_check.collisionAxes[1], CameraUtils::GetUpVector(other));
    EXPECT_EQ(m_check.collisionAxes[2], CameraUtils::GetForwardVector(other));
}


} // namespace C3DCameraViewIntersections_test
} // namespace
