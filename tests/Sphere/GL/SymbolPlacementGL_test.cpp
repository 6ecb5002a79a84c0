// One label placed by the symbol renderer (an icon and a two-line name) and drawn under real GL
// through the labeller's ordinary batch: the icon's pixels against the icon composed on the CPU
// at the rectangle the renderer computed, and the text's ink inside its text rectangle.
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Renderer/FontRenderer.h>
#include <support/FontRendererGLTest.h>
#include <support/ImageCompare.h>
#include <support/LabelAtlasDoubles.h>

#include <gtest/gtest.h>

namespace {
namespace SymbolPlacementGL_test {

constexpr int kWidth = 256, kHeight = 128;

class SymbolPlacementGL : public qortest::FontRendererGLTest {
protected:
    SymbolPlacementGL() : FontRendererGLTest(kWidth, kHeight) {}
};

class Item : public ISelectableLabel {
public:
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
    bool IsSelectable() const override { return true; }
};

uint32 Checks(int x, int y) { return ((x / 4 + y / 4) & 1) ? 0xFF2060E0u : 0xFFE0A020u; }

TEST_F(SymbolPlacementGL, IconAndTwoLinesMatchTheirPlaces)
{
    ASSERT_TRUE(m_text->Construct(&Renderer()));
    NCLabeller labeller;
    pz::Envelope<int> rect(0, 0, kWidth, kHeight, false);
    labeller.Init(&Renderer(), m_text.get(), rect, 96, 1);
    // A new mask's bits are not cleared; a placement pass starts with a clear one.
    labeller.TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
    labeller.GetTrol()->Reset();

    qortest::PaintedIcon icon(611, Checks);
    TSymbolProperties props(pz::Vec2<double>(128, 32));
    props.m_icon = &icon;
    props.m_iconSize = 16;
    props.m_textSize = 12;
    props.m_textColor = 0xFFFFFFFFu;
    props.m_textPosition = 1;
    props.m_checkSameText = false;
    Item item;
    item.m_text = pz::StringW(u"Saint\bPetersburg");
    ASSERT_TRUE(labeller.GetSymbolRenderer()->PrepareRenderSymbol(props, &item, &labeller, nullptr, nullptr, nullptr,
                                                                  false, false, pz::Envelope<float>()));
    ASSERT_EQ(labeller.GetCommands().size(), 3u);
    const pz::Envelope<float> iconRect = labeller.GetCommands()[0].m_screenRect;
    EXPECT_EQ(iconRect, pz::Envelope<float>(120, 24, 136, 40, false));
    const pz::Envelope<int> textRect = item.m_textRect;

    ClearOpaqueBlack();
    labeller.ExecuteBatchLabelsRendering(true);
    qortest::RgbaImage actual = Read();
    labeller.GetCommands().clear();

    // The icon on black, checked against the picture; everything else is the text's.
    qortest::RgbaImage expected = actual;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            actual.At(x, y)[3] = expected.At(x, y)[3] = 255;
            if (x < 120 || x >= 136 || y < 24 || y >= 40)
                continue;
            const uint32 px = Checks(x - 120, y - 24);
            unsigned char* d = expected.At(x, y);
            // Red in the low byte.
            d[0] = (unsigned char)px, d[1] = (unsigned char)(px >> 8), d[2] = (unsigned char)(px >> 16);
        }
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2));

    long inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (x >= 120 && x < 136 && y >= 24 && y < 40)
                continue;
            if (actual.At(x, y)[0] < 64)
                continue;
            const bool in = x >= textRect.left - 1 && x < textRect.right + 1 && y >= textRect.top - 1 &&
                            y < textRect.bottom + 1;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0) << textRect.left << "," << textRect.top << "," << textRect.right << "," << textRect.bottom;
    item.m_text = pz::StringW();
}

} // namespace SymbolPlacementGL_test
} // namespace
