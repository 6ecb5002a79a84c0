// Label icons under real GL: icons queued as draw commands go through the label atlas and the
// labeller's ordinary batch into a 256 x 128 framebuffer, against the same pictures composed on
// the CPU at the same rectangles.
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <support/LabelAtlasDoubles.h>
#include <support/RendererGLTest.h>

#include <gtest/gtest.h>

namespace {
namespace LabellerGL_test {

constexpr int kWidth = 256, kHeight = 128;

class LabellerGL : public qortest::RendererGLTest {
protected:
    LabellerGL() : RendererGLTest(kWidth, kHeight) {}
};

struct PlacedIcon {
    uint32 uid;
    qortest::PaintedIcon::TPaint paint;
    int x, y, w, h;
    uint32 argb; // the command colour
};

// Source-over of a straight-alpha RGBA pixel (red in the low byte) onto the reference.
void Blend(qortest::RgbaImage& image, int x, int y, uint32 rgba)
{
    unsigned char* d = image.At(x, y);
    const unsigned a = rgba >> 24;
    for (int c = 0; c < 3; ++c) {
        const unsigned s = (rgba >> (8 * c)) & 0xFFu;
        d[c] = (unsigned char)((s * a + d[c] * (255 - a) + 127) / 255);
    }
}

TEST_F(LabellerGL, IconsDrawnThroughTheAtlasMatchTheirPictures)
{
    const PlacedIcon icons[] = {
        // A gradient with a transparent left column: drawn in its own colours.
        {601, [](int x, int y) { return x == 0 ? 0x00FFFFFFu : 0xFF000000u | uint32(y * 16) << 8 | uint32(x * 16); },
         8, 8, 16, 16, 0xFF000000u},
        // Checks, 24 x 24.
        {602, [](int x, int y) { return ((x / 4 + y / 4) & 1) ? 0xFF2060E0u : 0xFFE0A020u; }, 60, 40, 24, 24,
         0xFF000000u},
        // A white disc-like square tinted green by its command.
        {603, [](int x, int y) { return (x > 2 && x < 29 && y > 2 && y < 13) ? 0xFFFFFFFFu : 0x00FFFFFFu; }, 150, 90,
         32, 16, 0xFF00C000u},
    };
    NCLabeller labeller;
    pz::Envelope<int> rect(0, 0, kWidth, kHeight, false);
    labeller.Init(&Renderer(), nullptr, rect, 96, 1);
    std::vector<pz::shared_ptr<qortest::PaintedIcon>> held;
    qortest::RgbaImage expected(kWidth, kHeight, 0, 0, 0, 255);
    for (const PlacedIcon& p : icons) {
        held.push_back(pz::make_shared<qortest::PaintedIcon>(p.uid, p.paint));
        RenderCommand command;
        command.m_icon = pz::shared_ptr<qor::IIcon>(held.back());
        command.m_color = p.argb;
        command.m_screenRect = pz::Envelope<float>(float(p.x), float(p.y), float(p.x + p.w), float(p.y + p.h), false);
        labeller.GetCommands().push_back(command);

        bool white = true;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                white = white && (p.paint(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                uint32 px = p.paint(x, y);
                if (white) {
                    // Tinted: the command's colour (ARGB) times the texel.
                    const uint32 r = (p.argb >> 16) & 0xFF, g = (p.argb >> 8) & 0xFF, b = p.argb & 0xFF;
                    px = (px & 0xFF000000u) | b << 16 | g << 8 | r;
                }
                Blend(expected, p.x + x, p.y + y, px);
            }
    }
    ClearOpaqueBlack();
    labeller.ExecuteBatchLabelsRendering(true);
    qortest::RgbaImage actual = Read();
    // Only colour is compared: the framebuffer's alpha follows the blend function.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            actual.At(x, y)[3] = 255;
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2));
}

} // namespace LabellerGL_test
} // namespace
