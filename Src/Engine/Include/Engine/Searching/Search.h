#pragma once
// CSearch: one search request run over every dataset that can answer it (the installed maps or
// the online service, the landmark stores, the overlay search sessions). The search object
// registers the datasets, starts them with one call, polls the run on its timer until every
// dataset has ended, has the run merge their results into one ordered list and copies results
// into landmarks by index. The run is the listener the datasets report to and ask for the
// request. It lives on the API thread; the datasets are not owned.
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/SearchLocationDataset.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>

namespace qorImpl {
class CLandmark;
}

class CSearch : public ISearchListener, public pzAlloc {
public:
    // One merged result: the dataset that holds it and its index in that dataset's result set.
    struct TResultItem {
        ISearchLocationDataset* m_pDataset = nullptr;
        uint32 m_index = 0xFFFFFFFF;
    };

    // A run with empty lists for owner; null when owner is null or memory cannot be had.
    static CSearch* Produce(const IAtomicSearchObj* owner);
    // Frees the run's lists (never the datasets) and empties the pointer; nothing for null.
    static void Release(CSearch*& search);
    ~CSearch() override = default;
    CSearch(const CSearch&) = delete;
    CSearch& operator=(const CSearch&) = delete;

    // False for a null owner.
    bool InitInstance(const IAtomicSearchObj* owner);
    // Empties the active, finished and result lists.
    void InitSearch();
    // A high-priority dataset goes to the front of the search order, any other to the back.
    void Register(ISearchLocationDataset* dataset);
    bool HasSearchables() const { return !m_Searchables.empty(); }

    // Every dataset, in search order, is put on the active list and only then started: one that
    // answers inside its start call is taken off again before the next one starts.
    void AsyncSearchLocations();
    // Along a route the datasets run a text search over the route's corridor.
    void AsyncSearchAround(bool alongRoute);
    void AsyncSearchPoiAround() { AsyncSearchAround(false); }
    void AsyncSearchPoiAlongRoute() { AsyncSearchAround(true); }
    void AsyncSearchInArea();
    // Cancels the datasets active now; they move to the finished list at a later poll.
    void AsyncSearchCancel(TAlgErrors error);
    // The poll: the datasets that have ended and closed their thread finish, in active order;
    // true when none is active any more.
    bool HasFinished();
    // A dataset has finished: off the active list (its first occurrence) and onto the finished
    // list, also when it was not active.
    void NotifySearchFinish(ISearchLocationDataset* dataset) override;
    // The dataset that finished last; null until one does.
    ISearchLocationDataset* GetLastFinished() const { return m_pLastFinished; }

    // The merge, once no dataset is active and at least one has finished; false otherwise, and
    // nothing changes.
    bool MergeSearchResults();
    // The k-way merge of the finished datasets' results by result class, then distance, the
    // earlier finished dataset first on equal keys; results the owner's location hint refuses are
    // dropped. Consumes the finished list. False when no finished dataset has a result.
    bool MergeResults();
    uint32 GetItemsCount() const { return uint32(m_Results.size()); }
    // Fills landmark with the whole merged result index; an index outside the list leaves it
    // untouched.
    void FillItem(int index, qorImpl::CLandmark& landmark) const;
    // Ends every dataset's part in the run, in registration order. A dataset may delete itself
    // there, so the run forgets them all: its lists are emptied and no later call reaches one.
    void DoCleanup();

    // The owner's request.
    const TSearchInput* GetSearchInput() const override;

    const pz::deque<TResultItem>& GetResults() const { return m_Results; }
    const pz::deque<ISearchLocationDataset*>& GetSearchables() const { return m_Searchables; }
    const pz::deque<ISearchLocationDataset*>& GetActiveSearchables() const { return m_ActiveSearchables; }
    const pz::deque<ISearchLocationDataset*>& GetFinishedSearchables() const { return m_FinishedSearchables; }

private:
    using TStart = void (ISearchLocationDataset::*)(ISearchListener*);

    CSearch() = default;
    void Start(TStart start);

    pz::deque<ISearchLocationDataset*> m_Searchables;
    pz::deque<ISearchLocationDataset*> m_ActiveSearchables;
    pz::deque<ISearchLocationDataset*> m_FinishedSearchables;
    const IAtomicSearchObj* m_pOwner = nullptr;
    pz::deque<TResultItem> m_Results;
    ISearchLocationDataset* m_pLastFinished = nullptr;
};
