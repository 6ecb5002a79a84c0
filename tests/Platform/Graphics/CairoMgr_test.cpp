// The cairo drawing manager: channel order on both colour types, colour replacement, stroke
// settings, the bounding-box pattern matrix and the 16-bit surface limits.
#include "CVGTest.h"

namespace qortest {
namespace CairoMgr_test {
namespace {

using Cairo = pz::CCairoMgr;

struct Point {
    double x, y;
};
// The coordinates come in by value and cairo transforms them in place, so the caller's numbers
// stay as they were.
Point Apply(const cairo_matrix_t& m, double x, double y)
{
    cairo_matrix_transform_point(&m, &x, &y);
    return {x, y};
}

using CairoMgr = CVGTest;

// The colour 0x0000FF carries red in its low byte. A ctRGB target must store that red in byte 0
// and a ctBGR target in byte 2, so the same call gives the words 0xFF0000FF and 0xFFFF0000.
TEST_F(CairoMgr, RedLandsInTheTargetsRByte)
{
    struct Case {
        Img::PColorTypes type;
        int rByte, bByte;
    };
    for (const Case& c : {Case{Img::ctRGB, 0, 2}, Case{Img::ctBGR, 2, 0}}) {
        SCOPED_TRACE(c.type);
        CVGBench bench(4, 4, c.type);
        bench.m_Cairo.SetColor(0x0000FF, 1.0f);
        bench.m_Cairo.DrawRect(0, 0, 4, 4);
        bench.m_Cairo.Fill();
        const uint32_t px = bench.Pixel(1, 1);
        EXPECT_EQ(px >> (8 * c.rByte) & 0xFF, 255u);
        EXPECT_EQ(px >> (8 * c.bByte) & 0xFF, 0u);
        EXPECT_EQ(px >> 8 & 0xFF, 0u);
        EXPECT_EQ(px >> 24, 255u);
    }
}

TEST_F(CairoMgr, ReplacingManagerReplacesFlatColoursNotStops)
{
    Img target;
    ASSERT_TRUE(target.Create(8, 4, Img::clrDepthRGBA, Img::ctRGB, 0));
    pz::CCairoMgrEx cairo;
    cairo.SetReplacement(0x0000FF, 0x00FF00);
    {
        Img::PLock lock(target);
        ASSERT_TRUE(cairo.CreateImage(target.GetImage(), Cairo::ifARGB32, Cairo::icRGB, 8, 4, target.GetStride()));
    }
    cairo.SetColor(0x0000FF, 1.0f);
    cairo.DrawRect(0, 0, 4, 4);
    cairo.Fill();
    // Starts an empty path so that the gradient fill covers only the right half and cannot paint
    // over the flat rectangle.
    cairo.NewPath();
    Cairo::TStops stops;
    // Both stops hold the replaced colour, so every point of the gradient has the same value and
    // the pixel can be compared exactly, without interpolation.
    stops.push_back({0.0f, 0x0000FF, 1.0f});
    stops.push_back({1.0f, 0x0000FF, 1.0f});
    cairo_pattern_t* pattern = cairo.SetLinearGradient(4, 0, 8, 0, stops);
    ASSERT_NE(pattern, nullptr);
    cairo.SetSource(pattern);
    // Drops the caller's reference. The fill below still draws with the pattern, so the source has
    // to hold a reference of its own.
    cairo_pattern_destroy(pattern);
    cairo.DrawRect(4, 0, 4, 4);
    cairo.Fill();
    // The fixture's Pixel reads the target's memory without flushing the surface, unlike the
    // bench's, so the manager lets go of its resources before the pixels are read.
    cairo.UnloadResources();
    EXPECT_EQ(Pixel(target, 1, 1), 0xFF00FF00u) << "flat colour drawn as its replacement";
    EXPECT_EQ(Pixel(target, 6, 1), 0xFF0000FFu) << "gradient stops are never replaced";
}

// Round and bevel are not cairo's defaults (butt and miter), so a setter that fell back to the
// default on an unknown value would show here. The caps are tried on both sides of the valid
// range, 3 and -1.
TEST_F(CairoMgr, UnknownCapsAndJoinsKeepThePreviousOnes)
{
    CVGBench bench;
    cairo_t* cr = bench.m_Cairo.GetContext();
    bench.m_Cairo.SetLineCap(Cairo::lcRound);
    bench.m_Cairo.SetLineCap(3);
    EXPECT_EQ(cairo_get_line_cap(cr), CAIRO_LINE_CAP_ROUND);
    bench.m_Cairo.SetLineCap(-1);
    EXPECT_EQ(cairo_get_line_cap(cr), CAIRO_LINE_CAP_ROUND);
    bench.m_Cairo.SetLineJoin(Cairo::ljBevel);
    bench.m_Cairo.SetLineJoin(3);
    EXPECT_EQ(cairo_get_line_join(cr), CAIRO_LINE_JOIN_BEVEL);
}

// A pattern matrix leads from user space to pattern space, so the box (10, 20)-(40, 60) has to
// give x' = (x - 10) / 30 and y' = (y - 20) / 40. Its centre (25, 40) then lands on (0.5, 0.5).
TEST_F(CairoMgr, BoxMapsOntoTheUnitSquare)
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0, 1, 1);
    Cairo::SetPatternMatrix(pattern, pz::Envelope<float>(10, 20, 40, 60, false));
    cairo_matrix_t m;
    cairo_pattern_get_matrix(pattern, &m);
    cairo_pattern_destroy(pattern);
    const Point a = Apply(m, 10, 20), b = Apply(m, 40, 60), c = Apply(m, 25, 40);
    EXPECT_NEAR(a.x, 0, 1e-9);
    EXPECT_NEAR(a.y, 0, 1e-9);
    EXPECT_NEAR(b.x, 1, 1e-9);
    EXPECT_NEAR(b.y, 1, 1e-9);
    EXPECT_NEAR(c.x, 0.5, 1e-9);
    EXPECT_NEAR(c.y, 0.5, 1e-9);
}

TEST_F(CairoMgr, MatrixOperationsCompose)
{
    // Transform: m first, then the other; translate and rotate act before m.
    cairo_matrix_t m, scale;
    Cairo::SetIdentityMatrix(m);
    Cairo::Translate(5, 0, m);
    cairo_matrix_init_scale(&scale, 2, 2);
    Cairo::Transform(m, scale);
    // (1, 1) is moved to (6, 1) and then doubled to (12, 2). With the scale first the result would
    // be (7, 2).
    Point p = Apply(m, 1, 1);
    EXPECT_NEAR(p.x, 12, 1e-9);
    EXPECT_NEAR(p.y, 2, 1e-9);

    // A rotation about a centre other than the origin keeps the centre in place.
    Cairo::SetIdentityMatrix(m);
    Cairo::Rotate(float(M_PI / 2), 10, 10, m);
    p = Apply(m, 10, 10);
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 10, 1e-5);
    // The offset (1, 0) from the centre turns into (0, 1), which gives (10, 11). The angle is a
    // float, hence the wider tolerance of 1e-5.
    p = Apply(m, 11, 10);
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 11, 1e-5);
    // Rotate adds to what the matrix already holds, so it is reset before the next case.
    Cairo::SetIdentityMatrix(m);
    Cairo::Rotate(float(M_PI / 2), 0, 0, m);
    p = Apply(m, 1, 0);
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);

    // A zero scale makes the determinant 0, so there is no inverse and the call must report
    // failure.
    cairo_matrix_init_scale(&m, 0, 1);
    EXPECT_FALSE(Cairo::InvertMatrix(m));
}

TEST_F(CairoMgr, SurfacesOutsideTheSixteenBitSizesAreRefused)
{
    // Sized for the widest accepted surface, 2 rows of 32764 bytes. The 32768-row case would need
    // 131072 bytes, so it has to be refused before anything touches the pixels.
    std::vector<unsigned char> data(4u * 8191u * 2u);
    struct Case {
        const char* name;
        Cairo::EImageFormat format;
        int w, h, stride;
        bool ok;
    };
    const Case cases[] = {
        {"widest", Cairo::ifARGB32, 8191, 2, 8191 * 4, true},
        {"stride past 32767", Cairo::ifARGB32, 8192, 1, 8192 * 4, false},
        {"height past 32767", Cairo::ifARGB32, 1, 32768, 4, false},
        {"invalid format", Cairo::ifInvalid, 4, 4, 16, false},
        {"stride too small for cairo", Cairo::ifARGB32, 4, 4, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cairo cairo;
        EXPECT_EQ(cairo.CreateImage(data.data(), c.format, Cairo::icRGB, c.w, c.h, c.stride), c.ok);
        // A refused image must leave neither a surface nor a context behind. The manager is new in
        // each case, so nothing can remain from an earlier success.
        EXPECT_EQ(cairo.GetSurface() != nullptr, c.ok);
        EXPECT_EQ(cairo.GetContext() != nullptr, c.ok);
    }
}

} // namespace
} // namespace CairoMgr_test
} // namespace qortest

namespace qortest {
namespace CairoMgr_test {
namespace {

TEST_F(CairoMgr, ArcsAndPensBeyondTheDeviceRangeAreRefused)
{
    // cairo would split such arcs and pens into ever more pieces (time and room without bound).
    CVGBench bench;
    Cairo& cairo = bench.m_Cairo;
    EXPECT_TRUE(cairo.DrawCircle(8, 8, 4e6f));
    // Clears the accepted circle, or the current-point check below would see its path instead of
    // what the refused calls left.
    cairo.NewPath();
    EXPECT_FALSE(cairo.DrawCircle(8, 8, 1e7f));
    EXPECT_FALSE(cairo.DrawEllipse(8, 8, 1, 1e30f));
    EXPECT_FALSE(cairo.DrawCircle(8, 8, INFINITY));
    EXPECT_FALSE(cairo_has_current_point(cairo.GetContext())) << "nothing added";
    // The device range counts, not the user one.
    cairo.Scale(1e4f, 1e4f);
    // The scale turns this radius into 1e3 * 1e4 = 1e7 device units, the size refused above
    // without a scale. The unit ellipse that follows comes to only 1e4 and passes.
    EXPECT_FALSE(cairo.DrawCircle(0, 0, 1e3f));
    EXPECT_TRUE(cairo.DrawEllipse(0, 0, 1, 1));
    cairo.NewPath();
    cairo.DrawLine(0, 0, 1, 1);
    // The pen is scaled as well: 1e4 * 1e4 = 1e8 device units is refused, while a width of 1 gives
    // 1e4 and is stroked.
    cairo.SetLineWidth(1e4f);
    EXPECT_FALSE(cairo.Stroke());
    cairo.SetLineWidth(1);
    EXPECT_TRUE(cairo.Stroke());
}

} // namespace
} // namespace CairoMgr_test
} // namespace qortest
