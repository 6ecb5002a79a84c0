#pragma once
// A concrete atomic search object over the caller's datasets.
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/Search.h>

#include <vector>

namespace qortest {

// The concrete form of the atomic search object for tests and benchmarks: its map datasets are
// the caller's, registered after the stores and overlays; deletion is told through a flag.
class FakeAtomicSearch : public CAtomicSearchObj {
public:
    explicit FakeAtomicSearch(bool* deleted = nullptr) : m_pDeleted(deleted) {}
    ~FakeAtomicSearch() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    int GetLocationsCount() const override { return m_pSearch ? int(m_pSearch->GetItemsCount()) : 0; }
    bool IsOnline() const override { return false; }
    void DoCustomUpdate() override { ++m_customUpdates; }
    bool RegisterSearchablesAsNeeded() override
    {
        if (m_bFailRegistration)
            return false;
        for (ISearchLocationDataset* d : m_maps)
            m_pSearch->Register(d);
        return true;
    }
    TSearchInput& Input() { return m_SearchInput; }
    void SetRequestKind(int kind) { m_RequestKind = kind; }
    void RunCleanup() { Cleanup(); }

    std::vector<ISearchLocationDataset*> m_maps;
    bool m_bFailRegistration = false;
    int m_customUpdates = 0;
    bool* m_pDeleted;
};

} // namespace qortest
