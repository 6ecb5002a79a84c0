// House-number matching of a street's address data (hand-made points and ranges in the match state
// of a written map), the house-number list, numbers in street names and the house positions.
#include <Search/SAddressMatch.h>

#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/FixedSizeIso.h>

#include "support/LocationRecordsFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using qortest::ELocRecordForm;
using Vec = pz::Vec2<int>;
using Token = CSKeywordTokens::Token;

namespace {

// Packed three-letter country codes in the int32 form that CheckLinkAddress and
// CheckLinkHouseArray take. The slash tests compare two countries with slash numbering against a
// third without it.
const int32 kSvk = int32(TFixedSizeIso<3>("SVK").GetPacked());
const int32 kCze = int32(TFixedSizeIso<3>("CZE").GetPacked());
const int32 kDeu = int32(TFixedSizeIso<3>("DEU").GetPacked());

// GetString may give a null pointer, which a std::u16string cannot be built from, so null reads as
// the empty text in the comparisons.
std::u16string Str(const pz::StringW& s) { return s.GetString() ? s.GetString() : u""; }

// A query token: a number (kind 0x2, numeric flag) unless kind says otherwise.
struct TokenDesc {
    std::u16string text;
    uint32 value = 0;
    uint16 kind = CSKeywordTokens::kKindNumber;
};

// Tests build their input straight in the match state: Start writes and opens the map, Point and
// Range append to m_addressData, then Check runs the matching and leaves level, count and matches
// in m_pMatch. Several cases can share one map, because Tokens swaps the query and resets the
// match state between them.
class AddressMatching : public qortest::LocationRecordsTest {
protected:
    void TearDown() override
    {
        // The match state was built over the map's reader, so it is released before the base class
        // takes the map down.
        m_pMatch.reset();
        LocationRecordsTest::TearDown();
    }
    // The map of the form (plain: form 1 matching, compact: form 2), its run with the tokens, the
    // query's tokens registered as the request's house-number tokens.
    void Start(ELocRecordForm form, const std::vector<TokenDesc>& tokens)
    {
        Map(form);
        Open();
        // Runs before the match state exists, which is why Tokens tests m_pMatch before resetting
        // it.
        Tokens(tokens);
        m_pMatch.reset(new TAddressMatchInfo(&m_pMap->Reader()));
    }
    // The query's tokens, bit i each, and the match state emptied.
    void Tokens(const std::vector<TokenDesc>& tokens)
    {
        m_pTokens->m_tokens.clear();
        // The auxiliary tokens go too, so a number set with Typed must be set again after a call
        // of Tokens.
        m_pTokens->m_auxTokens.clear();
        for (size_t i = 0; i < tokens.size(); ++i) {
            Token t;
            t.m_text.SetString(tokens[i].text.c_str());
            // Masks are combined by OR in a match: tokens 0 and 1 together give 1 | 2 = 3, the
            // value the two-token cases expect.
            t.m_mask = 1ull << i;
            t.m_value = tokens[i].value;
            t.m_kind = tokens[i].kind;
            t.m_bNumeric = (tokens[i].kind & CSKeywordTokens::kKindNumber) ? 1 : 0;
            m_pTokens->m_tokens.push_back(t);
        }
        // Comes after the loop, when the token list is complete.
        RegisterHouseNumberTokens();
        if (m_pMatch)
            m_pMatch->Reset();
    }
    void Point(const std::u16string& text, uint32 number, const Vec& at = Vec(0, 0))
    {
        DBReader::TLinkAddressPoints& a = m_pMatch->m_addressData;
        // The point array has a fixed capacity and is written by index. A failed assertion leaves
        // this helper only, so the test would go on without the point.
        ASSERT_LT(a.m_uiPointsCount, a.m_uiPointsCapacity);
        DBReader::TLinkAddressPoints::TPoint& p = a.m_pPoints[a.m_uiPointsCount++];
        p.m_strNumber.SetString(text.c_str());
        p.m_uiNumber = number;
        p.m_pt = at;
    }
    // A range along line with the interval of side (0 mixed, 1 left, 2 right).
    DBReader::TLinkAddressPoints::TRange& Range(uint32 side, uint32 first, uint32 last,
                                                 const std::vector<Vec>& line = {Vec(0, 0), Vec(9800, 0)})
    {
        DBReader::TLinkAddressPoints& a = m_pMatch->m_addressData;
        DBReader::TLinkAddressPoints::TRange& r = a.m_pRanges[a.m_uiRangesCount++];
        // The slot may have been used before. Starting from a blank range keeps the push_back
        // below from extending an old line and clears the intervals of the other sides.
        r = DBReader::TLinkAddressPoints::TRange();
        for (const Vec& v : line)
            r.m_vecPoints.push_back(v);
        r.m_uiNumPoints = uint32(line.size());
        // The bounds are stored in the order given, so first > last describes a range numbered
        // against the direction of its line. The returned reference lets a test read back what the
        // code under test did to the interval.
        r.m_Numbers[side] = {first, last};
        return r;
    }
    // The result tells whether the request ran through, not whether anything matched: a query
    // without a fit still returns true, with level 0. Option 0x20 instead of 0x04 leads to the
    // house list.
    bool Check(int32 iso = kDeu, uint8 minTokens = 1, uint8 options = 0x04)
    {
        TLocationData data;
        return m_pMaps->CheckLinkAddress(m_pMatch.get(), options, iso, minTokens, data);
    }
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> out;
        // Reads the counted matches only. Form 1 can fill m_matches[0] and leave the count at 0,
        // so its test looks at that entry directly.
        for (uint32 i = 0; i < m_pMatch->m_matchCount; ++i)
            out.push_back(Str(m_pMatch->m_matches[i].m_text));
        return out;
    }
    // The address line's house number, as the house list and the slash test match against.
    void Typed(const std::u16string& number)
    {
        Token t;
        t.m_text.SetString(number.c_str());
        t.m_bAddressLine = 1;
        // Put at the front, ahead of auxiliary tokens already there. Tests that change the typed
        // number clear the list first, so that one typed number is present at a time.
        m_pTokens->m_auxTokens.insert(m_pTokens->m_auxTokens.begin(), t);
    }

    std::unique_ptr<TAddressMatchInfo> m_pMatch;
};

// The form 2 tests: text matches piece by piece (6) or hyphenated (5), hyphen intervals (4),
// ranges by parity (3, 2), each case its points, ranges, tokens and expected state.
TEST_F(AddressMatching, FormTwoLevels)
{
    struct Case {
        const char* name;
        std::vector<TokenDesc> tokens;
        std::vector<std::pair<std::u16string, uint32>> points;
        uint8 minTokens;
        int32 level;
        std::vector<std::u16string> texts;
        uint64 firstMask;
    };
    // Both bits are needed: Tokens derives the numeric flag from the number bit, and the hyphen
    // bit marks the token as one end of an interval such as 10-20.
    const uint16 kHyphen = CSKeywordTokens::kKindNumber | CSKeywordTokens::kKindHyphenNumber;
    const Case cases[] = {
        {"12 against 12", {{u"12", 12}}, {{u"12", 12}, {u"14", 14}}, 1, 6, {u"12"}, 1},
        // Pieces reach the token test normalised, the hyphen folded to a blank.
        {"10-14 is one piece of the hyphenated test", {{u"10-14", 0}}, {{u"10-14", 0}}, 1, 5,
         {u"10-14"}, 1},
        {"10-14 against 10 and 14: its pieces match exactly", {{u"10", 10}, {u"14", 14}},
         {{u"10-14", 0}}, 2, 6, {u"10-14"}, 3},
        {"12, 14 with two tokens and minTokens 2", {{u"12", 12}, {u"14", 14}},
         {{u"12, 14", 0}, {u"12", 12}}, 2, 6, {u"12, 14"}, 3},
        {"query 10-20: 10 and 19 inside, 20 not", {{u"10", 10, kHyphen}, {u"20", 20, kHyphen}},
         {{u"10", 10}, {u"19", 19}, {u"20", 20}}, 2, 4, {u"10", u"19"}, 3},
    };
    // One map serves all cases. It starts without tokens, as each case sets its own.
    Start(ELocRecordForm::eCompact, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tokens(c.tokens);
        for (const auto& p : c.points)
            Point(p.first, p.second);
        // minTokens decides which points stay: with 2, the point "12" covers just one of the
        // tokens 12 and 14 and is left out, while "12, 14" covers both.
        ASSERT_TRUE(Check(kDeu, c.minTokens));
        EXPECT_EQ(m_pMatch->m_matchLevel, c.level);
        EXPECT_EQ(Texts(), c.texts);
        if (!c.texts.empty()) {
            EXPECT_EQ(m_pMatch->m_matches[0].m_tokenMask, c.firstMask);
            // Source 0 marks a match with an address point. A match from a range has 1, and an
            // estimate has its interpolation level plus 1.
            EXPECT_EQ(m_pMatch->m_matches[0].m_source, 0);
        }
    }
}

// Several blank-separated pieces match only as the generated token of the tokens they cover:
// "3-5 7" fails the exact test on its piece "5" either way; its pieces "3-5" and "7" match the
// tokens, and the text is "3 5 7" normalised, the tokens "3-5" and "7" joined but not "3" and "7".
TEST_F(AddressMatching, HyphenTextWithItsGeneratedToken)
{
    Start(ELocRecordForm::eCompact, {});
    for (bool generated : {false, true}) {
        SCOPED_TRACE(generated);
        Tokens({{generated ? u"3-5" : u"3", 3}, {u"7", 7}});
        Point(u"3-5 7", 0);
        ASSERT_TRUE(Check());
        // Without the joined token nothing fits, and that shows as level 0 and count 0 while Check
        // still succeeds.
        EXPECT_EQ(m_pMatch->m_matchLevel, generated ? 5 : 0);
        EXPECT_EQ(m_pMatch->m_matchCount, generated ? 1u : 0u);
    }
}

// A left range 2-98 gives 13 level 2; a left range 1-99 then gives level 3, clears the first
// match and places 13 beside the street.
TEST_F(AddressMatching, RangesByParity)
{
    Start(ELocRecordForm::eCompact, {{u"13", 13}});
    // 13 is odd and the interval even, so the number lies within the bounds but has the wrong
    // parity. That still counts as a match, at the weaker level 2.
    Range(1, 2, 98, {Vec(0, 0), Vec(9800, 0)});
    ASSERT_TRUE(Check());
    EXPECT_EQ(m_pMatch->m_matchLevel, 2);
    EXPECT_EQ(m_pMatch->m_matchCount, 1u);

    m_pMatch->Reset();
    Range(1, 2, 98, {Vec(0, 0), Vec(9800, 0)});
    // This line is shifted by (100, 500) from the first, so the position and the range ends
    // checked below tell which range placed the match.
    Range(1, 1, 99, {Vec(100, 500), Vec(9900, 500)});
    ASSERT_TRUE(Check());
    EXPECT_EQ(m_pMatch->m_matchLevel, 3);
    ASSERT_EQ(m_pMatch->m_matchCount, 1u);
    const TAddressMatch& m = m_pMatch->m_matches[0];
    EXPECT_EQ(Str(m.m_text), u"13");
    EXPECT_EQ(m.m_side, 1u);
    EXPECT_EQ(m.m_source, 1);
    EXPECT_EQ(m.m_tokenMask, 1u);
    EXPECT_EQ(m.m_rangeStart, Vec(100, 500));
    EXPECT_EQ(m.m_rangeEnd, Vec(9900, 500));
    // 12 / 98 of the way, 288 north of an eastward street on side 1.
    EXPECT_NEAR(m.m_position.x, 100 + 1200, 2);
    EXPECT_EQ(m.m_position.y, 500 + 288);
    EXPECT_TRUE(Str(m_pMatch->m_matches[1].m_text).empty());
}

// Slash numbers of Slovak and Czech streets: the point with most part hits only, and it stands
// once more for the piece test; elsewhere only the piece test matches it.
TEST_F(AddressMatching, SlashNumbersByCountry)
{
    struct Case {
        int32 iso;
        uint32 count;
    } cases[] = {{kSvk, 2}, {kCze, 2}, {kDeu, 1}};
    Start(ELocRecordForm::eCompact, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iso);
        Tokens({{u"1234", 1234}, {u"5", 5}});
        // Both parts of this point have a token, 1234 and 5, while the next point shares only
        // 1234. Two hits beat one, so "1234/7" does not appear in the result.
        Point(u"1234/5", 0);
        Point(u"1234/7", 0);
        ASSERT_TRUE(Check(c.iso, 1));
        EXPECT_EQ(m_pMatch->m_matchLevel, 6);
        // The parentheses matter: they make a vector of count copies of the text, two for Slovakia
        // and Czechia and one for Germany.
        EXPECT_EQ(Texts(), std::vector<std::u16string>(c.count, u"1234/5"));
        EXPECT_EQ(m_pMatch->m_matches[0].m_tokenMask, 3u);
    }
}

// Eleven matching points: ten matches, the level that of the eleventh.
TEST_F(AddressMatching, TenMatchesAtMost)
{
    Start(ELocRecordForm::eCompact, {{u"7", 7}});
    for (int i = 0; i < 10; ++i)
        Point(u"7", 7);
    // This point fits at another level than the ten before it, so the level shows that it was
    // still tested although no slot was left for it.
    Point(u"7-8", 0);
    ASSERT_TRUE(Check());
    EXPECT_EQ(m_pMatch->m_matchCount, 10u);
    EXPECT_EQ(m_pMatch->m_matchLevel, 5);
}

// Two ways through CheckLinkAddress that leave the matches empty: a cancelled request, which
// returns false with error 11, and option 0x20, which fills the result's house list instead.
TEST_F(AddressMatching, CancelledAndHouseListRoads)
{
    Start(ELocRecordForm::eCompact, {{u"7", 7}});
    Point(u"7", 7);
    m_pInfo->Abort();
    EXPECT_FALSE(Check());
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(m_pMatch->m_matchCount, 0u);

    // The aborted state stays with the old search info, so a new one replaces it. The engine holds
    // a plain pointer to that object and must be given the new address, and its error must go back
    // to 0, before the next call.
    m_pInfo.reset(new TLocationSearchInfo);
    m_pInfo->m_input.m_estimateHouseNumbers = false;
    m_pEngine->m_pSearchInfo = m_pInfo.get();
    m_pEngine->m_error = 0;
    // The point "7" added above is still in the match state, as nothing has reset it, and becomes
    // the one house of the list.
    EXPECT_TRUE(Check(kDeu, 1, 0x20));
    EXPECT_EQ(m_pMatch->m_matchCount, 0u); // the house list, not the matching
    ASSERT_EQ(m_pResults->m_houses.size(), 1u);
    EXPECT_EQ(Str(m_pResults->m_houses[0].m_text), u"7");
}

// Form 1: parts at "," and ";" (case folded) give 6, the hyphen text 6, an equal number 4 in the
// first match without counting it, a range 3 the same way.
TEST_F(AddressMatching, FormOne)
{
    const uint16 kHyphen = CSKeywordTokens::kKindNumber | CSKeywordTokens::kKindHyphenNumber;
    struct Case {
        const char* name;
        std::vector<TokenDesc> tokens;
        std::vector<std::pair<std::u16string, uint32>> points;
        bool range;
        int32 level;
        uint32 count;
        std::u16string first;
    };
    // The match keeps the whole text of the point, not the part that fitted: token 12 fits the
    // middle of "10,12;14" and the first match reads "10,12;14". In the last case 20 does not fit,
    // and 13 is found in the range 1-99 of the right side.
    const Case cases[] = {
        {"a part of a list", {{u"12", 12}}, {{u"10,12;14", 0}}, false, 6, 1, u"10,12;14"},
        {"parts compared case folded", {{u"12b", 12}}, {{u"12a; 12B", 0}}, false, 6, 1, u"12a; 12B"},
        {"the hyphen text", {{u"3", 3, kHyphen}, {u"5", 5, kHyphen}}, {{u"3-5", 0}}, false, 6, 1, u"3-5"},
        {"an equal number: level 4, the first match, count 0", {{u"12", 12}}, {{u"12a", 0}}, false, 4, 0, u"12a"},
        {"a number inside the hyphen interval", {{u"3", 3, kHyphen}, {u"9", 9, kHyphen}}, {{u"4", 4}}, false, 4, 0,
         u"4"},
        {"a range when no point fits", {{u"13", 13}}, {{u"20", 20}}, true, 3, 0, u"13"},
    };
    Start(ELocRecordForm::ePlain, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tokens(c.tokens);
        for (const auto& p : c.points)
            Point(p.first, p.second);
        if (c.range)
            Range(2, 1, 99);
        ASSERT_TRUE(Check());
        EXPECT_EQ(m_pMatch->m_matchLevel, c.level);
        EXPECT_EQ(m_pMatch->m_matchCount, c.count);
        // Read without regard to the count, since levels 3 and 4 leave their result here with a
        // count of 0.
        EXPECT_EQ(Str(m_pMatch->m_matches[0].m_text), c.first);
    }
}

// The estimate: level 1 when none, the number and the token's mask, source level + 1; exact only
// without house-number estimation; ten matches stop it; a cancelled request fails with 11.
TEST_F(AddressMatching, InterpolatedMatches)
{
    Start(ELocRecordForm::eCompact, {{u"12", 12}});
    const pz::Envelope<int> tile = m_pMap->NodeEnvelope();
    // The estimate measures distances in metres, so the points need real coordinates within the
    // map's tile, not the small numbers used elsewhere.
    const Vec origin(tile.left + 1000, tile.bottom - 1000);
    Point(u"10", 10, origin);
    Point(u"14", 14, Vec(origin.x + 400, origin.y));
    TLocationData data;
    // Returns true although nothing was estimated: false is kept for a cancelled request, so the
    // level and count must be read to see whether there is a result.
    ASSERT_TRUE(m_pMaps->InterpolateAddressPoint(m_pMatch.get(), data, 1));
    EXPECT_EQ(m_pMatch->m_matchLevel, 0) << "no estimate without the request's consent";

    m_pInfo->m_input.m_estimateHouseNumbers = 1;
    // Mask 2 asks for the second token, and the query has just one, with bit 0. No number is left
    // to estimate.
    EXPECT_TRUE(m_pMaps->InterpolateAddressPoint(m_pMatch.get(), data, 2)) << "a mask of other tokens";
    EXPECT_EQ(m_pMatch->m_matchCount, 0u);
    ASSERT_TRUE(m_pMaps->InterpolateAddressPoint(m_pMatch.get(), data, 1));
    EXPECT_EQ(m_pMatch->m_matchLevel, 1);
    ASSERT_EQ(m_pMatch->m_matchCount, 1u);
    const TAddressMatch& m = m_pMatch->m_matches[0];
    EXPECT_EQ(Str(m.m_text), u"12");
    EXPECT_EQ(m.m_tokenMask, 1u);
    EXPECT_EQ(m.m_source, 2); // interpolation level 1
    // 12 lies (12 - 10) / (14 - 10) = 0.5 of the way between the neighbours, and half of 400 units
    // is 200.
    EXPECT_NEAR(m.m_position.x, origin.x + 200, 2);

    // Sets the limit by hand instead of making ten matches. The call must then succeed and leave
    // the count alone.
    m_pMatch->m_matchCount = 10;
    EXPECT_TRUE(m_pMaps->InterpolateAddressPoint(m_pMatch.get(), data, 1));
    EXPECT_EQ(m_pMatch->m_matchCount, 10u);

    m_pMatch->Reset();
    // The stored number is 0, so the 12 can only come from the leading digits of the text.
    Point(u"12a", 0, origin);
    m_pInfo->m_input.m_estimateHouseNumbers = 0;
    ASSERT_TRUE(m_pMaps->InterpolateAddressPoint(m_pMatch.get(), data, 1));
    ASSERT_EQ(m_pMatch->m_matchCount, 1u) << "a complex number needs no estimation";
    // An exact find has source 0, the same as a point matched by text, whereas the estimate above
    // had 2.
    EXPECT_EQ(m_pMatch->m_matches[0].m_source, 0);
    EXPECT_EQ(m_pMatch->m_matches[0].m_position, origin);

    // Comes last because the abort sticks to the request and would fail the calls after it.
    m_pInfo->Abort();
    EXPECT_FALSE(m_pMaps->InterpolateAddressPoint(m_pMatch.get(), data, 1));
    EXPECT_EQ(m_pEngine->m_error, 11);
}

// ---- Numbers in street names ----

TEST_F(AddressMatching, ProcessStreetName)
{
    struct Case {
        const char* name;
        std::u16string street;
        std::vector<std::u16string> tokens, aux;
        uint8 minScore;
        bool result, flag;
        std::u16string after;
    };
    // The name is taken as a comma list of numbers followed by the rest, and an item's score is
    // held against minScore. With token 14 and minimum 1, "12,14,Main Street" passes over 12,
    // finds 14 and becomes "14". If no item reaches the minimum, the list is cut off and the flag
    // set. At minimum 2 a main token (1) is too weak and an auxiliary one (2) is enough.
    const Case cases[] = {
        {"the item the query names", u"12,14,Main Street", {u"14", u"main", u"street"}, {}, 1, true, false, u"14"},
        {"no item: the list stripped, flagged", u"12,14,Main Street", {u"16"}, {}, 1, false, true, u"Main Street"},
        {"no comma: one item to the end", u"5 Main", {u"7"}, {}, 1, false, true, u""},
        {"no comma, every piece named", u"5 Main", {u"5", u"main"}, {}, 1, true, false, u"5 Main"},
        {"a zero ends the list and goes", u"7,05,Main", {u"9"}, {}, 1, false, true, u"5,Main"},
        {"minimum 0 strips, flag untouched", u"12,14,Main", {u"14"}, {}, 0, false, false, u"Main"},
        {"no number list", u"Main 12", {u"12"}, {}, 1, false, false, u"Main 12"},
        {"a main token scores 1, below 2", u"14,Main", {u"14"}, {}, 2, false, true, u"Main"},
        {"an auxiliary token scores 2", u"14,Main", {u"main"}, {u"14"}, 2, true, false, u"14"},
    };
    Start(ELocRecordForm::eCompact, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pTokens->m_tokens.clear();
        m_pTokens->m_auxTokens.clear();
        for (const std::u16string& t : c.tokens) {
            // Only the text is set, so these tokens are built here rather than with Tokens, which
            // would also give them masks, values and kinds.
            Token k;
            k.m_text.SetString(t.c_str());
            m_pTokens->m_tokens.push_back(k);
        }
        for (const std::u16string& t : c.aux) {
            Token k;
            k.m_text.SetString(t.c_str());
            m_pTokens->m_auxTokens.push_back(k);
        }
        pz::StringW name;
        name.SetString(c.street.c_str());
        bool flag = false;
        // The name is changed in place, so each case starts from a new string and its final text
        // is checked as well as the result.
        EXPECT_EQ(m_pMaps->ProcessStreetName(name, 0, c.minScore, flag), c.result);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(Str(name), c.after);
    }
}

// The number must stand alone in the part of the name before "[". In "112 Main 12 Street [City]"
// the first "12" found is inside 112 and is refused, and the later free-standing 12 is not tried.
TEST_F(AddressMatching, HouseNumberInStreetName)
{
    struct Case {
        std::u16string name, number;
        bool present;
    } cases[] = {
        {u"12 Main Street [City]", u"12", true},     {u"12 Main Street [City]", u"2", false},
        {u"Main12 Street [City]", u"12", false},     {u"Main 12 [City]", u"12", true},
        {u"12 Main Street", u"12", false},           // no "[": no street name
        {u"112 Main 12 Street [City]", u"12", false}, // the first occurrence only
    };
    Start(ELocRecordForm::eCompact, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        TLocationData data;
        data.m_Name.SetString(c.name.c_str());
        // A new, empty cache for each case, so that no case depends on the one before it.
        pz::StringW cache;
        EXPECT_EQ(m_pMaps->IsHouseNumberPresentInStreetName(data, cache, c.number.c_str()), c.present);
    }
}

// ---- The house list ----

class HouseList : public AddressMatching {
protected:
    std::vector<uint32> Numbers() const
    {
        std::vector<uint32> out;
        for (const CSSearchResults::House& h : m_pResults->m_houses)
            out.push_back(h.m_number);
        return out;
    }
    bool List(int32 iso = kDeu)
    {
        TLocationData data;
        // Calls the house list directly, without going through the options of CheckLinkAddress.
        return m_pMaps->CheckLinkHouseArray(m_pMatch.get(), iso, data);
    }
};

TEST_F(HouseList, PointsSortedAndIntervalsWalked)
{
    Start(ELocRecordForm::eCompact, {});
    Point(u"9", 9, Vec(1, 1));
    Point(u"10", 10, Vec(2, 2));
    Point(u"1a", 0, Vec(3, 3));
    ASSERT_TRUE(List());
    ASSERT_EQ(m_pResults->m_houses.size(), 3u);
    // Compared as text, not by value: '1' sorts before '9', and in the second place '0' (0x30)
    // before 'a' (0x61), so 10 comes before 1a and both before 9.
    const char16_t* order[] = {u"10", u"1a", u"9"}; // UTF-16 order
    for (int i = 0; i < 3; ++i) {
        const CSSearchResults::House& h = m_pResults->m_houses[size_t(i)];
        EXPECT_EQ(Str(h.m_text), order[i]);
        EXPECT_EQ(h.m_fromRange, 0);
        EXPECT_EQ(h.m_matchKind, 0);
        EXPECT_EQ(h.m_side, 0);
    }
    EXPECT_EQ(m_pResults->m_houses[0].m_number, 10u);
    // The point was stored with number 0, so the 1 is read from the digits of "1a".
    EXPECT_EQ(m_pResults->m_houses[1].m_number, 1u);

    // The walk starts at the smaller bound and goes in steps of two, so a mixed range 1-10 gives
    // the odd numbers and never 10. A reversed range has its bounds swapped and its house side
    // changed from 1 to 2 or back.
    struct Case {
        const char* name;
        uint32 side, first, last;
        std::vector<uint32> numbers;
        uint8 houseSide;
        double firstFraction; // of the first number along the polyline
    } cases[] = {
        {"left", 1, 10, 20, {10, 12, 14, 16, 18, 20}, 1, 0.0},
        {"left stored reversed", 1, 20, 10, {10, 12, 14, 16, 18, 20}, 2, 1.0},
        {"right", 2, 3, 7, {3, 5, 7}, 2, 0.0},
        {"right stored reversed", 2, 7, 3, {3, 5, 7}, 1, 1.0},
        {"mixed", 0, 1, 10, {1, 3, 5, 7, 9}, 0, 0.0},
        {"equal bounds at the start", 1, 5, 5, {5}, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Houses pile up in the results over several calls, so they are cleared apart from the
        // match state.
        m_pResults->m_houses.clear();
        m_pMatch->Reset();
        DBReader::TLinkAddressPoints::TRange& r = Range(c.side, c.first, c.last, {Vec(0, 0), Vec(10000, 0)});
        ASSERT_TRUE(List());
        EXPECT_EQ(Numbers(), c.numbers);
        // The swap is made in the range itself, not in a copy: 20-10 reads 10-20 after the call.
        EXPECT_EQ(r.m_Numbers[c.side].m_uiFirst, std::min(c.first, c.last));
        EXPECT_EQ(r.m_Numbers[c.side].m_uiLast, std::max(c.first, c.last));
        ASSERT_FALSE(m_pResults->m_houses.empty());
        const CSSearchResults::House& h = m_pResults->m_houses[0];
        EXPECT_EQ(h.m_side, c.houseSide);
        EXPECT_EQ(h.m_fromRange, 1);
        EXPECT_EQ(h.m_matchKind, 1);
        const std::string digits = std::to_string(c.numbers[0]);
        EXPECT_EQ(Str(h.m_text), std::u16string(digits.begin(), digits.end()));
        // For the range stored as 20-10 the smallest number, 10, belongs to the end of the line,
        // so the first house stands at x 10000.
        EXPECT_NEAR(h.m_position.x, 10000 * c.firstFraction, 2);
        EXPECT_EQ(h.m_position.y, c.houseSide == 1 ? 288 : c.houseSide == 2 ? -288 : 0);
    }
}

TEST_F(HouseList, RefusedHouseEndsThatWalk)
{
    Start(ELocRecordForm::eCompact, {});
    Range(1, 1, 9);
    Range(1, 11, 13);
    int calls = 0;
    // Refuses the second house offered and lets other operations have their neutral result. The
    // first range offers 1, then 3, which is refused, so 5, 7 and 9 are not offered. The second
    // range still gives 11 and 13.
    CSSearchResults::Hooks() = [&calls](CSSearchResults&, const char* op, bool neutral) {
        return std::string(op) == "AddHn" ? ++calls != 2 : neutral;
    };
    ASSERT_TRUE(List());
    EXPECT_EQ(Numbers(), (std::vector<uint32>{1, 11, 13}));
}

// The typed number restricts the walk; without an exact fit a placed estimate is added, a Czech
// slash number fits by either part and is exact.
TEST_F(HouseList, TypedNumberAndEstimate)
{
    Start(ELocRecordForm::eCompact, {});
    m_pInfo->m_input.m_estimateHouseNumbers = 1;
    const pz::Envelope<int> tile = m_pMap->NodeEnvelope();
    const Vec origin(tile.left + 1000, tile.bottom - 1000);
    Typed(u"7");
    // Neither 5 nor 9 fits the typed 7, so neither is listed, but they serve as neighbours: 7 is
    // (7 - 5) / (9 - 5) = 0.5 of the way, 200 units from the origin.
    Point(u"5", 5, origin);
    Point(u"9", 9, Vec(origin.x + 400, origin.y));
    ASSERT_TRUE(List());
    ASSERT_EQ(Numbers(), std::vector<uint32>{7});
    const CSSearchResults::House& h = m_pResults->m_houses[0];
    EXPECT_EQ(Str(h.m_text), u"7");
    EXPECT_EQ(h.m_fromRange, 0);
    EXPECT_EQ(h.m_matchKind, 2); // interpolation level 1
    EXPECT_NEAR(h.m_position.x, origin.x + 200, 2);

    m_pResults->m_houses.clear();
    m_pMatch->Reset();
    Point(u"7", 7, origin);
    Point(u"9", 9, origin);
    ASSERT_TRUE(List());
    EXPECT_EQ(Numbers(), std::vector<uint32>{7}) << "an exact fit adds no estimate";

    m_pTokens->m_auxTokens.clear();
    Typed(u"12");
    for (int32 iso : {kCze, kDeu}) {
        SCOPED_TRACE(iso);
        m_pResults->m_houses.clear();
        m_pMatch->Reset();
        // The typed 12 is the second part, while the stored number is the first, 1520. A fit
        // therefore needs the text to be split at the slash, which depends on the country.
        Point(u"1520/12", 1520, origin);
        Point(u"9", 9, Vec(origin.x + 400, origin.y));
        ASSERT_TRUE(List(iso));
        if (iso == kCze) {
            ASSERT_EQ(m_pResults->m_houses.size(), 1u);
            EXPECT_EQ(Str(m_pResults->m_houses[0].m_text), u"1520/12");
        } else {
            // An estimate may still be listed here, so the test demands only that the first house,
            // if there is one, is no exact fit.
            EXPECT_TRUE(m_pResults->m_houses.empty() || m_pResults->m_houses[0].m_matchKind != 0)
                << "no slash fit outside the two countries";
        }
    }
}

// Downloaded intervals reach 2^32: the walk visits only the numbers that can start with the typed
// one, ends at the top of 32 bits and agrees with walking every number on small intervals.
TEST_F(HouseList, WalkBoundedByTheTypedNumber)
{
    Start(ELocRecordForm::eCompact, {});
    // "0" can start no number but 0 itself, which only the interval from 0 holds, and "x" starts
    // none, so the list stays empty.
    const std::u16string typedCases[] = {u"1", u"12", u"7", u"0", u"305", u"x"};
    const std::pair<uint32, uint32> intervals[] = {{1, 999}, {2, 2000}, {0, 10}, {95, 3105}, {12, 12}};
    for (const std::u16string& typed : typedCases) {
        for (const auto& iv : intervals) {
            SCOPED_TRACE(std::string(typed.begin(), typed.end()) + " " + std::to_string(iv.first));
            m_pTokens->m_auxTokens.clear();
            Typed(typed);
            m_pResults->m_houses.clear();
            m_pMatch->Reset();
            Range(0, iv.first, iv.second);
            ASSERT_TRUE(List());
            std::vector<uint32> expected;
            // The plain walk to compare with: every second number from the lower bound, kept if
            // its digits begin with the typed text. For 305 and 95-3105 that gives 305, 3051,
            // 3053, 3055, 3057 and 3059.
            for (uint64 n = iv.first; n <= iv.second; n += 2) {
                const std::string s = std::to_string(n);
                if (s.compare(0, typed.size(), std::string(typed.begin(), typed.end())) == 0)
                    expected.push_back(uint32(n));
            }
            EXPECT_EQ(Numbers(), expected);
        }
    }

    m_pTokens->m_auxTokens.clear();
    Typed(u"42949");
    m_pResults->m_houses.clear();
    m_pMatch->Reset();
    // The interval holds 2^31 odd numbers, far too many to visit one by one, so the list must go
    // straight to the blocks that begin with 42949.
    Range(1, 1, 0xFFFFFFFFu);
    ASSERT_TRUE(List());
    // 42949, 429491 .. 429499, ..., 4294900001 .. 4294967295: odd numbers only.
    EXPECT_EQ(m_pResults->m_houses.size(), 1u + 5 + 50 + 500 + 5000 + 33648);
    // The last number is the largest that 32 bits hold. The walk has to end on it, as adding 2
    // would wrap round to 1 and start again.
    EXPECT_EQ(m_pResults->m_houses.back().m_number, 0xFFFFFFFFu);

    m_pTokens->m_auxTokens.clear();
    m_pResults->m_houses.clear();
    m_pMatch->Reset();
    Range(2, 0, 0xFFFFFFFEu);
    ASSERT_TRUE(List());
    // With nothing typed the list stops at 65535 houses, although the interval holds 2^31 even
    // numbers.
    EXPECT_EQ(m_pResults->m_houses.size(), 65535u) << "every number fits without a typed one";

    m_pResults->m_houses.clear();
    m_pMatch->Reset();
    Range(2, 0, 0xFFFFFFFEu);
    m_pInfo->Abort();
    EXPECT_FALSE(List());
    EXPECT_EQ(m_pEngine->m_error, 11);
    // The cancelled walk stops before the limit. Houses listed up to then may remain, so the test
    // does not ask for an empty list.
    EXPECT_LT(m_pResults->m_houses.size(), 65535u);
}

// ---- House positions ----

TEST_F(AddressMatching, FootLocationSwapsTheLinkIds)
{
    Start(ELocRecordForm::eCompact, {});
    TLocationData data;
    data.m_contourIds.push_back(uint64(5) << 32 | 77);
    const Vec at(10, 20);
    // The position comes back unchanged, but the call also alters the caller's data: it exchanges
    // the upper and lower 32 bits of the link id. A second call restores the first order, so it
    // matters how often it is called.
    EXPECT_EQ(m_pMaps->GetHNFootLocation(data, at), at);
    EXPECT_EQ(data.m_contourIds[0], uint64(77) << 32 | 5);
    m_pMaps->GetHNFootLocation(data, at);
    EXPECT_EQ(data.m_contourIds[0], uint64(5) << 32 | 77);
}

// The function is static and needs no map, so this test does without the fixture.
TEST(AdjustLinkHNPosition, MovesBesideTheSegment)
{
    struct Case {
        Vec a, b;
        int32 side;
        Vec moved;
    } cases[] = {
        {Vec(0, 0), Vec(100, 0), 2, Vec(0, -288)},
        {Vec(0, 0), Vec(100, 0), 1, Vec(0, 288)},
        {Vec(0, 0), Vec(0, 100), 2, Vec(288, 0)},
        {Vec(0, 0), Vec(100, 100), 2, Vec(203, -203)}, // 288 / sqrt 2, truncated
    };
    for (const Case& c : cases) {
        // Starting from zero, the result is the shift itself. For side 2 it is 288 units to the
        // right of the direction from a to b, that is along (dy, -dx), and for side 1 the
        // opposite. On the diagonal 288 / 1.414 = 203.6 is cut towards zero in both axes, giving
        // 203 and -203, not -204.
        Vec p(0, 0);
        const Vec segment[2] = {c.a, c.b};
        CSSearchMaps::AdjustLinkHNPosition(p, segment, c.side);
        EXPECT_EQ(p, c.moved) << c.side;
    }
}

} // namespace
