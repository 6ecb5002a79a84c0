#include <DataProvider/DataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/ExternalInterfaces.h>
#include <DataProvider/TileStamps.h>
#include "HitTest.h"
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>
#include <Platform/Serialization/DecStat.h>
#include <Platform/Utils/Platform.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include <mutex>
#include <shared_mutex>
#include <pthread.h>

namespace dp {

namespace provider_detail {

using hit::kNoDistance;
// The tile table's holds: look-ups share it, changes take it alone.
using TTableRead = std::shared_lock<pz::ReadMostlySync>;
using TTableWrite = std::unique_lock<pz::ReadMostlySync>;

bool OnApiThread()
{
    pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr();
    return data && data->m_MainThreadId.load(std::memory_order_relaxed) == static_cast<uint64>(pthread_self());
}

void ReportOutOfStorage()
{
    if (pz::shared_ptr<IExternalOnlineServicesLocator> locator = IExternalOnlineServicesLocator::Instance())
        locator->OutOfStorageSpace();
}

} // namespace provider_detail

using namespace provider_detail;

CDataProvider::~CDataProvider()
{
    // Held, not borrowed: the last owner may be a load on a worker while the API thread lets the
    // controller go.
    const pz::shared_ptr<CDataProviderController> controller = CDataProviderController::HoldInstance();
    if (m_cache) {
        m_cache->CancelAllRequests();
        m_cache->RemoveListener(m_paramId);
    }
    if (controller)
        controller->UnregisterDataProvider(this);
    m_cache.reset();
    // The pending shots go with the CancellableSingleShot base.
}

void CDataProvider::Init(TSourceId source, TParamId param)
{
    m_sourceId = source & 0xFFu;
    m_paramId = param;
    const pz::shared_ptr<CDataProviderController> controller = CDataProviderController::HoldInstance();
    const uint32 minLevel = GetFullDataCoverageMinLevel();
    const uint32 version = GetCacheVersion();
    const uint32 pageSize = GetCacheStoragePageSize();
    if (controller)
        m_cache = controller->GetCache(source, param, pageSize, version, minLevel);
    if (m_cache) {
        m_cache->AddListener(
            pz::weak_ptr<cache::ICache::IListener>(pz::shared_ptr<cache::ICache::IListener>(shared_from_this())),
            m_paramId);
        FetchStamps();
    }
    // Registered last: from then on the controller's walks call it on their threads.
    if (controller)
        controller->RegisterDataProvider(shared_from_this());
}

void CDataProvider::AddListener(IListener* listener)
{
    if (!IsListening(listener))
        m_listeners.push_back(listener);
}

bool CDataProvider::IsListening(const IListener* listener) const
{
    for (const IListener* known : m_listeners)
        if (known == listener)
            return true;
    return false;
}

template <class F> void CDataProvider::ForEachListener(F call)
{
    // A copy is walked: the list may change under the walk. Should the copy fail, the live list
    // is walked by index instead, its bound read again at each step.
    const pz::vector<IListener*> listeners = m_listeners;
    if (listeners.size() == m_listeners.size()) {
        for (IListener* listener : listeners)
            if (IsListening(listener))
                call(*listener);
        return;
    }
    for (size_t i = 0; i < m_listeners.size(); ++i)
        call(*m_listeners[i]);
}

void CDataProvider::RemoveListener(IListener* listener)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (*it == listener) {
            m_listeners.erase(it);
            return;
        }
    }
}

pz::pair<TTilePtr, bool> CDataProvider::LoadTile(TTileId id, LoadFinishCallback loaded,
                                                 pz::function<void, TTilePtr> gotTile)
{
    TTilePtr tile;
    {
        TTableRead lock(m_tilesSync);
        auto found = m_tiles.find(id);
        if (found != m_tiles.end())
            tile = found->second;
    }
    if (tile) {
        if (!tile->IsUpdateNeeded()) {
            if (gotTile)
                gotTile(tile);
            if (loaded)
                loaded(tile, true);
            return pz::pair<TTilePtr, bool>(tile, false);
        }
        if (gotTile)
            gotTile(tile);
        tile->MarkUpdateNeeded(false);
        {
            // Withdrawn from the queries while the load rewrites it.
            TTableWrite lock(m_tilesSync);
            tile->m_published = false;
        }
        return StartLoad(tile, loaded);
    }
    // A new tile is kept only when it can be made and stored: an entry without a tile would be
    // read as a current tile later. It is made outside the lock, so another thread may have
    // stored one for the id meanwhile: that one is the tile then.
    const TTilePtr made = CreateTile(id);
    TTilePtr other;
    TTilePtr replaced;
    {
        TTableWrite lock(m_tilesSync);
        auto found = m_tiles.find(id);
        if (found != m_tiles.end() && found->second) {
            other = found->second;
        } else if (!made) {
            if (found != m_tiles.end())
                m_tiles.erase(found);
            return pz::pair<TTilePtr, bool>(TTilePtr(), false);
        } else if (found == m_tiles.end()) {
            found = m_tiles.insert(pz::pair<const TTileId, TTilePtr>(id, made)).first;
            const uint32 level = qttools::TTileIdOps64::GetLevel64(id);
            m_tileLevels |= level < 32 ? 1u << level : ~0u;
            if (found == m_tiles.end() || !found->second)
                return pz::pair<TTilePtr, bool>(TTilePtr(), false);
        } else {
            replaced.swap(found->second);
            found->second = made;
        }
    }
    if (other) {
        if (gotTile)
            gotTile(other);
        if (loaded)
            loaded(other, true);
        return pz::pair<TTilePtr, bool>(other, false);
    }
    if (gotTile)
        gotTile(made);
    return StartLoad(made, loaded);
}

pz::pair<TTilePtr, bool> CDataProvider::StartLoad(const TTilePtr& tile, const LoadFinishCallback& loaded)
{
    if (PostLoad(tile, loaded))
        return pz::pair<TTilePtr, bool>(tile, true);
    // Not posted: the tile stays marked so that the next LoadTile tries again, and the waiters on
    // the callback hear of the failure now.
    tile->MarkUpdateNeeded(true);
    if (loaded)
        loaded(tile, false);
    return pz::pair<TTilePtr, bool>(tile, false);
}

bool CDataProvider::PostLoad(const TTilePtr& tile, const LoadFinishCallback& loaded)
{
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    if (!pool)
        return false;
    // The load holds the provider weakly: one that is gone when the load runs reports the tile
    // as not loaded and touches nothing.
    pz::weak_ptr<CDataProvider> weak = weak_from_this();
    // A reload waits for the load it replaces: two loads would process the same tile at once.
    // That one was queued earlier, so with oldest-first order it is running or done already.
    const pz::shared_ptr<pz::ThreadsPool::TSession> previous = tile->m_loadSession;
    const pz::procedure<void> load([pool, previous, weak, tile, loaded]() {
        pool->Wait(previous, -1);
        if (pz::shared_ptr<CDataProvider> self = weak.lock())
            self->SyncLoadTile(tile, loaded);
        else if (loaded)
            loaded(tile, false);
    });
    pz::shared_ptr<pz::ThreadsPool::TSession> session = pool->Execute(load);
    if (!session)
        return false;
    tile->m_loadSession = session;
    return true;
}

void CDataProvider::SyncLoadTile(TTilePtr tile, LoadFinishCallback loaded)
{
    pz::BinMem stream(-1);
    if (m_cache) {
        if (!m_cache->GetTile(MakeCacheTileId(tile->m_id), m_paramId, stream, false)) {
            if (loaded)
                loaded(tile, false);
            return;
        }
    }
    const long at = stream.Tell();
    const long size = stream.GetSize() - at;
    pz::BinMem view(size > 0 ? static_cast<void*>(stream.GetBuffer() + at) : nullptr,
                    size > 0 ? static_cast<unsigned long>(size) : 0, false);
    Process(tile, view);
    {
        // The lock's release carries Process's writes to the query that finds the tile published.
        TTableWrite lock(m_tilesSync);
        tile->m_published = true;
    }
    if (loaded)
        loaded(tile, true);
}

TTilePtr CDataProvider::GetCachedTile(TTileId id) const
{
    TTableRead lock(m_tilesSync);
    auto found = m_tiles.find(id);
    return found == m_tiles.end() ? TTilePtr() : found->second;
}

TTilePtr CDataProvider::GetLoadedTile(TTileId id) const
{
    TTableRead lock(m_tilesSync);
    auto found = m_tiles.find(id);
    return found == m_tiles.end() || !found->second || !found->second->m_published ? TTilePtr() : found->second;
}

CDataProvider::CTableReader::CTableReader(const CDataProvider& provider) : m_provider(provider)
{
    m_provider.m_tilesSync.lock_shared();
}

CDataProvider::CTableReader::~CTableReader() { m_provider.m_tilesSync.unlock_shared(); }

const TTilePtr* CDataProvider::CTableReader::Find(TTileId id) const
{
    auto found = m_provider.m_tiles.find(id);
    return found == m_provider.m_tiles.end() || !found->second || !found->second->m_published ? nullptr
                                                                                                : &found->second;
}

pz::vector<TTilePtr> CDataProvider::GetTiles() const
{
    pz::vector<TTilePtr> tiles;
    TTableRead lock(m_tilesSync);
    tiles.reserve(m_tiles.size());
    for (const auto& entry : m_tiles)
        tiles.push_back(entry.second);
    return tiles;
}

bool CDataProvider::IsTileExpired(TTileId id) const
{
    TTableRead lock(m_tilesSync);
    auto found = m_tiles.find(id);
    if (found == m_tiles.end())
        return true;
    return found->second && found->second.use_count() == 1;
}

void CDataProvider::OnTileUpdated(TTileId cacheId)
{
    pz::ThreadSyncLock lock(m_updateSync);
    const bool first = m_pendingUpdates.empty();
    m_pendingUpdates.push_back(cacheId);
    if (!first || m_pendingUpdates.empty())
        return;
    // One shot carries the batch; it holds the provider weakly and is cancelled with it.
    pz::weak_ptr<CDataProvider> weak = weak_from_this();
    const pz::procedure<void> dispatch([weak]() {
        if (pz::shared_ptr<CDataProvider> self = weak.lock())
            self->DispatchUpdates();
    });
    // Without a main timer the batch could never be carried: it is dropped, and the next report
    // tries again.
    if (!pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(dispatch, this), nullptr, __FILE__, __LINE__))
        m_pendingUpdates.clear();
}

void CDataProvider::DispatchUpdates()
{
    pz::vector<TTileId> batch;
    {
        pz::ThreadSyncLock lock(m_updateSync);
        batch.swap(m_pendingUpdates);
    }
    const bool discard = DiscardDataOnTileUpdate();
    for (TTileId cacheId : batch)
        DropOrMark(UnMakeCacheTileId(cacheId), discard);
    ForEachListener([&](IListener& listener) {
        for (TTileId cacheId : batch) {
            if (!IsListening(&listener))
                return;
            listener.OnNewTileData(UnMakeCacheTileId(cacheId), discard, false);
        }
    });
}

void CDataProvider::OutOfStorageSpace()
{
    if (OnApiThread()) {
        ReportOutOfStorage();
        return;
    }
    pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(pz::procedure<void>(&ReportOutOfStorage), this), nullptr,
                              __FILE__, __LINE__);
}

void CDataProvider::OnDatasetReady(bool ready)
{
    FetchStamps();
    ForEachListener([ready](IListener& listener) { listener.OnDatasetReady(ready); });
}

void CDataProvider::RefreshTile(TTileId id, bool flag)
{
    const bool discard = DiscardDataOnTileUpdate();
    id = UnMakeCacheTileId(id);
    ForEachListener([&](IListener& listener) { listener.OnNewTileData(id, discard, flag); });
    DropOrMark(id, discard);
}

void CDataProvider::DropOrMark(TTileId id, bool discard)
{
    // Released after the lock: the table's may be the tile's last hold.
    TTilePtr tile;
    {
        TTableWrite lock(m_tilesSync);
        auto found = m_tiles.find(id);
        if (found == m_tiles.end())
            return;
        tile = found->second;
        if (discard)
            m_tiles.erase(found);
    }
    if (!discard && tile)
        tile->MarkUpdateNeeded(true);
}

void CDataProvider::MarkAll(const pz::vector<TTilePtr>& tiles)
{
    for (const TTilePtr& tile : tiles)
        tile->MarkUpdateNeeded(true);
}

bool CDataProvider::Meets(const pz::Envelope<int>& a, const pz::Envelope<int>& b) { return hit::Meets(a, b); }

void CDataProvider::RefreshEnvelope(const pz::Envelope<int>& envelope, bool flag)
{
    const bool discard = DiscardDataOnTileUpdate();
    ForEachListener([&](IListener& listener) { listener.OnNewZoneData(envelope, discard, flag); });
    // The tiles met: released (discard) or marked after the lock.
    pz::vector<TTilePtr> met;
    {
        TTableWrite lock(m_tilesSync);
        for (auto it = m_tiles.begin(); it != m_tiles.end();) {
            if (!it->second || !Meets(it->second->GetTileEnvelope(), envelope)) {
                ++it;
                continue;
            }
            const size_t before = met.size();
            met.push_back(it->second);
            // A refused growth of the list: the tile is marked here rather than left unmarked.
            if (!discard && met.size() == before)
                it->second->MarkUpdateNeeded(true);
            if (discard)
                it = m_tiles.erase(it);
            else
                ++it;
        }
    }
    if (!discard)
        MarkAll(met);
}

void CDataProvider::FlushData()
{
    // The tiles go after the lock: the table takes a fresh map, made beforehand, and the old one
    // is let go here. A moved-from map has no header, so without a fresh one the table is
    // emptied in place.
    pz::map<TTileId, TTilePtr> dropped(true);
    pz::map<TTileId, TTilePtr> fresh;
    {
        TTableWrite lock(m_tilesSync);
        if (fresh.has_header()) {
            dropped = std::move(m_tiles);
            m_tiles = std::move(fresh);
            m_tileLevels = 0;
        } else {
            // No memory for a fresh map: the tiles go here, and none of them reaches back into
            // the table as it goes.
            m_tiles.clear();
            m_tileLevels = 0;
        }
    }
    ForEachListener([](IListener& listener) { listener.CleanAllDataset(); });
}

void CDataProvider::CleanupExpiredData()
{
    // The last holds go after the lock; a refused growth of the list keeps the entry.
    pz::vector<TTilePtr> dropped;
    TTableWrite lock(m_tilesSync);
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (it->second && it->second.use_count() == 1) {
            const size_t before = dropped.size();
            dropped.push_back(it->second);
            if (dropped.size() == before) {
                ++it;
                continue;
            }
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
}

bool CDataProvider::IsLayerSelected(pz::Envelope<int> envelope, uint32 value)
{
    for (const TTilePtr& tile : GetTiles())
        if (tile && Meets(tile->GetTileEnvelope(), envelope) && tile->IsLayerSelected(envelope, value))
            return true;
    return false;
}

double CDataProvider::GetDistanceToNearestObject(pz::Envelope<int> envelope)
{
    const double limit = envelope.right >= envelope.left ? double(envelope.right) - double(envelope.left)
                                                         : double(envelope.left) - double(envelope.right);
    double result = kNoDistance;
    for (const TTilePtr& tile : GetTiles()) {
        if (!tile)
            continue;
        const double d = tile->GetDistanceToNearestObject(envelope);
        if (d <= limit && d < result)
            result = d;
    }
    return result;
}

void CDataProvider::CancelAllRequests()
{
    if (m_cache)
        m_cache->CancelAllRequests();
}

bool CDataProvider::IsDataExpected() const { return m_cache && m_cache->IsDataExpected(); }

bool CDataProvider::IsTileInLocalCache(TTileId id, uint32& value)
{
    return m_cache && m_cache->IsTileLoadable(id, false, false, value);
}

pz::pair<uint64, uint64> CDataProvider::TrimOnlineCache(const char16_t* path, double ratio, uint32 count) const
{
    return m_cache ? m_cache->TrimCache(path, ratio, count) : pz::pair<uint64, uint64>(0, 0);
}

pz::StringW CDataProvider::GetOnlineCacheRegisterType() const
{
    return m_cache ? m_cache->GetCacheFileType() : pz::StringW();
}

int64 CDataProvider::GetOnlineCacheFileSize(const char16_t* path) const
{
    return m_cache ? m_cache->GetCacheFileSize(path) : -1;
}

pz::vector<pz::Vec2<int>>* CDataProvider::AllocPointsArray() const
{
    const pz::shared_ptr<CDataProviderController> controller = CDataProviderController::HoldInstance();
    return controller ? controller->AllocPointsArray() : nullptr;
}

void CDataProvider::FreePointsArray(pz::vector<pz::Vec2<int>>* array) const
{
    if (const pz::shared_ptr<CDataProviderController> controller = CDataProviderController::HoldInstance())
        controller->FreePointsArray(array);
}

TTileLevel CDataProvider::GetReduceLevel()
{
    const pz::shared_ptr<CDataProviderController> controller = CDataProviderController::HoldInstance();
    return controller ? controller->GetReduceLevel(m_sourceId) : TTileLevel(12);
}

bool CDataProvider::ApplyDataProcessExceptions(const ITileObject&, uint32, void*) { return false; }

TTileId CDataProvider::MakeCacheTileId(TTileId id) const
{
    const uint32 stamp = m_currentStamp.load(std::memory_order_relaxed);
    if (stamp == 0)
        return id;
    const TTileId nId = id;
    PZ_ASSERT((nId & 0xffffffff00000000) == 0);
    return (uint64(stamp) << 32) | (id & 0xFFFFFFFFu);
}

TTileId CDataProvider::UnMakeCacheTileId(TTileId id)
{
    return m_currentStamp.load(std::memory_order_relaxed) == 0 ? id : id & 0xFFFFFFFFu;
}

int32 CDataProvider::GetStampNow() const
{
    pz::Time now;
    now.SetUniversalTime();
    return int32(now.GetTimestamp());
}

void CDataProvider::SetCurrentStamp()
{
    const int32 now = GetStampNow();
    pz::ThreadSyncLock lock(m_stampsSync);
    m_currentStamp.store(ChooseStamp(m_stamps, now), std::memory_order_relaxed);
}

void CDataProvider::FetchStamps()
{
    pz::BinMem info(-1);
    if (!HasTileStamps() || !m_cache || !m_cache->GetCustomInfo(info)) {
        m_currentStamp.store(0, std::memory_order_relaxed);
        return;
    }
    info.Seek(0, pz::Stream::eSeekStart);
    // Decoded into a copy: a record that never begins leaves the list as it was.
    pz::vector<uint32> stamps;
    {
        pz::ThreadSyncLock lock(m_stampsSync);
        stamps = m_stamps;
    }
    const int status = DecodeTimestamps(info, stamps);
    if (status != pz::eDone)
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
            .LogA("<%s><%s> Failed decoding extra info for DataProvider: %d", "DataProvider", PZ_FUNC_NAME,
                  int(m_sourceId));
    {
        pz::ThreadSyncLock lock(m_stampsSync);
        m_stamps.swap(stamps);
    }
    SetCurrentStamp();
}

bool CDataProvider::Reduce(TTileId& id, TTileLevel reduceLevel)
{
    const uint32 level = uint32(GetLevel_Id32Stamp32(id)) + uint32(id >> 60);
    if (reduceLevel >= level)
        return false;
    id = qttools::TTileIdOps64::BuildParentId64(id, reduceLevel);
    return true;
}

bool CDataProvider::IsTileCached(TTileId id, TTileId& best) { return IsTileCachedAt(id, GetReduceLevel(), best); }

bool CDataProvider::IsTileCachedAt(TTileId id, TTileLevel reduceLevel, TTileId& best)
{
    best = 0;
    if (!m_cache)
        return false;
    TTileId reduced = id;
    const bool wasReduced = Reduce(reduced, reduceLevel);
    const TTileId c = MakeCacheTileId(reduced);
    uint32 scratch = 0;
    const int32 flags = m_bestTileFlags.load(std::memory_order_relaxed); // one word per lookup
    const TTileId b = m_cache->GetBestLoadableTileId(c, m_paramId, scratch, flags);
    if (b == 0)
        return false;
    best = UnMakeCacheTileId(b);
    return !wasReduced && b == c;
}

bool CDataProvider::IsTileExpected(TTileId id)
{
    if (!m_cache)
        return false;
    // Deeper tiles are expected as their ancestor at the reduce level.
    Reduce(id);
    return m_cache->IsTileExpected(MakeCacheTileId(id));
}

bool CDataProvider::IsTileDataExpired(ITile& tile) const
{
    return !m_cache || !m_cache->CheckTileDataValidity(MakeCacheTileId(tile.m_id));
}

void CDataProvider::CheckTileDataValidity(ITile& tile)
{
    if (m_cache)
        m_cache->CheckTileDataValidity(MakeCacheTileId(tile.m_id));
}

void CDataProvider::SetOfflineDataGrabberPreferences(uint32 level, uint32 maxTiles)
{
    m_grabberMaxTiles = maxTiles;
    m_grabberMaxLevel = level <= 12 ? level : 0;
}

} // namespace dp
