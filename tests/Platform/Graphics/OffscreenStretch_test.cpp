/*
 * Checks scaling blits against small images whose output bytes can be computed by hand. The tests
 * go from sampling positions and equal-size copies through refused depth and method pairs,
 * clipping and alpha handling to the wrapping and the blending variants. Destinations are mostly
 * prefilled with a marker byte, so untouched pixels stand out from drawn ones. Refusals come in
 * two forms, with and without an error code, and the tests keep them apart by clearing the last
 * error before a call.
 */
#include "GraphicsTest.h"

namespace {
namespace OffscreenStretch_test {

using namespace pz;
using qortest::Bytes;

namespace {

using Img = Offscreen;

class OffscreenStretch : public qortest::GraphicsTest {};

TEST_F(OffscreenStretch, NearestBlocksAndBilinearLeansRight)
{
    Img src8, dst8;
    Make(src8, 2, 2, Img::clrDepth256, Img::ctRGB, 1, {{1, 2}, {3, 4}});
    FilledImage(dst8, 4, 4, Img::clrDepth256, Img::ctRGB, 0);
    // Destination column x reads source column x x 2 / 4, rounded down: 0, 0, 1, 1. Rows work the
    // same way.
    ASSERT_TRUE(dst8.StretchBlt(0, 0, 4, 4, src8, 0, 0, 2, 2, Img::interpNearest));
    EXPECT_EQ(Rows(dst8), (std::vector<Bytes>{{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}}));

    // Columns sample 0, 0.5, 1, 1.5: the last two both read the last column.
    Img src, dst;
    Make(src, 2, 2, Img::clrDepthRGB, Img::ctRGB, 1, {{0, 0, 0, 200, 200, 200}, {0, 0, 0, 200, 200, 200}});
    FilledImage(dst, 4, 1, Img::clrDepthRGB, Img::ctRGB, 0xEE);
    // Sampling starts at position 0 and not at a pixel centre, so the picture is not spread
    // evenly: the left column appears once, the blend once and the right column twice.
    ASSERT_TRUE(dst.StretchBlt(0, 0, 4, 1, src, 0, 0, 2, 1, Img::interpBilinear));
    EXPECT_EQ(Rows(dst)[0], (Bytes{0, 0, 0, 100, 100, 100, 200, 200, 200, 200, 200, 200}));

    // 16 bits: the same two-stage interpolation in 16.16.
    Img s16, d16;
    Make(s16, 2, 1, Img::clrDepth64k, Img::ctRGB, 1, {{0x00, 0x00, 0xFF, 0xFF}});
    FilledImage(d16, 4, 1, Img::clrDepth64k, Img::ctRGB, 0);
    ASSERT_TRUE(d16.StretchBlt(0, 0, 4, 1, s16, 0, 0, 2, 1, Img::interpBilinear));
    // Halfway from 0x0000 to 0xFFFF each field is cut down on its own: 31 / 2 gives 15 and 63 / 2
    // gives 31. Packed, that is 0x7BEF, stored low byte first.
    EXPECT_EQ(Rows(d16)[0], (Bytes{0, 0, 0xEF, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(OffscreenStretch, EqualSizes)
{
    Img src;
    Make(src, 3, 1, Img::clrDepthRGB, Img::ctRGB, 1, {{0, 0, 0, 240, 240, 240, 0, 0, 0}});
    for (auto method : {Img::interpNearest, Img::interpBilinear, Img::interpBox, Img::interpTent, Img::interpLanczos3}) {
        Img dst;
        FilledImage(dst, 3, 1, Img::clrDepthRGB, Img::ctRGB, 0xEE);
        ASSERT_TRUE(dst.StretchBlt(0, 0, 3, 1, src, 0, 0, 3, 1, method)) << method;
        EXPECT_EQ(Rows(dst), Rows(src)) << method;
    }
    // B-spline weights at fraction 0 are 1/6, 2/3, 1/6: a blur; edges repeat the border pixel.
    Img dst;
    FilledImage(dst, 3, 1, Img::clrDepthRGB, Img::ctRGB, 0xEE);
    // The bright pixel keeps 240 x 2/3 = 160 and gives 240 / 6 = 40 to each side. The single row
    // is its own neighbour above and below, so the vertical weights add up to 1 and change
    // nothing.
    ASSERT_TRUE(dst.StretchBlt(0, 0, 3, 1, src, 0, 0, 3, 1, Img::interpBicubic));
    EXPECT_EQ(Rows(dst)[0], (Bytes{40, 40, 40, 160, 160, 160, 40, 40, 40}));
}

TEST_F(OffscreenStretch, DepthsMethodsAndEmptyRectangles)
{
    struct Case {
        const char* name;
        Img::PColorDepth dst, src;
        Img::PInterpolationMethod method;
        int w;
        bool result;
        Exception::PTypes error;
    };
    // Unsupported depths or methods in the kernel path set an error, while the filter path returns
    // false silently. An empty rectangle also differs: success for a kernel method, false for a
    // filter.
    const Case cases[] = {
        {"16 from 8", Img::clrDepth64k, Img::clrDepth256, Img::interpNearest, 2, false, Exception::eInvalidValue},
        {"8 bits know no filters", Img::clrDepth256, Img::clrDepth256, Img::interpBell, 2, false, Exception::eInvalidValue},
        {"24 from 32", Img::clrDepthRGB, Img::clrDepthRGBA, Img::interpBicubic, 2, true, Exception::eNoError},
        {"bell 32 from 24: no error", Img::clrDepthRGBA, Img::clrDepthRGB, Img::interpBell, 2, false, Exception::eNoError},
        {"width 0, kernel", Img::clrDepthRGB, Img::clrDepthRGB, Img::interpBilinear, 0, true, Exception::eNoError},
        {"width 0, filter", Img::clrDepthRGB, Img::clrDepthRGB, Img::interpBell, 0, false, Exception::eNoError},
        {"method past the filters", Img::clrDepthRGB, Img::clrDepthRGB, Img::PInterpolationMethod(19), 2, false, Exception::eNoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Img dst, src;
        FilledImage(dst, 2, 2, c.dst, Img::ctRGB, 0xEE);
        FilledImage(src, 3, 3, c.src, Img::ctRGB, 0x11);
        const auto before = Rows(dst);
        ClearError();
        EXPECT_EQ(dst.StretchBlt(0, 0, c.w, 2, src, 0, 0, 3, 3, c.method), c.result);
        EXPECT_EQ(LastError(), c.error);
        // A refused call must leave the destination as it was; for accepted ones the pixels are
        // not compared here.
        if (!c.result) {
            EXPECT_EQ(Rows(dst), before);
        }
    }
    Img a, b;
    FilledImage(a, 2, 2, Img::clrDepthRGB, Img::ctRGB, 0);
    FilledImage(b, 2, 2, Img::clrDepthRGB, Img::ctBGR, 0);
    // The two images differ in colour type alone. The last case above ended with no error set, so
    // the code checked next comes from this call.
    EXPECT_FALSE(a.StretchBlt(0, 0, 2, 2, b, 0, 0, 2, 2, Img::interpNearest));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
}

TEST_F(OffscreenStretch, ClippingAndSourceClamping)
{
    Img src;
    Make(src, 8, 1, Img::clrDepth256, Img::ctRGB, 1, {{0, 1, 2, 3, 4, 5, 6, 7}});
    Img dst;
    FilledImage(dst, 4, 1, Img::clrDepth256, Img::ctRGB, 0xEE);
    // x = -3 at two source pixels per destination pixel: the source origin moves by 6.
    ASSERT_TRUE(dst.StretchBlt(-3, 0, 4, 1, src, 0, 0, 8, 1, Img::interpNearest));
    // Of the four columns at x = -3 to 0 just the last is visible, and it reads source pixel 3 x 2
    // = 6.
    EXPECT_EQ(Rows(dst)[0], (Bytes{6, 0xEE, 0xEE, 0xEE}));

    // A source rectangle past the source's edge repeats its edge instead of reading beyond it.
    for (auto method : {Img::interpNearest, Img::interpBilinear, Img::interpBell}) {
        SCOPED_TRACE(method);
        Img s, d;
        Make(s, 2, 2, Img::clrDepthRGB, Img::ctRGB, 1, {{10, 10, 10, 20, 20, 20}, {10, 10, 10, 20, 20, 20}});
        FilledImage(d, 4, 2, Img::clrDepthRGB, Img::ctRGB, 0xEE);
        // The rectangle starts at (1, 1) in a 2 x 2 image, so one real pixel is left and it is
        // repeated. Column 0 lies outside the rectangle, and its value 10 must not bleed in, even
        // with the wider bell filter.
        ASSERT_TRUE(d.StretchBlt(0, 0, 4, 2, s, 1, 1, 4, 2, method));
        EXPECT_EQ(Rows(d)[1], Bytes(12, 20));
    }
}

TEST_F(OffscreenStretch, TwentyFourBitSourcesGiveOpaqueAlpha)
{
    Img src;
    Make(src, 2, 2, Img::clrDepthRGB, Img::ctRGB, 1, {{1, 2, 3, 1, 2, 3}, {1, 2, 3, 1, 2, 3}});
    for (auto method : {Img::interpNearest, Img::interpBilinear, Img::interpBicubic}) {
        Img dst;
        // Alpha starts at 0, so the 255 expected below must have been written by the blit.
        FilledImage(dst, 3, 3, Img::clrDepthRGBA, Img::ctRGB, 0);
        ASSERT_TRUE(dst.StretchBlt(0, 0, 3, 3, src, 0, 0, 2, 2, method));
        for (const Bytes& row : Rows(dst))
            EXPECT_EQ(row, (Bytes{1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255})) << method;
    }
}

TEST_F(OffscreenStretch, Resample24ScalesEveryChannel)
{
    // A flat 32-bit image keeps its four bytes through the bell filter, alpha included.
    Img src, dst;
    ASSERT_TRUE(src.Create(32, 32, Img::clrDepthRGBA, Img::ctRGB, 1));
    // Stored low byte first, the value becomes the bytes 0x10, 0x20, 0x40, 0x80. Four different
    // values reveal a channel that is swapped or skipped.
    src.FillColor(int32(0x80402010u));
    FilledImage(dst, 48, 48, Img::clrDepthRGBA, Img::ctRGB, 0);
    ASSERT_TRUE(dst.StretchBlt(0, 0, 48, 48, src, 0, 0, 32, 32, Img::interpBell));
    for (const Bytes& row : Rows(dst))
        for (std::size_t i = 0; i < row.size(); i += 4)
            ASSERT_EQ(Bytes(row.begin() + long(i), row.begin() + long(i) + 4), (Bytes{0x10, 0x20, 0x40, 0x80}));

    // A step edge: bytes / 255 and back x 255 + 0.5, clamped into 0..255.
    Img step, out;
    Make(step, 4, 1, Img::clrDepthRGB, Img::ctRGB, 1, {{0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255}});
    FilledImage(out, 8, 1, Img::clrDepthRGB, Img::ctRGB, 0xEE);
    // Catmull-Rom weights go negative, so the result swings below 0 and above 255 beside the step.
    // Without clamping, a value such as -10 would wrap to 246 in a byte.
    ASSERT_TRUE(out.StretchBlt(0, 0, 8, 1, step, 0, 0, 4, 1, Img::interpCatmullRom));
    const Bytes row = Rows(out)[0];
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[21], 255);
    // Walks the first byte of each pixel and compares it with the pixel before. The last pixel, at
    // byte 21, is covered by the check for 255 above.
    for (std::size_t i = 3; i + 3 < row.size(); i += 3)
        EXPECT_LE(row[i - 3], row[i]); // overshoot clamped, no wrap to the other end
}

TEST_F(OffscreenStretch, ScaleRoundsHalfAwayFromZero)
{
    Img img;
    FilledImage(img, 5, 3, Img::clrDepthRGB, Img::ctRGB, 0x42);
    // 5 x 0.5 = 2.5 becomes 3 and 3 x 0.5 = 1.5 becomes 2. Rounding halves to even would give a
    // width of 2.
    ASSERT_TRUE(img.Scale(0.5f, 0.5f));
    EXPECT_EQ(img.GetWidth(), 3);
    EXPECT_EQ(img.GetHeight(), 2);
    EXPECT_EQ(Rows(img)[1], Bytes(9, 0x42));
}

TEST_F(OffscreenStretch, CircularStartsAtTheOffsetAndWraps)
{
    Img src;
    ASSERT_TRUE(src.Create(100, 1, Img::clrDepth64k, Img::ctRGB, 1));
    {
        Img::PLock lock(src);
        auto* p = reinterpret_cast<uint16*>(src.GetImage());
        // Each pixel holds its own column number, so a destination value tells directly which
        // column was sampled.
        for (int i = 0; i < 100; ++i)
            p[i] = uint16(i);
    }
    Img dst;
    FilledImage(dst, 100, 1, Img::clrDepth64k, Img::ctRGB, 0);
    // The offset is a fraction of the source width: 0.5 x 100 starts at column 50, and after
    // column 99 the sampling goes on at 0.
    ASSERT_TRUE(dst.CircularStretchBlt(0, 0, 100, 1, src, 0, 0, 100, 1, 0.5f, 0.0f, Img::interpNearest));
    Img::PLock lock(dst);
    const auto* d = reinterpret_cast<const uint16*>(dst.GetImage());
    EXPECT_EQ(d[0], 50);
    EXPECT_EQ(d[49], 99);
    EXPECT_EQ(d[50], 0);

    Img d24;
    FilledImage(d24, 2, 2, Img::clrDepthRGB, Img::ctRGB, 0);
    EXPECT_FALSE(d24.CircularStretchBlt(0, 0, 2, 2, d24, 0, 0, 2, 2, 0, 0, Img::interpNearest));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
    // The next refusal has to set the error itself, not inherit this one.
    ClearError();
    EXPECT_FALSE(dst.CircularStretchBlt(0, 0, 2, 1, src, 0, 0, 2, 1, 0, 0, Img::interpBicubic));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
}

TEST_F(OffscreenStretch, AlphaBlendStretchBlt)
{
    Img src;
    ASSERT_TRUE(src.Create(2, 2, Img::clrDepthRGBA, Img::ctRGB, 1));
    src.FillColor(int32(0xFF0000FFu));
    Img dst;
    // The two pixels differ just in their fourth byte, 0 and 50, to reach both ways of forming the
    // result's alpha.
    Make(dst, 2, 1, Img::clrDepthRGBA, Img::ctRGB, 1, {{0, 100, 0, 0, 0, 100, 0, 50}});
    ASSERT_TRUE(dst.AlphaBlendStretchBlt(0, 0, 2, 1, src, 0, 0, 2, 2, Img::interpBicubic, 1.0f));
    // am = 255: colour bytes (sample x 255 + destination) >> 8; alpha 0 takes am.
    EXPECT_EQ(Rows(dst)[0], (Bytes{254, 0, 0, 255, 254, 0, 0, 254}));

    struct Case {
        Img::PColorDepth dst, src;
        Img::PInterpolationMethod method;
    };
    // The accepted form is 32 bits on both sides with the bicubic method. The first three rows
    // each break one part of that, the last both depths.
    const Case refused[] = {{Img::clrDepthRGBA, Img::clrDepthRGB, Img::interpBicubic},
                            {Img::clrDepthRGB, Img::clrDepthRGBA, Img::interpBicubic},
                            {Img::clrDepthRGBA, Img::clrDepthRGBA, Img::interpBilinear},
                            {Img::clrDepth64k, Img::clrDepth64k, Img::interpBicubic}};
    for (const Case& c : refused) {
        Img d, s;
        FilledImage(d, 2, 2, c.dst, Img::ctRGB, 0xEE);
        FilledImage(s, 2, 2, c.src, Img::ctRGB, 0x11);
        ClearError();
        EXPECT_FALSE(d.AlphaBlendStretchBlt(0, 0, 2, 2, s, 0, 0, 2, 2, c.method, 1.0f));
        EXPECT_EQ(LastError(), Exception::eInvalidValue);
        // Two pixels of depth / 8 bytes each make depth / 4 bytes in a row, for example 8 at 32
        // bits.
        EXPECT_EQ(Rows(d)[0], Bytes(std::size_t(c.dst / 4), 0xEE));
    }

    // Called directly on images that are not both 32-bit, the worker logs and draws nothing.
    Img d24;
    FilledImage(d24, 2, 2, Img::clrDepthRGB, Img::ctRGB, 0xEE);
    // The capture has to be in place before the call, since the worker reports the mismatch
    // through the log and returns nothing to check.
    qortest::ScopedCaptureLog log;
    d24.AlphaStretchBlt_Bicubic24(1, 1, 0, 0, 2, 2, src, 0, 0, 1.0f);
    EXPECT_EQ(Rows(d24)[0], Bytes(6, 0xEE));
    // The source is 32-bit, so the 24-bit destination is what breaks the condition. Comparing the
    // whole list also proves that it is reported exactly once.
    EXPECT_EQ(qortest::AssertionLines(log),
              std::vector<std::string>{"pz::Offscreen::AlphaStretchBlt_Bicubic24|GetColorDepth() == clrDepthRGBA && "
                                       "Screen.GetColorDepth() == clrDepthRGBA"});
}

} // namespace

} // namespace OffscreenStretch_test
} // namespace
