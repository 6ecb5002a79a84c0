/*
 * Tests the state stack, clipping and pixel access of the software drawing contexts. Pen and brush
 * settings live in the top entry of a stack that Save copies and Restore pops, and StackProbe
 * opens that stack to the tests. The clip tests compare the rectangle that GetClipRect reports
 * with the pixels really changed. The last group covers single pixels and the 16-bit context used
 * as an occupancy map. Refused operations are checked through the captured assertion log.
 */
#include "DrawTest.h"

#include <functional>

namespace {
namespace SoftDrawContext_test {

using namespace pz;
using qortest::PixelSet;

namespace {

class SoftDrawContextState : public qortest::DrawTest {};

// Exposes the state stack's storage.
class StackProbe : public SoftDrawContext16 {
public:
    std::size_t Capacity() const { return m_States.capacity(); }
    std::size_t Depth() const { return m_States.size(); }
    const PState& Top() const { return m_States.back(); }
};

TEST_F(SoftDrawContextState, FirstSaveGivesTheDefaultState)
{
    for (int depth : {8, 16, 24, 32}) {
        auto dc = MakeDc(depth, 4, 4);
        EXPECT_EQ(dc->GetBrushStyle(), DrawContext::bsSolid);
        EXPECT_EQ(uint32(dc->GetBrushColor()), 0xFFFFFFFFu);
        EXPECT_EQ(dc->GetPenStyle(), DrawContext::psSolid);
        EXPECT_EQ(dc->GetPenColor(), 0);
        EXPECT_EQ(dc->GetPenSize(), 1u);
        EXPECT_EQ(dc->GetTextColor(), 0);
        EXPECT_EQ(dc->GetFillMode(), DrawContext::fmWinding);
    }
}

TEST_F(SoftDrawContextState, RestorePopsWhatSaveCopied)
{
    auto dc = MakeDc(16, 4, 4);
    ASSERT_TRUE(dc->Save());
    dc->SetPen(DrawContext::psDash, 3, 0x123456, DrawContext::pcsRound, DrawContext::pjsRound);
    EXPECT_EQ(dc->GetPenStyle(), DrawContext::psDash);
    EXPECT_TRUE(dc->Restore(1));
    EXPECT_EQ(dc->GetPenStyle(), DrawContext::psSolid);
    EXPECT_EQ(dc->GetPenSize(), 1u);

    EXPECT_TRUE(dc->Save());
    // Restore(0) leaves the stack filled, while a count of 5 empties it and still answers true.
    EXPECT_TRUE(dc->Restore(0));
    EXPECT_TRUE(dc->IsSaved());
    EXPECT_TRUE(dc->Restore(5));
    EXPECT_FALSE(dc->IsSaved());
}

TEST_F(SoftDrawContextState, EleventhStateGrowsTheStorageToTwenty)
{
    StackProbe dc;
    ASSERT_TRUE(dc.Create(4, 4, Offscreen::otMemory));
    // Create leaves the stack empty, so ten saves fill the ten places exactly and the next one
    // must reallocate.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(dc.Save());
    EXPECT_EQ(dc.Capacity(), 10u);
    ASSERT_TRUE(dc.Save());
    EXPECT_EQ(dc.Capacity(), 20u);
}

TEST_F(SoftDrawContextState, SaveReportsAStackThatCannotGrow)
{
    StackProbe dc;
    ASSERT_TRUE(dc.Create(4, 4, Offscreen::otMemory));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(dc.Save());
    {
        // The first allocation in this scope fails. With ten states the storage is full, so that
        // is the allocation Save needs for growing; the failure must leave the ten states in
        // place.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(dc.Save());
    }
    EXPECT_EQ(dc.Depth(), 10u);
    EXPECT_TRUE(dc.Save());
}

TEST_F(SoftDrawContextState, PatternBrushesTravelWithTheirStates)
{
    SoftDrawContext16 texture;
    ASSERT_TRUE(texture.Create(2, 2, Offscreen::otMemory));
    FillBytes(texture, 0x00); // black texels
    StackProbe dc;
    ASSERT_TRUE(dc.Create(8, 8, Offscreen::otMemory));
    ASSERT_TRUE(dc.Save());
    ASSERT_TRUE(dc.SetPatternBrush(texture));
    // Saving copies the brush; growing the stack (the 11th state) keeps every state's brush.
    for (int i = 0; i < 12; ++i) {
        // This ends with thirteen states: the one that got the brush and twelve copies. The
        // eleventh arrives when i is 9.
        ASSERT_TRUE(dc.Save());
        ASSERT_NE(dc.Top().pBrush, nullptr) << i;
    }
    ASSERT_TRUE(dc.Restore(12));
    ASSERT_EQ(dc.GetBrushStyle(), DrawContext::bsPattern);
    ASSERT_NE(dc.Top().pBrush, nullptr);
    // Filled after the restore, so that a 0 at (2, 2) has to come from the texture's black texels;
    // the null pen keeps the outline out of it.
    FillBytes(dc, 0xA5);
    const Vec2<int> square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}};
    dc.SetPen(DrawContext::psNull, 1, 0, DrawContext::pcsRound, DrawContext::pjsRound);
    ASSERT_TRUE(dc.Polygon(square, 5));
    EXPECT_EQ(Word(dc, 2, 2), 0u);
}

TEST_F(SoftDrawContextState, EmptyStackIsReportedAndGetsADefaultState)
{
    SoftDrawContext24 dc;
    ASSERT_TRUE(dc.Create(4, 4, Offscreen::otMemory));
    qortest::ScopedCaptureLog log;
    // Create alone saves no state. The first getter reports the empty stack and pushes a default
    // state, which is why IsSaved then answers true without a second report.
    EXPECT_EQ(dc.GetPenStyle(), DrawContext::psSolid);
    EXPECT_TRUE(dc.IsSaved());
    const auto lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("!m_States.empty()"), std::string::npos);
}

TEST_F(SoftDrawContextState, QualitiesPerDepth)
{
    auto dc8 = MakeDc(8, 4, 4);
    // At 8 bits the call answers true although the quality stays at qNormal.
    EXPECT_TRUE(dc8->SetRenderQuality(DrawContext::qEnhanced));
    EXPECT_EQ(dc8->GetRenderQuality(), DrawContext::qNormal);
    auto dc16 = MakeDc(16, 4, 4);
    dc16->SetRenderQuality(DrawContext::qEnhanced);
    EXPECT_TRUE(dc16->IsEnhancedDraw());
    EXPECT_FALSE(dc16->SetInterpolationQuality(DrawContext::qNormal));
    EXPECT_TRUE(dc16->SetInterpolationQuality(DrawContext::qDraft));
}

TEST_F(SoftDrawContextState, RefusedOperationsReportAndGoOn)
{
    auto dc = MakeDc(16, 4, 4);
    Offscreen mask;
    ASSERT_TRUE(mask.Create(4, 4, Offscreen::clrDepth64k, Offscreen::ctBGR, 1));
    // Where an operation returns nothing, the lambda answers with what it left behind: SetBrush
    // and SetPen report a bad style yet store it, and SetViewportOrg leaves the origin at (0, 0).
    struct Case {
        const char* report;
        std::function<bool()> call; // what the operation answers
        bool result;
    } cases[] = {
        {"false", [&] { return dc->SetOffscreen(&mask); }, false},
        {"m_hBitmap != nullptr", [&] { return dc->GetOffscreen() != nullptr; }, false},
        {"false", [&] { dc->SetViewportOrg(3, 3, nullptr); return dc->GetViewportOrg() == Vec2<int>(0, 0); }, true},
        {"false", [&] { dc->TransparentBltFrom(dc.get(), {}, {}, 0); return true; }, true},
        {"Style == bsSolid || Style == bsNull",
         [&] { dc->SetBrush(DrawContext::bsPattern, 5); return dc->GetBrushStyle() == DrawContext::bsPattern; }, true},
        {"Style == psSolid || Style == psDash || Style == psNull",
         [&] { dc->SetPen(DrawContext::PPenStyles(2), 1, 0, DrawContext::pcsRound, DrawContext::pjsRound);
               return dc->GetPenStyle() == DrawContext::PPenStyles(2); }, true},
        {"m_pMask->GetColorDepth() == Offscreen::clrDepth256", [&] { dc->SetMask(&mask, 1); return true; }, true},
    };
    for (const Case& c : cases) {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(c.call(), c.result) << c.report;
        const auto lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 1u) << c.report;
        EXPECT_EQ(lines[0].substr(lines[0].find('|') + 1), c.report);
    }
    // The reported condition reads m_pMask, so the mask was already stored when it was found
    // unfit. The local mask is destroyed before dc, being declared after it, so the pointer is
    // cleared here.
    dc->SetMask(nullptr, 0);
    SoftDrawContext32 sys;
    ASSERT_TRUE(sys.Create(4, 4, Offscreen::otSystem));
    EXPECT_EQ(sys.GetOffscreen(), sys.GetSysOffscreen());
    Vec2<int> at(0, 0), from(0, 0);
    EXPECT_FALSE(dc->BitBltFrom(at, 2, 2, sys, from));
    EXPECT_FALSE(dc->ExcludeClipRect(Envelope<int>(0, 0, 2, 2, false)));
}

class SoftDrawContextClip : public qortest::DrawTest {};

TEST_F(SoftDrawContextClip, OneRectangleGivesInclusiveAndHalfOpenForms)
{
    // The two forms are cut to the image separately. A right edge of 200 becomes 39 in the
    // inclusive form and 40 in the half-open one, so column 39 is marked; derived from the
    // inclusive form, the marks would end at 38. Inside the image both forms keep 20, and the
    // marks end at 19.
    struct Case {
        bool null;
        Envelope<int> rect, clip;
        PixelSet marked; // what AddRectangle(null) marks: the half-open form
    } cases[] = {
        {false, {10, 10, 20, 20, false}, {10, 10, 20, 20, false}, Rect(10, 10, 19, 19)},
        {false, {-5, -5, 200, 200, false}, {0, 0, 39, 29, false}, Rect(0, 0, 39, 29)},
        {true, {}, {0, 0, 39, 29, false}, Rect(0, 0, 39, 29)},
    };
    for (const Case& c : cases) {
        auto dc = MakeDc(16, 40, 30, 0);
        auto* dc16 = static_cast<SoftDrawContext16*>(dc.get());
        ASSERT_TRUE(dc->SetClipRect(c.null ? nullptr : &c.rect));
        Envelope<int> got;
        ASSERT_TRUE(dc->GetClipRect(got));
        EXPECT_EQ(got, c.clip);
        ASSERT_TRUE(dc16->AddRectangle(nullptr, 1));
        EXPECT_EQ(Changed(*dc, 0), c.marked);
    }
}

TEST_F(SoftDrawContextClip, LinesReachTheClipsLastColumn)
{
    auto dc = MakeDc(32, 40, 30);
    const Envelope<int> clip(10, 10, 20, 20, false);
    dc->SetClipRect(&clip);
    const Vec2<int> pts[] = {{0, 15}, {39, 15}};
    {
        Offscreen::PLock lock(*dc);
        dc->GetThickLineDraw()->Polyline(pts, 2, 2, 0);
    }
    // Lines take the clip's right edge as inclusive, which gives eleven columns where AddRectangle
    // would mark ten. Width 2 at y 15 covers rows 14 and 15.
    EXPECT_EQ(Changed(*dc), Rect(10, 14, 20, 15));
}

TEST_F(SoftDrawContextClip, IntersectRefusesAnEmptyRectangle)
{
    auto dc = MakeDc(24, 40, 30);
    // Equal left and right count as empty, and the refusal must leave the former clip, here the
    // whole image, in force.
    EXPECT_FALSE(dc->IntersectClipRect(Envelope<int>(5, 5, 5, 9, false)));
    Envelope<int> got;
    dc->GetClipRect(got);
    EXPECT_EQ(got, Envelope<int>(0, 0, 39, 29, false));
    EXPECT_TRUE(dc->IntersectClipRect(Envelope<int>(5, 6, 50, 9, false)));
    dc->GetClipRect(got);
    EXPECT_EQ(got, Envelope<int>(5, 6, 39, 9, false));
}

TEST_F(SoftDrawContextClip, AnEmptiedContextDrawsNothing)
{
    for (int depth : {16, 24, 32}) {
        auto dc = MakeDc(depth, 40, 30);
        dc->Empty();
        EXPECT_FALSE(dc->IsSaved());
        Envelope<int> clip(1, 1, 1, 1, false);
        dc->GetClipRect(clip);
        EXPECT_EQ(clip, Envelope<int>());
        const Vec2<int> pts[] = {{0, 0}, {30, 20}, {0, 20}, {0, 0}};
        // No caller checks for pixels first, so each drawing routine has to cope with their
        // absence itself.
        dc->GetThickLineDraw()->Polyline(pts, 4, 5, 0);
        dc->GetThickLineDraw()->LineT(pts[0], pts[1], 1.0f, 5, 0);
        EXPECT_TRUE(dc->Polygon(pts, 4));
        EXPECT_EQ(dc->GetPixel(0, 0), 0);
    }
}

class SoftDrawContextPixels : public qortest::DrawTest {};

TEST_F(SoftDrawContextPixels, SetPixelReadsBackAtTheDepthsPrecision)
{
    // SetPixel disregards the top byte it is given and answers with the former colour at full
    // alpha. At 16 bits 0x34 keeps its upper five bits, 0x30; 0x84 survives in six bits; 0xF9
    // becomes 0xF8.
    struct Case {
        int depth;
        uint32 colour, readBack;
    } cases[] = {
        {16, 0x003484F9, 0xFF3084F8},
        {24, 0x7F3484F9, 0xFF3484F9},
        {32, 0x003484F9, 0xFF3484F9},
    };
    for (const Case& c : cases) {
        auto dc = MakeDc(c.depth, 5, 3, 0);
        EXPECT_EQ(uint32(dc->SetPixel(2, 1, int32(c.colour))), 0xFF000000u) << c.depth;
        EXPECT_EQ(uint32(dc->GetPixel(2, 1)), c.readBack) << c.depth;
        EXPECT_EQ(uint32(dc->SetPixel(Vec2<int>(2, 1), 0)), c.readBack) << c.depth;
    }
    // 32 bits: the fourth byte stays.
    auto dc = MakeDc(32, 5, 3, 0x42);
    dc->SetPixel(1, 1, int32(0x00102030));
    EXPECT_EQ(PixelAt(*dc, 1, 1)[3], 0x42);
}

TEST_F(SoftDrawContextPixels, OutsideTheImageNothingChanges)
{
    auto dc = MakeDc(24, 5, 3);
    for (auto p : {Vec2<int>(-1, 0), Vec2<int>(5, 0), Vec2<int>(0, -1), Vec2<int>(0, 3)}) {
        // The answer 0 differs from the 0xFF000000 that a black pixel inside the image gives.
        EXPECT_EQ(dc->SetPixel(p, 0x112233), 0);
        EXPECT_EQ(dc->GetPixel(p), 0);
    }
    EXPECT_TRUE(Changed(*dc).empty());
}

TEST_F(SoftDrawContextPixels, OccupancyMapFindsTheFirstMark)
{
    auto dc = MakeDc(16, 20, 10, 0);
    auto* map = static_cast<SoftDrawContext16*>(dc.get());
    // The marks cover columns 0 to 3 and rows 0 and 1, so hit shares just pixel (3, 1) with them,
    // while miss begins one column further right.
    const Envelope<int> mark(0, 0, 4, 2, false), hit(3, 1, 10, 10, false), miss(4, 0, 10, 10, false);
    ASSERT_TRUE(map->AddRectangle(&mark, 7));
    EXPECT_EQ(Changed(*dc, 0), Rect(0, 0, 3, 1));
    short value = 0;
    EXPECT_TRUE(map->CheckIntersection(&hit, value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(map->CheckIntersection(&miss, value));
    // Cleared so that the 7 expected below must be written by the call with a null rectangle,
    // which searches the whole image.
    value = 0;
    EXPECT_TRUE(map->CheckIntersection(nullptr, value));
    EXPECT_EQ(value, 7);
    const Envelope<int> away(30, 30, 40, 40, false);
    EXPECT_FALSE(map->AddRectangle(&away, 9));
}

} // namespace

} // namespace SoftDrawContext_test
} // namespace
