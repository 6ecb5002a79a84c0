#include "GraphicsTest.h"

#include <cstring>
#include <functional>

namespace {
namespace OffscreenOps_test {

using namespace pz;
using qortest::Bytes;

namespace {

using Img = Offscreen;

uint32 V(uint32 b0, uint32 b1, uint32 b2, uint32 b3) { return b0 | b1 << 8 | b2 << 16 | b3 << 24; }

class OffscreenOps : public qortest::GraphicsTest {};

// ---- 24/32-bit bilinear kernels ----

// Positions in sixteenths of a pixel, handed to each kernel in its own format.
struct TrueColourKernel {
    const char* name;
    bool opaque; // alpha always 0xFF
    std::function<uint32(const Img&, const byte*, int x16, int y16)> run;
};

std::vector<TrueColourKernel> TrueColourKernels()
{
    const int32 stride = 8, bpp = 4;
    auto f = [](int v) { return float(v) / 16.0f; };
    return {
        {"float 24", true, [=](const Img& i, const byte* d, int x, int y) { return i.BilinearInterpolate24(d, f(x), f(y), stride, bpp, false); }},
        {"float 24 alpha", false, [=](const Img& i, const byte* d, int x, int y) { return i.BilinearInterpolate24(d, f(x), f(y), stride, bpp, true); }},
        {"float 32", false, [=](const Img& i, const byte* d, int x, int y) { return i.BilinearInterpolate32(d, f(x), f(y), stride, bpp); }},
        {"22.10 24", true, [=](const Img& i, const byte* d, int x, int y) { return i.BilinearInterpolateEx24(d, x * 64, y * 64, stride, bpp, false); }},
        {"22.10 24 alpha", false, [=](const Img& i, const byte* d, int x, int y) { return i.BilinearInterpolateEx24(d, x * 64, y * 64, stride, bpp, true); }},
        {"28.4 32", false, [=](const Img& i, const byte* d, int x, int y) { return i.BilinearInterpolate32(d, x, y, stride, bpp); }},
        {"28.4 24", true, [=](const Img& i, const byte* d, int x, int y) { return i.BilinearInterpolate24(d, x, y, stride, bpp); }},
    };
}

TEST_F(OffscreenOps, BilinearTrueColourKernels)
{
    // Row 1's first pixel follows row 0's last one directly: a sample that stepped past the last
    // column would mix it in.
    Img img;
    Make(img, 2, 2, Img::clrDepthRGBA, Img::ctRGB, 1, {{0, 0, 0, 0, 1, 100, 200, 40}, {16, 32, 64, 255, 255, 255, 255, 255}});
    struct Case {
        int x16, y16;
        Bytes rgba;
        const char* what;
    } cases[] = {
        {16, 0, {1, 100, 200, 40}, "integer position: the pixel"},
        {0, 16, {16, 32, 64, 255}, "integer position: the pixel"},
        {24, 0, {1, 100, 200, 40}, "last column reuses p00"},
        {0, 24, {16, 32, 64, 255}, "last row reuses p00"},
        {8, 0, {0, 50, 100, 20}, "0.5 truncates to 0"},
        {8, 8, {68, 96, 129, 137}, "centre: sums of 272, 387, 519, 550 over 4, truncated"},
    };
    const byte* data = img.GetImage();
    for (const TrueColourKernel& k : TrueColourKernels())
        for (const Case& c : cases) {
            const uint32 want = V(c.rgba[0], c.rgba[1], c.rgba[2], k.opaque ? 255 : c.rgba[3]);
            EXPECT_EQ(k.run(img, data, c.x16, c.y16), want) << k.name << ": " << c.what;
        }

    // Four transparent pixels: the alpha kernels give 0, the others 0xFF whatever the source.
    Make(img, 2, 2, Img::clrDepthRGBA, Img::ctRGB, 1, {{9, 9, 9, 0, 9, 9, 9, 0}, {9, 9, 9, 0, 9, 9, 9, 0}});
    for (const TrueColourKernel& k : TrueColourKernels())
        EXPECT_EQ(k.run(img, img.GetImage(), 8, 8), V(9, 9, 9, k.opaque ? 255 : 0)) << k.name;
}

TEST_F(OffscreenOps, ThreeBytePixelsCarryNoAlpha)
{
    // Byte 3 of a 3-byte pixel is the next pixel's (or past the buffer): never read as alpha.
    Img img;
    Make(img, 2, 1, Img::clrDepthRGB, Img::ctRGB, 1, {{10, 20, 30, 40, 50, 60}});
    const byte* d = img.GetImage();
    EXPECT_EQ(img.BilinearInterpolate32(d, 16, 0, 6, 3), V(40, 50, 60, 255));
    EXPECT_EQ(img.BilinearInterpolate24(d, 0.0f, 0.0f, 6, 3, true), V(10, 20, 30, 255));
    EXPECT_EQ(img.BilinearInterpolateEx24(d, 512, 0, 6, 3, true), V(25, 35, 45, 255));
}

// ---- 16-bit kernels ----

TEST_F(OffscreenOps, Bilinear16Kernels)
{
    // Blue 7 widens to 56 (not 57 by replicating the top bits): at 9/16 the sum is 31.5,
    // truncated to 31, so blue field 3; replication or rounding gives 4.
    Img img;
    ASSERT_TRUE(img.Create(2, 2, Img::clrDepth64k, Img::ctRGB, 1));
    uint16 px[4] = {0x0000, 0x0007, 0xF800, 0x07E0};
    std::memcpy(img.GetImage(), px, sizeof px);
    const uint16* d = px;
    EXPECT_EQ(img.BilinearInterpolate16(d, 9.0f / 16, 0.0f, 2), 0x0003);
    EXPECT_EQ(img.BilinearInterpolate16(d, 9, 0, 2), 0x0003);
    EXPECT_EQ(img.BilinearInterpolate16Ex(d, 576, 0, 2), 0x0003);
    for (int i = 0; i < 4; ++i) {
        const int x = i % 2, y = i / 2;
        EXPECT_EQ(img.BilinearInterpolate16(d, float(x), float(y), 2), px[i]) << i;
        EXPECT_EQ(img.BilinearInterpolate16(d, x << 4, y << 4, 2), px[i]) << i;
        EXPECT_EQ(img.BilinearInterpolate16Ex(d, (x << 10) + 1023 * x, y << 10, 2), px[i])
            << i << ": the last column mixes with itself";
    }

    // 5551: fields at bits 11-15, 6-10, 1-5; bit 0 comes from p00 alone.
    struct Case {
        uint16 p00, p10;
        int x;
        uint16 want;
    } cases[] = {
        {0x0020, 0x0000, 0, 0x0020},  // blue's top bit stays blue
        {0x07C0, 0x0000, 0, 0x07C0},  // green has five bits
        {0xFFFF, 0x0000, 0, 0xFFFF},
        {0x0001, 0xFFFE, 8, 0x7BDF},  // halves of 248: 124 each, bit 0 of p00
        {0x0000, 0x0001, 8, 0x0000},  // p10's bit 0 is not taken
        {0x0000, 0x000E, 9, 0x0006},  // blue 7 -> 56 x 9/16 = 31.5 -> 31 -> field 3
    };
    for (const Case& c : cases) {
        const uint16 p[2] = {c.p00, c.p10};
        Img row;
        ASSERT_TRUE(row.Create(2, 1, Img::clrDepth64k, Img::ctRGB, 1));
        EXPECT_EQ(row.BilinearInterpolate5551(p, c.x, 0, 2), c.want) << std::hex << c.p00 << " " << c.p10;
    }
}

// ---- Bicubic kernels ----

TEST_F(OffscreenOps, BicubicAtIntegerPositionsBlurs)
{
    // One row: every row tap repeats row 0. At x = 1: (255 + 4 x 127 + 2) / 6 = 127.5 rounds to
    // 128, (0 + 240 + 120) / 6 = 60; at the border x = 0 the column -1 repeats pixel 0:
    // (255 + 1020 + 127) / 6 = 233.67 -> 234, (0 + 0 + 60) / 6 = 10.
    Img img;
    Make(img, 3, 1, Img::clrDepthRGB, Img::ctRGB, 1, {{255, 0, 7, 127, 60, 7, 2, 120, 7}});
    const byte* d = img.GetImage();
    EXPECT_EQ(img.BicubicInterpolate24(d, 1.0f, 0.0f, 9, 3), V(128, 60, 7, 255));
    EXPECT_EQ(img.BicubicInterpolate24(d, 0.0f, 0.0f, 9, 3), V(234, 10, 7, 255));
    EXPECT_EQ(img.BicubicInterpolate24(d, 2.0f, 0.0f, 9, 3), V(23, 110, 7, 255)) << "(127 + 8 + 2) / 6, (60 + 480 + 120) / 6";

    // 16 bits truncate: red 16 in the centre and 8 in three corners of 3 x 3 give
    // (16 x 16 + 3 x 8) / 36 = 7.78 -> 7 -> field 0 (rounding: 8 -> field 1); green 252 in the
    // centre gives 252 x 16 / 36 = 112 -> field 28.
    uint16 px[9] = {0x0800, 0, 0x0800, 0, 0x1000 | 0x07E0, 0, 0x0800, 0, 0};
    Img img16;
    ASSERT_TRUE(img16.Create(3, 3, Img::clrDepth64k, Img::ctRGB, 1));
    EXPECT_EQ(img16.BicubicInterpolate16(px, 1.0f, 1.0f, 3), 28 << 5);
}

TEST_F(OffscreenOps, PaletteKernelsLookUpTheMixedEntry)
{
    // The mixed entry bytes go to GetColorIdx as (0, 1, 2), or (2, 1, 0) with swapRB.
    Img img;
    ASSERT_TRUE(img.Create(2, 1, Img::clrDepth256, Img::ctRGB, 1));
    for (int i = 0; i < 256; ++i)
        SetEntry(img, i, {255, 255, 255, 0});
    SetEntry(img, 1, {200, 100, 40, 0});
    SetEntry(img, 2, {0, 0, 0, 0});
    SetEntry(img, 3, {100, 50, 20, 0});
    SetEntry(img, 4, {20, 50, 100, 0});
    SetEntry(img, 5, {166, 83, 33, 0});
    SetEntry(img, 6, {33, 83, 166, 0});
    ASSERT_TRUE(img.CreateSearchColorTable());
    const byte d[2] = {1, 2};
    EXPECT_EQ(img.BilinearInterpolate8(d, 0.0f, 0.0f, 2, false), 1);
    EXPECT_EQ(img.BilinearInterpolate8(d, 0.5f, 0.0f, 2, false), 3);
    EXPECT_EQ(img.BilinearInterpolate8(d, 0.5f, 0.0f, 2, true), 4);
    // Bicubic at x = 0: entry 1 x 5/6 (border repeated) + entry 2 x 1/6.
    EXPECT_EQ(img.BicubicInterpolate8(d, 0.0f, 0.0f, 2, false), 5);
    EXPECT_EQ(img.BicubicInterpolate8(d, 0.0f, 0.0f, 2, true), 6);

    // A 16-entry table on an 8-bit image: indexes past it mix as black, not as bytes past the block.
    Img four;
    ASSERT_TRUE(four.Create(1, 1, Img::clrDepth16, Img::ctRGB, 1));
    ASSERT_TRUE(img.SetColorTable(four.GetInfo()));
    SetEntry(img, 0, {0, 0, 0, 0});
    qortest::ScopedCaptureLog log;
    const byte past[2] = {200, 255};
    const int32 black = img.GetColorIdx(0, 0, 0);
    EXPECT_EQ(img.BilinearInterpolate8(past, 0.5f, 0.0f, 2, false), black);
    EXPECT_EQ(img.BicubicInterpolate8(past, 0.5f, 0.0f, 2, false), black);
}

TEST_F(OffscreenOps, KernelsBracketTheLockOfASystemImage)
{
    Img img;
    ASSERT_TRUE(img.SysCreate(2, 2, Img::clrDepthRGBA));
    const byte* data;
    {
        Img::PLock lock(img);
        data = img.GetImage();
    }
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(img.BilinearInterpolate32(data, 8, 8, 8, 4), 0xFFFFFFFFu);
        EXPECT_EQ(img.BicubicInterpolate24(data, 0.5f, 0.5f, 8, 4), 0xFFFFFFFFu);
        EXPECT_FALSE(img.IsLocked());
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
    }

    // The 16-bit fixed-point kernels leave locking to their caller.
    Img img16;
    ASSERT_TRUE(img16.SysCreate(2, 2, Img::clrDepth64k));
    const uint16* px;
    {
        Img::PLock lock(img16);
        px = reinterpret_cast<const uint16*>(img16.GetImage());
    }
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(img16.BilinearInterpolate16(px, 8, 8, 2), 0xFFFF);
        EXPECT_EQ(qortest::AssertionLines(log),
                  std::vector<std::string>{"pz::Offscreen::BilinearInterpolate16|!IsSysOffscreen() || IsLocked()"});
    }
    {
        Img::PLock lock(img16);
        qortest::ScopedCaptureLog locked;
        EXPECT_EQ(img16.BilinearInterpolate5551(px, 8, 8, 2), 0xFFFF);
        EXPECT_EQ(img16.BilinearInterpolate16Ex(px, 512, 512, 2), 0xFFFF);
        EXPECT_TRUE(qortest::AssertionLines(locked).empty());
    }
}

// ---- Mirrors ----

TEST_F(OffscreenOps, FlipHorizontalPerDepth)
{
    struct Case {
        Img::PColorDepth depth;
        int bytes;
    } cases[] = {{Img::clrDepth256, 1}, {Img::clrDepth64k, 2}, {Img::clrDepthRGB, 3}, {Img::clrDepthRGBA, 4}};
    for (const Case& c : cases) {
        // Three pixels in rows padded to 4 bytes (the padding carries 0xEE and must stay).
        Img img;
        ASSERT_TRUE(img.Create(3, 2, c.depth, Img::ctRGB, 4));
        {
            byte* p = img.GetImage();
            for (int i = 0; i < img.GetStride() * 2; ++i)
                p[i] = (i % img.GetStride()) < 3 * c.bytes ? byte(i) : 0xEE;
        }
        Bytes before(img.GetImage(), img.GetImage() + img.GetStride() * 2);
        ASSERT_TRUE(img.FlipHorizontal());
        const byte* p = img.GetImage();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < c.bytes; ++k)
                    EXPECT_EQ(p[y * img.GetStride() + x * c.bytes + k], before[y * img.GetStride() + (2 - x) * c.bytes + k])
                        << c.depth << " at " << x << "," << y;
        for (int i = 0; i < img.GetStride() * 2; ++i)
            if (i % img.GetStride() >= 3 * c.bytes) {
                EXPECT_EQ(p[i], 0xEE) << c.depth << ": padding";
            }
    }

    // A single column is its own mirror.
    Img narrow;
    Make(narrow, 1, 2, Img::clrDepthRGB, Img::ctRGB, 1, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_TRUE(narrow.FlipHorizontal());
    EXPECT_EQ(Rows(narrow), (std::vector<Bytes>{{1, 2, 3}, {4, 5, 6}}));

    // Pixels packed below a byte cannot be swapped whole: refused, image unchanged.
    for (Img::PColorDepth depth : {Img::clrDepth2, Img::clrDepth16}) {
        Img img;
        Make(img, 4, 1, depth, Img::ctRGB, 1, {{0x12, 0x34}});
        const auto before = Rows(img);
        ClearError();
        EXPECT_FALSE(img.FlipHorizontal()) << depth;
        EXPECT_EQ(LastError(), Exception::eInvalidValue);
        EXPECT_STREQ(Platform::GetLastErrorData()->m_File, "Src/Platform/Src/Graphics/OffscreenOps");
        EXPECT_EQ(Rows(img), before);
    }
}

TEST_F(OffscreenOps, FlipVerticalSwapsWholeRows)
{
    // Rows of 3 bytes padded to 4: padding moves with its row.
    for (int height : {2, 3, 4, 5}) {
        for (bool ownScratch : {false, true}) {
            Img img;
            ASSERT_TRUE(img.Create(3, height, Img::clrDepth256, Img::ctRGB, 4));
            for (int i = 0; i < img.GetStride() * height; ++i)
                img.GetImage()[i] = byte(i);
            Bytes before(img.GetImage(), img.GetImage() + img.GetStride() * height);
            Bytes scratch(std::size_t(img.GetStride()), 0);
            ASSERT_TRUE(img.FlipVertical(ownScratch ? scratch.data() : nullptr));
            for (int y = 0; y < height; ++y)
                EXPECT_EQ(0, std::memcmp(img.GetImage() + y * 4, before.data() + (height - 1 - y) * 4, 4))
                    << height << " rows, row " << y;
            ASSERT_TRUE(img.FlipVertical(ownScratch ? scratch.data() : nullptr));
            EXPECT_EQ(Bytes(img.GetImage(), img.GetImage() + img.GetStride() * height), before) << "twice restores";
        }
    }

    // A system image is locked for the flip and left unlocked.
    Img sys;
    ASSERT_TRUE(sys.SysCreate(2, 2, Img::clrDepthRGB));
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(sys.FlipVertical(nullptr));
    EXPECT_FALSE(sys.IsLocked());
    EXPECT_TRUE(qortest::AssertionLines(log).empty());

    Img empty;
    ClearError();
    EXPECT_FALSE(empty.FlipVertical(nullptr));
    EXPECT_EQ(LastError(), Exception::eInvalidValue);
}

// ---- Destination clipping ----

TEST_F(OffscreenOps, AdjustPosClipsToTheImage)
{
    // A 10 x 8 destination; the vertical axis is tried with the same numbers in its own column.
    Img img;
    ASSERT_TRUE(img.Create(10, 8, Img::clrDepthRGB, Img::ctRGB, 1));
    struct Case {
        int x, w;
        bool ok;
        int wantX, wantW, srcShift;
        float scale;
        int scaledShift;
    } cases[] = {
        {-5, 5, false, 0, 0, 0, 1.5f, 0},
        {-5, 6, true, 0, 1, 5, 1.5f, 7},      // trunc(5 x 1.5)
        {-5, 6, true, 0, 1, 5, 0.3f, 1},      // trunc(5 x 0.3)
        {10, 1, false, 0, 0, 0, 1.0f, 0},
        {10, 0, true, 10, 0, 0, 1.0f, 0},
        {9, 10, true, 9, 1, 0, 1.0f, 0},
        {-3, 20, true, 0, 10, 3, 2.0f, 6},    // both edges
        {2, 5, true, 2, 5, 0, 1.0f, 0},
    };
    for (const Case& c : cases) {
        int x = c.x, y = 0, w = c.w, h = 8;
        EXPECT_EQ(img.AdjustPos(x, y, w, h), c.ok) << c.x << "," << c.w;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(x, w), std::make_pair(c.wantX, c.wantW)) << c.x << "," << c.w;
        }

        x = c.x, y = 0, w = c.w, h = 8;
        int sx = 100, sy = 200;
        EXPECT_EQ(img.AdjustPos(x, y, sx, sy, w, h), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::make_tuple(x, w, sx, sy), std::make_tuple(c.wantX, c.wantW, 100 + c.srcShift, 200));
        }

        x = c.x, y = 0, w = c.w, h = 8, sx = 100, sy = 200;
        EXPECT_EQ(img.AdjustPos(x, y, sx, sy, w, h, c.scale, 3.0f), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::make_tuple(x, w, sx, sy), std::make_tuple(c.wantX, c.wantW, 100 + c.scaledShift, 200));
        }

        // The same numbers down the vertical axis of a 10-row image.
        Img tall;
        ASSERT_TRUE(tall.Create(8, 10, Img::clrDepthRGB, Img::ctRGB, 1));
        x = 0, y = c.x, w = 8, h = c.w, sx = 100, sy = 200;
        EXPECT_EQ(tall.AdjustPos(x, y, sx, sy, w, h, 3.0f, c.scale), c.ok) << "vertical " << c.x << "," << c.w;
        if (c.ok) {
            EXPECT_EQ(std::make_tuple(y, h, sx, sy), std::make_tuple(c.wantX, c.wantW, 100, 200 + c.scaledShift));
        }
    }
}

} // namespace

} // namespace OffscreenOps_test
} // namespace
