#include <API/GeographicArea.h>
#include <API/Landmark.h>
#include <API/Marker.h>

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

Marker::Marker(const Coordinates& center, int radius)
{
    CircleGeographicArea circle;
    PolygonGeographicArea polygon;
    ICircleGeographicArea* c = circle.get();
    IPolygonGeographicArea* p = polygon.get();
    const ICoordinates* centre = center.getConst();
    if (!m_ptr || !c || !p || !centre)
        return;
    c->SetCenterPoint(*centre);
    c->SetRadius(radius);
    if (RecordResult(c->Convert(*p)) < 0)
        return;
    List<Coordinates> points;
    if (IList<ICoordinates>* list = points.get()) {
        p->GetCoordinates(*list);
        RecordResult(m_ptr->SetCoordinates(*list, 0));
    }
}

} // namespace qor
