#pragma once
// The tile of the overlay provider: its tile data and one sub-tile per kind of layer item. A
// layer takes the sub-tile of its kind and reads its items; the sub-tiles make their items from
// the tile data (symbols also through the provider's GetTileSymbols). So far the sub-tiles hold
// and hand out their lists; making the items at the first access comes with the overlay layers.
#include <DataProvider/OverlayDataProvider.h>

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
        uint32 GetItemsCount(uint32) const override { return uint32(m_items.size()); }
        pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32) override { return m_items[index]; }

        COverlayTile* m_tile;
        TSymbols m_items;
        // The render thread and search workers fill m_items on first use, whichever comes first:
        // held across the check for an empty list and its filling.
        std::mutex m_fillSync;
    };
    class COverlayPolylineTile : public CPolylineDataProvider::CPolylineTile {
    public:
        COverlayPolylineTile(TTileId id, COverlayTile* tile) : CPolylineTile(id), m_tile(tile) {}
        uint32 GetItemsCount(uint32) const override { return uint32(m_items.size()); }
        CPolyline* GetItemAt(uint32 index, uint32) override { return m_items[index].get(); }

        COverlayTile* m_tile;
        TPolylines m_items;
    };
    class COverlayPolygonTile : public CPolygonDataProvider::CPolygonTile {
    public:
        COverlayPolygonTile(TTileId id, COverlayTile* tile) : CPolygonTile(id), m_tile(tile) {}
        uint32 GetItemsCount(uint32) const override { return uint32(m_items.size()); }
        CPolyline* GetItemAt(uint32 index, uint32) override { return m_items[index].get(); }

        COverlayTile* m_tile;
        TPolygons m_items;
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
};

} // namespace dp
