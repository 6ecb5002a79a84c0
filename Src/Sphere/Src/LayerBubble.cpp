// The bubble layer: its stash, its tracking record and the GL textures of its bubbles.
#include <Sphere/Layers/LayerBubble.h>

#include <Renderer/IRenderer.h>
#include <Sphere/Labels/BubbleLabelCollector.h>

#include "LabelLayerBase.h"

// Keeps only a pointer to the customization, which must therefore outlive the layer's use of it.
// Without a provider there the stash is still created, just with none set.
CLayerBubble::CLayerBubble(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                           PrimitivesRenderer* primitives, MapOperations* operations,
                           const ILayerCustomization& customization, pz::shared_ptr<ILabelCollector>& collector,
                           pz::vector<IStyleContainer*>* styles, bool tracking)
    : m_pCustomization(&customization)
{
    InitLabelLayerBase(*this, sphere, renderer, viewState, primitives, operations, styles, collector);
    pz::shared_ptr<CStashBubble> stash = pz::make_shared<CStashBubble>(sphere, renderer, operations);
    const pz::shared_ptr<dp::CDataProvider> provider = customization.GetDataProvider();
    if (stash && provider)
        stash->SetDataProvider(provider);
    m_pStash = stash;
    // Owned by the layer and deleted in the destructor; it stays unset if tracking is off.
    if (tracking)
        m_pTracking = new TBubbleTracking();
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

// The cache holds bare texture numbers, so clearing it frees nothing on the GPU: each texture is
// deleted through the renderer first. The layer then leaves the observer list it joined in the
// constructor.
CLayerBubble::~CLayerBubble()
{
    if (m_pRenderer) {
        for (auto& entry : m_textureCache)
            for (auto& texture : entry.second)
                m_pRenderer->DeleteTexture(texture.second);
        m_pRenderer->UnregisterObserver(this);
    }
    delete m_pTracking;
    m_pTracking = nullptr;
    m_textureCache.clear();
}

void CLayerBubble::RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                   TRenderBufferData* data)
{
    (void)size;
    (void)component;
    (void)view;
    (void)data;
}

// Only forgets the textures, without deleting them: their numbers belong to the old context and
// mean nothing in a new one.
void CLayerBubble::ContextReset() { m_textureCache.clear(); }

// Searches the orientation's list from the front; kNoTexture tells the caller that no such bubble
// is stored yet.
uint32 CLayerBubble::FindBubbleTexture(uint8 orientation, const TBubbleTextureKey& key) const
{
    const auto list = m_textureCache.find(orientation);
    if (list == m_textureCache.end())
        return kNoTexture;
    for (const auto& entry : list->second)
        if (entry.first == key)
            return entry.second;
    return kNoTexture;
}

// Doesn't look for an equal key, so FindBubbleTexture should be asked first. After a second add
// the older texture is still the one found.
void CLayerBubble::AddBubbleTexture(uint8 orientation, const TBubbleTextureKey& key, uint32 texture)
{
    m_textureCache[orientation].push_back({key, texture});
}

pz::shared_ptr<ILabelCollector> CLayerBubble::ProduceLabelsCollector()
{
    return pz::make_shared<CBubbleLabelCollector>();
}
