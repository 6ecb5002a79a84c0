#pragma once
// A camera node and one 1280 x 720 view of it for the camera view tests, with a pose setter that
// recomputes the view's matrices.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <memory>

namespace qortest {

class CameraViewTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(1280, 720));
    }
    void TearDown() override
    {
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        PlatformTest::TearDown();
    }
    // At (lon, lat) and the altitude in radii, with a heading and pitch, then the matrices.
    void PoseRadii(double lon, double lat, double altitude, double heading, double pitch)
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lon, lat));
        p.SetLength(1 + altitude);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_camera->SetYawPitchRoll(heading, pitch, 0, false));
        ASSERT_TRUE(m_view->ComputeCamera());
    }

    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
};

} // namespace qortest
