#pragma once
// CTileRender: everything one camera view draws for one visible tile: the layers' components, a
// pooled framebuffer whose texture receives the 2D layers, the tile's flat or terrain mesh that
// texture is laid on, and a world copy of the terrain mesh for picking and heights.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Types.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/IMesh3DCallback.h>

class Camera;
class C3DCameraView;
class CSphere;
class CSphereDataCameraSpecific;
class GLESAtmosphereRenderer;
class IGraphicComponent;
class IRenderLayer;
class NCFBOPoolMgr;
namespace renderer {
class IRenderer;
}

class CTileRender : public pzAlloc, public IMesh3DCallback, public renderer::IRenderingListener {
public:
    static constexpr uint32 kNoObject = 0xFFFFFFFF;
    static constexpr int32 kNoHeight = int32(0x80000000);

    // None is owned. Registers itself with the renderer as a rendering listener.
    CTileRender(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                NCFBOPoolMgr* pool);
    // Stores the vertex and grows the boxes (worker thread, while the mesh is built).
    void MeshCallback(pz::Vec3<float>& position, int x, int y, int division) override;
    // Gives the components back to their stashes, the framebuffer to the pool, the buffers to GL.
    ~CTileRender() override;
    // The GL objects died with the context: Release.
    void ContextReset() override { Release(); }
    CTileRender(const CTileRender&) = delete;
    CTileRender& operator=(const CTileRender&) = delete;

    // Stores the tile's envelope in shifted units.
    void Init(pz::Envelope<int>& envelope) { m_envelope = envelope; }
    void SetId(uint64 id) { m_id = id; }
    // All ones until set.
    uint64 GetId() const { return m_id; }
    // The quadtree level of the tile id.
    int GetQTLevel() const;
    pz::Envelope<int>& GetRectEnclosing() { return m_envelope; }
    pz::vector<pz::shared_ptr<IGraphicComponent>>& GetGraphicComponents() { return m_components; }
    // With release, the framebuffer and every buffer go too, so that texture and mesh are made anew.
    void SetRedraw(bool release);
    bool GetRedraw() const { return m_bRedraw; }
    void SetInsideFrustum(bool inside) { m_bInsideFrustum = inside; }
    bool IsInsideFrustum() const { return m_bInsideFrustum; }
    void SetElevationOnly(bool only) { m_bElevationOnly = only; }
    bool IsElevationOnly() const { return m_bElevationOnly; }
    void SetWidthFactor(float factor) { m_widthFactor = factor; }
    int GetTextureSize() const { return m_textureSize; }
    // The framebuffer's colour texture, which the layers draw into.
    uint32 GetTexture() const { return m_texture; }
    // The texture the mesh is drawn with: the copy of the framebuffer taken when the layers finished
    // drawing, else (nothing drawn yet, or no copy to be had) the framebuffer's own texture.
    uint32 GetDrawnTexture() const { return m_drawnTexture != kNoObject ? m_drawnTexture : m_texture; }
    uint32 GetFramebuffer() const { return m_framebuffer; }
    uint32 GetMeshVertexVBO() const { return m_meshVertexBuffer; }
    uint32 GetMeshIndexBuffer() const { return m_meshIndexBuffer; }
    uint32 GetMeshIndexCount() const { return m_meshIndexCount; }
    int GetMeshDivision() const { return m_meshDivision; }
    void SetOriginalDivision(int division) { m_originalDivision = division; }
    int GetOriginalDivision() const { return m_originalDivision; }
    // True when mesh vertices wait for upload or the mesh vertex buffer exists.
    bool HasMeshCreated() const { return !m_meshVertices.empty() || m_meshVertexBuffer != kNoObject; }

    // The worker-pool session building the mesh; set, awaited and cleared by the layer framework.
    pz::shared_ptr<pz::ThreadsPool::TSession>& GetMeshSession() { return m_meshSession; }
    // Waits for the mesh session, if any, and clears it (render thread).
    void WaitMeshSession();
    // Starts CreateMesh on the worker pool as the tile's mesh session. The task lets go of the
    // tile before the session reports done, so a holder that waited for the session is never
    // outlived by the worker: the tile is not destroyed there. False when the pool refused it.
    static bool StartMeshSession(const pz::shared_ptr<CTileRender>& tile, pz::shared_ptr<int[]> heights,
                                 int division, int heightsLevel);

    // Builds the mesh once (worker thread); empty heights give a flat mesh.
    void CreateMesh(pz::shared_ptr<int[]> heights, int division, int heightsLevel);
    // Moves waiting mesh arrays into GPU buffers and frees them.
    void UploadMeshToGPU();
    // Makes sure the framebuffer has size x size pixels, then uploads the components on redraw.
    void UploadComponents(const int& size);
    // Renders the components into the texture when redraw is set; the last two are not used.
    void RenderToTexture(const int& size, C3DCameraView* view, uint32 unused, IRenderLayer* unusedLayer);
    // Draws the textured mesh; the atmosphere may be null.
    void RenderMeshOnScreen(C3DCameraView* view, Camera* camera, GLESAtmosphereRenderer* atmosphere);
    void RenderComponentsOnScreen(C3DCameraView* view, Camera* camera);
    void RenderLateOnScreen(C3DCameraView* view, Camera* camera);
    void ResetRenderInFrame();
    // Gives the parents back to their stashes and empties the component list.
    void ClearComponentsAndParents();
    // Gives back the framebuffer and its drawn copy and deletes every GL buffer of the tile.
    void Release();
    // The tile's border for the diagnostics: flat, or on the terrain with the mesh's wireframe.
    void RenderContour(bool onTerrain, C3DCameraView* view);
    uint32 GetOutlineBuffer() const { return m_outlineBuffer; }
    uint32 GetOutlineCount() const { return m_outlineCount; }
    uint32 GetWireframeVertexBuffer() const { return m_wireframeVertexBuffer; }
    uint32 GetWireframeIndexBuffer() const { return m_wireframeIndexBuffer; }
    uint32 GetWireframeIndexCount() const { return m_wireframeIndexCount; }

    void CreateMeshData(int division);
    void DestroyMeshData();
    // The box around the tile's terrain mesh; empty (minimum above maximum) without one.
    void GetAABox(pz::Vec3<double>& minimum, pz::Vec3<double>& maximum) const;
    void GetAABoxSub(int i, int j, pz::Vec3<double>& minimum, pz::Vec3<double>& maximum) const;
    // The nearest hit in front of the origin with the tile's terrain mesh; false without one.
    bool GetMeshRayIntersection(pz::Vec3<double>& origin, pz::Vec3<double>& direction, pz::Vec3<double>& hit);
    // The terrain height at a point of the envelope in 1/32 m; kNoHeight without heights.
    int32 GetHeightFromMesh(const pz::Vec2<int>& point) const;
    // Triangles tested by the last GetMeshRayIntersection (for the tests of the box pruning).
    int GetLastTrianglesTested() const { return m_lastTrianglesTested; }

private:
    using TComponents = pz::vector<pz::shared_ptr<IGraphicComponent>>;
    void Corners(pz::Vec2<int> (&corners)[4]) const;
    // Copies the bound framebuffer into the drawn texture, taking one from the pool first.
    void CopyToDrawnTexture(int size);
    void ReleaseDrawnTexture();
    void ModelViewForCentre(C3DCameraView* view);

public:
    // The view's model-view matrix for vertices given relative to centre (translation in double).
    static pz::Mat4<float> ModelViewRelativeTo(C3DCameraView* view, const pz::Vec3<double>& centre);

private:
    void MakeContourBuffers();
    // Lines from a buffer of three floats per point, indexed unless indices is none.
    void DrawContourBuffer(int32 primitive, uint32 vertices, uint32 count, uint32 indices, uint32 colour);
    void RenderComponents(C3DCameraView* view, Camera* camera, bool late);
    bool RayTriangle(const pz::Vec3<double>& origin, const pz::Vec3<double>& direction, const pz::Vec3<double>& v0,
                     const pz::Vec3<double>& v1, const pz::Vec3<double>& v2, pz::Vec3<double>& point) const;
    void DeleteBuffer(uint32& buffer);

    pz::shared_ptr<pz::ThreadsPool::TSession> m_meshSession;
    uint64 m_id = ~uint64(0);
    uint32 m_framebuffer = kNoObject;
    uint32 m_texture = kNoObject;
    uint32 m_drawnTexture = kNoObject; // a pool texture holding the finished framebuffer's picture
    pz::Envelope<int> m_envelope;
    bool m_bRedraw = true;
    bool m_bInsideFrustum = false;
    TComponents m_components;
    bool m_bElevationOnly = false;
    renderer::IRenderer* m_pRenderer;
    CSphere* m_pSphere;
    CSphereDataCameraSpecific* m_pViewState;
    NCFBOPoolMgr* m_pPool;
    uint32 m_meshVertexBuffer = kNoObject;
    uint32 m_meshIndexBuffer = kNoObject;
    uint32 m_meshIndexCount = 0;
    uint32 m_outlineBuffer = kNoObject;
    uint32 m_outlineCount = 0;
    uint32 m_wireframeVertexBuffer = kNoObject;
    uint32 m_wireframeVertexCount = 0;
    uint32 m_wireframeIndexBuffer = kNoObject;
    uint32 m_wireframeIndexCount = 0;
    int32 m_meshDivision = 0;
    int32 m_originalDivision = 0;
    pz::shared_ptr<int[]> m_heights;
    pz::Vec3<double>* m_grid[65] = {};
    float m_boxMin[3] = {10.0f, 10.0f, 10.0f};
    float m_boxMax[3] = {-10.0f, -10.0f, -10.0f};
    pz::Vec3<double> m_subMin[64];
    pz::Vec3<double> m_subMax[64];
    pz::Vec3<double> m_centre;
    pz::vector<unsigned short> m_meshIndices;
    pz::vector<float> m_meshVertices;
    float m_widthFactor = 1.0f;
    int32 m_textureSize = 0;
    int m_lastTrianglesTested = 0;
};
