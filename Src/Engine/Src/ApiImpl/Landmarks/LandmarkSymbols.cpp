/*
 * Shows the landmarks of a store as symbols on map views. The store makes one data provider on
 * first use and gives it to each view as a layer; the provider creates tiles, and Process fills a
 * tile from the storage tile that covers its rectangle. Symbols point into that storage tile,
 * which the map tile holds for as long as they do. For a selection, a symbol leads back to its
 * landmark through the store id and landmark id it carries.
 */
#include <Engine/ApiImpl/LandmarkSymbolsDataProvider.h>

#include "LandmarkStorage.h"
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Platform/IO/Log.h>
#include <QTreeTools/QTreeIdOps.h>

namespace qorImpl {

using TProvider = CLandmarkStore::CLmkSymbolsDataProvider;

// ---- symbols

pz::Vec2<int> TProvider::CLandmarkSymbol::GetPos() const { return m_pEntry ? m_pEntry->m_Position : pz::Vec2<int>(); }

// The text belongs to the storage entry, so the pointer is good only while the tile holding that
// entry lives.
const char16_t* TProvider::CLandmarkSymbol::GetText() const { return m_pEntry ? m_pEntry->m_Name.GetString() : u""; }

const icon::CProtofileIcon* TProvider::CLandmarkSymbol::GetIcon() const
{
    return m_pEntry ? m_pEntry->m_Icon.GetProtofileIcon() : nullptr;
}

// ---- tiles

TProvider::TTile::TTile(dp::TTileId id, const CLmkSymbolsDataProvider* provider)
    : CSymbolTile(dp::TTileId(uint32(id))), m_pProvider(provider)
{
}

TProvider::TTile::~TTile()
{
    // The symbols point into the storage tile: they go first.
    m_Symbols.clear();
    m_pStorageTile.reset();
}

uint32 TProvider::TTile::GetItemsCount(uint32 access) const
{
    (void)access;
    return static_cast<uint32>(m_Symbols.size());
}

pz::shared_ptr<TProvider::CSymbolTile::CSymbol> TProvider::TTile::GetItemAt(uint32 index, uint32 access)
{
    (void)access;
    if (index >= m_Symbols.size())
        return pz::shared_ptr<CSymbol>();
    return m_Symbols[index];
}

// Fetches the storage tile under the locks, then brings the symbols in line with it. The store's
// lock is taken before the storage's, and other code that needs both must keep this order.
void TProvider::TTile::Process()
{
    uint32 storeId = 0;
    if (m_pProvider) {
        // The store is used only while it cannot detach itself; what the tile keeps after is its
        // storage tile, which it holds.
        pz::ThreadSyncLock storeLock(m_pProvider->GetStoreSync());
        CLandmarkStore* store = m_pProvider->GetStore();
        pz::ThreadSyncLock lock(m_pProvider->GetSync());
        pz::shared_ptr<TStorageTile> found;
        // The callback moves the tile out of the search. If the search reports failure, a tile
        // already delivered is dropped, and the map tile ends up empty.
        if (store && !store->SearchInRect(GetTileEnvelope(), [&found](pz::shared_ptr<TStorageTile> tile) {
                found = std::move(tile);
                return true;
            }))
            found.reset();
        // The tile it replaces may be the last reference to an old storage tile: it goes under the lock.
        m_pStorageTile = std::move(found);
        if (store)
            storeId = static_cast<uint32>(store->GetLandmarkStoreId());
    } else {
        m_pStorageTile.reset();
    }
    if (!m_pStorageTile || m_pStorageTile->m_Landmarks.empty()) {
        m_Symbols.clear();
        return;
    }
    const pz::deque<TLmkBaseData>& entries = m_pStorageTile->m_Landmarks;
    m_Symbols.reserve(entries.size());
    // The first fill has nothing to match against and makes one symbol per entry.
    if (m_Symbols.empty()) {
        for (const TLmkBaseData& entry : entries)
            m_Symbols.push_back(pz::make_shared<CLandmarkSymbol>(&entry, uint32(entry.m_nId), storeId));
        return;
    }
    // A refresh: the symbols of landmarks that stay are kept (selections and labels hold them), new
    // ones come after the old, gone ones leave in order.
    const size_t old = m_Symbols.size();
    // The old pointers lead into the replaced storage tile. Null also serves as the mark for a
    // symbol whose landmark has not been found again.
    for (const pz::shared_ptr<CLandmarkSymbol>& symbol : m_Symbols)
        symbol->m_pEntry = nullptr;
    for (const TLmkBaseData& entry : entries) {
        bool attached = false;
        // Only the symbols from before the refresh are candidates. The test for a null entry lets
        // two entries with the same id take two different symbols.
        for (size_t i = 0; i < old; ++i) {
            CLandmarkSymbol& symbol = *m_Symbols[i];
            if (symbol.m_nLandmarkId == uint32(entry.m_nId) && !symbol.m_pEntry) {
                symbol.m_pEntry = &entry;
                attached = true;
                break;
            }
        }
        if (!attached)
            m_Symbols.push_back(pz::make_shared<CLandmarkSymbol>(&entry, uint32(entry.m_nId), storeId));
    }
    // Moves the symbols still in use to the front and cuts off the rest. Old ids 1, 2, 3 and new
    // entries 3, 1, 4 give 1, 2, 3, 4 with 2 unmatched, and so 1, 3, 4.
    size_t kept = 0;
    for (size_t i = 0; i < m_Symbols.size(); ++i)
        if (m_Symbols[i]->m_pEntry)
            m_Symbols[kept++] = std::move(m_Symbols[i]);
    m_Symbols.resize(kept);
}

// ---- provider

bool TProvider::IsTileCached(dp::TTileId id, dp::TTileId& cacheId)
{
    // Tiles are kept at the storage's tile level alone. With level 10, a request at level 12 gets
    // its parent at level 10 and false, one at level 10 gets itself and true, and one at level 8
    // gets 0 and false.
    const uint32 level = GetReduceLevel();
    const uint32 requested = qttools::TTileIdOps64::GetLevel64(id);
    if (requested == qttools::TTileIdOps::InvalidLevel || requested < level) {
        cacheId = 0;
        return false;
    }
    cacheId = qttools::TTileIdOps64::BuildParentId64(id, level);
    return requested == level;
}

dp::TTileLevel TProvider::GetReduceLevel()
{
    return static_cast<dp::TTileLevel>(m_pStore ? m_pStore->GetStorageTileLevel() : 0);
}

void TProvider::Process(dp::TTilePtr tile, const pz::BinMem& data) const
{
    (void)data;
    // Tiles of another type are ignored. The data is not needed, because the content comes from
    // the store.
    if (TTile* own = dynamic_cast<TTile*>(tile.get()))
        own->Process();
}

dp::TTilePtr TProvider::CreateTile(dp::TTileId id) { return pz::make_shared<TTile>(id, this); }

// ---- the store's side

void CLandmarkStore::InitDataProvider()
{
    // Later views share the provider made for the first one.
    if (m_pDataProvider)
        return;
    pz::shared_ptr<CLmkSymbolsDataProvider> provider = pz::make_shared<CLmkSymbolsDataProvider>(this);
    if (!provider)
        return;
    provider->Init(8, 5);
    m_pDataProvider = std::move(provider);
}

bool CLandmarkStore::SearchInRect(
    const pz::Envelope<int>& rect, pz::function<bool, pz::shared_ptr<TStorageTile>> onTile)
{
    return m_pStorage && m_pStorage->SearchInRect(rect, std::move(onTile));
}

void CLandmarkStore::AddToMapView(CMapView* view)
{
    static const char* const function = "CLandmarkStore::AddToMapView";
    // A view that is already registered gets no second layer.
    if (!view || m_MapViews.find(view) != m_MapViews.end())
        return;
    TViewRecord& record = m_MapViews[view];
    InitDataProvider();
    if (!m_pDataProvider)
        return;
    record.m_nLayerId = view->CreateLayer(*m_pDataProvider, -1);
    if (record.m_nLayerId == -1)
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Fail to create lmk layer", "SDK", function);
    record.m_pProvider = m_pDataProvider;
}

void CLandmarkStore::RemoveFromMapView(CMapView* view)
{
    const auto found = m_MapViews.find(view);
    if (found == m_MapViews.end())
        return;
    // The layer id is read from the record, so the layer has to go before the record is erased.
    view->RemoveLayer(static_cast<unsigned long>(found->second.m_nLayerId));
    m_MapViews.erase(found);
}

bool CLandmarkStore::AddLandmarkToSelection(qor::IList<qor::ILandmark>& list, const dp::ITileObject* object)
{
    const auto* symbol = dynamic_cast<const CLmkSymbolsDataProvider::CLandmarkSymbol*>(object);
    if (!symbol)
        return false;
    // The item is appended first and filled in place, so a landmark that cannot be loaded must be
    // taken off the end again.
    qor::ILandmark* item = list.AppendItem();
    if (!item)
        return false;
    // Stays -1 when there is no manager or no such store, which then counts as a failed load.
    int result = -1;
    if (CLandmarkStoreMgr* manager = GetLandmarkService()) {
        if (CLandmarkStoreBase* store = manager->GetLandmarkStore(static_cast<int>(symbol->m_nStoreId))) {
            result = store->GetLandmark(*item, static_cast<int>(symbol->m_nLandmarkId));
            // The store is given back whether or not the landmark was found.
            manager->ReleaseLandmarkStore(store);
        }
    }
    if (result != 0) {
        list.RemoveItem(list.GetCount() - 1);
        return false;
    }
    return true;
}

} // namespace qorImpl
