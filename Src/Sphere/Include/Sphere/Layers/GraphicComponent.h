#pragma once
// IGraphicComponent: the piece of one layer that covers one map tile: its data tile, the coarser
// component drawn while its own data is missing, its layer and the worker-pool sessions started
// for it. Its stash makes it and gives back its GPU data; the layer factory starts its sessions;
// the render thread waits for them before it uploads and draws (the waits live in
// GraphicComponent.cpp). IElevationComponent adds the terrain grid of elevation components.
#include <DataProvider/Tile.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Types.h>

#include <Sphere/Labels/LabelRecords.h>

class IRenderLayer;
class IStyleContainer;
class C3DCameraView;
class NCLabeller;
namespace renderer {
class IRenderer;
}

class IGraphicComponent : public pzAlloc {
public:
    IGraphicComponent(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
        : m_envelope(envelope), m_pRenderer(renderer)
    {
    }
    virtual ~IGraphicComponent() = default;
    IGraphicComponent(const IGraphicComponent&) = delete;
    IGraphicComponent& operator=(const IGraphicComponent&) = delete;

    // Moves the built buffers into GPU objects (render thread).
    virtual void Upload() = 0;
    // Gives back the GPU objects when releaseGpu is set.
    virtual void Release(bool releaseGpu) { (void)releaseGpu; }
    // True: every object passes.
    virtual bool CheckFilter(pz::shared_ptr<dp::ITile>& tile, int objectIndex, IStyleContainer* style, IRenderLayer* layer)
    {
        (void)tile;
        (void)objectIndex;
        (void)style;
        (void)layer;
        return true;
    }
    // Waits for the tile's load, then builds the buffers.
    virtual void CreateBuffersS()
    {
        if (m_tile)
            m_tile->WaitForLoad();
        CreateBuffers();
    }
    // Waits for the tile's load and then for the pending buffer session, which it drops.
    virtual void WaitSessionGPU();
    // Waits for the pending label session, which it drops.
    virtual void WaitSessionCollectLabels();
    // Builds the vertex data from the tile's objects (worker thread).
    virtual void CreateBuffers() = 0;
    // Draws the component in one pass of the tile texture.
    virtual void Render(int pass) = 0;
    virtual void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& self, C3DCameraView* view, NCLabeller* labeller)
    {
        (void)self;
        (void)view;
        (void)labeller;
    }
    // Render thread, just before the label task is posted: copies what that task reads of state
    // the render thread rewrites while the task runs. Nothing to copy by default.
    virtual void PrepareLabelCollection() {}

    pz::shared_ptr<dp::ITile> m_tile;
    pz::shared_ptr<IGraphicComponent> m_parent; // drawn while this one has no data of its own
    TFilterAttributes m_attributes;
    IRenderLayer* m_pLayer = nullptr; // not owned
    uint64 m_tileId = 0;
    pz::Envelope<int> m_envelope;
    bool m_bBuffersRequested = false;
    bool m_bInsideFrustum = false;
    bool m_bRenderedInFrame = false;
    bool m_bUploaded = false;
    pz::shared_ptr<pz::ThreadsPool::TSession> m_sessionGPU;
    pz::shared_ptr<pz::ThreadsPool::TSession> m_sessionLabels;
    renderer::IRenderer* m_pRenderer; // not owned
};

// A component that carries a terrain grid.
class IElevationComponent : public IGraphicComponent {
public:
    using IGraphicComponent::IGraphicComponent;
    // The grid's heights in 1/32 m; division is set to its cells per side.
    virtual pz::shared_ptr<int[]> GetElevationGrid(int& division) = 0;
    virtual int GetOriginalDivision() { return 0; }
};
