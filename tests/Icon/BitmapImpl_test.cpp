/*
 * Pins down how icon bitmaps describe their pixels, using small bitmaps and fixed tables of
 * expected numbers. Format numbers are turned into a depth and a colour type, and created bitmaps
 * are asked for the format number that their depth and colour type give, so the two tables have to
 * agree on depth. The remaining tests cover reported size, viewport, begin/end locking, the
 * validity check and a wrapper that passes calls on to another bitmap.
 */
#include "Icon/IconTestSupport.h"
#include "support/PlatformFixture.h"
#include <Icon/BitmapImpl.h>
#include <Icon/IconService.h>

namespace {
namespace BitmapImpl_test {

using icon::CAdjustableBitmapImpl;
using icon::CBitmapImpl;
using O = pz::Offscreen;

class BitmapImplTest : public qortest::PlatformTest {};

TEST_F(BitmapImplTest, PixelFormatsAsDepthAndColourOrder)
{
    struct Case {
        int format;
        int depth;
        int type;
    };
    // Formats outside 1 to 6, and 4 within it, give depth 0 and type 0; only 2 and 6 give type 1.
    const Case cases[] = {{1, 24, 0}, {2, 24, 1}, {3, 32, 0}, {4, 0, 0}, {5, 16, 0},
                          {6, 32, 1}, {0, 0, 0},  {7, 0, 0},  {-1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(int(icon::Service::getColorDepth(c.format)), c.depth);
        EXPECT_EQ(int(icon::Service::getColorType(c.format)), c.type);
        // The last argument stays 32 for every format, so an expected depth of 16 or 24 has to
        // come from the format.
        const qortest::icons::TestBitmap bitmap(1, 1, c.format, 1, 32);
        EXPECT_EQ(int(icon::Service::getColorDepth(bitmap)), c.depth);
        EXPECT_EQ(int(icon::Service::getColorType(bitmap)), c.type);
    }
}

TEST_F(BitmapImplTest, EncodingByDepthAndColourType)
{
    struct Case {
        O::PColorDepth depth;
        O::PColorTypes type;
        int encoding;
    };
    // Colour order changes the result only at clrDepthRGBA and clrDepth256 (3 or 6). At 24 bits
    // both orders give 1, so the order cannot be read back from the encoding, and only the depth
    // is compared below.
    const Case cases[] = {{O::clrDepth64k, O::ctRGB, 5},  {O::clrDepth64k, O::ctBGR, 5}, {O::clrDepthRGB, O::ctRGB, 1},
                          {O::clrDepthRGB, O::ctBGR, 1},  {O::clrDepthRGBA, O::ctBGR, 6}, {O::clrDepthRGBA, O::ctRGB, 3},
                          {O::clrDepth256, O::ctRGB, 3}, {O::clrDepth256, O::ctBGR, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + "/" + std::to_string(c.type));
        CBitmapImpl bitmap;
        ASSERT_TRUE(bitmap.Create(3, 2, c.depth, c.type, 1));
        EXPECT_EQ(int(bitmap.encoding()), c.encoding);
        // Its own encoding maps back to its depth (16, 24 and 32 bits).
        if (c.depth != O::clrDepth256) {
            EXPECT_EQ(icon::Service::getColorDepth(bitmap), c.depth);
        }
    }
}

TEST_F(BitmapImplTest, SizeAlignmentViewportAndLocks)
{
    CBitmapImpl bitmap;
    ASSERT_TRUE(bitmap.Create(10, 20, O::clrDepthRGB, O::ctRGB, 4));
    EXPECT_EQ(bitmap.size(), (qor::SizeType<int>{10, 20}));
    EXPECT_EQ(bitmap.alignment(), 4);
    // The logical size replaces the real one as a whole: the zero height is reported as 0, not
    // filled in with 20.
    bitmap.m_LogicalSize = {5, 0};
    EXPECT_EQ(bitmap.size(), (qor::SizeType<int>{5, 0})) << "either side set: the logical size";
    bitmap.m_LogicalSize = {0, 0};
    EXPECT_EQ(bitmap.size(), (qor::SizeType<int>{10, 20}));
    EXPECT_EQ(bitmap.viewport(), (qor::RectType<int>{0, 0, 10, 20}));
    // Read after the viewport() call, so this says nothing about the member's value before one.
    EXPECT_EQ(bitmap.m_Viewport, (qor::RectType<int>{0, 0, 10, 20}));
    EXPECT_EQ(bitmap.getSystemContext(), nullptr);
    EXPECT_EQ(bitmap.begin(), bitmap.GetImage());
    bitmap.end();
    EXPECT_FALSE(bitmap.IsLocked()) << "a memory image has no lock count";

    // Unlike the bitmap from Create, one from SysCreate counts its locks: begin takes the count to
    // 1, the matching end back to 0.
    CBitmapImpl surface;
    ASSERT_TRUE(surface.SysCreate(4, 4, O::clrDepthRGBA));
    EXPECT_NE(surface.begin(), nullptr);
    EXPECT_EQ(surface.GetInfo().nLockCount, 1);
    surface.end();
    EXPECT_EQ(surface.GetInfo().nLockCount, 0);
    surface.end();
    EXPECT_EQ(surface.GetInfo().nLockCount, 0) << "never below 0";
}

TEST_F(BitmapImplTest, ValidBitmapsAndTheAdjustableWrapper)
{
    // Each rejected bitmap has one bad side and one of 10, so width and height are tested
    // separately; 1 by 1 is the smallest accepted.
    EXPECT_FALSE(icon::IsValidBitmap(qortest::icons::TestBitmap(0, 10, 3, 1, 32)));
    EXPECT_FALSE(icon::IsValidBitmap(qortest::icons::TestBitmap(10, -1, 3, 1, 32)));
    EXPECT_TRUE(icon::IsValidBitmap(qortest::icons::TestBitmap(1, 1, 3, 1, 32)));

    qortest::icons::TestBitmap inner(7, 3, 2, 4, 24);
    // The wrapper works on inner itself, as the shared pixel pointer and the counters below show,
    // so inner has to outlive it.
    CAdjustableBitmapImpl adjustable(inner);
    EXPECT_EQ(adjustable.adjustSize({100, 200}), (qor::SizeType<int>{7, 3})) << "the request is ignored";
    EXPECT_EQ(adjustable.size(), (qor::SizeType<int>{7, 3}));
    EXPECT_EQ(adjustable.getDpi(), -1);
    EXPECT_EQ(int(adjustable.encoding()), 2);
    EXPECT_EQ(adjustable.alignment(), 4);
    EXPECT_EQ(adjustable.viewport(), (qor::RectType<int>{0, 0, 7, 3}));
    EXPECT_EQ(adjustable.begin(), inner.m_Pixels.data());
    adjustable.end();
    EXPECT_EQ(inner.m_nBegun, 1);
    EXPECT_EQ(inner.m_nEnded, 1);
}

} // namespace BitmapImpl_test
} // namespace
