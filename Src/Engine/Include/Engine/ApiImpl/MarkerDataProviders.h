#pragma once
// The tiled providers through which a marker collection reaches the map: points (source 8,
// parameter 12), polylines (8, 1) and polygons (8, 2). The point provider builds its symbol tiles
// in MarkerPointTiles.cpp, the line and area providers theirs in MarkerShapeTiles.cpp. Every
// provider holds the core weakly and reads it under its hold.
//
// Layers and tiles keep providers alive after their collection is gone, so a provider holds its
// core weakly: a tile built after that stays empty.
#include <API/MarkerCollectionRenderSettings.h>
#include <DataProvider/PolygonDataProvider.h>
#include <DataProvider/PolylineDataProvider.h>
#include <DataProvider/SymbolDataProvider.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>
#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/Layers/LayerProperties.h>

#include <atomic>
#include <cstdint>

namespace qorImpl {

template <class Base> class TMarkerDataProvider : public Base {
public:
    explicit TMarkerDataProvider(const pz::shared_ptr<CMarkerCollectionCore>& core) : m_core(core) {}

    // A refreshed tile is rebuilt, never dropped.
    bool DiscardDataOnTileUpdate() const override { return false; }
    // Builds the tile from the core under its read hold; nothing once the core is gone.
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override
    {
        (void)data;
        const pz::shared_ptr<CMarkerCollectionCore> core = m_core.lock();
        if (!core || !tile)
            return;
        CMarkerCollectionCore::TReadHold hold(*core);
        BuildTile(tile, *core);
    }
    // Empty once the core is gone.
    pz::shared_ptr<CMarkerCollectionCore> GetCore() const { return m_core.lock(); }

protected:
    // Fills the tile from the markers; the core is held and read-locked for the call.
    virtual void BuildTile(const dp::TTilePtr& tile, const CMarkerCollectionCore& core) const = 0;

private:
    pz::weak_ptr<CMarkerCollectionCore> m_core;
};

// The DPI at or below which each factor of the grouping grid applies (a lower-bound search);
// 5 above the last.
struct TPointGroupGridFactor {
    int32_t dpi;
    int32_t factor;
};
extern const TPointGroupGridFactor kPointGroupGridFactorBase[6];

// The grouping grid of a tile: a x a cells of which the outer ring overlaps the neighbours.
struct TPointGroupGrid {
    // 0 when the tile size gives no grid (no tile size, or one above 1024 pixels).
    double y = 0.0;
    unsigned cells = 0;
    unsigned a = 0;
};
// The grid for a tile size in pixels and a DPI (both taken as unsigned).
TPointGroupGrid PointGroupGridOf(int tileSizePx, int dpi);

// Shows the coordinates of a collection's markers as symbols (icon and label). While the current
// map view's zoom level is at or below the collection's grouping level, points close together on
// the screen merge into one symbol per group, counting the markers it stands for.
class CDataProvider_Points : public TMarkerDataProvider<dp::CSymbolDataProvider>, public ILayerCustomization {
public:
    // One symbol: a coordinate of a marker, or the head of a group. Shared with the labeller; a
    // rebuilt tile reuses the point of a coordinate it showed.
    class CPoint : public dp::CSymbolDataProvider::CSymbolTile::CSymbol {
    public:
        // marker is the collection's entry; the point keeps a handle of its own on the marker.
        CPoint(const CMarker* marker, const pz::Vec2<int>& position, int32_t count,
               const pz::weak_ptr<CMarkerCollectionCore>& core);

        pz::Vec2<int> GetPos() const override { return m_position; }
        // The point's own copy of its label, valid until its text changes; null for none.
        const char16_t* GetText() const override;
        // The resource icon behind GetImage, when it is one.
        const icon::CProtofileIcon* GetIcon() const override;
        bool IsSelectable() const override { return true; }
        bool AllowTSOLFilter() const override { return false; }
        bool IsFading() const override { return false; }
        // The fewer markers a symbol stands for, the higher its value. Wraps (no overflow) for the
        // -1 of a point whose tile is being rebuilt, which the labeller may still rank.
        int GetLabelPriority() const override
        {
            return static_cast<int>(2147483647u - static_cast<uint32_t>(GetMarkerCount()));
        }

        // The image of the current map view's settings for the point: a group icon by its count,
        // else the marker's or the collection's image; null without a state.
        const qor::IIcon* GetImage() const;
        // The collection's entry the point was made for (identity only: compare, never read).
        const CMarker* GetMarker() const { return m_marker; }
        // A handle sharing the marker's core: what callbacks are given.
        const CMarker& GetMarkerHandle() const { return m_handle; }
        // The collection the point was made for.
        const pz::weak_ptr<CMarkerCollectionCore>& GetCollectionCore() const { return m_core; }
        int32_t GetMarkerCount() const { return m_count.load(std::memory_order_relaxed); }
        void SetMarkerCount(int32_t count) { m_count.store(count, std::memory_order_relaxed); }
        void AddMarkerCount(int32_t more) { m_count.fetch_add(more, std::memory_order_relaxed); }

    private:
        const CMarker* m_marker;
        pz::Vec2<int> m_position;
        // -1 while its tile is rebuilt; written on the loader thread, read by the labeller.
        std::atomic<int32_t> m_count;
        pz::weak_ptr<CMarkerCollectionCore> m_core;
        CMarker m_handle;
        // The label and the image last handed out, kept alive for their readers.
        mutable pz::ThreadSync m_handedSync;
        mutable pz::StringW m_text;
        mutable qor::Image m_image;
    };

    class TTile : public dp::CSymbolDataProvider::CSymbolTile {
    public:
        using TGroupTable = pz::vector<pz::pair<const CMarker*, const CMarker*>>;

        TTile(dp::TTileId id, const CDataProvider_Points* provider, bool grouping);

        bool IsUpdateNeeded() const override;
        // Stores the flag and computes the grouping flag again.
        void MarkUpdateNeeded(bool needed) override;
        uint32 GetItemsCount(uint32 access) const override;
        // Empty for an index out of range.
        pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol> GetItemAt(uint32 index, uint32 access) override;

        // Fills the tile from the markers (the caller holds the core for reading).
        void Process(const CMarkerCollectionCore& core);

        bool IsGrouping() const { return m_grouping.load(std::memory_order_relaxed); }
        // Copies, taken whole.
        pz::deque<pz::shared_ptr<CPoint>> GetPoints() const;
        // (grouped marker, the marker heading its group); empty unless the collection asks for it.
        TGroupTable GetGroupTable() const;

    private:
        struct TGroup {
            pz::shared_ptr<CPoint> head;
            uint32_t index = 0;
        };
        // The cells into the tile's points in their emit order, merging neighbours first.
        void BuildFromCells(pz::vector<TGroup>& cells, unsigned a, uint64_t d2, pz::vector<uint32_t>* members,
                            uint32_t& grouped, pz::deque<pz::shared_ptr<CPoint>>& points) const;

        // Guards the points and the group table: a rebuild swaps them in while layers read.
        mutable pz::ThreadSync m_sync;
        pz::deque<pz::shared_ptr<CPoint>> m_points;
        // Asked only while m_providerRef locks: layers may keep a tile past its provider.
        const CDataProvider_Points* m_provider;
        pz::weak_ptr<dp::CDataProvider> m_providerRef;
        TGroupTable m_groupTable;
        std::atomic<bool> m_grouping;
    };

    using TMarkerDataProvider<dp::CSymbolDataProvider>::TMarkerDataProvider;

    // Every tile is built by processing: the cache id is the tile id, and false.
    bool IsTileCached(dp::TTileId id, dp::TTileId& cacheId) override
    {
        cacheId = id;
        return false;
    }
    dp::TTileLevel GetReduceLevel() override { return 17; }
    // The application draws the item's icon itself: bit 0 of flags, a point collection and a state
    // with no image of its own; out gets the listener's width and height in physical pixels.
    bool ApplyDataProcessExceptions(const dp::ITileObject& item, uint32 flags, void* out) override;
    dp::TTilePtr CreateTile(dp::TTileId id) override;

    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override;
    // The label style of one point from the current map view's settings.
    void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const override;
    using ILayerCustomization::UpdateProperties;
    pz::StringA GetType() const override { return pz::StringA("draw_points"); }
    int GetDataType() const override { return 4; }

    // Whether tiles made now group: the current map view has a state whose grouping level reaches
    // the view's zoom level, both taken as unsigned.
    bool IsGroupingNow() const;

protected:
    void BuildTile(const dp::TTilePtr& tile, const CMarkerCollectionCore& core) const override;
};

// Tiles of the line and area providers exist down to level 12; a deeper tile is served by its
// level-12 ancestor (cacheId, false). A level of 12 or less is cached under its own id (true).
bool MarkerShapeTileCached(dp::TTileId id, dp::TTileId& cacheId);

// Applies the line colours (when not 0) and widths (when both sizes are >= 0) of settings as the
// view shows them; the widths clear the layer's zoom scaling.
void ApplyMarkerLineStyle(const qor::MarkerRenderSettings& settings, int dpi, float stw, TLineProperties& line);
// Applies the fill colour and its alpha as opacity, when the colour is not 0.
void ApplyMarkerAreaStyle(const qor::MarkerRenderSettings& settings, TPolygonProperties& area);

// A world-to-screen factor of a view; valid false when the view cannot tell one.
struct TScreenFactor {
    float value = 0.f;
    bool valid = false;
};

// What the line and area providers share: tiles down to level 12, each built by its own
// Process, the screen factor that thins them and the image texture of the current view.
// Self is the provider, its TTile the tile made by CreateTile; kLines picks the line image and
// texture (else the area ones).
template <class Self, bool kLines>
class TShapeDataProvider : public TMarkerDataProvider<dp::CPolylineDataProvider>, public ILayerCustomization {
public:
    using TMarkerDataProvider<dp::CPolylineDataProvider>::TMarkerDataProvider;

    bool IsTileCached(dp::TTileId id, dp::TTileId& cacheId) override { return MarkerShapeTileCached(id, cacheId); }
    dp::TTileLevel GetReduceLevel() override { return 12; }
    // An empty tile bound to the provider.
    dp::TTilePtr CreateTile(dp::TTileId id) override;
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override;
    // Makes the current view's texture from its image once; the renderer is kept with the id so
    // that the view's settings can free it.
    void PrepareRendering(renderer::IRenderer* renderer) const override;

    // The current map view's world-to-screen factor; invalid without a view that can tell it.
    virtual TScreenFactor WorldToScreen() const;

protected:
    void BuildTile(const dp::TTilePtr& tile, const CMarkerCollectionCore& core) const override;
};

class CDataProvider_Polylines;
class CDataProvider_Polygons;
extern template class TShapeDataProvider<CDataProvider_Polylines, true>;
extern template class TShapeDataProvider<CDataProvider_Polygons, false>;

// Keeps the first point, the points more than two screen pixels from the last kept one on
// either axis at world-to-screen factor f, and the last point.
void ThinToScreen(const pz::Vec2<int>* points, size_t count, float f, pz::vector<pz::Vec2<int>>& out);

// Shows every part of every marker as a line. A tile keeps the clipped pieces of markers whose
// change counter did not move since they were made, and clips only the others again.
class CDataProvider_Polylines : public TShapeDataProvider<CDataProvider_Polylines, true> {
public:
    class TTile : public dp::CPolylineDataProvider::CPolylineTile,
                  public dp::CPolylineDataProvider::CPolylineTile::CPolyline {
    public:
        struct TLink {
            pz::weak_ptr<const CMarkerCore> marker;
            pz::vector<pz::Vec2<int>> coordinates;
            uint32_t version = 0;
        };

        TTile(dp::TTileId id, const CDataProvider_Polylines* provider);
        ~TTile() override;

        // Borrows the provider's points array for the items read until DoneItemsAccess.
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        uint32 GetItemsCount(uint32 access) const override;
        // The tile itself, holding the piece's vertices thinned to the current view's screen;
        // null for an index out of range or without a borrowed array.
        dp::CPolylineDataProvider::CPolylineTile::CPolyline* GetItemAt(uint32 index, uint32 access) override;
        void DoneItemsAccess(uint32 access) override;
        uint32 GetVerticesCount() const override;
        const pz::Vec2<int>* GetVertices() const override;

        // Rebuilds the pieces from the markers (the caller holds the core for reading).
        void Process(const CMarkerCollectionCore& core);
        // Copies, taken whole.
        pz::vector<TLink> GetLinks() const;
        // The marker of the item last handed out.
        pz::weak_ptr<const CMarkerCore> GetCurrentMarker() const { return m_currentMarker; }

    private:
        // Guards the links: a rebuild swaps them in while the layer reads.
        mutable pz::ThreadSync m_sync;
        pz::vector<TLink> m_links;
        const CDataProvider_Polylines* m_provider;
        pz::vector<pz::Vec2<int>>* m_points = nullptr;
        pz::weak_ptr<const CMarkerCore> m_currentMarker;
    };

    CDataProvider_Polylines(const pz::shared_ptr<CMarkerCollectionCore>& core, bool isPaths)
        : TShapeDataProvider<CDataProvider_Polylines, true>(core), m_isPaths(isPaths)
    {
    }
    bool IsPaths() const { return m_isPaths; }

    // The line style of the current map view's settings; the layer's own without a state.
    void UpdateProperties(unsigned level, TProperties& properties) const override;
    using ILayerCustomization::UpdateProperties;
    pz::StringA GetType() const override { return pz::StringA(m_isPaths ? "paths" : "drawpath"); }
    int GetDataType() const override { return 2; }

    // Appends the pieces of one part's coordinates inside the envelope, one TLink each (marker and
    // version left to the caller). Virtual so that a test can count what is clipped again.
    virtual void ClipPart(const pz::Vec2<int>* points, int count, const pz::Envelope<int>& envelope,
                          pz::vector<TTile::TLink>& out) const;
    // The screen-to-world factor of view that scales the line widths; its own by default.
    virtual TScreenFactor ScreenToWorld(const CMapView& view) const;

private:
    bool m_isPaths;
};

// The lines of the sketches collection: no collection-wide style, each line styled by its own
// marker's settings.
class CDataProvider_PolylinesSketches : public CDataProvider_Polylines {
public:
    using CDataProvider_Polylines::CDataProvider_Polylines;
    void UpdateProperties(unsigned level, TProperties& properties) const override
    {
        (void)level;
        (void)properties;
    }
    // The colours and widths of the marker's settings; the layer's style for an expired marker
    // or no settings.
    void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const override;
};

// Shows every part of three or more points of every marker as a filled area: each tile keeps the
// part's ring clipped to it and the triangles that fill it, made again only for changed markers.
class CDataProvider_Polygons : public TShapeDataProvider<CDataProvider_Polygons, false> {
public:
    class TTile : public dp::CPolygonDataProvider::CPolygonTile {
    public:
        class TPolygon : public dp::CPolygonDataProvider::CPolygonTile::CPolygon {
        public:
            uint32 GetVerticesCount() const override { return static_cast<uint32>(vertices.size()); }
            const pz::Vec2<int>* GetVertices() const override { return vertices.empty() ? nullptr : vertices.data(); }
            uint32 GetIndexesCount() const override { return static_cast<uint32>(indexes.size()); }
            const uint16* GetIndexes() const override { return indexes.empty() ? nullptr : indexes.data(); }

            pz::weak_ptr<const CMarkerCore> marker;
            // The clipped ring, its first vertex repeated at the end.
            pz::vector<pz::Vec2<int>> vertices;
            // Three per triangle.
            pz::vector<uint16_t> indexes;
            uint32_t version = 0;
        };

        TTile(dp::TTileId id, const CDataProvider_Polygons* provider) : CPolygonTile(id), m_provider(provider) {}

        // A polygon handed out between these two stays alive until DoneItemsAccess, even when a
        // rebuild on the worker drops it meanwhile.
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        void DoneItemsAccess(uint32 access) override;
        uint32 GetItemsCount(uint32 access) const override;
        // Null for an index out of range; without an open access valid until the next rebuild.
        dp::CPolylineDataProvider::CPolylineTile::CPolyline* GetItemAt(uint32 index, uint32 access) override;

        // Rebuilds the polygons from the markers (the caller holds the core for reading).
        void Process(const CMarkerCollectionCore& core);
        pz::vector<pz::shared_ptr<TPolygon>> GetPolygons() const;

    private:
        mutable pz::ThreadSync m_sync;
        // Shared, so that a polygon handed out survives a rebuild that drops it.
        pz::vector<pz::shared_ptr<TPolygon>> m_polygons;
        // The polygons handed out while an access is open, and the number of open accesses.
        pz::vector<pz::shared_ptr<TPolygon>> m_handedOut;
        unsigned m_accesses = 0;
        const CDataProvider_Polygons* m_provider;
    };

    using TShapeDataProvider<CDataProvider_Polygons, false>::TShapeDataProvider;

    // The fill of the current map view's settings; the layer's own without a state.
    void UpdateProperties(unsigned level, TProperties& properties) const override;
    using ILayerCustomization::UpdateProperties;
    pz::StringA GetType() const override { return pz::StringA("draw_poly"); }
    int GetDataType() const override { return 3; }

    // Fills out from one closed ring (count points, last = first) whose envelope is envelope,
    // clipped to tile, thinned at world-to-screen factor wts when valid: false when nothing is
    // left to fill. Virtual so that a test can count what is made again.
    virtual bool MakePolygon(const pz::Vec2<int>* ring, int count, const pz::Envelope<int>& envelope,
                             const pz::Envelope<int>& tile, const TScreenFactor& wts,
                             TTile::TPolygon& out) const;
};

// The areas of the sketches collection, each filled by its own marker's settings.
class CDataProvider_PolygonsSketches : public CDataProvider_Polygons {
public:
    using CDataProvider_Polygons::CDataProvider_Polygons;
    void UpdateProperties(unsigned level, TProperties& properties) const override
    {
        (void)level;
        (void)properties;
    }
    // The fill of the marker's settings; the layer's style for an expired marker or no settings.
    void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const override;
};

} // namespace qorImpl
