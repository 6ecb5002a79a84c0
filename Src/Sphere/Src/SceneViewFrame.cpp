// The scene view's frame: Update's decisions, Render's choice of target, the view framebuffer and
// its composite, the frame-rate overlay and the context reset.
#include <Sphere/SceneView.h>

#include <DataProvider/DataProviderController.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Renderer/IFontRenderer.h>
#include <Renderer/IRenderer.h>
#include <Renderer/PackedPolygon.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/GestureHandler.h>
#include <Sphere/ISceneCore.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/IViewListener.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/MainController.h>
#include <Sphere/SphereViewState.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
namespace svf {

// Tile downloads in flight: few while the camera moves on its own, so that the tiles under its
// path arrive first, many at rest.
constexpr int kMovingDownloads = 7;
constexpr int kRestingDownloads = 40;
// While moving continuously the scene updates in two consecutive frames of every 120.
constexpr int kSceneUpdateAfter = 118;
// The count goes up before it is compared, so frame 119 passes only the first limit and gets a
// partial update, while frame 120 passes both, gets the full one and sets the count back to 0.
constexpr int kFullUpdateAfter = 119;
// Milliseconds handed to the motion queries when the camera is not in continuous motion; the
// continuous branch asks with 0.
constexpr int kMotionMs = 150;

constexpr UpdateListener::Type kScene = UpdateListener::eUpdateScene;

// The nearest integer, halves away from zero.
int Nearest(float v) { return int(std::lround(v)); }

// The opacity as the alpha byte, truncated after adding rounding; an opacity outside 0..1 (or NaN)
// from the host is held to the byte rather than spilling into the colour or overflowing.
uint32 AlphaOf(float opacity, float rounding)
{
    // An opacity of 0.5 is 127.5 here: rounding 0 gives 127, rounding 0.5 gives 128.
    const float alpha = 255.0f * opacity + rounding;
    // NaN fails the comparison and becomes 0. The cap comes before the cast, so the result fits
    // the top byte when shifted by 24: opacity 1 with rounding 0.5 is 255.5 and is held at 255.
    return alpha > 0.0f ? uint32(std::min(alpha, 255.0f)) : 0u;
}

// Position, texture coordinate, colour.
using TQuad = renderer::PackedPolygon<2, float, false, 2, float, false, 4, unsigned char, true, 0, float, false>;
struct TQuadVertex {
    float x, y, u, v;
    uint32 colour;
};
// The vertex array goes to TQuad as it stands, so four floats and one 32-bit colour, 20 bytes,
// must match its packed size.
static_assert(sizeof(TQuadVertex) == TQuad::kVertexSize, "the composite vertex is the packed layout");

// Writes UTF-16 text of a formatted ASCII line.
void Widen(const char* in, char16_t* out, size_t capacity)
{
    // One place is kept for the terminator, so a capacity of 64 takes 63 characters and cuts the
    // rest. The capacity must be at least 1, because the terminator is written in every case.
    size_t i = 0;
    for (; in[i] && i + 1 < capacity; ++i)
        out[i] = char16_t(static_cast<unsigned char>(in[i]));
    out[i] = 0;
}

} // namespace svf
} // namespace

// --- Update ---

void SceneView::Update()
{
    // Runs before the size and camera checks, so the host is called even for a view that cannot
    // draw yet.
    if (m_PreRenderCallback)
        m_PreRenderCallback();
    // Leaving here keeps the pending request flags as they are, for an Update that has a size and
    // a camera.
    if (m_fWidth < 1.0f || m_fHeight < 1.0f || !m_Camera || !m_CameraView)
        return;
    m_CameraView->InitIntersection(m_pScene);
    // The camera view steps first; the heading and the motion state read below belong to the new
    // position.
    m_CameraView->Update();
    m_Camera->SetCollisionCheck(this);
    // Stopped at the end of Render, so the frame time covers the rest of this function, the Render
    // and whatever the host does between the two.
    m_Chronometer.Reset();
    m_Chronometer.Start();

    const double heading = m_CameraView->GetHeadingDeg(true);
    // Compared with the last heading that passed this test, not with the previous frame, so slow
    // turns add up: from 10.0, the headings 10.4 and 10.8 stay silent and 11.2 is passed on.
    if (std::fabs(heading - m_dLastHeading) > 1.0) {
        if (m_pListener)
            m_pListener->onMapAngleUpdated(heading);
        m_dLastHeading = heading;
    }

    if (m_CameraView->IsContinuousMotion()) {
        MainController::SetMaximumDownload(svf::kMovingDownloads);
        ++m_nContinuousFrames;
        const bool transition = m_CameraView->IsMotionToStationaryTransition(true, 0);
        // Three reasons lead to an update during motion: the periodic count, the camera coming to
        // rest, and a one-time request (m_nForcedUpdate of 1), which is used up whichever reason
        // applied.
        if (m_nContinuousFrames > svf::kSceneUpdateAfter || transition || m_nForcedUpdate == 1) {
            m_nForcedUpdate = -1;
            // A one-time request alone gives a partial update; a full one needs the transition to
            // rest or the end of the 120-frame cycle.
            const bool full = transition || m_nContinuousFrames > svf::kFullUpdateAfter;
            if (full)
                m_nContinuousFrames = 0;
            SceneUpdate(full);
        } else if (m_bForceUpdate) {
            // A forced update is only partial while the camera moves; the same flag at rest asks
            // for a full one.
            SceneUpdate(false);
        } else {
            LabelStep();
        }
    } else {
        MainController::SetMaximumDownload(svf::kRestingDownloads);
        const bool transition = m_CameraView->IsMotionToStationaryTransition(true, svf::kMotionMs);
        const bool active = m_CameraView->IsMotionActive(svf::kMotionMs);
        if (transition || m_nForcedUpdate == 1) {
            m_nForcedUpdate = -1;
            // Full only once motion has ended. If the camera still counts as active within the
            // time window, the update is partial.
            SceneUpdate(!active);
        } else if (active) {
            SceneUpdate(false);
        } else if (m_bForceUpdate) {
            SceneUpdate(true);
        } else {
            LabelStep();
        }
    }
    // SceneUpdate sets m_bRedraw and Render clears it when it draws, so listeners are told again
    // in each Update until the picture has been drawn.
    if (m_bForceUpdate || m_bRedraw)
        NotifyListeners(svf::kScene, 1, UpdateListener::kNoDetail);
}

// Updates the scene and marks both the screen and the cached framebuffer picture as out of date. A
// full update gathers labels unconditionally; a partial one leaves that choice to LabelStep.
void SceneView::SceneUpdate(bool full)
{
    m_bFramebufferStale = true;
    m_bRedraw = true;
    // Cleared before the scene updates, so that a request raised during the update survives for
    // the next frame.
    m_bForceUpdate = false;
    if (m_pScene)
        m_pScene->Update(m_CameraView.get(), m_Camera.get(), m_Labeller.get());
    if (full && m_Labeller) {
        m_Labeller->PrepareUpdate();
        if (m_pScene)
            m_pScene->UpdateLabels(m_CameraView.get(), m_Camera.get(), m_Labeller.get());
        // LabelStep is left out here, since it could gather the same labels a second time.
        return;
    }
    LabelStep();
}

// Gathers labels without updating the scene, and only when forced or when the labeller asks for
// it. PrepareUpdate has to come before the scene adds its labels; Render later closes the
// collection with EndCollecting.
void SceneView::LabelStep()
{
    if (!m_Labeller || !(m_bForceCollect || m_Labeller->IsCollectingLabelsNeeded()))
        return;
    m_Labeller->PrepareUpdate();
    if (m_pScene)
        m_pScene->UpdateLabels(m_CameraView.get(), m_Camera.get(), m_Labeller.get());
}

// --- Render ---

void SceneView::Render()
{
    if (m_fWidth < 1.0f || m_fHeight < 1.0f || !m_pRenderer)
        return;
    if (m_bScissorChanged)
        m_bRedraw = true;
    m_bScissorChanged = false;
    // -1 means there is no framebuffer, either at the start, after a context reset or after a
    // failed attempt; creation is tried again in each Render until it succeeds.
    if (m_nFramebuffer == -1) {
        CreateFrameBuffer();
        // A new framebuffer holds no picture yet, so the cached one cannot be shown without a
        // redraw.
        if (m_nFramebuffer != -1)
            m_bRedraw = true;
    }
    if (m_pScene)
        m_pScene->InitGraphics(m_pRenderer, m_pFontRenderer, m_CameraView.get());

    // With a part missing, the view's rectangle is only cleared to the background. m_bRedraw stays
    // set, so a pending redraw is carried out once the view is complete.
    if (!m_Camera || !m_pScene || !m_CameraView || !m_Labeller) {
        m_pRenderer->EnableScissors(int(std::trunc(float(svf::Nearest(m_fWidth * m_fScissorLeft)) + m_fX)),
                                    svf::Nearest(m_fHeight * m_fScissorTop + m_fY),
                                    svf::Nearest(m_fWidth * m_fScissorWidth),
                                    svf::Nearest(m_fHeight * m_fScissorHeight));
        m_pRenderer->SetViewport(int(m_fX), int(m_fY), int(m_fWidth), int(m_fHeight));
        m_pRenderer->SetClearColor(renderer::TColor(m_nBackgroundColor));
        m_pRenderer->SetColor(renderer::TColor(0xFFFFFFFFu));
        m_pRenderer->SetFlag(0x40);
        m_pRenderer->ClearBuffers();
        return;
    }

    // The first row that holds decides (see the header of Render): a translucent or flipped
    // picture can only reach the host through the framebuffer; an opaque redraw goes direct
    // and leaves the cached picture to be refreshed in a quiet frame.
    const bool O = m_fOpacity < 1.0f, R = m_bRedraw, U = m_bForceUpdate, P = m_bFramebufferStale;
    const bool V = m_bVerticalFlip, F = m_bForceCollect, T = m_nColorTexture != -1;
    bool draw = true, offscreen = false;
    // Typical run for an opaque, unflipped view after a scene update: the first frame has R and is
    // drawn direct, leaving P set; the next, with no new request, matches P and T and refreshes
    // the framebuffer; the one after draws nothing and shows the cached picture. An opacity below
    // 1 meets the first row in every frame, so the scene is then drawn each time.
    if (O || (R && V)) {
        offscreen = true;
        m_bFramebufferStale = false;
    } else if (R) {
        m_bFramebufferStale = true;
    } else if (P && (V || (T && !U))) {
        offscreen = true;
        m_bFramebufferStale = false;
    } else if (!U && !F) {
        // When U or F is set and no earlier row held, the scene is drawn direct and the stale mark
        // is left alone.
        draw = false;
    }
    // Without a framebuffer the picture goes direct. The stale mark may already be cleared by
    // then, but creating the framebuffer later sets m_bRedraw.
    offscreen = offscreen && m_nFramebuffer != -1;

    if (draw) {
        // Cleared before the drawing starts, so a redraw requested by something drawn below is
        // kept for the next frame.
        m_bRedraw = false;
        pz::Envelope<int32> savedViewport;
        m_pRenderer->GetViewport(savedViewport);
        const uint32 savedFramebuffer = m_pRenderer->GetActiveFramebuffer();
        m_pScene->UploadDataToGPU(m_CameraView.get(), m_Camera.get());
        PrepareViewForRendering();
        // Has to follow PrepareViewForRendering, which puts the viewport at the origin; a direct
        // draw needs it at the view's own offset.
        SetRenderTarget(offscreen);
        // The background's own alpha is replaced by the view's opacity, so empty areas carry the
        // same translucency as the view.
        m_pRenderer->SetClearColor(
            renderer::TColor((svf::AlphaOf(m_fOpacity, 0.0f) << 24) | (m_nBackgroundColor & 0xFFFFFFu)));
        m_pRenderer->SetColor(renderer::TColor(0xFFFFFFFFu));
        m_pRenderer->SetFlag(0x40);
        m_pRenderer->ClearBuffers();
        m_pRenderer->ClearDepthBuffer();
        m_pScene->Render(m_pRenderer, m_CameraView.get(), m_Camera.get());

        m_Labeller->EndCollecting(m_CameraView.get(), m_Camera.get());
        m_Labeller->EraseLabelsFromPreviousFrame(m_CameraView.get());
        m_Labeller->UpdateElapsedTime();
        // The scene's drawers may have moved the viewport and scissor.
        SetRenderTarget(offscreen);
        m_Labeller->PrepareRenderBatch(m_CameraView.get(), m_Camera.get());
        m_Labeller->ExecuteBatchLabelsRendering(true);
        // Late objects lie between the two label passes: over the labels of the first, under those
        // of the second.
        m_pScene->RenderLateObjects(m_pRenderer, m_CameraView.get(), m_Camera.get());
        m_Labeller->ExecuteBatchLabelsRendering(false);
        // The owner's screen-space overlays lie over the labels.
        if (NCScreenRenderer* screen = GetScreenRenderer())
            screen->RunDrawCallback();

        CSphere* globe = m_Camera->GetSphere();
        CSphereDataCameraSpecific* state = globe ? globe->GetSphereDataCameraSpecific(m_CameraView.get()) : nullptr;
        if (state) {
            if (m_CameraView->IsFrozen())
                globe->DrawFreeze(m_CameraView.get());
            // The tile overlay is drawn when either a wireframe layer exists or the camera view is
            // in wireframe mode.
            const pz::shared_ptr<CLayerFactory>& factory = state->GetLayerFactory();
            if ((factory && factory->HasWireframeLayer()) || m_CameraView->IsWireFrame())
                globe->DrawTilesInfo(m_CameraView.get(), m_pFontRenderer);
        }
        if (GetDrawFPS()) {
            DrawFPS();
            DrawInfo();
        }
        m_pScene->EraseOldVisibleObjects(m_CameraView.get(), m_Camera.get());
        m_pRenderer->DisableScissors();

        if (offscreen) {
            m_pRenderer->SetActiveFramebuffer(savedFramebuffer);
            // Restored before the composite, not after: DisplayFrameBuffer reads the current
            // viewport to build its projection and needs the host's, not the framebuffer's.
            m_pRenderer->SetViewport(savedViewport);
            if (m_nColorTexture != -1)
                DisplayFrameBuffer();
        } else {
            // A direct draw did not change the active framebuffer, so only the viewport has to be
            // put back.
            m_pRenderer->SetViewport(savedViewport);
        }
    } else if (m_nFramebuffer != -1 && m_nColorTexture != -1) {
        // Nothing changed, so the cached picture is shown again; the viewport is still the one the
        // host set.
        DisplayFrameBuffer();
    }

    // The shared pointer keeps the controller alive during the cleanup.
    pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    if (controller)
        controller->CleanupExpiredData();
    ComputeDirectionalZoomLevel();
    // Cleared only now, because the choice of target above still reads it; the request lasts from
    // Update to the end of this Render.
    m_bForceCollect = false;
    m_Chronometer.Stop();
    m_dLastFrameTime = m_Chronometer.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds);
}

// Sets scissor and viewport for one of the two targets. The framebuffer holds just the view, so
// its origin is 0,0, while a direct draw adds the view's position. For a view 800 wide at x 100
// with a left scissor of 0.25, the scissor starts at 200 offscreen and at 300 direct. The direct
// branch binds no framebuffer and draws into the active one.
void SceneView::SetRenderTarget(bool offscreen)
{
    const int w = int(m_fWidth * m_fScissorWidth), h = int(m_fHeight * m_fScissorHeight);
    if (offscreen) {
        m_pRenderer->SetActiveFramebuffer(uint32(m_nFramebuffer));
        m_pRenderer->EnableScissors(int(m_fWidth * m_fScissorLeft), int(m_fHeight * m_fScissorTop), w, h);
        m_pRenderer->SetViewport(0, 0, int(m_fWidth), int(m_fHeight));
    } else {
        m_pRenderer->EnableScissors(int(m_fWidth * m_fScissorLeft + m_fX), int(m_fHeight * m_fScissorTop + m_fY), w,
                                    h);
        m_pRenderer->SetViewport(int(m_fX), int(m_fY), int(m_fWidth), int(m_fHeight));
    }
}

void SceneView::PrepareViewForRendering()
{
    const pz::Vec2<int> size = m_CameraView->GetViewSizes();
    m_pRenderer->SetViewport(0, 0, size.x, size.y);
    m_pRenderer->SetFlag(0x04);
    m_pRenderer->LoadMatrix(renderer::IRenderer::EMatrix_View, m_CameraView->GetModelView());
    m_pRenderer->LoadMatrix(renderer::IRenderer::EMatrix_Projection, m_CameraView->GetDrawingPerspective());
}

// --- the view framebuffer ---

void SceneView::CreateFrameBuffer()
{
    // Builds colour texture, depth buffer and framebuffer in that order, as each is needed by the
    // last step. A handle of -1 means none. The sizes are those of the view at this moment.
    if (m_nFramebuffer != -1 || !m_pRenderer)
        return;
    const int w = int(m_fWidth), h = int(m_fHeight);
    if (m_nColorTexture == -1) {
        // Loading a texture can change the active one, so the present one is remembered and set
        // again below.
        const uint32 active = m_pRenderer->GetActiveTexture(renderer::IRenderer::ETex_2D);
        renderer::IRenderer::TTextureParam param;
        param.width = w;
        param.height = h;
        // A null layer: the texture gets its size but no pixels, since the scene is drawn into it.
        const void* layers[1] = {nullptr};
        m_nColorTexture = int(m_pRenderer->LoadTexture(param, layers));
        if (m_nColorTexture == -1)
            return;
        if (m_nDepthBuffer == -1) {
            m_nStencilBuffer = -1;
            m_nDepthBuffer = int(m_pRenderer->CreateDepthBuffer(w, h));
            if (m_nDepthBuffer == -1) {
                // The texture is given back so that the next attempt starts from the beginning
                // instead of finding a texture without a depth buffer.
                m_pRenderer->DeleteTexture(uint32(m_nColorTexture));
                m_nColorTexture = -1;
                m_nStencilBuffer = -1;
                return;
            }
        }
        m_pRenderer->SetActiveTexture(active);
    }
    renderer::IRenderer::TFramebufferParam param;
    param.colorTexture = uint32(m_nColorTexture);
    param.depthBuffer = uint32(m_nDepthBuffer);
    if (m_nStencilBuffer != -1)
        param.stencilBuffer = uint32(m_nStencilBuffer);
    m_nFramebuffer = int(m_pRenderer->CreateFramebuffer(param));
    if (m_nFramebuffer == -1) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
            .LogA("<%s><%s> Unable to create Framebuffer with", "Sphere", PZ_FUNC_NAME);
        DeleteBuffers();
    }
    m_pRenderer->ResetFlag(0x04);
    m_pRenderer->ResetFlag(0x08);
}

// Draws the colour texture as one quad over the view's rectangle, in pixels of the current
// viewport. The caller must already have set the host's framebuffer and viewport.
void SceneView::DisplayFrameBuffer()
{
    if (m_nFramebuffer == -1 || m_nColorTexture == -1 || !m_pRenderer)
        return;
    m_pRenderer->EnableScissors(int(m_fWidth * m_fScissorLeft + m_fX), int(m_fHeight * m_fScissorTop + m_fY),
                                svf::Nearest(m_fWidth * m_fScissorWidth), svf::Nearest(m_fHeight * m_fScissorHeight));
    m_pRenderer->SetFlag(0x10);
    int32 vx = 0, vy = 0, vw = 0, vh = 0;
    m_pRenderer->GetViewport(vx, vy, vw, vh);
    pz::Mat4<float> projection, identity;
    projection.SetOrtographic(0.0f, float(vw), float(vh), 0.0f, 0.0f, 1.0f, true);
    identity.Identity();

    const float xL = float(int(m_fX)), xR = xL + m_fWidth;
    // The vertical axis is mirrored against the viewport height: with a height of 1080, a view at
    // y 50 and 600 high lies between yA 1030 and yB 430.
    const float yA = float(vh) - float(int(m_fY)), yB = yA - m_fHeight;
    // The host's rows run the other way when it is flipped.
    const float v0 = m_bVerticalFlip ? 0.0f : 1.0f, v1 = 1.0f - v0;
    // White, with only the alpha changing, keeps the picture's own colours: opacity 0.5 gives
    // 0x80FFFFFF.
    const uint32 colour = (svf::AlphaOf(m_fOpacity, 0.5f) << 24) | 0xFFFFFFu;
    // Strip order, left pair then right pair, so the two triangles share the diagonal from the
    // second to the third vertex.
    const svf::TQuadVertex vertices[4] = {
        {xL, yB, 0.0f, v0, colour}, {xL, yA, 0.0f, v1, colour}, {xR, yB, 1.0f, v0, colour}, {xR, yA, 1.0f, v1, colour}};
    const svf::TQuad quad(4, vertices);

    m_pRenderer->SetFlag(0x02);
    m_pRenderer->SetFlag(0x10);
    m_pRenderer->SetFlag(0x01);
    m_pRenderer->SetFrontFaceOrientation(renderer::IRenderer::EFace_CCW);
    m_pRenderer->EnableShaderAutoselect();
    m_pRenderer->SetActiveTextureUnit(0);
    m_pRenderer->SetActiveTexture(uint32(m_nColorTexture));
    using M = renderer::IRenderer;
    // The three matrices are pushed and later popped, so the ones loaded before the composite are
    // in force again afterwards.
    m_pRenderer->PushMatrix(M::EMatrix_View);
    m_pRenderer->PushMatrix(M::EMatrix_Projection);
    m_pRenderer->PushMatrix(M::EMatrix_Model);
    m_pRenderer->LoadMatrix(M::EMatrix_View, identity);
    m_pRenderer->LoadMatrix(M::EMatrix_Projection, projection);
    m_pRenderer->LoadMatrix(M::EMatrix_Model, identity);
    m_pRenderer->SetColor(renderer::TColor(0xFFFFFFFFu));
    m_pRenderer->DrawTriangleStrip(quad);
    m_pRenderer->PopMatrix(M::EMatrix_View);
    m_pRenderer->PopMatrix(M::EMatrix_Projection);
    m_pRenderer->PopMatrix(M::EMatrix_Model);
    // The texture is unbound because a later offscreen frame draws into it, and it should not be
    // bound as a source at that time.
    m_pRenderer->ResetActiveTexture(M::ETex_2D);
    m_pRenderer->ResetFlag(0x02);
    m_pRenderer->ResetFlag(0x10);
    m_pRenderer->DisableScissors();
}

// Forgets the graphics handles without deleting them: they belong to the lost context, and the
// same numbers could name other objects in the new one. The next Render finds -1, builds a new
// framebuffer and redraws, while the layers are told to regenerate their textures.
void SceneView::ContextReset()
{
    m_nFramebuffer = -1;
    m_nColorTexture = -1;
    m_nDepthBuffer = -1;
    m_nStencilBuffer = -1;
    CSphere* globe = m_Camera ? m_Camera->GetSphere() : nullptr;
    CSphereDataCameraSpecific* state = globe ? globe->GetSphereDataCameraSpecific(m_CameraView.get()) : nullptr;
    if (!state)
        return;
    // Held over the call: a layer rebuilding its textures may reach the factory's owner.
    const pz::shared_ptr<CLayerFactory> factory = state->GetLayerFactory();
    if (factory)
        factory->TriggerTextureRegeneration(0xFFFFFFFFFFFFFFFFul);
}

// --- overlays ---

void SceneView::ApplyOverlayTextState()
{
    // Callers must have checked m_pFontRenderer. The size is 0.4 cm turned into inches and
    // multiplied by the dots per inch, then rounded: 96 dpi gives 15.1 and so 15.
    renderer::IFontRenderer::TTextState state;
    state.m_color = renderer::TColor(0xFF05F6F6u);
    state.m_outlineColor = renderer::TColor(0xFF000000u);
    state.m_outlineWidth = 2.0f;
    state.m_scale = 1.0f;
    // 4 mm characters.
    state.m_fontSize = uint8(int(double(m_nDPI) * 0.4 * 0.3937007784843445 + 0.5));
    state.m_styleBits = 0;
    state.m_extra = 0;
    m_pFontRenderer->SetTextState(state);
}

// Measures the time since its own previous call, so the rate is that of frames in which the
// overlay was drawn.
void SceneView::DrawFPS()
{
    if (!m_pFontRenderer || !m_GestureHandler)
        return;
    m_GestureHandler->Set2DDrawMode(true);
    ApplyOverlayTextState();
    const uint64 now = CameraUtils::GetTime();
    float fps = 0.0f;
    // All bits set marks that there is no earlier time. An equal or earlier clock value is also
    // left out, which avoids a division by zero; the line then shows 0.00 and the statistics stay
    // unchanged.
    if (m_nLastFPSTime != ~uint64(0) && m_nLastFPSTime < now) {
        fps = 1000.0f / float(now - m_nLastFPSTime);
        ++m_nFPSCount;
        // The average is the mean of the rates, not frames over time: frames of 10 ms and 40 ms
        // give 100 and 25, so 62.5.
        m_dFPSSum += fps;
        if (fps < m_dMinFPS)
            m_dMinFPS = fps;
    }
    m_nLastFPSTime = now;
    const float px = float(m_FPSPosition.x * m_dPixelRatio), py = float(m_FPSPosition.y * m_dPixelRatio);
    ApplyOverlayTextState();

    char line[64];
    char16_t text[64];
    const pz::Vec2<float> direction(1.0f, 0.0f);
    // Draws whatever is in line at the time of the call, so each text must be formatted first.
    auto draw = [&](float y) {
        svf::Widen(line, text, 64);
        renderer::IFontRenderer::TPosition at;
        at.x = px;
        at.y = y;
        m_pFontRenderer->DrawString(text, at, direction, 0, -1.0f);
    };
    std::snprintf(line, sizeof line, "FPS %.2f", double(fps));
    draw(py);
    std::snprintf(line, sizeof line, "Avg FPS: %.2f", m_nFPSCount ? m_dFPSSum / double(m_nFPSCount) : 0.0);
    // Each row is one text height plus 5 pixels below the previous one, hence 10 for the third.
    draw(py + float(m_pFontRenderer->GetTextHeight()) + 5.0f);
    std::snprintf(line, sizeof line, "Min FPS: %.2f", m_dMinFPS);
    draw(py + 2.0f * float(m_pFontRenderer->GetTextHeight()) + 10.0f);
    m_GestureHandler->Clear2DDrawMode();
}

void SceneView::DrawInfo()
{
    if (!m_pFontRenderer || !m_GestureHandler || !m_CameraView)
        return;
    const pz::Vec2<int> size = m_CameraView->GetViewSizes();
    m_GestureHandler->Set2DDrawMode(true);
    ApplyOverlayTextState();
    CSphere* globe = m_Camera ? m_Camera->GetSphere() : nullptr;
    CSphereDataCameraSpecific* state = globe ? globe->GetSphereDataCameraSpecific(m_CameraView.get()) : nullptr;
    if (state) {
        const double pitch = m_CameraView->GetViewedPitchDeg();
        const float elevated = state->GetElevatedAltitude();
        // The zoom level comes from the elevated altitude, not from the camera altitude printed
        // beside it.
        const int level = int(GetZoomLevelForAltitude(elevated, false));
        const double altitude = m_CameraView->GetAltitudeMetersToSphereSurface();
        char line[128];
        char16_t text[128];
        std::snprintf(line, sizeof line, "Cam alt %.2f elv alt %.2f level %d tilt %.2f", altitude, double(elevated),
                      level, pitch);
        svf::Widen(line, text, 128);
        // Aligned to the right with the same margin the frame-rate lines have on the left: a view
        // 1000 wide, a text of 400 and a margin of 20 give x 580.
        renderer::IFontRenderer::TPosition at;
        at.x = float(size.x - m_pFontRenderer->GetTextWidth(text, -1, nullptr, false)) -
               float(m_FPSPosition.x * m_dPixelRatio);
        at.y = float(m_FPSPosition.y * m_dPixelRatio);
        m_pFontRenderer->DrawString(text, at, pz::Vec2<float>(1.0f, 0.0f), 0, -1.0f);
    }
    m_GestureHandler->Clear2DDrawMode();
}

// --- requests ---

void SceneView::SetWireFrameMode(bool on)
{
    if (m_CameraView)
        m_CameraView->SetWireFrame(on);
}

bool SceneView::IsWireFrameMode() const { return m_CameraView && m_CameraView->IsWireFrame(); }

void SceneView::SetFreeze(bool on)
{
    if (!m_CameraView)
        return;
    m_CameraView->Freeze(on);
    // Not every scene offers this interface; the cast gives null for one that does not, and for no
    // scene at all, and the request is then skipped.
    if (ISceneUpdateNotifier* notifier = dynamic_cast<ISceneUpdateNotifier*>(m_pScene))
        notifier->SetUpdateScene();
}

bool SceneView::IsFreeze() const { return m_CameraView && m_CameraView->IsFrozen(); }

void SceneView::SetScissorTestOffsets(float left, float top, float width, float height)
{
    // The four values are fractions of the view's size, not pixels: a left of 0.25 in a view 800
    // wide is 200.
    m_fScissorLeft = left;
    m_fScissorTop = top;
    m_fScissorWidth = width;
    m_fScissorHeight = height;
    m_bRedraw = true;
    m_bForceUpdate = true;
    NotifyListeners(svf::kScene, 1, UpdateListener::kNoDetail);
    // Set after the notification on purpose of order: a listener that renders at once clears
    // m_bRedraw, and this flag still brings a redraw in the next Render.
    m_bScissorChanged = true;
}

void SceneView::GetScissorTestOffsets(float& left, float& top, float& width, float& height) const
{
    left = m_fScissorLeft;
    top = m_fScissorTop;
    width = m_fScissorWidth;
    height = m_fScissorHeight;
}

pz::Envelope<float> SceneView::GetViewRectangleWithScissor() const
{
    // The size is cut to whole pixels as in SetRenderTarget, while the corner keeps its fraction:
    // 801 wide with a scissor width of 0.5 gives 400, not 400.5.
    const float left = m_fX + m_fWidth * m_fScissorLeft, top = m_fY + m_fHeight * m_fScissorTop;
    return pz::Envelope<float>(left, top, left + std::trunc(m_fWidth * m_fScissorWidth),
                               top + std::trunc(m_fHeight * m_fScissorHeight), false);
}

void SceneView::SetDrawFPS(bool on, pz::Vec2<int> const& position)
{
    // Switching on, off or moving the overlay restarts the statistics.
    m_FPSPosition = on ? position : pz::Vec2<int>(0, 0);
    ResetFPSStats();
}

void SceneView::ResetFPSStats()
{
    m_dFPSSum = 0.0;
    m_nFPSCount = 0;
    // The minimum starts at 100 and only goes down, so a view running steadily at 120 shows
    // 100.00.
    m_dMinFPS = 100.0;
}

// -1 tells the caller that there is no camera view to ask.
int SceneView::getOptimalTextureQuadSize() { return m_CameraView ? m_CameraView->GetOptimalTextureQuadSize() : -1; }

// Reached through the labeller's symbol renderer; null when either is missing, in which case
// Render skips the overlay callback.
NCScreenRenderer* SceneView::GetScreenRenderer()
{
    CSymbolRenderer* symbols = m_Labeller ? m_Labeller->GetSymbolRenderer() : nullptr;
    return symbols ? symbols->GetScreenRenderer() : nullptr;
}
