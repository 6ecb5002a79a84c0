/*
 * Checks how scored hits travel through the result queues: a flush drains hash-table entries into
 * candidates, each candidate goes to one of six queues in a plain or a partial array, and a later
 * trim rereads and cuts them. The ordering functions are tested alone first, then bounded
 * insertion on a queue of its own, then the flush, the trim and the retry decision on the
 * fixture's results object. Queues, best level, flags and overflow marks live in that object and
 * survive from one flush to the next, so loops over cases call ClearSearchInfo before each flush.
 * Mode comes first, since it sets the queue bounds that pushes and trims obey.
 */
#include "Search/SearchResultsQueuesFixture.h"

#include <DBTools/WGS84Utils.h>
#include <QTreeTools/QTreeDef.h>

#include <memory>
#include <string>

namespace {
namespace SSearchResultsQueues_test {

using qortest::QueuesTest;
using Item = CSSearchHashTable::Item;

// Queues 1, 2 and 4 take the request's match limit, while 0, 3 and 5 keep 300, 40 and 300 whatever
// the limit is. Mode 2, the address search, has a single queue of 80 and ignores the limit: the 15
// passed in the first case shows up nowhere.
TEST_F(QueuesTest, BoundsFollowTheSearchMode)
{
    struct Case {
        uint8 mode;
        uint16 maxMatches;
        uint8 count;
        std::vector<uint32> bounds;
    };
    const Case cases[] = {
        {2, 15, 1, {80, 0, 0, 0, 0, 0}},
        {1, 15, 6, {300, 15, 15, 40, 15, 300}},
        {0, 7, 6, {300, 7, 7, 40, 7, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Mode(c.mode, c.maxMatches);
        EXPECT_EQ(m_pResults->m_pqCount, c.count);
        // All six entries are compared even when only one queue is in use, so the bounds of the
        // unused queues must be 0 and not left over from an earlier mode.
        EXPECT_EQ(std::vector<uint32>(m_pResults->m_pqCapacity, m_pResults->m_pqCapacity + 6), c.bounds);
    }
}

// Index ranges of the kinds and the queue each kind's hit lands in (kind ends 10..80, kind 10
// from 90 unless B9 is 0).
TEST_F(QueuesTest, KindsFromIndexRangesAndTheirQueues)
{
    struct Case {
        uint32 index;
        uint8 flags;
        bool noKind10;
        bool address;
        uint8 kind;
        uint32 queue;
    };
    // A range's end is exclusive: index 9 is still kind 1 and index 10 is kind 2. Kinds do not
    // rise with the index, for the fifth range (index 45) is kind 7, followed by 5, 6 and 8.
    // Several kinds share a queue: 1 and 2 use queue 0, 4 and 9 use queue 2, and 5, 6 and 7 use
    // queue 3.
    const Case cases[] = {
        {0, 4, false, false, 1, 0},   {9, 4, false, false, 1, 0},   {10, 4, false, false, 2, 0},
        {25, 4, false, false, 3, 1},  {35, 4, false, false, 4, 2},  {45, 4, false, false, 7, 3},
        {55, 4, false, false, 5, 3},  {65, 4, false, false, 6, 3},  {75, 4, false, false, 8, 4},
        {85, 4, false, false, 9, 2},  {90, 4, false, false, 10, 5}, {95, 4, true, false, 9, 2},
        // The extra index sends any kind to the last queue, except in an address search.
        {5, 4 | 8, false, false, 1, 5}, {35, 4 | 8, false, true, 4, 0}, {75, 4, false, true, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.address ? " address" : "") + (c.flags & 8 ? " extra" : ""));
        // An address search has only queue 0, which is why kind 4 lands there even with the extra
        // bit set.
        Mode(c.address ? 2 : 1);
        std::array<uint32, 9> bounds = kBounds;
        if (c.noKind10)
            bounds[8] = 0;
        // The bounds must be in place before the flush, because the kind is worked out from the
        // index at that moment. With the ninth bound at 0, index 95 falls to kind 9 instead of 10.
        m_pMaps->SetKindBounds(bounds);
        m_pResults->ClearSearchInfo();
        ASSERT_TRUE(Flush({Hit(c.index, 1, 1, c.flags)}));
        const std::vector<TQueued> q = Queued();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].c.m_kind, c.kind);
        EXPECT_EQ(q[0].queue, c.queue);
    }
    // A kind outside the known ones falls back to queue 0, so the result can still be used as a
    // queue number.
    EXPECT_EQ(CSSearchResults::QueueOfKind(255), 0u);
}

TEST_F(QueuesTest, RankingOrderKeyByKey)
{
    // Both strict answers are kept because the order is not antisymmetric: on a full tie each
    // candidate ranks before the other. The tolerant order differs from the strict one only in the
    // distance key, where A's bonus comes in.
    struct Case {
        const char* name;
        Candidate a, b;
        bool strictAB, strictBA, tolerantAB;
    };
    // Cand takes hit count, exact count, distance, bonus, partial, class rank and inexact. Where
    // an earlier key should decide, A is given the larger distance, so a wrong key order would
    // flip the result. The tolerant order compares A's distance with B's plus A's bonus: 300
    // passes against 200 + 150 = 350, and 400 does not. In the last case 0xFFFFFFFF + 2 wraps to
    // 1, so 5 fails the tolerant test though it passes the strict one.
    const Case cases[] = {
        {"more first-class hits", Cand(3, 3, 900), Cand(2, 3, 0), true, false, true},
        {"not partial first", Cand(2, 2, 900, 0, false), Cand(2, 2, 0, 0, true), true, false, true},
        {"higher class rank", Cand(2, 2, 900, 0, false, 2), Cand(2, 2, 0, 0, false, 1), true, false, true},
        {"more exact hits", Cand(2, 3, 900), Cand(2, 2, 0), true, false, true},
        // Key 5 counts only where A's hit count differs from its exact count.
        {"exact before inexact", Cand(2, 3, 900, 0, false, 0, false), Cand(2, 3, 0, 0, false, 0, true), true, false,
         true},
        {"inexactness ignored", Cand(2, 2, 10, 0, false, 0, true), Cand(2, 2, 20, 0, false, 0, false), true, false,
         true},
        {"nearer first", Cand(2, 2, 100), Cand(2, 2, 200), true, false, true},
        {"farther, within the bonus", Cand(2, 2, 300, 150), Cand(2, 2, 200), false, true, true},
        {"farther, beyond the bonus", Cand(2, 2, 400, 150), Cand(2, 2, 200), false, true, false},
        {"full tie", Cand(2, 2, 50), Cand(2, 2, 50), true, true, true},
        // The bonus sum wraps as an unsigned 32-bit value.
        {"bonus sum wraps", Cand(2, 2, 5, 2), Cand(2, 2, 0xFFFFFFFFu), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSSearchResults::RanksBefore(c.a, c.b), c.strictAB);
        EXPECT_EQ(CSSearchResults::RanksBefore(c.b, c.a), c.strictBA);
        EXPECT_EQ(CSSearchResults::RanksBeforeTolerant(c.a, c.b), c.tolerantAB);
    }
}

TEST_F(QueuesTest, KindAndTrimOrders)
{
    Candidate k1 = Cand(0, 0, 0), k2 = k1, k2partial = k1;
    k1.m_kind = 1;
    k2.m_kind = k2partial.m_kind = 2;
    k2partial.m_partialHit = true;
    // The lower kind number goes first, and between equal kinds a hit that is not partial goes
    // before a partial one. Unlike RanksBefore, this order answers false on a full tie.
    EXPECT_TRUE(CSSearchResults::KindBefore(k1, k2partial));
    EXPECT_FALSE(CSSearchResults::KindBefore(k2, k1));
    EXPECT_TRUE(CSSearchResults::KindBefore(k2, k2partial));
    EXPECT_FALSE(CSSearchResults::KindBefore(k2partial, k2));
    EXPECT_FALSE(CSSearchResults::KindBefore(k2, k2)); // a full tie does not enter a full queue

    // A has the lower exact count (equal to its hit count) and is nearer: second in the ranking,
    // first in the trim, where key 4 decides only for the higher exact count.
    const Candidate a = Cand(2, 2, 10), b = Cand(2, 3, 20);
    EXPECT_FALSE(CSSearchResults::RanksBefore(a, b));
    EXPECT_TRUE(CSSearchResults::RanksBefore(b, a));
    // Each of the two trims before the other: A because 10 is nearer than 20, B because its exact
    // count of 3 beats 2. The result of a trim can therefore depend on which candidate is passed
    // first.
    EXPECT_TRUE(CSSearchResults::TrimsBefore(a, b));
    EXPECT_TRUE(CSSearchResults::TrimsBefore(b, a));
    EXPECT_FALSE(CSSearchResults::TrimsBefore(Cand(2, 2, 30), b)) << "farther: B's exact count is not needed";
}

// Bounded insertion into a queue of bound 3 (the twelve queues share this code).
class Insertion : public QueuesTest {
protected:
    // The queue lives in the platform's heap: it goes before the platform stops.
    void TearDown() override
    {
        m_pQueue.reset();
        QueuesTest::TearDown();
    }
    // Calls the shared insertion with the strict and the tolerant ranking. With probe set it only
    // asks whether the candidate would get in; with unbounded set the bound is ignored.
    bool Push(Candidate c, uint32 bound = 3, bool probe = false, bool unbounded = false)
    {
        return m_pResults->PushCandidateToPriorityQueue(c, m_q, bound, unbounded, probe, CSSearchResults::RanksBefore,
                                                        CSSearchResults::RanksBeforeTolerant);
    }
    std::unique_ptr<CSSearchResults::PQueue> m_pQueue{new CSSearchResults::PQueue};
    // Must stay declared after m_pQueue, since members are initialised in declaration order and
    // this reference is bound to the object the pointer owns. Once TearDown has reset the pointer,
    // the reference must not be used.
    CSSearchResults::PQueue& m_q = *m_pQueue;
};

TEST_F(Insertion, ArrivalOrderUntilTheBoundThenSortedOnce)
{
    ASSERT_TRUE(Push(Cand(2, 2, 30)));
    ASSERT_TRUE(Push(Cand(2, 2, 10)));
    // Two of three places are taken, so the queue is still in arrival order; the push that reaches
    // the bound sorts it.
    EXPECT_EQ(Distances(m_q), (std::vector<uint32>{30, 10}));
    ASSERT_TRUE(Push(Cand(2, 2, 20)));
    EXPECT_EQ(Distances(m_q), (std::vector<uint32>{10, 20, 30}));
    // Filling a queue exactly to its bound is not an overflow; the mark belongs to pushes that
    // meet a full queue.
    EXPECT_FALSE(m_pResults->m_queueOverflow);
}

TEST_F(Insertion, ProbeAnswersWithoutChangingTheQueue)
{
    EXPECT_TRUE(Push(Cand(0, 0, 99), 3, true)); // room
    EXPECT_TRUE(m_q.empty());
    for (uint32 d : {10u, 20u, 30u})
        Push(Cand(2, 2, d));
    // 30 ties with the last entry, and a full tie counts as ranking before it, so the probe says
    // yes.
    EXPECT_TRUE(Push(Cand(2, 2, 30), 3, true));
    // The tolerant order would admit this one, as 31 is within 30 + 5. A real push can thus accept
    // a candidate that the probe turns down.
    EXPECT_FALSE(Push(Cand(2, 2, 31, 5), 3, true)) << "the probe takes the strict order";
    EXPECT_EQ(Distances(m_q), (std::vector<uint32>{10, 20, 30}));
    EXPECT_FALSE(m_pResults->m_queueOverflow);
}

TEST_F(Insertion, FullQueue)
{
    struct Case {
        const char* name;
        Candidate c;
        bool result;
        std::vector<uint32> after;
    };
    // The last entry is at 30, so a bonus of 25 reaches to 55: 50 stays and 56 is refused. Ties
    // and bonus candidates are kept on top of the bound, leaving four entries in a queue of three.
    // When 15 enters, 20 takes the third place and 30, neither tied with it nor carrying a bonus,
    // drops out.
    const Case cases[] = {
        {"worse: refused", Cand(2, 2, 40), false, {10, 20, 30}},
        {"better: the last drops out", Cand(2, 2, 15), true, {10, 15, 20}},
        {"exact tie with the last: both stay", Cand(2, 2, 30), true, {10, 20, 30, 30}},
        {"beyond the last within its bonus: both stay", Cand(2, 2, 50, 25), true, {10, 20, 30, 50}},
        {"beyond its bonus: refused", Cand(2, 2, 56, 25), false, {10, 20, 30}},
        {"a better key enters first", Cand(3, 3, 900), true, {900, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_q.clear();
        for (uint32 d : {10u, 20u, 30u})
            Push(Cand(2, 2, d));
        // Every case leaves the mark set, so it is cleared after the refill; otherwise the check
        // below would pass on the previous case's result.
        m_pResults->m_queueOverflow = false;
        EXPECT_EQ(Push(c.c), c.result);
        EXPECT_EQ(Distances(m_q), c.after);
        // The mark is set whenever a real push meets a full queue, whether the candidate is
        // refused, replaces the last or stays beside it.
        EXPECT_TRUE(m_pResults->m_queueOverflow);
    }
}

TEST_F(Insertion, BonusCandidatesAtTenTimesTheBound)
{
    // A queue of bound 40 holding 400 ties: a bonus candidate behind the last is not inserted,
    // yet the push reports success.
    for (int i = 0; i < 400; ++i)
        m_q.push_back(Cand(2, 2, 100, 100));
    // 150 is within 100 + 100, so the tolerant order accepts the candidate; the size, already 10 x
    // 40 = 400, is what keeps it out.
    EXPECT_TRUE(Push(Cand(2, 2, 150, 100), 40));
    EXPECT_EQ(m_q.size(), 400u);
    EXPECT_EQ(m_q.back().m_distance, 100u);
    // One that ranks before the last goes in, and the tail is cut at 10 x bound.
    EXPECT_TRUE(Push(Cand(2, 2, 50, 100), 40));
    // The insertion made 401 entries for a moment, and one of the ties at the tail was cut to come
    // back to 400.
    EXPECT_EQ(m_q.size(), 400u);
    EXPECT_EQ(m_q.front().m_distance, 50u);
    // Without a bonus nothing limits the ties past the bound.
    EXPECT_TRUE(Push(Cand(2, 2, 100), 40));
    EXPECT_EQ(m_q.size(), 401u);
    // Behind the last of those, a bonus candidate changes nothing: no tail cut either.
    EXPECT_TRUE(Push(Cand(2, 2, 120, 100), 40));
    EXPECT_EQ(m_q.size(), 401u);
}

TEST_F(Insertion, UnboundedAndZeroBounds)
{
    // Distances arrive in falling order, so a sort at any point would bring a smaller one to the
    // front and fail the check on 1000.
    for (uint32 d = 1000; d > 0; --d)
        ASSERT_TRUE(Push(Cand(0, 0, d), 3, false, true));
    EXPECT_EQ(m_q.size(), 1000u);
    EXPECT_EQ(m_q.front().m_distance, 1000u) << "never sorted";
    EXPECT_FALSE(m_pResults->m_queueOverflow);

    // A request for no matches leaves three queues a bound of 0: they take nothing.
    m_q.clear();
    EXPECT_FALSE(Push(Cand(2, 2, 1), 0, true));
    EXPECT_FALSE(Push(Cand(2, 2, 1), 0));
    EXPECT_TRUE(m_q.empty());
    EXPECT_TRUE(m_pResults->m_queueOverflow);
}

TEST_F(QueuesTest, PushPicksArrayQueueAndClassRank)
{
    struct Case {
        uint8 kind;
        bool partial, forceLast;
        int array;
        uint32 queue;
        uint8 classRank;
    };
    // The partial flag alone picks the array. Push sets the class rank itself from the kind: 2 for
    // kind 1, 1 for kind 2 and 0 for kinds 3 and 6. Forcing the last queue changes the queue but
    // not the rank, as the last case shows with kind 1 in queue 5.
    const Case cases[] = {{1, false, false, 0, 0, 2}, {2, true, false, 1, 0, 1}, {3, false, false, 0, 1, 0},
                          {6, true, false, 1, 3, 0},  {1, false, true, 0, 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        m_pResults->ClearSearchInfo();
        Candidate cand = Cand(1, 1, 0, 0, c.partial);
        cand.m_kind = c.kind;
        ASSERT_TRUE(m_pResults->Push(cand, c.forceLast, false));
        const std::vector<TQueued> q = Queued();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].array, c.array);
        EXPECT_EQ(q[0].queue, c.queue);
        EXPECT_EQ(q[0].c.m_classRank, c.classRank);
    }
}

// CanAddCandidates asks whether the current map could still improve the results, by probing the
// queues with the best candidate the query allows: here both tokens hit, at the distance from the
// reference position to the map's envelope.
TEST_F(QueuesTest, AdmissionProbe)
{
    Tokens({{u"a", 0}, {u"b", 0}});
    // The map around the reference position (0, 0): probe distance 0.
    m_pMaps->m_envelope = pz::Envelope<int>(-100, -100, 100, 100, false);
    EXPECT_TRUE(m_pResults->CanAddCandidates());
    // Queues 0 to 4 full of candidates as good as the best the map could give, at distance 0.
    for (uint32 q = 0; q < 5; ++q)
        for (uint32 i = 0; i < m_pResults->m_pqCapacity[q]; ++i)
            m_pResults->m_pq[q].push_back(Cand(2, 2, 0, 0, false, 2));
    EXPECT_TRUE(m_pResults->CanAddCandidates()) << "a full tie ranks before the last";
    // A map away from the position cannot beat them; kind 10's unbounded queue is not asked.
    m_pMaps->m_envelope = pz::Envelope<int>(3200000, 0, 6400000, 100, false);
    // The partial queues are all empty at this point and the answer is still no, so only the plain
    // array counts for the probe.
    EXPECT_FALSE(m_pResults->CanAddCandidates());
    m_pResults->m_pq[3].pop_back();
    EXPECT_TRUE(m_pResults->CanAddCandidates()) << "room in the queue of kinds 5 to 7";
    // One below the bound of 40, as left by the pop: asking does not insert the probe candidate.
    EXPECT_EQ(m_pResults->m_pq[3].size(), 39u);

    Mode(2);
    m_pResults->ClearSearchInfo();
    for (int i = 0; i < 80; ++i) {
        Candidate c = Cand(0, 0, 0);
        c.m_kind = 1;
        m_pResults->m_pq[0].push_back(c);
    }
    // An address search orders by kind and partial flag alone, and that order refuses a full tie,
    // unlike the ranking used above. Once the last entry is partial, a plain kind 1 candidate
    // beats it.
    EXPECT_FALSE(m_pResults->CanAddCandidates()) << "kind 1 not partial does not beat its equal";
    m_pResults->m_pq[0].back().m_partialHit = true;
    EXPECT_TRUE(m_pResults->CanAddCandidates());
}

TEST_F(QueuesTest, FlushFillsEveryCandidateField)
{
    // Tokens a, b, c, d; d is flagged. The keyword set's level limit is 2.
    Tokens({{u"a", 0}, {u"b", 0}, {u"c", 0}, {u"d", CSKeywordTokens::kKindCJ}}, 2);
    Item street = Hit(65, 0x1, 0x7, 4 | 1 | 2); // kind 6, partial and inexact
    street.m_hnHits = 0x2;
    street.m_extraHits = 0x4;
    street.m_secondaryHits = 0x6;
    street.m_requiredHits = 0x1;
    street.m_placeHits = 0x3;
    street.m_containedHits = 0x1;
    street.m_tileId = 0;
    Count(street);
    Item city = Hit(5, 0x5, 0x5); // kind 1, a gap between its two tokens
    // The level is 1 and the flags are 0x80, the bit of token 7, which neither entry hits in its
    // required mask. The street's required hit on token 0 is enough to set its own required mark.
    ASSERT_TRUE(Flush({street, city}, 1, 0x80));

    const std::vector<TQueued> q = Queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].queue, 0u);
    EXPECT_EQ(q[0].array, 0);
    const Candidate& k1 = q[0].c;
    EXPECT_EQ(k1.m_kind, 1);
    EXPECT_EQ(k1.m_classRank, 2);
    // Mask 0x5 covers tokens 0 and 2 but not token 1 between them.
    EXPECT_TRUE(k1.m_maskHasGaps);
    EXPECT_FALSE(k1.m_hasRequiredTokens) << "required flags given, none hit";
    EXPECT_EQ(k1.m_missingTokenMask, 0u);
    EXPECT_EQ(k1.m_distanceBonus, 0u);

    EXPECT_EQ(q[1].array, 1);
    EXPECT_EQ(q[1].queue, 3u);
    const Candidate& c = q[1].c;
    EXPECT_EQ(c.m_mapIndex, 0);
    EXPECT_EQ(c.m_recordId, 65u);
    EXPECT_EQ(c.m_kind, 6);
    EXPECT_EQ(c.m_auxTokenMask, 0x2u);
    // First-class hits 0x1 joined with the extra hits 0x4. The mask equals the city's, yet no gap
    // is reported below, because the street's other hit masks cover token 1.
    EXPECT_EQ(c.m_tokenMask, 0x5u);
    EXPECT_EQ(c.m_objectTokenMask, 0x6u);
    EXPECT_EQ(c.m_requiredTokenHits, 0x1u);
    EXPECT_EQ(c.m_missingTokenMask, 0x2u | 0x8u) << "house numbers and the uncovered flagged token";
    EXPECT_TRUE(c.m_hasRequiredTokens);
    EXPECT_EQ(c.m_hitCount, 1);
    // Three exact tokens (0x7) are counted, but the keyword set's limit of 2 caps the figure.
    EXPECT_EQ(c.m_exactHitCount, 2) << "bounded by the level limit";
    EXPECT_EQ(c.m_hnHitCount, 1);
    EXPECT_EQ(c.m_extraHitCount, 1);
    EXPECT_EQ(c.m_classRank, 0);
    EXPECT_TRUE(c.m_partialHit);
    EXPECT_TRUE(c.m_inexactHit);
    EXPECT_TRUE(c.m_maskContained);
    EXPECT_FALSE(c.m_maskHasGaps);
    // This bonus is what RanksBeforeTolerant adds to the rival's distance: against an otherwise
    // equal rival at 10000, the street is kept up to 25000. The kind 1 candidate got none.
    EXPECT_EQ(c.m_distanceBonus, 15000u);

    EXPECT_EQ(m_pResults->m_hitMaskShapes, 3);
    EXPECT_EQ(m_pResults->m_flushFlags, 0x80);
    EXPECT_EQ(m_pResults->m_flushedCount, 2u);
    EXPECT_EQ(m_pResults->m_flushedPartialCount, 1u);
    EXPECT_EQ(m_pResults->m_flushedPlainCount, 1u);
    EXPECT_EQ(Table().m_count, 0u);
    // Index 65 sits in slot 1 of the 64 slots. The slot itself must be cleared along with the
    // count, or the next search would find a stale entry.
    EXPECT_EQ(Table().m_slots[65 % 64], 0u) << "the table is left empty";
}

TEST_F(QueuesTest, MaskContainedAndAddressQueryMask)
{
    struct Case {
        uint32 place, contained;
        bool result;
    };
    // The result is true only when the contained hits are a proper subset of the place hits. An
    // empty set qualifies as long as there are place hits (0x3 and 0); equal masks do not, nor
    // does 0x2 against 0x5, which lies outside it.
    const Case cases[] = {{0, 0, false}, {0x3, 0, true}, {0x3, 0x1, true}, {0x3, 0x3, false}, {0x1, 0x3, false},
                          {0x5, 0x2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.place) + "/" + std::to_string(c.contained));
        m_pResults->ClearSearchInfo();
        Item e = Hit(5, 1);
        e.m_placeHits = c.place;
        e.m_containedHits = c.contained;
        ASSERT_TRUE(Flush({e}));
        ASSERT_EQ(Queued().size(), 1u);
        EXPECT_EQ(Queued().front().c.m_maskContained, c.result);
    }

    // In an address search the "."-tokens leave the query mask: here token 1.
    Tokens({{u"main", 0}, {u".x", 0}, {u"12", 0}});
    Item e = Hit(5, 0x7);
    e.m_requiredHits = 0x2;
    // Token 1 is ".x". In mode 2 it is taken out, so hits 0x7 become 0x5, which has a gap, and the
    // required hit 0x2 disappears with it. In mode 1 all three tokens stay and the mask is
    // unbroken.
    for (const uint8 mode : {1, 2}) {
        SCOPED_TRACE(int(mode));
        Mode(mode);
        m_pResults->ClearSearchInfo();
        ASSERT_TRUE(Flush({e}, 1, 1));
        const std::vector<TQueued> q = Queued();
        ASSERT_EQ(q.size(), 1u);
        const Candidate& c = q[0].c;
        EXPECT_EQ(c.m_maskHasGaps, mode == 2);
        EXPECT_EQ(c.m_requiredTokenHits, mode == 2 ? 0u : 0x2u);
        EXPECT_EQ(c.m_hasRequiredTokens, mode != 2);
        // An address search fills no counts and no distance.
        EXPECT_EQ(c.m_hitCount, mode == 2 ? 0 : 3);
    }
}

TEST_F(QueuesTest, FlushSkipsAndSwitches)
{
    struct Case {
        const char* name;
        Item entry;
        bool hashedIndex;
        uint8 filterMode;
        uint16 searchFlags;
        uint8 mode;
        uint16 detailLevels;
        bool pushed;
    };
    Item unmatched = Hit(5, 0, 1), skipped = Hit(5, 1, 1, 4 | 0x10), noMain = Hit(5, 1, 1, 0);
    // A hashed index needs the main-index flag (4), while an unhashed one is taken without it.
    // Search flag 0x40 keeps entries that have no first-class hit. Entry flag 0x10 is skipped
    // under filter mode 3 only, compared with mode 2. In an address search, detail level 0x40
    // shuts out kind 1 but lets kind 4 through.
    const Case cases[] = {
        {"hashed index, not a main index", noMain, true, 1, 0, 1, 0, false},
        {"unhashed index", noMain, false, 1, 0, 1, 0, true},
        {"no first-class hit", unmatched, true, 1, 0, 1, 0, false},
        {"no first-class hit, unmatched kept", unmatched, true, 1, 0x40, 1, 0, true},
        {"filter mode 3 with bit 4", skipped, true, 3, 0, 1, 0, false},
        {"filter mode 2 with bit 4", skipped, true, 2, 0, 1, 0, true},
        {"postal codes: kind 1", Hit(5, 1), true, 1, 0, 2, 0x40, false},
        {"postal codes: kind 4", Hit(35, 1), true, 1, 0, 2, 0x40, true},
        {"postal codes off", Hit(5, 1), true, 1, 0, 2, 0, true},
    };
    // Unhashed indices go through the estimation table: index 5 is record 5 there.
    std::vector<uint32> translation(64);
    for (uint32 i = 0; i < 64; ++i)
        translation[i] = i;
    // The estimation table only borrows this pointer; the vector belongs to the test and must
    // outlive every flush that uses it.
    m_estimation.m_slotIds = translation.data();
    m_estimation.m_hashSize = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode(c.mode);
        m_pEngine->m_objectClasses = c.searchFlags;
        m_pInfo->m_input.m_detailLevels = c.detailLevels;
        m_pResults->ClearSearchInfo();
        ASSERT_TRUE(Flush({c.entry}, 1, 0, c.hashedIndex, c.filterMode));
        EXPECT_EQ(Queued().size(), c.pushed ? 1u : 0u);
    }
    // The vector dies when the test body ends, before the fixture is torn down, so the borrowed
    // pointer is dropped here.
    m_estimation.m_slotIds = nullptr;
}

TEST_F(QueuesTest, UntranslatedIndexIsTheLastKind)
{
    // A table of one slot: index 0 becomes record 15, which is kind 2, while index 1 has no slot
    // and gets the id 0xFFFFFFFF. That value lies past every range end, so it counts as the last
    // kind in use: 10, or 9 when the map has no kind 10.
    std::vector<uint32> translation = {15};
    m_estimation.m_slotIds = translation.data();
    m_estimation.m_hashSize = 1;
    for (const bool kind10 : {true, false}) {
        std::array<uint32, 9> bounds = kBounds;
        bounds[8] = kind10 ? 90 : 0;
        m_pMaps->SetKindBounds(bounds);
        m_pResults->ClearSearchInfo();
        ASSERT_TRUE(Flush({Hit(0, 1), Hit(1, 1)}, 1, 0, false));
        const std::vector<TQueued> q = Queued();
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q[0].c.m_kind, 2); // index 15
        EXPECT_EQ(q[0].c.m_recordId, 15u);
        EXPECT_EQ(q[1].c.m_kind, kind10 ? 10 : 9);
        EXPECT_EQ(q[1].c.m_recordId, 0xFFFFFFFFu);
    }
    m_estimation.m_slotIds = nullptr;
}

TEST_F(QueuesTest, FlushLevels)
{
    // The three hits go to different places: queue 0, the last queue through the extra index, and
    // the partial array. The higher level further down must empty all of them.
    ASSERT_TRUE(Flush({Hit(5, 1), Hit(95, 1, 1, 4 | 8), Hit(25, 1, 1, 4 | 1)}, 2));
    EXPECT_EQ(Queued().size(), 3u);
    EXPECT_EQ(m_pResults->m_bestLevel, 2);

    // A lower level pushes nothing and leaves the table empty.
    ASSERT_TRUE(Flush({Hit(6, 1)}, 1, 0x10));
    EXPECT_EQ(Queued().size(), 3u);
    EXPECT_EQ(Table().m_count, 0u);
    EXPECT_EQ(Table().m_slots[6], 0u);
    // Flags 0x10 came with the lower level and were dropped together with its entries, so a flush
    // that loses cannot influence the retry decision.
    EXPECT_EQ(m_pResults->m_flushFlags, 0) << "not even the flags count";

    // A higher one empties all twelve queues first.
    ASSERT_TRUE(Flush({Hit(7, 1)}, 3));
    const std::vector<TQueued> q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].c.m_recordId, 7u);
    EXPECT_EQ(m_pResults->m_bestLevel, 3);
    EXPECT_EQ(m_pResults->m_flushedCount, 1u);
}

TEST_F(QueuesTest, FlushDistances)
{
    // Without tile ids: the record's position through the hash lookup, in single precision with
    // the record's own latitude (50 and 80 degrees; the cosine is at least 0.34).
    m_pMaps->m_capabilities.clear();
    m_pEngine->m_position = pz::Vec2<int>(0, 160000000);
    // Index 6 has an id but no position, while index 8, used below, has not even an id. The first
    // is skipped and leaves an error code behind; the second makes the whole flush fail.
    m_pMaps->m_ids = {{{0, 5}, 500}, {{0, 6}, 600}, {{0, 7}, 700}};
    m_pMaps->m_positions = {{{0, 500}, {3200000, 160000000}}, {{0, 700}, {3200000, 256000000}}};
    ASSERT_TRUE(Flush({Hit(5, 1), Hit(6, 1), Hit(7, 1)}));
    const std::vector<TQueued> q = Queued();
    ASSERT_EQ(q.size(), 2u) << "the record that cannot be read is skipped";
    // 3,200,000 x cos 50° (0.64279) gives 2,056,920. The result is in map coordinate units, not
    // metres.
    EXPECT_EQ(q[0].c.m_distance, 2056920u);
    EXPECT_EQ(q[0].c.m_recordId, 5u) << "the candidate keeps the index";
    // cos 80° is about 0.174, so the floor of 0.34 applies: x is 1,088,000 beside a y of
    // 96,000,000, and the root of the summed squares is 96,006,165.
    EXPECT_EQ(q[1].c.m_distance, 96006165u) << "x 3,200,000 x 0.34 beside 96,000,000 of y";
    EXPECT_EQ(m_pEngine->m_error, 1);
    // A record that cannot be read is not a rejected candidate; that mark is for candidates the
    // queues turn away.
    EXPECT_FALSE(m_pResults->m_candidatesRejected);

    // A failed hash lookup ends the flush.
    m_pResults->ClearSearchInfo();
    EXPECT_FALSE(Flush({Hit(5, 1), Hit(8, 1)}));
    EXPECT_EQ(Table().m_count, 0u);

    // With tile ids: the distance to the tile in metres, 0 inside it.
    m_pMaps->m_capabilities = {8};
    m_pEngine->m_position = pz::Vec2<int>(0, 0);
    const qttools::CQTDef def;
    const uint32 here = def.GetTileId(pz::Vec2<int>(0, 0), 10), east = def.GetTileId(pz::Vec2<int>(32000000, 0), 10);
    pz::Envelope<int> e;
    def.GetTileEnvelope(east, e);
    m_pResults->ClearSearchInfo();
    Item a = Hit(5, 1), b = Hit(6, 1), c = Hit(7, 1);
    a.m_tileId = b.m_tileId = east;
    c.m_tileId = here;
    ASSERT_TRUE(Flush({a, b, c}));
    const std::vector<TQueued> t = Queued();
    ASSERT_EQ(t.size(), 3u);
    // The position lies west of the tile at y 0, so the nearest point of the tile is on its left
    // edge. Hits sharing a tile get the same distance.
    const uint32 toEast = CWGS84Utils::GetGlobalDistMWGS84(pz::Vec2<int>(0, 0), pz::Vec2<int>(e.left, 0));
    EXPECT_GT(toEast, 1000000u);
    EXPECT_EQ(t[0].c.m_distance, toEast);
    EXPECT_EQ(t[1].c.m_distance, toEast);
    EXPECT_EQ(t[2].c.m_distance, 0u);
}

TEST_F(QueuesTest, RejectedCandidatesAreNoted)
{
    Mode(1, 1); // queue 1 holds one
    // Both are kind 3 and tie on every key, so the second stays on top of the bound of 1. Index 27
    // then has one hit against two and is refused. Only such a refusal sets m_candidatesRejected,
    // whereas m_queueOverflow just tells that a full queue was met.
    ASSERT_TRUE(Flush({Hit(25, 3, 3), Hit(26, 3, 3)}));
    EXPECT_FALSE(m_pResults->m_candidatesRejected) << "a tie stays";
    ASSERT_TRUE(Flush({Hit(27, 1, 1)}));
    EXPECT_TRUE(m_pResults->m_candidatesRejected);
    EXPECT_TRUE(m_pResults->m_queueOverflow);
}

TEST_F(QueuesTest, AbortBetweenEntriesKeepsTheQueues)
{
    m_pMaps->m_capabilities.clear();
    m_pMaps->m_ids = {{{0, 5}, 5}, {{0, 6}, 6}};
    m_pMaps->m_positions = {{{0, 5}, {0, 0}}, {{0, 6}, {0, 0}}};
    // The abort is raised while the first record's position is being read. That entry is still
    // finished and queued, and the check before the next one stops the flush with error 11.
    m_pMaps->m_onRead = [this](uint64) { m_pInfo->Abort(); };
    EXPECT_FALSE(Flush({Hit(5, 1), Hit(6, 1)}));
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Table().m_count, 0u) << "a failed flush leaves the table empty too";
    EXPECT_EQ(Table().m_slots[6], 0u);
    // The abort still stands, so the trim stops too and leaves the queued candidate in place.
    EXPECT_FALSE(m_pResults->TrimPQs());
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(QueuesTest, TrimTurnsIndicesIntoIdsPerMap)
{
    Candidate a = Cand(1, 1, 0), b = a;
    a.m_recordId = 5;
    b.m_recordId = 5;
    b.m_mapIndex = 1;
    Fill(m_pResults->m_pq[0], {a, b});
    // Both candidates hold index 5 but belong to different maps, so each must be looked up in its
    // own map; until the trim, m_recordId is an index and not an id.
    m_pMaps->m_ids = {{{0, 5}, 1005}, {{1, 5}, 2005}};
    ASSERT_TRUE(m_pResults->TrimPQs());
    EXPECT_EQ(m_pResults->m_pq[0][0].m_recordId, 1005u);
    EXPECT_EQ(m_pResults->m_pq[0][1].m_recordId, 2005u);
    // Only map 1 had to be loaded, as map 0 was already current. The trim leaves map 1 loaded,
    // hence the explicit return to map 0 before the next one.
    EXPECT_EQ(m_pMaps->m_loads, std::vector<int>{1});

    m_pResults->m_pq[0][0].m_recordId = 6;
    m_pMaps->Load(0);
    EXPECT_FALSE(m_pResults->TrimPQs());
}

TEST_F(QueuesTest, TrimRereadsAndCutsQueuesTwoAndThree)
{
    Mode(1, 1);
    m_pMaps->m_capabilities.clear();
    // B ranks before A in the insertion; A has the lower exact count and lies nearer.
    Candidate a = Cand(2, 2, 0), b = Cand(2, 3, 0);
    a.m_recordId = 1;
    b.m_recordId = 2;
    m_pMaps->m_positions = {{{0, 1}, {3200, 0}}, {{0, 2}, {6400, 0}}};
    // Queue 2 has a bound of 1 here. In the insertion's order B would survive, but the trim's
    // order keeps A, which is nearer at 3200 against 6400.
    Fill(m_pResults->m_pq[2], {b, a});
    Fill(m_pResults->m_pq[4], {b, a}); // only queues 2 and 3 are trimmed
    ASSERT_TRUE(m_pResults->TrimPQs());
    ASSERT_EQ(m_pResults->m_pq[2].size(), 1u);
    EXPECT_EQ(m_pResults->m_pq[2][0].m_recordId, 1u);
    // The trim replaces the distance of 0 set above with one in metres from the record's own
    // position.
    EXPECT_EQ(m_pResults->m_pq[2][0].m_distance, CWGS84Utils::GetGlobalDistMWGS84({0, 0}, {3200, 0}));
    EXPECT_EQ(m_pResults->m_pq[4].size(), 2u);
    EXPECT_EQ(m_pResults->m_pq[4][0].m_distance, 0u);

    // A failed read ends the trim.
    Fill(m_pResults->m_pq[2], {a, Cand(2, 2, 0)});
    m_pResults->m_pq[2][1].m_recordId = 9;
    EXPECT_FALSE(m_pResults->TrimPQs());
}

TEST_F(QueuesTest, TrimCutsQueueThreeByItsRule)
{
    struct Case {
        const char* name;
        Candidate tail;
        bool kept;
    };
    // Candidate M-1 (M = 2) has hit count 2, exact count 3, class rank 1, exact and not partial.
    const Candidate last = Cand(2, 3, 0, 0, false, 1);
    // The bound is 2, so the tail is the third entry and stays only if it matches the second on
    // hit count, partial flag and class rank. Being inexact counts against it only where its hit
    // count differs from its exact count: 2 and 3 drops it, 2 and 2 keeps it, even with a lower
    // exact count. Distance plays no part.
    const Case cases[] = {
        {"ties on every key, farther", Cand(2, 3, 0, 0, false, 1), true},
        {"fewer hits", Cand(1, 3, 0, 0, false, 1), false},
        {"partial", Cand(2, 3, 0, 0, true, 1), false},
        {"lower class rank", Cand(2, 3, 0, 0, false, 0), false},
        {"inexact, not more exact hits", Cand(2, 3, 0, 0, false, 1, true), false},
        {"inexact, hit count equal to its exact count", Cand(2, 2, 0, 0, false, 1, true), true},
    };
    Mode(1, 2);
    m_pMaps->m_capabilities.clear();
    // The tail lies far behind the other two, so where it survives, nearness cannot be the reason.
    m_pMaps->m_positions = {{{0, 1}, {100, 0}}, {{0, 2}, {200, 0}}, {{0, 3}, {300000, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Candidate first = Cand(3, 3, 0), m1 = last, tail = c.tail;
        first.m_recordId = 1;
        m1.m_recordId = 2;
        tail.m_recordId = 3;
        // Filled in reverse, so the checks on records 1 and 2 also show that the trim sorts the
        // queue before cutting it.
        Fill(m_pResults->m_pq[3], {tail, m1, first});
        ASSERT_TRUE(m_pResults->TrimPQs());
        const CSSearchResults::PQueue& q = m_pResults->m_pq[3];
        ASSERT_EQ(q.size(), c.kept ? 3u : 2u);
        EXPECT_EQ(q[0].m_recordId, 1u);
        EXPECT_EQ(q[1].m_recordId, 2u);
    }
}

// Another search is allowed while every queue is empty, or when flag 2 of the last flush is set,
// even if there are results. One candidate in either array is otherwise enough to forbid it.
TEST_F(QueuesTest, RetryDecision)
{
    EXPECT_TRUE(m_pResults->CanRetrySearch());
    m_pResults->m_pq[4].push_back(Cand(1, 1, 0));
    EXPECT_FALSE(m_pResults->CanRetrySearch());
    m_pResults->m_flushFlags = 2;
    EXPECT_TRUE(m_pResults->CanRetrySearch());
    m_pResults->ClearSearchInfo();
    m_pResults->m_pqPartial[5].push_back(Cand(1, 1, 0));
    // This also shows that ClearSearchInfo resets the flush flags: had flag 2 survived, the answer
    // would be true.
    EXPECT_FALSE(m_pResults->CanRetrySearch());
}

} // namespace SSearchResultsQueues_test
} // namespace
