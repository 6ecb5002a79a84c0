// The map view's conversions between WGS84, map units and screen pixels, its drawing scales and
// its clipping area.
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>

#include <Platform/Math/Envelope.h>
#include <Platform/Math/SaturatingCast.h>
#include <Sphere/IView.h>

#include <cstdlib>

namespace qorImpl {

namespace {

constexpr double kMapUnitsPerDegree = 3200000.0;
// 180 degrees of longitude: a wider box can only be one that wraps across the antimeridian.
constexpr int kHalfTurn = 576000000;

// The globe is the scene view's first object.
constexpr unsigned int kGlobeObject = 0;

} // namespace

// A projection near the camera plane, or NaN coordinates, give values no int holds: they saturate
// (NaN gives 0) where a plain cast is undefined.
int CMapView::RoundHalfAway(double v) { return pz::SaturateToInt32(v < 0 ? v - 0.5 : v + 0.5); }

int CMapView::TransformWgsToScreen(qor::XyType<int>& out, const qor::ICoordinates& coords) const
{
    if (!IsValid())
        return -2;
    const pz::Vec2<double> at = m_view->TransformLongLatRadToScreenCoordinates(
        pz::Vec3<double>(coords.GetLongitude(), coords.GetLatitude(), coords.GetAltitude()));
    out.x = RoundHalfAway(at.x);
    out.y = RoundHalfAway(at.y);
    return 0;
}

int CMapView::TransformScreenToWgs(qor::ICoordinates& out, const qor::XyType<int>& point) const
{
    if (!IsValid())
        return -2;
    const pz::Vec3<double> lonLatAlt = m_view->TransformScreenCordinatesToLatLongAltCoordinates(ScreenToViewport(point));
    out.SetLongitude(lonLatAlt.x);
    out.SetLatitude(lonLatAlt.y);
    out.SetAltitude(lonLatAlt.z);
    return 0;
}

pz::Vec2<int> CMapView::TransformScreenToMap(const pz::Vec2<int>& point) const
{
    if (!IsValid())
        return pz::Vec2<int>(0, 0);
    const pz::Vec3<double> lonLatAlt = m_view->TransformScreenCordinatesToLatLongAltCoordinates(
        ScreenToViewport(qor::XyType<int>{point.x, point.y}));
    return pz::Vec2<int>(RoundHalfAway(lonLatAlt.x * kMapUnitsPerDegree), RoundHalfAway(lonLatAlt.y * kMapUnitsPerDegree));
}

pz::Vec2<int> CMapView::TransformMapToScreen(const pz::Vec2<int>& point) const
{
    if (!IsValid())
        return pz::Vec2<int>(0, 0);
    const pz::Vec2<double> at = m_view->TransformLongLatRadToScreenCoordinates(
        pz::Vec3<double>(point.x / kMapUnitsPerDegree, point.y / kMapUnitsPerDegree, 0.0));
    return pz::Vec2<int>(RoundHalfAway(at.x), RoundHalfAway(at.y));
}

int CMapView::TransformScreenToWgs(qor::IList<qor::IRectangleGeographicArea>& out, const qor::RectType<int>& rect) const
{
    if (!IsValid())
        return -2;
    const qor::RectType<int> viewport = GetViewport();
    const bool whole = (rect.x == 0 && rect.y == 0 && rect.width == 0 && rect.height == 0) ||
                       (rect.x == viewport.x && rect.y == viewport.y && rect.width == viewport.width &&
                        rect.height == viewport.height);
    const pz::Envelope<int> area = whole ? ScreenToViewport(viewport, false) : ScreenToViewport(rect, true);
    if (!whole && (area.Width() == 0 || area.Height() == 0))
        return -15;

    // The corners go back to screen coordinates, since TransformScreenToMap makes them relative.
    const pz::Vec2<int> corners[4] = {
        TransformScreenToMap(pz::Vec2<int>(area.left + viewport.x, area.top + viewport.y)),
        TransformScreenToMap(pz::Vec2<int>(area.right + viewport.x, area.top + viewport.y)),
        TransformScreenToMap(pz::Vec2<int>(area.right + viewport.x, area.bottom + viewport.y)),
        TransformScreenToMap(pz::Vec2<int>(area.left + viewport.x, area.bottom + viewport.y)),
    };
    pz::Envelope<int> box;
    box.Compute(corners, 4);
    if (box.Width() == 0 || box.Height() == 0) {
        // Corners off the globe: the part of it the view shows.
        pz::Envelope<int> visible;
        m_view->GetVisibleObjectRectangleInScreen(visible);
        if (visible.Width() == 0 || visible.Height() == 0)
            return -15;
        box = visible;
    }

    if (std::abs(static_cast<long long>(box.right) - box.left) <= kHalfTurn) {
        out.AppendItem(CRectangleGeographicArea(box));
        return 0;
    }
    // Four corners cannot tell a view wider than 180 degrees from one across the antimeridian: the
    // width alone decides, and a corner at x = 0 belongs to neither side.
    pz::Envelope<int> west, east;
    for (const pz::Vec2<int>& corner : corners) {
        if (corner.x < 0)
            west.Compute(corner);
        else if (corner.x > 0)
            east.Compute(corner);
    }
    west.Compute(-kHalfTurn, box.top);
    west.Compute(-kHalfTurn, box.bottom);
    east.Compute(kHalfTurn, box.top);
    east.Compute(kHalfTurn, box.bottom);
    out.AppendItem(CRectangleGeographicArea(west));
    out.AppendItem(CRectangleGeographicArea(east));
    return 0;
}

bool CMapView::GlobeFactors(float& worldToScreen, float& screenToWorld) const
{
    worldToScreen = screenToWorld = 0.f;
    if (IsValid() && m_view->GetWorldToScreenAndScreenToWorldFactorsForObject(worldToScreen, screenToWorld, kGlobeObject))
        return true;
    worldToScreen = screenToWorld = 0.f;
    return false;
}

CMapView::TFactor CMapView::GetWTS() const
{
    TFactor wts;
    float stw = 0.f;
    wts.valid = GlobeFactors(wts.value, stw);
    return wts;
}

CMapView::TFactor CMapView::GetSTW() const
{
    TFactor stw;
    float wts = 0.f;
    stw.valid = GlobeFactors(wts, stw.value);
    return stw;
}

float CMapView::GetPixelsPerMM() const
{
    // Without a screen one pixel a inch, so that no caller divides by zero.
    const int dpi = m_screen != nullptr ? GetDPI() : 1;
    return static_cast<float>(dpi / 25.4);
}

float CMapView::GetPixelRatio() const
{
    if (!IsValid())
        return 1.0f;
    return static_cast<float>(CCanvas::GetPixelRatio());
}

int CMapView::GetTileSizeInPx() const { return m_view ? m_view->getOptimalTextureQuadSize() : -1; }

int CMapView::SetClippingArea(const qor::RectType<float>& area)
{
    if (!IsValid())
        return -15;
    const float left = area.x, top = area.y, right = area.x + area.width, bottom = area.y + area.height;
    // Asked as "inside" so that a NaN, which no frame could cut by, is refused too.
    if (!(left >= m_area[0] && right <= m_area[2] && top >= m_area[1] && bottom <= m_area[3]))
        return -15;
    m_view->SetScissorTestOffsets(area.x, area.y, area.width, area.height);
    return 0;
}

renderer::IFontRenderer* CMapView::GetFontRenderer() const
{
    return m_screen != nullptr ? m_screen->GetFontRenderer() : nullptr;
}

NCScreenRenderer* CMapView::GetScreenRenderer() const { return m_view ? m_view->GetScreenRenderer() : nullptr; }

TOffboardDataTransferStatistics* CMapView::GetTransferStatistics(qor::EViewOnlineServiceType type) const
{
    return SDK::GetDataTransferStatistics(type).get();
}

bool CMapView::IsRoutePointVisible(const pz::Vec2<int>& point, const qor::RectType<int>* rect) const
{
    if (!m_view)
        return false;
    if (!m_view->IsPointLongLatDegVisibileOnScreen(
            pz::Vec2<double>(point.x / kMapUnitsPerDegree, point.y / kMapUnitsPerDegree), kGlobeObject))
        return false;
    if (rect == nullptr)
        return true;
    const pz::Vec2<int> s = TransformMapToScreen(point);
    return rect->x <= s.x && s.x < rect->x + rect->width && rect->y <= s.y && s.y < rect->y + rect->height;
}

} // namespace qorImpl
