// The keyword tokens' per-map passes and the key-range searcher over one region of the map writer
// whose location-index tables each hold the keys a test names; the selected maps are that region
// as many times as a test asks (the component hook hands out the count).
#include "support/CaptureLog.h"
#include "support/LocationIndexTestSupport.h"
#include "support/PlatformFixture.h"

#include <DBTools/TokenRange.h>
#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/LocationIndexWriter.h>
#include <MapWriter/SplitBlockWriter.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace skeyrangesearcher_test {

using qortest::ELocMapKind;
using Range = CDBTools::TTokenRange;

std::string Utf8(const char16_t* text)
{
    return pz::StringA(pz::StringW(text)).GetPtr();
}

class KeyRanges : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pInfo.reset(new TLocationSearchInfo);
        m_pInfo->m_input.m_filter = 0x3;
    }
    void TearDown() override
    {
        CSearchComponentHooks::Hook() = nullptr;
        m_pTokens.reset();
        m_pMaps.reset();
        m_pEngine.reset();
        m_pInfo.reset();
        m_Map.reset();
        PlatformTest::TearDown();
    }
    // The region with `tables` tables (index type = table), each holding keys; maps selected
    // entries of it.
    void Install(ELocMapKind kind, const std::vector<std::string>& keys, size_t tables = 1, uint32 maps = 1,
                 const std::vector<qortest::TLocSizeClaim>& claims = {})
    {
        m_pTokens.reset();
        m_pMaps.reset();
        m_pEngine.reset();
        m_Map.reset();
        m_Map.reset(new qortest::LocationIndexMap);
        ASSERT_TRUE(m_Map->InstallKeys(kind, keys, tables, claims));
        m_pEngine.reset(new CSSearchEngine(&m_Map->Tools(), m_pInfo.get(), nullptr, nullptr));
        m_pMaps.reset(new CSSearchMaps(m_pEngine.get()));
        CSearchComponentHooks::Hook() = [maps](CSSearchEngine&, TSearchComponentCall& call, bool&) {
            if (std::string(call.m_op) == "CollectFiles")
                call.m_value = maps;
        };
        ASSERT_TRUE(m_pMaps->CollectFiles(pz::Vec2<int>(0, 0)));
        ASSERT_EQ(m_pMaps->GetCount(), maps);
        m_pEngine->m_pMaps = m_pMaps.get();
        ASSERT_TRUE(m_pMaps->Load(0));
    }
    // Tokens of query for a search of kind and classes.
    CSKeywordTokens& Tokens(const char16_t* query, uint8 kind = 1, uint16 classes = 0x1)
    {
        m_pEngine->m_searchKind = kind;
        m_pEngine->m_objectClasses = classes;
        m_pEngine->m_query.SetString(query);
        m_pTokens.reset(new CSKeywordTokens(m_pEngine.get()));
        m_pEngine->m_pTokens = m_pTokens.get();
        EXPECT_TRUE(m_pTokens->Init());
        return *m_pTokens;
    }

    std::unique_ptr<qortest::LocationIndexMap> m_Map;
    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<CSSearchEngine> m_pEngine;
    std::unique_ptr<CSSearchMaps> m_pMaps;
    std::unique_ptr<CSKeywordTokens> m_pTokens;
};

// With the word itself as the only key, the variants that begin it are the deletion of the last
// character and, per position, the substitution by the same letter: a count that tells which
// variant families were searched.
TEST_F(KeyRanges, AlternativesAtEditDistanceOne)
{
    struct Case {
        const char* name;
        const char16_t* word;
        size_t ranges;
        uint8 score;
    };
    const Case cases[] = {
        {"latin word of 6", u"berlin", 7, 83},
        {"3 letters add nothing", u"cat", 0, 0},
        {"4 letters from 75 on", u"abcd", 5, 75},
        {"latin and cyrillic mixed", u"b\u0435rlin", 1, 83},
        {"digits only", u"12345", 1, 80},
        {"greek", u"\u03b1\u03b2\u03b3\u03b4", 5, 75},
        {"cyrillic", u"\u0434\u043e\u043c\u0430", 5, 75},
    };
    for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Install(ELocMapKind::eKeyLengths, {Utf8(c.word)});
            Tokens(c.word);
            CSKeyRangeSearcher searcher(m_pEngine.get());
            pz::vector<Range> out;
            out.push_back(Range()); // kept: the variants are appended
            ASSERT_TRUE(searcher.GenerateAlternativeTokens(0, 0, c.word, out));
            ASSERT_EQ(out.size(), c.ranges + 1);
            for (size_t i = 1; i < out.size(); ++i) {
                EXPECT_EQ(out[i].m_Score, c.score);
                EXPECT_EQ(out[i].m_GramHits, 1u);
                EXPECT_EQ(out[i].m_WholeKey, 0u);
            }
        }
}

TEST_F(KeyRanges, AlternativesOfAnInsertedOrSwappedLetter)
{
    // Keys one edit away from "berlin" by each family; each is found by exactly one variant
    // (besides "berlin" itself, which is not a key).
    Install(ELocMapKind::eKeyLengths, {"bearlin", "berlni", "brlin", "zerlin"});
    Tokens(u"berlin");
    CSKeyRangeSearcher searcher(m_pEngine.get());
    pz::vector<Range> out;
    ASSERT_TRUE(searcher.GenerateAlternativeTokens(0, 0, u"berlin", out));
    // Deletions "brlin" and "berln" (a prefix of "berlni"), the transposition "berlni", the
    // insertion "bearlin" and the substitution "zerlin".
    EXPECT_EQ(out.size(), 5u);
    EXPECT_FALSE(searcher.GenerateAlternativeTokens(0, 0, nullptr, out));

    // A failed lookup (a head claiming more records than the table holds) is an index failure.
    Install(ELocMapKind::eKeyLengths, {"berlin"}, 1, 1, {{0, 4000, 4000}});
    Tokens(u"berlin");
    CSKeyRangeSearcher broken(m_pEngine.get());
    m_pEngine->m_error = 0;
    pz::vector<Range> none;
    EXPECT_FALSE(broken.GenerateAlternativeTokens(0, 0, u"berlin", none));
    EXPECT_EQ(m_pEngine->m_error, CSSearchEngine::kErrorMissing);
    EXPECT_TRUE(none.empty());
}

TEST_F(KeyRanges, KeywordRangesPartialAndCounts)
{
    // Split index: type 4 is searched without the partial flag, type 0 with it.
    Install(ELocMapKind::eSplit, {"berlin", "bernau"}, 5);
    CSKeywordTokens& tokens = Tokens(u"ber");
    ASSERT_EQ(tokens.m_tokens.size(), 1u);
    CSKeywordTokens::Token& token = tokens.m_tokens[0];
    token.m_bPartial = 1;
    CSKeyRangeSearcher searcher(m_pEngine.get());
    ASSERT_TRUE(searcher.InitKeywordRanges(0, 4));
    EXPECT_TRUE(token.m_ranges[0].m_ranges.empty());
    ASSERT_TRUE(searcher.InitKeywordRanges(0, 0));
    EXPECT_EQ(token.m_ranges[0].m_ranges.size(), 1u);
    ASSERT_TRUE(searcher.InitKeywordRanges(0, 2));
    // Every range the vector holds is counted again: 1, then 2.
    EXPECT_EQ(token.m_rangeCount, 3u);

    // Classic: type 8 has no partial; the words are normalised and cut to 24 characters.
    Install(ELocMapKind::eKeyLengths, {"abcdefghijklmnopqrstuvwx"}, 9);
    CSKeywordTokens& longWord = Tokens(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    CSKeyRangeSearcher classic(m_pEngine.get());
    ASSERT_TRUE(classic.InitKeywordRanges(0, 8));
    EXPECT_EQ(longWord.m_tokens[0].m_ranges[0].m_ranges.size(), 1u);
    EXPECT_EQ(Utf8(CSKeyRangeSearcher::NormalizedWord(pz::StringW(u" Straße ")).GetPtr()),
              Utf8(CSKeyRangeSearcher::NormalizedWord(pz::StringW(u"straße")).GetPtr()));

    // A cancelled request stops at the first token.
    m_pInfo->Abort();
    EXPECT_FALSE(classic.InitKeywordRanges(0, 0));
    EXPECT_EQ(m_pEngine->m_error, CSSearchEngine::kErrorCancelled);
}

TEST_F(KeyRanges, AuxiliaryTextsAsStoredInTheirTypes)
{
    // "Saint-Denis" gives the auxiliary tokens "Saint-Denis" and "Saint Denis", searched as stored
    // (not normalised: the key is written with capitals) in the base type only.
    Install(ELocMapKind::eKeyLengths, {"Saint Denis", "denis", "saint"}, 8);
    CSKeywordTokens& tokens = Tokens(u"Saint Denis");
    tokens.m_auxTokens.resize(2);
    tokens.m_auxRanges.resize(2);
    const char16_t* texts[] = {u"Saint-Denis", u"Saint Denis"};
    for (size_t i = 0; i < 2; ++i) {
        tokens.m_auxTokens[i].m_kind = CSKeywordTokens::kKindWord;
        tokens.m_auxTokens[i].m_text.SetString(texts[i]);
        tokens.m_auxTokens[i].m_ranges = &tokens.m_auxRanges[i];
    }
    CSKeyRangeSearcher searcher(m_pEngine.get());
    for (uint32 type : {1u, 3u, 0u})
        ASSERT_TRUE(searcher.InitAuxKeywordRanges(0, type));
    EXPECT_TRUE(tokens.m_auxTokens[0].m_ranges[0].m_ranges.empty());
    EXPECT_EQ(tokens.m_auxTokens[1].m_ranges[0].m_ranges.size(), 1u);
    EXPECT_EQ(tokens.m_auxTokens[1].m_rangeCount, 1u);
    // Type 7 is a second type outside an address search.
    ASSERT_TRUE(searcher.InitAuxKeywordRanges(0, 7));
    EXPECT_EQ(tokens.m_auxTokens[1].m_ranges[0].m_ranges.size(), 2u);
    m_pEngine->m_searchKind = 2;
    ASSERT_TRUE(searcher.InitAuxKeywordRanges(0, 7));
    EXPECT_EQ(tokens.m_auxTokens[1].m_ranges[0].m_ranges.size(), 2u);
}

struct MaskCase {
    const char* name;
    ELocMapKind kind;
    uint8 searchKind;
    uint16 classes;
    const char16_t* query;
    bool fuzzy, retry;
    uint32 filter;
    uint64 mask;
    bool result;
};

TEST_F(KeyRanges, IndexTypeMasks)
{
    const uint64 b = 1;
    // Split groups: base bits 0, 6, 12, 18, 24, 24, 24, 30, 36, 42 for types 1 to 10.
    const auto group = [](uint32 t, bool many) { return (uint64(0xB) | (many ? uint64(0x34) : 0)) << t; };
    const uint64 freeOne = group(0, false) | group(6, false) | group(12, false);
    const uint64 freeTwo = group(0, true) | group(6, true) | group(12, true);
    const MaskCase cases[] = {
        {"address without split", ELocMapKind::eKeyLengths, 2, 0x0001, u"Main", false, false, 3, 1, true},
        {"address regions", ELocMapKind::eSplit, 2, 0x0620, u"Main", false, false, 3, b << 57 | b << 58 | b << 48, true},
        {"address cities", ELocMapKind::eSplit, 2, 0x1000, u"Main", false, false, 3, b << 59, true},
        {"address streets", ELocMapKind::eSplit, 2, 0x0001, u"Main", false, false, 3, 0x41041, true},
        {"address streets, 3 tokens", ELocMapKind::eSplit, 2, 0x0001, u"a b c", false, false, 3, 0x41041 | 0x861861, true},
        {"address class 8", ELocMapKind::eSplit, 2, 0x0008, u"a b c", false, false, 3, b << 18 | b << 23, true},
        {"address class 2", ELocMapKind::eSplit, 2, 0x0002, u"Main", false, false, 3, b << 24, true},
        {"address nothing", ELocMapKind::eSplit, 2, 0x0004, u"Main", false, false, 3, 0, false},
        {"free text one word", ELocMapKind::eSplit, 1, 0x1, u"Graz", false, false, 0, freeOne, true},
        {"free text two words", ELocMapKind::eSplit, 1, 0x1, u"Graz Mitte", false, false, 0, freeTwo, true},
        {"free text zz with types 5-7", ELocMapKind::eSplit, 1, 0x1, u"zz", false, false, 1,
         freeOne | group(18, false) | group(24, false) | b << 55, true},
        {"free text all types", ELocMapKind::eSplit, 1, 0x1, u"Graz", false, false, 3,
         freeOne | group(18, false) | group(24, false) | group(30, false) | group(36, false) | group(42, false) |
             b << 55 | b << 54,
         true},
        {"fuzzy ends before type 4", ELocMapKind::eSplit, 1, 0x1, u"Graz", true, false, 3, freeOne, true},
        {"fuzzy retry ends before 10", ELocMapKind::eSplit, 1, 0x1, u"Graz", true, true, 3,
         freeOne | group(18, false) | group(24, false) | group(30, false) | group(36, false) | b << 55 | b << 54, true},
        {"classic one word", ELocMapKind::eKeyLengths, 1, 0x1, u"Graz", false, false, 0, 0xC1, true},
        {"classic two words, types 5-7", ELocMapKind::eKeyLengths, 1, 0x1, u"Graz Mitte", false, false, 1,
         0x1C7 | 0x18, true},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.kind, {"x"});
        m_pInfo->m_input.m_filter = c.filter;
        CSKeywordTokens& tokens = Tokens(c.query, c.searchKind, c.classes);
        uint64 mask = 123;
        EXPECT_EQ(tokens.ProcessObjectType(mask, c.fuzzy, c.retry), c.result);
        EXPECT_EQ(mask, c.mask) << std::hex << mask << " want " << c.mask;
    }
}

TEST_F(KeyRanges, InitQueryFacts)
{
    Install(ELocMapKind::eKeyLengths, {"x"}, 1, 2);
    CSKeywordTokens& words = Tokens(u"Graz Mitte");
    EXPECT_EQ(words.m_script, uint32('Z') | uint32('y') << 8 | uint32('y') << 16 | uint32('y') << 24);
    ASSERT_EQ(words.m_tokenRanges.size(), 4u); // 2 tokens x 2 maps
    EXPECT_EQ(words.m_tokens[0].m_ranges, &words.m_tokenRanges[0]);
    EXPECT_EQ(words.m_tokens[1].m_ranges, &words.m_tokenRanges[2]);
    EXPECT_EQ(words.m_wordCount, 2u);
    EXPECT_EQ(words.m_textMask, 0x3u);
    EXPECT_EQ(words.m_minMatchedTokens, 0u);

    // Numbers alone, with the number class searched: one word, no number mask.
    CSKeywordTokens& numbers = Tokens(u"12 14", 1, 0x10);
    EXPECT_EQ(numbers.m_numberCount, 2u);
    EXPECT_EQ(numbers.m_wordCount, 1u);
    EXPECT_EQ(numbers.m_numberMask, 0u);
    EXPECT_EQ(numbers.m_tokens[0].m_hits, 0x80u);

    // Address search: every main token must match; classes 0x0220 take the region step.
    m_pEngine->m_countryId = 1;
    CSKeywordTokens& address = Tokens(u"Main Street", 2, 0x0220);
    EXPECT_TRUE(address.m_regionStep);
    EXPECT_EQ(address.m_minMatchedTokens, uint8(address.m_tokens.size()));

    // A country from the query: at most 3.
    m_pEngine->m_bCountryFromQuery = true;
    CSKeywordTokens& country = Tokens(u"a b c d e");
    EXPECT_EQ(country.m_minMatchedTokens, 3u);
    m_pEngine->m_bCountryFromQuery = false;

    // A free-text query without tokens.
    qortest::ScopedCaptureLog log;
    m_pEngine->m_query.SetString(u" ,;");
    CSKeywordTokens empty(m_pEngine.get());
    m_pEngine->m_pTokens = &empty;
    EXPECT_FALSE(empty.Init());
    EXPECT_EQ(m_pEngine->m_error, CSSearchEngine::kErrorInvalidInput);
    EXPECT_EQ(log.Matching("No valid search keywords, search aborted").size(), 1u);
}

Range MakeRange(uint64 start, uint64 end, uint32 type = 0, uint8 wholeKey = 0, uint32 weight = 0xFFFFFFFFu)
{
    Range r;
    r.m_Start = start;
    r.m_End = end;
    r.m_Table = type;
    r.m_WholeKey = wholeKey;
    r.m_GramHits = weight;
    return r;
}

TEST_F(KeyRanges, ProcessAndValidateOverThreeMaps)
{
    Install(ELocMapKind::eKeyLengths, {"x"}, 1, 3);
    CSKeywordTokens& tokens = Tokens(u"alpha beta gamma");
    ASSERT_EQ(tokens.m_tokens.size(), 3u);
    // Map A finds 2 words, B 3, C 2.
    const std::vector<std::vector<int>> found = {{0, 1}, {0, 1, 2}, {1, 2}};
    for (uint32 m = 0; m < 3; ++m)
        for (int t : found[m])
            tokens.m_tokens[size_t(t)].m_ranges[m].m_ranges.push_back(MakeRange(10, 14));
    // Ordering on B's first token: class, weight, span, type, then start.
    pz::vector<Range>& order = tokens.m_tokens[0].m_ranges[1].m_ranges;
    order.clear();
    order.push_back(MakeRange(50, 50, 1));
    order.push_back(MakeRange(40, 49, 1));
    order.push_back(MakeRange(30, 39, 2));
    order.push_back(MakeRange(1, 1, 0, 1));
    order.push_back(MakeRange(5, 5, 0, 0, 7));
    for (uint32 m = 0; m < 3; ++m)
        ASSERT_TRUE(tokens.Process(m));
    EXPECT_EQ(tokens.m_minMatchedTokens, 3u);
    EXPECT_EQ(m_pMaps->GetMapFile(0).m_tokensFound, 2u);
    EXPECT_EQ(m_pMaps->GetMapFile(1).m_tokensFound, 3u);
    EXPECT_EQ(m_pMaps->GetMapFile(2).m_tokensFound, 0u);
    std::vector<uint64> starts;
    for (const Range& r : order)
        starts.push_back(r.m_Start);
    // Class 1 first; the weight of none (all ones) before 7; then the span, then the type.
    EXPECT_EQ(starts, (std::vector<uint64>{1, 30, 40, 50, 5}));

    bool ok = true;
    ASSERT_TRUE(m_pMaps->Load(0));
    ASSERT_TRUE(tokens.Validate(ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(tokens.m_tokens[0].m_rangeCount, 5u); // 14 - 10 + 1
    EXPECT_EQ(tokens.m_tokens[2].m_rangeCount, 0u);
    const pz::StringW& name = m_pMaps->GetMapFile(0).m_name;
    // The text ends at the first word's terminator; the words after it are read from the buffer.
    ASSERT_EQ(name.GetLength(), 6u);
    EXPECT_EQ(std::u16string(name.GetPtr(), 12), std::u16string(u"\talpha\0beta\0", 12));

    ASSERT_TRUE(m_pMaps->Load(1));
    ASSERT_TRUE(tokens.Validate(ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(tokens.m_matchedTokens, 3u);

    // No token found in a map: not searched, and the list stays as it was.
    ASSERT_TRUE(m_pMaps->Load(2));
    ASSERT_TRUE(tokens.Validate(ok));
    EXPECT_FALSE(ok);

    tokens.CleanCollectedTokenInfo();
    for (uint32 m = 0; m < 3; ++m)
        EXPECT_TRUE(tokens.m_tokens[1].m_ranges[m].m_ranges.empty());
}

TEST_F(KeyRanges, CrossingSearchListsTheAuxiliaryWords)
{
    Install(ELocMapKind::eKeyLengths, {"x"});
    CSKeywordTokens& tokens = Tokens(u"Main", 2, 0x8000);
    // The crossing's streets stand in the auxiliary list; numbers are left out, found or not.
    tokens.m_auxTokens.resize(3);
    const char16_t* texts[] = {u"Oak Street", u"12", u"Elm"};
    for (size_t i = 0; i < 3; ++i)
        tokens.m_auxTokens[i].m_text.SetString(texts[i]);
    tokens.m_tokens[0].m_ranges[0].m_ranges.push_back(MakeRange(3, 3));
    CSSearchMaps::TMapFile& file = m_pMaps->MapFile(0);
    file.m_tokensFound = file.m_wordsFound = 1;
    bool ok = false;
    ASSERT_TRUE(tokens.Validate(ok));
    const pz::StringW& name = file.m_name;
    EXPECT_EQ(std::u16string(name.GetPtr(), 16), std::u16string(u"\toak street\0elm\0", 16));
}

TEST_F(KeyRanges, QueryQuestions)
{
    Install(ELocMapKind::eKeyLengths, {"x"});
    struct Case {
        const char16_t* query;
        uint16 classes;
        bool shortQuery;
    };
    // With house numbers searched "12" is numeric and does not count.
    for (const Case& c : {Case{u"zz", 0x1, true}, Case{u"zzz", 0x1, false}, Case{u"ab cd", 0x1, false},
                          Case{u"ab 12", 0x1, false}, Case{u"ab 12", 0x10, true}}) {
        SCOPED_TRACE(Utf8(c.query));
        EXPECT_EQ(Tokens(c.query, 1, c.classes).IsShortQuery(), c.shortQuery);
    }
    EXPECT_FALSE(Tokens(u"zz", 2, 0x1).IsShortQuery());

    CSKeywordTokens& one = Tokens(u"graz");
    EXPECT_FALSE(one.EnoughRangesCollected());
    one.m_tokens[0].m_rangeCount = 30001;
    EXPECT_TRUE(one.EnoughRangesCollected());
    CSKeywordTokens& two = Tokens(u"graz mitte");
    two.m_tokens[0].m_rangeCount = 30001;
    EXPECT_FALSE(two.EnoughRangesCollected());

    // Candidates for fuzzy search: no digits, no CJ, no place keys.
    CSKeywordTokens::Token t;
    t.m_kind = 1;
    t.m_text.SetString(u"berlin");
    EXPECT_TRUE(CSKeywordTokens::FuzzyCandidate(t));
    t.m_text.SetString(u"a1");
    EXPECT_FALSE(CSKeywordTokens::FuzzyCandidate(t));
    t.m_text.SetString(u"x");
    t.m_kind = 0x0100;
    EXPECT_FALSE(CSKeywordTokens::FuzzyCandidate(t));

    // Category chains: the first link for the query question, every link for the tokens one.
    CSKeywordTokens& cat = Tokens(u"fuel");
    cat.m_auxTokens.resize(2);
    cat.m_auxTokens[0].m_kind = CSKeywordTokens::kKindPoiCategory;
    cat.m_auxTokens[0].m_nextAux = 1;
    cat.m_auxTokens[1].m_kind = CSKeywordTokens::kKindWord;
    cat.m_auxTokens[1].m_nextAux = CSKeywordTokens::kNoAux;
    cat.m_tokens[0].m_nextAux = 0;
    EXPECT_TRUE(cat.QueryIsCategorySearch());
    EXPECT_FALSE(cat.AreTokensForSearchByCategory());
    cat.m_auxTokens[1].m_kind = CSKeywordTokens::kKindPoiSubcategory;
    EXPECT_TRUE(cat.AreTokensForSearchByCategory());
    cat.m_auxTokens[1].m_nextAux = 0; // a circle
    EXPECT_FALSE(cat.AreTokensForSearchByCategory());
    cat.m_tokens[0].m_nextAux = CSKeywordTokens::kNoAux;
    EXPECT_FALSE(cat.QueryIsCategorySearch());
}

TEST_F(KeyRanges, CategoryHintNamesTheWholeQuery)
{
    // The map's categories in its base values, their names from the language utilities.
    m_Map.reset(new qortest::LocationIndexMap);
    m_Map->SetPoiCategories({5, 7});
    std::vector<qortest::FakePoiCategory> names(8);
    names[5] = {u"Fuel", {}};
    names[7] = {u"Fuel Station", {}};
    m_Map->Language().m_PoiCategories = names;
    ASSERT_TRUE(m_Map->Create(ELocMapKind::eKeyLengths, {}, 16));
    ASSERT_TRUE(m_Map->Put({}));
    m_pEngine.reset(new CSSearchEngine(&m_Map->Tools(), m_pInfo.get(), nullptr, nullptr));
    for (const char16_t* query : {u"fuel", u"fuel station", u"bakery"}) {
        SCOPED_TRACE(Utf8(query));
        m_pInfo->m_input.m_nHintCategory = 99;
        CSKeywordTokens& tokens = Tokens(query, 1, 0x5);
        const uint16 want = std::u16string(query) == u"fuel" ? 5 : std::u16string(query) == u"fuel station" ? 7 : 99;
        EXPECT_EQ(m_pInfo->m_input.m_nHintCategory, want);
        for (const CSKeywordTokens::Token& t : tokens.m_auxTokens)
            EXPECT_EQ(t.m_value, 0u);
    }
}

TEST_F(KeyRanges, FixedRangesAndFillFailures)
{
    // A classic address search with a place key that the map does not hold.
    Install(ELocMapKind::eKeyLengths, {"main"});
    m_pEngine->m_countryId = 1;
    CSKeywordTokens& tokens = Tokens(u"Main", 2, 0x0220);
    bool ok = true;
    ASSERT_TRUE(tokens.FillFixedRanges(0, 1, ok));
    EXPECT_FALSE(ok);
    // Free text: nothing to do, ok.
    CSKeywordTokens& free = Tokens(u"Main");
    ok = false;
    ASSERT_TRUE(free.FillFixedRanges(0, 1, ok));
    EXPECT_TRUE(ok);

    // Each failing fill logs its own line, the typos as the logs have always had them.
    struct Case {
        const char* line;
        std::function<bool(CSKeywordTokens&)> fill;
    };
    const Case cases[] = {
        {"Keyword range search fauiled in map 0", [](CSKeywordTokens& t) { return t.FillRanges(0, 0); }},
        {"Keyword range search fauiled in map 0", [](CSKeywordTokens& t) { return t.FillFuzzyRanges(0, 0); }},
    };
    // A head claiming more records than the table holds.
    Install(ELocMapKind::eKeyLengths, {"main"}, 1, 1, {{0, 4000, 4000}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        qortest::ScopedCaptureLog log;
        CSKeywordTokens& t = Tokens(u"main");
        m_pEngine->m_error = 0;
        EXPECT_FALSE(c.fill(t));
        EXPECT_EQ(m_pEngine->m_error, CSSearchEngine::kErrorMissing);
        EXPECT_EQ(log.Matching(c.line).size(), 1u);
    }
    // Merged tokens fail on their own line.
    {
        qortest::ScopedCaptureLog log;
        CSKeywordTokens& t = Tokens(u"main");
        t.m_tokens[0].m_kind = 0;
        CSKeywordTokens::Token merged;
        merged.m_kind = 1;
        merged.m_text.SetString(u"mainx");
        merged.m_ranges = &t.m_tokenRanges[0];
        t.m_mergedTokens.push_back(merged);
        EXPECT_FALSE(t.FillRanges(0, 0));
        EXPECT_EQ(log.Matching("Merged keyword range search failed in map 0").size(), 1u);
    }
    // So do auxiliary tokens, looked up in the base type.
    {
        qortest::ScopedCaptureLog log;
        CSKeywordTokens& t = Tokens(u"main");
        t.m_tokens[0].m_kind = 0;
        t.m_auxTokens.resize(1);
        t.m_auxRanges.resize(1);
        t.m_auxTokens[0].m_kind = CSKeywordTokens::kKindWord;
        t.m_auxTokens[0].m_text.SetString(u"main");
        t.m_auxTokens[0].m_ranges = &t.m_auxRanges[0];
        m_pEngine->m_error = 0;
        EXPECT_FALSE(t.FillRanges(0, 0));
        EXPECT_EQ(m_pEngine->m_error, CSSearchEngine::kErrorMissing);
        EXPECT_EQ(log.Matching("Auxiliary keyword range search fauiled in map 0").size(), 1u);
    }
    // Tokens without rows (an address search whose words all went to the address line) are
    // passed over, not read through.
    {
        Install(ELocMapKind::eKeyLengths, {"main"});
        CSKeywordTokens& t = Tokens(u"main", 2, 0x0001);
        CSKeywordTokens::Token line;
        line.m_kind = CSKeywordTokens::kKindWord;
        line.m_text.SetString(u"main");
        t.m_auxTokens.push_back(line);
        t.m_tokens.push_back(line);
        t.m_mergedTokens.push_back(line);
        EXPECT_TRUE(t.FillRanges(0, 0));
        EXPECT_TRUE(t.FillFuzzyRanges(0, 0));
        Install(ELocMapKind::eKeyLengths, {"main"}, 1, 1, {{0, 4000, 4000}});
    }
    // House-number and crossing searches have no fuzzy ranges: no lookup, so no failure.
    CSKeywordTokens& hn = Tokens(u"main", 2, 0x4000);
    m_pEngine->m_error = 0;
    EXPECT_TRUE(hn.FillFuzzyRanges(0, 0));
    EXPECT_EQ(m_pEngine->m_error, 0);
}

TEST_F(KeyRanges, CollectedPlaceRanges)
{
    Install(ELocMapKind::eKeyLengths, {"x"});
    CSKeywordTokens& tokens = Tokens(u"graz");
    CSKeyRangeSearcher searcher(m_pEngine.get());
    // No place list: nothing to do.
    EXPECT_TRUE(searcher.FillCollectedPlaceRanges(0));
    ASSERT_TRUE(tokens.PreparePlaceInfoContainers(1));
    EXPECT_TRUE(searcher.FillCollectedPlaceRanges(0));
    // A place of id 0 stops the walk.
    tokens.m_placeInfo[0].resize(1);
    EXPECT_FALSE(searcher.FillCollectedPlaceRanges(0));
    EXPECT_EQ(m_pEngine->m_error, CSSearchEngine::kErrorMissing);
    // A head with a single main index has no place index.
    EXPECT_TRUE(searcher.InitPlaceRanges(0, 1, false, false));
}

TEST_F(KeyRanges, PlaceRangesOfTheFirstPassArePrefixes)
{
    // Table 1 is the place section of a classic map.
    Install(ELocMapKind::eKeyLengths, {"graz", "grazer"}, 2);
    CSSearchResults results(m_pEngine.get());
    m_pEngine->m_pSearchResults = &results;
    std::vector<uint64> starts;
    // The head claims no places, so the candidate table has no room: the registration's own
    // answer gives way, the lookups are counted.
    CSearchComponentHooks::Hook() = [&starts](CSSearchEngine&, TSearchComponentCall& call, bool& result) {
        if (std::string(call.m_op) == "PlaceSearch") {
            starts.push_back(call.m_value);
            result = true;
        }
    };
    CSKeywordTokens& tokens = Tokens(u"graz");
    ASSERT_TRUE(tokens.PreparePlaceInfoContainers(1));
    ASSERT_TRUE(tokens.FillPlaceInfo(0, 1, false, false));
    EXPECT_EQ(starts.size(), 2u); // "graz" and "grazer"
    // The retry pass takes the token's own flag: a whole word finds itself only.
    starts.clear();
    ASSERT_TRUE(tokens.FillPlaceInfo(0, 1, false, true));
    EXPECT_EQ(starts.size(), 1u);
    m_pEngine->m_pSearchResults = nullptr;
}

TEST_F(KeyRanges, PlaceEntryInformation)
{
    // Split index: the entries of ".x<id>" in type 56; a place without them drops out (id 0)
    // and the walk goes on.
    Install(ELocMapKind::eSplit, {".x7", "graz"}, 57);
    CSKeywordTokens& split = Tokens(u"graz");
    ASSERT_TRUE(split.PreparePlaceInfoContainers(1));
    split.m_placeInfo[0].resize(2);
    split.m_placeInfo[0][0].m_placeId = 9;
    split.m_placeInfo[0][1].m_placeId = 7;
    CSKeyRangeSearcher searcher(m_pEngine.get());
    ASSERT_TRUE(searcher.FillCollectedPlaceRanges(0));
    EXPECT_EQ(split.m_placeInfo[0][0].m_placeId, 0u);
    EXPECT_EQ(split.m_placeInfo[0][1].m_placeId, 7u);
    EXPECT_EQ(m_pEngine->m_error, 0);

    // Classic: record <id> of type 5; one that cannot be read stops the walk with 12.
    Install(ELocMapKind::eKeyLengths, {"a", "b"}, 6);
    CSKeywordTokens& classic = Tokens(u"graz");
    ASSERT_TRUE(classic.PreparePlaceInfoContainers(1));
    classic.m_placeInfo[0].resize(1);
    classic.m_placeInfo[0][0].m_placeId = 1;
    CSKeyRangeSearcher reads(m_pEngine.get());
    ASSERT_TRUE(reads.FillCollectedPlaceRanges(0));
    EXPECT_NE(classic.m_placeInfo[0][0].m_entryInfo, 0u);
    classic.m_placeInfo[0][0].m_placeId = 5;
    EXPECT_FALSE(reads.FillCollectedPlaceRanges(0));
    EXPECT_EQ(m_pEngine->m_error, CSSearchEngine::kErrorMissing);
}

// A 60-table split map: hyphen numbers of the auxiliary list are looked up in the pair type (54
// there, 3 on a classic map) only, place keys in the fixed types 57 to 59 their mask names.
TEST_F(KeyRanges, PairAndFixedTypes)
{
    struct Case {
        ELocMapKind kind;
        size_t tables;
        uint32 pairType;
    };
    for (const Case& c : {Case{ELocMapKind::eSplit, 60, 54}, Case{ELocMapKind::eKeyLengths, 8, 3}}) {
        SCOPED_TRACE(c.pairType);
        Install(c.kind, {"12-3", "x"}, c.tables);
        CSKeywordTokens& tokens = Tokens(u"x");
        tokens.m_auxTokens.resize(2);
        tokens.m_auxRanges.resize(2);
        const uint16 kinds[] = {CSKeywordTokens::kKindHyphenNumber, CSKeywordTokens::kKindWord};
        for (size_t i = 0; i < 2; ++i) {
            tokens.m_auxTokens[i].m_kind = kinds[i];
            tokens.m_auxTokens[i].m_text.SetString(u"12-3");
            tokens.m_auxTokens[i].m_ranges = &tokens.m_auxRanges[i];
        }
        CSKeyRangeSearcher searcher(m_pEngine.get());
        ASSERT_TRUE(searcher.InitAuxKeywordRanges(0, c.pairType));
        const pz::vector<CDBTools::TTokenRange>& pair = tokens.m_auxTokens[0].m_ranges[0].m_ranges;
        ASSERT_EQ(pair.size(), 1u);
        EXPECT_EQ(pair[0].m_Table, c.pairType);
        EXPECT_EQ(tokens.m_auxTokens[0].m_rangeCount, 1u);
        EXPECT_TRUE(tokens.m_auxTokens[1].m_ranges[0].m_ranges.empty());
    }

    Install(ELocMapKind::eSplit, {".a", "x"}, 60);
    CSKeywordTokens& tokens = Tokens(u"x");
    CSKeywordTokens::Token& key = tokens.m_tokens[0];
    key.m_kind = CSKeywordTokens::kKindPlaceKey;
    key.m_text.SetString(u".a");
    CSKeyRangeSearcher searcher(m_pEngine.get());
    ASSERT_TRUE(searcher.InitFixedRanges(0, (uint64(1) << 57) | (uint64(1) << 59) | 1));
    std::vector<uint32> types;
    for (const CDBTools::TTokenRange& r : key.m_ranges[0].m_ranges)
        types.push_back(r.m_Table);
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<uint32>{57, 59}));
    EXPECT_EQ(key.m_rangeCount, 2u);
}

// The place lookups fail with a logged line when the candidate table cannot be had: a head of no
// places takes the default size.
TEST_F(KeyRanges, PlaceTableFailureIsLogged)
{
    Install(ELocMapKind::eKeyLengths, {"graz", "grazer"}, 2);
    CSSearchResults results(m_pEngine.get());
    m_pEngine->m_pSearchResults = &results;
    CSKeywordTokens& tokens = Tokens(u"graz");
    ASSERT_TRUE(tokens.PreparePlaceInfoContainers(1));
    CSKeyRangeSearcher searcher(m_pEngine.get());
    {
        qortest::ScopedCaptureLog log;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1u << 20));
            EXPECT_FALSE(searcher.InitPlaceRanges(0, 1, false, false));
        }
        EXPECT_EQ(log.Matching("Error initializing hash table for map ID: 0").size(), 1u);
    }

    m_pEngine->m_pSearchResults = nullptr;
}

// A place list the reader cannot read stops the place lookups with 12 and the logged line; the
// reads before it (the key lookups) went through.
TEST_F(KeyRanges, UnreadablePlaceListIsLogged)
{
    Install(ELocMapKind::eKeyLengths, {"graz", "grazer"}, 2);
    CSSearchResults results(m_pEngine.get());
    m_pEngine->m_pSearchResults = &results;
    pz::vector<Range> found;
    ASSERT_TRUE(m_Map->Tools().SearchLocIndexTable(0, 1, pz::StringW(u"graz"), found, true));
    ASSERT_EQ(found.size(), 1u);
    const uint32 length = uint32(found[0].m_End - found[0].m_Start);
    CSKeywordTokens& tokens = Tokens(u"graz");
    ASSERT_TRUE(tokens.PreparePlaceInfoContainers(1));
    // Unfaulted, the place list is the one region read of its length.
    const size_t before = m_Map->Counts().regionReads.size();
    {
        CSKeyRangeSearcher searcher(m_pEngine.get());
        qortest::ScopedCaptureLog log;
        searcher.InitPlaceRanges(0, 1, false, false);
        EXPECT_TRUE(log.Matching("Failed to read place token").empty());
    }
    const auto& reads = m_Map->Counts().regionReads;
    ASSERT_EQ(std::count_if(reads.begin() + before, reads.end(), [length](const auto& r) { return r.size == length; }), 1);

    m_Map->StorageControls().failRead = [length](uint32, uint32, uint32 size) { return size == length; };
    m_pEngine->m_error = 0;
    CSKeyRangeSearcher searcher(m_pEngine.get());
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(searcher.InitPlaceRanges(0, 1, false, false));
    EXPECT_EQ(m_pEngine->m_error, CSSearchEngine::kErrorMissing);
    EXPECT_EQ(log.Matching("Failed to read place token").size(), 1u);
    m_Map->StorageControls().failRead = nullptr;
    m_pEngine->m_pSearchResults = nullptr;
}

// A split region whose place sub-index (index type 5) files places under words: each word's
// entries are the blocks the writer makes (groups by tile, plain or compressed), in the keyword
// table whose entry data is main-index section 5.
class SplitPlaceRanges : public qortest::PlatformTest {
public:
    static constexpr uint32 kType = 5;
    using Group = mapwriter::TSplitBlockGroup;
    using Block = std::vector<Group>;
    struct TWord {
        std::u16string word;
        std::vector<Block> blocks;
        std::vector<uint8_t> raw; // before the blocks: bytes as a damaged map holds them
    };

protected:

    void TearDown() override
    {
        m_pResults.reset();
        m_pTokens.reset();
        m_pMaps.reset();
        m_pEngine.reset();
        m_pInfo.reset();
        m_Map.reset();
        PlatformTest::TearDown();
    }
    // claimedPlaces, when not 0, is the head's place count in place of places (a damaged head).
    void Install(const std::vector<TWord>& words, bool compressed, uint32 places, uint32 claimedPlaces = 0)
    {
        m_pResults.reset();
        m_pTokens.reset();
        m_pMaps.reset();
        m_pEngine.reset();
        m_Map.reset();
        m_pInfo.reset(new TLocationSearchInfo); // not cancelled
        m_pInfo->m_input.m_filter = 0x3;
        std::vector<mapwriter::TSplitEntry> entries;
        for (const TWord& w : words) {
            std::vector<uint8_t> payload = w.raw;
            for (const Block& b : w.blocks) {
                const std::vector<uint8_t> bytes = mapwriter::EncodeSplitBlock(b, false, compressed);
                ASSERT_FALSE(bytes.empty());
                payload.insert(payload.end(), bytes.begin(), bytes.end());
            }
            entries.push_back({w.word, payload});
        }
        const mapwriter::TLocationTable table = mapwriter::EncodeSplitLocationTable(entries);
        mapwriter::TLocIndexDesc d;
        d.version = 3;
        d.offsets64 = true;
        d.sections.assign(kType + 1, {0}); // an empty section reads as none
        d.sections[kType] = table.entryData;
        d.baseTables.assign(kType + 1, {});
        d.baseTables[kType] = table.baseTable;
        d.hash.assign(places, 0);
        d.wideHash = true;
        d.placeCount = claimedPlaces ? claimedPlaces : places;
        d.mainCompressed = compressed ? 1 : 0;
        qortest::LocationIndexMap::TRegion region;
        region.location = mapwriter::EncodeLocIndex(d);
        ASSERT_FALSE(region.location.empty());
        m_Map.reset(new qortest::LocationIndexMap);
        ASSERT_TRUE(m_Map->Create(ELocMapKind::eSplit, {}, 24));
        ASSERT_TRUE(m_Map->PutRegions({region}));
        m_pEngine.reset(new CSSearchEngine(&m_Map->Tools(), m_pInfo.get(), nullptr, nullptr));
        m_pMaps.reset(new CSSearchMaps(m_pEngine.get()));
        ASSERT_TRUE(m_pMaps->CollectFiles(pz::Vec2<int>(0, 0)));
        ASSERT_TRUE(m_pMaps->Load(0));
        ASSERT_EQ(m_pMaps->IsBitCompressed_MainLocData(), compressed);
        m_pResults.reset(new CSSearchResults(m_pEngine.get()));
        m_pEngine->m_pMaps = m_pMaps.get();
        m_pEngine->m_pSearchResults = m_pResults.get();
    }
    CSKeywordTokens& Tokens(const char16_t* query)
    {
        m_pEngine->m_searchKind = 1;
        m_pEngine->m_objectClasses = 0x1;
        m_pEngine->m_query.SetString(query);
        m_pTokens.reset(new CSKeywordTokens(m_pEngine.get()));
        m_pEngine->m_pTokens = m_pTokens.get();
        EXPECT_TRUE(m_pTokens->Init());
        EXPECT_TRUE(m_pTokens->PreparePlaceInfoContainers(1));
        return *m_pTokens;
    }
    // Place id -> mask of the place entries collected for map 0.
    std::map<uint32, uint64> Collected() const
    {
        std::map<uint32, uint64> out;
        for (const CSKeywordTokens::PlaceToken& p : m_pTokens->m_placeInfo[0]) {
            EXPECT_EQ(out.count(p.m_placeId), 0u) << "place " << p.m_placeId << " twice";
            out[p.m_placeId] = p.m_mask;
        }
        return out;
    }
    // What the writer's own lists file under the main tokens: a word a token begins (a token
    // that is the word itself when whole), ids up to places.
    std::map<uint32, uint64> Filed(const std::vector<TWord>& words, bool whole, uint32 places) const
    {
        std::map<uint32, uint64> out;
        for (const CSKeywordTokens::Token& t : m_pTokens->m_tokens) {
            const std::u16string token(t.m_text.GetPtr());
            for (const TWord& w : words) {
                if (w.word.compare(0, token.size(), token) != 0 || (whole && w.word.size() != token.size()))
                    continue;
                for (const Block& b : w.blocks)
                    for (const Group& g : b)
                        for (const mapwriter::TSplitBlockEntry& e : g.entries)
                            if (e.hashIndex <= places)
                                out[e.hashIndex] |= t.m_mask;
            }
        }
        return out;
    }

    std::unique_ptr<qortest::LocationIndexMap> m_Map;
    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<CSSearchEngine> m_pEngine;
    std::unique_ptr<CSSearchMaps> m_pMaps;
    std::unique_ptr<CSKeywordTokens> m_pTokens;
    std::unique_ptr<CSSearchResults> m_pResults;
};

// Words sharing letters and places; "grazer" spans two blocks, and a word looked up whole has
// one block (a whole-word lookup covers the key's first block).
const std::vector<SplitPlaceRanges::TWord>& PlaceWords()
{
    static const std::vector<SplitPlaceRanges::TWord> words = {
        {u"graz", {{{3, {{1}, {4}}}, {7, {{9}}}}}, {}},
        {u"grazer", {{{0, {{2}}}}, {{5, {{4}, {6}}}}}, {}},
        {u"gries", {{{1, {{5}}}}}, {}},
        {u"linz", {{{2, {{6}, {10}}}}}, {}},
    };
    return words;
}

TEST_F(SplitPlaceRanges, RegisterThePlacesFiledUnderTheTokens)
{
    struct Case {
        const char* name;
        const char16_t* query;
        bool retry;
        uint32 places;
    };
    const Case cases[] = {
        {"the first pass looks up prefixes", u"graz", false, 12},
        {"two tokens: a place of both gets both bits", u"graz linz", false, 12},
        {"the retry pass takes the whole word", u"graz", true, 12},
        {"ids above the place count are not kept", u"graz linz", false, 8},
    };
    for (const bool compressed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain"));
            Install(PlaceWords(), compressed, c.places);
            CSKeywordTokens& tokens = Tokens(c.query);
            ASSERT_TRUE(tokens.FillPlaceInfo(0, kType, false, c.retry));
            EXPECT_EQ(m_pEngine->m_error, 0);
            const std::map<uint32, uint64> filed = Filed(PlaceWords(), c.retry, c.places);
            ASSERT_FALSE(filed.empty());
            EXPECT_EQ(Collected(), filed);
        }
}

// A damaged head's place count is the hit table's slot count and capacity at once: a size past
// 32 bits is refused before any list is read, where computed in 32 bits it wrapped into a small
// table that the place lists then overran.
TEST_F(SplitPlaceRanges, DamagedPlaceCountIsRefused)
{
    for (const uint32 claimed : {0x40000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(claimed);
        Install(PlaceWords(), false, 12, claimed);
        CSKeywordTokens& tokens = Tokens(u"graz");
        qortest::ScopedCaptureLog log;
        CSKeyRangeSearcher searcher(m_pEngine.get());
        EXPECT_FALSE(searcher.InitPlaceRanges(0, kType, false, false));
        EXPECT_EQ(log.Matching("Error allocating hash table of size: 4294967295").size(), 1u);
        EXPECT_EQ(log.Matching("Error initializing hash table for map ID: 0").size(), 1u);
        EXPECT_TRUE(tokens.m_placeInfo[0].empty());
        EXPECT_EQ(m_pResults->m_hashBuffer.size(), 0u);
    }
}

// A place list the map cannot give stops the lookups with 12 and keeps no place; a cancel seen
// while a block is read ends with 11.
TEST_F(SplitPlaceRanges, DamagedUnreadableAndCancelledLists)
{
    // 74 entries of one group: a 77-byte body, a read no keyword-table window makes.
    Block big{{0, {}}};
    for (uint32 id = 1; id <= 74; ++id)
        big[0].entries.push_back({id});
    constexpr uint32 kBody = 77;
    enum class EFault { eNone, eFailBody, eCancelInBody };
    struct Case {
        const char* name;
        std::vector<uint8_t> raw;
        EFault fault;
        int32 error;
        const char* line;
    };
    const Case cases[] = {
        {"a size past the section", {0xC8, 0x01, 1, 0, 1, 1}, EFault::eNone, 12,
         "Failed to read main index for index type 5 at offset 0"},
        {"a group count the body cannot hold", {3, 0x7F, 0, 1}, EFault::eNone, 12, nullptr},
        {"a zero id", {4, 1, 0, 1, 0}, EFault::eNone, 12, nullptr},
        {"an unreadable body", {}, EFault::eFailBody, 12, "Failed to read main index for index type 5 at offset 1"},
        {"cancelled while the body is read", {}, EFault::eCancelInBody, 11, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitPlaceRanges::TWord word{u"graz", {}, c.raw};
        if (c.raw.empty())
            word.blocks.push_back(big);
        Install({word}, false, 80);
        if (c.fault != EFault::eNone) {
            // Unfaulted, the body is the one read of its size.
            const size_t before = m_Map->Counts().regionReads.size();
            ASSERT_TRUE(Tokens(u"graz").FillPlaceInfo(0, kType, false, false));
            const auto& reads = m_Map->Counts().regionReads;
            ASSERT_EQ(std::count_if(reads.begin() + before, reads.end(), [](const auto& r) { return r.size == kBody; }), 1);
        }
        TLocationSearchInfo* info = m_pInfo.get();
        const EFault fault = c.fault;
        m_Map->StorageControls().failRead = [info, fault](uint32, uint32, uint32 size) {
            if (size != kBody)
                return false;
            if (fault == EFault::eCancelInBody)
                info->Abort();
            return fault == EFault::eFailBody;
        };
        CSKeywordTokens& tokens = Tokens(u"graz");
        m_pEngine->m_error = 0;
        qortest::ScopedCaptureLog log;
        CSKeyRangeSearcher searcher(m_pEngine.get());
        EXPECT_FALSE(searcher.InitPlaceRanges(0, kType, false, false));
        EXPECT_EQ(m_pEngine->m_error, c.error);
        EXPECT_TRUE(tokens.m_placeInfo[0].empty());
        if (c.line) {
            EXPECT_EQ(log.Matching(c.line).size(), 1u);
        }
        m_Map->StorageControls().failRead = nullptr;
    }
}

} // namespace skeyrangesearcher_test
} // namespace
