// Vector-graphics icons against the test's own cairo drawing of them: gradients, transformed
// paths and translucent strokes, at a target size (post-processed) and at a rotated scale, on
// both colour types.
#include "CVGTest.h"
#include "support/CVGSampleIcons.h"
#include "support/ImageCompare.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace qortest {
namespace CVGPixels_test {
namespace {

using W = CvgWriter;
using E = pz::IElement;

// The writer calls of a sample icon.
CvgSampleIcon Sample(int i) { return CvgSampleIcons()[std::size_t(i)]; }

// One icon, written as an image and drawn directly with cairo in its own 48 x 48 units.
struct Icon {
    const char* name;
    std::function<void(W&)> write;
    // Paints the picture that write encodes, on a context whose transform Reference has already
    // set through place. It may leave transform, line and fill settings changed, because each
    // reference drawing gets a context of its own.
    std::function<void(cairo_t*)> draw;
};

void Rgb(cairo_t* cr, double r, double g, double b, double a = 1.0) { cairo_set_source_rgba(cr, r, g, b, a); }

Icon Gradients()
{
    return {"gradients",
            Sample(0).write,
            [](cairo_t* cr) {
                cairo_pattern_t* radial = cairo_pattern_create_radial(24, 24, 0, 24, 24, 20);
                cairo_pattern_add_color_stop_rgba(radial, 0, 1, 0, 0, 1);
                cairo_pattern_add_color_stop_rgba(radial, 1, 0, 0, 1, 1);
                // The arc starts at angle 0, which is (24 + 20, 24) = (44, 24). Moving there first
                // makes the line that cairo would add from the current point zero long.
                cairo_move_to(cr, 44, 24);
                cairo_arc(cr, 24, 24, 20, 0, 2 * M_PI);
                cairo_set_source(cr, radial);
                cairo_fill_preserve(cr);
                // The context holds its own reference to the source pattern, so this gives up just
                // the creator's reference.
                cairo_pattern_destroy(radial);
                Rgb(cr, 0, 0, 0);
                cairo_set_line_width(cr, 2);
                cairo_stroke(cr);

                // Gradient space -> box units (moved by 0.1) -> the rectangle.
                cairo_pattern_t* linear = cairo_pattern_create_linear(0, 0, 1, 0);
                cairo_pattern_add_color_stop_rgba(linear, 0, 0, 1, 0, 0.8);
                cairo_pattern_add_color_stop_rgba(linear, 1, 1, 1, 0, 0.4);
                // A pattern matrix maps user space to pattern space, so the forward mapping is
                // built first and then inverted. Gradient x = 0 goes to 0.1 in box units and to 6
                // + 0.1 * 36 = 9.6 in the icon; x = 1 goes to 45.6, beyond the rectangle's right
                // edge at 42. Left of 9.6 the first stop's colour is padded out.
                cairo_matrix_t toBox, shift, m;
                cairo_matrix_init_translate(&toBox, 6, 30);
                cairo_matrix_scale(&toBox, 36, 12);
                cairo_matrix_init_translate(&shift, 0.1, 0);
                // cairo applies the first operand first: the shift happens in box units, before
                // the scaling to 36 x 12. Swapped operands would shift by 0.1 icon units instead
                // of 3.6.
                cairo_matrix_multiply(&m, &shift, &toBox);
                cairo_matrix_invert(&m);
                cairo_pattern_set_matrix(linear, &m);
                cairo_rectangle(cr, 6, 30, 36, 12);
                cairo_set_source(cr, linear);
                cairo_fill(cr);
                cairo_pattern_destroy(linear);
            }};
}

Icon TransformedPath()
{
    return {"transformed path",
            Sample(1).write,
            [](cairo_t* cr) {
                // The call made last acts on the points first: they are scaled by 0.9 about the
                // origin, then turned about (24, 24), then moved by (4, 2). Reordering these calls
                // gives another picture.
                cairo_translate(cr, 4, 2);
                cairo_translate(cr, 24, 24);
                cairo_rotate(cr, double(0.3f)); // the image holds floats
                cairo_translate(cr, -24, -24);
                cairo_scale(cr, double(0.9f), double(0.9f));
                cairo_move_to(cr, 8, 8);
                cairo_curve_to(cr, 16, 0, 32, 0, 40, 8);
                cairo_curve_to(cr, 48, 16, 44, 30, 30, 40);
                // The same primitives as the commands, so that cairo's rounding of the current
                // point (which horizontal and vertical lines read back) agrees.
                double cx, cy;
                cairo_rel_line_to(cr, -10, 0);
                cairo_rel_line_to(cr, -6, -10);
                cairo_get_current_point(cr, &cx, &cy);
                cairo_line_to(cr, cx, 20);
                cairo_close_path(cr);
                // A square from (18, 18) to (30, 30) inside the first outline, drawn in the same
                // direction.
                cairo_move_to(cr, 18, 18);
                cairo_rel_line_to(cr, 12, 0);
                cairo_rel_line_to(cr, 0, 12);
                cairo_get_current_point(cr, &cx, &cy);
                cairo_line_to(cr, 18, cy);
                cairo_close_path(cr);
                // Both outlines wind the same way, so the default winding rule would fill the
                // inner square as well. Even-odd crosses two edges there and leaves a hole.
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                Rgb(cr, 0xCC / 255.0, 0x66 / 255.0, 0x33 / 255.0);
                cairo_fill_preserve(cr);
                // The path's transform is still in force, so the pen is scaled with it: 1.5
                // becomes 1.35 icon units.
                cairo_set_line_width(cr, 1.5);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                Rgb(cr, 0x20 / 255.0, 0x20 / 255.0, 0x20 / 255.0);
                cairo_stroke(cr);
            }};
}

Icon TranslucentStrokes()
{
    return {"translucent strokes",
            Sample(2).write,
            [](cairo_t* cr) {
                cairo_move_to(cr, 6, 40);
                cairo_line_to(cr, 20, 8);
                cairo_line_to(cr, 30, 36);
                cairo_line_to(cr, 42, 6);
                cairo_set_line_width(cr, 5);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
                Rgb(cr, 1, 0, 0, 0.5);
                cairo_stroke(cr);
                cairo_move_to(cr, 4, 24);
                cairo_line_to(cr, 44, 24);
                cairo_set_line_width(cr, 3);
                // Square caps lengthen the line by half its width at each end, so it covers x from
                // 2.5 to 45.5. Cap and join stay set in the context, so a later stroke has to
                // replace what it does not want.
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
                Rgb(cr, 0, 0, 1, 0.6);
                cairo_stroke(cr);
                // The save and restore confine the scaling to building the ellipse. The path
                // survives the restore, while the 1-unit stroke below is drawn with an unscaled
                // pen; under the 14 x 8 scale its width would vary around the outline.
                cairo_save(cr);
                cairo_translate(cr, 24, 30);
                cairo_scale(cr, 14, 8);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                Rgb(cr, 0, 1, 0, 0.4);
                cairo_fill_preserve(cr);
                cairo_set_line_width(cr, 1);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                Rgb(cr, 0, 0, 0, 0.7);
                cairo_stroke(cr);
            }};
}

// The test's own drawing on a w x h surface of transparent white, set up by place.
RgbaImage Reference(int w, int h, const std::function<void(cairo_t*)>& place, const Icon& icon)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = 0x00FFFFFF;
    // The pixels were written behind cairo's back, so it has to be told before it draws on them.
    // Colour above alpha is not proper premultiplied data, but it makes cairo's blend come out as
    // colour over white with the coverage in alpha: half-covered red gives about (255, 127, 127,
    // 128).
    cairo_surface_mark_dirty(surface);
    cairo_t* cr = cairo_create(surface);
    place(cr);
    icon.draw(cr);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before it is read, and the conversion must come before
    // the surface is destroyed, since data belongs to the surface.
    cairo_surface_flush(surface);
    RgbaImage out = ToRgba(data, w, h, stride, PixelFormat::BGRA32);
    cairo_surface_destroy(surface);
    return out;
}

// Straight alpha from cairo's blend over transparent white.
void Straighten(RgbaImage& img)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            unsigned char* p = img.At(x, y);
            // Alpha 0 would divide by zero, and at 255 there is no white left to remove.
            const double a = p[3];
            if (a == 0 || a == 255)
                continue;
            // Takes out the white share and divides by alpha. With alpha 128 the share is 127, so
            // 127 becomes 0 and 255 becomes (255 - 127) * 255 / 128 = 255. Rounding in the blend
            // can overshoot: 126 gives -2, hence the clamp.
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<unsigned char>(
                    std::clamp(std::lround((p[k] - 255.0 * (255.0 - a) / 255.0) * 255.0 / a), 0L, 255L));
        }
}

// Fully transparent pixels compare by alpha alone: their colour is the edge rule's business.
void ClearTransparent(RgbaImage& img)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.At(x, y)[3] == 0)
                std::fill(img.At(x, y), img.At(x, y) + 3, 0);
}

class CVGPixels : public CVGTest {
protected:
    static std::vector<Icon> Icons() { return {Gradients(), TransformedPath(), TranslucentStrokes()}; }
};

TEST_F(CVGPixels, SizedIconsMatchCairo)
{
    struct Target {
        Img::PColorTypes type;
        bool sysImage;
        float w, h;
    };
    const Target targets[] = {
        {Img::ctRGB, false, 48, 48},
        {Img::ctBGR, false, 30.4f, 36.6f},
        {Img::ctRGB, true, 64, 64},
    };
    for (const Icon& icon : Icons()) {
        W image;
        icon.write(image);
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(icon.name) + " " + std::to_string(t.type) + " " + std::to_string(t.w));
            Img target;
            ASSERT_TRUE(target.Create(1, 1, Img::clrDepthRGBA, t.type, 0));
            ASSERT_TRUE(LoadSized(target, image.Image(), t.w, t.h, t.sysImage));
            // The surface size is rounded but the scale below uses the exact request: 30.4 x 36.6
            // gives 30 x 37 pixels, drawn at 30.4 / 48 and 36.6 / 48.
            const int w = int(std::lround(t.w)), h = int(std::lround(t.h));
            RgbaImage expected = Reference(w, h, [&](cairo_t* cr) { cairo_scale(cr, t.w / 48.0f, t.h / 48.0f); }, icon);
            Straighten(expected);
            RgbaImage actual = ToRgba(target, true);
            // Must follow the straightening, and is done to both images so that they differ in
            // nothing but what the comparison is meant to see.
            ClearTransparent(expected);
            ClearTransparent(actual);
            EXPECT_TRUE(ImagesMatch(actual, expected, 2));
        }
    }
}

TEST_F(CVGPixels, RotatedScaledIconsMatchCairo)
{
    struct Target {
        Img::PColorTypes type;
        float scale;
        double angle;
    };
    const Target targets[] = {{Img::ctRGB, 1.5f, 0.6}, {Img::ctBGR, 0.75f, -2.0}, {Img::ctBGR, 1.0f, M_PI / 2}};
    for (const Icon& icon : Icons()) {
        W image;
        icon.write(image);
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(icon.name) + " " + std::to_string(t.angle));
            Img target;
            ASSERT_TRUE(target.Create(1, 1, Img::clrDepthRGBA, t.type, 0));
            ASSERT_TRUE(LoadScaled(target, image.Image(), t.scale, t.scale, t.angle));
            const double s = 48.0 * t.scale;
            // Side of the upright square around the turned icon. At scale 1.5 and angle 0.6, s is
            // 72 and the extent 72 * (0.825 + 0.565), about 100.08, so n is 100. The absolute
            // values matter for -2.0, where sine and cosine are both negative.
            const double extent = s * (std::fabs(std::cos(t.angle)) + std::fabs(std::sin(t.angle)));
            const int n = int(extent + 0.5);
            ASSERT_EQ(target.GetWidth(), n);
            ASSERT_EQ(target.GetHeight(), n);
            // Not straightened, unlike the sized case: a scaled load is expected to hold cairo's
            // blend over transparent white as it is, colours of transparent pixels included.
            const RgbaImage expected = Reference(
                n, n,
                [&](cairo_t* cr) {
                    // Centred by the exact extent, not the rounded one.
                    cairo_translate(cr, (extent - s) / 2, (extent - s) / 2);
                    cairo_scale(cr, t.scale, t.scale);
                    // The turn is about (48 - 1) / 2 = 23.5, not about 24. In a quarter turn a
                    // point's new x is therefore 47 - y, and the picture lies one unit further
                    // left than a turn about 24 would put it.
                    cairo_translate(cr, 23.5, 23.5);
                    cairo_rotate(cr, double(float(t.angle)));
                    cairo_translate(cr, -23.5, -23.5);
                },
                icon);
            EXPECT_TRUE(ImagesMatch(ToRgba(target, true), expected, 2));
        }
    }
}

} // namespace
} // namespace CVGPixels_test
} // namespace qortest
