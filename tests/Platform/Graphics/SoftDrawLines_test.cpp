/*
 * Tests the line routines of the software drawing contexts. The lower routines, such as ThinLine
 * and ThickLineEx, are called on a locked context with a colour converted by PrepareColor; Line,
 * Polyline and PolyPolyline start from the selected pen and pick a routine themselves. Results are
 * mostly compared as sets of changed pixel positions, with a few checks of the stored bytes. Dash
 * phase and thick-line state pass from segment to segment in variables that the caller owns. The
 * last test checks the overloads with depths against a plain step-by-step walk.
 */
#include "DrawTest.h"

#include <functional>
#include <string>
#include <vector>

namespace {
namespace SoftDrawLines_test {

using namespace pz;
using qortest::PixelSet;
using PLock = pz::Offscreen::PLock;

namespace {

class SoftDrawLines : public qortest::DrawTest {
protected:
    static constexpr int32 kRed = int32(0xFF0000FF);

    // The lower routines take a colour already in the form of the depth, whereas SetPen is handed
    // the plain one. PrepareColor changes its argument in place, so the by-value parameter serves
    // as the working copy.
    static int32 Prepared(Dc& dc, int32 colour)
    {
        dc.PrepareColor(colour);
        return colour;
    }
    static void Pen(Dc& dc, uint32 width, DrawContext::PPenStyles style = DrawContext::psSolid, int32 colour = kRed)
    {
        dc.SetPen(style, width, colour, DrawContext::pcsRound, DrawContext::pjsRound);
    }
};

TEST_F(SoftDrawLines, ThinLineDrawsBothEndsByTheMidpointRule)
{
    // A tie steps the minor axis. From (0, 0) to (4, 2) the decision value starts at 2 * 2 - 4 =
    // 0, so y rises on the first step. Walked backwards the ties fall elsewhere: (1, 0) and (3, 1)
    // replace (1, 1) and (3, 2), so the direction of a line matters.
    struct Case {
        Vec2<int> a, b;
        PixelSet expected;
    } cases[] = {
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {{4, 2}, {0, 0}, {{4, 2}, {3, 3 - 2}, {2, 1}, {1, 0}, {0, 0}}},
        {{5, 5}, {5, 5}, {}},
    };
    for (int depth : {8, 16, 24, 32})
        for (const Case& c : cases) {
            auto dc = MakeDc(depth, 10, 10);
            PLock lock(*dc);
            dc->ThinLine(c.a, c.b, Prepared(*dc, kRed));
            EXPECT_EQ(Changed(*dc), c.expected) << depth << " bits, from " << c.a.x << "," << c.a.y;
        }
}

TEST_F(SoftDrawLines, ThinLineExHorizontalIsFullCoverageAndVerticalIsUnantialiased)
{
    for (int depth : {16, 24, 32}) {
        auto dc = MakeDc(depth, 10, 10);
        PLock lock(*dc);
        const int32 c = Prepared(*dc, kRed);
        dc->ThinLineEx({0, 5}, {9, 5}, c);
        dc->ThinLineEx({2, 0}, {2, 9}, c);
        PixelSet expected = Rect(0, 5, 9, 5);
        for (int y = 0; y <= 9; ++y)
            expected.insert({2, y});
        EXPECT_EQ(Changed(*dc), expected) << depth;
        for (const auto& p : expected) {
            // At 16 bits red keeps five bits, so 0xFF reads back as 0xF8.
            EXPECT_EQ(uint32(dc->Point(p.first, p.second)) & 0xFFFFFF, depth == 16 ? 0x0000F8u : 0x0000FFu);
            if (depth == 32) {
                EXPECT_EQ(PixelAt(*dc, p.first, p.second)[3], 0xA5) << "the fourth byte is kept";
            }
        }
    }
}

// Every writer, on every depth that has it, keeps inside the clip rectangle on both axes, also
// where a step's second pixel would fall one column past its right edge.
TEST_F(SoftDrawLines, NoWriterLeavesTheClipRectangle)
{
    // One segment runs along the clip's right column, 12, and one drifts across it from 11 to 13,
    // where the neighbour pixel of an antialiased step would land outside.
    const std::vector<std::pair<Vec2<int>, Vec2<int>>> segments = {{{-5, -3}, {30, 17}}, {{13, 0}, {7, 19}},
        {{9, -4}, {14, 25}}, {{0, 12}, {19, 11}}, {{12, 2}, {12, 18}}, {{3, 9}, {25, 10}}, {{11, 1}, {13, 19}},
        {{-10, 20}, {20, -10}}};
    const Envelope<int> clip(4, 3, 12, 14, false);
    using Draw = std::function<void(Dc&, const Vec2<int>&, const Vec2<int>&, int32)>;
    const std::vector<std::pair<const char*, Draw>> writers = {
        {"ThinLineEx", [](Dc& dc, const Vec2<int>& a, const Vec2<int>& b, int32 c) { dc.ThinLineEx(a, b, c); }},
        {"ThinDashLineEx",
            [](Dc& dc, const Vec2<int>& a, const Vec2<int>& b, int32 c) {
                int32 phase = 0;
                dc.ThinDashLineEx(a, b, c, 3, 2, phase);
            }},
        {"Draft_ThinLineEx",
            [](Dc& dc, const Vec2<int>& a, const Vec2<int>& b, int32 c) { dc.Draft_ThinLineEx(a, b, c); }},
        {"Draft_ThickLineEx",
            [](Dc& dc, const Vec2<int>& a, const Vec2<int>& b, int32 c) { dc.Draft_ThickLineEx(a, b, 2, c); }},
        {"ThickLineEx",
            [](Dc& dc, const Vec2<int>& a, const Vec2<int>& b, int32 c) {
                int32 state = -1;
                // This bound reaches beyond the 20 x 20 image, so it cannot be what keeps the
                // pixels inside the clip; the writer has to do that.
                Envelope<int> wide(-6, -6, 26, 26, false);
                dc.ThickLineEx(a, b, 2, c, wide, state);
            }},
        {"ThinLine (depths)",
            [](Dc& dc, const Vec2<int>& a, const Vec2<int>& b, int32 c) { dc.ThinLine(a, b, c, 1, 1); }},
    };
    for (int depth : {16, 24, 32})
        for (const auto& w : writers)
            for (const auto& s : segments) {
                auto dc = MakeDc(depth, 20, 20);
                dc->SetClipRect(&clip);
                PLock lock(*dc);
                w.second(*dc, s.first, s.second, Prepared(*dc, kRed));
                // The writer with depths tests against 0..x1 and 0..y1 of the clip.
                const bool fromZero = std::string(w.first) == "ThinLine (depths)";
                const Envelope<int> allowed(
                    fromZero ? 0 : clip.left, fromZero ? 0 : clip.top, clip.right, clip.bottom, false);
                for (const auto& p : Changed(*dc))
                    EXPECT_TRUE(allowed.left <= p.first && p.first <= allowed.right && allowed.top <= p.second &&
                        p.second <= allowed.bottom)
                        << w.first << " " << depth << " bits wrote (" << p.first << ", " << p.second << ")";
            }
}

TEST_F(SoftDrawLines, OnePointSegmentsDrawOnlyThroughTheDraftLine)
{
    for (int depth : {16, 24, 32}) {
        auto dc = MakeDc(depth, 10, 10);
        PLock lock(*dc);
        const int32 c = Prepared(*dc, kRed);
        int32 phase = 0;
        dc->ThinLine({5, 5}, {5, 5}, c);
        dc->ThinLineEx({5, 5}, {5, 5}, c);
        dc->ThinDashLine({5, 5}, {5, 5}, c, 3, 2, phase);
        dc->ThinDashLineEx({5, 5}, {5, 5}, c, 3, 2, phase);
        EXPECT_TRUE(Changed(*dc).empty());
        // An untouched phase means that a repeated vertex does not shift the dash pattern.
        EXPECT_EQ(phase, 0);
        dc->Draft_ThinLineEx({5, 5}, {5, 5}, c);
        EXPECT_EQ(Changed(*dc), PixelSet({{5, 5}})) << depth;
    }
}

// The dashes hand their phase across a vertex exactly as along one segment, in every depth and
// in the antialiased form too; a segment wholly outside the clip keeps the phase.
TEST_F(SoftDrawLines, DashPhaseRunsAcrossSegments)
{
    // Dash 3 and gap 2 over nine positions: 0 to 2 drawn, 3 and 4 left out, 5 to 7 drawn, 8 left
    // out.
    const PixelSet columns = {{0, 0}, {1, 0}, {2, 0}, {5, 0}, {6, 0}, {7, 0}};
    for (int depth : {8, 16, 24, 32})
        for (bool ex : {false, true}) {
            if (ex && depth == 8)
                continue;
            auto dc = MakeDc(depth, 12, 4);
            PLock lock(*dc);
            const int32 c = Prepared(*dc, kRed);
            auto dash = [&](const Vec2<int>& a, const Vec2<int>& b, int32& phase) {
                if (ex)
                    dc->ThinDashLineEx(a, b, c, 3, 2, phase);
                else
                    dc->ThinDashLine(a, b, c, 3, 2, phase);
            };
            int32 phase = 0;
            dash({0, 0}, {4, 0}, phase);
            // A negative phase counts the gap positions left and a positive one the dash positions
            // left, with the shared vertex included, because the next segment steps on it again.
            // Positions 3 and 4 use up the gap and the vertex is given back, hence -1. The next
            // segment spends that at 4, draws 5 to 7, takes one gap position at 8 and ends at -2.
            EXPECT_EQ(phase, -1);
            dash({4, 0}, {8, 0}, phase);
            EXPECT_EQ(phase, -2);
            // A segment outside the clip is skipped here without counting; the overloads with
            // depths, tested last, count through it instead.
            dash({20, 20}, {30, 20}, phase);
            EXPECT_EQ(phase, -2) << "outside the clip";
            EXPECT_EQ(Changed(*dc), columns) << depth << (ex ? " antialiased" : "");

            auto one = MakeDc(depth, 12, 4);
            PLock lockOne(*one);
            phase = 0;
            if (ex)
                one->ThinDashLineEx({0, 0}, {8, 0}, c, 3, 2, phase);
            else
                one->ThinDashLine({0, 0}, {8, 0}, c, 3, 2, phase);
            EXPECT_EQ(Changed(*one), columns);
        }
}

TEST_F(SoftDrawLines, AlphaZeroStoresAndMidAlphaBlends)
{
    auto dc = MakeDc(24, 4, 4, 0x00);
    PLock lock(*dc);
    // Alpha 0 means a plain store, so the full 0xFF arrives. Alpha 0x80 over zeros leaves 128 *
    // 255 >> 8 = 127.
    dc->ThinLine({0, 0}, {3, 0}, Prepared(*dc, 0x000000FF));
    dc->ThinLine({0, 1}, {3, 1}, Prepared(*dc, int32(0x800000FF)));
    EXPECT_EQ(PixelAt(*dc, 1, 0)[2], 0xFF); // ctBGR: red is byte 2
    EXPECT_EQ(PixelAt(*dc, 1, 1)[2], (128 * 255) >> 8);
}

TEST_F(SoftDrawLines, ThickLineExVerticalFillsTheHalfOpenColumns)
{
    for (int depth : {16, 24, 32}) {
        auto dc = MakeDc(depth, 12, 12);
        PLock lock(*dc);
        int32 state = -1;
        dc->ThickLineEx({5, 0}, {5, 10}, 2, Prepared(*dc, kRed), Envelope<int>(-4, -4, 15, 15, false), state);
        EXPECT_EQ(state, 0);
        // Half width 2 gives five columns, three to the left of x 5 and one to its right, and the
        // end row 10 is left out.
        EXPECT_EQ(Changed(*dc), Rect(2, 0, 6, 9)) << depth;
    }
}

TEST_F(SoftDrawLines, WidthsTwoAndThreeDrawAlikeAtNormalQuality)
{
    for (int depth : {8, 16, 32}) {
        PixelSet drawn[2];
        // Both widths have the same half width, 2 >> 1 = 3 >> 1 = 1, and that is what the
        // thick-line routine works with.
        for (uint32 w : {2u, 3u}) {
            auto dc = MakeDc(depth, 20, 20);
            Pen(*dc, w);
            dc->Line(2, 3, 17, 11);
            drawn[w - 2] = Changed(*dc);
        }
        EXPECT_EQ(drawn[0], drawn[1]);
        EXPECT_EQ(drawn[0].count({2, 2}) + drawn[0].count({2, 4}), 2u) << "three-pixel spans";
    }
}

// Diamonds close the notch where the stepping axis turns and cap both ends, from half width 3 on.
TEST_F(SoftDrawLines, PolylineCapsFromWidthSix)
{
    const Vec2<int> points[3] = {{5, 5}, {15, 5}, {15, 15}};
    // The half widths are 5 >> 1 = 2 and 6 >> 1 = 3. The three pixels tested lie left of the
    // start, outside the corner and below the end, where the spans of the segments alone do not
    // reach.
    for (uint32 w : {5u, 6u}) {
        auto dc = MakeDc(16, 25, 25);
        Pen(*dc, w);
        dc->Polyline(points, 3);
        const PixelSet drawn = Changed(*dc);
        for (const qortest::Pixel& p : {qortest::Pixel{3, 5}, qortest::Pixel{16, 4}, qortest::Pixel{15, 17}})
            EXPECT_EQ(drawn.count(p), w == 6 ? 1u : 0u) << "width " << w << " at " << p.first << "," << p.second;
    }
}

TEST_F(SoftDrawLines, PolyPolylineGivesEachFigureItsOwnPhase)
{
    const Vec2<int> points[5] = {{0, 0}, {4, 0}, {6, 0}, {0, 2}, {4, 2}};
    // If the phase ran on from the first figure, the second would begin with two dash positions
    // left, and (2, 2) would be missing.
    const uint32 counts[2] = {3, 2};
    auto dc = MakeDc(16, 10, 4);
    Pen(*dc, 1, DrawContext::psDash);
    dc->PolyPolyline(points, counts, 2);
    EXPECT_EQ(Changed(*dc), PixelSet({{0, 0}, {1, 0}, {2, 0}, {5, 0}, {6, 0}, {0, 2}, {1, 2}, {2, 2}}));
}

TEST_F(SoftDrawLines, LineNeverDashesAndKeepsThePositionWhenItDrawsNothing)
{
    auto dc = MakeDc(16, 10, 10);
    Pen(*dc, 1, DrawContext::psDash);
    dc->Line(0, 0, 9, 0);
    EXPECT_EQ(Changed(*dc), Rect(0, 0, 9, 0));

    dc->MoveTo(1, 3);
    Pen(*dc, 1, DrawContext::psNull);
    // A null pen must leave the current position at (1, 3), and so must the one-point line that
    // follows.
    dc->Line(7, 7);
    Pen(*dc, 0);
    dc->Line(4, 4, 4, 4);
    // From (4, 4) the line would pass (5, 4) instead of (5, 3), and from (7, 7) it would not touch
    // column 5.
    dc->Line(8, 3); // from (1, 3) only if neither call above moved the position
    const PixelSet drawn = Changed(*dc);
    EXPECT_EQ(drawn.count({5, 3}), 1u);
    EXPECT_EQ(drawn.count({7, 7}), 0u);
}

// Which writer the pen entry points pick: the entry point's pixels equal those of the routine
// called directly on a twin context.
TEST_F(SoftDrawLines, EntryPointsChooseTheirRoutine)
{
    enum Routine { Thin, ThinEx, ThinDash, DraftThin, Thick, ThickEx, DraftThick, Engine };
    // In these rows Line sends width 1 through the thick routine with half width 0, whereas
    // Polyline uses a thin one. Dashes show in Polyline at normal and enhanced quality and are
    // dropped at draft quality. The engine flag takes effect at enhanced quality with a width
    // above 0, then for a dashed pen too; otherwise the usual routine still draws.
    struct Case {
        int depth;
        DrawContext::PQuality q;
        uint32 width;
        bool dashed, polyline;
        Routine expected;
        bool engine = false; // the external thick-line flag
    } cases[] = {
        {16, DrawContext::qNormal, 0, false, false, Thin},
        {16, DrawContext::qNormal, 1, false, false, Thick},
        {16, DrawContext::qNormal, 1, false, true, Thin},
        {16, DrawContext::qNormal, 1, true, true, ThinDash},
        {8, DrawContext::qNormal, 1, true, true, ThinDash},
        {32, DrawContext::qNormal, 1, true, true, ThinDash},
        {16, DrawContext::qEnhanced, 0, false, false, ThinEx},
        {16, DrawContext::qEnhanced, 1, false, false, ThickEx},
        {24, DrawContext::qEnhanced, 1, true, true, ThinDash}, // antialiased dashes: ThinDashLineEx
        {16, DrawContext::qDraft, 0, false, false, Thin},
        {16, DrawContext::qDraft, 4, false, false, Thick},
        {16, DrawContext::qDraft, 1, true, true, DraftThin},
        {32, DrawContext::qDraft, 1, false, true, DraftThin},
        {32, DrawContext::qDraft, 4, false, true, DraftThick},
        {16, DrawContext::qEnhanced, 1, false, false, Engine, true},
        {32, DrawContext::qEnhanced, 3, true, true, Engine, true},
        {16, DrawContext::qEnhanced, 0, false, false, ThinEx, true},
        {16, DrawContext::qNormal, 3, false, true, Thick, true},
    };
    const Vec2<int> a(2, 3), b(17, 9);
    for (const Case& c : cases) {
        auto dc = MakeDc(c.depth, 20, 14);
        dc->SetExternalThickLineDraw(c.engine);
        dc->SetRenderQuality(c.q);
        Pen(*dc, c.width, c.dashed ? DrawContext::psDash : DrawContext::psSolid);
        const Vec2<int> points[2] = {a, b};
        if (c.polyline)
            dc->Polyline(points, 2);
        else
            dc->Line(a, b);

        auto twin = MakeDc(c.depth, 20, 14);
        PLock lock(*twin);
        const int32 colour = Prepared(*twin, kRed);
        const int32 h = int32(c.width >> 1);
        // The image's inclusive bounds, 0 to 19 and 0 to 13, grown by the full pen width on each
        // side, so that a segment just outside can still contribute its thick edge.
        Envelope<int> wide(-int(c.width), -int(c.width), 19 + int(c.width), 13 + int(c.width), false);
        int32 state = -1, phase = 0;
        switch (c.expected) {
        case Thin:
            twin->ThinLine(a, b, colour);
            break;
        case ThinEx:
            twin->ThinLineEx(a, b, colour);
            break;
        case ThinDash:
            if (c.q == DrawContext::qEnhanced)
                twin->ThinDashLineEx(a, b, colour, 3, 2, phase);
            else
                twin->ThinDashLine(a, b, colour, 3, 2, phase);
            break;
        case DraftThin:
            twin->Draft_ThinLineEx(a, b, colour);
            break;
        case Thick:
            twin->ThickLine(a, b, h, colour, wide, state);
            break;
        case ThickEx:
            twin->ThickLineEx(a, b, h, colour, wide, state);
            break;
        case DraftThick:
            twin->Draft_ThickLineEx(a, b, h, colour);
            break;
        case Engine:
            twin->GetThickLineDraw()->Polyline(points, 2, int(c.width), colour);
            break;
        }
        // Two blank images would compare equal below, so the twin must have drawn something.
        EXPECT_FALSE(Changed(*twin).empty());
        EXPECT_EQ(Changed(*dc), Changed(*twin))
            << c.depth << " bits, quality " << c.q << ", width " << c.width << (c.polyline ? " Polyline" : " Line");
    }
}

TEST_F(SoftDrawLines, EightBitAntialiasedAndDraftMembersReportAndDrawNothing)
{
    auto dc = MakeDc(8, 10, 10);
    PLock lock(*dc);
    // At 8 bits these four routines must leave both the pixels and state alone, although ThinLine
    // and ThinDashLine do draw at that depth.
    int32 state = -1;
    dc->ThinLineEx({0, 0}, {9, 3}, 1);
    dc->Draft_ThinLineEx({0, 0}, {9, 3}, 1);
    dc->ThickLineEx({0, 0}, {9, 3}, 2, 1, Envelope<int>(-5, -5, 15, 15, false), state);
    dc->Draft_ThickLineEx({0, 0}, {9, 3}, 2, 1);
    EXPECT_TRUE(Changed(*dc).empty());
    EXPECT_EQ(state, -1);
}

TEST_F(SoftDrawLines, HugePensAndFarPointsStayInRange)
{
    auto dc = MakeDc(16, 16, 16);
    Pen(*dc, 0xFFFFFFFFu);
    // INT32_MAX - INT32_MIN is 2^32 - 1, so differences between these points do not fit a signed
    // 32-bit value, and neither does the pen width. The single check at the end covers the three
    // polylines together: at least one of them drew.
    const Vec2<int> far[3] = {{INT32_MIN, 3}, {INT32_MAX, 8}, {7, INT32_MAX}};
    dc->Polyline(far, 3);
    dc->SetRenderQuality(DrawContext::qDraft);
    dc->Polyline(far, 3);
    Pen(*dc, 1);
    dc->Polyline(far, 3);
    EXPECT_FALSE(Changed(*dc).empty());
}

// The members with depths walk the whole unclipped segment: a reference walk by the midpoint
// rule and the dash counters, position by position, gives the same pixels and phase, also for
// ends far outside (which must not take long).
TEST_F(SoftDrawLines, UnclippedWalkMatchesTheFullStepping)
{
    auto reference = [](const Vec2<int>& a, const Vec2<int>& b, int dash, int gap, int& phase, int x1, int y1) {
        PixelSet out;
        // Decodes the phase: above 0 it is the dash positions left, with a whole gap to follow;
        // below 0 the gap positions left; 0 starts a fresh pattern.
        int on = phase > 0 ? phase : (phase == 0 ? dash : 0), off = phase < 0 ? -phase : gap;
        const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
        // Equal lengths step along y. The lengths are 64-bit so that far ends cannot overflow.
        const bool alongX = std::llabs(dy) < std::llabs(dx);
        const int64_t M = alongX ? std::llabs(dx) : std::llabs(dy), m = alongX ? std::llabs(dy) : std::llabs(dx);
        int64_t D = 2 * m - M, x = a.x, y = a.y;
        for (int64_t i = 0; i <= M; ++i) {
            bool draw = true;
            // The counters run at each position, visible or not. The last branch opens the next
            // period with this position as its first dash pixel, hence dash - 1; with dash 1 and
            // gap 0 the line comes out solid.
            if (on > 0)
                --on;
            else if (off > 0)
                --off, draw = false;
            else
                on = dash - 1, off = gap;
            if (draw && x >= 0 && x <= x1 && y >= 0 && y <= y1)
                out.insert({int(x), int(y)});
            if (D >= 0) {
                (alongX ? y : x) += (alongX ? dy : dx) < 0 ? -1 : 1;
                D -= 2 * M;
            }
            (alongX ? x : y) += (alongX ? dx : dy) < 0 ? -1 : 1;
            D += 2 * m;
        }
        // One is added back because the next segment begins on this end position and counts it
        // again.
        phase = on > 0 ? on + 1 : -(off + 1);
        return out;
    };
    // The segment from (-20, -20) to (-3, -9) draws nothing, yet its 18 positions move the phase
    // from 1 to -1: one dash position, two gap positions, then three full periods of 5. The
    // one-point segment at (5, 5) does draw here, unlike in the overloads without depths.
    struct Case {
        Vec2<int> a, b;
        int dash, gap, phase;
    } cases[] = {
        {{1, 1}, {14, 6}, 3, 2, 0},
        {{-300, -37}, {12, 9}, 3, 2, -1},
        {{15, 2}, {-4000, 700}, 4, 3, 2},
        {{3, -9000}, {9, 12000}, 3, 2, 0},
        {{5, 5}, {5, 5}, 3, 2, 0},
        {{-20, -20}, {-3, -9}, 3, 2, 1},
        {{-100000, 7}, {100000, 8}, 5, 1, 0},
        {{-7, 30}, {40, -20}, 1, 0, 0},
    };
    for (int depth : {16, 24}) {
        for (const Case& c : cases) {
            auto dc = MakeDc(depth, 16, 12);
            const Envelope<int> clip(2, 2, 13, 10, false);
            dc->SetClipRect(&clip);
            PLock lock(*dc);
            int32 phase = c.phase;
            int expectedPhase = c.phase;
            dc->ThinDashLine(c.a, c.b, Prepared(*dc, kRed), 0, 0, c.dash, c.gap, phase);
            // The reference gets the clip's right and bottom, 13 and 10, and tests from 0, because
            // these overloads disregard the clip's left and top of 2.
            EXPECT_EQ(Changed(*dc), reference(c.a, c.b, c.dash, c.gap, expectedPhase, 13, 10))
                << depth << " from " << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
            EXPECT_EQ(phase, expectedPhase);
        }
        auto dc = MakeDc(depth, 16, 12);
        PLock lock(*dc);
        // Each of these lines has 2^32 positions, so the routine has to reach the image by
        // arithmetic; walking there would take far too long.
        dc->ThinLine({INT32_MIN, INT32_MIN + 5}, {INT32_MAX, INT32_MAX - 3}, Prepared(*dc, kRed), 0, 0);
        dc->ThinLine({INT32_MIN, 3}, {INT32_MAX, 4}, Prepared(*dc, kRed), 0, 0);
        EXPECT_FALSE(Changed(*dc).empty());
    }
}

} // namespace

} // namespace SoftDrawLines_test
} // namespace
