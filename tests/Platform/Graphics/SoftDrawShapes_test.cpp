/*
 * Checks the software context's rectangles, lines, ellipses, triangle lists, image copies,
 * visibility queries and text calls, for the greater part by the pixels they change. Make supplies
 * a 16-bit context with a solid brush and no outline, and a test that needs lines or no fill
 * replaces the pen or brush before drawing. Changes add up within a context, so a later expected
 * set includes what was drawn earlier. Rect includes both of its corners, while areas filled by
 * the context leave out their right and bottom edges.
 */
#include "DrawTest.h"

#include <Platform/Strings/DString.h>

namespace {
namespace SoftDrawShapes_test {

using namespace pz;
using qortest::PixelSet;
using PLock = pz::Offscreen::PLock;

namespace {

class SoftDrawShapes : public qortest::DrawTest {
protected:
    static std::unique_ptr<Dc> Make(int w = 20, int h = 20)
    {
        auto dc = MakeDc(16, w, h);
        dc->SetBrush(DrawContext::bsSolid, int32(0xFF00FF00));
        dc->SetPen(DrawContext::psNull, 1, int32(0xFF0000FF), DrawContext::pcsRound, DrawContext::pjsRound);
        return dc;
    }
};

TEST_F(SoftDrawShapes, FillRectCoversTheHalfOpenAreaWhateverTheCornerOrder)
{
    // The third case swaps the corners and covers the same 4 by 4 pixels as the second. The last
    // is cut to the 20 by 20 image: columns -4 to 2 become 0 to 2, and rows 17 to 29 become 17 to
    // 19.
    struct Case {
        Envelope<int> r;
        PixelSet expected;
    } cases[] = {
        {{5, 5, 5, 9, false}, {}},
        {{5, 5, 9, 9, false}, Rect(5, 5, 8, 8)},
        {{9, 9, 5, 5, false}, Rect(5, 5, 8, 8)},
        {{-4, 17, 3, 30, false}, Rect(0, 17, 2, 19)},
    };
    for (const Case& c : cases) {
        auto dc = Make();
        EXPECT_TRUE(dc->FillRect(c.r));
        EXPECT_EQ(Changed(*dc), c.expected) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    }
}

TEST_F(SoftDrawShapes, FillSolidRectOfNullFillsTheClipBoxWhateverTheBrush)
{
    auto dc = Make();
    dc->SetBrush(DrawContext::bsNull, 0);
    const Envelope<int> clip(3, 4, 10, 12, false);
    dc->SetClipRect(&clip);
    // With a null brush the call succeeds and writes nothing. FillSolidRect below takes its colour
    // from its argument, so the brush does not matter there.
    EXPECT_TRUE(dc->FillRect(0, 0, 20, 20));
    EXPECT_TRUE(Changed(*dc).empty());
    EXPECT_TRUE(dc->FillSolidRect(nullptr, int32(0xFF123456)));
    EXPECT_EQ(Changed(*dc), Rect(3, 4, 9, 11));
}

TEST_F(SoftDrawShapes, RectangleOutlineRunsThroughBothEdges)
{
    auto dc = Make();
    dc->SetPen(DrawContext::psSolid, 0, int32(0xFF0000FF), DrawContext::pcsRound, DrawContext::pjsRound);
    dc->SetBrush(DrawContext::bsNull, 0);
    dc->Rectangle(2, 2, 6, 5);
    // The outline reaches column 6 and row 5: 5 by 4 pixels less the 3 by 2 inside, 14 in all. The
    // fill tested below ends one column and one row earlier.
    PixelSet outline = Rect(2, 2, 6, 5);
    for (const auto& p : Rect(3, 3, 5, 4))
        outline.erase(p);
    EXPECT_EQ(Changed(*dc), outline);

    auto fill = Make();
    fill->Rectangle(2, 2, 6, 5);
    EXPECT_EQ(Changed(*fill), Rect(2, 2, 5, 4)) << "psNull: the fill only";
}

TEST_F(SoftDrawShapes, PixelRunsAreCutToTheClip)
{
    auto dc = MakeDc(16, 100, 4);
    // The pen is 5 wide, yet the runs below are expected to be one pixel thick.
    dc->SetPen(DrawContext::psSolid, 5, int32(0xFF0000FF), DrawContext::pcsRound, DrawContext::pjsRound);
    EXPECT_TRUE(dc->HLine(-100, 100000, 1));
    EXPECT_EQ(Changed(*dc), Rect(0, 1, 99, 1));
    // This run and the next succeed without drawing: the first ends before it starts, and row 4
    // lies below the last row, 3.
    EXPECT_TRUE(dc->HLine(10, 5, 2));
    EXPECT_TRUE(dc->HLine(0, 10, 4));
    EXPECT_TRUE(dc->VLine(50, -7, 700));
    PixelSet expected = Rect(0, 1, 99, 1);
    for (const auto& p : Rect(50, 0, 50, 3))
        expected.insert(p);
    EXPECT_EQ(Changed(*dc), expected);
}

TEST_F(SoftDrawShapes, CirclesAndEllipsesArePolygons)
{
    auto dc = Make(40, 40);
    // A radius of 0 counts as success and draws nothing.
    EXPECT_TRUE(dc->Circle(20, 20, 0));
    EXPECT_TRUE(Changed(*dc).empty());
    dc->Circle(Vec2<int>(20, 20), 10);
    dc->Ellipse(Envelope<int>(2, 30, 12, 36, false));
    const PixelSet drawn = Changed(*dc);
    // The sampled points keep clear of the boundary, so they hold however the curve is split into
    // sides. On row 20, for example, column 12 is 8 from the centre and column 31 is 11 from it,
    // against a radius of 10.
    for (const qortest::Pixel& p : {qortest::Pixel{20, 20}, qortest::Pixel{12, 20}, qortest::Pixel{7, 33}})
        EXPECT_EQ(drawn.count(p), 1u) << p.first << "," << p.second;
    for (const qortest::Pixel& p : {qortest::Pixel{31, 20}, qortest::Pixel{20, 31}, qortest::Pixel{1, 33}})
        EXPECT_EQ(drawn.count(p), 0u) << p.first << "," << p.second;
}

// Each edge once: the edge a strip or fan leaves out stays undrawn.
TEST_F(SoftDrawShapes, TriangleListsDrawTheirEdgesOnce)
{
    // The strip joins points 0-1-2 and 1-2-3, which leaves out the diagonal from 0 to 3 through
    // (5, 5). The fan joins 0-1-2 and 0-2-3, which leaves out the right side from 1 to 3 through
    // (12, 7). As (5, 5) is inside the strip's first triangle, the test also shows that the solid
    // brush fills nothing.
    const Vec2<int> p[4] = {{2, 2}, {12, 2}, {2, 12}, {12, 12}};
    struct Case {
        bool fan;
        qortest::Pixel missing; // on the one edge not drawn
    } cases[] = {{false, {5, 5}}, {true, {12, 7}}};
    for (const Case& c : cases) {
        auto dc = Make();
        dc->SetPen(DrawContext::psSolid, 0, int32(0xFF0000FF), DrawContext::pcsRound, DrawContext::pjsRound);
        // Two points make no triangle, so the call fails and must leave the image untouched for
        // the checks that follow.
        EXPECT_FALSE(c.fan ? dc->TriangleFan(p, 2) : dc->TriangleStrip(p, 2));
        EXPECT_TRUE(Changed(*dc).empty());
        EXPECT_TRUE(c.fan ? dc->TriangleFan(p, 4) : dc->TriangleStrip(p, 4));
        const PixelSet drawn = Changed(*dc);
        EXPECT_EQ(drawn.count(c.missing), 0u) << (c.fan ? "fan" : "strip");
        for (const qortest::Pixel& on :
            {qortest::Pixel{7, 2}, qortest::Pixel{2, 7}, qortest::Pixel{7, 7}, qortest::Pixel{7, 12}})
            EXPECT_EQ(drawn.count(on), 1u) << (c.fan ? "fan " : "strip ") << on.first << "," << on.second;
    }
}

TEST_F(SoftDrawShapes, DrawOffscreenCopiesEqualSizesAndStretchesOthers)
{
    Offscreen src(20, 20, Offscreen::clrDepth64k, Offscreen::otMemory, Offscreen::ctBGR, 0);
    {
        Offscreen::PLock lock(src);
        // The factors give each of the 400 pixels its own value, at most 21052, so a pixel copied
        // from the wrong place is noticed.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                reinterpret_cast<uint16*>(src.GetImage() + y * src.GetStride())[x] = uint16(x * 977 + y * 131);
    }
    auto dc = Make(30, 30);
    dc->SetInterpolationQuality(DrawContext::qEnhanced);
    // The destination has 0 for right and bottom, and the image still lands at (10, 10) in the
    // source's size of 10 by 10. Destination pixels come from 5 columns and 5 rows earlier,
    // unchanged even though interpolation is switched on.
    EXPECT_TRUE(dc->DrawOffscreen(Envelope<int>(10, 10, 0, 0, false), src, Envelope<int>(5, 5, 15, 15, false)));
    EXPECT_EQ(Changed(*dc), Rect(10, 10, 19, 19));
    EXPECT_EQ(Word(*dc, 10, 10), Word(src, 5, 5));
    EXPECT_EQ(Word(*dc, 19, 13), Word(src, 14, 8));

    auto stretched = Make(30, 30);
    stretched->SetInterpolationQuality(DrawContext::qEnhanced);
    EXPECT_TRUE(stretched->DrawOffscreen(Vec2<int>(1, 1), Size<int>(25, 17), src, Vec2<int>(2, 3), Size<int>(11, 9)));
    // The peer makes the same stretch with bilinear interpolation named outright, which ties
    // qEnhanced to that method byte for byte.
    auto peer = Make(30, 30);
    EXPECT_TRUE(peer->StretchBlt(1, 1, 25, 17, src, 2, 3, 11, 9, Offscreen::interpBilinear));
    // Both images stay locked while their raw bytes are compared.
    PLock a(*stretched), b(*peer);
    EXPECT_EQ(0, std::memcmp(stretched->GetImage(), peer->GetImage(), std::size_t(peer->GetStride()) * 30));
}

TEST_F(SoftDrawShapes, VisibilityTestsUseTheHalfOpenClip)
{
    auto dc = Make(100, 100);
    const Envelope<int> clip(10, 10, 20, 20, false);
    dc->SetClipRect(&clip);
    // A rectangle that starts at the clip's right edge, 20, still counts as visible, although the
    // point test below rejects column 20. One without width does not count, even inside the clip.
    EXPECT_TRUE(dc->IsRectVisible(Envelope<int>(20, 12, 30, 14, false)));
    EXPECT_FALSE(dc->IsRectVisible(Envelope<int>(21, 12, 30, 14, false)));
    EXPECT_FALSE(dc->IsRectVisible(Envelope<int>(12, 12, 12, 14, false)));
    EXPECT_TRUE(dc->IsPointVisible(Vec2<int>(19, 15)));
    EXPECT_FALSE(dc->IsPointVisible(Vec2<int>(20, 15)));
}

TEST_F(SoftDrawShapes, TextOperationsWriteNothing)
{
    auto dc = Make();
    // These starting values must survive the calls. Success from the text functions therefore does
    // not mean that a size, a fit or a rectangle was written.
    Size<int> size(7, 9);
    int fit = 3;
    Envelope<int> rect(1, 2, 3, 4, false);
    const StringA a("abc");
    const StringW w(u"abc");
    EXPECT_TRUE(dc->GetTextSize(a, size));
    EXPECT_TRUE(dc->GetTextSize(w, size));
    EXPECT_TRUE(dc->GetTextSizeEx(w, 10, &fit, nullptr, size));
    EXPECT_TRUE(dc->DrawText(2, 2, a));
    EXPECT_TRUE(dc->DrawText(w, rect, 0));
    EXPECT_TRUE(dc->RoundRect(1, 1, 15, 15, 3, 3));
    EXPECT_EQ(size.width, 7);
    EXPECT_EQ(size.height, 9);
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(rect.right, 3);
    EXPECT_TRUE(Changed(*dc).empty());
}

} // namespace

} // namespace SoftDrawShapes_test
} // namespace
