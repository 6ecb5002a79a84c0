// The texture atlas under real GL, in both contexts: alpha images with rows in GL's unpack layout,
// placed on two shelves of an atlas the renderer made, read back exactly through a quad in the
// texture-alpha mode, and every texel that no image covers reads 0.
#include <Renderer/IRenderer.h>
#include <Renderer/ITextureAtlas.h>
#include <support/GLHarness.h>
#include <support/ImageCompare.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <vector>

namespace {
namespace TextureAtlasGL_test {

using renderer::ITextureAtlas;
using renderer::TColor;
using R = renderer::IRenderer;

constexpr int kAtlas = 16;
constexpr int kSize = 64; // the viewport: 4 x 4 pixels per texel

class TextureAtlasGL : public qortest::RendererGLTest {
protected:
    void TearDown() override
    {
        if (m_atlas != nullptr)
            m_atlas->Release();
        qortest::RendererGLTest::TearDown();
    }

    ITextureAtlas* m_atlas = nullptr;
};

TEST_F(TextureAtlasGL, PlacedAlphaImagesReadBackExactlyAndUncoveredTexelsAreZero)
{
    struct Image {
        uint32 width, height;
        std::vector<uint8> rows; // each padded to 4 bytes, the padding 0xEE that must not show
        int x, y;                // where it lands
    };
    std::vector<Image> images = {
        {3, 2, {10, 20, 30, 0xEE, 40, 50, 60, 0xEE}, 0, 0},
        {5, 3, {1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE, 6, 7, 8, 9, 10, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 0xEE, 0xEE, 0xEE},
         3, 0},
        // Too wide for the first shelf: below its tallest image.
        {9, 1, {101, 102, 103, 104, 105, 106, 107, 108, 109, 0xEE, 0xEE, 0xEE}, 0, 3},
        {6, 2, {201, 202, 203, 204, 205, 206, 0xEE, 0xEE, 207, 208, 209, 210, 211, 255, 0xEE, 0xEE}, 9, 3},
    };
    ASSERT_TRUE(Renderer().Produce(m_atlas));
    ASSERT_NE(m_atlas, nullptr);
    ASSERT_TRUE(m_atlas->Construct(R::EClr_A8, kAtlas, kAtlas));
    std::vector<uint8> expected(kAtlas * kAtlas, 0);
    for (const Image& image : images) {
        pz::Envelope<float> texCoords;
        bool reset = true;
        ASSERT_TRUE(m_atlas->AddTexture(ITextureAtlas::TTextureData{image.width, image.height, image.rows.data(), 0, 0, 0, 0},
                                        texCoords, reset, false));
        ASSERT_FALSE(reset);
        ASSERT_EQ(texCoords.left * kAtlas, float(image.x));
        ASSERT_EQ(texCoords.top * kAtlas, float(image.y));
        const size_t stride = (image.width + 3) / 4 * 4;
        for (uint32 row = 0; row < image.height; ++row)
            for (uint32 col = 0; col < image.width; ++col)
                expected[(image.y + row) * kAtlas + image.x + col] = image.rows[row * stride + col];
    }
    ASSERT_NE(m_atlas->GetTextureId(), 0xFFFFFFFFu);

    // The atlas filters linearly; nearest sampling reads each texel alone.
    m_atlas->SetActive();
    QOpenGLFunctions& gl = Harness().Gl();
    gl.glBindTexture(GL_TEXTURE_2D, m_atlas->GetTextureId());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Renderer().SetClearColor(TColor(0, 0, 0, 255));
    Renderer().ClearBuffers();
    Renderer().SetColor(TColor(255, 255, 255, 255));
    Renderer().SetFlag(R::EFlg_TextureAlpha);
    // The atlas's top row at the top of the screen.
    static const float positions[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    static const float texCoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    Renderer().DrawTriangleStrip(R::TPolygonUnpacked{4, positions, texCoords, nullptr, nullptr, 0, nullptr});
    Renderer().FlushDrawCalls();
    const qortest::RgbaImage screen = Harness().ReadPixels();
    const int cell = kSize / kAtlas;
    for (int y = 0; y < kAtlas; ++y) {
        for (int x = 0; x < kAtlas; ++x) {
            const unsigned char* p = screen.At(x * cell + cell / 2, y * cell + cell / 2);
            EXPECT_EQ(int(p[3]), int(expected[y * kAtlas + x])) << "texel " << x << ", " << y;
        }
    }
}

} // namespace TextureAtlasGL_test
} // namespace
