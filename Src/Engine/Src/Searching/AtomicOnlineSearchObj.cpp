#include <Engine/Searching/AtomicOnlineSearchObj.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKHttp.h>
#include <Engine/Searching/OnlineMapLocationsSearchModel.h>
#include <Engine/Searching/Search.h>
#include <Platform/Utils/System.h>
#include <Routing/RoutingEngine.h>

CAtomicOnlineSearchObj::~CAtomicOnlineSearchObj()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_bClosing = true;
    }
    // The reply target is this address, which a later object may reuse: nothing of this request
    // may reach it once the object is gone.
    CancelPendingRequest();
    // A callback that took the mutex before closing was marked has left it now.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    delete m_pOnlineMapLocationsSearchModel;
    m_pOnlineMapLocationsSearchModel = nullptr;
}

void CAtomicOnlineSearchObj::CancelPendingRequest()
{
    CSDKHttpEngine::CancelSearchRequest(reinterpret_cast<unsigned long>(this));
}

int CAtomicOnlineSearchObj::GetLocationsCount() const { return m_pSearch ? int(m_pSearch->GetItemsCount()) : 0; }

bool CAtomicOnlineSearchObj::NewSearchOnlineData(const unsigned char* data, unsigned int size)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_bClosing || !m_pOnlineMapLocationsSearchModel)
        return false;
    return m_pOnlineMapLocationsSearchModel->NewOnlineData(data, size);
}

void CAtomicOnlineSearchObj::OnlineSearchError(int result)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_bClosing)
        return;
    m_LastError = result;
    m_bSearchStarted = false;
    if (m_pOnlineMapLocationsSearchModel)
        m_pOnlineMapLocationsSearchModel->NewOnlineData(nullptr, 0);
}

void CAtomicOnlineSearchObj::CancelSearch()
{
    // The run's cancel ends the request again, then with nothing left to wait for.
    if (m_pSearch)
        CancelPendingRequest();
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CAtomicSearchObj::CancelSearch();
}

void CAtomicOnlineSearchObj::Update()
{
    if (!m_bAborted && m_pSearch)
        DoCustomUpdate();
}

void CAtomicOnlineSearchObj::DoCustomUpdate()
{
    const COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    if (!online)
        return;
    int reason = 0;
    if (online->IsOnline(pz::eOnlineSearch, &reason) || reason == -38)
        return;
    CancelPendingRequest();
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    AbortSearch(16);
}

bool CAtomicOnlineSearchObj::HasFinished() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return CAtomicSearchObj::HasFinished();
}

void CAtomicOnlineSearchObj::Finished()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    CAtomicSearchObj::Finished();
}

bool CAtomicOnlineSearchObj::ConstructSearchParam(TSearchInput::TPoiSearchType type,
                                                  TSearchInput::TSearchFilter filter, int detailMask,
                                                  const qor::IString& text, const pz::Vec2<int>& position,
                                                  const qor::IGeographicArea* area)
{
    const bool built = CAtomicSearchObj::ConstructSearchParam(type, filter, detailMask, text, position, area);
    TSearchInput& in = m_SearchInput;
    if (!built || in.m_type != TSearchInput::eAlongRoute)
        return built;
    CRoutingEngine* route = in.m_routingEngine;
    if (!route)
        return false;
    int first = -1;
    if (!route->GetRouteLinks(in.m_routeStartLink, in.m_routeDistance, first) || first == -1 ||
        first > in.m_routeStartLink)
        return false;
    const pz::deque<TLinkPathData>& links = *route->GetPathLinkObj();
    in.m_routeLinks.clear();
    for (int i = in.m_routeStartLink; i >= first; --i) {
        const TLinkPathData& record = links[std::size_t(i)];
        TSearchInput::TLink link;
        link.m_firstValue = uint32(record.m_linkIdLow);
        link.m_secondValue = uint32(record.m_linkIdHigh);
        link.m_linkByte = record.m_mapDrawType;
        link.m_firstPoint = record.m_firstPoint;
        link.m_secondPoint = pz::Vec2<int>(record.m_envelope.right, record.m_envelope.bottom);
        link.m_packedValue = TSearchInput::TLink::PackedValue(int16(record.m_length), record.m_inverse);
        in.m_routeLinks.push_back(link);
    }
    return true;
}

COnlineMapLocationsSearchModel* CAtomicOnlineSearchObj::ProduceMapDataset()
{
    return new COnlineMapLocationsSearchModel(this, m_SearchInput); // null when memory cannot be had
}

bool CAtomicOnlineSearchObj::RegisterSearchablesAsNeeded()
{
    if (!(m_SearchInput.m_filter & (eFilterAddresses | eFilterMapPois | eFilterWithAddresses)))
        return true;
    if (m_pOnlineMapLocationsSearchModel) {
        PZ_ASSERT(nullptr == m_pOnlineMapLocationsSearchModel);
        return false;
    }
    if (!m_pSearch)
        return false;
    COnlineMapLocationsSearchModel* model = ProduceMapDataset();
    if (!model)
        return false;
    if (!model->Initialize()) {
        delete model;
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_pOnlineMapLocationsSearchModel = model;
    }
    m_pSearch->Register(model);
    return true;
}
