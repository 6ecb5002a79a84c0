// The globe's per-renderer resources and per-view states.
#include <Sphere/CSphere.h>

#include <Sphere/SphereViewState.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/RenderContainer.h>

CSphere::~CSphere()
{
    // The views' states first: their tile render targets give their framebuffers back to the
    // pools of the containers, which must still be there. Then views and renderers, the
    // containers and the tables.
    m_perViewStates = pz::map<C3DCameraView*, pz::shared_ptr<CSphereDataCameraSpecific>>();
    m_viewRenderers = pz::map<C3DCameraView*, renderer::IRenderer*>();
    m_renderContainers = pz::map<renderer::IRenderer*, pz::shared_ptr<RenderContainer>>();
    m_altitudes18 = TAltitudeTable();
    m_altitudes21 = TAltitudeTable();
}

void CSphere::InitGraphics(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer, C3DCameraView* view)
{
    // A view of a screen still without GL wrappers has nothing to draw through yet: the globe's
    // GL state waits for a call with a renderer.
    if (!renderer)
        return;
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

CSphereDataCameraSpecific* CSphere::GetSphereDataCameraSpecific(C3DCameraView* view)
{
    auto found = m_perViewStates.find(view);
    if (found != m_perViewStates.end())
        return found->second.get();
    auto renderer = m_viewRenderers.find(view);
    if (renderer == m_viewRenderers.end())
        return nullptr;
    RenderContainer* container = GetRenderContainer(renderer->second);
    if (!container)
        return nullptr;
    pz::shared_ptr<CSphereDataCameraSpecific> state =
        pz::make_shared<CSphereDataCameraSpecific>(m_pSceneNotifier, this, container->GetMapOperations());
    if (!state)
        return nullptr;
    m_perViewStates[view] = state;
    state->Init(container->GetRenderer(), view);
    return state.get();
}

void CSphere::DeleteCameraSphereObject(C3DCameraView* view)
{
    m_perViewStates.erase(view);
    auto entry = m_viewRenderers.find(view);
    if (entry == m_viewRenderers.end())
        return;
    renderer::IRenderer* renderer = entry->second;
    bool shared = false;
    for (const auto& other : m_viewRenderers)
        shared = shared || (other.first != view && other.second == renderer);
    if (!shared)
        m_renderContainers.erase(renderer);
    m_viewRenderers.erase(entry);
}

C3DCameraView* CSphere::GetCameraView(CSphereDataCameraSpecific* state) const
{
    for (const auto& entry : m_perViewStates)
        if (entry.second.get() == state)
            return entry.first;
    return nullptr;
}

bool CSphere::GetNextFramePositionAndOrientation(C3DCameraView* view, pz::Vec3<double>& position,
                                                 pz::Quat<double>& orientation)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    return state ? state->GetNextFramePositionAndOrientation(view, position, orientation) : false;
}
