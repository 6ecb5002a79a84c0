// The important object picker: candidate selection, sizes without popularity data, the
// normalisations, the reference region texts, the adjustments and the priority bits.
#include "Search/FreeTextRecords.h"

#include <Search/SImportantObjectPicker.h>

#include <functional>
#include <iterator>

using namespace qortest;
using namespace sresult;

namespace {

using TEdit = std::function<void(TLocationData&)>;
using TIter = CSImportantObjectPicker::TIter;

// Copies the characters so that EXPECT_EQ compares contents and not buffer addresses.
std::u16string PickerText(const pz::StringW& s) { return s.GetString(); }

} // namespace

// Drives the picker's steps one by one on records held in memory, without a map. Tests add
// records, call Refs() when a step takes the First/Last range, call All() when it takes
// candidates, and then read the results back from the records themselves.
class PickerTest : public FreeTextTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the picker is built on its engine; TearDown runs in
        // the opposite order.
        FreeTextTest::SetUp();
        m_pPicker.reset(new CSImportantObjectPicker(m_pEngine.get()));
    }
    void TearDown() override
    {
        m_pPicker.reset();
        FreeTextTest::TearDown();
    }
    // Points into m_resultRefs, so Refs() must have run after the last Add and there must be at
    // least one record: element 0 is accessed without a check.
    TIter* First() { return &m_pResults->m_resultRefs[0]; }
    TIter* Last() { return First() + m_pResults->m_resultRefs.size(); }
    // Every record as a candidate, selected.
    CSImportantObjectPicker::TItems All()
    {
        // Bypasses SelectItemsFromList, so a step can be tested on records that the selection
        // would reject. The items hold iterators into the records, so they are dead after
        // Recs().clear() and All() has to be called again.
        CSImportantObjectPicker::TItems items;
        for (auto it = Recs().begin(); it != Recs().end(); ++it) {
            CSImportantObjectPicker::TPrioritizedObj c;
            c.m_item = it;
            c.m_selected = true;
            items.push_back(c);
        }
        return items;
    }
    std::unique_ptr<CSImportantObjectPicker> m_pPicker;
};

TEST_F(PickerTest, SelectionOfCandidates)
{
    struct Case {
        const char* name;
        bool shortQuery;
        TEdit edit;
        bool candidate;
        bool counted; // its popularity (1000) goes to otherPopularity on maps with capability 8
    };
    auto pop = [](uint32 p) { return [p](TLocationData& r) { Popularity(r) = p; }; };
    // Rejected records fall into two groups. Those turned away for low popularity or for their
    // rank are summed into otherPopularity; those turned away for how they match the query are
    // not. The limits are met from both sides: 12,499 at rank 90 is counted, while 12,500 at rank
    // 70 becomes a candidate. For fuzzy matches the name's words decide: Name passes, Old Name
    // does not.
    const Case cases[] = {
        {"plain city", false, pop(1000), true, false},
        {"short query skips fuzzy", true, [](TLocationData& r) { Popularity(r) = 1000; FuzzyMatch2(r) = 1; }, false,
         false},
        {"short query skips foreign", true,
         [](TLocationData& r) { Popularity(r) = 1000; OtherLanguageName(r) = 1; }, false, false},
        {"fuzzy with few words is sufficient", false, [](TLocationData& r) { Popularity(r) = 1000; FuzzyMatch(r) = 1; },
         true, false},
        {"fuzzy with twice the hit count in words is not", false,
         [](TLocationData& r) { Popularity(r) = 1000; FuzzyMatch(r) = 1; r.m_Name.SetString(u"Old Name [A;DEU]"); },
         false, false},
        {"foreign without a bracket is not", false,
         [](TLocationData& r) { Popularity(r) = 1000; OtherLanguageName(r) = 1; r.m_Name.SetString(u"Name"); }, false,
         false},
        {"street match without the main name bit", false,
         [](TLocationData& r) { Popularity(r) = 1000; StreetNameMatch(r) = 1; }, false, false},
        {"street match with it, no hits", false,
         [](TLocationData& r) { Popularity(r) = 1000; StreetNameMatch(r) = 1; ComponentMatchFlags(r) = 0x40; HitCount(r) = 0; },
         true, false},
        {"no hits, no street match", false, [](TLocationData& r) { Popularity(r) = 1000; HitCount(r) = 0; }, false,
         false},
        {"popularity 1 counted", false, pop(1), false, true},
        {"rank above 110 counted", false, [](TLocationData& r) { Popularity(r) = 1000; Rank(r) = 111; }, false, true},
        {"rank 90 up to 12499 counted", false, [](TLocationData& r) { Popularity(r) = 12499; Rank(r) = 90; }, false,
         true},
        {"rank 70 at 12500", false, [](TLocationData& r) { Popularity(r) = 12500; Rank(r) = 70; }, true, false},
        {"rank 90 category 228 kept", false,
         [](TLocationData& r) { Popularity(r) = 1000; Rank(r) = 90; Category(r) = 228; }, true, false},
        {"rank 8 category 228 name not in query", false,
         [](TLocationData& r) { Popularity(r) = 1000; Rank(r) = 8; Category(r) = 228; r.m_Name.SetString(u"Two Words [A]"); },
         false, false},
        {"rank 8 category 228 CJK characters one word each", false,
         [](TLocationData& r) {
             // Each of the two CJK characters counts as a word and ab as a third, which matches
             // the hit count of 3. Counted by blanks alone the name would be a single word.
             Popularity(r) = 1000; Rank(r) = 8; Category(r) = 228; HitCount(r) = 3;
             r.m_Name.SetString(u"\u6771\u4EACab [A]");
         },
         true, false},
        {"rank 8 other category", false,
         [](TLocationData& r) { Popularity(r) = 1000; Rank(r) = 8; Category(r) = 5; r.m_Name.SetString(u"Two Words [A]"); },
         true, false},
    };
    // The capability must not change which records become candidates, only whether the rejected
    // popularity is summed.
    for (bool cap8 : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cap8 ? " (capability 8)" : ""));
            m_pMaps->m_capabilities = cap8 ? std::set<uint32>{8} : std::set<uint32>{};
            Tokens({{c.shortQuery ? u"ab" : u"name", 1}});
            Recs().clear();
            Rec plain;
            plain.name = u"Name [A;DEU]";
            // The edit works on the record in the list, after Add has filled it, so it can
            // override whatever the fixture sets.
            c.edit(Add(plain));
            Refs();
            CSImportantObjectPicker::TItems items;
            // Starts at 7 to show that the call resets the sum: cases without counted records must
            // end at exactly 0, not at 7.
            unsigned other = 7;
            ASSERT_TRUE(m_pPicker->SelectItemsFromList(First(), Last(), items, other));
            EXPECT_EQ(items.size(), c.candidate ? 1u : 0u);
            // The popularity is read back from the record, so the popularity 1 case expects 1 and
            // the rank 90 case 12,499.
            EXPECT_EQ(other, c.counted && cap8 ? Popularity(Recs()[0]) : 0u);
        }
    }
}

TEST_F(PickerTest, HugeAdminPopularityBecomes255)
{
    Tokens({{u"name", 1}});
    for (uint8 rank : {10, 30}) {
        Rec r;
        r.rank = rank;
        // The replacement is written to the record itself and not just to the candidate, so later
        // steps also work with 255. Both records stay candidates.
        r.popularity = 1000000001;
        Add(r);
    }
    Refs();
    CSImportantObjectPicker::TItems items;
    unsigned other = 0;
    ASSERT_TRUE(m_pPicker->SelectItemsFromList(First(), Last(), items, other));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Popularity(Recs()[0]), 255u);
    EXPECT_EQ(Popularity(Recs()[1]), 255u);
}

TEST_F(PickerTest, SizesWithoutGeometry)
{
    struct Case {
        uint8 rank;
        // Half the side of the square around the position, in position units.
        int64 half;
    };
    // Three groups of ranks. A half size of 4,800 gives 4,800 / 32 = 150, so length 600 and area
    // 22,500; 160,000 gives 5,000, so 20,000 and 25,000,000; 46,880 gives 1,465, so 5,860 and
    // 2,146,225.
    const Case cases[] = {{7, 4800}, {8, 4800}, {50, 4800}, {70, 4800}, {2, 160000}, {6, 160000}, {30, 160000},
                          {10, 46880}, {90, 46880}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.rank));
        Rec r;
        r.rank = c.rank;
        TLocationData& d = Add(r);
        d.m_Pos = pz::Vec2<int>(1000000, 2000000);
        ASSERT_TRUE(m_pPicker->LoadGeometryInfo(d));
        EXPECT_EQ(ExtentLength(d), (c.half / 32) * 4);
        EXPECT_EQ(ExtentArea(d), (c.half / 32) * (c.half / 32));
        EXPECT_EQ(d.m_boundingBox.left, 1000000 - c.half);
        // The top is the larger y value: y grows upwards in these coordinates, so top and bottom
        // must not be swapped.
        EXPECT_EQ(d.m_boundingBox.top, 2000000 + c.half);
        EXPECT_EQ(d.m_boundingBox.right, 1000000 + c.half);
        EXPECT_EQ(d.m_boundingBox.bottom, 2000000 - c.half);
    }
}

TEST_F(PickerTest, PoiPopularityFromNearbyWeakRecordsAndRank8Surface)
{
    m_pMaps->m_capabilities = {};
    Rec poi;
    poi.rank = 70;
    poi.popularity = 1;
    Add(poi);
    Rec weak;
    weak.rank = 90;
    for (int i = 0; i < 3; ++i)
        Add(weak).m_Pos = pz::Vec2<int>(i == 2 ? 3200000 : 100, 0); // the third far away
    // Same rank as the weak records but without a bracket in the name, so it is not counted as a
    // neighbour; otherwise n would be 3.
    Rec noBracket = weak;
    noBracket.name = u"Weak";
    Add(noBracket);
    Rec big;
    big.rank = 8;
    // This record is added last, so no later Add can disturb the reference, which is still used
    // after the steps have run.
    TLocationData& b = Add(big);
    ExtentLength(b) = 30001;
    ExtentArea(b) = 7;
    Refs();
    CSImportantObjectPicker::TItems items = All();
    ASSERT_TRUE(m_pPicker->AdjustImportantPois(First(), Last(), items));
    // Of the four rank 90 records only the two at x = 100 count, and these two neighbours lift the
    // popularity from 1 to 4.
    EXPECT_EQ(Popularity(Recs()[0]), 4u); // n = 2 > 1
    ASSERT_TRUE(m_pPicker->PrepareObjectSurfaceInfo(items));
    // With length 30,001 the factor is 30001 / 10000 x 0.5 + 1 = 2.50005, times 5 x 30001 =
    // 150,005 gives about 375,020. The previous area of 7 is added to it, and the cast cuts the
    // fraction, leaving 375,027.
    EXPECT_EQ(ExtentArea(b), int64((30001 / 10000.0 * 0.5 + 1.0) * (5.0 * 30001) + 7));
    // A popularity not below n stays.
    Popularity(Recs()[0]) = 2;
    ASSERT_TRUE(m_pPicker->AdjustImportantPois(First(), Last(), items));
    EXPECT_EQ(Popularity(Recs()[0]), 2u);
}

TEST_F(PickerTest, GlobalSelectionAndDuplicateEncyclopaedia)
{
    // With a maximum of 1, the step has to choose among the three candidates.
    m_pInfo->m_input.m_maxMatches = 1;
    Rec r;
    r.popularity = 49999;
    Add(r); // first: always selected
    Add(r); // below 50000
    r.popularity = 50000;
    Add(r);
    CSImportantObjectPicker::TItems items = All();
    ASSERT_TRUE(m_pPicker->SelectObjectsForGlobalNormalization(items));
    // The first two records have the same popularity of 49,999, so only the position in the list
    // keeps the first one selected. The third shows that 50,000 itself is enough.
    EXPECT_TRUE(items[0].m_selected);
    EXPECT_FALSE(items[1].m_selected);
    EXPECT_TRUE(items[2].m_selected);
    // The same items are passed again; the third enters still selected, and the higher limit of
    // 1,000,000 takes that selection away.
    m_pMaps->m_capabilities = {};
    ASSERT_TRUE(m_pPicker->SelectObjectsForGlobalNormalization(items));
    EXPECT_FALSE(items[2].m_selected); // 1,000,000 without capability 8

    Recs().clear();
    Rec wiki;
    wiki.rank = 70;
    // Both category 233 records name the same article, but that alone unselects neither of them:
    // they are dropped only once a record outside this pair names it too.
    wiki.category = 233;
    WikiInfo(Add(wiki)).SetString(u"Article");
    wiki.rank = 90;
    WikiInfo(Add(wiki)).SetString(u"Article");
    Rec other;
    WikiInfo(Add(other)).SetString(u"Other");
    CSImportantObjectPicker::TItems wikis = All();
    // Passed in and lowered by the step, by one for each record it unselects: 5 stays 5 at first,
    // then becomes 3.
    unsigned count = 5;
    m_pPicker->UnselectDuplicateWikipedia(wikis, &count);
    EXPECT_TRUE(wikis[0].m_selected);
    EXPECT_TRUE(wikis[1].m_selected);
    EXPECT_EQ(count, 5u);
    WikiInfo(Recs()[2]).SetString(u"Article");
    m_pPicker->UnselectDuplicateWikipedia(wikis, &count);
    EXPECT_FALSE(wikis[0].m_selected);
    EXPECT_FALSE(wikis[1].m_selected);
    EXPECT_EQ(count, 3u);
}

TEST_F(PickerTest, NormalisedImportance)
{
    Rec r;
    r.popularity = 2;
    Add(r);
    CSImportantObjectPicker::TItems items = All();
    // The importance is log2 of the popularity divided by log2 of U, where U is the candidates'
    // popularity plus the second argument. Here that is 2 + 0.
    ASSERT_TRUE(m_pPicker->GenerateNormalizedImportance(items, 0)); // U = 2: Lu = 1.0
    EXPECT_DOUBLE_EQ(Importance(Recs()[0]), 1.0);

    Recs().clear();
    r.popularity = 256;
    Add(r).m_importanceFactor = 0.8;
    Add(r);
    items = All();
    // The two records add 512 to the argument, so U is exactly 65,536 and each gets log2(256) / 16
    // = 0.5. The first already has 0.8, and the step never lowers a value in this case.
    ASSERT_TRUE(m_pPicker->GenerateNormalizedImportance(items, 65536 - 512)); // U = 65536: 8 / 16
    EXPECT_DOUBLE_EQ(Importance(Recs()[0]), 0.8); // only raised
    EXPECT_DOUBLE_EQ(Importance(Recs()[1]), 0.5);

    // Rank 8 without capability 8: by area, 0 below 2,500,000,000.
    m_pMaps->m_capabilities = {};
    Recs().clear();
    Rec area;
    area.rank = 8;
    area.popularity = 1u << 20;
    // One below the limit gives 0, yet this area still belongs to the total in the divisor. The
    // second record has area 2^32, so its value is 32 / log2(6,794,967,295), about 0.98. The
    // popularity of 2^20 plays no part.
    ExtentArea(Add(area)) = 2499999999;
    ExtentArea(Add(area)) = int64(1) << 32;
    items = All();
    ASSERT_TRUE(m_pPicker->GenerateNormalizedImportance(items, 0));
    EXPECT_DOUBLE_EQ(Importance(Recs()[0]), 0.0);
    EXPECT_NEAR(Importance(Recs()[1]), 32.0 / std::log2(2499999999.0 + 4294967296.0), 1e-12);
}

TEST_F(PickerTest, AdminTexts)
{
    struct Case {
        std::u16string text;
        bool ok;
        std::u16string out;
    };
    // How much is kept depends on the country code at the end. For DEU the code alone remains; for
    // USA, CAN and RUS the field before the country name stays as well, as in ;NY;United
    // States;USA]. Texts with too few fields or without the closing bracket fail.
    const Case admin[] = {
        {u"[Mitte;Berlin;;Berlin;Deutschland;DEU]", true, u";DEU]"},
        {u"[Soho;Manhattan;New York;NY;United States;USA]", true, u";NY;United States;USA]"},
        {u"[a;b;c;Ontario;Canada;CAN]", true, u";Ontario;Canada;CAN]"},
        {u"[a;Moskva;Russia;RUS]", true, u";Moskva;Russia;RUS]"},
        {u"[Russia;RUS]", false, u""},
        {u"[Mitte;Berlin;DEU", false, u""},
        {u"[DEU]", false, u""},
    };
    for (const Case& c : admin) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        pz::StringW t;
        t.SetString(c.text.c_str());
        EXPECT_EQ(CSImportantObjectPicker::ExtractLocalAdmin(t), c.ok);
        // After a failure the text is not compared, so a caller should not rely on its content;
        // ExtractLocalCity below differs, as it must leave an empty text.
        if (c.ok) {
            EXPECT_EQ(PickerText(t), c.out);
        }
    }
    // The first field is cut off and the rest, from its semicolon on, is the result. In the second
    // case the fields between Mitte and the country are all empty, so there is no city to compare
    // with and the call fails.
    const Case city[] = {
        {u"[Mitte;Berlin;;Berlin;Deutschland;DEU]", true, u";Berlin;;Berlin;Deutschland;DEU]"},
        {u"[Mitte;;;;;Deutschland;DEU]", false, u""},
        {u"[Mitte]", false, u""},
        {u"Mitte;Berlin", false, u""},
    };
    for (const Case& c : city) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        pz::StringW t;
        t.SetString(c.text.c_str());
        EXPECT_EQ(m_pPicker->ExtractLocalCity(t), c.ok);
        EXPECT_EQ(PickerText(t), c.out);
    }
    // No map: no reference region.
    pz::StringW iso;
    EXPECT_FALSE(m_pPicker->GetRefPositionIso(iso));
    EXPECT_TRUE(iso.IsEmpty());
}

TEST_F(PickerTest, Adjustments)
{
    // The query that UpgradeExactMatches compares with the names further down.
    m_pEngine->m_query.SetString(u"Ulm");
    Rec city;
    city.rank = 6;
    city.name = u"Neu [A;DEU]";
    city.importance = 0.3;
    Add(city);
    Rec admin = city;
    admin.rank = 10;
    admin.importance = 0.6;
    Add(admin);
    CSImportantObjectPicker::TItems items = All();
    // City and administrative record share name and position, so the rank 6 city takes over the
    // 0.6 of the rank 10 record.
    ASSERT_TRUE(m_pPicker->InheritAdminImportance(items));
    EXPECT_DOUBLE_EQ(Importance(Recs()[0]), 0.6);
    Recs()[1].m_Pos.x = 1;
    // The first call left 0.6 here; without going back to 0.3 the next check could not tell an
    // inherited value from an old one. A shift of a single unit in x is enough to stop the
    // inheritance.
    Importance(Recs()[0]) = 0.3;
    ASSERT_TRUE(m_pPicker->InheritAdminImportance(items));
    EXPECT_DOUBLE_EQ(Importance(Recs()[0]), 0.3); // not at the same position

    Recs().clear();
    Rec exact;
    // Case and surrounding blanks must not matter, and only the part before the bracket is
    // compared. Types 0 and 11 reach 0.2, type 1 only 0.1, and Ulmen gets nothing because starting
    // with the query is not an exact match.
    exact.name = u" ulm  [A;DEU]";
    exact.type = 0;
    Add(exact);
    exact.type = 11;
    Add(exact);
    exact.type = 1;
    Add(exact);
    exact.name = u"Ulmen [A;DEU]";
    Add(exact);
    items = All();
    ASSERT_TRUE(m_pPicker->UpgradeExactMatches(items));
    EXPECT_DOUBLE_EQ(Importance(Recs()[0]), 0.2);
    EXPECT_DOUBLE_EQ(Importance(Recs()[1]), 0.2);
    EXPECT_DOUBLE_EQ(Importance(Recs()[2]), 0.1);
    EXPECT_DOUBLE_EQ(Importance(Recs()[3]), 0.0);

    // Both downgrade steps follow the same rule on different marks, so one table runs them: mark
    // sets the flag on a record, step calls the matching picker method.
    struct Case {
        const char* name;
        std::function<void(TLocationData&)> mark;
        std::function<bool(CSImportantObjectPicker&, CSImportantObjectPicker::TItems&)> step;
    };
    const Case marks[] = {
        {"fuzzy", [](TLocationData& r) { FuzzyMatch2(r) = 1; },
         [](CSImportantObjectPicker& p, CSImportantObjectPicker::TItems& i) { return p.DowngradeFuzzyResults(i); }},
        {"foreign", [](TLocationData& r) { OtherLanguageName(r) = 1; },
         [](CSImportantObjectPicker& p, CSImportantObjectPicker::TItems& i) {
             return p.DowngradeForeignLangResults(i);
         }},
    };
    for (const Case& c : marks) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        Rec r;
        r.importance = 0.6;
        // A marked record at 0.6 drops to 0.5, while the unmarked one beside it keeps 0.6 and so
        // ranks ahead.
        c.mark(Add(r));
        Add(r);
        r.importance = 0.4;
        c.mark(Add(r)); // below 0.5: kept
        items = All();
        ASSERT_TRUE(c.step(*m_pPicker, items));
        EXPECT_DOUBLE_EQ(Importance(Recs()[0]), 0.5);
        EXPECT_DOUBLE_EQ(Importance(Recs()[1]), 0.6);
        EXPECT_DOUBLE_EQ(Importance(Recs()[2]), 0.4);
        // All marked: nothing changes.
        c.mark(Recs()[1]);
        ASSERT_TRUE(c.step(*m_pPicker, items));
        EXPECT_DOUBLE_EQ(Importance(Recs()[1]), 0.6);
    }

    Recs().clear();
    Rec d;
    d.importance = 0.5;
    d.distance = 1001;
    Add(d);
    d.importance = 0.1;
    // Exactly on the limit, which is 1501.5 cut to a whole number, and still kept. One unit more
    // takes the same importance from 0.1 to 0.
    d.distance = 1501;
    Add(d);
    d.distance = 1502; // beyond 1001 x 1.5 = 1501
    Add(d);
    items = All();
    ASSERT_TRUE(m_pPicker->DowngradeDistantObjects(items));
    EXPECT_DOUBLE_EQ(Importance(Recs()[0]), 0.5);
    EXPECT_DOUBLE_EQ(Importance(Recs()[1]), 0.1);
    EXPECT_DOUBLE_EQ(Importance(Recs()[2]), 0.0);
}

TEST_F(PickerTest, ImportantBitsAfterTheSort)
{
    struct Case {
        std::vector<double> importance;
        std::vector<bool> important;
    };
    // Indexed by the order of adding, not by rank. Nothing below 0.5 is important here, not even
    // as the best record. Above that the others in the list matter: 0.55 passes when the best is
    // 0.6, but 0.69 fails behind 0.9 and 0.85, while 0.72 passes behind 0.9 and 0.75.
    const Case cases[] = {
        {{0.9, 0.75, 0.72}, {true, true, true}},
        {{0.9, 0.69, 0.85}, {true, false, true}},
        {{0.49, 0.3}, {false, false}},
        {{0.6, 0.45, 0.55}, {true, false, true}},
    };
    for (const Case& c : cases) {
        Recs().clear();
        for (double v : c.importance) {
            Rec r;
            r.importance = v;
            r.priority = 1; // cleared when not important
            Add(r);
        }
        CSImportantObjectPicker::TItems items = All();
        ASSERT_TRUE(m_pPicker->FinalizeImportantObjList(items));
        for (size_t i = 0; i < c.importance.size(); ++i) {
            SCOPED_TRACE(c.importance[i]);
            // 5 is the bit 4 for important added to the bit 1 set beforehand. A record that is not
            // important loses its earlier bit too and ends at 0. The sort reorders the items only,
            // so the records can still be checked by index.
            EXPECT_EQ(PriorityFlags(Recs()[i]), c.important[i] ? 5 : 0);
        }
        // Sorted by descending importance.
        for (size_t i = 1; i < items.size(); ++i)
            EXPECT_GE(Importance(*items[i - 1].m_item), Importance(*items[i].m_item));
    }
}

// Records equal in every key keep the order the heap sort leaves them in: the extraction swaps
// move the first to the end; a stable or insertion sort would keep them as added.
TEST_F(PickerTest, FullTiesInTheHeapSortOrder)
{
    struct Case {
        const char* name;
        std::vector<double> importance; // every other key equal
        std::vector<size_t> order;      // indices of the records, as sorted
    };
    // For five ties the heap 0 1 2 3 4 needs no rearranging. Swapping first and last in turn gives
    // 4 1 2 3 | 0, then 3 1 2 | 4 0, then 2 1 | 3 4 0, and at last 1 2 3 4 0. Any change of the
    // sort algorithm or of how it treats equal elements shows up here.
    const Case cases[] = {
        {"all tied", {0.9, 0.9, 0.9, 0.9, 0.9}, {1, 2, 3, 4, 0}},
        {"one ahead of three tied", {0.9, 0.9, 0.95, 0.9}, {2, 1, 3, 0}},
        {"two tied", {0.7, 0.7}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        for (double v : c.importance) {
            Rec r;
            r.importance = v;
            Add(r);
        }
        CSImportantObjectPicker::TItems items = All();
        ASSERT_TRUE(m_pPicker->FinalizeImportantObjList(items));
        std::vector<size_t> order;
        // The distance from the start of the records gives back the index at which the record was
        // added.
        for (const CSImportantObjectPicker::TPrioritizedObj& o : items)
            order.push_back(size_t(o.m_item - Recs().begin()));
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(PickerTest, LocalAndRegionalBits)
{
    Tokens({{u"name", 1}});
    // Set directly because there is no map from which GetRefPositionIso could fill it.
    m_pPicker->m_localCity.SetString(u";Mitte;DEU]");
    struct Case {
        const char* name;
        TEdit edit;
        uint8 flags;
    };
    // Bit 2 marks local and bit 1 regional relevance. At 15,000 a record is local, but a fuzzy one
    // gets only 1 unless it already has bit 4, which then gives 4 + 2 = 6. A POI at 200,000 still
    // counts as regional through the ISO text ;DEU], while one at 100,001 with FRA gets nothing.
    // Category 227 is excluded, 228 is not.
    const Case cases[] = {
        {"near", [](TLocationData& r) { r.m_distance = 15000; }, 2},
        {"near, fuzzy", [](TLocationData& r) { r.m_distance = 15000; FuzzyMatch(r) = 1; }, 1},
        {"near, fuzzy, already prioritised", [](TLocationData& r) { r.m_distance = 15000; FuzzyMatch(r) = 1; PriorityFlags(r) = 4; }, 6},
        {"in the local city", [](TLocationData& r) { r.m_Name.SetString(u"X [A;Mitte;DEU]"); }, 2},
        {"regional POI", [](TLocationData& r) { Type(r) = 11; Category(r) = 1; ComponentMatchFlags(r) = 0x40; }, 1},
        {"regional POI, excluded category", [](TLocationData& r) { Type(r) = 12; Category(r) = 227; ComponentMatchFlags(r) = 0x40; }, 0},
        {"regional POI above 227", [](TLocationData& r) { Type(r) = 12; Category(r) = 228; ComponentMatchFlags(r) = 0x40; }, 1},
        {"regional POI, no main name", [](TLocationData& r) { Type(r) = 11; Category(r) = 1; }, 0},
        {"regional POI by ISO text", [](TLocationData& r) { Type(r) = 11; Category(r) = 1; ComponentMatchFlags(r) = 0x40; r.m_distance = 200000; r.m_Name.SetString(u"X [A;B;DEU]"); }, 1},
        {"far POI", [](TLocationData& r) { Type(r) = 11; Category(r) = 1; ComponentMatchFlags(r) = 0x40; r.m_distance = 100001; r.m_Name.SetString(u"X [A;FRA]"); }, 0},
        {"dropped POI", [](TLocationData& r) { Type(r) = 11; Category(r) = 1; ComponentMatchFlags(r) = 0x40; Rank(r) = 120; }, 0},
    };
    pz::StringW iso;
    iso.SetString(u";DEU]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        Rec r;
        // Too far to be local, so a flag of 2 has to come from the case's own edit.
        r.distance = 50000;
        c.edit(Add(r));
        Refs();
        m_pPicker->SelectLocallyRelevantAndPopularObjects(First(), Last(), iso);
        EXPECT_EQ(PriorityFlags(Recs()[0]), c.flags);
    }
    // A short query gets no bits.
    Tokens({{u"ab", 1}});
    Recs().clear();
    Rec r;
    r.distance = 0;
    Add(r);
    Refs();
    m_pPicker->SelectLocallyRelevantAndPopularObjects(First(), Last(), iso);
    EXPECT_EQ(PriorityFlags(Recs()[0]), 0);
}

TEST_F(PickerTest, DistantPrioritiesTrimmed)
{
    struct Case {
        const char* name;
        uint32 popularity;
        double importance;
        uint8 rank;
        int32 distance;
        bool kept;
        // Expected importance after the call; it stays lowered even when the record loses its
        // priority.
        double after;
    };
    // The reference is a rank-2 city (level 1) at 10,000 m; the records below are rank-6 cities
    // (level 2): o = 15000, 22500, 33750, ... each step below the distance costs 0.05.
    const Case cases[] = {
        {"popularity 49,999, far", 49999, 0.6, 6, 40000, false, 0.45},
        {"popularity 50,000 keeps", 50000, 0.6, 6, 40000, true, 0.6},
        {"importance 0.95, popularity 10,000 keeps", 10000, 0.95, 6, 40000, true, 0.95},
        {"importance 0.95, popularity 9,999 trimmed", 9999, 0.95, 6, 10000000, false, 0.95 - 0.05 * 17},
        {"near enough stays above 0.5", 1000, 0.6, 6, 15001, true, 0.55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recs().clear();
        Rec ref;
        ref.rank = 2;
        ref.distance = 10000;
        // Both records need a priority bit: the step only deals with prioritised records, and this
        // one is the nearest and serves as the measure.
        ref.priority = 4;
        ref.popularity = 100000;
        Add(ref);
        Rec r;
        r.rank = c.rank;
        r.distance = c.distance;
        r.priority = 4;
        r.popularity = c.popularity;
        r.importance = c.importance;
        Add(r);
        Refs();
        // The return value tells whether any record lost its priority, not whether an importance
        // was lowered: the 15,001 case drops to 0.55 and still returns false.
        EXPECT_EQ(m_pPicker->TrimDistantPrioritizedObjects(First(), Last()), !c.kept);
        EXPECT_EQ(PriorityFlags(Recs()[1]) != 0, c.kept);
        EXPECT_NEAR(Importance(Recs()[1]), c.after, 1e-9);
        EXPECT_EQ(PriorityFlags(Recs()[0]), 4);
    }
    // The loop stops past 99,999,999.
    Recs().clear();
    Rec ref;
    ref.rank = 2;
    ref.distance = 60000000;
    ref.priority = 4;
    Add(ref);
    Rec far;
    far.rank = 6;
    // Farther than any radius the loop can reach, so only its upper bound ends the steps. Going on
    // to 135,000,000 would already cost a second 0.05.
    far.distance = INT_MAX;
    far.priority = 4;
    far.importance = 0.9;
    Add(far);
    Refs();
    m_pPicker->TrimDistantPrioritizedObjects(First(), Last());
    EXPECT_NEAR(Importance(Recs()[1]), 0.85, 1e-9); // o = 90,000,000, then 135,000,000 ends the loop
    // Nothing prioritised: false.
    PriorityFlags(Recs()[0]) = PriorityFlags(Recs()[1]) = 0;
    EXPECT_FALSE(m_pPicker->TrimDistantPrioritizedObjects(First(), Last()));
}

TEST_F(PickerTest, AbortFromEveryPollingStep)
{
    Tokens({{u"name", 1}});
    Rec r;
    r.popularity = 1000;
    r.rank = 70;
    Add(r);
    Add(r);
    Refs();
    CSImportantObjectPicker::TItems items = All();
    // Raised once and left standing for all steps; each one has to notice it by itself.
    m_pInfo->Abort();
    unsigned other = 0, count = 0;
    // The lambdas capture by reference, so they see the items that the loop below rebuilds before
    // each step.
    const std::vector<std::pair<const char*, std::function<bool()>>> steps = {
        {"pick", [&] { return m_pPicker->PickImportantObjects(First(), Last(), 0, 0); }},
        {"select", [&] { return m_pPicker->SelectItemsFromList(First(), Last(), items, other); }},
        {"pois", [&] { return m_pPicker->AdjustImportantPois(First(), Last(), items); }},
        {"surface", [&] { return m_pPicker->PrepareObjectSurfaceInfo(items); }},
        {"regional", [&] { return m_pPicker->SelectObjectsForNormalization(First(), Last(), items, count, nullptr); }},
        {"normalise", [&] { return m_pPicker->GenerateNormalizedImportance(items, 0); }},
        {"exact", [&] { return m_pPicker->UpgradeExactMatches(items); }},
        {"fuzzy", [&] { return m_pPicker->DowngradeFuzzyResults(items); }},
        {"foreign", [&] { return m_pPicker->DowngradeForeignLangResults(items); }},
        {"distant", [&] { return m_pPicker->DowngradeDistantObjects(items); }},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.first);
        items = All();
        // Cleared before each step; otherwise the 11 from the step before would satisfy the check
        // for one that never reports the abort.
        m_pEngine->m_error = 0;
        EXPECT_FALSE(s.second());
        EXPECT_EQ(m_pEngine->m_error, 11);
    }
}

TEST_F(PickerTest, WholePickingOnAMapWithPopularity)
{
    Tokens({{u"name", 1}});
    Rec big;
    big.name = u"Big [A;DEU]";
    big.popularity = 1u << 20;
    // Both records lie far beyond the distances that give local or regional bits, so the flags
    // checked below come from the importance alone. 400,000 is also within 1.5 times 300,000, so
    // neither is downgraded as distant.
    big.distance = 400000;
    Add(big);
    Rec small = big;
    small.name = u"Small [A;DEU]";
    small.popularity = 1u << 10;
    small.distance = 300000;
    Add(small);
    Refs();
    ASSERT_TRUE(m_pPicker->PickImportantObjects(First(), Last(), 0, 0));
    // Global U = 2^20 + 2^10: Big about 1.0, Small just below 0.5, so only Big is important.
    EXPECT_EQ(PriorityFlags(Recs()[0]), 4);
    // Small gets 10 / 20.0014, about 0.49996. The popularity it adds to the total is what keeps it
    // just under 0.5; divided by 20 it would reach the limit exactly.
    EXPECT_EQ(PriorityFlags(Recs()[1]), 0);
    EXPECT_GT(Importance(Recs()[0]), 0.99);
    EXPECT_NEAR(Importance(Recs()[1]), 10.0 / std::log2(double((1u << 20) + (1u << 10))), 1e-12);
}
