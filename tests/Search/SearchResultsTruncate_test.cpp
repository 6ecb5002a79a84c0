// The truncation of a free-text run: the far and off-topic drops, the distant fuzzy records, the
// cut to the count with the rewritten deque and display ranks, the grouping of nearby records of
// one base name, the move-down of leading points of interest, the type-token format check and
// the abort.
#include "Search/ResultListFixture.h"

#include "support/CaptureLog.h"

#include <climits>

using namespace qortest;
using namespace sresult;

namespace {

// Left exceeds right and top lies below bottom, so the box is inverted on both axes and holds no
// point. The grouping cases without boxes therefore go by position.
const pz::Envelope<int> kNoExtent(INT_MAX, INT_MIN, INT_MIN, INT_MAX, false);

class TruncateTest : public ResultListTest {
protected:
    void SetUp() override
    {
        ResultListTest::SetUp();
        // Two words: the small-city promotion stays out of the way.
        Tokens({{u"name", 1}, {u"other", 1}});
        m_pInfo->m_input.m_filter = 0; // no decoration of stations, airports or encyclopaedia objects
    }
    // The returned reference points into the record list, and callers set flags, position or box
    // through it. The grouping test holds one across two more calls, so adding a record must not
    // move those already there.
    TLocationData& Record(const std::u16string& name, uint8 type, uint8 rank, int32 distance, uint16 category = 0,
                          uint8 priority = 0)
    {
        Rec r;
        r.name = name;
        r.type = type;
        r.rank = rank;
        r.distance = distance;
        r.category = category;
        r.priority = priority;
        TLocationData& d = Add(r);
        d.m_boundingBox = kNoExtent;
        d.m_Pos = pz::Vec2<int>(kBaseX, kBaseY);
        return d;
    }
};

} // namespace

TEST_F(TruncateTest, CutToTheCountRewritesTheDequeAndLogs)
{
    struct Case {
        int maxCount;
        size_t kept;
    };
    const Case cases[] = {{0, 0}, {-3, 0}, {2, 2}, {10, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxCount);
        Clear();
        // The records go in as C, A, B, so the expected A, B, C proves that the deque itself was
        // put in ranked order. With a count of 2 the one cut is C, the farthest, although it was
        // added first.
        Record(u"C", 5, 6, 3000);
        Record(u"A", 5, 6, 1000);
        Record(u"B", 5, 6, 2000);
        Refs();
        ScopedCaptureLog log;
        m_pResults->Truncate(Recs(), c.maxCount);
        const std::vector<std::u16string> all = {u"A", u"B", u"C"};
        EXPECT_EQ(Names(), std::vector<std::u16string>(all.begin(), all.begin() + c.kept));
        EXPECT_TRUE(m_pResults->m_resultRefs.empty());
        EXPECT_EQ(log.Matching("<Search><CSSearchResults::Truncate> Added estimated geocoding info for 0 POIs, consumed")
                      .size(),
                  1u);
    }
}

TEST_F(TruncateTest, DisplayRankLosesThePriorityBitsWrapping)
{
    struct Case {
        uint8 displayRank, priority, result;
    };
    // The result is the display rank minus the priority in uint8 arithmetic: 255 - 6 = 249, while
    // 3 - 4 = -1 wraps to 255. The wrap is expected, so a clamp at 0 would fail the third case.
    const Case cases[] = {{255, 6, 249}, {255, 0, 255}, {3, 4, 255}, {10, 1, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.displayRank));
        Clear();
        Record(u"A", 12, 6, 1000, 0, c.priority).m_importance = c.displayRank;
        Refs();
        m_pResults->Truncate(Recs(), 5);
        ASSERT_EQ(Recs().size(), 1u);
        EXPECT_EQ(Recs()[0].m_importance, c.result);
    }
}

TEST_F(TruncateTest, FarRecordsGoWhenAnImportantPlaceLeads)
{
    struct Case {
        const char* name;
        uint8 type;
        int32 distance;
        uint8 priority;
        bool dropped;
    };
    // The limits are exclusive and depend on the type: 150,000 m for type 12, 300,000 m for 255
    // and 500,000 m for 5. Priority 2 spares a type-12 record at 150,001 m. Type 11 survives
    // 300,001 m, so neither of the two shorter limits is used for it.
    const Case cases[] = {
        {"poi 150,001 m", 12, 150001, 0, true},    {"poi 150,000 m", 12, 150000, 0, false},
        {"poi with priority bits", 12, 150001, 2, false},
        {"street 300,001 m", 255, 300001, 0, true}, {"street 300,000 m", 255, 300000, 0, false},
        {"settlement 500,001 m", 5, 500001, 0, true}, {"settlement 500,000 m", 5, 500000, 0, false},
        {"poi of type 11 counts as other", 11, 300001, 0, false},
    };
    struct Lead {
        const char* name;
        uint8 type, priority, position; // position of the place among the records
        uint8 fuzzy;
        bool applies;
    };
    // The drops apply when an exact record of type 0, 1 or 18 with priority 4 stands among the
    // first five. Position 4 is the fifth and still counts, position 5 does not. Priority 2, a
    // fuzzy flag or type 2 each switch the drops off.
    const Lead leads[] = {{"important city first", 0, 4, 0, 0, true},
                          {"important admin area fifth", 18, 4, 4, 0, true},
                          {"important city sixth", 1, 4, 5, 0, false},
                          {"city not important", 1, 2, 0, 0, false},
                          {"fuzzy city", 1, 4, 0, 1, false},
                          {"important settlement of type 2", 2, 4, 0, 0, false}};
    for (const Lead& l : leads)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + ", " + c.name);
            m_pResults->m_resultRefs.clear();
            Recs().clear();
            // The fillers push the place back to its position. They have priority 4 themselves,
            // but with type 5 they are no lead: five of them ahead of the sixth-place city drop
            // nothing.
            for (uint8 i = 0; i < l.position; ++i)
                Record(u"Filler", 5, 6, 10, 0, 4);
            FuzzyMatch(Record(u"Place", l.type, 2, 0, 0, l.priority)) = l.fuzzy;
            TLocationData& far = Record(u"Far", c.type, 90, c.distance, 1, c.priority);
            Refs();
            m_pResults->Truncate(Recs(), 20);
            const std::vector<std::u16string> names = Names();
            const bool gone = std::find(names.begin(), names.end(), u"Far") == names.end();
            EXPECT_EQ(gone, l.applies && c.dropped);
            (void)far;
        }
}

TEST_F(TruncateTest, OffTopicCategoriesGoBeyondTenKilometres)
{
    struct Case {
        const char* name;
        size_t tokens;
        bool allMatched;
        uint8 type;
        uint16 category;
        int32 distance;
        bool dropped;
    };
    // A record goes when it is of type 12, has one of the off-topic categories and lies beyond
    // 10,000 m, unless the query has two tokens and all matched. The two cases with two tokens
    // differ in the matched flag alone.
    const Case cases[] = {
        {"one token, category 176 at 10,001 m", 1, true, 12, 176, 10001, true},
        {"10,000 m stays", 1, true, 12, 176, 10000, false},
        {"two matched tokens keep it", 2, true, 12, 176, 50000, false},
        {"two tokens not all matched", 2, false, 12, 176, 50000, true},
        {"category 103", 1, true, 12, 103, 50000, true},
        {"categories 217 to 220", 1, true, 12, 220, 50000, true},
        {"category 18", 1, true, 12, 18, 50000, true},
        {"category 216 is not off topic", 1, true, 12, 216, 50000, false},
        {"type 11 is not touched", 1, true, 11, 176, 50000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        if (c.tokens == 2)
            Tokens({{u"name", 1}, {u"other", 1}});
        else
            Tokens({{u"name", 1}});
        Record(u"Near", 12, 6, 100, 1);
        AllTokensMatched(Record(u"Poi", c.type, 90, c.distance, c.category)) = c.allMatched;
        Refs();
        m_pResults->Truncate(Recs(), 20);
        EXPECT_EQ(Recs().size(), c.dropped ? 1u : 2u);
    }
}

TEST_F(TruncateTest, DistantFuzzyRecordsGoUnlessAllAreSuch)
{
    struct Case {
        const char* name;
        bool exactNear;
        int32 distance;
        uint8 type, priority;
        size_t kept;
    };
    // Here the limit is inclusive: 30,000 m goes and 29,999 m stays, unlike the far limits above.
    // Type 1 with priority 4 is spared even at 90,000 m, type 3 with the same priority is not.
    const Case cases[] = {
        {"30,000 m fuzzy goes", true, 30000, 5, 0, 1},
        {"29,999 m fuzzy stays", true, 29999, 5, 0, 2},
        {"an important city stays", true, 90000, 1, 4, 2},
        {"an important settlement of type 3 goes", true, 90000, 3, 4, 1},
        {"all distant fuzzy: none goes", false, 90000, 5, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        TLocationData& first = Record(u"First", 5, 6, c.exactNear ? 100 : 40000);
        // The two records carry different fuzzy flags. Both staying shows that either flag counts:
        // if this one were taken as exact, the other would go, as in the first case.
        if (!c.exactNear)
            FuzzyMatch2(first) = 1;
        FuzzyMatch(Record(u"Fuzzy", c.type, 6, c.distance, 0, c.priority)) = 1;
        Refs();
        m_pResults->Truncate(Recs(), 20);
        EXPECT_EQ(Recs().size(), c.kept);
    }
}

TEST_F(TruncateTest, AbortLeavesTheDequeAsItWas)
{
    Record(u"B", 5, 6, 2000);
    Record(u"A", 5, 6, 1000);
    Refs();
    // A count of 0 would otherwise empty the deque. The unsorted order B, A and the two remaining
    // refs show that the abort takes effect before the deque is rewritten and the refs are
    // cleared.
    m_pInfo->Abort();
    m_pResults->Truncate(Recs(), 0);
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"B", u"A"}));
    EXPECT_EQ(m_pResults->m_resultRefs.size(), 2u);
}

TEST_F(TruncateTest, MoveDownUnimportantPois)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, uint16>> records; // name, category of a type-12 record
        std::vector<std::u16string> order;
    };
    // Type-12 records of categories 153 and 114 are the ones moved. The result equals an exchange
    // of the first record with the first other one: A1, A2, B, C gives B, A2, A1, C. C has
    // category 153 too but follows B, so it is not leading and stays.
    const Case cases[] = {
        {"A1, A2, B, C", {{u"A1", 153}, {u"A2", 114}, {u"B", 1}, {u"C", 153}}, {u"B", u"A2", u"A1", u"C"}},
        {"one leading", {{u"A1", 153}, {u"B", 1}, {u"C", 1}}, {u"B", u"A1", u"C"}},
        {"only such records", {{u"A1", 153}, {u"A2", 153}}, {u"A1", u"A2"}},
        {"none leading", {{u"B", 1}, {u"A1", 153}}, {u"B", u"A1"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::vector<TLocationData> records;
        for (const auto& r : c.records) {
            TLocationData d;
            d.m_Name.SetString(r.first.c_str());
            Type(d) = 12;
            Category(d) = r.second;
            records.push_back(d);
        }
        m_pResults->MoveDownUnimportantPois(records);
        std::vector<std::u16string> order;
        for (TLocationData& d : records)
            order.push_back(d.m_Name.GetString());
        EXPECT_EQ(order, c.order);
    }
    // A type-11 record of category 153 is no such record.
    pz::vector<TLocationData> records;
    records.resize(2);
    Type(records[0]) = 11;
    Category(records[0]) = 153;
    records[0].m_Name = u"A";
    records[1].m_Name = u"B";
    m_pResults->MoveDownUnimportantPois(records);
    EXPECT_EQ(std::u16string(records[0].m_Name.GetString()), u"A");
}

TEST_F(TruncateTest, GroupingByBaseNameAndNearness)
{
    // Positions 199 and 200 m apart (the second record's position is the first's moved north).
    const pz::Vec2<int> base(kBaseX, kBaseY);
    auto box = [](const pz::Vec2<int>& a, const pz::Vec2<int>& b) {
        return pz::Envelope<int>(a.x, b.y, b.x, a.y, false); // left, top, right, bottom
    };
    struct Case {
        const char* name;
        uint8 rankA, typeA;
        uint16 categoryA;
        const char16_t* nameA;
        const char16_t* nameB;
        uint32 metres;
        int boxes; // 0 none, 1 on A, 2 on both
        bool grouped;
    };
    // Three kinds of record group here: rank 50 of type 255, rank 90 of type 12 with category 176,
    // and rank 70 of type 11 with category 154. The base is the text before the bracket; one must
    // contain the other, in either direction and regardless of case. The distance must be below
    // 200 m.
    const Case cases[] = {
        {"addresses 199 m apart", 50, 255, 0, u"Main St [a;;;;L;DEU]", u"Main St [b;;;;L;DEU]", 199, 0, true},
        {"200 m apart", 50, 255, 0, u"Main St [a;;;;L;DEU]", u"Main St [b;;;;L;DEU]", 200, 0, false},
        {"base contained the other way", 50, 255, 0, u"Main [a;;;;L;DEU]", u"Main St [b;;;;L;DEU]", 10, 0, true},
        {"base contained", 50, 255, 0, u"Main St [a;;;;L;DEU]", u"main [b;;;;L;DEU]", 10, 0, true},
        {"different bases", 50, 255, 0, u"Main St [a;;;;L;DEU]", u"High St [b;;;;L;DEU]", 10, 0, false},
        {"no admin block", 50, 255, 0, u"Main St", u"Main St [b;;;;L;DEU]", 10, 0, false},
        {"rank 90 type 12 category 176", 90, 12, 176, u"Park [a;;;;L;DEU]", u"Park [b;;;;L;DEU]", 10, 0, true},
        {"rank 90 type 12 category 100", 90, 12, 100, u"Park [a;;;;L;DEU]", u"Park [b;;;;L;DEU]", 10, 0, false},
        {"rank 70 type 11 category 154", 70, 11, 154, u"Park [a;;;;L;DEU]", u"Park [b;;;;L;DEU]", 10, 0, true},
        {"rank 70 type 12", 70, 12, 154, u"Park [a;;;;L;DEU]", u"Park [b;;;;L;DEU]", 10, 0, false},
        {"point 199 m from a box", 50, 255, 0, u"Main St [a;;;;L;DEU]", u"Main St [b;;;;L;DEU]", 199, 1, true},
        {"point 200 m from a box", 50, 255, 0, u"Main St [a;;;;L;DEU]", u"Main St [b;;;;L;DEU]", 200, 1, false},
        {"boxes sharing a border", 50, 255, 0, u"Main St [a;;;;L;DEU]", u"Main St [b;;;;L;DEU]", 5000, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        TLocationData& a = Record(c.nameA, c.typeA, c.rankA, 10, c.categoryA);
        // This record stands between the pair, so B reaches index 1 in the order only by being
        // pulled up to A.
        Record(u"Between", 5, 6, 20);
        TLocationData& b = Record(c.nameB, c.typeA, c.rankA, 30, c.categoryA);
        const pz::Vec2<int> far = North(c.metres);
        a.m_Pos = base;
        b.m_Pos = far;
        if (c.boxes >= 1) {
            // A's box ends at its position: B's distance to it is the distance between positions.
            a.m_boundingBox = box(pz::Vec2<int>(base.x - 100, base.y - 100), base);
            // The position moves into the box, away from B, so the 199 m and 200 m are measured
            // from the box border and not from here.
            a.m_Pos = pz::Vec2<int>(base.x - 50, base.y - 50);
        }
        // The positions are about 5,000 m apart, but the boxes share the corner at base, so the
        // distance between them is 0 and the records group.
        if (c.boxes == 2)
            b.m_boundingBox = box(base, far); // touches A's corner
        Refs();
        m_pResults->GroupResults();
        const std::vector<std::u16string> order = Order();
        EXPECT_EQ(order[1] != u"Between", c.grouped);
    }
}

TEST_F(TruncateTest, GroupOrderPutsAddressesFirstAndMembersLeadTheirOwnGroups)
{
    const pz::Vec2<int> base(kBaseX, kBaseY);
    Record(u"Park [a;;;;L;DEU]", 12, 90, 10, 176).m_Pos = base;
    Record(u"Other", 5, 6, 10);
    // This park lies 150 m from the first and joins its group directly. The next lies 320 m from
    // the first, beyond the 200 m limit, but 320 - 150 = 170 m from this one, so it comes in
    // through the chain.
    Record(u"Park [b;;;;L;DEU]", 12, 90, 10, 176).m_Pos = North(150);
    // Near the second park but not the first: it joins the group that the member leads.
    Record(u"Park [d;;;;L;DEU]", 12, 90, 10, 176).m_Pos = North(320);
    // An address found last moves in front of the group's leader.
    Record(u"Park St [e;;;;L;DEU]", 255, 50, 10).m_Pos = North(50);
    Refs();
    m_pResults->GroupResults();
    // Other was added second but ends last, since the whole group closes up in front of it. The
    // parks keep the order in which they were added.
    EXPECT_EQ(Order(), (std::vector<std::u16string>{u"Park St [e;;;;L;DEU]", u"Park [a;;;;L;DEU]", u"Park [b;;;;L;DEU]",
                                                   u"Park [d;;;;L;DEU]", u"Other"}));
}

TEST_F(TruncateTest, TypeTokenFormatCheck)
{
    struct Case {
        const char16_t* format;
        bool usable;
        const char16_t* text; // of category 4
    };
    // A usable format has exactly one integer conversion, since one number is passed. %s and %n
    // would treat that number as a pointer, %*d and %u%u would read a second argument, and %%u is
    // a literal percent sign with no conversion. The length modifier in %lu and the width 999 are
    // refused too.
    const Case cases[] = {
        {u":a%03d", true, u":a004"}, {u"%u", true, u"4"},   {u"%d", true, u"4"},      {u"x%-2X%%", true, u"x4 %"},
        {u"%s", false, u""},          {u"%n", false, u""},  {u"%u%u", false, u""},    {u"%%u", false, u""},
        {u"%lu", false, u""},         {u"%*d", false, u""}, {u"%999d", false, u""},   {u"abc", false, u""},
        {u"%", false, u""},           {u"%.2f", false, u""}, {u"%05.3o", true, u"00004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pz::StringA(c.format).GetPtr());
        EXPECT_EQ(CSSearchResults::IsTypeTokenFormat(c.format), c.usable);
        pz::StringW text;
        // The string starts empty and must still be empty after a refusal, which the next check
        // covers.
        EXPECT_EQ(CSSearchResults::FormatTypeToken(c.format, 4, text), c.usable);
        EXPECT_EQ(std::u16string(text.GetString()), c.text);
    }
    EXPECT_FALSE(CSSearchResults::IsTypeTokenFormat(nullptr));
}
