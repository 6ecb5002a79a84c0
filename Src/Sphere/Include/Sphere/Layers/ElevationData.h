#pragma once
// CElevationData: the component of an elevation layer for one tile: the terrain grid the tile
// meshes are built from, and the height texture and framebuffer drawn from it, both taken from
// the framebuffer pool. It forgets its GL ids when the GL context is lost. The elevation layers
// complete the grid and the drawing.
#include <Renderer/RenderingListener.h>
#include <Sphere/IMesh3DCallback.h>
#include <Sphere/Layers/GraphicComponent.h>

class NCFBOPoolMgr;

class CElevationData : public IElevationComponent, public IMesh3DCallback, public renderer::IRenderingListener {
public:
    static constexpr uint32 kNoObject = 0xFFFFFFFF;

    // No height texture, framebuffer or pool manager; registers with the renderer.
    CElevationData(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope);
    ~CElevationData() override;

    void Upload() override {}
    // Gives the height texture back to the pool when releaseGpu is set and the framebuffer in any
    // case; forgets both and clears the buffers-requested flag.
    void Release(bool releaseGpu) override;
    void CreateBuffers() override {}
    void Render(int pass) override { (void)pass; }
    // Waits for the buffer session; empty, with division 0, while the component has no grid.
    pz::shared_ptr<int[]> GetElevationGrid(int& division) override;
    int GetOriginalDivision() override { return m_originalDivision; }
    // The GL objects died with the context.
    void ContextReset() override;

    void SetFBOPoolMgr(NCFBOPoolMgr* pool) { m_pFBOPoolMgr = pool; }

    NCFBOPoolMgr* m_pFBOPoolMgr = nullptr;
    uint32 m_heightTextureId = kNoObject;
    uint32 m_framebufferId = kNoObject;
    uint32 m_framebufferTextureId = kNoObject;
    pz::shared_ptr<int[]> m_grid;
    int m_division = 0;
    int m_originalDivision = 0;
};
