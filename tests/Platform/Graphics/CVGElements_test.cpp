// Vector-graphics elements: the attribute word and its defaults, polygons, references to
// definitions, gradient opacities and transform lists, transforms in the sequence.
#include "CVGTest.h"

#include <functional>

namespace qortest {
namespace CVGElements_test {
namespace {

using W = CvgWriter;
using E = pz::IElement;

// Colours hold red in the low byte and blue in the third. Opaque pixels read back in the same
// order with alpha on top, so kRed gives 0xFF0000FF and kBlue gives 0xFFFF0000.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;

// Alpha of a pixel and its byte in the target's R position (ctRGB).
unsigned Alpha(uint32_t px) { return px >> 24; }

using CVGElements = CVGTest;

// With this word, the only bytes after the four coordinates are the fill colour; rule, opacities,
// width, cap and join must come from the defaults.
TEST_F(CVGElements, AttributeWord03ECReadsOnlyTheFillColour)
{
    W w;
    w.Shape(E::roRect, 0x03EC).Nums({0, 0, 8, 8}).U32(kRed);
    const uint32_t after = w.Offset();
    // A spare byte after the shape: reading one field too many would move the stream past the
    // recorded offset.
    w.U8(0xEE);
    CVGBench bench;
    bench.SetOperands(w);
    auto* rect = bench.Element<pz::IGraphicsElement>(E::roRect);
    ASSERT_TRUE(bench.Step());
    EXPECT_EQ(bench.m_Stream.Tell(), long(after));
    EXPECT_EQ(rect->GetFillColor(), kRed);
    EXPECT_EQ(rect->GetFillRule(), 1);
    EXPECT_EQ(rect->GetFillOpacity(), 1.0f);
    EXPECT_EQ(rect->GetStrokeWidth(), 1.0f);
    EXPECT_EQ(rect->GetStrokeOpacity(), 1.0f);
    EXPECT_EQ(rect->GetLineCap(), 0);
    EXPECT_EQ(rect->GetLineJoin(), 0);
    EXPECT_EQ(bench.Pixel(3, 3), 0xFF0000FFu);
    EXPECT_EQ(bench.Pixel(9, 9), 0u) << "no stroke";
}

TEST_F(CVGElements, AttributeWord0022PaintsNothingButCarriesItsFields)
{
    W w;
    // With no default bits set, every field is in the stream, in this order: fill rule 0, fill
    // opacity 0.5, stroke width 3, cap 1, join 2, stroke opacity 0.25. There are no colours,
    // because neither fill nor stroke is painted.
    w.Shape(E::roRect, 0x0022).Nums({0, 0, 8, 8}).U8(0).Num(0.5).Num(3).U8(1).U8(2).Num(0.25);
    const uint32_t end = w.Offset();
    CVGBench bench;
    bench.SetOperands(w);
    auto* rect = bench.Element<pz::IGraphicsElement>(E::roRect);
    ASSERT_TRUE(bench.Step());
    EXPECT_EQ(bench.m_Stream.Tell(), long(end));
    EXPECT_EQ(rect->GetFillRule(), 0);
    // 0.5 and 0.25 have exact float forms, so plain equality works.
    EXPECT_EQ(rect->GetFillOpacity(), 0.5f);
    EXPECT_EQ(rect->GetStrokeWidth(), 3.0f);
    EXPECT_EQ(rect->GetLineCap(), 1);
    EXPECT_EQ(rect->GetLineJoin(), 2);
    EXPECT_EQ(rect->GetStrokeOpacity(), 0.25f);
    // A stroke or fill painted by mistake could land anywhere, so all 256 pixels are checked.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(bench.Pixel(x, y), 0u) << x << "," << y;

    // The next shape with every default bit set gets the defaults back, not these values.
    W again;
    again.Shape(E::roRect, W::kFillDefault | W::kStrokeDefault | W::kAllDefaults).Nums({2, 2, 4, 4});
    // The same bench, and so the same rectangle element, is used again; values left from the first
    // shape would show up below.
    bench.SetOperands(again);
    ASSERT_TRUE(bench.Step());
    EXPECT_EQ(rect->GetFillRule(), 1);
    EXPECT_EQ(rect->GetFillOpacity(), 1.0f);
    EXPECT_EQ(rect->GetStrokeWidth(), 1.0f);
    EXPECT_EQ(rect->GetLineCap(), 0);
    EXPECT_EQ(rect->GetLineJoin(), 0);
    EXPECT_EQ(rect->GetStrokeOpacity(), 1.0f);
    EXPECT_EQ(rect->GetFillColor(), 0u);
    // Default fill and default stroke are both opaque black.
    EXPECT_EQ(bench.Pixel(4, 4), 0xFF000000u);
    EXPECT_EQ(bench.Pixel(2, 4), 0xFF000000u);
}

TEST_F(CVGElements, StrokeModeOneIsBlackAtTheStoredOpacity)
{
    W w;
    // Width and stroke opacity are the two attributes without a default bit, so they alone follow
    // the coordinates.
    w.Shape(E::roLine, W::kFillNone | W::kStrokeDefault | W::kDefRule | W::kDefFillOpacity | W::kDefCap | W::kDefJoin)
        .Nums({0, 4, 16, 4})
        .Num(2)     // width
        .Num(0.5);  // stroke opacity
    CVGBench bench;
    bench.SetOperands(w);
    ASSERT_TRUE(bench.Step());
    EXPECT_TRUE(bench.m_Stream.IsEOF());
    // The line runs along y = 4 with width 2 and covers y from 3 to 5, so pixel row 4 is fully
    // covered. Its alpha is 0.5 * 255 = 127.5, hence 128 with a tolerance of 1.
    const uint32_t px = bench.Pixel(8, 4);
    EXPECT_NEAR(Alpha(px), 128, 1);
    EXPECT_EQ(px & 0xFFFFFF, 0u);
}

TEST_F(CVGElements, PolygonPointsAreRawFloats)
{
    W w;
    // The point count comes first, then an x and a y of four bytes each per point, and the fill
    // colour after the last point.
    w.Shape(E::roPolygon, W::kFillColor | W::kStrokeNone | W::kAllDefaults).U32(4);
    for (float xy : {2.0f, 2.0f, 10.5f, 2.0f, 10.5f, 12.0f, 2.0f, 12.0f})
        w.F32(xy);
    w.U32(kRed);
    CVGBench bench;
    bench.SetOperands(w);
    auto* polygon = bench.Element<pz::IGraphicsElement>(E::roPolygon);
    ASSERT_TRUE(bench.Step());
    EXPECT_TRUE(bench.m_Stream.IsEOF());
    pz::Envelope<float> box;
    ASSERT_TRUE(polygon->GetBoundingBox(box));
    EXPECT_EQ(box.left, 2.0f);
    EXPECT_EQ(box.top, 2.0f);
    EXPECT_EQ(box.right, 10.5f);
    EXPECT_EQ(box.bottom, 12.0f);
    EXPECT_EQ(bench.Pixel(5, 5), 0xFF0000FFu);
    // x = 12 lies right of the polygon's edge at 10.5.
    EXPECT_EQ(bench.Pixel(12, 5), 0u);
}

// With a count of zero, both colours must still be read, or the next operation would start in the
// middle of this one.
TEST_F(CVGElements, EmptyPolygonAndPolyline)
{
    for (uint8_t code : {uint8_t(E::roPolygon), uint8_t(E::roPolyLine)}) {
        SCOPED_TRACE(int(code));
        W w;
        w.Shape(code, W::kFillColor | W::kStrokeColor | W::kAllDefaults).U32(0).U32(kRed).U32(kBlue);
        CVGBench bench;
        bench.SetOperands(w);
        auto* poly = bench.Element<pz::IGraphicsElement>(code);
        ASSERT_TRUE(bench.Step());
        EXPECT_TRUE(bench.m_Stream.IsEOF());
        // Filled with 7 beforehand, so the zeros below must have been written by GetBoundingBox.
        pz::Envelope<float> box(7.0f);
        poly->GetBoundingBox(box);
        EXPECT_EQ(box.left, 0.0f);
        EXPECT_EQ(box.bottom, 0.0f);
        EXPECT_EQ(bench.Pixel(0, 0), 0u);
    }
}

// The count claims 16,777,216 points, which at 8 bytes each is 128 MiB, while only 12 bytes
// follow. The count has to be compared with the remaining bytes before anything is allocated.
TEST_F(CVGElements, PolygonCountBeyondTheBytesFailsBeforeRoomIsMade)
{
    W w;
    w.Shape(E::roPolygon, W::kFillColor | W::kStrokeNone | W::kAllDefaults).U32(0x01000000);
    w.F32(1).F32(1).U32(kRed);
    CVGBench bench;
    bench.SetOperands(w);
    // Requests of 1 MiB or more are refused and counted, so a count of 0 shows that the failure
    // came from the check and not from the allocator.
    ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(1u << 20));
    EXPECT_FALSE(bench.Step());
    EXPECT_EQ(faults.Refused(), 0u);
}

TEST_F(CVGElements, ReferenceSeeksToItsDefinitionAndBack)
{
    // rect -> solid colour defined after it in the sequence, which the loop then skips.
    W w;
    w.Shape(E::roRect, W::kFillUrl | W::kStrokeNone | W::kAllDefaults).Nums({0, 0, 8, 8});
    const uint32_t patch = w.Offset();
    // Holds the place of the reference until the definition's offset is known; Patch fills it in.
    w.U32(0);
    w.FillRect(8, 8, 8, 8, kBlue);
    const uint32_t definition = w.Offset();
    w.U8(E::roSolidColor).U32(kRed).Num(1.0);
    w.End();
    w.Patch(patch, definition);
    CVGBench bench;
    bench.SetOperands(w);
    // Three steps are expected: the rectangle with its reference, the blue rectangle, then the
    // definition itself, which is passed over.
    ASSERT_TRUE(bench.Step());
    EXPECT_EQ(bench.m_Stream.Tell(), long(patch + 4)) << "back after the reference";
    ASSERT_TRUE(bench.Step());
    ASSERT_TRUE(bench.Step()) << "a definition in the sequence is skipped";
    // Only the end code, one byte, is left unread.
    EXPECT_EQ(bench.m_Stream.Tell(), long(w.Offset() - 1));
    EXPECT_EQ(bench.Pixel(3, 3), 0xFF0000FFu);
    EXPECT_EQ(bench.Pixel(12, 12), 0xFFFF0000u);
}

// 1000 lies past the end of this small stream, and 0xFFFFFFF0 becomes -16 if it is taken as a
// signed 32-bit value. Both must be refused.
TEST_F(CVGElements, ReferenceOutsideTheImageFails)
{
    for (uint32_t offset : {1000u, 0xFFFFFFF0u}) {
        W w;
        w.Shape(E::roRect, W::kFillUrl | W::kStrokeNone | W::kAllDefaults).Nums({0, 0, 8, 8}).U32(offset);
        CVGBench bench;
        bench.SetOperands(w);
        // Taken before the step, so growth caused by the seek can be seen afterwards.
        const long size = bench.m_Stream.GetSize();
        EXPECT_FALSE(bench.Step());
        EXPECT_EQ(bench.m_Stream.GetSize(), size) << "the image must not grow to the offset";
    }
}

TEST_F(CVGElements, ReferenceToANonDefinitionIsLogged)
{
    W w;
    // The byte at offset 23 is taken as an operation code. The log names it as 21, outside the
    // codes 27 to 29 that can be the target of a reference.
    w.Shape(E::roRect, W::kFillUrl | W::kStrokeNone | W::kAllDefaults).Nums({0, 0, 8, 8}).U32(23);
    CVGBench bench;
    bench.SetOperands(w);
    ScopedCaptureLog log;
    EXPECT_FALSE(bench.Step());
    // One platform record in all, so the failure is not reported a second time further up.
    EXPECT_EQ(log.Matching("<Platform><").size(), 1u);
    EXPECT_EQ(log.Matching("> Error handling operation type 21").size(), 1u);
}

// A 16 x 16 rectangle filled through a reference at the given fill opacity.
uint32_t FilledThrough(const std::function<void(W&)>& definition, double fillOpacity)
{
    W w;
    // Every default bit is set except the one for fill opacity, so that number is read from the
    // stream after the reference.
    w.Shape(E::roRect, W::kFillUrl | W::kStrokeNone | W::kDefRule | W::kDefWidth | W::kDefStrokeOpacity |
                           W::kDefCap | W::kDefJoin)
        .Nums({0, 0, 16, 16});
    const uint32_t patch = w.Offset();
    w.U32(0).Num(fillOpacity).End();
    // Must run after End and before the definition is written, since the current offset is where
    // the definition will begin.
    w.Patch(patch, w.Offset());
    definition(w);
    CVGBench bench;
    bench.SetOperands(w);
    // ASSERT_TRUE can't be used in a function that returns a value.
    EXPECT_TRUE(bench.Step());
    return bench.Pixel(8, 8);
}

TEST_F(CVGElements, StopOpacitiesTakeTheShapesButSolidColoursDoNot)
{
    // Both stops have the same colour and opacity, so the result doesn't depend on where the pixel
    // lies along the gradient.
    const auto gradient = [](W& w) {
        w.Gradient(E::roLinearGradient, 0, 1, {0, 0, 16, 0}, {{0, kRed, 1.0}, {1, kRed, 1.0}});
    };
    const auto faintGradient = [](W& w) {
        w.Gradient(E::roLinearGradient, 0, 1, {0, 0, 16, 0}, {{0, kRed, 0.5}, {1, kRed, 0.5}});
    };
    const auto solid = [](W& w) { w.U8(E::roSolidColor).U32(kRed).Num(1.0); };
    // The stop's opacity is multiplied by the shape's: 1.0 * 0.5 * 255 is about 128, and below 0.5
    // * 0.5 * 255 is about 64. A solid colour keeps its own opacity, so its pixel stays at alpha
    // 255.
    EXPECT_NEAR(Alpha(FilledThrough(gradient, 0.5)), 128, 1);
    EXPECT_NEAR(Alpha(FilledThrough(faintGradient, 0.5)), 64, 1);
    EXPECT_EQ(Alpha(FilledThrough(gradient, 1.0)), 255u);
    EXPECT_EQ(FilledThrough(solid, 0.5), 0xFF0000FFu);
}

TEST_F(CVGElements, GradientTransformListsCompose)
{
    // Stroked through the reference, so that the gradient stays cairo's source afterwards.
    // Code 1 acts after what came before it, translate (and scale, rotate) before it.
    struct Case {
        const char* name;
        uint8_t count;
        std::function<void(W&)> list;
        double gx, gy, tolerance;
    };
    // The expected points undo the list for the point (40, 8). In the first three cases a gradient
    // point is moved by 10 and then doubled: 2 * (x + 10) = 40 gives x = 10. With translate then
    // scale it is doubled first: 2x + 10 = 40 gives x = 15. The quarter turn about (10, 10) sends
    // (x, y) to (20 - y, x), so (40, 8) comes from (8, -20).
    const Case cases[] = {
        {"translate then matrix", 2,
         [](W& w) { w.U8(E::roTranslate).Nums({10, 0}).U8(E::roMatrix).Nums({2, 0, 0, 2, 0, 0}); }, 10, 4, 1e-4},
        {"matrix then translate", 2,
         [](W& w) { w.U8(E::roMatrix).Nums({2, 0, 0, 2, 0, 0}).U8(E::roTranslate).Nums({10, 0}); }, 10, 4, 1e-4},
        {"scale then translate", 2, [](W& w) { w.U8(E::roScale).Nums({2, 2}).U8(E::roTranslate).Nums({10, 0}); },
         10, 4, 1e-4},
        {"translate then scale", 2, [](W& w) { w.U8(E::roTranslate).Nums({10, 0}).U8(E::roScale).Nums({2, 2}); },
         15, 4, 1e-4},
        // The angle is stored with two decimals (1.57).
        {"rotate about a centre", 1, [](W& w) { w.U8(E::roRotate).Nums({M_PI / 2, 10, 10}); }, 8, -20, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        w.Shape(E::roRect, W::kFillNone | W::kStrokeUrl | W::kAllDefaults).Nums({0, 0, 16, 16});
        const uint32_t patch = w.Offset();
        w.U32(0).End();
        w.Patch(patch, w.Offset());
        w.Gradient(E::roLinearGradient, 1, 1, {0, 0, 16, 0}, c.count, c.list,
                   {{0, kRed, 1.0}, {1, kBlue, 1.0}});
        CVGBench bench;
        bench.SetOperands(w);
        ASSERT_TRUE(bench.Step());
        cairo_matrix_t m;
        // A cairo pattern matrix maps user space to pattern space, so it is the inverse of the
        // gradient's own transform.
        cairo_pattern_get_matrix(cairo_get_source(bench.m_Cairo.GetContext()), &m);
        double x = 40, y = 8;
        cairo_matrix_transform_point(&m, &x, &y);
        EXPECT_NEAR(x, c.gx, c.tolerance);
        EXPECT_NEAR(y, c.gy, c.tolerance);
    }
}

// In these units the gradient's 0 to 1 range spans the shape's box. The rectangle at (10, 20) is
// 30 wide and 40 high, so (10, 20) must map to (0, 0) and (40, 60) to (1, 1).
TEST_F(CVGElements, BoundingBoxUnitsMapOntoTheShape)
{
    W w;
    w.Shape(E::roRect, W::kFillNone | W::kStrokeUrl | W::kAllDefaults).Nums({10, 20, 30, 40});
    const uint32_t patch = w.Offset();
    w.U32(0).End();
    w.Patch(patch, w.Offset());
    // The second 0 selects bounding box units; the other gradients in these tests pass 1 there.
    w.Gradient(E::roLinearGradient, 0, 0, {0, 0, 1, 1}, {{0, kRed, 1.0}, {1, kBlue, 1.0}});
    // Large enough to hold a rectangle that reaches down to y = 60.
    CVGBench bench(64, 64);
    bench.SetOperands(w);
    ASSERT_TRUE(bench.Step());
    cairo_matrix_t m;
    cairo_pattern_get_matrix(cairo_get_source(bench.m_Cairo.GetContext()), &m);
    double x = 10, y = 20, x2 = 40, y2 = 60;
    cairo_matrix_transform_point(&m, &x, &y);
    cairo_matrix_transform_point(&m, &x2, &y2);
    EXPECT_NEAR(x, 0, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);
    EXPECT_NEAR(x2, 1, 1e-5);
    EXPECT_NEAR(y2, 1, 1e-5);
}

// A skew in the sequence consumes its angle and leaves the matrix alone. In a gradient's transform
// list the same code makes the step fail, whether the gradient is drawn or only passed over.
TEST_F(CVGElements, SkewsDoNothingInTheSequenceAndFailInGradientLists)
{
    for (uint8_t skew : {uint8_t(E::roSchewX), uint8_t(E::roSchewY)}) {
        SCOPED_TRACE(int(skew));
        W seq;
        seq.U8(skew).Num(0.7);
        CVGBench bench;
        bench.SetOperands(seq);
        ASSERT_TRUE(bench.Step());
        EXPECT_TRUE(bench.m_Stream.IsEOF());
        cairo_matrix_t m;
        cairo_get_matrix(bench.m_Cairo.GetContext(), &m);
        // These two terms would become non-zero if either skew were applied.
        EXPECT_EQ(m.xy, 0.0);
        EXPECT_EQ(m.yx, 0.0);

        const auto list = [skew](W& w) { w.U8(skew).Num(0.7); };
        // Drawn through a reference.
        W ref;
        ref.Shape(E::roRect, W::kFillUrl | W::kStrokeNone | W::kAllDefaults).Nums({0, 0, 16, 16});
        const uint32_t patch = ref.Offset();
        ref.U32(0).End();
        ref.Patch(patch, ref.Offset());
        ref.Gradient(E::roRadialGradient, 1, 1, {8, 8, 8}, 1, list, {{0, kRed, 1.0}});
        bench.SetOperands(ref);
        EXPECT_FALSE(bench.Step());
        // Skipped in the sequence.
        W skipped;
        skipped.Gradient(E::roRadialGradient, 0, 1, {8, 8, 8}, 1, list, {{0, kRed, 1.0}});
        bench.SetOperands(skipped);
        EXPECT_FALSE(bench.Step());
    }
}

// The message depends on the code: above 31 it is a reading error, while a code up to 31 that is
// no transform (transforms are 1 to 6) is a handling error.
TEST_F(CVGElements, BadTransformCodesInGradientListsAreLogged)
{
    struct Case {
        const char* name;
        uint16_t flags;
        bool reference;
        uint8_t code;
        const char* message;
    };
    const Case cases[] = {
        {"applied, code above 31", 1, true, 40, "> Error reading (handeling )operation type 40"},
        {"applied, no transform", 1, true, 21, "> Error handling operation type 21"},
        {"skipped, code above 31", 0, false, 32, "> Error reading (handeling )operation type 32"},
        {"skipped, no transform", 0, false, 0, "> Error handling operation type 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        // Without the rectangle, the gradient is the first operation and the step only passes over
        // it; its list is decoded all the same.
        if (c.reference) {
            w.Shape(E::roRect, W::kFillUrl | W::kStrokeNone | W::kAllDefaults).Nums({0, 0, 16, 16});
            const uint32_t patch = w.Offset();
            w.U32(0).End();
            w.Patch(patch, w.Offset());
        }
        // The list is a single code with no operands, and there are no stops, so the code itself
        // is what fails.
        w.Gradient(E::roLinearGradient, c.flags, 1, {0, 0, 1, 1}, 1, [&](W& g) { g.U8(c.code); }, {});
        CVGBench bench;
        bench.SetOperands(w);
        ScopedCaptureLog log;
        EXPECT_FALSE(bench.Step());
        EXPECT_EQ(log.Matching(c.message).size(), 1u);
        EXPECT_EQ(log.Matching("<Platform><").size(), 1u);
    }
}

// A transform in the sequence must still be in cairo's matrix after its step, so that later shapes
// are drawn through it.
TEST_F(CVGElements, TransformsStayInForce)
{
    struct Case {
        const char* name;
        std::function<void(W&)> op;
        double x, y; // where (1, 0) goes
    };
    // The matrix case gives (1 + 5, 2 + 6) = (6, 8). For the turn about (1, 1), the point (1, 0)
    // is (0, -1) from the centre, turns to (1, 0) and ends at (2, 1). The last case has a centre
    // with x = 0 but y = 1: treating it as the origin would give (0, 1) where (1, 2) is expected.
    const Case cases[] = {
        {"matrix", [](W& w) { w.U8(E::roMatrix).Nums({1, 2, 3, 4, 5, 6}); }, 6, 8},
        {"scale", [](W& w) { w.U8(E::roScale).Nums({3, 2}); }, 3, 0},
        {"translate", [](W& w) { w.U8(E::roTranslate).Nums({4, 5}); }, 5, 5},
        {"rotate about the origin", [](W& w) { w.U8(E::roRotate).Nums({M_PI / 2, 0, 0}); }, 0, 1},
        {"rotate about a centre", [](W& w) { w.U8(E::roRotate).Nums({M_PI / 2, 1, 1}); }, 2, 1},
        {"rotate about (0, y)", [](W& w) { w.U8(E::roRotate).Nums({M_PI / 2, 0, 1}); }, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        c.op(w);
        CVGBench bench;
        bench.SetOperands(w);
        ASSERT_TRUE(bench.Step());
        EXPECT_TRUE(bench.m_Stream.IsEOF());
        double x = 1, y = 0;
        cairo_user_to_device(bench.m_Cairo.GetContext(), &x, &y);
        // The tolerance leaves room for angles stored with two decimals.
        EXPECT_NEAR(x, c.x, 1e-2);
        EXPECT_NEAR(y, c.y, 1e-2);
    }
}

TEST_F(CVGElements, TableHandsOutElementsByCode)
{
    pz::CElementsMgr elements;
    ASSERT_TRUE(elements.Init());
    // Runs past 31, the last code with an element, so that lookups beyond the table are covered
    // too.
    for (int code = 0; code < 40; ++code) {
        SCOPED_TRACE(code);
        const auto op = static_cast<E::ERenderOperation>(code);
        // Codes 7 to 20 have no element object. Code 0 has one, though it is neither a transform
        // nor a reference target.
        const bool command = code >= 7 && code <= 20;
        EXPECT_EQ(elements.GetElement(op) != nullptr, !command && code <= 31);
        EXPECT_EQ(elements.GetUrlElement(op) != nullptr, code >= 27 && code <= 29);
        EXPECT_EQ(elements.GetTransformElement(op) != nullptr, code >= 1 && code <= 6);
    }
    // Callers share the object, so attributes read for one shape remain in it until the next shape
    // of that code is read.
    EXPECT_EQ(elements.GetElement(E::roRect), elements.GetElement(E::roRect)) << "one object per code";
}

} // namespace
} // namespace CVGElements_test
} // namespace qortest
