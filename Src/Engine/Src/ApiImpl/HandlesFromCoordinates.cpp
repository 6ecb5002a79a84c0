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

String Landmark::findExtraInfo(const String& key) const
{
    const IString* k = key.getConst();
    if (!m_ptr || !k)
        return String();
    const IList<IString>& items = m_ptr->GetExtraInfo();
    const std::string wanted = k->ConvertToString(0, -1);
    for (int i = 0, n = items.GetCount(); i < n; ++i) {
        const IString* item = items.GetItem(i);
        if (!item)
            continue;
        const std::string text = item->ConvertToString(0, -1);
        if (text.find(wanted) == std::string::npos)
            continue;
        // Items are written as the key followed by the value.
        if (text.size() <= wanted.size())
            return String();
        return String(text.c_str() + wanted.size());
    }
    return String();
}

GeographicArea Landmark::getGeographicArea() const
{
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
    // Longitude, latitude, longitude, latitude of two opposite corners, split at single spaces.
    double v[4] = {0, 0, 0, 0};
    const std::string text = box->ConvertToString(0, -1);
    size_t at = 0;
    for (int k = 0; k < 4 && at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at)
            v[k++] = String(text.substr(at, end - at).c_str())->ConvertToFloat(0, -1);
        at = end + 1;
    }
    if (IRectangleGeographicArea* r = rect.get())
        r->Set(std::min(v[1], v[3]), std::max(v[1], v[3]), std::min(v[0], v[2]), std::max(v[0], v[2]));
    return std::move(rect);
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
