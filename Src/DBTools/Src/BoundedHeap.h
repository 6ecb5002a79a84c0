#pragma once
// The bounded result sets of the nearest-object queries: at most maxCount records, arranged as a
// heap with the farthest kept record on top once full, so that an offer costs O(log maxCount).
#include <DBTools/DBTools.h>

#include <algorithm>

namespace dbtools {

inline bool NearerFirst(const CDBTools::TMapObject& a, const CDBTools::TMapObject& b)
{
    return a.uiDistance < b.uiDistance;
}

// Appends record while there is room (making the heap when that fills the set); once full, it
// replaces the top only when strictly nearer.
template <class V> void OfferBounded(V& records, unsigned int maxCount, const CDBTools::TMapObject& record)
{
    if (records.size() < maxCount) {
        records.push_back(record);
        if (records.size() == maxCount)
            std::make_heap(records.begin(), records.end(), NearerFirst);
        return;
    }
    if (maxCount == 0 || record.uiDistance >= records.front().uiDistance)
        return;
    std::pop_heap(records.begin(), records.end(), NearerFirst);
    records.back() = record;
    std::push_heap(records.begin(), records.end(), NearerFirst);
}

} // namespace dbtools
