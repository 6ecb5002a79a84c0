#pragma once
// The generic polyline tile and its items, the base of every tile whose items a layer draws as
// lines (road links, overlay lines, traffic, routes). A layer reads a tile as
//
//   access = PrepareItemsAccess(view, customization, layer)
//   GetItemsCount(access), GetItemAt(i, access) ...
//   DoneItemsAccess(access)
//
// and the hit tests read the items directly with access 0.
#include <DataProvider/DataProvider.h>
#include <DataProvider/Tile.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

// The per-view state, the layer customization and the render layer that a layer passes in.
class CSphereDataCameraSpecific;
class ILayerCustomization;
class IRenderLayer;

namespace dp {

// The base of the providers whose tiles are polyline tiles; adds nothing to the base provider.
class CPolylineDataProvider : public CDataProvider {
public:
    class CPolylineTile : public ITile {
    public:
        class CPolyline : public ITileObject {
        public:
            ~CPolyline() override = default;
            virtual uint32 GetVerticesCount() const = 0;
            // In map units, in order; owned by the item.
            virtual const pz::Vec2<int>* GetVertices() const = 0;
            // The item's link type; -1 marks an item that is not drawn (a turn arrow left out).
            virtual int GetLinkType() const { return 0; }
        };

        using ITile::ITile;

        // Selected when an item whose box meets the envelope passes the envelope's centre closer
        // than the envelope's width; the value is not used.
        bool IsLayerSelected(pz::Envelope<int> envelope, uint32 value) override;
        // The distance from the envelope's centre to the nearest item whose box meets the
        // envelope; the largest finite double when none does.
        double GetDistanceToNearestObject(pz::Envelope<int> envelope) override;

        // The access index to read the items with; the base prepares nothing and answers 0.
        virtual uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                          IRenderLayer* layer);
        virtual uint32 GetItemsCount(uint32 access) const = 0;
        // Owned by the tile.
        virtual CPolyline* GetItemAt(uint32 index, uint32 access) = 0;
        virtual void DoneItemsAccess(uint32 access);
    };
};

} // namespace dp
