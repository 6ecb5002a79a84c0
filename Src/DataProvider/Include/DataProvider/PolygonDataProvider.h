#pragma once
// The generic polygon tile and its items, the base of every tile whose items a layer fills
// (areas, buildings, overlay polygons). Its GetItemAt hands out CPolygon objects.
#include <DataProvider/PolylineDataProvider.h>

namespace dp {

// The base of the providers whose tiles are polygon tiles; adds nothing to the base provider.
class CPolygonDataProvider : public CPolylineDataProvider {
public:
    class CPolygonTile : public CPolylineDataProvider::CPolylineTile {
    public:
        // The vertices are the outline, closed implicitly.
        class CPolygon : public CPolylineDataProvider::CPolylineTile::CPolyline {
        public:
            // Three per triangle, into the vertices, filling the polygon.
            virtual uint32 GetIndexesCount() const = 0;
            // Null when there are none.
            virtual const uint16* GetIndexes() const = 0;
        };

        using CPolylineTile::CPolylineTile;

        // Selected when the envelope's centre lies in an item's box (right and bottom edges
        // outside) and inside its outline.
        bool IsLayerSelected(pz::Envelope<int> envelope, uint32 value) override;
        // The envelope's width for the first item whose box meets the envelope and whose outline
        // holds its centre: the farthest a provider still accepts, so a nearer line or symbol wins.
        double GetDistanceToNearestObject(pz::Envelope<int> envelope) override;
    };
};

} // namespace dp
