/*
 * Measures how far the centre of a query envelope lies from the polylines of a tile, and holds the
 * geometry helpers for that. Both queries pass over items whose box misses the envelope, then
 * convert the integer vertices to doubles in a shared scratch vector and take the nearest point on
 * the line. Selection stops at the first item close enough, while the distance query has to look
 * at them all.
 */
#include <DataProvider/PolylineDataProvider.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_vector.h>

#include "HitTest.h"
#include "TileItemGeometry.h"

#include <cmath>

namespace dp {

bool CPolylineDataProvider::CPolylineTile::IsLayerSelected(pz::Envelope<int> envelope, uint32)
{
    const pz::Vec2<int> centre = hit::Centre(envelope);
    const double width = hit::Width(envelope);
    pz::vector<pz::Vec2<double>> scratch;
    const uint32 count = GetItemsCount(0);
    for (uint32 i = 0; i < count; ++i) {
        const CPolyline* item = GetItemAt(i, 0);
        if (item && hit::Meets(item_geometry::Box(*item), envelope) &&
            item_geometry::DistanceToPolyline(*item, centre, scratch) < width)
            return true;
    }
    return false;
}

double CPolylineDataProvider::CPolylineTile::GetDistanceToNearestObject(pz::Envelope<int> envelope)
{
    const pz::Vec2<int> centre = hit::Centre(envelope);
    pz::vector<pz::Vec2<double>> scratch;
    double nearest = hit::kNoDistance;
    const uint32 count = GetItemsCount(0);
    for (uint32 i = 0; i < count; ++i) {
        const CPolyline* item = GetItemAt(i, 0);
        if (!item || !hit::Meets(item_geometry::Box(*item), envelope))
            continue;
        // The nearest item answers: the provider compares tiles by it.
        const double d = item_geometry::DistanceToPolyline(*item, centre, scratch);
        if (d < nearest)
            nearest = d;
    }
    return nearest;
}

uint32 CPolylineDataProvider::CPolylineTile::PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization*,
                                                                IRenderLayer*)
{
    return 0;
}

void CPolylineDataProvider::CPolylineTile::DoneItemsAccess(uint32) {}

namespace item_geometry {

pz::Envelope<int> Box(const CPolylineDataProvider::CPolylineTile::CPolyline& item)
{
    // Items decoded from damaged bytes may count vertices they do not have.
    const pz::Vec2<int>* vertices = item.GetVertices();
    pz::Envelope<int> box;
    // A null pointer goes in with a count of 0, whatever the item claims.
    box.Compute(vertices, vertices ? item.GetVerticesCount() : 0u);
    return box;
}

// The result points into scratch, so it holds only until scratch is next changed. Null with a
// non-zero count means failure; with a count of 0 it may be just an empty vector's data, which is
// why DistanceToPolyline checks the count too.
const pz::Vec2<double>* AsDoubles(const CPolylineDataProvider::CPolylineTile::CPolyline& item,
                                  pz::vector<pz::Vec2<double>>& scratch)
{
    const uint32 count = item.GetVerticesCount();
    const pz::Vec2<int>* vertices = item.GetVertices();
    scratch.clear();
    if (!vertices && count != 0)
        return nullptr;
    for (uint32 i = 0; i < count; ++i)
        scratch.push_back(pz::Vec2<double>(vertices[i].x, vertices[i].y));
    return scratch.size() == count ? scratch.data() : nullptr;
}

double DistanceToPolyline(const CPolylineDataProvider::CPolylineTile::CPolyline& item, const pz::Vec2<int>& centre,
                          pz::vector<pz::Vec2<double>>& scratch)
{
    const pz::Vec2<double>* points = AsDoubles(item, scratch);
    if (!points && item.GetVerticesCount() != 0)
        return hit::kNoDistance;
    const pz::Vec2<double> nearest = pz::Geometry2D<double>::PolylinePoint(
        points, item.GetVerticesCount(), pz::Vec2<double>(centre.x, centre.y), nullptr, false);
    // The nearest point in whole map units, truncated toward zero.
    const double dx = double(int(nearest.x)) - double(centre.x);
    const double dy = double(int(nearest.y)) - double(centre.y);
    // For centre (7, 1) and nearest point (10.9, 5.2), truncation gives (10, 5), the differences
    // are 3 and 4, and the result is 5.
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace item_geometry

} // namespace dp
