#pragma once
// A map layer: its graphic stash, its styles with their filters, its visible zoom range and the
// view it belongs to, and what it draws of one tile's component into the tile texture and on the
// screen. The data providers include this header without linking the globe, so every virtual
// body and everything the destructor needs stays inline here; only the style reading and the
// group surface set-up live in RenderLayer.cpp.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/SoftDrawContext.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <Sphere/Labels/ILabelCollector.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Layers/FilterConditionCheck.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/GraphicStash.h>
#include <Sphere/Layers/MapOperations.h>

class Camera;
class C3DCameraView;
class CSphere;
class CSphereDataCameraSpecific;
class IStyleContainer;
class PrimitivesRenderer;
class TRenderBufferData;
namespace renderer {
class IRenderer;
}

class IRenderLayer : public pzAlloc {
public:
    // Map zoom levels run 0 to 17; caches by level hold this many entries.
    static constexpr size_t kLevelCount = 18;
    // (computed, record) per zoom level of one style container.
    using TLabelLevels = pz::vector<pz::pair<bool, TSymbolProperties>>;

    IRenderLayer() = default;
    IRenderLayer(const IRenderLayer&) = delete;
    IRenderLayer& operator=(const IRenderLayer&) = delete;
    virtual ~IRenderLayer()
    {
        if (m_pStash) {
            dp::CDataProvider* provider = m_pStash->GetDataProvider();
            if (provider)
                provider->CancelAllRequests();
        }
        m_labelProperties.clear();
        DeleteGroupTrol();
        m_filters.clear();
        m_pLabelCollector = pz::shared_ptr<ILabelCollector>();
        m_filterAttributes.clear();
        m_pStash = pz::shared_ptr<IGraphicStash>();
    }

    virtual bool IsTileCached(uint64 tileId, uint64& cacheId)
    {
        return m_pStash ? m_pStash->IsTileCached(tileId, cacheId) : false;
    }
    virtual bool LoadTile(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId, bool noLoad)
    {
        if (!m_pStash)
            return false;
        const bool fresh = m_pStash->GetComponentS(out, tileId, noLoad);
        if (out)
            out->m_pLayer = this;
        return fresh;
    }
    virtual void CreateEmptyComponent(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId)
    {
        if (!m_pStash)
            return;
        m_pStash->CreateEmptyComponent(out, tileId);
        if (out)
            out->m_pLayer = this;
    }
    virtual bool IsComponentLoaded(uint64 tileId, bool releaseStale)
    {
        return m_pStash ? m_pStash->IsComponentLoaded(tileId, releaseStale) : false;
    }
    // Draws one tile's component into the tile texture of size x size pixels.
    virtual void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                 TRenderBufferData* data) = 0;
    // The layers note in drawn what they have drawn of the tile.
    virtual void RenderOnScreen(const pz::shared_ptr<IGraphicComponent>& component, pz::set<uint64>& drawn,
                                C3DCameraView* view, Camera* camera)
    {
        (void)component;
        (void)drawn;
        (void)view;
        (void)camera;
    }
    virtual void RenderLateOnScreen(const pz::shared_ptr<IGraphicComponent>& component, pz::set<uint64>& drawn,
                                    C3DCameraView* view, Camera* camera)
    {
        (void)component;
        (void)drawn;
        (void)view;
        (void)camera;
    }
    virtual void PostRenderOnScreen(C3DCameraView* view, Camera* camera)
    {
        (void)view;
        (void)camera;
    }
    virtual void UpdateLayerDataFromStyle() {}
    // 0 for most layers, 1 for area and polygon layers, 2 for line layers: the globe releases
    // the components of types 1 and 2 whenever the zoom level changes.
    virtual int GetLayerType() const { return 0; }
    virtual bool IsSelectable() const { return false; }
    virtual void CleanCachedLayerProperties() {}
    // One entry of kLevelCount uncomputed records per style container, nothing else.
    virtual void CleanCachedLabelsProperties()
    {
        m_labelProperties.clear();
        if (!m_pStyles)
            return;
        for (IStyleContainer* style : *m_pStyles)
            m_labelProperties[style].resize(kLevelCount);
    }
    // True when the style has no filter, else the condition checker's answer for the attributes.
    virtual bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer* style)
    {
        const auto found = m_filters.find(style);
        if (found == m_filters.end())
            return true;
        return m_pMapOperations ? m_pMapOperations->CheckFilter(attributes, found->second) : true;
    }
    virtual bool HasFilters() const { return !m_filters.empty(); }

    // Keeps the layer's objects (none owned) and, with a style list, reads its style data and
    // gives every container its kLevelCount label records.
    void InitLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                   PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    // Reads the order, the level range and the filters from the style containers.
    void InitStyleData();
    // Whether the style's filter names the attribute (exact comparison).
    bool HasFilterInStyle(const pz::StringW& name, IStyleContainer* style) const;
    // Makes the group surface the viewport's size, or resizes the one there is.
    void InitGroupTrol();
    pz::SoftDrawContext16*& GetGroupTrol() { return m_pGroupTrol; }
    void DeleteGroupTrol()
    {
        delete m_pGroupTrol;
        m_pGroupTrol = nullptr;
    }

    // The map CheckFilter is given by the layer's users, filled per item.
    TFilterAttributes& GetFilterAttributes() { return m_filterAttributes; }
    // Null when the layer has no style list.
    const pz::vector<IStyleContainer*>* GetStyles() const { return m_pStyles; }
    const pz::map<IStyleContainer*, MasterFilter>& GetFilters() const { return m_filters; }
    pz::map<IStyleContainer*, TLabelLevels>& GetLabelProperties() { return m_labelProperties; }

    pz::shared_ptr<IGraphicStash> m_pStash; // null for layers without tiles
    int64 m_creationIndex = 0;
    uint32 m_order = 0;
    uint32 m_componentSlot = 0;
    int32 m_minLevel = 0; // compared unsigned
    uint32 m_maxLevel = 17;
    CSphere* m_pSphere = nullptr;               // not owned
    renderer::IRenderer* m_pRenderer = nullptr; // not owned
    TFilterAttributes m_filterAttributes;        // filled and checked under the layer's own lock
    CSphereDataCameraSpecific* m_pCameraSpecific = nullptr; // the view the layer belongs to; not owned
    PrimitivesRenderer* m_pPrimitivesRenderer = nullptr;    // not owned
    MapOperations* m_pMapOperations = nullptr;              // not owned
    pz::shared_ptr<ILabelCollector> m_pLabelCollector;      // empty for layers without labels
    pz::map<IStyleContainer*, MasterFilter> m_filters;
    pz::SoftDrawContext16* m_pGroupTrol = nullptr; // owned
    pz::map<IStyleContainer*, TLabelLevels> m_labelProperties;
    pz::vector<IStyleContainer*>* m_pStyles = nullptr; // the style tree's; not owned
    bool m_bHidden = false;
    int32 m_labelGroup = 0; // the group number the labeller's nearby-text checks compare
};

// A layer that draws with line textures made from style icons.
class IRenderLayerWithTexture : public IRenderLayer {
public:
    ~IRenderLayerWithTexture() override { m_textures.clear(); }

    // The power of two nearest to n, a tie going up; 0 for 0.
    static uint64 GetNearestPowerOfTwo(uint64 n);
    // The pattern icon of the style at zoom (paint child 20, its 41, stops 42, value 56);
    // 0xFFFFFFFF when the style has none.
    static uint32 PatternIconId(IStyleContainer* style, int zoom);
    // The repeating texture of the icon's pattern, made once per icon id and kept in m_textures;
    // -1 when the icon has no bytes, is no valid icon or its texture cannot be made; invalidIcon,
    // when given, tells the second case (bytes that do not open as an icon). Render thread.
    int32 PatternTexture(uint32 iconId, bool* invalidIcon = nullptr);
    // Deletes every pattern texture made and forgets them; render thread.
    void DeletePatternTextures();

    pz::map<unsigned, unsigned> m_textures; // style icon id -> GL texture id of its pattern
};
