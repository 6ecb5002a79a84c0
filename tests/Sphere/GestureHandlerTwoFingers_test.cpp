/*
 * Plays two-finger touches to the handler and checks how the camera turns, zooms, tilts or stays
 * put. The pinch fixture remembers where the fingers went down and where they last were, so
 * successive steps form one gesture; the shove fixture takes those positions as arguments. Both
 * let the view compute the camera after each event, before a pose is read. Ground points found
 * before a step are projected again afterwards to see whether they stayed under the fingers.
 */
#include <support/GestureHandlerFixture.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
namespace GestureHandlerTwoFingers_test {

using GH = GestureHandler;
using V = pz::Vec2<int>;

constexpr double kPi = 3.14159265358979323846;

class PinchTest : public qortest::GestureHandlerTest {
protected:
    // One pinch event: the fingers go from where they were to a, b (p7 as given).
    void Step(V a, V b, bool noPivot = false, V pivot = V(0, 0))
    {
        m_handler->TranslateRotateScale(m_down1, m_down2, m_at1, m_at2, a, b, noPivot, pivot);
        m_view->ComputeCamera();
        // The new positions become the previous ones after the event has been handled, so the next
        // step continues from here.
        m_at1 = a;
        m_at2 = b;
    }
    void Down(V a, V b)
    {
        // Touch-down and last position start out equal, which is how a new gesture begins: no
        // movement yet.
        m_down1 = m_at1 = a;
        m_down2 = m_at2 = b;
    }
    // The fingers turned by deg about their midpoint.
    std::pair<V, V> Turned(double deg) const
    {
        const double cx = (m_at1.x + m_at2.x) * 0.5, cy = (m_at1.y + m_at2.y) * 0.5;
        const double r = deg * kPi / 180, c = std::cos(r), s = std::sin(r);
        auto turn = [&](V p) {
            const double x = p.x - cx, y = p.y - cy;
            // Positions are whole pixels, so small turns are rounded: 3 degrees on fingers at
            // (200, 400) and (400, 400) moves them to (200, 395) and (400, 405).
            return V(int(std::lround(cx + c * x - s * y)), int(std::lround(cy + s * x + c * y)));
        };
        return {turn(m_at1), turn(m_at2)};
    }
    double Heading() const
    {
        const double h = m_view->GetHeadingDeg(false);
        // Folds the heading into -180 to 180, so a small turn across north gives a small
        // difference: 359 becomes -1.
        return h > 180 ? h - 360 : h;
    }

    V m_down1, m_down2, m_at1, m_at2;
};

// Turns of 10, 10, 3, -3, -3, -3 degrees: the first never turns, the change of sense inside the
// dead zone locks, the next step in the same sense unlocks, and only then the twist resumes.
TEST_F(PinchTest, TwistWaitsAfterTheFirstStepAndAfterASmallChangeOfSense)
{
    Place(10, 20, 100000, 0, 0);
    ClearGestures(0x20000);
    Down(V(200, 400), V(400, 400));
    const std::vector<double> turns = {10, 10, 3, -3, -3, -3};
    std::vector<double> turned;
    for (double t : turns) {
        const double before = Heading();
        const std::pair<V, V> next = Turned(t);
        Step(next.first, next.second);
        turned.push_back(Heading() - before);
    }
    // The twist is measured in view fractions, so a 600 x 800 view shows less than the pixels do.
    auto about = [](double deg, double got) { return std::fabs(got) > 0.6 * deg && std::fabs(got) < 1.05 * deg; };
    EXPECT_NEAR(0, turned[0], 1e-9);
    EXPECT_TRUE(about(10, turned[1])) << turned[1];
    EXPECT_TRUE(about(3, turned[2])) << turned[2];
    // The sign of the product compares the sense of two turns without saying which sense is
    // positive.
    EXPECT_GT(turned[1] * turned[2], 0);
    EXPECT_NEAR(0, turned[3], 1e-9);
    EXPECT_NEAR(0, turned[4], 1e-9);
    EXPECT_TRUE(about(3, turned[5])) << turned[5];
    EXPECT_LT(turned[2] * turned[5], 0);
    EXPECT_EQ(GH::eOnPinch, m_handler->m_inputFunction);
}

// The previous pinch ended on a 10 degree twist: a new one forgets it.
TEST_F(PinchTest, ANewPinchStartsUnturned)
{
    Place(10, 20, 100000, 0, 0);
    ClearGestures(0x20000);
    Down(V(200, 400), V(400, 400));
    for (double t : {10.0, 10.0})
        Step(Turned(t).first, Turned(t).second);
    // Other touch-down positions mark a new pinch, whose first step must stay unturned again.
    Down(V(210, 380), V(390, 420));
    std::vector<double> turned;
    for (double t : {12.0, 12.0}) {
        const double before = Heading();
        const std::pair<V, V> next = Turned(t);
        Step(next.first, next.second);
        turned.push_back(Heading() - before);
    }
    EXPECT_NEAR(0, turned[0], 1e-9);
    EXPECT_GT(std::fabs(turned[1]), 6);
}

// The pivot's world point stays where it shows; without a pivot nothing turns at all.
TEST_F(PinchTest, TwistPivotIsTheStillFingerOrThePreviousMidpoint)
{
    struct Case {
        const char* what;
        bool noPivot;
        bool midpoint;
    };
    for (const Case& c : {Case{"midpoint", false, true}, Case{"still finger", false, false},
                          Case{"no pivot", true, false}}) {
        Place(10, 20, 100000, 0, 0);
        Bind();
        ClearGestures(0x20000);
        Down(V(200, 400), V(400, 400));
        // Uses up the first step of the pinch, which does not turn, so that the next one can
        // twist.
        Step(V(200, 405), V(400, 395));
        // The second finger stays; the first one swings about it by 12 degrees.
        const double r = 12 * kPi / 180;
        const V still = m_at2;
        // The first finger goes from (200, 405) to (204, 358) while the second one rests at (400,
        // 395).
        const V moved(int(std::lround(still.x - 200 * std::cos(r))), int(std::lround(still.y + 5 - 200 * std::sin(r))));
        // A pivot of (0, 0) makes the handler take the midpoint of the previous positions, here
        // (300, 400); any other value in this table is the still finger or goes with the noPivot
        // flag.
        const V pivot = c.noPivot ? V(-1, -1) : (c.midpoint ? V(0, 0) : still);
        const pz::Vec2<float> pivotPixel =
            c.midpoint ? pz::Vec2<float>((m_at1.x + m_at2.x) * 0.5f, (m_at1.y + m_at2.y) * 0.5f)
                       : pz::Vec2<float>(float(still.x), float(still.y));
        pz::Vec3<double> under;
        // The world point under the pivot has to be found before the step, as the camera moves
        // afterwards.
        ASSERT_TRUE(Ground(pivotPixel, under));
        const double before = Heading();
        Step(moved, still, c.noPivot, pivot);
        if (c.noPivot) {
            EXPECT_NEAR(0, Heading() - before, 1e-9) << c.what;
            continue;
        }
        EXPECT_GT(std::fabs(Heading() - before), 5) << c.what;
        const pz::Vec2<double> shown = Screen(under);
        EXPECT_NEAR(pivotPixel.x, shown.x, 0.5) << c.what;
        EXPECT_NEAR(pivotPixel.y, shown.y, 0.5) << c.what;
    }
}

// The grabbed points keep their apparent distance and the midpoint's point follows the midpoint:
// a finger-distance zoom would leave neither in place.
TEST_F(PinchTest, SpreadingKeepsBothGrabbedPointsUnderTheFingers)
{
    for (double altitude : {2000.0, 300000.0}) {
        Place(10, 20, altitude, 0, 0);
        Bind();
        ClearGestures(0x40000);
        Down(V(250, 420), V(350, 380));
        pz::Vec3<double> g1, g2, mid;
        ASSERT_TRUE(Ground(pz::Vec2<float>(250, 420), g1));
        ASSERT_TRUE(Ground(pz::Vec2<float>(350, 380), g2));
        ASSERT_TRUE(Ground(pz::Vec2<float>(300, 400), mid));
        // The finger distance doubles, from (100, 40) to (200, 80), and the midpoint moves from
        // (300, 400) to (310, 410). Those are the values expected on the screen below.
        Step(V(210, 450), V(410, 370));
        const double shown = (Screen(g1) - Screen(g2)).Length();
        EXPECT_NEAR(pz::Vec2<double>(200, 80).Length(), shown, 0.03 * shown) << altitude;
        const pz::Vec2<double> m = Screen(mid);
        EXPECT_NEAR(310, m.x, 2) << altitude;
        EXPECT_NEAR(410, m.y, 2) << altitude;
        EXPECT_LT(AltitudeM(), altitude) << altitude;
    }
}

TEST_F(PinchTest, AFingerOnTheSkyScalesByTheGlobeFingerOnly)
{
    Place(10, 20, 3000, 0, 75);
    pz::Vec3<double> ground, sky;
    ASSERT_TRUE(Ground(pz::Vec2<float>(200, 700), ground));
    ASSERT_FALSE(Ground(pz::Vec2<float>(400, 20), sky));
    const double heading = Heading();
    Down(V(200, 700), V(400, 20));
    Step(V(190, 712), V(420, 5));
    EXPECT_TRUE(m_handler->m_fingerMissing);
    EXPECT_EQ(2, m_handler->m_missingFinger);
    // The grab distance is measured from the camera's starting place, not from where the step has
    // moved it.
    EXPECT_NEAR((ground - At(10, 20, 3000)).Length(), m_handler->m_grabDistance, 1e-6);
    EXPECT_NEAR(heading, Heading(), 1e-9);
    EXPECT_LT(AltitudeM(), 3000);

    Place(10, 20, 3000, 0, 75);
    Bind();
    const double before = AltitudeM();
    // With both fingers on the sky there is nothing to scale by, so the event must leave the
    // altitude exactly as it was.
    Down(V(200, 10), V(400, 20));
    Step(V(190, 5), V(420, 25));
    EXPECT_EQ(GH::eNoInputFunction, m_handler->m_inputFunction);
    EXPECT_EQ(before, AltitudeM());
}

TEST_F(PinchTest, NearTheGroundSpreadingIsRefusedAndPinchingStillZoomsOut)
{
    qortest::FakeTerrainCheck check;
    for (double ground : {0.0, 500.0}) {
        check.terrain = qortest::FakeTerrains::Flat(ground);
        // The scene and the collision check get the same ground height, so the camera is 30 m
        // above ground for both.
        m_scene.terrain = qortest::FakeTerrains::Flat(ground);
        m_scene.lowestMeters = m_scene.highestMeters = ground;
        m_camera->SetCollisionCheck(&check);
        Place(10, 20, ground + 30, 0, 0);
        Bind();
        ClearGestures(0x40000);
        const qortest::GestureHandlerTest::Pose start = Now();
        Down(V(250, 400), V(350, 400));
        // Spreading from 100 to 300 pixels would zoom in, and the whole step is refused: the pose
        // does not change at all. The opposite movement afterwards clears the block.
        Step(V(150, 400), V(450, 400));
        EXPECT_TRUE(m_handler->m_zoomInBlocked) << ground;
        EXPECT_EQ(0, Gap(start, Now())) << ground;
        Down(V(150, 400), V(450, 400));
        Step(V(250, 400), V(350, 400));
        EXPECT_FALSE(m_handler->m_zoomInBlocked) << ground;
        EXPECT_GT(AltitudeM(), ground + 30) << ground;
    }
    // The check is a local object, so the camera must let go of its address before the test
    // returns.
    m_camera->SetCollisionCheck(nullptr);
}

class ShoveTest : public qortest::GestureHandlerTest {
protected:
    // The angle in degrees that the camera's forward vector turned, signed by the pitch change.
    double Tilted(V a, V b, V c)
    {
        // The forward vector gives the size of the tilt and the pitch gives its sign. The
        // arguments are the touch-down midpoint, the previous one and the current one.
        const pz::Vec3<double> f = m_camera->GetForwardVector();
        const double pitch = m_view->GetPitchDeg();
        m_handler->TwoTouchPointOnShove(0, a, b, c);
        m_view->ComputeCamera();
        const double turned = CameraUtils::getAngleRadBetweenVectors(f, m_camera->GetForwardVector()) * 180 / kPi;
        return m_view->GetPitchDeg() >= pitch ? turned : -turned;
    }
};

TEST_F(ShoveTest, OneViewHeightTiltsEightDegreesWithinPitchZeroToSeventy)
{
    struct Case {
        double pitch;
        int dy; // b.y - c.y
        double tilt;
    };
    const std::vector<Case> cases = {
        {30, 800, 8}, {30, -800, -8}, {30, 400, 4}, {65, 800, 0}, {65, -800, -8}, {4, -800, 0},
    };
    for (const Case& c : cases) {
        Place(10, 20, 5000, 0, c.pitch);
        Bind();
        const double t = Tilted(V(300, 500), V(300, 500), V(300, 500 - c.dy));
        EXPECT_NEAR(c.tilt, t, 0.05) << "pitch " << c.pitch << ", dy " << c.dy;
        EXPECT_EQ(GH::eOnTouchShove, m_handler->m_inputFunction);
    }
}

TEST_F(ShoveTest, TheShoveKeepsItsAxisAndPivotForItsWholeLife)
{
    Place(10, 20, 5000, 0, 20);
    Tilted(V(300, 500), V(300, 500), V(300, 420));
    const pz::Vec3<double> pivot = m_handler->m_shovePivot, axis = m_handler->m_shoveAxis;
    // The touch-down midpoint is the same, so axis and pivot are kept although the camera has
    // moved. 80 of 800 pixels give a tenth of 8 degrees, 0.8.
    const double second = Tilted(V(300, 500), V(300, 420), V(300, 340));
    EXPECT_NEAR(0.8, second, 0.05);
    EXPECT_EQ(pivot, m_handler->m_shovePivot);
    EXPECT_EQ(axis, m_handler->m_shoveAxis);
    // Another touch-down midpoint starts a new shove at the camera's new pose.
    Tilted(V(310, 500), V(310, 500), V(310, 420));
    EXPECT_NE(pivot, m_handler->m_shovePivot);
}

TEST_F(ShoveTest, AViewOfHeightZeroDividesByOne)
{
    Place(10, 20, 5000, 0, 30);
    m_view->SetViewSizes(pz::Vec2<int>(600, 0), false);
    Bind();
    // With the height taken as 1, a single pixel counts as a full view height: 1 / 1 x 8 = 8
    // degrees.
    EXPECT_NEAR(8, Tilted(V(300, 0), V(300, 1), V(300, 0)), 0.05);
}

TEST_F(ShoveTest, WithoutTrackingObserverTheLimitsStayZero)
{
    // Pitch: the tracked object's 45 degrees plus the shove's 8 lies outside (0, 0) unless an
    // observer widens the limits.
    for (bool observer : {false, true}) {
        Place(10, 20, 5000, 0, 30);
        Bind();
        Track();
        if (observer) {
            m_observer.writeLimits = true;
            m_camera->GetTrackTouchControllers().push_back(&m_observer);
        }
        m_tracked.requests.clear();
        // The midpoint moves by 800 pixels, one view height, which asks for 45 + 8 = 53 degrees.
        m_handler->TwoTouchPointOnShove(0, V(300, 500), V(300, 500), V(300, -300));
        const std::vector<int> codes = m_tracked.Codes();
        EXPECT_EQ(observer, std::count(codes.begin(), codes.end(), 1) == 1) << observer;
        if (observer) {
            EXPECT_NEAR(53, m_tracked.pitch, 1e-6);
        }
    }
}

TEST_F(PinchTest, TrackingWithoutObserverTakesAnyDistanceAndOnlyAZeroHeading)
{
    Place(10, 20, 5000, 0, 30);
    Track();
    Down(V(250, 400), V(350, 400));
    // The fingers spread along a level line, so the distance changes and the heading stays 0,
    // which is inside the limits of 0 and 0. This also uses up the first step, so the next one can
    // turn.
    Step(V(240, 400), V(360, 400));
    std::vector<int> codes = m_tracked.Codes();
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), 3)) << "the distance is set";
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), 2)) << "a heading of exactly 0 is set";
    EXPECT_EQ(ICameraView::eTracking, Status());

    m_tracked.requests.clear();
    const std::pair<V, V> next = Turned(10);
    Step(next.first, next.second);
    codes = m_tracked.Codes();
    EXPECT_EQ(0, std::count(codes.begin(), codes.end(), 2)) << "a turned heading is refused";
}

TEST_F(PinchTest, TouchPinchOnlyStopsTheFlight)
{
    Place(10, 20, 5000, 0, 30);
    m_view->AutoCenterEarth(3000, ICameraView::EasingLinear, nullptr);
    const qortest::GestureHandlerTest::Pose start = Now();
    // The four points are arbitrary, since the call is expected to cancel the flight and note the
    // input function without moving the camera.
    m_handler->OneTouchPinch(V(1, 2), V(3, 4), V(5, 6), V(7, 8));
    EXPECT_EQ(GH::eOnTouchPinch, m_handler->m_inputFunction);
    EXPECT_NE(ICameraView::eAutoCenter, Status());
    EXPECT_EQ(0, Gap(start, Now()));
}

} // namespace GestureHandlerTwoFingers_test
} // namespace
