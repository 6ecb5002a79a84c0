// Custom sketch markers of the map view: an overlay item's watched sectors, an arrow and polygons
// read from text, drawn as named markers in the view's sketch collections, and their removal by
// name. Shapes are built on the local metric plane around the position (two plane units a metre)
// so that sizes given in metres stay metres at every latitude.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/DataBuffer.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DebugCoordinateText.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/MarkerSketches.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/RoutingParams.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace qorImpl {

namespace {

// Plane units per metre of the local plane.
constexpr double kPlaneUnitsPerMetre = 2.0;

// The local plane around a position, and the way back to API coordinates. The exact (floating)
// transforms are used both ways: the fixed-point ones do not undo each other, and a shape would
// lose its own position by a fraction of a metre.
class CLocalPlane {
public:
    explicit CLocalPlane(const qor::ICoordinates& origin)
    {
        const pz::Vec2<int> units = MarkerUnitsOf(origin);
        m_plane.Init(units.y, 0.0);
        m_origin = m_plane.TransformWGS84ToPixel(pz::Vec2<double>(units.x, units.y));
    }
    // The point offset by whole plane units from the origin.
    CCoordinates At(double dx, double dy) const
    {
        const pz::Vec2<double> units = m_plane.TransformPixelToWGS84(pz::Vec2<double>(m_origin.x + dx, m_origin.y + dy));
        return CCoordinates(pz::Vec2<int>(RoundToInt32(units.x), RoundToInt32(units.y)), 0.0);
    }

private:
    CWGS84Utils m_plane;
    pz::Vec2<double> m_origin;
};

// Appends point to the part; a failure stays the last API result and the marker keeps what it has.
void Append(CMarker& marker, const qor::ICoordinates& point, int part)
{
    const int result = marker.AddCoordinate(point, -1, part);
    if (result < 0)
        qor::RecordResult(result);
}

void AddNamed(CMarkerSketches* sketches, qor::IMarker& marker, const qor::String& name,
              const qor::MarkerRenderSettings& settings)
{
    if (!sketches)
        return;
    if (const qor::IString* text = name.getConst())
        marker.SetName(*text);
    sketches->AddMarker(marker, -1, settings);
}

// The polygons of a text as the parts of one marker: a one-token line starts the next part, unless
// the current one is still empty. A refused coordinate is kept as the last API result and the
// reading goes on.
class CSketchPartSink : public debug_text::IPolygonSink {
public:
    explicit CSketchPartSink(CMarker& marker) : m_marker(marker) {}
    bool AddPoint(double latitude, double longitude) override
    {
        Append(m_marker, CCoordinates(latitude, longitude, 0.0), m_part);
        m_partHasPoints = true;
        return true;
    }
    void ClosePolygon() override
    {
        if (m_partHasPoints) {
            ++m_part;
            m_partHasPoints = false;
        }
    }

private:
    CMarker& m_marker;
    int m_part = 0;
    bool m_partHasPoints = false;
};

// Degrees clockwise from north, brought into [0, 360] as the sectors' angles are.
double AboveZero(double degrees) { return degrees < 0.0 ? degrees + 360.0 : degrees; }
double AtMost360(double degrees) { return degrees > 360.0 ? degrees - 360.0 : degrees; }

} // namespace

void CMapView::DisplayCustomMarkers_OverlayItemFOV(const qor::MarkerRenderSettings& settings,
                                                   const qor::OverlayItem& item, const qor::String& name) const
{
    const COverlayItem* ours = item.isDefault() ? nullptr : dynamic_cast<const COverlayItem*>(item.getConst());
    const IOverlayIcon* icon = ours ? ours->GetOverlayIcon().get() : nullptr;
    if (!icon)
        return;
    const qor::Coordinates position = ours->GetCoordinates();
    const qor::ICoordinates* at = position.getConst();
    if (!at || !at->HasCoordinates())
        return;

    uint32 radius = icon->GetImpactRadius();
    if (radius == 0) {
        const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
        radius = params ? params->GetAlongRouteRadius() : 0;
    }
    // The sector reaches the corners of the square around the radius.
    const double sectorRadius = std::round(kPlaneUnitsPerMetre * 1.414 * radius);
    CMarkerSketches* polygons = m_markerCollections.GetSketches(qor::MT_Polygon);
    if (!polygons)
        return;

    const TOverlayDirections* directions = icon->GetDirections();
    const uint32 count = directions ? std::min<uint32>(directions->count, 2u) : 0u;
    if (count == 0) {
        qor::Marker circle(position, static_cast<int>(std::floor(sectorRadius / kPlaneUnitsPerMetre + 0.5)));
        if (qor::IMarker* marker = circle.get())
            AddNamed(polygons, *marker, name, settings);
        return;
    }

    const CLocalPlane plane(*at);
    // (0, R) turned clockwise by a bearing.
    auto corner = [&](double bearing) {
        const double radians = bearing * M_PI / 180.0;
        return plane.At(sectorRadius * std::sin(radians), sectorRadius * std::cos(radians));
    };
    const double halfOpening = icon->GetAlarmFOV(true);
    for (uint32 i = 0; i < count; ++i) {
        double direction = directions->angle[i];
        if (!icon->IsAlarmOppositeToGPS())
            direction = AtMost360(direction + 180.0);
        const double first = AboveZero(direction - halfOpening);
        const double third = AtMost360(first + 2.0 * halfOpening);
        CMarker sector;
        Append(sector, corner(first), 0);
        Append(sector, *at, 0);
        Append(sector, corner(third), 0);
        AddNamed(polygons, sector, name, settings);
    }
}

void CMapView::DisplayCustomMarkers_Arrow(const qor::MarkerRenderSettings& settings, const qor::Coordinates& position,
                                          int length, double angle, const qor::String& arrowName,
                                          const qor::String& pointName) const
{
    // Without a position there is no plane to build on: the shape would land at the units' limits.
    const qor::ICoordinates* at = position.getConst();
    if (!at || !at->HasCoordinates())
        return;
    const CLocalPlane plane(*at);
    const double l = std::round(kPlaneUnitsPerMetre * length);
    const double radians = angle * M_PI / 180.0;
    // The tip, from the position.
    const double tipX = std::trunc(l * std::cos(radians)), tipY = std::trunc(l * std::sin(radians));
    // Back from the tip toward the position; an arrow of no length has no direction and stays a
    // point rather than dividing by zero.
    const double norm = std::sqrt(tipX * tipX + tipY * tipY);
    const double ux = norm > 0.0 ? -tipX / norm : 0.0, uy = norm > 0.0 ? -tipY / norm : 0.0;
    const double quarter = l / 4.0;
    const double backX = std::trunc(quarter * ux), backY = std::trunc(quarter * uy);
    // v = (u.y, -u.x).
    const double sideX = std::trunc(quarter * uy), sideY = std::trunc(-quarter * ux);

    CMarker arrow;
    Append(arrow, plane.At(tipX, tipY), 0);
    Append(arrow, plane.At(tipX + backX + sideX, tipY + backY + sideY), 0);
    Append(arrow, *at, 0);
    Append(arrow, plane.At(tipX + backX - sideX, tipY + backY - sideY), 0);
    AddNamed(m_markerCollections.GetSketches(qor::MT_Polygon), arrow, arrowName, settings);

    const qor::IString* point = pointName.getConst();
    if (point && !point->ConvertToString(0, -1).empty()) {
        CMarker marker;
        Append(marker, *at, 0);
        AddNamed(m_markerCollections.GetSketches(qor::MT_Point), marker, pointName, settings);
    }
}

bool CMapView::DisplayCustomMarkers_Polygon(const qor::MarkerRenderSettings& settings, const qor::IDataBuffer& buffer,
                                            TPolyType kind, const qor::String& name, int markerType) const
{
    // Rectangles and unknown kinds are refused before anything is read: the first line with
    // tokens would end the reading with false, and a text without one gives no marker either.
    if (kind != ePolyLatLon && kind != ePolyLonLat)
        return false;
    CMarker marker;
    CSketchPartSink sink(marker);
    const int size = buffer.GetSize();
    debug_text::ReadPolygons(static_cast<const char*>(buffer.GetBytes()), size > 0 ? static_cast<size_t>(size) : 0,
                             kind, sink, debug_text::EPairUnits::eDegreesWithDot);
    if (marker.GetPartCount() < 1)
        return false;
    CMarkerSketches* sketches = m_markerCollections.GetSketches(markerType);
    if (!sketches)
        return false;
    AddNamed(sketches, marker, name, settings);
    return true;
}

void CMapView::HideCustomMarkers(const qor::String& name) const
{
    const qor::IString* wanted = name.getConst();
    const std::string text = wanted ? wanted->ConvertToString(0, -1) : std::string();
    for (int type = qor::MT_Point; type <= qor::MT_Polygon; ++type) {
        CMarkerSketches* sketches = m_markerCollections.FindSketches(type);
        if (!sketches)
            continue;
        for (int i = 0; i < sketches->GetCount();) {
            const CMarker* marker = dynamic_cast<const CMarker*>(sketches->GetMarker(i));
            const CMarkerCore* core = marker ? marker->GetCore() : nullptr;
            const char* own = core ? core->m_name.GetPtr() : nullptr;
            if (own && text == own) {
                if (sketches->DelMarker(i) < 0)
                    ++i;
            } else {
                ++i;
            }
        }
    }
}

} // namespace qorImpl
