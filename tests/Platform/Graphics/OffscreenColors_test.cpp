/*
 * Checks the operations that recolour, fill, pattern or scroll an image, mostly in place, by
 * comparing raw rows with bytes worked out by hand. The dominant colour replacement is also
 * compared with PlainDominant(), a slow reference that takes the same rows, over many sizes,
 * depths and colours. Colours are passed with red in the low byte, and the image's channel order
 * decides which byte or 5-6-5 field each part goes to. Unsupported depths are covered too, since
 * the operations differ in how they report them.
 */
#include "GraphicsTest.h"

#include <functional>
#include <random>

namespace {
namespace OffscreenColors_test {

using namespace pz;
using qortest::Bytes;

namespace {

using Img = Offscreen;

class OffscreenColors : public qortest::GraphicsTest {};

TEST_F(OffscreenColors, ReplaceColorMatchesAlphaUnlessRgbOnly)
{
    for (bool rgbOnly : {false, true}) {
        Img img;
        // Byte 0 is the low byte of the colour, so 1, 2, 3 matches 0x030201. The fourth byte 7
        // differs from the 0xFF asked for, which blocks the replacement unless rgbOnly is set;
        // even then the 7 is kept.
        Make(img, 1, 1, Img::clrDepthRGBA, Img::ctRGB, 1, {{1, 2, 3, 7}});
        ASSERT_TRUE(img.ReplaceColor(0, 0, 1, 1, 0xFF030201u, 0x00090909u, rgbOnly));
        EXPECT_EQ(Rows(img)[0], rgbOnly ? (Bytes{9, 9, 9, 7}) : (Bytes{1, 2, 3, 7}));
    }

    // 16 bits compare and write 5-6-5 values by the channel order: red is the top field of ctBGR.
    Img img16;
    // 0x0000FF becomes 0xF800 in this order and matches the first pixel, which turns into 0x001F
    // for 0xFF0000. The second pixel already holds 0x001F and stays.
    Make(img16, 2, 1, Img::clrDepth64k, Img::ctBGR, 1, {{0x00, 0xF8, 0x1F, 0x00}});
    ASSERT_TRUE(img16.ReplaceColor(0, 0, 2, 1, 0x0000FF, 0xFF0000, false));
    EXPECT_EQ(Rows(img16)[0], (Bytes{0x1F, 0x00, 0x1F, 0x00}));

    // 24 into 32 bits writes the three bytes and keeps the destination's alpha; ctBGR exchanges.
    Img src, dst;
    Make(src, 2, 1, Img::clrDepthRGB, Img::ctBGR, 1, {{3, 2, 1, 5, 5, 5}});
    FilledImage(dst, 2, 1, Img::clrDepthRGBA, Img::ctBGR, 0xEE);
    ASSERT_TRUE(dst.ReplaceColorBlt(0, 0, 2, 1, src, 0, 0, 0x030201, 0x0C0B0A));
    // The second source pixel does not match and is copied unchanged, so the transfer covers the
    // whole rectangle and not just the matches.
    EXPECT_EQ(Rows(dst)[0], (Bytes{0x0C, 0x0B, 0x0A, 0xEE, 5, 5, 5, 0xEE}));
}

TEST_F(OffscreenColors, ReplaceDominantColor)
{
    Img img;
    // The largest byte is 200, in channel 0. The pixel with 100 there gets half of the new colour:
    // 100 * 1024 / 200 = 512, and (255 * 512) >> 10 = 127. The other channels become 0 because the
    // new colour has nothing in them.
    Make(img, 3, 1, Img::clrDepthRGB, Img::ctRGB, 1, {{200, 50, 0, 100, 20, 10, 0, 0, 0}});
    ASSERT_TRUE(img.ReplaceDominantColor(0xFF));
    EXPECT_EQ(Rows(img)[0], (Bytes{255, 0, 0, 127, 0, 0, 0, 0, 0}));

    // In a black image there is no largest value to divide by; the call succeeds and changes
    // nothing.
    Img black;
    FilledImage(black, 2, 2, Img::clrDepthRGBA, Img::ctRGB, 0);
    EXPECT_TRUE(black.ReplaceDominantColor(0xFF));
    EXPECT_EQ(Rows(black)[1], Bytes(8, 0));

    // 16 bits: the widened top field dominates; red goes to bits 0-4 of a ctRGB pixel.
    Img img16;
    // The top fields widen to 248 and 120. For the second pixel 120 * 1024 / 248 = 495, (255 *
    // 495) >> 10 = 123, and 123 >> 3 = 15, hence 0x0F.
    Make(img16, 2, 1, Img::clrDepth64k, Img::ctRGB, 1, {{0x00, 0xF8, 0x00, 0x7C}});
    ASSERT_TRUE(img16.ReplaceDominantColor(0xFF));
    EXPECT_EQ(Rows(img16)[0], (Bytes{0x1F, 0x00, 0x0F, 0x00}));

    Img img8;
    FilledImage(img8, 1, 1, Img::clrDepth256, Img::ctRGB, 3);
    // The 8 bit image is refused by the return value alone, with no error set.
    EXPECT_FALSE(img8.ReplaceDominantColor(0xFF));
    EXPECT_EQ(LastError(), Exception::eNoError);
}

// The recolouring written out plainly, one division per pixel, on an image's rows: the form any
// faster one must match byte for byte. bpp 2 is 5-6-5 with the fields widened to 8 bits.
std::vector<Bytes> PlainDominant(std::vector<Bytes> rows, int bpp, bool bgr, uint32_t colour)
{
    const int width = int(rows[0].size()) / bpp;
    // Gives channel k of pixel i on the 8 bit scale, k = 0 being the first byte or the lowest
    // field. The fourth byte of a 32 bit pixel is not read.
    auto value = [&](const Bytes& r, int i, int k) {
        if (bpp != 2)
            return int(r[size_t(i * bpp + k)]);
        const int v = r[size_t(2 * i)] | (r[size_t(2 * i + 1)] << 8);
        return k == 0 ? (v << 3) & 0xF8 : k == 1 ? (v >> 3) & 0xFC : (v >> 8) & 0xF8;
    };
    // The six bit field widens to at most 252 and the five bit fields to 248, so 252 is the
    // largest value a 5-6-5 image can show.
    const int top = bpp == 2 ? 252 : 255;
    int m = 0, dominant = 0;
    // The search may stop after a row that reached the top, as nothing later can exceed it. The
    // strict comparison keeps the first channel met when several tie.
    for (size_t y = 0; y < rows.size() && m < top; ++y)
        for (int i = 0; i < width; ++i)
            for (int k = 0; k < 3; ++k)
                if (value(rows[y], i, k) > m) {
                    m = value(rows[y], i, k);
                    dominant = k;
                }
    if (m == 0)
        return rows;
    // For a bgr image the outer bytes change places, so that c0 belongs to the first stored byte
    // or the lowest field in both orders.
    const uint32_t c = bgr ? ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF) : colour;
    const int c0 = int(c & 0xFF), c1 = int((c >> 8) & 0xFF), c2 = int((c >> 16) & 0xFF);
    for (Bytes& r : rows)
        for (int i = 0; i < width; ++i) {
            // The share is cut to 1/1024 steps before it multiplies the colour. Multiplying first
            // and dividing once would round differently and break the byte for byte match. It is
            // also read before the pixel is overwritten below.
            const int f = value(r, i, dominant) * 1024 / m;
            const int n0 = (c0 * f) >> 10, n1 = (c1 * f) >> 10, n2 = (c2 * f) >> 10;
            if (bpp == 2) {
                // The fields are cut down by masking, not rounded: n2 keeps its upper five bits,
                // n1 six and n0 five.
                const int v = ((n2 << 8) & 0xF800) | ((n1 << 3) & 0x07E0) | ((n0 >> 3) & 0x1F);
                r[size_t(2 * i)] = (unsigned char)(v & 0xFF);
                r[size_t(2 * i + 1)] = (unsigned char)(v >> 8);
            } else {
                r[size_t(i * bpp)] = (unsigned char)n0;
                r[size_t(i * bpp + 1)] = (unsigned char)n1;
                r[size_t(i * bpp + 2)] = (unsigned char)n2;
            }
        }
    return rows;
}

// Images whose largest byte lies early, late, tied between channels, behind a row that reaches
// the top value, or nowhere, at every depth, channel order and a few colours.
TEST_F(OffscreenColors, ReplaceDominantColorMatchesThePlainForm)
{
    // The fixed seed gives the same images on every run, so a failure can be repeated.
    std::mt19937 random(213);
    // Bytes run from 0 to below - 1, so below = 1 yields a black image. The touch function runs
    // after the random fill and can therefore plant a value above that limit.
    auto rows = [&](int w, int h, int bpp, int below, std::function<void(Bytes&, int)> touch) {
        std::vector<Bytes> out(size_t(h), Bytes(size_t(w * bpp)));
        for (int y = 0; y < h; ++y) {
            for (unsigned char& b : out[size_t(y)])
                b = (unsigned char)(random() % unsigned(below));
            touch(out[size_t(y)], y);
        }
        return out;
    };
    auto none = [](Bytes&, int) {};
    struct Case {
        const char* name;
        int w, h, below;
        std::function<void(Bytes&, int)> touch;
    };
    const Case cases[] = {
        {"full range", 37, 9, 256, none},
        {"never the top value", 23, 11, 201, none},
        {"dark", 64, 40, 9, none},
        {"one pixel", 1, 1, 256, none},
        {"black", 5, 3, 1, none},
        // Row 2 reaches the top in its third byte; the brighter first bytes of later rows are
        // never looked at.
        {"top value in a middle row", 17, 6, 100,
         [](Bytes& r, int y) {
             if (y == 2)
                 r[r.size() / 2] = 255;
         }},
        // Two channels tie for the largest value: the first met wins.
        {"tie", 9, 4, 50,
         [](Bytes& r, int y) {
             // With three bytes per pixel, byte 1 is channel 1 of the first pixel and byte 5 is
             // channel 2 of the second, so channel 1 has to win. The random bytes stay below 50
             // and cannot interfere.
             if (y == 1)
                 r[5] = r[1] = 180;
         }},
    };
    for (const Case& c : cases)
        for (Img::PColorDepth depth : {Img::clrDepthRGB, Img::clrDepthRGBA, Img::clrDepth64k})
            for (Img::PColorTypes type : {Img::ctRGB, Img::ctBGR})
                for (uint32_t colour : {0xC380FFu, 0xFFFFFFu, 0x000001u, 0x7F0000u}) {
                    const int bpp = depth == Img::clrDepth64k ? 2 : depth == Img::clrDepthRGB ? 3 : 4;
                    SCOPED_TRACE(testing::Message() << c.name << " bpp " << bpp << " type " << int(type)
                                                    << " colour " << std::hex << colour);
                    // The generator moves on with each call, so each combination of depth, order
                    // and colour gets its own random bytes.
                    const std::vector<Bytes> before = rows(c.w, c.h, bpp, c.below, c.touch);
                    Img img;
                    Make(img, c.w, c.h, depth, type, 4, before);
                    ASSERT_TRUE(img.ReplaceDominantColor(colour));
                    // The reference leaves the fourth byte alone, so at 32 bits this also requires
                    // that byte to survive.
                    EXPECT_EQ(Rows(img), PlainDominant(before, bpp, type == Img::ctBGR, colour));
                }

    // Every dominant value against every largest value, in a small image (its shades made as
    // values are met) and a large one (the whole table made first).
    for (Img::PColorDepth depth : {Img::clrDepthRGB, Img::clrDepthRGBA})
        for (int m = 1; m < 256; ++m)
            for (const int rows : {1, 8}) {
                // One row of m + 1 pixels holds each value from 0 to m once. Eight rows of 256
                // make 2048 pixels, with the values held at m from column m onwards.
                const int bpp = depth == Img::clrDepthRGB ? 3 : 4, width = rows == 1 ? m + 1 : 256;
                Bytes row(size_t(width * bpp), 0);
                for (int v = 0; v < width; ++v) {
                    row[size_t(v * bpp + 1)] = (unsigned char)std::min(v, m);
                    // The first channel stays at half of the second, so the second is the dominant
                    // one for each m; at m = 1 the half is 0.
                    row[size_t(v * bpp)] = (unsigned char)(std::min(v, m) / 2);
                }
                const std::vector<Bytes> before(size_t(rows), row);
                Img img;
                Make(img, width, rows, depth, Img::ctRGB, 1, before);
                ASSERT_TRUE(img.ReplaceDominantColor(0xC380FF));
                // Stops at the first mismatch, since a fault in the arithmetic would otherwise
                // repeat over hundreds of images.
                ASSERT_EQ(Rows(img), PlainDominant(before, bpp, false, 0xC380FF)) << "largest " << m << ", rows " << rows;
            }
}

TEST_F(OffscreenColors, ProcessColors24)
{
    struct Case {
        float amount;
        Bytes expected;
    };
    // Amount 0 gives grey 60, the mean of 30, 60 and 90, and amount 1 the colour itself, 10, 20,
    // 250. Halfway, 60 and 250 meet at 155. An amount above 1 acts like 1.
    const Case cases[] = {{0.0f, {60, 60, 60}}, {1.0f, {10, 20, 250}}, {2.0f, {10, 20, 250}}, {0.5f, {35, 40, 155}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        Img img;
        Make(img, 1, 1, Img::clrDepthRGB, Img::ctRGB, 1, {{30, 60, 90}});
        img.ProcessColors24(0xFA140A, c.amount);
        EXPECT_EQ(Rows(img)[0], c.expected);
    }
    // Below 24 bits nothing changes.
    Img img16;
    Make(img16, 1, 1, Img::clrDepth64k, Img::ctRGB, 1, {{0x34, 0x12}});
    img16.ProcessColors24(0xFFFFFF, 1.0f);
    EXPECT_EQ(Rows(img16)[0], (Bytes{0x34, 0x12}));
}

TEST_F(OffscreenColors, RGBSimplify)
{
    Img img;
    Make(img, 1, 1, Img::clrDepthRGBA, Img::ctRGB, 1, {{0xAB, 0xAB, 0xAB, 0xAB}});
    // The low four bits of each colour byte are cleared, 0xAB to 0xA0, and the fourth byte is
    // kept. A count beyond the width of a byte, such as 31, leaves 0.
    ASSERT_TRUE(img.RGBSimplify(4));
    EXPECT_EQ(Rows(img)[0], (Bytes{0xA0, 0xA0, 0xA0, 0xAB}));
    ASSERT_TRUE(img.RGBSimplify(31));
    EXPECT_EQ(Rows(img)[0], (Bytes{0, 0, 0, 0xAB}));
    Img img16;
    FilledImage(img16, 1, 1, Img::clrDepth64k, Img::ctRGB, 0xAB);
    EXPECT_FALSE(img16.RGBSimplify(4));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
}

TEST_F(OffscreenColors, ProgressiveFill)
{
    Img img;
    FilledImage(img, 1, 4, Img::clrDepthRGBA, Img::ctBGR, 0xEE);
    ASSERT_TRUE(img.ProgressiveFill(0, 1, 1, 2, 0x000000, 0x0000FF));
    // Row i of n takes i / n of the way, so the second of two rows gets 255 / 2 = 127 and the end
    // colour itself is not reached. Red is the third byte in ctBGR. Rows 0 and 3 lie outside the
    // rectangle.
    EXPECT_EQ(Rows(img), (std::vector<Bytes>{Bytes(4, 0xEE), {0, 0, 0, 0xEE}, {0, 0, 127, 0xEE}, Bytes(4, 0xEE)}));

    Img img16;
    FilledImage(img16, 1, 2, Img::clrDepth64k, Img::ctRGB, 0);
    ASSERT_TRUE(img16.ProgressiveFill(0, 0, 1, 2, 0xFFFFFF, 0xFFFFFF));
    EXPECT_EQ(Rows(img16)[1], (Bytes{0xFF, 0xFF}));
}

TEST_F(OffscreenColors, CheckedPattern)
{
    Img img;
    Make(img, 2, 2, Img::clrDepthRGBA, Img::ctRGB, 1, {{100, 100, 100, 0, 10, 20, 30, 0}, {0, 0, 0, 0, 0, 0, 0, 0}});
    // Pixel (1, 1) takes the given colour and the other three turn to the grey of their old
    // colour. The fourth byte becomes 255 in all four.
    ASSERT_TRUE(img.CheckedPattern(0, 0, 2, 2, 0x030201, 0, 0, nullptr));
    // (30 x 10 + 59 x 20 + 11 x 30) / 100 = 18 for the pixel (1, 0).
    EXPECT_EQ(Rows(img), (std::vector<Bytes>{{100, 100, 100, 255, 18, 18, 18, 255}, {0, 0, 0, 255, 1, 2, 3, 255}}));

    Img img8;
    FilledImage(img8, 2, 2, Img::clrDepth256, Img::ctRGB, 0);
    EXPECT_FALSE(img8.CheckedPattern(0, 0, 2, 2, 0, 0, 0, nullptr));
    EXPECT_EQ(LastError(), Exception::eNoError);
}

TEST_F(OffscreenColors, CustomPatternCellsAndDoneMask)
{
    Img img;
    FilledImage(img, 12, 2, Img::clrDepth64k, Img::ctRGB, 0);
    // One bit per pixel: 12 x 2 pixels need 24 bits, so the rows follow each other without padding
    // to whole bytes.
    std::vector<byte> mask(3, 0);
    ASSERT_TRUE(img.CustomPattern(0, 0, 12, 2, false, 0, 0, mask.data()));
    auto at = [&](int x, int y) { const Bytes r = Rows(img)[std::size_t(y)]; return r[std::size_t(2 * x)] | r[std::size_t(2 * x + 1)] << 8; };
    EXPECT_EQ(at(0, 0), 0xFFFF);
    // 0xDEDB holds the fields 27, 54 and 27, which is 216 in each channel on the 8 bit scale.
    EXPECT_EQ(at(5, 0), 0xDEDB);
    EXPECT_EQ(at(10, 1), 0xFFFF);
    EXPECT_EQ(mask, (std::vector<byte>{0xFF, 0xFF, 0xFF}));

    // With the same mask a second call leaves every pixel alone.
    const auto before = Rows(img);
    // The different flag and offsets would draw other pixels, so unchanged rows can come from the
    // mask alone.
    ASSERT_TRUE(img.CustomPattern(0, 0, 12, 2, true, 3, 3, mask.data()));
    EXPECT_EQ(Rows(img), before);

    // Blended cells move half way to grey 216; the others stay.
    Img blend;
    FilledImage(blend, 6, 1, Img::clrDepth64k, Img::ctRGB, 0);
    ASSERT_TRUE(blend.CustomPattern(0, 0, 6, 1, true, 0, 0, nullptr));
    // Pixel 5 holds 0x6B6D, the fields 13, 27 and 13: half of 27, 54 and 27, rounded down.
    EXPECT_EQ(Rows(blend)[0], (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x6D, 0x6B}));

    // Not 16 bits: logged, nothing drawn.
    Img img24;
    FilledImage(img24, 2, 1, Img::clrDepthRGB, Img::ctRGB, 0x11);
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(img24.CustomPattern(0, 0, 2, 1, false, 0, 0, nullptr));
    EXPECT_EQ(Rows(img24)[0], Bytes(6, 0x11));
    EXPECT_EQ(qortest::AssertionLines(log),
              std::vector<std::string>{"pz::Offscreen::CustomPattern|m_Info.ColorDepth==clrDepth64k"});
}

TEST_F(OffscreenColors, Scrolling)
{
    struct Case {
        const char* name;
        std::function<bool(Img&)> run;
        std::vector<Bytes> expected;
    };
    const std::vector<Bytes> start = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // Pixels that nothing moves onto keep their old content. Source and destination overlap, so
    // the copy order matters: in Scroll(-1, 1) the last row must get 6, 7, 8 from the original
    // middle row, and copying from the top down would give 3, 4, 8. A shift by the full width or
    // height succeeds and changes nothing.
    const Case cases[] = {
        {"Scroll(2, 0)", [](Img& i) { return i.Scroll(2, 0); }, {{1, 2, 1, 2}, {5, 6, 5, 6}, {9, 10, 9, 10}}},
        {"Scroll(-1, 1)", [](Img& i) { return i.Scroll(-1, 1); }, {{1, 2, 3, 4}, {2, 3, 4, 8}, {6, 7, 8, 12}}},
        {"Scroll(1, -1)", [](Img& i) { return i.Scroll(1, -1); }, {{1, 5, 6, 7}, {5, 9, 10, 11}, {9, 10, 11, 12}}},
        {"ScrollLeft(width)", [](Img& i) { return i.ScrollLeft(4); }, start},
        {"ScrollLeft(1)", [](Img& i) { return i.ScrollLeft(1); }, {{2, 3, 4, 4}, {6, 7, 8, 8}, {10, 11, 12, 12}}},
        {"ScrollRight(3)", [](Img& i) { return i.ScrollRight(3); }, {{1, 2, 3, 1}, {5, 6, 7, 5}, {9, 10, 11, 9}}},
        {"ScrollUp(1)", [](Img& i) { return i.ScrollUp(1); }, {{5, 6, 7, 8}, {9, 10, 11, 12}, {9, 10, 11, 12}}},
        {"ScrollDown(2)", [](Img& i) { return i.ScrollDown(2); }, {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 2, 3, 4}}},
        {"Scroll(0, 3)", [](Img& i) { return i.Scroll(0, 3); }, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Img img;
        Make(img, 4, 3, Img::clrDepth256, Img::ctRGB, 4, start);
        EXPECT_TRUE(c.run(img));
        EXPECT_EQ(Rows(img), c.expected);
    }

    Img img4;
    ASSERT_TRUE(img4.Create(4, 2, Img::clrDepth16, Img::ctRGB, 1));
    // At this depth even the shifts that would move nothing are refused, so the depth is checked
    // before the distance matters.
    for (const Case& c : cases) {
        ClearError();
        EXPECT_FALSE(c.run(img4)) << c.name;
        EXPECT_EQ(LastError(), Exception::eInvalidValue) << c.name;
    }
}

} // namespace

} // namespace OffscreenColors_test
} // namespace
