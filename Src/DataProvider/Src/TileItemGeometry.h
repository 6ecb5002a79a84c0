#pragma once
// The measures of a tile item that the hit tests of the generic tiles share.
#include <DataProvider/PolylineDataProvider.h>
#include <Platform/STL/stl_vector.h>

namespace dp {
namespace item_geometry {

// The bounding box of the item's vertices; null for an item that counts vertices but has none.
pz::Envelope<int> Box(const CPolylineDataProvider::CPolylineTile::CPolyline& item);
// The vertices as doubles in scratch; null when they cannot be held, or when the item counts
// vertices but has none (such an item is then met by no hit test).
const pz::Vec2<double>* AsDoubles(const CPolylineDataProvider::CPolylineTile::CPolyline& item,
                                  pz::vector<pz::Vec2<double>>& scratch);
// Whether the item's outline holds centre; false for an item whose vertices cannot be read.
bool OutlineHolds(const CPolylineDataProvider::CPolylineTile::CPolyline& item, const pz::Vec2<int>& centre,
                  pz::vector<pz::Vec2<double>>& scratch);
// From centre to the polyline's nearest point, that point truncated to whole units.
double DistanceToPolyline(const CPolylineDataProvider::CPolylineTile::CPolyline& item, const pz::Vec2<int>& centre,
                          pz::vector<pz::Vec2<double>>& scratch);

} // namespace item_geometry
} // namespace dp
