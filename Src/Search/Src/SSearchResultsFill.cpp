// The reading of a free-text run: the queue winners read from the maps into records, each
// admitted, levelled and ranked by its queue, then the fixed chain of clean-ups, merges and
// orderings, and the result list replaced by what survives.
#include <Search/SSearchResults.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Search/LocationEngine.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "SResultFields.h"

// A macro, so that the file and line in the log are those of the caller.
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace resultfill {

constexpr int kDropped = 120;
constexpr uint8 kRankUnknown = 120;
constexpr uint8 kRankProvinceMissed = 110;
constexpr uint8 kRankStreetByName = 40;
constexpr uint8 kTypeUnknown = 100;
constexpr uint32 kNearby = 99999;
constexpr uint8 kReadPlain = 2;
constexpr uint8 kReadHouses = 15;

// Queues 2 (settlements and postal codes) and 3 (addresses) read past the request's maximum only
// within the distance already covered.
bool DistanceAdmitted(uint32 queue) { return queue == 2 || queue == 3; }

// Whether the request's category set selects category: its word inside the set's window and the
// category's bit set there. An empty set selects none.
bool CategorySelected(const TSearchInput& input, uint16 category)
{
    // Category 103 lies in word 3, bit 7. With a window starting at word 2, that is bit 7 of
    // m_poiCategoryBits[1]. The size test also covers a window wider than the stored bits.
    const uint64 w = category / 32u;
    if (w < input.m_poiCategoryFirstWord || w >= input.m_poiCategoryEndWord)
        return false;
    const uint64 index = w - input.m_poiCategoryFirstWord;
    return index < input.m_poiCategoryBits.size() && (input.m_poiCategoryBits[size_t(index)] >> (category % 32u) & 1u);
}

// Ascending by rank, type, category, signed distance and name.
bool ReadOrderBefore(const pz::deque<TLocationData>::iterator& a, const pz::deque<TLocationData>::iterator& b)
{
    // Puts records of one rank, type, category and distance side by side, which
    // RemoveDuplicateRecords needs because it compares neighbours only.
    TLocationData& x = *a;
    TLocationData& y = *b;
    if (sresult::Rank(x) != sresult::Rank(y))
        return sresult::Rank(x) < sresult::Rank(y);
    if (sresult::Type(x) != sresult::Type(y))
        return sresult::Type(x) < sresult::Type(y);
    if (sresult::Category(x) != sresult::Category(y))
        return sresult::Category(x) < sresult::Category(y);
    if (x.m_distance != y.m_distance)
        return x.m_distance < y.m_distance;
    return x.m_Name.Compare(y.m_Name.GetString()) < 0;
}

} // namespace resultfill

uint32 CSSearchResults::CurrentMapVersion() const
{
    DBReader::CDBReader* reader = m_engine && m_engine->m_pTools ? m_engine->m_pTools->GetReader() : nullptr;
    // Without an engine, tools or reader the version is 0, and that is what a record read then
    // would carry.
    return reader ? reader->GetMapVer() : 0;
}

void CSSearchResults::ReferAll(pz::deque<TLocationData>& list)
{
    // The references are iterators into list, so they are taken only once reading is over: the
    // reader may clear the whole list when a better match level turns up.
    m_resultRefs.clear();
    m_resultRefs.reserve(list.size());
    for (auto it = list.begin(); it != list.end(); ++it)
        m_resultRefs.push_back(it);
}

bool CSSearchResults::FillLocations(CSearchResults* results, const bool& estimateAddresses)
{
    using namespace resultfill;
    if (!Answer("FillLocations", true))
        return false;
    m_estimateAddresses = estimateAddresses;
    Answer("GenerateStreetNameFilter", true);
    GenerateStreetNameFilter();
    if (!Answer("TrimPQs", true) || !TrimPQs()) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error trimming PQs!", "Search", PZ_FUNC_NAME);
        return false;
    }
    // Reset once per run and not per queue array, so that the plain and the partial queues compete
    // for the same best level.
    m_bestLevel = 0;
    pz::deque<TLocationData> list;
    // The references point into the read list, which ends with this call.
    struct ForgetRefs {
        pz::vector<pz::deque<TLocationData>::iterator>& refs;
        // Declared after list, the guard is destroyed before it, so the iterators are cleared
        // while their records still exist, on the early returns as well.
        ~ForgetRefs() { refs.clear(); }
    } forget{m_resultRefs};
    if (!Answer("FillLocations_ReadItems", true) || !FillLocations_ReadItems(list)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error prefiltering objects!", "Search", PZ_FUNC_NAME);
        return false;
    }
    if (!Answer("FilterHns_Locations", true) || !FilterHns_Locations())
        return false;
    Answer("RemovePoorResults", true);
    // Takes out the references that duplicate removal and the tail demotion marked with rank 120;
    // rank 110 still passes. It is repeated after SortResults for ranks that have reached the
    // limit by then.
    RemovePoorResults(kDropped);
    Answer("CalculateContourSurfaces", true);
    CalculateContourSurfaces(list);
    if (Aborted())
        return false;
    Answer("SortResults", true);
    SortResults(list);
    Answer("RemovePoorResults", true);
    RemovePoorResults(kDropped);
    Answer("CalculateHNFootPoints", true);
    CalculateHNFootPoints(list);
    if (Aborted())
        return false;
    Answer("Truncate", true);
    Truncate(list, int(m_engine->m_maxResults));
    if (Aborted())
        return false;
    // The caller's results are first touched here, so a run that fails or is aborted earlier
    // leaves the previous locations in place. What gets published is list itself, not the order
    // held in m_resultRefs.
    results->m_locations.clear();
    results->m_locations = list;
    Answer("Published", true);
    return true;
}

bool CSSearchResults::FillLocations_ReadItems(pz::deque<TLocationData>& list)
{
    // A queue array that fails or aborts keeps what it read; the abort check below ends the run.
    Answer("ReadQueues", true);
    FillLocations_ReadItems_FromPqList(list, m_pq);
    // Partial matches are read only when they are at least as many as the plain ones. Otherwise
    // they are taken out of m_flushedCount, which the object picker receives later: 14 flushed
    // with 10 plain and 4 partial becomes 10. The inner test keeps the subtraction from going
    // below zero.
    if (m_flushedPartialCount >= m_flushedPlainCount) {
        Answer("ReadPartialQueues", true);
        FillLocations_ReadItems_FromPqList(list, m_pqPartial);
    } else if (m_flushedPartialCount <= m_flushedCount) {
        m_flushedCount -= m_flushedPartialCount;
    }
    if (!Answer("ResolveSubstringMatches", true) || !ResolveSubstringMatches(list))
        return false;
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> %u locations filled up from PQs", "Search", PZ_FUNC_NAME,
               unsigned(list.size()));
    if (Aborted())
        return false;
    ReferAll(list);
    // The chain stops at the first step that fails, and the later ones then do not run. These
    // steps come before the sort, so they see the references in reading order.
    if (!Answer("CleanupInterpolatedAddresses", true) || !CleanupInterpolatedAddresses(list) ||
        !Answer("CleanupAddressesWithSuboptimalAdminMatches", true) ||
        !CleanupAddressesWithSuboptimalAdminMatches(list) || !Answer("MergeRecordsById", true) ||
        !MergeRecordsById(list) || !Answer("MergeRecordsByWikiInfo", true) || !MergeRecordsByWikiInfo(list) ||
        !Answer("MergeRecordsByShield", true) || !MergeRecordsByShield(list) ||
        !Answer("MergeDistantObjects", true) || !MergeDistantObjects(list))
        return false;
    pz::hsort(m_resultRefs.begin(), m_resultRefs.end(), resultfill::ReadOrderBefore);
    struct Join {
        const char* step;
        uint8 rank;
        bool byContour;
        bool keepCentre;
    };
    // The joins run in this order. Ranks 8, 50 and 5 are also the ones at which
    // RemoveDuplicateRecords ends its walk, so a change to these ranks has to be matched there;
    // rank 15 does not end it.
    static const Join kJoins[] = {
        {"MergeRecords(8)", 8, true, true},
        {"MergeRecords(50)", 50, true, true},
        {"MergeRecords(5)", 5, false, true},
        {"MergeRecords(15)", 15, false, false},
    };
    for (const Join& join : kJoins)
        if (!Answer(join.step, true) || !MergeRecords(list, join.rank, join.byContour, join.keepCentre))
            return false;
    if (!Answer("ResolvePartiallyMatchedTokens", true) || !ResolvePartiallyMatchedTokens())
        return false;
    if (Aborted())
        return false;
    // Has to run before SortFTResults, which reorders the references and would separate the
    // neighbours compared here. Duplicates are only marked with rank 120 and stay referenced until
    // FillLocations removes them.
    if (!Answer("RemoveDuplicateRecords", true) || !RemoveDuplicateRecords(list))
        return false;
    // An abort inside the final order is seen again by the filter, which then fails.
    Answer("SortFTResults", true);
    SortFTResults(true);
    if (!Answer("FilterFuzzyResults", true) || !FilterFuzzyResults())
        return false;
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> %u locations remained after pre filtering", "Search", PZ_FUNC_NAME,
               unsigned(list.size()));
    return true;
}

// Appends to list the records of the best match level seen so far. On false the records already
// read stay in list, and the caller carries on to its own abort check.
bool CSSearchResults::FillLocations_ReadItems_FromPqList(pz::deque<TLocationData>& list, PQueue* queues)
{
    using namespace resultfill;
    pz::vector<pz::StringW> words, auxWords;
    unsigned fullMask = 0, auxMask = 0;
    GenerateTokenList(words, fullMask, auxWords, auxMask);
    if (m_pqCount == 0)
        return true;
    if (Aborted())
        return false;
    CSSearchMaps* maps = m_engine->m_pMaps;
    const TSearchInput& input = m_engine->Input();
    const uint32 maxMatches = input.m_maxMatches;
    pz::vector<TLocationData> records;
    for (uint32 q = 0; q < m_pqCount && q < kQueues; ++q) {
        // The farthest record accepted from this queue so far; each queue starts again from 0.
        uint32 maxDist = 0;
        PQueue& queue = queues[q];
        for (size_t i = 0; i < queue.size(); ++i) {
            Candidate& c = queue[i];
            if (Aborted())
                return false;
            // With a maximum of 10, indexes 0 to 10 pass regardless. After that, with maxDist 4000
            // and a bonus of 500, a candidate at 4400 is read and one at 4600 is skipped. Skipping
            // does not end the loop, since a later candidate may still be near enough.
            if (DistanceAdmitted(q) && i > maxMatches && c.m_distance > uint32(maxDist + c.m_distanceBonus))
                continue;
            // Candidates of different maps can be mixed in one queue, so the map is switched only
            // when the selected slot differs. A map that fails to load ends the reading of the
            // remaining queues too.
            if (int32(c.m_mapIndex) != maps->GetSelectedSlot() && !maps->Load(int(c.m_mapIndex)))
                return false;
            const uint8 mode =
                q == 3 && c.m_hitCount != 0 && (m_hnTokenMask != 0 || c.m_missingTokenMask != 0) ? kReadHouses
                                                                                                    : kReadPlain;
            records.clear();
            if (!maps->ReadLocations(c, records, mode)) {
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Location read failed by offset = %u", "Search", PZ_FUNC_NAME,
                           unsigned(c.m_recordId));
                return false;
            }
            for (TLocationData& r : records) {
                // Kept aside because the record's own count is overwritten with the combined one
                // below.
                const uint32 h0 = sresult::HitCount(r);
                if (c.m_hnHitCount > h0)
                    continue;
                if (sresult::IsPoi(r) && !CategorySelected(input, sresult::Category(r)))
                    continue;
                sresult::FuzzyMatch(r) = c.m_partialHit;
                sresult::FuzzyMatch2(r) = c.m_inexactHit;
                uint32 exact = c.m_exactHitCount;
                // With 2 exact hits, a house number count of 1, missing tokens and h0 of 3, exact
                // becomes 4. A candidate hit count of 3 then gives 6 hits, capped at 4, so the
                // stored count does not exceed the exact one.
                if (c.m_missingTokenMask != 0 && h0 > c.m_hnHitCount)
                    exact += h0 - c.m_hnHitCount;
                sresult::ExactHitCount(r) = uint8(exact);
                const uint32 hits = uint32(c.m_hitCount) + h0;
                sresult::HitCount(r) = uint8(hits < exact ? hits : exact);
                const uint8 level = sresult::ExactHitCount(r);
                // Only records of the highest level survive: levels 2, 2, 3, 2 leave just the
                // third. The nearby count is reset together with the list because it counts
                // records in it.
                if (level > m_bestLevel) {
                    m_nearbyCount = 0;
                    list.clear();
                    m_bestLevel = level;
                } else if (level < m_bestLevel) {
                    continue;
                }
                sresult::RecordId(r) = c.m_recordId;
                r.m_mapVersion = CurrentMapVersion();
                sresult::MapIndex(r) = c.m_mapIndex;
                // Set before the ranking below, so a ranking method called there finds 110 already
                // in the record.
                if (!CheckProvinceMatch(r, r.m_Name))
                    sresult::Rank(r) = kRankProvinceMissed;
                const uint8 type = sresult::Type(r);
                // The type is tested before the queue, so an administrative area found in the
                // address queue is still ranked as an area. An unknown type gets 120 and is
                // dropped later, yet it has already taken part in the level comparison above.
                if (type == kTypeUnknown)
                    sresult::Rank(r) = kRankUnknown;
                else if (type == sresult::kTypeAdminArea)
                    RankAdmin(r);
                else if (q == 0)
                    RankCity(r);
                else if (q == 1)
                    RankSettlement(r);
                else if (q == 2 && c.m_kind == 4)
                    RankZip(r);
                else if (q == 3)
                    RankAddress(r);
                else if (sresult::StreetNameMatch(r) && type == sresult::kTypeStreet)
                    sresult::Rank(r) = kRankStreetByName;
                else
                    RankPoi(r, q == 4 || q == 5);
                MatchTokensOnObject(r, c, words, fullMask, auxWords, auxMask);
                PatchMatchInfo(r);
                // Measured to the record's own position, not taken from the candidate. Only
                // accepted records get this far, so rejected ones never widen maxDist for the
                // admission test.
                const uint32 distance = CWGS84Utils::GetGlobalDistMWGS84(m_engine->m_position, r.m_Pos);
                r.m_distance = int32(distance);
                if (distance > maxDist)
                    maxDist = distance;
                if (distance <= kNearby)
                    ++m_nearbyCount;
                list.push_back(r);
                if (Aborted())
                    return false;
            }
        }
    }
    return true;
}
