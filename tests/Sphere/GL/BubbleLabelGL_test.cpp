// Bubbles under real GL: a bubble of two lines with an inline icon, placed in each of the four
// orientations by a focus viewport whose corner is the anchor, through the labeller's top batch
// into a 320 x 240 framebuffer, against its box filled with the fill colour and the icon drawn
// by the icon service at its rectangle, but for the pin's strip. The texts share the fill colour, so they vanish into the
// body on both sides.
#include <Sphere/Labels/BubbleLabel.h>

#include <Icon/BitmapImpl.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Renderer/FontRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/RenderCommand.h>
#include <Sphere/Layers/LayerBubble.h>
#include <Sphere/SphereViewState.h>
#include <support/FontRendererGLTest.h>
#include <support/IconDbSamples.h>
#include <support/LabelScreen.h>
#include <support/StyleTreeSupport.h>
#include <support/SymbolLayerSupport.h>
#include <support/SymbolTileDoubles.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {
namespace BubbleLabelGL_test {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 240;
constexpr uint32 kInlineIcon = 601;
constexpr uint32 kFill = 0xFF3070D0u; // red 0xD0, green 0x70, blue 0x30
const pz::Vec2<int> kCentre(1000, 2000);

class BubbleLabelGL : public qortest::FontRendererGLTest {
protected:
    BubbleLabelGL() : FontRendererGLTest(kWidth, kHeight) {}
    void SetUp() override
    {
        FontRendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_dir = fs::temp_directory_path() / ("qor-bubblegl-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        std::vector<icondbwriter::IconRecord> icons;
        for (int32_t k = 44001; k <= 44007; ++k)
            icons.push_back(qortest::CvgRecord(k));
        icons.push_back(qortest::CvgRecord(int32_t(kInlineIcon)));
        std::string error;
        const fs::path path = m_dir / "ro.db";
        ASSERT_TRUE(icondbwriter::WriteIconDb(path.string(), icons, error)) << error;
        m_service = std::make_unique<icon::Service>();
        ASSERT_EQ(m_service->Open(path.u16string().c_str(), false, true), 0);
    }
    void TearDown() override
    {
        m_service.reset();
        if (!m_dir.empty())
            fs::remove_all(m_dir);
        FontRendererGLTest::TearDown();
    }

    fs::path m_dir;
    std::unique_ptr<icon::Service> m_service;
};

// The icon as the icon service draws it, s x s, red in the low byte.
uint32 IconPixel(const icon::CBitmapImpl& bitmap, int x, int y)
{
    const uint8* p = bitmap.GetImage() + std::size_t(y) * std::size_t(bitmap.GetStride()) + 4 * std::size_t(x);
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

TEST_F(BubbleLabelGL, EachOrientationShowsItsBodyAtTheAnchorAndItsIcon)
{
    ASSERT_TRUE(m_text->Construct(&Renderer()));
    CSphere globe(0);
    ASSERT_TRUE(globe.Init());
    CSphereDataCameraSpecific state(nullptr, &globe, nullptr);
    state.SetMapZoomRange(12);
    qortest::StyleNode style;
    style.UInt32(1, 44).Child(20);
    pz::vector<IStyleContainer*> styles;
    styles.push_back(&style);
    qortest::ProviderCustomization customization;
    pz::shared_ptr<ILabelCollector> collector = CLayerBubble::ProduceLabelsCollector();
    std::unique_ptr<CLayerBubble> layer(
        new CLayerBubble(&globe, &Renderer(), &state, nullptr, nullptr, customization, collector, &styles, false));
    IRenderLayer::TLabelLevels& levels = layer->GetLabelProperties()[&style];
    levels.resize(IRenderLayer::kLevelCount);
    for (auto& level : levels) {
        level.first = true;
        level.second.m_iconSize = 16;
        level.second.m_textSize = 12;
        level.second.m_textColor = kFill;
        level.second.m_iconColor = kFill;
    }
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    C3DCameraView view(camera);
    ASSERT_TRUE(view.Init(kWidth, kHeight));
    ASSERT_TRUE(qortest::LookDownAt(*camera, view, globe.TransformShiftedToCartesian(kCentre)));
    NCLabeller labeller;
    pz::Envelope<int> rect(0, 0, kWidth, kHeight, false);
    labeller.Init(&Renderer(), m_text.get(), rect, 96, 1);

    pz::shared_ptr<qortest::TestSymbol> symbol = pz::make_shared<qortest::TestSymbol>(kCentre, u"%%0%%Ab\nCd");
    symbol->m_policy = 2;
    symbol->m_icons.push_back(pz::shared_ptr<qor::IIcon>(pz::make_shared<icon::IconImpl>(kInlineIcon)));
    CBubbleLabel label(symbol, {}, 44);
    ASSERT_TRUE(label.Preprocess(layer.get(), camera.get(), &view, 12));
    const pz::Vec2<double> a = view.TransformToScreen(label.m_point3D, nullptr);
    const int ax = int(a.x + 0.5), ay = int(a.y + 0.5);
    ASSERT_NEAR(a.x, ax, 1e-3);
    ASSERT_NEAR(a.y, ay, 1e-3);

    icon::CBitmapImpl iconImage;
    ASSERT_TRUE(iconImage.Create(16, 16, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4));
    iconImage.FillColor(0x00FFFFFF);
    ASSERT_EQ(icon::IconImpl(kInlineIcon).Render(static_cast<qor::IBitmap&>(iconImage)), 0);

    struct Case {
        int orientation;
        pz::Envelope<int> clip; // its corner at the anchor leaves room on one side only
    };
    const Case cases[] = {{1, {ax, 0, kWidth, ay, false}},
                          {2, {0, ay, ax, kHeight, false}},
                          {3, {0, 0, ax, ay, false}},
                          {4, {ax, ay, kWidth, kHeight, false}}};
    for (const Case& c : cases) {
        view.SetFocusViewport(c.clip);
        labeller.GetTopCommands().clear();
        ASSERT_TRUE(label.PrepareForRender(&view, camera.get(), &labeller, layer.get())) << c.orientation;
        ASSERT_EQ(label.GetOrientation(), c.orientation);
        // Drawing empties the list.
        pz::Envelope<float> iconRect;
        int icons = 0;
        for (const RenderCommand& command : labeller.GetTopCommands())
            if (command.m_icon) {
                iconRect = command.m_screenRect;
                ++icons;
            }
        ASSERT_EQ(icons, 1);
        ClearOpaqueBlack();
        labeller.ExecuteBatchLabelsRendering(false);
        qortest::RgbaImage actual = Read();

        qortest::RgbaImage expected(kWidth, kHeight, 0, 0, 0, 255);
        // The artwork (opaque stand-ins) covers the box but for the pin's strip: F rows along the
        // pin's side, outside the 2F columns of the pin's end.
        const pz::Envelope<int> box = label.GetTextRectangle();
        const TBubbleGeometry g = bubblegeometry::Compute(label.GetContentSize().x, label.GetContentSize().y);
        const int W = g.m_width, H = g.m_height, F = g.m_pin;
        const bool pinBelow = c.orientation == 1 || c.orientation == 3;
        const bool pinLeft = c.orientation == 1 || c.orientation == 4;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                const int bx = x - box.left, by = y - box.top;
                const bool strip = pinBelow ? by >= H - F : by < F;
                const bool pinEnd = pinLeft ? bx < 2 * F : bx >= W - 2 * F;
                if (strip && !pinEnd)
                    continue;
                unsigned char* d = expected.At(x, y);
                d[0] = kFill & 0xFF, d[1] = (kFill >> 8) & 0xFF, d[2] = (kFill >> 16) & 0xFF;
            }
        const int ix = int(iconRect.left), iy = int(iconRect.top);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint32 px = IconPixel(iconImage, x, y);
                unsigned char* d = expected.At(ix + x, iy + y);
                const unsigned alpha = px >> 24;
                for (int k = 0; k < 3; ++k)
                    d[k] = (unsigned char)((((px >> (8 * k)) & 0xFF) * alpha + d[k] * (255 - alpha) + 127) / 255);
            }
        for (qortest::RgbaImage* image : {&actual, &expected})
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    image->At(x, y)[3] = 255;
        // The pin's pixel: the box corner one pixel off the anchor, in the fill colour.
        const int px = c.orientation == 1 || c.orientation == 4 ? ax + 1 : ax - 2;
        const int py = c.orientation == 2 || c.orientation == 4 ? ay + 1 : ay - 2;
        EXPECT_NEAR(actual.At(px, py)[0], 0xD0, 4) << "orientation " << c.orientation;
        EXPECT_NEAR(actual.At(px, py)[2], 0x30, 4) << "orientation " << c.orientation;
        EXPECT_EQ(actual.At(ax, ay)[0], 0) << "the anchor itself stays clear";
        EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 8, "bubble-" + std::to_string(c.orientation)));
    }
}

} // namespace BubbleLabelGL_test
} // namespace
