// The rank classes of result records from their match and kind, and the removal of admin
// segments that only repeat the object itself.
#include <Search/SSearchResults.h>

#include <Search/SSearchEngine.h>

#include "SResultFields.h"

namespace resultranks {

// Search flag that keeps the ranks of records no query token hit.
constexpr uint16 kKeepUnmatchedRanks = 0x40;
constexpr uint8 kDroppedRank = 120;
constexpr uint8 kRankUnmatchedPlace = 110;
constexpr uint16 kCategoryCountry = 11;
constexpr uint16 kCategoryState = 13;

bool Matched(TLocationData& r) { return sresult::HitCount(r) != 0; }

// The rank of an unmatched record, unless the search keeps those as they are.
void UnmatchedDefault(const CSSearchEngine* engine, TLocationData& r, uint8 rank)
{
    if (!engine || !(engine->m_objectClasses & kKeepUnmatchedRanks))
        sresult::Rank(r) = rank;
}

// One rank for a matched record, the unmatched default for another.
void RankByMatch(const CSSearchEngine* engine, TLocationData& r, uint8 matched, uint8 unmatched)
{
    if (Matched(r))
        sresult::Rank(r) = matched;
    else
        UnmatchedDefault(engine, r, unmatched);
}

// Empties segment k (1-based) of the admin block of text that opens at open and closes at
// close; the semicolons stay and close moves back by what was removed. A segment of 0 or 1
// character, or one not closed by a ";" inside the block, stays.
void ClearSegment(pz::StringW& text, int32 open, int32& close, uint32 k)
{
    const char16_t* p = text.GetPtr();
    uint32 seen = 0;
    uint32 start = uint32(open + 1);
    for (uint32 i = start; i < uint32(close); ++i) {
        if (p[i] != u';')
            continue;
        if (++seen < k) {
            start = i + 1;
            continue;
        }
        const uint32 length = i - start;
        if (length > 1) {
            text.Remove(start, length);
            close -= int32(length);
        }
        return;
    }
}

} // namespace resultranks

void CSSearchResults::AdjustAdminInfo(TLocationData& record)
{
    using namespace resultranks;
    pz::StringW& text = record.m_Name;
    const int32 open = text.Find(u'[');
    int32 close = text.Find(u']');
    if (open < 0 || close < 0)
        return;
    if (sresult::Type(record) == sresult::kTypeAdminArea) {
        ClearSegment(text, open, close, 1);
        ClearSegment(text, open, close, 2);
        if (sresult::Category(record) != kCategoryState)
            ClearSegment(text, open, close, 3);
        if (sresult::Category(record) == kCategoryCountry)
            ClearSegment(text, open, close, 4);
        return;
    }
    // Segment 1 stays only when it begins with the record's own name.
    pz::StringW name = text.Left(uint32(open));
    name.TrimLeft();
    name.TrimRight();
    if (!name.IsEmpty() && text.Find(name.GetPtr(), uint32(open + 1)) != open + 1)
        ClearSegment(text, open, close, 1);
}

void CSSearchResults::RankCity(TLocationData& record)
{
    using namespace resultranks;
    if (!Matched(record)) {
        UnmatchedDefault(m_engine, record, kRankUnmatchedPlace);
        return;
    }
    static const uint8 kByClass[] = {2, 6, 20, 20};
    const uint8 type = sresult::Type(record);
    sresult::Rank(record) = type < sizeof kByClass ? kByClass[type] : 60;
    AdjustAdminInfo(record);
}

void CSSearchResults::RankSettlement(TLocationData& record)
{
    resultranks::RankByMatch(m_engine, record, 60, resultranks::kRankUnmatchedPlace);
}

void CSSearchResults::RankZip(TLocationData& record)
{
    resultranks::RankByMatch(m_engine, record, 15, resultranks::kDroppedRank);
}

void CSSearchResults::RankAddress(TLocationData& record)
{
    using namespace resultranks;
    // A house-number match ranks as an address whether or not a token hit the street.
    const uint8 hn = sresult::HnMatch(record);
    if (hn >= 1 && hn <= 5)
        sresult::Rank(record) = 5;
    else if (Matched(record))
        sresult::Rank(record) = 50;
    else
        UnmatchedDefault(m_engine, record, kDroppedRank);
}

void CSSearchResults::RankPoi(TLocationData& record, bool regularPoi)
{
    using namespace resultranks;
    if (!Matched(record)) {
        UnmatchedDefault(m_engine, record, kDroppedRank);
        return;
    }
    const uint16 category = sresult::Category(record);
    if (category == 229)
        sresult::Rank(record) = 7;
    else if (!regularPoi)
        sresult::Rank(record) = 90;
    else
        sresult::Rank(record) = category == 228 ? 8 : 70;
}

void CSSearchResults::RankAdmin(TLocationData& record)
{
    using namespace resultranks;
    // A partly or inexactly hit area below the state level is dropped unless addresses are being
    // estimated.
    if (!m_estimateAddresses && (sresult::FuzzyMatch(record) || sresult::FuzzyMatch2(record)) &&
        sresult::Category(record) > 12) {
        sresult::Rank(record) = kDroppedRank;
        return;
    }
    if (!Matched(record)) {
        UnmatchedDefault(m_engine, record, kRankUnmatchedPlace);
        return;
    }
    sresult::Rank(record) = 10;
    AdjustAdminInfo(record);
}
