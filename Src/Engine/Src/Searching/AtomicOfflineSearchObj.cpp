#include <Engine/Searching/AtomicOfflineSearchObj.h>
#include <Engine/Searching/OfflineMapLocationsSearchModel.h>
#include <Engine/Searching/Search.h>
#include <Platform/Utils/System.h>


CAtomicOfflineSearchObj::CAtomicOfflineSearchObj() : DBReader::IUpdateListener(true, true) {}

CAtomicOfflineSearchObj::~CAtomicOfflineSearchObj()
{
    delete m_pOfflineMapLocationsSearchModel;
    m_pOfflineMapLocationsSearchModel = nullptr;
}

int CAtomicOfflineSearchObj::GetLocationsCount() const { return m_pSearch ? int(m_pSearch->GetItemsCount()) : 0; }

bool CAtomicOfflineSearchObj::NewSearchOnlineData(const unsigned char*, unsigned int) { return true; }

void CAtomicOfflineSearchObj::OnlineSearchError(int) {}

void CAtomicOfflineSearchObj::Update()
{
    if (m_bMapsUpdated.exchange(false, std::memory_order_acq_rel))
        AbortSearch(5);
    CAtomicSearchObj::Update();
}

void CAtomicOfflineSearchObj::DoCustomUpdate()
{
    if (m_progress.GetListener().isEmpty() || !m_pOfflineMapLocationsSearchModel)
        return;
    const int p = m_pOfflineMapLocationsSearchModel->GetPercentPos();
    if (p == 100 || p - m_LastProgress >= m_ProgressStep) {
        m_LastProgress = p;
        m_progress.NotifyProgress(p, false);
    }
}

bool CAtomicOfflineSearchObj::ConstructSearchParam(TSearchInput::TPoiSearchType type,
                                                   TSearchInput::TSearchFilter filter, int detailMask,
                                                   const qor::IString& text, const pz::Vec2<int>& position,
                                                   const qor::IGeographicArea* area)
{
    if (!CAtomicSearchObj::ConstructSearchParam(type, filter, detailMask, text, position, area))
        return false;
    m_ProgressStep = 1;
    return true;
}

COfflineMapLocationsSearchModel* CAtomicOfflineSearchObj::ProduceMapDataset()
{
    return new COfflineMapLocationsSearchModel(m_SearchInput); // null when memory cannot be had
}

bool CAtomicOfflineSearchObj::RegisterSearchablesAsNeeded()
{
    if (!(m_SearchInput.m_filter & (eFilterAddresses | eFilterMapPois | eFilterWithAddresses)))
        return true;
    if (m_pOfflineMapLocationsSearchModel) {
        PZ_ASSERT(nullptr == m_pOfflineMapLocationsSearchModel);
        return false;
    }
    if (!m_pSearch)
        return false;
    m_pOfflineMapLocationsSearchModel = ProduceMapDataset();
    if (!m_pOfflineMapLocationsSearchModel)
        return false;
    m_pSearch->Register(m_pOfflineMapLocationsSearchModel);
    return true;
}

void CAtomicOfflineSearchObj::MapUpdated(DBReader::IUpdateListener::TUpdType)
{
    m_bMapsUpdated.store(true, std::memory_order_release);
}
