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
    pz::deque<int> cursors;
    cursors.resize(finished.size());
    if (m_Results.size() != sum || cursors.size() != finished.size()) {
        // Without the memory for the list no result can be placed.
        m_Results.clear();
        finished.clear();
        return false;
    }
    std::size_t write = 0;
    qorImpl::CLandmark first;
    qorImpl::CLandmark second;
    while (!finished.empty()) {
        std::size_t best = 0;
        ISearchResultSet* bestSet = finished[0]->SearchResultSet(this);
        uint32 bestDistance = 0;
        bestSet->FillItem(uint32(cursors[0]), first, kFillSortKeys, bestDistance);
        uint8 bestClass = first.GetResultTag();
        for (std::size_t j = 1; j < finished.size(); ++j) {
            ISearchResultSet* set = finished[j]->SearchResultSet(this);
            uint32 distance = 0;
            set->FillItem(uint32(cursors[j]), second, kFillSortKeys, distance);
            const uint8 resultClass = second.GetResultTag();
            // Strictly better only: on equal keys the dataset that finished earlier stays.
            if (resultClass < bestClass || (resultClass == bestClass && distance < bestDistance)) {
                best = j;
                bestSet = set;
                bestClass = resultClass;
                bestDistance = distance;
            }
        }
        const uint32 index = uint32(cursors[best]);
        uint32 distance = 0;
        bestSet->FillItem(index, second, kFillPosition, distance);
        if (m_pOwner->TestPosition(second.GetPosition())) {
            TResultItem& item = m_Results[write++];
            item.m_pDataset = finished[best];
            item.m_index = index;
        }
        if (uint32(++cursors[best]) >= bestSet->GetCount()) {
            cursors.erase(cursors.begin() + std::ptrdiff_t(best));
            finished.erase(finished.begin() + std::ptrdiff_t(best));
        }
    }
    m_Results.resize(write);
    return true;
}
