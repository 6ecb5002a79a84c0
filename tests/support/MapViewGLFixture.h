#pragma once
// A map view the fixture owns on a real GL screen of kMapViewGLSize pixels square, over a scene
// of the rendering core and an API camera standing at the default position.
#include "support/DefaultApiCamera.h"
#include "support/ImageCompare.h"
#include "support/ScreenGLFixture.h"
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Sphere/IScene.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace qortest {

constexpr int kMapViewGLSize = 64;

class OwnedMapView : public qorImpl::CMapView {
public:
    void Release() override {}
    IView* View() const { return GetSphereView(); }
    // Puts view in place of the scene view and answers the one it replaced.
    pz::shared_ptr<IView> Swap(pz::shared_ptr<IView> view)
    {
        std::swap(m_view, view);
        return view;
    }
};

class MapViewGLTest : public ScreenGLTest {
protected:
    void SetUp() override
    {
        ScreenGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_core = qorImpl::SDK::GetSphereRender(true).first;
        ASSERT_TRUE(m_core);
        m_view = std::make_unique<OwnedMapView>();
        ASSERT_TRUE(m_view->Init());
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
        // An active view's filters brought the render parameters up; the SDK's release would
        // let them go.
        sdk_internal::CDataProviderCustomization::Release();
        ScreenGLTest::TearDown();
    }
    // A scene (with a globe or without) and an API camera standing exactly at the default position.
    void MakeScene(bool globe)
    {
        m_scene = m_core->CreateScene(globe).first;
        ASSERT_TRUE(m_scene);
        m_camera = MakeDefaultApiCamera(*m_scene);
        ASSERT_TRUE(m_camera);
    }
    // The view attached over the whole of a new screen; null when it is not valid there.
    qorImpl::CScreen* Attached()
    {
        qorImpl::CScreen* screen = Make(Host(false, kMapViewGLSize, kMapViewGLSize));
        EXPECT_NE(screen, nullptr);
        if (screen == nullptr)
            return nullptr;
        EXPECT_EQ(m_view->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
        return m_view->IsValid() ? screen : nullptr;
    }

    // The view answers to an API handle of its own (no handle deletes it).
    void AdoptApiHandle()
    {
        m_handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
        m_view->SetApiHandle(m_handle);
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
