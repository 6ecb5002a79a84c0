#pragma once
// The provider of arrows along a route (turn arrows): polyline tiles whose items are arrows, each
// with its points and the draw type of the road it runs on. The turn arrow layer reads them.
#include <DataProvider/PolylineDataProvider.h>

namespace dp {

class CArrowDataProvider : public CPolylineDataProvider {
public:
    class CArrowTile : public CPolylineTile {
    public:
        // One arrow: GetVertices from tail to head, GetLinkType the road's draw type (-1: none, the
        // arrow is not drawn).
        class CArrow : public CPolylineTile::CPolyline {
        public:
            ~CArrow() override = default;
        };

        using CPolylineTile::CPolylineTile;
    };
};

} // namespace dp
