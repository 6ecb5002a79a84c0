/*
 * Builds handles out of other handles: a landmark from a name and position, an area from a
 * landmark, and a marker outline from a centre and radius. Handles may be empty, so pointers are
 * tested before use and an empty input is skipped.
 */
#include <API/GeographicArea.h>
#include <API/Landmark.h>
#include <API/Marker.h>
#include <Engine/ApiImpl/GeographicAreaList.h>

#include <algorithm>
#include <string>

namespace qor {

Landmark::Landmark(const String& name, const Coordinates& coordinates)
{
    if (const IString* text = name.getConst())
        if (ILandmark* own = get())
            own->SetName(*text);
    if (const ICoordinates* position = coordinates.getConst())
        if (ILandmark* own = get())
            own->SetCoordinates(*position);
}

GeographicArea Landmark::getGeographicArea() const
{
    // The landmark's own area comes first, if not empty; then the relevant display box, then the
    // general one. With none of them, an untouched rectangle is returned.
    if (m_ptr)
        if (const IGeographicArea* own = m_ptr->GetGeographicArea())
            if (!own->IsEmpty())
                return qorImpl::GeographicArea(*own);
    String box = findExtraInfo(String("xq_display_box_relevant = "));
    if (!box.getConst() || box->GetLength() == 0)
        box = findExtraInfo(String("xq_display_box = "));
    RectangleGeographicArea rect;
    if (!box.getConst() || box->GetLength() == 0)
        return std::move(rect);
    const DisplayBoxCorners corners = ParseDisplayBox(box);
    if (IRectangleGeographicArea* r = rect.get())
        r->Set(corners.bottomLatitude, corners.topLatitude, corners.leftLongitude, corners.rightLongitude);
    return std::move(rect);
}

Marker::Marker(const Coordinates& center, int radius)
{
    CircleGeographicArea circle;
    PolygonGeographicArea polygon;
    ICircleGeographicArea* c = circle.get();
    IPolygonGeographicArea* p = polygon.get();
    const ICoordinates* centre = center.getConst();
    // Tested together before anything is changed, so a missing piece leaves the marker as
    // constructed.
    if (!m_ptr || !c || !p || !centre)
        return;
    c->SetCenterPoint(*centre);
    c->SetRadius(radius);
    // The circle becomes a closed ring of points here. A negative result is recorded and stops the
    // work before any coordinates are set.
    if (RecordResult(c->Convert(*p)) < 0)
        return;
    List<Coordinates> points;
    if (IList<ICoordinates>* list = points.get()) {
        p->GetCoordinates(*list);
        RecordResult(m_ptr->SetCoordinates(*list, 0));
    }
}

} // namespace qor
