// The search run over datasets: registration, start, poll, cancel, result access and cleanup.
#include <Engine/Searching/Search.h>

#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Utils/System.h>

#include <algorithm>

// Runs one search over a set of registered datasets and turns their answers into a single ordered
// list. Produce builds the object, Register collects the datasets, and the AsyncSearch calls pass
// a member pointer to the shared Start. A dataset moves from the active to the finished list
// through NotifySearchFinish, which HasFinished also calls while it polls. Once nothing is active,
// MergeSearchResults builds m_Results; FillItem then asks the dataset behind an entry for its
// data, so results have to be read before DoCleanup.
CSearch* CSearch::Produce(const IAtomicSearchObj* owner)
{
    CSearch* search = new CSearch();
    if (!search)
        return nullptr;
    if (!search->InitInstance(owner)) {
        delete search;
        return nullptr;
    }
    return search;
}

void CSearch::Release(CSearch*& search)
{
    delete search;
    search = nullptr;
}

// The owner is kept as a plain pointer and later dereferenced without a check, so it must be
// non-null and outlive the search.
bool CSearch::InitInstance(const IAtomicSearchObj* owner)
{
    m_pOwner = owner;
    return owner != nullptr;
}

void CSearch::InitSearch()
{
    m_ActiveSearchables.clear();
    m_FinishedSearchables.clear();
    m_Results.clear();
}

void CSearch::Register(ISearchLocationDataset* dataset)
{
    // High-priority datasets go to the front, so the one registered last starts first: high A,
    // normal B, high C gives C, A, B.
    if (dataset->IsHighPriority())
        m_Searchables.insert(m_Searchables.begin(), dataset);
    else
        m_Searchables.push_back(dataset);
}

void CSearch::AsyncSearchLocations() { Start(&ISearchLocationDataset::AsyncSearchText); }

void CSearch::AsyncSearchAround(bool alongRoute)
{
    Start(alongRoute ? &ISearchLocationDataset::AsyncSearchText : &ISearchLocationDataset::AsyncSearchAround);
}

void CSearch::AsyncSearchInArea() { Start(&ISearchLocationDataset::AsyncSearchInArea); }

void CSearch::Start(TStart start)
{
    PZ_ASSERT(!m_ActiveSearchables.size() && !m_FinishedSearchables.size());
    InitSearch();
    for (ISearchLocationDataset* dataset : m_Searchables) {
        // Active before the start: a dataset that answers at once finishes inside the call.
        m_ActiveSearchables.push_back(dataset);
        (dataset->*start)(this);
    }
}

void CSearch::AsyncSearchCancel(TAlgErrors error)
{
    // On a copy: a dataset may finish during its cancel.
    pz::vector<ISearchLocationDataset*> active;
    active.assign(m_ActiveSearchables.begin(), m_ActiveSearchables.end());
    for (ISearchLocationDataset* dataset : active)
        dataset->CancelSearch(error);
}

bool CSearch::HasFinished()
{
    // Collected first: finishing changes the active list.
    pz::vector<ISearchLocationDataset*> ended;
    // Both conditions count: a dataset whose search has ended stays active until its thread is
    // closed too.
    for (ISearchLocationDataset* dataset : m_ActiveSearchables)
        if (dataset->IsSearchEnded() && dataset->IsSearchThreadClosed())
            ended.push_back(dataset);
    for (ISearchLocationDataset* dataset : ended)
        NotifySearchFinish(dataset);
    return m_ActiveSearchables.empty();
}

void CSearch::NotifySearchFinish(ISearchLocationDataset* dataset)
{
    const auto found = std::find(m_ActiveSearchables.begin(), m_ActiveSearchables.end(), dataset);
    if (found != m_ActiveSearchables.end())
        m_ActiveSearchables.erase(found);
    m_pLastFinished = dataset;
    // The order of finishing matters, as the merge settles equal keys by it.
    m_FinishedSearchables.push_back(dataset);
}

bool CSearch::MergeSearchResults()
{
    // A merge that runs through uses up the finished list, so a second call returns false and
    // leaves m_Results as it was.
    if (!m_ActiveSearchables.empty() || m_FinishedSearchables.empty())
        return false;
    return MergeResults();
}

void CSearch::FillItem(int index, qorImpl::CLandmark& landmark) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || uint32(index) >= GetItemsCount())
        return;
    const TResultItem& item = m_Results[std::size_t(index)];
    uint32 distance = 0;
    item.m_pDataset->SearchResultSet(this)->FillItem(item.m_index, landmark, 0xFF, distance);
}

void CSearch::DoCleanup()
{
    for (ISearchLocationDataset* dataset : m_Searchables)
        dataset->DoCleanup(this);
    m_Searchables.clear();
    m_ActiveSearchables.clear();
    m_FinishedSearchables.clear();
    m_Results.clear();
    m_pLastFinished = nullptr;
}

const TSearchInput* CSearch::GetSearchInput() const { return m_pOwner->GetSearchInput(); }
