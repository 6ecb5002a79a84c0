#pragma once
// The GPU text renderer over a renderer under real GL: the font folder installed and a text
// renderer produced (not yet constructed over the renderer) before each test, both gone after it.
#include <Renderer/FontRenderer.h>
#include <Renderer/ITextureAtlas.h>
#include <support/RendererFonts.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <memory>

namespace qortest {

class FontRendererGLTest : public RendererGLTest {
protected:
    using RendererGLTest::RendererGLTest;

    void SetUp() override
    {
        RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_folder.reset(new RendererFontFolder);
        ASSERT_TRUE(m_folder->Install());
        m_text.reset(static_cast<renderer::CFontRenderer*>(renderer::CFontRenderer::Produce()));
        ASSERT_NE(m_text, nullptr);
    }
    // Both live on the platform's heap, which stops with the fixture.
    void TearDown() override
    {
        m_text.reset();
        m_folder.reset();
        RendererGLTest::TearDown();
    }
    // The text renderer's glyph atlas; null before Construct.
    renderer::ITextureAtlas* Atlas()
    {
        return static_cast<renderer::CFontRenderer::CFontRendererInternal*>(m_text->GetInternalFontRenderer())->m_pAtlas;
    }

    std::unique_ptr<RendererFontFolder> m_folder;
    std::unique_ptr<renderer::CFontRenderer> m_text;
};

} // namespace qortest
