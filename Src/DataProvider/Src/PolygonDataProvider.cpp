/*
 * Answers hit queries on a tile of polygons, with the centre of the query envelope as the point
 * tested. Both queries reject items by bounding box before they run the costlier point-in-polygon
 * test on the outline. One scratch vector per query carries the converted vertices from item to
 * item.
 */
#include <DataProvider/PolygonDataProvider.h>
#include <Platform/Math/Geometry2D.h>

#include "HitTest.h"
#include "TileItemGeometry.h"

namespace dp {

namespace item_geometry {

bool OutlineHolds(const CPolylineDataProvider::CPolylineTile::CPolyline& item, const pz::Vec2<int>& centre,
                  pz::vector<pz::Vec2<double>>& scratch)
{
    // Null here means the vertices could not be converted, and the item then counts as not hit.
    const pz::Vec2<double>* points = item_geometry::AsDoubles(item, scratch);
    return points && pz::Geometry2D<double>::PointInPolygon(points, item.GetVerticesCount(),
                                                             pz::Vec2<double>(centre.x, centre.y));
}

} // namespace item_geometry

bool CPolygonDataProvider::CPolygonTile::IsLayerSelected(pz::Envelope<int> envelope, uint32)
{
    const pz::Vec2<int> centre = hit::Centre(envelope);
    pz::vector<pz::Vec2<double>> scratch;
    const uint32 count = GetItemsCount(0);
    for (uint32 i = 0; i < count; ++i) {
        const CPolyline* item = GetItemAt(i, 0);
        if (item && hit::HoldsHalfOpen(item_geometry::Box(*item), centre) && item_geometry::OutlineHolds(*item, centre, scratch))
            return true;
    }
    return false;
}

double CPolygonDataProvider::CPolygonTile::GetDistanceToNearestObject(pz::Envelope<int> envelope)
{
    const pz::Vec2<int> centre = hit::Centre(envelope);
    pz::vector<pz::Vec2<double>> scratch;
    const uint32 count = GetItemsCount(0);
    for (uint32 i = 0; i < count; ++i) {
        const CPolyline* item = GetItemAt(i, 0);
        // A hit yields the envelope's width, not a measured distance, so the first one can end the
        // loop.
        if (item && hit::Meets(item_geometry::Box(*item), envelope) && item_geometry::OutlineHolds(*item, centre, scratch))
            return double(hit::Width(envelope));
    }
    return hit::kNoDistance;
}

} // namespace dp
