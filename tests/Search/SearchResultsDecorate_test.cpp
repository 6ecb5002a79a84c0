// The decoration of the kept results: which decorations run, the companions of an important
// place found among the kept results and the read list, the rank of objects taken from the read
// list, the placing behind the place and the small-city promotion.
#include "Search/ResultListFixture.h"

#include "support/CaptureLog.h"

#include <cstdlib>

using namespace qortest;
using namespace sresult;

namespace {

// Runs the decoration steps on records made by hand. City and Poi append to the read list Recs();
// Refs then keeps all of them, or RefsOf those with the given indices in order of adding. After a
// step, Order gives the names of the kept results. A record left out of the references can still
// be found through the read list, which separates moving a result from inserting one.
class DecorateTest : public ResultListTest {
protected:
    void SetUp() override
    {
        ResultListTest::SetUp();
        Tokens({{u"berlin", 1}, {u"mitte", 1}});
        m_pInfo->m_input.m_filter = 0x2;
        m_pEngine->m_position = pz::Vec2<int>(kBaseX, kBaseY);
    }
    // An important city at the base.
    TLocationData& City(const std::u16string& name = u"Berlin [Berlin;Mitte;;;Berlin;DEU]")
    {
        // Flags of 4 make the place important, and the importance of 0.8 shows whether a placed
        // object gets a copy. The bracket in the name holds the area texts; its second field,
        // Mitte here, decides how stations are matched.
        Rec r;
        r.name = name;
        r.type = 1;
        r.rank = 6;
        r.priority = 4;
        r.importance = 0.8;
        TLocationData& d = Add(r);
        d.m_Pos = pz::Vec2<int>(kBaseX, kBaseY);
        return d;
    }
    TLocationData& Poi(const std::u16string& name, uint16 category, uint32 metres, uint8 type = 12, uint8 rank = 90)
    {
        // The object lies north of the base where City stands, so metres is its distance to the
        // city.
        Rec r;
        r.name = name;
        r.type = type;
        r.category = category;
        r.rank = rank;
        TLocationData& d = Add(r);
        d.m_Pos = North(metres);
        return d;
    }
    static void Airports(TLocationData& city, std::initializer_list<pz::Vec2<int>> positions)
    {
        // Adds to the positions the city already has, so it may be called once for each airport.
        // The count is therefore taken from the whole list and not from this call's positions.
        for (const pz::Vec2<int>& p : positions) {
            pz::pair<uint32, pz::StringW> e;
            e.first = 13;
            pz::StringW text;
            text.Format_(u"%d;%d", p.x, p.y);
            e.second = text;
            city.m_attributes.push_back(e);
        }
        city.m_attributeCount = uint16(city.m_attributes.size());
    }
    // Without category 4 in the input the airports are left where they are.
    void AirportCategory() { ASSERT_TRUE(m_pInfo->m_input.AddPoiCategory(4)); }
};

} // namespace

TEST_F(DecorateTest, FilterAndCategoryChooseTheDecorationsAndTheLogLineFollowsSuccess)
{
    struct Case {
        const char* name;
        uint32 filter;
        bool airports;
        std::vector<std::u16string> order;
    };
    const Case cases[] = {
        {"no map points of interest: nothing", 0x1, true,
         {u"Berlin [Berlin;Mitte;;;Berlin;DEU]", u"Other", u"Hbf [Hbf;Mitte;;;Berlin;DEU]", u"Tegel", u"Wiki"}},
        {"stations and encyclopaedia", 0x2, false,
         {u"Berlin [Berlin;Mitte;;;Berlin;DEU]", u"Wiki", u"Hbf [Hbf;Mitte;;;Berlin;DEU]", u"Other", u"Tegel"}},
        // Each decoration places directly behind the city: the last to run stands first.
        {"all three, stations, airports, encyclopaedia", 0x2, true,
         {u"Berlin [Berlin;Mitte;;;Berlin;DEU]", u"Wiki", u"Tegel", u"Hbf [Hbf;Mitte;;;Berlin;DEU]", u"Other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // Otherwise category 4 of the first case would let the airport move in the second.
        m_pInfo->m_input = TSearchInput();
        m_pInfo->m_input.m_filter = c.filter;
        if (c.airports)
            AirportCategory();
        TLocationData& city = City();
        WikiInfo(city) = u"de:Berlin";
        // The same position as Tegel, 8000 m north; this match makes Tegel an airport of the city.
        Airports(city, {North(8000)});
        Poi(u"Other", 100, 50);
        Poi(u"Hbf [Hbf;Mitte;;;Berlin;DEU]", 216, 3000);
        TLocationData& airport = Poi(u"Tegel", 4, 8000);
        // Has to be above 1, since an airport of popularity 1 is not placed.
        Popularity(airport) = 9;
        WikiInfo(Poi(u"Wiki", 233, 0, 11)) = u"de:Berlin";
        Refs();
        ScopedCaptureLog log;
        ASSERT_TRUE(m_pResults->DecorateResults(Recs()));
        std::vector<std::u16string> order = Order();
        EXPECT_EQ(order, c.order);
        // Expected once in each case, even in the first where nothing moves: the line reports
        // success, not work done.
        EXPECT_EQ(log.Matching("<Search><CSSearchResults::DecorateResults> Results decoration took").size(), 1u);
    }
}

TEST_F(DecorateTest, AnAbortEndsEveryDecorationWithoutTheLogLine)
{
    AirportCategory();
    TLocationData& city = City();
    Airports(city, {North(8000)});
    Poi(u"Hbf Mitte", 216, 3000);
    Refs();
    const std::vector<std::u16string> before = Order();
    m_pInfo->Abort();
    ScopedCaptureLog log;
    EXPECT_FALSE(m_pResults->DecorateResults(Recs()));
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(Order(), before);
    EXPECT_TRUE(log.Matching("Results decoration took").empty());
    using TStep = bool (CSSearchResults::*)(pz::deque<TLocationData>&);
    // Each step must notice the abort by itself and not rely on its caller. The small-city step is
    // covered in TwoWordsNeverPromote, as it checks for an abort only when it has work to do.
    for (TStep step : {&CSSearchResults::DecorateResults_Wikipedia, &CSSearchResults::DecorateResults_TrainStations,
                       &CSSearchResults::DecorateResults_Airports}) {
        m_pEngine->m_error = 0;
        EXPECT_FALSE((m_pResults.get()->*step)(Recs()));
        EXPECT_EQ(m_pEngine->m_error, 11);
    }
}

TEST_F(DecorateTest, RankOfObjectsFromTheReadList)
{
    // rank is the value the object must leave with, and placed the return value, which tells
    // whether it may go behind the place.
    struct Case {
        uint8 hits;
        uint8 type;
        uint16 category;
        bool keepUnmatched;
        uint8 rankBefore;
        uint8 rank;
        bool placed;
    };
    // With hits the old rank does not count: category 229 gives 7, category 228 gives 8 for type
    // 11, and otherwise type 11 gives 70 and type 12 gives 90, even from 120. Without hits the
    // object is refused with 120. The 0x40 bit lets it keep its old rank and be placed, unless
    // that rank was already 120.
    const Case cases[] = {
        {1, 12, 229, false, 90, 7, true},    {1, 11, 229, false, 90, 7, true},
        {1, 11, 228, false, 90, 8, true},    {1, 11, 154, false, 90, 70, true},
        {1, 12, 228, false, 90, 90, true},   {1, 12, 154, false, 120, 90, true},
        {0, 11, 154, false, 70, 120, false}, {0, 11, 154, true, 70, 70, true},
        {0, 11, 154, true, 120, 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.hits) << " " << int(c.type) << " " << c.category << " "
                                        << c.keepUnmatched << " " << int(c.rankBefore));
        m_pEngine->m_objectClasses = c.keepUnmatched ? 0x40 : 0;
        TLocationData r;
        HitCount(r) = c.hits;
        Type(r) = c.type;
        Category(r) = c.category;
        Rank(r) = c.rankBefore;
        EXPECT_EQ(m_pResults->RankDecorationObject(r), c.placed);
        EXPECT_EQ(Rank(r), c.rank);
    }
}

TEST_F(DecorateTest, EncyclopaediaObjectMovesBehindItsCityOrComesFromTheReadList)
{
    TLocationData& city = City();
    WikiInfo(city) = u"de:Berlin";
    // 6 instead of the fixture's 4, so that the flags on the placed object are seen to be a copy
    // and not a fixed value.
    PriorityFlags(city) = 6;
    Poi(u"Cafe", 100, 10);
    // Not the first in order with the same text: an encyclopaedia object of the wrong category.
    WikiInfo(Poi(u"Museum", 100, 20)) = u"de:Berlin";
    TLocationData& wiki = Poi(u"Wiki", 233, 0, 11);
    WikiInfo(wiki) = u"de:Berlin";
    TLocationData& other = Poi(u"Wiki 2", 233, 0, 11);
    WikiInfo(other) = u"de:Berlin";
    Refs();
    // All are kept, so this is a pure move: Wiki goes from index 3 to 1, Cafe and Museum shift by
    // one, and Wiki 2 stays at 4.
    ASSERT_TRUE(m_pResults->DecorateResults_Wikipedia(Recs()));
    EXPECT_EQ(Order(), (std::vector<std::u16string>{u"Berlin [Berlin;Mitte;;;Berlin;DEU]", u"Wiki", u"Cafe", u"Museum",
                                                   u"Wiki 2"}));
    EXPECT_EQ(PriorityFlags(wiki), 6);
    EXPECT_DOUBLE_EQ(Importance(wiki), 0.8);
    EXPECT_EQ(PriorityFlags(other), 0) << "only the first";

    // Dropped from the kept results: ranked (type 11 with hits: 70) and placed.
    for (bool hits : {true, false}) {
        SCOPED_TRACE(hits);
        HitCount(wiki) = hits ? 1 : 0;
        // Undoes what the previous run copied, so that each round shows its own result.
        PriorityFlags(wiki) = 0;
        Importance(wiki) = 0;
        Rank(wiki) = 90;
        // Leaves both encyclopaedia objects in the read list only, at indices 3 and 4. The step
        // must now insert a reference, and the object has to pass the ranking first.
        RefsOf({0, 1, 2});
        ASSERT_TRUE(m_pResults->DecorateResults_Wikipedia(Recs()));
        if (hits) {
            EXPECT_EQ(Order(), (std::vector<std::u16string>{u"Berlin [Berlin;Mitte;;;Berlin;DEU]", u"Wiki", u"Cafe",
                                                           u"Museum"}));
            EXPECT_EQ(Rank(wiki), 70);
            EXPECT_EQ(PriorityFlags(wiki), 6);
            EXPECT_DOUBLE_EQ(Importance(wiki), 0.8);
        } else {
            EXPECT_EQ(Order().size(), 3u) << "no hits: rank 120, never placed";
            EXPECT_EQ(Rank(wiki), 120);
        }
    }
}

TEST_F(DecorateTest, EncyclopaediaNeedsAnImportantPlaceThatIsNoEncyclopaediaObjectAndEqualText)
{
    struct Case {
        const char* name;
        uint8 priority;
        uint8 placeType;
        uint16 placeCategory;
        const char16_t* placeText;
        const char16_t* objectText;
        bool moved;
    };
    // Flags of 4 mark the place as important, 2 does not. A place of type 11 is an encyclopaedia
    // object itself with category 233 but not with 100. The last case differs only in the case of
    // one letter.
    const Case cases[] = {
        {"important city", 4, 1, 0, u"de:Berlin", u"de:Berlin", true},
        {"not important", 2, 1, 0, u"de:Berlin", u"de:Berlin", false},
        {"place is itself one", 4, 11, 233, u"de:Berlin", u"de:Berlin", false},
        {"a point of interest of another category may have one", 4, 11, 100, u"de:Berlin", u"de:Berlin", true},
        {"empty texts never match", 4, 1, 0, u"", u"", false},
        {"code units, case kept", 4, 1, 0, u"de:Berlin", u"de:berlin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        TLocationData& place = City();
        PriorityFlags(place) = c.priority;
        Type(place) = c.placeType;
        Category(place) = c.placeCategory;
        WikiInfo(place) = c.placeText;
        Poi(u"Cafe", 100, 10);
        WikiInfo(Poi(u"Wiki", 233, 0, 12)) = c.objectText;
        Refs();
        ASSERT_TRUE(m_pResults->DecorateResults_Wikipedia(Recs()));
        // Index 1 belongs to Cafe unless Wiki was moved.
        EXPECT_EQ(Order()[1] == u"Wiki", c.moved);
    }
}

TEST_F(DecorateTest, StationChoiceByCategoryThenDistanceAmongKeptAndReadRecords)
{
    struct Case {
        const char* name;
        const char16_t* city;
        std::vector<std::tuple<const char16_t*, uint16, uint32, bool>> stations; // name, category, metres, kept
        const char16_t* chosen;                                                   // null: none
    };
    // With a second area field the station is matched by text: ;Mitte;;;Berlin;DEU] has to occur
    // in its name, so the Pankow station is refused at 100 m while Hbf is taken at 9000 m. Without
    // that field the distance decides who qualifies: 15000 m is accepted and 15001 m is not,
    // although that station is a 216. A name without a bracket gets no station.
    const Case cases[] = {
        {"216 wins although farther", u"Berlin [Berlin;Mitte;;;Berlin;DEU]",
         {{u"S Mitte ;Mitte;;;Berlin;DEU]", 154, 500, true}, {u"Hbf ;Mitte;;;Berlin;DEU]", 216, 9000, true}},
         u"Hbf ;Mitte;;;Berlin;DEU]"},
        {"equal categories: the nearer", u"Berlin [Berlin;Mitte;;;Berlin;DEU]",
         {{u"Far ;Mitte;;;Berlin;DEU]", 154, 900, true}, {u"Near ;Mitte;;;Berlin;DEU]", 154, 800, true}},
         u"Near ;Mitte;;;Berlin;DEU]"},
        {"admin text must be in the name", u"Berlin [Berlin;Mitte;;;Berlin;DEU]",
         {{u"Hbf ;Pankow;;;Berlin;DEU]", 216, 100, true}}, nullptr},
        {"no segment 2: within 15000 m", u"Dorf [Dorf;;;;Land;DEU]",
         {{u"Far", 216, 15001, true}, {u"Edge", 154, 15000, true}}, u"Edge"},
        {"no admin block: no station", u"Dorf", {{u"Edge", 154, 10, true}}, nullptr},
        {"read record of a higher category beats the kept one", u"Dorf [Dorf;;;;Land;DEU]",
         {{u"Kept", 154, 100, true}, {u"Read", 216, 5000, false}}, u"Read"},
        {"read record of the same category only when strictly nearer", u"Dorf [Dorf;;;;Land;DEU]",
         {{u"Kept", 154, 100, true}, {u"Read", 154, 100, false}}, u"Kept"},
        {"strictly nearer read record", u"Dorf [Dorf;;;;Land;DEU]",
         {{u"Kept", 154, 100, true}, {u"Read", 154, 99, false}}, u"Read"},
        {"kept record of a higher category", u"Dorf [Dorf;;;;Land;DEU]",
         {{u"Kept", 216, 9000, true}, {u"Read", 154, 1, false}}, u"Kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        TLocationData& city = City(c.city);
        PriorityFlags(city) = 6;
        Poi(u"Cafe", 100, 10);
        std::vector<size_t> kept = {0, 1};
        for (const auto& s : c.stations) {
            // The size before the append is the index the station is about to get.
            if (std::get<3>(s))
                kept.push_back(Recs().size());
            // One hit lets a station from the read list pass the ranking; without hits it would be
            // refused with rank 120.
            HitCount(Poi(std::get<0>(s), std::get<1>(s), std::get<2>(s), 11, 70)) = 1;
        }
        RefsOf(kept);
        // A station from the read list replaces the kept choice when its category is higher, or
        // when it is strictly nearer in the same category: 99 m beats 100 m, while a tie at 100 m
        // leaves the kept one chosen.
        ASSERT_TRUE(m_pResults->DecorateResults_TrainStations(Recs()));
        const std::vector<std::u16string> order = Order();
        if (!c.chosen) {
            EXPECT_EQ(order[1], u"Cafe");
            continue;
        }
        EXPECT_EQ(order[1], c.chosen);
        for (TLocationData& r : Recs())
            if (r.m_Name.Compare(reinterpret_cast<const char16_t*>(c.chosen)) == 0) {
                EXPECT_EQ(PriorityFlags(r), 6);
            }
    }
}

TEST_F(DecorateTest, AirportsByPopularityUpToTwo)
{
    AirportCategory();
    struct Case {
        const char* name;
        std::vector<std::pair<uint32, bool>> airports; // popularity, kept
        std::vector<uint32> placed;                     // popularities behind the city
    };
    // At most two airports are placed, the more popular first, and popularity 1 does not qualify.
    // A refused airport uses up no slot: with 9 refused for want of hits, 5 and 3 both go in.
    const Case cases[] = {
        {"9, 5, 3: the first two", {{5, true}, {9, true}, {3, true}}, {9, 5}},
        {"9 and 1: one", {{1, true}, {9, true}}, {9}},
        {"from the read list", {{3, false}, {9, false}, {5, false}}, {9, 5}},
        {"a read one without hits is not placed and not counted", {{9, false}, {5, true}, {3, true}}, {5, 3}},
        {"read then kept", {{9, false}, {5, true}}, {9, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        TLocationData& city = City();
        std::vector<pz::Vec2<int>> positions;
        std::vector<size_t> kept = {0, 1};
        Poi(u"Cafe", 100, 10);
        for (size_t i = 0; i < c.airports.size(); ++i) {
            if (c.airports[i].second)
                kept.push_back(Recs().size());
            TLocationData& a = Poi(u"Airport", 4, uint32(5000 + 1000 * i), 11, 70);
            Popularity(a) = c.airports[i].first;
            // The first case's third read airport has no hits.
            HitCount(a) = std::string(c.name).find("without hits") != std::string::npos && !c.airports[i].second ? 0 : 1;
            positions.push_back(a.m_Pos);
        }
        for (const pz::Vec2<int>& p : positions)
            Airports(Recs()[0], {p});
        RefsOf(kept);
        ASSERT_TRUE(m_pResults->DecorateResults_Airports(Recs()));
        std::vector<uint32> behind;
        // Collects the unbroken run of airports behind the city. In the first case the list is
        // city, 9, 5, Cafe, 3; Cafe ends the run, so the unplaced 3 is not counted.
        for (size_t i = 1; i < m_pResults->m_resultRefs.size() && Category(*m_pResults->m_resultRefs[i]) == 4; ++i)
            behind.push_back(Popularity(*m_pResults->m_resultRefs[i]));
        EXPECT_EQ(behind, c.placed);
        (void)city;
    }
}

TEST_F(DecorateTest, KeptAirportTakesTheFlagsOnlyWhenItHasNone)
{
    AirportCategory();
    // An airport with flags of its own, 1 here, keeps them; one with 0 takes the city's 6.
    for (uint8 own : {uint8(0), uint8(1)}) {
        SCOPED_TRACE(int(own));
        Clear();
        TLocationData& city = City();
        PriorityFlags(city) = 6;
        TLocationData& airport = Poi(u"Airport", 4, 5000, 11, 70);
        Popularity(airport) = 9;
        PriorityFlags(airport) = own;
        Airports(city, {airport.m_Pos});
        Refs();
        ASSERT_TRUE(m_pResults->DecorateResults_Airports(Recs()));
        EXPECT_EQ(PriorityFlags(airport), own ? own : 6);
    }
}

// The kept airport's position is an index into m_resultRefs, which the read airport's insertion
// moves to new storage and shifts: a locator that is not corrected reaches a wrong entry.
TEST_F(DecorateTest, PlacingIntoAFullReferenceListKeepsTheLocators)
{
    AirportCategory();
    TLocationData& city = City();
    // In the read list the city is 0, the Cafes 1 to 6, the read airport 7 and the kept airport 8.
    // RefsOf below leaves out 7, so the kept airport sits at reference index 7.
    for (int i = 0; i < 6; ++i)
        Poi(u"Cafe", 100, uint32(10 + i));
    TLocationData& read = Poi(u"Read airport", 4, 5000, 11, 70);
    Popularity(read) = 9;
    HitCount(read) = 1;
    TLocationData& kept = Poi(u"Kept airport", 4, 6000, 11, 70);
    Popularity(kept) = 5;
    Airports(city, {read.m_Pos, kept.m_Pos});
    RefsOf({0, 1, 2, 3, 4, 5, 6, 8});
    // Full: the insertion must grow the vector.
    while (m_pResults->m_resultRefs.size() < m_pResults->m_resultRefs.capacity())
        m_pResults->m_resultRefs.push_back(Recs().begin() + 1);
    const size_t size = m_pResults->m_resultRefs.size();
    // The read airport is the more popular and goes in first, at index 1. That shifts the kept
    // airport from index 7 to 8, and index 7 then holds the last Cafe, which an uncorrected
    // locator would move instead.
    ASSERT_TRUE(m_pResults->DecorateResults_Airports(Recs()));
    ASSERT_EQ(m_pResults->m_resultRefs.size(), size + 1);
    const std::vector<std::u16string> order = Order();
    EXPECT_EQ(order[1], u"Read airport");
    EXPECT_EQ(order[2], u"Kept airport");
    EXPECT_EQ(std::count(order.begin(), order.end(), u"Kept airport"), 1);
}

TEST_F(DecorateTest, PlacedObjectsAreNotPlacesOfTheSameDecoration)
{
    // A town whose station (important after placing, type 11) would otherwise be examined; and
    // a kept station before the town moves behind it, the town's index following.
    TLocationData& station = Poi(u"Hbf", 216, 100, 11, 70);
    TLocationData& town = City(u"Dorf [Dorf;;;;Land;DEU]");
    Poi(u"Cafe", 100, 10);
    Refs();
    // Hbf is at 0, Dorf at 1 and Cafe at 2. Taking Hbf out moves Dorf to 0, and the station must
    // go in behind that new index; with the old one it would land behind Cafe.
    ASSERT_TRUE(m_pResults->DecorateResults_TrainStations(Recs()));
    EXPECT_EQ(Order(), (std::vector<std::u16string>{u"Dorf [Dorf;;;;Land;DEU]", u"Hbf", u"Cafe"}));
    EXPECT_EQ(PriorityFlags(station), PriorityFlags(town));
}

namespace {

// Provides settlements for the promotion of places named exactly like a one-word search. Where the
// other steps add companions to an important place, this one fills up with such settlements when
// there are fewer than five important results.
class SmallCitiesTest : public DecorateTest {
protected:
    void SetUp() override
    {
        DecorateTest::SetUp();
        Tokens({{u"Springfield", 1}});
    }
    TLocationData& Town(const std::u16string& name, uint32 metres, double importance = 0, uint8 type = 4,
                        uint8 priority = 0)
    {
        // Rank 110 and flags of 0 differ from what the step writes, so that both a promotion and a
        // drop show in the record.
        Rec r;
        r.name = name;
        r.type = type;
        r.rank = 110;
        r.priority = priority;
        r.importance = importance;
        TLocationData& d = Add(r);
        d.m_Pos = North(metres);
        d.m_distance = int32(metres);
        return d;
    }
};

} // namespace

TEST_F(SmallCitiesTest, WithoutImportantResultsFiveExactSettlementsArePromotedAndTheRestDropped)
{
    // Six records fit by name and type, one more than is promoted. c is the farthest and the only
    // one with an importance, so it shows that importance goes before distance. g, h and i lie at
    // 1 m and would win by distance if the check of name, fuzziness or type let them through.
    Town(u"Springfield [a;;;;X;USA]", 900);
    Town(u"Springfield [b;;;;X;USA]", 100);
    Town(u"Springfield [c;;;;X;USA]", 5000, 0.3);
    Town(u"Springfield [d;;;;X;USA]", 50);
    Town(u"Springfield [e;;;;X;USA]", 700);
    Town(u"Springfield [f;;;;X;USA]", 10);
    Town(u"Springfields [g;;;;X;USA]", 1);           // not the exact name
    FuzzyMatch(Town(u"Springfield [h;;;;X;USA]", 1)) = 1; // fuzzy
    Town(u"Springfield [i;;;;X;USA]", 1, 0, 8);      // not a settlement
    Refs();
    // These are a, g and i, none of which is promoted. As there is no important result at the
    // start, all three must disappear, and the five come from the read list.
    RefsOf({0, 6, 8}); // only some were kept
    ASSERT_TRUE(m_pResults->DecorateResults_SmallCities(Recs()));
    std::vector<std::u16string> order = Order();
    std::sort(order.begin(), order.end());
    // c (importance) first, then f, d, b, e by distance; a is the sixth.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Springfield [b;;;;X;USA]", u"Springfield [c;;;;X;USA]",
                                                 u"Springfield [d;;;;X;USA]", u"Springfield [e;;;;X;USA]",
                                                 u"Springfield [f;;;;X;USA]"}));
    for (size_t i : {1, 2, 3, 4, 5})
        EXPECT_EQ(PriorityFlags(Recs()[i]), 4) << i;
    // a fits like the others but is only the sixth, at 900 m, so it loses its place although it
    // was kept.
    EXPECT_EQ(PriorityFlags(Recs()[0]), 0);
    EXPECT_EQ(Rank(Recs()[0]), 120) << "an unprioritised kept record is dropped";
    EXPECT_EQ(Rank(Recs()[1]), 60) << "ranked like a city of type 4";
    EXPECT_EQ(Order()[0], u"Springfield [c;;;;X;USA]") << "re-sorted: importance leads";
}

TEST_F(SmallCitiesTest, ImportantResultsAlreadyThereLimitThePromotion)
{
    struct Case {
        const char* name;
        int important;
        size_t added;
    };
    // The limit is five important results: four leave room for one more, five for none.
    const Case cases[] = {{"four: one more, nothing dropped", 4, 1}, {"five: nothing", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        for (int i = 0; i < c.important; ++i)
            Town(u"Big [x;;;;X;USA]", 100, 0.9, 1, 4);
        // Kept but without flags, so it would be lost if this run dropped unprioritised results.
        Town(u"Other [x;;;;X;USA]", 100, 0, 12);
        // b at 100 m is taken before a at 900 m. It is also added last, which the flag check at
        // the end uses.
        Town(u"Springfield [a;;;;X;USA]", 900);
        Town(u"Springfield [b;;;;X;USA]", 100);
        std::vector<size_t> kept;
        for (int i = 0; i <= c.important; ++i)
            kept.push_back(size_t(i));
        RefsOf(kept);
        ASSERT_TRUE(m_pResults->DecorateResults_SmallCities(Recs()));
        const std::vector<std::u16string> order = Order();
        ASSERT_EQ(order.size(), kept.size() + c.added);
        if (c.added) {
            EXPECT_EQ(order.back(), u"Springfield [b;;;;X;USA]");
        }
        for (TLocationData& r : Recs())
            EXPECT_NE(Rank(r), 120);
        EXPECT_EQ(PriorityFlags(Recs().back()), 0) << "no flag set when important results exist";
    }
}

TEST_F(SmallCitiesTest, TwoWordsNeverPromote)
{
    Tokens({{u"Springfield", 1}, {u"town", 1}});
    Town(u"Springfield [a;;;;X;USA]", 900);
    Town(u"Other", 900, 0, 12);
    RefsOf({1});
    ASSERT_TRUE(m_pResults->DecorateResults_SmallCities(Recs()));
    EXPECT_EQ(Order(), (std::vector<std::u16string>{u"Other"}));
    // The abort stays set from here on. With two words the step returns true without looking at
    // it; with one word it has work to do and returns false with error 11.
    m_pInfo->Abort();
    EXPECT_TRUE(m_pResults->DecorateResults_SmallCities(Recs())) << "nothing to do: no abort check";
    Tokens({{u"Springfield", 1}});
    EXPECT_FALSE(m_pResults->DecorateResults_SmallCities(Recs()));
    EXPECT_EQ(m_pEngine->m_error, 11);
}
