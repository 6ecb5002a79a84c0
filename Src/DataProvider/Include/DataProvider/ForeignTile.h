#pragma once
// The tile of the foreign-database provider: its data tile and one sub-tile per kind of layer
// item. A sub-tile makes its items from the data objects the first time a layer prepares it
// (the polyline sub-tile also the outlines of polygons, without the edges cut at the border).
//
// Search workers and the render thread may prepare one tile at once: a sub-tile's list is filled
// under the tile's m_fillSync, and its count is published only once the list is whole, so the
// readers take no lock.
#include <DataProvider/ForeignDatabaseProvider.h>

#include <atomic>
#include <mutex>

namespace dp {

class CForeignTile : public CFdwDataSource::CFdwDataTile, public IComboTile {
public:
    using TSymbols = pz::vector<pz::shared_ptr<CSymbolDataProvider::CSymbolTile::CSymbol>>;
    using TPolylines = pz::vector<pz::shared_ptr<CPolylineDataProvider::CPolylineTile::CPolyline>>;
    using TPolygons = pz::vector<pz::shared_ptr<CPolygonDataProvider::CPolygonTile::CPolygon>>;

    class CFdwSymbolTile : public CSymbolDataProvider::CSymbolTile {
    public:
        class CFdwSymbol;

        CFdwSymbolTile(TTileId id, CForeignTile* tile) : CSymbolTile(id), m_tile(tile) {}
        // Makes the items once; always 0.
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        uint32 GetItemsCount(uint32) const override { return m_count.load(std::memory_order_acquire); }
        pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32) override { return m_items[index]; }

        CForeignTile* m_tile;
        TSymbols m_items;
        std::atomic<uint32> m_count{0};
    };
    class CFdwPolylineTile : public CPolylineDataProvider::CPolylineTile {
    public:
        class CFdwPolyline;

        CFdwPolylineTile(TTileId id, CForeignTile* tile) : CPolylineTile(id), m_tile(tile) {}
        // Makes the items once; always 0.
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        uint32 GetItemsCount(uint32) const override { return m_count.load(std::memory_order_acquire); }
        CPolyline* GetItemAt(uint32 index, uint32) override { return m_items[index].get(); }

        CForeignTile* m_tile;
        TPolylines m_items;
        std::atomic<uint32> m_count{0};
    };
    class CFdwPolygonTile : public CPolygonDataProvider::CPolygonTile {
    public:
        class CFdwPolygon;

        CFdwPolygonTile(TTileId id, CForeignTile* tile) : CPolygonTile(id), m_tile(tile) {}
        // Makes the items once; always 0.
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        uint32 GetItemsCount(uint32) const override { return m_count.load(std::memory_order_acquire); }
        CPolyline* GetItemAt(uint32 index, uint32) override { return m_items[index].get(); }

        CForeignTile* m_tile;
        TPolygons m_items;
        std::atomic<uint32> m_count{0};
    };

    CForeignTile(TTileId id, CForeignDatabaseProvider* provider)
        : CFdwDataTile(id, provider), IComboTile(id), m_provider(provider), m_symbols(id, this),
          m_polylines(id, this), m_polygons(id, this)
    {
    }

    ITile* ToPolylineTile() override { return &m_polylines; }
    ITile* ToPolygonTile() override { return &m_polygons; }
    ITile* ToSymbolTile() override { return &m_symbols; }

    CForeignDatabaseProvider* m_provider;
    CFdwSymbolTile m_symbols;
    CFdwPolylineTile m_polylines;
    CFdwPolygonTile m_polygons;
    // Held while a sub-tile fills its list.
    std::mutex m_fillSync;
};

// A feature's symbol: at its label point, with its label text and count, selectable, no icon.
class CForeignTile::CFdwSymbolTile::CFdwSymbol : public CSymbolDataProvider::CSymbolTile::CSymbol,
                                                 public pz::enable_shared_from_this<CFdwSymbol> {
public:
    explicit CFdwSymbol(pz::shared_ptr<CFdwData> data) : m_data(std::move(data)) {}
    pz::Vec2<int> GetPos() const override { return m_data->GetLabelCoord(); }
    const char16_t* GetText() const override { return m_data->GetLabelText(); }
    const icon::CProtofileIcon* GetIcon() const override { return nullptr; }
    bool IsSelectable() const override { return true; }
    uint32 GetCount() const override { return uint32(m_data->GetCount()); }
    const pz::shared_ptr<CFdwData>& GetData() const { return m_data; }

private:
    pz::shared_ptr<CFdwData> m_data;
};

class CForeignTile::CFdwPolylineTile::CFdwPolyline : public CPolylineDataProvider::CPolylineTile::CPolyline,
                                                     public pz::enable_shared_from_this<CFdwPolyline> {
public:
    explicit CFdwPolyline(pz::shared_ptr<CFdwData> data) : m_data(std::move(data)) {}
    uint32 GetVerticesCount() const override { return m_data->GetCoordinatesCount(); }
    const pz::Vec2<int>* GetVertices() const override { return m_data->GetCoordinates(); }
    const pz::shared_ptr<CFdwData>& GetData() const { return m_data; }

private:
    pz::shared_ptr<CFdwData> m_data;
};

// Its indices are the feature's triangles, which never reach past its vertices.
class CForeignTile::CFdwPolygonTile::CFdwPolygon : public CPolygonDataProvider::CPolygonTile::CPolygon,
                                                   public pz::enable_shared_from_this<CFdwPolygon> {
public:
    explicit CFdwPolygon(pz::shared_ptr<CFdwData> data) : m_data(std::move(data)) {}
    uint32 GetVerticesCount() const override { return m_data->GetCoordinatesCount(); }
    const pz::Vec2<int>* GetVertices() const override { return m_data->GetCoordinates(); }
    uint32 GetIndexesCount() const override { return m_data->GetTriangleIdxsCount(); }
    const uint16* GetIndexes() const override { return m_data->GetTriangleIdxs(); }
    const pz::shared_ptr<CFdwData>& GetData() const { return m_data; }

private:
    pz::shared_ptr<CFdwData> m_data;
};

} // namespace dp
