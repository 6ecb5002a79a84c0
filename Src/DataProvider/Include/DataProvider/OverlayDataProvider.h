#pragma once
// The provider of source 6, online overlays: vector tiles of points, lines and areas with
// attributes, whose description (the overlay info: version, levels, icons, keys, translations)
// comes from the cache's custom information. It decodes the info, fills overlay tiles, keeps one
// icon per icon cache key, and binds the symbol, polyline and polygon layers of the styles to the
// overlay through three layer customizations. Its user installs a listener that makes the layer
// items and says whether the overlay is shown.
//
// m_sync (recursive) guards the info and the icons, and the tiles' items take it around their
// reads of the info; it is never held while the listener is called.
#include <DataProvider/DataProvider.h>
#include <DataProvider/OverlayIconBlobDataSource.h>
#include <DataProvider/PolygonDataProvider.h>
#include <DataProvider/PolylineDataProvider.h>
#include <DataProvider/SymbolDataProvider.h>
#include <Icon/IconImpl.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/SyncVar.h>
#include <Platform/Threads/ThreadSync.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/Layers/RenderLayer.h>
#include <TileBuilder/Tile/InfoDecoder.h>
#include <TileBuilder/Tile/VectorTile.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace dp {

class COverlayTilesDownloader;
struct TDldProcessState;
namespace online {
class CTilesDownloader;
}

class COverlayDataProvider : public CDataProvider {
public:
    class COverlayIcon;
    // The shared state of one batch download, behind the handles DownloadTiles gives.
    using TDldState = pz::SyncVar<TDldProcessState>;

    // The content of one overlay tile: from version 2.0 its string block and its label and icon
    // key offsets, and one item per feature. Filled once by Process, then only read, from
    // several threads at once.
    class COverlayTileData : public pz::enable_shared_from_this<COverlayTileData> {
    public:
        // One feature: points in engine units, attributes as key and value offsets. Shared with
        // layers, search and the API; once its tile data or provider is gone it answers false,
        // null or empty.
        class COverlayItemData : public pzAlloc {
        public:
            explicit COverlayItemData(pz::shared_ptr<COverlayTileData> parent);
            // Every member but the coordinate scratch array, which another thread may be
            // refilling in the original; the copy starts with its own, empty.
            COverlayItemData(const COverlayItemData& other);
            COverlayItemData& operator=(const COverlayItemData&) = delete;

            uint64 GetFeatureId() const { return m_featureId; }
            uint8 GetGeometryType() const { return m_geometryType; }
            uint32 GetCoordinatesCount() const { return uint32(m_points.size()); }
            // Rounded half away from zero; null without points. Valid until the next call on the
            // item, so one thread at a time asks one item.
            const pz::Vec2<int>* GetCoordinates() const;
            // The decoded vertices with their border flags.
            const pz::vector<tb::TSerialPoint>& GetPoints() const { return m_points; }
            // A copy of every member whose points are [first, first + count) of these.
            pz::shared_ptr<COverlayItemData> CopyPiece(uint32 first, uint32 count) const;
            uint32 GetTriangleIdxsCount() const { return uint32(m_triangleIdxs.size()); }
            // Null when there are none.
            const uint16* GetTriangleIdxs() const { return m_triangleIdxs.empty() ? nullptr : &m_triangleIdxs[0]; }
            pz::Vec2<int> GetCentreCoord() const;
            const char16_t* GetDefaultLabelString() const { return m_defaultLabel.GetPtr(); }
            const char16_t* GetLabelText() const { return m_labelText.GetPtr(); }

            // The pairs; 0 when the key and value lists differ in length.
            uint32 GetKeyValueCount() const;
            // Display texts: false without a provider or for an index past the list.
            bool GetKeyStringAtIdx(uint32 i, pz::StringA& out) const;
            bool GetValStringAtIdx(uint32 i, pz::StringA& out) const;
            // Untranslated placeholders.
            bool GetKeyPlaceholderAtIdx(uint32 i, pz::StringA& out) const;
            bool GetValuePlaceholderAtIdx(uint32 i, pz::StringA& out) const;
            // The first pair whose key placeholder equals placeholder ignoring case.
            bool GetKeyPlaceholderIdx(const pz::StringA& placeholder, uint32& index) const;
            bool TranslatePlaceholder(const pz::StringA& placeholder, pz::StringA& out) const;

            // Set the label text on first use; both always answer true.
            bool UpdateLabelText(const pz::StringW& expression) const;
            bool UpdateLabelText(const pz::vector<TLabelText>& rules) const;

            // Owned by the provider; null when none.
            const COverlayIcon* GetIcon() const;
            bool GetDefaultIconContent(pz::BinMem& out) const;

            // Both empty when the tile data is gone, the second when only the provider is.
            pz::pair<pz::shared_ptr<COverlayTileData>, pz::shared_ptr<COverlayDataProvider>> GetParent() const;

        private:
            friend class COverlayTileData;
            enum EText { eKey, eValue };
            // The display text, or with translate false the raw placeholder.
            bool GetTextAtIdx(EText kind, bool translate, uint32 i, pz::StringA& out) const;
            // The value of the first pair whose key text equals key and whose value is non-empty.
            bool ResolveKey(const pz::StringA& key, pz::StringA& value) const;

            uint64 m_featureId = 0;
            uint8 m_geometryType = 0;
            pz::vector<tb::TSerialPoint> m_points;
            pz::vector<uint16> m_triangleIdxs;
            // Minimum x, maximum y, maximum x, minimum y.
            int64 m_box[4] = {2147483647, -2147483648LL, -2147483648LL, 2147483647};
            pz::Vec2<double> m_centre{0, 0};
            pz::vector<uint32> m_keyOffsets;
            pz::vector<uint32> m_valueOffsets;
            mutable pz::vector<pz::Vec2<int>> m_pointsCache;
            pz::StringW m_defaultLabel;
            mutable pz::StringW m_labelText;
            pz::weak_ptr<COverlayTileData> m_parent;
        };

        using TItems = pz::vector<pz::shared_ptr<COverlayItemData>>;

        // The tile id is kept by the combined tile.
        COverlayTileData(TTileId id, pz::shared_ptr<COverlayDataProvider> provider);
        virtual ~COverlayTileData() = default;

        // The tile info block: string block, label key offsets, icon key offsets; every size and
        // count bounded by the bytes present.
        void GetTileInfo(pz::Stream& info);
        // The counted string at offset: false (out untouched) outside the block; empty when it
        // runs past the block. Reads the block in place, so any number of threads at once.
        bool GetString(pz::StringA& out, uint64 offset) const;
        // The items for version below 2.0 / from 2.0.
        void AddFeatures(TTileId tile, pz::vector<tb::TSerialFeat>& features);
        void GetFeatures(TTileId tile, pz::vector<tb::TSerialFeat>& features);
        const TItems& GetSerialFeats() const { return m_items; }
        const pz::vector<uint64>& GetLabelKeyOffsets() const { return m_labelKeyOffsets; }
        const pz::vector<uint64>& GetIconKeyOffsets() const { return m_iconKeyOffsets; }
        pz::shared_ptr<COverlayDataProvider> GetProvider() const { return m_provider.lock(); }

    private:
        void FillItems(TTileId tile, pz::vector<tb::TSerialFeat>& features, const pz::vector<uint64>& labelKeys);

        TItems m_items;
        pz::weak_ptr<COverlayDataProvider> m_provider;
        pz::BinMem m_strings;
        pz::vector<uint64> m_labelKeyOffsets;
        pz::vector<uint64> m_iconKeyOffsets;
    };
    using COverlayItemData = COverlayTileData::COverlayItemData;

    // What the provider asks of its user; the provider never deletes it.
    class IListener : public pzAlloc {
    public:
        virtual ~IListener() = default;
        // The dataset became ready and the info was decoded again.
        virtual void OnNewDatasetFinish() = 0;
        // Empty: no item of that kind.
        virtual pz::shared_ptr<CSymbolDataProvider::CSymbolTile::CSymbol> CreateSymbol(pz::shared_ptr<COverlayItemData> item) = 0;
        virtual pz::shared_ptr<CPolylineDataProvider::CPolylineTile::CPolyline> CreatePolyline(pz::shared_ptr<COverlayItemData> item) = 0;
        virtual pz::shared_ptr<CPolygonDataProvider::CPolygonTile::CPolygon> CreatePolygon(pz::shared_ptr<COverlayItemData> item) = 0;
        // Fills a symbol item's label from the symbol style.
        virtual bool UpdateLabel(const ITileObject& item, TSymbolProperties& properties) = 0;
        virtual bool OverlayDataProcessExceptions(const ITileObject& item, pz::Size<int>& size) = 0;
        // Tiles are filled only while this answers true.
        virtual bool IsEnabled() const = 0;
    };

    // One cached icon: the icon object over the image bytes it keeps alive.
    class COverlayIcon : public icon::CProtofileIcon {
    public:
        // No icon (the map's value before it is given one).
        COverlayIcon() = default;
        COverlayIcon(const pz::Icon& icon, pz::shared_ptr<COverlayIconBlobDataSource> source)
            : icon::CProtofileIcon(icon, 10, 0, 0), m_source(source)
        {
        }

    private:
        pz::shared_ptr<COverlayIconBlobDataSource> m_source;
    };

    // Result of DecodeOverlayInfo and LanguageChanged.
    enum EState : uint8 { eDecoded = 0, eNotAvailable = 1, eDecodeFailed = 2 };

    class COverlayCustomization : public ILayerCustomization, public pzAlloc {
    public:
        explicit COverlayCustomization(COverlayDataProvider* provider) : m_provider(provider) {}
        // Empty while the provider is being destroyed.
        pz::shared_ptr<CDataProvider> GetDataProvider() const override;

    protected:
        COverlayDataProvider* m_provider;
    };
    class COverlaySymbolCustomization : public COverlayCustomization {
    public:
        using COverlayCustomization::COverlayCustomization;
        using ILayerCustomization::UpdateProperties;
        // The listener's UpdateLabel, when there is a listener.
        void UpdateProperties(const ITileObject& item, unsigned level, TProperties& properties) const override;
        pz::StringA GetType() const override { return "overlay_symbol"; }
        int GetDataType() const override { return 4; }
    };
    class COverlayPolylineCustomization : public COverlayCustomization {
    public:
        using COverlayCustomization::COverlayCustomization;
        pz::StringA GetType() const override { return "overlay_polyline"; }
        int GetDataType() const override { return 2; }
    };
    class COverlayPolygonCustomization : public COverlayCustomization {
    public:
        using COverlayCustomization::COverlayCustomization;
        pz::StringA GetType() const override { return "overlay_polygon"; }
        int GetDataType() const override { return 3; }
    };

    // The listener for one call, kept from being cleared until the call ends; null without one.
    class CListenerCall {
    public:
        explicit CListenerCall(const COverlayDataProvider& provider);
        ~CListenerCall();
        CListenerCall(const CListenerCall&) = delete;
        CListenerCall& operator=(const CListenerCall&) = delete;
        IListener* operator->() const { return m_listener; }
        explicit operator bool() const { return m_listener != nullptr; }

    private:
        const COverlayDataProvider& m_provider;
        IListener* m_listener;
        uint64 m_epoch;
        std::thread::id m_thread;
    };

    COverlayDataProvider();
    ~COverlayDataProvider() override;

    void OnDatasetReady(bool ready) override;
    void Init(TSourceId source, TParamId param) override;
    TTileLevel GetReduceLevel() override;
    bool HasTileStamps() const override { return false; }
    // The listener's exceptions for kinds with either low bit set; false otherwise.
    bool ApplyDataProcessExceptions(const ITileObject& item, uint32 kind, void* out) override;
    void Process(TTilePtr tile, const pz::BinMem& data) const override;
    bool DiscardDataOnTileUpdate() const override { return true; }
    TTilePtr CreateTile(TTileId id) override;

    // The owner sets it when it is made and clears it (null) before it goes: clearing waits for
    // the calls in flight on other threads. From inside a listener call it does not wait for the
    // calls of its own thread (logged as an assertion); those must not use the listener after.
    void SetListener(IListener* listener);

    EState DecodeOverlayInfo(bool force);
    bool IsOverlayInfoAvailable() const;
    EState LanguageChanged(const pz::StringA& language);
    tb::COverlayInfoDecode& GetInfo() { return m_info; }
    const tb::COverlayInfoDecode& GetInfo() const { return m_info; }
    float GetVersion() const;
    uint32 GetLayerIconId() const;
    void SetCache(pz::shared_ptr<cache::ICache> cache) { m_overlayCache = cache; }
    pz::shared_ptr<cache::ICache> GetCache() const { return m_overlayCache; }
    // The lock of the info and the icons, which the items take too.
    pz::ThreadSync& GetSync() const { return m_sync; }

    // The symbol list of the tile's symbol sub-tile, filled through the listener when empty (under
    // the sub-tile's lock, so once for callers on several threads); null when the tile has none or
    // nothing could be made for it yet.
    pz::vector<pz::shared_ptr<CSymbolDataProvider::CSymbolTile::CSymbol>>* GetTileSymbols(TTilePtr tile) const;

    // first: icon id in the info, second: icon cache key. One icon per key, kept while the
    // provider lives; null when the info has no such icon (nothing cached then).
    const COverlayIcon* GetIcon(pz::pair<uint32, uint32> iconIdAndKey) const;
    // The layer icon; failing that, the cached icon with the smallest key.
    const COverlayIcon* GetLayerIcon() const;
    // The cache key of an icon id: the hash of "<overlay id>_<icon id>".
    uint32 MakeIconKey(uint32 iconId) const;
    pz::shared_ptr<icon::CProtofileIcon> GetOverlayStyleIcon() const;
    pz::StringW GetOverlayItemLabelExpression() const;
    int GetLabelOffsetsCount() const;
    bool GetLabelOffsets(pz::vector<uint64>& out) const;

    // ---- Tile downloads and direct cache reads (the overlay search's and area queries') ----
    // Fetches the listed tiles (32-bit grid ids) that the local cache lacks; onComplete hears the
    // completion code once. Empty when nothing was started (offline, all cached, refused).
    pz::shared_ptr<void> DownloadTiles(const pz::vector<uint32>& tiles, pz::function<void, int> onComplete);
    // Blocks until the handle's download completed and answers its code (0 at once for an empty
    // handle). keepWaiting is asked at every 100 ms time-out; false cancels, and the wait goes on
    // until the cancelled request reports.
    int WaitDownloadTiles(pz::shared_ptr<void> handle, pz::function<bool> keepWaiting);
    // Cancels the pool's requests of the handle's download; its completion ends the wait.
    void CancelDownloadTiles(pz::shared_ptr<void> handle);
    // The tile or the nearest ancestor that the cache can deliver; 0 when none. Fetches nothing.
    TTileId CheckAndDownloadTile(TTileId id);
    // The same with the reduce level (GetReduceLevel) that a caller asking many ids read once.
    TTileId CheckAndDownloadTile(TTileId id, TTileLevel reduceLevel);
    // A new tile, outside the tile table, read and processed from the cache on this thread;
    // gotTile hears it before it is loaded.
    pz::shared_ptr<ITile> LoadTileFromCache(TTileId id, pz::function<void, pz::shared_ptr<ITile>, bool> loaded,
                                            pz::function<void, pz::shared_ptr<ITile>> gotTile);

    ILayerCustomization* GetSymbolLayerCustomization() const { return m_symbolCustomization; }
    ILayerCustomization* GetPolylineLayerCustomization() const { return m_polylineCustomization; }
    ILayerCustomization* GetPolygonLayerCustomization() const { return m_polygonCustomization; }

protected:
    // The downloader of one batch, owned by the caller; null when it cannot be made (no cache
    // that takes downloaded tiles).
    virtual COverlayTilesDownloader* NewTilesDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> stats,
                                                        pz::shared_ptr<TDldState> state);

private:
    friend class CListenerCall;
    // The cache's custom information at its start; false without a cache or information.
    bool ReadCustomInfo(pz::BinMem& stream) const;
    // Whether a listener call of an epoch before epoch is in flight on thread (onThread) or on
    // any other thread (!onThread); under m_listenerSync.
    bool CallsBefore(uint64 epoch, std::thread::id thread, bool onThread) const;

    COverlaySymbolCustomization* m_symbolCustomization;
    COverlayPolylineCustomization* m_polylineCustomization;
    COverlayPolygonCustomization* m_polygonCustomization;
    // Search workers call the listener while its owner goes on the API thread: it is read and
    // written under its own lock, and each call counts itself in its epoch, by its thread, until
    // it returns.
    IListener* m_listener = nullptr;
    mutable std::mutex m_listenerSync;
    mutable std::condition_variable m_listenerIdle;
    uint64 m_listenerEpoch = 0;
    mutable std::map<uint64, std::map<std::thread::id, uint32>> m_listenerCalls;
    mutable pz::ThreadSync m_sync;
    tb::COverlayInfoDecode m_info;
    pz::shared_ptr<cache::ICache> m_overlayCache;
    mutable pz::map<uint32, COverlayIcon> m_icons;
};

// Whether the layer's style filters reject the item.
bool IsItemFilteredOut(const COverlayDataProvider::COverlayItemData& item, IRenderLayer* layer);

} // namespace dp
