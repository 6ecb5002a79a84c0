// The text renderer's measuring and drawing beside its peers: FreeType's coverage at HarfBuzz's
// pen positions blended plainly, HarfBuzz's advances for marked runs, and the blends' own bytes.
#include "FontTest.h"

#include <cmath>

namespace qortest {
namespace FontText_test {

using FR = pz::FontRenderer;
using FontText = FontTest;

namespace {

constexpr unsigned kWhite = 0xFFFFFF;

// A white memory image of the depth (B, G, R order) and its pixels as RGBA.
void WhiteImage(pz::Offscreen& img, int w, int h, pz::Offscreen::PColorDepth depth)
{
    ASSERT_TRUE(img.Create(w, h, depth, pz::Offscreen::ctBGR, 4));
    std::memset(img.GetImage(), 0xFF, std::size_t(img.GetStride()) * std::size_t(h));
}

// Pixels where the expected image shows the background must be exactly the background.
::testing::AssertionResult UntouchedWhereNothingIsDrawn(const RgbaImage& actual, const RgbaImage& expected)
{
    RgbaImage a = actual, e = expected;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const unsigned char* p = e.At(x, y);
            if (!(p[0] == 255 && p[1] == 255 && p[2] == 255)) {
                std::memset(a.At(x, y), 0, 4);
                std::memset(e.At(x, y), 0, 4);
            }
        }
    return ImagesMatch(a, e, 0, "background");
}

// text drawn in black with its baseline at (x, y) of a white image of the depth.
RgbaImage DrawnOnWhite(FR& r, const char16_t* text, int w, int h, pz::Offscreen::PColorDepth depth, int x, int y,
                       const pz::Envelope<int>& clip = pz::Envelope<int>())
{
    pz::Offscreen img;
    WhiteImage(img, w, h, depth);
    EXPECT_TRUE(r.DrawTextFT_(text, x, y, 0, 1, 0, img, 0, 0, 0, clip, false));
    return ToRgba(img);
}

} // namespace

TEST_F(FontText, DrawnTextMatchesFreeTypeAtHarfBuzzPositions)
{
    struct Case {
        const char* what;
        pz::Offscreen::PColorDepth depth;
        unsigned size;
        float degrees;
        int halo;
        unsigned colour, haloColour;
    };
    const Case cases[] = {
        {"24-bit", pz::Offscreen::clrDepthRGB, 18, 0, 0, 0x000000, 0},
        {"32-bit colour", pz::Offscreen::clrDepthRGBA, 18, 0, 0, 0x2040C0, 0},
        {"halo", pz::Offscreen::clrDepthRGB, 20, 0, 1, 0x0000FF, 0x00FF00},
        {"halo 2", pz::Offscreen::clrDepthRGBA, 16, 0, 2, 0x000000, 0xC0C0C0},
        {"turned", pz::Offscreen::clrDepthRGB, 18, 30, 0, 0x000000, 0},
        {"turned with halo", pz::Offscreen::clrDepthRGB, 18, -20, 1, 0x800000, 0x00FFFF},
    };
    const std::u16string text = u"Hamburgefonts 0123";
    for (const Case& c : cases) {
        Select(c.size);
        const int w = 260, h = 120, x = 8, y = 60;
        const double theta = c.degrees * 3.14159265358979323846 / 180.0;
        const float cosA = float(std::cos(theta)), sinA = float(std::sin(theta));
        pz::Offscreen img;
        WhiteImage(img, w, h, c.depth);
        ASSERT_TRUE(R().DrawTextFT_(text.c_str(), x, y, 0, cosA, sinA, img, int(c.colour), c.halo,
                                    int(c.haloColour), pz::Envelope<int>(), false))
            << c.what;

        FT_Matrix m;
        m.xx = m.yy = FT_Fixed(double(cosA) * 65536.0);
        m.xy = FT_Fixed(-double(sinA) * 65536.0);
        m.yx = FT_Fixed(double(sinA) * 65536.0);
        const std::vector<PeerGlyph> line = PeerLine(Face(0), text, x, y, h, &m);
        RgbaImage expected(w, h, 255, 255, 255);
        // Glyph by glyph: its halo at four offsets, then the glyph itself.
        const int b = c.halo;
        int a = b, s = 0, d = 0;
        if (cosA != 1.0f) {
            a = int(std::lround(double(cosA) * b));
            s = int(std::lround(double(sinA) * b));
            d = int(std::lround(-double(sinA) * b));
        }
        const int offsets[4][2] = {{-a, -s}, {a, s}, {-d, -a}, {d, a}};
        for (const PeerGlyph& g : line) {
            if (b != 0)
                for (const auto& o : offsets)
                    PeerDraw(expected, {g}, c.haloColour, &m, o[0], o[1]);
            PeerDraw(expected, {g}, c.colour, &m);
        }
        const RgbaImage actual = ToRgba(img);
        EXPECT_TRUE(ImagesMatch(actual, expected, 2, std::string("FontText.") + c.what)) << c.what;
        EXPECT_TRUE(UntouchedWhereNothingIsDrawn(actual, expected)) << c.what;
    }
}

TEST_F(FontText, SixteenBitImagesGetTheSameGlyphs)
{
    // The 5-6-5 blend rounds differently; the glyphs must cover the same pixels as in 24 bits.
    Select(18);
    const RgbaImage a = DrawnOnWhite(R(), u"Sixteen bits", 200, 40, pz::Offscreen::clrDepthRGB, 4, 28);
    const RgbaImage b = DrawnOnWhite(R(), u"Sixteen bits", 200, 40, pz::Offscreen::clrDepth64k, 4, 28);
    int inked = 0;
    for (int yy = 0; yy < a.height; ++yy)
        for (int xx = 0; xx < a.width; ++xx) {
            const bool wideInk = a.At(xx, yy)[0] != 255;
            const bool narrowInk = b.At(xx, yy)[0] != 0xF8 || b.At(xx, yy)[1] != 0xFC;
            inked += wideInk;
            // A coverage too faint to change 5 bits leaves the 16-bit pixel white.
            if (narrowInk) {
                EXPECT_TRUE(wideInk) << xx << "," << yy;
            }
            if (a.At(xx, yy)[0] < 200) {
                EXPECT_TRUE(narrowInk) << xx << "," << yy;
            }
        }
    EXPECT_GT(inked, 100);
}

TEST_F(FontText, MarkersShapeTheRunAndDrawAsPlainText)
{
    // The hb font must follow the face's size: the second size measures with its own advances.
    for (unsigned size : {12u, 40u}) {
        Select(size);
        const int wA = PixelAdvance(Face(0), 'A'), wC = PixelAdvance(Face(0), 'C');
        hb_font_t* font = hb_ft_font_create_referenced(Face(0));
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, "B", -1, 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        const int hbB = hb_buffer_get_glyph_positions(buffer, nullptr)[0].x_advance >> 6;
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);

        int widths[4] = {-7, -7, -7, -7};
        int fit = -1;
        EXPECT_EQ(R().GetTextWidthFT_(u"A\u0007B\u0007C", -1, 100000, &fit, widths, nullptr, nullptr), wA + hbB + wC)
            << size;
        EXPECT_EQ(fit, 3);
        EXPECT_EQ((std::vector<int>(widths, widths + 4)), (std::vector<int>{wA, hbB, wC, -7})) << size;

        // A marker that ends the text is a zero-width item of the text as given.
        EXPECT_EQ(R().GetTextWidthFT_(u"AB\u0007", -1, 100000, &fit, widths, nullptr, nullptr),
                  wA + PixelAdvance(Face(0), 'B'));
        EXPECT_EQ(widths[2], 0);
    }
    Select(18);
    EXPECT_TRUE(ImagesMatch(DrawnOnWhite(R(), u"A\u0007B\u0007C", 120, 30, pz::Offscreen::clrDepthRGB, 5, 22),
                            DrawnOnWhite(R(), u"ABC", 120, 30, pz::Offscreen::clrDepthRGB, 5, 22), 0));

    // A right-to-left run too is drawn with its markers removed, character by character in the
    // order given (shin leftmost, final mem rightmost): neither reordered nor shaped.
    const std::u16string shalom = u"\u05E9\u05DC\u05D5\u05DD";
    RgbaImage expected(120, 30, 255, 255, 255);
    PeerDraw(expected, PeerLine(Face(0), shalom, 5, 22, 30), 0);
    EXPECT_TRUE(ImagesMatch(DrawnOnWhite(R(), (u"\u0007" + shalom + u"\u0007").c_str(), 120, 30,
                                         pz::Offscreen::clrDepthRGB, 5, 22),
                            expected, 2, "FontText.marked-hebrew"));
}

TEST_F(FontText, ShapedRunNeverWritesMoreWidthsThanCharacters)
{
    // Myanmar UU is one character that HarfBuzz shapes as two glyphs.
    Select(24);
    int widths[6] = {-7, -7, -7, -7, -7, -7};
    const int total = R().GetTextWidthFT_(u"\u0007\u1026\u0007", -1, 100000, nullptr, widths, nullptr, nullptr);
    const pz::CHBString* hb = R().GetHBString(FR::fsMyanmar);
    ASSERT_NE(hb, nullptr);
    ASSERT_GT(hb->GetGlyphCount(), 1u);
    int sum = 0;
    for (uint32 i = 0; i < hb->GetGlyphCount(); ++i)
        sum += hb->GetGlyphPositions()[i].x_advance >> 6;
    EXPECT_EQ(total, sum);
    EXPECT_EQ(widths[0], hb->GetGlyphPositions()[0].x_advance >> 6);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(widths[i], -7) << i;
}

TEST_F(FontText, FitCountsAndExtents)
{
    Select(20);
    const int wH = PixelAdvance(Face(0), 'H'), wi = PixelAdvance(Face(0), 'i');
    struct Case {
        int maxWidth;
        int fit;
    };
    const Case cases[] = {{0, 0}, {wH - 1, 0}, {wH, 1}, {wH + wi, 2}, {2 * wH + wi, 3}, {100000, 3}};
    for (const Case& c : cases) {
        int fit = -1;
        EXPECT_EQ(R().GetTextWidthFT_(u"HiH", -1, c.maxWidth, &fit, nullptr, nullptr, nullptr), 2 * wH + wi);
        EXPECT_EQ(fit, c.fit) << c.maxWidth;
    }
    int fit = -1;
    EXPECT_EQ(R().GetTextWidthFT_(u"HiH", 2, 100000, &fit, nullptr, nullptr, nullptr), wH + wi);
    EXPECT_EQ(fit, 2);

    // Extents: the highest bitmap top and the lowest bottom of FreeType's own renderings.
    int top = 0, bottom = 0;
    for (int pass = 0; pass < 2; ++pass) { // the second pass reads the extents cache
        EXPECT_GT(R().GetTextWidthFT_(u"Ag", -1, 100000, nullptr, nullptr, &top, &bottom), 0);
        int peerTop = -1000, peerBottom = 1000;
        for (char16_t ch : std::u16string(u"Ag")) {
            FT_Load_Char(Face(0), ch, FT_LOAD_RENDER | FT_LOAD_IGNORE_TRANSFORM);
            peerTop = std::max(peerTop, Face(0)->glyph->bitmap_top);
            peerBottom = std::min(peerBottom, Face(0)->glyph->bitmap_top - int(Face(0)->glyph->bitmap.rows));
        }
        EXPECT_EQ(top, peerTop) << pass;
        EXPECT_EQ(bottom, peerBottom) << pass;
        EXPECT_LT(bottom, 0);
    }
}

// A space renders no rows: its top is 0, which must not read as "not known", or every measure
// renders it again through the hinting interpreter.
TEST_F(FontText, GlyphsWithTopZeroAreCachedAndReadBackAsZero)
{
    Select(20);
    const int index = int(FT_Get_Char_Index(Face(0), ' '));
    ASSERT_GT(index, 0);
    for (int pass = 0; pass < 2; ++pass) {
        int top = 7, bottom = 7;
        EXPECT_GT(R().GetTextWidthFT_(u" ", -1, 100000, nullptr, nullptr, &top, &bottom), 0);
        EXPECT_EQ(0, top) << pass;
        EXPECT_EQ(0, bottom) << pass;
        const pz::FontRenderer::PCachedFont* font = R().m_pCurFont;
        ASSERT_GT(font->m_Extents.size(), std::size_t(index) / pz::FontRenderer::kCacheBlock);
        EXPECT_NE(0, font->m_Extents[std::size_t(index) / pz::FontRenderer::kCacheBlock]
                                     [std::size_t(index) % pz::FontRenderer::kCacheBlock])
            << "the space's extents are not cached";
    }
}

TEST_F(FontText, RightToLeftMarksSitHalfWayThroughTheirBase)
{
    // Visual order: two Hebrew marks, then their base (alef), then bet.
    Select(28);
    const unsigned alef = 0x05D0, bet = 0x05D1, qamats = 0x05B8, hiriq = 0x05B4;
    const FT_Pos adv = Advance(Face(0), alef);
    struct Case {
        const char* what;
        std::u16string text;
        // Pens in 26.6 from the start: the glyph and its offset.
        std::vector<std::pair<unsigned, FT_Pos>> glyphs;
    };
    const Case cases[] = {
        {"marks before their base", {char16_t(qamats), char16_t(hiriq), char16_t(alef), char16_t(bet)},
         {{alef, 0}, {qamats, adv >> 1}, {hiriq, adv >> 1}, {bet, 2 * (adv >> 1)}}},
        // Nothing after them to carry them: drawn at the pen after the text.
        {"marks ending the text", {char16_t(alef), char16_t(qamats), char16_t(hiriq)},
         {{alef, 0}, {qamats, adv}, {hiriq, adv}}},
    };
    for (const Case& c : cases) {
        const int w = 120, h = 60, x = 20, y = 40;
        pz::Offscreen img;
        WhiteImage(img, w, h, pz::Offscreen::clrDepthRGB);
        ASSERT_TRUE(R().DrawTextFT_(c.text.c_str(), x, y, 0, 1, 0, img, 0, 0, 0, pz::Envelope<int>(), false));
        std::vector<PeerGlyph> peer;
        for (const auto& g : c.glyphs)
            peer.push_back({Face(0), GlyphOf(Face(0), g.first), {FT_Pos(x) * 64 + g.second, FT_Pos(h - y) * 64}});
        RgbaImage expected(w, h, 255, 255, 255);
        PeerDraw(expected, peer, 0);
        EXPECT_TRUE(ImagesMatch(ToRgba(img), expected, 2, std::string("FontText.") + c.what)) << c.what;
    }
}

TEST_F(FontText, UnsupportedDepthsAreLeftUntouched)
{
    Select(12);
    for (auto depth : {pz::Offscreen::clrDepth2, pz::Offscreen::clrDepth16, pz::Offscreen::clrDepth256}) {
        pz::Offscreen img;
        ASSERT_TRUE(img.Create(40, 20, depth, pz::Offscreen::ctBGR, 4));
        std::memset(img.GetImage(), 0x5A, std::size_t(img.GetStride()) * 20);
        const std::vector<Bytes> before = Rows(img);
        EXPECT_FALSE(R().DrawTextFT_(u"Abc", 2, 15, 0, 1, 0, img, 0, 1, 0xFFFFFF, pz::Envelope<int>(), false));
        EXPECT_EQ(Rows(img), before) << depth;
    }
    pz::Offscreen img;
    WhiteImage(img, 10, 10, pz::Offscreen::clrDepthRGB);
    EXPECT_TRUE(R().DrawTextFT_(u"", 2, 5, 0, 1, 0, img, 0, 0, 0, pz::Envelope<int>(), false));

    // A blend of the wrong depth reports the assertion and writes nothing (its pixel size would
    // run past the rows).
    pz::Offscreen narrow;
    WhiteImage(narrow, 10, 10, pz::Offscreen::clrDepth64k);
    const std::vector<Bytes> wide = Rows(img), thin = Rows(narrow);
    const Bytes coverage(100, 255);
    const pz::Envelope<int> all(0, 0, 10, 10, false);
    ScopedCaptureLog log;
    R().BlendChar16(coverage.data(), img, all, all, pz::RGBAColor(0, 0, 0, 255));
    R().BlendChar24(coverage.data(), narrow, all, all, pz::RGBAColor(0, 0, 0, 255));
    R().BlendChar24Ex(coverage.data(), narrow, all, all, pz::RGBAColor(0, 0, 0, 255));
    EXPECT_EQ(Rows(img), wide);
    EXPECT_EQ(Rows(narrow), thin);
    EXPECT_EQ(log.Matching("dstOffscreen.GetColorDepth() == Offscreen::clrDepth64k").size(), 1u);
    EXPECT_EQ(log.Matching("dstOffscreen.GetColorDepth() >= Offscreen::clrDepthRGB").size(), 2u);
}

TEST_F(FontText, ClipKeepsGlyphsInside)
{
    Select(30);
    const RgbaImage a = DrawnOnWhite(R(), u"WWWW", 100, 40, pz::Offscreen::clrDepthRGB, 2, 32,
                                     pz::Envelope<int>(20, 10, 50, 30, false));
    const RgbaImage b = DrawnOnWhite(R(), u"WWWW", 100, 40, pz::Offscreen::clrDepthRGB, 2, 32);
    const unsigned char white[3] = {255, 255, 255};
    for (int yy = 0; yy < 40; ++yy)
        for (int xx = 0; xx < 100; ++xx) {
            const bool inside = xx >= 20 && xx < 50 && yy >= 10 && yy < 30;
            const unsigned char* expected = inside ? b.At(xx, yy) : white;
            ASSERT_EQ(std::memcmp(a.At(xx, yy), expected, 3), 0) << xx << "," << yy;
        }
}

TEST_F(FontText, BlendsWriteTheirExactBytes)
{
    enum Fn { k16, k24, k24Ex };
    struct Case {
        const char* what;
        Fn fn;
        pz::Offscreen::PColorDepth depth;
        Bytes pixel;              // the destination pixel before
        pz::RGBAColor colour;     // bytes in the image's order
        unsigned char coverage;
        Bytes expected;
    };
    const Case cases[] = {
        {"full coverage of 255 gives 254", k24, pz::Offscreen::clrDepthRGB, {0, 0, 0}, {255, 255, 255, 255}, 255,
         {254, 254, 254}},
        {"black at 128 on white gives 126", k24, pz::Offscreen::clrDepthRGB, {255, 255, 255}, {0, 0, 0, 0}, 128,
         {126, 126, 126}},
        {"translucent black at full coverage", k24, pz::Offscreen::clrDepthRGB, {255, 255, 255}, {0, 0, 0, 128}, 255,
         {126, 126, 126}}, // D = 32640, E = 32385: (255 * 32385) >> 16
        {"32-bit alpha blends", k24, pz::Offscreen::clrDepthRGBA, {255, 255, 255, 200}, {0, 0, 0, 255}, 128,
         {126, 126, 126, 226}}, // (127 * 200 + 128 * 255) >> 8
        {"32-bit alpha 0 takes the colour's", k24, pz::Offscreen::clrDepthRGBA, {255, 255, 255, 0}, {0, 0, 0, 90}, 255,
         {163, 163, 163, 89}}, // translucent: D = 22950, E = 42075; alpha D >> 8
        {"replace writes the colour", k24Ex, pz::Offscreen::clrDepthRGB, {9, 9, 9}, {10, 20, 30, 0}, 1, {10, 20, 30}},
        {"replace alpha by coverage", k24Ex, pz::Offscreen::clrDepthRGBA, {9, 9, 9, 9}, {10, 20, 30, 200}, 128,
         {10, 20, 30, 100}},
        {"coverage 0 leaves it", k24, pz::Offscreen::clrDepthRGB, {7, 8, 9}, {0, 0, 0, 0}, 0, {7, 8, 9}},
        {"5-6-5 black at 128 on white", k16, pz::Offscreen::clrDepth64k, {0xFF, 0xFF}, {0, 0, 0, 0}, 128,
         {0xEF, 0x7B}},
        {"5-6-5 full coverage", k16, pz::Offscreen::clrDepth64k, {0xFF, 0xFF}, {0, 0, 0, 255}, 255, {0x00, 0x00}},
        {"5-6-5 translucent white on black", k16, pz::Offscreen::clrDepth64k, {0x00, 0x00}, {255, 255, 255, 128},
         255, {0xEF, 0x7B}}, // D = 32640: 255 * 32640 >> 19 = 15 and the like
    };
    // The same blend drawn through a 3 x 1 glyph at x = 1 of a 5 x 1 image: pixels 0 and 4 stay.
    for (const Case& c : cases) {
        pz::Offscreen img;
        const int bpp = c.depth / 8;
        ASSERT_TRUE(img.Create(5, 1, c.depth, pz::Offscreen::ctBGR, 1));
        std::memset(img.GetImage(), 0x33, std::size_t(img.GetStride()));
        for (int x = 1; x < 4; ++x)
            std::memcpy(img.GetImage() + x * bpp, c.pixel.data(), std::size_t(bpp));
        const unsigned char coverage[3] = {c.coverage, c.coverage, c.coverage};
        const pz::Envelope<int> glyph(1, 0, 4, 1, false);
        // The clip cuts the glyph's last pixel.
        const pz::Envelope<int> clip(0, 0, 3, 1, false);
        switch (c.fn) {
        case k16:
            R().BlendChar16(coverage, img, clip, glyph, c.colour);
            break;
        case k24:
            R().BlendChar24(coverage, img, clip, glyph, c.colour);
            break;
        case k24Ex:
            R().BlendChar24Ex(coverage, img, clip, glyph, c.colour);
            break;
        }
        const Bytes row = Rows(img)[0];
        for (int x : {1, 2})
            EXPECT_EQ(Bytes(row.begin() + x * bpp, row.begin() + (x + 1) * bpp), c.expected) << c.what << " at " << x;
        EXPECT_EQ(Bytes(row.begin() + 3 * bpp, row.begin() + 4 * bpp), c.pixel) << c.what << ": outside the clip";
        EXPECT_EQ(Bytes(row.begin(), row.begin() + bpp), Bytes(std::size_t(bpp), 0x33)) << c.what;
    }
}

} // namespace FontText_test
} // namespace qortest
