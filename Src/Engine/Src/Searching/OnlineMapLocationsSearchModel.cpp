/*
 * Sends a search through the HTTP engine and gathers the answer in a CLocationEngine that serves
 * as storage for the results. Initialize has to come first, since it creates that storage; an
 * AsyncSearch call then sends the request, and NewOnlineData loads the blocks as they arrive. A
 * null block, a failed send or a cancel marks the search ended.
 */
#include <Engine/Searching/OnlineMapLocationsSearchModel.h>

#include "MapModelResults.h"

#include <DBReader/MapDBReader.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/SDK/SDKHttp.h>
#include <Platform/IO/Log.h>

#include <new>

// Only the address of input is kept, so the input must outlive every send.
COnlineMapLocationsSearchModel::COnlineMapLocationsSearchModel(CAtomicOnlineSearchObj* owner, const TSearchInput& input)
    : m_pSearchInput(&input), m_pSearchObj(owner)
{
}

COnlineMapLocationsSearchModel::~COnlineMapLocationsSearchModel()
{
    CLocationEngine::Delete(m_pLocationStorage);
    m_pLocationStorage = nullptr;
    delete m_pSearchModelHelper;
    m_pSearchModelHelper = nullptr;
}

bool COnlineMapLocationsSearchModel::Initialize()
{
    // A second call is refused: it would overwrite the pointer to the storage, which the
    // destructor has to delete.
    if (!map_model::Check(m_pLocationStorage == nullptr, "nullptr == m_pLocationStorage", PZ_FUNC_NAME))
        return false;
    m_pLocationStorage = CLocationEngine::Create();
    if (!m_pLocationStorage)
        return false;
    MarkEnded(false);
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    // On failure the storage stays in place: GetError can still ask it, and the destructor deletes
    // it.
    if (!m_pLocationStorage->Init(reader.get(), DBReader::eDBAccessSearch))
        return false;
    m_pSearchModelHelper = new (std::nothrow) CSearchModelHelper();
    if (!m_pSearchModelHelper)
        return false;
    m_pSearchModelHelper->Initialize();
    return true;
}

// A request that was sent leaves the search open; its end comes later, from NewOnlineData or a
// cancel.
void COnlineMapLocationsSearchModel::Send()
{
    qorImpl::CSearchService* service = qorImpl::SDK::GetSearchService();
    qorImpl::TOffboardDataTransferStatistics* statistics = service;
    if (CSDKHttpEngine::SearchRequest(m_pSearchInput, statistics) == 0)
        return;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> Failed to send command!", "SDK", PZ_FUNC_NAME);
    // Set before the end is marked, so that a poller who sees the end also finds the error.
    if (m_pLocationStorage)
        m_pLocationStorage->SetSearchCalculationError(int(kNotSent));
    MarkEnded(true);
}

void COnlineMapLocationsSearchModel::AsyncSearchAround(ISearchListener*) { Send(); }
void COnlineMapLocationsSearchModel::AsyncSearchInArea(ISearchListener*) { Send(); }
void COnlineMapLocationsSearchModel::AsyncSearchText(ISearchListener*) { Send(); }

// Null data stands for the end of the answer, yet it is still passed to Load before the search is
// marked ended. The result is Load's verdict on this block; a rejected block alone does not end
// the search.
bool COnlineMapLocationsSearchModel::NewOnlineData(const uint8* data, uint32 size)
{
    if (!map_model::Check(m_pLocationStorage != nullptr, "nullptr != m_pLocationStorage", PZ_FUNC_NAME)) {
        // With no storage the block is dropped and reported as accepted, but a null one still ends
        // the search.
        MarkEnded(data == nullptr);
        return true;
    }
    const bool accepted = m_pLocationStorage->Load(data, size);
    MarkEnded(data == nullptr);
    return accepted;
}

void COnlineMapLocationsSearchModel::CancelSearch(TAlgErrors error)
{
    // The request is named by the address of the owning search object, so this must be the same
    // object the request was made for.
    CSDKHttpEngine::CancelSearchRequest(reinterpret_cast<unsigned long>(m_pSearchObj));
    CancelWithError(error);
}

// Ends the model without touching the HTTP request; CancelSearch adds that step in front.
void COnlineMapLocationsSearchModel::CancelWithError(TAlgErrors error)
{
    if (m_pLocationStorage)
        m_pLocationStorage->SetError(error);
    MarkEnded(true);
}

ISearchResultSet* COnlineMapLocationsSearchModel::SearchResultSet(const ISearchListener*) const
{
    return const_cast<COnlineMapLocationsSearchModel*>(this);
}

void COnlineMapLocationsSearchModel::GetError(TAlgErrors& error)
{
    // Unlike the offline model, which falls back on a stored start error, missing storage is
    // asserted here and answered with kNoEngine.
    if (!map_model::Check(m_pLocationStorage != nullptr, "nullptr != m_pLocationStorage", PZ_FUNC_NAME)) {
        error = kNoEngine;
        return;
    }
    error = TAlgErrors(m_pLocationStorage->GetError());
}

void COnlineMapLocationsSearchModel::GetHint(TAlgHints& hint)
{
    // Without storage, hint keeps the value the caller gave it.
    if (map_model::Check(m_pLocationStorage != nullptr, "nullptr != m_pLocationStorage", PZ_FUNC_NAME))
        m_pLocationStorage->GetHint(hint);
}

uint32 COnlineMapLocationsSearchModel::GetCount() const
{
    if (!map_model::Check(m_pLocationStorage != nullptr, "nullptr != m_pLocationStorage", PZ_FUNC_NAME))
        return 0;
    return m_pLocationStorage->GetSearchPoiResults()->GetCount();
}

void COnlineMapLocationsSearchModel::FillItem(uint32 index, qorImpl::CLandmark& landmark, uint32 fields,
                                              uint32& distance) const
{
    map_model::FillItem({m_pLocationStorage, m_pSearchModelHelper, "nullptr != m_pLocationStorage", PZ_FUNC_NAME},
                        index, landmark, fields, distance);
}

void COnlineMapLocationsSearchModel::FillLandmarkFromPOI(const CSearchResults::ItemPOI& item,
                                                         qorImpl::CLandmark* landmark, uint32 fields) const
{
    // Convert checks only the helper, so the engine's assertion text is not needed on this path.
    map_model::Convert({m_pLocationStorage, m_pSearchModelHelper, "", PZ_FUNC_NAME}, item, landmark, fields);
}
