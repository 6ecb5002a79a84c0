// The reading of a free-text run: the pipeline's steps and abort checks, the reading chain and
// the queue reading with its admission, level and rank rules, over records the test describes.
#include "Search/SearchResultsFillFixture.h"
#include "support/CaptureLog.h"

namespace {

using qortest::FillTest;

// ---- the pipeline ----

TEST_F(FillTest, PipelineStepsInOrderAndTheListReplacedAtTheEnd)
{
    // The list handed in already holds "earlier", so the last check tells replacing from
    // appending: if the run only added to the list, both names would be there.
    Records(7, {{u"Graz [;;;;Land;AUT]"}});
    Fill(m_pResults->m_pq[0], {C(7)});
    m_pOut->m_locations.push_back(Make({u"earlier"}));
    ASSERT_TRUE(m_pResults->FillLocations(m_pOut.get(), true));
    EXPECT_TRUE(m_pResults->m_estimateAddresses);
    // The whole sequence is compared by position, because RemovePoorResults stands in it twice,
    // once before CalculateContourSurfaces and once after SortResults. The number in MergeRecords
    // is the rank whose records are joined, and the ranks run in the order 8, 50, 5, 15, not
    // ascending.
    const std::vector<std::string> want = {
        "FillLocations", "GenerateStreetNameFilter", "TrimPQs", "FillLocations_ReadItems", "ReadQueues",
        "ReadPartialQueues", "ResolveSubstringMatches", "CleanupInterpolatedAddresses",
        "CleanupAddressesWithSuboptimalAdminMatches", "MergeRecordsById", "MergeRecordsByWikiInfo",
        "MergeRecordsByShield", "MergeDistantObjects", "MergeRecords(8)", "MergeRecords(50)", "MergeRecords(5)",
        "MergeRecords(15)", "ResolvePartiallyMatchedTokens", "RemoveDuplicateRecords", "SortFTResults",
        "FilterFuzzyResults", "FilterHns_Locations", "RemovePoorResults", "CalculateContourSurfaces",
        "SortResults", "RemovePoorResults", "CalculateHNFootPoints", "Truncate", "Published"};
    // The hook also reports the house number steps AddHn and RegisterHNToken. They are taken out
    // here so that only the stages of the pipeline are compared; how often those two occur is not
    // checked by this test.
    std::vector<std::string> trail;
    for (const std::string& s : m_Trail)
        if (s != "AddHn" && s != "RegisterHNToken")
            trail.push_back(s);
    EXPECT_EQ(trail, want);
    EXPECT_EQ(Names(m_pOut->m_locations), std::vector<std::u16string>{u"Graz [;;;;Land;AUT]"});
}

// A step is stopped in one of two ways: the hook returns false in its place, or the hook raises
// the abort while the step is reported and passes the neutral value on, so that the run has to
// notice the abort itself. Either way the caller's list must stay as it was, since publishing is
// the last step.
TEST_F(FillTest, FailedOrAbortedStepLeavesTheResultList)
{
    // One row stops one step. Only the step named in after is looked up in the trail, so steps
    // between the two, such as ReadPartialQueues behind an aborted ReadQueues, are not checked.
    struct Case {
        const char* step;
        bool abort;        // else the step fails
        const char* line;  // logged at the error level
        const char* after; // the first step that must not run
    };
    // TrimPQs stands here both ways: the logged line is the same and only the engine's error tells
    // the abort from the failure. A null line means that the row makes no statement about the log.
    const Case cases[] = {
        {"TrimPQs", false, "Error trimming PQs!", "FillLocations_ReadItems"},
        {"TrimPQs", true, "Error trimming PQs!", "FillLocations_ReadItems"},
        {"ReadQueues", true, "Error prefiltering objects!", "CleanupInterpolatedAddresses"},
        {"MergeRecords(5)", false, "Error prefiltering objects!", "MergeRecords(15)"},
        {"FilterFuzzyResults", false, "Error prefiltering objects!", "FilterHns_Locations"},
        {"FilterHns_Locations", false, nullptr, "CalculateContourSurfaces"},
        {"CalculateContourSurfaces", true, nullptr, "SortResults"},
        {"CalculateHNFootPoints", true, nullptr, "Truncate"},
        {"Truncate", true, nullptr, "Published"},
    };
    // One fixture serves all rows, without a TearDown between them, so whatever a run leaves
    // behind is set back by hand. A trail kept from an earlier row could already hold the step
    // that must not run, and a standing abort would stop the next row too early.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.abort ? " aborted" : " failed"));
        m_Trail.clear();
        m_pInfo->m_aborted = 0;
        m_pEngine->m_error = 0;
        Records(7, {{u"Graz [;;;;Land;AUT]"}});
        Fill(m_pResults->m_pq[0], {C(7)});
        m_pOut->m_locations.clear();
        m_pOut->m_locations.push_back(Make({u"earlier"}));
        // An empty m_Fail equals no step name, so in an abort row every step gets its neutral
        // value back.
        m_Fail = c.abort ? "" : c.step;
        // The hook refers to the row of this turn, so it is set anew before each run.
        m_OnStep = [&c, this](CSSearchResults&, const std::string& op) {
            if (c.abort && op == c.step)
                m_pInfo->Abort();
        };
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_pResults->FillLocations(m_pOut.get(), false));
        // An abort leaves error 11 in the engine. A step that merely fails leaves 0, so there the
        // return value alone reports it.
        EXPECT_EQ(m_pEngine->m_error, c.abort ? 11 : 0);
        EXPECT_EQ(std::find(m_Trail.begin(), m_Trail.end(), c.after), m_Trail.end());
        EXPECT_EQ(Names(m_pOut->m_locations), std::vector<std::u16string>{u"earlier"});
        if (c.line) {
            const auto lines = log.Matching(c.line);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, pz::Log::eError);
        }
    }
}

// ---- the reading chain ----

TEST_F(FillTest, PartialQueuesOnlyWhenAtLeastAsManyPartialHitsWereFlushed)
{
    // The counters decide whether the partial queues are read, and what is subtracted from the
    // flushed count if they are not.
    struct Case {
        uint32 plain, partial, flushed;
        bool readPartial;
        uint32 flushedAfter;
    };
    // With 5 plain and 2 partial hits the partial queues are skipped and 10 - 2 = 8 remain. In the
    // last row 4 is more than the 3 flushed, and 3 - 4 in uint32 would wrap to 4294967295, so the
    // count has to stay 3.
    const Case cases[] = {
        {3, 3, 10, true, 10}, // equal counts: read
        {2, 5, 10, true, 10},
        {5, 2, 10, false, 8}, // not read: the flushed count loses the partial ones
        {5, 2, 2, false, 0},  // equal to the flushed count still subtracts
        {5, 4, 3, false, 3},  // more than were flushed: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.plain) + "/" + std::to_string(c.partial) + "/" + std::to_string(c.flushed));
        m_pList->clear();
        m_pMaps->m_reads.clear();
        m_pResults->m_bestLevel = 0;
        Records(1, {{u"Plain [;;;;Land;AUT]"}});
        Records(2, {{u"Partial [;;;;Land;AUT]"}});
        Fill(m_pResults->m_pq[0], {C(1)});
        Candidate partial = C(2);
        partial.m_partialHit = true;
        Fill(m_pResults->m_pqPartial[0], {partial});
        // The queues hold one candidate each in every row, and the counters are set independently
        // of that: the choice rests on the counters, not on the queue sizes.
        m_pResults->m_flushedPlainCount = c.plain;
        m_pResults->m_flushedPartialCount = c.partial;
        m_pResults->m_flushedCount = c.flushed;
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_pResults->FillLocations_ReadItems(*m_pList));
        EXPECT_EQ(ReadIds(), c.readPartial ? std::vector<uint64>({1, 2}) : std::vector<uint64>({1}));
        EXPECT_EQ(m_pResults->m_flushedCount, c.flushedAfter);
        const std::string n = c.readPartial ? "2" : "1";
        // Both lines carry the same number because the two records differ in name and none of the
        // joins or filters takes one away.
        EXPECT_EQ(log.Matching(n + " locations filled up from PQs").size(), 1u);
        EXPECT_EQ(log.Matching(n + " locations remained after pre filtering").size(), 1u);
    }
}

TEST_F(FillTest, ReferencesSortedByRankTypeCategorySignedDistanceAndNameBeforeTheJoins)
{
    // Queue 0 ranks cities by class (type 0: 2, type 1: 6); queue 4 points of interest as 70.
    Records(1, {{u"Beta [;;;;Land;AUT]", 1}});
    // The records are read in an order that differs from the wanted one: Beta before Alpha, Far
    // before Near. Alpha and Beta share type, category and position, so only the name can order
    // them.
    Records(2, {{u"Alpha [;;;;Land;AUT]", 1}});
    Records(3, {{u"Far [;;;;Land;AUT]", 0, 0, 0, 40000}});
    Records(4, {{u"Near [;;;;Land;AUT]", 0, 0, 0, 20000}});
    Records(5, {{u"Shop [;;;;Land;AUT]", 12, 9}});
    Records(6, {{u"Shop [;;;;Land;AUT]", 12, 3}});
    // Kiosk has type 11 and category 9. It comes before both shops of type 12, even the one of
    // category 3, which shows that the type is compared before the category.
    Records(7, {{u"Kiosk [;;;;Land;AUT]", 11, 9}});
    Fill(m_pResults->m_pq[0], {C(1), C(2), C(3), C(4)});
    Fill(m_pResults->m_pq[4], {C(5), C(6), C(7)});
    std::vector<std::u16string> atJoins;
    // The order is taken when the first join by rank is reported. Later joins may append group
    // records and change ranks, as the next test shows, and would blur the sorted order.
    m_OnStep = [&atJoins](CSSearchResults& results, const std::string& op) {
        if (op == "MergeRecords(8)")
            for (auto& ref : results.m_resultRefs)
                atJoins.push_back(ref->m_Name.GetString());
    };
    ASSERT_TRUE(m_pResults->FillLocations_ReadItems(*m_pList));
    const std::vector<std::u16string> want = {
        u"Near [;;;;Land;AUT]", u"Far [;;;;Land;AUT]", u"Alpha [;;;;Land;AUT]", u"Beta [;;;;Land;AUT]",
        u"Kiosk [;;;;Land;AUT]", u"Shop [;;;;Land;AUT]", u"Shop [;;;;Land;AUT]"};
    EXPECT_EQ(atJoins, want);
}

TEST_F(FillTest, JoinsRunForTheirRanksOverTheReadRecords)
{
    // Two house results of one street (rank 5, the address queue) are joined into one group
    // record appended to the read list, their own records dropped.
    m_pResults->m_hnTokenMask = 1;
    Rec house{u"<12> Hauptstr [;;;;Land;AUT]", 255, 0, 0, 100};
    Records(1, {house});
    Records(2, {house});
    // The match on the house number is no field of Rec, so it is set on the stored records. This
    // has to follow the Records calls, which clear and refill the entries.
    for (uint64 id : {1u, 2u}) {
        auto& r = m_pMaps->m_records[{0, id}].front();
        sresult::HnMatch(r) = 1;
    }
    Fill(m_pResults->m_pq[3], {C(1), C(2)});
    std::vector<uint32> ranksAfterHouseJoin;
    // MergeRecords(15) is the step that follows MergeRecords(5), so the ranks seen here are those
    // the house join left.
    m_OnStep = [&ranksAfterHouseJoin](CSSearchResults& results, const std::string& op) {
        if (op == "MergeRecords(15)")
            for (auto& ref : results.m_resultRefs)
                ranksAfterHouseJoin.push_back(sresult::Rank(*ref));
    };
    ASSERT_TRUE(m_pResults->FillLocations_ReadItems(*m_pList));
    EXPECT_EQ(m_pMaps->m_reads.at(0).mode, 15);
    // Dropping a record means giving it rank 120; it is not erased. The two houses therefore stay
    // in the list and the group record of rank 5 comes behind them, which makes 2 + 1 = 3 entries.
    EXPECT_EQ(ranksAfterHouseJoin, std::vector<uint32>({120, 120, 5}));
    EXPECT_EQ(m_pList->size(), 3u);
}

// ---- queue reading ----

TEST_F(FillTest, SettlementAndAddressQueuesReadPastTheMaximumOnlyWithinTheDistanceCovered)
{
    Mode(1, 1); // M = 1: indices 0 and 1 always read
    // AtMetres finds the lowest latitude whose distance truncates to exactly that many metres, so
    // the candidates at 5000 and 5001 fall on the two sides of the limit.
    const int32 y1000 = AtMetres(1000), y5000 = AtMetres(5000);
    // Only record 2 lies at 5000 m, all others at 1000 m. The distance covered comes from these
    // positions of the records read, not from the distance in the candidate: candidate 2 claims
    // 900000, and if that counted, the one at 5001 would be read as well.
    for (uint64 id = 1; id <= 20; ++id)
        Records(id, {{u"Ort [;;;;Land;AUT]", 1, 0, 0, id == 2 ? y5000 : y1000}});
    struct Case {
        uint32 queue;
        std::vector<Candidate> candidates;
        std::vector<uint64> read;
    };
    // A later candidate is read if its distance is at most the distance covered plus its bonus:
    // 5800 <= 5000 + 800. With a bonus of 4294967295 the sum 5000 + 4294967295 wraps to 4999, so
    // candidate 6 at 5000 is left out and candidate 7 at 4999 is read.
    const Case cases[] = {
        // Indices 0 and 1 read whatever their distance; 5000 m covered by them: 5000 read, 5001
        // not, 5800 with a bonus of 800 read.
        {2, {C(1), C(2, 1, 1, 900000), C(3, 1, 1, 5000), C(4, 1, 1, 5001), C(5, 1, 1, 5800, 800)}, {1, 2, 3, 5}},
        {3, {C(1), C(2, 1, 1, 900000), C(3, 1, 1, 5000), C(4, 1, 1, 5001), C(5, 1, 1, 5800, 800)}, {1, 2, 3, 5}},
        // The sum is unsigned 32-bit: a bonus of all ones wraps to one below the distance covered.
        {2, {C(1), C(2), C(6, 1, 1, 5000, 0xFFFFFFFFu), C(7, 1, 1, 4999, 0xFFFFFFFFu)}, {1, 2, 7}},
        // Every other queue reads every candidate.
        {0, {C(1), C(2), C(4, 1, 1, 900000)}, {1, 2, 4}},
        {1, {C(1), C(2), C(4, 1, 1, 900000)}, {1, 2, 4}},
        {4, {C(1), C(2), C(4, 1, 1, 900000)}, {1, 2, 4}},
        {5, {C(1), C(2), C(4, 1, 1, 900000)}, {1, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        // A row fills a single queue, and the reading goes over the whole array, so candidates of
        // the row before have to go from all queues.
        for (auto& q : m_pResults->m_pq)
            q.clear();
        m_pList->clear();
        m_pMaps->m_reads.clear();
        Fill(m_pResults->m_pq[c.queue], c.candidates);
        ASSERT_TRUE(ReadPlain());
        EXPECT_EQ(ReadIds(), c.read);
    }

    // The distance covered starts again with each queue: queue 3's third candidate at 3000 m is
    // beyond its own 1000 m although queue 2 covered 5000 m.
    for (auto& q : m_pResults->m_pq)
        q.clear();
    m_pMaps->m_reads.clear();
    Fill(m_pResults->m_pq[2], {C(1), C(2)});
    Fill(m_pResults->m_pq[3], {C(7), C(8), C(9, 1, 1, 3000)});
    ASSERT_TRUE(ReadPlain());
    EXPECT_EQ(ReadIds(), std::vector<uint64>({1, 2, 7, 8}));
}

TEST_F(FillTest, ReadModeOfTheAddressQueue)
{
    struct Case {
        uint32 queue;
        uint8 hits;
        uint64 hnMask;
        uint32 missing;
        uint8 mode;
    };
    // Mode 15 needs three things together: queue 3, at least one hit, and a bit in either the
    // house number mask or the candidate's missing token mask. The other rows each take one of
    // them away and fall back to mode 2.
    const Case cases[] = {
        {3, 1, 1, 0, 15}, {3, 1, 0, 4, 15}, {3, 1, 0, 0, 2}, {3, 0, 1, 4, 2}, {2, 1, 1, 4, 2}, {4, 1, 1, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.queue) + "/" + std::to_string(c.hits) + "/" + std::to_string(c.hnMask) + "/" +
                     std::to_string(c.missing));
        for (auto& q : m_pResults->m_pq)
            q.clear();
        m_pMaps->m_reads.clear();
        Records(1, {{}});
        Candidate cand = C(1, c.hits, c.hits);
        cand.m_missingTokenMask = c.missing;
        m_pResults->m_hnTokenMask = c.hnMask;
        Fill(m_pResults->m_pq[c.queue], {cand});
        ASSERT_TRUE(ReadPlain());
        ASSERT_EQ(m_pMaps->m_reads.size(), 1u);
        EXPECT_EQ(m_pMaps->m_reads[0].mode, c.mode);
    }
}

TEST_F(FillTest, AdmissionHitCountsAndLevels)
{
    // The first five numbers are the input, h0 being the house number tokens the reader matched;
    // the last three are what is expected of the result.
    struct Case {
        const char* name;
        uint8 candHits, candExact, candHn;
        uint32 missing;
        uint8 h0;
        bool added;
        uint8 hits, exact;
    };
    // In no row do the hits end above the exact count. With the missing mask the reader's 3 house
    // tokens are 2 more than the candidate's 1, and the exact count goes from 1 to 3; with the
    // reader at 1 it stays 1. The second row is refused because the candidate counts 2 house hits
    // and the reader found 1.
    const Case cases[] = {
        {"plain", 2, 2, 0, 0, 0, true, 2, 2},
        {"house hits above the reader's", 2, 2, 2, 0, 1, false, 0, 0},
        {"hits capped by the exact count", 3, 2, 0, 0, 1, true, 2, 2},
        {"missing mask raises the exact count", 2, 1, 1, 4, 3, true, 3, 3},
        {"missing mask, reader at the house hits", 2, 1, 1, 4, 1, true, 1, 1},
        {"without the mask the exact count stays", 2, 1, 1, 0, 3, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pList->clear();
        // The level reached is the exact count of the record added, and it outlives a reading.
        // Without the reset the row that reaches 3 would make the later rows of level 1 be
        // skipped.
        m_pResults->m_bestLevel = 0;
        Records(1, {{u"Ort [;;;;Land;AUT]", 1, 0, c.h0}});
        m_pMaps->m_records[{0, 1}] = {Make({u"Ort [;;;;Land;AUT]", 1, 0, c.h0})};
        Candidate cand = C(1, c.candHits, c.candExact);
        cand.m_hnHitCount = c.candHn;
        cand.m_missingTokenMask = c.missing;
        // The partial hit of the candidate reaches the result as FuzzyMatch, while FuzzyMatch2
        // stays 0.
        cand.m_partialHit = true;
        cand.m_mapIndex = 0;
        Fill(m_pResults->m_pq[0], {cand});
        ASSERT_TRUE(ReadPlain());
        ASSERT_EQ(m_pList->size(), c.added ? 1u : 0u);
        if (!c.added)
            continue;
        TLocationData& r = m_pList->front();
        EXPECT_EQ(sresult::HitCount(r), c.hits);
        EXPECT_EQ(sresult::ExactHitCount(r), c.exact);
        EXPECT_EQ(sresult::FuzzyMatch(r), 1);
        EXPECT_EQ(sresult::FuzzyMatch2(r), 0);
        EXPECT_EQ(sresult::RecordId(r), 1u);
        EXPECT_EQ(m_pResults->m_bestLevel, c.exact);
    }

    // A better level erases what every queue read so far; a lower one is skipped.
    m_pList->clear();
    m_pResults->m_bestLevel = 0;
    for (uint64 id = 1; id <= 4; ++id)
        Records(id, {{u"Ort" + std::u16string(1, char16_t(u'0' + id)) + u" [;;;;Land;AUT]"}});
    m_pMaps->m_records[{0, 1}] = {Make({u"A [;;;;Land;AUT]"})};
    m_pMaps->m_records[{0, 2}] = {Make({u"B [;;;;Land;AUT]"})};
    m_pMaps->m_records[{0, 3}] = {Make({u"C [;;;;Land;AUT]"})};
    m_pMaps->m_records[{0, 4}] = {Make({u"D [;;;;Land;AUT]"})};
    // Traced through the queues: A is added at level 1, B at level 2 erases it, C at level 1 is
    // skipped, and D in a later queue equals the best level and joins B. All lie at the engine's
    // position and count as nearby, so a count that did not restart with B would end at 3, not 2.
    Fill(m_pResults->m_pq[0], {C(1, 1, 1)});
    Fill(m_pResults->m_pq[1], {C(2, 2, 2), C(3, 1, 1)});
    Fill(m_pResults->m_pq[4], {C(4, 2, 2)});
    m_pResults->m_nearbyCount = 0;
    ASSERT_TRUE(ReadPlain());
    EXPECT_EQ(Names(*m_pList), std::vector<std::u16string>({u"B [;;;;Land;AUT]", u"D [;;;;Land;AUT]"}));
    EXPECT_EQ(m_pResults->m_bestLevel, 2);
    EXPECT_EQ(m_pResults->m_nearbyCount, 2u); // restarted at the better level
}

TEST_F(FillTest, PointsOfInterestOnlyOfTheRequestedCategories)
{
    TSearchInput& input = m_pInfo->m_input;
    // The fixture selected the categories 0 to 63, so the bits and both ends of the word range are
    // emptied before the two wanted ones are added.
    input.m_poiCategoryBits.clear();
    input.m_poiCategoryFirstWord = TSearchInput::kNoCategoryWord;
    input.m_poiCategoryEndWord = 0;
    input.AddPoiCategory(40); // word 1, bit 8
    input.AddPoiCategory(75); // word 2, bit 11
    struct Case {
        uint8 type;
        uint16 category;
        bool added;
    };
    // The refused categories each miss in another way: 41 is the neighbouring bit in the word of
    // 40, 8 is the same bit as 40 but in word 0, and 96 falls into word 3, behind the last word in
    // use.
    const Case cases[] = {{11, 40, true}, {12, 75, true}, {12, 41, false}, {11, 8, false},
                          {12, 96, false}, {1, 41, true} /* not a point of interest */};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.category));
        m_pList->clear();
        m_pResults->m_bestLevel = 0;
        m_pMaps->m_records[{0, 1}] = {Make({u"Spot [;;;;Land;AUT]", c.type, c.category})};
        Fill(m_pResults->m_pq[4], {C(1, 3, 3)});
        ASSERT_TRUE(ReadPlain());
        EXPECT_EQ(m_pList->size(), c.added ? 1u : 0u);
    }

    // Kept: an empty set admits no point of interest at all.
    input.m_poiCategoryBits.clear();
    input.m_poiCategoryFirstWord = TSearchInput::kNoCategoryWord;
    input.m_poiCategoryEndWord = 0;
    m_pList->clear();
    m_pMaps->m_records[{0, 1}] = {Make({u"Spot [;;;;Land;AUT]", 11, 40})};
    ASSERT_TRUE(ReadPlain());
    EXPECT_TRUE(m_pList->empty());
}

TEST_F(FillTest, RankByTypeThenByQueue)
{
    // The hits of a row are used for both the hit count and the exact count of its candidate.
    struct Case {
        const char* name;
        uint32 queue;
        uint8 kind;
        Rec rec;
        uint8 hits;
        uint16 flags;
        uint8 rank;
    };
    const std::u16string n = u"Ort [;;;;Land;AUT]";
    // The last number in the street by name rows is the street name match; together with zero hits
    // it gives rank 40 in queues 2, 4 and 5 alike. A name without the bracketed block fails the
    // province check, but this costs the rank only when there are no hits: the same settlement
    // gets 110 with 0 hits and keeps 60 with 1. In queue 2 the kind decides between 15 and 90.
    const Case cases[] = {
        {"type 100 in any queue", 0, 1, {n, 100}, 1, 0, 120},
        {"admin area in the city queue", 0, 1, {n, 18, 5}, 1, 0, 10},
        {"city", 0, 1, {n, 1}, 1, 0, 6},
        {"settlement", 1, 2, {n, 3}, 1, 0, 60},
        {"postal code", 2, 4, {n, 4}, 1, 0, 15},
        {"settlement queue, other kind", 2, 3, {n, 11, 5}, 1, 0, 90},
        {"address", 3, 6, {n, 255}, 1, 0, 50},
        {"street by name from queue 2", 2, 3, {n, 255, 0, 0, 0, 1}, 0, 0, 40},
        {"street by name from queue 4", 4, 7, {n, 255, 0, 0, 0, 1}, 0, 0, 40},
        {"street by name from queue 5", 5, 9, {n, 255, 0, 0, 0, 1}, 0, 0, 40},
        {"regular point of interest", 4, 7, {n, 11, 5}, 1, 0, 70},
        {"point of interest in queue 5", 5, 9, {n, 12, 5}, 1, 0, 70},
        {"province check fails, unmatched, ranks kept", 1, 2, {u"Ort", 3}, 0, 0x40, 110},
        {"province check fails, matched", 1, 2, {u"Ort", 3}, 1, 0x40, 60},
        {"province check fails, unmatched city", 0, 1, {u"Ort", 1}, 0, 0, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& q : m_pResults->m_pq)
            q.clear();
        m_pList->clear();
        m_pResults->m_bestLevel = 0;
        // The flags belong to the engine and stay from row to row, so they are written for rows
        // without any flag too.
        m_pEngine->m_objectClasses = c.flags;
        m_pMaps->m_records[{0, 1}] = {Make(c.rec)};
        Candidate cand = C(1, c.hits, c.hits);
        cand.m_kind = c.kind;
        Fill(m_pResults->m_pq[c.queue], {cand});
        ASSERT_TRUE(ReadPlain());
        ASSERT_EQ(m_pList->size(), 1u);
        EXPECT_EQ(sresult::Rank(m_pList->front()), c.rank);
    }
}

TEST_F(FillTest, DistancesInMetresAndTheNearbyCount)
{
    // The two positions enclose the limit of the nearby count: 99999 m still counts, 100000 m does
    // not. With the record at 0 m this gives 2 of the 3 records.
    const int32 y99999 = AtMetres(99999), y100000 = AtMetres(100000);
    Records(1, {{u"A [;;;;Land;AUT]", 1, 0, 0, y99999}});
    Records(2, {{u"B [;;;;Land;AUT]", 1, 0, 0, y100000}});
    Records(3, {{u"C [;;;;Land;AUT]", 1, 0, 0, 0}});
    Fill(m_pResults->m_pq[0], {C(1), C(2), C(3)});
    m_pResults->m_nearbyCount = 0;
    ASSERT_TRUE(ReadPlain());
    ASSERT_EQ(m_pList->size(), 3u);
    EXPECT_EQ((*m_pList)[0].m_distance, 99999);
    EXPECT_EQ((*m_pList)[1].m_distance, 100000);
    EXPECT_EQ((*m_pList)[2].m_distance, 0);
    EXPECT_EQ(m_pResults->m_nearbyCount, 2u);
}

TEST_F(FillTest, FailedRecordReadEndsTheArrayButTheRunGoesOn)
{
    // Kept: a damaged record ends its queue array's reading; what was read is published.
    Records(1, {{u"A [;;;;Land;AUT]"}});
    Records(3, {{u"C [;;;;Land;AUT]"}});
    // Candidate 2 has no record in the fake map, so its read fails. It shows among the ids tried,
    // while candidate 3 is never tried although its record exists.
    Fill(m_pResults->m_pq[0], {C(1), C(2), C(3)});
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(ReadPlain());
    EXPECT_EQ(ReadIds(), std::vector<uint64>({1, 2}));
    EXPECT_EQ(log.Matching("Location read failed by offset = 2").size(), 1u);
    EXPECT_EQ(log.Matching("ReadMapData failed to read LSD record(2)").size(), 1u);

    m_pList->clear();
    m_pMaps->m_reads.clear();
    Fill(m_pResults->m_pq[0], {C(1), C(2), C(3)});
    // The first reading left its error in the engine; it is cleared so that the value checked at
    // the end comes from the full run.
    m_pEngine->m_error = 0;
    // FillLocations succeeds although the reading of the array reports failure. An abort is
    // different: it makes the whole run return false and leaves the result list alone.
    ASSERT_TRUE(m_pResults->FillLocations(m_pOut.get(), false));
    EXPECT_EQ(Names(m_pOut->m_locations), std::vector<std::u16string>{u"A [;;;;Land;AUT]"});
    EXPECT_EQ(m_pEngine->m_error, 1); // the map layer's error stays visible
}

TEST_F(FillTest, AbortWhileReadingKeepsTheRecordsRead)
{
    for (uint64 id = 1; id <= 4; ++id)
        Records(id, {{u"A [;;;;Land;AUT]"}});
    Fill(m_pResults->m_pq[0], {C(1), C(2), C(3), C(4)});
    // The abort is raised inside the third read, which still delivers its record. This differs
    // from a failed read, which adds nothing to the list.
    m_pMaps->m_onRead = [this](uint64 id) {
        if (id == 3)
            m_pInfo->Abort();
    };
    EXPECT_FALSE(ReadPlain());
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(m_pList->size(), 3u); // the third is appended before the check after it
    EXPECT_EQ(ReadIds(), std::vector<uint64>({1, 2, 3}));
}

} // namespace
