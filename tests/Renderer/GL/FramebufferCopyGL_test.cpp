// Copies of the active framebuffer into a texture under real GL: draws still held in a batch are
// copied too, the rectangle lands at the texture's origin, the next draw samples the texture the
// caller had asked for, and what cannot be copied is refused without a GL call.
#include <Renderer/FramebufferCopy.h>
#include <support/FakeRenderer.h>
#include <support/ImageCompare.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace FramebufferCopyGL_test {

using R = renderer::IRenderer;
using renderer::TColor;

// Every render target and the viewport use this side, so clip x from -1 to 0 covers columns 0 to
// 31, and the rectangle from 16 to 48 lies wholly inside.
constexpr int kSize = 64;

// Colours become text so that a failed comparison prints both. Alpha is left out: {255, 0, 0, 255}
// gives "255,0,0".
std::string Rgb(const unsigned char* px)
{
    return std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]);
}

// Keeps the ids of what its helpers create, so a test can end early at a failed assertion and
// TearDown still deletes them.
class FramebufferCopyGL : public qortest::RendererGLTest {
protected:
    FramebufferCopyGL() : RendererGLTest(kSize) {}

    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        // With identity in all three matrices, the positions the tests pass are clip coordinates
        // as they stand.
        for (int m = 0; m < 3; ++m)
            Renderer().LoadMatrix(R::TMatrixType(m), pz::Mat4<float>::Ident());
        // With culling, depth test and blending off, a quad's colour replaces what is there, and
        // the pixels can be compared exactly.
        Renderer().ResetFlag(R::EFlg_CullFace);
        Renderer().ResetFlag(R::EFlg_DepthTest);
        Renderer().ResetFlag(R::EFlg_Blend);
    }
    void TearDown() override
    {
        // The order matters: first leave the test's framebuffer, then delete the framebuffers,
        // then the textures attached to them. The base TearDown comes last because the deletions
        // still need the renderer.
        Renderer().SetDefaultFramebuffer();
        for (uint32 framebuffer : m_framebuffers)
            Renderer().DeleteFramebuffer(framebuffer);
        for (uint32 texture : m_textures)
            Renderer().DeleteTexture(texture);
        RendererGLTest::TearDown();
    }
    // An RGB texture as the tiles have them, without contents, or RGBA filled with one colour.
    uint32 Texture(int side, const unsigned char* rgba = nullptr)
    {
        R::TTextureParam param;
        param.width = param.height = side;
        param.minFilter = param.magFilter = R::EFilter_Nearest;
        std::vector<unsigned char> texels;
        const void* layers[1] = {nullptr};
        if (rgba) {
            texels.resize(size_t(side) * side * 4);
            // Copies the four bytes to each texel; side 4 gives 64 bytes, filled in 16 steps.
            for (size_t i = 0; i < texels.size(); i += 4)
                std::copy(rgba, rgba + 4, &texels[i]);
            layers[0] = texels.data();
        } else {
            param.format = R::EClr_RGB24_8_8_8;
        }
        const uint32 id = Renderer().LoadTexture(param, layers);
        EXPECT_NE(0xFFFFFFFFu, id);
        m_textures.push_back(id);
        return id;
    }
    // A framebuffer on the texture, made active and cleared to the colour.
    void DrawInto(uint32 texture, const TColor& clear)
    {
        R::TFramebufferParam param;
        param.colorTexture = texture;
        const uint32 framebuffer = Renderer().CreateFramebuffer(param);
        ASSERT_NE(0xFFFFFFFFu, framebuffer);
        m_framebuffers.push_back(framebuffer);
        Renderer().SetActiveFramebuffer(framebuffer);
        // The viewport is fixed at kSize, so the texture passed in must have that side for clip
        // coordinates to span it exactly.
        Renderer().SetViewport(0, 0, kSize, kSize);
        Renderer().SetClearColor(clear);
        Renderer().ClearColorBuffer();
    }
    // The left half in red, held by the batcher.
    void BatchRedLeftHalf()
    {
        // Static, so the positions outlive this call while the draw is still pending.
        static const float quad[12] = {-1, -1, 0, 0, -1, 0, -1, 1, 0, 0, 1, 0};
        Renderer().SetColor(TColor(255, 0, 0, 255));
        Renderer().EnableDrawCallBatching();
        Renderer().DrawTriangleStrip(R::TPolygonUnpacked{4, quad, nullptr, nullptr, nullptr, 0, nullptr});
    }

    std::vector<uint32> m_textures, m_framebuffers;
};

TEST_F(FramebufferCopyGL, BatchedDrawsAreCopiedAndTheRectangleLandsAtTheOrigin)
{
    const uint32 target = Texture(kSize);
    DrawInto(target, TColor(0, 0, 255, 255));
    BatchRedLeftHalf();
    const uint32 whole = Texture(kSize), part = Texture(kSize / 2);
    // The test does not flush before this call. If the copy left the pending quad out, the left
    // half would come out blue.
    ASSERT_TRUE(renderer::CopyFramebufferToTexture(&Renderer(), whole, pz::Envelope<int32>(0, 0, kSize, kSize, false)));
    // Columns 16..47, rows 16..47 of the framebuffer: half red, half blue.
    ASSERT_TRUE(renderer::CopyFramebufferToTexture(&Renderer(), part, pz::Envelope<int32>(16, 16, 48, 48, false)));
    // Batching ends only after both copies; done earlier, it could draw the quad itself and hide a
    // copy that misses it.
    Renderer().DisableDrawCallBatching();
    const qortest::RgbaImage copied = ReadTexture(whole, kSize, kSize);
    const qortest::RgbaImage drawn = ReadTexture(target, kSize, kSize);
    EXPECT_TRUE(qortest::ImagesMatch(copied, drawn, 0, "FramebufferCopyGL_Whole"));
    EXPECT_EQ("255,0,0", Rgb(copied.At(kSize / 4, kSize / 2)));
    EXPECT_EQ("0,0,255", Rgb(copied.At(kSize * 3 / 4, kSize / 2)));
    const qortest::RgbaImage corner = ReadTexture(part, kSize / 2, kSize / 2);
    // The colour changes only from column to column, so every fifth row is enough. Framebuffer
    // column 32 is the first blue one and lands at 32 - 16 = 16.
    for (int y = 0; y < kSize / 2; y += 5)
        for (int x = 0; x < kSize / 2; ++x)
            ASSERT_EQ(x < 16 ? "255,0,0" : "0,0,255", Rgb(corner.At(x, y))) << x << "," << y;
}

// After the copy the texture asked for before it is the one drawn with, not the copy's.
TEST_F(FramebufferCopyGL, TheNextDrawSamplesTheTextureAskedForBefore)
{
    // Green differs from the red framebuffer and from the black clear, so the final pixel tells
    // which texture was sampled, or that nothing was drawn.
    const unsigned char green[4] = {0, 255, 0, 255};
    const uint32 asked = Texture(4, green);
    const uint32 copy = Texture(kSize);
    DrawInto(Texture(kSize), TColor(255, 0, 0, 255));
    Renderer().SetActiveTextureUnit(0);
    Renderer().SetActiveTexture(asked);
    ASSERT_TRUE(renderer::CopyFramebufferToTexture(&Renderer(), copy, pz::Envelope<int32>(0, 0, kSize, kSize, false)));
    // This checks only what the renderer reports; the draw below checks what GL really samples.
    EXPECT_EQ(asked, Renderer().GetActiveTexture(R::ETex_2D));

    // Leaves the red target, so that the textured quad is drawn to the default framebuffer and the
    // target stays as it was.
    Renderer().SetDefaultFramebuffer();
    Renderer().SetViewport(0, 0, kSize, kSize);
    ClearOpaqueBlack();
    static const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const float coords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    Renderer().SetFlag(R::EFlg_Textured);
    // White leaves the texel's colour unchanged where the two are multiplied.
    Renderer().SetColor(TColor(255, 255, 255, 255));
    Renderer().DrawTriangleStrip(R::TPolygonUnpacked_2D{4, quad, coords, nullptr, nullptr, 0, nullptr});
    Renderer().ResetFlag(R::EFlg_Textured);
    const qortest::RgbaImage screen = Read();
    EXPECT_EQ("0,255,0", Rgb(screen.At(kSize / 2, kSize / 2)));
    // And the copy itself holds the red framebuffer.
    EXPECT_EQ("255,0,0", Rgb(ReadTexture(copy, kSize, kSize).At(kSize / 2, kSize / 2)));
}

// Each refused call has a single thing wrong with it, so each result points to one check.
TEST_F(FramebufferCopyGL, UnknownTexturesEmptyRectanglesAndStandInRenderersAreRefused)
{
    DrawInto(Texture(kSize), TColor(0, 0, 255, 255));
    const uint32 copy = Texture(kSize);
    // The real renderer can copy, so the refusals that use it below come from their arguments.
    EXPECT_TRUE(renderer::CanCopyFramebufferToTexture(&Renderer()));
    // 0xFFFFFFFF is the id that the Texture helper treats as a failed load; the next call uses an
    // id that was never handed out.
    EXPECT_FALSE(renderer::CopyFramebufferToTexture(&Renderer(), 0xFFFFFFFFu, pz::Envelope<int32>(0, 0, 8, 8, false)));
    EXPECT_FALSE(renderer::CopyFramebufferToTexture(&Renderer(), 987654u, pz::Envelope<int32>(0, 0, 8, 8, false)));
    // Left and right are both 4, so the width is 0 although the height is 8.
    EXPECT_FALSE(renderer::CopyFramebufferToTexture(&Renderer(), copy, pz::Envelope<int32>(4, 4, 4, 12, false)));
    EXPECT_FALSE(renderer::CopyFramebufferToTexture(nullptr, copy, pz::Envelope<int32>(0, 0, 8, 8, false)));
    qortest::FakeRenderer standIn;
    EXPECT_FALSE(renderer::CanCopyFramebufferToTexture(&standIn));
    EXPECT_FALSE(renderer::CopyFramebufferToTexture(&standIn, copy, pz::Envelope<int32>(0, 0, 8, 8, false)));
}

} // namespace FramebufferCopyGL_test
} // namespace
