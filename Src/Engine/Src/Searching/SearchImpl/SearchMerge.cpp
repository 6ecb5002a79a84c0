// The k-way merge of the finished datasets' results. Each dataset delivers its results ordered;
// the merge repeatedly takes the best head among the datasets, so one dataset's own order is
// kept whatever its keys. Only the sort keys (fill 0x21: the result class written into the
// landmark, and the distance) and the position (fill 0x01) are read; the whole fill is left to
// the results the search object copies.
#include <Engine/Searching/Search.h>

#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Utils/System.h>

namespace {
constexpr uint32 kFillSortKeys = 0x21;
constexpr uint32 kFillPosition = 0x01;
} // namespace

bool CSearch::MergeResults()
{
    PZ_ASSERT(m_FinishedSearchables.size() > 0);
    pz::deque<ISearchLocationDataset*>& finished = m_FinishedSearchables;
    // Datasets without results take no part; the others keep their finished order.
    std::size_t sum = 0;
    for (std::size_t i = 0; i < finished.size();) {
        const uint32 count = finished[i]->SearchResultSet(this)->GetCount();
        if (count == 0) {
            finished.erase(finished.begin() + std::ptrdiff_t(i));
            continue;
        }
        sum += count;
        ++i;
    }
    m_Results.clear();
    if (sum == 0)
        return false;
    // Sized once to every result and cut once at the end.
    m_Results.resize(sum);
    // One cursor per dataset, aligned with the finished list, with the dataset's result set and
    // count at hand: the loop asks each head afresh every round.
    struct THead {
        ISearchResultSet* set;
        uint32 cursor;
        uint32 count;
    };
    pz::vector<THead> heads;
    heads.reserve(finished.size());
    for (ISearchLocationDataset* dataset : finished) {
        ISearchResultSet* set = dataset->SearchResultSet(this);
        heads.push_back(THead{set, 0, set->GetCount()});
    }
    if (m_Results.size() != sum || heads.size() != finished.size()) {
        // Without the memory for the list no result can be placed.
        m_Results.clear();
        finished.clear();
        return false;
    }
    pz::deque<TResultItem>::iterator out = m_Results.begin();
    std::size_t write = 0;
    qorImpl::CLandmark first;
    qorImpl::CLandmark second;
    while (!heads.empty()) {
        std::size_t best = 0;
        uint32 bestDistance = 0;
        heads[0].set->FillItem(heads[0].cursor, first, kFillSortKeys, bestDistance);
        uint8 bestClass = first.GetResultTag();
        for (std::size_t j = 1; j < heads.size(); ++j) {
            uint32 distance = 0;
            heads[j].set->FillItem(heads[j].cursor, second, kFillSortKeys, distance);
            const uint8 resultClass = second.GetResultTag();
            // Strictly better only: on equal keys the dataset that finished earlier stays.
            if (resultClass < bestClass || (resultClass == bestClass && distance < bestDistance)) {
                best = j;
                bestClass = resultClass;
                bestDistance = distance;
            }
        }
        THead& head = heads[best];
        uint32 distance = 0;
        head.set->FillItem(head.cursor, second, kFillPosition, distance);
        if (m_pOwner->TestPosition(second.GetPosition())) {
            out->m_pDataset = finished[best];
            out->m_index = head.cursor;
            ++out;
            ++write;
        }
        if (++head.cursor >= head.count) {
            heads.erase(heads.begin() + best);
            finished.erase(finished.begin() + std::ptrdiff_t(best));
        }
    }
    m_Results.resize(write);
    return true;
}
