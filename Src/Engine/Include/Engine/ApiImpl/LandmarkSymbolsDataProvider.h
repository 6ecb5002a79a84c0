#pragma once
// A landmark store's map symbols: one point symbol per landmark, labelled with its name, on the
// grid tiles of the store's tile level. One provider per store serves every map view showing the
// store and the landmark alarms. Tiles are processed on the framework's workers; a tile holds the
// storage's cached tile, and its symbols point into that tile's entries (no landmark is copied).
#include <DataProvider/SymbolDataProvider.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>
#include <Sphere/Layers/LayerCustomization.h>

struct TLmkBaseData;
struct TStorageTile;

namespace qorImpl {

class CLandmarkStore::CLmkSymbolsDataProvider : public dp::CSymbolDataProvider, public ILayerCustomization {
public:
    static constexpr int kDataType = 4;

    class CLandmarkSymbol : public dp::CSymbolDataProvider::CSymbolTile::CSymbol {
    public:
        CLandmarkSymbol(const TLmkBaseData* entry, uint32 landmarkId, uint32 storeId)
            : m_pEntry(entry), m_nLandmarkId(landmarkId), m_nStoreId(storeId)
        {
        }
        pz::Vec2<int> GetPos() const override;
        const char16_t* GetText() const override;
        const icon::CProtofileIcon* GetIcon() const override;
        bool IsSelectable() const override { return true; }
        bool AllowTSOLFilter() const override { return false; }
        int GetLabelPriority() const override { return 3; }

        // Null while detached during a refresh.
        const TLmkBaseData* m_pEntry;
        uint32 m_nLandmarkId;
        uint32 m_nStoreId;
    };

    class TTile : public dp::CSymbolDataProvider::CSymbolTile {
    public:
        TTile(dp::TTileId id, const CLmkSymbolsDataProvider* provider);
        ~TTile() override;
        uint32 GetItemsCount(uint32 access) const override;
        // Empty beyond the symbols.
        pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32 access) override;
        // Takes the storage tile of the envelope and rebuilds the symbols over it, keeping the symbol
        // objects of the landmarks that stay.
        void Process();

        pz::shared_ptr<TStorageTile> m_pStorageTile;
        const CLmkSymbolsDataProvider* m_pProvider;
        pz::vector<pz::shared_ptr<CLandmarkSymbol>> m_Symbols;
    };

    // A store without provider yet (test doubles of the store's users take null).
    explicit CLmkSymbolsDataProvider(CLandmarkStore* store = nullptr) : m_pStore(store) {}
    ~CLmkSymbolsDataProvider() override = default;

    // The store hooks: the tile of that grid id built again, every tile dropped.
    virtual void RefreshTile(uint32 tileId, bool now) { dp::CDataProvider::RefreshTile(dp::TTileId(tileId), now); }
    virtual void FlushData() { dp::CDataProvider::FlushData(); }

    // ---- data provider side
    // Any tile maps to its ancestor at the store's level (0 and false for a coarser tile); true
    // exactly for a tile of that level.
    bool IsTileCached(dp::TTileId id, dp::TTileId& cacheId) override;
    dp::TTileLevel GetReduceLevel() override;
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override;
    bool DiscardDataOnTileUpdate() const override { return false; }
    dp::TTilePtr CreateTile(dp::TTileId id) override;

    // ---- layer customisation side
    // Empty while the provider is being destroyed.
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return weak_from_this().lock(); }
    pz::StringA GetType() const override { return pz::StringA("lmk_store"); }
    int GetDataType() const override { return kDataType; }

    CLandmarkStore* GetStore() const { return m_pStore; }
    // Held while a tile reads the storage: the store's storage lock.
    pz::ThreadSync& GetSync() const { return m_pStore ? m_pStore->GetStorageSync() : m_Sync; }
    // The provider's own lock, held while a tile uses the store: a tile load on a pool thread may
    // outlive the store, which detaches itself under this lock before it goes, so that the tile
    // finds none.
    pz::ThreadSync& GetStoreSync() const { return m_Sync; }
    void DetachStore()
    {
        pz::ThreadSyncLock lock(m_Sync);
        m_pStore = nullptr;
    }

private:
    CLandmarkStore* m_pStore;
    mutable pz::ThreadSync m_Sync;
};

} // namespace qorImpl
