// Token matching on result records: the query word list, the walk over a component's words,
// the components of a composed name and the country-code patch, over hand-built names and a
// reader whose abbreviation pairs and conjunctions each test sets.
#include "support/AssertionLines.h"
#include "support/ComposedNameSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

using qortest::ComposedNameMatcher;

namespace resultmatch_test {

std::u16string Text(const pz::StringW& s) { return std::u16string(s.GetPtr()); }

std::vector<std::u16string> Texts(const pz::vector<pz::StringW>& list)
{
    std::vector<std::u16string> out;
    for (const pz::StringW& s : list)
        out.push_back(Text(s));
    return out;
}

pz::vector<pz::StringW> Words(const std::vector<std::u16string>& words)
{
    pz::vector<pz::StringW> out;
    // As the word list has them: normalised with the pairs folded.
    for (const std::u16string& w : words) {
        pz::StringW word(w.c_str());
        word.Normalize(false);
        out.push_back(word);
    }
    return out;
}

class ResultMatch : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_pMatcher.reset();
        PlatformTest::TearDown();
    }
    ComposedNameMatcher& Matcher(const std::vector<std::pair<std::string, std::string>>& pairs = {},
                                 const std::vector<std::string>& conjunctions = {})
    {
        m_pMatcher.reset(new ComposedNameMatcher(pairs, conjunctions));
        EXPECT_TRUE(m_pMatcher->IsValid());
        return *m_pMatcher;
    }
    std::unique_ptr<ComposedNameMatcher> m_pMatcher;
};

TEST_F(ResultMatch, TokenListNormalisesAndLeavesExcludedTokensOut)
{
    ComposedNameMatcher& m = Matcher();
    m.SetWords({u"M\u00FCller", u"-Strasse-", u"abcdefghijklmnopqrstuvwxyz0123", u"Hotel", u"Cafe", u"GBR", u"Ort"});
    m.LinkAux(3, 0x20);   // a category token
    m.LinkAux(4, 0x40);   // a subcategory token
    m.LinkAux(6, 0x0001); // a plain auxiliary word: no auxiliary word
    m.Tokens().m_tokens[5].m_bExcluded = 1;
    // A link past the auxiliary list names nothing.
    m.Tokens().m_tokens[1].m_nextAux = 200;

    pz::vector<pz::StringW> words, aux;
    unsigned full = 0xDEAD, auxMask = 0xBEEF;
    words.push_back(pz::StringW(u"stale"));
    m.Results().GenerateTokenList(words, full, aux, auxMask);
    EXPECT_EQ(Texts(words), (std::vector<std::u16string>{u"muller", u"strase", u"abcdefghijklmnopqrstuvwx", u"hotel",
                                                         u"cafe", u"ort"}));
    EXPECT_EQ(full, 0x5Fu) << "the excluded token's bit 5 is not in the full mask";
    EXPECT_EQ(Texts(aux), (std::vector<std::u16string>{u"hotel", u"cafe"}));
    EXPECT_EQ(auxMask, 0x18u);
    EXPECT_GE(words.capacity(), 7u);
    EXPECT_GE(aux.capacity(), 7u);

    // The pair folding makes the two spellings one word, as diacritics are dropped above.
    m.SetWords({u"Mueller"});
    m.Results().GenerateTokenList(words, full, aux, auxMask);
    EXPECT_EQ(Texts(words), std::vector<std::u16string>{u"muller"});
    EXPECT_TRUE(aux.empty());
    EXPECT_EQ(auxMask, 0u);
}

// The separators cut a component into words, each normalised and trimmed, empties dropped:
// twenty-one one-letter words, each matched by its equal query word, match as a whole.
TEST_F(ResultMatch, ComponentWordsSplitOverTheSeparators)
{
    ComposedNameMatcher& m = Matcher();
    std::vector<std::u16string> letters;
    for (char16_t c = u'a'; c <= u'u'; ++c)
        letters.push_back(std::u16string(1, c));
    pz::vector<pz::StringW> words = Words(letters);
    unsigned hits = 0;
    bool prefix = true;
    const pz::StringW every(u"A<b>c.d:e;f{g}h[i]j(k)l+m-n/o\\p&q,r\rs\nt u");
    EXPECT_TRUE(m.Results().MatchTokensOnComponentString(pz::StringW(every.GetPtr()), 0x1FFFFF, hits, prefix, false,
                                                         false, false, words));
    EXPECT_EQ(hits, 0x1FFFFFu);
    EXPECT_FALSE(prefix);
    // Runs of separators, a piece of punctuation alone and a diacritic.
    pz::vector<pz::StringW> two = Words({u"a", u"b"});
    EXPECT_TRUE(m.Results().MatchTokensOnComponentString(pz::StringW(u"  ,,\u00C4 ' ; b;"), 3, hits, prefix, false, false,
                                                         false, two));
    EXPECT_EQ(hits, 3u);
    EXPECT_FALSE(m.Results().MatchTokensOnComponentString(pz::StringW(u" ;,"), 3, hits, prefix, false, false, false, two));
    EXPECT_FALSE(m.Results().MatchTokensOnComponentString(pz::StringW(), 3, hits, prefix, false, false, false, two));
    EXPECT_EQ(hits, 0u);
}

TEST_F(ResultMatch, WordTest)
{
    struct Case {
        const char* name;
        const char16_t* query;
        const char16_t* component;
        bool shortWordsAsPrefix;
        bool listed; // (component, query) is an abbreviation pair
        bool match;
        bool prefixOnly;
    };
    const Case cases[] = {
        {"one letter, not as prefix", u"a", u"avenida", false, false, false, false},
        {"one letter through the table", u"a", u"avenida", false, true, true, false},
        {"one letter as prefix", u"a", u"avenida", true, false, true, true},
        {"equal word", u"avenida", u"avenida", false, false, true, false},
        {"three letters are a prefix", u"ave", u"avenida", false, false, true, true},
        {"inside, not at the start", u"venida", u"avenida", true, false, false, false},
        {"inside, through the table", u"venida", u"avenida", true, true, true, false},
        {"short word equal", u"av", u"av", false, false, true, false},
        {"short word a prefix", u"av", u"avenida", false, false, false, false},
        {"short word listed", u"st", u"street", false, true, true, false},
        {"longer query word", u"avenidas", u"avenida", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> pairs;
        if (c.listed)
            pairs.push_back({pz::StringA(c.component).GetPtr(), pz::StringA(c.query).GetPtr()});
        ComposedNameMatcher& m = Matcher(pairs);
        pz::vector<pz::StringW> words = Words({c.query});
        unsigned hits = 0;
        bool prefix = false;
        EXPECT_EQ(m.Results().MatchTokensOnComponentString(pz::StringW(c.component), 1, hits, prefix, false, false,
                                                           c.shortWordsAsPrefix, words),
                  c.match);
        EXPECT_EQ(prefix, c.prefixOnly);
        EXPECT_EQ(hits, c.match ? 1u : 0u);
    }
}

TEST_F(ResultMatch, WalkAndVerdict)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> query;
        unsigned mask;
        const char16_t* component;
        bool oneGap, twoGaps;
        bool match;
        unsigned hits;
    };
    const Case cases[] = {
        {"anchor on the second word", {u"paris", u"rue"}, 3, u"rue", false, false, true, 2},
        {"anchor skips an unset bit", {u"rue", u"rue"}, 2, u"rue", false, false, true, 2},
        {"anchor past the word list", {u"a", u"b"}, 4, u"a", false, false, false, 0},
        {"no anchor", {u"lyon"}, 1, u"rue", false, false, false, 0},
        {"in order", {u"rue", u"de", u"paix"}, 7, u"rue de paix", false, false, true, 7},
        {"an unset bit passes over a component word", {u"rue", u"de", u"paix"}, 5, u"rue de paix", false, false, false,
         5},
        {"both conjunctions: passed over unflagged", {u"rue", u"et", u"paix"}, 7, u"rue de paix", false, false, false, 5},
        {"query conjunction: its bit, not the next word's", {u"rue", u"de", u"paix"}, 7, u"rue paix", false, false, true,
         3},
        {"component conjunction left unflagged", {u"rue", u"paix"}, 3, u"rue de paix", false, false, false, 3},
        {"two of three words", {u"grand", u"hotel"}, 3, u"grand central hotel", false, false, false, 1},
        {"two of three words, long ones", {u"boulevardier", u"y", u"montparnasse"}, 7, u"boulevardier x montparnasse",
         false, false, false, 5},
        {"one gap, flagged longer", {u"boulevard"}, 1, u"boulevard x", true, false, true, 1},
        {"one gap, flagged shorter but more", {u"a", u"b"}, 3, u"a b xyz", true, false, true, 3},
        {"one gap, flagged shorter and fewer", {u"a"}, 1, u"a xyz", true, false, false, 1},
        {"two gaps tolerated", {u"boulevard", u"x", u"montparnasse"}, 5, u"boulevard x montparnasse", false, true, true,
         5},
        {"two gaps not tolerated by one", {u"boulevard", u"x", u"montparnasse"}, 5, u"boulevard x montparnasse", true,
         false, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposedNameMatcher& m = Matcher({}, {"de", "et"});
        pz::vector<pz::StringW> words = Words(c.query);
        unsigned hits = 0;
        bool prefix = false;
        EXPECT_EQ(m.Results().MatchTokensOnComponentString(pz::StringW(c.component), c.mask, hits, prefix, c.oneGap,
                                                           c.twoGaps, false, words),
                  c.match);
        EXPECT_EQ(hits, c.hits);
    }
}

// An abbreviation pair explains the word after a conjunction, and a component's conjunction is
// passed over when the next component word starts with the query word.
TEST_F(ResultMatch, ConjunctionsWithAbbreviations)
{
    ComposedNameMatcher& m = Matcher({{"st", "saint"}}, {"de"});
    pz::vector<pz::StringW> words = Words({u"rue", u"de", u"saint"});
    unsigned hits = 0;
    bool prefix = false;
    EXPECT_TRUE(m.Results().MatchTokensOnComponentString(pz::StringW(u"rue st"), 7, hits, prefix, false, false, false,
                                                         words));
    EXPECT_EQ(hits, 3u);
    // de passed over, pai a prefix of paix: one unflagged word between flagged ones.
    pz::vector<pz::StringW> two = Words({u"rue", u"pai"});
    EXPECT_FALSE(m.Results().MatchTokensOnComponentString(pz::StringW(u"rue de paix"), 3, hits, prefix, false, false,
                                                          false, two));
    EXPECT_TRUE(prefix);
    EXPECT_TRUE(m.Results().MatchTokensOnComponentString(pz::StringW(u"rue de paix"), 3, hits, prefix, false, true,
                                                         false, two));
    EXPECT_EQ(hits, 3u);
}

// A record over a fixed query; each test sets the name, the type and the candidate's masks.
class ObjectMatch : public ResultMatch {
protected:
    // The word lists live in the platform's heap: they go before the platform stops.
    void TearDown() override
    {
        pz::vector<pz::StringW>().swap(m_Words);
        pz::vector<pz::StringW>().swap(m_Aux);
        ResultMatch::TearDown();
    }
    void Query(const std::vector<std::u16string>& words, const std::vector<std::pair<std::string, std::string>>& pairs = {})
    {
        ComposedNameMatcher& m = Matcher(pairs);
        m.SetWords(words);
        for (const auto& link : m_AuxLinks)
            m.LinkAux(link.first, link.second);
        m.Results().GenerateTokenList(m_Words, m_Full, m_Aux, m_AuxMask);
    }
    TLocationData Record(const char16_t* name, uint8 type, uint16 subCategory = 0)
    {
        TLocationData r;
        r.m_Name.SetString(name);
        r.m_kind = type;
        r.m_subcategory = subCategory;
        return r;
    }
    void Match(TLocationData& r, const Candidate& c)
    {
        Candidate cand = c;
        m_pMatcher->Results().MatchTokensOnObject(r, cand, m_Words, m_Full, m_Aux, m_AuxMask);
    }
    static Candidate Masks(uint32 object, uint32 token, uint32 aux = 0, uint32 missing = 0)
    {
        Candidate c;
        c.m_objectTokenMask = object;
        c.m_tokenMask = token;
        c.m_auxTokenMask = aux;
        c.m_missingTokenMask = missing;
        return c;
    }
    static uint32 Hits(TLocationData& r) { return uint32(r.m_engineValue1); }
    static uint32 NameHits(TLocationData& r) { return uint32(r.m_engineValue2); }

    std::vector<std::pair<size_t, uint16>> m_AuxLinks;
    pz::vector<pz::StringW> m_Words, m_Aux;
    unsigned m_Full = 0, m_AuxMask = 0;
};

TEST_F(ObjectMatch, AdminSegments)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> query;
        const char16_t* text;
        uint32 objectMask;
        uint32 hits;
        uint8 flags;
        uint8 components;
    };
    const Case cases[] = {
        {"segment 2 before segment 1", {u"paris"}, u"Louvre [Paris;Paris;;;France;FRA]", 1, 1, 0x10, 1},
        {"segment 4 before segment 3", {u"lyon"}, u"X [;;Lyon;Lyon;France;FRA]", 1, 1, 0x08, 1},
        {"each segment consumes its words", {u"paris", u"france"},
         u"Louvre [;Paris;;Ile de France;France;FRA]", 3, 3, 0x10 | 0x02, 2},
        {"segment 3", {u"bayern"}, u"X [;;Bayern;;Deutschland;DEU]", 1, 1, 0x04, 1},
        {"country code", {u"fra"}, u"X [;;;;France;FRA]", 1, 1, 0x02, 1},
        {"segment 1 last", {u"vienne"}, u"X [Vienne;;;;France;FRA]", 1, 1, 0x01, 1},
        {"a one-character segment never matches", {u"a"}, u"X [;a;;;;]", 1, 0, 0, 0},
        {"without the object mask nothing is tried", {u"paris"}, u"Louvre [;Paris;;;France;FRA]", 0, 0, 0, 0},
        {"past the last semicolon the segments repeat the last text", {u"paris"}, u"X [a;Paris]", 1, 1, 0x10, 1},
        {"a diacritic and a folded pair", {u"koln"}, u"X [;K\u00F6ln;;;;DEU]", 1, 1, 0x10, 1},
        {"no admin block", {u"paris"}, u"Louvre Paris", 1, 0, 0, 0},
        {"] before [", {u"paris"}, u"Louvre ]Paris;Paris[", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Query(c.query);
        TLocationData r = Record(c.text, 3);
        Match(r, Masks(c.objectMask, 0));
        EXPECT_EQ(Hits(r), c.hits);
        EXPECT_EQ(r.m_matchInfo[3], c.flags);
        EXPECT_EQ(r.m_matchInfo[2], c.components);
        EXPECT_EQ(NameHits(r), 0u);
    }
}

TEST_F(ObjectMatch, MainAndAlternativeNames)
{
    Query({u"old", u"town", u"mai"});
    // Main name: as prefix, with the token mask; the admin mask plays no part.
    TLocationData r = Record(u"<Old Town>Main [;;;;;]", 3);
    r.m_engineValue1 = int32(0xFF); // the hit masks start from 0
    r.m_engineValue2 = int32(0xFF);
    Match(r, Masks(0, 4, 3));
    EXPECT_EQ(NameHits(r), 7u);
    EXPECT_EQ(Hits(r), 7u);
    EXPECT_EQ(r.m_matchInfo[3], 0x40 | 0x20);
    EXPECT_EQ(r.m_matchInfo[4], 0x40) << "mai is a proper prefix of main";
    EXPECT_EQ(r.m_matchInfo[2], 1u) << "both names of the object count once";
    EXPECT_EQ(r.m_matchInfo[5], 1u);

    // The alternative name alone: counted; through the missing-token mask as well.
    r = Record(u"<Old Town>New [;;;;;]", 3);
    Match(r, Masks(0, 0, 0, 3));
    EXPECT_EQ(NameHits(r), 3u);
    EXPECT_EQ(r.m_matchInfo[3], 0x20);
    EXPECT_EQ(r.m_matchInfo[2], 1u);
    EXPECT_EQ(r.m_matchInfo[5], 0u);

    // Not with a house-number match above 2.
    r = Record(u"<Old Town>New [;;;;;]", 3);
    r.m_flags[6] = 3;
    Match(r, Masks(0, 0, 3));
    EXPECT_EQ(NameHits(r), 0u);
    r.m_flags[6] = 2;
    Match(r, Masks(0, 0, 3));
    EXPECT_EQ(NameHits(r), 3u);

    // A name without ">" is the main name; no admin block: neither name is tried.
    r = Record(u"Old Town [;;;;;]", 3);
    Match(r, Masks(0, 3, 3));
    EXPECT_EQ(r.m_matchInfo[3], 0x40);
    r = Record(u"<Old Town>Old Town", 3);
    Match(r, Masks(3, 3, 3));
    EXPECT_EQ(Hits(r), 0u);
    EXPECT_EQ(r.m_matchInfo[3], 0u);
}

TEST_F(ObjectMatch, PointOfInterestNamesStrippedOfPlaceOrCategory)
{
    struct Case {
        const char* name;
        const char16_t* text;
        uint8 type;
        uint32 tokenMask;
        bool matched;
    };
    const Case cases[] = {
        {"place at the end", u"Hilton Paris [;Paris;;;France;FRA]", 11, 1, true},
        {"place at the start", u"Paris Hilton [;Paris;;;France;FRA]", 12, 1, true},
        {"place in the middle", u"Grand Paris Hilton [;Paris;;;France;FRA]", 11, 1, false},
        {"place from the alternative name", u"<Hilton Paris>Hotel 5 [;Paris;;;France;FRA]", 11, 1, true},
        {"not a point of interest", u"Hilton Paris [;Paris;;;France;FRA]", 3, 1, false},
        {"category word at the start", u"Hotel Hilton [;Lyon;;;France;FRA]", 11, 1, true},
        {"category word at the end", u"Hilton Hotel [;Lyon;;;France;FRA]", 11, 1, true},
        {"the name is the category word alone", u"Hotel [;Lyon;;;France;FRA]", 11, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_AuxLinks = {{2, 0x20}};
        Query({u"hilton", u"paris", u"hotel"});
        TLocationData r = Record(c.text, c.type);
        // The object mask lets the admin segments be read: segment 2 is saved as they are.
        Match(r, Masks(2, c.tokenMask, 0));
        EXPECT_EQ((r.m_matchInfo[3] & 0x40) != 0, c.matched);
        EXPECT_EQ(NameHits(r), c.matched ? 1u : 0u);
    }
    // The category words only when they are not the whole query.
    m_AuxLinks = {{0, 0x20}};
    Query({u"hotel"});
    TLocationData r = Record(u"Hotel Hilton [;Lyon;;;France;FRA]", 11);
    Match(r, Masks(0, 0));
    EXPECT_EQ(r.m_matchInfo[3], 0u);
}

TEST_F(ObjectMatch, Tails)
{
    struct Case {
        const char* name;
        const char16_t* text;
        uint8 type;
        uint16 subCategory;
        std::u16string word;
        bool matched;
    };
    const Case cases[] = {
        {"bracketed tail of a place", u"Neustadt [;;;;;] (Altstadt)", 3, 0, u"altstadt", true},
        {"unclosed bracket", u"Neustadt [;;;;;] (Altstadt", 3, 0, u"altstadt", false},
        {"closing bracket first: no bracketed part", u"Neustadt [;;;;;] ) (Altstadt", 3, 0, u"altstadt", false},
        {"a line of a point of interest", u"Cafe [;;;;;]\rBakery\rMain Street 5\r", 11, 0, u"bakery", true},
        {"the last line is left out", u"Cafe [;;;;;]\rBakery\rMain Street 5\r", 11, 0, u"main", false},
        {"with a subcategory the line before it too", u"Cafe [;;;;;]\rBakery\rMain Street 5\r", 11, 7, u"bakery", false},
        {"with a subcategory", u"Cafe [;;;;;]\rBakery\rShop\rMain Street 5\r", 12, 7, u"bakery", true},
        {"brackets of the tail", u"Cafe [;;;;;]\r(Bio) <Vegan> Shop\rX\r", 11, 0, u"bio", true},
        {"angle brackets of the tail", u"Cafe [;;;;;]\r(Bio) <Vegan> Shop\rX\r", 11, 0, u"vegan", true},
        {"no line break", u"Cafe [;;;;;] (Bio)", 11, 0, u"bio", false},
        {"a point of interest without admin block", u"Cafe\rBakery\rX\r", 11, 0, u"bakery", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Query({c.word});
        TLocationData r = Record(c.text, c.type, c.subCategory);
        qortest::ScopedCaptureLog log;
        Match(r, Masks(1, 0));
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
        EXPECT_EQ(r.m_matchInfo[3], c.matched ? 0x01 : 0x00);
        EXPECT_EQ(Hits(r), c.matched ? 1u : 0u);
        EXPECT_EQ(r.m_matchInfo[5], c.matched ? 1u : 0u);
    }
}

TEST_F(ObjectMatch, AllTokensMatchedIsSetNeverCleared)
{
    Query({u"paris"});
    TLocationData r = Record(u"Louvre [;Lyon;;;France;FRA]", 3);
    r.m_matchInfo[5] = 1;
    Match(r, Masks(1, 1));
    EXPECT_EQ(Hits(r), 0u);
    EXPECT_EQ(r.m_matchInfo[5], 1u);

    // With no admin block a place returns before the test; a point of interest makes it.
    Query({});
    TLocationData place = Record(u"Louvre", 3);
    Match(place, Masks(0, 0));
    EXPECT_EQ(place.m_matchInfo[5], 0u);
    TLocationData poi = Record(u"Louvre", 11);
    Match(poi, Masks(0, 0));
    EXPECT_EQ(poi.m_matchInfo[5], 1u) << "no hits equal the empty full mask";
}

TEST_F(ObjectMatch, CountryCodePatch)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> query;
        const char16_t* text;
        uint8 rank, type;
        uint16 category;
        uint8 flags;
        bool excludeSecond;
        bool patched;
    };
    const Case cases[] = {
        {"uk for gbr", {u"UK"}, u"Vereinigtes K\u00F6nigreich [;;;;;GBR]", 10, 18, 11, 0, false, true},
        {"the code itself", {u"fra"}, u"Frankreich [;;;;Frankreich;FRA]", 10, 18, 11, 0, false, true},
        {"another code", {u"deu"}, u"Frankreich [;;;;Frankreich;FRA]", 10, 18, 11, 0, false, false},
        {"three letters before ] at 3", {u"abc"}, u"abc]", 10, 18, 11, 0, false, true},
        {"] at 2", {u"bc"}, u"bc]x", 10, 18, 11, 0, false, false},
        {"no ]", {u"fra"}, u"FRA", 10, 18, 11, 0, false, false},
        {"rank 9", {u"fra"}, u"X [;;;;;FRA]", 9, 18, 11, 0, false, false},
        {"type 17", {u"fra"}, u"X [;;;;;FRA]", 10, 17, 11, 0, false, false},
        {"category 12", {u"fra"}, u"X [;;;;;FRA]", 10, 18, 12, 0, false, false},
        {"main name matched", {u"fra"}, u"X [;;;;;FRA]", 10, 18, 11, 0x40, false, false},
        {"two words", {u"fra", u"x"}, u"X [;;;;;FRA]", 10, 18, 11, 0, false, false},
        {"an excluded token counts", {u"fra", u"x"}, u"X [;;;;;FRA]", 10, 18, 11, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Query(c.query);
        if (c.excludeSecond)
            m_pMatcher->Tokens().m_tokens[1].m_bExcluded = 1;
        TLocationData r = Record(c.text, c.type);
        r.m_rankLevel = c.rank;
        r.m_objectType = c.category;
        r.m_matchInfo[3] = c.flags;
        r.m_matchInfo[2] = 1;
        r.m_flags[2] = 1;
        r.m_engineValue1 = 4;
        m_pMatcher->Results().PatchMatchInfo(r);
        EXPECT_EQ(r.m_matchInfo[3], c.patched ? 0x40 : c.flags);
        EXPECT_EQ(r.m_matchInfo[2], c.patched ? 2u : 1u);
        EXPECT_EQ(r.m_matchInfo[5], c.patched ? 1u : 0u);
        EXPECT_EQ(r.m_flags[2], c.patched ? 0u : 1u);
        EXPECT_EQ(Hits(r), c.patched ? 5u : 4u);
        EXPECT_EQ(NameHits(r), c.patched ? 1u : 0u);
    }
}

} // namespace resultmatch_test
