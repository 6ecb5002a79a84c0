// Corrections of the token matching over a whole result set: prefix-only component matches
// withdrawn beside full ones, name hits passed to unmatched points of interest and streets,
// partial results dropped beside exact ones, and the required-word check of localities; over
// hand-built records and a reader whose abbreviation pairs the tests give.
#include "support/ComposedNameSupport.h"
#include "support/PlatformFixture.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qortest::ComposedNameMatcher;

namespace resultresolve_test {

// Builds small result sets, runs one correcting method of CSSearchResults over them and reads the
// changed records back by index. ResolveSubstringMatches takes the records themselves;
// ResolvePartiallyMatchedTokens and FilterFuzzyResults work through m_resultRefs, so Refs() has to
// follow the last Add(). Rank 120 marks a dropped record throughout: it lends its matches to no
// other record, and FilterFuzzyResults drops a record by giving it that rank. Since the
// corrections depend on neighbouring records, the tests mostly pair a record that should change
// with near copies that should not.
struct TRecord {
    const char16_t* name;
    uint8 type;
    uint16 category;
    uint16 subCategory;
    uint8 flags;  // component match flags
    uint8 prefix; // prefix-only ones among them
    uint32 nameHits;
    uint8 rank;
};

class ResultResolve : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The platform comes up before the matcher and the records use it, and TearDown() releases
        // them before it shuts the platform down.
        PlatformTest::SetUp();
        // (component word, query word): "st" and "rd" are the map's abbreviation words.
        m_pMatcher.reset(new ComposedNameMatcher(std::vector<std::pair<std::string, std::string>>{{"st", "saint"}, {"rd", "road"}}));
        ASSERT_TRUE(m_pMatcher->IsValid());
    }
    void TearDown() override
    {
        // The references are iterators into m_Records and are held by the matcher's results, so
        // they are cleared while both still exist.
        Results().m_resultRefs.clear();
        m_pMatcher.reset();
        m_pRecords.reset(); // its blocks go before the platform's shut-down
        PlatformTest::TearDown();
    }
    CSSearchResults& Results() { return m_pMatcher->Results(); }
    // Stores a copy and returns the stored record, so that a test can set further fields on it.
    // The name hits are entered as total hits too; a test that needs the two to differ changes
    // TokenHits afterwards.
    TLocationData& Add(const TRecord& d)
    {
        TLocationData r;
        r.m_Name = d.name;
        sresult::Type(r) = d.type;
        sresult::Category(r) = d.category;
        sresult::SubCategory(r) = d.subCategory;
        sresult::ComponentMatchFlags(r) = d.flags;
        sresult::ComponentPrefixMatch(r) = d.prefix;
        sresult::NameTokenHits(r) = d.nameHits;
        sresult::TokenHits(r) = d.nameHits;
        // The component count follows from the flags: 0x41 has two bits set and gives 2.
        sresult::MatchedComponents(r) = uint8(__builtin_popcount(d.flags));
        sresult::Rank(r) = d.rank;
        m_Records.push_back(r);
        return m_Records.back();
    }
    // One reference per record, in order.
    void Refs()
    {
        Results().m_resultRefs.clear();
        for (auto it = m_Records.begin(); it != m_Records.end(); ++it)
            Results().m_resultRefs.push_back(it);
    }
    TLocationData& At(size_t i) { return m_Records[i]; }
    std::unique_ptr<ComposedNameMatcher> m_pMatcher;
    std::unique_ptr<pz::deque<TLocationData>> m_pRecords{new pz::deque<TLocationData>()};
    // Bound to the deque that m_pRecords owns, so it has to be declared after it, and it must not
    // be used once TearDown() has reset the owner.
    pz::deque<TLocationData>& m_Records = *m_pRecords;
};

TEST_F(ResultResolve, PrefixOnlyComponentMatchesGoBesideFullOnes)
{
    // Runs through the six flags 0x01 to 0x20. 0x40 is kept out of the loop, because it serves as
    // the second, untouched match of record A.
    for (uint8 flag = 0x01; flag <= 0x20; flag = uint8(flag << 1)) {
        m_Records.clear();
        Add({u"A", 12, 1, 0, uint8(flag | 0x40), flag, 3, 50});       // prefix only
        Add({u"B", 12, 1, 0, flag, 0, 1, 50});                        // full
        Add({u"C", 12, 1, 0, flag, flag, 1, 50});                     // prefix only, count 0 below
        Add({u"D", 12, 1, 0, flag, flag, 1, 120});                    // dropped: left alone
        for (size_t i = 0; i < m_Records.size(); ++i)
            sresult::AllTokensMatched(At(i)) = 1;
        // The flag is set but the count is 0. Lowering it would wrap the uint8 to 255, so the
        // method must test it first.
        sresult::MatchedComponents(At(2)) = 0;
        ASSERT_TRUE(Results().ResolveSubstringMatches(m_Records));
        EXPECT_EQ(sresult::ComponentMatchFlags(At(0)), 0x40) << int(flag);
        // Record A began with two components, the tested flag and 0x40. B holds the flag in full,
        // so A loses it, its count falls from 2 to 1 and it no longer counts as matching all
        // tokens.
        EXPECT_EQ(sresult::MatchedComponents(At(0)), 1) << int(flag);
        EXPECT_EQ(sresult::AllTokensMatched(At(0)), 0) << int(flag);
        EXPECT_EQ(sresult::ComponentPrefixMatch(At(0)), flag) << "the prefix bits stay";
        EXPECT_EQ(sresult::TokenHits(At(0)), 3u) << "the hit masks stay";
        EXPECT_EQ(sresult::NameTokenHits(At(0)), 3u);
        EXPECT_EQ(sresult::ComponentMatchFlags(At(1)), flag);
        EXPECT_EQ(sresult::AllTokensMatched(At(1)), 1);
        EXPECT_EQ(sresult::ComponentMatchFlags(At(2)), 0);
        EXPECT_EQ(sresult::MatchedComponents(At(2)), 0) << "a count of 0 is not lowered";
        EXPECT_EQ(sresult::ComponentMatchFlags(At(3)), flag);
        EXPECT_EQ(sresult::MatchedComponents(At(3)), 1);

        // Without a full match, or with one only in a dropped record, the prefix matches stay.
        for (const uint8 fullRank : {uint8(120), uint8(0)}) {
            m_Records.clear();
            Add({u"A", 12, 1, 0, flag, flag, 1, 50});
            Add({u"B", 12, 1, 0, flag, 0, 1, fullRank});
            // The rotated flag differs from the tested one in each round: 0x01 becomes 0x02, and
            // 0x20 becomes 0x41.
            if (fullRank == 0)
                sresult::ComponentMatchFlags(At(1)) = uint8(flag << 1 | flag >> 5); // another flag
            ASSERT_TRUE(Results().ResolveSubstringMatches(m_Records));
            EXPECT_EQ(sresult::ComponentMatchFlags(At(0)), flag) << int(flag) << " " << int(fullRank);
        }
    }
}

// Two restaurants of one category: one named as the query word, one whose name only starts with
// it; the second loses its main-name match. Matched by the token matching itself.
TEST_F(ResultResolve, MainNamePrefixMatchesGoByTypeAndCategory)
{
    m_pMatcher->SetWords({u"Pizza"});
    pz::vector<pz::StringW> words, aux;
    unsigned full = 0, auxMask = 0;
    // Fills the word lists and masks that MatchTokensOnObject takes below, so it has to run after
    // SetWords.
    Results().GenerateTokenList(words, full, aux, auxMask);
    Candidate c;
    // Bit 0 stands for the only query token, "Pizza".
    c.m_tokenMask = c.m_objectTokenMask = 1;
    const TRecord records[] = {
        {u"Pizza [x;y;;;z;ITA]", 12, 7, 0, 0, 0, 0, 70},     // full
        {u"Pizzaland [x;y;;;z;ITA]", 12, 7, 0, 0, 0, 0, 70}, // prefix only: goes
        {u"Pizzaland [x;y;;;z;ITA]", 12, 8, 0, 0, 0, 0, 70}, // another category: stays
        {u"Pizzaland [x;y;;;z;ITA]", 11, 7, 0, 0, 0, 0, 70}, // another type: stays
        {u"Pizza [x;y;;;z;ITA]", 11, 9, 0, 0, 0, 0, 120},    // dropped: counts for nobody
        {u"Pizzaland [x;y;;;z;ITA]", 11, 9, 0, 0, 0, 0, 70}, // stays
        {u"Pizzaland [x;y;;;z;ITA]", 12, 7, 0, 0, 0, 0, 120}, // dropped: left alone
    };
    for (const TRecord& d : records)
        ASSERT_TRUE(Results().MatchTokensOnObject(Add(d), c, words, full, aux, auxMask));
    // These checks secure the starting point: both names have the main-name match 0x40, but only
    // "Pizzaland" has it as a prefix. Without that difference the correction below would prove
    // nothing.
    ASSERT_EQ(sresult::ComponentMatchFlags(At(0)), 0x40);
    ASSERT_EQ(sresult::ComponentPrefixMatch(At(0)), 0);
    ASSERT_EQ(sresult::ComponentPrefixMatch(At(1)), 0x40);
    ASSERT_EQ(sresult::AllTokensMatched(At(1)), 1);

    ASSERT_TRUE(Results().ResolveSubstringMatches(m_Records));
    EXPECT_EQ(sresult::ComponentMatchFlags(At(0)), 0x40);
    // "Pizza" with the same type 12 and category 7 has the full match, so "Pizzaland" loses its
    // own. The prefix mark stays as a trace of how the match came about.
    EXPECT_EQ(sresult::ComponentMatchFlags(At(1)), 0);
    EXPECT_EQ(sresult::MatchedComponents(At(1)), 0);
    EXPECT_EQ(sresult::AllTokensMatched(At(1)), 0);
    EXPECT_EQ(sresult::ComponentPrefixMatch(At(1)), 0x40);
    for (size_t i : {2u, 3u, 5u, 6u})
        EXPECT_EQ(sresult::ComponentMatchFlags(At(i)), 0x40) << i;
}

TEST_F(ResultResolve, UnmatchedNamesInheritTheHitsOfAMatchedNameOfTheirKind)
{
    // The tokens have the bits 1, 2, 4 and 8. With "x" excluded, a record has all tokens once its
    // hits cover 7.
    m_pMatcher->SetWords({u"central", u"station", u"east", u"x"});
    m_pMatcher->Tokens().m_tokens[3].m_bExcluded = 1; // not in the all-tokens mask
    const TRecord records[] = {
        {u"Central Station [a;b;;;c;DEU]", 12, 20, 3, 0x40, 0, 3, 70},
        {u"Central Station East [a;b;;;c;DEU]", 12, 20, 3, 0x01, 0, 0, 70},   // inherits
        {u"Central Station East [a;b;;;c;DEU]", 12, 20, 4, 0, 0, 0, 70},      // another subcategory
        {u"Central Station North [a;b;;;c;DEU]", 11, 20, 3, 0, 0, 0, 70},     // type 11 is 12
        {u"<Zentrum> Central Station West [a]", 12, 20, 3, 0x20, 0x20, 0, 70}, // alternative name matched
        {u"Central Station South", 12, 20, 3, 0, 0, 0, 70},                   // no admin block
        {u"Central Station East [a;b;;;c;DEU]", 3, 20, 3, 0, 0, 0, 70},       // no point of interest
        {u"Central Station [a]", 12, 30, 1, 0x40, 0, 3, 120},                 // dropped first
        {u"Central Station East [a]", 12, 30, 1, 0, 0, 0, 70},
    };
    for (const TRecord& d : records)
        Add(d);
    // Kept out of the name hits on purpose: joined with the inherited 3 it gives 7, which covers
    // all tokens that count.
    sresult::TokenHits(At(1)) = 4; // "east" through its tail
    Refs();
    ASSERT_TRUE(Results().ResolvePartiallyMatchedTokens());
    // The record of rank 120 stays in the deque, only its reference is removed. That happens
    // before names are compared, so the last record finds no donor of its kind.
    EXPECT_EQ(Results().m_resultRefs.size(), m_Records.size() - 1) << "the dropped record's reference goes";

    EXPECT_EQ(sresult::NameTokenHits(At(1)), 3u);
    EXPECT_EQ(sresult::TokenHits(At(1)), 7u);
    EXPECT_EQ(sresult::ComponentMatchFlags(At(1)), 0x41);
    // The inherited main-name flag 0x40 joins the existing 0x01, which makes two components.
    EXPECT_EQ(sresult::MatchedComponents(At(1)), 2);
    EXPECT_EQ(sresult::AllTokensMatched(At(1)), 1) << "every token not excluded is hit";
    EXPECT_EQ(sresult::ComponentMatchFlags(At(2)), 0);
    EXPECT_EQ(sresult::NameTokenHits(At(2)), 0u);
    EXPECT_EQ(sresult::NameTokenHits(At(3)), 3u);
    // This record inherits 3 as well but has no hit for "east", so bit 4 is still open.
    EXPECT_EQ(sresult::AllTokensMatched(At(3)), 0);
    EXPECT_EQ(sresult::NameTokenHits(At(4)), 3u);
    EXPECT_EQ(sresult::ComponentMatchFlags(At(4)), 0x60);
    // The alternative name (0x20) was counted already, so adding 0x40 does not raise the count.
    EXPECT_EQ(sresult::MatchedComponents(At(4)), 1) << "the two names of one object count once";
    EXPECT_EQ(sresult::NameTokenHits(At(5)), 0u);
    EXPECT_EQ(sresult::NameTokenHits(At(6)), 0u);
    EXPECT_EQ(sresult::NameTokenHits(At(8)), 0u);
}

TEST_F(ResultResolve, AcceptanceOfAMatchedName)
{
    struct Case {
        const char* name;
        const char16_t* matched;
        const char16_t* unmatched;
        uint8 type; // of both
        bool accepted;
    };
    // A name is accepted if it stands at the start or end of the other as plain text, or if its
    // words do so with the pairs st/saint and rd/road taken as equal. A street with an
    // abbreviation word at both ends, such as "St George Rd", accepts only whole words from its
    // start: "Saint George" passes, "George Rd" and "St Geo" do not.
    const Case cases[] = {
        {"at the start, inside a word", u"Central", u"Centralbahnhof Nord", 12, true},
        {"at the end, inside a word", u"Station", u"Hauptstation", 12, true},
        {"in the middle", u"tral sta", u"Central Station East", 12, false},
        {"word prefix through a pair", u"Saint George", u"St George Hotel", 12, true},
        {"word suffix through a pair", u"Saint George", u"Hotel St George", 12, true},
        {"neither", u"Saint Paul", u"St George", 12, false},
        {"a longer matched name", u"Saint George Hotel", u"St George", 12, false},
        {"the main name after \">\"", u"Gare", u"<Central> Gare de Lyon", 12, true},
        {"a street at its end", u"George Rd", u"Old George Rd", 255, true},
        {"a street only begun by an abbreviation word", u"George Lane", u"St George Lane", 255, true},
        {"a framed street: no substring", u"George Rd", u"St George Rd", 255, false},
        {"a framed street: no word suffix", u"George Road", u"St George Rd", 255, false},
        {"a framed street: a word prefix", u"Saint George", u"St George Rd", 255, true},
        {"a framed street: a plain prefix is no word prefix", u"St Geo", u"St George Rd", 255, false},
        {"one abbreviation word frames nothing", u"T", u"St", 255, true},
    };
    for (const Case& c : cases) {
        m_Records.clear();
        // The admin block is added because a name without one does not inherit, as the previous
        // test shows. The strings are locals since TRecord keeps only a pointer, which must stay
        // valid until Add() has run.
        const std::u16string matched = std::u16string(c.matched) + u" [a]";
        const std::u16string unmatched = std::u16string(c.unmatched) + u" [a]";
        Add({matched.c_str(), c.type, 5, 2, 0x40, 0, 6, 70});
        Add({unmatched.c_str(), c.type, 5, 2, 0, 0, 0, 70});
        Refs();
        ASSERT_TRUE(Results().ResolvePartiallyMatchedTokens()) << c.name;
        EXPECT_EQ(sresult::NameTokenHits(At(1)), c.accepted ? 6u : 0u) << c.name;
        EXPECT_EQ(sresult::ComponentMatchFlags(At(1)), c.accepted ? 0x40 : 0) << c.name;
    }

    // Entries of one kind are tried until one accepts; only its hits are taken.
    m_Records.clear();
    // All three donors share one kind, with hits 4, 3 and 8. The first does not fit "Central
    // Station East" and the second does, so the result is exactly 3 with no bits of the others.
    Add({u"North Gate [a]", 12, 5, 2, 0x40, 0, 4, 70});
    Add({u"Central Station [a]", 12, 5, 2, 0x40, 0, 3, 70});
    Add({u"North Gate [a]", 12, 5, 2, 0x40, 0, 8, 70});
    Add({u"Central Station East [a]", 12, 5, 2, 0, 0, 0, 70});
    Refs();
    ASSERT_TRUE(Results().ResolvePartiallyMatchedTokens());
    EXPECT_EQ(sresult::NameTokenHits(At(3)), 3u);
}

// Special points of interest (rank 90, type 12, categories 18, 116, 117, 176, 217 to 220) stand
// for one kind (12, 18, 0): streets fall back to it, and the special ones never inherit.
TEST_F(ResultResolve, SpecialPointsOfInterestAndTheStreetFallback)
{
    for (const uint16 category : {18, 116, 117, 176, 217, 218, 219, 220, 221}) {
        m_Records.clear();
        // 221 is the counter-check: it is no special category, so its record is filed under its
        // own kind (12, 221, 7), and the expectations for the street and the two plain records
        // turn round.
        const bool special = category != 221;
        Add({u"Gare du Nord [a]", 12, category, 7, 0x40, 0, 1, 90});
        Add({u"Gare du Nord Rue [a]", 255, 5, 9, 0, 0, 0, 50});        // a street of no matched kind
        Add({u"Gare du Nord Est [a]", 12, 117, 0, 0, 0, 0, 90});       // special: never inherits
        Add({u"Gare du Nord Ouest [a]", 12, 18, 0, 0, 0, 0, 70});      // not special: kind (12, 18, 0)
        Add({u"Gare du Nord Sud [a]", 12, category, 7, 0, 0, 0, 70});  // the special one's own key
        Refs();
        ASSERT_TRUE(Results().ResolvePartiallyMatchedTokens());
        // The street's own kind (255, 5, 9) has no donor, so it looks under (12, 18, 0), where
        // only a special record is filed.
        EXPECT_EQ(sresult::NameTokenHits(At(1)), special ? 1u : 0u) << category;
        EXPECT_EQ(sresult::NameTokenHits(At(2)), 0u) << category;
        EXPECT_EQ(sresult::NameTokenHits(At(3)), special ? 1u : 0u) << category;
        // A special record is not filed under its own category and subcategory, so this record
        // with the key (12, category, 7) finds no donor. Even category 18 differs, by its
        // subcategory 7.
        EXPECT_EQ(sresult::NameTokenHits(At(4)), special ? 0u : 1u) << category;
    }
}

TEST_F(ResultResolve, AbortsGiveElevenAndFalse)
{
    Add({u"Central Station [a]", 12, 5, 2, 0x40, 0, 3, 70});
    Add({u"Central Station East [a]", 12, 5, 2, 0, 0, 0, 70});
    Refs();
    // Set before the call, so the method has to notice it before any hits are passed on; the
    // second record would otherwise inherit 3.
    m_pMatcher->Info().Abort();
    EXPECT_FALSE(Results().ResolvePartiallyMatchedTokens());
    EXPECT_EQ(m_pMatcher->Engine().m_error, 11);
    EXPECT_EQ(sresult::NameTokenHits(At(1)), 0u);
}

TEST_F(ResultResolve, FilterFuzzyResultsBesideExactOnes)
{
    struct R {
        uint8 rank;
        bool fuzzy, fuzzy2;
        int32 distance;
        uint8 priority;
        uint8 after;
    };
    struct Case {
        const char* name;
        std::vector<R> records;
    };
    // The distance limit is exclusive and signed: 100001 goes, while 100000 and -200000 stay.
    // Priority 4 does not save a record of rank 90, but at rank 8 any of the tested priorities
    // other than 0 does. An exact record helps only against its own rank, so the one at 91 leaves
    // the partial record at 90 in place.
    const Case cases[] = {
        {"rank 90: partial ones beyond 100 km go",
         {{90, false, false, 5, 0, 90},
          {90, true, false, 100001, 0, 120},
          {90, false, true, 100001, 4, 120},
          {90, true, true, 100000, 0, 90},
          {90, true, false, -200000, 0, 90}}},
        {"rank 90 without an exact one", {{90, true, false, 900000, 0, 90}, {91, false, false, 0, 0, 91}}},
        {"rank 8: partial ones without priority go",
         {{8, false, false, 0, 0, 8}, {8, true, false, 0, 0, 120}, {8, false, true, 0, 1, 8}, {8, true, true, 0, 2, 8}}},
        {"rank 8 without an exact one", {{8, true, false, 0, 0, 8}, {90, false, false, 0, 0, 90}}},
        {"the ranks do not mix",
         {{8, false, false, 0, 0, 8}, {90, true, false, 200000, 0, 90}, {8, true, false, 0, 0, 120}}},
    };
    for (const Case& c : cases) {
        m_Records.clear();
        for (const R& d : c.records) {
            TLocationData& r = Add({u"X [a]", 12, 1, 0, 0, 0, 0, d.rank});
            sresult::FuzzyMatch(r) = d.fuzzy;
            sresult::FuzzyMatch2(r) = d.fuzzy2;
            sresult::PriorityFlags(r) = d.priority;
            r.m_distance = d.distance;
        }
        Refs();
        ASSERT_TRUE(Results().FilterFuzzyResults()) << c.name;
        for (size_t i = 0; i < c.records.size(); ++i)
            EXPECT_EQ(int(sresult::Rank(At(i))), int(c.records[i].after)) << c.name << " record " << i;
    }

    // The abort test comes between the two classes.
    m_Records.clear();
    for (const uint8 rank : {90, 90, 8, 8}) {
        TLocationData& r = Add({u"X [a]", 12, 1, 0, 0, 0, 0, rank});
        r.m_distance = 200000;
        // The size has already grown by the new record, so the second and the fourth are marked
        // partial: one beside an exact record of rank 90, one beside an exact record of rank 8.
        sresult::FuzzyMatch(r) = m_Records.size() % 2 == 0;
    }
    Refs();
    m_pMatcher->Info().Abort();
    EXPECT_FALSE(Results().FilterFuzzyResults());
    EXPECT_EQ(m_pMatcher->Engine().m_error, 11);
    // The class of rank 90 was finished before the abort was noticed, so its partial record is
    // dropped, while the one of rank 8 keeps its rank.
    EXPECT_EQ(int(sresult::Rank(At(1))), 120);
    EXPECT_EQ(int(sresult::Rank(At(3))), 8);
    // An empty list is done before any test.
    Results().m_resultRefs.clear();
    // The abort request is still set, so true can only come from returning ahead of the test.
    EXPECT_TRUE(Results().FilterFuzzyResults());
}

TEST_F(ResultResolve, ValidateMainTokenHits)
{
    struct Case {
        const char* name;
        const char16_t* text;
        unsigned mask;
        bool valid;
    };
    const Case cases[] = {
        {"mask 0", u"no markers", 0, true},
        {"no \"[\"", u"Main Street", 1, false},
        {"a word of the name, ignoring case", u" main street [x]", 1, true},
        {"only the name part counts", u"Main Street [Ulm]", 4, false},
        {"a whole word only", u"Mainstreet [x]", 2, false},
        {"words cut at the separators", u"Main-Street [x]", 2, true},
        {"an excluded token counts", u"Neu Ulm [x]", 4, true},
        {"a token of several bits", u"Alte Post [x]", 0x40, true},
        {"the token's text as it is", u"Lange strasse [x]", 8, false},
        {"simple case mapping", u"Lange STRA\u00DFE [x]", 8, true},
        {"no token selected", u"Main [x]", 0x100, false},
    };
    m_pMatcher->SetWords({u"MAIN", u"Street", u"ulm", u"Stra\u00DFe", u"x", u"Post"});
    m_pMatcher->Tokens().m_tokens[2].m_bExcluded = 1;
    // The token now covers two bits, so mask 0x40 selects it although it shares only one of them.
    m_pMatcher->Tokens().m_tokens[5].m_mask = 0x60;
    for (const Case& c : cases) {
        pz::StringW text(c.text);
        EXPECT_EQ(Results().ValidateMainTokenHits(text, c.mask), c.valid) << c.name;
    }
}

} // namespace resultresolve_test
