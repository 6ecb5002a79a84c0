#pragma once
// The tile of the overlay provider: its tile data and one sub-tile per kind of layer item. A
// layer takes the sub-tile of its kind and reads its items; a sub-tile makes them through the
// provider's listener the first time a layer prepares it (symbols also through the provider's
// GetTileSymbols), the polyline sub-tile also the outlines of polygons without their cut edges.
//
// The render thread and search workers may fill one tile at once: every list is filled under the
// tile's m_fillSync, and its count is published only once the list is whole.
#include <DataProvider/OverlayDataProvider.h>

#include <atomic>
#include <mutex>

namespace dp {

class COverlayTile : public COverlayDataProvider::COverlayTileData, public IComboTile {
public:
    using TSymbols = pz::vector<pz::shared_ptr<CSymbolDataProvider::CSymbolTile::CSymbol>>;
    using TPolylines = pz::vector<pz::shared_ptr<CPolylineDataProvider::CPolylineTile::CPolyline>>;
    using TPolygons = pz::vector<pz::shared_ptr<CPolygonDataProvider::CPolygonTile::CPolygon>>;

    class COverlaySymbolTile : public CSymbolDataProvider::CSymbolTile {
    public:
        COverlaySymbolTile(TTileId id, COverlayTile* tile) : CSymbolTile(id), m_tile(tile) {}
        // Makes the items once; always 0.
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        uint32 GetItemsCount(uint32) const override { return m_count.load(std::memory_order_acquire); }
        pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32) override { return m_items[index]; }

        COverlayTile* m_tile;
        TSymbols m_items;
        std::atomic<uint32> m_count{0};
    };
    class COverlayPolylineTile : public CPolylineDataProvider::CPolylineTile {
    public:
        COverlayPolylineTile(TTileId id, COverlayTile* tile) : CPolylineTile(id), m_tile(tile) {}
        // Makes the items once; always 0.
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        uint32 GetItemsCount(uint32) const override { return m_count.load(std::memory_order_acquire); }
        CPolyline* GetItemAt(uint32 index, uint32) override { return m_items[index].get(); }

        COverlayTile* m_tile;
        TPolylines m_items;
        std::atomic<uint32> m_count{0};
    };
    class COverlayPolygonTile : public CPolygonDataProvider::CPolygonTile {
    public:
        COverlayPolygonTile(TTileId id, COverlayTile* tile) : CPolygonTile(id), m_tile(tile) {}
        // Makes the items once; always 0.
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        uint32 GetItemsCount(uint32) const override { return m_count.load(std::memory_order_acquire); }
        CPolyline* GetItemAt(uint32 index, uint32) override { return m_items[index].get(); }

        COverlayTile* m_tile;
        TPolygons m_items;
        std::atomic<uint32> m_count{0};
    };

    COverlayTile(TTileId id, pz::shared_ptr<COverlayDataProvider> provider)
        : COverlayTileData(id, provider), IComboTile(id), m_tileId(id), m_symbols(id, this), m_polylines(id, this),
          m_polygons(id, this)
    {
    }

    ITile* ToPolylineTile() override { return &m_polylines; }
    ITile* ToPolygonTile() override { return &m_polygons; }
    ITile* ToSymbolTile() override { return &m_symbols; }

    const uint64 m_tileId;
    COverlaySymbolTile m_symbols;
    COverlayPolylineTile m_polylines;
    COverlayPolygonTile m_polygons;
    // Held while a sub-tile fills its list (GetTileSymbols takes it too).
    std::mutex m_fillSync;
};

} // namespace dp
