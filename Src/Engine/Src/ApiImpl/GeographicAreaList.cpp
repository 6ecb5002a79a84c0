/*
 * Keeps a list of areas of mixed kinds, each held by a handle to a copy made according to the
 * area's own Type(). Areas enter through the GeographicArea constructor, which picks the kind, and
 * can leave by pointer or by conversion into the caller's object. A bad index gives null from the
 * pointer getters and -12 elsewhere.
 */
#include <Engine/ApiImpl/GeographicAreaList.h>

#include <Engine/ApiImpl/ListImpl.h>

namespace geo_area_list_detail {

template <class K> qor::IGeographicArea* CopyOrDefault(const qor::IGeographicArea& area)
{
    // If no copy can be made, the kind's default object takes its place, so the entry keeps its
    // kind but loses its values.
    if (K* copy = qor::ApiFactory<K>(static_cast<const K&>(area)))
        return copy;
    return qor::ApiObject<K, true>::get_default();
}

qor::IGeographicArea* CopyOfKind(const qor::IGeographicArea& area)
{
    switch (area.Type()) {
    case qor::EGAT_Circle:
        return CopyOrDefault<qor::ICircleGeographicArea>(area);
    case qor::EGAT_Rectangle:
        return CopyOrDefault<qor::IRectangleGeographicArea>(area);
    case qor::EGAT_Polygon:
        return CopyOrDefault<qor::IPolygonGeographicArea>(area);
    case qor::EGAT_TilesCollection:
        return CopyOrDefault<qor::ITilesCollectionGeographicArea>(area);
    default:
        return nullptr;
    }
}

} // namespace geo_area_list_detail

namespace qorImpl {

GeographicArea::GeographicArea(const qor::IGeographicArea& area)
    : qor::GeographicArea(geo_area_list_detail::CopyOfKind(area), qor::AdoptTag{})
{
}

int TGeographicAreaList::Assign(const qor::IList<qor::IGeographicArea>& other)
{
    if (&other == this)
        return 0;
    // Must follow the self-assignment test, or the source would be emptied before it is read. Null
    // items are skipped.
    RemoveAll();
    for (int i = 0, n = other.GetCount(); i < n; ++i)
        if (const qor::IGeographicArea* item = other.GetItem(i))
            AppendItem(*item);
    return 0;
}

const qor::IGeographicArea* TGeographicAreaList::GetItem(int index) const
{
    return ListIndexInside(index, m_Items.size()) ? m_Items[static_cast<size_t>(index)].getConst() : nullptr;
}

qor::IGeographicArea* TGeographicAreaList::GetItemAccess(int index)
{
    return ListIndexInside(index, m_Items.size()) ? m_Items[static_cast<size_t>(index)].get() : nullptr;
}

int TGeographicAreaList::GetItem(qor::IGeographicArea& out, int index) const
{
    const qor::IGeographicArea* item = GetItem(index);
    if (!item)
        return -12;
    // The target's kind decides the result: a rectangle item read into a circle gives the circle
    // around it, and an impossible pair returns the error from Convert.
    return item->Convert(out);
}

int TGeographicAreaList::RemoveItem(int index)
{
    if (!ListIndexInside(index, m_Items.size()))
        return -12;
    m_Items.erase(m_Items.begin() + index);
    return 0;
}

int TGeographicAreaList::AppendItem(const qor::IGeographicArea& area)
{
    m_Items.push_back(GeographicArea(area));
    return 0;
}

int TGeographicAreaList::AddItem(const qor::IGeographicArea& area, int index)
{
    // The unsigned cast turns -1 into 4294967295, so one comparison refuses negative indexes too.
    // An index equal to the size is allowed and appends.
    if (static_cast<unsigned>(index) > m_Items.size())
        return -12;
    m_Items.insert(m_Items.begin() + index, GeographicArea(area));
    return 0;
}

} // namespace qorImpl
