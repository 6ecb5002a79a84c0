#include "support/CanvasGLFixture.h"
#include "support/ImageCompare.h"
#include <Engine/ApiImpl/BasicShapesRendererImpl.h>

#include <cairo.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace BasicShapesGL_test {

using XY = qor::XyType<float>;

// Replays the shapes in the canvas's drawing callback, with the GL context current.
class ShapesOnRender : public qor::ICanvasListener {
public:
    void onRender(const qor::IOpenGLContext&) override
    {
        if (shapes) {
            shapes->RenderShapes(XY{0, 0}, XY{1, 1});
        }
    }
    qorImpl::CBasicShapesRenderer* shapes = nullptr;
};

// The same scene by cairo, without antialiasing: a black ground, a red rectangle and a green
// disc as the polygon of 4k points evenly spaced (vertices computed here, one call per point).
qortest::RgbaImage CairoScene(int size, float cx, float cy, float r, int points)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 8, 8, 32, 16);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        cairo_line_to(cr, cx + r * std::cos(a), cy - r * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    const qortest::RgbaImage image =
        qortest::ToRgba(cairo_image_surface_get_data(surface), size, size, cairo_image_surface_get_stride(surface),
                        qortest::PixelFormat::BGRX32);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return image;
}

// Pixels where the reference changes colour from a neighbour.
long long EdgePixels(const qortest::RgbaImage& image)
{
    long long edges = 0;
    for (int y = 1; y + 1 < image.height; ++y)
        for (int x = 1; x + 1 < image.width; ++x) {
            const unsigned char* p = image.At(x, y);
            for (const auto& d : {std::pair<int, int>(1, 0), {-1, 0}, {0, 1}, {0, -1}})
                if (std::memcmp(p, image.At(x + d.first, y + d.second), 3) != 0) {
                    ++edges;
                    break;
                }
        }
    return edges;
}

using BasicShapesGL = qortest::CanvasGLTest;

TEST_F(BasicShapesGL, FilledShapesMatchCairo)
{
    qorImpl::CScreen* screen = Make(Host(false, kSize, kSize));
    ASSERT_NE(screen, nullptr);
    ShapesOnRender listener;
    qorImpl::CCanvas* canvas = Canvas(&listener);
    ASSERT_EQ(canvas->AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    auto made = qorImpl::CBasicShapesRenderer::Produce(m_handles.back(), screen->GetRenderer());
    ASSERT_EQ(made.second, 0);
    listener.shapes = made.first;

    made.first->DrawRectangle(XY{0, 0}, XY{float(kSize), float(kSize)}, 0xFF000000, true, 1.0f);
    made.first->DrawRectangle(XY{8, 8}, XY{40, 24}, 0xFF0000FF, true, 1.0f);
    // Off the pixel grid, so that no pixel centre ties with an edge.
    made.first->DrawCircle(XY{44.25f, 43.75f}, 12.0f, 0xFF00FF00, true);
    ASSERT_EQ(screen->Render(), 0);
    qortest::RgbaImage actual = Harness().ReadPixels();
    // The screen keeps the destination alpha (its colour mask leaves it): compare colours only.
    for (std::size_t i = 3; i < actual.px.size(); i += 4)
        actual.px[i] = 255;
    listener.shapes = nullptr;
    made.first->Release();

    const int points = 4 * int(renderer::CEllipse::QuadrantSteps(12.0f, 12.0f));
    const qortest::RgbaImage expected = CairoScene(kSize, 44.25f, 43.75f, 12, points);
    qortest::WritePng(actual, qortest::ImageOutputFolder() + "/basic_shapes_gl.png");
    const qortest::ImageDifference diff = qortest::CompareImages(actual, expected, 2);
    const long long edges = EdgePixels(expected);
    // Rasterisation rules differ only on edges: at most 1 % of them may be off.
    EXPECT_LE(diff.pixelsOff * 100, edges) << diff.pixelsOff << " of " << edges << " edge pixels off, first at "
                                           << diff.firstX << ", " << diff.firstY;
    if (diff.pixelsOff * 100 > edges) {
        EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2));
    }
}

} // namespace BasicShapesGL_test
} // namespace
