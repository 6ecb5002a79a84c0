/*
 * Checks Offscreen::ElevationBlt, which draws a stretched source through an 8-bit mask, against
 * StretchBlt with bilinear interpolation. One test draws the same stretch both ways on equal
 * backgrounds and expects equal rows; the other passes unsuitable masks and a source of another
 * depth, and expects an error and an unchanged destination.
 */
#include "GraphicsTest.h"

namespace {
namespace OffscreenElevation_test {

using namespace pz;

namespace {

class OffscreenElevation : public qortest::GraphicsTest {
protected:
    static void Pattern(Img& img, int w, int h, Img::PColorDepth depth) { PatternImage(img, w, h, depth, 53, 7); }
};

TEST_F(OffscreenElevation, MaskSelectsBetweenNothingAndTheBilinearStretch)
{
    for (auto depth : {Img::clrDepth64k, Img::clrDepthRGB, Img::clrDepthRGBA}) {
        Img src, dst, peer, none, all;
        Pattern(src, 9, 7, depth);
        FilledImage(none, 30, 20, Img::clrDepth256, Img::ctBGR, 0);
        // A mask byte of 1 already gives the full stretched pixel; it does not act as an opacity
        // out of 255.
        FilledImage(all, 30, 20, Img::clrDepth256, Img::ctBGR, 1);
        FilledImage(dst, 30, 20, depth, Img::ctBGR, 0x33);
        // This has to come before the call with the full mask, while dst is still plain 0x33. The
        // rectangle starts at -3, left of the image, so clipping is covered too.
        ASSERT_TRUE(dst.ElevationBlt(-3, 2, 25, 17, src, 1, 1, 8, 6, none));
        std::vector<qortest::Bytes> untouched = Rows(dst);
        FilledImage(peer, 30, 20, depth, Img::ctBGR, 0x33);
        EXPECT_EQ(untouched, Rows(peer)) << "an all-zero mask writes nothing";

        ASSERT_TRUE(dst.ElevationBlt(-3, 2, 25, 17, src, 1, 1, 8, 6, all));
        ASSERT_TRUE(peer.StretchBlt(-3, 2, 25, 17, src, 1, 1, 8, 6, Img::interpBilinear));
        EXPECT_EQ(Rows(dst), Rows(peer)) << depth;

        // A source rectangle past the source's edges samples its border, as the stretch does.
        ASSERT_TRUE(dst.ElevationBlt(0, 0, 30, 20, src, 5, 4, 40, 30, all));
        ASSERT_TRUE(peer.StretchBlt(0, 0, 30, 20, src, 5, 4, 40, 30, Img::interpBilinear));
        EXPECT_EQ(Rows(dst), Rows(peer)) << depth;
    }
}

TEST_F(OffscreenElevation, BadMasksAndPairsAreErrorNine)
{
    Img src, dst, shortMask, fullMask, mask16, src24;
    Pattern(src, 8, 8, Img::clrDepth64k);
    Pattern(src24, 8, 8, Img::clrDepthRGB);
    FilledImage(dst, 20, 20, Img::clrDepth64k, Img::ctBGR, 0);
    // Wide enough, but its 9 rows fall short of the 16 that the rectangle below needs.
    FilledImage(shortMask, 20, 9, Img::clrDepth256, Img::ctBGR, 1);
    FilledImage(fullMask, 20, 20, Img::clrDepth256, Img::ctBGR, 1);
    FilledImage(mask16, 20, 20, Img::clrDepth64k, Img::ctBGR, 1);
    // Taken once for all three cases, since none of the refused calls may write.
    const auto before = Rows(dst);
    struct Case {
        const char* what;
        const Img& source;
        const Img& mask;
    } cases[] = {
        {"mask short of the rectangle", src, shortMask}, {"16-bit mask", src, mask16}, {"depth pair", src24, fullMask}};
    for (const Case& c : cases) {
        ClearError();
        EXPECT_FALSE(dst.ElevationBlt(0, 0, 16, 16, c.source, 0, 0, 8, 8, c.mask)) << c.what;
        EXPECT_EQ(LastError(), pz::Exception::eInvalidValue) << c.what;
    }
    EXPECT_EQ(Rows(dst), before);
}

} // namespace

} // namespace OffscreenElevation_test
} // namespace
