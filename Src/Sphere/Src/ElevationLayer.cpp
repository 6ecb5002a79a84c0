// The elevation component of one tile (height texture, normal map, grids and boxes) and the
// elevation layers.
#include <Sphere/Layers/ElevationLayer.h>

#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/ElevationData.h>
#include <Sphere/Layers/ElevationShaders.h>
#include <Sphere/Layers/LayerStashes.h>
#include <Sphere/Layers/RasterLayerTexture.h>
#include <Sphere/MeshCreator.h>
#include <Platform/IO/Log.h>

#include <Platform/STL/stl_vector.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

// The assertion text is given as the condition reads in the source it stands for.
#define QOR_ELEVATION_ASSERT(cond, text)                                                           \
    ((cond) ? (void)0 : (void)::pz::System::Assert(false, text, PZ_FUNC_NAME, __FILE__, __LINE__))

namespace {

using R = renderer::IRenderer;
using TElevationTile = dp::CElevationDataProvider::CElevationTile;

// Serves both the height textures, where the third byte stays 0, and the colour texture of the
// normal map's framebuffer.
constexpr R::TColorFormat kTextureFormat = R::EClr_RGB24_8_8_8;
// A height's two bytes are filtered apart and each rounded back to 8 bits, so a linear filter
// would put a step of 256 samples wherever the low byte carries: heights are read unfiltered.
constexpr R::TFilterType kHeightFilter = R::EFilter_Nearest;
constexpr R::TFilterType kShadowFilter = R::EFilter_Linear;

// Four corners of the full-target quad: x, y, s, t.
struct TQuadVertex {
    // DrawQuad hands these to the renderer in place as two float pairs, one starting at x and one
    // at s, so the order of the fields is part of the vertex layout.
    float x, y, s, t;
};

// Loads identity matrices so that corners at -1 and 1 reach the edges of the viewport. They stay
// loaded afterwards, so later drawing must set its own. Program, textures and blending are the
// caller's business.
void DrawQuad(R* renderer, const TQuadVertex (&quad)[4])
{
    renderer->LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>::Ident());
    renderer->LoadMatrix(R::EMatrix_View, pz::Mat4<float>::Ident());
    R::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = R::EPrim_TriangleStrip;
    mesh.vertexCount = 4;
    for (uint8 a = 0; a < 2; ++a) {
        R::TAttributeDesc attribute;
        attribute.kind = renderer::EAttr_Other;
        attribute.upload.size = 2;
        attribute.upload.type = renderer::ESto_Float;
        attribute.upload.stride = int32(sizeof(TQuadVertex));
        // Attribute 0 is the position and attribute 1 the texture coordinate; both step through
        // the same array by the size of a whole vertex.
        attribute.upload.data = a == 0 ? &quad[0].x : &quad[0].s;
        mesh.SetAttribute(a, attribute);
    }
    renderer->Draw(mesh);
}

uint32 LevelOf(uint64 tileId) { return qttools::TTileIdOps64::GetLevel64(tileId); }

} // namespace

CElevationData::CElevationData(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
    : IElevationComponent(renderer, envelope)
{
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

// Leaves the observer list first, so no notification reaches a half-destroyed object, and then
// returns the GL objects to the pool, which must still exist at this point.
CElevationData::~CElevationData()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    Release(true);
    for (pz::weak_ptr<CElevationData>& tile : m_renderData.tiles)
        tile = pz::weak_ptr<CElevationData>();
    m_derivedGrid.reset();
}

// Null when there is no tile or it is of another type. Most decisions here hang on this: with a
// tile the component uses its own samples, without one it borrows from its parent.
const TElevationTile* CElevationData::GetDataTile() const { return dynamic_cast<const TElevationTile*>(m_tile.get()); }

CElevationData* CElevationData::Parent() const { return dynamic_cast<CElevationData*>(m_parent.get()); }

// Scales the sample spacing that CreateShadow gives the normal program. Levels 0 to 9 are reduced,
// for example to 0.49 at level 3; from level 10 on the spacing is unchanged.
float CElevationData::LevelEnhance(uint32 level)
{
    static const float kEnhance[18] = {0.19f, 0.29f, 0.39f, 0.49f, 0.59f, 0.69f, 0.76f, 0.83f, 0.90f,
                                       0.95f, 1.0f,  1.0f,  1.0f,  1.0f,  1.0f,  1.0f,  1.0f,  1.0f};
    return level < 18 ? kEnhance[level] : 1.0f;
}

// Sets the rectangle that Render draws and uploads the samples if the tile has its own. True means
// a texture was made in this very call: a repeated call returns false although the texture is
// there, and so does a tile that borrows from its parent.
bool CElevationData::UploadTile()
{
    if (const TElevationTile* tile = GetDataTile()) {
        const bool made = UploadData();
        const int n = tile->GetDataResolution();
        if (n > 0) {
            // The tile spans the texel centres of its first and last samples.
            const float half = 1.0f / float(2 * n);
            m_texCoords[0] = m_texCoords[1] = half;
            m_texCoords[2] = m_texCoords[3] = 1.0f - half;
        }
        return made;
    }
    CElevationData* pParent = Parent();
    if (pParent == nullptr)
        return false;
    // The parent has to go through UploadTile first: both its texture and its m_texCoords, which
    // give the margin below, are read here.
    QOR_ELEVATION_ASSERT(pParent->m_nHeightTexture != kNoObject, "pParent->m_nHeightTexture != -1");
    // Copied before the real computation so that the early return for an empty envelope still
    // leaves a usable rectangle.
    for (int i = 0; i < 4; ++i)
        m_texCoords[i] = pParent->m_texCoords[i];
    // The parent's texture reaches half a texel beyond its tile on every side: widen its envelope
    // by that margin (in map units, truncated) and place this tile inside the widened one.
    const pz::Envelope<int>& p = pParent->m_envelope;
    const int mx = int(std::fabs(double(p.right) - double(p.left)) * double(pParent->m_texCoords[0]));
    const int my = int(std::fabs(double(p.bottom) - double(p.top)) * double(pParent->m_texCoords[1]));
    const double left = double(p.left) - mx;
    const double width = std::fabs(double(p.right) + mx - left);
    const double top = double(p.top) - my;
    const double height = std::fabs(double(p.bottom) + my - top);
    if (width == 0.0 || height == 0.0)
        return false;
    // For a parent spanning 0 to 1280 with 64 samples the margin is 1280 / 128 = 10, so the
    // widened span starts at -10 and is 1300 wide. A child at 0 to 640 then gets 10 / 1300 =
    // 0.0077 to 0.5.
    const double s0 = (double(m_envelope.left) - left) / width;
    const double t0 = (double(m_envelope.top) - top) / height;
    m_texCoords[0] = float(s0);
    m_texCoords[1] = float(t0);
    m_texCoords[2] = float(std::fabs(double(m_envelope.right) - double(m_envelope.left)) / width + s0);
    m_texCoords[3] = float(std::fabs(double(m_envelope.bottom) - double(m_envelope.top)) / height + t0);
    return false;
}

// Creates the height texture at most once; later calls return at the first test until Release or
// ContextReset clears the id. Also called by CreateShadow for the neighbours. A failure leaves the
// id at kNoObject, so the next call tries again.
bool CElevationData::UploadData()
{
    if (m_nHeightTexture != kNoObject)
        return false;
    const TElevationTile* tile = GetDataTile();
    if (tile == nullptr || m_pFBOPoolMgr == nullptr || m_pRenderer == nullptr)
        return false;
    const int n = tile->GetDataResolution();
    pz::shared_ptr<short[]> samples = tile->GetElevationData();
    if (n < 2 || !samples)
        return false;
    const NCFBOPoolMgr::TTexItem item = m_pFBOPoolMgr->GetTexture(pz::Vec2<int>(n, n), kTextureFormat, kHeightFilter);
    // Checked before the id is stored, since any value other than kNoObject in the member counts
    // as a finished texture.
    if (!NCFBOPoolMgr::IsValidId(item.textureId))
        return false;
    m_nHeightTexture = item.textureId;
    // UpdateTexture below is given no id and works on the active texture, so this must come first.
    // The binding is left in place on return.
    m_pRenderer->SetActiveTexture(m_nHeightTexture);
    // Texel (c, r) = sample r * N + c: red the low byte, green the high byte. The renderer hands
    // the rows to GL as they are, which unpacks them 4-byte aligned: rows of 3N bytes are padded.
    const size_t side = size_t(n);
    // Rounds up to a multiple of 4: 65 samples need 195 bytes and get 196, while 64 samples need
    // 192 and stay there.
    const size_t stride = (side * 3 + 3) & ~size_t(3);
    pz::vector<uint8> texels;
    texels.resize(stride * side);
    for (size_t r = 0; r < side; ++r) {
        uint8* row = texels.data() + r * stride;
        for (size_t c = 0; c < side; ++c) {
            // The unsigned copy keeps the bits of a negative height and makes the shift bring in
            // zeros: -2 becomes 0xFFFE, stored as red 0xFE and green 0xFF.
            const uint16 v = uint16(samples[r * side + c]);
            row[3 * c] = uint8(v & 0xFF);
            row[3 * c + 1] = uint8(v >> 8);
            row[3 * c + 2] = 0;
        }
        // Written out so that the bytes handed over do not depend on what resize leaves there.
        for (size_t pad = side * 3; pad < stride; ++pad)
            row[pad] = 0;
    }
    pz::Envelope<int32> rect;
    rect.left = 0;
    rect.top = 0;
    rect.right = n;
    rect.bottom = n;
    m_pRenderer->UpdateTexture(rect, kTextureFormat, texels.data());
    return true;
}

// Gives back any earlier framebuffer first, so rendering the normals again does not hold two of
// them. RenderToTexture compares the new id with kNoObject before it draws.
void CElevationData::CreateFramebuffer(const int& size)
{
    if (m_pFBOPoolMgr == nullptr)
        return;
    ReleaseShadow();
    const NCFBOPoolMgr::TFBOItem item =
        m_pFBOPoolMgr->GetFramebuffer(pz::Vec2<int>(size, size), kTextureFormat, kShadowFilter);
    m_nShadowFramebuffer = item.framebufferId;
    m_nShadowTexture = item.textureId;
}

// Framebuffer and texture were lent as a pair and go back as one. A second call finds kNoObject
// and returns nothing twice.
void CElevationData::ReleaseShadow()
{
    if (m_nShadowFramebuffer != kNoObject && m_pFBOPoolMgr)
        m_pFBOPoolMgr->ReleaseFramebuffer(m_nShadowTexture, m_nShadowFramebuffer);
    m_nShadowFramebuffer = kNoObject;
    m_nShadowTexture = kNoObject;
}

// True until CreateFramebuffer has stored a texture, and again after Release or ContextReset. In
// between the normal map is reused, unless RenderToTexture finds a new neighbour.
bool CElevationData::RecreateShadow(TElevationRenderData* data) const
{
    (void)data;
    return m_nShadowTexture == kNoObject;
}

// Draws the normal map into the framebuffer that is active, so the caller sets that and the
// viewport beforehand. Index 0 of the tiles is the tile itself; the others are its neighbours in
// the order RenderToTexture fills them.
void CElevationData::CreateShadow(TElevationRenderData* pData)
{
    QOR_ELEVATION_ASSERT(pData, "pData");
    if (pData == nullptr || pData->pNormalProgram == nullptr || m_pRenderer == nullptr)
        return;
    CProgram_NormalShader* program = pData->pNormalProgram;
    // Held for the whole pass: a neighbour destroyed meanwhile counts as missing next time.
    pz::shared_ptr<CElevationData> tiles[TElevationRenderData::kTiles];
    for (int k = 0; k < TElevationRenderData::kTiles; ++k) {
        tiles[k] = pData->tiles[k].lock();
        // All uploads happen before the texture units are filled below, because UploadData changes
        // the active texture and would overwrite a binding.
        if (tiles[k])
            tiles[k]->UploadData();
        program->m_heightTextures[k] = tiles[k] ? tiles[k]->m_nHeightTexture : kNoObject;
    }
    // The samples come from the tile that holds the data, the tile itself or its parent.
    const TElevationTile* source = tiles[0] ? tiles[0]->GetDataTile() : GetDataTile();
    const int n = source ? source->GetDataResolution() : 0;
    if (n < 2)
        return; // no height texture, and a resolution over N - 1 would divide by zero
    const double width = std::fabs(double(m_envelope.right) - double(m_envelope.left));
    // Map units per sample interval, divided by 32 and scaled by level: a width of 6400 with 101
    // samples gives 200 / 100 = 2, and at level 3 this becomes 0.98.
    program->m_resolution.Set(float(width * 0.03125 / double(n - 1) * LevelEnhance(LevelOf(m_tileId))));
    program->m_texelWidth.Set(1.0f / float(n));
    program->m_hitelWidth.Set(1.0f / float(n));
    program->m_halfHitelWidth.Set(0.5f / float(n));
    // A texture fetch returns a byte divided by 255, so 255 restores it; the power of two then
    // takes out the data precision. A precision of 3 gives 255 / 8 = 31.875.
    program->m_bitPrecision.Set(float(255.0 / std::ldexp(1.0, source->GetDataPrecision())));

    const bool set = program->Set(m_pRenderer);
    QOR_ELEVATION_ASSERT(set, "pData->pNormalProgram->Set(m_pWrapperToGL)");
    for (int k = 0; k < TElevationRenderData::kTiles; ++k) {
        m_pRenderer->SetActiveTextureUnit(uint32(k));
        const uint32 texture = program->m_heightTextures[k];
        // A missing neighbour is replaced by the tile itself, so no unit keeps a texture from
        // earlier drawing.
        m_pRenderer->SetActiveTexture(texture != kNoObject ? texture : program->m_heightTextures[0]);
    }
    // Later SetActiveTexture calls, such as those in UploadData, act on the active unit and would
    // otherwise hit the last neighbour's.
    m_pRenderer->SetActiveTextureUnit(0);
    // Covers the whole texture, 0 to 1, border half texels included; Render uses the narrower
    // m_texCoords instead.
    static const TQuadVertex kFull[4] = {{1, -1, 1, 0}, {1, 1, 1, 1}, {-1, -1, 0, 0}, {-1, 1, 0, 1}};
    m_pRenderer->SetColorMask(0x0F);
    DrawQuad(m_pRenderer, kFull);
    m_pRenderer->EnableShaderAutoselect();
}

// Supplies only the geometry: the caller has set program, texture and blending, and UploadTile has
// set the rectangle. The t0 edge goes to y = -1, the first row of a GL target, so the rows keep
// their order.
void CElevationData::Render(int pass)
{
    (void)pass;
    if (m_pRenderer == nullptr)
        return;
    const float s0 = m_texCoords[0], t0 = m_texCoords[1], s1 = m_texCoords[2], t1 = m_texCoords[3];
    const TQuadVertex quad[4] = {{1, -1, s1, t0}, {1, 1, s1, t1}, {-1, -1, s0, t0}, {-1, 1, s0, t1}};
    DrawQuad(m_pRenderer, quad);
}

// Returns the tile's own grid, or one cut from the parent's. When the result is null, division has
// not been written, so test the pointer before using it.
pz::shared_ptr<int[]> CElevationData::GetElevationGrid(int& division)
{
    if (const TElevationTile* tile = GetDataTile()) {
        WaitSessionGPU();
        division = m_nReportedDivision = tile->GetGridDivision();
        return tile->GetElevationGrid();
    }
    CElevationData* parent = Parent();
    if (parent == nullptr)
        return pz::shared_ptr<int[]>();
    // The grid read next belongs to the parent, so the wait is on the parent's session and not on
    // this one's.
    parent->WaitSessionGPU();
    const TElevationTile* parentTile = parent->GetDataTile();
    pz::shared_ptr<int[]> parentGrid = parentTile ? parentTile->GetElevationGrid() : pz::shared_ptr<int[]>();
    const int parentDivision = parentTile ? parentTile->GetGridDivision() : 0;
    if (!parentGrid || parentDivision < 1)
        return pz::shared_ptr<int[]>();
    const int d = int(LevelOf(m_tileId)) - int(LevelOf(parent->m_tileId));
    // Each level down halves the division: 64 two levels deeper gives 16. The range test keeps the
    // shift defined, and a result of 0 is raised to 1 so that a grid has at least one cell.
    int derived = d >= 0 && d < 31 ? parentDivision >> d : 0;
    if (derived == 0)
        derived = 1;
    division = m_nReportedDivision = derived;
    const size_t count = size_t(derived + 1) * size_t(derived + 1);
    // A fresh array for every call: a grid returned earlier stays unchanged in its holder's hands,
    // and the member merely shares the latest one.
    m_derivedGrid = pz::make_shared<int[]>(count);
    std::fill(m_derivedGrid.get(), m_derivedGrid.get() + count, 0);
    CMeshCreator::MakeFromParent(parentGrid, parentDivision, m_derivedGrid.get(), derived, m_tileId, parent->m_tileId,
                                 this);
    return m_derivedGrid;
}

// The box is dropped silently when the component has no layer or one that is not an
// IElevationLayer.
void CElevationData::AddTileBox(uint64 tileId, int minimum, int maximum) const
{
    if (IElevationLayer* layer = dynamic_cast<IElevationLayer*>(m_pLayer))
        layer->AddTileBox(tileId, minimum, maximum);
}

void CElevationData::MeshCallbackParent(uint64 tileId, uint64 parentId, int32* heights, int division)
{
    // Grids derived from level 6 or coarser are too rough to bound the terrain.
    if (LevelOf(parentId) <= 6)
        return;
    int minimum = INT_MAX;
    int maximum = INT_MIN;
    // The division counts cells, so a side has one more height than that: 16 means 17 * 17 = 289
    // values.
    const size_t count = heights && division >= 0 ? size_t(division + 1) * size_t(division + 1) : 0;
    for (size_t i = 0; i < count; ++i) {
        minimum = heights[i] < minimum ? heights[i] : minimum;
        maximum = heights[i] > maximum ? heights[i] : maximum;
    }
    AddTileBox(tileId, minimum, maximum);
}

// Makes no GL buffer; it only reports the tile's stored height range. A tile without its own data
// reports nothing here, and its box comes from MeshCallbackParent.
void CElevationData::CreateBuffers()
{
    if (const TElevationTile* tile = GetDataTile())
        AddTileBox(m_tileId, tile->GetMinElevation(), tile->GetMaxElevation());
}

// The whole texture for a tile with its own data or with no parent, else the part of the parent's
// texture that this tile covers.
pz::Envelope<float> CElevationData::ComputeTextureCoordsForScalarTexture() const
{
    pz::Envelope<float> whole;
    whole.left = 0.0f;
    whole.top = 0.0f;
    whole.right = 1.0f;
    whole.bottom = 1.0f;
    const CElevationData* parent = Parent();
    if (GetDataTile() || parent == nullptr)
        return whole;
    uint32 column = 0, row = 0, level = 0;
    qttools::TTileIdOps64::UnbuildID64(m_tileId, column, row, level);
    // Both levels are made signed before subtracting, so a parent finer than the tile shows up as
    // a negative number and not as a huge one.
    const int lvlDiff = int(level) - int(LevelOf(parent->m_tileId));
    QOR_ELEVATION_ASSERT(lvlDiff >= 0, "lvlDiff >= 0");
    if (lvlDiff < 0)
        return whole;
    return CRasterLayerTexture::SubRectangle(whole, lvlDiff, column, row);
}

pz::Vec2<int> CElevationData::GetHeightTextureSize()
{
    const TElevationTile* m_DataPtr = GetDataTile();
    QOR_ELEVATION_ASSERT(m_DataPtr, "m_DataPtr");
    if (m_DataPtr == nullptr)
        return pz::Vec2<int>(0, 0);
    // A width of 0 marks the size as not read yet. Once stored it is kept, through Release and
    // ContextReset too.
    if (m_textureSize.x == 0)
        m_textureSize = pz::Vec2<int>(m_DataPtr->GetDataResolution(), m_DataPtr->GetDataResolution());
    return m_textureSize;
}

// This getter and the two below need the tile's own data and do not ask the parent. The 0 returned
// without it is also a possible real value, so check for the data first.
int32 CElevationData::GetDataPrecision() const
{
    const TElevationTile* m_DataPtr = GetDataTile();
    QOR_ELEVATION_ASSERT(m_DataPtr, "m_DataPtr");
    return m_DataPtr ? m_DataPtr->GetDataPrecision() : 0;
}

int CElevationData::GetMinElevation() const
{
    const TElevationTile* m_DataPtr = GetDataTile();
    QOR_ELEVATION_ASSERT(m_DataPtr, "m_DataPtr");
    return m_DataPtr ? m_DataPtr->GetMinElevation() : 0;
}

int CElevationData::GetMaxElevation() const
{
    const TElevationTile* m_DataPtr = GetDataTile();
    QOR_ELEVATION_ASSERT(m_DataPtr, "m_DataPtr");
    return m_DataPtr ? m_DataPtr->GetMaxElevation() : 0;
}

// With releaseGpu false the height texture's id is dropped without going back to the pool.
// Afterwards UploadData and RecreateShadow find kNoObject and start afresh.
void CElevationData::Release(bool releaseGpu)
{
    if (m_nHeightTexture != kNoObject && releaseGpu && m_pFBOPoolMgr)
        m_pFBOPoolMgr->ReleaseTexture(m_nHeightTexture);
    m_nHeightTexture = kNoObject;
    // The framebuffer goes back whatever the flag says: the pool would never hand it out again.
    ReleaseShadow();
    m_bUploaded = false;
    m_bBuffersRequested = false;
}

// Only ids and the upload flag are cleared; the samples live in the tile, so the height texture
// and the normal map can be built again on next use.
void CElevationData::ContextReset()
{
    // Handing the dead objects back would have the pool delete, or lend again, ids that the new
    // context may already use for something else; the pool forgets its entries by itself.
    m_nHeightTexture = kNoObject;
    m_nShadowFramebuffer = kNoObject;
    m_nShadowTexture = kNoObject;
    m_bUploaded = false;
}

namespace WrappertoGLComplexMethods {

// Used both to enter the normal map pass and to leave it. The viewport is passed each time because
// binding a framebuffer in GL does not change it. Culling and depth test stay off afterwards, and
// nothing here turns them back on.
void SetRenderFrameBuffer(renderer::IRenderer* renderer, unsigned int framebuffer, unsigned int width,
                          unsigned int height)
{
    if (renderer == nullptr)
        return;
    renderer->SetActiveFramebuffer(framebuffer);
    renderer->ResetFlag(R::EFlg_CullFace);
    renderer->SetColorMask(0x0F);
    renderer->SetViewport(0, 0, int32(width), int32(height));
    renderer->ResetFlag(R::EFlg_DepthTest);
}

} // namespace WrappertoGLComplexMethods

IElevationLayer::IElevationLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                                 PrimitivesRenderer* primitives, MapOperations* operations,
                                 pz::vector<IStyleContainer*>* styles)
{
    // Has to come first: m_pRenderer is read directly after it.
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

IElevationLayer::~IElevationLayer()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    // Doubles as the clean-up of both programs, which needs the renderer and therefore runs while
    // the pointer is still held.
    ContextReset();
    m_shadowTextureName = pz::StringA();
    m_heightTextureName = pz::StringA();
}

// The pointer belongs to m_heightTextureName and is good only until that string changes. The name
// is read when the program is created, so a later change takes effect only after ContextReset has
// removed the program.
const char* IElevationLayer::NormalProgramName() const
{
    const char* name = m_heightTextureName.GetPtr();
    return name && *name ? name : "ElevationTexture";
}

const char* IElevationLayer::ShadowProgramName() const
{
    const char* name = m_shadowTextureName.GetPtr();
    return name && *name ? name : "ElevationShadow";
}

// Deletes both programs and nulls the pointers, which makes RenderToTexture create them again when
// needed. Without a renderer they cannot be deleted, so that case is only logged.
void IElevationLayer::ContextReset()
{
    if (m_pRenderer == nullptr) {
        if (m_pNormalProgram || m_pShadowProgram)
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
                .LogA("<%s><%s> Hillshade shaders weren't deleted.", "Sphere", PZ_FUNC_NAME);
        return;
    }
    if (m_pNormalProgram) {
        m_pNormalProgram->Delete(m_pRenderer);
        delete m_pNormalProgram;
        m_pNormalProgram = nullptr;
    }
    if (m_pShadowProgram) {
        m_pShadowProgram->Delete(m_pRenderer);
        delete m_pShadowProgram;
        m_pShadowProgram = nullptr;
    }
}

// Darkens the picture in the active framebuffer by the tile's shading. It finds the component
// holding the samples, looks for neighbours still missing, renders the normal map if there is none
// or a neighbour was added, and then blends the shading over the target.
void IElevationLayer::RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView*,
                                      TRenderBufferData*)
{
    if (!m_bEnabled || m_pRenderer == nullptr)
        return;
    CElevationData* own = dynamic_cast<CElevationData*>(component.get());
    if (own == nullptr)
        return;
    // The component that holds the samples: the tile itself, else its parent.
    pz::shared_ptr<CElevationData> data;
    if (own->GetDataTile()) {
        // Shares ownership with the component's existing pointer while pointing at the derived
        // type, so there is no second owner count for the same object.
        data = pz::shared_ptr<CElevationData>(component, own);
    } else if (CElevationData* parent = dynamic_cast<CElevationData*>(own->m_parent.get())) {
        if (parent->GetDataTile())
            data = pz::shared_ptr<CElevationData>(own->m_parent, parent);
    }
    if (!data)
        return;

    // Read before the normal map pass switches framebuffers; that pass ends by going back to it.
    const uint32 previousFramebuffer = m_pRenderer->GetActiveFramebuffer();
    TElevationRenderData& renderData = data->m_renderData;
    bool render = data->RecreateShadow(&renderData);
    if (m_pNormalProgram == nullptr) {
        m_pNormalProgram = new CProgram_NormalShader(m_pRenderer, NormalProgramName());
        m_pNormalProgram->Init();
    }
    renderData.pNormalProgram = m_pNormalProgram;
    renderData.tiles[0] = data;

    uint32 column = 0, row = 0, level = 0;
    qttools::TTileIdOps64::UnbuildID64(data->m_tileId, column, row, level);
    // 6 by 3 tiles at level 0, 24 by 12 at level 2. The 64-bit type leaves room for the shift at
    // deep levels.
    const int64 columns = int64(6) << level, rows = int64(3) << level;
    for (int side = 1; side < TElevationRenderData::kTiles; ++side) {
        if (!renderData.tiles[side].expired())
            continue; // known: only a neighbour that turns up later renders the normals again
        // Signed copies, so that the left neighbour of column 0 is -1 and fails the range test
        // below, where an unsigned value would wrap around.
        int64 x = column, y = row;
        switch (side) {
        case 1: --x; break;
        case 2: ++y; break;
        case 3: ++x; break;
        default: --y; break;
        }
        // The grid does not wrap.
        if (x < 0 || y < 0 || x >= columns || y >= rows)
            continue;
        pz::shared_ptr<IGraphicComponent> neighbour;
        LoadTile(neighbour, qttools::TTileIdOps64::BuildID64(uint32(x), uint32(y), level), true);
        CElevationData* elevation = dynamic_cast<CElevationData*>(neighbour.get());
        const TElevationTile* tile = elevation ? elevation->GetDataTile() : nullptr;
        // A neighbour without samples of its own is not used; its slot stays empty and is tried
        // again on the next call.
        if (tile == nullptr)
            continue;
        if (!tile->GetElevationData()) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
                .LogA("<%s><%s> Error: empty elevation data when creating shadow, tile %llu, parent %llu, side %d",
                      "Sphere", PZ_FUNC_NAME, (unsigned long long)own->m_tileId, (unsigned long long)data->m_tileId,
                      side);
            continue;
        }
        if (m_pStash)
            m_pStash->Preprocess(neighbour);
        // The slot is a weak pointer, so two adjacent tiles do not keep each other alive. If the
        // neighbour is destroyed, the slot expires and the search above starts again.
        renderData.tiles[side] = pz::shared_ptr<CElevationData>(neighbour, elevation);
        render = true;
    }

    if (render) {
        data->CreateFramebuffer(size);
        if (data->GetShadowFramebuffer() != CElevationData::kNoObject) {
            WrappertoGLComplexMethods::SetRenderFrameBuffer(m_pRenderer, data->GetShadowFramebuffer(), unsigned(size),
                                                            unsigned(size));
            data->CreateShadow(&renderData);
            // The viewport is set to the same size again, so the framebuffer found on entry is
            // taken to be size by size as well.
            WrappertoGLComplexMethods::SetRenderFrameBuffer(m_pRenderer, previousFramebuffer, unsigned(size),
                                                            unsigned(size));
        }
    }

    if (m_pShadowProgram == nullptr) {
        m_pShadowProgram = new CProgram_ShadowShader(m_pRenderer, ShadowProgramName());
        m_pShadowProgram->Init();
    }
    const bool set = m_pShadowProgram->Set(m_pRenderer);
    QOR_ELEVATION_ASSERT(set, "m_pShadowProgram->Set(m_pRenderer)");
    // Destination colour times the shading, destination alpha kept.
    m_pRenderer->SetColor(renderer::TColor(255, 255, 255, 255));
    m_pRenderer->SetFlag(R::EFlg_Blend);
    // A target value of 200 under a shading of 0.5 becomes 100, and a shading of 1 leaves it as it
    // was, so this pass can darken but not brighten.
    m_pRenderer->SetBlendFactorMode(R::EBlend_Zero, R::EBlend_SrcColor, R::EBlend_Zero, R::EBlend_One);
    m_pRenderer->SetActiveTextureUnit(0);
    // Asked after unit 0 has been selected, because the answer is put back on that unit.
    const uint32 previousTexture = m_pRenderer->GetActiveTexture(R::ETex_2D);
    m_pRenderer->SetActiveTexture(data->GetShadowTexture());
    // The given component draws its own rectangle: a tile without data shades itself from its part
    // of the parent's normal map.
    component->Render(0);
    m_pRenderer->SetActiveTexture(previousTexture);
    // Unlike the texture, the blend state is not read on entry: it ends at these fixed factors
    // with blending off, whatever it was before.
    m_pRenderer->SetBlendFactorMode(R::EBlend_SrcAlpha, R::EBlend_OneMinusSrcAlpha, R::EBlend_Zero, R::EBlend_One);
    m_pRenderer->ResetFlag(R::EFlg_Blend);
    m_pRenderer->EnableShaderAutoselect();
}

CHillshadeLayer::CHillshadeLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                                 PrimitivesRenderer* primitives, MapOperations* operations,
                                 pz::vector<IStyleContainer*>* styles)
    : IElevationLayer(globe, renderer, viewState, primitives, operations, styles)
{
    // RenderToTexture uses the stash to preprocess each neighbour it loads and skips that step
    // when there is none.
    m_pStash = pz::make_shared<CStashElevation>(globe, renderer, operations);
}

CLayerElevationTex::CLayerElevationTex(CSphere* globe, renderer::IRenderer* renderer,
                                       CSphereDataCameraSpecific* viewState, PrimitivesRenderer* primitives,
                                       MapOperations* operations, pz::vector<IStyleContainer*>* styles)
    : IElevationLayer(globe, renderer, viewState, primitives, operations, styles)
{
    // Same stash type and arguments as in CHillshadeLayer, so both layers prepare their neighbours
    // alike.
    m_pStash = pz::make_shared<CStashElevation>(globe, renderer, operations);
}
