// Address clean-ups of result records: the most reliable house results of one house, far house
// results of worse place matches, the choice and cleaning of the nearest road of a point of
// interest and the gates of the country decoration, over records set by hand.
#include "support/ComposedNameSupport.h"
#include "support/PlatformFixture.h"
#include "support/TownLinksFixture.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <Search/LocationEngine.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using qortest::ComposedNameMatcher;

namespace resultaddresses_test {

// GetString may return null, which becomes an empty string here, so a comparison never builds a
// std::u16string from a null pointer.
std::u16string Text(const pz::StringW& s) { return s.GetString() ? std::u16string(s.GetString()) : u""; }

// Filled by position in the case tables, so the field order matters: {h12, 5, 3, 9} means rank 5,
// house number match 3 and popularity 9.
struct Rec {
    std::u16string name;
    uint8 rank;
    uint8 hnMatch;
    uint32 popularity;
};

class ResultAddresses : public qortest::ComposedNameTest {
protected:
    // The records into m_list with every one referenced, in order.
    void Fill(const std::vector<Rec>& records)
    {
        m_list.clear();
        for (const Rec& r : records) {
            TLocationData d;
            d.m_Name = r.name.c_str();
            sresult::Rank(d) = r.rank;
            sresult::HnMatch(d) = r.hnMatch;
            sresult::Popularity(d) = r.popularity;
            m_list.push_back(d);
        }
        // The references are iterators into m_list, so they are rebuilt only after the last
        // push_back; taken inside the first loop, they could be left stale by later insertions.
        R().m_resultRefs.clear();
        for (size_t i = 0; i < m_list.size(); ++i)
            R().m_resultRefs.push_back(m_list.begin() + int32(i));
    }
    std::vector<uint8> Ranks()
    {
        // Read in list order, including records that a clean-up has marked, so each expected
        // vector has one entry per record filled in.
        std::vector<uint8> out;
        for (TLocationData& r : m_list)
            out.push_back(sresult::Rank(r));
        return out;
    }

    void TearDown() override
    {
        // The references go first because they point into the list freed on the next line. After
        // the reset m_list refers to nothing and must not be used.
        R().m_resultRefs.clear();
        m_pList.reset(); // its blocks go before the platform's shut-down
        ComposedNameTest::TearDown();
    }

    // Must stay declared before m_list, whose initialiser dereferences it. Holding the list by
    // pointer lets TearDown free it before the fixture itself is destroyed.
    std::unique_ptr<pz::deque<TLocationData>> m_pList{new pz::deque<TLocationData>()};
    pz::deque<TLocationData>& m_list = *m_pList;
};

TEST_F(ResultAddresses, InterpolatedAddressesKeepTheMostReliableOfOneHouse)
{
    const std::u16string h12 = u"<12> Main Street [;;;;Town;AUT]", h14 = u"<14> Main Street [;;;;Town;AUT]";
    struct Case {
        const char* name;
        std::vector<Rec> records;
        // Rank 120 marks a dropped record, which stays in the list. A lower hnMatch is more
        // reliable: with 3, 2 and 1 for one house only the 1 keeps rank 5. Two ranges both stay,
        // while of two estimates with popularity 9 and 4 the 4 stays.
        std::vector<uint8> ranks;
    } cases[] = {
        {"point, range, estimate", {{h12, 5, 3, 0}, {h12, 5, 2, 0}, {h12, 5, 1, 0}}, {120, 120, 5}},
        {"range, estimate", {{h12, 5, 3, 0}, {h12, 5, 2, 0}}, {120, 5}},
        {"two ranges", {{h12, 5, 2, 0}, {h12, 5, 2, 0}}, {5, 5}},
        {"two estimates, the lower value first", {{h12, 5, 3, 9}, {h12, 5, 3, 4}}, {120, 5}},
        {"estimates of two houses", {{h12, 5, 4, 0}, {h14, 5, 3, 0}}, {5, 5}},
        {"only address points", {{h12, 5, 1, 0}, {h12, 5, 1, 0}}, {5, 5}},
        {"no '[' beside a range", {{u"<12> Main Street", 5, 1, 0}, {h14, 5, 2, 0}}, {120, 5}},
        {"no '[' beside points only", {{u"<12> Main Street", 5, 1, 0}, {h14, 5, 1, 0}}, {5, 5}},
        {"other ranks untouched", {{h12, 6, 3, 0}, {h12, 5, 2, 0}, {h12, 5, 1, 0}}, {6, 120, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.records);
        // True means the clean-up ran to its end, not that it dropped something; several cases
        // expect unchanged ranks.
        ASSERT_TRUE(R().CleanupInterpolatedAddresses(m_list));
        EXPECT_EQ(Ranks(), c.ranks);
    }
}

TEST_F(ResultAddresses, FarHousesOfWorsePlaceMatchesGo)
{
    struct House {
        bool good;
        int32 distance;
    };
    // The limit of 15000 is inclusive and applies only to records that are not well matched, so
    // the good one at 90000 stays. Without a good record in the list nothing is dropped, however
    // far away it lies.
    struct Case {
        const char* name;
        std::vector<House> houses;
        std::vector<uint8> ranks;
    } cases[] = {
        {"15000 m stays, 15001 m goes", {{true, 90000}, {false, 15000}, {false, 15001}}, {5, 5, 120}},
        {"all well matched", {{true, 90000}, {true, 15001}}, {5, 5}},
        {"none well matched", {{false, 90000}, {false, 15001}}, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rec> records;
        for (size_t i = 0; i < c.houses.size(); ++i)
            records.push_back({u"<1> A [x]", 5, 1, 0});
        Fill(records);
        for (size_t i = 0; i < c.houses.size(); ++i) {
            m_list[i].m_distance = c.houses[i].distance;
            sresult::AllTokensMatched(m_list[i]) = c.houses[i].good ? 1 : 0;
            // Both component bits are set on every record, so within this table only
            // AllTokensMatched separates good matches from worse ones.
            sresult::ComponentMatchFlags(m_list[i]) = 0x50;
        }
        ASSERT_TRUE(R().CleanupAddressesWithSuboptimalAdminMatches(m_list));
        EXPECT_EQ(Ranks(), c.ranks);
    }
    // Both component bits are needed: the main name alone is no good match.
    Fill({{u"<1> A [x]", 5, 1, 0}, {u"<1> A [x]", 5, 1, 0}});
    // Both records lie past the 15000 limit with all tokens matched, so only the flags differ. The
    // one with 0x50 counts as the good match that lets the other, with 0x40, be dropped.
    for (TLocationData& r : m_list) {
        sresult::AllTokensMatched(r) = 1;
        r.m_distance = 20000;
    }
    sresult::ComponentMatchFlags(m_list[0]) = 0x50;
    sresult::ComponentMatchFlags(m_list[1]) = 0x40;
    ASSERT_TRUE(R().CleanupAddressesWithSuboptimalAdminMatches(m_list));
    EXPECT_EQ(Ranks(), (std::vector<uint8>{5, 120}));
}

TEST_F(ResultAddresses, CleanupsStopOnAbort)
{
    // Without the abort the second record would get rank 120, as in the "range, estimate" case
    // above, so the unchanged ranks checked below show that the abort came before any marking.
    Fill({{u"<1> A [x]", 5, 2, 0}, {u"<1> A [x]", 5, 3, 0}});
    m_pMatcher->Info().Abort();
    EXPECT_FALSE(R().CleanupInterpolatedAddresses(m_list));
    EXPECT_FALSE(R().CleanupAddressesWithSuboptimalAdminMatches(m_list));
    EXPECT_EQ(m_pMatcher->Engine().m_error, 11);
    EXPECT_EQ(Ranks(), (std::vector<uint8>{5, 5}));
    // The abort is still in force, yet a list of one record reports success instead of the abort.
    pz::deque<TLocationData> one;
    one.push_back(m_list[0]);
    EXPECT_TRUE(R().CleanupInterpolatedAddresses(one)) << "a single record needs no clean-up";
}

TEST_F(ResultAddresses, TailsWithoutAnAddressPart)
{
    // Each part after a \r is judged by itself, and one unrecognised part spoils the whole tail.
    // Labels match by exact case, a space may precede them, and a bracketed part counts as
    // harmless only when it is closed.
    struct Case {
        std::u16string tail;
        bool harmless;
    } cases[] = {
        {u"", true},
        {u"\rTel: 555\rWeb: x.org", true},
        {u"\r Email: a@b \rFax: 1\rExt: 2", true},
        {u"\r(closed)\r<Cafe>", true},
        {u"\rTel: 555\rMain Street 5", false},
        {u"\r(open", false},
        {u"\rtel: 555", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tail.begin(), c.tail.end()));
        EXPECT_EQ(CSSearchResults::TailHasNoAddress(pz::StringW(c.tail.c_str())), c.harmless);
    }
}

TEST_F(ResultAddresses, NearestRoadPrefersASmallerClassWithinHalfAsFarAgain)
{
    using L = CSSearchResults::NearLink;
    struct Case {
        const char* name;
        std::vector<L> links;
        // Index into the full list, unnamed links included, or -1 for no road. The bound is
        // strict: with the nearest at 10 it is 10 * 1.5 = 15, so 14 qualifies and 15 does not.
        // With the nearest at 0 the bound is 0 and no other link can win.
        int32 chosen;
    } cases[] = {
        {"class 2 at 14 beats class 4 at 10", {{10, 4, true}, {14, 2, true}}, 1},
        {"class 2 at 15 does not", {{10, 4, true}, {15, 2, true}}, 0},
        {"a link at 0 is kept", {{0, 4, true}, {0, 2, true}, {1, 1, true}}, 0},
        {"equal class, the nearer", {{12, 3, true}, {10, 3, true}, {11, 3, true}}, 1},
        {"the first of equally near", {{10, 3, true}, {10, 3, true}}, 0},
        {"unnamed links do not count", {{5, 1, false}, {10, 4, true}, {14, 2, false}}, 1},
        {"none named", {{5, 1, false}}, -1},
        {"none", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::vector<L> links;
        for (const L& l : c.links)
            links.push_back(l);
        EXPECT_EQ(CSSearchResults::ChooseNearestRoad(links), c.chosen);
    }
}

TEST_F(ResultAddresses, RoadNamesLoseTheirDigitCodedEntries)
{
    // An entry led by 0 or by no digit wins over the others: "2A5,3B7,Ring" gives "Ring". If there
    // are only others, the first is used without its digit, so "2A5,3B7" gives "A5". Entries that
    // are a bare digit leave no name, and the result is false.
    struct Case {
        std::u16string text;
        bool kept;
        std::u16string name;
    } cases[] = {
        {u"2A5,0Main Street", true, u"Main Street"},
        {u"2A5", true, u"A5"},
        {u"Main Street", true, u"Main Street"},
        {u"0Main Street", true, u"Main Street"},
        {u"2A5,3B7,Ring", true, u"Ring"},
        {u"2A5,3B7", true, u"A5"},
        {u"2,3", false, u""},
        {u"0", false, u""},
        {u"", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // The cleaning rewrites its argument, so each case needs its own copy. The text is
        // compared only on success; what it holds after a false result is left open.
        pz::StringW text(c.text.c_str());
        EXPECT_EQ(CSSearchResults::CleanRoadName(text), c.kept);
        if (c.kept) {
            EXPECT_EQ(Text(text), c.name);
        }
    }
}

TEST_F(ResultAddresses, OnlyPointsOfInterestWithoutAddressAreLookedAt)
{
    // Without map links no road can be added; the record then stays as it was.
    struct Case {
        uint8 rank;
        std::u16string name;
    } cases[] = {
        {90, u"Cafe [x]\rTel: 5\r"}, {70, u"Cafe [x]\rTel: 5\r"}, {60, u"Cafe [x]\rTel: 5\r"},
        {90, u"Cafe [x]"},          {90, u"Cafe\r"},
    };
    for (const Case& c : cases) {
        TLocationData r;
        r.m_Name = c.name.c_str();
        sresult::Rank(r) = c.rank;
        r.m_Pos = pz::Vec2<int>(16 * 3200000, 48 * 3200000);
        EXPECT_FALSE(R().AddEstimatedGeoLocation(r));
        EXPECT_EQ(Text(r.m_Name), c.name);
    }
}

TEST_F(ResultAddresses, DecorationNeedsTheMapCapability)
{
    Fill({{u"Austria [;;;;Austria;AUT]", 1, 0, 0}});
    sresult::Type(m_list[0]) = 100;
    // One contour id is present beforehand, so a size still at 1 afterwards shows that none was
    // added.
    m_list[0].m_contourIds.push_back(7);
    EXPECT_TRUE(R().DecorateInfoForAddressSearchResults(m_list)) << "the map lacks tile distances";
    EXPECT_EQ(m_list[0].m_contourIds.size(), 1u);
    EXPECT_EQ(Text(m_list[0].m_Name), u"Austria [;;;;Austria;AUT]");
}

// The nearest road of a point of interest from the links of a map written by the routing map
// writer, their names read from the tile's names section: the collector's links, the class rule
// and the name's cleaning decide the "Near:" part.
class NearestRoadOnAMap : public qortest::TownLinksTest {
protected:
    static qortest::TTownLink Road(const std::string& label, double east, int drawType)
    {
        // The helper gets a placeholder for an empty label, and the next line puts the real label
        // back, so the link goes into the map unnamed.
        qortest::TTownLink l = qortest::StraightTownLink(label.empty() ? "unnamed" : label, east, 0, 0, drawType);
        l.label = label;
        return l;
    }
    // The point of interest at the town's middle through the results over the map's toolbox.
    bool Add(TLocationData& record)
    {
        // The results keep a pointer to the engine, which in turn is given the address of info.
        // Declared in this order, they are destroyed in reverse, and none outlives what it points
        // to.
        TLocationSearchInfo info;
        CSSearchEngine engine(m_pTools.get(), &info, nullptr, nullptr);
        std::unique_ptr<CSSearchResults> results(new CSSearchResults(&engine));
        return results->AddEstimatedGeoLocation(record);
    }
};

TEST_F(NearestRoadOnAMap, NearPartNamesTheChosenRoad)
{
    const std::u16string cafe = u"Cafe [;;;;Town;AUT]\rTel: 5\r";
    struct Case {
        const char* name;
        std::vector<qortest::TTownLink> links;
        std::u16string result; // empty: no road added
    };
    // The 14 m and 15 m cases repeat the bound of 10 * 1.5 = 15 with distances measured on a map,
    // where draw type 1 is the smaller class and 3 the larger.
    const Case cases[] = {
        {"the one road", {Road("Main Street", 10, 3)}, u"Cafe [;;;;Town;AUT]\rTel: 5\rNear:Main Street\r"},
        {"the map name's digit-coded entries dropped", {Road("2A5,0Main Street", 10, 3)},
         u"Cafe [;;;;Town;AUT]\rTel: 5\rNear:Main Street\r"},
        {"a smaller class at 14 m beats the nearest at 10 m", {Road("Lane", 10, 3), Road("Ring", 14, 1)},
         u"Cafe [;;;;Town;AUT]\rTel: 5\rNear:Ring\r"},
        {"at 15 m it does not", {Road("Lane", 10, 3), Road("Ring", 15, 1)},
         u"Cafe [;;;;Town;AUT]\rTel: 5\rNear:Lane\r"},
        {"an unnamed nearer link is no road", {Road("", 5, 3), Road("Lane", 20, 3)},
         u"Cafe [;;;;Town;AUT]\rTel: 5\rNear:Lane\r"},
        {"beyond 300 m none", {Road("Lane", 400, 3)}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The links have to be in the map before Add searches it.
        Put(c.links);
        TLocationData r;
        r.m_Name = cafe.c_str();
        sresult::Rank(r) = 90;
        // The roads' east offsets count from this point, so Road("Lane", 10, 3) lies 10 m away.
        r.m_Pos = qortest::TownCentre();
        // The return value and the name must agree: true goes with an appended "Near:" part, false
        // with an unchanged name.
        EXPECT_EQ(Add(r), !c.result.empty());
        EXPECT_EQ(Text(r.m_Name), c.result.empty() ? cafe : c.result);
    }
}

} // namespace resultaddresses_test
