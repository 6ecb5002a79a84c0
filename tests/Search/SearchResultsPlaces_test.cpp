// Place filters and rank classes of result records: the country named by the query, the admin
// segment holding most query words, the post filter of node names, the street-name filter, the
// removal of admin segments that repeat the object and the rank rules, over hand-built composed
// names and keyword tokens.
#include "support/AssertionLines.h"
#include "support/ComposedNameSupport.h"
#include "support/PlatformFixture.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qortest::ComposedNameMatcher;

namespace resultplaces_test {

// Runs the filter and rank methods of CSSearchResults on one hand-made record or text at a time.
// Query words enter through Words() and edits of the tokens, and the outcome is read from the
// return value, the record's fields or its rewritten name. The rows of a table share one matcher,
// so state kept there, such as words, engine flags and the street filter, lasts until it is set
// again. Countries answers the country lookups and logs them, so that a test can check what was
// asked and in which order.
std::u16string Text(const pz::StringW& s) { return std::u16string(s.GetPtr()); }

// Loaded countries: their codes and name-token texts; every word asked for is recorded.
class Countries : public qortest::CountryNameSource {
public:
    struct Country {
        std::u16string iso;
        std::u16string tokens; // space-separated, as the cache holds them
    };
    explicit Countries(std::vector<Country> loaded) : m_Loaded(std::move(loaded)) {}
    bool LoadCountryNameTokens(const char*) override { return true; }
    uint32 GetLoadedCountriesCount() const override { return uint32(m_Loaded.size()); }
    // True when the word begins one of the country's space-separated tokens. For "land" in
    // "deutschland germany" the only find is at position 7, after an "h", so the answer is false;
    // "germany" is found after the space and counts. An empty word is found at position 0 and
    // matches.
    bool CheckPartialMatch(uint32 index, const pz::StringW& word) const override
    {
        // Logged before the index is checked, so a question about a country out of range would
        // show up in the log as well.
        m_Asked.push_back({index, Text(word)});
        if (index >= m_Loaded.size())
            return false;
        const std::u16string& t = m_Loaded[index].tokens;
        const std::u16string w = Text(word);
        // The search goes on one position after each find, because a word may first occur inside a
        // token and only later at the start of one.
        for (size_t at = t.find(w); at != std::u16string::npos; at = t.find(w, at + 1))
            if (at == 0 || t[at - 1] == u' ')
                return true;
        return false;
    }
    bool GetCountryIsoCode(pz::StringW& out, uint32 index) const override
    {
        // For an index out of range out keeps its former value, so a caller must go by the result.
        if (index >= m_Loaded.size())
            return false;
        out = m_Loaded[index].iso.c_str();
        return true;
    }
    std::vector<Country> m_Loaded;
    mutable std::vector<std::pair<uint32, std::u16string>> m_Asked;
};

class ResultPlaces : public qortest::ComposedNameTest {
protected:
    CSSearchResults& Results() { return m_pMatcher->Results(); }
    CSKeywordTokens& Tokens() { return m_pMatcher->Tokens(); }
    void Words(const std::vector<std::u16string>& words) { m_pMatcher->SetWords(words); }
    // Sets only the name, type and category. Tests that depend on hit counts, house-number match
    // or fuzzy marks write those fields afterwards.
    static TLocationData Record(const char16_t* name, uint8 type = 12, uint16 category = 0)
    {
        TLocationData r;
        r.m_Name = name;
        sresult::Type(r) = type;
        sresult::Category(r) = category;
        return r;
    }
};

TEST_F(ResultPlaces, CountryByCodeOrByNameTokens)
{
    Countries countries({{u"FRA", u"france frankreich"}, {u"DEU", u"deutschland germany"},
                         {u"CHN", u"\u4E2D\u56FD zhongguo"}});
    // The matcher gets a plain pointer to this local object, which has to outlive the calls that
    // look countries up.
    m_pMatcher->LanguageUtils().m_pCountryNames = &countries;
    char deu[] = "DEU", chn[] = "CHN", ita[] = "ITA";
    pz::StringW code(u"DEU");

    // Code mode compares the name with the first token as it is.
    Words({u"DEU", u"x"});
    // Only the first token is compared in code mode, so the extra "x" does no harm.
    EXPECT_TRUE(Results().CheckCountryMatch(code, true, deu));
    Words({u"deu"});
    EXPECT_FALSE(Results().CheckCountryMatch(code, true, deu));
    // The log is still empty: with a token present, code mode decided both calls without asking
    // for any country name.
    EXPECT_TRUE(countries.m_Asked.empty());

    struct Case {
        const char* name;
        std::vector<std::u16string> words;
        char* iso;
        bool match;
    };
    // Words are normalised before the lookup: "GERMANY" is found in lower case, and "Deutschlaend"
    // becomes "deutschland" once "ae" is folded to "a". All words must belong to the same country,
    // so "france" spoils the match with DEU although another loaded country has it.
    const Case cases[] = {
        {"every word at a word start of the country's tokens", {u"Deutsch", u"GERMANY"}, deu, true},
        {"a word inside a token does not count", {u"land"}, deu, false},
        {"one word of another country", {u"deutschland", u"france"}, deu, false},
        {"the letter pairs folded", {u"Deutschlaend"}, deu, true},
        {"no loaded country with the code", {u"italia"}, ita, false},
        {"no tokens: nothing to miss", {}, deu, true},
    };
    for (const Case& c : cases) {
        Words(c.words);
        EXPECT_EQ(Results().CheckCountryMatch(code, false, c.iso), c.match) << c.name;
    }
    // Code mode without tokens looks the country up.
    Words({});
    // DEU is loaded and there is no word it could lack, so the lookup succeeds.
    EXPECT_TRUE(Results().CheckCountryMatch(code, true, deu));

    // Excluded tokens count too.
    Words({u"germany", u"paris"});
    Tokens().m_tokens[1].m_bExcluded = 1;
    // "germany" alone would match; "paris" begins no token of DEU, and its excluded mark does not
    // spare it the check.
    EXPECT_FALSE(Results().CheckCountryMatch(code, false, deu));

    // Chinese and Japanese tokens as a growing run: the first alone, then both; another token
    // ends the run.
    Words({u"\u4E2D", u"\u56FD", u"Zhongguo"});
    Tokens().m_tokens[0].m_kind = CSKeywordTokens::kKindCJ;
    Tokens().m_tokens[1].m_kind = CSKeywordTokens::kKindCJ;
    // The earlier calls have filled the log, and the comparison below wants the questions of this
    // one call only.
    countries.m_Asked.clear();
    EXPECT_TRUE(Results().CheckCountryMatch(code, false, chn));
    // Index 2 throughout: the country is picked by its code CHN first, and the other two are not
    // asked. The run is tried as one character and then as two, and "Zhongguo" follows on its own
    // in normalised form.
    const std::vector<std::pair<uint32, std::u16string>> asked = {
        {2, u"\u4E2D"}, {2, u"\u4E2D\u56FD"}, {2, u"zhongguo"}};
    EXPECT_EQ(countries.m_Asked, asked);

    // No country loaded.
    m_pMatcher->LanguageUtils().m_pCountryNames = nullptr;
    Words({u"germany"});
    EXPECT_FALSE(Results().CheckCountryMatch(code, false, deu));
}

TEST_F(ResultPlaces, ProvinceMatchTakesTheSegmentWithMostWords)
{
    struct Case {
        const char* name;
        const char16_t* text;
        std::vector<std::u16string> words;
        uint8 hits, exactHits;
        bool result;
        uint8 province;
    };
    // The last number is the expected province value: 1 for a best match in the first or second
    // segment, 2 for the third, and 254 when no segment qualifies. 255 goes with the result false,
    // where the text has no usable pair of markers. In "Nord;Ost;Nord Ost" the third segment holds
    // both words against one in each of the others, which gives 2. "wurttemberg" finds
    // "Wuerttemberg" because "ue" is folded to "u".
    const Case cases[] = {
        {"the third segment holds both words", u"Ulm [Alb;Donau;Baden Wuerttemberg;;Deutschland;DEU]",
         {u"baden", u"wurttemberg"}, 2, 2, true, 2},
        {"segments 1 and 2 both give 1", u"Ulm [Alb;Donau;Land;;Deutschland;DEU]", {u"donau"}, 1, 1, true, 1},
        {"the first segment", u"Ulm [Alb;Donau;Land;;Deutschland;DEU]", {u"ALB"}, 1, 1, true, 1},
        {"a tie keeps the earlier segment", u"Ulm [x;Ost;Ost;;D;DEU]", {u"ost"}, 1, 1, true, 1},
        {"more words win", u"Ulm [Nord;Ost;Nord Ost;;D;DEU]", {u"nord", u"ost"}, 1, 1, true, 2},
        {"a short token must be the whole segment", u"Ulm [by;Bayern;;;D;DEU]", {u"ba"}, 1, 1, true, 254},
        {"a short token equal to a segment, ignoring case", u"Ulm [x;BY;;;D;DEU]", {u"by"}, 1, 1, true, 1},
        {"the last segment (the code) is not examined", u"Ulm [a;b;c;d;e;Sachsen]", {u"sachsen"}, 1, 1, true, 254},
        {"a single segment examines nothing", u"Ulm [Sachsen]", {u"sachsen"}, 1, 1, true, 254},
        {"below the threshold of missed exact hits", u"Ulm [Bayern;x;;;D;DEU]", {u"bayern"}, 1, 3, true, 254},
        {"at the threshold", u"Ulm [Bayern;x;;;D;DEU]", {u"bayern"}, 1, 2, true, 1},
        {"no word: nothing qualifies", u"Ulm [Bayern;x;;;D;DEU]", {u"hessen"}, 0, 0, true, 254},
        {"no markers", u"Ulm Bayern", {u"bayern"}, 1, 1, false, 255},
        {"\"[\" after \"]\"", u"Ulm ]Bayern;[", {u"bayern"}, 1, 1, false, 255},
        {"\"[\" at position 0", u"[Bayern;x;;;D;DEU]", {u"bayern"}, 1, 1, false, 255},
    };
    for (const Case& c : cases) {
        Words(c.words);
        TLocationData r = Record(c.text);
        // The two counts decide whether the segments are considered at all: one hit against two
        // exact hits still gives 1 for "Bayern", one against three gives 254.
        sresult::HitCount(r) = c.hits;
        sresult::ExactHitCount(r) = c.exactHits;
        EXPECT_EQ(Results().CheckProvinceMatch(r, r.m_Name), c.result) << c.name;
        EXPECT_EQ(int(sresult::ProvinceMatch(r)), int(c.province)) << c.name;
        // The record's own name is passed in as the text, so this makes sure that splitting it
        // into segments leaves it as it was.
        EXPECT_EQ(Text(r.m_Name), std::u16string(c.text)) << c.name;
    }
    // An inexact candidate: 254 without reading the text.
    Words({u"bayern"});
    TLocationData r = Record(u"Ulm [Bayern;x;;;D;DEU]");
    sresult::FuzzyMatch2(r) = 1;
    // The text passed here has no markers and would give false and 255 if it were read; true and
    // 254 show that the fuzzy mark is tested first.
    EXPECT_TRUE(Results().CheckProvinceMatch(r, pz::StringW(u"no markers")));
    EXPECT_EQ(int(sresult::ProvinceMatch(r)), 254);
}

TEST_F(ResultPlaces, PostFilterWantsEveryPlainWordAtAWordStart)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> words;
        const char16_t* text;
        bool exactMode;
        bool match;
    };
    // In "domain main" the find inside "domain" is passed over and the later one after the space
    // counts. "Strasse" becomes "strase" when "ss" is folded, which is why it is found in "alte
    // strase". Exact mode compares the whole text with the first token, without changing case, and
    // a query without tokens passes in both modes.
    const Case cases[] = {
        {"inside a word does not count", {u"main"}, u"domain street", false, false},
        {"at the start", {u"main"}, u"main street", false, true},
        {"after a later space", {u"Main"}, u"domain main", false, true},
        {"every word", {u"main", u"st"}, u"main street", false, true},
        {"one word missing", {u"main", u"road"}, u"main street", false, false},
        {"normalised with the pairs folded", {u"Strasse"}, u"alte strase", false, true},
        {"no tokens", {}, u"anything", false, true},
        {"exact mode: the first token", {u"main street", u"x"}, u"main street", true, true},
        {"exact mode compares as it is", {u"Main street"}, u"main street", true, false},
        {"exact mode without tokens", {}, u"main", true, true},
    };
    for (const Case& c : cases) {
        Words(c.words);
        pz::StringW text(c.text);
        EXPECT_EQ(Results().CheckPostFilterMatch(text, c.exactMode), c.match) << c.name;
    }
    // Tokens with flags or the excluded mark are not considered.
    pz::StringW text(u"main street");
    // "other" does not occur in the text, so the filter can pass only if the token is left out.
    // Each turn sets one of the three marks, to show that any one of them is enough.
    for (int i = 0; i < 3; ++i) {
        Words({u"main", u"other"});
        CSKeywordTokens::Token& t = Tokens().m_tokens[1];
        if (i == 0)
            t.m_bExcluded = 1;
        else if (i == 1)
            t.m_kind = CSKeywordTokens::kKindCJ;
        else
            t.m_bPartial = 1;
        EXPECT_TRUE(Results().CheckPostFilterMatch(text, false)) << i;
    }
}

TEST_F(ResultPlaces, StreetNameFilterFromTheQueryAfterItsCarriageReturn)
{
    struct Case {
        const char* name;
        uint16 detailLevels;
        const char16_t* query;
        const char16_t* filter;
    };
    // Bit 16 or 32 of the detail levels has to be set and the query must contain a carriage
    // return. In the first row, spaces, the U+200E mark and the closing return are trimmed from
    // the ends of the text; in "A\rB" the inner return stays. 48 sets both bits but yields
    // nothing, since there is no return.
    const Case cases[] = {
        {"house numbers", 16, u"12\r  High Street\u200E \r", u"High Street"},
        {"crossings", 32 | 1, u"x\rOak Lane", u"Oak Lane"},
        {"the text after the first return", 16, u"1\rA\rB", u"A\rB"},
        {"other detail bits", 8 | 64, u"12\rHigh Street", u""},
        {"no return", 48, u"High Street", u""},
    };
    for (const Case& c : cases) {
        m_pMatcher->Info().m_input.m_detailLevels = c.detailLevels;
        m_pMatcher->Info().m_input.m_text = c.query;
        // The old value must not survive: in the two rows without a filter, a method that merely
        // returned early would leave "stale" behind.
        Results().m_streetNameFilter = u"stale";
        Results().GenerateStreetNameFilter();
        EXPECT_EQ(Text(Results().m_streetNameFilter), std::u16string(c.filter)) << c.name;
    }
}

TEST_F(ResultPlaces, StreetNameFilterForms)
{
    // The text form: the name is the filter, code unit for code unit.
    struct TextCase {
        const char16_t* filter;
        const char16_t* name;
        bool match;
    };
    // Here an empty filter accepts only an empty name, unlike in the record form further down,
    // where it lets any name pass.
    const TextCase texts[] = {
        {u"High Street", u"High Street", true}, {u"High Street", u"high street", false},
        {u"High Street", u"High", false},       {u"", u"", true},
        {u"", u"High Street", false},
    };
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        Results().m_streetNameFilter = texts[i].filter;
        EXPECT_EQ(Results().MatchStreetNameFilter(texts[i].name), texts[i].match) << i;
    }

    // A null name is a broken precondition: reported, and no match.
    {
        qortest::ScopedCaptureLog log;
        // An empty filter equals an empty name, so the result false also shows that null is not
        // treated as an empty text.
        Results().m_streetNameFilter = u"";
        EXPECT_FALSE(Results().MatchStreetNameFilter(static_cast<const char16_t*>(nullptr)));
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        // Must stop the test on failure, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("|pszStr != nullptr"), std::string::npos) << lines[0];
    }

    // The record form: the filter begins with the main name, after ">" and before "[".
    struct RecordCase {
        const char* name;
        const char16_t* filter;
        const char16_t* text;
        bool match;
    };
    // The direction matters: "High Street North" begins with the name "High Street" and passes,
    // while the filter "High" is shorter than the name and fails. Blanks and tabs around the name
    // are ignored. An empty name is a beginning of every filter, so " [x]" passes too.
    const RecordCase records[] = {
        {"the filter begins with the name", u"High Street North", u"High Street [a;b;;;c;GBR]", true},
        {"a longer name", u"High", u"High Street [a;b;;;c;GBR]", false},
        {"the same name", u"High Street", u" High Street\t[x]", true},
        {"case counts", u"high street", u"High Street [x]", false},
        {"the alternative name is skipped", u"Hauptstrasse", u"<Main Street> Hauptstrasse [x]", true},
        {"the alternative name does not pass", u"Main Street", u"<Main Street> Hauptstrasse [x]", false},
        {"no admin block", u"High Street 5", u"High Street", true},
        {"an empty name", u"High Street", u" [x]", true},
        {"an empty filter", u"", u"Anything [x]", true},
        {"\"[\" before \">\"", u"Q", u"[a>b", true},
    };
    for (const RecordCase& c : records) {
        Results().m_streetNameFilter = c.filter;
        TLocationData r = Record(c.text, 255);
        EXPECT_EQ(Results().MatchStreetNameFilter(r), c.match) << c.name;
    }
}

TEST_F(ResultPlaces, AdjustAdminInfoClearsSegmentsThatRepeatTheObject)
{
    struct Case {
        const char* name;
        uint8 type;
        uint16 category;
        const char16_t* before;
        const char16_t* after;
    };
    // Cleared segments lose their text but keep their ";", so the later ones stay at their
    // positions. For type 18 the category sets how many are cleared, whatever they say: 12 clears
    // three, 13 two and 11 four. For type 1 only the first is examined, and it stays if it begins
    // with the name: "Ulm Stadt" stays in "Ulm", "Neu-Ulm" goes.
    const Case cases[] = {
        {"an area clears 1, 2 and 3", 18, 12, u"Bayern [Oberbayern;Bayern;Sued;Land;Deutschland;DEU]",
         u"Bayern [;;;Land;Deutschland;DEU]"},
        {"a state keeps segment 3", 18, 13, u"Bayern [Oberbayern;Bayern;Sued;Land;Deutschland;DEU]",
         u"Bayern [;;Sued;Land;Deutschland;DEU]"},
        {"a country clears 4 as well", 18, 11, u"France [Aa;Bb;Cc;Dd;France;FRA]", u"France [;;;;France;FRA]"},
        {"one-character segments stay", 18, 11, u"X [a;;Cc;d;Y;FRA]", u"X [a;;;d;Y;FRA]"},
        {"segments without their \";\" stay", 18, 11, u"X [Aa;Bb]", u"X [;Bb]"},
        {"a city keeps segment 1 that begins with its name", 1, 0, u"Ulm [Ulm Stadt;Alb;;;D;DEU]",
         u"Ulm [Ulm Stadt;Alb;;;D;DEU]"},
        {"a city clears another segment 1", 1, 0, u"Ulm [Neu-Ulm;Alb;;;D;DEU]", u"Ulm [;Alb;;;D;DEU]"},
        {"a name matching later in the block does not count", 1, 0, u"Ulm [Alb;Ulm;;;D;DEU]",
         u"Ulm [;Ulm;;;D;DEU]"},
        {"no name part leaves it", 1, 0, u" [Alb;Ulm;;;D;DEU]", u" [Alb;Ulm;;;D;DEU]"},
        {"no \"]\"", 18, 12, u"Bayern [Oberbayern;Bayern;Sued;", u"Bayern [Oberbayern;Bayern;Sued;"},
        {"no \"[\"", 1, 0, u"Ulm Alb;Ulm;]", u"Ulm Alb;Ulm;]"},
        {"a \";\" past the \"]\" is not the segment's end", 18, 12, u"A [Bb] tail;x;", u"A [Bb] tail;x;"},
    };
    for (const Case& c : cases) {
        TLocationData r = Record(c.before, c.type, c.category);
        Results().AdjustAdminInfo(r);
        EXPECT_EQ(Text(r.m_Name), std::u16string(c.after)) << c.name;
    }
}

TEST_F(ResultPlaces, RankRules)
{
    enum Rule { eCity, eSettlement, eZip, eAddress, ePoi, eRegularPoi, eAdmin };
    struct Case {
        const char* name;
        Rule rule;
        uint8 type;
        uint16 category;
        uint8 hits;
        uint8 hnMatch;
        uint8 rank;
    };
    // Matched cities are ranked by their type: 0 gives 2, 1 gives 6, 2 and 3 give 20, higher ones
    // 60. An address gets 5 for house-number match 1 to 5 even with no hits, but value 6 is
    // treated like none. Category 229 gives 7 with or without the regular mark, whereas 228 gives
    // 8 only with it and 90 otherwise.
    const Case cases[] = {
        {"city class 0", eCity, 0, 0, 1, 0, 2},
        {"city class 1", eCity, 1, 0, 1, 0, 6},
        {"city class 2", eCity, 2, 0, 1, 0, 20},
        {"city class 3", eCity, 3, 0, 1, 0, 20},
        {"city class 4", eCity, 4, 0, 1, 0, 60},
        {"city class 9", eCity, 9, 0, 1, 0, 60},
        {"unmatched city", eCity, 0, 0, 0, 0, 110},
        {"settlement", eSettlement, 3, 0, 2, 0, 60},
        {"unmatched settlement", eSettlement, 3, 0, 0, 0, 110},
        {"postal code", eZip, 5, 0, 1, 0, 15},
        {"unmatched postal code", eZip, 5, 0, 0, 0, 120},
        {"address with a house number", eAddress, 255, 0, 1, 3, 5},
        {"house number 5 without a token hit", eAddress, 255, 0, 0, 5, 5},
        {"house number 1 without a token hit", eAddress, 255, 0, 0, 1, 5},
        {"house-number kind 6", eAddress, 255, 0, 1, 6, 50},
        {"street", eAddress, 255, 0, 1, 0, 50},
        {"unmatched street", eAddress, 255, 0, 0, 0, 120},
        {"unmatched street, house-number kind 6", eAddress, 255, 0, 0, 6, 120},
        {"category 229", ePoi, 12, 229, 1, 0, 7},
        {"category 229, regular", eRegularPoi, 12, 229, 1, 0, 7},
        {"not regular", ePoi, 12, 228, 1, 0, 90},
        {"regular, category 228", eRegularPoi, 12, 228, 1, 0, 8},
        {"regular", eRegularPoi, 11, 5, 1, 0, 70},
        {"unmatched point of interest", eRegularPoi, 12, 229, 0, 0, 120},
        {"area", eAdmin, 18, 12, 1, 0, 10},
        {"unmatched area", eAdmin, 18, 12, 0, 0, 110},
    };
    const auto apply = [this](Rule rule, TLocationData& r) {
        switch (rule) {
        case eCity: Results().RankCity(r); break;
        case eSettlement: Results().RankSettlement(r); break;
        case eZip: Results().RankZip(r); break;
        case eAddress: Results().RankAddress(r); break;
        case ePoi: Results().RankPoi(r, false); break;
        case eRegularPoi: Results().RankPoi(r, true); break;
        case eAdmin: Results().RankAdmin(r); break;
        }
    };
    for (const bool keep : {false, true}) {
        // Search flag 0x40 keeps the ranks of unmatched records, and only theirs.
        m_pMatcher->Engine().m_objectClasses = keep ? 0x41 : 0x01;
        for (const Case& c : cases) {
            TLocationData r = Record(u"Name [a;b;;;c;DEU]", c.type, c.category);
            sresult::HitCount(r) = c.hits;
            sresult::HnMatch(r) = c.hnMatch;
            // 33 is not the expected rank of any row, so a rank left alone can be told from one
            // that was set.
            sresult::Rank(r) = 33;
            apply(c.rule, r);
            // An address with house-number match 1 to 5 gets rank 5 without any hit, so it is no
            // unmatched record and flag 0x40 does not hold its old rank. With value 6 and no hits
            // it is unmatched and keeps 33.
            const bool unmatchedDefault = c.hits == 0 && !(c.rule == eAddress && c.hnMatch >= 1 && c.hnMatch <= 5);
            // The ranks are widened to int because a uint8 would be printed as a character.
            EXPECT_EQ(int(sresult::Rank(r)), keep && unmatchedDefault ? 33 : int(c.rank)) << c.name << " keep " << keep;
        }
    }
}

TEST_F(ResultPlaces, RankRulesOfCitiesAndAreasAdjustTheirAdminBlock)
{
    // A matched class-3 city loses segment 1 that does not begin with its name; an unmatched one
    // keeps it.
    TLocationData city = Record(u"Ulm [Neu-Ulm;Alb;;;D;DEU]", 3);
    // The hit count is the only difference from the unmatched city below: without a hit RankCity
    // does not reach the step that clears the segment.
    sresult::HitCount(city) = 1;
    Results().RankCity(city);
    EXPECT_EQ(int(sresult::Rank(city)), 20);
    EXPECT_EQ(Text(city.m_Name), u"Ulm [;Alb;;;D;DEU]");
    TLocationData unmatched = Record(u"Ulm [Neu-Ulm;Alb;;;D;DEU]", 3);
    Results().RankCity(unmatched);
    EXPECT_EQ(Text(unmatched.m_Name), u"Ulm [Neu-Ulm;Alb;;;D;DEU]");

    TLocationData area = Record(u"Bayern [Oberbayern;Bayern;Sued;Land;D;DEU]", 18, 13);
    sresult::HitCount(area) = 1;
    Results().RankAdmin(area);
    EXPECT_EQ(int(sresult::Rank(area)), 10);
    // Category 13 loses its first two segments and keeps "Sued", as in the test of
    // AdjustAdminInfo.
    EXPECT_EQ(Text(area.m_Name), u"Bayern [;;Sued;Land;D;DEU]");

    // A partly or inexactly hit area below the state level goes unless addresses are estimated,
    // whatever its match; the search flag 0x40 does not keep it.
    struct Case {
        uint16 category;
        bool fuzzy, fuzzy2, estimate;
        uint8 rank;
    };
    // With category 13 either fuzzy mark alone is enough for 120, while category 12 keeps rank 10
    // with both. The last row differs from the first only in the estimate switch, which brings the
    // rank back to 10.
    const Case cases[] = {
        {13, true, false, false, 120}, {13, false, true, false, 120}, {12, true, true, false, 10},
        {13, false, false, false, 10}, {13, true, false, true, 10},
    };
    m_pMatcher->Engine().m_objectClasses = 0x40;
    for (const Case& c : cases) {
        TLocationData r = Record(u"A [b;c;;;d;DEU]", 18, c.category);
        sresult::HitCount(r) = 1;
        sresult::FuzzyMatch(r) = c.fuzzy;
        sresult::FuzzyMatch2(r) = c.fuzzy2;
        Results().m_estimateAddresses = c.estimate;
        Results().RankAdmin(r);
        EXPECT_EQ(int(sresult::Rank(r)), int(c.rank)) << c.category << c.fuzzy << c.fuzzy2 << c.estimate;
    }
    // No hit is set on this record and flag 0x40 is still on. The result 120 is neither the kept
    // rank nor the 110 of an unmatched area, so the fuzzy test comes before the hit test.
    TLocationData r = Record(u"A [b;c;;;d;DEU]", 18, 14);
    sresult::FuzzyMatch(r) = 1;
    // The last table row left the switch on, and with it the fuzzy mark would not lead to 120.
    Results().m_estimateAddresses = false;
    Results().RankAdmin(r);
    EXPECT_EQ(int(sresult::Rank(r)), 120);
}

} // namespace resultplaces_test
