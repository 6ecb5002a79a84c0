// The rendering utilities over a fake map view whose GPU text renderer holds a real text
// renderer: result codes, the bitmap's formats, the baseline, the ellipsis, angles and the
// renderer's font left as it was.
#include "Platform/Graphics/FontTest.h"
#include <support/CoreScreenSlot.h>
#include <support/NullFontRenderer.h>

#include <API/OpenGLContext.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RenderingUtilsImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>

#include <climits>
#include <cmath>

namespace qortest {
namespace RenderingUtils_test {

namespace {

class FakeGpuText : public NullFontRenderer {
public:
    pz::FontRenderer* GetInternalFontRenderer() override { return m_pRenderer; }
    pz::FontRenderer* m_pRenderer = nullptr;
};

// A map view that is a canvas, as the map views are.
class FakeView : public qorImpl::CMapView {
public:
    void Release() override {}
    renderer::IFontRenderer* GetFontRenderer() const override { return m_pGpu; }
    renderer::IFontRenderer* m_pGpu = nullptr;
};

// Packed rows in B, G, R(, A) order of an encoding's depth, all 0xFF.
class FakeBitmap : public qor::IBitmap {
public:
    FakeBitmap(int encoding, int w, int h, int bytesPerPixel)
        : m_Encoding(encoding), m_W(w), m_H(h), m_Pixels(std::size_t(w * h * bytesPerPixel), 0xFF)
    {
    }
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(m_Encoding); }
    qor::RectType<int> viewport() const override { return {0, 0, m_W, m_H}; }
    void* begin() override { return ++m_Begins, m_Pixels.data(); }
    void end() override { ++m_Ends; }
    qor::SizeType<int> size() const override { return {m_W, m_H}; }
    int alignment() const override { return 1; }

    int m_Encoding, m_W, m_H;
    std::vector<unsigned char> m_Pixels;
    int m_Begins = 0, m_Ends = 0;
};

qor::Rgba Black() { return qor::Rgba(0, 0, 0, 255); }

} // namespace

class RenderingUtils : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_Gpu.m_pRenderer = &R();
        m_View.m_pGpu = &m_Gpu;
        sdk_internal::TCollection::Set(&m_Collection);
        // The primary map view: the one owning the first view of a screen.
        m_Slot = std::make_unique<qortest::CoreScreenSlot>(nullptr);
        m_Slot->AddView(&m_View);
    }
    void TearDown() override
    {
        m_Slot.reset();
        m_Collection.m_pSphereRender.reset();
        sdk_internal::TCollection::Set(nullptr);
        // Made on the platform heap: gone before the platform is.
        m_Collection.m_pRenderingUtils.reset();
        FontTest::TearDown();
    }

    // What DrawTextFT_ itself draws at the utilities' baseline into an image of the bitmap's kind.
    std::vector<unsigned char> Direct(const FakeBitmap& like, pz::Offscreen::PColorDepth depth, const char16_t* text,
                                      int x, int y, float degrees = 0)
    {
        FakeBitmap copy(like.m_Encoding, like.m_W, like.m_H, depth / 8);
        const pz::Offscreen::POffscreenInfo info(like.m_W, like.m_H, depth, pz::Offscreen::ctBGR, 0, false);
        pz::Offscreen image;
        EXPECT_TRUE(image.Attach(copy.m_Pixels.data(), info));
        const double theta = degrees * 0.017453292519943295;
        pz::FontRenderer::PFontRestore restore(&R());
        EXPECT_TRUE(R().DrawTextFT_(text, x, y, degrees, float(std::cos(theta)), float(-std::sin(theta)), image,
                                    int(Black().Value()), 0, 0, pz::Envelope<int>(), false));
        image.Detach(false);
        return copy.m_Pixels;
    }
    int Width(const char16_t* text)
    {
        return R().GetTextWidthFT_(text, -1, 0, nullptr, nullptr, nullptr, nullptr);
    }

    qorImpl::CRenderingUtils m_Utils;
    FakeGpuText m_Gpu;
    FakeView m_View;
    sdk_internal::TCollection m_Collection;
    std::unique_ptr<qortest::CoreScreenSlot> m_Slot;
};

TEST_F(RenderingUtils, ResultCodesAndTheBitmapsPixelAccess)
{
    const qorImpl::CString text(u"Abc", 3);
    qor::SizeType<int> size{-9, -9};

    // An unknown encoding: -4, the bitmap never opened.
    FakeBitmap wrong(2, 20, 10, 3);
    EXPECT_EQ(m_Utils.DrawText(wrong, text, 12, {1, 1}, Black(), 0, qor::Rgba(), 0), -4);
    EXPECT_EQ(wrong.m_Begins, 0);
    EXPECT_EQ(wrong.m_Pixels, std::vector<unsigned char>(600, 0xFF));

    // No map view, a view without GPU text renderer, one without a renderer inside: -2, and
    // the bitmap is closed again untouched.
    struct Case {
        const char* what;
        bool collection;
        renderer::IFontRenderer* gpu;
        pz::FontRenderer* inner;
    };
    const Case cases[] = {{"no SDK", false, &m_Gpu, &R()},
                          {"no GPU text renderer", true, nullptr, &R()},
                          {"no renderer inside", true, &m_Gpu, nullptr}};
    for (const Case& c : cases) {
        sdk_internal::TCollection::Set(c.collection ? &m_Collection : nullptr);
        m_View.m_pGpu = c.gpu;
        m_Gpu.m_pRenderer = c.inner;
        FakeBitmap bitmap(1, 20, 10, 3);
        EXPECT_EQ(m_Utils.DrawText(bitmap, text, 12, {1, 1}, Black(), 0, qor::Rgba(), 0), -2) << c.what;
        EXPECT_EQ(bitmap.m_Begins, bitmap.m_Ends) << c.what;
        EXPECT_EQ(bitmap.m_Pixels, std::vector<unsigned char>(600, 0xFF)) << c.what;
        EXPECT_EQ(m_Utils.GetTextSize(text, 12, size), -2) << c.what;
        EXPECT_EQ(size.width, -9) << c.what;
    }
    sdk_internal::TCollection::Set(&m_Collection);
    EXPECT_EQ(qorImpl::SDK::GetPrimaryMapView(), &m_View);
    m_Slot.reset();
    EXPECT_EQ(m_Utils.GetTextSize(text, 12, size), -2);
    EXPECT_EQ(qorImpl::SDK::GetPrimaryMapView(), nullptr);
    EXPECT_NE(qorImpl::SDK::RenderingUtils(), nullptr);
    EXPECT_EQ(qorImpl::SDK::RenderingUtils(), qorImpl::SDK::RenderingUtils());
}

TEST_F(RenderingUtils, DrawsAtTheBaselineInEachEncoding)
{
    struct Case {
        int encoding;
        pz::Offscreen::PColorDepth depth;
    };
    const Case cases[] = {{1, pz::Offscreen::clrDepthRGB}, {3, pz::Offscreen::clrDepthRGBA},
                          {5, pz::Offscreen::clrDepth64k}};
    const qorImpl::CString text(u"Baseline", 8);
    for (const Case& c : cases) {
        FakeBitmap bitmap(c.encoding, 120, 40, c.depth / 8);
        EXPECT_EQ(m_Utils.DrawText(bitmap, text, 16, {6, 5}, Black(), 0, qor::Rgba(), 0), 0);
        EXPECT_EQ(bitmap.m_Begins, 1);
        EXPECT_EQ(bitmap.m_Ends, 1);
        Select(16);
        const int ascent = R().m_pCurFont->nAscent;
        EXPECT_EQ(bitmap.m_Pixels, Direct(bitmap, c.depth, u"Baseline", 6, 5 + ascent)) << c.encoding;
        EXPECT_NE(bitmap.m_Pixels, std::vector<unsigned char>(bitmap.m_Pixels.size(), 0xFF)) << "nothing drawn";
    }
}

TEST_F(RenderingUtils, TextsThatDoNotFitEndInAnEllipsis)
{
    Select(14);
    const int w0 = Width(u"W"), w1 = Width(u"WW");
    struct Case {
        const char* what;
        const char16_t* text;
        int bitmapWidth;
        const char16_t* drawn;
    };
    const std::u16string longText = u"A rather long label for a small bitmap";
    const int longWidth = Width(longText.c_str());
    // Twice too wide: the characters that fit a width of half the text.
    int fit = 0;
    R().GetTextWidthFT_(longText.c_str(), -1, longWidth / 2 - 4, &fit, nullptr, nullptr, nullptr);
    const std::u16string cut = longText.substr(0, std::size_t(fit - 3)) + u"...";
    const Case cases[] = {
        {"two fit", u"WWWWW", 4 + w1, u"..."},
        {"one fits", u"WWWWW", 4 + w0, u"..."},
        {"all fit", u"WWWWW", 4 + Width(u"WWWWW"), u"WWWWW"},
        {"twice too wide", longText.c_str(), longWidth / 2, cut.c_str()},
    };
    for (const Case& c : cases) {
        const qorImpl::CString text(c.text, -1);
        FakeBitmap bitmap(1, c.bitmapWidth, 24, 3);
        EXPECT_EQ(m_Utils.DrawText(bitmap, text, 14, {4, 2}, Black(), 0, qor::Rgba(), 0), 0) << c.what;
        Select(14);
        EXPECT_EQ(bitmap.m_Pixels, Direct(bitmap, pz::Offscreen::clrDepthRGB, c.drawn, 4, 2 + R().m_pCurFont->nAscent))
            << c.what;
        EXPECT_NE(bitmap.m_Pixels, std::vector<unsigned char>(bitmap.m_Pixels.size(), 0xFF)) << c.what;
    }
}

TEST_F(RenderingUtils, TurnedTextsAndTheirAvailableWidth)
{
    struct Case {
        int width;
        double cosine;
        int available;
    };
    const Case cases[] = {{100, 1.0, 100},
                          {100, 0.5, 200},
                          {100, std::cos(90 * 0.017453292519943295), INT_MAX},
                          {100, 0.0, INT_MAX},
                          {100, -1e-12, INT_MAX},
                          {100, -0.5, -200}};
    for (const Case& c : cases)
        EXPECT_EQ(qorImpl::CRenderingUtils::AvailableWidth(c.width, c.cosine), c.available) << c.cosine;

    // At 90 degrees a text longer than the bitmap is wide is drawn whole, down from the turned point.
    Select(12);
    const int ascent = R().m_pCurFont->nAscent;
    const qorImpl::CString text(u"Turned text", -1);
    FakeBitmap bitmap(1, 30, 120, 3);
    // The whole layout turns about the corner: (x, y) = (10, -20) of the baseline goes to (20, 10).
    EXPECT_EQ(m_Utils.DrawText(bitmap, text, 12, {10, -20 - ascent}, Black(), 0, qor::Rgba(), 90), 0);
    EXPECT_EQ(bitmap.m_Pixels, Direct(bitmap, pz::Offscreen::clrDepthRGB, u"Turned text", 20, 10, 90));
    // Drawn down the bitmap past its width: rows far below the first glyph's are inked too.
    const auto inked = [&bitmap](int row) {
        for (int x = 0; x < bitmap.m_W * 3; ++x)
            if (bitmap.m_Pixels[std::size_t(row * bitmap.m_W * 3 + x)] != 0xFF)
                return true;
        return false;
    };
    EXPECT_TRUE(inked(70));
}

TEST_F(RenderingUtils, SizesAndTheRenderersFontLeftAsFound)
{
    Select(30, pz::FontRenderer::fsBold);
    pz::FontRenderer::PCachedFont* bold = R().m_pCurFont;
    pz::FontRenderer::PCachedFont* fallback = R().m_pDefFont;
    qor::SizeType<int> size;
    EXPECT_EQ(m_Utils.GetTextSize(qorImpl::CString(), 17, size), 0);
    EXPECT_EQ(size, (qor::SizeType<int>{0, 17}));
    EXPECT_EQ(m_Utils.GetTextSize(qorImpl::CString(u"Width", -1), 17, size), 0);
    EXPECT_EQ(R().m_pCurFont, bold);
    EXPECT_EQ(R().m_pDefFont, fallback);
    EXPECT_EQ(Face(pz::FontRenderer::fsBold)->size->metrics.y_ppem, 30);
    Select(17);
    EXPECT_EQ(size, (qor::SizeType<int>{Width(u"Width"), 17}));

    FakeBitmap bitmap(3, 50, 30, 4);
    R().m_pCurFont = bold;
    const qor::Rgba white(255, 255, 255, 255);
    EXPECT_EQ(m_Utils.DrawText(bitmap, qorImpl::CString(u"Ab", -1), 12, {0, 0}, Black(), 1, white, 0), 0);
    EXPECT_EQ(R().m_pCurFont, bold);
}

TEST_F(RenderingUtils, AFailedDrawIsAFailure)
{
    // A renderer whose faces are all absent measures nothing and cannot draw a glyph.
    ScopedFolder empty("nofaces");
    pz::FontRenderer faceless;
    empty.Write("Fonts2.chf", ChffBytes({{{0x20, 0x7F}}, {}, {}, {}, {}, {}, {}}));
    ASSERT_TRUE(LoadFrom(faceless, empty.File("Fonts2.chf"), empty.File("Font.sys")));
    m_Gpu.m_pRenderer = &faceless;
    FakeBitmap bitmap(1, 40, 20, 3);
    EXPECT_EQ(m_Utils.DrawText(bitmap, qorImpl::CString(u"Abc", -1), 12, {0, 0}, Black(), 0, qor::Rgba(), 0), -1);
    EXPECT_EQ(bitmap.m_Ends, 1);
}

} // namespace RenderingUtils_test
} // namespace qortest
