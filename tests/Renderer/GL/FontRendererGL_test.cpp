// The GPU text renderer over the real renderer under GL: its atlas is the renderer's alpha atlas,
// a context reset reaches it as a listener and gives it a new atlas, and once it is gone a reset
// no longer reaches it.
#include <Renderer/FontRenderer.h>
#include <Renderer/ITextureAtlas.h>
#include <support/FontRendererGLTest.h>
#include <gtest/gtest.h>

namespace {
namespace FontRendererGL_test {

class FontRendererGL : public qortest::FontRendererGLTest {};

TEST_F(FontRendererGL, TheAtlasIsTheRenderersAndAContextResetRenewsIt)
{
    ASSERT_TRUE(m_text->Construct(&Renderer()));
    renderer::ITextureAtlas* atlas = Atlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetColorFormat(), renderer::IRenderer::TColorFormat(0x1080));
    EXPECT_EQ(atlas->GetWidth(), 1024u);
    EXPECT_EQ(atlas->GetHeight(), 1024u);
    EXPECT_EQ(m_text->GetTextureAtlasId(), 0xFFFFFFFFu); // the texture comes with first use
    atlas->SetActive();
    const unsigned id = m_text->GetTextureAtlasId();
    EXPECT_NE(id, 0xFFFFFFFFu);

    Renderer().ResetContext(true);
    ASSERT_NE(Atlas(), nullptr);
    EXPECT_EQ(Atlas()->GetWidth(), 1024u);
    EXPECT_EQ(m_text->GetTextureAtlasId(), 0xFFFFFFFFu);
    Atlas()->SetActive();
    EXPECT_NE(m_text->GetTextureAtlasId(), 0xFFFFFFFFu);
    EXPECT_NE(m_text->GetInternalFontRenderer()->GetFace(0), nullptr); // the fonts stay

    // Gone: the renderer's next reset does not reach it (under ASan a use after free otherwise).
    m_text.reset();
    Renderer().ResetContext(true);
}

} // namespace FontRendererGL_test
} // namespace
