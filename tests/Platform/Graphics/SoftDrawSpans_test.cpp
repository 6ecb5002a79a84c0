#include "DrawTest.h"

#include <vector>

namespace {
namespace SoftDrawSpans_test {

using namespace pz;
using qortest::PixelSet;

namespace {

class SoftDrawSpans : public qortest::DrawTest {
protected:
    // An edge of a row: top crossing x1024 (1/1024 pixel), row step dx1024.
    static SoftDrawContext::PActiveEdge Edge(int x1024, int dx1024)
    {
        SoftDrawContext::PActiveEdge e{};
        e.nX1024 = x1024;
        e.nDx1024 = dx1024;
        e.nX = x1024 >> 10;
        e.nDy = 1;
        return e;
    }

    static SoftDrawContext::PBrushParam Colour(Dc& dc, uint32 colour)
    {
        SoftDrawContext::PBrushParam p;
        p.nColor = int32(colour);
        dc.PrepareColor(p.nColor);
        return p;
    }

    static std::vector<byte> Bytes3(const Dc& dc, int x, int y)
    {
        const byte* p = PixelAt(dc, x, y);
        return std::vector<byte>(p, p + 3);
    }
};

TEST_F(SoftDrawSpans, HorzLineStoresOrBlendsByAlpha)
{
    struct Case {
        int depth;
        byte sentinel;
        uint32 colour;
        uint32 pixel; // 16 bits: the word; else the first three bytes, byte 0 lowest
    } cases[] = {
        // Alpha 0 and 255 both store.
        // (ctBGR images: blue first.)
        {24, 0x00, 0x00123456, 0x563412},
        {24, 0x00, 0xFF123456, 0x563412},
        {16, 0x00, 0x00FFFFFF, 0xFFFF},
        // Solid blend >> 8: 255 over 255 at 254 gives 254.
        {24, 0xFF, 0xFEFFFFFF, 0xFEFEFE},
        {32, 0xFF, 0xFEFFFFFF, 0xFEFEFE},
        // Alpha 128 over black: 565 fields (31, 63, 31) become (15, 31, 15).
        {16, 0x00, 0x80FFFFFF, 15u << 11 | 31u << 5 | 15u},
    };
    for (const Case& c : cases) {
        auto dc = MakeDc(c.depth, 8, 2, c.sentinel);
        int32 colour = int32(c.colour);
        dc->PrepareColor(colour);
        Offscreen::PLock lock(*dc);
        dc->HorzLine(1, 1, 5, colour);
        for (int x = 1; x <= 5; ++x) {
            const byte* p = PixelAt(*dc, x, 1);
            const uint32 got = c.depth == 16 ? Word(*dc, x, 1) : uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16;
            EXPECT_EQ(got, c.pixel) << c.depth << " colour " << std::hex << c.colour;
        }
        EXPECT_EQ(Changed(*dc, c.sentinel).count({0, 1}), 0u);
        EXPECT_EQ(Changed(*dc, c.sentinel).count({6, 1}), 0u);
    }
}

TEST_F(SoftDrawSpans, SixteenBitRunsWriteExactlyTheirPixels)
{
    // Odd start (not 4-byte aligned) and every length up to a few pairs beyond the unrolled loop.
    for (int x = 0; x < 2; ++x)
        for (int count = 0; count < 40; ++count) {
            auto dc = MakeDc(16, 48, 1);
            dc->HorzLine(x + 1, 0, count, 0x1234);
            EXPECT_EQ(Changed(*dc), count ? Rect(x + 1, 0, x + count, 0) : PixelSet()) << x << "," << count;
        }
}

TEST_F(SoftDrawSpans, FourthByteOnlyForAnOpaqueRectangle)
{
    auto dc = MakeDc(32, 8, 4, 0x11);
    int32 opaque = int32(0xFF204060), blend = int32(0x80204060);
    dc->PrepareColor(opaque);
    dc->PrepareColor(blend);
    dc->HorzLine(0, 0, 8, opaque);
    dc->FillRectangle(Envelope<int>(0, 1, 8, 2, false), blend);
    dc->DrawScanlineEx(Edge(1024, 0), Edge(6 * 1024, 0), 2, Envelope<int>(0, 0, 7, 3, false),
                       SoftDrawContext::PBrushParam{opaque});
    dc->FillRectangle(Envelope<int>(2, 3, 5, 4, false), opaque);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(PixelAt(*dc, 3, y)[3], 0x11) << y;
    EXPECT_EQ(PixelAt(*dc, 3, 3)[3], 0xFF);
    EXPECT_EQ(PixelAt(*dc, 5, 3)[3], 0x11);
}

TEST_F(SoftDrawSpans, ScanlineCoveragePerEdgeShape)
{
    // 24 bits, opaque white over black, clip columns 0..19: the red byte of columns 2..9.
    struct Case {
        const char* name;
        int l, ldx, r, rdx; // edges in 1/1024 pixel
        std::vector<int> red;
    } cases[] = {
        // Left edge at fraction 512, no step: coverage 512, 255 -> 127; right edge on a boundary
        // leaves its pixel alone.
        {"half left, exact right", 5 * 1024 + 512, 0, 8 * 1024, 0, {0, 0, 0, 127, 255, 255, 0, 0}},
        // Left edge running right by one column: half of column 4, all of 5, interior from 6.
        {"left 45 degrees", 4 * 1024, 1024, 8 * 1024, 0, {0, 0, 127, 255, 255, 255, 0, 0}},
        // Right edge at fraction 256 running left by two columns (n = 2, v = 512): the exact
        // triangles 16 and 1024 - 144 at its ends, 16 + 512 between.
        {"right running left", 3 * 1024, 0, 8 * 1024 + 256, -2048, {0, 255, 255, 255, 219, 131, 3, 0}},
        // Both edges in one column: blended twice (768, then 768 again), interior empty.
        {"same column", 5 * 1024 + 256, 0, 5 * 1024 + 768, 0, {0, 0, 0, 239, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto dc = MakeDc(24, 20, 1, 0);
        dc->DrawScanlineEx(Edge(c.l, c.ldx), Edge(c.r, c.rdx), 0, Envelope<int>(0, 0, 19, 0, false),
                           Colour(*dc, 0xFFFFFFFF));
        std::vector<int> red;
        for (int x = 2; x <= 9; ++x)
            red.push_back(PixelAt(*dc, x, 0)[2]);
        EXPECT_EQ(red, c.red) << c.name;
    }
    // 248 drawn opaque over 0 with coverage 512 gives 124 (the blend divides by 1024).
    auto dc = MakeDc(24, 20, 1, 0);
    dc->DrawScanlineEx(Edge(5 * 1024 + 512, 0), Edge(8 * 1024, 0), 0, Envelope<int>(0, 0, 19, 0, false),
                       Colour(*dc, 0xFFF8F8F8));
    EXPECT_EQ(Bytes3(*dc, 5, 0), (std::vector<byte>{124, 124, 124}));
}

TEST_F(SoftDrawSpans, ClipsRightColumnGetsNoEdgePixel)
{
    for (int depth : {16, 24, 32}) {
        auto dc = MakeDc(depth, 20, 1);
        // The right edge crosses column 9, the clip's last column: the interior reaches 9, the
        // edge pixel is not written there.
        dc->DrawScanlineEx(Edge(2 * 1024, 0), Edge(9 * 1024 + 512, 0), 0, Envelope<int>(0, 0, 9, 0, false),
                           Colour(*dc, 0xFF0000FF));
        EXPECT_EQ(Changed(*dc), Rect(2, 0, 8, 0)) << depth;
        auto wide = MakeDc(depth, 20, 1);
        wide->DrawScanlineEx(Edge(2 * 1024, 0), Edge(12 * 1024, 0), 0, Envelope<int>(0, 0, 9, 0, false),
                             Colour(*wide, 0xFF0000FF));
        EXPECT_EQ(Changed(*wide), Rect(2, 0, 9, 0)) << depth;
    }
}

TEST_F(SoftDrawSpans, MaskedRunsTestEveryPixel)
{
    // An even run from an aligned pixel; the mask matches at every second pixel, either phase.
    for (int phase : {0, 1})
        for (uint32 colour : {0xFF00FF00u, 0x8000FF00u})
            for (int depth : {8, 16, 24, 32}) {
                auto dc = MakeDc(depth, 16, 3);
                Offscreen mask;
                ASSERT_TRUE(mask.Create(16, 3, Offscreen::clrDepth256, Offscreen::ctBGR, 1));
                FillBytes(mask, 0);
                PixelSet expected;
                {
                    Offscreen::PLock lock(mask);
                    for (int x = 0; x < 16; ++x)
                        if ((x & 1) == phase) {
                            mask.GetImage()[2 * mask.GetStride() + x] = 9;
                            if (x >= 4 && x < 12)
                                expected.insert({x, 2});
                        }
                }
                dc->SetMask(&mask, 9);
                int32 c = int32(colour);
                dc->PrepareColor(c);
                dc->HorzLineMasked(4, 2, 8, c);
                EXPECT_EQ(Changed(*dc), expected) << depth << " phase " << phase << " colour " << colour;
            }
}

TEST_F(SoftDrawSpans, MaskedScanlineUsesTheMaskRowOfItsRow)
{
    auto dc = MakeDc(32, 12, 3);
    Offscreen mask;
    ASSERT_TRUE(mask.Create(12, 3, Offscreen::clrDepth256, Offscreen::ctBGR, 1));
    FillBytes(mask, 0);
    {
        Offscreen::PLock lock(mask);
        std::memset(mask.GetImage() + std::size_t(mask.GetStride()) * 1, 1, 12);
    }
    dc->SetMask(&mask, 1);
    for (int y = 0; y < 3; ++y)
        dc->DrawScanlineMaskedEx(Edge(2 * 1024 + 300, 0), Edge(9 * 1024 + 300, 0), y, Envelope<int>(0, 0, 11, 2, false),
                                 Colour(*dc, 0xFF0000FF));
    EXPECT_EQ(Changed(*dc), Rect(2, 1, 9, 1));
}

TEST_F(SoftDrawSpans, EightBitScanlinesAreStubs)
{
    auto dc = MakeDc(8, 8, 2);
    qortest::ScopedCaptureLog log;
    dc->DrawScanlineEx(Edge(1024, 0), Edge(5 * 1024, 0), 0, Envelope<int>(0, 0, 7, 1, false), {1});
    dc->Draft_DrawScanlineEx(Edge(1024, 0), Edge(5 * 1024, 0), 0, Envelope<int>(0, 0, 7, 1, false), {1});
    dc->DrawScanlineMaskedEx(Edge(1024, 0), Edge(5 * 1024, 0), 0, Envelope<int>(0, 0, 7, 1, false), {1});
    EXPECT_EQ(qortest::AssertionLines(log).size(), 3u);
    EXPECT_TRUE(Changed(*dc).empty());
    // An 8-bit rectangle as wide as the stride is one block.
    auto full = MakeDc(8, 8, 4);
    full->FillRectangle(Envelope<int>(0, 1, 8, 3, false), 7);
    EXPECT_EQ(Changed(*full), Rect(0, 1, 7, 2));
}

} // namespace

} // namespace SoftDrawSpans_test
} // namespace
