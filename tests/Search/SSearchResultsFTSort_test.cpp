// Free-text ordering: the full order key by key, the weights, the mode switch, the final pass
// with its tail demotion and its abort.
#include "Search/FreeTextRecords.h"

#include <functional>
#include <iterator>

using namespace qortest;
using namespace sresult;

namespace {

using TEdit = std::function<void(TLocationData&)>;

} // namespace

TEST_F(FreeTextTest, FullOrderKeyByKey)
{
    Tokens({{u"name", 1}});
    struct Case {
        const char* name;
        TEdit a, b; // applied to two equal prioritised records; a must come first
    };
    const Case cases[] = {
        {"1 priority", [](TLocationData& r) { PriorityFlags(r) = 6; }, [](TLocationData& r) { r.m_distance = 1; }},
        {"2 components", [](TLocationData& r) { MatchedComponents(r) = 2; },
         [](TLocationData& r) { MatchedComponents(r) = 1; ComponentMatchFlags(r) = 0xFF; }},
        {"3 component flags unsigned", [](TLocationData& r) { ComponentMatchFlags(r) = 0x80; },
         [](TLocationData& r) { ComponentMatchFlags(r) = 0x7F; }},
        {"4 hit count", [](TLocationData& r) { HitCount(r) = 2; ExactHitCount(r) = 0; },
         [](TLocationData& r) { ExactHitCount(r) = 1; }},
        {"5 fuzzy", [](TLocationData&) {}, [](TLocationData& r) { FuzzyMatch(r) = 1; r.m_distance = 1; }},
        {"6 exact hits", [](TLocationData&) {}, [](TLocationData& r) { ExactHitCount(r) = 0; r.m_distance = 1; }},
        {"7 second fuzzy when hits differ",
         [](TLocationData& r) { HitCount(r) = 2; },
         [](TLocationData& r) { HitCount(r) = 2; FuzzyMatch2(r) = 1; r.m_distance = 1; }},
        {"8 province when hits differ", [](TLocationData& r) { HitCount(r) = 2; ProvinceMatch(r) = 1; },
         [](TLocationData& r) { HitCount(r) = 2; ProvinceMatch(r) = 2; r.m_distance = 1; }},
        {"7 and 8 skipped when hits equal: importance decides",
         [](TLocationData& r) { FuzzyMatch2(r) = 1; ProvinceMatch(r) = 9; Importance(r) = 0.9; },
         [](TLocationData& r) { Importance(r) = 0.1; }},
        {"9 without priority: distance ends the comparison",
         [](TLocationData& r) { PriorityFlags(r) = 0; r.m_distance = 10; Rank(r) = 99; },
         [](TLocationData& r) { PriorityFlags(r) = 0; r.m_distance = 11; Importance(r) = 1.0; }},
        {"10 importance", [](TLocationData& r) { Importance(r) = 0.52; r.m_distance = 5; },
         [](TLocationData& r) { Importance(r) = 0.50; }},
        {"10 rounds: 0.504 ties 0.496, distance decides", [](TLocationData& r) { Importance(r) = 0.496; },
         [](TLocationData& r) { Importance(r) = 0.504; r.m_distance = 2000; }},
        {"11 distance", [](TLocationData&) {}, [](TLocationData& r) { r.m_distance = 1001; }},
        {"12 rank", [](TLocationData&) {}, [](TLocationData& r) { Rank(r) = 7; }},
        {"13 type", [](TLocationData&) {}, [](TLocationData& r) { Type(r) = 2; }},
        {"14 category", [](TLocationData&) {}, [](TLocationData& r) { Category(r) = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rec base;
        base.priority = 4;
        base.importance = 0.5;
        TLocationData& a = Add(base);
        TLocationData& b = Add(base);
        c.a(a);
        c.b(b);
        EXPECT_TRUE(CSSearchResults::FullOrderBefore(a, b));
        EXPECT_FALSE(CSSearchResults::FullOrderBefore(b, a));
        Recs().clear();
    }
}

TEST_F(FreeTextTest, CategorySearchByDistanceOnlyAndNoPicker)
{
    Tokens({{u"cafe", 1}});
    CategoryQuery();
    Rec far, nearRec;
    far.name = u"far [A;;;;Land;DEU]";
    far.distance = 5000;
    far.priority = 4;
    far.popularity = 100000;
    nearRec.name = u"near [A;;;;Land;DEU]";
    nearRec.distance = 20000000;
    Add(far);
    Add(nearRec);
    Rec closest = nearRec;
    closest.name = u"closest";
    closest.distance = 10;
    Add(closest);
    Refs();
    ASSERT_TRUE(m_pResults->SortFTResults(true));
    EXPECT_EQ(Order(), (std::vector<std::u16string>{u"closest", u"far [A;;;;Land;DEU]", u"near [A;;;;Land;DEU]"}));
    // No picker: no bits given or taken, no importance; no demotion of the far tail.
    EXPECT_EQ(PriorityFlags(Recs()[0]), 4);
    EXPECT_EQ(PriorityFlags(Recs()[1]), 0);
    EXPECT_EQ(Importance(Recs()[0]), 0.0);
    EXPECT_EQ(Rank(Recs()[1]), 6);
}

TEST_F(FreeTextTest, Weights)
{
    Tokens({{u"ulm", 1}, {u"x", 1}, {u"12", CSKeywordTokens::kKindNumber}});
    struct Case {
        const char* name;
        std::u16string text;
        uint8 rank;
        int32 distance;
        double weight;
    };
    // Three tokens, the numeric one skipped in the scan but counted in T.
    const Case cases[] = {
        {"rank 90 at 5000 m, no bracket", u"Ulm", 90, 5000, 72.5},
        {"rank 2 at 0 m", u"Ulm", 2, 0, -23000.0},
        {"address rank without a name hit", u"Bonn [A;DEU]", 50, 5000, 67.5 * 50 / 90},
        {"name hit: m x 20000 / T", u"Ulm [A;DEU]", 6, 1000, 0.6 - 20000.0 / 3},
        {"hit after ';' or '<' counts, inside a word not", u"<Alt;Ulm> Axb [A;DEU]", 6, 1000, 0.6 - 20000.0 / 3},
        {"only the numeric token in the name", u"12 [A;DEU]", 6, 1000, 0.6},
        {"partly matched with a hit", u"Ulm [A;DEU]", 110, 1000, (11000 * 11.0 / 10000.0) * 100.0 / 110 + 12000.0},
        {"dropped with a hit", u"Ulm [A;DEU]", 120, 1000,
         (11000 * 12.0 / 10000.0) * 100.0 / 120 + 12000.0 + 120000.0},
        {"weak without a hit", u"Bonn [A;DEU]", 95, 1000, 11000 * 9.5 / 10000.0 + 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rec r;
        r.name = c.text;
        r.rank = c.rank;
        r.distance = c.distance;
        EXPECT_NEAR(m_pResults->SortFTResults_GetWeight(Add(r)), c.weight, 1e-9);
    }
}

TEST_F(FreeTextTest, WeightOfARecordWithoutDistanceDoesNotWrap)
{
    Tokens({{u"bonn", 1}});
    Rec r;
    r.name = u"Ulm [A;DEU]";
    r.rank = 6;
    r.distance = INT_MAX;
    const double w = m_pResults->SortFTResults_GetWeight(Add(r));
    const double w1 = (INT_MAX / 1000.0) * 6 / 10.0;
    EXPECT_NEAR(w, w1, 1e-6); // B = W1 for rank 6
    r.rank = 90;
    const double w2 = m_pResults->SortFTResults_GetWeight(Add(r));
    EXPECT_GT(w2, 1e9);
}

TEST_F(FreeTextTest, NotFinalChoosesTheOrderByCapabilityOnly)
{
    Tokens({{u"ulm", 1}});
    for (bool cap4 : {true, false}) {
        SCOPED_TRACE(cap4);
        m_pMaps->m_capabilities = cap4 ? std::set<uint32>{4, 8} : std::set<uint32>{8};
        Recs().clear();
        Rec city; // weight -23000 leads the weights; fewer components put it last in the full order
        city.name = u"city";
        city.rank = 2;
        city.distance = 0;
        Rec poi;
        poi.name = u"poi";
        poi.rank = 70;
        poi.distance = 50000;
        poi.popularity = 100000;
        Add(city);
        MatchedComponents(Add(poi)) = 2;
        Refs();
        ASSERT_TRUE(m_pResults->SortFTResults(false));
        EXPECT_EQ(Order(), cap4 ? (std::vector<std::u16string>{u"poi", u"city"})
                                : (std::vector<std::u16string>{u"city", u"poi"}));
        for (TLocationData& d : Recs()) {
            EXPECT_EQ(PriorityFlags(d), 0); // no picker
            EXPECT_EQ(Importance(d), 0.0);
            EXPECT_NE(Rank(d), 120); // no demotion
        }
    }
}

TEST_F(FreeTextTest, OldFormatPutsEqualWeightsInTheHeapSortsLessOrEqualOrder)
{
    Tokens({{u"ulm", 1}});
    // Five equal weights: with "<=" the heap sort swaps equal elements (3 4 1 0 2); a strict
    // comparison would leave 1 2 3 4 0.
    Rec r;
    for (const char16_t* n : {u"0", u"1", u"2", u"3", u"4"}) {
        r.name = n;
        Add(r);
    }
    Refs();
    m_pResults->SortResults_OldFormat();
    EXPECT_EQ(Order(), (std::vector<std::u16string>{u"3", u"4", u"1", u"0", u"2"}));
}

class FreeTextTailTest : public FreeTextTest {
protected:
    // A leading important city and tail records without priority, far from the reference.
    void Lead()
    {
        Rec lead;
        lead.name = u"Lead [A;;;;Land;DEU]";
        lead.rank = 2;
        lead.distance = 300000;
        lead.popularity = 100000;
        lead.hits = 1;
        MatchedComponents(Add(lead)) = 3;
    }
    TLocationData& Tail(const char16_t* name, int32 distance, uint8 flags, uint8 allMatched, uint8 components)
    {
        Rec r;
        r.name = name;
        r.distance = distance;
        r.rank = 90;
        TLocationData& d = Add(r);
        ComponentMatchFlags(d) = flags;
        AllTokensMatched(d) = allMatched;
        MatchedComponents(d) = components;
        TokenHits(d) = 1;
        return d;
    }
};

TEST_F(FreeTextTailTest, ShortQueryClearsNearTailAndDropsFarTail)
{
    Tokens({{u"ab", 1}});
    ASSERT_TRUE(m_pTokens->IsShortQuery());
    Lead();
    Tail(u"near", 15000, 0x40, 1, 2);
    Tail(u"far", 15001, 0x40, 1, 2);
    Refs();
    ASSERT_TRUE(m_pResults->SortFTResults(true));
    EXPECT_EQ(PriorityFlags(Recs()[0]), 4);
    TLocationData& nearRec = Recs()[1];
    EXPECT_EQ(Rank(nearRec), 90);
    EXPECT_EQ(TokenHits(nearRec), 0u);
    EXPECT_EQ(MatchedComponents(nearRec), 0);
    EXPECT_EQ(ComponentMatchFlags(nearRec), 0);
    EXPECT_EQ(AllTokensMatched(nearRec), 0);
    EXPECT_EQ(Rank(Recs()[2]), 120);
}

TEST_F(FreeTextTailTest, LongerQueryKeepsOnlyStrongTailMatches)
{
    Tokens({{u"berlin", 1}});
    Lead();
    struct Case {
        const char16_t* name;
        uint8 flags, all, components;
        bool kept;
    };
    const Case cases[] = {
        {u"strong", 0x50, 1, 2, true},
        {u"no second segment", 0x40, 1, 2, false},
        {u"no main name", 0x10, 1, 2, false},
        {u"one component", 0x50, 1, 1, false},
        {u"not all tokens", 0x50, 0, 2, false},
    };
    for (const Case& c : cases)
        Tail(c.name, 200000, c.flags, c.all, c.components);
    Refs();
    ASSERT_TRUE(m_pResults->SortFTResults(true));
    EXPECT_EQ(PriorityFlags(Recs()[0]), 4);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].name, cases[i].name + std::char_traits<char16_t>::length(cases[i].name)));
        EXPECT_EQ(Rank(Recs()[i + 1]) == 120, !cases[i].kept);
    }
}

TEST_F(FreeTextTailTest, NothingDemotedWithoutAnExactPrioritisedRecord)
{
    Tokens({{u"berlin", 1}});
    Lead();
    FuzzyMatch(Recs()[0]) = 1;
    Tail(u"weak", 200000, 0, 0, 0);
    Refs();
    ASSERT_TRUE(m_pResults->SortFTResults(true));
    EXPECT_NE(PriorityFlags(Recs()[0]), 0);
    EXPECT_EQ(Rank(Recs()[1]), 90);
}

TEST_F(FreeTextTailTest, AbortStopsBeforeTheSecondSortAndTheDemotion)
{
    Tokens({{u"berlin", 1}});
    Lead();
    Tail(u"weak", 200000, 0, 0, 0);
    Refs();
    m_pInfo->Abort();
    EXPECT_FALSE(m_pResults->SortFTResults(true));
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(Rank(Recs()[1]), 90);
    EXPECT_EQ(PriorityFlags(Recs()[0]), 0);
}
