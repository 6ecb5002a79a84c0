// The camera view: sizes, frustum angles from the focus point, near and far, the asymmetric
// projection, screen-world transforms, the 2D screen position and rectangle, and gesture bits.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICameraTrackingObserver.h>
#include <Sphere/IView.h>
#include <Sphere/IViewListener.h>
#include <Sphere/SceneNode.h>
#include <support/CameraViewFixture.h>
#include <support/FakeCameraClock.h>
#include <support/PlatformFixture.h>
#include <support/NeutralView.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace {
namespace C3DCameraView_test {

using Vec3d = pz::Vec3<double>;

// Acts as the parent of the view under test and counts how often that view asks it for a culler
// update and for a forced update, so a test can demand exactly one of each after a change.
struct CountingView : qortest::NeutralView {
    int cullerUpdates = 0;
    int forcedUpdates = 0;
    void SetCullerUpdate() override { ++cullerUpdates; }
    void SetForceUpdateFlag() override { ++forcedUpdates; }
};

struct OrientationListener : IViewListener {
    // A unit quaternion (0.36 + 0.64 = 1) that turns about Y. The node in the orientation test
    // turns about Z, so whichever of y and z is non-zero tells which source answered.
    pz::Quat<double> orientation{0.0, 0.6, 0.0, 0.8};
    void ActivateStateChanged(bool) override {}
    pz::Quat<double> const& GetTrackingOrientation() const override { return orientation; }
    bool IsUpdateRequestedByObject(ISceneNode*) const override { return false; }
    void onMapAngleUpdated(double) override {}
};

struct ListeningView : CountingView {
    OrientationListener listener;
    // The getter is const but has to hand out a non-const pointer, hence the cast. The listener is
    // a member, so the pointer stays valid as long as this view lives.
    IViewListener* GetListener() const override { return const_cast<OrientationListener*>(&listener); }
};

// The tests compare the addresses of these observers in the camera's list, so the callbacks have
// nothing to record.
struct SilentObserver : ICameraTrackingObserver {
    bool OnTrackingModeRequest(ERequest, pz::pair<double, double>&) override { return true; }
    void OnEnterManuallyAdjustedTracking() override {}
    void OnExitManuallyAdjustedTracking() override {}
    void OnEnterTracking() override {}
    void OnExitTracking() override {}
};

class CameraView : public qortest::CameraViewTest {
protected:
    void Pose(double lon, double lat, double altitude, double heading, double pitch)
    {
        // The altitude counts in globe radii above the surface, not in metres: 2.5 puts the camera
        // 3.5 radii from the centre. The angles are in degrees.
        PoseRadii(lon, lat, altitude, heading, pitch);
    }
    Vec3d Forward() const { return m_camera->GetForwardVector(); }
};

TEST_F(CameraView, OptimalQuadSizes)
{
    // Sizes are tried from large to small on one view, so a cached answer from the size before
    // would show up as a wrong value. An empty view of 0 x 0 must still give the smallest size
    // here, 128, and not 0.
    struct Case {
        int w, h, want;
    } cases[] = {{1920, 1080, 1024}, {1280, 720, 512}, {800, 480, 256}, {320, 240, 128}, {0, 0, 128}};
    for (const Case& c : cases) {
        m_view->SetViewSizes(pz::Vec2<int>(c.w, c.h), false);
        EXPECT_EQ(m_view->GetOptimalTextureQuadSize(), c.want) << c.w << "x" << c.h;
    }
}

TEST_F(CameraView, HalfAnglesFollowTheFocusPoint)
{
    double left, top, right, bottom;
    m_view->GetFovTopLeftBottomRight(left, top, right, bottom);
    EXPECT_NEAR(top, 22.5, 1e-12);
    EXPECT_NEAR(bottom, 22.5, 1e-12);
    // The vertical field of 45 degrees is fixed and the horizontal one is derived from it on the
    // tangent, not on the angle: tan 22.5 = 0.4142, times 1280 / 720 gives 0.7364, whose arc
    // tangent is about 36.4 degrees. The whole horizontal field is therefore about 72.7 degrees,
    // where scaling the angle itself would give 80.
    const double horizontal = std::atan(std::tan(22.5 * M_PI / 180) * 1280 / 720) * 180 / M_PI;
    EXPECT_NEAR(left, horizontal, 1e-12);
    EXPECT_NEAR(right, horizontal, 1e-12);
    EXPECT_NEAR(m_view->ComputeHorizontalFovDeg(), 2 * horizontal, 1e-12);
    // The -1 makes it visible that the call writes its output. This query, unlike the one above,
    // does scale the angle linearly: 45 * 720 / 1280 = 25.3125 degrees for the shorter side of 720
    // pixels.
    double pixels = -1;
    EXPECT_NEAR(m_view->GetSmallerFov(pixels), 45.0 * 720 / 1280, 1e-12);
    EXPECT_EQ(pixels, 720.0);
    // Before the scene core is connected.
    EXPECT_EQ(m_view->GetFovAngleDeg(pixels), 45.0);
    // In this state the pixel count is written as 0, so a caller that divides by it has to check
    // first. The screen centre is likewise (0, 0), while GetViewCenter already answers from the
    // view size.
    EXPECT_EQ(pixels, 0.0);
    EXPECT_EQ(m_view->GetScreenCenterPosPix(), pz::Vec2<float>(0, 0));
    EXPECT_EQ(m_view->GetViewCenter(), pz::Vec2<float>(640, 360));
    // A null argument is enough to change the state: from here on the same two queries answer from
    // the view size, which is why the order of the checks around this call matters.
    m_view->InitIntersection(nullptr);
    EXPECT_NEAR(m_view->GetFovAngleDeg(pixels), 45.0 * 720 / 1280, 1e-12);
    EXPECT_EQ(pixels, 720.0);
    EXPECT_EQ(m_view->GetScreenCenterPosPix(), pz::Vec2<float>(640, 360));

    // Moving the focus point splits the field unevenly. The fraction counts from the top edge, so
    // y = 0.75 leaves three quarters above: atan(0.75 * 2 * 0.4142) is about 31.85 degrees above
    // and atan(0.25 * 2 * 0.4142) about 11.7 below. The two no longer add up to 45, since the
    // split is made on the tangents.
    m_view->Set2DScreenPos(pz::Vec2<double>(0.5, 0.75), false);
    m_view->GetFovTopLeftBottomRight(left, top, right, bottom);
    EXPECT_NEAR(top, 31.85, 0.01);
    EXPECT_NEAR(bottom, std::atan(0.25 * 2 * std::tan(22.5 * M_PI / 180)) * 180 / M_PI, 1e-12);
    EXPECT_NEAR(bottom, 11.7, 0.05);
    EXPECT_NEAR(top, std::atan(0.75 * 2 * std::tan(22.5 * M_PI / 180)) * 180 / M_PI, 1e-12);
}

TEST_F(CameraView, ProjectionIsTheAsymmetricFrustum)
{
    // A focus point off the centre on both axes makes the two skew terms of the matrix non-zero.
    // With 0.3 of the width on the left and 0.75 of the height on top, (r + l) / (r - l) is 0.7 -
    // 0.3 = 0.4 and (t + b) / (t - b) is 0.75 - 0.25 = 0.5; a centred focus would leave both at 0
    // and hide a sign error.
    m_view->Set2DScreenPos(pz::Vec2<double>(0.3, 0.75), false);
    Pose(10, 20, 0.5, 30, 40);
    double left, top, right, bottom;
    m_view->GetFovTopLeftBottomRight(left, top, right, bottom);
    // These have to be the near and far distances that the view uses at altitude 0.5, otherwise
    // the third and fourth columns could not agree.
    const double n = 1e-4, f = 100, k = M_PI / 180;
    const double l = -std::tan(left * k) * n, r = std::tan(right * k) * n;
    const double b = -std::tan(bottom * k) * n, t = std::tan(top * k) * n;
    // The OpenGL frustum matrix, column by column.
    const double want[16] = {2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l), (t + b) / (t - b),
                             -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    const pz::Mat4<double>& got = m_view->GetPerspectived();
    // The tolerance grows with the size of the element but never falls below 1e-9, so elements
    // that must be 0 are checked as well.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got.m[i], want[i], 1e-9 * (1 + std::fabs(want[i]))) << i;
}

TEST_F(CameraView, NearAndFarFollowTheAltitude)
{
    // Altitudes are in globe radii. The near distance jumps by a factor of 100 somewhere between
    // 0.0013 and 0.0014, and the two rows stand close on either side of that step. The far
    // distance stays at 100 in all rows.
    struct Case {
        double altitude, nearDist;
    } cases[] = {{0.0013, 1e-6}, {0.0014, 1e-4}, {2.0, 1e-4}};
    for (const Case& c : cases) {
        double nearDist = 0, farDist = 0;
        C3DCameraView::ComputeNearFarDistances(nearDist, farDist, c.altitude);
        EXPECT_EQ(nearDist, c.nearDist) << c.altitude;
        EXPECT_EQ(farDist, 100.0);
        // The same pair has to reach the view's own frustum when the camera is posed, not just
        // come out of the static function.
        Pose(0, 0, c.altitude, 0, 0);
        EXPECT_EQ(m_view->GetFrustum()->GetNearDistance(), c.nearDist) << c.altitude;
        EXPECT_EQ(m_view->GetFrustum()->GetFarDistance(), 100.0);
    }
    // Below the altitude step the far plane is pulled in with the near one, which keeps their
    // ratio at 4000 and not 100 million. A collision value of -100 still takes the closest pair
    // and -100.5 the next one, ten times farther out. Above the step the collision value has no
    // effect, and the pair passed in (1e-4, 100) comes back.
    struct Drawing {
        double elevated, collision, nearDist, farDist;
    } drawing[] = {{0.0013, -100, 1e-6, 0.004}, {0.0013, 0, 1e-6, 0.004}, {0.0013, -100.5, 1e-5, 0.04},
                   {0.0014, -500, 1e-4, 100}};
    for (const Drawing& d : drawing) {
        double nearDist = 0, farDist = 0;
        C3DCameraView::ComputeDrawingNearFarDistances(d.elevated, d.collision, 1e-4, 100, nearDist, farDist);
        EXPECT_EQ(nearDist, d.nearDist) << d.elevated << " " << d.collision;
        EXPECT_EQ(farDist, d.farDist) << d.elevated << " " << d.collision;
    }
    // The renderer's projection takes the drawing pair; near and far read back from its third and
    // fourth columns. No object lies in front of the camera, so the pair for c >= -100 applies.
    struct Drawn {
        double altitude, nearDist, farDist;
    } drawn[] = {{0.0013, 1e-6, 0.004}, {2.0, 1e-4, 100}};
    for (const Drawn& d : drawn) {
        Pose(0, 0, d.altitude, 0, 0);
        // With m[10] = -(f + n) / (f - n) and m[14] = -2fn / (f - n), dividing m[14] by m[10] - 1
        // gives n, and dividing it by m[10] + 1 gives f. For n = 1e-4 and f = 100, m[10] + 1 is
        // about -2e-6, only some 17 float steps, so the far distance needs the wide tolerance.
        const pz::Mat4<float>& p = m_view->GetDrawingPerspective();
        EXPECT_NEAR(p.m[14] / (p.m[10] - 1), d.nearDist, d.nearDist * 1e-3) << d.altitude;
        // m[10] + 1 cancels in single precision when far / near is large: a few per cent.
        EXPECT_NEAR(p.m[14] / (p.m[10] + 1), d.farDist, d.farDist * 0.05) << d.altitude;
    }
}

TEST_F(CameraView, RayAndScreenPointOfTheFocus)
{
    m_view->Set2DScreenPos(pz::Vec2<double>(0.3, 0.6), false);
    Pose(-40, 35, 0.2, 75, 50);
    // The focus point in pixels is (384, 432). The ray through it must run along the camera's
    // forward vector, whatever the pose, because the view axis passes through the focus point and
    // not through the middle of the screen.
    const pz::Vec2<float> focus(float(0.3 * 1280), float(0.6 * 720));
    Vec3d nearPoint, farPoint, depthPoint;
    m_view->GetRay(focus, nearPoint, farPoint, 2.0, depthPoint);
    Vec3d dir = farPoint - nearPoint;
    dir.Normalize();
    const Vec3d fwd = Forward();
    EXPECT_NEAR(dir.x, fwd.x, 1e-6);
    EXPECT_NEAR(dir.y, fwd.y, 1e-6);
    EXPECT_NEAR(dir.z, fwd.z, 1e-6);
    // The depth argument is a distance from the camera measured along the ray, not from the near
    // plane.
    EXPECT_NEAR((depthPoint - m_camera->GetPosition()).Length(), 2.0, 1e-6);

    bool inDepth = false;
    const pz::Vec2<double> s = m_view->TransformToScreen(m_camera->GetPosition() + fwd * 0.5, &inDepth);
    EXPECT_NEAR(s.x, 0.3 * 1280, 1e-6);
    EXPECT_NEAR(s.y, 0.6 * 720, 1e-6);
    EXPECT_TRUE(inDepth);
    // At altitude 0.2 the depth range is 1e-4 to 100. The point at 150 lies beyond the far plane
    // and the one at 1e-5 in front of the near plane, so both are out of depth although they
    // project onto the focus point.
    m_view->TransformToScreen(m_camera->GetPosition() + fwd * 150, &inDepth);
    EXPECT_FALSE(inDepth);
    m_view->TransformToScreen(m_camera->GetPosition() + fwd * 1e-5, &inDepth);
    EXPECT_FALSE(inDepth);
    EXPECT_TRUE(m_view->IsPointVisible(m_camera->GetPosition() + fwd * 0.5));
    // A point behind the camera lies on the same line through the eye and would project onto the
    // same pixel, so visibility has to take the side into account.
    EXPECT_FALSE(m_view->IsPointVisible(m_camera->GetPosition() - fwd * 0.5));
}

TEST_F(CameraView, ScreenToSphere)
{
    Pose(0, 0, 2.5, 0, 0); // straight down from 3.5 radii
    // The pixel next to the middle of the 1280 x 720 view meets the globe almost at (1, 0, 0), the
    // point below the camera.
    const Vec3d hit = m_view->TransformScreenToCartesian(pz::Vec2<int>(639, 359), Vec3d(0, 0, 0), 1);
    EXPECT_NEAR(hit.Length(), 1.0, 1e-9);
    EXPECT_GT(hit.x, 0.99);
    // From 3.5 radii the unit globe covers about 16.6 degrees around the view axis, and the corner
    // ray runs far outside that. A miss is reported as (-10, 0, 0), a point that cannot lie on the
    // unit sphere, so callers can tell it from a hit.
    const Vec3d miss = m_view->TransformScreenToCartesian(pz::Vec2<int>(0, 0), Vec3d(0, 0, 0), 1);
    EXPECT_EQ(miss, Vec3d(-10, 0, 0));
}

TEST_F(CameraView, ScreenWorldScreenRoundTrips)
{
    struct PoseCase {
        double lon, lat, alt, heading, pitch;
        pz::Vec2<double> focus;
    } poses[] = {{0, 0, 0.5, 0, 0, {0.5, 0.5}}, {120, -30, 0.05, 200, 60, {0.3, 0.7}}, {-75, 60, 1.5, 45, 20, {0.8, 0.2}}};
    for (const PoseCase& p : poses) {
        m_view->Set2DScreenPos(p.focus, false);
        Pose(p.lon, p.lat, p.alt, p.heading, p.pitch);
        // Nine by nine points cover the view, both edges included: x = 1280 and y = 720 are one
        // past the last pixel and must still map back. The depth point at 0.75 lies between near
        // and far for all three poses.
        for (int x = 0; x <= 1280; x += 160) {
            for (int y = 0; y <= 720; y += 90) {
                Vec3d nearPoint, farPoint, depthPoint;
                m_view->GetRay(pz::Vec2<float>(float(x), float(y)), nearPoint, farPoint, 0.75, depthPoint);
                bool inDepth = false;
                const pz::Vec2<double> s = m_view->TransformToScreen(depthPoint, &inDepth);
                EXPECT_NEAR(s.x, x, 1e-3) << p.lon << " " << x << "," << y;
                EXPECT_NEAR(s.y, y, 1e-3) << p.lon << " " << x << "," << y;
                EXPECT_TRUE(inDepth);
            }
        }
    }
}

TEST_F(CameraView, ScreenPositionAndRectangle)
{
    // Without Init or a position set, the view already answers with the middle of the screen.
    C3DCameraView fresh(m_camera);
    pz::Vec2<double> pos;
    pz::Vec2<int> size;
    EXPECT_TRUE(fresh.Get2DScreenPos(pos, size));
    EXPECT_EQ(pos, pz::Vec2<double>(0.5, 0.5));

    CountingView parent;
    m_view->SetParentView(&parent);
    // A change that is not animated takes effect at once and asks the parent one time for each
    // kind of update.
    m_view->Set2DScreenPos(pz::Vec2<double>(0.25, 0.4), false);
    EXPECT_EQ(parent.cullerUpdates, 1);
    EXPECT_EQ(parent.forcedUpdates, 1);
    // While a rectangle is set, its centre takes the place of the focus point. The point (0.25,
    // 0.4) is kept underneath and returns once the rectangle is cleared.
    m_view->Set2DScreenRectangle(pz::Envelope<int>(100, 200, 301, 401, false));
    EXPECT_TRUE(m_view->Get2DScreenPos(pos, size));
    EXPECT_DOUBLE_EQ(pos.x, 200.0 / 1280); // halvings truncate: 100 + 201 / 2
    EXPECT_DOUBLE_EQ(pos.y, 300.0 / 720);
    pz::Envelope<int> r;
    EXPECT_TRUE(m_view->Get2DScreenRectangle(r, size));
    EXPECT_EQ(r.right, 301);
    m_view->Clear2DScreenRectangle();
    EXPECT_FALSE(m_view->Get2DScreenRectangle(r, size));
    // With no rectangle set the call returns false but still fills the output with the whole view,
    // so the right edge is 1280.
    EXPECT_EQ(r.right, 1280);
    EXPECT_TRUE(m_view->Get2DScreenPos(pos, size));
    EXPECT_EQ(pos, pz::Vec2<double>(0.25, 0.4));

    // Spans wider than the int range: INT_MIN + (2^32 - 1) / 2 = -1; a reversed odd span
    // truncates toward zero.
    struct Case {
        pz::Envelope<int> r;
        double x, y;
    } cases[] = {
        {pz::Envelope<int>(INT_MIN, INT_MIN, INT_MAX, INT_MAX, false), -1.0 / 1280, -1.0 / 720},
        {pz::Envelope<int>(INT_MAX, 0, INT_MIN, -7, false), 0.0 / 1280, -3.0 / 720},
    };
    // The centre has to be formed in a type wider than int. In the second row the x span is -(2^32
    // - 1); its half truncates to -2147483647, and added to INT_MAX that gives 0. For y, -7 / 2
    // truncates to -3, where rounding down would give -4.
    for (const Case& c : cases) {
        m_view->Set2DScreenRectangle(c.r);
        EXPECT_TRUE(m_view->Get2DScreenPos(pos, size));
        EXPECT_DOUBLE_EQ(pos.x, c.x) << c.r.left;
        EXPECT_DOUBLE_EQ(pos.y, c.y) << c.r.left;
        m_view->Clear2DScreenRectangle();
    }

    // Without a view size the centre cannot be formed: nothing changes.
    C3DCameraView unsized(m_camera);
    // A size of 0 x 0 is accepted by Init, so the rectangle setter itself has to refuse the
    // division by the size.
    ASSERT_TRUE(unsized.Init(0, 0));
    unsized.Set2DScreenRectangle(pz::Envelope<int>(10, 10, 20, 20, false));
    EXPECT_FALSE(unsized.Is2DScreenRectangleSet());
    EXPECT_TRUE(unsized.Get2DScreenPos(pos, size));
    EXPECT_EQ(pos, pz::Vec2<double>(0.5, 0.5));

    // Clearing makes the query return false, but the output is still set to the middle, so a
    // caller that ignores the result gets a usable point.
    m_view->Clear2DScreenPos();
    EXPECT_FALSE(m_view->Get2DScreenPos(pos, size));
    EXPECT_EQ(pos, pz::Vec2<double>(0.5, 0.5));
}

TEST_F(CameraView, FocusChangeAnimation)
{
    // With no animation started there is nothing to advance, and the step says so by returning
    // false.
    EXPECT_FALSE(m_view->AnimateFocusChangeIntermediate(0.5));
    m_view->Set2DScreenPos(pz::Vec2<double>(0.2, 0.2), true);
    pz::Vec2<double> pos;
    pz::Vec2<int> size;
    m_view->Get2DScreenPos(pos, size);
    EXPECT_EQ(pos, pz::Vec2<double>(0.5, 0.5)); // only started
    // The argument is the fraction of the way from the old point to the new one: 0.5 + (0.2 - 0.5)
    // * 0.5 = 0.35.
    EXPECT_TRUE(m_view->AnimateFocusChangeIntermediate(0.5));
    m_view->Get2DScreenPos(pos, size);
    EXPECT_DOUBLE_EQ(pos.x, 0.35);
    EXPECT_TRUE(m_view->AnimateFocusChangeIntermediate(1));
    // The step with 1 completed the animation, so nothing is left to stop.
    EXPECT_FALSE(m_view->AnimateFocusChangeStop(true));
}

TEST_F(CameraView, TouchGestureMask)
{
    // The values 0 and 1 are commands here, not bits. Setting 0 to true clears the whole mask and
    // setting it to false fills it; 1 works the other way round. Other values switch their own
    // bits. A new view starts with everything enabled.
    EXPECT_EQ(m_view->GetTouchGesturesStates(), ~uint64(0));
    m_view->SetTouchGestureEnabledState(0, true);
    EXPECT_EQ(m_view->GetTouchGesturesStates(), 0u);
    EXPECT_FALSE(m_view->IsTouchGestureEnabled(0x2000));
    m_view->SetTouchGestureEnabledState(0x2000, true);
    EXPECT_TRUE(m_view->IsTouchGestureEnabled(0x2000));
    m_view->SetTouchGestureEnabledState(1, true);
    EXPECT_EQ(m_view->GetTouchGesturesStates(), ~uint64(0));
    m_view->SetTouchGestureEnabledState(0x400, false);
    // Disabling a gesture also clears the upper 32 bits: the complement is taken in 32 bits,
    // 0xFFFFFBFF, and widened with zeros before it is applied to the 64-bit mask.
    EXPECT_EQ(m_view->GetTouchGesturesStates(), uint64(0xFFFFFBFF));
    m_view->SetTouchGestureEnabledState(1, false);
    EXPECT_EQ(m_view->GetTouchGesturesStates(), 0u);
    m_view->SetTouchGestureEnabledState(0, false);
    EXPECT_EQ(m_view->GetTouchGesturesStates(), ~uint64(0));
    // The signed -2 is widened with its sign, so the upper half stays set and bit 0 alone is off.
    m_view->SetTouchGesturesStates(-2);
    EXPECT_EQ(m_view->GetTouchGesturesStates(), ~uint64(1));
}

TEST_F(CameraView, AttitudeAndFreeze)
{
    Pose(10, 50, 0.1, 30, 40);
    EXPECT_NEAR(m_view->GetPitchDeg(), 40, 1e-6);
    EXPECT_NEAR(m_view->GetHeadingDeg(true), 30, 1e-6);
    EXPECT_NEAR(m_view->GetRollDeg(), 0, 1e-6);
    // The flag chooses the range of the heading: 300 degrees reads as -60 when it is false.
    Pose(10, 50, 0.1, 300, 40);
    EXPECT_NEAR(m_view->GetHeadingDeg(false), -60, 1e-6);
    // Freezing stores the frustum corners and the camera position as they are at that moment.
    // Corner 7 is compared as a sample of the stored set.
    m_view->Freeze(true);
    EXPECT_TRUE(m_view->IsFrozen());
    EXPECT_EQ(m_view->GetOldFrustumPoints()[7], m_view->GetFrustum()->GetCorners()[7]);
    EXPECT_EQ(m_view->GetOldPosition(), m_camera->GetPosition());
}

TEST_F(CameraView, ANewViewStopsTheCameraAndStampsItsCreation)
{
    qortest::ScopedFakeCameraClock clock(1700000000000);
    // The camera is put into a motion first, so that the idle status after the constructor proves
    // the view stopped it.
    m_camera->SetFlightStatus(ICameraView::eOrbitDrive);
    C3DCameraView fresh(m_camera);
    EXPECT_EQ(m_camera->GetFlightStatus(), ICameraView::eIdle);
    EXPECT_EQ(fresh.GetLastZoomTranslationTmsec(), 1700000000000u);
    EXPECT_EQ(fresh.GetRotationAngleDelta(), 0.005);
    EXPECT_EQ(fresh.GetCameraUpdateCycle(), 0u);
    EXPECT_FALSE(fresh.Is2DScreenRectangleSet());
    // Ids count up by one per view created. The difference of 1 holds as long as nothing else
    // creates a view between the fixture's view and this one.
    EXPECT_EQ(fresh.GetViewId(), m_view->GetViewId() + 1);
}

TEST_F(CameraView, RefusedAllocationsLeaveTheViewUsable)
{
    C3DCameraView fresh(m_camera);
    {
        // The first allocation inside Init fails. Init must then report false and leave no
        // half-built frustum behind, so that the second call, made after the fault scope has
        // ended, can start afresh.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(fresh.Init(640, 480));
        EXPECT_EQ(fresh.GetFrustum(), nullptr);
    }
    EXPECT_TRUE(fresh.Init(640, 480));
    EXPECT_NE(fresh.GetFrustum(), nullptr);

    SilentObserver a;
    {
        // All allocations fail in this scope. Registration has no result to report with, so the
        // sign of a clean refusal is that the camera's list stays empty, without a null or a
        // partial entry.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        fresh.RegisterTouchTrackListener(&a);
    }
    EXPECT_TRUE(m_camera->GetTrackTouchControllers().empty());
}

TEST_F(CameraView, TrackListenersAreKeptOnceEachInOrder)
{
    SilentObserver a, b, unknown;
    pz::vector<ICameraTrackingObserver*>& observers = m_camera->GetTrackTouchControllers();
    m_view->RegisterTouchTrackListener(&a);
    m_view->RegisterTouchTrackListener(&b);
    // Registering the same observer again neither adds an entry nor moves it, so a single
    // unregister below is enough to remove it and the order stays a, b.
    m_view->RegisterTouchTrackListener(&a);
    ASSERT_EQ(observers.size(), 2u);
    EXPECT_EQ(observers[0], &a);
    EXPECT_EQ(observers[1], &b);
    // Removing an observer that was never registered leaves the list alone.
    m_view->UnregisterTouchTrackListener(&unknown);
    EXPECT_EQ(observers.size(), 2u);
    m_view->UnregisterTouchTrackListener(&a);
    ASSERT_EQ(observers.size(), 1u);
    EXPECT_EQ(observers[0], &b);
    m_view->UnregisterTouchTrackListener(&b);
    EXPECT_TRUE(observers.empty());
}

TEST_F(CameraView, TrackingOrientationComesFromTheListenerElseTheNode)
{
    // Another unit quaternion, about Z this time. The listener's turns about Y, so the checks on y
    // and z tell the two sources apart.
    const pz::Quat<double> own(0.0, 0.0, 0.6, 0.8);
    SceneNode node(Vec3d(0, 0, 0), own);
    EXPECT_EQ(m_view->GetTrackingModeOrientation(&node).z, own.z); // no parent view
    CountingView plain;
    m_view->SetParentView(&plain);
    EXPECT_EQ(m_view->GetTrackingModeOrientation(&node).z, own.z); // a parent without a listener
    ListeningView listening;
    m_view->SetParentView(&listening);
    const pz::Quat<double> q = m_view->GetTrackingModeOrientation(&node);
    EXPECT_EQ(q.y, 0.6);
    EXPECT_EQ(q.z, 0.0);
    EXPECT_EQ(m_view->GetTrackingObject(), m_camera->GetFocusObject());
}

TEST_F(CameraView, ContinuousMotionIsTrackingOrbitDriveOrPilotedFlightUnderWay)
{
    // Flights with a destination do not count as continuous motion. A piloted flight counts only
    // while it actually moves.
    struct Case {
        ICameraView::flightType status;
        bool want;
    } cases[] = {
        {ICameraView::eIdle, false},       {ICameraView::eTracking, true},   {ICameraView::eOrbitDrive, true},
        {ICameraView::ePilotedFly, false}, // at speed 0
        {ICameraView::eGlobeFly, false},   {ICameraView::eFlyToMovingTarget, false}, {ICameraView::eLinearFly, false},
    };
    const ICameraView& view = *m_view;
    for (const Case& c : cases) {
        m_camera->SetFlightStatus(c.status);
        EXPECT_EQ(view.IsContinuousMotion(), c.want) << c.status;
    }
}

TEST_F(CameraView, CompletingClearsTheRectangleCancellingKeepsItBothStopTheCamera)
{
    // The box is centred on pixel (200, 200). Cancelling keeps it as the focus; completing drops
    // it, and the position falls back to the middle.
    const pz::Envelope<int> box(100, 100, 300, 300, false);
    m_view->Set2DScreenRectangle(box);
    m_camera->SetFlightStatus(ICameraView::eOrbitDrive);
    EXPECT_TRUE(m_view->FlyToCancel());
    EXPECT_EQ(m_camera->GetFlightStatus(), ICameraView::eIdle);
    EXPECT_TRUE(m_view->Is2DScreenRectangleSet());
    m_camera->SetFlightStatus(ICameraView::eGlobeFly);
    EXPECT_TRUE(m_view->FlyToComplete());
    EXPECT_EQ(m_camera->GetFlightStatus(), ICameraView::eIdle);
    EXPECT_FALSE(m_view->Is2DScreenRectangleSet());
    pz::Vec2<double> pos;
    pz::Vec2<int> size;
    m_view->Get2DScreenPos(pos, size);
    EXPECT_EQ(pos, pz::Vec2<double>(0.5, 0.5));
}

TEST_F(CameraView, MotionQueriesReadTheFlightStatusAndTheLastMove)
{
    struct Case {
        ICameraView::flightType status;
        bool flying, orbiting;
    } cases[] = {
        {ICameraView::eIdle, false, false},     {ICameraView::eOrbitDrive, false, true},
        {ICameraView::eGlobeFly, true, false},  {ICameraView::eFlyToMovingTarget, true, false},
        {ICameraView::eLinearFly, true, false}, {ICameraView::eTracking, false, false},
    };
    for (const Case& c : cases) {
        m_camera->SetFlightStatus(c.status);
        EXPECT_EQ(m_view->FlyToIsactive(), c.flying) << c.status;
        EXPECT_EQ(m_view->IsOrbitDrive(), c.orbiting) << c.status;
        // With -1 there is no time window, and the answer depends on the flight status alone.
        EXPECT_EQ(m_view->IsMotionActive(-1), c.status != ICameraView::eIdle) << c.status;
    }
    // The camera must be idle for the checks that follow, because any other status would report
    // motion whatever the clock says.
    m_camera->SetFlightStatus(ICameraView::eIdle);

    qortest::ScopedFakeCameraClock clock;
    ASSERT_TRUE(m_camera->SetPosition(Vec3d(0, 2, 0), false));
    // The window is open at its end: 499 ms after the move a window of 500 still reports motion,
    // at exactly 500 it no longer does.
    clock.Advance(499);
    EXPECT_TRUE(m_view->IsMotionActive(500));
    clock.Advance(1);
    EXPECT_FALSE(m_view->IsMotionActive(500));
    ASSERT_TRUE(m_camera->SetYawPitchRoll(10, 20, 0, false)); // a turn counts as well
    EXPECT_TRUE(m_view->IsMotionActive(500));
}

} // namespace C3DCameraView_test
} // namespace
