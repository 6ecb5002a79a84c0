// The search session of an online overlay: a search dataset that downloads the overlay tiles of
// the search domain and runs a location engine over their items, the external location source
// that hands the engine one tile's items at a time, and the result set that turns the engine's
// results back into landmarks. Engine code also reads an overlay's items through it.
#include <Engine/MapOverlay/SphereOverlaysMgr.h>

#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Utils/System.h>
#include <Search/LocationEngine.h>

#include <mutex>
#include <string>

namespace sphere_overlay_search {

constexpr uint32 kServedTypes = 0x407; // free text, around a position, along a route, in an area
constexpr unsigned kGenericOnlineTiles = 11;
constexpr int kNoConnection = -24;
constexpr uint32 kMapAccessSlot = 3;
constexpr int kNoEngine = 1;
constexpr int kNoSearchDomain = 2;

const char kSourceFile[] = "SphereOverlayManager.cpp";

bool IsServiceOnline()
{
    const COnlineServicesController* services = qorImpl::SDK::GetOnlineServices();
    return services && services->IsOnline(pz::TServicesIDs(kGenericOnlineTiles), nullptr);
}

// Whether key is one of the comma-separated keys of filter; an empty filter lets every key pass.
bool KeyPasses(const pz::StringA& filter, const pz::StringA& key)
{
    if (filter.IsEmpty())
        return true;
    const std::string keys(filter.GetPtr()), wanted(key.GetPtr());
    size_t start = 0;
    for (;;) {
        const size_t end = keys.find(',', start);
        if (keys.compare(start, end == std::string::npos ? std::string::npos : end - start, wanted) == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

} // namespace sphere_overlay_search

namespace sos = sphere_overlay_search;
using TItemData = dp::COverlayDataProvider::COverlayItemData;

class CSphereOverlaysMgr::CSearchSession : public IOverlayDataAccessor,
                                           public pz::EmulTimer::CancellableSingleShot<CSphereOverlaysMgr::CSearchSession>,
                                           public ISearchLocationDataset,
                                           public ISearchResultSet {
public:
    explicit CSearchSession(pz::shared_ptr<CSphereOverlaysMgr> manager)
        : m_pManager(std::move(manager)), m_pLiveness(pz::make_shared<TLiveness>())
    {
        m_pLiveness->session = this;
    }
    ~CSearchSession() override;

    // IExternalLocation / IOverlayDataAccessor
    bool ReadLocations(unsigned tileId, pz::function<bool, const TLocation&> accept) override;
    unsigned GetStorageTileLevel() const override;
    int PrepareDataAccess(const pz::vector<unsigned>& tileIds, pz::function<bool> cancel, const char* keys) override;

    // ISearchLocationDataset
    void AsyncSearchAround(ISearchListener* listener) override { Search(listener); }
    void AsyncSearchText(ISearchListener* listener) override { Search(listener); }
    void AsyncSearchInArea(ISearchListener* listener) override { Search(listener); }
    void CancelSearch(TAlgErrors) override;
    bool IsSearchEnded() const override;
    bool IsSearchThreadClosed() const override { return IsSearchEnded(); }
    // The session is its own result set, whoever asks.
    ISearchResultSet* SearchResultSet(const ISearchListener*) const override
    {
        return const_cast<CSearchSession*>(this);
    }
    void DoCleanup(const ISearchListener*) override;

    // ISearchResultSet
    unsigned GetCount() const override;
    void FillItem(unsigned index, qorImpl::CLandmark& landmark, unsigned detail, unsigned& distance) const override;

private:
    // What the completion of a download reaches the session through: cleared under its lock when
    // the session goes, so that a download finishing on another thread never uses a freed session.
    struct TLiveness {
        // Recursive: a provider may complete a download inside DownloadTiles or its cancel.
        std::recursive_mutex sync;
        CSearchSession* session = nullptr;
    };

    void Search(ISearchListener* listener);
    // The completion step of a search: status 0 starts the engine on request.
    void OnTilesReady(int status, const TSearchInput& request);
    void FailToStart(int code, const char* function);
    dp::COverlayDataProvider* Provider() const { return m_pManager ? m_pManager->m_provider.get() : nullptr; }
    // Stops the engine's workers before it goes: they read this session's tiles.
    static void DestroyEngine(CLocationEngine*& engine);

    pz::shared_ptr<CSphereOverlaysMgr> m_pManager;
    pz::deque<pz::shared_ptr<TItemData>> m_FoundItems;
    pz::deque<pz::shared_ptr<dp::ITile>> m_KeptTiles;
    pz::shared_ptr<void> m_pDownload;
    CLocationEngine* m_pEngine = nullptr;
    pz::StringW m_LabelExpression;
    pz::StringA m_KeyFilter;
    pz::shared_ptr<icon::CProtofileIcon> m_pStyleIcon;
    TSearchInput m_Request;
    pz::shared_ptr<TLiveness> m_pLiveness;
    // Set by the completion step: a download may complete before DownloadTiles returns.
    bool m_bCompleted = false;
    // The download handle, read under the liveness lock (the completion may run on another thread).
    pz::shared_ptr<void> Download() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_pLiveness->sync);
        return m_pDownload;
    }
};

CSphereOverlaysMgr::CSearchSession::~CSearchSession()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_pLiveness->sync);
        m_pLiveness->session = nullptr;
    }
    m_pStyleIcon.reset();
    m_KeyFilter.Empty();
    m_LabelExpression.Empty();
    DestroyEngine(m_pEngine);
    m_pDownload.reset();
    m_KeptTiles.clear();
    m_FoundItems.clear();
    m_pManager.reset();
    // The single shots keyed to the session are cancelled by the timer base, last.
}

void CSphereOverlaysMgr::CSearchSession::DestroyEngine(CLocationEngine*& engine)
{
    if (!engine)
        return;
    engine->Abort(true);
    CLocationEngine::Delete(engine);
    engine = nullptr;
}

unsigned CSphereOverlaysMgr::CSearchSession::GetStorageTileLevel() const
{
    const dp::COverlayDataProvider* provider = Provider();
    return provider ? unsigned(uint8(provider->GetInfo().GetMaxTilesLvl())) : 0u;
}

void CSphereOverlaysMgr::CSearchSession::FailToStart(int code, const char* function)
{
    PZ_SET_LAST_ERROR(pz::Exception::eResultCode, code, sos::kSourceFile, nullptr);
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA_("<%s><%s> Fail to start search, pos: %u !", "SDK", function, unsigned(code));
}

void CSphereOverlaysMgr::CSearchSession::Search(ISearchListener* listener)
{
    if (!listener)
        return;
    // A listener without a request is a broken precondition: reported, nothing started.
    const TSearchInput* const input = listener->GetSearchInput();
    PZ_ASSERT(nullptr != input);
    if (!input)
        return;
    m_Request = *input;
    if (!((sos::kServedTypes >> (m_Request.m_type & 0xF)) & 1))
        return;

    CLocationEngine* engine = CLocationEngine::Create();
    if (m_pEngine && m_pEngine != engine)
        DestroyEngine(m_pEngine);
    m_pEngine = engine;
    const pz::shared_ptr<CWorldMapDB> map = qorImpl::SDK::GetMapMgr();
    if (!m_pEngine || !m_pEngine->Init(map.get(), DBReader::TDBAccessSlot(sos::kMapAccessSlot))) {
        FailToStart(sos::kNoEngine, __func__);
        return;
    }

    m_Request.m_externalSource = this;
    const pz::weak_ptr<TLiveness> liveness = m_pLiveness;
    const TSearchInput request = m_Request;
    const pz::function<void, int> completion = [liveness, request](int status) {
        const pz::shared_ptr<TLiveness> token = liveness.lock();
        if (!token)
            return;
        std::lock_guard<std::recursive_mutex> lock(token->sync);
        if (token->session)
            token->session->OnTilesReady(status, request);
    };

    dp::COverlayDataProvider* provider = Provider();
    bool runNow = true;
    if (provider && sos::IsServiceOnline()) {
        pz::vector<unsigned> tileIds;
        m_pEngine->GetSearchDomain(m_Request, GetStorageTileLevel(), tileIds);
        if (tileIds.empty()) {
            FailToStart(sos::kNoSearchDomain, __func__);
            return;
        }
        const pz::shared_ptr<void> previous = Download();
        if (previous)
            provider->CancelDownloadTiles(previous);
        std::lock_guard<std::recursive_mutex> lock(m_pLiveness->sync);
        m_bCompleted = false;
        m_pDownload = pz::shared_ptr<void>();
        pz::shared_ptr<void> handle = provider->DownloadTiles(tileIds, completion);
        if (!m_bCompleted)
            m_pDownload = handle;
        runNow = !m_pDownload && !m_bCompleted;
    }
    if (runNow)
        completion(0);
}

void CSphereOverlaysMgr::CSearchSession::OnTilesReady(int status, const TSearchInput& request)
{
    if (status == 0) {
        if (const dp::COverlayDataProvider* provider = Provider()) {
            m_LabelExpression = provider->GetOverlayItemLabelExpression();
            m_pStyleIcon = provider->GetOverlayStyleIcon();
        }
        if (!m_pEngine || !m_pEngine->StartLocationsSearching(request, nullptr, true))
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA_("<%s><%s> Fail to start location search !", "SDK", __func__);
    }
    m_pDownload.reset();
    m_bCompleted = true;
}

bool CSphereOverlaysMgr::CSearchSession::ReadLocations(unsigned tileId, pz::function<bool, const TLocation&> accept)
{
    dp::COverlayDataProvider* provider = Provider();
    if (!provider)
        return true;
    const pz::shared_ptr<dp::ITile> tile = provider->LoadTileFromCache(
        tileId, pz::function<void, pz::shared_ptr<dp::ITile>, bool>(), pz::function<void, pz::shared_ptr<dp::ITile>>());
    if (!tile)
        return true;
    const auto* symbols = provider->GetTileSymbols(tile);
    if (!symbols)
        return true;
    bool accepted = false;
    for (const auto& symbol : *symbols) {
        const auto* overlaySymbol = dynamic_cast<const COverlaySymbol*>(symbol.get());
        if (!overlaySymbol || !overlaySymbol->GetItemData())
            continue;
        const pz::shared_ptr<TItemData>& item = overlaySymbol->GetItemData();
        TLocation location;
        location.m_Pos = item->GetCentreCoord();
        location.m_Name = item->GetLabelText();
        if (location.m_Name.IsEmpty()) {
            item->UpdateLabelText(m_LabelExpression);
            location.m_Name = item->GetLabelText();
        }
        std::string details;
        for (uint32 i = 0, count = item->GetKeyValueCount(); i < count; ++i) {
            pz::StringA key, value;
            if (!item->GetKeyStringAtIdx(i, key) || !sos::KeyPasses(m_KeyFilter, key) || !item->GetValStringAtIdx(i, value))
                continue;
            if (!details.empty())
                details += ',';
            details.append(key.GetPtr()).append("=").append(value.GetPtr());
        }
        location.m_Details = pz::StringW(details.c_str());
        location.m_nIndex = uint32(m_FoundItems.size());
        // Overlay items have no heading and no limit of their own.
        location.m_headings[0] = location.m_headings[1] = 0xFFFF;
        location.m_locationLimit = 0xFFFFFFFF;
        if (accept(location)) {
            m_FoundItems.push_back(item);
            accepted = true;
        }
    }
    if (accepted)
        m_KeptTiles.push_back(tile);
    return true;
}

int CSphereOverlaysMgr::CSearchSession::PrepareDataAccess(const pz::vector<unsigned>& tileIds, pz::function<bool> cancel,
                                                          const char* keys)
{
    m_KeyFilter = keys ? pz::StringA(keys) : pz::StringA();
    dp::COverlayDataProvider* provider = Provider();
    if (!provider || !sos::IsServiceOnline())
        return sos::kNoConnection;
    const pz::shared_ptr<void> previous = m_pDownload;
    m_pDownload = provider->DownloadTiles(tileIds, pz::function<void, int>());
    if (previous)
        provider->CancelDownloadTiles(previous);
    // The provider asks whether to keep waiting; the caller's function answers whether to give up.
    const pz::function<bool> keepWaiting = [cancel]() { return !cancel || !cancel(); };
    return provider->WaitDownloadTiles(m_pDownload, keepWaiting);
}

void CSphereOverlaysMgr::CSearchSession::CancelSearch(TAlgErrors)
{
    if (dp::COverlayDataProvider* provider = Provider())
        provider->CancelDownloadTiles(Download());
    if (m_pEngine)
        m_pEngine->Abort(true);
}

bool CSphereOverlaysMgr::CSearchSession::IsSearchEnded() const
{
    if (Download())
        return false;
    return !m_pEngine || !m_pEngine->IsSearchLocationsRun();
}

void CSphereOverlaysMgr::CSearchSession::DoCleanup(const ISearchListener*)
{
    // A download still pending would complete into a freed session: it is cancelled, and its
    // completion, should it still come, finds the session gone.
    if (const pz::shared_ptr<void> pending = Download())
        if (dp::COverlayDataProvider* provider = Provider())
            provider->CancelDownloadTiles(pending);
    delete this;
}

unsigned CSphereOverlaysMgr::CSearchSession::GetCount() const
{
    return m_pEngine ? m_pEngine->GetSearchPoiResults()->GetCount() : 0u;
}

void CSphereOverlaysMgr::CSearchSession::FillItem(unsigned index, qorImpl::CLandmark& landmark, unsigned detail,
                                                  unsigned& distance) const
{
    if (!m_pEngine)
        return;
    CSearchResults& results = *m_pEngine->GetSearchPoiResults();
    if (index >= results.GetCount())
        return;
    const TLocationData& result = *results.GetItem(index).m_pLocation;
    if (result.m_itemId >= m_FoundItems.size())
        return;
    const TItemData& item = *m_FoundItems[result.m_itemId];
    if (detail == 0xFF) {
        landmark.SetName(qorImpl::CString(pz::StringW(item.GetLabelText())));
        if (m_pStyleIcon && m_pStyleIcon->IsValid())
            landmark.SetIcon(*m_pStyleIcon);
        else if (const icon::CProtofileIcon* own = item.GetIcon())
            landmark.SetIcon(*own);
        for (uint32 i = 0, count = item.GetKeyValueCount(); i < count; ++i) {
            pz::StringA key, value;
            if (!item.GetKeyStringAtIdx(i, key) || !item.GetValStringAtIdx(i, value))
                continue;
            pz::StringA pair;
            pair.Format_("%s=%s", key.GetPtr(), value.GetPtr());
            landmark.GetExtraInfo().AppendItem(qorImpl::CString(pz::StringW(pair)));
        }
        pz::StringA last;
        last.Format_("%s%d", "xq_search_result_dist = ", int(result.m_distance));
        landmark.GetExtraInfo().AppendItem(qorImpl::CString(pz::StringW(last)));
    }
    distance = unsigned(result.m_distance);
    landmark.SetResultTag(uint8(result.m_importance));
    landmark.SetPosition(item.GetCentreCoord());
}

ISearchLocationDataset* CSphereOverlaysMgr::ProduceSearchSession() const
{
    pz::shared_ptr<CSphereOverlaysMgr> self = WeakSelf().lock();
    return self ? new CSearchSession(std::move(self)) : nullptr;
}

std::unique_ptr<IOverlayDataAccessor> CSphereOverlaysMgr::ProduceDataAccessor() const
{
    pz::shared_ptr<CSphereOverlaysMgr> self = WeakSelf().lock();
    return std::unique_ptr<IOverlayDataAccessor>(self ? new CSearchSession(std::move(self)) : nullptr);
}
