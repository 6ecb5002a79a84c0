// A tile's render target: its pooled texture, its components, its mesh and the picking copy.
#include <Sphere/TileRender.h>

#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry3D.h>
#include <Platform/STL/stl_set.h>
#include <Platform/Utils/System.h>
#include <Renderer/FramebufferCopy.h>
#include <Renderer/IRenderer.h>
#include <Renderer/RendererTypes.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Sphere/IView.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/MeshCreator.h>
#include <Sphere/StyleContainer.h>

#include "BufferAttribute.h"

#include <cmath>
#include <memory>

namespace {

using R = renderer::IRenderer;
constexpr const char* kTileRenderSrc = "TileRender.cpp";

// The level of a 64-bit tile id: the marker bit of the low word, plus the high word's top four bits.
int LevelOfTileId(uint64 id)
{
    const uint32 low = uint32(id);
    int level = 0;
    if (low & 0x80000000u) {
        // The top bit alone stands for level 12. Otherwise the highest set bit among 29, 27 and so
        // on down to 7 decides: 29 gives 11, 27 gives 10 and 7 gives 0. With none of them set the
        // level stays 0.
        level = 12;
    } else {
        for (int k = 1; k <= 12; ++k) {
            if (low & (1u << (31 - 2 * k))) {
                level = 12 - k;
                break;
            }
        }
    }
    if (uint32(id >> 32) != 0)
        level += int(id >> 60);
    return level;
}

// The lowest map zoom at which the layer uploads: its only style's value 52, else 0.
uint32 MinimumUploadZoom(IRenderLayer* layer)
{
    // No style, several styles or a null one leave 0, which lets the layer upload at any zoom.
    uint32 zoom = 0;
    const pz::vector<IStyleContainer*>* styles = layer->GetStyles();
    if (styles && styles->size() == 1 && (*styles)[0])
        (*styles)[0]->GetUInt32Value(52, zoom);
    return zoom;
}

// The map's building data: source 1, parameter 4.
bool IsBuildingLayer(IRenderLayer* layer)
{
    if (!layer->m_pStash)
        return false;
    const dp::CDataProvider* provider = layer->m_pStash->GetDataProvider();
    return provider && provider->GetSourceId() == 1 && provider->GetParamId() == 4;
}

// Floats read from a vertex buffer at a byte offset.
R::TAttributeDesc FloatAttribute(uint8 kind, int32 size, int32 stride, uintptr_t offset, uint32 buffer)
{
    return sphere_mesh::BufferFloats(kind, size, stride, offset, buffer);
}

void FlatDivisionFor(int level, int& d)
{
    // Low levels span more of the globe's curve and need more cells: level 0 gets 64 a side and
    // level 5 gets 4. Outside 0 to 12 the tile is a single cell.
    static const int kByLevel[] = {64, 64, 32, 16, 8, 4, 4, 4, 4, 2, 2, 2, 2};
    d = level >= 0 && level <= 12 ? kByLevel[level] : 1;
}

} // namespace

CTileRender::CTileRender(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                         NCFBOPoolMgr* pool)
    : m_pRenderer(renderer), m_pSphere(sphere), m_pViewState(viewState), m_pPool(pool)
{
    // Empty boxes: every vertex added grows them.
    for (int k = 0; k < 64; ++k) {
        // The minimum lies above the maximum, so the first vertex within -10..10 sets both. A box
        // that receives no vertex stays inverted.
        m_subMin[k] = pz::Vec3<double>(10.0, 10.0, 10.0);
        m_subMax[k] = pz::Vec3<double>(-10.0, -10.0, -10.0);
    }
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

CTileRender::~CTileRender()
{
    // Each component still in the list is handed back to its layer's stash by tile id. This must
    // come before the members holding the components are destroyed.
    for (const pz::shared_ptr<IGraphicComponent>& component : m_components) {
        if (component && component->m_pLayer && component->m_pLayer->m_pStash)
            component->m_pLayer->m_pStash->ReleaseComponent(component->m_tileId);
    }
    DestroyMeshData();
    // Deletes buffers through m_pRenderer, so both the renderer and the pool must outlive the
    // tile.
    Release();
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
}

int CTileRender::GetQTLevel() const { return LevelOfTileId(m_id); }

void CTileRender::SetRedraw(bool release)
{
    // Without release the GPU objects stay and the picture is painted anew into the same
    // framebuffer.
    m_bRedraw = true;
    if (release)
        Release();
}

void CTileRender::WaitMeshSession()
{
    if (!m_meshSession)
        return;
    pz::ThreadsPool::Instance()->Wait(m_meshSession, -1);
    // Dropping the session makes a second call return at once.
    m_meshSession = pz::shared_ptr<pz::ThreadsPool::TSession>();
}

// Builds the mesh on a worker thread and returns whether a session was started. The task holds a
// shared reference, so the tile cannot be destroyed while CreateMesh is running.
bool CTileRender::StartMeshSession(const pz::shared_ptr<CTileRender>& tile, pz::shared_ptr<int[]> heights,
                                   int division, int heightsLevel)
{
    pz::ThreadsPool* workers = pz::ThreadsPool::Instance();
    if (!tile || !workers)
        return false;
    // The pool drops its copy of the task only after it has woken the waiters; the reference
    // inside the holder goes at the end of the task itself, before that.
    struct THold {
        pz::shared_ptr<CTileRender> tile;
        pz::shared_ptr<int[]> heights;
    };
    // Copies of the task share this one holder, so clearing it at the end of the run clears it for
    // the pool's copy too. Otherwise that copy could be the last owner and run the tile's
    // destructor, with its renderer calls, on a worker.
    std::shared_ptr<THold> hold = std::make_shared<THold>(THold{tile, heights});
    tile->m_meshSession = workers->Execute(pz::procedure<void>([hold, division, heightsLevel] {
        if (hold->tile)
            hold->tile->CreateMesh(hold->heights, division, heightsLevel);
        hold->heights = pz::shared_ptr<int[]>();
        hold->tile = pz::shared_ptr<CTileRender>();
    }));
    return bool(tile->m_meshSession);
}

// Fills only memory and makes no renderer call, which is what lets it run on a worker;
// UploadMeshToGPU does the rest later. An existing mesh is kept.
void CTileRender::CreateMesh(pz::shared_ptr<int[]> heights, int division, int heightsLevel)
{
    if (HasMeshCreated())
        return;
    // The picking grid has to exist before the mesh is made, as MeshCallback ignores vertices
    // whose column is missing.
    CreateMeshData(division);
    pz::Vec2<int> corners[4];
    Corners(corners);
    if (m_pSphere)
        m_centre = m_pSphere->TransformShiftedToCartesian(
            pz::Vec2<int>((m_envelope.left + m_envelope.right) / 2, (m_envelope.top + m_envelope.bottom) / 2));
    int d = division;
    if (!heights)
        FlatDivisionFor(GetQTLevel(), d);
    m_meshDivision = d;
    m_heights = heights;
    // Only the terrain mesh is made with this tile passed along. A flat tile keeps m_heights
    // empty, so GetMeshRayIntersection returns false for it and GetHeightFromMesh returns
    // kNoHeight.
    if (heights)
        CMeshCreator::MakeMesh3D(m_pSphere, corners, d, heights.get(), m_meshVertices, m_meshIndices, this, true,
                                 &m_centre, heightsLevel);
    else
        CMeshCreator::MakeMesh2D(m_pSphere, corners, d, m_meshVertices, m_meshIndices, 0, &m_centre);
}

void CTileRender::Corners(pz::Vec2<int> (&corners)[4]) const
{
    // The order goes by rows, top left, top right, bottom left, bottom right, and not round the
    // tile as the outline in RenderContour does.
    corners[0] = pz::Vec2<int>(m_envelope.left, m_envelope.top);
    corners[1] = pz::Vec2<int>(m_envelope.right, m_envelope.top);
    corners[2] = pz::Vec2<int>(m_envelope.left, m_envelope.bottom);
    corners[3] = pz::Vec2<int>(m_envelope.right, m_envelope.bottom);
}

// Moves the finished mesh into GPU buffers once. The mesh session must have ended, since the
// worker writes the same vectors that are read and emptied here.
void CTileRender::UploadMeshToGPU()
{
    if (m_meshVertexBuffer != kNoObject || m_meshVertices.empty() || !m_pRenderer)
        return;
    m_meshVertexBuffer = m_pRenderer->CreateVertexBuffer(m_meshVertices.data(), uint32(m_meshVertices.size() * 4));
    const uint32 indexBytes = uint32(m_meshIndices.size() * 2);
    m_meshIndexBuffer = m_pRenderer->CreateIndexBuffer(m_meshIndices.data(), indexBytes);
    m_meshIndexCount = indexBytes / 2;
    // Swapping with an empty vector gives the memory back, where clear() could keep the capacity.
    pz::vector<float>().swap(m_meshVertices);
    pz::vector<unsigned short>().swap(m_meshIndices);
}

// Prepares a redraw: makes sure of a framebuffer of the wanted size, then uploads what the
// components need. It does the uploads only while a redraw is due, and RenderToTexture is what
// clears that flag.
void CTileRender::UploadComponents(const int& size)
{
    // A framebuffer of the old size cannot be reused. It goes back to the pool, the plain copy
    // made at that size goes too, and the picture has to be drawn again.
    if (size != m_textureSize) {
        m_textureSize = size;
        if (m_framebuffer != kNoObject) {
            if (m_pPool)
                m_pPool->ReleaseFramebuffer(m_texture, m_framebuffer);
            m_bRedraw = true;
            m_framebuffer = m_texture = kNoObject;
        }
        ReleaseDrawnTexture();
    }
    if (m_framebuffer == kNoObject) {
        NCFBOPoolMgr::TFBOItem item;
        if (m_pPool)
            item = m_pPool->GetFramebuffer(pz::Vec2<int>(size, size), R::TColorFormat(0x3180), R::TFilterType(1));
        if (item.framebufferId == kNoObject || item.textureId == kNoObject) {
            // A half-made entry goes back at once, or every retry would pile up another one.
            if (m_pPool && (item.framebufferId != kNoObject || item.textureId != kNoObject))
                m_pPool->ReleaseFramebuffer(item.textureId, item.framebufferId);
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
                .LogA("<%s><%s> Could not create framebuffer / texture!", "Sphere", PZ_FUNC_NAME);
            return;
        }
        m_framebuffer = item.framebufferId;
        m_texture = item.textureId;
        // A fresh pool entry never holds this tile's picture (a refused take or a lost context
        // may have cleared redraw since the texture was last drawn).
        m_bRedraw = true;
    }
    if (!m_bRedraw)
        return;
    // Without a view state the zoom counts as 0, so layers whose style sets a higher minimum
    // upload nothing.
    const uint32 zoom = m_pViewState ? uint32(m_pViewState->GetMapZoomRange()) : 0;
    for (const pz::shared_ptr<IGraphicComponent>& component : m_components) {
        if (!component)
            continue;
        if (!component->m_pLayer) {
            pz::System::Assert(false, "graphicComponentPtr->m_pLayer", PZ_FUNC_NAME, kTileRenderSrc, __LINE__);
            continue;
        }
        // Each on its own: a component without data uploads its parent, whose buffers may still
        // be written on a worker.
        if (component->m_tile)
            component->WaitSessionGPU();
        if (component->m_parent && component->m_parent->m_tile)
            component->m_parent->WaitSessionGPU();
        if (zoom < MinimumUploadZoom(component->m_pLayer))
            continue;
        // A component without its own tile data is drawn from its parent's, so the parent must be
        // on the GPU as well.
        if (!component->m_tile && component->m_parent)
            component->m_parent->Upload();
        component->Upload();
    }
}

// Draws the components into the tile's framebuffer if a redraw is due, takes the plain copy, and
// puts back the framebuffer and viewport that were active before. The components must have been
// uploaded first.
void CTileRender::RenderToTexture(const int& size, C3DCameraView* view, uint32, IRenderLayer*)
{
    const bool redraw = m_bRedraw;
    // The flag is cleared even when nothing can be drawn; UploadComponents sets it again as soon
    // as it obtains a new framebuffer.
    m_bRedraw = false;
    TRenderBufferData data;
    data.m_tileId = m_id;
    // Without a framebuffer the layers would draw into whatever is bound.
    if (!redraw || !m_pRenderer || m_framebuffer == kNoObject)
        return;
    int32 vx, vy, vw, vh;
    m_pRenderer->GetViewport(vx, vy, vw, vh);
    const uint32 previous = m_pRenderer->GetActiveFramebuffer();
    // The copied shared pointers keep the components alive, and the loop valid, should
    // m_components change while a layer draws.
    TComponents snapshot;
    for (const pz::shared_ptr<IGraphicComponent>& component : m_components)
        if (component)
            snapshot.push_back(component);
    // Leaving here is still harmless to the renderer's state: nothing has been changed yet.
    if (snapshot.empty())
        return;
    m_pRenderer->SetActiveFramebuffer(m_framebuffer);
    m_pRenderer->ResetFlag(R::EFlg_CullFace);
    m_pRenderer->SetColorMask(0xF);
    m_pRenderer->SetViewport(0, 0, size, size);
    m_pRenderer->ResetFlag(R::EFlg_DepthTest);
    const uint32 zoom = m_pViewState ? uint32(m_pViewState->GetMapZoomRange()) : 0;
    IView* parent = view ? view->GetParentView() : nullptr;
    const int detail = parent ? parent->GetCullerDetail() : 0;
    for (pz::shared_ptr<IGraphicComponent>& component : snapshot) {
        IRenderLayer* layer = component->m_pLayer;
        if (!layer)
            continue;
        // The difference is unsigned. At zoom 16 a component of level 14 is drawn and one of level
        // 13 is skipped; level 17 wraps to a huge number and is skipped too.
        if (detail == 0 && IsBuildingLayer(layer) && zoom - uint32(LevelOfTileId(component->m_tileId)) > 2)
            continue;
        layer->RenderToTexture(size, component, view, &data);
    }
    // The copy is taken from the active framebuffer, so it has to come before the previous one is
    // put back.
    CopyToDrawnTexture(size);
    m_pRenderer->SetActiveFramebuffer(previous);
    m_pRenderer->SetViewport(vx, vy, vw, vh);
}

void CTileRender::CopyToDrawnTexture(int size)
{
    // Under llvmpipe a texture once drawn into through a framebuffer costs about twice a plain
    // one's at every frame that samples it (the whole globe: 45 against 26 ms a frame), however it
    // is detached: the mesh is drawn from a plain copy, taken once per redraw.
    if (!m_pPool || !renderer::CanCopyFramebufferToTexture(m_pRenderer))
        return;
    // The copy's texture is made once and reused for later redraws, until the size changes or a
    // copy fails.
    if (m_drawnTexture == kNoObject) {
        // Creating a texture binds it: the layers' binding is put back.
        const uint32 bound = m_pRenderer->GetActiveTexture(R::ETex_2D);
        m_drawnTexture =
            m_pPool->GetTexture(pz::Vec2<int>(m_textureSize, m_textureSize), R::TColorFormat(0x3180), R::TFilterType(1))
                .textureId;
        if (bound != kNoObject)
            m_pRenderer->SetActiveTexture(bound);
        else
            m_pRenderer->ResetActiveTexture(R::ETex_2D);
    }
    if (m_drawnTexture == kNoObject)
        return;
    // What the layers drew: the viewport, within the texture. A copy that failed would show a
    // stale or empty picture: the framebuffer's own texture is drawn then.
    const int side = size < m_textureSize ? size : m_textureSize;
    if (!renderer::CopyFramebufferToTexture(m_pRenderer, m_drawnTexture, pz::Envelope<int32>(0, 0, side, side, false)))
        ReleaseDrawnTexture();
}

void CTileRender::ReleaseDrawnTexture()
{
    if (m_drawnTexture == kNoObject)
        return;
    if (m_pPool)
        m_pPool->ReleaseTexture(m_drawnTexture);
    m_drawnTexture = kNoObject;
}

pz::Mat4<float> CTileRender::ModelViewRelativeTo(C3DCameraView* view, const pz::Vec3<double>& c)
{
    // Vertices are offsets from the centre: the centre's eye position becomes the translation,
    // computed in double so that the offsets keep their precision.
    pz::Mat4<double> m = view->GetModelViewd();
    // The matrix is stored by columns, so elements 0, 4, 8 and 12 form the first row. With no
    // rotation, a shift of -5 in z and a centre at z = 1, tz becomes -4.
    const double tx = c.x * m.m[0] + c.y * m.m[4] + c.z * m.m[8] + m.m[12];
    const double ty = c.x * m.m[1] + c.y * m.m[5] + c.z * m.m[9] + m.m[13];
    const double tz = c.x * m.m[2] + c.y * m.m[6] + c.z * m.m[10] + m.m[14];
    m.m[12] = tx;
    m.m[13] = ty;
    m.m[14] = tz;
    pz::Mat4<float> f;
    for (int i = 0; i < 16; ++i)
        f.m[i] = float(m.m[i]);
    return f;
}

// Overwrites the current view matrix, so callers push it before and pop it afterwards.
void CTileRender::ModelViewForCentre(C3DCameraView* view)
{
    m_pRenderer->LoadMatrix(R::EMatrix_View, ModelViewRelativeTo(view, m_centre));
}

// Draws the mesh with the tile's picture on it, either with the atmosphere's ground shader or with
// a shader the renderer selects. It returns early until UploadMeshToGPU has made the buffers.
void CTileRender::RenderMeshOnScreen(C3DCameraView* view, Camera* camera, GLESAtmosphereRenderer* atmosphere)
{
    if (m_meshVertexBuffer == kNoObject || !m_pRenderer || !view)
        return;
    m_pRenderer->PushMatrix(R::EMatrix_View);
    ModelViewForCentre(view);
    m_pRenderer->ResetFlag(R::EFlg_Blend);
    m_pRenderer->SetFlag(R::EFlg_Textured);
    m_pRenderer->SetActiveTextureUnit(0);
    m_pRenderer->SetActiveTexture(GetDrawnTexture());

    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = R::EPrim_Triangles;
    mesh.indexBuffer = m_meshIndexBuffer;
    mesh.indexCount = int32(m_meshIndexCount);
    mesh.indices = nullptr;
    // A vertex is five floats, 20 bytes: the position in the first 12 and the texture coordinates
    // in the remaining 8.
    const R::TAttributeDesc position = FloatAttribute(renderer::EAttr_Position, 3, 20, 0, m_meshVertexBuffer);
    const R::TAttributeDesc texture = FloatAttribute(renderer::EAttr_TexCoord, 2, 20, 12, m_meshVertexBuffer);
    uint8 positionSlot = 0, textureSlot = 1;
    if (atmosphere) {
        // Automatic selection would replace the atmosphere's shader at the draw. The attribute
        // slots come from that shader too and may differ from 0 and 1.
        m_pRenderer->DisableShaderAutoselect();
        atmosphere->SetValuesForGroundFromSpaceShader(camera, view, m_centre);
        positionSlot = atmosphere->GetAttributePositionGround();
        textureSlot = atmosphere->GetAttributeTextureGround();
    } else {
        m_pRenderer->EnableShaderAutoselect();
        m_pRenderer->SetFlag(R::EFlg_CullFace);
        m_pRenderer->SetCullMode(R::ECull_Back);
        m_pRenderer->SetFrontFaceOrientation(R::EFace_CCW);
    }
    mesh.SetAttribute(positionSlot, position);
    mesh.SetAttribute(textureSlot, texture);
    m_pRenderer->Draw(mesh);
    m_pRenderer->PopMatrix(R::EMatrix_View);
    // Unbinds the picture and restores automatic selection, so that later draws do not inherit
    // this tile's texture or shader choice.
    m_pRenderer->ResetActiveTexture(R::ETex_2D);
    m_pRenderer->ResetFlag(R::EFlg_Textured);
    m_pRenderer->EnableShaderAutoselect();
}

void CTileRender::RenderComponents(C3DCameraView* view, Camera* camera, bool late)
{
    // One set is shared by the components of a pass. The normal and the late pass each start with
    // an empty one.
    pz::set<uint64> drawn;
    for (const pz::shared_ptr<IGraphicComponent>& component : m_components) {
        if (!component)
            continue;
        IRenderLayer* layer = component->m_pLayer;
        if (!layer) {
            pz::System::Assert(false, "graphicComponentPtr->m_pLayer", PZ_FUNC_NAME, kTileRenderSrc, __LINE__);
            continue;
        }
        // A layer with its own camera state is judged by that state's zoom, other layers by the
        // tile's.
        CSphereDataCameraSpecific* state = layer->m_pCameraSpecific ? layer->m_pCameraSpecific : m_pViewState;
        const uint32 zoom = state ? uint32(state->GetMapZoomRange()) : 0;
        // Both limits belong to the range: a layer from 5 to 8 is drawn at zoom 5 and at zoom 8.
        if (uint32(layer->m_minLevel) > zoom || zoom > layer->m_maxLevel)
            continue;
        if (late)
            layer->RenderLateOnScreen(component, drawn, view, camera);
        else
            layer->RenderOnScreen(component, drawn, view, camera);
    }
}

void CTileRender::RenderComponentsOnScreen(C3DCameraView* view, Camera* camera) { RenderComponents(view, camera, false); }

void CTileRender::RenderLateOnScreen(C3DCameraView* view, Camera* camera) { RenderComponents(view, camera, true); }

void CTileRender::ResetRenderInFrame()
{
    for (const pz::shared_ptr<IGraphicComponent>& component : m_components) {
        if (!component)
            continue;
        // The flag is cleared on the object whose data is used: the parent, when the component has
        // no tile data of its own.
        if (!component->m_tile && component->m_parent)
            component->m_parent->m_bRenderedInFrame = false;
        else
            component->m_bRenderedInFrame = false;
    }
}

void CTileRender::ClearComponentsAndParents()
{
    // The parents' ids can be reached only through the components, so they are released before the
    // list is cleared.
    for (const pz::shared_ptr<IGraphicComponent>& component : m_components) {
        if (component && component->m_parent && component->m_pLayer && component->m_pLayer->m_pStash)
            component->m_pLayer->m_pStash->ReleaseComponent(component->m_parent->m_tileId);
    }
    m_components.clear();
}

// Takes the id by reference and resets it, so a repeated call deletes nothing twice. Without a
// renderer the id is just forgotten.
void CTileRender::DeleteBuffer(uint32& buffer)
{
    if (buffer == kNoObject)
        return;
    if (m_pRenderer)
        m_pRenderer->DeleteBuffer(buffer);
    buffer = kNoObject;
}

// Gives the framebuffer and textures back to the pool and deletes the mesh and contour buffers.
// The picking grid and the heights stay, so ray hits and heights still work. Repeated calls are
// harmless, as each id is reset.
void CTileRender::Release()
{
    if (m_framebuffer != kNoObject) {
        if (m_pPool)
            m_pPool->ReleaseFramebuffer(m_texture, m_framebuffer);
        m_framebuffer = m_texture = kNoObject;
    }
    ReleaseDrawnTexture();
    DeleteBuffer(m_meshIndexBuffer);
    DeleteBuffer(m_meshVertexBuffer);
    DeleteBuffer(m_outlineBuffer);
    DeleteBuffer(m_wireframeVertexBuffer);
    DeleteBuffer(m_wireframeIndexBuffer);
}

// Builds the border line and the wireframe of a terrain tile. RenderContour has already checked
// the renderer, the heights and a positive division, which this code relies on.
void CTileRender::MakeContourBuffers()
{
    // A retry after a refused outline buffer must not leave the earlier wireframe behind.
    DeleteBuffer(m_wireframeVertexBuffer);
    DeleteBuffer(m_wireframeIndexBuffer);
    const int d = m_meshDivision;
    pz::Vec2<int> corners[4];
    Corners(corners);
    // The border has 4 * d + 1 points, the last one closing it, and each cell has room for six
    // line segments of two indices. With d = 16 that makes 195 floats, 867 floats and 3072
    // indices.
    const std::size_t outlineFloats = std::size_t(3 * (4 * d + 1)), pointFloats = std::size_t(3 * (d + 1) * (d + 1)),
                      indexCount12 = std::size_t(12 * d * d);
    pz::vector<float> outline, points;
    pz::vector<unsigned short> indices;
    outline.resize(outlineFloats);
    points.resize(pointFloats);
    indices.resize(indexCount12);
    // The mesh creator writes through raw pointers, so a buffer shorter than asked for must stop
    // the work here.
    if (outline.size() != outlineFloats || points.size() != pointFloats || indices.size() != indexCount12)
        return;
    int floats = 0;
    CMeshCreator::MakeMesh3D_Contour(m_pSphere, corners, d, m_heights.get(), outline.data(), floats, &m_centre,
                                     m_pViewState, this);
    // Only the part actually written is uploaded: the creator returns the number of floats, and
    // three of them make a point.
    m_outlineBuffer = m_pRenderer->CreateVertexBuffer(outline.data(), uint32(floats) * 4);
    m_outlineCount = uint32(floats / 3);
    int vertexCount = 0, indexCount = 0;
    CMeshCreator::MakeMesh3D_Wireframe(m_pSphere, corners, d, m_heights.get(), points.data(), vertexCount,
                                       indices.data(), indexCount, &m_centre, m_pViewState, this);
    m_wireframeVertexBuffer = m_pRenderer->CreateVertexBuffer(points.data(), uint32(vertexCount) * 12);
    m_wireframeVertexCount = uint32(vertexCount);
    m_wireframeIndexBuffer = m_pRenderer->CreateIndexBuffer(indices.data(), uint32(indexCount) * 2);
    m_wireframeIndexCount = uint32(indexCount);
}

void CTileRender::DrawContourBuffer(int32 primitive, uint32 vertices, uint32 count, uint32 indices, uint32 colour)
{
    // Without its buffer the attribute would read client memory at address 0.
    if (vertices == kNoObject)
        return;
    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = R::TPrimitive(primitive);
    mesh.indexBuffer = indices;
    mesh.indices = nullptr;
    // The meaning of count depends on the index buffer: vertices without one, indices with one.
    if (indices == kNoObject)
        mesh.vertexCount = int32(count);
    else
        mesh.indexCount = int32(count);
    mesh.SetAttribute(0, FloatAttribute(renderer::EAttr_Position, 3, 12, 0, vertices));
    m_pRenderer->SetColor(renderer::TColor(colour));
    m_pRenderer->Draw(mesh);
}

// Draws the tile's border in red, and on terrain its wireframe in black as well. Without heights
// the border is five points joined by straight lines, which do not follow the curve of the globe
// between the corners.
void CTileRender::RenderContour(bool onTerrain, C3DCameraView* view)
{
    if (!m_pRenderer || !m_pSphere || !view)
        return;
    m_pRenderer->PushMatrix(R::EMatrix_View);
    ModelViewForCentre(view);
    // The low byte is red and the high byte is alpha.
    const uint32 red = 0xFF0000FF, black = 0xFF000000;
    if (!onTerrain || !m_heights || m_meshDivision <= 0) {
        // The fifth point repeats the first to close the line strip.
        const int x[5] = {m_envelope.left, m_envelope.right, m_envelope.right, m_envelope.left, m_envelope.left};
        const int y[5] = {m_envelope.top, m_envelope.top, m_envelope.bottom, m_envelope.bottom, m_envelope.top};
        float points[15];
        for (int k = 0; k < 5; ++k) {
            const pz::Vec3<double> p = m_pSphere->TransformShiftedToCartesian(pz::Vec2<int>(x[k], y[k]));
            // The subtraction is done in double before narrowing, to match the view matrix that
            // was set relative to the same centre.
            points[3 * k] = float(p.x - m_centre.x);
            points[3 * k + 1] = float(p.y - m_centre.y);
            points[3 * k + 2] = float(p.z - m_centre.z);
        }
        R::TPolygonUnpacked outline = {5, points, nullptr, nullptr, nullptr, 0, nullptr};
        m_pRenderer->SetColor(renderer::TColor(red));
        m_pRenderer->DrawLineStrip(outline);
    } else {
        // Made once: the terrain under the tile does not change while its mesh lives.
        if (m_outlineBuffer == kNoObject)
            MakeContourBuffers();
        if (m_wireframeIndexBuffer != kNoObject)
            DrawContourBuffer(R::EPrim_Lines, m_wireframeVertexBuffer, m_wireframeIndexCount, m_wireframeIndexBuffer,
                              black);
        // The border comes after the wireframe, whose outer lines run along it.
        DrawContourBuffer(R::EPrim_LineStrip, m_outlineBuffer, m_outlineCount, kNoObject, red);
    }
    m_pRenderer->PopMatrix(R::EMatrix_View);
}
