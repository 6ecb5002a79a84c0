// Folding result records together: the combination table column by column, the group record,
// the group position rule, the reference compaction, the join's text tests and the joins, and the
// duplicate removal.
#include "Search/FreeTextRecords.h"

#include <DBTools/WGS84Utils.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace qortest;
using namespace sresult;

namespace {

using TSet = std::function<void(TLocationData& group, TLocationData& member)>;
using TRead = std::function<std::string(TLocationData&)>;

// Widening to uint64 lets one helper print flags, ids and counters alike, so a high bit shows as a
// large positive number: 0x80000000 reads "2147483648".
std::string Num(uint64 v) { return std::to_string(v); }
// Copies the narrow text into the returned std::string while the temporary pz::StringA still
// exists. Returning the bare pointer would leave it dangling.
std::string Text(const pz::StringW& s) { return pz::StringA(s.GetString()).GetString(); }
// Puts a comma after each id, the last one included, so ids 1, 2 and 3 read "1,2,3," and an empty
// list reads as an empty string.
std::string Ids(TLocationData& r)
{
    std::string out;
    for (uint64 id : ContourIds(r))
        out += std::to_string(id) + ",";
    return out;
}

// At this scale 0.01 degree is 32,000 units, and along the equator one metre is a little under 29
// units. The small offsets in the position tests are therefore only a few metres apart.
constexpr int kUnits = 3200000; // coordinate units per degree

} // namespace

class RecordFolding : public FreeTextTest {
protected:
    CSSearchResults& Results() { return *m_pResults; }
};

// Runs each row through the five columns with a fresh pair of records, so a column never sees what
// an earlier fold left behind. Only the group is read back.
TEST_F(RecordFolding, CombinationTableColumnByColumn)
{
    struct Case {
        const char* name;
        // Writes both records before the fold. A field the row does not touch keeps its initial
        // value in both.
        TSet set;
        // Turns the group's value into text, so that integers, doubles, strings and combined
        // fields can share one expectation type.
        TRead read;
        // join, by id, by encyclopaedia info, by shield, distant objects
        std::string expected[CSSearchResults::kFoldCount];
    };
    // A dash in a row name means the group keeps its value. Province match 3 folded with 5 gives 3
    // by minimum, 5 by maximum, and 3 in the last column because nothing is written. The two
    // "other language" rows belong together: 0 with 1 and 1 with 0 both give 1 in the join column
    // (an or), both give 0 in the next three (an and), and leave the group's own value for distant
    // objects. Differing POI categories collapse to 0 instead of picking one.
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
             // The group's three texts start empty, so they take the member's "W", "N" and "E".
             // The shield column copies none of them, hence its empty expectation.
             WikiInfo(m).SetString(u"W");
             WikiNativeName(m).SetString(u"N");
             WikiEnglishName(m).SetString(u"E");
         },
         [](TLocationData& g) { return Text(WikiInfo(g)) + Text(WikiNativeName(g)) + Text(WikiEnglishName(g)); },
         {"WNE", "WNE", "WNE", "", "WNE"}},
        {"encyclopaedia fill keeps the group's",
         [](TLocationData& g, TLocationData& m) {
             // The three texts are filled independently: "G" blocks "W", yet the group's empty
             // English name still takes "E". A fill decided once for the whole set would lose one
             // or the other.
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
             // The operands are chosen so that an or differs from a maximum or an overwrite: 0x10
             // | 0x84 = 0x94 = 148, where a maximum would give 132.
             ComponentMatchFlags(g) = 0x10; ComponentMatchFlags(m) = 0x84;
             AllTokensMatched(g) = 0; AllTokensMatched(m) = 1;
             // 0x3 | 0x80000008 = 0x8000000B = 2147483659. The top bit also shows that the mask is
             // handled as unsigned.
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
            // Names the row and column in a failure message, since the assertions below are shared
            // by the whole table.
            SCOPED_TRACE(std::string(c.name) + ", column " + std::to_string(fold));
            TLocationData group, member;
            c.set(group, member);
            member.m_Pos = pz::Vec2<int>(11, 22);
            pz::vector<pz::Vec2<int>> positions;
            // One position is already present, so an append (size 2, new entry at index 1) can be
            // told apart from an overwrite of the first entry.
            positions.push_back(pz::Vec2<int>(1, 2));
            // The category rule argument is omitted here, and the table's category row expects 5
            // to survive a member's 9, so the default has to behave as "rule off".
            CSSearchResults::FoldRecord(group, member, CSSearchResults::EFold(fold), positions);
            EXPECT_EQ(c.read(group), c.expected[fold]);
            // This has to be an ASSERT: the next two lines read index 1, which does not exist if
            // nothing was appended.
            ASSERT_EQ(positions.size(), 2u) << "every fold appends the member's position";
            EXPECT_EQ(positions[1].x, 11);
            EXPECT_EQ(positions[1].y, 22);
        }
    // The table's rows stand in field order, one per field.
    for (int f = 0; f < CSSearchResults::kFoldFieldCount; ++f)
        EXPECT_EQ(CSSearchResults::kFoldTable[f].m_field, f);
}

// Folds two members into one group, first a larger category and then a smaller one. With the rule
// the group goes 5, 9, 9; without it, it stays at 5 throughout.
TEST_F(RecordFolding, CategoryMaximumOnlyWithTheCategoryRule)
{
    for (bool rule : {false, true}) {
        TLocationData group, member;
        Category(group) = 5;
        Category(member) = 9;
        pz::vector<pz::Vec2<int>> positions;
        CSSearchResults::FoldRecord(group, member, CSSearchResults::eFoldJoin, positions, rule);
        EXPECT_EQ(Category(group), rule ? 9 : 5);
        // The second member is below both possible group values. A rule that merely copied the
        // member's category would now leave 2.
        Category(member) = 2;
        CSSearchResults::FoldRecord(group, member, CSSearchResults::eFoldJoin, positions, rule);
        EXPECT_EQ(Category(group), rule ? 9 : 5) << "a maximum, not the last member's";
    }
}

// Fills the seed with values that differ from the reset ones, then checks three outcomes: fields
// copied from the seed, fields left at their reset value, and the merge tag, which is computed
// from the ordinal.
TEST_F(RecordFolding, GroupRecordTakesTheSeedsListedFields)
{
    TLocationData seed;
    CityId(seed) = 41;
    RecordId(seed) = 0x123456789ull;
    seed.m_mapVersion = 3;
    // The top bit of the 16-bit value is set, so a signed conversion on the way would read back as
    // a negative number.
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
    // Only the low byte, 0x05, reaches the group. The high byte, 0x01, is replaced by the reset
    // value 0x7f, which gives the 0x7f05 expected below.
    SubCategory(seed) = 0x0105;
    PoiCategory(seed) = 9;
    seed.m_providerId = 6;
    Popularity(seed) = 12;
    Importance(seed) = 0.8;
    seed.m_engineRef = 99; // object id
    ContourIds(seed).push_back(5);
    LocalAdmins(seed).SetString(u"local");
    // Position and distance are not taken over from the seed. The group's place is decided later
    // from the collected member positions, so until then both must hold the reset value
    // 0x7FFFFFFF.
    seed.m_Pos = pz::Vec2<int>(10, 20);
    seed.m_distance = 5;
    MergeTag(seed) = 1;

    TLocationData group;
    // The group is deliberately dirtied first. If StartGroupRecord only copied fields without
    // resetting the record, the distance would still be 1 at the end.
    group.m_distance = 1;
    Popularity(group) = 1000;
    // The ordinal 3 becomes merge tag 6. The low bit of a tag marks a record as taken, so doubling
    // keeps it clear, and the seed's own tag of 1 must not carry over.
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
    // The local administrative text is not part of the start. The join supplies it afterwards, as
    // the single-record run shows.
    EXPECT_TRUE(LocalAdmins(group).IsEmpty());
    EXPECT_EQ(group.m_Pos.x, 0x7FFFFFFF);
    EXPECT_EQ(group.m_distance, 0x7FFFFFFF);
    EXPECT_EQ(MergeTag(group), 6) << "twice the ordinal: even, not taken";
}

// The rule takes the centre of the rectangle around the positions and picks the member nearest to
// it in whole metres. The centre itself is never used as the position: for x values 0, 1,000,000
// and 400,000 the centre is 500,000 and the group lands on 400,000.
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
    // The reference point lies away from the members' line, so the distance checked below can't be
    // confused with the distance to the rectangle's centre.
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
        // The stored distance runs from the engine's position to the chosen member and is
        // truncated to whole metres by the cast.
        EXPECT_EQ(group.m_distance, int32(CWGS84Utils::GetGlobalDistMWGS84(m_pEngine->m_position, c.expected)));
    }
}

// The abort is raised before the call, which must then return false, set error 11 and write
// neither of the two fields it would otherwise fill.
TEST_F(RecordFolding, GroupPositionAbortLeavesTheGroup)
{
    pz::vector<pz::Vec2<int>> positions;
    positions.push_back(pz::Vec2<int>(1, 1));
    TLocationData group;
    // A marker value that is neither the reset value nor a likely result, so that any write to the
    // distance would show.
    group.m_distance = 17;
    m_pInfo->Abort();
    EXPECT_FALSE(Results().SetGroupPosition(group, positions));
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(group.m_distance, 17);
    EXPECT_EQ(group.m_Pos.x, 0x7FFFFFFF);
}

// The by-shield and distant folds place the group only from two positions on. The other three
// folds do so for a single position as well.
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
        // Ranks strictly below the limit survive: with limit 119, a rank of 119 goes and 118
        // stays.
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
        // The references designate records in the deque, so they are dropped before the records
        // themselves.
        Results().m_resultRefs.clear();
        Recs().clear();
        for (size_t i = 0; i < c.ranks.size(); ++i) {
            Rec r;
            // Names each record by its index digit, so the expected list shows which references
            // survived and in what order. This holds for up to ten records.
            r.name = std::u16string(1, char16_t(u'0' + i));
            r.rank = c.ranks[i];
            Add(r);
        }
        Refs();
        Results().RemovePoorResults(c.limit);
        EXPECT_EQ(Order(), c.kept);
        // Only the reference list is compacted. A dropped record can still be reached through the
        // deque, which later tests rely on when they read its rank.
        EXPECT_EQ(Recs().size(), c.ranks.size()) << "the records stay in the deque";
    }
}

// A join test calls Put to store one run, Tiles as well if contours matter, then Join, and reads
// the outcome through Groups. Put and Tiles both append, so a test that repeats the cycle has to
// clear the references, the records and any tile lists it filled.
class RecordJoin : public RecordFolding {
protected:
    using Cells = pz::vector<CSSearchResults::TileCover>;
    struct J {
        std::u16string name;
        int32 x = 0;
        int32 distance = 1000;
        uint16 provider = 0xFFFF;
        uint16 category = 0;
    };
    // The tile lists go before the platform's heap shuts down.
    void TearDown() override
    {
        // Truncating cuts the capacity down to the new size, as the full-list test relies on, so
        // truncating to 0 gives the buffers back before the base class tears down.
        m_cells.truncate(0);
        m_refTiles.truncate(0);
        RecordFolding::TearDown();
    }
    // The records of one rank, their references in the order given.
    void Put(uint8 rank, const std::vector<J>& records)
    {
        // The whole run shares one rank and type 12, and the positions lie on y = 0, so distances
        // between records depend on x alone.
        for (const J& j : records) {
            Rec r;
            r.name = j.name;
            r.rank = rank;
            r.type = 12;
            r.category = j.category;
            r.distance = j.distance;
            TLocationData& d = Add(r);
            d.m_Pos = pz::Vec2<int>(j.x, 0);
            d.m_providerId = j.provider;
        }
        Refs();
    }
    // Treats the complete reference list as the run, from index 0 to its size, and passes whatever
    // tiles the test has set. Without a call to Tiles both lists are empty.
    bool Join(uint8 rank, bool byContour, bool keepCentre)
    {
        // Taken before the call, because the join appends its group references to the same list.
        // Groups uses this length to tell the run from the groups.
        m_runLength = uint32(Results().m_resultRefs.size());
        return Results().JoinSimilarRecords(Recs(), 0, m_runLength, rank, byContour, keepCentre, m_cells, m_refTiles);
    }
    // The tiles each reference of the run covers, as the driver orders them.
    void Tiles(const std::vector<std::vector<std::pair<int32, int32>>>& perRef)
    {
        for (uint32 ref = 0; ref < perRef.size(); ++ref)
            for (const auto& t : perRef[ref]) {
                // The third value is the index of the covering reference in the run, so perRef has
                // to follow the order in which Put received the records.
                const CSSearchResults::TileCover e{t.first, t.second, ref};
                m_cells.push_back(e);
                m_refTiles.push_back(e);
            }
        // The two lists hold the same entries in different orders: m_refTiles stays grouped by
        // reference, while m_cells is sorted by column, then row. The sort must be stable so that
        // references sharing a tile stay in ascending order. For tiles A(1,1), B(1,1), B(2,2),
        // C(2,2) the sorted list reads A, B, B, C with neighbours A-B and B-C.
        std::stable_sort(m_cells.begin(), m_cells.end(), [](const auto& a, const auto& b) {
            return a.m_column != b.m_column ? a.m_column < b.m_column : a.m_row < b.m_row;
        });
    }
    // The group records the join appended, in order.
    std::vector<TLocationData*> Groups()
    {
        // Returns pointers to the records in the deque, not copies, so tests can compare addresses
        // as well as values.
        std::vector<TLocationData*> out;
        for (size_t i = m_runLength; i < Results().m_resultRefs.size(); ++i)
            out.push_back(&*Results().m_resultRefs[i]);
        return out;
    }
    std::vector<std::string> GroupNames()
    {
        std::vector<std::string> out;
        for (TLocationData* g : Groups())
            out.push_back(Text(g->m_Name));
        return out;
    }

    uint32 m_runLength = 0;
    Cells m_cells, m_refTiles;
};

// Checks which pairs of names may be joined, without changing either. Both names need a "[" and
// the same text before it, compared exactly: one extra space is enough to refuse.
TEST_F(RecordJoin, AdmissionTest)
{
    struct Case {
        const char* name;
        uint8 mode, rank;
        std::u16string group, candidate;
        bool expected;
    };
    // Mode 2 looks no further than the base. In mode 1, ranks 8 and 15 do the same, while ranks 5
    // and 50 also need equal text from the first ";" to the "]" after it. So "[a;b;c" and
    // "[zz;b;c" agree since component 1 lies before that stretch, and a text lacking either mark
    // is refused even when both names are identical.
    const Case cases[] = {
        {"no [ in the group", 1, 8, u"Main a;b;c]", u"Main [a;b;c]", false},
        {"no [ in the candidate", 2, 8, u"Main [a;b;c]", u"Main a;b;c]", false},
        {"address: equal bases", 2, 5, u"Main [a;b;c;d;e;DEU] x", u"Main [z;y;x;w;v;AUT] y", true},
        {"address: different bases", 2, 50, u"Main [a;b;c;d;e;DEU]", u"Mainz [a;b;c;d;e;DEU]", false},
        {"different bases", 1, 8, u"Main [a;b;c;d;e;DEU]", u"Main  [a;b;c;d;e;DEU]", false},
        {"rank 8, equal bases", 1, 8, u"Main [a;b;c;d;e;DEU]", u"Main [z;y;x;w;v;AUT]", true},
        {"rank 15, equal bases", 1, 15, u"Main [a;b]", u"Main [z]", true},
        {"rank 50, component 1 differs", 1, 50, u"Main [a;b;c;d;e;DEU] t", u"Main [zz;b;c;d;e;DEU] u", true},
        {"rank 5, component 3 differs", 1, 5, u"Main [a;b;c;d;e;DEU]", u"Main [a;b;x;d;e;DEU]", false},
        {"rank 5, country differs", 1, 5, u"Main [a;b;c;d;e;DEU]", u"Main [a;b;c;d;e;AUT]", false},
        {"rank 5, different lengths", 1, 5, u"Main [a;b;c;d;e;DEU]", u"Main [a;b;c;d;e;DEUX]", false},
        {"rank 5, the tail is not compared", 1, 5, u"Main [a;b;c;d;e;DEU] t", u"Main [a;b;c;d;e;DEU] u", true},
        {"rank 5, no ; in one", 1, 5, u"Main [a]", u"Main [a;b]", false},
        {"rank 50, no ] after the ;", 1, 50, u"Main [a;b", u"Main [a;b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pEngine->m_searchKind = c.mode;
        pz::StringW g(c.group.c_str()), k(c.candidate.c_str());
        EXPECT_EQ(Results().JoinSimilarRecords_CompareNames(g, k, c.rank), c.expected);
        // The names are passed as modifiable strings, so both are compared with their originals to
        // show that the test left them as they were.
        EXPECT_EQ(g.Compare(c.group.c_str()), 0);
        EXPECT_EQ(k.Compare(c.candidate.c_str()), 0);
    }
}

// Blanks the parts in which two names differ and keeps the separators, so the remaining components
// normally stay in place. Which parts are compared depends on search kind and rank.
TEST_F(RecordJoin, TextMergeBySwitch)
{
    const std::u16string target = u"Main [a;b;c;d;e;DEU] t1";
    const std::u16string differing = u"Main [z;y;x;w;v;AUT] t2";
    struct Case {
        const char* name;
        uint8 mode, rank;
        std::u16string source;
        // False means the names may not be merged and the target is untouched. Identical names
        // still give true.
        bool result;
        std::string expected;
    };
    // For the address case at rank 50, a/z, c/x and e/v differ and are emptied while b, d, DEU and
    // the tail match, giving "[;b;;d;;DEU] t1". In the last case the source runs out of ";" after
    // b, so the target's cursor stays at c. The final comparison up to "]" then sets "c;d;e;DEU"
    // against "DEU" and empties that whole stretch, which leaves "[a;b;] t1".
    const Case cases[] = {
        {"different bases: false, unchanged", 1, 8, u"Mainz [z;y;x;w;v;AUT] t2", false, "Main [a;b;c;d;e;DEU] t1"},
        {"no [: false, unchanged", 2, 8, u"Main z;y;x;w;v;AUT] t2", false, "Main [a;b;c;d;e;DEU] t1"},
        {"equal texts", 2, 8, target, true, "Main [a;b;c;d;e;DEU] t1"},
        {"free text rank 5: component 1 only", 1, 5, differing, true, "Main [;b;c;d;e;DEU] t1"},
        {"free text rank 8: every component and the tail", 1, 8, differing, true, "Main [;;;;;]"},
        {"free text rank 15: component 1 and the tail", 1, 15, differing, true, "Main [;b;c;d;e;DEU]"},
        {"free text rank 50: component 1 and the tail", 1, 50, differing, true, "Main [;b;c;d;e;DEU]"},
        {"address rank 5: everything that differs", 2, 5, differing, true, "Main [;;;;;]"},
        {"address rank 50: equal parts stay", 2, 50, u"Main [z;b;x;d;v;DEU] t1", true, "Main [;b;;d;;DEU] t1"},
        {"a missing separator leaves the cursor", 1, 8, u"Main [a;b;DEU] t1", true, "Main [a;b;] t1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pEngine->m_searchKind = c.mode;
        pz::StringW t(target.c_str()), s(c.source.c_str());
        EXPECT_EQ(Results().JoinSimilarRecords_MergeNames(t, s, c.rank), c.result);
        EXPECT_EQ(Text(t), c.expected);
        EXPECT_EQ(s.Compare(c.source.c_str()), 0) << "the source is not changed";
    }
}

// Runs the admission test, the name merge and the fold together over a whole run, with no tiles,
// so the names alone decide which records belong together.
TEST_F(RecordJoin, JoinsWithoutContours)
{
    const std::u16string a = u"Main [a;b;c;d;e;DEU] t1";
    struct Case {
        const char* name;
        uint8 mode, rank;
        std::vector<std::u16string> names;
        std::vector<std::string> groups;
        // Only the address case at rank 50 raises the category to the largest member's, 11. In the
        // other cases the seed's 3 remains, even where a member with 7 or 11 joins.
        uint16 category; // of the first group; the records' are 3, 7, 11 ...
    };
    // The merge accumulates over the members. In the three-record address case the second record
    // empties components 1 and 2 and the tail, and the third empties DEU against AUT. Component 2
    // of the third record is "b" again, but a part once emptied is not refilled.
    const Case cases[] = {
        {"free text rank 5: component 1 emptied, the seed's tail", 1, 5, {a, u"Main [z;b;c;d;e;DEU] t2"},
         {"Main [;b;c;d;e;DEU] t1"}, 3},
        {"free text rank 5: component 3 differs", 1, 5, {a, u"Main [a;b;x;d;e;DEU] t1"},
         {"Main [a;b;c;d;e;DEU] t1", "Main [a;b;x;d;e;DEU] t1"}, 3},
        {"address rank 5: equal bases, differing parts emptied", 2, 5, {a, u"Main [z;y;c;d;e;DEU] t2"},
         {"Main [;;c;d;e;DEU]"}, 3},
        {"address rank 50: the larger category", 2, 50, {a, u"Main [z;y;c;d;e;DEU] t2", u"Main [z;b;c;d;e;AUT] t1"},
         {"Main [;;c;d;e;]"}, 11},
        {"free text rank 50: the seed's category", 1, 50, {a, u"Main [z;b;c;d;e;DEU] t1"}, {"Main [;b;c;d;e;DEU] t1"}, 3},
        {"free text rank 15: components 2 to 6 kept", 1, 15, {a, u"Main [z;y;x;w;v;AUT] t2"}, {"Main [;b;c;d;e;DEU]"}, 3},
        {"different bases", 1, 15, {a, u"Mainz [a;b;c;d;e;DEU] t1", a},
         {"Main [a;b;c;d;e;DEU] t1", "Mainz [a;b;c;d;e;DEU] t1"}, 3},
        {"a seed without [ alone, a member without [ never", 1, 15, {u"Main", a, u"Main"},
         {"Main", "Main [a;b;c;d;e;DEU] t1", "Main"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Results().m_resultRefs.clear();
        Recs().clear();
        m_pEngine->m_searchKind = c.mode;
        std::vector<J> records;
        for (size_t i = 0; i < c.names.size(); ++i) {
            J j;
            j.name = c.names[i];
            // Gives the records categories 3, 7 and 11 in list order, so the group's category
            // tells which record it came from.
            j.category = uint16(3 + 4 * i);
            records.push_back(j);
        }
        Put(c.rank, records);
        ASSERT_TRUE(Join(c.rank, false, true));
        EXPECT_EQ(GroupNames(), c.groups);
        // The next line dereferences the first group, so the test stops here if none was formed.
        ASSERT_FALSE(Groups().empty());
        EXPECT_EQ(Category(*Groups()[0]), c.category);
        for (size_t i = 0; i < Groups().size(); ++i)
            EXPECT_EQ(MergeTag(*Groups()[i]), 2 * (i + 1)) << "even: twice the ordinal";
        for (size_t i = 0; i < c.names.size(); ++i) {
            // Rank 120 is only a mark. The reference stays in the list, and RemovePoorResults with
            // limit 120 is the kind of call that takes it out.
            EXPECT_EQ(Rank(Recs()[i]), 120) << "every record of the run is dropped";
            EXPECT_EQ(MergeTag(Recs()[i]) & 1, 1) << "taken";
        }
        EXPECT_EQ(Recs().size(), c.names.size() + c.groups.size()) << "the groups at the end of the deque";
        // The group references designate the records appended after the run, in the same order. A
        // reference to a copy or to the wrong slot would fail this address check.
        for (size_t i = 0; i < Groups().size(); ++i)
            EXPECT_EQ(Groups()[i], &Recs()[c.names.size() + i]);
    }
}

// A record with no partner still yields a group of its own and is itself dropped. By contour the
// distance is measured afresh; otherwise the smaller of the seed's and the measured distance is
// kept, so 5 beats about 1,113, which in turn beats 900,000.
TEST_F(RecordJoin, RunOfOneRecord)
{
    m_pEngine->m_position = pz::Vec2<int>(0, 0);
    const pz::Vec2<int> at(kUnits / 100, 0); // about 1,113 m east
    const int32 point = int32(CWGS84Utils::GetGlobalDistMWGS84(m_pEngine->m_position, at));
    struct Case {
        const char* name;
        bool byContour;
        int32 seedDistance;
        int32 expected;
    };
    const Case cases[] = {
        {"by contour: the point distance", true, 5, point},
        {"without: the seed's when smaller", false, 5, 5},
        {"without: the point distance when smaller", false, 900000, point},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Results().m_resultRefs.clear();
        Recs().clear();
        // Both tile lists stay empty even in the contour case, so a seed that covers no tile must
        // still get its group.
        m_cells.clear();
        m_refTiles.clear();
        J j;
        j.name = u"Main [a;b;c;d;e;DEU]";
        j.x = at.x;
        j.distance = c.seedDistance;
        j.provider = 4;
        Put(8, {j});
        // Set on the stored record after Put, since J has no field for it. StartGroupRecord leaves
        // this text empty, so the value found in the group must have been carried over by the
        // join.
        LocalAdmins(Recs()[0]).SetString(u";DEU]");
        ASSERT_TRUE(Join(8, c.byContour, true));
        ASSERT_EQ(Results().m_resultRefs.size(), 2u);
        TLocationData& g = *Results().m_resultRefs[1];
        EXPECT_EQ(g.m_distance, c.expected);
        EXPECT_EQ(g.m_Pos.x, at.x);
        EXPECT_EQ(g.m_providerId, 4);
        EXPECT_EQ(Text(LocalAdmins(g)), ";DEU]") << "the seed's local administrative text";
        EXPECT_EQ(Rank(Recs()[0]), 120);
    }
}

TEST_F(RecordJoin, KeepCentreAndTheSeedsPosition)
{
    // The rule places the group at the member 2,000 units east (centre 1,050); the seed is nearer
    // the reference.
    for (bool keepCentre : {true, false}) {
        SCOPED_TRACE(keepCentre);
        Results().m_resultRefs.clear();
        Recs().clear();
        m_pEngine->m_position = pz::Vec2<int>(0, 0);
        J seed, member;
        seed.name = member.name = u"Main [a;b;c;d;e;DEU]";
        seed.x = 0;
        seed.distance = 3;
        member.x = 2000;
        member.distance = 50;
        // This record stretches the rectangle to x = 2,100 and moves the centre to 1,050, where
        // the member at 2,000 is 950 units away and the seed 1,050. With only two records the
        // centre would be 1,000, both would be equally far, and the earlier one, the seed, would
        // win in either mode.
        J farther = member;
        farther.x = 2100;
        Put(15, {seed, member, farther});
        ASSERT_TRUE(Join(15, false, keepCentre));
        ASSERT_EQ(Groups().size(), 1u);
        // With the flag off the group goes back to the seed at 0. With it on the position is the
        // member's, yet the distance checked next is still the seed's 3.
        EXPECT_EQ(Groups()[0]->m_Pos.x, keepCentre ? 2000 : 0);
        EXPECT_EQ(Groups()[0]->m_distance, 3) << "the smaller distance either way";
    }
}

TEST_F(RecordJoin, LocalAdministrativeTextsOfTheMembers)
{
    J seed, member, usa;
    seed.name = u"Main [a;b;c;d;Land;DEU]";
    member.name = u"Main [z;b;c;d;Land;DEU]";
    // For this record the text from component 4 on, ";Texas;USA;USA]", is added. For the records
    // ending in DEU only ";DEU]" is.
    usa.name = u"Main [z;b;c;Texas;USA;USA]";
    Put(15, {seed, member, member, usa});
    // Only the seed's text is given directly. The members' contributions are cut from their names.
    LocalAdmins(Recs()[0]).SetString(u"seed");
    ASSERT_TRUE(Join(15, false, true));
    ASSERT_EQ(Groups().size(), 1u);
    // Of the members' ISO parts, the one already contained is not added again.
    EXPECT_EQ(Text(LocalAdmins(*Groups()[0])), "seed;Texas;USA;USA];DEU]");
}

// Records join through shared tiles here, and the relation is transitive: A reaches C only by way
// of B. Equal names without such a chain are not enough, as the second half shows.
TEST_F(RecordJoin, ContourJoinOfRank8)
{
    const std::u16string name = u"Park [a;b;c;d;e;DEU]";
    J a, b, c;
    a.name = b.name = c.name = name;
    a.x = 0;
    b.x = 1000;
    c.x = 300;
    b.provider = 2;
    c.provider = 3;
    // A shares (1, 1) with B, B shares (2, 2) with C, A none with C: one group of three.
    Put(8, {a, b, c});
    Tiles({{{1, 1}}, {{1, 1}, {2, 2}}, {{2, 2}}});
    m_pEngine->m_position = pz::Vec2<int>(0, 0);
    ASSERT_TRUE(Join(8, true, true));
    ASSERT_EQ(Groups().size(), 1u);
    // Members A, B, C: the centre (500, 0) is nearest C at 300.
    EXPECT_EQ(Groups()[0]->m_Pos.x, 300);
    // By contour the records' own distances, 1,000 by default, play no part. The group's distance
    // is measured from the engine's position to the chosen member.
    EXPECT_EQ(Groups()[0]->m_distance, int32(CWGS84Utils::GetGlobalDistMWGS84({0, 0}, {300, 0})));
    EXPECT_EQ(Groups()[0]->m_providerId, 3) << "C folded last, after B";

    // Equal bases without a shared tile: two groups. The second is placed by its own members
    // alone, in a rectangle of its own: centre 205, both members 195 units off, the earlier wins.
    Results().m_resultRefs.clear();
    Recs().clear();
    m_cells.clear();
    m_refTiles.clear();
    // Placed far away on purpose. If the first group's position leaked into the second rectangle,
    // its centre would move to about 500,000 and the record at 400 would be chosen in place of the
    // one at 10.
    a.x = 1000000;
    b.x = 10;
    c.x = 400;
    Put(8, {a, b, c});
    Tiles({{{1, 1}}, {{2, 2}}, {{2, 2}}});
    ASSERT_TRUE(Join(8, true, true));
    ASSERT_EQ(Groups().size(), 2u);
    EXPECT_EQ(Groups()[0]->m_Pos.x, 1000000);
    EXPECT_EQ(Groups()[1]->m_Pos.x, 10);
    // The second group has ordinal 2, so its tag is 4.
    EXPECT_EQ(MergeTag(*Groups()[1]), 4);
}

TEST_F(RecordJoin, ContourCandidatesPendInListOrder)
{
    // The seed meets C through its first tile and B through its second; B and C do not touch
    // the seed's name test apart. Pending in list order, C (later) is taken first and B folded
    // last, so B's provider id remains.
    J a, b, c, far;
    a.name = b.name = c.name = far.name = u"Park [a;b;c;d;e;DEU]";
    b.provider = 2;
    c.provider = 3;
    far.provider = 9;
    Put(8, {a, b, c, far});
    // The seed lists (1, 1) on both sides of (5, 5), so it meets C both before and after B. B's
    // provider id must remain all the same, because the order of taking follows the list and not
    // the order of meeting.
    Tiles({{{1, 1}, {5, 5}, {1, 1}}, {{5, 5}}, {{1, 1}}, {{7, 7}}});
    ASSERT_TRUE(Join(8, true, true));
    ASSERT_EQ(Groups().size(), 2u) << "the record without a shared tile stands alone";
    EXPECT_EQ(Groups()[0]->m_providerId, 2);
    EXPECT_EQ(Groups()[1]->m_providerId, 9);
}

// With the abort already set, the join must leave no trace: no group record or reference, ranks
// still 8 and tags still 0. The two records are identical and would otherwise form one group.
TEST_F(RecordJoin, AbortBeforeTheCall)
{
    J a;
    a.name = u"Park [a;b;c;d;e;DEU]";
    Put(8, {a, a});
    m_pInfo->Abort();
    EXPECT_FALSE(Join(8, false, true));
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(Results().m_resultRefs.size(), 2u);
    EXPECT_EQ(Recs().size(), 2u);
    for (TLocationData& r : Recs()) {
        EXPECT_EQ(Rank(r), 8);
        EXPECT_EQ(MergeTag(r), 0);
    }
}

TEST_F(RecordJoin, AbortDuringTheJoinAppendsNothing)
{
    // A long quadratic run (no two bases equal) that another thread aborts once it has begun.
    std::vector<J> records(3000);
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string digits = std::to_string(i);
        // The index makes each base unique. The digits are ASCII, so widening them one by one to
        // char16_t is enough.
        records[i].name = u"N" + std::u16string(digits.begin(), digits.end()) + u" [a;b]";
    }
    Put(15, records);
    std::atomic<bool> started{false};
    std::thread canceller([&] {
        // Holds the abort back until the main thread is about to enter the join.
        while (!started.load())
            std::this_thread::yield();
        m_pInfo->Abort();
    });
    started.store(true);
    const bool done = Join(15, false, true);
    // Joined before the checks, so the thread no longer uses m_pInfo while they run. Destroying a
    // std::thread that is still joinable would also terminate the process.
    canceller.join();
    EXPECT_FALSE(done);
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(Results().m_resultRefs.size(), records.size());
    EXPECT_EQ(Recs().size(), records.size());
    size_t taken = 0;
    for (TLocationData& r : Recs()) {
        EXPECT_EQ(Rank(r), 15) << "nothing dropped";
        taken += MergeTag(r) & 1;
    }
    // How far the run got depends on timing, so only an upper bound is checked: an aborted join
    // can't have taken the complete run.
    EXPECT_LT(taken, records.size()) << "taken records keep their tags, the rest stay free";
}

TEST_F(RecordJoin, GroupReferencesAppendedToAFullList)
{
    // The run's references fill the list to its capacity: appending the group references moves
    // the list, which the run must survive (the address build checks every access).
    J a, b;
    a.name = u"Park [a;b;c;d;e;DEU]";
    b.name = u"Lake [a;b;c;d;e;DEU]";
    std::vector<J> records;
    for (int i = 0; i < 9; ++i)
        records.push_back(i % 3 ? a : b);
    Put(8, records);
    // Brings the capacity down to the size, so the first appended group reference already forces
    // the list to move. Any pointer or iterator into the old storage would then be stale.
    Results().m_resultRefs.truncate(uint32(Results().m_resultRefs.size()));
    ASSERT_EQ(Results().m_resultRefs.size(), Results().m_resultRefs.capacity());
    std::vector<std::vector<std::pair<int32, int32>>> tiles;
    for (int i = 0; i < 9; ++i)
        tiles.push_back({{i / 3, 0}});
    Tiles(tiles);
    ASSERT_TRUE(Join(8, true, true));
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Lake [a;b;c;d;e;DEU]", "Park [a;b;c;d;e;DEU]",
                                                      "Lake [a;b;c;d;e;DEU]", "Park [a;b;c;d;e;DEU]",
                                                      "Lake [a;b;c;d;e;DEU]", "Park [a;b;c;d;e;DEU]"}));
    // Reads the run's references after the move, to show that they still designate the original,
    // now dropped, records.
    for (uint32 i = 0; i < 9; ++i)
        EXPECT_EQ(Rank(*Results().m_resultRefs[i]), 120);
}

class DuplicateRecords : public RecordFolding {
protected:
    // The smallest eastward offset from the origin, in units, that is `metres` whole metres away.
    static int32 UnitsFor(uint32 metres)
    {
        // One metre is slightly more than 28 units, so the starting value lies just below the goal
        // and the loop only has to step up. Starting above it would return an offset that is not
        // the smallest.
        int32 x = int32(metres * 28);
        while (CWGS84Utils::GetGlobalDistMWGS84({0, 0}, {x, 0}) < metres)
            ++x;
        return x;
    }
    struct D {
        std::u16string name = u"Cafe [a;b;c;d;e;DEU]";
        uint8 rank = 90;
        uint8 type = 12;
        uint16 category = 18;
        int32 x = 0;
        int32 distance = 100;
        uint32 popularity = 0;
        uint16 subCategory = 1;
    };
    void Put(const std::vector<D>& records)
    {
        // Clears the previous case itself, unlike the join fixture's Put, so the tables here can
        // call it repeatedly.
        Results().m_resultRefs.clear();
        Recs().clear();
        for (const D& d : records) {
            Rec r;
            r.name = d.name;
            r.rank = d.rank;
            r.type = d.type;
            r.category = d.category;
            r.distance = d.distance;
            r.popularity = d.popularity;
            TLocationData& t = Add(r);
            t.m_Pos = pz::Vec2<int>(d.x, 0);
            SubCategory(t) = d.subCategory;
        }
        Refs();
    }
    // Reads the deque and not the references, so a dropped record still shows as 120 after the
    // list has been compacted.
    std::string Ranks()
    {
        std::string out;
        for (TLocationData& r : Recs())
            out += std::to_string(Rank(r)) + " ";
        return out;
    }
};

// Compares each record with its neighbour and marks the earlier of two duplicates. Of three equal
// records the first falls to the second and the second to the third, which leaves the last.
TEST_F(DuplicateRecords, NeighbourDuplicates)
{
    D plain;
    plain.rank = 6;
    // Category 19 behaves as an ordinary one here, so a mere 29 m apart already keeps both
    // records. The copies with category 18 are compared by distance and text.
    plain.category = 19;
    D far29 = plain, far30 = plain;
    // 29 m and 30 m bracket the limit for the special category: the first is still a duplicate,
    // the second is not.
    far29.x = UnitsFor(29);
    far29.distance = 101;
    far30.x = UnitsFor(30);
    far30.distance = 101;
    D special = plain, special29 = far29, special30 = far30;
    special.category = special29.category = special30.category = 18;
    D renamed = special29;
    // The part before "[" is the same, so this case shows that the special comparison covers the
    // bracketed text too.
    renamed.name = u"Cafe [a;b;c;d;e;AUT]";
    struct Case {
        const char* name;
        std::vector<D> records;
        std::string ranks;
    };
    const auto rank = [](D d, uint8 r) { d.rank = r; return d; };
    // A record of rank 5, 8 or 50 stops the scan for good. In the second case the first pair is
    // handled, then the rank 5 record ends the work, and the equal pair behind it keeps its rank
    // 6.
    const Case cases[] = {
        {"three equal neighbours: the first two go", {plain, plain, plain}, "120 120 6 "},
        {"a rank 5 record ends the scan", {plain, plain, rank(plain, 5), plain, plain}, "120 6 5 6 6 "},
        {"a rank 8 record ends the scan", {plain, rank(plain, 8), rank(plain, 8)}, "6 8 8 "},
        {"a rank 50 record ends the scan", {plain, rank(plain, 50), plain, plain}, "6 50 6 6 "},
        {"apart and not special: both stay", {plain, far29}, "6 6 "},
        {"special, equal texts 29 m apart: the first goes", {special, special29}, "120 6 "},
        {"special, 30 m apart: both stay", {special, special30}, "6 6 "},
        {"special, other texts: both stay", {special, renamed}, "6 6 "},
        {"another kind: both stay", {plain, rank(plain, 7)}, "6 7 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.records);
        ASSERT_TRUE(Results().RemoveDuplicateRecords(Recs()));
        EXPECT_EQ(Ranks(), c.ranks);
        EXPECT_EQ(Results().m_resultRefs.size(), c.records.size()) << "only marked";
    }
}

TEST_F(DuplicateRecords, SimilarRecordsPassByPass)
{
    // Both limits of 500, metres between the positions and difference between the stored
    // distances, are inclusive. 501 in either one keeps the pair.
    const int32 m500 = UnitsFor(500), m501 = UnitsFor(501);
    D area;
    area.rank = 10;
    area.type = 18;
    area.category = 5;
    area.name = u"Bay [a;b]";
    D area2 = area;
    // A tab and a left-to-right mark stand before the "[", and the bracketed text differs, yet
    // this still counts as the same area name as "Bay [a;b]".
    area2.name = u"Bay\t\u200E [c;d]";
    area2.category = 3;
    D areaAtZero = area;
    // With "[" at index 0 there is no name in front of it to compare, so even two identical
    // records are both kept.
    areaAtZero.name = u"[Bay]";
    D poi;
    poi.rank = 6;
    poi.popularity = 1;
    poi.category = 40;
    poi.name = u"Cafe [a;b] tail";
    D poiFar = poi;
    poiFar.x = m500;
    poiFar.distance = 600;
    // The leading space and the different tail must not keep this from matching "Cafe [a;b] tail".
    poiFar.name = u" Cafe [a;b]x";
    D poiTooFar = poiFar;
    poiTooFar.x = m501;
    D poiGap = poiFar;
    // Same place as the 500 m record, but the stored distances are 601 and 100, so the distance
    // difference alone rules the pair out.
    poiGap.distance = 601;
    D popular = poiFar;
    // One step above the popularity of 1 used by the other POIs. This is enough to keep both
    // records of the pair.
    popular.popularity = 2;
    D special;
    special.category = 116;
    D special2 = special;
    special2.name = u"Other";
    // Name and position both differ from the other special record, so the match can rest only on
    // the category and the 500 m limit. When the pair is listed with this farther record first,
    // the later one goes: distance does not decide here as it does for ordinary POIs.
    special2.x = m500;
    special2.distance = 600;
    struct Case {
        const char* name;
        std::vector<D> records;
        std::string ranks;
        size_t refs;
    };
    // Copies just the category from b. The second area case thus compares 3 with 3, a tie, and a
    // tie drops the later record.
    const auto swapped = [](D a, const D& b) { a.category = b.category; return a; };
    const Case cases[] = {
        {"areas: the higher category goes", {area, area2}, "120 10 ", 1},
        {"areas: otherwise the later goes", {area2, swapped(area, area2)}, "10 120 ", 1},
        {"areas: [ at index 0 is skipped", {areaAtZero, areaAtZero}, "10 10 ", 2},
        {"POIs 500 m, distances 500 apart: the farther goes", {poiFar, poi}, "120 6 ", 1},
        {"POIs: equal distances drop the later", {poi, poi}, "6 120 ", 1},
        {"POIs 501 m apart stay", {poi, poiTooFar}, "6 6 ", 2},
        {"POIs distances 501 apart stay", {poi, poiGap}, "6 6 ", 2},
        {"popular POIs stay", {poi, popular}, "6 6 ", 2},
        {"special POIs 500 m apart, any text: the later goes", {special2, special}, "90 120 ", 1},
        {"nothing dropped", {poi, area}, "6 10 ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.records);
        ASSERT_TRUE(Results().RemoveSimilarRecords());
        EXPECT_EQ(Ranks(), c.ranks);
        // Unlike RemoveDuplicateRecords, which leaves the list at full length, this pass also
        // removes the references of the records it dropped.
        EXPECT_EQ(Results().m_resultRefs.size(), c.refs) << "compacted when something went";
    }
    Results().m_resultRefs.clear();
    EXPECT_TRUE(Results().RemoveSimilarRecords()) << "an empty list";
}

TEST_F(DuplicateRecords, AbortBeforeTheCall)
{
    D poi;
    Put({poi, poi});
    m_pInfo->Abort();
    EXPECT_FALSE(Results().RemoveDuplicateRecords(Recs()));
    EXPECT_EQ(m_pEngine->m_error, 11);
    // The abort stays in force while the error is cleared, so the second call has to detect it and
    // set 11 on its own.
    m_pEngine->m_error = 0;
    EXPECT_FALSE(Results().RemoveSimilarRecords());
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(Ranks(), "90 90 ");
    EXPECT_EQ(Results().m_resultRefs.size(), 2u);
}
