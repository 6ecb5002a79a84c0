// Record merging: by object id, by encyclopaedia text, by street shield, of distant objects, and
// the join driver over the first run of a rank.
#include <DBReader/LinkDataHolders.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Utils/Platform.h>

#include "Search/SearchResultsQueuesFixture.h"
#include "support/AbortOnLogLine.h"
#include "support/CaptureLog.h"
#include "support/LocationRecordsFixture.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace qortest;
using namespace sresult;

namespace recordmerge_test {

using Box = pz::Envelope<int>;
// smallest x, largest y, largest x, smallest y
Box MakeBox(int x0, int y1, int x1, int y0) { return Box(x0, y1, x1, y0, false); }

// Coordinates have 3,200,000 units to the degree, so 32,000,000 is 10 degrees and 160,000,000 is
// 50.
const pz::Vec2<int> kOrigin(32000000, 160000000); // 10 E, 50 N

// The point north of `from` whose whole-metre distance from it is `metres`.
pz::Vec2<int> North(const pz::Vec2<int>& from, uint32 metres)
{
    // A degree of latitude is about 111 km, or roughly 29 units to the metre, so 64 units per
    // metre is a sufficient upper bound. The search finds the smallest offset that reaches the
    // distance; for 0 metres that is offset 0, the point itself.
    int lo = 0, hi = 64 * int(metres) + 64;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (CWGS84Utils::GetGlobalDistMWGS84(from, pz::Vec2<int>(from.x, from.y + mid)) >= metres)
            hi = mid;
        else
            lo = mid + 1;
    }
    return pz::Vec2<int>(from.x, from.y + lo);
}

pz::Vec2<int> South(const pz::Vec2<int>& from, uint32 metres)
{
    // Mirrors the northern point about the start: 2 * y - (y + d) is y - d. The offset in units is
    // therefore the same as to the north.
    const pz::Vec2<int> north = North(from, metres);
    return pz::Vec2<int>(from.x, 2 * from.y - north.y);
}

std::string Utf8(const pz::StringW& s) { return pz::StringA(s.GetPtr()).GetPtr(); }

// Returns a reference, so tests assign the id through it. The merge by id leaves records with id 0
// alone.
uint64& ObjectId(TLocationData& r) { return r.m_engineRef; }

using qortest::ScopedAbortOnLine;

// Records live in a deque and m_resultRefs holds iterators into it. The merges under test do not
// erase what they fold: a merged record stays in place with rank 120, so tests can compare ranks
// by deque index.
class RecordMerge : public QueuesTest {
protected:
    void SetUp() override
    {
        QueuesTest::SetUp();
        m_pDeque.reset(new pz::deque<TLocationData>);
        // Add measures from the same point, so a distance that a merge recomputes from the
        // position agrees with the one Add stored.
        m_pEngine->m_position = kOrigin;
    }
    void TearDown() override
    {
        m_pDeque.reset(); // its storage goes before the platform
        QueuesTest::TearDown();
    }
    // A record at `metres` north of the reference position, its distance that many metres.
    TLocationData& Add(const char16_t* name, uint32 metres = 0, uint8 rank = 30, uint8 type = 12, uint16 category = 1)
    {
        // Tests keep the returned references while adding more records. That relies on a deque
        // leaving its elements in place when it grows at the end.
        Recs().emplace_back();
        TLocationData& r = Recs().back();
        r.m_Name.SetString(name);
        r.m_Pos = North(kOrigin, metres);
        r.m_distance = int32(metres);
        Rank(r) = rank;
        Type(r) = type;
        Category(r) = category;
        Popularity(r) = 1;
        return r;
    }
    // One reference per record in deque order.
    void Refs()
    {
        // The references are iterators, so this has to run after the last Add and again whenever
        // the deque has been cleared and refilled.
        m_pResults->m_resultRefs.clear();
        for (auto it = Recs().begin(); it != Recs().end(); ++it)
            m_pResults->m_resultRefs.push_back(it);
    }
    std::vector<size_t> RefOrder()
    {
        // Turns each reference back into its deque index, which shows whether a merge sorted the
        // list.
        std::vector<size_t> out;
        for (auto& ref : m_pResults->m_resultRefs)
            out.push_back(size_t(ref - Recs().begin()));
        return out;
    }
    std::vector<uint8> Ranks()
    {
        std::vector<uint8> out;
        for (TLocationData& r : Recs())
            out.push_back(Rank(r));
        return out;
    }
    CSSearchResults& R() { return *m_pResults; }

    pz::deque<TLocationData>& Recs() { return *m_pDeque; }

    std::unique_ptr<pz::deque<TLocationData>> m_pDeque;
};

using TMerge = std::function<bool(CSSearchResults&, pz::deque<TLocationData>&)>;
struct NamedMerge {
    const char* name;
    TMerge run;
};
// EachMergeFoldsByItsOwnColumn picks entries by index, so the order here is part of that test's
// table.
const NamedMerge kMerges[] = {
    {"by id", [](CSSearchResults& s, pz::deque<TLocationData>& d) { return s.MergeRecordsById(d); }},
    {"by encyclopaedia", [](CSSearchResults& s, pz::deque<TLocationData>& d) { return s.MergeRecordsByWikiInfo(d); }},
    {"by shield", [](CSSearchResults& s, pz::deque<TLocationData>& d) { return s.MergeRecordsByShield(d); }},
    {"distant", [](CSSearchResults& s, pz::deque<TLocationData>& d) { return s.MergeDistantObjects(d); }},
};

// Two records that every merge would fold: same id, text, street shield and place.
void MakeMergeable(TLocationData& r)
{
    ObjectId(r) = 7;
    WikiInfo(r).SetString(u"en:Tower");
    // The shield merge needs a recognised street. The type also spares the encyclopaedia merge its
    // nearness test, which applies to points of interest.
    Type(r) = kTypeStreet;
    StreetNameMatch(r) = 1;
}

} // namespace recordmerge_test

using namespace recordmerge_test;

TEST_F(RecordMerge, DequesOfFewerThanTwoRecordsAreLeftAtOnceEvenWhenAborted)
{
    for (const NamedMerge& m : kMerges)
        for (int count = 0; count < 2; ++count) {
            SCOPED_TRACE(std::string(m.name) + (count ? ", one record" : ", none"));
            Recs().clear();
            if (count)
                MakeMergeable(Add(u"Tower [a;b;c;d;e;DEU]"));
            Refs();
            // The abort is already raised, yet the merge returns true with error 0: the test for
            // fewer than two records comes before the test for an abort.
            m_pInfo->Abort();
            m_pEngine->m_error = 0;
            EXPECT_TRUE(m.run(R(), Recs()));
            EXPECT_EQ(m_pEngine->m_error, 0);
            if (count) {
                EXPECT_EQ(Utf8(Recs()[0].m_Name), "Tower [a;b;c;d;e;DEU]");
            }
            m_pInfo->Reset();
        }
}

TEST_F(RecordMerge, AbortBeforeAMergeFailsWithNothingChanged)
{
    for (const NamedMerge& m : kMerges) {
        SCOPED_TRACE(m.name);
        Recs().clear();
        // The farther record is added first, so a merge by id that got as far as sorting would
        // turn the references round. Order 0, 1 afterwards shows that it stopped before that.
        MakeMergeable(Add(u"Tower [a;b;c;d;e;DEU]", 20));
        MakeMergeable(Add(u"Tower [a;b;c;d;e;DEU]", 10));
        Refs();
        m_pInfo->Abort();
        m_pEngine->m_error = 0;
        EXPECT_FALSE(m.run(R(), Recs()));
        EXPECT_EQ(m_pEngine->m_error, 11);
        EXPECT_EQ(Ranks(), (std::vector<uint8>{30, 30}));
        EXPECT_EQ(RefOrder(), (std::vector<size_t>{0, 1}));
        m_pInfo->Reset();
    }
    // The join driver behaves the same way: it fails with 11 and appends no group record, so the
    // deque still holds two.
    m_pInfo->Abort();
    m_pEngine->m_error = 0;
    EXPECT_FALSE(R().MergeRecords(Recs(), 30, false, true));
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(Recs().size(), 2u);
}

TEST_F(RecordMerge, DroppedRecordsNeitherHeadNorJoin)
{
    for (const NamedMerge& m : kMerges) {
        SCOPED_TRACE(m.name);
        Recs().clear();
        MakeMergeable(Add(u"Tower [a;b;c;d;e;DEU]", 0, 120));
        MakeMergeable(Add(u"Tower [a;b;c;d;e;DEU]", 0, 120));
        MakeMergeable(Add(u"Tower [a;b;c;d;e;DEU]", 0));
        // The dropped records carry popularity 5 and the live one 1, so a value other than 1 in
        // the end would show that a dropped record had been folded in.
        Popularity(Recs()[0]) = 5;
        Popularity(Recs()[1]) = 5;
        Refs();
        EXPECT_TRUE(m.run(R(), Recs()));
        EXPECT_EQ(Ranks(), (std::vector<uint8>{120, 120, 30}));
        EXPECT_EQ(Popularity(Recs()[2]), 1u);
        EXPECT_EQ(Recs().size(), 3u);
    }
}

TEST_F(RecordMerge, ByIdTheNearestHeadsAndTakesTheCommonestBaseTheMergedBracketAndTheFirstTail)
{
    // Sorted by distance the group reads 100, 200, 300 m. "Tour" occurs twice and "Tower" once, so
    // the nearest record takes over the base "Tour". The first tail in that order is "mid" from
    // 200 m, not "far", although "far" was added first.
    TLocationData& far = Add(u"Tour [x;Mitte;Berlin;BE;DE;DEU] far", 300);
    TLocationData& nearest = Add(u"Tower [y;Mitte;Berlin;BE;DE;DEU]", 100);
    TLocationData& middle = Add(u"Tour [y;Tiergarten;Berlin;BE;DE;DEU] mid", 200);
    for (TLocationData* r : {&far, &nearest, &middle}) {
        ObjectId(*r) = 7;
        Popularity(*r) = 0;
    }
    Popularity(far) = 9;
    // This record is nearer than the whole group, but without an id it neither heads nor joins; it
    // merely sorts first.
    Add(u"Tour [x;Mitte;Berlin;BE;DE;DEU]", 50); // object id 0
    Refs();
    ASSERT_TRUE(R().MergeRecordsById(Recs()));
    EXPECT_EQ(Ranks(), (std::vector<uint8>{120, 30, 120, 30}));
    // Component 1 and 2 differ among the members: emptied; the tail of the first registered text
    // that has one.
    EXPECT_EQ(Utf8(nearest.m_Name), "Tour [;;Berlin;BE;DE;DEU] mid");
    EXPECT_EQ(Popularity(nearest), 9u); // folded by the by-id column: maximum
    EXPECT_EQ(Utf8(LocalAdmins(nearest)), ";DEU]");
    // The three of id 7 after the one without id, the nearest first.
    EXPECT_EQ(RefOrder(), (std::vector<size_t>{3, 1, 2, 0}));
}

TEST_F(RecordMerge, ByIdTextsWithoutBracketsNeitherFoldNorHead)
{
    struct Case {
        const char* name;
        std::vector<const char16_t*> texts; // at 10, 20, 30 m, all of id 7
        std::vector<uint8> ranks;
        std::vector<uint32> popularity;
    };
    // With popularities 2, 8 and 4 and the maximum as folding rule, the result tells who was
    // folded. In the first case the head ends with 4, so the 8 of the bad member was left out. In
    // the third the bad head keeps 2 and the second record heads with 8.
    const Case cases[] = {
        {"a member without \"]\" is dropped unfolded",
         {u"A [a;b;c;d;e;DEU]", u"A [a;b;c;d;e;DEU", u"A [a;b;c;d;e;DEU]"}, {30, 120, 120}, {4, 8, 4}},
        {"a member without \"[\" is dropped unfolded",
         {u"A [a;b;c;d;e;DEU]", u"A a;b;c;d;e;DEU]", u"A [a;b;c;d;e;DEU]"}, {30, 120, 120}, {4, 8, 4}},
        {"a head without brackets heads nothing: the next one heads",
         {u"A", u"A [a;b;c;d;e;DEU]", u"A [a;b;c;d;e;DEU]"}, {30, 30, 120}, {2, 8, 4}},
        {"a stray \"]\" before the \"[\" is no bracket part",
         {u"A] [a;b;c;d;e;DEU", u"A [a;b;c;d;e;DEU]", u"A [a;b;c;d;e;DEU]"}, {30, 30, 120}, {2, 8, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        const uint32 pops[] = {2, 8, 4};
        for (size_t i = 0; i < 3; ++i) {
            TLocationData& r = Add(c.texts[i], uint32(10 * (i + 1)));
            ObjectId(r) = 7;
            Popularity(r) = pops[i];
        }
        Refs();
        ASSERT_TRUE(R().MergeRecordsById(Recs()));
        EXPECT_EQ(Ranks(), c.ranks);
        std::vector<uint32> popularity;
        for (TLocationData& r : Recs())
            popularity.push_back(Popularity(r));
        EXPECT_EQ(popularity, c.popularity);
    }
}

TEST_F(RecordMerge, ByIdGroupsOnIdTypeAndCategoryAndPlacesEvenAGroupOfOne)
{
    // Same id, other category: a group of its own; a group of one still gets the position rule.
    TLocationData& a = Add(u"A [a;b;c;d;e;DEU]", 10);
    TLocationData& b = Add(u"A [a;b;c;d;e;DEU]", 20, 30, 12, 2);
    TLocationData& c = Add(u"A [a;b;c;d;e;DEU]", 30);
    // All bits set would be -1 if the id were signed and would sort first. The three records share
    // the id, yet b forms its own group because its category is 2.
    ObjectId(a) = ObjectId(b) = ObjectId(c) = 0xFFFFFFFFFFFFFFFFull; // unsigned: sorts last, still merged
    b.m_distance = 999;                                                // recomputed from the position
    Refs();
    ASSERT_TRUE(R().MergeRecordsById(Recs()));
    EXPECT_EQ(Ranks(), (std::vector<uint8>{30, 30, 120}));
    // The wrong 999 is replaced by 20 although b has nothing to merge with, so a group of one
    // passes through the position step too.
    EXPECT_EQ(b.m_distance, 20);
    EXPECT_EQ(b.m_Pos, North(kOrigin, 20));
}

TEST_F(RecordMerge, ByIdLocalAdminsGrowByTextsNotYetContained)
{
    TLocationData& head = Add(u"A [a;b;c;d;e;DEU]", 10);
    TLocationData& same = Add(u"A [f;g;h;i;e;DEU]", 20);
    TLocationData& other = Add(u"A [a;b;c;d;e;FRA]", 30);
    TLocationData& regional = Add(u"A [a;b;c;TX;e;USA]", 40);
    for (TLocationData* r : {&head, &same, &other, &regional})
        ObjectId(*r) = 3;
    // Each member adds its last component unless the text already contains it: ";DEU]" once for
    // the first two, then ";FRA]". For the USA record the addition starts at the fourth component,
    // giving ";TX;e;USA]". The text the head had before stays in front.
    LocalAdmins(head).SetString(u"own");
    Refs();
    ASSERT_TRUE(R().MergeRecordsById(Recs()));
    EXPECT_EQ(Utf8(LocalAdmins(head)), "own;DEU];FRA];TX;e;USA]");
}

TEST_F(RecordMerge, NameEntriesOrderByLanguageFlagThenCodeUnits)
{
    using Entry = CSSearchResults::NameEntry;
    const auto entry = [](const char16_t* text, bool other) {
        Entry e;
        e.m_name.SetString(text);
        e.m_otherLanguage = other;
        return e;
    };
    struct Case {
        Entry a, b;
        bool less;
    };
    // The flag is compared before the text, so "Z" in its own language comes before "A" in
    // another.
    const Case order[] = {
        {entry(u"Z", false), entry(u"A", true), true},
        {entry(u"A", true), entry(u"Z", false), false},
        {entry(u"A", false), entry(u"B", false), true},
        {entry(u"B", true), entry(u"A", true), false},
        {entry(u"A", false), entry(u"AB", false), true},
        {entry(u"a", false), entry(u"\u00e4", false), true}, // code units, not letters
        {entry(u"A", false), entry(u"A", false), false},
    };
    for (const Case& c : order)
        EXPECT_EQ(c.a < c.b, c.less) << Utf8(c.a.m_name) << " < " << Utf8(c.b.m_name);

    struct Choice {
        const char* name;
        std::vector<std::pair<Entry, uint32>> counts;
        const char* best;
    };
    // One base in its own language shuts out the counts of those in other languages: B with 1
    // beats A with 2. When only other-language bases exist, the highest count among them wins. On
    // a tie the first key of the map stays.
    const Choice choices[] = {
        {"twice in another language loses to once in its own", {{entry(u"A", true), 2}, {entry(u"B", false), 1}}, "B"},
        {"equal counts: first in key order", {{entry(u"B", false), 2}, {entry(u"A", false), 2}}, "A"},
        {"the highest count", {{entry(u"A", false), 1}, {entry(u"B", false), 3}}, "B"},
        {"only other-language bases count among themselves", {{entry(u"A", true), 1}, {entry(u"B", true), 2}}, "B"},
        {"nothing counted", {}, ""},
    };
    for (const Choice& c : choices) {
        // Entries go into a map ordered by the comparison checked above, so the order in which a
        // case lists them has no influence on the result.
        pz::map<Entry, uint32> counts;
        for (const auto& e : c.counts)
            counts[e.first] = e.second;
        EXPECT_EQ(Utf8(CSSearchResults::ChooseBestName(counts)), c.best) << c.name;
    }
}

TEST_F(RecordMerge, ByIdChoosesTheBaseOfTheRecordsNamedInTheirOwnLanguage)
{
    const char16_t* texts[] = {u"Turm [a;b;c;d;e;DEU]", u"Tower [a;b;c;d;e;DEU]", u"Tower [a;b;c;d;e;DEU]"};
    for (size_t i = 0; i < 3; ++i) {
        TLocationData& r = Add(texts[i], uint32(10 * (i + 1)));
        ObjectId(r) = 1;
        // Both "Tower" records are marked as named in another language, so the single "Turm" wins
        // although it is outnumbered two to one.
        OtherLanguageName(r) = i > 0;
    }
    Refs();
    ASSERT_TRUE(R().MergeRecordsById(Recs()));
    EXPECT_EQ(Utf8(Recs()[0].m_Name), "Turm [a;b;c;d;e;DEU]");
}

TEST_F(RecordMerge, EncyclopaediaPointsOfInterestMergeOnlyWhenClose)
{
    // The member is `metres` north of the head at 1,000 m; boxes in coordinate units around them.
    const pz::Vec2<int> h = North(kOrigin, 1000);
    // The smallest values exceed the largest, so no position lies inside this box; cases that use
    // it twice depend on the distances alone.
    const Box none = MakeBox(INT_MAX, INT_MIN, INT_MIN, INT_MAX); // read from no contour
    struct Case {
        const char* name;
        uint32 metres;
        int32 distanceGap;
        Box headBox, memberBox;
        bool merged;
    };
    const pz::Vec2<int> m60 = North(h, 60);
    // Two records are close when positions and stored distances are both near enough: 50 and 50
    // pass, while 60 m apart or a gap of 51 do not. Failing that, touching boxes or a position
    // inside the other's box will do. For a position, a box includes its smallest x and y and
    // excludes its largest.
    const Case cases[] = {
        {"45 m apart, distances 40 apart", 45, 40, none, none, true},
        {"50 m apart, distances 50 apart", 50, 50, none, none, true},
        {"45 m apart, distances 51 apart", 45, 51, none, none, false},
        {"60 m apart, boxes disjoint", 60, 1, MakeBox(h.x - 10, h.y + 10, h.x + 10, h.y - 10),
         MakeBox(m60.x - 10, m60.y + 10, m60.x + 10, m60.y - 10), false},
        {"boxes touching on one edge", 60, 1, MakeBox(h.x - 10, m60.y - 10, h.x + 10, h.y - 10),
         MakeBox(m60.x - 10, m60.y + 10, m60.x + 10, m60.y - 10), true},
        {"member position inside the head's box", 60, 1, MakeBox(h.x - 10, m60.y + 1, h.x + 10, h.y - 10), none, true},
        {"head position inside the member's box", 60, 1, none, MakeBox(h.x - 10, m60.y, h.x + 10, h.y), true},
        {"a position on the largest y is outside", 60, 1, none, MakeBox(h.x - 10, h.y, h.x + 10, h.y - 10), false},
        {"a position on the largest x is outside", 60, 1, none, MakeBox(h.x - 10, h.y + 1, h.x, h.y - 10), false},
        {"a position on the smallest x is inside", 60, 1, none, MakeBox(h.x, h.y + 1, h.x + 10, h.y - 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        TLocationData& head = Add(u"Tower [a;b;c;d;e;DEU]", 1000, 30, kTypePoi);
        TLocationData& member = Add(u"Tower [a;b;c;d;e;DEU]", 1000, 30, kTypePoi);
        // Position and stored distance are set separately, so that each limit can be crossed
        // without the other: 45 m apart, but distances of 1000 and 1051.
        member.m_Pos = North(h, c.metres);
        member.m_distance = 1000 + c.distanceGap;
        head.m_boundingBox = c.headBox;
        member.m_boundingBox = c.memberBox;
        WikiInfo(head).SetString(u"en:Tower");
        WikiInfo(member).SetString(u"en:Tower");
        // The predicate is checked directly as well, which tells a wrong nearness rule from a
        // fault in the grouping around it.
        EXPECT_EQ(CSSearchResults::IsCloseForWikiMerge(head, member), c.merged);
        Refs();
        ASSERT_TRUE(R().MergeRecordsByWikiInfo(Recs()));
        EXPECT_EQ(Ranks(), c.merged ? (std::vector<uint8>{30, 120}) : (std::vector<uint8>{30, 30}));
    }
}

TEST_F(RecordMerge, EncyclopaediaMemberNotCloseStaysAndHeadsNothingLater)
{
    // Sorted by distance: A heads; B is far from A and stays; C, close to B only, is tested
    // against A and stays too; D, close to A, merges. Other classes merge without nearness.
    TLocationData& a = Add(u"T [a;b;c;d;e;DEU]", 100, 30, kTypePoi2);
    TLocationData& b = Add(u"T [a;b;c;d;e;DEU]", 5000, 30, kTypePoi2);
    TLocationData& c = Add(u"T [a;b;c;d;e;DEU]", 5010, 30, kTypePoi2);
    TLocationData& d = Add(u"T [a;b;c;d;e;DEU]", 120, 30, kTypePoi2);
    TLocationData& e = Add(u"T [a;b;c;d;e;DEU]", 100, 30, kTypeAdminArea);
    TLocationData& f = Add(u"T [a;b;c;d;e;DEU]", 9000, 30, kTypeAdminArea);
    for (TLocationData* r : {&a, &b, &c, &d, &e, &f}) {
        WikiInfo(*r).SetString(u"de:T");
        // A box that is not all zero counts as read, so no contour is looked up, and an inverted
        // one cannot bring two records together. Nearness rests on the distances: 100 and 120 are
        // close, 100 and 5000 are not.
        r->m_boundingBox = MakeBox(INT_MAX, INT_MIN, INT_MIN, INT_MAX);
    }
    Refs();
    ASSERT_TRUE(R().MergeRecordsByWikiInfo(Recs()));
    // The head remains the first record of the sorted group: C at 5010 is 10 away from B but is
    // compared with A at 100. The two administrative areas merge although their distances are
    // 8,900 apart.
    EXPECT_EQ(Ranks(), (std::vector<uint8>{30, 30, 30, 120, 30, 120}));
}

TEST_F(RecordMerge, EncyclopaediaGroupsOnTextRankTypeAndCategory)
{
    struct Case {
        const char* name;
        std::function<void(TLocationData&)> edit;
        bool merged;
    };
    const Case cases[] = {
        {"all equal", [](TLocationData&) {}, true},
        {"other text", [](TLocationData& r) { WikiInfo(r).SetString(u"de:U"); }, false},
        {"other rank", [](TLocationData& r) { Rank(r) = 31; }, false},
        {"other category", [](TLocationData& r) { Category(r) = 2; }, false},
        {"no text", [](TLocationData& r) { WikiInfo(r).Empty(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        // Administrative areas are not tested for nearness, so the 100 m between the two cannot be
        // the reason for a pair staying apart.
        TLocationData& a = Add(u"T [a;b;c;d;e;DEU]", 100, 30, kTypeAdminArea);
        TLocationData& b = Add(u"T [a;b;c;d;e;DEU]", 200, 30, kTypeAdminArea);
        WikiInfo(a).SetString(u"de:T");
        WikiInfo(b).SetString(u"de:T");
        c.edit(b);
        // Read after the edit, because one case changes this very rank to 31 and an unmerged
        // record must keep it.
        const uint8 before = Rank(b);
        Refs();
        ASSERT_TRUE(R().MergeRecordsByWikiInfo(Recs()));
        EXPECT_EQ(Rank(b), c.merged ? 120 : before);
        EXPECT_EQ(Rank(a), 30);
    }
}

TEST_F(RecordMerge, EncyclopaediaReadsUnreadBoxesFirst)
{
    // Boxes all zero count as not read: read (no contour: an empty box), so that a zero box does
    // not pass for one containing the origin.
    TLocationData& a = Add(u"T [a;b;c;d;e;DEU]", 100, 30, kTypePoi);
    TLocationData& b = Add(u"T [a;b;c;d;e;DEU]", 5000, 30, kTypePoi);
    // The positions are one unit apart, but the stored distances 100 and 5000 differ by far more
    // than 50. Only the boxes could therefore join the two, which two unread zero boxes would do
    // by touching.
    a.m_Pos = pz::Vec2<int>(0, 0);
    b.m_Pos = pz::Vec2<int>(1, 0);
    WikiInfo(a).SetString(u"de:T");
    WikiInfo(b).SetString(u"de:T");
    Refs();
    ASSERT_TRUE(R().MergeRecordsByWikiInfo(Recs()));
    // INT_MAX on the left is the sign that the box was read and found empty: both records went
    // through the contour read before they were compared.
    EXPECT_EQ(a.m_boundingBox.left, INT_MAX);
    EXPECT_EQ(b.m_boundingBox.left, INT_MAX);
    EXPECT_EQ(Ranks(), (std::vector<uint8>{30, 30}));
}

TEST_F(RecordMerge, EncyclopaediaAbortInAContourReadKeepsTheGroupsMergedSoFar)
{
    const auto build = [&](bool headReads) {
        Recs().clear();
        // A first group that merges, then one whose head (or member) has two unreadable contours:
        // the first logs a failure, which aborts; the read of the second sees the abort.
        TLocationData& a = Add(u"A [a;b;c;d;e;DEU]", 10, 30, kTypeAdminArea);
        TLocationData& b = Add(u"A [a;b;c;d;e;DEU]", 20, 30, kTypeAdminArea);
        TLocationData& c = Add(u"B [a;b;c;d;e;DEU]", 30, 30, kTypeAdminArea);
        TLocationData& d = Add(u"B [a;b;c;d;e;DEU]", 40, 30, kTypeAdminArea);
        WikiInfo(a).SetString(u"de:A");
        WikiInfo(b).SetString(u"de:A");
        WikiInfo(c).SetString(u"de:B");
        WikiInfo(d).SetString(u"de:B");
        // Non-zero boxes keep these four records from being read. Below, one of them gets an empty
        // box and contour ids, and so becomes the one place where a read can fail.
        for (TLocationData* r : {&a, &b, &c, &d})
            r->m_boundingBox = MakeBox(0, 1, 1, 0);
        TLocationData& reader = headReads ? c : d;
        reader.m_boundingBox = Box();
        reader.m_contourIds.push_back(1);
        reader.m_contourIds.push_back(2);
        Refs();
    };
    {
        SCOPED_TRACE("the head's read: done, the next merge reports the abort");
        build(true);
        ScopedAbortOnLine abort(*m_pInfo, "Could not read node polyline info.");
        // The call reports success although c and d were not merged, so the result alone does not
        // show the abort.
        EXPECT_TRUE(R().MergeRecordsByWikiInfo(Recs()));
        EXPECT_EQ(Ranks(), (std::vector<uint8>{30, 120, 30, 30}));
        // The abort is still pending and the next merge tests for it on entry, so it comes out
        // here as error 11.
        EXPECT_FALSE(R().MergeRecordsByShield(Recs()));
        EXPECT_EQ(m_pEngine->m_error, 11);
    }
    // Both the abort and the error code outlast the first half; without the reset the second would
    // fail before its first group.
    m_pInfo->Reset();
    m_pEngine->m_error = 0;
    {
        SCOPED_TRACE("a member's read: the group closes before it, which sees the abort");
        build(false);
        ScopedAbortOnLine abort(*m_pInfo, "Could not read node polyline info.");
        EXPECT_FALSE(R().MergeRecordsByWikiInfo(Recs()));
        EXPECT_EQ(m_pEngine->m_error, 11);
        EXPECT_EQ(Ranks(), (std::vector<uint8>{30, 120, 30, 30}));
    }
}

TEST_F(RecordMerge, ShieldKeys)
{
    struct Case {
        const char16_t* name;
        const char* key; // null: no key
    };
    // The key is the text before the "[" plus the three characters before the first "]" in
    // brackets. Those three are counted blindly: "[xy]" has its "]" at index 3, so they are "[xy"
    // and the key is "[[xy]". With the "]" at index 2 there are not three, and no key.
    const Case cases[] = {
        {u"A 7 [a;b;c;d;e;DEU] tail", "A 7 [DEU]"},
        {u"[;;;;;FRA]", "[FRA]"},
        {u"A 7 a;b;c;d;e;DEU]", nullptr},
        {u"A 7 [a;b;c;d;e;DEU", nullptr},
        {u"ab]c [x]", nullptr},       // the first "]" at index 2
        {u"abc] [x]", "abc] [abc]"}, // at index 3: the three before it
        {u"[x]", nullptr},
        {u"[xy]", "[[xy]"},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        pz::StringW name, key;
        name.SetString(c.name);
        const bool got = CSSearchResults::ShieldKey(name, key);
        EXPECT_EQ(got, c.key != nullptr) << Utf8(name);
        if (got && c.key) {
            EXPECT_EQ(Utf8(key), c.key) << Utf8(name);
        }
    }
}

TEST_F(RecordMerge, ShieldMergesRecognisedStreetsOfOneKeyIntoTheFirstInDequeOrder)
{
    const auto street = [&](const char16_t* name, uint32 metres, bool recognised, uint32 popularity) -> TLocationData& {
        TLocationData& r = Add(name, metres, 40, kTypeStreet);
        StreetNameMatch(r) = recognised;
        Popularity(r) = popularity;
        return r;
    };
    street(u"A 7 [x;b;c;d;e;DEU]", 10, true, 1);  // 0: heads 2 and 4
    street(u"A 7 [x;b;c;d;e;DEU]", 20, false, 1); // 1: not recognised
    street(u"A 7 [y;b;c;d;e;DEU] s", 30, true, 2);
    street(u"A 7 [x;b;c;d;e;AUT]", 40, true, 4); // 3: other country
    street(u"A 7 [z;b;c;d;e;DEU] n", 50, true, 8);
    TLocationData& poi = Add(u"A 7 [x;b;c;d;e;DEU]", 60, 40, kTypePoi);
    StreetNameMatch(poi) = 1;
    // The references are filled backwards, so the first reference is the last record. Record 0
    // still heads the group, which shows that the deque order decides, and the list keeps its
    // reversed order afterwards.
    m_pResults->m_resultRefs.clear();
    for (size_t i = Recs().size(); i-- > 0;)
        m_pResults->m_resultRefs.push_back(Recs().begin() + std::ptrdiff_t(i));
    ASSERT_TRUE(R().MergeRecordsByShield(Recs()));
    EXPECT_EQ(Ranks(), (std::vector<uint8>{40, 40, 120, 40, 120, 40}));
    // Popularity is added up here: 1 + 2 + 8 is 11. The 4 of the Austrian street is left out
    // because its key ends in AUT.
    EXPECT_EQ(Popularity(Recs()[0]), 11u);
    // Rank-8 text merge: every differing component emptied, the differing tail too.
    EXPECT_EQ(Utf8(Recs()[0].m_Name), "A 7 [;b;c;d;e;DEU]");
    EXPECT_EQ(Utf8(LocalAdmins(Recs()[0])), "[;b;c;d;e;DEU]");
    EXPECT_EQ(RefOrder(), (std::vector<size_t>{5, 4, 3, 2, 1, 0}));
}

TEST_F(RecordMerge, ShieldHeadIsTheLowerDequeIndex)
{
    for (int i = 0; i < 5; ++i)
        Add(u"filler", 0, 40, 3);
    // Record 4 is given its street data before record 2, and both have the same key "B 1 [DEU]".
    // Record 2 heads because of its lower index, and its popularity becomes 2 + 4 = 6.
    for (size_t i : {size_t(4), size_t(2)}) {
        TLocationData& r = Recs()[i];
        Type(r) = kTypeStreet;
        StreetNameMatch(r) = 1;
        r.m_Name.SetString(i == 4 ? u"B 1 [a;b;c;d;e;DEU]" : u"B 1 [q;b;c;d;e;DEU]");
        r.m_Pos = North(kOrigin, uint32(100 * i));
        Popularity(r) = uint32(i);
    }
    Refs();
    ASSERT_TRUE(R().MergeRecordsByShield(Recs()));
    EXPECT_EQ(Ranks(), (std::vector<uint8>{40, 40, 40, 40, 120}));
    EXPECT_EQ(Popularity(Recs()[2]), 6u);
}

// The input position that pz::hsort brings first in a range of n equal keys: the merge's sort
// leaves equal keys in that order, which decides the head of a distant-object run.
static size_t LeadOfEqualRun(size_t n)
{
    std::vector<size_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = i;
    // The comparison calls no two elements different, so the final order comes from the sort's own
    // moves alone. A heap sort is not stable, hence the result is measured and not assumed to be
    // 0.
    pz::hsort(v.begin(), v.end(), [](size_t, size_t) { return false; });
    return v[0];
}

TEST_F(RecordMerge, DistantLinkRadiusFollowsTheHeadsDistanceAndLinksAcrossPasses)
{
    struct Case {
        const char* name;
        uint32 headMetres;
        std::vector<int> others; // metres north (south when negative) of the head, in deque order
        std::vector<uint8> ranks;   // of the others
    };
    // The radius comes from the head: up to 15,000 m it is 0, beyond that 1,000 m. Members extend
    // the reach: in the chain 900 links to the head, 1800 to 900, 2700 to 1800 and 3600 to 2700.
    // As 900 stands last in the deque, one pass cannot find them all.
    const Case cases[] = {
        {"head at 15,000 m links only records under 1 m away", 15000, {0, 1}, {120, 30}},
        {"head at 15,001 m links within 1,000 m", 15001, {1000, -1001}, {120, 30}},
        {"a member within 1,000 m links a record 1,800 m from the head", 15001, {1800, 900}, {120, 120}},
        {"a chain links over repeated passes", 20000, {2700, 1800, 3600, 900}, {120, 120, 120, 120}},
        {"two clusters: the second gets a head of its own", 20000, {900, 5000, 5900}, {120, 30, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        // The intended head is put at the input index that the sort will bring to the front; at
        // any other place another record would head the run and set the radius.
        const size_t n = c.others.size() + 1, lead = LeadOfEqualRun(n);
        for (size_t i = 0, o = 0; i < n; ++i) {
            TLocationData& r = Add(u"Mill", 0);
            if (i == lead) {
                r.m_distance = int32(c.headMetres);
                r.m_Pos = kOrigin;
            } else {
                // Far beyond 15,000 m, so a record that comes to head a second cluster has the
                // 1,000 m radius too: the one at 5000 takes in the one at 5900.
                r.m_distance = 90000;
                const int m = c.others[o++];
                r.m_Pos = m >= 0 ? North(kOrigin, uint32(m)) : South(kOrigin, uint32(-m));
                // By now o has been advanced, so the ids run from 1, one for each record other
                // than the head.
                r.m_contourIds.push_back(o);
            }
        }
        Refs();
        ASSERT_TRUE(R().MergeDistantObjects(Recs()));
        std::vector<uint8> others;
        size_t ids = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i != lead)
                others.push_back(Rank(Recs()[i]));
            // Only surviving records are counted, so contour ids left behind on a merged record
            // would make the sum too small. With two clusters the three ids are spread over two
            // heads.
            if (Rank(Recs()[i]) != 120)
                ids += Recs()[i].m_contourIds.size();
        }
        EXPECT_EQ(others, c.ranks);
        EXPECT_EQ(Rank(Recs()[lead]), 30);
        EXPECT_EQ(ids, c.others.size()); // every linked record's contour ids went to its head
        // The tag is working state of the linking and has to be back at 0 on merged and surviving
        // records alike.
        for (TLocationData& r : Recs())
            EXPECT_EQ(MergeTag(r), 0);
    }
}

TEST_F(RecordMerge, DistantAbortBetweenRunsKeepsTheRunsMergedBefore)
{
    // Two runs ("Mill" before "Tower"), each two records at one far position: the abort seen
    // before the second run leaves the first merged and the second as it was.
    Recs().clear();
    // Runs follow the sorted names, so the Mills at 1 and 3 come before the Towers at 0 and 2. In
    // this sort of four, Mill 1 leads Mill 3, whereas in a pair sorted alone the later record
    // leads.
    for (const char16_t* name : {u"Tower", u"Mill", u"Tower", u"Mill"}) {
        TLocationData& r = Add(name, 0);
        r.m_distance = 90000;
        r.m_Pos = kOrigin;
    }
    Refs();
    int runs = 0;
    // The hook is called at each new run; the first call raises the abort, after the Mill run is
    // finished and before the Tower run starts.
    CSSearchResults::Hooks() = [this, &runs](CSSearchResults&, const char* op, bool neutral) {
        if (std::string(op) == "MergeDistantObjects:nextRun" && ++runs == 1)
            m_pInfo->Abort();
        return neutral;
    };
    m_pEngine->m_error = 0;
    EXPECT_FALSE(R().MergeDistantObjects(Recs()));
    // The hook captures the local counter by reference and is not tied to this object, so it has
    // to be removed before the test returns.
    CSSearchResults::Hooks() = nullptr;
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(Ranks(), (std::vector<uint8>{30, 30, 30, 120})); // Mill at 1 heads, Mill at 3 folded
    EXPECT_EQ(Recs().size(), 4u);
    m_pInfo->Reset();
}

TEST_F(RecordMerge, DistantRunsAreEqualRankCategoryAndNameAndTheSortOrderPicksTheHead)
{
    // Equal keys stand in the order the heap sort leaves them: of two, the later input first.
    ASSERT_EQ(LeadOfEqualRun(2), 1u);
    struct Case {
        const char* name;
        std::function<void(TLocationData&)> edit; // of the second record
        uint8 firstRank, secondRank;
    };
    // Rank, category and name make up a run, the type does not. The records are 600 m apart: a
    // head at 20,000 m reaches that far, while one at 100 m has radius 0, whatever the distance of
    // the other.
    const Case cases[] = {
        {"the far record heads: 600 m links", [](TLocationData& r) { r.m_distance = 20000; }, 120, 30},
        {"the near record heads: radius 0", [](TLocationData& r) { r.m_distance = 100; }, 30, 30},
        {"other category", [](TLocationData& r) { r.m_distance = 20000; Category(r) = 2; }, 30, 30},
        {"other rank", [](TLocationData& r) { r.m_distance = 20000; Rank(r) = 31; }, 30, 31},
        {"other name", [](TLocationData& r) { r.m_distance = 20000; r.m_Name.SetString(u"Mills"); }, 30, 30},
        {"equal names of other type still link", [](TLocationData& r) { r.m_distance = 20000; Type(r) = 3; }, 120, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        TLocationData& first = Add(u"Mill", 20000);
        TLocationData& second = Add(u"Mill", 0);
        first.m_Pos = North(kOrigin, 600);
        second.m_Pos = kOrigin;
        c.edit(second);
        Refs();
        ASSERT_TRUE(R().MergeDistantObjects(Recs()));
        EXPECT_EQ(Rank(first), c.firstRank);
        EXPECT_EQ(Rank(second), c.secondRank);
    }
}

TEST_F(RecordMerge, JoinDriverTakesTheFirstRunOfTheRank)
{
    struct Case {
        const char* name;
        std::vector<uint8> ranks; // in deque and reference order
        uint8 rank;
        std::vector<uint8> after; // of the records that were there
        size_t groups;
    };
    // In the second case the run covers indices 1 and 2. Both become 120 and one group is
    // appended, while the 50 at index 4 lies beyond the gap and stays. A run of one is replaced by
    // a group as well, not left in place.
    const Case cases[] = {
        {"no record of the rank", {10, 15, 10}, 50, {10, 15, 10}, 0},
        {"the first unbroken stretch only", {10, 50, 50, 10, 50}, 50, {10, 120, 120, 10, 50}, 1},
        {"a run of one", {50, 10}, 50, {120, 10}, 1},
        {"a run at the end", {15, 15, 5}, 5, {15, 15, 120}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        for (uint8 rank : c.ranks)
            Add(u"Lindenweg [a;b;c;d;e;DEU]", 100, rank, kTypeStreet);
        Refs();
        ASSERT_TRUE(R().MergeRecords(Recs(), c.rank, false, true));
        ASSERT_EQ(Recs().size(), c.ranks.size() + c.groups);
        EXPECT_EQ(m_pResults->m_resultRefs.size(), c.ranks.size() + c.groups);
        std::vector<uint8> after = Ranks();
        // Cuts the appended group off again, so that the comparison covers just the records that
        // were there before.
        after.resize(c.ranks.size());
        EXPECT_EQ(after, c.after);
        if (c.groups) {
            EXPECT_EQ(Rank(Recs().back()), c.rank);
        }
    }
}

namespace recordmerge_test {

// Streets of one text whose links lie side by side on a grid of 10,000-unit cells: grown by 8,000
// each covers two or three columns, and neighbours share one.
class JoinDriverContours : public qortest::LocationRecordsTest {
protected:
    void Build(const std::vector<int>& xs)
    {
        Map(qortest::ELocRecordForm::eCompact, 0, true);
        m_pDeque.reset(new pz::deque<TLocationData>);
        std::vector<mapwriter::TDetailedLinkDesc> links;
        for (int x : xs)
            links.push_back(qortest::PointsLink({{x, 0}, {x, 100}}));
        m_links = m_pMap->SetLinks(links);
        Open();
        m_pEngine->m_searchKind = 1;
        const pz::Vec2<int> p = First(m_links[0]);
        DBReader::CMapBaseValues* values = m_pMap->Reader().MapBaseValues();
        values->DETAILED_TILE_WIDTH = 10000;
        // The grid starts 100 cells and half a cell before the first point, which thus lies in the
        // middle of column 100. Grown by 8,000 it spans columns 99 to 101. A link 15,000 further
        // on lies at the start of column 102 and spans 101 and 102, so the two share 101.
        values->MAP_ENVELOPE[0] = int32(p.x - 100 * 10000 - 5000);
        values->MAP_ENVELOPE[1] = int32(p.y - 100 * 10000 - 5000);
    }
    pz::Vec2<int> First(uint32 link)
    {
        // Reads the stored link back to learn where its first point came to lie, since the grid
        // has to be placed relative to that. A link without points gives the default position.
        DBReader::TLinkAllDataEx decoded(&m_pMap->Reader());
        EXPECT_GE(m_pMap->Reader().ReadLinkDraw(qortest::LocationRecordsMap::NodeTile(), link, nullptr, &decoded, 0,
                                                nullptr, m_pMap->Tools().GetCustomization(), 0),
                  1);
        return decoded.m_nNumPoints ? decoded.m_pPoints[0] : pz::Vec2<int>();
    }
    TLocationData& Street(uint64 contourId)
    {
        Recs().emplace_back();
        TLocationData& r = Recs().back();
        r.m_Name.SetString(u"Lindenweg [a;b;c;d;e;DEU]");
        Type(r) = kTypeStreet;
        Rank(r) = 50;
        // All streets share one name and one position, so what sets them apart for the join is the
        // contour id alone.
        r.m_Pos = pz::Vec2<int>(0, 0);
        r.m_contourIds.push_back(contourId);
        return r;
    }
    // The link index fills the upper 32 bits and the node tile the lower ones. The cast has to
    // come before the shift, because a 32-bit value cannot be shifted by 32.
    uint64 Id(uint32 link) const { return uint64(link) << 32 | qortest::LocationRecordsMap::NodeTile(); }
    void TearDown() override
    {
        // The deque goes first for the same reason as in RecordMerge: its storage has to be
        // returned before the base fixture is taken down.
        m_pDeque.reset();
        qortest::LocationRecordsTest::TearDown();
    }

    std::vector<uint32> m_links;
    pz::deque<TLocationData>& Recs() { return *m_pDeque; }

    std::unique_ptr<pz::deque<TLocationData>> m_pDeque;
};

} // namespace recordmerge_test

TEST_F(JoinDriverContours, ContactsThroughSortedTileListsAndUnreadableContoursOnlyShrinkThem)
{
    // Five links 15,000 units apart: each covers two or three columns and shares one with each
    // neighbour, so they form one chain of contacts. In reference order the columns descend, so
    // the cell list is in order only once sorted.
    Build({0, 15000, 30000, 45000, 60000});
    ASSERT_EQ(First(m_links[1]).x - First(m_links[0]).x, 15000);
    for (size_t link : {size_t(4), size_t(3), size_t(2), size_t(1), size_t(0)})
        Street(Id(m_links[link]));
    // This link index is far beyond the five links written, so the contour has nothing to be
    // decoded from and contributes no cells.
    Street(uint64(0xFFFFFu) << 32 | qortest::LocationRecordsMap::NodeTile()); // cannot be read
    for (auto it = Recs().begin(); it != Recs().end(); ++it)
        m_pResults->m_resultRefs.push_back(it);
    {
        // The unreadable contour causes log output, which is caught here; the join itself must
        // still succeed.
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_pResults->MergeRecords(Recs(), 50, true, true));
    }
    // The chain forms one group, the unreadable street one of its own.
    ASSERT_EQ(Recs().size(), 8u);
    ASSERT_EQ(m_pResults->m_resultRefs.size(), 8u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Rank(Recs()[i]), 120) << i;
    EXPECT_EQ(Recs()[6].m_contourIds.size(), 5u);
    EXPECT_EQ(Recs()[7].m_contourIds.size(), 1u);
}

TEST_F(RecordMerge, EachMergeFoldsByItsOwnColumn)
{
    struct Case {
        const char* name;
        TMerge run;
        size_t head; // deque index of the head
        uint8 province;
        uint32 popularity;
        double importance;
    };
    // The member's values are all larger than the head's, so each column shows its rule.
    // Popularity 5 is the maximum of 2 and 5, while 7 is their sum. A province match of 1 or an
    // importance of 0.2 means that the head kept its own.
    const Case cases[] = {
        {"by id", kMerges[0].run, 0, 3, 5, 0.7},
        {"by encyclopaedia", kMerges[1].run, 0, 3, 5, 0.7},
        {"by shield", kMerges[2].run, 0, 1, 7, 0.2},
        {"distant", kMerges[3].run, LeadOfEqualRun(2), 1, 5, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        for (int i = 0; i < 2; ++i)
            MakeMergeable(Add(u"Tower [a;b;c;d;e;DEU]", 0));
        // Distances 10 and 20 make record 0 the head wherever the nearest leads. The distant merge
        // takes its head from the sort order instead, hence LeadOfEqualRun in the table.
        Recs()[0].m_distance = 10;
        Recs()[1].m_distance = 20;
        TLocationData& head = Recs()[c.head];
        TLocationData& member = Recs()[1 - c.head];
        ProvinceMatch(head) = 1, ProvinceMatch(member) = 3;
        Popularity(head) = 2, Popularity(member) = 5;
        Importance(head) = 0.2, Importance(member) = 0.7;
        Refs();
        ASSERT_TRUE(c.run(R(), Recs()));
        ASSERT_EQ(Rank(member), 120);
        EXPECT_EQ(ProvinceMatch(head), c.province);
        EXPECT_EQ(Popularity(head), c.popularity);
        EXPECT_DOUBLE_EQ(Importance(head), c.importance);
    }
}

TEST_F(JoinDriverContours, AbortInTheTileScanFailsWithNothingJoined)
{
    Build({0, 15000});
    // The unreadable street stands first, so its failed read raises the abort while a readable
    // street is still to come.
    Street(uint64(0xFFFFFu) << 32 | qortest::LocationRecordsMap::NodeTile());
    Street(Id(m_links[0]));
    for (auto it = Recs().begin(); it != Recs().end(); ++it)
        m_pResults->m_resultRefs.push_back(it);
    ScopedAbortOnLine abort(*m_pInfo, "Could not read node link info.");
    EXPECT_FALSE(m_pResults->MergeRecords(Recs(), 50, true, true));
    EXPECT_EQ(m_pEngine->m_error, 11);
    // No group record and no reference were appended and both ranks are still 50, so the abort
    // took effect before anything was joined.
    EXPECT_EQ(Recs().size(), 2u);
    EXPECT_EQ(m_pResults->m_resultRefs.size(), 2u);
    EXPECT_EQ(Rank(Recs()[0]), 50);
    EXPECT_EQ(Rank(Recs()[1]), 50);
}

// The join appends its group references to the very list its run stands in; with the list full
// the append moves it, which the run, kept as indices, survives (the address build checks).
TEST_F(RecordMerge, JoinDriverRunsWhileTheReferenceListIsFull)
{
    for (int i = 0; i < 6; ++i)
        Add(i < 2 ? u"Ahornweg [a;b;c;d;e;DEU]" : u"Lindenweg [a;b;c;d;e;DEU]", uint32(10 * i), i < 2 ? 10 : 50,
            kTypeStreet);
    pz::vector<pz::deque<TLocationData>::iterator> full;
    // Reserving exactly as many places as there are records leaves the list without spare room, so
    // the first reference appended by the join has to move it.
    full.reserve(Recs().size());
    for (auto it = Recs().begin(); it != Recs().end(); ++it)
        full.push_back(it);
    m_pResults->m_resultRefs.swap(full);
    // This is what the test stands on: with spare capacity nothing would move and the run would
    // not be put to the test.
    ASSERT_EQ(m_pResults->m_resultRefs.capacity(), m_pResults->m_resultRefs.size());
    ASSERT_TRUE(R().MergeRecords(Recs(), 50, false, true));
    ASSERT_EQ(m_pResults->m_resultRefs.size(), 7u);
    // The new reference must point at the group record itself in the deque. The four streets of
    // rank 50 are merged into it, and the two of rank 10 in front of the run are left alone.
    EXPECT_EQ(&*m_pResults->m_resultRefs[6], &Recs()[6]);
    EXPECT_EQ(Rank(Recs()[6]), 50);
    EXPECT_EQ(Ranks(), (std::vector<uint8>{10, 10, 120, 120, 120, 120, 50}));
}
