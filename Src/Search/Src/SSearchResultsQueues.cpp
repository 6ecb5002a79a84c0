// The candidate queues of one search run: bounds, orders, the bounded insertion, the flush of a
// map's hit table, the trim before reading, the admission probe and the retry decision.
#include <Search/SSearchResults.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/STL/stl_algo.h>
#include <Search/SIndexSearcher.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>

#include <algorithm>
#include <cmath>

namespace {

// Queue of kinds 0..10; 255 (unclassified) goes to queue 0 as well.
constexpr uint8 kKindQueue[11] = {0, 0, 0, 1, 2, 3, 3, 3, 4, 2, 5};

// Keys 1 to 5 of the ranking order: -1 a first, 1 b first, 0 undecided. In the trim order key 4
// decides only for the candidate with the higher exact count.
int CompareKeys(const Candidate& a, const Candidate& b, bool trim)
{
    // Keys run from strongest to weakest, and the first one that differs decides: more hits, plain
    // before partial, higher class rank, more exact hits, and last the inexact flag.
    if (a.m_hitCount != b.m_hitCount)
        return a.m_hitCount > b.m_hitCount ? -1 : 1;
    if (a.m_partialHit != b.m_partialHit)
        return a.m_partialHit ? 1 : -1;
    if (a.m_classRank != b.m_classRank)
        return a.m_classRank > b.m_classRank ? -1 : 1;
    if (a.m_exactHitCount != b.m_exactHitCount && (!trim || a.m_exactHitCount > b.m_exactHitCount))
        return a.m_exactHitCount > b.m_exactHitCount ? -1 : 1;
    // In the ranking order both counts are equal by now, so testing a covers b too. When all hits
    // are exact the flag is skipped and the caller falls back to distance.
    if (a.m_hitCount != a.m_exactHitCount && a.m_inexactHit != b.m_inexactHit)
        return a.m_inexactHit ? 1 : -1;
    return 0;
}

// Heap sorts want "a strictly before b"; the orders rank full ties before each other both ways.
template <CSSearchResults::TOrder order> bool Strictly(const Candidate& a, const Candidate& b)
{
    return !order(b, a);
}

bool HasGaps(uint32 mask)
{
    // __builtin_ctz is undefined for 0, so the empty mask has to leave first.
    if (mask == 0)
        return false;
    const uint32 run = mask >> __builtin_ctz(mask);
    // Adding 1 to an unbroken run of ones clears all of it: 0110 shifts to 11, and 11 & 100 is 0,
    // so no gap. 1010 shifts to 101, and 101 & 110 is 100, so there is a gap.
    return (run & (run + 1)) != 0;
}

} // namespace

bool CSSearchResults::Aborted()
{
    if (!m_engine || !m_engine->IsCancelled())
        return false;
    // The error is set here so that a caller only has to return false when this says true.
    m_engine->m_error = CSSearchEngine::kErrorCancelled;
    return true;
}

bool CSSearchResults::Init()
{
    const bool address = m_engine && m_engine->m_searchKind == 2;
    // Without search info m is 0, and queues 1, 2 and 4 of a text search then take nothing.
    const uint32 m = m_engine && m_engine->m_pSearchInfo ? m_engine->Input().m_maxMatches : 0;
    // An address search uses queue 0 alone, which takes up to 80 candidates; TrimPQs visits only
    // the first m_pqCount queues.
    m_pqCount = address ? 1 : uint8(kQueues);
    const uint32 address80[kQueues] = {80, 0, 0, 0, 0, 0};
    const uint32 text[kQueues] = {300, m, m, 40, m, 300};
    std::copy(address ? address80 : text, (address ? address80 : text) + kQueues, m_pqCapacity);
    return true;
}

uint32 CSSearchResults::QueueOfKind(uint8 kind)
{
    return kind < sizeof(kKindQueue) ? kKindQueue[kind] : 0;
}

bool CSSearchResults::RanksBefore(const Candidate& a, const Candidate& b)
{
    const int k = CompareKeys(a, b, false);
    // A full tie counts as "before" in both directions. The insertion therefore puts a new
    // candidate ahead of its equals, and a probe that ties with the last element of a full queue
    // is let in.
    return k != 0 ? k < 0 : a.m_distance <= b.m_distance;
}

// Like RanksBefore, but a may be farther away than b by its own bonus: with distance 1200 and
// bonus 500 it still passes against a b at 1000.
bool CSSearchResults::RanksBeforeTolerant(const Candidate& a, const Candidate& b)
{
    const int k = CompareKeys(a, b, false);
    // The bonus sum wraps as the unsigned 32-bit value it is.
    return k != 0 ? k < 0 : a.m_distance <= uint32(b.m_distance + a.m_distanceBonus);
}

bool CSSearchResults::KindBefore(const Candidate& a, const Candidate& b)
{
    // Distance plays no part: the lower kind wins, and within a kind a plain hit beats a partial
    // one.
    return a.m_kind < b.m_kind || (a.m_kind == b.m_kind && !a.m_partialHit && b.m_partialHit);
}

bool CSSearchResults::TrimsBefore(const Candidate& a, const Candidate& b)
{
    const int k = CompareKeys(a, b, true);
    return k != 0 ? k < 0 : a.m_distance <= b.m_distance;
}

void CSSearchResults::CleanupPreviousFlush()
{
    // Every queue is emptied, not just the m_pqCount in use. m_bestLevel stays, because
    // FlushCandidates sets it right after this call.
    for (uint32 i = 0; i < kQueues; ++i) {
        m_pq[i].clear();
        m_pqPartial[i].clear();
    }
    m_hitMaskShapes = m_flushFlags = 0;
    m_flushedCount = m_flushedPlainCount = m_flushedPartialCount = 0;
}

void CSSearchResults::ClearSearchInfo()
{
    CleanupPreviousFlush();
    // With the best level back at 0, the next flush is taken whatever its level.
    m_bestLevel = 0;
}

bool CSSearchResults::AreQueuesEmpty() const
{
    for (uint32 i = 0; i < kQueues; ++i)
        if (!m_pq[i].empty() || !m_pqPartial[i].empty())
            return false;
    return true;
}

bool CSSearchResults::CanRetrySearch()
{
    // The flags gather over the flushes at the best level, so a retry can be allowed even when the
    // queues hold candidates.
    return m_flushFlags != 0 || AreQueuesEmpty();
}

bool CSSearchResults::PushCandidateToPriorityQueue(Candidate& c, PQueue& q, uint32 bound, bool unbounded,
                                                   bool probeOnly, TOrder strict, TOrder tolerant)
{
    const size_t n = q.size();
    if (!unbounded && bound == 0) {
        // Nothing to compare with and no room: a queue of bound 0 takes nothing.
        if (!probeOnly)
            m_queueOverflow = true;
        return false;
    }
    // A probe changes neither the queue nor the overflow mark. A full queue is sorted, so its last
    // element is the only one to compare with.
    if (probeOnly)
        return unbounded || n < bound || strict(c, q.back());
    // Below the bound candidates are appended unsorted. The one sort happens when the size reaches
    // the bound; from then on the insertion below keeps the order, and the cuts never go below the
    // bound.
    if (unbounded || n < bound) {
        q.push_back(c);
        if (!unbounded && q.size() == bound)
            pz::hsort(q.begin(), q.end(), [strict](const Candidate& a, const Candidate& b) { return !strict(b, a); });
        return true;
    }
    // Set as soon as a candidate meets a full queue, even if that candidate then gets in.
    m_queueOverflow = true;
    if (!tolerant(c, q.back()))
        return false;
    // Distance bonuses could let the tail grow without end, so it is capped at ten times the
    // bound: 400 for a bound of 40.
    const size_t far = size_t(bound) * 10;
    if (c.m_distanceBonus != 0 && n >= far && strict(q.back(), c))
        return true; // kept as the queue's contract: the caller counts it as taken
    // Binary search for the first place c ranks before. With distances 10, 20, 30 and a new 20,
    // the middle sends hi to 0, then 10 sends lo to 1, so c lands ahead of the old 20. The indices
    // are signed because hi reaches -1 when c ranks first.
    ptrdiff_t lo = 0, hi = ptrdiff_t(n) - 1;
    while (lo <= hi) {
        const ptrdiff_t mid = (lo + hi) / 2;
        if (strict(c, q[size_t(mid)]))
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    q.insert(q.begin() + lo, c);
    // Past the bound an element stays only while it ties with the last one inside it, within its
    // distance bonus.
    const size_t p = std::max(size_t(lo), size_t(bound));
    // With bound 2 and otherwise equal keys, 15 joining 10 and 20 gives 10, 15, 20. The 20 is cut
    // without a bonus, but stays with a bonus of 5, since 20 <= 15 + 5.
    if (!tolerant(q[p], q[bound - 1]))
        q.erase(q.begin() + ptrdiff_t(p), q.end());
    if (c.m_distanceBonus != 0 && q.size() > far)
        q.erase(q.begin() + ptrdiff_t(far), q.end());
    return true;
}

bool CSSearchResults::Push(Candidate& c, bool forceLast, bool probeOnly)
{
    const uint32 queue = forceLast ? kLastQueue : QueueOfKind(c.m_kind);
    // Partial hits have queues of their own, so they never push out a plain hit here.
    PQueue* queues = c.m_partialHit ? m_pqPartial : m_pq;
    // Puts kind 1 ahead of kind 2, and both ahead of kind 0, when hit counts tie in their shared
    // queue 0. The bits are written into the caller's candidate, so a reused one needs its class
    // rank reset before each push.
    if (c.m_kind == 1)
        c.m_classRank |= 2;
    else if (c.m_kind == 2)
        c.m_classRank |= 1;
    return PushCandidateToPriorityQueue(c, queues[queue], m_pqCapacity[queue], queue == kLastQueue, probeOnly,
                                        RanksBefore, RanksBeforeTolerant);
}

bool CSSearchResults::Push(Candidate& c, bool probeOnly)
{
    // Plain and partial hits share one queue here, and KindBefore separates them.
    return PushCandidateToPriorityQueue(c, m_pq[0], m_pqCapacity[0], false, probeOnly, KindBefore, KindBefore);
}

bool CSSearchResults::CanAddCandidates()
{
    Candidate probe;
    probe.m_kind = 1;
    if (m_engine && m_engine->m_searchKind == 2)
        return Push(probe, true);
    const uint32 tokens = m_engine && m_engine->m_pTokens ? uint32(m_engine->m_pTokens->m_tokens.size()) : 0;
    // The probe is as good as a candidate can be, with each token hit exactly. If even this one
    // finds no place in a plain queue, the answer is no.
    probe.m_hitCount = probe.m_exactHitCount = uint8(tokens & 0x7F);
    probe.m_distance = GetDistanceToMapRectangle();
    // Kind 10 goes to the unbounded queue, which takes anything.
    for (uint8 kind = 1; kind <= 9; ++kind) {
        probe.m_kind = kind;
        // Repeats the class ranks Push would give, because the loop bypasses Push.
        probe.m_classRank = kind == 1 ? 2 : kind == 2 ? 1 : 0;
        const uint32 queue = QueueOfKind(kind);
        if (PushCandidateToPriorityQueue(probe, m_pq[queue], m_pqCapacity[queue], false, true, RanksBefore,
                                         RanksBeforeTolerant))
            return true;
    }
    return false;
}

bool CSSearchResults::FlushCandidates(bool hashedIndex, uint32 ignored, uint32 level, uint8 flags,
                                      CSEstimationHashTable& estimation)
{
    (void)ignored;
    CSSearchHashTable& table = m_hashTable;
    // Every way out leaves the table empty, a failed one too: the next map starts from nothing.
    struct TClearOnExit {
        CSSearchHashTable& table;
        ~TClearOnExit() { table.Clear(); }
    } clear{table};
    // Only the highest level seen counts. For levels 2, 3, 2 the second flush discards the first
    // one's candidates and the third adds nothing; equal levels add up.
    if (level > m_bestLevel) {
        CleanupPreviousFlush();
        m_bestLevel = uint8(level);
    } else if (level < m_bestLevel) {
        return true;
    }
    // Taken after the level test, so a flush that is ignored leaves no flags, but before the
    // empty-table test, so a flush without hits still does.
    m_flushFlags |= flags;
    CSSearchMaps* maps = m_engine ? m_engine->m_pMaps : nullptr;
    const bool tiles = maps && maps->HasMapCapability(8);

    const bool address = m_engine && m_engine->m_searchKind == 2;
    const CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr;
    uint32 queryMask = 0xFFFFFFFFu, flaggedMask = 0;
    uint8 levelLimit = 0x7F;
    if (tokens) {
        for (const CSKeywordTokens::Token& t : tokens->m_tokens) {
            // In an address search, tokens that begin with a dot are taken out of the mask, so
            // they count neither in the gap tests nor as required hits.
            if (address && t.m_text.GetLength() > 0 && t.m_text.GetString()[0] == u'.')
                queryMask &= ~uint32(t.m_mask);
            if (t.m_kind & CSKeywordTokens::kKindCJ)
                flaggedMask |= uint32(t.m_mask);
        }
        levelLimit = tokens->m_matchedTokens;
    }
    const bool postalCodes = address && m_engine->m_pSearchInfo && (m_engine->Input().m_detailLevels & 0x40) != 0;
    const bool keepUnmatched = m_engine && (m_engine->m_objectClasses & 0x40) != 0;
    const pz::Vec2<int> ref = m_engine ? m_engine->m_position : pz::Vec2<int>(0, 0);
    const pz::Vec2<int> scaledRef(int(ScaledLongitude(ref.x, ref.y)), ref.y);

    if (table.m_count == 0)
        return true;
    if (Aborted())
        return false;

    const int32 mapIndex = maps ? maps->GetSelectedSlot() : 0;
    const bool wide = maps && maps->WideHashEntries();
    // One candidate serves all entries, so a field the loop does not set keeps its earlier value.
    Candidate c;
    uint32 considered = 0, accepted = 0;
    uint32 lastTile = 0, tileDistance = 0;
    // Needed because lastTile starts at 0, which may equal the first entry's tile id.
    bool haveTile = false;
    uint8 head[CSSearchMaps::kDistanceRecord];
    for (uint32 i = 0; i < table.m_count; ++i) {
        if (Aborted())
            return false;
        const CSSearchHashTable::Item& e = table.m_entries[i];
        if ((hashedIndex && !(e.m_flags & 4)) || (!keepUnmatched && (e.m_primaryHitCount & 0x3F) == 0) ||
            (table.m_filterMode == 3 && (e.m_flags & 0x10)))
            continue;
        uint32 index = e.m_recordIndex;
        // Without a hashed index the entry holds a slot of the estimation table, which has to be
        // translated to the record index; a slot outside the table becomes the last index.
        if (!hashedIndex)
            index = estimation.m_slotIds && e.m_recordIndex < estimation.m_hashSize ? estimation.m_slotIds[e.m_recordIndex]
                                                                                   : 0xFFFFFFFFu;
        // The last index lies in no kind's range: kind 10 when the map has one, else 9.
        const uint8 kind = maps ? maps->GetIndexKind(index) : 9;
        if (postalCodes && kind != 4)
            continue;

        c.m_kind = kind;
        c.m_partialHit = (e.m_flags & 1) != 0;
        c.m_inexactHit = (e.m_flags & 2) != 0;
        c.m_tokenMask = e.m_primaryHits | e.m_extraHits;
        c.m_objectTokenMask = e.m_secondaryHits;
        c.m_hnHitCount = e.m_hnHitCount & 0x3F;
        c.m_extraHitCount = e.m_extraHitCount & 0x3F;
        c.m_auxTokenMask = e.m_hnHits;
        // True when the place hits are not empty and the contained hits are either empty or a
        // proper subset of them: 111 with 011 passes, 111 with 111 or with 1000 does not.
        c.m_maskContained = e.m_placeHits != 0 &&
                            (e.m_containedHits == 0 || (e.m_placeHits != e.m_containedHits &&
                                                        (e.m_placeHits & e.m_containedHits) == e.m_containedHits));
        // Each mask is tested by itself; gaps that appear only in their union do not count.
        const bool gaps = HasGaps(queryMask & e.m_primaryHits) || HasGaps(queryMask & e.m_allHits) ||
                          HasGaps(queryMask & e.m_hnHits) || HasGaps(queryMask & e.m_extraHits);
        c.m_maskHasGaps = gaps;
        c.m_hasRequiredTokens = flags == 0 || (queryMask & e.m_requiredHits) != 0;
        c.m_requiredTokenHits = queryMask & e.m_requiredHits;
        m_hitMaskShapes |= gaps ? 2 : 1;
        // For kind 6, the hn hits plus the flagged tokens that none of the four masks hit: flagged
        // 1100 with only hn hits 0100 gives 1100.
        c.m_missingTokenMask =
            kind == 6 ? e.m_hnHits | (flaggedMask & ~(e.m_primaryHits | e.m_allHits | e.m_hnHits | e.m_extraHits)) : 0;
        c.m_classRank = 0;
        // An inexact hit counts as partial here, although flag 1 alone chooses the partial queues.
        if (e.m_flags & 3)
            ++m_flushedPartialCount;
        else
            ++m_flushedPlainCount;
        ++m_flushedCount;
        if (!address) {
            c.m_hitCount = e.m_primaryHitCount & 0x3F;
            // The exact count is capped by the matched-token limit: 3 hits under a limit of 2
            // count as 2.
            c.m_exactHitCount = std::min<uint32>(levelLimit, e.m_allHitCount & 0x3F) & 0x7F;
            c.m_distanceBonus = kind == 6 ? kStreetDistanceBonus : 0;
        }
        c.m_mapIndex = uint16(mapIndex);
        c.m_recordId = index;

        if (address) {
            ++considered;
            accepted += Push(c, false) ? 1 : 0;
            continue;
        }
        if (tiles) {
            if (!haveTile || e.m_tileId != lastTile) {
                tileDistance = GetDistanceToSquare(e.m_tileId);
                lastTile = e.m_tileId;
                haveTile = true;
            }
            c.m_distance = tileDistance;
        } else {
            uint64 id = index;
            // A failed hash lookup ends the whole flush, while an unreadable coordinate below
            // skips just that entry.
            if (hashedIndex && (!maps || !maps->ReadLsdHashInfo(index, id, wide)))
                return false;
            TLocationData at;
            if (!maps || !maps->ReadLocationCoordinate(id, at, head))
                continue; // the map layer logged it and set error 1
            c.m_distance = GetDistance(at.m_Pos, scaledRef, true);
        }
        // Counted only once the distance is known, so a skipped entry does not pass for a rejected
        // one.
        ++considered;
        accepted += Push(c, (e.m_flags & 8) != 0, false) ? 1 : 0;
    }
    if (accepted < considered)
        m_candidatesRejected = true;
    return true;
}

// Makes record ids and distances final, then cuts queues 2 and 3. Call it once per filled set of
// queues: it overwrites hash indices with record ids, and a second pass would look those ids up as
// indices.
bool CSSearchResults::TrimPQs()
{
    CSSearchMaps* maps = m_engine ? m_engine->m_pMaps : nullptr;
    const uint32 m = m_engine && m_engine->m_pSearchInfo ? m_engine->Input().m_maxMatches : 0;
    const pz::Vec2<int> ref = m_engine ? m_engine->m_position : pz::Vec2<int>(0, 0);
    // The candidate's own map: record ids and indices mean something only there.
    auto load = [maps](const Candidate& c) {
        return int32(c.m_mapIndex) == maps->GetSelectedSlot() || maps->Load(int(c.m_mapIndex));
    };
    uint8 head[CSSearchMaps::kDistanceRecord];
    for (PQueue* queues : {m_pq, m_pqPartial}) {
        for (uint32 qi = 0; qi < m_pqCount && qi < kQueues; ++qi) {
            if (Aborted())
                return false;
            PQueue& q = queues[qi];
            if (q.empty() || !maps)
                continue;
            if (maps->HasMapCapability(8)) {
                for (Candidate& c : q) {
                    if (Aborted())
                        return false;
                    uint64 id = 0;
                    if (!load(c) || !maps->ReadLsdHashInfo(uint32(c.m_recordId), id, maps->WideHashEntries()))
                        return false;
                    c.m_recordId = id;
                }
            }
            // Only queues 2 and 3 are cut to M. A queue that already fits is left as it is, which
            // saves reading a coordinate for each of its candidates.
            if ((qi != 2 && qi != 3) || q.size() <= m)
                continue;
            for (Candidate& c : q) {
                if (Aborted())
                    return false;
                TLocationData at;
                if (!load(c) || !maps->ReadLocationCoordinate(c.m_recordId, at, head))
                    return false;
                // Replaces the distance from the flush, which may be that of a whole tile, before
                // the sort relies on it.
                c.m_distance = CWGS84Utils::GetGlobalDistMWGS84(ref, at.m_Pos);
            }
            pz::hsort(q.begin(), q.end(), Strictly<TrimsBefore>);
            size_t cut = m;
            // The test for 0 guards q[m - 1]; with M at 0 the cut stays at 0 and the queue is
            // emptied.
            if (qi == 3 && m > 0) {
                // Past the first M, a candidate stays unless it is worse than candidate M-1 on
                // the first ranking key where they differ; distance does not count.
                const Candidate& last = q[m - 1];
                // The queue is sorted, so the first worse candidate ends the scan. With M = 2 and
                // hit counts 3, 3, 3, 2 the third stays and the fourth is cut. Fewer exact hits
                // alone do not make a candidate worse.
                for (; cut < q.size(); ++cut) {
                    const Candidate& c = q[cut];
                    bool worse = false;
                    if (c.m_hitCount != last.m_hitCount)
                        worse = c.m_hitCount < last.m_hitCount;
                    else if (c.m_partialHit != last.m_partialHit)
                        worse = c.m_partialHit;
                    else if (c.m_classRank != last.m_classRank)
                        worse = c.m_classRank < last.m_classRank;
                    else if (c.m_exactHitCount <= last.m_exactHitCount && c.m_hitCount != c.m_exactHitCount &&
                             c.m_inexactHit != last.m_inexactHit)
                        worse = c.m_inexactHit;
                    if (worse)
                        break;
                }
            }
            q.erase(q.begin() + ptrdiff_t(cut), q.end());
        }
    }
    return true;
}
