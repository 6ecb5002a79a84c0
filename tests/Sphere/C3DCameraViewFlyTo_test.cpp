// The camera view's fly-to flight over a globe drawn by a recording renderer: the segments'
// progress, the climb to the ceiling, precomputed segments, a caller's own fly function, the
// great-circle path beside GeographicLib's geodesic on a sphere, and the flight's callback.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/EasingFunctions.h>
#include <Sphere/FlyEasingData.h>
#include <support/CameraCallbackRecorder.h>
#include <support/FakeCameraClock.h>
#include <support/GlobeViewFixture.h>
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace C3DCameraViewFlyTo_test {

using Vec3d = pz::Vec3<double>;
using Quatd = pz::Quat<double>;
using Strings = std::vector<std::string>;
// Metres in one unit of camera position. Positions are measured in globe radii from the centre, so
// a point on the ground has length 1. The GeographicLib sphere further down takes the same radius,
// which keeps both sides in step.
const double kR = 6371000.0;

// Using-declarations republish these Camera members as public, so the tests can read a flight's
// end poses, its ceiling and its fly function straight from the camera.
class FlyCamera : public Camera {
public:
    using Camera::m_animStartOrientation;
    using Camera::m_animStartPosition;
    using Camera::m_animTargetOrientation;
    using Camera::m_animTargetPosition;
    using Camera::m_flightCeilingMeters;
    using Camera::m_flyFunction;
};

double AltitudeM(const Vec3d& p) { return (p.Length() - 1.0) * kR; }

// The inverse of AltitudeM: the unit vector gives the direction, its length the height. At 1000 m
// the length is 1 + 1000 / 6371000, about 1.000157.
Vec3d Above(double lon, double lat, double meters)
{
    Vec3d p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lon, lat));
    p.SetLength(1 + meters / kR);
    return p;
}

// Length of the four-component difference, taken for both signs of b with the smaller one kept.
// For unit quaternions the two squared lengths add up to 4, so the result lies between 0 for the
// same turn and the square root of 2.
double QuatDistance(const Quatd& a, const Quatd& b)
{
    // q and -q are the same turn.
    const double plus = std::hypot(std::hypot(a.x - b.x, a.y - b.y), std::hypot(a.z - b.z, a.w - b.w));
    const double minus = std::hypot(std::hypot(a.x + b.x, a.y + b.y), std::hypot(a.z + b.z, a.w + b.w));
    return std::min(plus, minus);
}

// Flights here run on a fake clock, so a test picks the exact time fraction of a step. The clock
// is installed after the base SetUp and removed after the base TearDown, so it is still in place
// while the base takes its objects down.
class ViewFlyTo : public qortest::GlobeViewTestOf<FlyCamera> {
protected:
    void SetUp() override
    {
        GlobeViewTestOf::SetUp();
        m_clock.reset(new qortest::ScopedFakeCameraClock());
        m_camera->SetFocusObject(m_globe.get());
        PlaceCamera(10, 20, 5000);
    }
    void TearDown() override
    {
        GlobeViewTestOf::TearDown();
        m_clock.reset();
    }
    // The clock moves before the update, so the step already sees the new time. Time stands still
    // between the start of a flight and the first Frame, which makes the sum of the ms values the
    // flight's elapsed time.
    void Frame(int ms)
    {
        m_clock->Advance(ms);
        m_view->Update();
    }
    int Status() const { return m_camera->GetFlightStatus(); }

    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
};

TEST_F(ViewFlyTo, DefaultSegmentFollowsTheCircularInOutCurve)
{
    m_view->FlyToDestination(pz::Vec2<double>(12, 21), pz::Vec2<double>(0, 0), 1000, 2000, nullptr, nullptr);
    ASSERT_EQ(Status(), ICameraView::eFlyToDestination);
    const Vec3d start = m_camera->m_animStartPosition, target = m_camera->m_animTargetPosition;
    EXPECT_NEAR(AltitudeM(target), 2000, 1e-6);
    // The angle at the globe's centre ignores height, so it measures the way over the ground even
    // though the flight goes from 5000 m to 2000 m.
    const double arc = CameraUtils::getAngleRadBetweenVectors(start, target);
    int elapsed = 0;
    for (int ms : {100, 200, 300, 250}) {
        SCOPED_TRACE(elapsed + ms);
        Frame(ms);
        elapsed += ms;
        const double x = elapsed / 1000.0;
        const double p = EasingFunctions::Tween_CircularInOutEasing(x);
        Vec3d pos, unused;
        Quatd q;
        // ComputeFlyStep is asked directly for the fraction the frame has just flown. Its return
        // value is the eased progress; its position goes unused, because the camera's own position
        // is what gets compared with the arc.
        EXPECT_DOUBLE_EQ(m_view->ComputeFlyStep(x, unused, q), p);
        pos = m_camera->GetPosition();
        EXPECT_NEAR(CameraUtils::getAngleRadBetweenVectors(start, pos) / arc, p, 1e-9);
    }
    Frame(150);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_NEAR((m_camera->GetPosition() - target).Length() * kR, 0, 1e-6);
}

TEST_F(ViewFlyTo, FlightBetweenTwoPoints100kmApartClimbsToAThirdOfThatOverItsFirstHalf)
{
    // Along the equator, 100 km of arc, both ends 1000 m up; linear segments, so the progress is
    // the time fraction.
    const double lonDeg = 100000.0 / kR * 180 / M_PI;
    // The end point is 100000 / 6371000 radians away, about 0.9 degrees of longitude, measured on
    // the ground and not at flight height.
    ASSERT_TRUE(m_camera->SetPosition(Above(0, 0, 1000), false));
    ICameraView::FlyEasingData linear;
    linear.easing[0] = ICameraView::EasingLinear;
    m_view->FlyToDestination(pz::Vec2<double>(lonDeg, 0), pz::Vec2<double>(0, 0), 1000, 1000, nullptr, &linear);
    ASSERT_NEAR(AltitudeM(m_camera->m_animTargetPosition), 1000, 1e-6);
    // The ceiling is 0.333 of the 100000 m ground distance, which gives 33300 m.
    EXPECT_NEAR(m_camera->m_flightCeilingMeters, 33300, 0.01);
    // The height runs evenly from the start to the ceiling up to progress 0.5, then evenly down to
    // the target. At 250 ms half of the climb is done: 1000 + 32300 * 0.5 = 17150 m. At 750 ms the
    // descent passes the same height.
    struct Sample {
        int ms;
        double meters;
    } samples[] = {{250, 1000 + (33300 - 1000) * 0.5}, {250, 33300}, {250, 33300 + (1000 - 33300) * 0.5}};
    for (const Sample& s : samples) {
        Frame(s.ms);
        EXPECT_NEAR(AltitudeM(m_camera->GetPosition()), s.meters, 0.01);
    }
    Frame(250);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_NEAR(AltitudeM(m_camera->GetPosition()), 1000, 1e-6);
}

// A computed segment carries on from the progress reached at its break. At x = 0.75 the second
// segment is half through its span from 0.5 to 1 and adds half of the 0.5 still to go: 0.5 + 0.5 *
// 0.5 = 0.75.
TEST_F(ViewFlyTo, EachSegmentCoversItsShareOfTheRemainingWay)
{
    ICameraView::FlyEasingData segments;
    segments.segmentCount = 2;
    segments.easing[0] = segments.easing[1] = ICameraView::EasingLinear;
    segments.breaks[1] = 0.5;
    m_view->FlyToDestination(pz::Vec2<double>(12, 21), pz::Vec2<double>(0, 30), 1000, 2000, nullptr, &segments);
    const Vec3d start = m_camera->m_animStartPosition, target = m_camera->m_animTargetPosition;
    const Quatd q0 = m_camera->m_animStartOrientation, q1 = m_camera->m_animTargetOrientation;
    // The last case asks beyond the end: progress stays at 1 and the pose at the target.
    struct Case {
        double x, progress;
    } cases[] = {{0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1.0, 1.0}, {1.5, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Vec3d pos;
        Quatd q;
        EXPECT_NEAR(m_view->ComputeFlyStep(c.x, pos, q), c.progress, 1e-12);
        // The position ComputeFlyStep writes lies on the straight line between the end points. The
        // built-in flight takes the progress and lays it on the great circle when it is stepped,
        // so this position is not where the camera would stand.
        EXPECT_NEAR((pos - (start + (target - start) * c.progress)).Length(), 0, 1e-12);
        // Slerp takes its fraction as a float, hence a wider tolerance here than for the position.
        EXPECT_LT(QuatDistance(q, Quatd::Slerp(q0, q1, float(c.progress))), 1e-6);
    }
    // Before the start nothing is written.
    Vec3d untouched(7, 8, 9);
    Quatd same(0.5, 0.5, 0.5, 0.5);
    // A negative x returns 0 and leaves both outputs as they were, so a caller has to fill them
    // beforehand if it reads them after such a call. At x = 0 a pose is written.
    EXPECT_EQ(m_view->ComputeFlyStep(-0.1, untouched, same), 0.0);
    EXPECT_EQ(untouched, Vec3d(7, 8, 9));
    EXPECT_EQ(same.w, 0.5);
}

TEST_F(ViewFlyTo, LastBreakAtTheEndStillEndsTheFlightAtItsDestination)
{
    // A segment that starts at 1 has no span: at x = 1 it is whole, not 0 / 0.
    ICameraView::FlyEasingData segments;
    segments.segmentCount = 2;
    segments.easing[0] = segments.easing[1] = ICameraView::EasingLinear;
    // The second segment begins where the flight ends, so its local fraction at x = 1 would be (1
    // - 1) / (1 - 1).
    segments.breaks[1] = 1.0;
    m_view->FlyToDestination(pz::Vec2<double>(12, 21), pz::Vec2<double>(0, 0), 100, 2000, nullptr, &segments);
    const Vec3d target = m_camera->m_animTargetPosition;
    Vec3d pos;
    Quatd q;
    EXPECT_EQ(m_view->ComputeFlyStep(1.0, pos, q), 1.0);
    EXPECT_NEAR((pos - target).Length(), 0, 1e-12);
    // Asked after x = 1, the halfway point still gives 0.5: the earlier call at the end does not
    // hold the progress there.
    EXPECT_DOUBLE_EQ(m_view->ComputeFlyStep(0.5, pos, q), 0.5);
    Frame(100);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_NEAR((m_camera->GetPosition() - target).Length() * kR, 0, 1e-6);
}

// The given poses are not filled in here, even for the precomputed case. The expected track still
// runs from the camera's start to its target, because the stepped flight uses a segment's progress
// and not its given position.
TEST_F(ViewFlyTo, SteppedFlightLaysTheSegmentsProgressOnTheGreatCircle)
{
    // Two linear segments with breaks (0, 0.5): computed, each covers its share of what
    // remains; precomputed, the second starts over from its given pose (no progress carried).
    struct Case {
        bool precomputed;
        // In the precomputed case the second segment begins at progress 0 when x = 0.5, so the
        // camera drops back to the start of the arc. At 0.75 the segment is half done, which gives
        // 0.5.
        double progress[3]; // at x = 0.25, 0.5, 0.75
    } cases[] = {{false, {0.25, 0.5, 0.75}}, {true, {0.25, 0.0, 0.5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.precomputed);
        m_view->FlyToCancelReset();
        // The previous case left the camera at its destination, so it has to be put back before
        // the next flight records its start pose.
        PlaceCamera(10, 20, 5000);
        ICameraView::FlyEasingData segments;
        segments.segmentCount = 2;
        segments.precomputed = c.precomputed;
        segments.easing[0] = segments.easing[1] = ICameraView::EasingLinear;
        segments.breaks[1] = 0.5;
        m_view->FlyToDestination(pz::Vec2<double>(12, 21), pz::Vec2<double>(0, 0), 1000, 5000, nullptr, &segments);
        const Vec3d start = m_camera->m_animStartPosition, target = m_camera->m_animTargetPosition;
        const double arc = CameraUtils::getAngleRadBetweenVectors(start, target);
        for (int k = 0; k < 3; ++k) {
            Frame(250);
            // acos loses some digits near 0.
            EXPECT_NEAR(CameraUtils::getAngleRadBetweenVectors(start, m_camera->GetPosition()) / arc, c.progress[k],
                        1e-6)
                << k;
        }
        Frame(250);
        EXPECT_EQ(Status(), ICameraView::eIdle);
    }
}

// A precomputed segment replaces the camera's own pose as the start of the interpolation. The
// camera stands at 10, 20 and 5000 m, yet x = 0 gives the pose at 11, 20 and 9000 m.
TEST_F(ViewFlyTo, PrecomputedSegmentStartsFromItsGivenPose)
{
    ICameraView::FlyEasingData given;
    given.precomputed = true;
    given.easing[0] = ICameraView::EasingQuadraticIn;
    given.positions[0] = Above(11, 20, 9000);
    given.orientations[0] = CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(11, 20), 45, 10);
    m_view->FlyToDestination(pz::Vec2<double>(12, 21), pz::Vec2<double>(0, 0), 1000, 2000, nullptr, &given);
    const Vec3d target = m_camera->m_animTargetPosition;
    Vec3d pos;
    Quatd q;
    EXPECT_EQ(m_view->ComputeFlyStep(0, pos, q), 0.0);
    EXPECT_EQ(pos, given.positions[0]);
    EXPECT_LT(QuatDistance(q, given.orientations[0]), 1e-6);
    // Quadratic easing squares the fraction: 0.5 * 0.5 = 0.25, so a quarter of the way from the
    // given position to the target is covered.
    EXPECT_DOUBLE_EQ(m_view->ComputeFlyStep(0.5, pos, q), 0.25);
    EXPECT_NEAR((pos - (given.positions[0] + (target - given.positions[0]) * 0.25)).Length(), 0, 1e-12);
}

// The return value of a caller's function decides when the flight ends. It returns 1 on the first
// step, so the flight completes after 10 of its 1000 ms, and the camera takes the written pose as
// it is, without any great-circle path.
TEST_F(ViewFlyTo, CustomFunctionThatArrivesAtOnceEndsAfterOneStepWithItsPose)
{
    const Vec3d there = Above(40, -10, 3000);
    const Quatd facing = CameraUtils::GetSpherePointingQuatForLonLatDeg(pz::Vec2<double>(40, -10));
    std::vector<double> asked;
    ICameraView::TFlyFunction fly([&](double t, Vec3d& pos, Quatd& q) {
        asked.push_back(t);
        pos = there;
        q = facing;
        return 1.0;
    });
    qortest::RecordingMovementCallback callback;
    m_view->FlyToDestination(1000, &callback, &fly);
    ASSERT_EQ(Status(), ICameraView::eFlyToDestination);
    Frame(10);
    // 10 ms of 1000 ms, passed on without easing.
    EXPECT_EQ(asked, std::vector<double>{0.01});
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(m_camera->GetPosition(), there);
    EXPECT_LT(QuatDistance(m_camera->GetOrientation(), facing), 1e-12);
    EXPECT_EQ(callback.told, Strings{"complete"});
    Frame(10);
    // Once the flight is over, a further update does not call the function again.
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ViewFlyTo, CustomFunctionGetsTheRawTimeFractionAndAJumpEndsItsClock)
{
    std::vector<double> asked;
    ICameraView::TFlyFunction fly([&](double t, Vec3d& pos, Quatd& q) {
        asked.push_back(t);
        pos = Above(10, 20, 5000);
        q = Quatd();
        // Anything below 1 keeps the flight going, so this function stays in flight until it is
        // asked for the end of the time.
        return t >= 1 ? 1.0 : 0.5;
    });
    m_view->FlyToDestination(200, nullptr, &fly);
    Frame(50);
    m_view->FlyToCancelJumpToDestination(true);
    Frame(10);
    // 50 of 200 ms gives 0.25. After the jump the function is asked once more, with 1.0 and not
    // with 60 / 200 = 0.3, and its return of 1 then ends the flight.
    EXPECT_EQ(asked, (std::vector<double>{0.25, 1.0}));
    EXPECT_EQ(Status(), ICameraView::eIdle);
}

TEST_F(ViewFlyTo, BuiltInFlightKeepsToTheGreatCircleBesideGeographicLib)
{
    // Generated end points; the ground track at progress p is the geodesic's point at p of its
    // length on a sphere of the same radius.
    const GeographicLib::Geodesic sphere(kR, 0.0);
    // The fixed seed makes a failing pair come up again on the next run, and the trace prints its
    // coordinates. Latitudes stop at 70 degrees to keep the end points away from the poles, where
    // longitude has no meaning.
    std::mt19937 random(153);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-70, 70);
    for (int pair = 0; pair < 20; ++pair) {
        const pz::Vec2<double> from(lon(random), lat(random)), to(lon(random), lat(random));
        SCOPED_TRACE(testing::Message() << from.x << "," << from.y << " -> " << to.x << "," << to.y);
        m_view->FlyToCancelReset();
        ASSERT_TRUE(m_camera->SetPosition(Above(from.x, from.y, 8000), false));
        m_view->FlyToDestination(to, pz::Vec2<double>(0, 0), 1000, 3000, nullptr, nullptr);
        // GeographicLib takes latitude before longitude, the reverse of the Vec2 order used by the
        // camera.
        const GeographicLib::GeodesicLine line = sphere.InverseLine(from.y, from.x, to.y, to.x);
        // Nine frames stop at 900 of 1000 ms, so the flight is still running when the next pair
        // begins. That is why the loop starts with FlyToCancelReset.
        for (int step = 1; step <= 9; ++step) {
            Frame(100);
            Vec3d unused;
            Quatd q;
            // The default easing makes progress differ from the time fraction, so the geodesic has
            // to be sampled at the eased value.
            const double p = m_view->ComputeFlyStep(step / 10.0, unused, q);
            double peerLat = 0, peerLon = 0;
            line.Position(p * line.Distance(), peerLat, peerLon);
            const pz::Vec2<double> got = CameraUtils::XYZUnitVecToLonLatDeg(m_camera->GetPosition(), false);
            EXPECT_NEAR(got.y, peerLat, 1e-7) << step;
            // The remainder takes out whole turns: 180 and -180 name the same meridian, and their
            // difference of 360 becomes 0.
            EXPECT_NEAR(std::remainder(got.x - peerLon, 360.0), 0, 1e-7) << step;
        }
    }
}

// Starting a flight tells the replaced flight's callback that it was cancelled. When both flights
// share one callback nothing is told at the change, so it hears a single "complete" from the
// flight that arrives.
TEST_F(ViewFlyTo, ReplacedFlightsCallbackHearsCanceledUnlessItIsTheSameOne)
{
    qortest::RecordingMovementCallback first, second;
    m_view->FlyToDestination(pz::Vec2<double>(12, 21), pz::Vec2<double>(0, 0), 1000, 2000, &first, nullptr);
    m_view->FlyToDestination(pz::Vec2<double>(13, 21), pz::Vec2<double>(0, 0), 1000, 2000, &second, nullptr);
    EXPECT_EQ(first.told, Strings{"canceled"});
    m_view->FlyToDestination(pz::Vec2<double>(13, 22), pz::Vec2<double>(0, 0), 1000, 2000, &second, nullptr);
    EXPECT_TRUE(second.told.empty());
    Frame(1000);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(second.told, Strings{"complete"});
    EXPECT_EQ(first.told.size(), 1u);
    const pz::Vec2<double> arrived = m_camera->GetLonLatDeg(false);
    EXPECT_NEAR(arrived.x, 13, 1e-9);
    EXPECT_NEAR(arrived.y, 22, 1e-9);
}

// The camera steps a built-in flight through a function bound to the view that started it. When
// that view goes, the function has to be cleared from the camera, or the next update would call
// into a destroyed view.
TEST_F(ViewFlyTo, BuiltInFlightEndsWithTheViewItIsBoundTo)
{
    // Another view of the same camera: its flight steps through its own fly function.
    std::unique_ptr<C3DCameraView> other(new C3DCameraView(pz::shared_ptr<Camera>(m_camera)));
    ASSERT_TRUE(other->Init(600, 800));
    other->FlyToDestination(pz::Vec2<double>(12, 21), pz::Vec2<double>(0, 0), 1000, 2000, nullptr, nullptr);
    ASSERT_EQ(Status(), ICameraView::eFlyToDestination);
    other.reset();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_FALSE(m_camera->m_flyFunction);
    const Vec3d still = m_camera->GetPosition();
    Frame(100);
    EXPECT_EQ(m_camera->GetPosition(), still);

    // A flight of this view's own stands when another view of the camera goes.
    other.reset(new C3DCameraView(pz::shared_ptr<Camera>(m_camera)));
    // The second view is created before this flight starts, because the arrival of a new view
    // stops a flight that is already running on the camera.
    m_view->FlyToDestination(pz::Vec2<double>(12, 21), pz::Vec2<double>(0, 0), 1000, 2000, nullptr, nullptr);
    other.reset();
    EXPECT_EQ(Status(), ICameraView::eFlyToDestination);
    Frame(1000);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_NEAR(m_camera->GetLonLatDeg(false).x, 12, 1e-9);
}

// A flight that nothing can step any more ends cancelled: its camera goes, its view goes, or the
// camera's last view turns to another camera. While another view still shows the camera, the
// camera's own flight stands and completes there.
TEST_F(ViewFlyTo, AFlightLeftWithoutItsViewOrItsCameraEndsCancelled)
{
    // A camera flight is started on the camera itself with GlobeFlyToCoordinate, so another view
    // can go on stepping it. A view flight is started with FlyToDestination and depends on the
    // view that began it.
    enum EFlight { eCameraFlight, eViewFlight };
    enum ELoss { eCameraGoes, eViewGoes, eViewTurnsAway, eOneOfTwoViewsGoes, eViewlessCameraGoes, eSecondViewComes };
    const struct {
        const char* name;
        EFlight flight;
        ELoss loss;
        Strings told; // right after the loss
    } cases[] = {
        {"camera's flight, the camera goes", eCameraFlight, eCameraGoes, {"canceled"}},
        {"camera's flight, its only view goes", eCameraFlight, eViewGoes, {"canceled"}},
        {"camera's flight, its only view turns to another camera", eCameraFlight, eViewTurnsAway, {"canceled"}},
        {"camera's flight, one of its two views goes", eCameraFlight, eOneOfTwoViewsGoes, {}},
        {"camera's flight without a view, the camera goes", eCameraFlight, eViewlessCameraGoes, {"canceled"}},
        // A new view starts at rest: the flight it stops hears of it.
        {"camera's flight, a second view comes", eCameraFlight, eSecondViewComes, {"canceled"}},
        {"view's flight, the view goes", eViewFlight, eViewGoes, {"canceled"}},
        {"view's flight, the view turns to another camera", eViewFlight, eViewTurnsAway, {"canceled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the camera and the views, so it is destroyed after them and can still be
        // told from their destructors.
        qortest::RecordingMovementCallback done;
        // A camera of its own for each case: the fixture keeps hold of m_camera, so dropping a
        // pointer to that one here would not destroy it.
        pz::shared_ptr<FlyCamera> camera = pz::make_shared<FlyCamera>();
        camera->SetFocusObject(m_globe.get());
        ASSERT_TRUE(camera->SetPosition(Above(10, 20, 5000), false));
        std::unique_ptr<C3DCameraView> view;
        if (c.loss != eViewlessCameraGoes) {
            view.reset(new C3DCameraView(pz::shared_ptr<Camera>(camera)));
            ASSERT_TRUE(view->Init(600, 800));
        }
        std::unique_ptr<C3DCameraView> second;
        // This view has to exist before the flight starts. Created later, it would cancel the
        // flight, which is what the eSecondViewComes case checks.
        if (c.loss == eOneOfTwoViewsGoes) {
            second.reset(new C3DCameraView(pz::shared_ptr<Camera>(camera)));
            ASSERT_TRUE(second->Init(600, 800));
        }
        if (c.flight == eCameraFlight)
            ASSERT_TRUE(camera->GlobeFlyToCoordinate(pz::Vec2<double>(12, 21), Vec3d(0, 0, 1000.0), 1000.0, &done,
                                                     ICameraView::EasingLinear));
        else
            view->FlyToDestination(pz::Vec2<double>(12, 21), pz::Vec2<double>(0, 0), 1000, 2000, &done, nullptr);
        ASSERT_NE(camera->GetFlightStatus(), ICameraView::eIdle);
        ASSERT_TRUE(done.told.empty());

        const pz::shared_ptr<FlyCamera> elsewhere = pz::make_shared<FlyCamera>();
        switch (c.loss) {
        case eCameraGoes:
        case eViewlessCameraGoes:
            // The view was built on a shared pointer to this camera, so it goes first; then
            // clearing the local pointer lets the camera go as well.
            view.reset();
            camera = pz::shared_ptr<FlyCamera>();
            break;
        case eViewGoes:
        case eOneOfTwoViewsGoes:
            view.reset();
            break;
        case eViewTurnsAway:
            view->SetCamera(pz::shared_ptr<Camera>(elsewhere));
            break;
        case eSecondViewComes:
            // Constructing the view is enough to stop the flight; Init is not called.
            second.reset(new C3DCameraView(pz::shared_ptr<Camera>(camera)));
            break;
        }
        EXPECT_EQ(done.told, c.told);
        if (c.loss == eOneOfTwoViewsGoes) {
            // The remaining view steps the flight to its end. The limit of 20 frames, 2000 ms for
            // a 1000 ms flight, keeps a flight that never ends from hanging the test.
            for (int frame = 0; frame < 20 && camera->GetFlightStatus() != ICameraView::eIdle; ++frame) {
                m_clock->Advance(100);
                second->Update();
            }
            EXPECT_EQ(done.told, Strings{"complete"});
        }
        // Told once, whatever goes after.
        const Strings once = done.told;
        // By now the flight has been told "canceled" or "complete". Taking down whatever is left
        // must not add a second message.
        view.reset();
        second.reset();
        camera = pz::shared_ptr<FlyCamera>();
        EXPECT_EQ(done.told, once);
    }
}

// A camera flight told cancelled when its last view turned away is over: the view that turns back
// to the camera finds it at rest where it stood, for a globe flight and a straight-line one.
TEST_F(ViewFlyTo, AFlightToldCancelledStaysOverWhenItsCameraIsShownAgain)
{
    const bool linear[] = {false, true};
    for (const bool straight : linear) {
        SCOPED_TRACE(straight ? "straight-line flight" : "globe flight");
        PlaceCamera(10, 20, 5000);
        qortest::RecordingMovementCallback done;
        if (straight)
            m_camera->LinearFly(Above(12, 21, 1000), 1000.0, &done, ICameraView::EasingLinear);
        else
            ASSERT_TRUE(m_camera->GlobeFlyToCoordinate(pz::Vec2<double>(12, 21), Vec3d(0, 0, 1000.0), 1000.0, &done,
                                                       ICameraView::EasingLinear));
        Frame(300);
        ASSERT_NE(Status(), ICameraView::eIdle);
        // The fixture still holds m_camera, so the camera outlives the change. It loses its last
        // view, and that alone cancels the flight.
        m_view->SetCamera(pz::shared_ptr<Camera>(pz::make_shared<FlyCamera>()));
        ASSERT_EQ(done.told, Strings{"canceled"});
        const Vec3d stood = m_camera->GetPosition();
        m_view->SetCamera(pz::shared_ptr<Camera>(m_camera));
        // 1200 ms is more than the 700 ms the flight had left, so a flight that had merely been
        // paused would move the camera and report "complete" here.
        for (int frame = 0; frame < 12; ++frame)
            Frame(100);
        EXPECT_EQ(Status(), ICameraView::eIdle);
        EXPECT_EQ(m_camera->GetPosition(), stood);
        EXPECT_EQ(done.told, Strings{"canceled"});
    }
}

// Cancelling the previous motion must not depend on the new flight having a callback. The zoom is
// still at its start when the flight replaces it.
TEST_F(ViewFlyTo, FlightWithoutACallbackStillCancelsTheOneItReplaces)
{
    qortest::RecordingMovementCallback zoom;
    ASSERT_TRUE(m_view->ZoomDirectionVec(1.5, Vec3d(1, 0, 0), 1000, ICameraView::EasingLinear, &zoom));
    m_view->FlyToDestination(pz::Vec2<double>(12, 21), pz::Vec2<double>(0, 0), 500, 2000, nullptr, nullptr);
    EXPECT_EQ(zoom.told, Strings{"canceled"});
    for (int frame = 0; frame < 10 && Status() != ICameraView::eIdle; ++frame)
        Frame(100);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    // The arrival belongs to the new flight, so the zoom's callback does not hear "complete" on
    // top of its "canceled".
    EXPECT_EQ(zoom.told, Strings{"canceled"});
}

} // namespace C3DCameraViewFlyTo_test
} // namespace
