/*
 * Checks pixel transfers between images: clipping, permitted depth pairs, channel order,
 * transparent keys, masks, locks and heap use. Most tests fill a destination with a marker byte
 * such as 0xEE, build a source from known bytes, run a transfer and compare the raw rows, so a
 * stray write shows up as a changed marker. Refused transfers are judged by the return value, and
 * in places by LastError() or the captured assertion lines. ClearError() goes before a call whose
 * error is compared, so that an earlier error cannot pass for the new one.
 */
#include "GraphicsTest.h"

namespace {
namespace OffscreenBlit_test {

using namespace pz;
using qortest::Bytes;

namespace {

using Img = Offscreen;

class OffscreenBlit : public qortest::GraphicsTest {};

// ---- Clipping: destination by AdjustPos, then the source rectangle to the source image ----

TEST_F(OffscreenBlit, ClipsDestinationAndSource)
{
    // The result is false when the destination rectangle lies wholly outside the image. An empty
    // width inside it, or a source rectangle that misses the source image, still counts as success
    // although nothing is copied.
    struct Case {
        const char* name;
        int x, y, w, h, srcX, srcY;
        bool result;
        Bytes row; // the destination row after the transfer (0xEE: untouched)
    };
    const byte E = 0xEE;
    // First case: x = -3 cuts three of the ten columns, so source columns 3 to 9 land in columns 0
    // to 6 and column 7 keeps the marker. Source origin -2 works the other way: the destination
    // start moves from 1 to 3 and the width drops from 4 to 2.
    const Case cases[] = {
        {"left edge: 7 columns from srcX + 3", -3, 0, 10, 1, 0, 0, true, {3, 4, 5, 6, 7, 8, 9, E}},
        {"right of the image", 8, 0, 2, 1, 0, 0, false, Bytes(8, E)},
        {"below the image", 0, 1, 2, 1, 0, 0, false, Bytes(8, E)},
        {"width 0 inside", 2, 0, 0, 1, 0, 0, true, Bytes(8, E)},
        {"source right edge shrinks the transfer", 0, 0, 8, 1, 9, 0, true, {9, 10, 11, E, E, E, E, E}},
        {"negative source origin moves the destination", 1, 0, 4, 1, -2, 0, true, {E, E, E, 0, 1, E, E, E}},
        {"source rows outside copy nothing", 0, 0, 4, 1, 0, 1, true, Bytes(8, E)},
    };
    // Each source byte equals its column number, so an expected row reads directly as the list of
    // source columns that were copied.
    Img src;
    Make(src, 12, 1, Img::clrDepth256, Img::ctRGB, 1, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Img dst;
        FilledImage(dst, 8, 1, Img::clrDepth256, Img::ctRGB, E);
        EXPECT_EQ(dst.BitBlt(c.x, c.y, c.w, c.h, src, c.srcX, c.srcY, Img::ropCopy), c.result);
        EXPECT_EQ(Rows(dst)[0], c.row);
    }
}

TEST_F(OffscreenBlit, DepthPairs)
{
    struct Case {
        Img::PColorDepth dst, src;
        bool ok;
    };
    // Equal depths are not enough: clrDepth16 onto itself is refused, while the 24 and 32 bit
    // depths mix in both directions.
    const Case cases[] = {
        {Img::clrDepthRGB, Img::clrDepth64k, false}, {Img::clrDepth64k, Img::clrDepthRGB, false},
        {Img::clrDepth256, Img::clrDepth64k, false}, {Img::clrDepth16, Img::clrDepth16, false},
        {Img::clrDepthRGB, Img::clrDepthRGBA, true}, {Img::clrDepthRGBA, Img::clrDepthRGB, true},
        {Img::clrDepth256, Img::clrDepth256, true},  {Img::clrDepth64k, Img::clrDepth64k, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dst << " from " << c.src);
        Img dst, src;
        FilledImage(dst, 2, 2, c.dst, Img::ctRGB, 0x11);
        FilledImage(src, 2, 2, c.src, Img::ctRGB, 0x22);
        // The rows are kept so that a refused transfer can be shown to have left the destination
        // as it was, not just to have returned false.
        const auto before = Rows(dst);
        ClearError();
        EXPECT_EQ(dst.BitBlt(0, 0, 2, 2, src, 0, 0, Img::ropCopy), c.ok);
        EXPECT_EQ(LastError(), c.ok ? Exception::eNoError : Exception::eInvalidValue);
        if (!c.ok) {
            EXPECT_EQ(Rows(dst), before);
        }
    }
}

// ---- Pixel copies by depth pair and colour type ----

TEST_F(OffscreenBlit, TrueColourPairsAndChannelExchange)
{
    struct Case {
        const char* name;
        Img::PColorDepth dst, src;
        Img::PColorTypes dstType, srcType;
        Bytes expected; // the destination pixel: source bytes 1 2 3 (4), destination fill 0xEE
    };
    // The fourth byte never takes part in the exchange: from a 32 bit source it is copied (4), and
    // from a 24 bit source the destination's own byte stays (0xEE).
    const Case cases[] = {
        {"32 from 32", Img::clrDepthRGBA, Img::clrDepthRGBA, Img::ctRGB, Img::ctRGB, {1, 2, 3, 4}},
        {"32 from 32 exchanged", Img::clrDepthRGBA, Img::clrDepthRGBA, Img::ctBGR, Img::ctRGB, {3, 2, 1, 4}},
        {"24 from 32 drops alpha", Img::clrDepthRGB, Img::clrDepthRGBA, Img::ctRGB, Img::ctRGB, {1, 2, 3}},
        {"32 from 24 keeps alpha", Img::clrDepthRGBA, Img::clrDepthRGB, Img::ctRGB, Img::ctRGB, {1, 2, 3, 0xEE}},
        {"32 from 24 exchanged", Img::clrDepthRGBA, Img::clrDepthRGB, Img::ctRGB, Img::ctBGR, {3, 2, 1, 0xEE}},
        {"24 from 24 exchanged", Img::clrDepthRGB, Img::clrDepthRGB, Img::ctBGR, Img::ctRGB, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Img dst, src;
        FilledImage(dst, 3, 1, c.dst, c.dstType, 0xEE);
        // The depth constants equal the bits per pixel, so dividing by 8 gives the bytes per
        // pixel.
        const int sb = c.src / 8;
        Make(src, 1, 1, c.src, c.srcType, 1, {sb == 3 ? Bytes{1, 2, 3} : Bytes{1, 2, 3, 4}});
        // The pixel goes into the middle of three, which leaves a marker pixel on each side.
        // Writing four bytes into a 24 bit pixel would spoil the right-hand one.
        ASSERT_TRUE(dst.BitBlt(1, 0, 1, 1, src, 0, 0, Img::ropCopy));
        const int db = c.dst / 8;
        Bytes expected(std::size_t(db), 0xEE);
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.insert(expected.end(), std::size_t(db), 0xEE);
        EXPECT_EQ(Rows(dst)[0], expected);
    }
}

TEST_F(OffscreenBlit, SixteenBitsExchangeTheFiveBitFields)
{
    Img dst, src;
    FilledImage(dst, 2, 1, Img::clrDepth64k, Img::ctBGR, 0);
    // Pixels are stored low byte first, so these are 0xF800 and 0x07E0: one has just its top field
    // set, the other just its middle field.
    Make(src, 2, 1, Img::clrDepth64k, Img::ctRGB, 1, {{0x00, 0xF8, 0xE0, 0x07}});
    ASSERT_TRUE(dst.BitBlt(0, 0, 2, 1, src, 0, 0, Img::ropCopy));
    EXPECT_EQ(Rows(dst)[0], (Bytes{0x1F, 0x00, 0xE0, 0x07})); // 0xF800 -> 0x001F, green stays
}

// ---- Transparent colours: raw stored values ----

TEST_F(OffscreenBlit, TransparentComparesRawStoredValues)
{
    // Never set: 0 is skipped.
    Img d8, s8;
    FilledImage(d8, 3, 1, Img::clrDepth256, Img::ctRGB, 0xEE);
    // The fives and zeros are compared with the key as stored bytes; no palette is involved in the
    // expected result, which keeps the marker at both zeros.
    Make(s8, 3, 1, Img::clrDepth256, Img::ctRGB, 1, {{0, 5, 0}});
    ASSERT_TRUE(d8.BitBlt(0, 0, 3, 1, s8, 0, 0, Img::ropTransparent));
    EXPECT_EQ(Rows(d8)[0], (Bytes{0xEE, 5, 0xEE}));

    // 16 bits: a key with the top bit set still matches.
    Img d16, s16;
    FilledImage(d16, 2, 1, Img::clrDepth64k, Img::ctRGB, 0xEE);
    Make(s16, 2, 1, Img::clrDepth64k, Img::ctRGB, 1, {{0x1F, 0xF8, 0x01, 0x00}});
    // As a signed 16 bit number 0xF81F is negative, so a comparison that sign-extends one side
    // alone would miss the match and copy the first pixel.
    s16.SetTrColor(0xF81F, false);
    ASSERT_TRUE(d16.BitBlt(0, 0, 2, 1, s16, 0, 0, Img::ropTransparent));
    EXPECT_EQ(Rows(d16)[0], (Bytes{0xEE, 0xEE, 0x01, 0x00}));

    // 32 from 32 compares the alpha byte too; into 24 bits only the colour bytes.
    Img s32;
    // Both pixels are black and differ in the fourth byte alone. With the unset key 0, the 32 bit
    // copy keeps the first pixel because 0xFF000000 is not 0, while the 24 bit copy skips both.
    Make(s32, 2, 1, Img::clrDepthRGBA, Img::ctRGB, 1, {{0, 0, 0, 0xFF, 0, 0, 0, 0}});
    Img d32, d24;
    FilledImage(d32, 2, 1, Img::clrDepthRGBA, Img::ctRGB, 0xEE);
    FilledImage(d24, 2, 1, Img::clrDepthRGB, Img::ctRGB, 0xEE);
    ASSERT_TRUE(d32.BitBlt(0, 0, 2, 1, s32, 0, 0, Img::ropTransparent));
    ASSERT_TRUE(d24.BitBlt(0, 0, 2, 1, s32, 0, 0, Img::ropTransparent));
    EXPECT_EQ(Rows(d32)[0], (Bytes{0, 0, 0, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(Rows(d24)[0], Bytes(6, 0xEE));
}

TEST_F(OffscreenBlit, TransparentRangeCutsTheFarSide)
{
    struct Case {
        const char* name;
        int32 key;
        Img::PColorDepth dst;
        Img::PColorTypes dstType;
        Bytes copied; // per source pixel: 1 copied, 0 cut
    };
    // Source pixels: (F0 F0 F0), (FF F5 F1), (F0 EF FF), (10 05 00), (11 00 00).
    const Case cases[] = {
        {"light key cuts lighter", 0xF0F0F0, Img::clrDepthRGB, Img::ctRGB, {0, 0, 1, 1, 1}},
        {"dark key cuts darker", 0x101010, Img::clrDepthRGB, Img::ctRGB, {1, 1, 1, 0, 1}},
        {"into 32 bits as well", 0x101010, Img::clrDepthRGBA, Img::ctRGB, {1, 1, 1, 0, 1}},
        {"exchanged channels: plain key", 0xF0F0F0, Img::clrDepthRGB, Img::ctBGR, {0, 1, 1, 1, 1}},
    };
    Img src;
    Make(src, 5, 1, Img::clrDepthRGB, Img::ctRGB, 1,
         {{0xF0, 0xF0, 0xF0, 0xFF, 0xF5, 0xF1, 0xF0, 0xEF, 0xFF, 0x10, 0x05, 0x00, 0x11, 0x00, 0x00}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        src.SetTrColor(c.key, false);
        Img dst;
        FilledImage(dst, 5, 1, c.dst, c.dstType, 0xEE);
        ASSERT_TRUE(dst.BitBlt(0, 0, 5, 1, src, 0, 0, Img::ropTransparentRange));
        const int db = c.dst / 8;
        const auto row = Rows(dst)[0];
        for (int i = 0; i < 5; ++i) {
            // Two bytes are enough to recognise a copy, since no source pixel, in either channel
            // order, starts with 0xEE 0xEE.
            const bool copied = row[std::size_t(i * db)] != 0xEE || row[std::size_t(i * db + 1)] != 0xEE;
            EXPECT_EQ(copied, c.copied[std::size_t(i)] != 0) << "pixel " << i;
        }
    }

    // 16 bits know no range: nothing lands, and the call still succeeds; 2 and 3 do nothing.
    Img d16, s16;
    FilledImage(d16, 2, 1, Img::clrDepth64k, Img::ctRGB, 0xEE);
    FilledImage(s16, 2, 1, Img::clrDepth64k, Img::ctRGB, 0x00);
    EXPECT_TRUE(d16.BitBlt(0, 0, 2, 1, s16, 0, 0, Img::ropTransparentRange));
    EXPECT_TRUE(d16.BitBlt(0, 0, 2, 1, s16, 0, 0, Img::PRasterOps(2)));
    EXPECT_EQ(Rows(d16)[0], Bytes(4, 0xEE));
}

// ---- Masked transfer ----

TEST_F(OffscreenBlit, MaskBlt)
{
    Img src;
    Make(src, 2, 1, Img::clrDepth64k, Img::ctRGB, 1, {{1, 2, 3, 4}});
    // Each run gets a fresh destination, so the returned row shows the effect of that one mask.
    auto run = [&](Bytes maskRow, bool invert, int maskWidth = 2) {
        Img dst, mask;
        FilledImage(dst, 2, 1, Img::clrDepth64k, Img::ctRGB, 0xEE);
        Make(mask, maskWidth, 1, Img::clrDepth64k, Img::ctBGR, 1, {maskRow});
        const bool ok = dst.MaskBlt(0, 0, 2, 1, src, 0, 0, mask, Img::ropCopy, invert);
        return std::make_pair(ok, Rows(dst)[0]);
    };
    EXPECT_EQ(run({0, 0, 0, 0}, false), std::make_pair(true, Bytes(4, 0xEE)));
    EXPECT_EQ(run({0xFF, 0xFF, 0xFF, 0xFF}, false), std::make_pair(true, Bytes{1, 2, 3, 4}));
    // Inverted, the mask value 0xFFFF holds its pixel back, and 0x0100, neither all zeros nor all
    // ones, lets the source bytes 3 and 4 through.
    EXPECT_EQ(run({0xFF, 0xFF, 0x00, 0x01}, true), std::make_pair(true, Bytes{0xEE, 0xEE, 3, 4}));

    ClearError();
    // A mask one pixel wide cannot cover a transfer of two, which is refused as an invalid value.
    EXPECT_FALSE(run({0, 0}, false, 1).first);
    EXPECT_EQ(LastError(), Exception::eInvalidValue);

    Img dst, mask24, dst24;
    FilledImage(dst, 2, 1, Img::clrDepth64k, Img::ctRGB, 0xEE);
    // The source doubles as the mask, so size and depth fit and the raster operation is what gets
    // refused.
    EXPECT_FALSE(dst.MaskBlt(0, 0, 2, 1, src, 0, 0, src, Img::ropTransparent, false));
    FilledImage(dst24, 2, 1, Img::clrDepthRGB, Img::ctRGB, 0xEE);
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(dst24.MaskBlt(0, 0, 2, 1, src, 0, 0, src, Img::ropCopy, false));
    EXPECT_EQ(qortest::AssertionLines(log), std::vector<std::string>{"pz::Offscreen::MaskBlt|false"});
}

// ---- Locks and allocation ----

TEST_F(OffscreenBlit, SystemImagesLockedAndNothingAllocated)
{
    Img dst, src;
    ASSERT_TRUE(dst.SysCreate(4, 4, Img::clrDepthRGBA));
    ASSERT_TRUE(src.SysCreate(4, 4, Img::clrDepthRGB));
    qortest::ScopedCaptureLog log;
    {
        // Heap requests are refused while this object lives, and a count of 0 shows that none of
        // the five calls asked for memory. The block has to end before AssertionLines() builds its
        // vector below.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_TRUE(dst.BitBlt(0, 0, 4, 4, src, 0, 0, Img::ropCopy));
        EXPECT_TRUE(dst.BitBlt(-1, -1, 4, 4, src, 0, 0, Img::ropTransparentRange));
        EXPECT_TRUE(dst.StretchBlt(0, 0, 4, 4, src, 0, 0, 2, 3, Img::interpBicubic));
        EXPECT_TRUE(dst.StretchBlt(0, 0, 4, 4, src, 0, 0, 3, 2, Img::interpBilinear));
        EXPECT_TRUE(dst.ReplaceColorBlt(0, 0, 4, 4, src, 0, 0, 0xFFFFFF, 0));
        EXPECT_EQ(faults.Refused(), 0u);
    }
    // Each call has to give back the locks it takes on both images, including the clipped one that
    // starts at -1, -1.
    EXPECT_FALSE(dst.IsLocked());
    EXPECT_FALSE(src.IsLocked());
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

} // namespace

} // namespace OffscreenBlit_test
} // namespace
