// A map view on a real GL screen: the first attach over a camera standing at the default position
// places it at the view's saved state, and the cursor the frames draw stays out of a capture.
#include "support/ScreenGLFixture.h"
#include "support/ImageCompare.h"
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Platform/Graphics/Offscreen.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>
#include <Sphere/View.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
namespace MapViewGL_test {

constexpr int kSize = 64;

// The fixture owns the view.
class OwnedMapView : public qorImpl::CMapView {
public:
    void Release() override {}
    IView* View() const { return GetSphereView(); }
};

class MapViewGL : public qortest::ScreenGLTest {
protected:
    void SetUp() override
    {
        qortest::ScreenGLTest::SetUp();
        m_core = qorImpl::SDK::GetSphereRender(true).first;
        ASSERT_TRUE(m_core);
        m_view = std::make_unique<OwnedMapView>();
        ASSERT_TRUE(m_view->Init());
    }
    void TearDown() override
    {
        m_view.reset();
        DropScreens();
        m_camera.reset();
        m_scene.reset();
        m_core.reset();
        // An active view's filters brought the render parameters up; the SDK's release would
        // let them go.
        sdk_internal::CDataProviderCustomization::Release();
        qortest::ScreenGLTest::TearDown();
    }
    // A scene (with a globe or without) and an API camera standing exactly at the default position.
    void MakeScene(bool globe)
    {
        m_scene = m_core->CreateScene(globe).first;
        ASSERT_TRUE(m_scene);
        pz::shared_ptr<::ICamera> sphere =
            m_scene->CreateCamera(qorImpl::CCamera::GetDefCameraPosition(), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        ASSERT_TRUE(sphere);
        m_camera = std::make_shared<qorImpl::CCamera>(sphere);
    }
    qorImpl::CScreen* Attached()
    {
        qorImpl::CScreen* screen = Make(Host(false, kSize, kSize));
        EXPECT_NE(screen, nullptr);
        if (screen == nullptr)
            return nullptr;
        EXPECT_EQ(m_view->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
        return m_view->IsValid() ? screen : nullptr;
    }

    pz::shared_ptr<MainController> m_core;
    pz::shared_ptr<IScene> m_scene;
    std::shared_ptr<qorImpl::CCamera> m_camera;
    std::unique_ptr<OwnedMapView> m_view;
};

TEST_F(MapViewGL, FirstAttachPlacesTheDefaultCameraAtTheSavedState)
{
    MakeScene(true);
    ASSERT_NE(Attached(), nullptr);
    pz::shared_ptr<::ICamera> camera = m_camera->GetSphereCamera();
    const pz::Vec2<double> lonLat = camera->GetLonLatDeg(false);
    EXPECT_NEAR(lonLat.x, 9.15924875, 1e-6);
    EXPECT_NEAR(lonLat.y, 46.0895140625, 1e-6);
    // The saved API zoom 30 on the scene's 0..20 scale (6.122449), on the extended scale the zoom
    // is set on.
    EXPECT_NEAR(m_view->View()->GetCurrentZoomLevel(true), 30 * 20 / 98.0, 1e-4);
    pz::shared_ptr<C3DCameraView> cameraView = m_view->View()->GetCameraView();
    ASSERT_TRUE(cameraView);
    const double heading = cameraView->GetHeadingDeg(true);
    EXPECT_NEAR(std::remainder(heading, 360.0), 0.0, 1e-6) << heading;
    EXPECT_NEAR(cameraView->GetPitchDeg(), 0.0, 1e-6);
}

// Dark pixels of an image, that is those of the crosshair on the white background.
long long Dark(const qortest::RgbaImage& image)
{
    long long dark = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            dark += image.At(x, y)[0] < 128;
    return dark;
}

// A frame draws the crosshair around the centre; a capture taken between the frames shows the
// white background alone, and the frame after it draws the crosshair again.
TEST_F(MapViewGL, NoCrosshairInACapturedImage)
{
    MakeScene(false);
    qorImpl::CScreen* screen = Attached();
    ASSERT_NE(screen, nullptr);
    View* scene = dynamic_cast<View*>(m_view->View());
    ASSERT_NE(scene, nullptr);
    scene->SetBackgroundColor(0xFFFFFFFFu);

    const auto frame = [&] {
        m_view->RefreshView();
        EXPECT_EQ(screen->Render(), 0);
        return Harness().ReadPixels();
    };
    const qortest::RgbaImage drawn = frame();
    // The cursor is at the centre (32, 32); its arms reach 20 units of max(160 / 140, 1) out.
    long long outside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (std::abs(x - 32) > 24 || std::abs(y - 32) > 24)
                outside += drawn.At(x, y)[0] < 128;
    EXPECT_GT(Dark(drawn), 60) << "the crosshair is drawn";
    EXPECT_EQ(outside, 0);

    qortest::RgbaImage captured;
    ASSERT_EQ(m_view->CaptureAsImage(pz::function<int, pz::Offscreen&>([&](pz::Offscreen& image) {
                                         captured = qortest::ToRgba(image);
                                         return 0;
                                     }),
                                     {0, 0, 0, 0}),
              0);
    EXPECT_TRUE(qortest::ImagesMatch(captured, qortest::RgbaImage(kSize, kSize, 255, 255, 255), 0, "MapViewGL_capture"));
    EXPECT_EQ(m_view->GetRenderState()->m_capturing, 0);
    EXPECT_GT(Dark(frame()), 60) << "drawn again after the capture";
    m_view->DetachRenderingArea();
}

// A view over the area (0, 0, 1, 0.5) draws in the lower half of the screen (the scene view's area
// runs bottom-up, as GL's viewport), where its canvas viewport places it in the screen's top-down
// pixels: (0, 32, 64, 32). The cursor an attach centres there and one set in those pixels are
// both drawn where they stand.
TEST_F(MapViewGL, ACursorOfAViewOnPartOfTheScreenIsDrawnWhereItStands)
{
    MakeScene(false);
    qorImpl::CScreen* screen = Make(Host(false, kSize, kSize));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(m_view->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, .5f}), 0);
    ASSERT_EQ(m_view->GetViewport(), (qor::RectType<int>{0, 32, 64, 32}));
    View* scene = dynamic_cast<View*>(m_view->View());
    ASSERT_NE(scene, nullptr);
    scene->SetBackgroundColor(0xFFFFFFFFu);

    const struct {
        bool set;
        int x, y; // the cursor, after the attach or as set
    } cases[] = {{false, 32, 48}, {true, 20, 44}, {true, 40, 52}};
    for (const auto& c : cases) {
        if (c.set) {
            ASSERT_EQ(m_view->SetCursorScreenPosition({c.x, c.y}), 0);
        }
        qor::XyType<int> cursor{};
        ASSERT_EQ(m_view->GetCursorScreenPosition(cursor), 0);
        ASSERT_EQ(cursor.x, c.x);
        ASSERT_EQ(cursor.y, c.y);
        m_view->RefreshView();
        ASSERT_EQ(screen->Render(), 0);
        const qortest::RgbaImage image = Harness().ReadPixels();
        // The view's rows: white but for the crosshair, whose arms' outlines run along the rows
        // and columns one pixel either side of its centre.
        int rows[kSize] = {}, columns[kSize] = {}, white = 0;
        for (int y = 32; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool dark = image.At(x, y)[0] < 128;
                rows[y] += dark;
                columns[x] += dark;
                white += !dark;
            }
        EXPECT_GT(white, 32 * kSize * 9 / 10) << "the view fills the lower half";
        const auto centre = [](const int* counts) {
            int sum = 0, n = 0;
            for (int i = 0; i < kSize; ++i) {
                if (counts[i] >= 10) {
                    sum += i;
                    ++n;
                }
            }
            return n == 2 ? sum / 2 : -1;
        };
        EXPECT_EQ(centre(columns), c.x) << "cursor " << c.x << "," << c.y;
        EXPECT_EQ(centre(rows), c.y) << "cursor " << c.x << "," << c.y;
    }
    m_view->DetachRenderingArea();
}

} // namespace MapViewGL_test
} // namespace
