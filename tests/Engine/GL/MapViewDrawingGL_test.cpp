// A map view's drawing controls under real GL after a frame of its scene view: a filled
// rectangle, an outline and a quarter of a texture, set beside the same drawn by the software
// drawing (the outline where its stored points on pixel edges are lit, as the screen renderer's
// own check pins them). The text's state is checked apart: no font is loaded here.
#include "support/FakeAdjustableBitmap.h"
#include "support/ImageCompare.h"
#include "support/MapViewGLFixture.h"
#include <Platform/Graphics/SoftDrawContext.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>
#include <Sphere/View.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
namespace MapViewDrawingGL_test {

constexpr int kSize = qortest::kMapViewGLSize;

// An 8 x 8 RGBA bitmap whose top-left 5 x 5 texels are green and the rest magenta: the quarter
// u = v = 0.5 shows samples the green texels alone, filtering included.
class QuarterBitmap : public qortest::FakeAdjustableBitmap {
public:
    QuarterBitmap() : FakeAdjustableBitmap(8, 8, 3, 4)
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool green = x < 5 && y < 5;
                unsigned char* p = m_texels + (y * 8 + x) * 4;
                p[0] = green ? 60 : 255;
                p[1] = green ? 200 : 0;
                p[2] = green ? 60 : 255;
                p[3] = 255;
            }
    }
    void* begin() override { return m_texels; }

private:
    unsigned char m_texels[8 * 8 * 4];
};

class MapViewDrawingGL : public qortest::MapViewGLTest {
protected:
    void SetUp() override
    {
        qortest::MapViewGLTest::SetUp();
        if (!HasFatalFailure())
            MakeScene(false);
    }
};

TEST_F(MapViewDrawingGL, RectanglesAndATextureQuarterMatchTheSoftwareDrawing)
{
    qorImpl::CScreen* screen = Attached();
    ASSERT_NE(screen, nullptr);
    View* scene = dynamic_cast<View*>(m_view->View());
    ASSERT_NE(scene, nullptr);
    scene->SetBackgroundColor(0xFFFFFFFFu);
    m_view->EnableCursorRender(false);
    m_view->RefreshView();
    ASSERT_EQ(screen->Render(), 0);

    // Drawn after the frame, in the view's screen space, with the context current.
    NCScreenRenderer* drawer = m_view->GetScreenRenderer();
    ASSERT_NE(drawer, nullptr);
    drawer->LoadMatrices();
    m_view->SetTransparent(false);
    m_view->SetPenColor(qor::Rgba(200, 40, 200, 255));
    m_view->DrawRect({4, 6, 20, 10}, true);
    m_view->SetPenColor(qor::Rgba(0, 0, 0, 255));
    m_view->DrawRect({30, 4, 24, 18}, false);
    // The texture is modulated by the pen colour.
    m_view->SetPenColor(qor::Rgba(255, 255, 255, 255));
    QuarterBitmap bitmap;
    const unsigned texture = m_view->CreateTexture(&bitmap);
    ASSERT_NE(texture, 0xFFFFFFFFu);
    m_view->DrawTexture(texture, {8, 32, 16, 16}, 0.5, 0.5);
    const qortest::RgbaImage actual = Harness().ReadPixels();
    m_view->DeleteTexture(texture);

    pz::SoftDrawContext32 dc;
    ASSERT_TRUE(dc.Create(kSize, kSize, pz::Offscreen::otMemory));
    {
        pz::Offscreen::PLock lock(dc);
        std::memset(dc.GetImage(), 0xFF, size_t(dc.GetStride()) * size_t(dc.GetHeight()));
    }
    const pz::Envelope<int> fill(4, 6, 24, 16, false);
    dc.FillSolidRect(&fill, 0xC828C8);
    // The outline of (30, 4, 54, 22): its stored loop (30, 21), (53, 21), (53, 4), (30, 4) lies on
    // pixel edges, where llvmpipe lights the columns left of it (as the screen renderer's own
    // check pins them): top row 29..52, bottom row 30..52, left column 29, right column 52.
    const pz::Envelope<int> edges[4] = {
        {29, 4, 53, 5, false}, {30, 21, 53, 22, false}, {29, 4, 30, 21, false}, {52, 4, 53, 22, false}};
    for (const pz::Envelope<int>& edge : edges)
        dc.FillSolidRect(&edge, 0x000000);
    const pz::Envelope<int> quarter(8, 32, 24, 48, false);
    dc.FillSolidRect(&quarter, 0x3CC83C);
    const qortest::RgbaImage expected = qortest::ToRgba(dc);
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, "MapViewDrawingGL"));
    m_view->DetachRenderingArea();
}

} // namespace MapViewDrawingGL_test
} // namespace
