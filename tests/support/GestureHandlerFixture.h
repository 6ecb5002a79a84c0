#pragma once
// qortest::GestureHandlerTest: the camera motion fixture (globe, 600 x 800 view, settable clock,
// scene core of the bare globe whose hits report the globe) with a gesture handler bound to it
// and a touch controller at 10 px/mm for the handler's millimetre scale, plus the probes the
// gesture tests share: where a world point shows on screen, a tracking object and observer.
#include <Sphere/GestureHandler.h>
#include <Sphere/IView.h>
#include <Sphere/TouchHandler.h>
#include <support/CameraMotionFixture.h>
#include <support/FakeTrackedObject.h>
#include <support/FixedDpiTouchView.h>

#include <gtest/gtest.h>

namespace qortest {

class GestureHandlerTest : public CameraMotionTest {
protected:
    void SetUp() override
    {
        CameraMotionTest::SetUp();
        m_scene.hitObject = m_globe.get();
        m_scene.record = false;
        Intersect();
        // The fixture owns the view; the handler's shared reference must not delete it.
        m_sharedView = pz::shared_ptr<C3DCameraView>(m_view.get(), [](C3DCameraView*) {});
        m_touch = pz::make_shared<CTouchController>(&m_dpi, nullptr);
        Bind();
    }
    void TearDown() override
    {
        m_handler.reset();
        m_touch = pz::shared_ptr<CTouchController>();
        m_sharedView = pz::shared_ptr<C3DCameraView>();
        CameraMotionTest::TearDown();
    }
    void Bind()
    {
        m_handler.reset(new GestureHandler());
        pz::shared_ptr<NCLabeller> noLabeller;
        const pz::Vec2<int> size = m_view->GetViewSizes();
        m_handler->Init(float(size.x), float(size.y), nullptr, m_camera.get(), m_sharedView, &m_scene, m_touch,
                        nullptr, noLabeller);
    }
    // Every gesture bit but the given ones.
    void ClearGestures(unsigned int bits) { m_view->SetTouchGesturesStates(int(~bits)); }
    pz::Vec2<double> Screen(const pz::Vec3<double>& p) const { return m_view->TransformToScreen(p, nullptr); }
    // The globe point under a screen point, as the scene core sees it; false over the sky.
    bool Ground(pz::Vec2<float> pixel, pz::Vec3<double>& hit)
    {
        pz::Vec3<double> n, f;
        m_view->GetRay(pixel, n, f);
        IGraphicObject* object = nullptr;
        return m_scene.CalcIntersection(n, f, hit, object, m_view.get());
    }
    // A pose as a pair, to set back or compare.
    struct Pose {
        pz::Vec3<double> position;
        pz::Quat<double> orientation;
    };
    Pose Now() const { return Pose{m_camera->GetPosition(), m_camera->GetOrientation()}; }
    void Restore(const Pose& p)
    {
        m_camera->SetPosition(p.position, false);
        m_camera->SetOrientation(p.orientation, false);
        m_view->ComputeCamera();
    }
    static double Gap(const Pose& a, const Pose& b)
    {
        const pz::Quat<double>& p = a.orientation;
        const pz::Quat<double>& q = b.orientation;
        const double dot = std::fabs(p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w);
        return (a.position - b.position).Length() + (1 - std::min(1.0, dot));
    }
    // Tracking the object, with the observer registered first.
    void Track()
    {
        m_tracked.SetPosition(CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10.0, 20.0)));
        m_tracked.SetOrientation(
            CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(10.0, 20.0), 30.0, 90.0));
        m_camera->m_trackedTargetFunction = m_tracked.TrackMethod();
        m_camera->SetTrackingMode(&m_tracked);
        m_tracked.requests.clear();
    }

    FixedDpiTouchView m_dpi;
    pz::shared_ptr<C3DCameraView> m_sharedView;
    pz::shared_ptr<CTouchController> m_touch;
    std::unique_ptr<GestureHandler> m_handler;
    FakeTrackedObject m_tracked;
    RecordingTrackingObserver m_observer;
};

} // namespace qortest
