// The keyword tokens of a run, driven through an engine whose run parameters each test sets, over
// a map of the map writer with countries AUT and DEU onboard (FRA not), three POI categories in
// its base values and the fake language utilities' category names and country name tokens.
#include "support/CaptureLog.h"
#include "support/CountryTokensResource.h"
#include "support/LocationIndexTestSupport.h"
#include "support/PlatformFixture.h"

#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace skeywordtokens_test {

using Token = CSKeywordTokens::Token;
using TokenList = pz::deque<CSKeywordTokens::Token>;

// Converts through temporary strings, and the returned std::string copies the bytes before those
// temporaries die. Callers may therefore keep the result, while keeping GetPtr() itself would
// dangle. Characters outside ASCII come out as UTF-8, so U+6771 is compared as the three bytes E6
// 9D B1.
std::string Utf8(const pz::StringWBase& text)
{
    return pz::StringA(pz::StringW(text)).GetPtr();
}

// "text k<kind> <flags>[ v<value>]": flags p partial, a address part, c country, w word,
// n numeric, l address line.
std::string Describe(const Token& t)
{
    char kind[16];
    // The kind is printed in hexadecimal because it is a set of bits: 0x2 | 0x4 reads "k6". The
    // space after it is there even when no flag follows, so a default token describes as " k0 "
    // with an empty text in front. Sixteen characters hold the longest 32-bit value, three fixed
    // characters and the terminator.
    std::snprintf(kind, sizeof kind, " k%x ", unsigned(t.m_kind));
    std::string s = Utf8(t.m_text) + kind;
    s += t.m_bPartial ? "p" : "";
    s += t.m_bAddressPart ? "a" : "";
    s += t.m_bCountry ? "c" : "";
    s += t.m_bWord ? "w" : "";
    s += t.m_bNumeric ? "n" : "";
    s += t.m_bAddressLine ? "l" : "";
    // A zero value is left out, so an expectation without "v" also states that the value is 0. In
    // the row "12-b" this is how "b k6 pn" shows a numeric token that has no leading digits.
    if (t.m_value)
        s += " v" + std::to_string(t.m_value);
    return s;
}

std::vector<std::string> Describe(const TokenList& list)
{
    std::vector<std::string> out;
    for (const Token& t : list)
        out.push_back(Describe(t));
    return out;
}

// A distinct word of letters for each i.
std::u16string Word(int i)
{
    // Two base-26 digits give distinct words for i from 0 to 675. For example, 29 gives 29 / 26 =
    // 1, "b", and 29 % 26 = 3, "d", so the word is "wbd". At three letters the words also stay
    // clear of the partial mark that a shorter word gets when another follows.
    return u"w" + std::u16string(1, char16_t(u'a' + i / 26)) + std::u16string(1, char16_t(u'a' + i % 26));
}

std::vector<std::string> Texts(const TokenList& list)
{
    std::vector<std::string> out;
    for (const Token& t : list)
        out.push_back(Utf8(t.m_text));
    return out;
}

// Collects both columns before comparing, so a list that is too long or too short fails as a
// mismatch instead of an element being read past the end. Two empty expectations therefore state
// that the list has no tokens.
void ExpectMasksAndHits(const TokenList& list, const std::vector<uint64>& masks, const std::vector<int>& hits)
{
    std::vector<uint64> gotMasks;
    std::vector<int> gotHits;
    for (const Token& t : list) {
        gotMasks.push_back(t.m_mask);
        gotHits.push_back(t.m_hits);
    }
    EXPECT_EQ(gotMasks, masks);
    EXPECT_EQ(gotHits, hits);
}

// The auxiliary indexes reached from main token m, in chain order (stops at a repeat).
std::vector<int> Chain(const CSKeywordTokens& tokens, size_t m)
{
    std::vector<int> out;
    std::vector<bool> seen(tokens.m_auxTokens.size());
    // A link of 255 ends the chain. The bounds test is needed because a default token links to 0,
    // which is no valid index while the auxiliary list is empty. The seen test makes the walk
    // finish when links form a cycle, so a broken chain gives a wrong result rather than a test
    // that hangs.
    for (uint32 at = tokens.m_tokens[m].m_nextAux; at != 255 && at < seen.size() && !seen[at];
         at = tokens.m_auxTokens[at].m_nextAux) {
        seen[at] = true;
        out.push_back(int(at));
    }
    return out;
}

// Every test gets its own map and engine from this fixture. The tests write the engine's run
// fields directly and then call single steps of the tokens object or its whole Init, so no search
// has to be run. Several tokens objects may share the engine within a test, and what one test row
// leaves in the engine's fields is still there for the next.
class KeywordTokens : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Each entry maps an ISO code to a name and a space-separated list of name tokens. The
        // country tests match query words against that list, so "bundesrepublik" finds DEU
        // although it is not in the display name. FRA has tokens as well, which shows that the
        // missing match for "france" comes from the country not being onboard.
        m_pCountries = pz::make_shared<qortest::CountryTokensResource>(
            std::map<std::string, std::pair<std::string, std::string>>{
                {"AUT", {"Austria", "austria osterreich"}},
                {"DEU", {"Germany", "deutschland germany bundesrepublik"}},
                {"FRA", {"France", "france"}}});
        m_Map.reset(new qortest::LocationIndexMap);
        m_Map->SetCountries({{"AUT", 1, 1, {}}, {"DEU", 3, 2, {}}, {"FRA", 1, 3, {}}}, {0, 1});
        // Category 40 has no name in the map language.
        m_Map->SetPoiCategories({5, 7, 40});
        // The vector is indexed by category id, so eight entries reach ids 0 to 7 and leave 40
        // without a name. The inner list is indexed by subcategory: entry 0 is empty, Diesel is 1
        // and "Electric & Charging" is 2, which are the numbers seen later in the keys ":b001" and
        // ":b002".
        std::vector<qortest::FakePoiCategory> names(8);
        names[5] = {u"Gas station / Fuel", {u"", u"Diesel", u"Electric & Charging"}};
        names[7] = {u"Restaurant", {}};
        m_Map->Language().m_PoiCategories = names;
        m_Map->Language().m_pCountryNames = m_pCountries.get();
        ASSERT_TRUE(m_Map->Create(qortest::ELocMapKind::eKeyLengths, {}, 16));
        ASSERT_TRUE(m_Map->Put({}));
        // The engine is given the address of the map's tools, so it is created after the map has
        // been filled and must be destroyed before it.
        m_Engine.reset(new CSSearchEngine(&m_Map->Tools(), nullptr, nullptr, nullptr));
        Params(1, 0x1);
    }
    void TearDown() override
    {
        // Released in the reverse order of creation: the engine points into the map, and the map's
        // language object holds a plain pointer to the country resource. Freeing the resource
        // first would leave that pointer dangling while the map is still alive.
        m_Engine.reset();
        m_Map.reset();
        m_pCountries.reset();
        PlatformTest::TearDown();
    }
    // The run parameters the query classification would set.
    void Params(uint8 searchKind, uint16 classes, bool partial = false)
    {
        m_Engine->m_searchKind = searchKind;
        m_Engine->m_objectClasses = classes;
        m_Engine->m_bPartialMatch = partial;
        // The flag is cleared on each call, so a test that wants a country named by the request
        // must set it after Params. The country id, place id, place kind and error are not touched
        // here and keep their values from row to row.
        m_Engine->m_bCountryFromQuery = false;
    }
    // Tokenize over a copy of text, which keeps what the tokeniser left in it.
    void Tokenize(CSKeywordTokens& tokens, const std::u16string& text)
    {
        // The tokeniser writes into its input, so it gets a writable, zero-terminated copy. The
        // copy is a member, which lets a test look at the marked text afterwards; the next call
        // replaces it. A failed ASSERT_TRUE in this helper leaves only the helper, and the calling
        // test goes on.
        m_Buffer.assign(text.begin(), text.end());
        m_Buffer.push_back(0);
        ASSERT_TRUE(tokens.Tokenize(m_Buffer.data()));
    }
    bool Init(CSKeywordTokens& tokens, const char16_t* query)
    {
        // Takes the full path from the engine's query, in contrast to Tokenize above, which covers
        // the splitting alone. The result is returned unchecked because some tests expect Init to
        // fail.
        m_Engine->m_query.SetString(query);
        return tokens.Init();
    }

    pz::shared_ptr<qortest::CountryTokensResource> m_pCountries;
    std::unique_ptr<qortest::LocationIndexMap> m_Map;
    std::unique_ptr<CSSearchEngine> m_Engine;
    std::vector<char16_t> m_Buffer;
};

// ---- Tokenisation ----

TEST_F(KeywordTokens, MarkingRewritesSeparatorsAndTrims)
{
    CSKeywordTokens tokens(m_Engine.get());
    Tokenize(tokens, u" <>a-b c<d>e.f:g;h{i}j[k]l(m)n+o/p\\q&r,s\rt\nu'v\"w#x*y9 >< ");
    const std::u16string marked(m_Buffer.data());
    // The hyphen becomes \b, while the other separators become \a, so later steps can still tell
    // joined words from merely neighbouring ones. The separators at both ends vanish instead of
    // being marked. With these free-text parameters \r is a separator like the rest; for classes
    // 0x4000 and 0x8000 the first one splits off an address line.
    EXPECT_EQ(marked, u"a\bb\ac\ad\ae\af\ag\ah\ai\aj\ak\al\am\an\ao\ap\aq\ar\as\at\au'v\"w#x*y9");
    // The apostrophe, the quote, "#" and "*" stay inside the last word.
    EXPECT_EQ(Texts(tokens.m_tokens).back(), "u'v\"w#x*y9");
}

TEST_F(KeywordTokens, TokenizeCases)
{
    struct Case {
        const char* name;
        std::u16string text;
        uint16 classes;
        std::vector<std::string> main;
        std::vector<std::string> aux;
    };
    // Class 0x10 turns number detection on: with it "12" is kind 0x2 with value 12, without it a
    // plain word of kind 0x1. In the rows where a number stands before a hyphen, both sides gain
    // 0x4, even the letter "b". Each hyphen pair adds two auxiliary forms, one with the hyphen and
    // one with a space, and both copy the first word's value, hence v12 for "12-3b". A word under
    // three characters is partial when another word follows it.
    const Case cases[] = {
        {"number partial under 3 characters", u"Main St. 12", 0x10, {"Main k1 w", "St k1 pw", "12 k2 pn v12"}, {}},
        {"numbers not searched", u"Main St. 12", 0x1, {"Main k1 w", "St k1 pw", "12 k1 w"}, {}},
        {"hyphen-joined numbers",
         u"12-14 Oak",
         0x10,
         {"12 k6 pn v12", "14 k6 pn v14", "Oak k1 w"},
         {"12-14 k6 pn v12", "12 14 k6 pn v12"}},
        {"short word before another", u"St Mary", 0x10, {"St k1 pw", "Mary k1 w"}, {}},
        {"Hangul is word text", u"\uC11C\uC6B8 x", 0x10, {"\xEC\x84\x9C\xEC\x9A\xB8 k1 pw", "x k1 w"}, {}},
        {"duplicate word", u"a a", 0x10, {"a k1 pw"}, {}},
        {"text after number and hyphen", u"12-b", 0x10, {"12 k6 pn v12", "b k6 pn"}, {"12-b k6 pn v12", "12 b k6 pn v12"}},
        {"leading digits after hyphen", u"12-3b", 0x10, {"12 k6 pn v12", "3b k6 pn v3"}, {"12-3b k6 pn v12", "12 3b k6 pn v12"}},
        {"word pair", u"Saint-Denis", 0x10, {"Saint k1 w", "Denis k1 w"}, {"Saint-Denis k1 w", "Saint Denis k1 w"}},
        {"empty", u"", 0x10, {}, {}},
        {"separators only", u" ,.;<>- ", 0x10, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameters must be set before Tokenize, which consults the searched classes while it
        // builds the tokens. Setting them afterwards would leave the kinds and flags of the
        // previous row.
        Params(1, c.classes);
        CSKeywordTokens tokens(m_Engine.get());
        Tokenize(tokens, c.text);
        EXPECT_EQ(Describe(tokens.m_tokens), c.main);
        EXPECT_EQ(Describe(tokens.m_auxTokens), c.aux);
    }
}

TEST_F(KeywordTokens, ChineseAndJapaneseRuns)
{
    CSKeywordTokens tokens(m_Engine.get());
    // Two CJ characters with no separator before the Latin letters: each character becomes a token
    // of its own, and the run's end starts the word "abc". The default class 0x1 is in force, so
    // no number detection is involved.
    Tokenize(tokens, u"\u6771\u4EACabc");
    ASSERT_EQ(tokens.m_tokens.size(), 3u);
    struct Want {
        uint16 kind;
        uint8 cjPos, hits;
        bool word;
    };
    // The last character of the run takes the counter itself: 0 and 2, not 0 and 1.
    const Want want[] = {{0x11, 1, 0, false}, {0x11, 2, 2, false}, {0x1, 0, 0, true}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Token& t = tokens.m_tokens[i];
        EXPECT_EQ(t.m_kind, want[i].kind);
        EXPECT_EQ(t.m_cjPos, want[i].cjPos);
        EXPECT_EQ(t.m_hits, want[i].hits);
        EXPECT_EQ(bool(t.m_bWord), want[i].word);
        EXPECT_TRUE(t.m_bPartial || i == 2);
        EXPECT_EQ(t.m_index, i);
        EXPECT_EQ(t.m_mask, uint64(1) << i);
    }
    EXPECT_EQ(Utf8(tokens.m_tokens[2].m_text), "abc");

    // A run of another caller that ends in digits: they become a number (numbers searched).
    Params(1, 0x10);
    CSKeywordTokens other(m_Engine.get());
    // Leaves one token in place, so the run below is appended to a list that is not empty and its
    // position starts at 1 rather than 0.
    Tokenize(other, u"x");
    char16_t run[] = u"\u6771" u"12";
    unsigned short position = 1;
    unsigned char counter = 0;
    // The run holds one character and two digits. The character becomes the second token, and "12"
    // becomes a single number token with value 12, hit byte 0x80 and no CJ position. Two tokens
    // were added, so the caller's position moves from 1 to 3.
    ASSERT_TRUE(other.CreateCJTokens(run, position, counter));
    ASSERT_EQ(other.m_tokens.size(), 3u);
    EXPECT_EQ(other.m_tokens[2].m_kind, 0x2);
    EXPECT_EQ(other.m_tokens[2].m_value, 12u);
    EXPECT_EQ(other.m_tokens[2].m_hits, 0x80);
    EXPECT_EQ(other.m_tokens[2].m_cjPos, 0);
    EXPECT_EQ(position, 3);
}

TEST_F(KeywordTokens, LimitsAndPositions)
{
    // 31 distinct words: the 31st is dropped.
    std::u16string words;
    // Thirty-one words meet a limit of 30. The last one kept has i = 29 and mask 1 << 29. Tokenize
    // still returns true, so a caller cannot learn from the result that words were dropped.
    for (int i = 0; i < 31; ++i)
        words += Word(i) + u" ";
    CSKeywordTokens tokens(m_Engine.get());
    Tokenize(tokens, words);
    ASSERT_EQ(tokens.m_tokens.size(), 30u);
    EXPECT_EQ(Utf8(tokens.m_tokens[29].m_text), "wbd");
    for (uint32 i = 0; i < 30; ++i)
        EXPECT_EQ(tokens.m_tokens[i].m_mask, uint64(1) << i);

    // A duplicate takes no position number.
    CSKeywordTokens dup(m_Engine.get());
    // The second "xx" is skipped without leaving a gap: "zz" is the fourth word of the text but
    // gets index 2 and mask 1 << 2 = 0x4. Mask bits therefore count kept tokens, not words of the
    // query.
    Tokenize(dup, u"xx yy xx zz");
    ASSERT_EQ(Texts(dup.m_tokens), (std::vector<std::string>{"xx", "yy", "zz"}));
    EXPECT_EQ(dup.m_tokens[2].m_index, 2u);
    EXPECT_EQ(dup.m_tokens[2].m_mask, 0x4u);
    // Duplicates are case-sensitive.
    CSKeywordTokens cased(m_Engine.get());
    Tokenize(cased, u"Ring ring");
    EXPECT_EQ(cased.m_tokens.size(), 2u);

    // A word longer than the work buffer is cut to fit it.
    CSKeywordTokens longWord(m_Engine.get());
    // Of the 600 letters 511 are kept, and the other 89 are dropped rather than turned into a
    // second token. The tokeniser still finds the next separator, which is why "b" is token 1.
    Tokenize(longWord, std::u16string(600, u'a') + u" b");
    ASSERT_EQ(longWord.m_tokens.size(), 2u);
    EXPECT_EQ(longWord.m_tokens[0].m_text.GetLength(), 511u);
    EXPECT_EQ(Utf8(longWord.m_tokens[1].m_text), "b");
}

TEST_F(KeywordTokens, AddressPartBySearchKindAndClasses)
{
    struct Case {
        const char* name;
        uint8 kind;
        uint16 classes;
        bool partial;
        std::vector<std::string> main;
    };
    // In the first row the partial flag comes from the run's partial match setting and not from
    // the length, as both words have five letters or more. In the address rows the class decides
    // how far the address flag reaches: 0x0800 gives it to the first word, 0x4000 and 0x8000 to
    // both.
    const Case cases[] = {
        {"free text", 1, 0x1, true, {"Haupt k1 pw", "Gasse k1 pw"}},
        {"address: first word only", 2, 0x0800, false, {"Haupt k1 aw", "Gasse k1 w"}},
        {"house numbers: every word", 2, 0x4000, false, {"Haupt k1 aw", "Gasse k1 aw"}},
        {"crossings: every word", 2, 0x8000, false, {"Haupt k1 aw", "Gasse k1 aw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params(c.kind, c.classes, c.partial);
        CSKeywordTokens tokens(m_Engine.get());
        Tokenize(tokens, u"Haupt Gasse");
        EXPECT_EQ(Describe(tokens.m_tokens), c.main);
    }
}

TEST_F(KeywordTokens, AddressLineSplitAtFirstCarriageReturn)
{
    struct Case {
        const char* name;
        uint16 classes;
        std::u16string text;
        std::vector<std::string> aux;
        std::vector<int> links;
        std::string rest;
    };
    // The text before the first \r becomes auxiliary tokens and leaves the buffer, whose rest then
    // starts at the front. For " 12a \rHaupt\rGasse" the line is "12a" and the second \r is an
    // ordinary separator, giving "Haupt\aGasse". A house number line stays one token, whereas a
    // crossing line is split at hyphens and spaces, and its third token links to 0. A blank line
    // is removed without producing a token.
    const Case cases[] = {
        {"house number", 0x4000, u" 12a \rHaupt\rGasse", {"12a k2 l"}, {255}, "Haupt\aGasse"},
        {"crossing", 0x8000, u"Ring-Gasse 5\rHaupt", {"Ring k200 l", "Gasse k200 l", "5 k200 l"}, {255, 255, 0}, "Haupt"},
        {"no carriage return", 0x4000, u"Haupt 12", {}, {}, "Haupt\a12"},
        {"empty line", 0x4000, u" \rHaupt", {}, {}, "Haupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params(2, c.classes);
        CSKeywordTokens tokens(m_Engine.get());
        Tokenize(tokens, c.text);
        EXPECT_EQ(Describe(tokens.m_auxTokens), c.aux);
        std::vector<int> links;
        for (size_t i = 0; i < tokens.m_auxTokens.size(); ++i) {
            links.push_back(tokens.m_auxTokens[i].m_nextAux);
            EXPECT_EQ(tokens.m_auxTokens[i].m_index, i);
            // Address line tokens carry no mask bit, as they stand for no main word. Code that
            // finds auxiliary tokens through the words' bits will not reach them.
            EXPECT_EQ(tokens.m_auxTokens[i].m_mask, 0u);
        }
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(pz::StringA(pz::StringW(m_Buffer.data())).GetPtr(), c.rest);
    }

    // At 30 auxiliary tokens no line is added.
    Params(2, 0x4000);
    CSKeywordTokens full(m_Engine.get());
    // Probes both sides of the limit: with 30 tokens present the call fails and adds nothing, with
    // 29 it succeeds and fills the last place.
    full.m_auxTokens.resize(30);
    char16_t line[] = u"12";
    unsigned short unused = 0;
    EXPECT_FALSE(full.CreateAddressAuxToken(line, unused, 2));
    EXPECT_EQ(full.m_auxTokens.size(), 30u);
    full.m_auxTokens.resize(29);
    EXPECT_TRUE(full.CreateAddressAuxToken(line, unused, 2));
    EXPECT_EQ(full.m_auxTokens.size(), 30u);
}

TEST_F(KeywordTokens, SingleItemVariant)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::string> out;
    };
    // Numbers are detected without the number class; every token is partial and an address part.
    const Case cases[] = {
        {"words and numbers", u"Main Street 12", {"Main k1 paw", "Street k1 paw", "12 k2 pan v12"}},
        {"hyphen-joined numbers", u"12-14", {"12 k6 pan v12", "14 k6 pan v14"}},
        {"duplicate", u"Ring Ring", {"Ring k1 paw"}},
        {"CJ run", u"\u6771\u4EAC x", {"\xE6\x9D\xB1 k11 pa", "\xE4\xBA\xAC k11 pa", "x k1 paw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params(1, 0x1);
        CSKeywordTokens tokens(m_Engine.get());
        TokenList out;
        std::vector<char16_t> text(c.text.begin(), c.text.end());
        text.push_back(0);
        // This overload writes to the caller's list and leaves the object's own lists empty, so it
        // can split a second text without disturbing the query's tokens. Hyphens still give
        // numbers kind 0x6, but the combined forms are not built, since they would go to the
        // auxiliary list.
        ASSERT_TRUE(tokens.Tokenize(text.data(), out));
        EXPECT_EQ(Describe(out), c.out);
        EXPECT_TRUE(tokens.m_tokens.empty());
        EXPECT_TRUE(tokens.m_auxTokens.empty()); // no hyphen pairs
    }
    // A trailing number of more than one token is a number with the number hit byte.
    CSKeywordTokens tokens(m_Engine.get());
    TokenList out;
    char16_t text[] = u"Main 12";
    tokens.Tokenize(text, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].m_hits, 0x80);
    EXPECT_EQ(out[0].m_hits, 0);
    // The list of 30 tokens is the limit here too.
    std::u16string many;
    // Forty distinct words go in and 30 come out, so the cap applies to the list passed in and not
    // just to m_tokens.
    for (int i = 0; i < 40; ++i)
        many += Word(i) + u" ";
    TokenList limited;
    std::vector<char16_t> manyText(many.begin(), many.end());
    manyText.push_back(0);
    tokens.Tokenize(manyText.data(), limited);
    EXPECT_EQ(limited.size(), 30u);
}

TEST_F(KeywordTokens, QueryQuestions)
{
    struct SortCase {
        uint8 kind;
        size_t n;
        unsigned want;
    };
    // For search kind 1 the wanted counts agree with three quarters of n, rounded to the nearest
    // whole number with halves going to the even one: 2 gives 1.5 and then 2, 6 gives 4.5 and then
    // 4, 9 gives 6.75 and then 7. For kind 2 the rows expect every token to be sorted.
    const SortCase sorts[] = {{1, 1, 1}, {1, 2, 2}, {1, 3, 2}, {1, 5, 4}, {1, 6, 4}, {1, 9, 7}, {2, 5, 5}, {2, 9, 9}};
    for (const SortCase& c : sorts) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.n));
        Params(c.kind, 0x1);
        CSKeywordTokens tokens(m_Engine.get());
        // Default tokens are enough here, because these cases depend on the number of tokens and
        // the search kind, not on any text.
        tokens.m_tokens.resize(c.n);
        EXPECT_EQ(tokens.TokensToSort(), c.want);
    }
    // The two Latin letters count as symbols in upper case only; the loop below shows that "f" and
    // "n" are refused, as are a digit and an ordinary CJ character.
    for (char16_t c : {char16_t(0x865F), char16_t(0x4E4B), char16_t(0x53F7), u'F', u'N'})
        EXPECT_TRUE(CSKeywordTokens::IsCjHnSymbol(c)) << int(c);
    for (char16_t c : {u'f', u'n', u'1', char16_t(0x6771)})
        EXPECT_FALSE(CSKeywordTokens::IsCjHnSymbol(c)) << int(c);

    struct DigitCase {
        std::u16string text;
        bool digits;
    };
    // The three checks ask the same thing: is every character a digit? An empty text passes, so a
    // caller that needs a number must test for emptiness itself. A leading space fails, as nothing
    // is trimmed. The rows of 70 digits show that the length is not limited and that a letter in
    // the last place is still noticed.
    const DigitCase digits[] = {{u"", true}, {u"1010", true}, {u"12a", false}, {u" 12", false},
                                {std::u16string(70, u'7'), true}, {std::u16string(70, u'7') + u"x", false}};
    for (const DigitCase& c : digits) {
        SCOPED_TRACE(pz::StringA(pz::StringW(c.text.c_str())).GetPtr());
        EXPECT_EQ(CSKeywordTokens::CheckIfZipCode(c.text.c_str()), c.digits);
        EXPECT_EQ(CSKeywordTokens::CheckIfHouseNumber(c.text.c_str()), c.digits);
        Token token;
        token.m_text.SetString(c.text.c_str());
        EXPECT_EQ(CSKeywordTokens::IsHnValue(token), c.digits);
    }
}

// ---- Derived tokens ----

TEST_F(KeywordTokens, HyphenPairsInAnAddressSearchChain)
{
    Params(2, 0x0800);
    CSKeywordTokens tokens(m_Engine.get());
    Tokenize(tokens, u"Ober-Gasse-Ring");
    ASSERT_EQ(Texts(tokens.m_auxTokens),
              (std::vector<std::string>{"Ober-Gasse", "Ober Gasse", "Gasse-Ring", "Gasse Ring"}));
    // A and B name the pair; the first form leads to the second, which keeps A's own link.
    EXPECT_EQ(tokens.m_tokens[0].m_nextAux, 0);
    EXPECT_EQ(tokens.m_tokens[1].m_nextAux, 2);
    // Both words of the second pair start at auxiliary token 2. Gasse belongs to both pairs: its
    // link was 0 after the first, and the second pair put 2 in front of it.
    EXPECT_EQ(tokens.m_tokens[2].m_nextAux, 2);
    EXPECT_EQ(Chain(tokens, 0), (std::vector<int>{0, 1}));
    // Traced link by link: Gasse leads to 2, 2 to its other form 3, 3 to Gasse's former link 0,
    // and 0 to 1, which ends the chain. Without carrying the former link over, Gasse would lose
    // the pair "Ober-Gasse".
    EXPECT_EQ(Chain(tokens, 1), (std::vector<int>{2, 3, 0, 1}));
    // The pairs are copies of A: its index when copied, flags and kind; both words' bits.
    EXPECT_EQ(tokens.m_auxTokens[0].m_index, 0u);
    EXPECT_EQ(tokens.m_auxTokens[2].m_index, 0u);
    EXPECT_EQ(tokens.m_auxTokens[0].m_mask, 0x3u);
    EXPECT_EQ(tokens.m_auxTokens[2].m_mask, 0x6u);
    EXPECT_TRUE(tokens.m_auxTokens[0].m_bAddressPart);
    EXPECT_FALSE(tokens.m_auxTokens[2].m_bAddressPart);
    // In this search m_index is not the place in m_tokens. Gasse stands at 1 but holds 2, the same
    // number as its link, so code must not use the field as a position here.
    EXPECT_EQ(tokens.m_tokens[1].m_index, 2u);
    EXPECT_EQ(tokens.m_tokens[2].m_index, 2u);
    // Free text: no links until the filter builds them.
    Params(1, 0x10);
    CSKeywordTokens free(m_Engine.get());
    Tokenize(free, u"12-14");
    EXPECT_EQ(free.m_tokens[0].m_nextAux, 255);
    EXPECT_EQ(free.m_auxTokens[0].m_nextAux, 255);
    CSKeywordTokens one(m_Engine.get());
    // With no main tokens there is no pair to combine, and the call reports false instead of
    // reading a missing word.
    EXPECT_FALSE(one.CreateHyphenedAuxToken());
}

TEST_F(KeywordTokens, PlaceKeys)
{
    struct Case {
        uint16 classes;
        uint8 placeKind;
        const char* key;
    };
    // The class selects the key's letter and its id. Class 0x0200 uses country 5, padded to three
    // digits, and it wins over 0x0400 when both are set, as the 0x0600 row shows. The other keys
    // use place 1234, padded to eight digits. Classes 0x4000 and 0x8000 do not fix the letter
    // themselves: place kind 1 gives ".c" and 2 gives ".d".
    const Case cases[] = {
        {0x0200, 0, ".a005"},     {0x0600, 0, ".a005"},     {0x0400, 0, ".b00001234"}, {0x0800, 0, ".c00001234"},
        {0x1000, 0, ".d00001234"}, {0x4000, 1, ".c00001234"}, {0x8000, 2, ".d00001234"}, {0x0002, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.classes));
        Params(2, c.classes);
        m_Engine->m_countryId = 5;
        m_Engine->m_placeId = 1234;
        m_Engine->m_placeKind = c.placeKind;
        CSKeywordTokens tokens(m_Engine.get());
        Tokenize(tokens, u"Haupt");
        // The result is true even when the class has no place key, as for 0x0002. Success
        // therefore does not mean that a token was added; the list size tells that.
        ASSERT_TRUE(tokens.AddAddressToken());
        if (!c.key) {
            EXPECT_EQ(tokens.m_tokens.size(), 1u);
            continue;
        }
        ASSERT_EQ(tokens.m_tokens.size(), 2u);
        EXPECT_EQ(Describe(tokens.m_tokens[1]), std::string(c.key) + " k101 paw");
        EXPECT_EQ(tokens.m_tokens[1].m_index, 1u);
        EXPECT_EQ(tokens.m_tokens[1].m_mask, 0x2u);
        EXPECT_EQ(tokens.m_tokens[1].m_nextAux, 255);
    }
}

TEST_F(KeywordTokens, CountryTokens)
{
    struct Case {
        const char* name;
        const char16_t* query;
        std::vector<std::string> aux;
        std::vector<uint64> masks;
        std::vector<int> hits;
        std::vector<std::string> merged;
    };
    // A hit byte is 0x80 plus the number of matching words less one: one word gives 0x80, two give
    // 0x81. In "austria bundesrepublik deutschland" words 1 and 2 belong to DEU, so the mask is
    // 0x2 | 0x4 = 0x6, and AUT with its single word is dropped. "germ" matches as the start of
    // "germany", whereas "many" lies inside it and does not. "uk" yields a country token without
    // an entry in the resource.
    const Case cases[] = {
        {"uk", u"uk", {"gbr k400 pc"}, {0x1}, {0x80}, {"united", "kingdom"}},
        {"usa", u"usa", {}, {}, {}, {"united", "states"}},
        {"name word", u"Austria", {"aut k400 pc"}, {0x1}, {0x80}, {}},
        {"start of a name word", u"germ", {"deu k400 pc"}, {0x1}, {0x80}, {}},
        {"two words of one country", u"bundesrepublik deutschland", {"deu k400 pc"}, {0x3}, {0x81},
         {"bundesrepublikdeutschland", "d'eutschland"}},
        {"short words do not match names", u"aut deu", {}, {}, {}, {"autdeu", "d'eu"}},
        {"country not onboard", u"france", {}, {}, {}, {}},
        {"the country of more words wins", u"austria bundesrepublik deutschland", {"deu k400 pc"}, {0x6}, {0x81},
         {"austriabundesrepublik", "bundesrepublikdeutschland", "d'eutschland"}},
        {"middle of a name word", u"many", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params(1, 0x1);
        CSKeywordTokens tokens(m_Engine.get());
        ASSERT_TRUE(Init(tokens, c.query));
        EXPECT_EQ(Describe(tokens.m_auxTokens), c.aux);
        ExpectMasksAndHits(tokens.m_auxTokens, c.masks, c.hits);
        EXPECT_EQ(Texts(tokens.m_mergedTokens), c.merged);
        // Each word whose bit a kept token carries leads to it.
        for (size_t w = 0; w < tokens.m_tokens.size(); ++w)
            EXPECT_EQ(Chain(tokens, w).size(), c.masks.empty() || !(c.masks[0] >> w & 1) ? 0u : 1u) << w;
    }

    // The country the request named is a main token.
    Params(1, 0x1);
    // Set after Params, which clears the flag. The token for the named country joins the main list
    // with its own bit, 0x2 after "Berlin", and has the ISO code in upper case, while one found
    // from query words is auxiliary and in lower case.
    m_Engine->m_bCountryFromQuery = true;
    m_Engine->m_countryId = int32(m_Map->Reader().GetCountryIdByISOText("DEU"));
    CSKeywordTokens named(m_Engine.get());
    ASSERT_TRUE(Init(named, u"Berlin"));
    ASSERT_EQ(named.m_tokens.size(), 2u);
    EXPECT_EQ(Describe(named.m_tokens[1]), "DEU k401 pcw");
    EXPECT_EQ(named.m_tokens[1].m_hits, 0x80);
    EXPECT_EQ(named.m_tokens[1].m_mask, 0x2u);
    EXPECT_TRUE(named.m_auxTokens.empty());
}

TEST_F(KeywordTokens, PoiCategoryTokens)
{
    struct Case {
        const char* name;
        const char16_t* query;
        std::vector<std::string> aux;
        std::vector<uint64> masks;
        std::vector<int> hits;
    };
    // Keys are ":a" with a category id or ":b" with a subcategory number, and the hit count is the
    // number of words found. In "gas restaurant station" words 0 and 2 belong to category 5,
    // giving mask 0x1 | 0x4 = 0x5 and two hits, which beats Restaurant's one. Matching ignores
    // case, and "&" and "/" separate the words of a name.
    const Case cases[] = {
        {"two words of one name", u"FUEL Station", {":a005 k20 pa"}, {0x3}, {2}},
        {"subcategory", u"diesel", {":b001 k40 pa"}, {0x1}, {1}},
        {"split at &", u"charging", {":b002 k40 pa"}, {0x1}, {1}},
        {"more words win", u"gas restaurant station", {":a005 k20 pa"}, {0x5}, {2}},
        {"no category word", u"bakery", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0x5 combines the free-text class 0x1 with the POI class 0x4. The counterpart below
        // leaves 0x4 out and expects no category for a word that would otherwise match.
        Params(1, 0x5);
        CSKeywordTokens tokens(m_Engine.get());
        ASSERT_TRUE(Init(tokens, c.query));
        EXPECT_EQ(Describe(tokens.m_auxTokens), c.aux);
        ExpectMasksAndHits(tokens.m_auxTokens, c.masks, c.hits);
    }
    // Without the POI class no category is looked at.
    Params(1, 0x1);
    CSKeywordTokens off(m_Engine.get());
    ASSERT_TRUE(Init(off, u"fuel"));
    EXPECT_TRUE(off.m_auxTokens.empty());

    // The list stops at exactly 32 auxiliary tokens.
    Params(1, 0x5);
    CSKeywordTokens full(m_Engine.get());
    // AddPoiToken compares the name with the main tokens, so "fuel" has to be there before the
    // limit can be tried. This limit is 32, two more than the one for address lines.
    Tokenize(full, u"fuel");
    const pz::StringW format(u":a%03d");
    full.m_auxTokens.resize(32);
    EXPECT_FALSE(full.AddPoiToken(format, 5, 0, u"Fuel"));
    EXPECT_EQ(full.m_auxTokens.size(), 32u);
    full.m_auxTokens.resize(31);
    EXPECT_TRUE(full.AddPoiToken(format, 5, 0, u"Fuel"));
    EXPECT_EQ(full.m_auxTokens.size(), 32u);
    EXPECT_FALSE(full.AddPoiToken(format, 0, 0, u"Fuel")); // neither a category nor a subcategory
}

TEST_F(KeywordTokens, MergedTokensAndApostropheVariants)
{
    struct Case {
        const char* name;
        const char16_t* query;
        uint16 classes;
        std::vector<std::string> merged;
    };
    // Joins come before the variants, and a joined text gets variants too, as "l'agooneill" from
    // "lagooneill" shows. A word may match more than one pattern: "dellacqua" splits after "dell"
    // and after "d". Two numbers are not joined, since "1214" would be another number, and "12-3s"
    // gets no variant despite its final s. For "usa" the expansion takes the place of variants.
    const Case cases[] = {
        {"neighbours joined", u"Main Street", 0x1, {"MainStreet"}},
        {"not two numbers", u"Main 12 14", 0x10, {"Main12"}},
        {"dell and d", u"dellacqua", 0x1, {"dell'acqua", "d'ellacqua"}},
        {"own text keeps its case", u"Dellacqua", 0x1, {"Dell'acqua", "D'ellacqua"}},
        {"final s", u"jacks", 0x1, {"jack's"}},
        {"mcdonalds", u"mcdonalds", 0x1, {"mcdonald's"}},
        {"l and o", u"lago oneill", 0x1, {"lagooneill", "l'agooneill", "l'ago", "o'neill"}},
        {"apostrophe already there", u"d'arc", 0x1, {}},
        {"numbers have none", u"12-3s", 0x10, {}},
        {"usa has none", u"USA", 0x1, {"united", "states"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params(1, c.classes);
        CSKeywordTokens tokens(m_Engine.get());
        ASSERT_TRUE(Init(tokens, c.query));
        EXPECT_EQ(Texts(tokens.m_mergedTokens), c.merged);
        for (size_t i = 0; i < tokens.m_mergedTokens.size(); ++i)
            EXPECT_EQ(tokens.m_mergedTokens[i].m_index, i);
    }
    // Masks: a join carries both words, a variant its token's.
    Params(1, 0x1);
    CSKeywordTokens tokens(m_Engine.get());
    ASSERT_TRUE(Init(tokens, u"Main jacks"));
    // The order of the list is the join, the variant of the join, then the variant of the single
    // word. "Mainjacks" covers bits 0 and 1, so its mask is 0x3, and "jack's" stands for word 1
    // alone with 0x2.
    ASSERT_EQ(Texts(tokens.m_mergedTokens), (std::vector<std::string>{"Mainjacks", "Mainjack's", "jack's"}));
    EXPECT_EQ(tokens.m_mergedTokens[0].m_mask, 0x3u);
    EXPECT_EQ(tokens.m_mergedTokens[2].m_mask, 0x2u);
    EXPECT_EQ(Describe(tokens.m_mergedTokens[0]), "Mainjacks k1 pw");
    // "usa" stands for both words of its expansion.
    CSKeywordTokens usa(m_Engine.get());
    ASSERT_TRUE(Init(usa, u"usa"));
    ASSERT_EQ(usa.m_mergedTokens.size(), 2u);
    EXPECT_EQ(usa.m_mergedTokens[0].m_mask, 0x1u);
    EXPECT_EQ(usa.m_mergedTokens[1].m_mask, 0x1u);
    // The single place key of an address search is no candidate.
    Params(2, 0x0800);
    // The place id gives the search a key token beside "Ring". Joining the two would produce a
    // text that is neither a name nor a key, so the merged list has to stay empty.
    m_Engine->m_placeId = 7;
    CSKeywordTokens address(m_Engine.get());
    ASSERT_TRUE(Init(address, u"Ring"));
    EXPECT_TRUE(address.m_mergedTokens.empty()) << Texts(address.m_mergedTokens).size();
}

TEST_F(KeywordTokens, FilterKeepsTheBestOfEachKindAndChainsThem)
{
    Params(1, 0x15);
    CSKeywordTokens tokens(m_Engine.get());
    // The main tokens are 12, 14, fuel, station, Saint, Denis and austria, at 0 to 6; the chain
    // checks below use these positions. Both forms of Saint-Denis are removed, so the later tokens
    // move up and their indexes and links must be rebuilt. After that fuel and station share token
    // 3, and austria leads to token 2.
    ASSERT_TRUE(Init(tokens, u"12-14 fuel station Saint-Denis austria"));
    // Word pairs go, number pairs, the category and the country stay; re-numbered.
    ASSERT_EQ(Texts(tokens.m_auxTokens), (std::vector<std::string>{"12-14", "12 14", "aut", ":a005"}));
    for (size_t i = 0; i < tokens.m_auxTokens.size(); ++i)
        EXPECT_EQ(tokens.m_auxTokens[i].m_index, i);
    EXPECT_EQ(Chain(tokens, 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(Chain(tokens, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(Chain(tokens, 2), (std::vector<int>{3}));
    EXPECT_EQ(Chain(tokens, 3), (std::vector<int>{3}));
    EXPECT_EQ(Chain(tokens, 4), (std::vector<int>{}));
    EXPECT_EQ(Chain(tokens, 6), (std::vector<int>{2}));
}

TEST_F(KeywordTokens, FilterChainsPastSixtyFourAndNeverWrapsAnIndex)
{
    // Country tokens have no limit: 300 for the first word.
    CSKeywordTokens tokens(m_Engine.get());
    Tokenize(tokens, u"alpha beta");
    // All 300 tokens carry the bit of word 0, so they compete for one chain. As 255 is the end
    // mark, the usable links are 0 to 254, which makes 255 linked tokens. Index 256 cut down to a
    // byte would be 0 and lead back to the start. "beta" owns none of them and keeps an empty
    // chain.
    for (int i = 0; i < 300; ++i)
        tokens.AddCountryToken(u"x", 0);
    ASSERT_TRUE(tokens.FilterAuxTokens());
    ASSERT_EQ(tokens.m_auxTokens.size(), 300u);
    // Linked up to 254; 255 and up do not fit a link and stay out, instead of closing a cycle.
    const std::vector<int> chain = Chain(tokens, 0);
    ASSERT_EQ(chain.size(), 255u);
    EXPECT_EQ(chain.back(), 254);
    EXPECT_EQ(tokens.m_auxTokens[254].m_nextAux, 255);
    for (int i = 255; i < 300; ++i)
        EXPECT_EQ(tokens.m_auxTokens[i].m_index, uint32(i));
    EXPECT_EQ(tokens.m_tokens[1].m_nextAux, 255);

    // Links that already form a cycle end the walk.
    CSKeywordTokens cycle(m_Engine.get());
    Tokenize(cycle, u"alpha");
    for (int i = 0; i < 3; ++i)
        cycle.AddCountryToken(u"x", 40); // bit 40: no main token of its own
    // Tokens 0 and 1 point at each other, and word 0 enters the loop. Token 2 is given the bit of
    // word 0, so the filter has to walk that chain to find a place for it. It must notice the
    // repeat and return, leaving token 2 unlinked with 255.
    cycle.m_auxTokens[0].m_nextAux = 1;
    cycle.m_auxTokens[1].m_nextAux = 0;
    cycle.m_auxTokens[2].m_mask = 1;
    cycle.m_tokens[0].m_nextAux = 0;
    ASSERT_TRUE(cycle.FilterAuxTokens());
    EXPECT_EQ(cycle.m_auxTokens[2].m_nextAux, 255);
    EXPECT_EQ(Chain(cycle, 0), (std::vector<int>{0, 1}));
}

TEST_F(KeywordTokens, OverlapsMarkPrefixes)
{
    struct Case {
        const char* name;
        const char16_t* text;
        std::vector<bool> partial;
    };
    // A word that begins another word is marked partial, whichever of the two comes first, unless
    // it is the last token. "Haupt" after "Hauptstrasse" is marked when "Ringe" follows and left
    // alone when it ends the query. The words are long enough that the tokeniser itself marks none
    // of them.
    const Case cases[] = {
        {"earlier word begins the later", u"Haupt Hauptstrasse", {true, false}},
        {"later word begins the earlier", u"Hauptstrasse Haupt Ringe", {false, true, false}},
        {"the last word is excepted", u"Hauptstrasse Haupt", {false, false}},
        {"case-sensitive", u"haupt Hauptstrasse", {false, false}},
        {"no overlap", u"Ringe Gasse", {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSKeywordTokens tokens(m_Engine.get());
        Tokenize(tokens, c.text);
        ASSERT_TRUE(tokens.CheckOverlaps());
        std::vector<bool> partial;
        for (const Token& t : tokens.m_tokens)
            partial.push_back(t.m_bPartial);
        EXPECT_EQ(partial, c.partial);
    }
    // CJ character tokens are left alone.
    CSKeywordTokens cj(m_Engine.get());
    Tokenize(cj, u"\u6771\u6771\u4EAC");
    // The tokeniser sets the partial flag on CJ characters, so it is cleared by hand first. A flag
    // seen afterwards could then come only from CheckOverlaps.
    cj.m_tokens[0].m_bPartial = cj.m_tokens[1].m_bPartial = 0;
    cj.CheckOverlaps();
    EXPECT_FALSE(cj.m_tokens[0].m_bPartial || cj.m_tokens[1].m_bPartial);
}

TEST_F(KeywordTokens, HouseNumberMatch)
{
    struct Case {
        const char16_t* text;
        bool list;
        bool result;
        bool exact;
    };
    // The number searched is "12". It matches a candidate that begins with it, so "12A" is a match
    // but not an exact one, while the shorter "1" is none. With the list flag the text is cut at
    // commas and semicolons, and spaces around an entry are ignored: "10; 12 ,14" holds an exact
    // "12". A list without entries does not match.
    const Case cases[] = {
        {u"12", false, true, true},          {u"12A", false, true, false},      {u"1", false, false, false},
        {u"10, 12a;14", true, true, false}, {u"10; 12 ,14", true, true, true}, {u"10,14", true, false, false},
        {u",;", true, false, false},
    };
    Params(2, 0x4000);
    CSKeywordTokens tokens(m_Engine.get());
    Tokenize(tokens, u"12\rHaupt");
    ASSERT_EQ(tokens.m_auxTokens.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(pz::StringA(pz::StringW(c.text)).GetPtr());
        std::u16string text(c.text);
        // Starts with the opposite of the expected value, so the check fails unless MatchHN writes
        // its output. This holds for the rows without a match too, where exact must come back
        // false.
        bool exact = !c.exact;
        EXPECT_EQ(tokens.MatchHN(&text[0], c.list, exact), c.result);
        EXPECT_EQ(exact, c.exact);
    }
    // Case is ignored; without an address line any number matches, exactly.
    CSKeywordTokens letter(m_Engine.get());
    Tokenize(letter, u"12b\rHaupt");
    std::u16string upper(u"12B");
    bool exact = false;
    EXPECT_TRUE(letter.MatchHN(&upper[0], false, exact));
    EXPECT_TRUE(exact);
    CSKeywordTokens none(m_Engine.get());
    Tokenize(none, u"Haupt");
    exact = false;
    EXPECT_TRUE(none.MatchHN(&upper[0], true, exact));
    EXPECT_TRUE(exact);
}

TEST_F(KeywordTokens, InitOrderAndOutcomes)
{
    // Overlaps are marked before any derived token: the hyphen pair copies an unmarked A.
    Params(1, 0x1);
    CSKeywordTokens tokens(m_Engine.get());
    ASSERT_TRUE(Init(tokens, u" Haupt-Hauptstrasse, "));
    EXPECT_TRUE(tokens.m_tokens[0].m_bPartial);
    EXPECT_EQ(pz::StringA(tokens.m_queryText).GetPtr(), std::string("Haupt\bHauptstrasse"));
    // The script is four letters packed with the first in the lowest byte. "Zyyy" is the ISO 15924
    // code for undetermined script.
    EXPECT_EQ(tokens.m_script, uint32('Z') | uint32('y') << 8 | uint32('y') << 16 | uint32('y') << 24);

    // A free-text query without a token fails with 10; any other search goes on.
    qortest::ScopedCaptureLog log;
    CSKeywordTokens empty(m_Engine.get());
    // The error stays in the shared engine, so it is reset before each Init. Otherwise the 10 from
    // the empty free-text query would still be there when the address search is checked for 0.
    m_Engine->m_error = 0;
    EXPECT_FALSE(Init(empty, u" ;, "));
    EXPECT_EQ(m_Engine->m_error, 10);
    EXPECT_FALSE(log.Matching("No valid search keywords, search aborted").empty());
    Params(2, 0x0002);
    m_Engine->m_error = 0;
    CSKeywordTokens address(m_Engine.get());
    EXPECT_TRUE(Init(address, u""));
    EXPECT_EQ(m_Engine->m_error, 0);
    EXPECT_TRUE(address.m_tokens.empty());

    // The region step of an address search.
    Params(2, 0x0220);
    m_Engine->m_countryId = 5;
    CSKeywordTokens region(m_Engine.get());
    ASSERT_TRUE(Init(region, u"Tirol"));
    EXPECT_TRUE(region.m_regionStep);
    EXPECT_EQ(Texts(region.m_tokens), (std::vector<std::string>{"Tirol", ".a005"}));
}

TEST_F(KeywordTokens, RecordsCopyEveryField)
{
    CSKeywordTokens::PlaceToken place;
    // An empty interval is stored with low above high, the largest value and 0.
    for (const pz::Interval<unsigned int>& i : place.m_intervals) {
        EXPECT_EQ(i.low, 0xFFFFFFFFu);
        EXPECT_EQ(i.high, 0u);
    }
    place.m_placeId = 9;
    place.m_mask = 0x5;
    const CSKeywordTokens::PlaceToken copy(place);
    // An empty interval stays empty: the interval's own copy would order it.
    EXPECT_EQ(copy.m_intervals[3].low, 0xFFFFFFFFu);
    EXPECT_EQ(copy.m_intervals[3].high, 0u);
    EXPECT_EQ(copy.m_placeId, 9u);
    EXPECT_EQ(copy.m_mask, 0x5u);

    const Token plain;
    EXPECT_EQ(Describe(plain), " k0 ");
    // A default token links to 0 and not to the end mark 255. Code that adds a token to a chain
    // must set the link itself, or the token would appear to lead to auxiliary token 0.
    EXPECT_EQ(plain.m_nextAux, 0);
    EXPECT_EQ(plain.m_ranges, nullptr);

    CSKeywordTokens tokens(m_Engine.get());
    Tokenize(tokens, u"Ring");
    TokenList other;
    other.resize(2);
    // The lists are exchanged, not copied: the object takes over the two default tokens and the
    // caller receives "Ring". CleanUp then empties what the object holds now and does not affect
    // the caller's list.
    tokens.SwapTokens(other);
    EXPECT_EQ(tokens.m_tokens.size(), 2u);
    EXPECT_EQ(Texts(other), (std::vector<std::string>{"Ring"}));
    tokens.CleanUp();
    EXPECT_TRUE(tokens.m_tokens.empty());
}

} // namespace skeywordtokens_test
} // namespace
