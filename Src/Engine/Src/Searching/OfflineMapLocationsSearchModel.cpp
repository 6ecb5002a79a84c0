/*
 * Runs one search on a CLocationEngine the model owns and answers questions about the results from
 * that engine's POI list. The AsyncSearch calls share one path: Start prepares engine and helper,
 * then hands the engine the search input and m_progress. Progress carries position and end between
 * the worker and whoever polls. A start that fails still ends the progress and leaves an error, so
 * a poller is not left waiting.
 */
#include <Engine/Searching/OfflineMapLocationsSearchModel.h>

#include "MapModelResults.h"

#include <DBReader/MapDBReader.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Platform/IO/Log.h>

#include <new>

// ---- Progress ----

bool COfflineMapLocationsSearchModel::Progress::Begin()
{
    m_pos = 0;
    return true;
}

bool COfflineMapLocationsSearchModel::Progress::SetPos(int p)
{
    const int pos = m_pos;
    // Moves forward only, in strides of at least m_step, but m_max gets through at any distance.
    // With m_step 5, m_max 100 and m_pos 97, 99 is dropped and 100 is stored.
    if (p > pos && (p - pos >= m_step || p == m_max))
        m_pos = p;
    return true;
}

bool COfflineMapLocationsSearchModel::Progress::End()
{
    // The release store publishes what the ending thread wrote before it to a thread that reads
    // the flag with acquire ordering.
    m_ended.store(true, std::memory_order_release);
    return true;
}

// ---- The model ----

COfflineMapLocationsSearchModel::COfflineMapLocationsSearchModel(const TSearchInput& input) : m_pSearchInput(&input) {}

COfflineMapLocationsSearchModel::~COfflineMapLocationsSearchModel()
{
    // The engine was given the address of m_progress, so it is deleted here in the body, while
    // that member still exists.
    CLocationEngine::Delete(m_pLocationEngine);
    m_pLocationEngine = nullptr;
    delete m_pSearchModelHelper;
    m_pSearchModelHelper = nullptr;
}

// The error goes to both places GetError may read: the engine if there is one, m_startError
// otherwise.
void COfflineMapLocationsSearchModel::EndUnstarted()
{
    m_startError = kStartFailed;
    if (m_pLocationEngine)
        m_pLocationEngine->SetError(kStartFailed);
    // Comes last, so that whoever sees the search ended finds the error already set.
    m_progress.End();
}

bool COfflineMapLocationsSearchModel::Prepare()
{
    m_pLocationEngine = CLocationEngine::Create();
    if (!m_pLocationEngine) {
        EndUnstarted();
        return false;
    }
    const pz::shared_ptr<CWorldMapDB> maps = qorImpl::SDK::GetMapMgr();
    if (!m_pLocationEngine->Init(maps.get(), DBReader::eDBAccessSearch)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA("<%s><%s> Init failed", "SDK", PZ_FUNC_NAME);
        // Dropped before EndUnstarted, so the failure is kept in m_startError alone and GetCount
        // answers 0.
        CLocationEngine::Delete(m_pLocationEngine);
        m_pLocationEngine = nullptr;
        EndUnstarted();
        return false;
    }
    m_pSearchModelHelper = new (std::nothrow) CSearchModelHelper();
    if (!m_pSearchModelHelper) {
        EndUnstarted();
        return false;
    }
    m_pSearchModelHelper->Initialize();
    return true;
}

bool COfflineMapLocationsSearchModel::Initialize() { return Prepare(); }

void COfflineMapLocationsSearchModel::Start()
{
    // One start per model: the search objects never make a second.
    if (!Prepare())
        return;
    // A refused start has no run to report its end, so it is ended here.
    if (!m_pLocationEngine->StartLocationsSearching(*m_pSearchInput, &m_progress, true))
        EndUnstarted();
}

ISearchResultSet* COfflineMapLocationsSearchModel::SearchResultSet(const ISearchListener*) const
{
    return const_cast<COfflineMapLocationsSearchModel*>(this);
}

void COfflineMapLocationsSearchModel::AsyncSearchAround(ISearchListener*) { Start(); }
void COfflineMapLocationsSearchModel::AsyncSearchInArea(ISearchListener*) { Start(); }
void COfflineMapLocationsSearchModel::AsyncSearchText(ISearchListener*) { Start(); }

// The error passed in is not used. Before a start there is no engine, and the call changes
// nothing.
void COfflineMapLocationsSearchModel::CancelSearch(TAlgErrors)
{
    if (!m_pLocationEngine)
        return;
    m_pLocationEngine->Abort(true);
    // A run still queued behind another engine's is removed without running, so nothing else
    // would end it; once Abort has returned no worker writes to this model any more.
    if (!m_pLocationEngine->IsSearchLocationsRun())
        m_progress.End();
}

bool COfflineMapLocationsSearchModel::IsSearchEnded() const { return m_progress.IsSearchEnded(); }

// Asks the engine, not m_progress; with no engine there is no run, hence true.
bool COfflineMapLocationsSearchModel::IsSearchThreadClosed() const
{
    return !m_pLocationEngine || !m_pLocationEngine->IsSearchLocationsRun();
}

void COfflineMapLocationsSearchModel::GetError(TAlgErrors& error)
{
    error = m_pLocationEngine ? TAlgErrors(m_pLocationEngine->GetError()) : m_startError;
}

void COfflineMapLocationsSearchModel::GetHint(TAlgHints& hint)
{
    if (m_pLocationEngine)
        m_pLocationEngine->GetHint(hint);
}

uint32 COfflineMapLocationsSearchModel::GetCount() const
{
    return m_pLocationEngine ? m_pLocationEngine->GetSearchPoiResults()->GetCount() : 0;
}

void COfflineMapLocationsSearchModel::FillItem(uint32 index, qorImpl::CLandmark& landmark, uint32 fields,
                                               uint32& distance) const
{
    map_model::FillItem({m_pLocationEngine, m_pSearchModelHelper, "nullptr != m_pLocationEngine", PZ_FUNC_NAME}, index,
                        landmark, fields, distance);
}

void COfflineMapLocationsSearchModel::FillLandmarkFromPOI(const CSearchResults::ItemPOI& item,
                                                          qorImpl::CLandmark* landmark, uint32 fields) const
{
    map_model::Convert({m_pLocationEngine, m_pSearchModelHelper, "", PZ_FUNC_NAME}, item, landmark, fields);
}

int COfflineMapLocationsSearchModel::GetPercentPos() const
{
    // One reading of each: the worker may move them between two.
    const int max = m_progress.m_max;
    const int pos = m_progress.m_pos;
    // Keeps a zero m_max out of the division.
    if (max <= 0 || pos < 0)
        return 0;
    // Truncates: position 3 of 8 is 37.5 and gives 37.
    return int(float(pos) / float(max) * 100.0f);
}
