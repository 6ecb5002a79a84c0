// Folding result records together: the combination table column by column, the group record,
// the group position rule, the reference compaction, the join's text tests and the joins, and the
// duplicate removal.
#include "Search/FreeTextRecords.h"

#include <DBTools/WGS84Utils.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace qortest;
using namespace sresult;

namespace {

using TSet = std::function<void(TLocationData& group, TLocationData& member)>;
using TRead = std::function<std::string(TLocationData&)>;

std::string Num(uint64 v) { return std::to_string(v); }
std::string Text(const pz::StringW& s) { return pz::StringA(s.GetString()).GetString(); }
std::string Ids(TLocationData& r)
{
    std::string out;
    for (uint64 id : ContourIds(r))
        out += std::to_string(id) + ",";
    return out;
}

constexpr int kUnits = 3200000; // coordinate units per degree

} // namespace

class RecordFolding : public FreeTextTest {
protected:
    CSSearchResults& Results() { return *m_pResults; }
};

TEST_F(RecordFolding, CombinationTableColumnByColumn)
{
    struct Case {
        const char* name;
        TSet set;
        TRead read;
        // join, by id, by encyclopaedia info, by shield, distant objects
        std::string expected[CSSearchResults::kFoldCount];
    };
    const Case cases[] = {
        {"province match min/max/max/min/-", [](TLocationData& g, TLocationData& m) { ProvinceMatch(g) = 3; ProvinceMatch(m) = 5; },
         [](TLocationData& g) { return Num(ProvinceMatch(g)); }, {"3", "5", "5", "3", "3"}},
        {"other language: member's set", [](TLocationData& g, TLocationData& m) { OtherLanguageName(g) = 0; OtherLanguageName(m) = 1; },
         [](TLocationData& g) { return Num(OtherLanguageName(g)); }, {"1", "0", "0", "0", "0"}},
        {"other language: member's clear", [](TLocationData& g, TLocationData& m) { OtherLanguageName(g) = 1; OtherLanguageName(m) = 0; },
         [](TLocationData& g) { return Num(OtherLanguageName(g)); }, {"1", "0", "0", "0", "1"}},
        {"POI category different", [](TLocationData& g, TLocationData& m) { PoiCategory(g) = 7; PoiCategory(m) = 8; },
         [](TLocationData& g) { return Num(PoiCategory(g)); }, {"0", "0", "0", "0", "0"}},
        {"POI category equal", [](TLocationData& g, TLocationData& m) { PoiCategory(g) = 7; PoiCategory(m) = 7; },
         [](TLocationData& g) { return Num(PoiCategory(g)); }, {"7", "7", "7", "7", "7"}},
        {"provider id different", [](TLocationData& g, TLocationData& m) { g.m_providerId = 7; m.m_providerId = 8; },
         [](TLocationData& g) { return Num(g.m_providerId); }, {"8", "8", "8", "8", "7"}},
        {"encyclopaedia fill into empty",
         [](TLocationData&, TLocationData& m) {
             WikiInfo(m).SetString(u"W");
             WikiNativeName(m).SetString(u"N");
             WikiEnglishName(m).SetString(u"E");
         },
         [](TLocationData& g) { return Text(WikiInfo(g)) + Text(WikiNativeName(g)) + Text(WikiEnglishName(g)); },
         {"WNE", "WNE", "WNE", "", "WNE"}},
        {"encyclopaedia fill keeps the group's",
         [](TLocationData& g, TLocationData& m) {
             WikiInfo(g).SetString(u"G");
             WikiInfo(m).SetString(u"W");
             WikiEnglishName(m).SetString(u"E");
         },
         [](TLocationData& g) { return Text(WikiInfo(g)) + "|" + Text(WikiEnglishName(g)); },
         {"G|E", "G|E", "G|E", "G|", "G|E"}},
        {"importance min/max/max/min/max", [](TLocationData& g, TLocationData& m) { Importance(g) = 0.5; Importance(m) = 0.75; },
         [](TLocationData& g) { return std::to_string(Importance(g)); },
         {"0.500000", "0.750000", "0.750000", "0.500000", "0.750000"}},
        {"matched components max", [](TLocationData& g, TLocationData& m) { MatchedComponents(g) = 3; MatchedComponents(m) = 2; },
         [](TLocationData& g) { return Num(MatchedComponents(g)); }, {"3", "3", "3", "3", "3"}},
        {"match flags, all matched and hit masks or",
         [](TLocationData& g, TLocationData& m) {
             ComponentMatchFlags(g) = 0x10; ComponentMatchFlags(m) = 0x84;
             AllTokensMatched(g) = 0; AllTokensMatched(m) = 1;
             TokenHits(g) = 0x3; TokenHits(m) = 0x80000008u;
             NameTokenHits(g) = 0x100; NameTokenHits(m) = 0x1;
         },
         [](TLocationData& g) {
             return Num(ComponentMatchFlags(g)) + "/" + Num(AllTokensMatched(g)) + "/" + Num(TokenHits(g)) + "/" +
                    Num(NameTokenHits(g));
         },
         {"148/1/2147483659/257", "148/1/2147483659/257", "148/1/2147483659/257", "148/1/2147483659/257",
          "148/1/2147483659/257"}},
        {"contour ids added",
         [](TLocationData& g, TLocationData& m) { ContourIds(g).push_back(1); ContourIds(m).push_back(2); ContourIds(m).push_back(3); },
         Ids, {"1,2,3,", "1,2,3,", "1,2,3,", "1,2,3,", "1,2,3,"}},
        {"popularity unsigned max, summed by shield",
         [](TLocationData& g, TLocationData& m) { Popularity(g) = 3; Popularity(m) = 0x80000000u; },
         [](TLocationData& g) { return Num(Popularity(g)); },
         {"2147483648", "2147483648", "2147483648", "2147483651", "2147483648"}},
        {"category only by the join's category rule", [](TLocationData& g, TLocationData& m) { Category(g) = 5; Category(m) = 9; },
         [](TLocationData& g) { return Num(Category(g)); }, {"5", "5", "5", "5", "5"}},
    };
    for (const Case& c : cases)
        for (int fold = 0; fold < CSSearchResults::kFoldCount; ++fold) {
            SCOPED_TRACE(std::string(c.name) + ", column " + std::to_string(fold));
            TLocationData group, member;
            c.set(group, member);
            member.m_Pos = pz::Vec2<int>(11, 22);
            pz::vector<pz::Vec2<int>> positions;
            positions.push_back(pz::Vec2<int>(1, 2));
            CSSearchResults::FoldRecord(group, member, CSSearchResults::EFold(fold), positions);
            EXPECT_EQ(c.read(group), c.expected[fold]);
            ASSERT_EQ(positions.size(), 2u) << "every fold appends the member's position";
            EXPECT_EQ(positions[1].x, 11);
            EXPECT_EQ(positions[1].y, 22);
        }
    // The table's rows stand in field order, one per field.
    for (int f = 0; f < CSSearchResults::kFoldFieldCount; ++f)
        EXPECT_EQ(CSSearchResults::kFoldTable[f].m_field, f);
}

TEST_F(RecordFolding, CategoryMaximumOnlyWithTheCategoryRule)
{
    for (bool rule : {false, true}) {
        TLocationData group, member;
        Category(group) = 5;
        Category(member) = 9;
        pz::vector<pz::Vec2<int>> positions;
        CSSearchResults::FoldRecord(group, member, CSSearchResults::eFoldJoin, positions, rule);
        EXPECT_EQ(Category(group), rule ? 9 : 5);
        Category(member) = 2;
        CSSearchResults::FoldRecord(group, member, CSSearchResults::eFoldJoin, positions, rule);
        EXPECT_EQ(Category(group), rule ? 9 : 5) << "a maximum, not the last member's";
    }
}

TEST_F(RecordFolding, GroupRecordTakesTheSeedsListedFields)
{
    TLocationData seed;
    CityId(seed) = 41;
    RecordId(seed) = 0x123456789ull;
    seed.m_mapVersion = 3;
    MapIndex(seed) = 0x8001;
    AdminCode(seed) = 77;
    HitCount(seed) = 2;
    ExactHitCount(seed) = 1;
    MatchedComponents(seed) = 4;
    ComponentMatchFlags(seed) = 0x41;
    ComponentPrefixMatch(seed) = 0x40;
    AllTokensMatched(seed) = 1;
    TokenHits(seed) = 0xF0000001u;
    NameTokenHits(seed) = 5;
    seed.m_Name.SetString(u"Main [A;B;C;D;E;DEU] tail");
    WikiInfo(seed).SetString(u"wiki");
    Rank(seed) = 8;
    Type(seed) = 12;
    ProvinceMatch(seed) = 2;
    PriorityFlags(seed) = 4;
    OtherLanguageName(seed) = 1;
    StreetNameMatch(seed) = 1;
    FuzzyMatch(seed) = 1;
    FuzzyMatch2(seed) = 1;
    HnMatch(seed) = 3;
    Category(seed) = 228;
    SubCategory(seed) = 0x0105;
    PoiCategory(seed) = 9;
    seed.m_providerId = 6;
    Popularity(seed) = 12;
    Importance(seed) = 0.8;
    seed.m_engineRef = 99; // object id
    ContourIds(seed).push_back(5);
    LocalAdmins(seed).SetString(u"local");
    seed.m_Pos = pz::Vec2<int>(10, 20);
    seed.m_distance = 5;
    MergeTag(seed) = 1;

    TLocationData group;
    group.m_distance = 1;
    Popularity(group) = 1000;
    CSSearchResults::StartGroupRecord(group, seed, 3);
    EXPECT_EQ(CityId(group), 41u);
    EXPECT_EQ(RecordId(group), 0x123456789ull);
    EXPECT_EQ(group.m_mapVersion, 3u);
    EXPECT_EQ(MapIndex(group), 0x8001);
    EXPECT_EQ(AdminCode(group), 77u);
    EXPECT_EQ(HitCount(group), 2);
    EXPECT_EQ(ExactHitCount(group), 1);
    EXPECT_EQ(MatchedComponents(group), 4);
    EXPECT_EQ(ComponentMatchFlags(group), 0x41);
    EXPECT_EQ(ComponentPrefixMatch(group), 0) << "not among the copied fields";
    EXPECT_EQ(AllTokensMatched(group), 1);
    EXPECT_EQ(TokenHits(group), 0xF0000001u);
    EXPECT_EQ(NameTokenHits(group), 5u);
    EXPECT_EQ(Text(group.m_Name), "Main [A;B;C;D;E;DEU] tail");
    EXPECT_EQ(Text(WikiInfo(group)), "wiki");
    EXPECT_EQ(Rank(group), 8);
    EXPECT_EQ(Type(group), 12);
    EXPECT_EQ(ProvinceMatch(group), 2);
    EXPECT_EQ(PriorityFlags(group), 4);
    EXPECT_EQ(OtherLanguageName(group), 1);
    EXPECT_EQ(StreetNameMatch(group), 0) << "keeps its reset value";
    EXPECT_EQ(FuzzyMatch(group), 1);
    EXPECT_EQ(FuzzyMatch2(group), 1);
    EXPECT_EQ(HnMatch(group), 3);
    EXPECT_EQ(Category(group), 228);
    EXPECT_EQ(SubCategory(group), 0x7f05) << "the seed's low byte under the reset high byte";
    EXPECT_EQ(PoiCategory(group), 9);
    EXPECT_EQ(group.m_providerId, 6);
    EXPECT_EQ(Popularity(group), 12u);
    EXPECT_EQ(Importance(group), 0.0) << "keeps its reset value";
    EXPECT_EQ(group.m_engineRef, 0u) << "the object id keeps its reset value";
    EXPECT_EQ(Ids(group), "5,");
    EXPECT_TRUE(LocalAdmins(group).IsEmpty());
    EXPECT_EQ(group.m_Pos.x, 0x7FFFFFFF);
    EXPECT_EQ(group.m_distance, 0x7FFFFFFF);
    EXPECT_EQ(MergeTag(group), 6) << "twice the ordinal: even, not taken";
}

TEST_F(RecordFolding, GroupPositionNearestTheCentre)
{
    struct Case {
        const char* name;
        std::vector<pz::Vec2<int>> members;
        pz::Vec2<int> expected;
    };
    const Case cases[] = {
        // Centre (500,000, 0); a seed at (0, 0) spans the rectangle as every other member does.
        {"seed at the origin", {{0, 0}, {1000000, 0}, {400000, 0}}, {400000, 0}},
        {"origin last", {{1000000, 0}, {400000, 0}, {0, 0}}, {400000, 0}},
        // Centre (100, 0): 100 and 101 units both truncate to 3 m, so the earlier member stays.
        {"equal metres keep the earlier", {{201, 0}, {0, 0}}, {201, 0}},
        {"equal metres keep the earlier, reversed", {{0, 0}, {201, 0}}, {0, 0}},
        {"one member", {{-5, 7}}, {-5, 7}},
    };
    m_pEngine->m_position = pz::Vec2<int>(0, kUnits / 100); // 0.01 degree north of the origin
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::vector<pz::Vec2<int>> positions;
        for (const auto& p : c.members)
            positions.push_back(p);
        TLocationData group;
        ASSERT_TRUE(Results().SetGroupPosition(group, positions));
        EXPECT_EQ(group.m_Pos.x, c.expected.x);
        EXPECT_EQ(group.m_Pos.y, c.expected.y);
        EXPECT_EQ(group.m_distance, int32(CWGS84Utils::GetGlobalDistMWGS84(m_pEngine->m_position, c.expected)));
    }
}

TEST_F(RecordFolding, GroupPositionAbortLeavesTheGroup)
{
    pz::vector<pz::Vec2<int>> positions;
    positions.push_back(pz::Vec2<int>(1, 1));
    TLocationData group;
    group.m_distance = 17;
    m_pInfo->Abort();
    EXPECT_FALSE(Results().SetGroupPosition(group, positions));
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(group.m_distance, 17);
    EXPECT_EQ(group.m_Pos.x, 0x7FFFFFFF);
}

TEST_F(RecordFolding, GroupPositionRuleByFold)
{
    using R = CSSearchResults;
    for (int fold = 0; fold < R::kFoldCount; ++fold) {
        const bool fromTwo = fold == R::eFoldByShield || fold == R::eFoldDistant;
        EXPECT_EQ(R::AppliesGroupPosition(R::EFold(fold), 1), !fromTwo) << fold;
        EXPECT_TRUE(R::AppliesGroupPosition(R::EFold(fold), 2)) << fold;
    }
}

TEST_F(RecordFolding, RemovePoorResultsKeepsRanksBelowTheLimitInOrder)
{
    struct Case {
        const char* name;
        std::vector<uint8> ranks;
        int limit;
        std::vector<std::u16string> kept;
    };
    const Case cases[] = {
        {"none dropped", {5, 8, 119}, 120, {u"0", u"1", u"2"}},
        {"dropped ones go", {120, 5, 120, 8, 121}, 120, {u"1", u"3"}},
        {"all dropped", {120, 120}, 120, {}},
        {"limit is exclusive", {119, 118}, 119, {u"1"}},
        {"empty", {}, 120, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Results().m_resultRefs.clear();
        Recs().clear();
        for (size_t i = 0; i < c.ranks.size(); ++i) {
            Rec r;
            r.name = std::u16string(1, char16_t(u'0' + i));
            r.rank = c.ranks[i];
            Add(r);
        }
        Refs();
        Results().RemovePoorResults(c.limit);
        EXPECT_EQ(Order(), c.kept);
        EXPECT_EQ(Recs().size(), c.ranks.size()) << "the records stay in the deque";
    }
}
