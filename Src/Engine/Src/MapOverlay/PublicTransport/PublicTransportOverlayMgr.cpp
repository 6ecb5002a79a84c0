// The public transport overlay: its coverage of the map's points of interest, the filter and
// notice it lends the render parameters while the current view shows it, and the extended data
// of its items from the routing service's scheduler.
#include <Engine/MapOverlay/PublicTransport/PublicTransportOverlayMgr.h>

#include <DBReader/MapDBReader.h>
#include <DataProvider/ExternalInterfaces.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/PTExtendedDataDownloader.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKHttp.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The overlay's view-dependent work needs the generic online tiles.
bool TilesOnline()
{
    // Without an online services controller the tiles count as offline.
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    return online && online->IsOnline(pz::eGenericOnlineTiles, nullptr);
}

// Binary search, so the vector must be in ascending order; SetCoverageInfo sorts both lists before
// it stores them.
bool Contains(const pz::vector<uint32>& sorted, uint32 value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

// The data transfer statistics class of public transport previews.
constexpr int kPreviewStatisticsClass = 2;

} // namespace

CPublicTransportOverlayMgr::CPublicTransportOverlayMgr(pz::shared_ptr<dp::COverlayDataProvider> provider,
                                                       qor::IOverlayInfo* info)
    : CSphereOverlaysMgr(std::move(provider), info)
{
}

CPublicTransportOverlayMgr::~CPublicTransportOverlayMgr()
{
    // Before any member goes: the render parameters wait for a filter call in flight.
    if (const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance())
        params->RemoveCallbacks(this);
}

// Makes a manager ready for use, or returns an empty pointer when the provider is missing, its
// info cannot be decoded or the weak self reference cannot be set.
pz::shared_ptr<CPublicTransportOverlayMgr>
CPublicTransportOverlayMgr::Produce(pz::shared_ptr<dp::COverlayDataProvider> provider)
{
    // The service's offline grabber wish is not applied to this overlay.
    if (!provider || provider->DecodeOverlayInfo(false) == dp::COverlayDataProvider::eDecodeFailed)
        return pz::shared_ptr<CPublicTransportOverlayMgr>();
    CSphereOverlayInfo* info = ProduceOverlayInfo(provider);
    if (!info)
        return pz::shared_ptr<CPublicTransportOverlayMgr>();
    pz::shared_ptr<CPublicTransportOverlayMgr> manager = pz::make_shared<CPublicTransportOverlayMgr>(provider, info);
    // The self reference needs the finished shared pointer, so it cannot be set in the
    // constructor.
    if (!manager || !manager->SetWeakSelf(manager)) {
        if (!manager)
            delete info; // no manager took it
        manager.reset();
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Could not produce public transport overlays manager", "SDK", __func__);
        return manager;
    }
    // The coverage may still be missing from the info at this point; OnNewDatasetFinish then tries
    // again.
    manager->SetCoverageInfo();
    return manager;
}

// The argument is not used: TilesOnline asks for the current state whenever it matters, and only a
// refresh is needed here.
void CPublicTransportOverlayMgr::SetOnlineMode(bool)
{
    if (dp::IExternalRenderParams::Instance())
        RefreshData();
}

// Fills the coverage once: the first dataset that names categories settles both lists, and later
// calls return early. m_sync is not held while the provider's lock is, so the two never nest here.
void CPublicTransportOverlayMgr::SetCoverageInfo()
{
    {
        std::lock_guard<std::mutex> lock(m_sync);
        if (!m_coveredCategories.empty())
            return;
    }
    if (!m_provider)
        return;
    pz::vector<tb::TExtraInfo> extra;
    {
        // Only the copying happens under the provider's lock; the parsing below works on the copy.
        pz::ThreadSyncLock lock(m_provider->GetSync());
        m_provider->GetInfo().GetExtraInfo(extra);
    }
    pz::vector<uint32> categories;
    pz::vector<uint32> countries;
    for (const tb::TExtraInfo& entry : extra) {
        const char* name = entry.m_name.GetString() ? entry.m_name.GetString() : "";
        if (std::strcmp(name, "covered_poi_categories") == 0) {
            // Keeps the low 32 bits, so -1 becomes 0xFFFFFFFF.
            for (int64 value : entry.m_signedValues)
                categories.push_back(uint32(uint64(value) & 0xFFFFFFFFu));
        } else if (std::strcmp(name, "covered_countries") == 0) {
            for (const pz::StringA& text : entry.m_textValues) {
                // Texts that are not three characters long are skipped. The rest are packed with
                // the first character in the lowest byte: "DEU" becomes 0x554544.
                // IsPOICategFiltered compares these with the tile's country codes, so both must be
                // packed alike.
                if (text.GetLength() != 3)
                    continue;
                const auto* c = reinterpret_cast<const unsigned char*>(text.GetString());
                countries.push_back(uint32(c[0]) | uint32(c[1]) << 8 | uint32(c[2]) << 16);
            }
        }
    }
    // Countries without categories are not stored, which leaves the way open for a later dataset.
    if (categories.empty())
        return;
    std::sort(categories.begin(), categories.end());
    std::sort(countries.begin(), countries.end());
    std::lock_guard<std::mutex> lock(m_sync);
    // Tested again because another thread may have filled the lists while m_sync was free.
    if (!m_coveredCategories.empty())
        return;
    m_coveredCategories = std::move(categories);
    m_coveredCountries = std::move(countries);
    // Answers given before the coverage was known are stale now.
    m_filterCacheKey = 0;
}

// Returns a copy, so the caller can walk it without the lock.
pz::vector<uint32> CPublicTransportOverlayMgr::CoveredCategories() const
{
    std::lock_guard<std::mutex> lock(m_sync);
    return m_coveredCategories;
}

pz::vector<uint32> CPublicTransportOverlayMgr::CoveredCountries() const
{
    std::lock_guard<std::mutex> lock(m_sync);
    return m_coveredCountries;
}

// The caller must hold m_sync. Locking it here would deadlock, since both callers already have it
// and a std::mutex is not recursive.
bool CPublicTransportOverlayMgr::IsCovered(uint32 category) const { return Contains(m_coveredCategories, category); }

// True when the category is covered and at least one of the tile's countries is too. Only the last
// answer is remembered, and the lock spans the whole method so that key and answer always belong
// together.
bool CPublicTransportOverlayMgr::IsPOICategFiltered(uint32 category, uint32 tileId) const
{
    // Tile in the upper half, category in the lower: tile 5 with category 7 gives
    // 0x0000000500000007.
    const uint64 key = uint64(tileId) << 32 | category;
    std::lock_guard<std::mutex> lock(m_sync);
    if (key == m_filterCacheKey)
        return m_filterCacheAnswer;
    bool answer = false;
    if (IsCovered(category))
        if (const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton())
            if (const uint32* isos = reader->GetTileCountryISOs(tileId))
                for (; *isos && !answer; ++isos)
                    answer = Contains(m_coveredCountries, *isos);
    m_filterCacheKey = key;
    m_filterCacheAnswer = answer;
    return answer;
}

// The new visibility itself is not used; a change to any covered category calls for a refresh.
void CPublicTransportOverlayMgr::SetPOICategVisibility(uint32 category, bool)
{
    bool covered = false;
    {
        // The lock ends with this block, so RefreshData runs without m_sync and may lead back to
        // methods that take it.
        std::lock_guard<std::mutex> lock(m_sync);
        covered = IsCovered(category);
    }
    if (covered)
        RefreshData();
}

// Lends the callbacks only while tiles are online, the overlay is enabled and the new view shows
// its layer; otherwise it takes them back. The callbacks capture this, which is why the destructor
// has to remove them as well.
void CPublicTransportOverlayMgr::OnCurrentViewChange(const qorImpl::CMapView* newView, const qorImpl::CMapView*)
{
    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    if (!params)
        return;
    if (TilesOnline() && IsEnabled(-1) && newView && newView->HasDataLayer(6, GetOverlayUid())) {
        params->AddCallbacks(
            this, [this](uint32 category, uint32 tileId) { return IsPOICategFiltered(category, tileId); },
            [this](uint32 category, bool visible) { SetPOICategVisibility(category, visible); },
            dp::IExternalRenderParams::TIdCallback());
    } else {
        params->RemoveCallbacks(this);
    }
}

bool CPublicTransportOverlayMgr::IsOverlayActive() const
{
    if (!TilesOnline() || !IsEnabled(-1))
        return false;
    const qorImpl::CMapView* view = qorImpl::SDK::GetCurrentMapView();
    if (!view)
        return true;
    uint32 first = 0;
    {
        std::lock_guard<std::mutex> lock(m_sync);
        // Nothing covered: no category to wait for, as without a view.
        if (m_coveredCategories.empty())
            return true;
        // The lowest covered category, as the list is sorted, stands for them all in the question
        // to the view. It is copied out so that the view is asked without the lock.
        first = m_coveredCategories[0];
    }
    return view->LandmarkStores()->Contains(kMapPoiStoreId, int(first));
}

void CPublicTransportOverlayMgr::OnNewDatasetFinish()
{
    // Coverage first, so that the base class's handling of the dataset already finds it.
    SetCoverageInfo();
    CSphereOverlaysMgr::OnNewDatasetFinish();
}

// Starts a request and returns before its answer: 0 when it is under way, -15 without a listener,
// -28 when no request could be made.
int CPublicTransportOverlayMgr::GetPreviewExtendedData(int64 entityId, qor::IList<qor::IParameter>& out,
                                                       qor::Listener<qor::IProgressListener> listener) const
{
    if (!listener.getRawPointer())
        return -15;
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    auto* downloader = new CPTExtendedDataDownloader(out, listener);
    if (!downloader)
        return -28;
    if (pool)
        pool->RegisterRequestType(CPTExtendedDataDownloader::kRequestType);

    pz::vector<pz::StringA> urls;
    if (COnlineServicesController* online = qorImpl::SDK::GetOnlineServices())
        online->GetServiceURLs(pz::eRouting, urls);
    pz::StringA url;
    // Picks one of the servers at random; the remainder keeps the index in range, so with 3 URLs a
    // random 7 picks index 1. With no URL the string stays empty and no request is made.
    if (!urls.empty())
        url = urls[size_t(std::rand()) % urls.size()];
    if (!url.IsEmpty()) {
        url = pz::StringA::FormatString("%s%s?request_type=%u&entityId=%lu", url.GetString(), pz::PT_SCHEDULER_URL,
                                        kEntityRequestKind, static_cast<unsigned long>(entityId));
        const pz::shared_ptr<qorImpl::TOffboardDataTransferStatistics> stats =
            qorImpl::SDK::GetDataTransferStatistics(static_cast<qor::EViewOnlineServiceType>(kPreviewStatisticsClass));
        // The listener's address marks the request, and CancelGetPreviewExtendedData derives the
        // same tag, so cancelling takes the very listener that was passed here.
        const size_t tag = reinterpret_cast<size_t>(listener.getRawPointer());
        if (pool && pool->MakeRequest(url, pz::SafeHttpEngineObserver(downloader), downloader->GetRequestType(), tag,
                                      true, stats.get())) {
            // The pool owns the downloader now and may already have finished with it: the start
            // goes through a notifier of our own, on this thread, before any posted completion.
            if (listener.getRawPointer())
                qorImpl::SafeProgressListener(listener).NotifyStart(false);
            return 0;
        }
    }
    // No URL, no pool or a refused request: the downloader is still ours to delete.
    delete downloader;
    return -28;
}

void CPublicTransportOverlayMgr::CancelGetPreviewExtendedData(qor::Listener<qor::IProgressListener> listener) const
{
    qor::IProgressListener* pointer = listener.getRawPointer();
    // No request runs without a listener, so there is nothing to cancel.
    if (!pointer)
        return;
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(0, true, reinterpret_cast<size_t>(pointer), false, true);
}
