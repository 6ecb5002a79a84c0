#include "OnlineCache.h"

#include "../TilesDownloader/FdwTilesDownloader.h"
#include "../TilesDownloader/WmtsTilesDownloader.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <utility>
#include <string>

namespace dp {
namespace cache {

pz::weak_ptr<pz::EmulTimer> COnlineCache::m_SharedTimer;
std::mutex COnlineCache::m_SharedTimerSync;

namespace onlinecache {

constexpr uint64 kTopBit = 1ull << 63;
// Sources without an info service: WMTS and the foreign databases.
bool HasNoInfoService(uint32 source) { return source >= 11 && source <= 13; }

CDataProviderController::IDataLocation* Location()
{
    CDataProviderController* controller = CDataProviderController::GetInstance();
    return controller ? controller->GetDataLocation() : nullptr;
}

int64 NowUs()
{
    pz::Time now;
    now.SetUniversalTime();
    return now.GetTime();
}

pz::StringA TimeText(int64 us) { return pz::StringA(pz::Time(us).ToStr()); }

// The thread of the main timer, on which the shared timer ticks.
bool OnApiThread()
{
    pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr();
    return data && data->m_MainThreadId.load(std::memory_order_relaxed) == static_cast<uint64>(pthread_self());
}

} // namespace onlinecache

// The timer has no lock, and the cache's last owner may let go on a transfer thread (a
// downloader holding it as its listener): so the timer never holds the cache itself. A cache
// whose destruction has begun is no longer reached, and the proxy leaves the timer, dropping
// its hold on it, only where the timer ticks.
class COnlineCache::CTickProxy : public pz::Timer::PTimerObserver, public pzAlloc {
public:
    CTickProxy(const pz::weak_ptr<COnlineCache>& cache, const pz::shared_ptr<pz::EmulTimer>& timer)
        : m_Cache(cache), m_Timer(timer)
    {
    }
    // The observer list changes under the lock: with the main timer stopped, shots are not
    // posted and caches join and leave on whichever thread makes or drops them.
    ~CTickProxy() override
    {
        std::lock_guard<std::mutex> lock(m_SharedTimerSync);
        m_Timer->UnregisterObserver(this);
        m_Timer.reset();
        if (m_SharedTimer.expired())
            m_SharedTimer.reset();
    }
    void TimerEvent() override
    {
        if (const pz::shared_ptr<COnlineCache> cache = m_Cache.lock())
            cache->TimerEvent();
    }
    void Register()
    {
        std::lock_guard<std::mutex> lock(m_SharedTimerSync);
        m_Timer->RegisterObserver(this);
    }

private:
    const pz::weak_ptr<COnlineCache> m_Cache;
    pz::shared_ptr<pz::EmulTimer> m_Timer;
};


COnlineCache::COnlineCache(uint32 providerId, uint32 paramId, uint32 (*getLevel)(uint64),
                           uint64 (*getParent)(uint64, uint32))
    : m_ProviderId(providerId), m_ParamId(paramId), m_GetLevel(getLevel), m_GetParent(getParent)
{
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance()) {
        pool->RegisterRequestType(online::CDownloader::GetRequestType(providerId, paramId, online::CDownloader::kInfoKind));
        pool->RegisterRequestType(online::CDownloader::GetRequestType(providerId, paramId, online::CDownloader::kTileKind));
    }
}

COnlineCache::~COnlineCache()
{
    pz::EmulTimer::CancelSingleShot(static_cast<const void*>(this));
    CancelAllRequests();
    // The proxy also holds the timer: this is not its last owner.
    m_Timer.reset();
    if (!m_TickProxy) {
        std::lock_guard<std::mutex> lock(m_SharedTimerSync);
        if (m_SharedTimer.expired())
            m_SharedTimer.reset();
        return;
    }
    // The proxy goes with a shot of the API thread, whether it runs or is dropped unrun. A shot
    // that cannot be posted (the main timer stopped) releases it here.
    const pz::shared_ptr<CTickProxy> proxy = std::move(m_TickProxy);
    const pz::procedure<void> release([proxy]() {});
    (void)pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(release, proxy.get()), nullptr, __FILE__,
                                    __LINE__);
}

bool COnlineCache::Init()
{
    uint32 timestamp = 0;
    // Nothing stored leaves expiry and hash flag as they are: a reopen (the volatile cache's new
    // file for its first dataset) keeps what the info answer set.
    pz::Time expiry(m_Expiry.load());
    bool hashValidation = m_HashValidation.load();
    GetInfo(timestamp, expiry, hashValidation);
    m_DatasetTimestamp = timestamp;
    m_Expiry = expiry.GetTime();
    m_HashValidation = hashValidation;
    if (!m_Timer) {
        std::lock_guard<std::mutex> lock(m_SharedTimerSync);
        m_Timer = m_SharedTimer.lock();
        if (!m_Timer) {
            m_Timer = pz::make_shared<pz::EmulTimer>(nullptr);
            // No memory for the timer: the cache works without ticks until a later Init.
            if (!m_Timer)
                return true;
            m_Timer->Start(kTickPeriod, false, false);
            m_SharedTimer = m_Timer;
        }
    }
    if (!m_TickProxy) {
        m_TickProxy = pz::make_shared<CTickProxy>(weak_from_this(), m_Timer);
        // No memory for the proxy: no ticks until a later Init.
        if (!m_TickProxy)
            return true;
    }
    // A second Init (the volatile cache re-reads its info) adds no second observer.
    if (onlinecache::OnApiThread()) {
        m_TickProxy->Register();
        return true;
    }
    const pz::shared_ptr<CTickProxy> proxy = m_TickProxy;
    const pz::procedure<void> join([proxy]() { proxy->Register(); });
    // Not posted: the main timer is not ticking, so nothing races the registration.
    if (!pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(join, static_cast<const void*>(this)), nullptr,
                                   __FILE__, __LINE__))
        m_TickProxy->Register();
    return true;
}

// ---- listener ----

void COnlineCache::AddListener(pz::weak_ptr<IListener> listener, uint32 paramId)
{
    (void)paramId;
    pz::System::Assert(bool(listener.lock()), "bool(listener.lock())", PZ_FUNC_NAME, __FILE__, __LINE__);
    std::lock_guard<std::mutex> lock(m_ListenerSync);
    m_Listener = listener;
}

void COnlineCache::RemoveListener(uint32 paramId)
{
    (void)paramId;
    std::lock_guard<std::mutex> lock(m_ListenerSync);
    m_Listener.reset();
}

pz::shared_ptr<ICache::IListener> COnlineCache::GetListener() const
{
    std::lock_guard<std::mutex> lock(m_ListenerSync);
    return m_Listener.lock();
}

void COnlineCache::OutOfSpace()
{
    if (const pz::shared_ptr<IListener> listener = GetListener())
        listener->OutOfStorageSpace();
}

// ---- dataset state ----

bool COnlineCache::IsOnline() const
{
    CDataProviderController::IDataLocation* location = onlinecache::Location();
    return location && location->IsOnline(m_ProviderId);
}

bool COnlineCache::IsDatasetValid(const pz::Time& now) const
{
    const int64 expiry = m_Expiry.load();
    return m_DatasetTimestamp.load() != 0 && expiry != kExpiryPending && now.GetTime() < expiry;
}

void COnlineCache::CheckExpiry()
{
    if (!m_InfoRequestDue.load() && onlinecache::NowUs() >= m_Expiry.load())
        m_InfoRequestDue = true;
}

void COnlineCache::TimerEvent()
{
    CheckExpiry();
    RequestPendingTiles();
    CheckAndInitOnlineMode();
}

void COnlineCache::CheckAndInitOnlineMode()
{
    if (!IsOnline())
        return;
    if (m_InfoRequestDue.load())
        RequestInfo();
    if (m_OnlineModeStarted)
        return;
    pz::Time now;
    now.SetUniversalTime();
    if (!IsDatasetValid(now))
        return;
    m_OnlineModeStarted = true;
    if (const pz::shared_ptr<IListener> listener = GetListener()) {
        pz::vector<TTileId> ids;
        listener->GetDefaultData(ids);
        for (TTileId id : ids)
            if (NeedsFetch(id))
                AddTileToRequest(id, false, false, kNoHint);
    }
    // The default data goes out at once, past the pool's usual limits.
    pz::Platform::SuspendHttpConnectionsPoolRestrictions();
    CheckExpiry();
    RequestPendingTiles();
    CheckAndInitOnlineMode();
    pz::Platform::ResumeHttpConnectionsPoolRestrictions();
}

void COnlineCache::RequestInfo()
{
    if (!IsOnline()) {
        m_InfoRequestDue = true;
        return;
    }
    if (onlinecache::HasNoInfoService(m_ProviderId)) {
        // The due flag stays: the same values are set again at every check.
        m_DatasetTimestamp = kNoInfoStamp;
        m_Expiry = onlinecache::NowUs() + kNoInfoValidity * 1000000;
        return;
    }
    CDataProviderController::IDataLocation* location = onlinecache::Location();
    online::CInfoDownloader* downloader = new online::CInfoDownloader(
        m_ProviderId, m_ParamId,
        location ? location->GetTransferStats(m_ProviderId) : pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(),
        pz::shared_ptr<online::CInfoDownloader::IListener>(shared_from_this()));
    if (!downloader) {
        m_InfoRequestDue = true;
        return;
    }
    m_Expiry = kExpiryPending;
    if (downloader->Request(m_DatasetTimestamp.load())) {
        m_InfoRequestDue = false;
        return;
    }
    m_InfoRequestDue = true;
    delete downloader;
}

void COnlineCache::OnInfoDownloaded(TDatasetTimestamp timestamp, uint32 validitySeconds, const pz::BinMem& record,
                                    bool hashValidation)
{
    pz::BinMem& source = const_cast<pz::BinMem&>(record);
    const long at = source.Tell();
    const pz::shared_ptr<std::string> bytes = pz::make_shared<std::string>(
        reinterpret_cast<const char*>(source.GetBuffer()) + at, size_t(source.GetSize() - at));
    // An answer that cannot reach the API thread must not leave the request pending for good.
    if (!bytes) {
        m_Expiry = 0;
        return;
    }
    const pz::weak_ptr<COnlineCache> weak(shared_from_this());
    const pz::procedure<void> handle([weak, bytes, timestamp, validitySeconds, hashValidation]() {
        if (const pz::shared_ptr<COnlineCache> self = weak.lock()) {
            pz::BinMem copy(&(*bytes)[0], static_cast<unsigned long>(bytes->size()), false);
            self->HandleInfo(timestamp, validitySeconds, copy, hashValidation);
        }
    });
    if (!pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(handle, static_cast<const void*>(this)),
                                   nullptr, __FILE__, __LINE__))
        m_Expiry = 0;
}

void COnlineCache::HandleInfo(TDatasetTimestamp timestamp, uint32 validitySeconds, const pz::BinMem& record,
                              bool hashValidation)
{
    const int64 expiry = onlinecache::NowUs() + (int64(validitySeconds) + 2) * 1000000;
    m_Expiry = expiry;
    m_HashValidation = hashValidation;
    const pz::shared_ptr<IListener> listener = GetListener();
    if (timestamp == m_DatasetTimestamp.load()) {
        if (listener)
            listener->OnDatasetReady(false);
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "DataProvider")
            .LogA("<%s><%s> Extend dataset provider %u : param %u. Valid until %s UTC", "DataProvider", PZ_FUNC_NAME,
                  m_ProviderId, m_ParamId, onlinecache::TimeText(expiry).GetPtr());
        return;
    }
    if (!SaveInfo(record)) {
        m_Expiry = 0;
        return;
    }
    m_DatasetTimestamp = timestamp;
    if (listener)
        listener->OnDatasetReady(true);
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "DataProvider")
        .LogA("<%s><%s> Update dataset provider %u : param %u. Valid until %s UTC", "DataProvider", PZ_FUNC_NAME,
              m_ProviderId, m_ParamId, onlinecache::TimeText(expiry).GetPtr());
}

void COnlineCache::OnInfoDownloadFailed(int error)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
        .LogA("<%s><%s> Request error: %d for data provider type %u, param: %u", "DataProvider", PZ_FUNC_NAME, error,
              m_ProviderId, m_ParamId);
    // No connection or no host: a minute; nothing there: ten; else the next tick asks again.
    int64 wait = -1;
    if (error == -24 || error == -30)
        wait = 60;
    else if (error == -11)
        wait = 600;
    m_Expiry = wait < 0 ? 0 : onlinecache::NowUs() + wait * 1000000;
}

// ---- queueing ----

bool COnlineCache::NeedsFetch(TTileId id) const
{
    uint32 stamp = 0;
    return !IsTileCached(id, stamp, nullptr) || stamp < m_DatasetTimestamp.load();
}

bool COnlineCache::AddTileToRequest(TTileId id, bool sendHash, bool noDownload, uint32 levelHint)
{
    // The info request and the online-mode start are the API thread's: elsewhere the next tick,
    // which makes the same check, sends and starts them.
    if (onlinecache::OnApiThread())
        CheckAndInitOnlineMode();
    pz::Time now;
    now.SetUniversalTime();
    if (noDownload || !IsOnline() || !IsDatasetValid(now))
        return false;
    Enqueue(id, sendHash, levelHint);
    if (m_ProviderId == 11)
        return true;
    uint64 zone = 0;
    uint32 zoneStamp = 0;
    if (!IsTileZoneCached(id, zone, zoneStamp) || zoneStamp < m_DatasetTimestamp.load())
        Enqueue(zone, sendHash, levelHint);
    return true;
}

void COnlineCache::Enqueue(TTileId id, bool sendHash, uint32 levelHint)
{
    uint8 hash[32] = {};
    // A tile that could not be queued must not stay in flight: nothing would ever report it.
    const auto queue = [&] {
        if (!m_RequestQueue.insert(online::TReqTile(id, levelHint, hash)).second)
            m_InFlight.erase(id);
    };
    if (!sendHash || !m_HashValidation.load()) {
        // No hash to read: both sets in one hold of the lock.
        pz::ThreadSyncLock lock(m_Sync);
        if (m_InFlight.insert(id).second)
            queue();
        return;
    }
    {
        pz::ThreadSyncLock lock(m_Sync);
        if (!m_InFlight.insert(id).second)
            return;
    }
    // The storage is read outside the lock.
    pz::BinMem stored;
    if (GetTile(id, m_ParamId, stored, true) && stored.GetSize() > 0)
        std::memcpy(hash, stored.GetBuffer(), std::min<size_t>(sizeof hash, size_t(stored.GetSize())));
    pz::ThreadSyncLock lock(m_Sync);
    queue();
}

void COnlineCache::RemoveTileFromRequest(TTileId id)
{
    pz::ThreadSyncLock lock(m_Sync);
    m_InFlight.erase(id);
}

pz::unique_ptr<online::CTilesDownloader> COnlineCache::MakeTilesDownloader()
{
    CDataProviderController::IDataLocation* location = onlinecache::Location();
    pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer =
        location ? location->GetTransferStats(m_ProviderId) : pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>();
    pz::shared_ptr<online::CTilesDownloader::IListener> self(shared_from_this());
    if (m_ProviderId == 11)
        return pz::unique_ptr<online::CTilesDownloader>(
            new online::CWmtsTilesDownloader(m_ProviderId, m_ParamId, transfer, self));
    if (m_ProviderId == 12 || m_ProviderId == 13)
        return pz::unique_ptr<online::CTilesDownloader>(
            new online::CFdwTilesDownloader(m_ProviderId, m_ParamId, transfer, self));
    return pz::unique_ptr<online::CTilesDownloader>(new online::CTilesDownloader(m_ProviderId, m_ParamId, transfer, self));
}

void COnlineCache::RequestPendingTiles()
{
    {
        pz::ThreadSyncLock lock(m_Sync);
        if (m_RequestQueue.empty())
            return;
    }
    CDataProviderController::IDataLocation* location = onlinecache::Location();
    if (!location || !location->IsOnline(m_ProviderId))
        return;
    const size_t limit = size_t(std::max(1, location->GetMaximumDownload()));
    online::TReqTiles batch;
    {
        pz::ThreadSyncLock lock(m_Sync);
        if (batch.has_header() && m_RequestQueue.size() <= limit) {
            // The whole queue fits: it becomes the batch, and the batch's empty set the queue.
            std::swap(batch, m_RequestQueue);
        } else {
            // Largest first, so each goes at the batch's end. A tile that finds no room in the
            // batch stays queued for the next tick.
            while (batch.size() < limit && !m_RequestQueue.empty()) {
                const size_t before = batch.size();
                batch.insert(batch.end(), *m_RequestQueue.begin());
                if (batch.size() == before)
                    break;
                m_RequestQueue.erase(m_RequestQueue.begin());
            }
        }
    }
    if (batch.empty())
        return;
    pz::unique_ptr<online::CTilesDownloader> downloader = MakeTilesDownloader();
    if (!downloader) {
        // No downloader to report them: the batch fails here, as a refused one would.
        for (const online::TReqTile& tile : batch)
            OnTileDownloadFailed(tile.m_tileId, -21);
        return;
    }
    // Moved, not copied: a copy short of memory would drop tiles that nobody reports.
    if (downloader->Request(std::move(batch))) {
        (void)downloader.release();
        return;
    }
    {
        pz::ThreadSyncLock lock(m_Sync);
        for (const online::TReqTile& tile : m_RequestQueue)
            m_InFlight.erase(tile.m_tileId);
        m_RequestQueue.clear();
    }
    // Its destructor fails the batch's tiles with -21, which takes them out of flight.
    downloader.reset();
}

// ---- results (transfer threads) ----

void COnlineCache::OnTileDownloaded(TTileId id, TDatasetTimestamp stamp, const pz::BinMem& data)
{
    if (const pz::shared_ptr<IListener> listener = GetListener()) {
        const pz::pair<pz::BinMem, bool> repacked = listener->RepackTileData(data);
        if (repacked.second) {
            if (SaveTile(id, stamp, repacked.first))
                listener->OnTileUpdated(id);
            else
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
                    .LogA("<%s><%s> Fail to save tile to cache: provider %u, param %u", "DataProvider", PZ_FUNC_NAME,
                          m_ProviderId, m_ParamId);
        }
    }
    RemoveTileFromRequest(id);
}

void COnlineCache::OnTileUnchanged(TTileId id, TDatasetTimestamp stamp)
{
    if (!UpdateTileStamp(id, stamp))
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
            .LogA("<%s><%s> Fail to update tile stamp to cache: provider %u, param %u", "DataProvider", PZ_FUNC_NAME,
                  m_ProviderId, m_ParamId);
    RemoveTileFromRequest(id);
}

void COnlineCache::OnTileDownloadFailed(TTileId id, int error)
{
    (void)error;
    RemoveTileFromRequest(id);
    if (const pz::shared_ptr<IListener> listener = GetListener())
        listener->OnTileUpdated(id);
}

bool COnlineCache::CanRetryTileDownload() const
{
    pz::Time now;
    now.SetUniversalTime();
    return IsDatasetValid(now) && IsOnline();
}

// ---- look-ups ----

TTileId COnlineCache::FindAncestorWithData(TTileId id, uint32& level, uint32& size, uint32& stamp) const
{
    const uint64 top = id & onlinecache::kTopBit;
    const uint64 base = id & ~onlinecache::kTopBit;
    const uint32 tileLevel = m_GetLevel(base);
    for (uint32 l = tileLevel; l-- > 0;) {
        const TTileId candidate = m_GetParent(base, l) | top;
        uint32 candidateSize = 0;
        uint32 candidateStamp = 0;
        if (IsTileCached(candidate, candidateStamp, &candidateSize) && candidateSize != 0) {
            level = l;
            size = candidateSize;
            stamp = candidateStamp;
            return candidate;
        }
    }
    level = kNoHint;
    return 0;
}

TTileId COnlineCache::GetBestLoadableTileId(TTileId id, uint32 paramId, uint32& size, int flags)
{
    (void)paramId;
    const bool noDownload = (flags & 4) != 0;
    const TDatasetTimestamp dataset = m_DatasetTimestamp.load();
    uint32 stamp = 0;
    uint32 tileSize = 0;
    const bool cached = IsTileCached(id, stamp, &tileSize);
    if (cached && tileSize != 0) {
        if (stamp < dataset)
            AddTileToRequest(id, true, noDownload, kNoHint);
        size = tileSize;
        return id;
    }
    if (cached && (flags & 2) != 0)
        return 0;
    uint32 hint = kNoHint;
    uint32 foundSize = 0;
    uint32 foundStamp = 0;
    const TTileId found = FindAncestorWithData(id, hint, foundSize, foundStamp);
    if (found) {
        if (foundStamp < dataset)
            AddTileToRequest(found, true, noDownload, kNoHint);
        size = foundSize;
    }
    if (!cached || stamp < dataset)
        AddTileToRequest(id, false, noDownload, hint);
    return found;
}

bool COnlineCache::IsTileLoadable(TTileId id, bool noDownload, bool request, uint32& size)
{
    uint32 stamp = 0;
    if (IsTileCached(id, stamp, &size)) {
        if (request && stamp < m_DatasetTimestamp.load())
            AddTileToRequest(id, true, noDownload, kNoHint);
        return true;
    }
    size = 0;
    if (request)
        AddTileToRequest(id, false, noDownload, kNoHint);
    return false;
}

bool COnlineCache::CheckTileDataValidity(TTileId id)
{
    uint32 stamp = 0;
    uint32 size = 0;
    const bool cached = IsTileCached(id, stamp, &size);
    const TDatasetTimestamp dataset = m_DatasetTimestamp.load();
    if (cached && m_ProviderId == 6 && stamp > dataset) {
        // The tile comes from a newer dataset than the cache knows.
        m_InfoRequestDue = true;
        return false;
    }
    if (cached && stamp >= dataset)
        return true;
    uint32 hint = kNoHint;
    if (!cached || size == 0) {
        uint32 ancestorSize = 0;
        uint32 ancestorStamp = 0;
        FindAncestorWithData(id, hint, ancestorSize, ancestorStamp);
    }
    AddTileToRequest(id, true, false, hint);
    return false;
}

void COnlineCache::CancelAllRequests()
{
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance()) {
        pool->Cancel(online::CDownloader::GetRequestType(m_ProviderId, m_ParamId, online::CDownloader::kInfoKind),
                     false, 0, true, false);
        pool->Cancel(online::CDownloader::GetRequestType(m_ProviderId, m_ParamId, online::CDownloader::kTileKind),
                     false, 0, true, false);
    }
    // Keyed by the operation itself: every online cache's retries go.
    pz::EmulTimer::CancelSingleShot(online::CTilesDownloader::RetryKey());
}

bool COnlineCache::IsDataExpected() const
{
    pz::ThreadSyncLock lock(m_Sync);
    return !m_InFlight.empty();
}

} // namespace cache
} // namespace dp
