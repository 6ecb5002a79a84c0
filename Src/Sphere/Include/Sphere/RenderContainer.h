#pragma once
// The globe's resources of one renderer: the layers' shared state with its margin-points
// creator, map texture and framebuffer pool, and the atmosphere renderer. One per renderer,
// never shared between renderers (their GL objects belong to one context).
#include <Platform/STL/shared_ptr.h>

namespace renderer {
class IRenderer;
class IFontRenderer;
} // namespace renderer
class CMapTexture;
class CMarginPointsCreator;
class GLESAtmosphereRenderer;
class MapOperations;
class NCFBOPoolMgr;

class RenderContainer {
public:
    // Builds the pool (and creates it), the margin-points creator, the map texture, the map
    // operations over those three and the atmosphere, in that order. Neither renderer is owned.
    RenderContainer(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer);
    // Releases the atmosphere, the pool, the map operations, the map texture, the margin points.
    ~RenderContainer();
    RenderContainer(const RenderContainer&) = delete;
    RenderContainer& operator=(const RenderContainer&) = delete;

    renderer::IRenderer* GetRenderer() const { return m_pRenderer; }
    renderer::IFontRenderer* GetFontRenderer() const { return m_pFontRenderer; }
    CMarginPointsCreator* GetMarginPointsCreator() const { return m_pMarginPointsCreator.get(); }
    CMapTexture* GetMapTexture() const { return m_pMapTexture.get(); }
    MapOperations* GetMapOperations() const { return m_pMapOperations.get(); }
    NCFBOPoolMgr* GetFBOPoolMgr() const { return m_pFBOPoolMgr.get(); }
    GLESAtmosphereRenderer* GetAtmosphereRenderer() const { return m_pAtmosphereRenderer.get(); }

private:
    pz::shared_ptr<CMarginPointsCreator> m_pMarginPointsCreator;
    pz::shared_ptr<CMapTexture> m_pMapTexture;
    pz::shared_ptr<MapOperations> m_pMapOperations;
    pz::shared_ptr<NCFBOPoolMgr> m_pFBOPoolMgr;
    pz::shared_ptr<GLESAtmosphereRenderer> m_pAtmosphereRenderer;
    renderer::IRenderer* m_pRenderer = nullptr;
    renderer::IFontRenderer* m_pFontRenderer = nullptr;
};
