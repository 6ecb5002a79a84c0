// The final order of address results: house numbers by number, crossings and localities by name.
// The address search reads each level into the list itself, so these sorts move whole records,
// not references.
#include <Search/SSearchResults.h>

#include <Platform/STL/stl_algo.h>
#include <Search/SSearchEngine.h>

#include "SResultFields.h"

namespace resultorder {

constexpr uint8 kModeAddress = 2;
constexpr uint16 kStageHouseNumbers = 0x4000;
constexpr uint16 kStageCrossings = 0x8000;

// The field accessors in sresult take a mutable reference while the sort hands over const ones;
// the comparators below only read through the result.
TLocationData& Mut(const TLocationData& r) { return const_cast<TLocationData&>(r); }

int NameOrder(const TLocationData& a, const TLocationData& b)
{
    return pz::wcscmp(a.m_Name.GetPtr(), b.m_Name.GetPtr());
}

// Keys in falling weight: item id ascending, matched components descending, name, rank descending.
// Two records of one id with 3 and 2 matched components put the 3 first, whatever their names.
bool HouseBefore(const TLocationData& ca, const TLocationData& cb)
{
    TLocationData& a = Mut(ca);
    TLocationData& b = Mut(cb);
    if (a.m_itemId != b.m_itemId)
        return a.m_itemId < b.m_itemId;
    if (sresult::MatchedComponents(a) != sresult::MatchedComponents(b))
        return sresult::MatchedComponents(a) > sresult::MatchedComponents(b);
    if (const int names = NameOrder(a, b))
        return names < 0;
    return sresult::Rank(a) > sresult::Rank(b);
}

// Records without the fuzzy flag come first, even when their type is higher or their name later;
// type, then name, decide within each half.
bool NameBefore(const TLocationData& ca, const TLocationData& cb)
{
    TLocationData& a = Mut(ca);
    TLocationData& b = Mut(cb);
    const bool partialA = sresult::FuzzyMatch(a) != 0, partialB = sresult::FuzzyMatch(b) != 0;
    if (partialA != partialB)
        return !partialA;
    if (sresult::Type(a) != sresult::Type(b))
        return sresult::Type(a) < sresult::Type(b);
    return NameOrder(a, b) < 0;
}

} // namespace resultorder

// Records move within the list, so an index or pointer into it taken before the call may name
// another record afterwards.
void CSSearchResults::SortResults(pz::deque<TLocationData>& list)
{
    using namespace resultorder;
    // This branch does not pass the list on.
    if (!m_engine || m_engine->m_searchKind != kModeAddress) {
        SortFTResults(false);
        return;
    }
    const uint16 stage = m_engine->m_objectClasses;
    // The house number bit is tested first: a stage of 0xC000, with both bits set, sorts as house
    // numbers.
    if (stage & kStageHouseNumbers)
        SortHnResults(list);
    else if (stage & kStageCrossings)
        SortCrossResults(list);
    else
        SortAlphaResults(list);
}

void CSSearchResults::SortHnResults(pz::deque<TLocationData>& list)
{
    pz::hsort(list.begin(), list.end(), resultorder::HouseBefore);
}

void CSSearchResults::SortCrossResults(pz::deque<TLocationData>& list)
{
    pz::hsort(list.begin(), list.end(), resultorder::NameBefore);
}

void CSSearchResults::SortAlphaResults(pz::deque<TLocationData>& list) { SortCrossResults(list); }
