// A screen's frame under real GL: two overlapping simple views of different colours, the higher
// id drawn over the lower, compared with the image painted by hand.
#include <Sphere/ScreenController.h>
#include <Sphere/SimpleView.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

namespace {
namespace ScreenControllerGL_test {

constexpr int kSize = 128;

class ScreenControllerGL : public qortest::RendererGLTest {
protected:
    ScreenControllerGL() : RendererGLTest(kSize) {}
};

struct TBox {
    float x, y, width, height; // fractions of the screen
    unsigned int colour;       // 0xAABBGGRR
    unsigned char rgba[4];
};

TEST_F(ScreenControllerGL, HigherViewIsDrawnOverTheLower)
{
    ClearOpaqueBlack();
    ScreenController screen(kSize, kSize, 96, 1.0f);
    screen.SetGLWrappers(&Renderer(), nullptr);
    const TBox boxes[] = {
        {0.125f, 0.25f, 0.5f, 0.5f, 0xFF0000FFu, {255, 0, 0, 255}},
        {0.375f, 0.125f, 0.5f, 0.5f, 0xFFFF0000u, {0, 0, 255, 255}},
    };
    for (const TBox& box : boxes) {
        IScreen::TViewRecord made = screen.CreateView(box.x, box.y, box.width, box.height, 1);
        ASSERT_GT(made.second, 0);
        static_cast<SimpleView*>(made.first.get())->SetBackgroundColor(box.colour);
    }
    ASSERT_EQ(screen.Render(), 0);

    // The views' y counts GL's rows from the bottom; the read-back image starts at the top row.
    qortest::RgbaImage expected(kSize, kSize, 0, 0, 0, 255);
    for (const TBox& box : boxes) {
        const int left = int(box.x * kSize), bottom = int(box.y * kSize);
        const int width = int(box.width * kSize), height = int(box.height * kSize);
        for (int row = bottom; row < bottom + height; ++row)
            for (int column = left; column < left + width; ++column) {
                unsigned char* p = expected.At(column, kSize - 1 - row);
                for (int c = 0; c < 4; ++c)
                    p[c] = box.rgba[c];
            }
    }
    EXPECT_TRUE(qortest::ImagesMatch(Read(), expected, 1));
}

} // namespace ScreenControllerGL_test
} // namespace
