// House numbers of the result side: the query's house-number tokens and their tests against map
// texts, the houses and crossing streets of a street turned into results, the duplicate filters
// of house results and their foot points, over keyword tokens and records set by hand.
#include "support/ComposedNameSupport.h"
#include "support/PlatformFixture.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <DBTools/WGS84Utils.h>
#include <Search/LocationEngine.h>
#include <Search/SSearchMaps.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using qortest::ComposedNameMatcher;

namespace resulthouses_test {

// A null string pointer is read as empty text, because building a std::u16string from a null
// pointer is undefined.
std::u16string Text(const pz::StringW& s) { return s.GetString() ? std::u16string(s.GetString()) : u""; }

// One keyword token as a test writes it. Each bit of the mask is one token position of the query,
// so a mask such as 0xC covers two positions with a single token.
struct QueryToken {
    std::u16string text;
    uint64 mask;
    uint16 kind; // 0x2 digits only
};

// A street map whose foot point of every house lies `offset` from the house.
class FootMaps : public CSSearchMaps {
public:
    explicit FootMaps(CSSearchEngine* engine) : CSSearchMaps(engine) {}
    // The record argument is ignored and left untouched, so the difference between foot point and
    // house is exactly m_offset, whatever the record holds.
    pz::Vec2<int> GetHNFootLocation(TLocationData&, const pz::Vec2<int>& position) override
    {
        return pz::Vec2<int>(position.x + m_offset.x, position.y + m_offset.y);
    }
    pz::Vec2<int> m_offset = pz::Vec2<int>(0, 0);
};

// Fixture that fills the token, house and crossing lists directly, so each test starts a single
// stage of the result side without running a search first.
class ResultHouses : public qortest::ComposedNameTest {
protected:
    void TearDown() override
    {
        // The street map was constructed with a pointer to the engine, so it is released before
        // the base class takes its own objects down.
        m_pMaps.reset();
        ComposedNameTest::TearDown();
    }
    // Writes the engine's token list directly, with no normalisation, and replaces whatever an
    // earlier call left there.
    void Query(const std::vector<QueryToken>& tokens)
    {
        CSKeywordTokens& k = m_pMatcher->Tokens();
        k.m_tokens.clear();
        for (const QueryToken& q : tokens) {
            CSKeywordTokens::Token t;
            t.m_text.SetString(q.text.c_str());
            t.m_mask = q.mask;
            t.m_kind = q.kind;
            t.m_nextAux = CSKeywordTokens::kNoAux;
            k.m_tokens.push_back(t);
        }
    }
    // Goes through RegisterHNToken, unlike Query, so texts are normalised and known masks are
    // skipped on the way in.
    void Register(const std::vector<std::pair<std::u16string, uint64>>& tokens)
    {
        for (const auto& t : tokens) {
            pz::StringW text(t.first.c_str());
            R().RegisterHNToken(t.second, text);
        }
    }
    // Turns the engine's list into standard pairs that EXPECT_EQ can compare. The order of the
    // entries counts in the comparison.
    std::vector<std::pair<std::u16string, uint64>> List(const pz::vector<CSSearchResults::HNToken>& list)
    {
        std::vector<std::pair<std::u16string, uint64>> out;
        for (const CSSearchResults::HNToken& t : list)
            out.push_back({Text(t.first), t.second});
        return out;
    }
    // Creates the street map on first use and hooks it into the current engine only then. A test
    // that replaces m_pMatcher must reset m_pMaps first, or this returns the old map and the new
    // engine gets none.
    FootMaps& Maps()
    {
        if (!m_pMaps) {
            m_pMaps.reset(new FootMaps(&E()));
            // The engine holds a plain pointer here, while the fixture's unique_ptr owns the map.
            E().m_pMaps = m_pMaps.get();
        }
        return *m_pMaps;
    }
    // Builds a result record with just the fields the tests vary. The sresult accessors return
    // references into the record, which is why they can be assigned to.
    static TLocationData Record(const char16_t* name, uint8 rank, int32 distance, pz::Vec2<int> at)
    {
        TLocationData r;
        r.m_Name = name;
        sresult::Rank(r) = rank;
        r.m_distance = distance;
        r.m_Pos = at;
        return r;
    }
    // The northward offset in units at which a point lies exactly `metres` from base.
    static int32 UnitsNorth(pz::Vec2<int> base, uint32 metres)
    {
        // Steps one unit at a time until the measured distance is no longer below the wanted one,
        // so the result is the smallest offset that reaches the limit. The tests thus need no
        // units-per-metre factor of their own.
        int32 dy = 0;
        while (CWGS84Utils::GetGlobalDistMWGS84(base, pz::Vec2<int>(base.x, base.y + dy)) < metres)
            ++dy;
        return dy;
    }

    std::unique_ptr<FootMaps> m_pMaps;
};

// Comes to (51200000, 153600000), which leaves ample room in an int for the offsets the tests add.
const pz::Vec2<int> kTown(16 * 3200000, 48 * 3200000);

// ---- Token register ----

TEST_F(ResultHouses, RegisterKeepsOneEntryPerMaskWithItsTextNormalised)
{
    // Five registrations leave three entries. " 12-A " is trimmed, its '-' becomes a blank and its
    // letter is lowered, giving "12 a". "99" and "7" are dropped because their masks are already
    // known. "Haeuser" folds to "hauser".
    Register({{u" 12-A ", 1}, {u"99", 1}, {u"12 a", 2}, {u"Haeuser", 0x8000000000000001ull}, {u"7", 0x8000000000000001ull}});
    EXPECT_EQ(List(R().m_hnTokens), (std::vector<std::pair<std::u16string, uint64>>{
                                        {u"12 a", 1}, {u"12 a", 2}, {u"hauser", 0x8000000000000001ull}}))
        << "a known mask keeps the first text; a new mask is appended even with an equal text";
    // The union of the masks 1, 2 and 0x8000000000000001. The top bit shows that all 64 bits are
    // kept.
    EXPECT_EQ(R().m_hnTokenMask, 0x8000000000000003ull);

    // Fills the list exactly to its capacity, so that the next append has to allocate. Every pass
    // uses a new bit from 0x100 upwards, since a known mask would add nothing and the size would
    // stand still.
    for (uint64 bit = 0x100; R().m_hnTokens.size() < R().m_hnTokens.capacity(); bit <<= 1)
        Register({{u"9", bit}});
    const size_t full = R().m_hnTokens.size();
    {
        // Allocations fail only inside this block, so the checks after it run with a working heap.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        Register({{u"5", 0x10}});
    }
    EXPECT_EQ(R().m_hnTokens.size(), full) << "the list could not grow";
    EXPECT_FALSE(R().m_hnTokens.is_alloc_failed());
    EXPECT_EQ(R().m_hnTokenMask & 0x10, 0x10u) << "the mask stays registered";
}

TEST_F(ResultHouses, InterpolationTokensTakeTheFirstDigitsOnlyTokenPerBit)
{
    // Three tokens share bit 0, "7-" covers bits 2 and 3, and bit 4 has only a word. Bit 1 has no
    // token at all.
    Query({{u"b", 0x1, 0}, {u"12", 0x1, 0x2}, {u"13", 0x1, 0x2}, {u"7-", 0xC, 0x2}, {u"x", 0x10, 0}});
    struct Case {
        // Each set bit is looked up separately, but an entry carries the full mask of its token:
        // 0xC gives "7" twice, both with 0xC. With 0x80000001 the top bit finds no token and only
        // bit 0 adds an entry.
        uint32 mask;
        std::vector<std::pair<std::u16string, uint64>> list;
    } cases[] = {
        {0, {}},
        {0x1, {{u"12", 0x1}}},                 // 'b' is no digits-only token; '13' comes later
        {0xC, {{u"7", 0xC}, {u"7", 0xC}}},     // one token for both of its bits, text trimmed
        {0x12, {}},                            // no token for bit 1; bit 4 only a word
        {0x80000001u, {{u"12", 0x1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // A leftover entry is placed before every call to show that the list is replaced and not
        // extended. Even mask 0 has to leave it empty.
        R().m_interpolationHnTokens.push_back(CSSearchResults::HNToken(pz::StringW(u"old"), 0x40));
        EXPECT_TRUE(R().RegisterInterpolationHNTokens(c.mask));
        EXPECT_EQ(List(R().m_interpolationHnTokens), c.list);
    }

    // The engine's token pointer is taken away for one call and put back at the end. Only EXPECT
    // checks stand in between, because a failing ASSERT would leave the test before the pointer is
    // restored.
    CSKeywordTokens* tokens = E().m_pTokens;
    E().m_pTokens = nullptr;
    R().m_interpolationHnTokens.push_back(CSSearchResults::HNToken(pz::StringW(u"old"), 0x40));
    EXPECT_FALSE(R().RegisterInterpolationHNTokens(0)) << "no keyword tokens fails the street";
    // The old entry is gone although the call failed, so the list is cleared before the tokens are
    // looked for.
    EXPECT_TRUE(R().m_interpolationHnTokens.empty());
    E().m_pTokens = tokens;
}

// ---- Tests of map texts ----

TEST_F(ResultHouses, TestHNTokenMatchesWholeNumbersAndWordStarts)
{
    // The expected hits are the union of the masks of all matching tokens: "5-7" contains both 5
    // (mask 1) and 7 (mask 2), which gives 3. A number has to equal the whole digit run, and a
    // word has to begin where a word of the text begins.
    struct Case {
        std::vector<std::pair<std::u16string, uint64>> tokens;
        std::u16string text;
        uint64 hits;
    } cases[] = {
        {{{u"12", 1}}, u"12a", 1},       // the digit run from 0 is 12
        {{{u"2", 1}}, u"12a", 0},        // the run holding the '2' is 12
        {{{u"12", 1}}, u"112", 0},
        {{{u"5", 1}}, u"5a", 1},
        {{{u"5", 1}, {u"7", 2}}, u"5-7", 3},
        {{{u"a", 1}}, u"12 a", 1},
        {{{u"a", 1}}, u"12-a", 1},       // '-' normalised to a blank
        {{{u"a", 1}}, u"12a", 0},        // neither is a number: a word start is needed
        {{{u"b", 1}}, u"ab", 0},
        {{{u"12", 1}}, u" 12", 1},       // the number read where the occurrence was found
        {{{u"12", 1}}, u"Ae12", 1},      // a folded pair before the number
        {{{u"12", 1}}, u"ss12", 1},
        {{{u"12", 1}, {u"13", 2}}, u"13", 2},
        {{}, u"12", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // Every case needs an empty register. Most of them use mask 1, and a known mask keeps its
        // first text, so "2" would otherwise be ignored after "12".
        m_pMatcher.reset(new ComposedNameMatcher());
        Register(c.tokens);
        // Preset to a value no case expects, which proves that the call writes the hits even when
        // nothing matches.
        uint64 hits = 0xFF;
        EXPECT_EQ(R().TestHNToken(c.text.c_str(), false, hits, false), c.hits != 0);
        EXPECT_EQ(hits, c.hits);
    }
}

TEST_F(ResultHouses, TestHNTokenListsAndExactMode)
{
    // Stored as "12 a". Exact mode compares the map text as it stands with this normalised form,
    // so the text as registered, "12 A", does not match.
    Register({{u"12 A", 1}});
    uint64 hits = 0;
    EXPECT_TRUE(R().TestHNToken(u"12 a", false, hits, true)) << "exact mode compares the code units";
    EXPECT_FALSE(R().TestHNToken(u"12 A", false, hits, true));
    EXPECT_FALSE(R().TestHNToken(u" 12 a", false, hits, true));
    // The two misses leave zero even though an earlier call with the same variable matched.
    EXPECT_EQ(hits, 0u);

    // The second argument picks the list to test against: true for the interpolation tokens, false
    // for the registered ones.
    EXPECT_FALSE(R().TestHNToken(u"12", true, hits, false)) << "the interpolation list is empty";
    // Mask 2 is bit 1, so the street mask 2 passed to the next call selects exactly this token.
    Query({{u"14", 2, 0x2}});
    ASSERT_TRUE(R().RegisterInterpolationHNTokens(2));
    EXPECT_TRUE(R().TestHNToken(u"14", true, hits, false));
    EXPECT_EQ(hits, 2u);
    EXPECT_FALSE(R().TestHNToken(u"14", false, hits, false)) << "the query list holds only '12 a'";
}

TEST_F(ResultHouses, GeneratedTextJoinsTheTokensOfAContiguousMask)
{
    // The tokens occupy bits 0, 1, 2 and, for "c d", both 3 and 4. The tokens of the mask's bits
    // are joined with blanks and compared in normalised form, so " 12-b " equals "12" plus "B",
    // while "12b" lacks the blank.
    Query({{u"12", 0x1, 0x2}, {u"B", 0x2, 0}, {u"x", 0x4, 0}, {u"c d", 0x18, 0}});
    struct Case {
        std::u16string text;
        // Mask 0 and a mask with a gap never compare equal. 0x5 skips bit 1, so "12 x" fails
        // although it is just what joining bits 0 and 2 would give.
        uint64 mask;
        bool equal;
    } cases[] = {
        {u"12", 0, false},
        {u"12 x", 0x5, false}, // gapped
        {u"12 B", 0x3, true},
        {u" 12-b ", 0x3, true},
        {u"12b", 0x3, false},
        {u"b", 0x2, true},
        {u"x c d c d", 0x1C, true}, // a token of two bits is appended once per bit
        {u"12 b x", 0x7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(R().CompareWithGeneratedHNToken(c.text.c_str(), c.mask), c.equal);
    }
}

TEST_F(ResultHouses, AddHnStoresTheThreeFormsWithTheTextCut)
{
    std::u16string point = u"12a", range = u"14", estimate = u"16", longText = u"1234567890123456789012345";
    // After the text, the arguments are side, number, position, the from-range flag, the match
    // kind and the estimate value. The checks below read them back from the stored houses.
    EXPECT_TRUE(R().AddHn(&point[0], 0, 12, pz::Vec2<int>(1, 2), 0, 0, 0));
    EXPECT_TRUE(R().AddHn(&range[0], 2, 14, pz::Vec2<int>(3, 4), 1, 1, 0));
    EXPECT_TRUE(R().AddHn(&estimate[0], 0, 16, pz::Vec2<int>(5, 6), 0, 3, 900));
    EXPECT_TRUE(R().AddHn(&longText[0], 0, 1, pz::Vec2<int>(7, 8), 0, 0, 0));
    ASSERT_EQ(R().m_houses.size(), 4u);
    const CSSearchResults::House& r = R().m_houses[1];
    EXPECT_EQ(std::u16string(r.m_text), u"14");
    EXPECT_EQ(r.m_side, 2);
    EXPECT_EQ(r.m_fromRange, 1);
    EXPECT_EQ(r.m_matchKind, 1);
    EXPECT_EQ(r.m_number, 14u);
    EXPECT_EQ(r.m_position, pz::Vec2<int>(3, 4));
    const CSSearchResults::House& e = R().m_houses[2];
    EXPECT_EQ(e.m_matchKind, 3);
    EXPECT_EQ(e.m_estimateValue, 900u);
    // Of 25 units the first 19 remain. Reading m_text as a plain string also relies on the cut
    // text being terminated.
    EXPECT_EQ(std::u16string(R().m_houses[3].m_text), longText.substr(0, 19));
}

// ---- Houses ----

TEST_F(ResultHouses, HousesBecomeResultsOfTheStreet)
{
    // The part before '\r' is the typed house number. It is trimmed before the comparison, so " 12
    // " equals house "12" and sets MatchedComponents to 1 for that result alone.
    E().m_query = u" 12 \rMain Street";
    E().m_position = kTown;
    std::u16string a = u"12", b = u"12A", c = u"14";
    const pz::Vec2<int> at(kTown.x + 2000, kTown.y);
    R().AddHn(&a[0], 0, 12, at, 0, 0, 0);
    R().AddHn(&b[0], 2, 12, at, 1, 1, 0);
    R().AddHn(&c[0], 0, 14, at, 0, 2, 321);
    // The street comes in with rank 9 and subcategory 0x0308. Its houses leave with rank 5 and
    // 0x0305, so only the low byte of the subcategory is replaced.
    TLocationData street = Record(u"Main Street [;;;;Town;AUT]", 9, 0, kTown);
    sresult::SubCategory(street) = 0x0308;
    // A house with side 0 does not overwrite the side in the record. The first result therefore
    // keeps the street's 1, the second sets 2, and the third, with side 0 again, still carries
    // that 2.
    street.m_streetSide = DBReader::ePRLocStreetSide(1);
    CSearchResults results;
    ASSERT_TRUE(R().FillHouses(&results, street));
    // A successful fill uses the houses up, so the list is ready for the next street.
    EXPECT_TRUE(R().m_houses.empty());
    ASSERT_EQ(results.m_locations.size(), 3u);
    const char16_t* names[] = {u"<12> Main Street [;;;;Town;AUT]", u"<12A> Main Street [;;;;Town;AUT]",
                               u"<14> Main Street [;;;;Town;AUT]"};
    const uint8 matched[] = {1, 0, 0}, hnMatch[] = {1, 2, 3}, side[] = {1, 2, 2}; // the record is changed in place
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TLocationData& r = results.m_locations[i];
        EXPECT_EQ(Text(r.m_Name), names[i]);
        EXPECT_EQ(sresult::MatchedComponents(r), matched[i]);
        EXPECT_EQ(sresult::Rank(r), 5);
        EXPECT_EQ(sresult::SubCategory(r), 0x0305);
        // The match value is the stored match kind plus one: kinds 0, 1 and 2 become 1, 2 and 3.
        EXPECT_EQ(sresult::HnMatch(r), hnMatch[i]);
        EXPECT_EQ(uint32(r.m_streetSide), side[i]);
        // Houses are numbered in the order they were added, starting at 0.
        EXPECT_EQ(sresult::Category(r), i);
        EXPECT_EQ(r.m_Pos, at);
        // Measured from the engine's position to the house, replacing the street's own distance of
        // 0.
        EXPECT_EQ(r.m_distance, int32(CWGS84Utils::GetGlobalDistMWGS84(kTown, at)));
    }
    EXPECT_EQ(results.m_locations[1].m_itemId, 12u);
    EXPECT_EQ(results.m_locations[2].m_itemId, 14u);
    EXPECT_EQ(sresult::Popularity(results.m_locations[2]), 321u);

    // The typed number in another letter case counts as equal.
    E().m_query = u"12a\rMain Street";
    // The house has to be added again because the first fill emptied the list. The new result is
    // appended behind the three earlier ones and is therefore read with back().
    R().AddHn(&b[0], 2, 12, at, 1, 1, 0);
    ASSERT_TRUE(R().FillHouses(&results, street));
    EXPECT_EQ(sresult::MatchedComponents(results.m_locations.back()), 1);
}

TEST_F(ResultHouses, HousesKeptWhenTheListCannotGrowOrTheSearchAborts)
{
    std::u16string a = u"12";
    R().AddHn(&a[0], 0, 12, kTown, 0, 0, 0);
    // Two houses, so that the later count of 2 shows that a failed fill removes neither of them.
    R().AddHn(&a[0], 0, 12, kTown, 0, 0, 0);
    TLocationData street = Record(u"Main Street", 9, 0, kTown);
    // The list grows by blocks: some count of records before makes the next append allocate.
    bool refused = false;
    // The block size is not assumed. Each pass starts with one more record in the list until an
    // append inside FillHouses needs memory and is refused.
    for (uint32 before = 0; before < 64 && !refused; ++before) {
        CSearchResults results;
        for (uint32 i = 0; i < before; ++i)
            results.m_locations.push_back(street);
        bool filled = false;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
            filled = R().FillHouses(&results, street);
        }
        if (filled) {
            // The successful fill consumed both houses, so they are put back for the next attempt.
            std::u16string a = u"12";
            R().AddHn(&a[0], 0, 12, kTown, 0, 0, 0);
            R().AddHn(&a[0], 0, 12, kTown, 0, 0, 0);
            continue;
        }
        refused = true;
        EXPECT_FALSE(results.m_locations.is_alloc_failed()) << "the failure flag is cleared";
        EXPECT_EQ(R().m_houses.size(), 2u);
    }
    // Without this check the test would pass without testing anything if no starting count ever
    // led to an allocation.
    EXPECT_TRUE(refused);

    CSearchResults results;
    // The two houses left by the refused fill are reused here. An abort must keep them as well and
    // leave error 11 in the engine.
    m_pMatcher->Info().Abort();
    EXPECT_FALSE(R().FillHouses(&results, street));
    EXPECT_EQ(E().m_error, 11);
    EXPECT_EQ(R().m_houses.size(), 2u);
}

// ---- Crossings ----

TEST_F(ResultHouses, CrossLinksAreKnownOncePerOrderedPair)
{
    EXPECT_TRUE(R().InsertCrossLink(7, 9));
    EXPECT_FALSE(R().InsertCrossLink(7, 9));
    EXPECT_TRUE(R().InsertCrossLink(9, 7)) << "the swapped pair is another link";
    EXPECT_TRUE(R().InsertCrossLink(0xFFFFFFFFu, 0x80000001u));
    EXPECT_FALSE(R().InsertCrossLink(0xFFFFFFFFu, 0x80000001u));
    EXPECT_TRUE(R().InsertCrossLink(0xFFFFFFFFu, 1u)) << "the second word is not cut by the shift";
    // The key holds the second id in the upper 32 bits and the first in the lower: the pair (7, 9)
    // becomes 0x0000000900000007. The second id has to be widened to 64 bits before the shift, or
    // its bits would be lost.
    EXPECT_EQ(R().m_crossLinks.count(0x0000000900000007ull), 1u);
    EXPECT_EQ(R().m_crossLinks.count(0x80000001FFFFFFFFull), 1u);
    EXPECT_EQ(R().m_crossLinks.size(), 4u);
}

TEST_F(ResultHouses, CrossStreetsOncePerNameIntoCrossingResults)
{
    TLocationData crossing = Record(u"", 0, 0, kTown);
    // True means that the caller may go on, not that a crossing was stored: the unnamed street and
    // the repeated names below return true as well.
    EXPECT_TRUE(R().AddCrossStreet(0xFFFFFFFFu, 3, crossing));
    EXPECT_TRUE(R().m_crossings.empty()) << "an unnamed street is no crossing";
    crossing.m_Name = u"Side Street";
    crossing.m_distanceAux = 2; // the name's language
    EXPECT_TRUE(R().AddCrossStreet(0xFFFFFFFFu, 3, crossing));
    // The same name with another position and id 4 changes nothing. The checks below still find
    // the first link's id 3 and its position.
    crossing.m_Pos = pz::Vec2<int>(kTown.x + 500, kTown.y);
    EXPECT_TRUE(R().AddCrossStreet(0xFFFFFFFFu, 4, crossing)) << "a second link of the same street";
    // The two long names differ only in their last unit, far behind the 511 units that are stored
    // and compared, so the second counts as a repeat.
    const std::u16string longName(600, u'x');
    crossing.m_Name = longName.c_str();
    EXPECT_TRUE(R().AddCrossStreet(0xFFFFFFFFu, 5, crossing));
    crossing.m_Name = (longName + u"y").c_str();
    EXPECT_TRUE(R().AddCrossStreet(0xFFFFFFFFu, 6, crossing)) << "equal in the first 511 units";
    ASSERT_EQ(R().m_crossings.size(), 2u);
    EXPECT_EQ(R().m_crossings[0].m_adminId, 3u);
    EXPECT_EQ(R().m_crossings[0].m_nameLanguage, 2);
    EXPECT_EQ(R().m_crossings[0].m_position, kTown);
    EXPECT_EQ(std::u16string(R().m_crossings[1].m_name), longName.substr(0, 511));

    // Called for its side effect: it gives the engine a street map before FillCrossStreets runs.
    Maps();
    E().m_position = kTown;
    TLocationData street = Record(u"Main Street", 9, 0, kTown);
    // The low byte 0xFF plus 2 is 0x101, which is cut to 1. Adding 2 to the full value would give
    // 0x0201 instead.
    sresult::SubCategory(street) = 0x01FF;
    sresult::CityId(street) = 41;
    sresult::AdminCode(street) = 42;
    sresult::FuzzyMatch(street) = 1;
    CSearchResults results;
    ASSERT_TRUE(R().FillCrossStreets(&results, street));
    EXPECT_TRUE(R().m_crossings.empty());
    ASSERT_EQ(results.m_locations.size(), 2u);
    for (uint32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TLocationData& r = results.m_locations[i];
        EXPECT_EQ(sresult::Type(r), 103);
        EXPECT_EQ(sresult::Rank(r), 1);
        EXPECT_EQ(sresult::SubCategory(r), 1) << "0xFF + 2, its high byte not the street's";
        EXPECT_EQ(sresult::Category(r), 0);
        EXPECT_EQ(sresult::CityId(r), 41u);
        EXPECT_EQ(sresult::AdminCode(r), 42u);
        EXPECT_EQ(sresult::FuzzyMatch(r), 1);
        // The item id is the position in the crossing list. The second crossing gets 1, not the 5
        // it was added with.
        EXPECT_EQ(r.m_itemId, i);
    }
    EXPECT_EQ(Text(results.m_locations[0].m_Name), u"Side Street");
    EXPECT_EQ(Text(results.m_locations[1].m_Name), longName.substr(0, 511));

    // A name whose admin block cannot be read ends the crossings.
    crossing.m_Name = u"Other Street";
    // The first argument is now 17 rather than 0xFFFFFFFF, so filling needs the database tools,
    // which are removed for the call.
    R().AddCrossStreet(17, 3, crossing);
    CDBTools* tools = E().m_pTools;
    E().m_pTools = nullptr;
    EXPECT_FALSE(R().FillCrossStreets(&results, street));
    E().m_pTools = tools;
    // The failed crossing stays in the list, as houses do after a failed fill.
    EXPECT_EQ(R().m_crossings.size(), 1u);
}

// ---- Duplicate house results ----

TEST_F(ResultHouses, DuplicateHouseResultsAmongLocations)
{
    // Offsets that just reach each distance, so the cases at 10 and 11 m lie on either side of the
    // limit.
    const int32 m3 = UnitsNorth(kTown, 3), m8 = UnitsNorth(kTown, 8), m10 = UnitsNorth(kTown, 10),
                m11 = UnitsNorth(kTown, 11);
    const pz::Vec2<int> p3(kTown.x, kTown.y + m3), p8(kTown.x, kTown.y + m8), p10(kTown.x, kTown.y + m10),
        p11(kTown.x, kTown.y + m11);
    // Rank 120 marks a dropped duplicate. Records with the same text up to ']' are duplicates when
    // the tails behind it are equal or one is empty, and the one with the empty tail goes. A
    // record without ']' gives way to one that has it, up to 10 m apart and with distances
    // differing by less than 10: 100 and 109 match, 100 and 110 do not.
    struct Case {
        const char* name;
        std::vector<TLocationData> records;
        std::vector<uint8> ranks; // after, in the records' order
    } cases[] = {
        {"3 m apart, one tail empty",
         {Record(u"<12> A St [x;y]", 5, 100, kTown), Record(u"<12> A St [x;y]\rTel: 1", 5, 102, p3)},
         {120, 5}},
        {"the empty tail second",
         {Record(u"<12> A St [x;y]\rTel: 1", 5, 100, kTown), Record(u"<12> A St [x;y]", 5, 102, p3)},
         {5, 120}},
        {"8 m apart, different tails",
         {Record(u"<12> A St [x;y]\rTel: 1", 5, 100, kTown), Record(u"<12> A St [x;y]\rTel: 2", 5, 100, p8)},
         {5, 5}},
        {"8 m apart, equal tails",
         {Record(u"<12> A St [x;y]\rT", 5, 100, kTown), Record(u"<12> A St [x;y]\rT", 5, 100, p8)},
         {5, 120}},
        {"no ']' at 10 m", {Record(u"<12> A St [x;y]", 5, 100, kTown), Record(u"<12> A St", 5, 109, p10)}, {5, 120}},
        {"no ']' at 11 m", {Record(u"<12> A St [x;y]", 5, 100, kTown), Record(u"<12> A St", 5, 109, p11)}, {5, 5}},
        {"no ']' 10 apart in distance",
         {Record(u"<12> A St [x;y]", 5, 100, kTown), Record(u"<12> A St", 5, 110, kTown)},
         {5, 5}},
        {"the first without ']'", {Record(u"<12> A St", 5, 100, kTown), Record(u"<12> A St [x]", 5, 101, kTown)}, {120, 5}},
        {"other prefixes", {Record(u"<12> A St [x;y]", 5, 100, kTown), Record(u"<14> A St [x;y]", 5, 100, kTown)}, {5, 5}},
        {"one L drops several",
         {Record(u"<12> A St [x]\rT", 5, 100, kTown), Record(u"<12> A St [x]", 5, 101, kTown),
          Record(u"<12> A St", 5, 102, kTown)},
         {5, 120, 120}},
        {"other ranks untouched",
         {Record(u"<12> A St", 4, 100, kTown), Record(u"<12> A St [x]", 5, 101, kTown),
          Record(u"<12> A St", 6, 101, kTown)},
         {4, 5, 6}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::deque<TLocationData> list;
        for (const TLocationData& r : c.records)
            list.push_back(r);
        // The references of the previous case point into a list that no longer exists, so they go
        // before new ones are taken. The new list is filled completely before any reference to it
        // is made.
        R().m_resultRefs.clear();
        for (size_t i = list.size(); i-- > 0;) // reversed: the sort restores the order
            R().m_resultRefs.push_back(list.begin() + int32(i));
        ASSERT_TRUE(R().FilterHns_Locations());
        std::vector<uint8> ranks;
        // Read from the list and not through the references, because the sort reorders the
        // references while the records stay where they are.
        for (TLocationData& r : list)
            ranks.push_back(sresult::Rank(r));
        EXPECT_EQ(ranks, c.ranks);
        for (size_t i = 1; i < R().m_resultRefs.size(); ++i) {
            const TLocationData &a = *R().m_resultRefs[i - 1], &b = *R().m_resultRefs[i];
            EXPECT_LE(a.m_distance, b.m_distance);
        }
    }
}

TEST_F(ResultHouses, DuplicateHouseResultsAmongLocalitiesInListOrder)
{
    EXPECT_FALSE(R().FilterHns_Localities(nullptr));
    CSearchResults results;
    // This filter also handles ranks other than 5: the third record has rank 8 and is dropped for
    // its empty tail. A record already at 120 keeps that rank.
    results.m_locations.push_back(Record(u"<12> A St [x]\rT", 8, 100, kTown));
    results.m_locations.push_back(Record(u"<12> B St [x]", 120, 100, kTown));
    results.m_locations.push_back(Record(u"<12> A St [x]", 8, 100, kTown));
    results.m_locations.push_back(Record(u"<12> A St [x]\rU", 3, 95, kTown)); // compared in list order only
    ASSERT_TRUE(R().FilterHns_Localities(&results));
    std::vector<uint8> ranks;
    for (TLocationData& r : results.m_locations)
        ranks.push_back(sresult::Rank(r));
    // The ranks are listed in the order of insertion. The last record has the smallest distance
    // and still stands last, so this filter does not sort.
    EXPECT_EQ(ranks, (std::vector<uint8>{8, 120, 120, 3}));
}

TEST_F(ResultHouses, EveryStageStopsOnAbort)
{
    struct Case {
        const char* name;
        // A common signature lets one loop run all stages. Each stage uses just the arguments it
        // needs.
        std::function<bool(CSSearchResults&, CSearchResults&)> call;
    } cases[] = {
        {"FilterHns_Locations", [](CSSearchResults& r, CSearchResults&) { return r.FilterHns_Locations(); }},
        {"FilterHns_Localities", [](CSSearchResults& r, CSearchResults& l) { return r.FilterHns_Localities(&l); }},
        {"FillCrossStreets",
         [](CSSearchResults& r, CSearchResults& l) {
             TLocationData street = Record(u"Main", 9, 0, kTown);
             return r.FillCrossStreets(&l, street);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The map belongs to the engine of the previous pass. It is released before the matcher is
        // replaced, so that Maps() builds a new one and hooks it into the new engine.
        m_pMaps.reset();
        m_pMatcher.reset(new ComposedNameMatcher());
        Maps();
        CSearchResults results;
        results.m_locations.push_back(Record(u"<1> A [x]", 5, 0, kTown));
        // An exact copy of the first record, which a running filter would set to 120. Rank 5 at
        // the end shows that the stage stopped before changing anything.
        results.m_locations.push_back(Record(u"<1> A [x]", 5, 0, kTown));
        R().m_resultRefs.push_back(results.m_locations.begin());
        R().m_resultRefs.push_back(results.m_locations.begin() + 1);
        TLocationData crossing = Record(u"Side", 0, 0, kTown);
        // Gives FillCrossStreets a crossing to work on, so its false comes from the abort and not
        // from an empty list.
        R().AddCrossStreet(0xFFFFFFFFu, 0, crossing);
        m_pMatcher->Info().Abort();
        EXPECT_FALSE(c.call(R(), results));
        EXPECT_EQ(E().m_error, 11);
        EXPECT_EQ(sresult::Rank(results.m_locations[1]), 5);
    }
}

// ---- Foot points ----

TEST_F(ResultHouses, FootOffsetsInTheirWindowAndStreetGeometryCleared)
{
    // The stored offset is foot point minus house. Components up to 32766 either way are kept,
    // while -32767 is already outside. One component outside the window clears the pair: (-32767,
    // 5) is stored as (0, 0), whereas (0, 7) stays.
    struct Case {
        pz::Vec2<int> foot;
        pz::Vec2<int> stored;
    } cases[] = {
        {{100, -50}, {100, -50}},   {{40000, 0}, {0, 0}},         {{0, 0}, {0, 0}},
        {{32766, -32766}, {32766, -32766}}, {{-32767, 5}, {0, 0}}, {{0, 7}, {0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.foot.x << "," << c.foot.y);
        Maps().m_offset = c.foot;
        pz::deque<TLocationData> list;
        list.push_back(Record(u"<12> A St [x]", 5, 0, kTown));
        list.push_back(Record(u"A St [x]", 6, 0, kTown));
        // House and street get the same geometry, so any difference afterwards comes from the
        // record being a house result or not.
        for (TLocationData& r : list) {
            r.m_boundingBox = pz::Envelope<int>(1, 2, 3, 4, false);
            r.m_auxBoundingBox = pz::Envelope<int>(1, 2, 3, 4, false);
            // Both extents are set to 9 here and read back below as m_surface1 and m_surface2.
            sresult::ExtentLength(r) = 9;
            sresult::ExtentArea(r) = 9;
            r.m_contourIds.push_back(0x0000000100000002ull);
        }
        R().CalculateHNFootPoints(list);
        const TLocationData& h = list[0];
        EXPECT_EQ(pz::Vec2<int>(h.m_entranceOffset[0], h.m_entranceOffset[1]), c.stored);
        EXPECT_EQ(h.m_boundingBox, pz::Envelope<int>(0, 0, 0, 0, false));
        EXPECT_EQ(h.m_auxBoundingBox, pz::Envelope<int>(0, 0, 0, 0, false));
        EXPECT_EQ(h.m_surface1, 0);
        EXPECT_EQ(h.m_surface2, 0);
        EXPECT_TRUE(h.m_contourIds.empty());
        EXPECT_EQ(list[1].m_contourIds.size(), 1u) << "only house results";
        EXPECT_EQ(list[1].m_surface1, 9);
    }
}

TEST_F(ResultHouses, NoRewrittenStreetIdSurvivesTheFootPoint)
{
    // The street map's own foot point rewrites the ids it reads.
    CSSearchMaps maps(&E());
    // A plain CSSearchMaps takes the place of FootMaps here, so the real foot point code runs on
    // the record.
    E().m_pMaps = &maps;
    pz::deque<TLocationData> list;
    list.push_back(Record(u"<12> A St [x]", 5, 0, kTown));
    list[0].m_contourIds.push_back(0x0000000100000002ull);
    // Two ids, so the check shows that the whole list is emptied and not just one entry. The
    // clearing has to follow the foot point, which still reads the ids.
    list[0].m_contourIds.push_back(0x0000000300000004ull);
    R().CalculateHNFootPoints(list);
    EXPECT_TRUE(list[0].m_contourIds.empty());
    // The map is a local object that ends with this function, so the engine's pointer is cleared
    // before the fixture is torn down.
    E().m_pMaps = nullptr;
}

} // namespace resulthouses_test
