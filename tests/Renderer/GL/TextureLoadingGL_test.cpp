// Textures under real GL, in both contexts: raw layers drawn over the whole viewport come out the
// right way up and unsheared at any row alignment, as does an odd-width BMP file; an alpha texture
// in the alpha mode; textures loaded again after a reset and in a new context; a framebuffer
// texture drawn into and sampled, also when another framebuffer is made meanwhile; a file beyond
// the context's texture size refused; and a read-back of odd rows stays inside the caller's buffer.
#include <Platform/Strings/DString.h>
#include <Renderer/IRenderer.h>
#include <Renderer/RendererTypes.h>
#include <support/GLHarness.h>
#include <support/ImageCompare.h>
#include <support/RendererGLTest.h>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
namespace TextureLoadingGL_test {

using renderer::TColor;
using R = renderer::IRenderer;

constexpr int kSize = 64;

class TextureLoadingGL : public qortest::RendererGLTest {
protected:
    // Draws the texture over the viewport in the colour mode's flag, its first row at the top,
    // and reads the screen.
    qortest::RgbaImage DrawTexture(uint32 id, int32 mode = R::EFlg_Textured, TColor color = TColor(255, 255, 255, 255))
    {
        Renderer().SetClearColor(TColor(0, 0, 0, 255));
        Renderer().ClearBuffers();
        Renderer().SetColor(color);
        Renderer().SetFlag(mode);
        Renderer().SetActiveTexture(id);
        static const float positions[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        static const float texCoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
        Renderer().DrawTriangleStrip(R::TPolygonUnpacked{4, positions, texCoords, nullptr, nullptr, 0, nullptr});
        Renderer().FlushDrawCalls();
        return Harness().ReadPixels();
    }
    static R::TTextureParam Param(int32 width, int32 height, R::TColorFormat format, int32 alignment)
    {
        R::TTextureParam param;
        param.width = width;
        param.height = height;
        param.format = format;
        param.alignment = alignment;
        param.minFilter = R::EFilter_Nearest;
        param.magFilter = R::EFilter_Nearest;
        return param;
    }
    // The texel that the pixel at the centre of cell (cx, cy) of a w x h grid shows.
    static const unsigned char* Cell(const qortest::RgbaImage& image, int cx, int cy, int w, int h)
    {
        return image.At((2 * cx + 1) * kSize / (2 * w), (2 * cy + 1) * kSize / (2 * h));
    }
};

TEST_F(TextureLoadingGL, RawLayersComeOutTheRightWayUpAndUnsheared)
{
    struct Case {
        const char* name;
        int32 width, height;
        R::TColorFormat format;
        int32 alignment;
        std::vector<uint8> texels;
    };
    const Case cases[] = {
        {"2 x 2 RGBA quadrants", 2, 2, R::EClr_RGBA32_8_8_8_8, 4,
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255}},
        // Rows of 9 bytes, no padding.
        {"3 x 2 RGB at alignment 1", 3, 2, R::EClr_RGB24_8_8_8, 1,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        const void* layers[1] = {c.texels.data()};
        const uint32 id = Renderer().LoadTexture(Param(c.width, c.height, c.format, c.alignment), layers);
        ASSERT_NE(id, 0xFFFFFFFFu) << c.name;
        const qortest::RgbaImage image = DrawTexture(id);
        const int bytes = int(R::GetColorBits(c.format)) / 8;
        for (int i = 0; i < c.width * c.height; ++i) {
            const unsigned char* p = Cell(image, i % c.width, i / c.width, c.width, c.height);
            const uint8* texel = c.texels.data() + bytes * i;
            EXPECT_EQ(std::vector<int>(p, p + 3), std::vector<int>(texel, texel + 3)) << c.name << ", texel " << i;
        }
    }
}

TEST_F(TextureLoadingGL, TexturesLoadAgainAfterAResetAndInANewContext)
{
    const uint8 texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    const void* layers[1] = {texels};
    const R::TTextureParam param = Param(2, 2, R::EClr_RGBA32_8_8_8_8, 4);
    const qortest::RgbaImage before = DrawTexture(Renderer().LoadTexture(param, layers));
    const unsigned char* red = Cell(before, 0, 0, 2, 2);
    ASSERT_EQ(std::vector<int>(red, red + 3), (std::vector<int>{255, 0, 0}));

    Renderer().ResetContext(true);
    Renderer().BeginFrame(false);
    Renderer().SetViewport(0, 0, kSize, kSize);
    EXPECT_TRUE(qortest::ImagesMatch(DrawTexture(Renderer().LoadTexture(param, layers)), before, 0));

    // The old context's objects died with it: they are forgotten, not deleted.
    m_harness.reset();
    m_harness.reset(new qortest::GLHarness(kSize, kSize, true));
    ASSERT_TRUE(m_harness->Ok()) << m_harness->Error();
    Renderer().ResetContext(false);
    Renderer().SetScreenFramebuffer(Renderer().GetSystemActiveFrameBuffer());
    Renderer().LoadDefaultState();
    Renderer().BeginFrame(false);
    Renderer().SetViewport(0, 0, kSize, kSize);
    EXPECT_TRUE(qortest::ImagesMatch(DrawTexture(Renderer().LoadTexture(param, layers)), before, 0));
}

TEST_F(TextureLoadingGL, AlphaTextureInAlphaModeTakesItsAlphaFromTheTexel)
{
    const uint8 texels[2] = {255, 0};
    const void* layers[1] = {texels};
    // Rows of 2 bytes, at alignment 1.
    const uint32 id = Renderer().LoadTexture(Param(2, 1, R::EClr_A8, 1), layers);
    ASSERT_NE(id, 0xFFFFFFFFu);
    const qortest::RgbaImage image = DrawTexture(id, R::EFlg_TextureAlpha, TColor(0, 255, 0, 255));
    const unsigned char* opaque = Cell(image, 0, 0, 2, 1);
    const unsigned char* clear = Cell(image, 1, 0, 2, 1);
    EXPECT_EQ(std::vector<int>(opaque, opaque + 4), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(int(clear[3]), 0);
}

TEST_F(TextureLoadingGL, OddWidthBmpFileIsNotSheared)
{
    // Nine different pixels in a 3 x 3 24-bit image with rows of 9 bytes.
    pz::Offscreen image(3, 3, pz::Offscreen::clrDepthRGB, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 3; ++k)
                image.GetImage()[y * image.GetStride() + 3 * x + k] = uint8(40 * (3 * y + x) + (k == 1 ? 20 : 0));
    QTemporaryDir dir;
    const QString file = dir.filePath("nine.bmp");
    const pz::StringW path(reinterpret_cast<const char16_t*>(file.utf16()));
    ASSERT_TRUE(image.SaveBMP(path.GetString()));
    // The loader's own reading of the file is what GL must show.
    pz::Offscreen loaded;
    ASSERT_TRUE(loaded.LoadBMP(path.GetString(), pz::Offscreen::otMemory, pz::Offscreen::clrDepthRGB,
                               pz::Offscreen::ctRGB, 1));
    const uint32 id =
        Renderer().LoadTexture(Param(3, 3, R::EClr_RGB24_8_8_8, 4), &path, renderer::EImg_BMP, pz::Offscreen::clrDepthRGB);
    ASSERT_NE(id, 0xFFFFFFFFu);
    const qortest::RgbaImage screen = DrawTexture(id);
    for (int i = 0; i < 9; ++i) {
        const unsigned char* p = Cell(screen, i % 3, i / 3, 3, 3);
        const uint8* texel = loaded.GetImage() + (i / 3) * loaded.GetStride() + 3 * (i % 3);
        EXPECT_EQ(std::vector<int>(p, p + 3), std::vector<int>(texel, texel + 3)) << i;
    }
}

// A file whose picture has a side beyond what this context takes is refused before it is
// decoded; one at the limit becomes a texture.
TEST_F(TextureLoadingGL, AFileWithASideBeyondTheContextsLimitMakesNoTexture)
{
    GLint limit = 0;
    QOpenGLContext::currentContext()->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);
    QTemporaryDir dir;
    for (const int width : {int(limit) + 1, int(limit)}) {
        SCOPED_TRACE(width);
        QImage row(width, 1, QImage::Format_RGB888);
        row.fill(Qt::red);
        const QString file = dir.filePath(QString("row%1.png").arg(width));
        ASSERT_TRUE(row.save(file));
        const pz::StringW path(reinterpret_cast<const char16_t*>(file.utf16()));
        const uint32 id = Renderer().LoadTexture(Param(width, 1, R::EClr_RGB24_8_8_8, 1), &path, renderer::EImg_PNG,
                                                 pz::Offscreen::clrDepthRGB);
        EXPECT_EQ(id != 0xFFFFFFFFu, width <= limit);
        if (id != 0xFFFFFFFFu)
            Renderer().DeleteTexture(id);
    }
}

TEST_F(TextureLoadingGL, FramebufferTextureIsDrawnIntoThenSampledWhileAnotherIsMade)
{
    const void* empty[1] = {nullptr};
    const uint32 texture = Renderer().LoadTexture(Param(16, 16, R::EClr_RGBA32_8_8_8_8, 4), empty);
    ASSERT_NE(texture, 0xFFFFFFFFu);
    R::TFramebufferParam param;
    param.colorTexture = texture;
    const uint32 first = Renderer().CreateFramebuffer(param);
    ASSERT_NE(first, 0xFFFFFFFFu);
    Renderer().SetActiveFramebuffer(first);
    Renderer().SetViewport(0, 0, 16, 16);
    // Made while the first is active: later work must still go to the first.
    ASSERT_NE(Renderer().CreateFramebuffer(R::TFramebufferParam()), 0xFFFFFFFFu);
    Renderer().SetClearColor(TColor(200, 40, 0, 255));
    Renderer().ClearColorBuffer();
    Renderer().SetDefaultFramebuffer();
    Renderer().SetViewport(0, 0, kSize, kSize);
    const qortest::RgbaImage screen = DrawTexture(texture);
    for (int i = 0; i < 4; ++i) {
        const unsigned char* p = Cell(screen, i % 2, i / 2, 2, 2);
        EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{200, 40, 0})) << i;
    }
}

// On ES too, where GL itself reads RGBA bytes only: the rows arrive packed, the bytes around
// them untouched and GL reports no error.
TEST_F(TextureLoadingGL, ReadPixelsOfOddRgbRowsKeepsTheGuardBytes)
{
    Renderer().SetClearColor(TColor(10, 20, 30, 255));
    Renderer().ClearBuffers();
    // 5-6-5 of (10, 20, 30): 1, 5 and 4 steps.
    const uint16 rgb565 = 1 << 11 | 5 << 5 | 4;
    const struct {
        R::TColorFormat format;
        std::vector<uint8> pixel;
    } cases[] = {
        {R::EClr_RGB24_8_8_8, {10, 20, 30}},
        {R::EClr_RGB16_5_6_5, {uint8(rgb565 & 0xFF), uint8(rgb565 >> 8)}},
    };
    for (const auto& c : cases) {
        const size_t rowBytes = 3 * c.pixel.size(), bytes = 3 * rowBytes;
        std::vector<uint8> buffer(16 + bytes + 16, 0xEE);
        ASSERT_TRUE(Renderer().ReadPixels(pz::Envelope<int32>(0, 0, 3, 3, false), c.format, buffer.data() + 16));
        EXPECT_EQ(Harness().Gl().glGetError(), GLenum(GL_NO_ERROR)) << c.format;
        for (size_t i = 0; i < buffer.size(); ++i) {
            if (i < 16 || i >= 16 + bytes)
                EXPECT_EQ(buffer[i], 0xEE) << c.format << " " << i;
            else
                EXPECT_EQ(buffer[i], c.pixel[(i - 16) % c.pixel.size()]) << c.format << " " << i;
        }
    }
}

} // namespace TextureLoadingGL_test
} // namespace
