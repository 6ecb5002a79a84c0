// A map view on a real GL screen: the first attach over a camera standing at the default position
// places it at the view's saved state, and the cursor the frames draw stays out of a capture.
#include "support/ImageCompare.h"
#include "support/MapViewGLFixture.h"
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Platform/Graphics/Offscreen.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/IView.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/MainController.h>
#include <Sphere/SceneView.h>
#include <Sphere/View.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewGL_test {

constexpr int kSize = qortest::kMapViewGLSize;

// A scene view with nothing but a TROL image.
class TrolSceneView : public SceneView {
public:
    explicit TrolSceneView(pz::shared_ptr<pz::Offscreen> trol)
        : SceneView(9, 0, 0, kSize, kSize, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_trol(std::move(trol))
    {
    }
    pz::shared_ptr<pz::Offscreen> GetTROLOffscreen() const override { return m_trol; }

private:
    pz::shared_ptr<pz::Offscreen> m_trol;
};

class MapViewGL : public qortest::MapViewGLTest {};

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

// The TROL debug image through the overlay procedure the view installs, into GL: its bytes are
// alpha, tinted 0x40000000, so over white each channel is 255 * (1 - 64/255 * t/255). The view is
// 64 x 63, so that the 9 rows centred in it start on a whole pixel: columns 22..41, rows 27..35.
TEST_F(MapViewGL, TrolImageIsBlendedTintedInTheCentreOfTheView)
{
    MakeScene(false);
    qorImpl::CScreen* screen = Make(Host(false, kSize, kSize - 1));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(m_view->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
    ASSERT_EQ(m_view->GetViewport(true, true), (qor::RectType<int>{0, 0, kSize, kSize - 1}));
    ASSERT_EQ(screen->Render(), 0); // the renderer's state as a frame leaves it
    NCScreenRenderer* screenRenderer = m_view->GetScreenRenderer();
    ASSERT_NE(screenRenderer, nullptr);
    const pz::function<void, NCScreenRenderer*> overlay = screenRenderer->GetDrawCallback();
    ASSERT_TRUE(overlay);

    constexpr int kWidth = 20, kHeight = 9, kLeft = 22, kTop = 27;
    const auto value = [](int x, int y) { return 12 * x + 7 * y + 3; }; // 3..287 cut to a byte below
    auto trol = pz::make_shared<pz::Offscreen>();
    // A row padding makes the stride differ from the width.
    ASSERT_TRUE(trol->Create(kWidth, kHeight, pz::Offscreen::clrDepth256, pz::Offscreen::ctRGB, 8));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            trol->GetImage()[y * trol->GetStride() + x] = static_cast<unsigned char>(std::min(value(x, y), 255));
    const pz::shared_ptr<IView> real = m_view->Swap(pz::make_shared<TrolSceneView>(trol));
    m_view->GetRenderState()->m_cursorEnabled = 0;
    m_view->GetRenderState()->m_trolDisplay = true;

    renderer::IRenderer& gl = *screenRenderer->GetRenderer();
    gl.SetViewport(0, 0, kSize, kSize);
    gl.SetClearColor(renderer::TColor(255, 255, 255, 255));
    gl.ClearBuffers();
    screenRenderer->LoadMatrices();
    overlay(screenRenderer);
    gl.FlushDrawCalls();
    const qortest::RgbaImage actual = Harness().ReadPixels();
    m_view->Swap(real);

    qortest::RgbaImage expected(kSize, kSize, 255, 255, 255);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double alpha = 64.0 / 255.0 * std::min(value(x, y), 255) / 255.0;
            const auto channel = static_cast<unsigned char>(std::lround(255.0 * (1.0 - alpha)));
            unsigned char* p = expected.At(kLeft + x, kTop + y);
            p[0] = p[1] = p[2] = channel;
        }
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, "MapViewGL_trol"));
    m_view->DetachRenderingArea();
}

// What the application hears of a flight.
class FlightJournal : public qor::IProgressListener {
public:
    void notifyStart(bool) override { heard.push_back("start"); }
    void notifyComplete(int result, qor::String) override { heard.push_back("done " + std::to_string(result)); }
    std::vector<std::string> heard;
};

// A centring flight cut off by the view's detach, or by the view turning to another camera,
// reaches its listener as cancelled (-3), once.
TEST_F(MapViewGL, AFlightLeftWithoutItsViewTellsItsListenerMinus3)
{
    const struct {
        const char* name;
        bool detach; // else the view turns to another camera
    } cases[] = {{"view detached", true}, {"view given another camera", false}};
    MakeScene(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Attached(), nullptr);
        FlightJournal journal;
        m_view->CenterOnCoordinates(qorImpl::CCoordinates(46.5, 7.25, 0), 60, qor::XyType<int>{0, 0},
                                    static_cast<qor::EAnimation>(1), &journal, 2000);
        ASSERT_EQ(journal.heard, (std::vector<std::string>{"start"}));
        ASSERT_TRUE(m_view->IsAnimationInProgress());
        std::shared_ptr<qorImpl::CCamera> other;
        if (c.detach) {
            m_view->DetachRenderingArea();
        } else {
            other = qortest::MakeDefaultApiCamera(*m_scene);
            ASSERT_TRUE(other);
            EXPECT_EQ(m_view->SetCamera(*other), 0);
        }
        EXPECT_EQ(journal.heard, (std::vector<std::string>{"start", "done -3"}));
        m_view->DetachRenderingArea();
        DropScreens();
        EXPECT_EQ(journal.heard.size(), 2u);
    }
}

} // namespace MapViewGL_test
} // namespace
