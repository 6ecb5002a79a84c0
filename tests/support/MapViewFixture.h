#pragma once
// qortest::MapViewTest: a rendering core with a scene (no globe, so that no GL is needed), an API
// camera standing at the default position, screens over recording hosts whose renderer draws
// nothing, and a map view with a recording listener whose style loader only counts its calls.
#include "support/EngineStatics.h"
#include "support/GlobeRenderRecorder.h"
#include "support/RecordedScreenFixture.h"
#include "support/RecordingGLHost.h"
#include <API/MapViewListener.h>
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Renderer/TextureAtlas.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/IScreen.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

using Heard = std::vector<std::string>;

// Hears every notice of a map view it overrides.
class RecordingMapViewListener : public qor::IMapViewListener {
public:
    explicit RecordingMapViewListener(const char* name = "app") : m_name(name) {}
    void onReady() override { heard.push_back(m_name + ":ready"); }
    void onViewportResized(const qor::RectType<int>& v) override
    {
        heard.push_back(m_name + ":resized " + std::to_string(v.x) + "," + std::to_string(v.y) + "," +
                        std::to_string(v.width) + "," + std::to_string(v.height));
    }
    void onViewPrepareRender() override { heard.push_back(m_name + ":prepare"); }
    void onViewRendered(qor::EViewDataTransitionStatus d, qor::EViewCameraTransitionStatus c) override
    {
        heard.push_back(m_name + ":rendered " + std::to_string(int(d)) + "," + std::to_string(int(c)));
    }
    void onMapAngleUpdated(double angle) override { heard.push_back(m_name + ":angle " + std::to_string(int(angle))); }
    Heard heard;

private:
    std::string m_name;
};

// Records the style loads the view asks for instead of running them.
class StyledMapView : public qorImpl::CMapView {
public:
    using qorImpl::CMapView::CMapView;
    // The first attach starts the camera's auto-centring flight: the frame tests say when it stands.
    bool IsCameraMoving() const override { return cameraMoving; }
    int SetMapStyleByPath(const qorImpl::CString& path, bool animated) override
    {
        ++styleRequests;
        lastStyle.assign(path.GetData(), static_cast<size_t>(path.GetLength()));
        (void)animated;
        return 0;
    }
    void Release() override {}
    IView* View() const { return GetSphereView(); }
    // Puts view in place of the scene view and answers the one it replaced.
    pz::shared_ptr<IView> Swap(pz::shared_ptr<IView> view)
    {
        std::swap(m_view, view);
        return view;
    }
    unsigned int ViewId() const { return m_viewId; }
    pz::shared_ptr<::IScreen> Controller() const { return ScreenController(); }
    int styleRequests = 0;
    std::u16string lastStyle;
    bool cameraMoving = false;
};

// Draws nothing; the font renderer's atlas lives on its textures.
class MapViewRecorder : public GlobeRenderRecorder {
public:
    bool Produce(renderer::ITextureAtlas*& atlas) override { return atlas = new renderer::CTextureAtlas(this), true; }
};

class MapViewTest : public RecordedScreenTest<MapViewRecorder> {
protected:
    void SetUp() override
    {
        RecordedScreenTest<MapViewRecorder>::SetUp();
        m_core = qorImpl::SDK::GetSphereRender(true).first;
        ASSERT_TRUE(m_core);
        m_scene = m_core->CreateScene(false).first;
        ASSERT_TRUE(m_scene);
        m_camera = MakeCamera();
        m_view = std::make_unique<StyledMapView>(qor::Listener<qor::IMapViewListener>(&m_listener));
        ASSERT_TRUE(m_view->Init());
    }
    void TearDown() override
    {
        if (m_realSceneView)
            m_view->Swap(m_realSceneView);
        m_realSceneView.reset();
        m_view.reset();
        m_screens.clear();
        m_camera.reset();
        m_scene.reset();
        m_core.reset();
        // A view made current brought the render parameters up on the platform heap; the SDK's
        // release would let them go before the platform stops.
        sdk_internal::CDataProviderCustomization::Release();
        RecordedScreenTest<MapViewRecorder>::TearDown();
    }

    // An API camera over an engine camera of the scene standing exactly at the default position.
    std::shared_ptr<qorImpl::CCamera> MakeCamera()
    {
        pz::shared_ptr<::ICamera> sphere =
            m_scene->CreateCamera(qorImpl::CCamera::GetDefCameraPosition(), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        EXPECT_TRUE(sphere);
        return std::make_shared<qorImpl::CCamera>(sphere);
    }
    qorImpl::CScreen* MakeScreen(RecordingGLHost& host)
    {
        const std::pair<qorImpl::CScreen*, int> made = qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host));
        EXPECT_EQ(made.second, 0);
        m_screens.emplace_back(made.first);
        return made.first;
    }
    int Attach(qorImpl::CScreen& screen, qor::RectType<float> area) { return m_view->AttachRenderingArea(screen, *m_camera, area); }
    // Attached to area of a screen over m_host, with scripted in place of the scene view until the
    // test ends.
    void AttachOver(const pz::shared_ptr<IView>& scripted, qor::RectType<float> area)
    {
        qorImpl::CScreen* screen = MakeScreen(m_host);
        EXPECT_EQ(Attach(*screen, area), 0);
        m_realSceneView = m_view->Swap(scripted);
    }

    pz::shared_ptr<MainController> m_core;
    pz::shared_ptr<IScene> m_scene;
    std::shared_ptr<qorImpl::CCamera> m_camera;
    RecordingMapViewListener m_listener;
    RecordingGLHost m_host;
    RecordingGLHost m_otherHost;
    RecordingGLHost m_delayedHost{true};
    std::vector<std::unique_ptr<qorImpl::CScreen>> m_screens;
    std::unique_ptr<StyledMapView> m_view;
    pz::shared_ptr<IView> m_realSceneView;
};

} // namespace qortest
