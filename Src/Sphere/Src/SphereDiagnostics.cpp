// The globe's diagnostic drawings: tile outlines, the frozen frustum and the tiles' ids.
#include <Sphere/CSphere.h>

#include <Platform/Strings/Utf.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IFontRenderer.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/Culler.h>
#include <Sphere/RenderContainer.h>
#include <Sphere/TileRender.h>

#include <algorithm>
#include <cstdio>

namespace {
namespace sdd {

using R = renderer::IRenderer;

const renderer::TColor kInfoColour(0xFF0000FF);
const renderer::TColor kWireframeEnd(0xFFFFFF00);
const renderer::TColor kFreezeOn3D(0xFFFFFFFF);
const renderer::TColor kFreezeFlat(0xFF000000);
// Engine coordinates per degree.
const double kShiftedPerDegree = 3200000.0;

// Pixels with y downwards from the top-left corner of the viewport, as TransformToScreen gives.
pz::Mat4<float> PixelProjection(int width, int height)
{
    // Stays the identity for an empty viewport, whose size could not be divided by below.
    pz::Mat4<float> m = pz::Mat4<float>::Ident();
    if (width <= 0 || height <= 0)
        return m;
    // Maps x from 0..width to -1..1 and y from 0..height to 1..-1, the negative scale turning y
    // over. At a width of 800 the x scale is 0.0025, so pixel 400 lands on 400 * 0.0025 - 1 = 0,
    // the middle.
    m.m[0] = 2.0f / float(width);
    m.m[5] = -2.0f / float(height);
    m.m[10] = -1.0f;
    m.m[12] = -1.0f;
    m.m[13] = 1.0f;
    return m;
}

void Put(float* out, const pz::Vec3<double>& p)
{
    out[0] = float(p.x);
    out[1] = float(p.y);
    out[2] = float(p.z);
}

// count is in points, not floats, so positions must hold 3 * count values. With lines set, each
// pair of points is a separate segment; otherwise every point joins on to the one before.
void DrawStrip(R* r, const float* positions, int count, bool lines)
{
    R::TPolygonUnpacked polygon{count, positions, nullptr, nullptr, nullptr, 0, nullptr};
    if (lines)
        r->DrawLines(polygon);
    else
        r->DrawLineStrip(polygon);
}

} // namespace sdd
} // namespace

void CSphere::DrawWireframe(C3DCameraView* view)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    const pz::shared_ptr<RenderContainer> container = GetViewContainer(view);
    sdd::R* r = container ? container->GetRenderer() : nullptr;
    if (!state || !r)
        return;
    r->PushMatrix(sdd::R::EMatrix_Projection);
    r->PushMatrix(sdd::R::EMatrix_View);
    r->SetPenWidth(1.0f);
    r->ResetFlag(sdd::R::EFlg_DepthTest);
    r->ResetFlag(sdd::R::EFlg_Blend);
    r->ResetFlag(sdd::R::EFlg_Textured);
    if (state->GetCuller()) {
        const bool is3D = state->Is3DMap();
        for (const pz::shared_ptr<CTileRender>& tile : state->GetCuller()->GetVisTiles())
            if (tile)
                tile->RenderContour(is3D, view);
    }
    r->SetColor(sdd::kWireframeEnd);
    r->PopMatrix(sdd::R::EMatrix_Projection);
    r->PopMatrix(sdd::R::EMatrix_View);
}

void CSphere::DrawFreeze(C3DCameraView* view)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    const pz::shared_ptr<RenderContainer> container = GetViewContainer(view);
    sdd::R* r = container ? container->GetRenderer() : nullptr;
    const pz::Vec3<double>* corners = view ? view->GetOldFrustumPoints() : nullptr;
    if (!state || !r || !corners)
        return;
    // Four near corners, then the four far ones; each edge ends where it meets the terrain.
    pz::Vec3<double> ends[4];
    // Near corner i pairs with far corner i + 4. The far corner is the default end and hit is a
    // separate variable, so an edge that misses the terrain keeps its full length.
    for (int i = 0; i < 4; ++i) {
        ends[i] = corners[i + 4];
        pz::Vec3<double> hit;
        if (CalcIntersectionWithMesh(corners[i], corners[i + 4], hit, view))
            ends[i] = hit;
    }
    r->PushMatrix(sdd::R::EMatrix_Projection);
    r->PushMatrix(sdd::R::EMatrix_View);
    // The corners are old world positions, but they are drawn through the view's present matrices,
    // so the camera can move around the frozen frustum.
    r->LoadMatrix(sdd::R::EMatrix_Projection, view->GetPerspective());
    r->LoadMatrix(sdd::R::EMatrix_View, view->GetModelView());
    r->SetColor(state->Is3DMap() ? sdd::kFreezeOn3D : sdd::kFreezeFlat);
    // Five points of three floats: i % 4 brings the first near corner back as the fifth point,
    // because a line strip does not close itself.
    float rectangle[15];
    for (int i = 0; i < 5; ++i)
        sdd::Put(rectangle + 3 * i, corners[i % 4]);
    sdd::DrawStrip(r, rectangle, 5, false);
    float edges[24];
    for (int i = 0; i < 4; ++i) {
        sdd::Put(edges + 6 * i, corners[i]);
        sdd::Put(edges + 6 * i + 3, ends[i]);
    }
    sdd::DrawStrip(r, edges, 8, true);
    // The culler's bands: their longitudes were stretched by the cos-arc median of the pass that
    // filled them, which the culler keeps (another view's update moves the globe's own on);
    // records never filled stay zero and are left out.
    const CCuller* culler = state->GetCuller().get();
    // Zero stands for a missing culler as well as a missing median; the test below then skips the
    // bands, since their longitudes are divided by c.
    const float c = culler ? culler->GetHorizonCosArcMedian() : 0.0f;
    const THorizonLine* bands = culler ? culler->GetHorizonLines() : nullptr;
    if (bands && c != 0.0f) {
        // Room for eight bands with two ends of three floats, 48 in all. points counts ends rather
        // than floats, hence the factor 3 below, and skipped bands leave no gap.
        float segments[8 * 6];
        int points = 0;
        for (int i = 0; i < 8; ++i) {
            const THorizonLine& band = bands[i];
            if (band.A.x == 0 && band.A.y == 0 && band.B.x == 0 && band.B.y == 0)
                continue;
            // Only x was stretched, so only x is divided by c. With c = 0.5 an x of 16000000
            // becomes 32000000 and then 10 degrees, while a y of 16000000 is 5 degrees.
            for (const pz::Vec2<double>* end : {&band.A, &band.B})
                sdd::Put(segments + 3 * points++,
                         TransformLatLonToCartesian(pz::Vec2<double>(end->x / double(c) / sdd::kShiftedPerDegree,
                                                                     end->y / sdd::kShiftedPerDegree)));
        }
        if (points > 0)
            sdd::DrawStrip(r, segments, points, true);
    }
    r->PopMatrix(sdd::R::EMatrix_Projection);
    r->PopMatrix(sdd::R::EMatrix_View);
}

void CSphere::DrawTilesInfo(C3DCameraView* view, renderer::IFontRenderer* fontRenderer)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    const pz::shared_ptr<RenderContainer> container = GetViewContainer(view);
    sdd::R* r = container ? container->GetRenderer() : nullptr;
    if (!fontRenderer || !state || !r || !state->GetCuller())
        return;
    int32 x = 0, y = 0, width = 0, height = 0;
    r->GetViewport(x, y, width, height);
    r->PushMatrix(sdd::R::EMatrix_Projection);
    r->PushMatrix(sdd::R::EMatrix_View);
    r->PushMatrix(sdd::R::EMatrix_Model);
    // Labels are placed in viewport pixels, so the view and model matrices become the identity and
    // only this projection acts.
    r->LoadMatrix(sdd::R::EMatrix_Projection, sdd::PixelProjection(width, height));
    r->LoadMatrix(sdd::R::EMatrix_View, pz::Mat4<float>::Ident());
    r->LoadMatrix(sdd::R::EMatrix_Model, pz::Mat4<float>::Ident());
    renderer::IFontRenderer::TTextState text = fontRenderer->GetTextState();
    text.m_color = sdd::kInfoColour;
    // 2.5 mm at the view's DPI, plus 2 pixels; held to what the size can carry (0 draws nothing),
    // as a huge or negative DPI would wrap.
    const int size = int(double(view->GetDPI()) * 2.5 / 25.4 + 0.5) + 2;
    // At 96 DPI, 96 * 2.5 / 25.4 + 0.5 is about 9.95, cut to 9, and the 2 added pixels make the
    // size 11.
    text.m_fontSize = uint8(std::min(std::max(size, 1), 255));
    fontRenderer->SetTextState(text);
    r->EnableDrawCallBatching();
    for (const pz::shared_ptr<CTileRender>& tile : state->GetCuller()->GetVisTiles()) {
        if (!tile)
            continue;
        const pz::Envelope<int>& e = tile->GetRectEnclosing();
        const pz::Vec2<int> centre(int((double(e.left) + e.right) / 2), int((double(e.top) + e.bottom) / 2));
        const int h = state->GetElevationOnPoint(centre, eElevationOnPointBilinear, false);
        const pz::Vec3<double> p = TransformShiftedToCartesian(pz::Vec3<int>(centre.x, centre.y, h));
        // The test is on the tile's centre at terrain height alone, so a tile partly on screen
        // gets no label once its centre fails it.
        if (!view->IsPointVisible(p))
            continue;
        uint32 column = 0, row = 0, level = 0;
        qttools::TTileIdOps64::UnbuildID64(tile->GetId(), column, row, level);
        // The longest text has a 20-character id, four numbers of up to 11 characters and six
        // punctuation marks, 70 in all, so it is never cut and length is its true length. It is
        // plain ASCII, so 96 UTF-16 units suffice as well.
        char line[96];
        const int length = std::snprintf(line, sizeof line, "%lld[%ld,%ld,%ld](%d)", (long long)tile->GetId(),
                                         long(column), long(row), long(level), tile->GetTextureSize());
        char16_t wide[96];
        pz::utf8_to_utf16(line, length, wide, 96, true);
        const pz::Vec2<double> at = view->TransformToScreen(p, nullptr);
        const renderer::IFontRenderer::TPosition position{float(at.x), float(at.y)};
        fontRenderer->DrawString(wide, position, pz::Vec2<float>(1.0f, 0.0f), -1, -1.0f);
    }
    // Closed before the matrices are popped, so the batch never spans a change of projection.
    r->DisableDrawCallBatching();
    r->PopMatrix(sdd::R::EMatrix_Projection);
    r->PopMatrix(sdd::R::EMatrix_View);
    r->PopMatrix(sdd::R::EMatrix_Model);
}
