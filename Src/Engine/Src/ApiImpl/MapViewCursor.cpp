// The map view's cursor: its position, deferred while the view waits for its render thread, its
// place on the globe and the crosshair.
#include <Engine/ApiImpl/MapViewCursor.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>

#include <Platform/Math/Matrices/Matrix4.h>
#include <Renderer/IRenderer.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/IView.h>

#include <algorithm>

namespace qorImpl {

namespace {

// One arm's outline, in units of the scale, x right and y down; the other arms are this one
// turned. A bar from 7 to 20 units out, 2 thick, on a foot from 5 to 7, 4 thick.
constexpr int kArmPoints = 8;
constexpr int kLeftArm[kArmPoints][2] = {{-5, -2}, {-7, -2}, {-7, -1}, {-20, -1}, {-20, 1}, {-7, 1}, {-7, 2}, {-5, 2}};

using TCursorPolygon = renderer::PackedPolygon<2, float, false, 0, float, false, 0, float, false, 0, float, false>;

} // namespace

void RenderCursor(NCScreenRenderer* screenRenderer, const pz::Vec2<int>& pos, const pz::Envelope<int>& viewport, float scale)
{
    renderer::IRenderer* renderer = screenRenderer != nullptr ? screenRenderer->GetRenderer() : nullptr;
    if (renderer == nullptr)
        return;
    pz::Mat4<float> projection;
    projection.SetOrtographic(float(viewport.left), float(viewport.right), float(viewport.bottom), float(viewport.top),
                              -1.0f, 1.0f, true);
    const pz::Mat4<float> identity = pz::Mat4<float>::Ident();
    renderer->LoadMatrix(renderer::IRenderer::EMatrix_Projection, projection);
    renderer->LoadMatrix(renderer::IRenderer::EMatrix_View, identity);
    renderer->LoadMatrix(renderer::IRenderer::EMatrix_Model, identity);
    renderer->SetColor(renderer::TColor(0xFF000000u));
    renderer->SetPenWidth(1.0f);
    renderer->ResetFlag(0x10);
    renderer->ResetFlag(0x1);

    // Left, top, right, bottom: (x, y) of the left arm becomes (-y, x) for the top, (-x, y) for
    // the right and (-y, -x) for the bottom.
    float vertices[4 * kArmPoints][2];
    uint16 indices[4 * kArmPoints * 2];
    for (int arm = 0; arm < 4; ++arm)
        for (int k = 0; k < kArmPoints; ++k) {
            const int x = kLeftArm[k][0], y = kLeftArm[k][1];
            const int kx = arm == 0 ? x : arm == 1 ? -y : arm == 2 ? -x : -y;
            const int ky = arm == 0 ? y : arm == 1 ? x : arm == 2 ? y : -x;
            const int n = arm * kArmPoints;
            // The half pixel puts each line on pixel centres.
            vertices[n + k][0] = float(pos.x + CMapView::RoundHalfAway(kx * double(scale))) + 0.5f;
            vertices[n + k][1] = float(pos.y + CMapView::RoundHalfAway(ky * double(scale))) + 0.5f;
            indices[2 * (n + k)] = uint16(n + k);
            indices[2 * (n + k) + 1] = uint16(n + (k + 1) % kArmPoints);
        }
    const TCursorPolygon polygon(4 * kArmPoints, vertices, 4 * kArmPoints * 2, indices);
    renderer->DrawLines(polygon);
    screenRenderer->LoadMatrices();
}

int CMapView::SetCursorScreenPosition(const qor::XyType<int>& pos)
{
    if (IsValid() && m_renderState) {
        const qor::RectType<int> screen = m_screen->GetViewport();
        if (pos.x < 0 || pos.x >= screen.width || pos.y < 0 || pos.y >= screen.height)
            return -15;
        m_renderState->m_cursorPos[0] = pos.x;
        m_renderState->m_cursorPos[1] = pos.y;
        // Held for the call: a listener may drop the view's state from a notice.
        if (const pz::shared_ptr<CInfoTool> tool = m_renderState->m_infoTool)
            tool->Select();
        m_view->SetForceUpdateFlag();
        return 0;
    }
    // Waiting for a deferred attachment: the move runs behind it on the render thread. The caller
    // has had its answer; the batch answers 0 so that the screen's frame reports the attach's result,
    // which a refused cursor must not replace.
    const qor::XyType<int> copy = pos;
    return DeferUntilInitialised(pz::procedure<int>([this, copy] { return SetCursorScreenPosition(copy), 0; })) ? 0 : -2;
}

int CMapView::GetCursorScreenPosition(qor::XyType<int>& pos) const
{
    if (!IsValid() || !m_renderState)
        return -13;
    pos.x = m_renderState->m_cursorPos[0];
    pos.y = m_renderState->m_cursorPos[1];
    return 0;
}

int CMapView::CursorWgsPosition(qor::ICoordinates& coords) const
{
    if (!IsValid() || !m_renderState)
        return -2;
    return TransformScreenToWgs(coords, qor::XyType<int>{m_renderState->m_cursorPos[0], m_renderState->m_cursorPos[1]});
}

void CMapView::RenderCursorOverlay(NCScreenRenderer* renderer, float scale) const
{
    if (!m_renderState || m_screen == nullptr)
        return;
    const TRenderState& state = *m_renderState;
    if (state.m_capturing || !state.m_cursorEnabled || !state.m_cursorRenderEnabled)
        return;
    const double ratio = m_screen->GetPixelRatio();
    const pz::Vec2<int> pos(static_cast<int>(state.m_cursorPos[0] * ratio), static_cast<int>(state.m_cursorPos[1] * ratio));
    const qor::RectType<int> v = GetViewport(true, true);
    RenderCursor(renderer, pos, pz::Envelope<int>(v.x, v.y, v.x + v.width, v.y + v.height, false), scale);
}

void CMapView::BeginCapture() const
{
    if (m_renderState)
        m_renderState->m_capturing = 1;
}

void CMapView::EndCapture() const
{
    if (m_renderState)
        m_renderState->m_capturing = 0;
}

} // namespace qorImpl
