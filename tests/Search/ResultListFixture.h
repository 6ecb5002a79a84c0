#pragma once
// Result records of the final stages (ordering, decoration, truncation) around a base position,
// on the free-text fixture: points a given distance north of it, the records in deque order and
// reference lists over chosen records.
#include "Search/FreeTextRecords.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace qortest {

class ResultListTest : public FreeTextTest {
protected:
    static constexpr int kBaseX = 42880000, kBaseY = 168000000;

    static pz::Vec2<int> Base() { return pz::Vec2<int>(kBaseX, kBaseY); }
    // The first point north of the base that is the given whole metres away.
    static pz::Vec2<int> North(uint32 metres)
    {
        int lo = 0, hi = 1 << 22;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (CWGS84Utils::GetGlobalDistMWGS84(Base(), pz::Vec2<int>(kBaseX, kBaseY + mid)) >= metres ? hi : lo) = mid;
        }
        return pz::Vec2<int>(kBaseX, kBaseY + hi);
    }
    // The names in deque order.
    std::vector<std::u16string> Names()
    {
        std::vector<std::u16string> out;
        for (TLocationData& r : Recs())
            out.push_back(r.m_Name.GetString());
        return out;
    }
    // The reference list over the records at the given deque positions.
    void RefsOf(std::initializer_list<size_t> positions) { RefsOf(std::vector<size_t>(positions)); }
    void RefsOf(const std::vector<size_t>& positions)
    {
        m_pResults->m_resultRefs.clear();
        for (size_t p : positions)
            m_pResults->m_resultRefs.push_back(Recs().begin() + p);
    }
    // No records and no references.
    void Clear()
    {
        m_pResults->m_resultRefs.clear();
        Recs().clear();
    }
};

} // namespace qortest
