// The raster component: its pool texture, the ancestor's sub-rectangle while its own image is
// missing, and the quad that copies the texture into the tile's render target.
#include <Sphere/Layers/RasterLayerTexture.h>

#include <DataProvider/DataProvider.h>
#include <DataProvider/OffscreenDataProvider.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Renderer/PackedPolygon.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/MeshCreator.h>

#include "BufferAttribute.h"

#include <cmath>

namespace {
using TRasterQuad = renderer::PackedPolygon<2, float, false, 2, float, false, 0, unsigned char, true, 0, float, false>;
// One corner of the quad: position, then texture coordinate. The order and the absence of padding
// matter, because the array is handed to TRasterQuad as raw memory.
struct TRasterVertex {
    float x, y, u, v;
};
static_assert(sizeof(TRasterVertex) == TRasterQuad::kVertexSize, "the vertex is the packed layout");

// The cast is unchecked, so tiles given to this component must be COffscreenTile objects.
const dp::COffscreenDataProvider::COffscreenTile* OffscreenTileOf(const pz::shared_ptr<dp::ITile>& tile)
{
    return static_cast<const dp::COffscreenDataProvider::COffscreenTile*>(tile.get());
}

void Assert(const char* what, int line) { pz::System::Assert(false, what, PZ_FUNC_NAME, __FILE__, line); }
} // namespace

CRasterLayerTexture::CRasterLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
    : IGraphicComponent(renderer, envelope)
{
}

// After an earlier Release the id is already invalid, so the texture is not given back twice.
CRasterLayerTexture::~CRasterLayerTexture() { ReleasePoolTexture(m_pFBOPoolMgr, m_nTextureId, true); }

// Finds the part of an ancestor's texture rectangle that a tile lvlDiff levels deeper covers. Rows
// count from the bottom edge towards the top. For a parent from 0 to 1 on both axes, lvlDiff 1,
// column 3 and row 2, n is 2 and each part is 0.5 wide: 3 % 2 = 1 gives left 0.5 and right 1, and
// 2 % 2 = 0 gives bottom 1 and top 0.5.
pz::Envelope<float> CRasterLayerTexture::SubRectangle(const pz::Envelope<float>& parent, int lvlDiff, uint32 column,
                                                      uint32 row)
{
    if (lvlDiff < 0) {
        // 2^d with a negative d would be a shift by a negative count.
        Assert("lvlDiff >= 0", __LINE__);
        return parent;
    }
    // Shifting a 32-bit value by 32 or more is undefined, so the difference stops at 31.
    if (lvlDiff > 31)
        lvlDiff = 31;
    const uint32 n = 1u << lvlDiff;
    const float w = std::fabs(parent.right - parent.left) / float(n);
    const float h = std::fabs(parent.bottom - parent.top) / float(n);
    const float left = parent.left + float(column % n) * w;
    const float bottom = parent.bottom - float(row % n) * h;
    pz::Envelope<float> out;
    out.left = left;
    out.right = left + w;
    out.bottom = bottom;
    out.top = bottom - h;
    return out;
}

// Returns true only when a new texture was filled from the component's own tile. A false result
// can still mean the component is ready to draw, since the parent path below sets m_texCoords and
// returns false.
bool CRasterLayerTexture::UploadTexture()
{
    if (m_tile) {
        const bool ok = UploadData();
        // Set even when UploadData returns false, which it also does when the texture already
        // exists.
        m_texCoords = OffscreenTileOf(m_tile)->GetTexCoords();
        return ok;
    }
    if (!m_parent)
        return false;
    auto* parent = static_cast<CRasterLayerTexture*>(m_parent.get());
    if (parent->m_nTextureId == kINVALID_ID)
        Assert("pParent->m_nTextureId != -1", __LINE__);
    // The parent's own rectangle when its tile is gone (it may itself be parent-backed).
    const pz::Envelope<float> rect = parent->m_tile ? OffscreenTileOf(parent->m_tile)->GetTexCoords() : parent->m_texCoords;
    uint32 pc = 0, pr = 0, parentLevel = 0, column = 0, row = 0, level = 0;
    qttools::TTileIdOps64::UnbuildID64(parent->m_tileId, pc, pr, parentLevel);
    qttools::TTileIdOps64::UnbuildID64(m_tileId, column, row, level);
    // The difference in level selects how finely the parent's rectangle is divided: a level 12
    // tile under a level 10 parent gets a quarter of its width and height.
    m_texCoords = SubRectangle(rect, int(level) - int(parentLevel), column, row);
    return false;
}

bool CRasterLayerTexture::UploadData()
{
    // An existing texture is kept, and false says that nothing new was uploaded.
    if (m_nTextureId != kINVALID_ID)
        return false;
    if (!m_pFBOPoolMgr) {
        Assert("m_pFBOPoolMgr", __LINE__);
        return false;
    }
    using R = renderer::IRenderer;
    const pz::Offscreen& image = OffscreenTileOf(m_tile)->GetOffscreen();
    R::TColorFormat format;
    // The format is settled before the pool is asked, so an image without a matching format never
    // takes a pool texture.
    switch (image.GetColorDepth()) {
    case pz::Offscreen::clrDepthRGB: format = R::EClr_RGB24_8_8_8; break;
    case pz::Offscreen::clrDepthRGBA: format = R::EClr_RGBA32_8_8_8_8; break;
    case pz::Offscreen::clrDepth64k: format = R::EClr_RGB16_5_6_5; break;
    default: return false; // palette images have no texture format
    }
    m_nTextureId = m_pFBOPoolMgr->GetTexture(pz::Vec2<int>(image.GetWidth(), image.GetHeight()), format, R::EFilter_Linear)
                       .textureId;
    pz::Envelope<int32> rect(0, 0, image.GetWidth(), image.GetHeight(), false);
    // UpdateTexture is given no texture id, so the new texture has to be made active first.
    m_pRenderer->SetActiveTexture(m_nTextureId);
    m_pRenderer->UpdateTexture(rect, format, image.GetImage());
    m_pRenderer->ResetActiveTexture(R::ETex_2D);
    return true;
}

// Copies no pixels: Render draws a component that has a parent straight from the parent's texture.
void CRasterLayerTexture::UploadDataFromParent()
{
    if (m_nTextureId == kINVALID_ID && !m_pFBOPoolMgr)
        Assert("m_pFBOPoolMgr", __LINE__);
}

void CRasterLayerTexture::Render(int pass)
{
    using R = renderer::IRenderer;
    uint32 texture = m_nTextureId;
    // The parent takes precedence, even if this component has a texture of its own; m_texCoords
    // then selects the part of the parent's image.
    if (m_parent) {
        texture = static_cast<CRasterLayerTexture*>(m_parent.get())->m_nTextureId;
        if (texture == kINVALID_ID)
            Assert("pParent->m_nTextureId != -1||pParent->m_nTextureId != kINVALID_ID", __LINE__);
    } else if (texture == kINVALID_ID) {
        // The quad would take whatever texture is bound.
        Assert("m_nTextureId != -1", __LINE__);
        return;
    }
    m_pRenderer->DisableDrawCallBatching();
    m_pRenderer->SetActiveTextureUnit(0);
    // Remembered so that the caller's texture can be made active again after the draw.
    const uint32 previous = m_pRenderer->GetActiveTexture(R::ETex_2D);
    // Pass 0 starts with flag 0x01 off, and only the source id 2 case below turns it on again.
    // Other passes keep the state the caller left.
    if (pass == 0)
        m_pRenderer->ResetFlag(0x01);
    m_pRenderer->SetFlag(0x10);
    // With both matrices set to identity, the corners at -1 and 1 span the whole render target.
    // They are not restored here, so later draws must load their own.
    pz::Mat4<float> identity;
    identity.Identity();
    m_pRenderer->LoadMatrix(R::EMatrix_View, identity);
    m_pRenderer->LoadMatrix(R::EMatrix_Projection, identity);
    m_pRenderer->SetActiveTexture(texture);
    const pz::Envelope<float>& t = m_texCoords;
    // Strip order: bottom right, bottom left, top right, top left. The rectangle's bottom edge
    // goes with y = -1.
    const TRasterVertex vertices[4] = {
        {1.0f, -1.0f, t.right, t.bottom}, {-1.0f, -1.0f, t.left, t.bottom}, {1.0f, 1.0f, t.right, t.top}, {-1.0f, 1.0f, t.left, t.top}};
    const TRasterQuad quad(4, vertices);
    // Elevation-derived images keep, through their transparent pixels, what the layers before
    // them drew into the tile; other rasters replace it.
    if (m_pLayer && m_pLayer->m_pStash) {
        dp::CDataProvider* provider = m_pLayer->m_pStash->GetDataProvider();
        if (provider && provider->GetSourceId() == 2)
            m_pRenderer->SetFlag(0x01);
    }
    m_pRenderer->SetColor(renderer::TColor(0xFFFFFFFFu));
    m_pRenderer->DrawTriangleStrip(quad);
    m_pRenderer->SetActiveTexture(previous);
    m_pRenderer->EnableDrawCallBatching();
}

void CRasterLayerTexture::Release(bool releaseGpu) { ReleasePoolTexture(m_pFBOPoolMgr, m_nTextureId, releaseGpu); }

// With giveBack false the id is dropped without returning the texture to the pool. Either way the
// caller's variable becomes invalid, which makes a repeated call do nothing.
void CRasterLayerTexture::ReleasePoolTexture(NCFBOPoolMgr* pool, uint32& texture, bool giveBack)
{
    if (giveBack && texture != kINVALID_ID && pool)
        pool->ReleaseTexture(texture);
    texture = kINVALID_ID;
}

// Builds the tile's mesh and uploads it. The three outputs are written only on success, and the
// buffer ids are not kept here, so the caller has to hold on to them.
bool CRasterLayerTexture::MakeTileMesh(CSphere* sphere, int grid, int height, pz::Vec3<double>* centre,
                                       int& vertexBuffer, int& indexBuffer, int& indexCount)
{
    if (!sphere || !m_pRenderer)
        return false;
    const pz::Envelope<int>& e = m_envelope;
    pz::Vec2<int> corners[4] = {pz::Vec2<int>(e.left, e.top), pz::Vec2<int>(e.right, e.top),
                                pz::Vec2<int>(e.left, e.bottom), pz::Vec2<int>(e.right, e.bottom)};
    pz::vector<float> vertices;
    pz::vector<unsigned short> indices;
    CMeshCreator::MakeMesh2D(sphere, corners, grid, vertices, indices, height, centre);
    // Tested before any buffer is created, so an empty mesh leaves nothing to delete.
    if (vertices.empty() || indices.empty())
        return false;
    vertexBuffer = int(m_pRenderer->CreateVertexBuffer(vertices.data(), uint32(vertices.size() * sizeof(float))));
    indexBuffer = int(m_pRenderer->CreateIndexBuffer(indices.data(), uint32(indices.size() * sizeof(unsigned short))));
    indexCount = int(indices.size());
    return true;
}

void CRasterLayerTexture::DrawTileMesh(int vertexBuffer, int indexBuffer, int indexCount)
{
    using R = renderer::IRenderer;
    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = R::EPrim_Triangles;
    mesh.indexBuffer = uint32(indexBuffer);
    mesh.indexCount = indexCount;
    // No client-side indices; they come from indexBuffer.
    mesh.indices = nullptr;
    // Each vertex takes 20 bytes: three position floats at offset 0, then two texture floats at
    // offset 12.
    mesh.SetAttribute(0, sphere_mesh::BufferFloats(renderer::EAttr_Position, 3, 20, 0, uint32(vertexBuffer)));
    mesh.SetAttribute(1, sphere_mesh::BufferFloats(renderer::EAttr_TexCoord, 2, 20, 12, uint32(vertexBuffer)));
    m_pRenderer->Draw(mesh);
}
