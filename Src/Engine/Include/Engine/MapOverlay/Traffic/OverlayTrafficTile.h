#pragma once
// The traffic of one quadtree tile: at once the overlay tile with its lines and event icons and
// the data provider tile the map layers read, with a polyline view over the lines and a symbol
// view over the icons. Level-12 tiles crossed by a shown route have their lines cut at the route
// while they are drawn, so that the route's own traffic can be drawn apart.
#include <DataProvider/DataProviderController.h>
#include <DataProvider/PolylineDataProvider.h>
#include <DataProvider/SymbolDataProvider.h>
#include <DataProvider/Tile.h>
#include <Engine/MapOverlay/OverlayQuadtreeTile.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>

class COverlayTrafficTile : public COverlayQuadtreeTile, public dp::IComboTile {
public:
    using pzAlloc::operator new;
    using pzAlloc::operator delete;

    class CPolylineTile : public dp::CPolylineDataProvider::CPolylineTile {
    public:
        CPolylineTile(COverlayTrafficTile* owner, dp::TTileId id)
            : dp::CPolylineDataProvider::CPolylineTile(id), m_owner(owner)
        {
        }
        ~CPolylineTile() override;

        // Sets the lines' horizontal scale from the view, then lends the lines of a level-12 tile a
        // points array, cutting them at a shown route that crosses the tile. 0. Views on several
        // render threads draw the same tile: a level-12 tile's pass holds the tile from here to
        // DoneItemsAccess, another view's pass waiting meanwhile.
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        // The cut lines while they exist, else the tile's own.
        uint32 GetItemsCount(uint32 level) const override;
        // Null for an empty entry or an index past the end.
        CPolyline* GetItemAt(uint32 index, uint32 level) override;
        // Takes the points array back from the lines and drops the cut lines.
        void DoneItemsAccess(uint32 level) override;

        COverlayTrafficTile* m_owner;
        pz::shared_ptr<TOverlayGeometryList> m_preparedLines;

    private:
        const TOverlayGeometryList& Lines() const { return m_preparedLines ? *m_preparedLines : m_owner->m_geometries; }
        // DoneItemsAccess's work, with the pass held.
        void EndPass();
        // The array lent for the current pass and its lender, kept here: a route can leave no line
        // to hold the array, and the pool must outlive it.
        pz::vector<pz::Vec2<int>>* m_pointsArray = nullptr;
        pz::shared_ptr<dp::CDataProviderController> m_lender;
        // Held by the thread whose pass is open: the prepared list, the array, its lender and the
        // lines' points-array slots are one pass's state. Taken once per pass, however often a
        // pass left open is prepared again.
        pz::ThreadSync m_passSync;
    };

    class CSymbolTile : public dp::CSymbolDataProvider::CSymbolTile {
    public:
        CSymbolTile(COverlayTrafficTile* owner, dp::TTileId id)
            : dp::CSymbolDataProvider::CSymbolTile(id), m_owner(owner)
        {
        }
        uint32 GetItemsCount(uint32 level) const override;
        // Shares ownership with the tile's entry; empty for an empty entry or an index past the end.
        pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32 level) override;

        COverlayTrafficTile* m_owner;
    };

    // Keeps the grid id (the low word of the 64-bit tile id).
    explicit COverlayTrafficTile(uint64 tileId);
    ~COverlayTrafficTile() override = default;

    pz::shared_ptr<dp::ITile> ToDataProviderTile() const override { return COverlayQuadtreeTile::ToDataProviderTile(); }
    dp::ITile* ToPolylineTile() override { return &m_polylineTile; }
    // Traffic has no areas.
    dp::ITile* ToPolygonTile() override { return nullptr; }
    dp::ITile* ToSymbolTile() override { return &m_symbolTile; }

    CPolylineTile m_polylineTile;
    CSymbolTile m_symbolTile;
};
