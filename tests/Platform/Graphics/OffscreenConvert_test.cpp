/*
 * Checks Offscreen's Convert, ConvertScanlines and QuickCopyData on images of a few pixels,
 * comparing the result with bytes worked out by hand. Most tests fill a source with Make, convert
 * it and read the pixels back with Rows, which leaves out the padding. Depth pairs, rectangles and
 * refusals run from tables of cases, while two tests fill a PConvertScanlinesData themselves and
 * go straight to the scanline converter. Where LastError is read, ClearError runs first, so that
 * the code seen belongs to the call under test.
 */
#include "GraphicsTest.h"

namespace {
namespace OffscreenConvert_test {

using namespace pz;
using qortest::Bytes;

namespace {

using Img = Offscreen;
using Grid = std::vector<Bytes>;

class OffscreenConvert : public qortest::GraphicsTest {};

// The 565 word (hi, mid, lo) as its two little-endian bytes.
Bytes Word(uint32 hi, uint32 mid, uint32 lo)
{
    // Word(1, 32, 31) gives 0x0800 | 0x0400 | 0x001F = 0x0C1F, stored as 1F 0C. Nothing is masked:
    // hi and lo must stay within 0..31 and mid within 0..63, or mid and lo spill into the field
    // above.
    const uint32 v = hi << 11 | mid << 5 | lo;
    return {byte(v), byte(v >> 8)};
}

// Joins pixels into a single row. In a Grid each Bytes is a row of its own, so Words listed side
// by side without Cat would count as several one-pixel rows.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// When both colour types agree, a pixel's first byte pairs with the low five bits of a 565 word:
// {255, 128, 8} gives lo 255 >> 3 = 31, mid 128 >> 2 = 32 and hi 8 >> 3 = 1. Differing types
// exchange the outer two channels. The way back only shifts, so 31 becomes 248 and not 255. A
// source without alpha gets 255 there in 32 bits.
TEST_F(OffscreenConvert, DepthPairs)
{
    // Conversions to 8 bits make a mask rather than a grey picture: a 565 word gives 0 if it is
    // zero and 255 otherwise, and a 32-bit pixel gives its alpha.
    struct Case {
        const char* what;
        int srcDepth;
        Img::PColorTypes srcType;
        Grid src;
        int dstDepth;
        Img::PColorTypes dstType;
        // Pixel bytes without padding, so one grid serves both paddings.
        Grid expected;
    } cases[] = {
        {"24 to 565", 24, Img::ctRGB, {{255, 128, 8}}, 16, Img::ctRGB, {Word(1, 32, 31)}},
        {"24 to 565 swapped", 24, Img::ctRGB, {{255, 128, 8}}, 16, Img::ctBGR, {Word(31, 32, 1)}},
        {"565 to 24", 16, Img::ctRGB, {Word(1, 32, 31)}, 24, Img::ctRGB, {{248, 128, 8}}},
        {"565 to 24 swapped", 16, Img::ctRGB, {Word(1, 32, 31)}, 24, Img::ctBGR, {{8, 128, 248}}},
        {"565 to 32", 16, Img::ctBGR, {Word(31, 63, 0)}, 32, Img::ctBGR, {{0, 252, 248, 255}}},
        {"565 to 565", 16, Img::ctRGB, {Word(1, 32, 31)}, 16, Img::ctRGB, {Word(1, 32, 31)}},
        {"565 to 565 swapped", 16, Img::ctRGB, {Word(1, 32, 31)}, 16, Img::ctBGR, {Word(31, 32, 1)}},
        {"32 to 565", 32, Img::ctBGR, {{8, 128, 255, 0}}, 16, Img::ctBGR, {Word(31, 32, 1)}},
        // Five pixels: four a step, then one.
        {"32 to 565, five", 32, Img::ctRGB, {{255, 128, 8, 1, 0, 0, 0, 0, 8, 4, 255, 9, 255, 255, 255, 255, 16, 32, 64, 0}},
         16, Img::ctRGB, {Cat({Word(1, 32, 31), Word(0, 0, 0), Word(31, 1, 1), Word(31, 63, 31), Word(8, 8, 2)})}},
        {"32 to 565, five swapped", 32, Img::ctRGB,
         {{255, 128, 8, 1, 0, 0, 0, 0, 8, 4, 255, 9, 255, 255, 255, 255, 16, 32, 64, 0}}, 16, Img::ctBGR,
         {Cat({Word(31, 32, 1), Word(0, 0, 0), Word(1, 1, 31), Word(31, 63, 31), Word(2, 8, 8)})}},
        {"24 to 32 swapped, three", 24, Img::ctRGB, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, 32, Img::ctBGR,
         {{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255}}},
        {"32 to 8 is the alpha", 32, Img::ctRGB, {{9, 9, 9, 0, 9, 9, 9, 128, 9, 9, 9, 255}}, 8, Img::ctRGB, {{0, 128, 255}}},
        {"565 to 8, odd width", 16, Img::ctRGB, {Cat({Word(0, 0, 0), Word(0, 0, 1), Word(16, 0, 0)}),
                                                 Cat({Word(0, 1, 0), Word(0, 0, 0), Word(31, 63, 31)})},
         8, Img::ctRGB, {{0, 255, 255}, {255, 0, 255}}},
        {"24 to 32", 24, Img::ctRGB, {{1, 2, 3, 4, 5, 6}}, 32, Img::ctRGB, {{1, 2, 3, 255, 4, 5, 6, 255}}},
        {"24 to 32 swapped", 24, Img::ctRGB, {{1, 2, 3}}, 32, Img::ctBGR, {{3, 2, 1, 255}}},
        {"32 to 32 keeps alpha", 32, Img::ctRGB, {{1, 2, 3, 4}}, 32, Img::ctBGR, {{3, 2, 1, 4}}},
        {"32 to 24 drops alpha", 32, Img::ctBGR, {{1, 2, 3, 4, 5, 6, 7, 8}}, 24, Img::ctBGR, {{1, 2, 3, 5, 6, 7}}},
        {"24 to 24 swapped", 24, Img::ctBGR, {{1, 2, 3}, {4, 5, 6}}, 24, Img::ctRGB, {{3, 2, 1}, {6, 5, 4}}},
        // Index sources read their entries from the grey ramp (8 bits) or its 1- and 4-bit kin.
        {"8 to 24", 8, Img::ctRGB, {{0, 7, 200}}, 24, Img::ctRGB, {{0, 0, 0, 7, 7, 7, 200, 200, 200}}},
        {"8 to 32", 8, Img::ctRGB, {{7}}, 32, Img::ctRGB, {{7, 7, 7, 255}}},
        {"8 to 565", 8, Img::ctBGR, {{255, 64}}, 16, Img::ctBGR, {Cat({Word(31, 63, 31), Word(8, 16, 8)})}},
        // 10 pixels: the row ends inside its second byte.
        {"1 to 24", 1, Img::ctRGB, {{0xA5, 0xC0}, {0x00, 0x40}}, 24, Img::ctRGB,
         {{255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255,
           255, 255, 255, 255, 255, 255},
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255}}},
        // 3 pixels: odd, the row ends on a high nibble.
        {"4 to 24", 4, Img::ctRGB, {{0x12, 0x30}, {0x03, 0x20}}, 24, Img::ctRGB,
         {{64, 64, 64, 128, 128, 128, 255, 255, 255}, {0, 0, 0, 255, 255, 255, 128, 128, 128}}},
        {"4 to 565", 4, Img::ctRGB, {{0x30}}, 16, Img::ctRGB, {Word(31, 63, 31)}},
    };
    for (const Case& c : cases) {
        // The width follows from the bytes of the first row, less the unused tail of sub-byte
        // rows: 16 - 6 = 10 pixels for two 1-bit bytes, 4 - 1 = 3 or 2 - 1 = 1 for 4-bit rows. A
        // new sub-byte case must leave the same tail, or its width comes out wrong.
        const int width = int(c.src[0].size() * 8 / c.srcDepth) - (c.srcDepth == 1 ? 6 : 0) -
                          (c.srcDepth == 4 ? 1 : 0);
        // Padding 1 packs the rows and 4 rounds their length up: the 3-byte rows of "24 to 24
        // swapped" then lie 4 bytes apart, which shows whether the gap between rows is stepped
        // over.
        for (int padding : {1, 4}) {
            Img src;
            Make(src, width, int(c.src.size()), Img::PColorDepth(c.srcDepth), c.srcType, padding, c.src);
            Img dst;
            ASSERT_TRUE(dst.Convert(src, Img::otMemory, Img::PColorDepth(c.dstDepth), false, nullptr, c.dstType, padding))
                << c.what;
            EXPECT_EQ(dst.GetWidth(), width) << c.what;
            EXPECT_EQ(dst.GetColorType(), c.dstType) << c.what;
            EXPECT_EQ(dst.GetInfo().GetPadding(), padding) << c.what;
            EXPECT_EQ(Rows(dst), c.expected) << c.what << ", padding " << padding;
        }
    }
}

// From 8 bits to 8 bits the pixels stay as they are and a change of colour type goes into the
// table: for ctBGR entry 3 turns from 10, 20, 30 into 30, 20, 10, and its fourth byte stays 40.
TEST_F(OffscreenConvert, EightBitsTakeTheSourceTable)
{
    Img src;
    Make(src, 2, 1, Img::clrDepth256, Img::ctRGB, 4, {{3, 250}});
    // The default ramp has equal channels, which would hide both a lost table and a missing swap.
    SetEntry(src, 3, {10, 20, 30, 40});
    for (Img::PColorTypes type : {Img::ctRGB, Img::ctBGR}) {
        Img dst;
        ASSERT_TRUE(dst.Convert(src, Img::otMemory, Img::clrDepth256, false, nullptr, type, 1));
        EXPECT_EQ(Rows(dst), (Grid{{3, 250}})) << "indexes as they are";
        EXPECT_EQ(Entry(dst, 3), type == Img::ctRGB ? (Bytes{10, 20, 30, 40}) : (Bytes{30, 20, 10, 40}));
    }
    // From 32 bits the result is a mask with the default grey ramp.
    Img rgba;
    Make(rgba, 1, 1, Img::clrDepthRGBA, Img::ctRGB, 1, {{1, 2, 3, 77}});
    Img mask;
    ASSERT_TRUE(mask.Convert(rgba, Img::otMemory, Img::clrDepth256, false, nullptr, Img::ctRGB, 1));
    EXPECT_EQ(Entry(mask, 77), (Bytes{77, 77, 77, 0}));
    // 5-6-5 tables are masks, the same for either colour type.
    Img words;
    Make(words, 1, 1, Img::clrDepth64k, Img::ctRGB, 1, {{0, 0}});
    Img other;
    ASSERT_TRUE(other.Convert(words, Img::otMemory, Img::clrDepth64k, false, nullptr, Img::ctBGR, 1));
    // Entry 1 is the mask of the middle field, 63 << 5 = 0x07E0, low byte first.
    EXPECT_EQ(Entry(other, 1), (Bytes{0xE0, 0x07, 0, 0}));
}

// Both kinds of image get their rows turned over. The system image also comes out with its outer
// channels exchanged, {13, 14, 15} as {15, 14, 13}, although the call asks for ctRGB.
TEST_F(OffscreenConvert, FlipReversesRows)
{
    Img src;
    Make(src, 2, 3, Img::clrDepthRGB, Img::ctRGB, 4, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}});
    for (Img::PTypes type : {Img::otMemory, Img::otSystem}) {
        Img dst;
        ASSERT_TRUE(dst.Convert(src, type, Img::clrDepthRGB, true, nullptr, Img::ctRGB, 4));
        const Grid expected = type == Img::otMemory
                                  ? Grid{{13, 14, 15, 16, 17, 18}, {7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6}}
                                  : Grid{{15, 14, 13, 18, 17, 16}, {9, 8, 7, 12, 11, 10}, {3, 2, 1, 6, 5, 4}};
        EXPECT_EQ(Rows(dst), expected) << type;
        EXPECT_EQ(dst.IsSysOffscreen(), type == Img::otSystem);
    }
}

// Right and bottom are exclusive: {1, 1, 3, 3} takes columns 1 and 2 of rows 1 and 2. Flip works
// inside the rectangle, so it exchanges those two rows and does not bring in row 0. A rectangle of
// no width still succeeds and keeps its height, here as three empty rows.
TEST_F(OffscreenConvert, RectangleLandsAtTheOrigin)
{
    Img src;
    Make(src, 4, 3, Img::clrDepth256, Img::ctRGB, 4, {{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}});
    struct Case {
        Envelope<int> rect;
        bool flip;
        Grid expected;
    } cases[] = {
        {{1, 1, 3, 3, false}, false, {{11, 12}, {21, 22}}},
        {{1, 1, 3, 3, false}, true, {{21, 22}, {11, 12}}},
        {{3, 3, 1, 1, false}, false, {{11, 12}, {21, 22}}}, // corners in either order
        {{0, 0, 4, 1, false}, false, {{0, 1, 2, 3}}},
        {{3, 2, 4, 3, false}, false, {{23}}},
        {{2, 0, 2, 3, false}, false, {{}, {}, {}}},
    };
    for (const Case& c : cases) {
        Img dst;
        ASSERT_TRUE(dst.Convert(src, Img::otMemory, Img::clrDepthRGB, c.flip, &c.rect, Img::ctRGB, 1));
        ASSERT_EQ(dst.GetHeight(), int(c.expected.size()));
        Grid indexes;
        // The default table turns index n into n, n, n, so the first byte of each 24-bit pixel is
        // the source index again.
        for (const Bytes& row : Rows(dst)) {
            indexes.emplace_back();
            for (std::size_t i = 0; i < row.size(); i += 3)
                indexes.back().push_back(row[i]);
        }
        EXPECT_EQ(indexes, c.expected) << c.rect.left << "," << c.rect.top << " flip " << c.flip;
    }
    // Outside the source: refused, the destination untouched.
    Img dst;
    Make(dst, 1, 1, Img::clrDepthRGB, Img::ctRGB, 1, {{5, 6, 7}});
    // Each rectangle leaves the 4 x 3 source by a different edge: right 5, left -1, bottom 4, top
    // -1.
    for (Envelope<int> bad : {Envelope<int>(0, 0, 5, 1, false), Envelope<int>(-1, 0, 2, 1, false),
                              Envelope<int>(0, 0, 1, 4, false), Envelope<int>(0, -1, 1, 1, false)}) {
        EXPECT_FALSE(dst.Convert(src, Img::otMemory, Img::clrDepthRGB, false, &bad, Img::ctRGB, 1));
        EXPECT_EQ(Rows(dst), (Grid{{5, 6, 7}}));
    }
}

TEST_F(OffscreenConvert, RectangleOfSubByteRows)
{
    // 1 bit, 11 pixels: 1 0 1 1 0 0 1 1 | 1 0 1; the rectangle starts inside the first byte.
    Img bits;
    Make(bits, 11, 2, Img::clrDepth2, Img::ctRGB, 1, {{0xB3, 0xA0}, {0x4C, 0x40}});
    // Columns 3 to 9 of the first row are 1 0 0 1 1 1 0, passing into the second byte after five
    // pixels. The same bit offset has to be applied again at the start of the second row.
    const Envelope<int> rect(3, 0, 10, 2, false);
    Img dst;
    ASSERT_TRUE(dst.Convert(bits, Img::otMemory, Img::clrDepthRGB, false, &rect, Img::ctRGB, 1));
    Grid seen;
    for (const Bytes& row : Rows(dst)) {
        seen.emplace_back();
        for (std::size_t i = 0; i < row.size(); i += 3)
            seen.back().push_back(row[i] ? 1 : 0);
    }
    EXPECT_EQ(seen, (Grid{{1, 0, 0, 1, 1, 1, 0}, {0, 1, 1, 0, 0, 0, 1}}));

    // 4 bits from an odd column.
    Img nibbles;
    Make(nibbles, 5, 2, Img::clrDepth16, Img::ctRGB, 4, {{0x01, 0x23, 0x00}, {0x32, 0x10, 0x00}});
    // Column 1 is the low nibble of the first byte: 0x01, 0x23 yields indexes 1, 2, 3, which the
    // 4-bit ramp turns into 64, 128, 255. dst still holds the 7-pixel result above and has to
    // become 3 pixels wide.
    const Envelope<int> odd(1, 0, 4, 2, false);
    ASSERT_TRUE(dst.Convert(nibbles, Img::otMemory, Img::clrDepthRGB, false, &odd, Img::ctRGB, 1));
    EXPECT_EQ(Rows(dst), (Grid{{64, 64, 64, 128, 128, 128, 255, 255, 255}, {128, 128, 128, 64, 64, 64, 0, 0, 0}}));
}

// A destination that already fits in kind, size and depth keeps its buffer, and with it its own
// colour type and padding, whatever the call asks for. Callers that reuse an image must read its
// colour type afterwards instead of assuming the one they passed.
TEST_F(OffscreenConvert, KeptImageKeepsItsColourType)
{
    Img src;
    Make(src, 2, 1, Img::clrDepthRGB, Img::ctRGB, 1, {{1, 2, 3, 4, 5, 6}});
    Img kept;
    ASSERT_TRUE(kept.Create(2, 1, Img::clrDepthRGB, Img::ctBGR, 4));
    byte* pixels = kept.GetImage();
    // The call asks for ctRGB, but the kept image stays ctBGR: its bytes must follow it.
    ASSERT_TRUE(kept.Convert(src, Img::otMemory, Img::clrDepthRGB, false, nullptr, Img::ctRGB, 1));
    EXPECT_EQ(kept.GetImage(), pixels);
    EXPECT_EQ(kept.GetColorType(), Img::ctBGR);
    EXPECT_EQ(kept.GetInfo().GetPadding(), 4);
    EXPECT_EQ(Rows(kept), (Grid{{3, 2, 1, 6, 5, 4}}));
    // Of another kind it is made anew.
    ASSERT_TRUE(kept.Convert(src, Img::otSystem, Img::clrDepthRGB, false, nullptr, Img::ctRGB, 1));
    EXPECT_TRUE(kept.IsSysOffscreen());
    // Converting an image into itself.
    ASSERT_TRUE(src.Convert(src, Img::otMemory, Img::clrDepthRGBA, true, nullptr, Img::ctBGR, 1));
    EXPECT_EQ(Rows(src), (Grid{{3, 2, 1, 255, 6, 5, 4, 255}}));
}

// Direction matters: 8 to 24 bits converts, 24 to 8 does not.
TEST_F(OffscreenConvert, RefusedPairsWriteNothing)
{
    struct Pair {
        int src, dst;
    } pairs[] = {{1, 8}, {4, 8}, {24, 8}, {7, 8}, {2, 16}, {12, 16}, {2, 24}, {7, 32}, {8, 4}, {8, 1}, {32, 7}, {24, 0}};
    // Room for 256 four-byte entries, so that a missing table cannot be the reason for a refusal.
    byte table[1024] = {};
    for (const Pair& p : pairs) {
        // Two rows of four 32-bit pixels take 32 bytes, so both buffers have room to spare, and
        // the 0xEE fill makes a stray write visible.
        Bytes src(64, 0x5A), dst(64, 0xEE);
        Img::PConvertScanlinesData d;
        d.pSrc = src.data();
        d.nSrcDepth = p.src;
        d.pSrcColorTable = table;
        d.pDst = dst.data();
        d.nDstDepth = p.dst;
        d.nRows = 2;
        d.nColumns = 4;
        ClearError();
        EXPECT_FALSE(Img::ConvertScanlines(d)) << p.src << "->" << p.dst;
        EXPECT_EQ(LastError(), Exception::eInvalidValue) << p.src << "->" << p.dst;
        EXPECT_EQ(dst, Bytes(64, 0xEE)) << p.src << "->" << p.dst;
    }
    // Through Convert the destination is made first and the pair refused after.
    Img src;
    Make(src, 2, 2, Img::clrDepthRGB, Img::ctRGB, 1, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    Img dst;
    ClearError();
    EXPECT_FALSE(dst.Convert(src, Img::otMemory, Img::clrDepth256, false, nullptr, Img::ctRGB, 1));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
    // The failed call has left dst 2 pixels wide, whereas a rectangle outside the source leaves
    // the destination as it was.
    EXPECT_EQ(dst.GetWidth(), 2);
    Img empty;
    ClearError();
    EXPECT_FALSE(dst.Convert(empty, Img::otMemory, Img::clrDepthRGB, false, nullptr, Img::ctRGB, 1));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
}

TEST_F(OffscreenConvert, ReaderRunsWithTheirOwnIncrements)
{
    // A bottom-up file of two 2-pixel 24-bit rows padded to 8 bytes, as a reader hands it over.
    const Bytes file = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    Img dst;
    ASSERT_TRUE(dst.Create(2, 2, Img::clrDepthRGBA, Img::ctBGR, 1));
    Img::PConvertScanlinesData d;
    d.pSrc = file.data();
    d.nSrcDepth = 24;
    d.nSrcStep = 3;
    // Bytes to skip after the last pixel of a row: 8 - 2 * 3 = 2.
    d.nSrcRowInc = 2;
    // The file's first row is the bottom of the picture, so writing starts at the last row.
    d.pDst = dst.GetImage() + dst.GetStride();
    d.nDstDepth = 32;
    d.nDstStep = 4;
    // After a row the write position is one stride past that row's start, so the row above is two
    // strides back: from offset 8 it runs to 16, then 16 - 2 * 8 = 0. One stride would overwrite
    // the same row.
    d.nBackStep = 2 * dst.GetStride();
    d.nRows = 2;
    d.nColumns = 2;
    ASSERT_TRUE(Img::ConvertScanlines(d));
    EXPECT_EQ(Rows(dst), (Grid{{7, 8, 9, 255, 10, 11, 12, 255}, {1, 2, 3, 255, 4, 5, 6, 255}}));

    Img other;
    ASSERT_TRUE(other.Create(5, 1, Img::clrDepthRGB, Img::ctRGB, 4));
    // After 3 of 5 pixels, two pixels of 3 bytes remain, plus the byte that pads 15 to 16.
    EXPECT_EQ(Img::PConvertScanlinesData::GetScanlineInc(other, 3), 2 * 3 + 1);
}

// QuickCopyData converts nothing: a source of another layout raises an assertion and returns
// false, with the destination's pixels unchanged.
TEST_F(OffscreenConvert, QuickCopyNeedsOneLayout)
{
    Img src, dst;
    Make(src, 2, 2, Img::clrDepth256, Img::ctRGB, 4, {{1, 2}, {3, 4}});
    ASSERT_TRUE(dst.Create(2, 2, Img::clrDepth256, Img::ctRGB, 4));
    SetEntry(dst, 1, {9, 9, 9, 9});
    ASSERT_TRUE(dst.QuickCopyData(src));
    EXPECT_EQ(Rows(dst), (Grid{{1, 2}, {3, 4}}));
    EXPECT_EQ(Entry(dst, 1), (Bytes{9, 9, 9, 9})) << "the table is not copied";

    // Each entry departs from the 2 x 2, 8-bit source in one respect: width, height, depth, colour
    // type or padding.
    struct Other {
        int w, h, depth, type, padding;
    } others[] = {{3, 2, 8, 0, 4}, {2, 3, 8, 0, 4}, {2, 2, 24, 0, 4}, {2, 2, 8, 1, 4}, {2, 2, 8, 0, 1}};
    for (const Other& o : others) {
        Img small;
        Make(small, o.w, o.h, Img::PColorDepth(o.depth), Img::PColorTypes(o.type), o.padding, {Bytes(9, 7), Bytes(9, 7), Bytes(9, 7)});
        const Grid before = Rows(small);
        // Made anew in each round, so that it holds just the assertion of its own call.
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(small.QuickCopyData(src));
        EXPECT_EQ(Rows(small), before);
        // The log carries the asserted expression as text: renaming a field or reordering the
        // conditions in QuickCopyData means changing this string too.
        EXPECT_EQ(qortest::AssertionLines(log),
                  std::vector<std::string>{"pz::Offscreen::QuickCopyData|m_Info.nWidth == Screen.m_Info.nWidth && "
                                           "m_Info.nHeight == Screen.m_Info.nHeight && m_Info.ColorDepth == "
                                           "Screen.m_Info.ColorDepth && m_Info.nColorTableSize == "
                                           "Screen.m_Info.nColorTableSize && m_Info.nData == Screen.m_Info.nData"});
    }
    Img empty;
    ClearError();
    EXPECT_FALSE(dst.QuickCopyData(empty));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
}

TEST_F(OffscreenConvert, ShortTablesReadAsBlack)
{
    // An 8-bit image given a 16-entry table: indexes past it convert to black, not to stray bytes.
    Img src;
    Make(src, 3, 1, Img::clrDepth256, Img::ctRGB, 1, {{2, 15, 200}});
    Img four;
    ASSERT_TRUE(four.Create(1, 1, Img::clrDepth16, Img::ctRGB, 1));
    // Index 2 finds 128 in the borrowed table, 15 finds its last entry, which is black itself, and
    // 200 lies past the end.
    ASSERT_TRUE(src.SetColorTable(four.GetInfo()));
    Img dst;
    ASSERT_TRUE(dst.Convert(src, Img::otMemory, Img::clrDepthRGB, false, nullptr, Img::ctRGB, 1));
    EXPECT_EQ(Rows(dst), (Grid{{128, 128, 128, 0, 0, 0, 0, 0, 0}}));
}

} // namespace

} // namespace OffscreenConvert_test
} // namespace
