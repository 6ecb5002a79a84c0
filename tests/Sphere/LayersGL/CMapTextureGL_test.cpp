// The line-pattern atlas under real GL, in both contexts: the texture the renderer holds, read
// back through a framebuffer, is the atlas image built on the CPU byte for byte.
#include "Platform/IO/FileTestUtil.h"
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/MapSchemeResource.h>
#include <support/ImageCompare.h>
#include <support/MapSchemeFixture.h>
#include <support/MapTextureScheme.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <vector>

namespace {
namespace CMapTextureGL_test {

using R = renderer::IRenderer;
using mapcustomization::CMapSchemeResource;

// For each cap style the test has the atlas prepare its texture, takes the bound id from the
// renderer and compares the pixels read back with the CPU image. The fixture clears the map scheme
// statics before and after each test, dropping its own scheme reference first.
class CMapTextureGL : public qortest::RendererGLTest {
protected:
    void SetUp() override
    {
        RendererGLTest::SetUp();
        qortest::ClearMapSchemeStatics();
    }
    void TearDown() override
    {
        m_pScheme.reset();
        qortest::ClearMapSchemeStatics();
        RendererGLTest::TearDown();
    }

    qortest::FileScratch m_dir;
    pz::shared_ptr<CMapSchemeResource> m_pScheme;
};

TEST_F(CMapTextureGL, TextureEqualsTheImageBuiltOnTheCpu)
{
    const std::string path = m_dir / "MapScheme.proto";
    qortest::WriteText(path, qortest::MapTextureScheme::File());
    m_pScheme = CMapSchemeResource::Instance(qortest::U16(path).c_str());
    ASSERT_TRUE(m_pScheme);
    CMapTexture atlas;
    // One atlas object serves all three styles, so a texture kept from the style before would show
    // wherever the images differ.
    for (int capStyle : {0, 1, 2}) {
        atlas.PrepareMapTexture(&Renderer(), capStyle, 0, 0);
        // The id is read between prepare and unprepare, while the atlas texture is still the
        // active one.
        const uint32 id = Renderer().GetActiveTexture(R::ETex_2D);
        ASSERT_NE(id, 0xFFFFFFFFu) << capStyle;
        atlas.UnprepareMapTexture(&Renderer());
        EXPECT_TRUE(qortest::ImagesMatch(ReadTexture(id, 512, 128), qortest::MapTextureScheme::Atlas(capStyle), 0,
                                         "cap style " + std::to_string(capStyle)));
    }
    // Done inside the test body, since TearDown of the base fixture runs later.
    atlas.DestroyMapTexture();
}

} // namespace CMapTextureGL_test
} // namespace
