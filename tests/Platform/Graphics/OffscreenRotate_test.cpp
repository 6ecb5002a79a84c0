/*
 * Exercises rotation blits at angles whose result can be predicted pixel by pixel, along with the
 * bounding boxes computed for turned images. Each drawing test fills a source and a destination
 * with distinguishable bytes, rotates about a given destination point and compares single pixels
 * or whole rows. Angle 0 and scale 1 serve as identity checks, a quarter turn fixes the direction,
 * and refused calls are told apart by the last error they leave. The envelope tests draw nothing
 * and look at clipping and at large fixed-point products.
 */
#include "GraphicsTest.h"

#include <cmath>
#include <functional>

namespace {
namespace OffscreenRotate_test {

using namespace pz;

namespace {

class OffscreenRotate : public qortest::GraphicsTest {
protected:
    static void Pattern(Img& img, int w, int h, Img::PColorDepth depth) { PatternImage(img, w, h, depth, 37, 11); }
    static const byte* At(const Img& img, int x, int y)
    {
        // The offset counts whole bytes per pixel, so this works for depths of 8 bits and up. The
        // stride is used because rows may be padded.
        return img.GetImage() + y * img.GetStride() + x * (img.GetColorDepth() / 8);
    }
};

TEST_F(OffscreenRotate, AngleZeroReproducesTheSourceAndKeepsTheAlphaBytes)
{
    for (auto depth : {Img::clrDepth256, Img::clrDepth64k, Img::clrDepthRGB, Img::clrDepthRGBA}) {
        Img src, dst;
        Pattern(src, 8, 6, depth);
        // The fill of 0x5A makes an unwritten fourth byte recognisable after the blit.
        FilledImage(dst, 8, 6, depth, Img::ctBGR, 0x5A);
        ASSERT_TRUE(dst.RotateBlt(4, 3, 0, src, Img::interpNearest));
        const int bpp = depth / 8;
        // Just the colour bytes are compared, at most three per pixel; at 32 bits the fourth byte
        // has its own check below.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                for (int k = 0; k < std::min(bpp, 3); ++k)
                    EXPECT_EQ(At(dst, x, y)[k], At(src, x, y)[k]) << depth << " at " << x << "," << y;
        if (depth == Img::clrDepthRGBA) {
            EXPECT_EQ(At(dst, 3, 3)[3], 0x5A);
        }
    }
}

TEST_F(OffscreenRotate, QuarterTurnMovesRightOfTheCentreBelowIt)
{
    for (auto method : {Img::interpNearest, Img::interpBilinear, Img::interpBicubic}) {
        Img src, dst;
        FilledImage(src, 10, 10, Img::clrDepthRGB, Img::ctBGR, 0);
        {
            // The image is locked while its memory is written directly, and the scope releases it
            // before the blit reads the source.
            Img::PLock lock(src);
            std::memset(const_cast<byte*>(At(src, 7, 5)), 0xFF, 3); // right of the centre (5, 5)
        }
        // The grey 0x11 differs from the black source, so a pixel painted black can be told from
        // one that was not touched.
        FilledImage(dst, 30, 30, Img::clrDepthRGB, Img::ctBGR, 0x11);
        ASSERT_TRUE(dst.RotateBlt(15, 15, M_PI / 2, src, method));
        // The white pixel at offset (+2, 0) lands at (0, +2). Under the B-spline it keeps 2/3 x
        // 2/3 = 4/9 of 255, about 113, which is still above 0x60 = 96.
        EXPECT_GT(At(dst, 15, 17)[0], 0x60) << "method " << method; // the B-spline keeps 4/9 at a pixel
        EXPECT_EQ(At(dst, 17, 15)[0], 0) << "method " << method;
        EXPECT_EQ(At(dst, 2, 2)[0], 0x11) << "outside the turned source the pixel keeps its value";
    }
}

TEST_F(OffscreenRotate, BadArgumentsAreErrorNine)
{
    Img src16, dst16, src24, dstRgb, src32;
    Pattern(src16, 4, 4, Img::clrDepth64k);
    Pattern(dst16, 4, 4, Img::clrDepth64k);
    Pattern(src24, 4, 4, Img::clrDepthRGB);
    Pattern(src32, 4, 4, Img::clrDepthRGBA);
    // Same depth and size as src16, so the colour type alone is left to cause the refusal.
    ASSERT_TRUE(dstRgb.Create(4, 4, Img::clrDepth64k, Img::ctRGB, 1));
    struct Case {
        const char* what;
        std::function<bool()> call;
    } cases[] = {
        {"colour types", [&] { return dstRgb.RotateBlt(2, 2, 0.3, src16, Img::interpNearest); }},
        {"method 3", [&] { return dst16.RotateBlt(2, 2, 0.3, src16, Img::interpBox); }},
        {"depth pair", [&] { return dst16.RotateBlt(2, 2, 0.3, src24, Img::interpNearest); }},
        {"alpha from 24 bits", [&] { return dst16.AlphaRotateBlt(2, 2, 0.3, src24, Img::interpBilinear); }},
        {"alpha bicubic", [&] { return dst16.AlphaRotateBlt(2, 2, 0.3, src32, Img::interpBicubic); }},
        {"stretch zoom 0", [&] { return dst16.StretchRotateBlt(0, 1, 2, 2, 0.3, src16, Img::interpBilinear); }},
        {"stretch size", [&] { return dst16.StretchRotateBlt(1, 1, 2, 2, 0.3, src32, Img::interpBilinear); }},
        {"stretch method", [&] { return dst16.StretchRotateBlt(1, 1, 2, 2, 0.3, src16, Img::interpNearest); }},
    };
    for (const Case& c : cases) {
        // Clearing first keeps an error left by the previous case from satisfying the check.
        ClearError();
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(LastError(), pz::Exception::eInvalidValue) << c.what;
    }
    ClearError();
    // This refusal returns false without setting an error, unlike the cases above, so the return
    // value is the one sign of failure.
    EXPECT_FALSE(dst16.AlphaRotateBlt(2, 2, 0.3, src32, Img::interpNearest));
    EXPECT_EQ(LastError(), pz::Exception::eNoError);
}

TEST_F(OffscreenRotate, OpaqueAlphaRotationLeavesOnePart256OfTheDestination)
{
    Img src, dst;
    FilledImage(src, 5, 5, Img::clrDepthRGBA, Img::ctBGR, 0xFF);
    ASSERT_TRUE(dst.Create(9, 9, Img::clrDepth64k, Img::ctBGR, 1));
    {
        Img::PLock lock(dst);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                reinterpret_cast<uint16*>(dst.GetImage() + y * dst.GetStride())[x] = 0;
    }
    ASSERT_TRUE(dst.AlphaRotateBlt(4, 4, 0, src, Img::interpBilinear));
    uint16 centre, corner;
    // Copying the two bytes out avoids reading a uint16 through a byte pointer.
    std::memcpy(&centre, At(dst, 4, 4), 2);
    std::memcpy(&corner, At(dst, 0, 0), 2);
    // Each field (0 * 1 + 255 * 255) >> 8 = 254, cut to 5 and 6 bits.
    EXPECT_EQ(centre, uint16((254 >> 3) << 11 | (254 >> 2) << 5 | (254 >> 3)));
    // A 5-pixel source around (4, 4) does not reach the corner, so it keeps its 0.
    EXPECT_EQ(corner, 0);
}

TEST_F(OffscreenRotate, EnvelopeNearTheLeftEdgeKeepsTheTurnedExtent)
{
    Img src, dst;
    ASSERT_TRUE(src.Create(10, 4, Img::clrDepth64k, Img::ctBGR, 1));
    ASSERT_TRUE(dst.Create(100, 100, Img::clrDepth64k, Img::ctBGR, 1));
    int32 x, y, w, h;
    // The left edge would be 1 - 10 / 2 = -4 and is moved to 0, while the width stays 10 instead
    // of shrinking to 6. On the right, 92 + 10 = 102 is cut at 100, which leaves 8.
    dst.ComputeRotEnvelope(x, y, w, h, Vec2<double>(1, 50), 0, 1, src);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(y, 48);
    EXPECT_EQ(h, 4);
    dst.ComputeRotEnvelope(x, y, w, h, Vec2<double>(97, 50), 0, 1, src);
    EXPECT_EQ(x, 92);
    EXPECT_EQ(w, 8) << "cut at the right edge";
}

TEST_F(OffscreenRotate, StretchEnvelopeHoldsPast32Bits)
{
    Img wide;
    ASSERT_TRUE(wide.Create(4200, 3, Img::clrDepth64k, Img::ctBGR, 1));
    Envelope<int> box;
    // Centres are in 1024ths of a pixel and a scale of 1024 means 1:1. The product 2100 x 1024 x
    // 1024 = 2202009600 exceeds the signed 32-bit maximum of 2147483647, so the intermediate needs
    // 64 bits.
    wide.ComputeStretchRotEnvelope(box, Vec2<int>(2100 * 1024, 1536), 0, 1, 1024, 1024);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 4200);
    EXPECT_EQ(box.bottom, 3);
    // Half scale makes the box 2100 wide around the same centre: 2100 - 1050 to 2100 + 1050.
    wide.ComputeStretchRotEnvelope(box, Vec2<int>(2100 * 1024, 1536), 0, 1, 512, 1024);
    EXPECT_EQ(box.left, 1050);
    EXPECT_EQ(box.right, 3150);
}

TEST_F(OffscreenRotate, StretchRotateAtScaleOneCopiesTheSource)
{
    Img src, dst;
    Pattern(src, 7, 5, Img::clrDepth64k);
    FilledImage(dst, 7, 5, Img::clrDepth64k, Img::ctBGR, 0);
    ASSERT_TRUE(dst.StretchRotateBlt(1, 1, 3, 2, 0, src, Img::interpBilinear));
    EXPECT_EQ(Rows(dst), Rows(src));

    FilledImage(dst, 7, 5, Img::clrDepth64k, Img::ctBGR, 0);
    // At zoom 2 an even offset from the centre falls on a whole source pixel. An odd one would
    // land halfway between two and be blended, so the checks below use offsets 0 and 2.
    ASSERT_TRUE(dst.StretchRotateBlt(2, 2, 3, 2, 0, src, Img::interpBilinear));
    EXPECT_EQ(std::memcmp(At(dst, 3, 2), At(src, 3, 2), 2), 0) << "the centre stays";
    EXPECT_EQ(std::memcmp(At(dst, 5, 2), At(src, 4, 2), 2), 0) << "two pixels right: one in the source";
}

} // namespace

} // namespace OffscreenRotate_test
} // namespace
