/*
 * Tests the pattern brush of the software drawing contexts: where a texture is anchored, which
 * textures are refused, and how alpha, scale and the alpha bit act at different depths. A test
 * sets the brush through SetPatternBrush, then fetches it from the context's current state with
 * the fixture's Brush, which also runs Init, and hands it to PatternHorzLine. The last test lets
 * Polygon use the brush on its own.
 */
#include "DrawTest.h"

namespace {
namespace SoftDrawBrush_test {

using namespace pz;
using qortest::PixelSet;

namespace {

class SoftDrawBrush : public qortest::DrawTest {
protected:
    // A texture of the depth whose every texel encodes its column in its first byte.
    static std::unique_ptr<Dc> ColumnTexture(int depth, int w, int h)
    {
        auto t = MakeDc(depth, w, h, 0);
        Offscreen::PLock lock(*t);
        // The values are odd, 1 to 31 for 16 columns, so a texel never has 0 here and a drawn
        // pixel stands out from a background of zeros.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                const_cast<byte*>(PixelAt(*t, x, y))[0] = byte(x * 2 + 1);
        return t;
    }

    // The brush of the context's current state, ready to draw.
    static SoftDrawContext::PTextureBrush* Brush(Dc& dc)
    {
        struct Peek : SoftDrawContext16 {
            static PTextureBrush* Of(SoftDrawContext& d)
            {
                // The member is named through a derived class because it is not accessible from
                // outside. The resulting member pointer belongs to the base that declares it, so
                // it applies to a context of any depth.
                auto states = &Peek::m_States;
                return (d.*states).back().pBrush;
            }
        };
        SoftDrawContext::PTextureBrush* b = Peek::Of(dc);
        EXPECT_TRUE(b && b->Init(nullptr));
        return b;
    }
};

TEST_F(SoftDrawBrush, PatternIsAnchoredAtTheImageOrigin)
{
    for (int depth : {8, 16, 24, 32}) {
        auto texture = ColumnTexture(depth, 16, 16);
        auto dc = MakeDc(depth, 140, 20, 0);
        ASSERT_TRUE(dc->SetPatternBrush(*texture)) << depth;
        EXPECT_EQ(dc->GetBrushStyle(), DrawContext::bsPattern);
        dc->PatternHorzLine(30, 3, 100, Brush(*dc));
        // The texture column is x % 16, wherever the line starts: 30 % 16 = 14 gives 29, 32 % 16 =
        // 0 gives 1, and 129 % 16 = 1 gives 3.
        EXPECT_EQ(PixelAt(*dc, 30, 3)[0], 14 * 2 + 1) << depth;
        EXPECT_EQ(PixelAt(*dc, 32, 3)[0], 1) << depth;
        EXPECT_EQ(PixelAt(*dc, 129, 3)[0], 1 * 2 + 1) << depth;
        EXPECT_EQ(Changed(*dc, 0), Rect(30, 3, 129, 3)) << depth;
    }
}

TEST_F(SoftDrawBrush, RefusedTexturesLeaveTheStateAlone)
{
    auto dc = MakeDc(24, 8, 8);
    Offscreen rgb;
    ASSERT_TRUE(rgb.Create(4, 4, Offscreen::clrDepthRGB, Offscreen::ctRGB, 1));
    auto shallow = MakeDc(16, 4, 4);
    EXPECT_FALSE(dc->SetPatternBrush(rgb));        // another colour type
    EXPECT_FALSE(dc->SetPatternBrush(*shallow));   // a depth the 24/32-bit brush cannot read
    EXPECT_EQ(dc->GetBrushStyle(), DrawContext::bsSolid);

    // In these rows 8 and 16 bits accept a texture of their own depth alone, while 24 and 32 bits
    // accept each other's.
    struct Case {
        int ctx, tex;
        bool ok;
    } depths[] = {{8, 8, true}, {8, 16, false}, {16, 16, true}, {16, 24, false}, {16, 32, false},
                  {24, 24, true}, {24, 32, true}, {32, 24, true}, {32, 8, false}};
    for (const Case& c : depths) {
        auto ctx = MakeDc(c.ctx, 4, 4);
        auto tex = MakeDc(c.tex, 4, 4);
        EXPECT_EQ(ctx->SetPatternBrush(*tex), c.ok) << c.ctx << " on " << c.tex;
    }

    // A type other than the simple brush makes no brush, but reuses one the state holds.
    auto good = MakeDc(24, 4, 4);
    // dc holds no brush yet, since its earlier calls were refused; once the next call has made
    // one, the same arguments succeed.
    EXPECT_FALSE(dc->SetPatternBrush(*good, DrawContext::PPatternBrushType(1), 0, 256, false));
    ASSERT_TRUE(dc->SetPatternBrush(*good));
    SoftDrawContext::PTextureBrush* held = Brush(*dc);
    EXPECT_TRUE(dc->SetPatternBrush(*good, DrawContext::PPatternBrushType(1), 0, 256, false));
    EXPECT_EQ(Brush(*dc), held);
    // The colour type mismatch also keeps the brush the state had.
    EXPECT_FALSE(dc->SetPatternBrush(rgb));
    EXPECT_EQ(Brush(*dc), held);
    EXPECT_EQ(dc->GetBrushStyle(), DrawContext::bsPattern);
}

TEST_F(SoftDrawBrush, SixteenBitTexelsByAlphaBitAndScale)
{
    // Scale 256 stands for 1, and alpha 0 for a plain store without blending. At scale 512 a field
    // of 200 doubles to 400 and is held at 255. At alpha 128 a full 5-bit field, 248, gives 128 *
    // 248 >> 8 = 124 and packs to 15; full green, 252, gives 126 and packs to 31.
    struct Case {
        const char* name;
        uint16 texel;
        bool alphaBit;
        uint16 scale;
        uint8 alpha;
        uint16 pixel; // over 0x1234
    } cases[] = {
        {"5551 texel with its flag set, no colour: black", 0x0001, true, 256, 0, 0x0000},
        {"5551 texel without its flag: untouched", 0xFFFE, true, 256, 0, 0x1234},
        // Widened 200 (0xC8) in each field, scaled by 2: 255, packed to the fields' maximum.
        {"scale 512", uint16((200 >> 3) << 11 | (200 >> 2) << 5 | (200 >> 3)), false, 512, 255, 0xFFFF},
        {"scale 256 keeps the texel", 0x5AB3, false, 256, 0, 0x5AB3},
        // Alpha 128 over 0x0000: (128 v) >> 8 per widened field of 0xFFFF.
        {"alpha 128", 0xFFFF, false, 256, 128, uint16(15 << 11 | 31 << 5 | 15)},
    };
    for (const Case& c : cases) {
        auto texture = MakeDc(16, 2, 2, 0);
        {
            Offscreen::PLock lock(*texture);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    std::memcpy(const_cast<byte*>(PixelAt(*texture, x, y)), &c.texel, 2);
        }
        auto dc = MakeDc(16, 4, 1, 0);
        // Over black the destination's share of the blend is 0, so the expected pixel shows the
        // texel's share alone.
        const uint16 before = c.alpha == 128 ? 0x0000 : 0x1234;
        for (int x = 0; x < 4; ++x)
            std::memcpy(const_cast<byte*>(PixelAt(*dc, x, 0)), &before, 2);
        ASSERT_TRUE(dc->SetPatternBrush(*texture, DrawContext::pbtSimple, c.alpha, c.scale, c.alphaBit));
        dc->PatternHorzLine(0, 0, 4, Brush(*dc));
        EXPECT_EQ(Word(*dc, 1, 0), c.pixel) << c.name;
    }
}

TEST_F(SoftDrawBrush, EightBitBrushIgnoresAlphaAndScale)
{
    auto texture = MakeDc(8, 4, 4);
    auto dc = MakeDc(8, 4, 4);
    ASSERT_TRUE(dc->SetPatternBrush(*texture, DrawContext::pbtSimple, 100, 50, true));
    SoftDrawContext::PTextureBrush* b = Brush(*dc);
    // Create takes a second flag that the SetPatternBrush call above has no argument for, so this
    // checks that Create itself resets both flags.
    b->Create(*texture, 100, 50, true, true);
    EXPECT_EQ(b->m_nAlpha, 0);
    EXPECT_EQ(b->m_nScale, 256);
    EXPECT_FALSE(b->m_bAlphaBit);
    EXPECT_FALSE(b->m_bFlag2);
}

TEST_F(SoftDrawBrush, ThirtyTwoBitPatternLeavesTheFourthByte)
{
    auto texture = MakeDc(32, 4, 4, 0x66);
    for (uint8 alpha : {uint8(0), uint8(100)}) {
        auto dc = MakeDc(32, 8, 2, 0x11);
        ASSERT_TRUE(dc->SetPatternBrush(*texture, DrawContext::pbtSimple, alpha, 256, false));
        dc->PatternHorzLine(0, 1, 8, Brush(*dc));
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(PixelAt(*dc, x, 1)[3], 0x11);
            // The weights add up to 255: (100 * 102 + 155 * 17) >> 8 = 12835 >> 8 = 50.
            EXPECT_EQ(PixelAt(*dc, x, 1)[0], alpha ? (100 * 0x66 + 155 * 0x11) >> 8 : 0x66);
        }
    }
}

TEST_F(SoftDrawBrush, TextureWithoutPixelsDrawsNothing)
{
    auto texture = MakeDc(24, 4, 4);
    auto dc = MakeDc(24, 8, 8);
    ASSERT_TRUE(dc->SetPatternBrush(*texture));
    // The brush is already set when the texture loses its pixels, so the loss must be noticed at
    // draw time. Polygon still answers true.
    texture->Empty();
    dc->SetPen(DrawContext::psNull, 1, 0, DrawContext::pcsRound, DrawContext::pjsRound);
    const Vec2<int> square[] = {{1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}};
    EXPECT_TRUE(dc->Polygon(square, 5));
    EXPECT_TRUE(Changed(*dc).empty());
}

} // namespace

} // namespace SoftDrawBrush_test
} // namespace
