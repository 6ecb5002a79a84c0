#pragma once
// A line-pattern atlas prepared from the test scheme's images, for the tests of what reads its
// texture coordinates (line records, polygon buffers).
#include <Sphere/Layers/CMapTexture.h>
#include <support/GlobeRenderRecorder.h>
#include <support/MapSchemeFixture.h>
#include <support/MapTextureScheme.h>

namespace qortest {

class MapTextureAtlasTest : public MapSchemeFixture {
protected:
    void TearDown() override
    {
        m_pScheme.reset();
        MapSchemeFixture::TearDown();
    }
    // Loads the scheme and prepares atlas from it at screen-to-world factor 1; false when the
    // scheme does not load.
    bool PrepareAtlas(CMapTexture& atlas)
    {
        m_pScheme = LoadInstance(MapTextureScheme::File({}));
        if (!m_pScheme)
            return false;
        atlas.SetScreenToWorldFactor(1.0f);
        atlas.PrepareMapTexture(&m_renderer, 0, 0, 0);
        return true;
    }
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_pScheme;
    GlobeRenderRecorder m_renderer;
};

} // namespace qortest
