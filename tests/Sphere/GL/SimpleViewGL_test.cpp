// The simple view's frame under real GL: its clear reaches exactly its rectangle of the
// framebuffer, in its background colour, and the pixels around it keep what was there.
#include <Sphere/SimpleView.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

namespace {
namespace SimpleViewGL_test {

using SimpleViewGL = qortest::RendererGLTest;

TEST_F(SimpleViewGL, ClearsOnlyItsRectangleInItsBackground)
{
    // What lies outside the view: opaque green over the whole framebuffer.
    Renderer().SetClearColor(renderer::TColor(0, 255, 0, 255));
    Renderer().ClearBuffers();

    const int x = 8, y = 8, width = 16, height = 24;
    SimpleView view(1, float(x), float(y), float(width), float(height), &Renderer(), nullptr, 96, 1.0, nullptr);
    view.SetBackgroundColor(0x80FF0000u); // 0xAABBGGRR: blue at half alpha
    int drawn = 0;
    view.RegisterRenderCallback(pz::function<void, renderer::IRenderer*, renderer::IFontRenderer*>(
        [&](renderer::IRenderer* r, renderer::IFontRenderer*) { drawn += r == &Renderer(); }));
    view.Render();
    EXPECT_EQ(drawn, 1);

    // The view's y counts GL's rows from the bottom; the read-back image starts at the top row.
    qortest::RgbaImage expected(kRendererGLSize, kRendererGLSize, 0, 255, 0, 255);
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) {
            unsigned char* p = expected.At(column, kRendererGLSize - 1 - row);
            p[0] = 0;
            p[1] = 0;
            p[2] = 255;
            p[3] = 128;
        }
    const qortest::RgbaImage actual = Read();
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 1));
    // Outside the rectangle nothing moved at all.
    for (int row = 0; row < kRendererGLSize; ++row)
        for (int column = 0; column < kRendererGLSize; ++column) {
            const bool inside = column >= x && column < x + width && row >= kRendererGLSize - y - height &&
                                row < kRendererGLSize - y;
            if (inside)
                continue;
            const unsigned char* p = actual.At(column, row);
            ASSERT_TRUE(p[0] == 0 && p[1] == 255 && p[2] == 0 && p[3] == 255) << column << "," << row;
        }
}

} // namespace SimpleViewGL_test
} // namespace
