#pragma once
// qortest::MapViewGLTest: a map view of the library's own on real GL, over a scene of the
// rendering core with a camera at the default position, and frames drawn until they settle.
// The test makes the screen and attaches the view.
#include "support/DefaultApiCamera.h"
#include "support/ImageCompare.h"
#include "support/ScreenGLFixture.h"
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace qortest {

class MapViewGLTest : public ScreenGLTest {
protected:
    // The fixture owns the view: no handle deletes it.
    class OwnedMapView : public qorImpl::CMapView {
    public:
        void Release() override {}
    };

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_core = qorImpl::SDK::GetSphereRender(true).first;
        ASSERT_TRUE(m_core);
        m_scene = m_core->CreateScene(true).first;
        ASSERT_TRUE(m_scene);
        m_camera = MakeDefaultApiCamera(*m_scene);
        ASSERT_TRUE(m_camera);
        m_view = std::make_unique<OwnedMapView>();
        ASSERT_TRUE(m_view->Init());
        m_handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
        m_view->SetApiHandle(m_handle);
    }
    void TearDown() override
    {
        if (m_view)
            m_view->DetachRenderingArea();
        m_handle.reset();
        m_view.reset();
        DropScreens();
        m_camera.reset();
        m_scene.reset();
        m_core.reset();
        ReleaseBeforeRegistry();
        ScreenGLTest::TearDown();
    }
    // What a test set up beside the view and must let go after it, but while the fixture's SDK
    // registry still stands (an SDK whose clean-ups it holds).
    virtual void ReleaseBeforeRegistry() {}
    // Frames until four in a row read the same (the tiles are drawn), bounded.
    RgbaImage SettledFrame(qorImpl::CScreen& screen)
    {
        RgbaImage last;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int same = 0;
        while (std::chrono::steady_clock::now() < end) {
            m_view->RefreshView();
            EXPECT_EQ(screen.Render(), 0);
            RgbaImage image = Harness().ReadPixels();
            same = image.px == last.px ? same + 1 : 0;
            last = std::move(image);
            if (same >= 3)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return last;
    }

    pz::shared_ptr<MainController> m_core;
    pz::shared_ptr<IScene> m_scene;
    std::shared_ptr<qorImpl::CCamera> m_camera;
    std::unique_ptr<OwnedMapView> m_view;
    std::shared_ptr<qor::MapView> m_handle;
};

} // namespace qortest
