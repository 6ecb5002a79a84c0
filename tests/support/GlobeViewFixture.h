#pragma once
// qortest::GlobeViewTest: a running platform with a globe (Init done), one 600 x 800 camera view
// drawn by a recording renderer, so that the globe makes the view's state on first use, and a
// camera that can be placed over a point at an altitude in metres. Built and
// torn down inside the platform's life, as the globe's tables and states come from its heap.
// GlobeViewTestOf takes a camera and a view class of the test's own (probes of their records).
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/CameraUtils.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>

#include <memory>

namespace qortest {

template <class CameraT = Camera, class ViewT = C3DCameraView> class GlobeViewTestOf : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_renderer.reset(new GlobeRenderRecorder());
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_camera = pz::make_shared<CameraT>();
        m_view.reset(new ViewT(pz::shared_ptr<Camera>(m_camera)));
        ASSERT_TRUE(m_view->Init(600, 800));
        m_globe->InitGraphics(m_renderer.get(), nullptr, m_view.get());
    }
    void TearDown() override
    {
        m_globe.reset();
        m_view.reset();
        m_camera = pz::shared_ptr<CameraT>();
        m_renderer.reset();
        PlatformTest::TearDown();
    }
    // Over (lon, lat) at the altitude in metres with a heading and a pitch (0 looks straight down),
    // then the view's matrices.
    void PlaceCamera(double lon, double lat, double meters, double pitchDeg = 0, double headingDeg = 0)
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lon, lat));
        p.SetLength(1 + meters / 6371000.0);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_camera->SetYawPitchRoll(headingDeg, pitchDeg, 0, false));
        ASSERT_TRUE(m_view->ComputeCamera());
    }
    CSphereDataCameraSpecific* State() { return m_globe->GetSphereDataCameraSpecific(m_view.get()); }

    RecordingGL m_gl;
    std::unique_ptr<GlobeRenderRecorder> m_renderer;
    std::unique_ptr<CSphere> m_globe;
    pz::shared_ptr<CameraT> m_camera;
    std::unique_ptr<ViewT> m_view;
};

using GlobeViewTest = GlobeViewTestOf<>;

} // namespace qortest
