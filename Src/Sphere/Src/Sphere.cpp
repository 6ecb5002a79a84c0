// The globe's per-renderer resources.
#include <Sphere/CSphere.h>

#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/RenderContainer.h>

CSphere::~CSphere()
{
    m_viewRenderers = pz::map<C3DCameraView*, renderer::IRenderer*>();
    m_renderContainers = pz::map<renderer::IRenderer*, pz::shared_ptr<RenderContainer>>();
}

void CSphere::InitGraphics(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer, C3DCameraView* view)
{
    if (m_renderContainers.find(renderer) == m_renderContainers.end()) {
        pz::shared_ptr<RenderContainer> container = pz::make_shared<RenderContainer>(renderer, fontRenderer);
        if (!container)
            return;
        m_renderContainers[renderer] = container;
        if (CMapTexture* texture = container->GetMapTexture()) {
            texture->SetWorldToScreenFactor(m_worldToScreenFactor);
            texture->SetScreenToWorldFactor(m_screenToWorldFactor);
        }
    }
    m_viewRenderers[view] = renderer;
}

RenderContainer* CSphere::GetRenderContainer(renderer::IRenderer* renderer) const
{
    auto it = m_renderContainers.find(renderer);
    return it == m_renderContainers.end() ? nullptr : it->second.get();
}
