#pragma once
// A map layer: its graphic stash, its styles, its visible zoom range and the view it belongs to,
// and what it draws of one tile's component into the tile texture and on the screen. The bodies
// here are neutral; the layer framework completes this file.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Layers/GraphicStash.h>

class Camera;
class C3DCameraView;
class CSphere;
class CSphereDataCameraSpecific;
class IGraphicComponent;
class IStyleContainer;
class MapOperations;
class TRenderBufferData;
namespace renderer {
class IRenderer;
}

class IRenderLayer : public pzAlloc {
public:
    virtual ~IRenderLayer() = default;

    virtual bool IsTileCached(uint64 tileId, uint64& cacheId)
    {
        (void)tileId;
        (void)cacheId;
        return false;
    }
    virtual bool LoadTile(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId, bool noLoad)
    {
        (void)out;
        (void)tileId;
        (void)noLoad;
        return false;
    }
    virtual void CreateEmptyComponent(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId)
    {
        (void)out;
        (void)tileId;
    }
    virtual bool IsComponentLoaded(uint64 tileId, bool releaseStale)
    {
        (void)tileId;
        (void)releaseStale;
        return false;
    }
    // Draws one tile's component into the tile texture of size x size pixels.
    virtual void RenderToTexture(int size, pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                 TRenderBufferData* data)
    {
        (void)size;
        (void)component;
        (void)view;
        (void)data;
    }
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
    // 0 for most layers, 1 for area and polygon layers, 2 for line layers.
    virtual int GetLayerType() const { return 0; }
    virtual bool IsSelectable() const { return false; }
    virtual void CleanCachedLayerProperties() {}
    virtual void CleanCachedLabelsProperties() {}
    // True when the style has no filter of the layer or its condition accepts the attributes.
    virtual bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer* style) = 0;
    // Whether the layer's style has filters.
    virtual bool HasFilters() const = 0;
    // The map CheckFilter is given by the layer's users, filled per item.
    virtual TFilterAttributes& GetFilterAttributes() = 0;
    // Null when the layer has no style list.
    virtual const pz::vector<IStyleContainer*>* GetStyles() const = 0;

    pz::shared_ptr<IGraphicStash> m_pStash; // null for layers without tiles
    int64 m_creationIndex = 0;
    uint32 m_order = 0;
    uint32 m_componentSlot = 0;
    int32 m_minLevel = 0;  // compared unsigned
    uint32 m_maxLevel = 17;
    CSphere* m_pSphere = nullptr;                        // not owned
    renderer::IRenderer* m_pRenderer = nullptr;          // not owned
    CSphereDataCameraSpecific* m_pCameraSpecific = nullptr; // the view the layer belongs to; not owned
    MapOperations* m_pMapOperations = nullptr;           // not owned
    bool m_bHidden = false;
};
