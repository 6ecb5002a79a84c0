/*
 * Checks which pixels the software renderer changes when it fills polygons, across colour depths,
 * render qualities, fill modes, clips, masks and malformed outlines. A test takes a context from
 * Filler, draws a figure, and compares the set returned by Changed with a set written by hand or
 * computed by Expected. Changes add up within a context, so figures that must be judged apart get
 * contexts of their own. Tests that look at assertion messages create the log capture before the
 * drawing call it has to watch.
 */
#include "DrawTest.h"

#include <random>
#include <vector>

namespace {
namespace SoftDrawPolygon_test {

using namespace pz;
using qortest::PixelSet;

namespace {

class SoftDrawPolygon : public qortest::DrawTest {
protected:
    // A context with a solid opaque brush and no pen, filling by mode at quality q.
    static std::unique_ptr<Dc> Filler(int depth, int w, int h, DrawContext::PQuality q,
                                      DrawContext::PFillModes mode = DrawContext::fmWinding)
    {
        auto dc = MakeDc(depth, w, h);
        dc->SetRenderQuality(q);
        dc->SetFillMode(mode);
        dc->SetBrush(DrawContext::bsSolid, int32(0xFF0000FF));
        // With the null pen no outline is drawn, so a changed pixel can only come from the fill.
        dc->SetPen(DrawContext::psNull, 1, 0, DrawContext::pcsRound, DrawContext::pjsRound);
        return dc;
    }

    // The pixels whose point (x, y) lies inside (xl <= x < xr on each row between edge pairs,
    // edges covering their upper row and not their lower one), plus the runs of horizontal
    // sides above the last row: the fill rule computed exactly, edge by edge, for each pixel.
    static PixelSet Expected(const std::vector<Vec2<int>>& pts, bool alternate, int w, int h)
    {
        // The list must hold at least one point and repeat its first point at the end. Sides are
        // taken only between neighbours, so without the repeat the closing side would be missing.
        int top = pts[0].y, bottom = pts[0].y;
        for (const auto& p : pts)
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        PixelSet out;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const Vec2<int>& a = pts[i];
            const Vec2<int>& b = pts[i + 1];
            // Both end columns belong to the run, so the top side of a square from 0 to 4 gives
            // five pixels where the rows beneath give four. Only x is cut to the image here, so
            // callers keep such sides on rows 0 to h - 1.
            if (a.y == b.y && a.y < bottom)
                for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
                    if (x >= 0 && x < w)
                        out.insert({x, a.y});
        }
        for (int y = std::max(top, 0); y <= std::min(bottom, h - 1); ++y)
            for (int x = 0; x < w; ++x) {
                // The count is the number of sides at or left of the pixel on this row. The
                // winding is the sum of their directions, +1 for a side walked downward and -1 for
                // one walked upward.
                int count = 0, winding = 0;
                for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
                    // The side is turned so that u is its upper end, which keeps dy positive in
                    // the comparison below, while down remembers the direction it was walked in.
                    const bool down = pts[i].y < pts[i + 1].y;
                    const Vec2<int>& u = down ? pts[i] : pts[i + 1];
                    const Vec2<int>& l = down ? pts[i + 1] : pts[i];
                    // Leaving out the lower row makes two sides that meet count once where the
                    // outline carries on downward, twice at an upper tip and not at all at a lower
                    // one. Counting both ends would upset the even and odd test at corners.
                    if (u.y == l.y || y < u.y || y >= l.y)
                        continue;
                    const int64 dy = l.y - u.y;
                    // The side crosses the row at u.x + (y - u.y) * (l.x - u.x) / dy. Multiplying
                    // by dy avoids rounding, and 64 bits leave room for the products. For the side
                    // from (21, 21) to (37, 40) on row 26 the left part is 21 * 19 + 5 * 16 = 479,
                    // so column 25 (475) still lies left of the side and column 26 (494) is past
                    // it.
                    if (int64(u.x) * dy + int64(y - u.y) * (l.x - u.x) <= int64(x) * dy) {
                        ++count;
                        winding += down ? 1 : -1;
                    }
                }
                if (alternate ? (count & 1) : winding != 0)
                    out.insert({x, y});
            }
        return out;
    }
};

TEST_F(SoftDrawPolygon, TriangleAtNormalQualityAddsItsTopSide)
{
    const Vec2<int> tri[] = {{0, 0}, {10, 0}, {0, 10}, {0, 0}};
    // The slanted side crosses row y at 10 - y, which fills columns 0 to 9 - y. Row 0 would end at
    // column 9, but the top side's run adds column 10. Row 10 is the lower end of both sides and
    // stays empty.
    PixelSet expected = Rect(0, 0, 10, 0);
    for (int y = 1; y <= 9; ++y)
        for (const auto& p : Rect(0, y, 9 - y, y))
            expected.insert(p);
    for (int depth : {8, 16, 24, 32}) {
        auto dc = Filler(depth, 16, 16, DrawContext::qNormal);
        ASSERT_TRUE(dc->Polygon(tri, 4));
        EXPECT_EQ(Changed(*dc), expected) << depth;
    }
}

TEST_F(SoftDrawPolygon, SquareByQualityAndClip)
{
    const Vec2<int> square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    PixelSet withTop = Rect(0, 0, 3, 3);
    withTop.insert({4, 0});
    struct Case {
        int depth;
        DrawContext::PQuality q;
        int clipTop;
        PixelSet expected;
    } cases[] = {
        {16, DrawContext::qNormal, 0, withTop},
        {24, DrawContext::qNormal, 0, withTop},
        // Antialiased edges on exact pixel boundaries: the left column full, the right one empty.
        {16, DrawContext::qEnhanced, 0, Rect(0, 0, 3, 3)},
        {32, DrawContext::qEnhanced, 0, Rect(0, 0, 3, 3)},
        // Begins above the clip: the first row is set up on row 2.
        {16, DrawContext::qNormal, 2, Rect(0, 2, 3, 3)},
        {32, DrawContext::qEnhanced, 2, Rect(0, 2, 3, 3)},
    };
    for (const Case& c : cases) {
        auto dc = Filler(c.depth, 8, 8, c.q);
        // A clip that starts at row 2 cuts off the top side, so those cases expect nothing in
        // column 4.
        const Envelope<int> clip(0, c.clipTop, 7, 7, false);
        dc->SetClipRect(&clip);
        ASSERT_TRUE(dc->Polygon(square, 5));
        EXPECT_EQ(Changed(*dc), c.expected) << c.depth << " q" << c.q << " clip " << c.clipTop;
        // The left column is filled solid at every quality.
        EXPECT_EQ(uint32(dc->GetPixel(0, 3)) & 0xFFFFFF, c.depth == 16 ? 0xF8u : 0xFFu);
    }
}

TEST_F(SoftDrawPolygon, DraftShiftsTheLeftEdgeOnEveryDepth)
{
    // The left edge's pixels go one column right: column 0 stays, 1 to 3 are filled. The 24- and
    // 32-bit contexts draw by the 16-bit rule.
    const Vec2<int> square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    for (int depth : {16, 24, 32}) {
        auto dc = Filler(depth, 8, 8, DrawContext::qDraft);
        ASSERT_TRUE(dc->Polygon(square, 5));
        // Draft quality also drops the extra pixel of the top side, so neither (0, 0) nor (4, 0)
        // changes.
        EXPECT_EQ(Changed(*dc), Rect(1, 0, 3, 3)) << depth;
    }
}

TEST_F(SoftDrawPolygon, FillModesDecidePentagramAndHoles)
{
    // Two sides lie left of the centre (50, 50), crossing its row near 17.1 and 35.5, and both are
    // walked upward. The count is 2 and the winding -2, so alternate mode leaves the centre empty
    // and winding mode fills it. The point (50, 20) has one side on its left and is filled in both
    // modes.
    const Vec2<int> star[] = {{50, 5}, {79, 95}, {2, 39}, {98, 39}, {21, 95}, {50, 5}};
    // The left sides of the first two squares both go up, which gives the middle a count of 2 and
    // a winding of -2. The third square's left side goes down, so paired with the first the
    // winding is 0 and the hole stays in both modes.
    const Vec2<int> ring[] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10},  // clockwise
                              {40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40},  // the same way
                              {40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}}; // the other way
    const uint32 sameWay[] = {5, 5}, otherWay[] = {5, 0, 5};
    // (A count of 0 between two sub-polygons adds no sides.)
    struct Case {
        // The flags have opposite senses: starCentre means the centre is painted, holeSame and
        // holeOther mean it is left empty.
        DrawContext::PFillModes mode;
        bool starCentre, holeSame, holeOther;
    } cases[] = {
        {DrawContext::fmAlternate, false, true, true},
        {DrawContext::fmWinding, true, false, true},
    };
    for (const Case& c : cases) {
        auto s = Filler(24, 100, 100, DrawContext::qNormal, c.mode);
        ASSERT_TRUE(s->Polygon(star, 6));
        EXPECT_EQ(Changed(*s).count({50, 50}), c.starCentre ? 1u : 0u) << c.mode;
        EXPECT_EQ(Changed(*s).count({50, 20}), 1u);

        auto same = Filler(24, 100, 100, DrawContext::qNormal, c.mode);
        ASSERT_TRUE(same->PolyPolygon(ring, sameWay, 2));
        EXPECT_EQ(Changed(*same).count({50, 50}), c.holeSame ? 0u : 1u) << c.mode;
        EXPECT_EQ(Changed(*same).count({20, 20}), 1u);

        // Sub-polygons are read one after another from a single array, so the outer square and the
        // third one are copied side by side, without the second.
        std::vector<Vec2<int>> other(ring, ring + 5);
        other.insert(other.end(), ring + 10, ring + 15);
        auto opposite = Filler(24, 100, 100, DrawContext::qNormal, c.mode);
        ASSERT_TRUE(opposite->PolyPolygon(other.data(), otherWay, 3));
        EXPECT_EQ(Changed(*opposite).count({50, 50}), c.holeOther ? 0u : 1u) << c.mode;
        EXPECT_EQ(Changed(*opposite).count({20, 20}), 1u);
    }
}

TEST_F(SoftDrawPolygon, EdgesFromOneColumnKeepThePixelsBetweenThem)
{
    // At row 26 the side from (25, 26) starts in the column the long side crosses at 25.2: the
    // column alone put the long side first and emptied the span.
    const Vec2<int> tri[] = {{21, 21}, {37, 40}, {25, 26}, {21, 21}};
    auto dc = Filler(16, 48, 48, DrawContext::qNormal);
    ASSERT_TRUE(dc->Polygon(tri, 4));
    const std::vector<Vec2<int>> pts(tri, tri + 4);
    EXPECT_EQ(Changed(*dc), Expected(pts, false, 48, 48));
    // The span on this row runs from 25 to 25.2 and holds column 25 alone, so this pixel is the
    // one a wrong order of the two sides would lose.
    EXPECT_EQ(Changed(*dc).count({25, 26}), 1u);
}

TEST_F(SoftDrawPolygon, RandomTrianglesAndRingsMatchExactSampling)
{
    // The fixed seed repeats the same figures on every run with the same standard library, so a
    // reported round can be reproduced. Random corners may coincide or line up, which brings in
    // degenerate figures as well.
    std::mt19937 rng(41);
    std::uniform_int_distribution<int> coord(0, 47), count(3, 8);
    for (int round = 0; round < 400; ++round) {
        std::vector<Vec2<int>> pts;
        const int n = round < 200 ? 3 : count(rng);
        for (int i = 0; i < n; ++i)
            pts.push_back({coord(rng), coord(rng)});
        pts.push_back(pts[0]);
        for (auto mode : {DrawContext::fmAlternate, DrawContext::fmWinding}) {
            auto dc = Filler(16, 48, 48, DrawContext::qNormal, mode);
            ASSERT_TRUE(dc->Polygon(pts.data(), uint32(pts.size())));
            const PixelSet expected = Expected(pts, mode == DrawContext::fmAlternate, 48, 48);
            const PixelSet got = Changed(*dc);
            // The test prints the outline and stops at the first mismatch, so a single broken rule
            // does not produce hundreds of failures.
            if (got != expected) {
                std::string text;
                for (const auto& p : pts)
                    text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
                ADD_FAILURE() << "round " << round << " mode " << mode << ": " << text;
                return;
            }
        }
    }
}

TEST_F(SoftDrawPolygon, DepthsChangeNothingOfTheFillAndZeroIsReported)
{
    const Vec2<int> tri[] = {{3, 2}, {40, 9}, {9, 37}, {3, 2}};
    auto plain = Filler(16, 48, 48, DrawContext::qNormal);
    ASSERT_TRUE(plain->Polygon(tri, 4));
    // There is one depth for each point, and the closing point repeats the first one's.
    uint16 depths[] = {5, 900, 70, 5};
    auto deep = Filler(16, 48, 48, DrawContext::qNormal);
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(deep->PrepareFillPolygon(tri, 4, depths, nullptr));
    // This check must come before the next drawing, because the same log also captures the message
    // that the zero depth causes.
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    EXPECT_EQ(Changed(*deep), Changed(*plain));

    uint16 zero[] = {5, 0, 70, 5};
    auto bad = Filler(16, 48, 48, DrawContext::qNormal);
    ASSERT_TRUE(bad->PrepareFillPolygon(tri, 4, zero, nullptr));
    // The search relies on the wording of the asserted expression, so rewording that assertion
    // means changing this text too. The zero is reported but does not stop the fill, as the last
    // comparison shows.
    bool reported = false;
    for (const auto& line : qortest::AssertionLines(log))
        reported |= line.find("pDepths[ eit->nIdx") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(Changed(*bad), Changed(*plain));
}

TEST_F(SoftDrawPolygon, FiguresBeyondTheImageStayInsideTheClip)
{
    std::mt19937 rng(103);
    // Corners reach well past all four borders of the image, so sides enter and leave it in every
    // direction. Only containment is checked, because draft and enhanced quality do not follow the
    // rule that Expected computes.
    std::uniform_int_distribution<int> coord(-60, 110), count(3, 9);
    const Envelope<int> clip(4, 4, 40, 40, false);
    for (int round = 0; round < 120; ++round) {
        std::vector<Vec2<int>> pts(std::size_t(count(rng)));
        for (auto& p : pts)
            p = Vec2<int>(coord(rng), coord(rng));
        pts.push_back(pts[0]);
        for (int depth : {16, 24, 32})
            for (auto q : {DrawContext::qNormal, DrawContext::qEnhanced, DrawContext::qDraft}) {
                auto dc = Filler(depth, 48, 48, q, round % 2 ? DrawContext::fmWinding : DrawContext::fmAlternate);
                dc->SetClipRect(&clip);
                ASSERT_TRUE(dc->Polygon(pts.data(), uint32(pts.size())));
                for (const auto& p : Changed(*dc))
                    ASSERT_TRUE(p.first >= 4 && p.first <= 40 && p.second >= 4 && p.second <= 40)
                        << "round " << round << " depth " << depth << " q" << q;
            }
    }
}

TEST_F(SoftDrawPolygon, OpenOutlineIsReportedAndFilledWithoutItsClosingSide)
{
    const Vec2<int> open[] = {{0, 0}, {10, 0}, {0, 10}};
    auto dc = Filler(16, 16, 16, DrawContext::qNormal);
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(dc->Polygon(open, 3));
    const auto lines = qortest::AssertionLines(log);
    // The size is asserted first because lines[0] would be out of range on an empty list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pVecs[0] == pVecs[nVecs - 1]"), std::string::npos);
    // One slanted side has no partner: only the top side's run.
    EXPECT_EQ(Changed(*dc), Rect(0, 0, 10, 0));
}

TEST_F(SoftDrawPolygon, EmptyInputDrawsNothing)
{
    const Vec2<int> tri[] = {{0, 0}, {10, 0}, {0, 10}, {0, 0}};
    const uint32 none[] = {0, 0};
    auto dc = Filler(16, 16, 16, DrawContext::qNormal);
    qortest::ScopedCaptureLog log;
    // A count of zero succeeds without raising the closed-outline assertion, which compares the
    // first point with the last.
    EXPECT_TRUE(dc->Polygon(tri, 0));
    EXPECT_TRUE(dc->PrepareFillPolygon(tri, 0, nullptr, nullptr));
    EXPECT_TRUE(dc->PolyPolygon(tri, none, 2));
    EXPECT_TRUE(dc->PolyPolygon(tri, none, 0));
    EXPECT_TRUE(Changed(*dc).empty());
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

TEST_F(SoftDrawPolygon, EnhancedEdgesBlendAndHonourTheMask)
{
    const Vec2<int> tri[] = {{2, 2}, {30, 6}, {8, 28}, {2, 2}};
    auto dc = Filler(32, 32, 32, DrawContext::qEnhanced);
    ASSERT_TRUE(dc->Polygon(tri, 4));
    // The bound of 10 only demands that blending takes place; it does not fix the coverage of
    // single pixels.
    int partial = 0;
    for (const auto& p : Changed(*dc)) {
        const byte red = PixelAt(*dc, p.first, p.second)[2];
        partial += red != 0xFF && red != 0xA5;
    }
    EXPECT_GT(partial, 10);

    // With a mask only the pixels of matching mask bytes change (column parity here).
    Offscreen mask;
    ASSERT_TRUE(mask.Create(32, 32, Offscreen::clrDepth256, Offscreen::ctBGR, 1));
    {
        // The inner scope releases the lock before the mask is used for drawing. Rows are found by
        // stride, which can be larger than the width.
        Offscreen::PLock lock(mask);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                mask.GetImage()[y * mask.GetStride() + x] = byte(x & 1);
    }
    auto masked = Filler(32, 32, 32, DrawContext::qEnhanced);
    masked->SetMask(&mask, 1);
    ASSERT_TRUE(masked->Polygon(tri, 4));
    // The expected set comes from the unmasked drawing of the same triangle, so the test need not
    // know which pixels the antialiased edges touch.
    PixelSet odd;
    for (const auto& p : Changed(*dc))
        if (p.first & 1)
            odd.insert(p);
    EXPECT_EQ(Changed(*masked), odd);
}

TEST_F(SoftDrawPolygon, PatternFillsEdgeSpansAtEnhancedQuality)
{
    SoftDrawContext16 texture;
    ASSERT_TRUE(texture.Create(4, 4, Offscreen::otMemory));
    // With a texture of zero bytes each painted pixel must read exactly 0. A pixel blended with
    // other contents, or filled with the solid colour set by Filler, would show another value.
    FillBytes(texture, 0x00);
    auto dc = Filler(16, 32, 32, DrawContext::qEnhanced);
    ASSERT_TRUE(dc->SetPatternBrush(texture));
    const Vec2<int> pts[] = {{2, 2}, {30, 6}, {8, 28}, {2, 2}};
    const uint32 counts[] = {4};
    ASSERT_TRUE(dc->PolyPolygon(pts, counts, 1));
    const PixelSet got = Changed(*dc);
    // The triangle's area is 352, and this lower bound keeps the loop below from passing on an
    // empty set.
    EXPECT_GT(got.size(), 200u);
    for (const auto& p : got)
        EXPECT_EQ(Word(*dc, p.first, p.second), 0u);
}

} // namespace

} // namespace SoftDrawPolygon_test
} // namespace
