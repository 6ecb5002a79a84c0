// The gesture handler's diagnostic text overlay: pixel-coordinate drawing mode for the scene
// view's overlays and five lines of camera state.
#include <Sphere/GestureHandler.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector4.h>
#include <Platform/Strings/DString.h>
#include <Renderer/IFontRenderer.h>
#include <Renderer/IRenderer.h>

namespace {

using Renderer = renderer::IRenderer;

const char16_t* ActiveWord(bool on) { return on ? u"active" : u"INACTIVE"; }

} // namespace

// Saves the three matrices and loads new ones. Each call must be matched by three pops, by
// Clear2DDrawMode or by hand as in DrawDebugInfo, or the scene goes on drawing with the overlay's
// matrices. Without a renderer neither this nor Clear2DDrawMode does anything, so the pair stays
// balanced.
void GestureHandler::Set2DDrawMode(bool pixelMode) const
{
    if (!m_renderer)
        return;
    // All three are pushed before the mode is looked at, so both modes leave the same stack depth
    // and one clearing method serves them.
    m_renderer->PushMatrix(Renderer::EMatrix_Model);
    m_renderer->PushMatrix(Renderer::EMatrix_View);
    m_renderer->PushMatrix(Renderer::EMatrix_Projection);
    pz::Mat4<float> identity;
    identity.Identity();
    m_renderer->LoadMatrix(Renderer::EMatrix_Model, identity);
    // With three identity matrices, coordinates go through unchanged and the view spans -1 to 1 in
    // both directions.
    if (!pixelMode) {
        m_renderer->LoadMatrix(Renderer::EMatrix_View, identity);
        m_renderer->LoadMatrix(Renderer::EMatrix_Projection, identity);
        return;
    }
    int32 x = 0, y = 0, width = 0, height = 0;
    m_renderer->GetViewport(x, y, width, height);
    pz::Mat4<float> view = identity;
    // The scale of one eighth makes overlay units finer than pixels: a vertex at (80, 40) lands on
    // pixel (10, 5).
    view.ApplyScaling(pz::Vec4<float>(0.125f, 0.125f, 0.125f, 1.0f), false);
    m_renderer->LoadMatrix(Renderer::EMatrix_View, view);
    pz::Mat4<float> projection;
    // The extent comes from the current viewport, so it has to be read on each call to follow a
    // resize. Height is passed ahead of 0 to make y grow downwards from the top.
    projection.SetOrtographic(0.0f, float(width), float(height), 0.0f, -1.0f, 1.0f, true);
    m_renderer->LoadMatrix(Renderer::EMatrix_Projection, projection);
}

void GestureHandler::Clear2DDrawMode() const
{
    if (!m_renderer)
        return;
    m_renderer->PopMatrix(Renderer::EMatrix_Model);
    m_renderer->PopMatrix(Renderer::EMatrix_View);
    m_renderer->PopMatrix(Renderer::EMatrix_Projection);
}

void GestureHandler::DrawDebugInfo() const
{
    // All four pointers are tested before the matrices are pushed, so an early return leaves the
    // stacks as they were.
    if (!m_renderer || !m_fontRenderer || !m_camera || !m_cameraView)
        return;
    Set2DDrawMode(true);
    renderer::IFontRenderer::TTextState state;
    state.m_color = renderer::TColor(0xffffffffu);
    state.m_outlineColor = renderer::TColor(0xff000000u);
    state.m_outlineWidth = 1.0f;
    state.m_scale = 1.0f;
    state.m_fontSize = 16;
    state.m_styleBits = 0;
    m_fontRenderer->SetTextState(state);

    const uint64 now = CameraUtils::GetTime();
    const pz::Vec3<double> p = m_camera->GetPosition();
    const pz::Quat<double> q = m_camera->GetOrientation();
    // Longitude and heading are each read twice because the second line of text prints both forms.
    const pz::Vec2<double> lonLat360 = m_camera->GetLonLatDeg(true);
    const pz::Vec2<double> lonLat = m_camera->GetLonLatDeg(false);
    const double pitch = m_cameraView->GetPitchDeg();
    const double heading360 = m_cameraView->GetHeadingDeg(true);
    const double heading = m_cameraView->GetHeadingDeg(false);
    const double roll = m_cameraView->GetRollDeg();
    bool has3d = false;
    const double topo = m_camera->GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtCameraPosition(has3d, true, false);
    const double altitude = m_cameraView->GetAltitudeMetersToSphereSurface();
    const bool motion = m_cameraView->IsMotionActive(150);
    bool flyFlag = false;
    pz::Vec4<double> flyTarget;
    const bool fly = m_cameraView->FlyToIsactive(flyFlag, flyTarget);
    const pz::Vec3<double> v = m_cameraView->GetViewedPosition();
    const pz::Vec2<double> viewedLonLat = CameraUtils::XYZUnitVecToLonLatDeg(v, false);
    const int viewId = m_cameraView->GetViewId();

    const int h = m_fontRenderer->GetTextHeight();
    // With a text height of 16 this gives 484; the first draw adds 16, so the lines stand at 500,
    // 516, 532 and so on.
    int y = 30 * h + 4;
    pz::StringW line;
    // Works on the captured locals: it moves down one text height, changes only the colour of the
    // shared text state and prints what line holds. So line must be formatted before each call,
    // and the order of the calls is the order on screen.
    auto draw = [&](uint32 colour) {
        y += m_fontRenderer->GetTextHeight();
        state.m_color = renderer::TColor(colour);
        m_fontRenderer->SetTextState(state);
        const renderer::IFontRenderer::TPosition at{2.0f, float(y)};
        m_fontRenderer->DrawString(line.GetString(), at, pz::Vec2<float>(1.0f, 0.0f), 0, -1.0f);
    };
    // The time is unsigned 64-bit, so it is cast to match the %lld of the format.
    line.Format_(u"time msec %lld position %f %f %f orientation %f %f %f %f", (long long)now, p.x, p.y, p.z, q.x, q.y,
                 q.z, q.w);
    draw(0xff8080ffu);
    line.Format_(u"lon360,lat( %.6f, %.6f ) lon,lat( %.1f, %.1f ) heading360( %.1f, %.1f ) pitch( %.1f ) roll( %.1f )",
                 lonLat360.x, lonLat360.y, lonLat.x, lonLat.y, heading360, heading, pitch, roll);
    draw(0xff80ff80u);
    // The third number is the height above the terrain: altitude 1500 and terrain 400 print 1100.
    line.Format_(u"topometers,camalt meters( %.1f, %.1f, %.1f )to topo %s motion %s fly %s", topo, altitude,
                 altitude - topo, ActiveWord(has3d), ActiveWord(motion), ActiveWord(fly));
    draw(0xffffdd80u);
    line.Format_(u"viewed pitchdeg %.1f lonlat( %.3f, %.3f ) position %f %f %f dist %f km",
                 m_cameraView->GetViewedPitchDeg(), viewedLonLat.x, viewedLonLat.y, v.x, v.y, v.z,
                 CameraUtils::sphereRadiiToKilometers((v - p).Length()));
    draw(0xffffff80u);
    line.Format_(u"active camera ID %d active camera view ID %d", viewId, viewId);
    draw(0xff8080ffu);

    // Undoes the three pushes made by Set2DDrawMode(true) above.
    m_renderer->PopMatrix(Renderer::EMatrix_Model);
    m_renderer->PopMatrix(Renderer::EMatrix_View);
    m_renderer->PopMatrix(Renderer::EMatrix_Projection);
}
