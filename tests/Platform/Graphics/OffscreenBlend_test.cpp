/*
 * Checks how Offscreen mixes colours: blends with one opacity, blends weighted by source alpha,
 * vertical gradients, alpha scaling and the transparent colour. Most tests build images of a few
 * pixels from literal bytes, make one call and compare the rows with values worked out beforehand;
 * one repeats the arithmetic pixel by pixel on wider rows. Opacities turn into weights in 256ths
 * and products are shifted down by 8, so results are cut, not rounded. The last error stays set
 * between calls, so it is cleared wherever a second refusal is checked in the same test.
 */
#include "GraphicsTest.h"

namespace {
namespace OffscreenBlend_test {

using namespace pz;
using qortest::Bytes;

namespace {

using Img = Offscreen;

class OffscreenBlend : public qortest::GraphicsTest {};

TEST_F(OffscreenBlend, BlendBltWeights)
{
    struct Case {
        const char* name;
        Img::PColorDepth depth;
        float alpha;
        Bytes src, dst, expected;
    };
    // Half opacity is weight 128: 255 x 128 >> 8 = 127. In 16 bits the fields are mixed
    // separately, 31 giving 15 and 63 giving 31, which packs to 0x7BEF. At a quarter, 255 x 64 >>
    // 8 = 63, and the destination's alpha of 9 is left alone.
    const Case cases[] = {
        {"half white over black", Img::clrDepthRGB, 0.5f, {255, 255, 255}, {0, 0, 0}, {127, 127, 127}},
        {"16 bits at half", Img::clrDepth64k, 0.5f, {0xFF, 0xFF}, {0, 0}, {0xEF, 0x7B}},
        {"opacity 1 copies", Img::clrDepthRGB, 1.0f, {9, 200, 31}, {100, 0, 255}, {9, 200, 31}},
        {"opacity 0 keeps", Img::clrDepthRGB, 0.0f, {9, 200, 31}, {100, 0, 255}, {100, 0, 255}},
        {"opacity above 1 is clamped, not wrapped", Img::clrDepthRGB, 2.0f, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}},
        {"negative opacity is clamped", Img::clrDepthRGB, -1.0f, {255, 255, 255}, {7, 7, 7}, {7, 7, 7}},
        {"32 bits keep their alpha", Img::clrDepthRGBA, 0.25f, {255, 255, 255, 0}, {0, 0, 0, 9}, {63, 63, 63, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Img dst, src;
        Make(src, 1, 1, c.depth, Img::ctRGB, 1, {c.src});
        Make(dst, 1, 1, c.depth, Img::ctRGB, 1, {c.dst});
        // Capturing starts before the call because an opacity outside 0 to 1 has to log exactly
        // one assertion line, although the blend still succeeds with the clamped value.
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(dst.BlendBlt(0, 0, 1, 1, src, 0, 0, c.alpha, Img::ropCopy));
        EXPECT_EQ(Rows(dst)[0], c.expected);
        const bool inRange = c.alpha >= 0.0f && c.alpha <= 1.0f;
        EXPECT_EQ(qortest::AssertionLines(log).size(), inRange ? 0u : 1u);
    }
}

TEST_F(OffscreenBlend, BlendBltRefusesMixedChannelOrdersAndSkipsTheKey)
{
    Img dst, src;
    // Both images have 16 bits and differ only in channel order. The refusal must come before any
    // pixel is written, so the destination is still zero afterwards.
    FilledImage(dst, 2, 1, Img::clrDepth64k, Img::ctRGB, 0);
    FilledImage(src, 2, 1, Img::clrDepth64k, Img::ctBGR, 0xFF);
    EXPECT_FALSE(dst.BlendBlt(0, 0, 2, 1, src, 0, 0, 1.0f, Img::ropCopy));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
    EXPECT_EQ(Rows(dst)[0], Bytes(4, 0));

    Img keyed;
    // The first pixel, bytes 1F F8, is the word 0xF81F and equals the key, so the destination
    // keeps its zero there. The white pixel beside it is copied.
    Make(keyed, 2, 1, Img::clrDepth64k, Img::ctRGB, 1, {{0x1F, 0xF8, 0xFF, 0xFF}});
    keyed.SetTrColor(0xF81F, false);
    ASSERT_TRUE(dst.BlendBlt(0, 0, 2, 1, keyed, 0, 0, 1.0f, Img::ropTransparent));
    EXPECT_EQ(Rows(dst)[0], (Bytes{0, 0, 0xFF, 0xFF}));
}

TEST_F(OffscreenBlend, AlphaBlendBlt)
{
    struct Case {
        const char* name;
        Img::PColorDepth depth;
        float alpha;
        Bytes src, dst, expected;
    };
    // Full opacity is W = 256, so source alpha 255 gives k = 256 x 255 >> 8 = 255, and white over
    // black ends at 255 x 255 >> 8 = 254. Destination alpha 100 becomes (100 x 1 + 255 x 255) >> 8
    // = 254. In 16 bits the white fields end one step below full, at 30, 62 and 30, which is
    // 0xF7DE.
    const Case cases[] = {
        {"alpha 255 weighs 255", Img::clrDepthRGB, 1.0f, {255, 255, 255, 255}, {0, 0, 0}, {254, 254, 254}},
        {"alpha 0 leaves the pixel", Img::clrDepthRGB, 1.0f, {255, 255, 255, 0}, {5, 6, 7}, {5, 6, 7}},
        {"transparent destination takes the weight", Img::clrDepthRGBA, 1.0f, {255, 255, 255, 255}, {0, 0, 0, 0}, {254, 254, 254, 255}},
        {"destination alpha mixes", Img::clrDepthRGBA, 1.0f, {0, 0, 0, 255}, {0, 0, 0, 100}, {0, 0, 0, 254}},
        {"opacity above 1 is clamped", Img::clrDepthRGB, 1.5f, {255, 255, 255, 128}, {0, 0, 0}, {127, 127, 127}},
        {"16 bits: fields cut, then mixed", Img::clrDepth64k, 1.0f, {255, 255, 255, 255}, {0, 0}, {0xDE, 0xF7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Img dst, src;
        Make(src, 1, 1, Img::clrDepthRGBA, Img::ctRGB, 1, {c.src});
        // The destination has the other channel order on purpose: unlike BlendBlt, this call
        // accepts the mix.
        Make(dst, 1, 1, c.depth, Img::ctBGR, 1, {c.dst});
        ASSERT_TRUE(dst.AlphaBlendBlt(0, 0, 1, 1, src, 0, 0, c.alpha));
        EXPECT_EQ(Rows(dst)[0], c.expected);
    }

    Img d8, d24, s24, s32;
    FilledImage(d8, 1, 1, Img::clrDepth256, Img::ctRGB, 0);
    FilledImage(d24, 1, 1, Img::clrDepthRGB, Img::ctRGB, 0);
    FilledImage(s24, 1, 1, Img::clrDepthRGB, Img::ctRGB, 0xFF);
    FilledImage(s32, 1, 1, Img::clrDepthRGBA, Img::ctRGB, 0xFF);
    // Two separate reasons to refuse: an 8-bit destination, and further down a 24-bit source,
    // which has no alpha to weigh by.
    EXPECT_FALSE(d8.AlphaBlendBlt(0, 0, 1, 1, s32, 0, 0, 1.0f));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
    ClearError();
    EXPECT_FALSE(d24.AlphaBlendBlt(0, 0, 1, 1, s24, 0, 0, 1.0f));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
    EXPECT_EQ(Rows(d24)[0], Bytes(3, 0));
}

// Wide rows (the blends work on several pixels at a time) against the per-pixel rule:
// k = (W x a) >> 8, channels (d x (256 - k) + s x k) >> 8, a transparent destination takes k.
TEST_F(OffscreenBlend, AlphaBlendBltRowsFollowThePerPixelRule)
{
    // 19 is odd, so a row never divides evenly into groups of 2, 4, 8 or 16 pixels and some are
    // left over at its end.
    const int w = 19, h = 3;
    // A fixed seed makes the same bytes on every run, so a failure can be repeated.
    uint32 seed = 12345;
    auto next = [&] { seed = seed * 1103515245u + 12345u; return byte(seed >> 16); };
    Bytes src(std::size_t(w) * h * 4), dst32(src.size()), dst16(std::size_t(w) * h * 2);
    for (std::size_t i = 0; i < src.size(); ++i) {
        src[i] = next();
        dst32[i] = next();
    }
    for (byte& b : dst16)
        b = next();
    // Every fifth pixel starts a trio of special cases. As 5 is odd, they fall on changing places
    // within a group of pixels handled together.
    for (std::size_t p = 0; p + 12 <= src.size(); p += 4 * 5) {
        src[p + 3] = 0;        // weight 0
        dst32[p + 7] = 0;      // transparent destination
        src[p + 11] = 255;     // opaque source
    }
    for (float alpha : {1.0f, 0.6f}) {
        SCOPED_TRACE(alpha);
        // The product is cut to a whole number: 0.6 x 256 = 153.6 becomes 153.
        const int W = int(alpha * 256);
        Img s, d32, d16;
        auto rows = [&](const Bytes& b, int bpp) {
            std::vector<Bytes> out;
            for (int y = 0; y < h; ++y)
                out.emplace_back(b.begin() + y * w * bpp, b.begin() + (y + 1) * w * bpp);
            return out;
        };
        Make(s, w, h, Img::clrDepthRGBA, Img::ctRGB, 1, rows(src, 4));
        Make(d32, w, h, Img::clrDepthRGBA, Img::ctRGB, 1, rows(dst32, 4));
        Make(d16, w, h, Img::clrDepth64k, Img::ctRGB, 1, rows(dst16, 2));
        ASSERT_TRUE(d32.AlphaBlendBlt(0, 0, w, h, s, 0, 0, alpha));
        ASSERT_TRUE(d16.AlphaBlendBlt(0, 0, w, h, s, 0, 0, alpha));
        // Both opacities start again from the untouched bytes, just as d32 and d16 are made anew
        // in each pass.
        Bytes want32 = dst32, want16 = dst16;
        for (int p = 0; p < w * h; ++p) {
            const byte* sp = &src[std::size_t(p) * 4];
            const int k = (W * sp[3]) >> 8;
            // Skipping changes nothing in the result: with k = 0 the rule gives d x 256 >> 8 = d
            // for each channel.
            if (k == 0)
                continue;
            byte* dp = &want32[std::size_t(p) * 4];
            for (int c = 0; c < 3; ++c)
                dp[c] = byte((dp[c] * (256 - k) + sp[c] * k) >> 8);
            dp[3] = byte(dp[3] == 0 ? k : (dp[3] * (256 - k) + sp[3] * k) >> 8);
            const int v = want16[std::size_t(p) * 2] | want16[std::size_t(p) * 2 + 1] << 8;
            // Each field is widened to the top of a byte and mixed without shifting down, so f0,
            // f1 and f2 hold 16-bit products. For packing, f2 already has its five bits in place,
            // f1 moves down by 5 and f0 by 11. Shifting by 8 first and cutting afterwards would
            // select the same bits.
            const int f0 = ((v << 3) & 0xF8) * (256 - k) + (sp[0] & 0xF8) * k;
            const int f1 = ((v >> 3) & 0xFC) * (256 - k) + (sp[1] & 0xFC) * k;
            const int f2 = ((v >> 8) & 0xF8) * (256 - k) + (sp[2] & 0xF8) * k;
            const int out = ((f2 & 0xF800)) | ((f1 >> 5) & 0x07E0) | ((f0 >> 11) & 0x1F);
            want16[std::size_t(p) * 2] = byte(out);
            want16[std::size_t(p) * 2 + 1] = byte(out >> 8);
        }
        EXPECT_EQ(Rows(d32), rows(want32, 4));
        EXPECT_EQ(Rows(d16), rows(want16, 2));
    }
}

TEST_F(OffscreenBlend, ProgressiveBlendStepsByRows)
{
    Img img;
    FilledImage(img, 1, 4, Img::clrDepthRGB, Img::ctRGB, 0);
    // The colour 0xFF has its low byte set, which is red and comes first in ctRGB, so only the
    // first byte of each pixel changes.
    ASSERT_TRUE(img.ProgressiveBlend(0, 0, 1, 4, 0.0f, 1.0f, 0xFF));
    // Weights 0, 64, 128, 192: the bottom row stops a step short.
    EXPECT_EQ(Rows(img), (std::vector<Bytes>{{0, 0, 0}, {63, 0, 0}, {127, 0, 0}, {191, 0, 0}}));

    // Clipping shortens the gradient to the rows that remain; 16-bit ctBGR routes red to the top field.
    Img img16;
    FilledImage(img16, 1, 2, Img::clrDepth64k, Img::ctBGR, 0);
    // Two of the four rows lie above the image. The remaining two get weights 0 and 128, and red
    // 31 x 128 >> 8 = 15 in the top field is 0x7800. A gradient over all four rows would have
    // started at 128 in the first visible one.
    ASSERT_TRUE(img16.ProgressiveBlend(0, -2, 1, 4, 0.0f, 1.0f, 0xFF));
    EXPECT_EQ(Rows(img16), (std::vector<Bytes>{{0, 0}, {0, 0x78}}));
}

TEST_F(OffscreenBlend, AdjustAlphaBlendSaturates)
{
    Img img;
    // The alphas 127 and 128 are the two sides of the limit: doubled they give 254, which fits,
    // and 256, which must stop at 255 and not wrap to 0.
    Make(img, 4, 1, Img::clrDepthRGBA, Img::ctRGB, 1, {{1, 2, 3, 100, 1, 2, 3, 127, 1, 2, 3, 128, 1, 2, 3, 200}});
    ASSERT_TRUE(img.AdjustAlphaBlend(0, 0, 4, 1, 2.0f));
    EXPECT_EQ(Rows(img)[0], (Bytes{1, 2, 3, 200, 1, 2, 3, 254, 1, 2, 3, 255, 1, 2, 3, 255}));
    // The product is far beyond the range of an int, so it has to be limited before it is
    // converted.
    ASSERT_TRUE(img.AdjustAlphaBlend(0, 0, 4, 1, 1e30f));
    EXPECT_EQ(Rows(img)[0][3], 255);

    Img img24;
    FilledImage(img24, 1, 1, Img::clrDepthRGB, Img::ctRGB, 0);
    EXPECT_FALSE(img24.AdjustAlphaBlend(0, 0, 1, 1, 2.0f));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
    ClearError();
    EXPECT_FALSE(img.AdjustAlphaBlend(0, 0, 1, 1, -1.0f));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
}

TEST_F(OffscreenBlend, TransparentColour)
{
    Img img16;
    FilledImage(img16, 1, 1, Img::clrDepth64k, Img::ctRGB, 0);
    // The low 24 bits are reduced to the pixel format, so red 0xFF becomes the five-bit field
    // 0x1F, while the top byte stays. The 24-bit image below keeps the colour in full and drops
    // the top byte.
    img16.SetTrColor(int32(0xFF0000FFu), true);
    EXPECT_EQ(uint32(img16.GetTrColor()), 0xFF00001Fu);

    Img img24;
    FilledImage(img24, 1, 1, Img::clrDepthRGB, Img::ctRGB, 0);
    img24.SetTrColor(int32(0xFF123456u), true);
    EXPECT_EQ(img24.GetTrColor(), 0x123456);

    // Pure red clears the alpha of pixels stored FF 00 00 (ctRGB) or 00 00 FF (ctBGR).
    for (Img::PColorTypes type : {Img::ctRGB, Img::ctBGR}) {
        Img img;
        Make(img, 2, 1, Img::clrDepthRGBA, type, 1, {{0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF}});
        img.SetTrColor(0xFF, false);
        EXPECT_EQ(Rows(img)[0][3], type == Img::ctRGB ? 0 : 0xFF);
        EXPECT_EQ(Rows(img)[0][7], type == Img::ctRGB ? 0xFF : 0);
    }

    Img src, alpha;
    Make(src, 2, 1, Img::clrDepthRGB, Img::ctRGB, 1, {{1, 2, 3, 4, 5, 6}});
    // The key has red in its low byte, so 0x060504 matches the pixel 4, 5, 6, which gets alpha 0
    // while the other gets 255. The new image takes over the key as well.
    ASSERT_TRUE(alpha.CreateAlphaFrom(src, 0x060504, Img::otMemory));
    EXPECT_EQ(Rows(alpha)[0], (Bytes{1, 2, 3, 0xFF, 4, 5, 6, 0}));
    EXPECT_EQ(alpha.GetTrColor(), 0x060504);
}

TEST_F(OffscreenBlend, NothingAllocated)
{
    Img d16, d32, d24, icon;
    FilledImage(d16, 8, 8, Img::clrDepth64k, Img::ctRGB, 0);
    FilledImage(d32, 8, 8, Img::clrDepthRGBA, Img::ctRGB, 0);
    FilledImage(d24, 8, 8, Img::clrDepthRGB, Img::ctRGB, 0);
    FilledImage(icon, 8, 8, Img::clrDepthRGBA, Img::ctRGB, 0x80);
    // Opened only after the images exist, since creating them needs memory. From here on a heap
    // request in one of the calls would be counted as refused.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    // Placed at (-2, 1), the icon loses two columns and one row, so the clipped path is covered
    // too.
    EXPECT_TRUE(d16.AlphaBlendBlt(-2, 1, 8, 8, icon, 0, 0, 1.0f));
    EXPECT_TRUE(d32.AlphaBlendBlt(0, 0, 8, 8, icon, 0, 0, 1.0f));
    EXPECT_TRUE(d24.BlendBlt(0, 0, 8, 8, d32, 0, 0, 0.5f, Img::ropTransparent));
    EXPECT_TRUE(d32.ProgressiveBlend(0, 0, 8, 8, 0.0f, 1.0f, 0x123456));
    EXPECT_TRUE(d32.AdjustAlphaBlend(0, 0, 8, 8, 0.5f));
    EXPECT_EQ(faults.Refused(), 0u);
}

} // namespace

namespace {

// 8-bit images mix colour-table entries and store the nearest index.
TEST_F(OffscreenBlend, PaletteImagesStoreTheNearestIndex)
{
    // Entries 0, 1 and 2 are black, white and middle grey. The rest are red, which is far from any
    // grey, so a grey result can only land on the first three.
    auto make = [&](Img& img, Bytes indexes) {
        Make(img, int(indexes.size()), 1, Img::clrDepth256, Img::ctRGB, 1, {indexes});
        for (int i = 0; i < 256; ++i)
            SetEntry(img, i, {255, 0, 0, 0});
        SetEntry(img, 0, {0, 0, 0, 0});
        SetEntry(img, 1, {255, 255, 255, 0});
        SetEntry(img, 2, {128, 128, 128, 0});
    };
    Img dst, src;
    make(dst, {0, 0, 1});
    make(src, {1, 0, 1});
    // White over black at half gives 127, nearest to the 128 of entry 2. White over white stays at
    // entry 1.
    ASSERT_TRUE(dst.BlendBlt(0, 0, 3, 1, src, 0, 0, 0.5f, Img::ropTransparent));
    EXPECT_EQ(Rows(dst)[0], (Bytes{2, 0, 1})); // index 0 is the never-set key: skipped

    // The gradient needs two rows and make builds only one, so the same table is set up by hand.
    Img grad;
    Make(grad, 1, 2, Img::clrDepth256, Img::ctRGB, 1, {{0}, {0}});
    for (int i = 0; i < 256; ++i)
        SetEntry(grad, i, {255, 0, 0, 0});
    SetEntry(grad, 0, {0, 0, 0, 0});
    SetEntry(grad, 1, {255, 255, 255, 0});
    SetEntry(grad, 2, {128, 128, 128, 0});
    // With two rows the second stands halfway between the colours, at the grey of entry 2, because
    // the end colour itself is not reached.
    ASSERT_TRUE(grad.ProgressiveFill(0, 0, 1, 2, 0x000000, 0xFFFFFF));
    EXPECT_EQ(Rows(grad), (std::vector<Bytes>{{0}, {2}}));
    ASSERT_TRUE(grad.ProgressiveBlend(0, 0, 1, 2, 1.0f, 1.0f, 0xFFFFFF));
    EXPECT_EQ(Rows(grad), (std::vector<Bytes>{{1}, {1}}));

    // Stretched palette images interpolate entries of the destination's table.
    Img wide;
    make(wide, {0, 0, 0, 0});
    // Two source pixels spread over four sample the source at 0, 0.5, 1 and 1.5: white, grey,
    // black, and grey again. The last one mixes black with the third source pixel, which lies
    // outside the given rectangle but inside the image.
    ASSERT_TRUE(wide.StretchBlt(0, 0, 4, 1, src, 0, 0, 2, 1, Img::interpBilinear));
    EXPECT_EQ(Rows(wide)[0], (Bytes{1, 2, 0, 2}));
}

} // namespace

} // namespace OffscreenBlend_test
} // namespace
