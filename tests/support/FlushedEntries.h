#pragma once
// What a whole map search left for the flush: the flush empties the hit table, yet the first
// m_count entries of its array are still those the index searcher handed over.
#include <Search/SSearchResults.h>

#include <vector>

namespace qortest {

struct TFlushedEntries {
    uint32 m_count = 0;

    template <class S> bool Search(S& searcher, bool& more)
    {
        const bool ok = searcher.Search(more);
        m_count = searcher.m_candidateCount;
        return ok;
    }
    // Record indices plus add, in table order: the table's own entries while it holds any.
    std::vector<uint32> RecordIndices(const CSSearchHashTable& t, uint32 add) const
    {
        std::vector<uint32> out;
        for (uint32 i = 0, n = t.m_count ? t.m_count : m_count; i < n; ++i)
            out.push_back(t.m_entries[i].m_recordIndex + add);
        return out;
    }
};

} // namespace qortest
