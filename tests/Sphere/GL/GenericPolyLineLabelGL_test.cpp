// A name along a quarter circle placed by the polyline label and drawn under real GL through the
// labeller's ordinary batch: every inked pixel lies in the mask polygons its runs reserved.
#include <Sphere/Labels/GenericPolyLineLabel.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Renderer/FontRenderer.h>
#include <support/FontRendererGLTest.h>
#include <support/ImageCompare.h>
#include <support/StyleTreeSupport.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
namespace GenericPolyLineLabelGL_test {

constexpr int kWidth = 256, kHeight = 128;

class PolylineLabelGL : public qortest::FontRendererGLTest {
protected:
    PolylineLabelGL() : FontRendererGLTest(kWidth, kHeight) {}
};

class ArcLabel : public CGenericPolylineLabel {
public:
    explicit ArcLabel(const char16_t* text) : CGenericPolylineLabel(nullptr, text, 0) {}
    const pz::Vec2<int>* GetVertices() override { return nullptr; }
    int GetVerticesCount() override { return 0; }
    bool GetSplitedLabel(NCLabeller* labeller, C3DCameraView*, pz::vector<CRenderItem>& items, uint32 group,
                         CSphereDataCameraSpecific*) override
    {
        return PlaceAlongScreenPoints(labeller, items, group, true);
    }
};

class ArcLayer : public IRenderLayer {
public:
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
};

TEST_F(PolylineLabelGL, InkStaysInsideTheReservedRuns)
{
    ASSERT_TRUE(m_text->Construct(&Renderer()));
    NCLabeller labeller;
    pz::Envelope<int> rect(0, 0, kWidth, kHeight, false);
    labeller.Init(&Renderer(), m_text.get(), rect, 96, 1);
    labeller.TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
    labeller.GetTrol()->Reset();

    // The top quarter of a circle of radius 110 around (128, 150), left to right.
    ArcLabel label(u"Quarter Circle Road");
    for (int k = 0; k <= 18; ++k) {
        const double a = (225.0 + 5.0 * k) * M_PI / 180.0;
        label.m_screenPoints.push_back(pz::Vec2<float>(float(128 + 110 * std::cos(a)), float(150 + 110 * std::sin(a))));
    }
    CLineSegment piece;
    piece.m_lastIndex = 18;
    label.m_segments.push_back(piece);
    // Faded in long ago: drawn at full opacity.
    label.m_fadeInTime = 0;
    label.m_fadeOutTime = 0;

    auto root = std::make_unique<qortest::StyleNode>();
    root->Child(20);
    auto styles = std::make_unique<pz::vector<IStyleContainer*>>();
    styles->push_back(root.get());
    auto layer = std::make_unique<ArcLayer>();
    layer->m_pStyles = styles.get();
    TSymbolProperties props;
    props.m_textColor = 0xFFFFFFFFu;
    props.m_textSize = 12;
    props.m_alpha = 255;
    IRenderLayer::TLabelLevels& levels = layer->GetLabelProperties()[root.get()];
    levels.resize(IRenderLayer::kLevelCount);
    levels[0] = pz::pair<bool, TSymbolProperties>(true, props);

    ASSERT_TRUE(label.PrepareForRender(nullptr, nullptr, &labeller, layer.get()));
    ASSERT_GT(labeller.GetCommands().size(), 3u); // the name bends in several runs

    ClearOpaqueBlack();
    labeller.ExecuteBatchLabelsRendering(true);
    qortest::RgbaImage actual = Read();
    labeller.GetCommands().clear();

    // The reference: the reserved polygons as the mask holds them, grown by a pixel for the
    // glyphs' antialiased rims.
    qortest::RgbaImage expected = actual;
    const NCTROL* mask = labeller.GetTrol();
    long inked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            bool reserved = false;
            for (int dy = -1; dy <= 1 && !reserved; ++dy)
                for (int dx = -1; dx <= 1 && !reserved; ++dx)
                    reserved = mask->GetPixel(pz::Vec2<int>(x + dx, y + dy), false) != 0 && x + dx >= 0 &&
                               y + dy >= 0 && x + dx < kWidth && y + dy < kHeight;
            unsigned char* a = actual.At(x, y);
            unsigned char* e = expected.At(x, y);
            a[3] = e[3] = 255;
            if (a[0] >= 64)
                ++inked;
            // Outside the reserved area the reference is black.
            if (!reserved)
                e[0] = e[1] = e[2] = 0;
        }
    EXPECT_GT(inked, 100);
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 63));
    label.m_text = pz::StringW();
    layer.reset();
}

} // namespace GenericPolyLineLabelGL_test
} // namespace
