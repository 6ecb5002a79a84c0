// The weather layer: its palettes and shader by (source, param), the tile draw into the tile
// textures and the pressure path (tile images banded, drawn into a screen-size image whose band
// edges reach the screen).
#include <Sphere/Layers/RasterLayer.h>

#include <DataProvider/DataProvider.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/CustomLayerTexture.h>
#include <Sphere/Layers/DataImageClear.h>
#include <Sphere/Layers/LayerStashes.h>
#include <Sphere/Layers/PaletteShaders.h>
#include <Sphere/Layers/ShaderTools.h>
#include <Sphere/SphereViewState.h>

#include <algorithm>

namespace {

using R = renderer::IRenderer;

const char16_t kColorPallet[] = u"Data\\Res\\Weather\\colorpallet.tga";

// What each weather param draws with; the pressure's palette is its bands, its lines take
// kColorPallet.
struct TWeatherKind {
    dp::TParamId param;
    const char16_t* palette;
    // Called only while the layer has no shader yet. The layer owns the object it returns and
    // deletes it in its destructor.
    GenericShaderWithPalletAndAlpha* (*make)();
};

GenericShaderWithPalletAndAlpha* Temperature() { return new ColorPalletShaderWithOffsetsAndComposedWithScalarTexture(); }
GenericShaderWithPalletAndAlpha* Pressure() { return new ColorPalletShaderWithSteps(false); }
GenericShaderWithPalletAndAlpha* Blending() { return new ColorPalletShaderWithWithBlending(); }
GenericShaderWithPalletAndAlpha* Humidity() { return new ColorPalletShaderWithOffsets(); }

// Params 10, 11 and 252 share one shader class and differ in palette and unpack factors. A param
// missing from this table gets neither palette nor shader from MakeGLObjects. The class chosen
// here must match the cast that Configure makes for the same param.
const TWeatherKind kKinds[] = {
    {1, kColorPallet, Temperature},
    {5, u"Data\\Res\\Weather\\fullgreyscale_colorbar.bmp", Pressure},
    {10, u"Data\\Res\\Weather\\greyscale_colorbar.bmp", Blending},
    {11, u"Data\\Res\\Weather\\rain_colorbar.tga", Blending},
    {14, u"Data\\Res\\Weather\\humiditycolorpallet.png", Humidity},
    {252, u"Data\\Res\\Weather\\radar_colorpalette.tga", Blending},
};

// The settings each kind takes after Init.
void Configure(dp::TParamId param, GenericShaderWithPalletAndAlpha* shader)
{
    // The casts are unchecked, so each case relies on kKinds having made that very class for the
    // param. Changing a factory in the table means changing the case here as well.
    switch (param) {
    case 5: {
        auto* steps = static_cast<ColorPalletShaderWithSteps*>(shader);
        steps->SetOffsets(pz::Vec2<float>(3.703703e-5f, 0.0039215684f));
        // Starting value only: when the data provider reports source 4 and param 5, RenderOnScreen
        // replaces it with the zoom's step before drawing a tile.
        steps->SetStepFactor(8);
        break;
    }
    case 10:
    case 252: static_cast<ColorPalletShaderWithWithBlending*>(shader)->SetUnpackFactors(pz::Vec2<float>(6.528f, 0.0255f)); break;
    // Both factors are a hundred times those of params 10 and 252, for example 652.8 against
    // 6.528.
    case 11: static_cast<ColorPalletShaderWithWithBlending*>(shader)->SetUnpackFactors(pz::Vec2<float>(652.8f, 2.55f)); break;
    case 14: static_cast<ColorPalletShaderWithOffsets*>(shader)->SetOffsets(pz::Vec2<float>(0.0f, 0.0001f)); break;
    default: break;
    }
}

} // namespace

CLayerCustom::CLayerCustom(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                           dp::TSourceId source, dp::TParamId param, PrimitivesRenderer* primitives,
                           MapOperations* operations, pz::vector<IStyleContainer*>* styles,
                           CLayerElevationTex* elevation)
    : m_sourceId(source), m_paramId(param), m_pElevationLayer(elevation)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::make_shared<CStashCustomLayer>(globe, renderer, operations);
    // Needs m_sourceId and m_paramId, which the initializer list has already set. Registering as
    // an observer follows, so ContextReset is first delivered to a layer whose objects have been
    // made.
    MakeGLObjects();
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

// Serves both the first build and the rebuild after a lost context. Shader objects are created
// only when absent, so a rebuild runs Init and Configure again on the same ones, while palettes
// are loaded anew. The palette ids are overwritten without being freed, so call it only when they
// hold nothing alive.
void CLayerCustom::MakeGLObjects()
{
    if (m_sourceId != 4 && m_sourceId != 5)
        return;
    const TWeatherKind* kind = nullptr;
    for (const TWeatherKind& k : kKinds)
        if (k.param == m_paramId)
            kind = &k;
    if (!kind)
        return;
    m_nPaletteTextureId = ShaderTools::LoadPalette(kind->palette, m_pRenderer);
    if (!m_pShader)
        m_pShader = kind->make();
    m_pShader->Init(m_pRenderer);
    Configure(m_paramId, m_pShader);
    if (m_paramId == 5) {
        m_nContourPaletteTextureId = ShaderTools::LoadPalette(kColorPallet, m_pRenderer);
        if (!m_contourShader)
            m_contourShader = pz::make_shared<ColorPalletShaderWithContourIdentifier>();
        m_contourShader->Init(m_pRenderer);
        // No screen image is borrowed here. RenderOnScreen does that once it knows the viewport
        // size.
        m_nScreenTextureId = kNoObject;
        m_nScreenFramebufferId = kNoObject;
        // Decides which path the layer takes: with it set, RenderToTexture returns at once and
        // RenderOnScreen with PostRenderOnScreen do the drawing.
        m_bContourMode = true;
    }
}

// Deferred half of the context loss handling: ContextReset only drops ids and sets the flag, and
// the next draw that gets past its guards rebuilds through here. With the flag clear it costs one
// test, so the draw methods can call it each time.
void CLayerCustom::RestoreGLObjects()
{
    if (!m_bContextLost)
        return;
    m_bContextLost = false;
    MakeGLObjects();
}

void CLayerCustom::ContextReset()
{
    // Handing the dead ids back would delete, or have the pool lend again, objects that the new
    // context may already use for something else.
    m_nPaletteTextureId = kNoObject;
    m_nContourPaletteTextureId = kNoObject;
    m_nScreenTextureId = kNoObject;
    m_nScreenFramebufferId = kNoObject;
    // A zero size makes the next RenderOnScreen see a changed viewport and borrow a new image even
    // if the window is the same size as before. Without this, the framebuffer id would stay at
    // kNoObject.
    m_screenSize[0] = m_screenSize[1] = 0;
    // The shader object itself is kept, so the null checks on m_pShader in the draw methods still
    // pass and RestoreGLObjects is reached.
    if (m_pShader)
        m_pShader->ForgetProgram();
    if (m_contourShader)
        m_contourShader->ForgetProgram();
    m_bContextLost = true;
}

// Unregisters first, so no context reset can arrive while members are being torn down. The screen
// texture and framebuffer are on loan and go back to the pool as a pair, while the palettes belong
// to the layer and are deleted through the renderer.
CLayerCustom::~CLayerCustom()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    delete m_pShader;
    m_pShader = nullptr;
    NCFBOPoolMgr* pool = m_pMapOperations ? m_pMapOperations->GetFBOPoolMgr() : nullptr;
    if (m_nScreenFramebufferId != kNoObject && pool)
        pool->ReleaseFramebuffer(m_nScreenTextureId, m_nScreenFramebufferId);
    m_contourShader = pz::shared_ptr<ColorPalletShaderWithContourIdentifier>();
    if (m_pRenderer) {
        if (m_nPaletteTextureId != kNoObject)
            m_pRenderer->DeleteTexture(m_nPaletteTextureId);
        if (m_nContourPaletteTextureId != kNoObject)
            m_pRenderer->DeleteTexture(m_nContourPaletteTextureId);
    }
}

// Draws one tile of a param without contours into whatever target the caller has bound. The
// palette and the data texture go to the units the shader names, and the component then draws its
// quad with the shader set here, which is why shader autoselect stays off until it is done.
void CLayerCustom::RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView*,
                                   TRenderBufferData*)
{
    if (m_bContourMode || !m_pShader || !component || !m_pRenderer)
        return;
    RestoreGLObjects();
    m_pRenderer->DisableShaderAutoselect();
    m_pRenderer->SetActiveTextureUnit(0);
    // The query concerns the active unit, so unit 0 is selected both here and before the texture
    // is put back at the end.
    const uint32 previous = m_pRenderer->GetActiveTexture(R::ETex_2D);
    m_pShader->SetShaderActive(m_pRenderer);
    if (auto* temperature = dynamic_cast<ColorPalletShaderWithOffsetsAndComposedWithScalarTexture*>(m_pShader))
        temperature->SetBitPrecision(7.96875f); // 255 / 32: the height texture's 1/32 m per unit
    m_pRenderer->SetActiveTextureUnit(uint32(m_pShader->GetColorPalleteUniformValue()));
    m_pRenderer->SetActiveTexture(m_nPaletteTextureId);
    // Must be the last unit selected before the draw: component->Render binds its data texture to
    // whichever unit is active. Left on the palette's unit, it would replace the palette.
    m_pRenderer->SetActiveTextureUnit(uint32(m_pShader->GetTexture1UniformValue()));
    component->Render(0);
    m_pRenderer->EnableShaderAutoselect();
    m_pRenderer->SetActiveTextureUnit(0);
    m_pRenderer->SetActiveTexture(previous);
}

// Gives the band step for the current zoom by integer division: zoom 1 gives 12, zoom 2 gives 6
// and zoom 5 gives 2. Zoom 0 or below counts as 1, which also avoids dividing by zero. Above
// kMaxContourZoom the result is 0, which RenderOnScreen takes as "draw no pressure".
int CLayerCustom::StepForZoom() const
{
    const int zoom = m_pCameraSpecific ? m_pCameraSpecific->GetMapZoomRange() : 1;
    return zoom > kMaxContourZoom ? 0 : 12 / std::max(zoom, 1);
}

// Runs for one tile at a time. The tile refreshes its banded image and lays it on the globe mesh,
// with the screen-size image as target, so successive tiles gather there until PostRenderOnScreen
// turns the whole into lines and clears it.
void CLayerCustom::RenderOnScreen(const pz::shared_ptr<IGraphicComponent>& component, pz::set<uint64>&,
                                  C3DCameraView* view, Camera*)
{
    if (!m_bContourMode || !component || !m_pRenderer || !m_pShader)
        return;
    RestoreGLObjects();
    const dp::CDataProvider* provider = m_pStash ? m_pStash->GetDataProvider() : nullptr;
    const bool pressure = provider && provider->GetSourceId() == 4 && provider->GetParamId() == 5;
    const int step = StepForZoom();
    // Leaves before the viewport, framebuffer or flags are touched, so there is nothing to
    // restore.
    if (pressure && step == 0)
        return;
    NCFBOPoolMgr* pool = m_pMapOperations ? m_pMapOperations->GetFBOPoolMgr() : nullptr;
    uint32 previousFramebuffer = kNoObject;
    int32 vx = 0, vy = 0, vw = 0, vh = 0;
    if (m_contourShader) {
        m_pRenderer->GetViewport(vx, vy, vw, vh);
        // Reached on the first draw, after a resize and after a context reset. Going from
        // 1920x1080 to 1080x1920 returns the old pair to the pool and borrows one of the new size.
        // The size is recorded only when there is a pool, so without one the test is made again on
        // the next draw.
        if ((vw != m_screenSize[0] || vh != m_screenSize[1]) && pool) {
            if (m_nScreenFramebufferId != kNoObject)
                pool->ReleaseFramebuffer(m_nScreenTextureId, m_nScreenFramebufferId);
            m_screenSize[0] = vw;
            m_screenSize[1] = vh;
            const NCFBOPoolMgr::TFBOItem item =
                pool->GetFramebuffer(pz::Vec2<int>(vw, vh), R::EClr_RGB24_8_8_8, R::EFilter_Linear);
            m_nScreenTextureId = item.textureId;
            m_nScreenFramebufferId = item.framebufferId;
        }
        previousFramebuffer = m_pRenderer->GetActiveFramebuffer();
        // Has to be bound before tile->Render, which switches to the tile's own image and then
        // returns to the framebuffer it found, this one, for the mesh.
        m_pRenderer->SetActiveFramebuffer(m_nScreenFramebufferId);
        m_pRenderer->ResetFlag(R::EFlg_CullFace);
        m_pRenderer->SetColorMask(15);
    }
    m_pRenderer->SetActiveTextureUnit(0);
    const uint32 previousTexture = m_pRenderer->GetActiveTexture(R::ETex_2D);
    auto* tile = static_cast<CustomTLayerTexture*>(component.get());
    // Builds the mesh on the tile's first draw. Later calls return at once while the vertex buffer
    // exists, so a changed altitude level does not reach an existing mesh.
    tile->CreateMesh(0, m_pSphere, 32 * m_nMeshAltitudeLevel);
    if (pressure)
        static_cast<ColorPalletShaderWithSteps*>(m_pShader)->SetStepFactor(step);
    m_pRenderer->ResetFlag(R::EFlg_DepthTest);
    m_pRenderer->SetFlag(R::EFlg_Blend);
    tile->Render(m_pShader, view, int(m_nPaletteTextureId));
    m_pRenderer->SetActiveTextureUnit(0);
    if (m_contourShader) {
        m_pRenderer->SetActiveFramebuffer(previousFramebuffer);
        m_pRenderer->SetViewport(vx, vy, vw, vh);
    }
    m_pRenderer->EnableShaderAutoselect();
    m_pRenderer->SetActiveTexture(previousTexture);
}

// Final step of the contour path, run after the tiles: a full-screen quad reads the gathered
// bands, the contour shader colours them from the second palette, and the result is blended into
// the current framebuffer.
void CLayerCustom::PostRenderOnScreen(C3DCameraView*, Camera*)
{
    // After a context reset the framebuffer id is kNoObject, so this returns until RenderOnScreen
    // has borrowed a new image.
    if (!m_bContourMode || !m_contourShader || m_nScreenFramebufferId == kNoObject || !m_pRenderer)
        return;
    RestoreGLObjects();
    m_contourShader->SetShaderActive(m_pRenderer);
    m_pRenderer->PushMatrix(R::EMatrix_Projection);
    m_pRenderer->PushMatrix(R::EMatrix_View);
    int32 vx = 0, vy = 0, w = 0, h = 0;
    m_pRenderer->GetViewport(vx, vy, w, h);
    // With both matrices at identity, the quad's corners at -1 and 1 are clip coordinates and
    // cover the viewport exactly. The pushes above and the pops at the end keep the caller's
    // matrices.
    m_pRenderer->LoadMatrix(R::EMatrix_View, pz::Mat4<float>::Ident());
    m_pRenderer->LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>::Ident());
    // A band grey level c becomes (c * 255 - 90) / 120; neighbours lie one pixel away.
    m_contourShader->SetMinMax(pz::Vec4<float>(90.0f, 120.0f, 1.0f / float(w), 1.0f / float(h)));
    m_pRenderer->SetActiveTextureUnit(3);
    const uint32 previousPalette = m_pRenderer->GetActiveTexture(R::ETex_2D);
    m_pRenderer->SetActiveTexture(m_nContourPaletteTextureId);
    m_pRenderer->SetActiveTextureUnit(1);
    const uint32 previousData = m_pRenderer->GetActiveTexture(R::ETex_2D);
    m_pRenderer->SetActiveTexture(m_nScreenTextureId);

    // x, y, u, v and an unused second pair.
    const float quad[4][6] = {{1, -1, 1, 0, 0, 0}, {-1, -1, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0}, {-1, 1, 0, 1, 0, 0}};
    CustomTLayerTexture::BlendOver(m_pRenderer);
    CustomTLayerTexture::DrawQuad(m_pRenderer, quad, m_contourShader->GetPositionAttribute(),
                                  m_contourShader->GetTexCoordAttribute());
    m_pRenderer->ResetFlag(R::EFlg_Blend);
    m_pRenderer->SetPenWidth(80.0f);

    // Units 3 and 1 get back the textures they held, and unit 0 is left active, as the other two
    // draw methods leave it.
    m_pRenderer->SetActiveTextureUnit(3);
    m_pRenderer->SetActiveTexture(previousPalette);
    m_pRenderer->SetActiveTextureUnit(1);
    m_pRenderer->SetActiveTexture(previousData);
    m_pRenderer->SetActiveTextureUnit(0);
    m_pRenderer->EnableShaderAutoselect();

    // The clear colour here is the view's background, whose red would read as a band level
    // everywhere no tile is drawn, and its edge with the tiles as an isobar.
    ClearDataImage(m_pRenderer, m_nScreenFramebufferId);
    m_pRenderer->PopMatrix(R::EMatrix_Projection);
    m_pRenderer->PopMatrix(R::EMatrix_View);
}
