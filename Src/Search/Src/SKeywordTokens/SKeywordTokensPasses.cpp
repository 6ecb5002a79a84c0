// The keyword tokens across one keyword pass: which index types are searched, the key ranges
// collected map by map, the per-map found counts and the preparation of the current map for the
// index searchers; with the questions the ranking asks about the query.
#include <DBReader/MapDBReader.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "KeywordText.h"

#include <algorithm>

// Collects, for each map, the index key ranges that match the query's tokens and decides from them
// which maps are worth searching. BuildRangeTables gives every token a row with one range list per
// map, and the Fill methods have CSKeyRangeSearcher search one map at a time. Process then counts
// the tokens found in a map and raises the shared minimum m_minMatchedTokens, which Validate
// checks for the selected map, so filling, Process and Validate have to run in that order.
// CleanCollectedTokenInfo empties the rows without removing them. Most steps pass their result
// through CSearchComponentHooks::Answer and return what it gives back.
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace {

constexpr uint16 kNumberBits = CSKeywordTokens::kKindNumber | CSKeywordTokens::kKindHyphenNumber;
constexpr uint32 kEnoughRanges = 30000;


// Each turn clears the lowest set bit, so the loop runs once per set bit: 0x16 becomes 0x14, then
// 0x10, then 0, which gives 3.
uint32 Bits(uint64 v)
{
    uint32 n = 0;
    for (; v; v &= v - 1)
        ++n;
    return n;
}

// Covers the words, the auxiliary and the merged tokens alike, so f has to cope with tokens whose
// m_ranges is null.
template <class F> void EachList(CSKeywordTokens& t, F f)
{
    for (pz::deque<CSKeywordTokens::Token>* list : {&t.m_tokens, &t.m_auxTokens, &t.m_mergedTokens})
        for (CSKeywordTokens::Token& token : *list)
            f(token);
}

// Points each token of list at its row of table (tokens x maps).
void SizeRows(pz::deque<CSKeywordTokens::Token>& list, pz::vector<CSKeywordTokens::TokenRange>& table, uint32 maps)
{
    // Clearing before the resize makes every row start with empty range lists instead of keeping
    // those of an earlier run.
    table.clear();
    table.resize(list.size() * maps);
    // Rows lie one after another: with 4 maps, token 2 starts at entry 8. The pointers go into the
    // table's storage, so they hold only until the table is resized. Without maps they are null,
    // which the readers of m_ranges test for.
    for (uint32 i = 0; i < list.size(); ++i)
        list[i].m_ranges = maps ? &table[i * maps] : nullptr;
}

} // namespace

// Has to run after the token lists are complete, since a token added later would have no row and
// would be missing from the counts and masks derived here.
void CSKeywordTokens::BuildRangeTables()
{
    CSSearchEngine& engine = *m_pEngine;
    const bool freeText = engine.m_searchKind == 1;
    const uint32 maps = engine.m_pMaps ? engine.m_pMaps->GetCount() : 0;
    SizeRows(m_tokens, m_tokenRanges, maps);
    m_wordCount = m_numberCount = 0;
    m_hasCJ = m_hasCJChars = false;
    for (Token& token : m_tokens) {
        if (token.m_kind & kKindWord) {
            ++m_wordCount;
            // The text mask is filled for free-text runs only, and leaves out words that are also
            // numbers or hyphenated numbers.
            if (freeText && !(token.m_kind & kNumberBits))
                m_textMask |= token.m_mask;
        }
        if (token.m_bWord)
            m_wordMask |= token.m_mask;
        if (token.m_bNumeric)
            m_numericMask |= token.m_mask;
        if (token.m_kind & kKindNumber) {
            m_numberMask |= token.m_mask;
            token.m_hits = 0x80;
            ++m_numberCount;
        }
        if (token.m_kind & kKindCJ) {
            m_hasCJ = true;
            if (token.m_cjPos)
                m_hasCJChars = true;
        }
    }
    // When no token is of the word kind, the word count becomes 1 instead of 0 and the number mask
    // is emptied. m_numberCount keeps the real number of number tokens.
    if (m_wordCount == 0) {
        m_wordCount = 1;
        m_numberMask = 0;
    }
    if (!m_auxTokens.empty()) {
        SizeRows(m_auxTokens, m_auxRanges, maps);
        SizeRows(m_mergedTokens, m_mergedRanges, maps);
    } else {
        SizeRows(m_mergedTokens, m_mergedRanges, maps);
    }
    // Search kind 2 demands all tokens. With the country taken from the query, at most three are
    // demanded: 5 tokens give 3, 2 tokens give 2. Otherwise the minimum starts at 0 and Process
    // raises it as maps produce hits.
    const uint32 n = uint32(m_tokens.size());
    if (engine.m_searchKind == 2)
        m_minMatchedTokens = uint8(n);
    else if (engine.m_bCountryFromQuery)
        m_minMatchedTokens = uint8(std::min<uint32>(n, 3));
    else
        m_minMatchedTokens = 0;
}

// Keeps the rows and the per-map place lists and empties only their contents, so a further pass
// can fill them again. The rows were sized with the map count at the time of BuildRangeTables, so
// that count must not have grown since.
void CSKeywordTokens::CleanCollectedTokenInfo()
{
    for (pz::vector<PlaceToken>& places : m_placeInfo)
        places.clear();
    const uint32 maps = m_pEngine->m_pMaps ? m_pEngine->m_pMaps->GetCount() : 0;
    EachList(*this, [maps](Token& token) {
        token.m_rangeCount = 0;
        if (token.m_ranges)
            for (uint32 m = 0; m < maps; ++m)
                token.m_ranges[m].m_ranges.clear();
    });
    CSearchComponentHooks::Answer(*m_pEngine, "CleanCollectedTokenInfo", -1, true);
}

void CSKeywordTokens::ResetCounters()
{
    CleanCollectedTokenInfo();
    m_placeInfo.clear();
    // Swapping with an empty vector also gives up the storage that clear would keep. Afterwards
    // there are no per-map entries until PreparePlaceInfoContainers creates them.
    pz::vector<pz::vector<PlaceToken>>().swap(m_placeInfo);
}

bool CSKeywordTokens::PreparePlaceInfoContainers(uint32 mapCount)
{
    m_placeInfo.resize(mapCount);
    return CSearchComponentHooks::Answer(*m_pEngine, "PreparePlaceInfoContainers", int(mapCount), true);
}

// Builds the set of index types to search, one bit per type. Search kind 2 derives it from the
// object classes, the other kinds from up to ten location groups. The token count matters too, as
// several types are added only for queries of more than one or two tokens.
bool CSKeywordTokens::ProcessObjectType(uint64& mask, bool fuzzy, bool retry)
{
    const CSSearchEngine& engine = *m_pEngine;
    mask = 0;
    const uint32 n = uint32(m_tokens.size());
    const bool split = CSSearchMaps::HasSplitIndex(engine.m_pTools);
    const uint16 classes = engine.m_objectClasses;
    bool result = true;
    if (engine.m_searchKind == 2) {
        if (!split) {
            mask = 1;
        } else {
            if (classes & 0x0200)
                mask |= uint64(1) << 57;
            if (classes & 0x0400)
                mask |= uint64(1) << 58;
            if (classes & (0x0800 | 0x1000 | 0x4000 | 0x8000))
                mask |= uint64(1) << 59;
            if (classes & 0x0020)
                mask |= uint64(1) << 48;
            if (classes & 0x0001) {
                // These are bits 0, 6, 12 and 18. With more than two tokens the next mask adds
                // bits 5, 11, 17 and 23, so each of the four steps of six types contributes its
                // first and last type. The branch for class 0x0008 takes just the last such pair,
                // 18 and 23.
                mask |= 0x41041;
                if (n > 2)
                    mask |= 0x861861;
            } else if (classes & 0x0008) {
                mask |= uint64(1) << 18;
                if (n > 2)
                    mask |= uint64(1) << 23;
            }
            // Class 0x0002 sets a bit itself, so the result stays true. Without it, the result is
            // false if none of the classes above selected an index type.
            if (classes & 0x0002)
                mask |= uint64(1) << 24;
            else
                result = mask != 0;
        }
    } else {
        const bool freeText = engine.m_searchKind == 1;
        const uint32 queryLength = engine.m_query.GetLength();
        const bool singleShort = freeText && n == 1 && queryLength <= 2;
        const bool longQuery = freeText && n > 0 && queryLength > 1;
        const uint32 flags = engine.m_pSearchInfo ? engine.m_pSearchInfo->m_input.m_filter : 0;
        // Groups 1 to 3 need no filter flag, 4 to 7 need flag 0x1 and 8 to 10 need flag 0x2. A
        // first fuzzy pass stops after group 3, while a retry may go on to group 9; group 10 is
        // never searched fuzzily.
        for (uint32 g = 1; g <= 10; ++g) {
            if (g >= 4 && g <= 7 && !(flags & 0x1))
                continue;
            if (g >= 8 && !(flags & 0x2))
                continue;
            if (fuzzy && (g >= 10 || (!retry && g >= 4)))
                break;
            const bool shared = g >= 5 && g <= 7;
            if (split) {
                const uint32 t = CSSearchMaps::LocIndexType(uint8(g));
                // 0xB selects types t, t+1 and t+3, and 0x34 adds t+2, t+4 and t+5 for several
                // tokens. With t = 6, one token selects types 6, 7 and 9, and two tokens select
                // all of 6 to 11.
                mask |= uint64(0xB) << t;
                if (n > 1)
                    mask |= uint64(0x34) << t;
                if (shared) {
                    if (longQuery)
                        mask |= uint64(1) << 55;
                    if (!singleShort)
                        mask |= uint64(1) << 54;
                }
            } else {
                // Without a split index the groups share the same low bits, so further groups add
                // nothing except bits 3 and 4, which come from groups 5 to 7.
                mask |= n < 2 ? 0xC1 : 0x1C7;
                if (shared)
                    mask |= 0x18;
            }
        }
    }
    return CSearchComponentHooks::Answer(*m_pEngine, "ProcessObjectType", -1, retry ? 1 : 0, fuzzy, mask, result);
}

// Reports two things: the return value tells whether the search itself worked, and ok tells
// whether every place-key token has a range in this map. A failed search leaves ok true before the
// hook is asked, so callers have to look at both. Search kinds other than 2 need no fixed ranges
// and succeed without searching.
bool CSKeywordTokens::FillFixedRanges(uint32 map, uint64 mask, bool& ok)
{
    bool result = true;
    ok = true;
    if (m_pEngine->m_searchKind == 2) {
        CSKeyRangeSearcher searcher(m_pEngine);
        if (!searcher.InitFixedRanges(map, mask)) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Fixed keyword range search fauiled in map %u", "Search",
                       PZ_FUNC_NAME, unsigned(map));
            result = false;
        } else {
            for (const Token& token : m_tokens)
                if ((token.m_kind & kKindPlaceKey) && (!token.m_ranges || token.m_ranges[map].m_ranges.empty())) {
                    ok = false;
                    break;
                }
        }
    }
    uint64 value = ok ? 1 : 0;
    result = CSearchComponentHooks::Answer(*m_pEngine, "FillFixedRanges", int(map), -1, false, value, result);
    ok = value != 0;
    return result;
}

// Searches the words, then the auxiliary tokens if there are any, then the merged tokens. The
// first failure skips the remaining searches, so ranges collected up to then may be incomplete.
bool CSKeywordTokens::FillRanges(uint32 map, uint32 type)
{
    CSKeyRangeSearcher searcher(m_pEngine);
    bool result = true;
    if (!searcher.InitKeywordRanges(map, type)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Keyword range search fauiled in map %u", "Search", PZ_FUNC_NAME,
                   unsigned(map));
        result = false;
    } else if (!m_auxTokens.empty() && !searcher.InitAuxKeywordRanges(map, type)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Auxiliary keyword range search fauiled in map %u", "Search",
                   PZ_FUNC_NAME, unsigned(map));
        result = false;
    } else if (!searcher.InitMergedKeywordRanges(map, type)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Merged keyword range search failed in map %u", "Search", PZ_FUNC_NAME,
                   unsigned(map));
        result = false;
    }
    uint64 value = 0;
    return CSearchComponentHooks::Answer(*m_pEngine, "FillRanges", int(map), int(type), false, value, result);
}

// A search that is skipped because of its object classes counts as a success and simply adds no
// ranges.
bool CSKeywordTokens::FillFuzzyRanges(uint32 map, uint32 type)
{
    bool result = true;
    // House-number and crossing searches want the streets as written.
    if (!(m_pEngine->m_searchKind == 2 && (m_pEngine->m_objectClasses & (0x4000 | 0x8000)))) {
        CSKeyRangeSearcher searcher(m_pEngine);
        if (!searcher.InitFuzzyKeywordRanges(map, type)) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Keyword range search fauiled in map %u", "Search", PZ_FUNC_NAME,
                       unsigned(map));
            result = false;
        }
    }
    uint64 value = 0;
    return CSearchComponentHooks::Answer(*m_pEngine, "FillFuzzyRanges", int(map), int(type), true, value, result);
}

bool CSKeywordTokens::FillPlaceInfo(uint32 map, uint32 type, bool fuzzy, bool retry)
{
    CSKeyRangeSearcher searcher(m_pEngine);
    bool result = searcher.InitPlaceRanges(map, type, fuzzy, retry);
    if (!result)
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Keyword range search for places failed in map %u", "Search",
                   PZ_FUNC_NAME, unsigned(map));
    uint64 value = retry ? 1 : 0;
    return CSearchComponentHooks::Answer(*m_pEngine, "FillPlaceInfo", int(map), int(type), fuzzy, value, result);
}

// Call it once the ranges of this map are collected. Its outcome depends on the maps processed
// before, because the minimum it raises carries over to the following ones.
bool CSKeywordTokens::Process(uint32 map)
{
    CSSearchEngine& engine = *m_pEngine;
    bool result = engine.m_pTokens != nullptr && engine.m_pMaps && map < engine.m_pMaps->GetCount();
    if (result) {
        // Masks are united before counting, so tokens that share bits are not counted twice: found
        // masks 1, 2 and 3 unite to 3, which counts as two.
        uint64 found = 0, words = 0;
        EachList(*this, [&](Token& token) {
            if (!token.m_ranges || token.m_ranges[map].m_ranges.empty())
                return;
            found |= token.m_mask;
            if (!(token.m_kind & kNumberBits))
                words |= token.m_mask;
        });
        CSSearchMaps::TMapFile& file = engine.m_pMaps->MapFile(map);
        file.m_tokensFound = uint8(Bits(found));
        file.m_wordsFound = uint8(Bits(words));
        // The minimum follows the best word count so far. After a map with 2 words, a later map
        // with 1 token gets its token count set to 0. Maps processed earlier keep their count, and
        // Validate compares the selected one with the final minimum. If only numbers are found,
        // the word count is 0 and the minimum becomes 1.
        m_minMatchedTokens = std::max(m_minMatchedTokens, file.m_wordsFound);
        if (file.m_tokensFound < m_minMatchedTokens)
            file.m_tokensFound = 0;
        else if (m_minMatchedTokens == 0 && file.m_tokensFound != 0)
            m_minMatchedTokens = 1;
        EachList(*this, [map](Token& token) {
            if (token.m_ranges)
                std::sort(token.m_ranges[map].m_ranges.begin(), token.m_ranges[map].m_ranges.end(),
                          CDBTools::TTokenRange::freqCompare);
        });
    }
    return CSearchComponentHooks::Answer(engine, "TokensProcess", int(map), result);
}

// The verdict is in ok, as handed back by the hook; the return value is true in every case. With
// no valid selected slot, ok goes to the hook as false.
bool CSKeywordTokens::Validate(bool& ok)
{
    CSSearchEngine& engine = *m_pEngine;
    ok = false;
    const int slot = engine.m_pMaps ? engine.m_pMaps->GetSelectedSlot() : -1;
    if (slot >= 0 && uint32(slot) < engine.m_pMaps->GetCount()) {
        const uint32 map = uint32(slot);
        for (Token& token : m_tokens) {
            // Both ends of a range belong to it, so 10 to 14 counts as 5. This sum is what
            // EnoughRangesCollected reads later, and it covers the selected map only.
            token.m_rangeCount = 0;
            if (token.m_ranges)
                for (const CDBTools::TTokenRange& r : token.m_ranges[map].m_ranges)
                    token.m_rangeCount += uint32(r.m_End - r.m_Start + 1);
        }
        CSSearchMaps::TMapFile& file = engine.m_pMaps->MapFile(map);
        // Words decide if any were found; the token count stands in for queries matched by numbers
        // alone. Once the comparison is done, m_matchedTokens is replaced by the token count, so
        // the two assignments must not change places.
        m_matchedTokens = file.m_wordsFound ? file.m_wordsFound : file.m_tokensFound;
        if (m_matchedTokens != 0) {
            ok = m_minMatchedTokens != 0 && m_minMatchedTokens <= m_matchedTokens;
            m_matchedTokens = file.m_tokensFound;
            // A tab, then the words found, each zero-terminated.
            pz::StringW list;
            list.SetString(u"\t");
            bool added = false;
            const bool crossing = (engine.m_objectClasses & 0x8000) != 0;
            // Crossing searches list all auxiliary tokens, found or not. Other searches list only
            // words that have ranges in this map and are not place keys. Numbers are left out in
            // both cases.
            for (const Token& token : crossing ? m_auxTokens : m_tokens) {
                if (!crossing && (token.m_rangeCount == 0 || (token.m_kind & kKindPlaceKey)))
                    continue;
                if (token.m_text.IsNumber())
                    continue;
                pz::StringW word(token.m_text);
                keywordtext::Normalized(word);
                word.TrimLeft();
                word.TrimRight();
                list += word.GetPtr();
                list += char16_t(u'\n');
                added = true;
            }
            // Drops the leading tab when no word followed it, so the name is empty and not a lone
            // tab.
            if (!added)
                list.Empty();
            // Line feeds mark the word ends while the list is built and become zeros only in the
            // final buffer, so no append or assignment has to carry embedded zeros.
            file.m_name = list;
            char16_t* text = file.m_name.GetPtr();
            std::replace(text, text + file.m_name.GetLength(), u'\n', u'\0');
        }
    }
    uint64 value = ok ? 1 : 0;
    CSearchComponentHooks::Answer(engine, "Validate", -1, -1, false, value, true);
    ok = value != 0;
    return true;
}

// A single digit anywhere rules a token out, so a word such as a4 is matched only as written. An
// empty text passes.
bool CSKeywordTokens::FuzzyCandidate(const Token& token)
{
    if (token.m_kind & (kKindCJ | kKindPlaceKey))
        return false;
    for (uint32 i = 0; i < token.m_text.GetLength(); ++i)
        if (token.m_text.GetPtr()[i] >= u'0' && token.m_text.GetPtr()[i] <= u'9')
            return false;
    return true;
}

bool CSKeywordTokens::IsTokenFuzzyCandidate(const Token& token)
{
    uint64 value = token.m_kind;
    return CSearchComponentHooks::Answer(*m_pEngine, "IsTokenFuzzyCandidate", -1, -1, true, value,
                                         FuzzyCandidate(token));
}

// Applies to single-token queries only and needs the sum that Validate computes; before that, or
// after CleanCollectedTokenInfo, the count is 0 and the answer false.
bool CSKeywordTokens::EnoughRangesCollected() const
{
    return m_tokens.size() == 1 && m_tokens[0].m_rangeCount > kEnoughRanges;
}

// Looks only at the first auxiliary token linked to each word, whereas
// AreTokensForSearchByCategory follows the whole chain. Both answer true for an empty token list.
bool CSKeywordTokens::QueryIsCategorySearch() const
{
    for (const Token& token : m_tokens) {
        if (token.m_nextAux == kNoAux || token.m_nextAux >= m_auxTokens.size())
            return false;
        if (!(m_auxTokens[token.m_nextAux].m_kind & (kKindPoiCategory | kKindPoiSubcategory)))
            return false;
    }
    return true;
}

bool CSKeywordTokens::AreTokensForSearchByCategory() const
{
    for (const Token& token : m_tokens) {
        if (token.m_nextAux == kNoAux)
            return false;
        // A chain without a circle visits each auxiliary token at most once, so with 3 of them a
        // fourth step proves a circle and ends the loop.
        uint32 steps = 0;
        for (uint32 at = token.m_nextAux; at != kNoAux; at = m_auxTokens[at].m_nextAux) {
            // A chain that leaves the list or runs in a circle is no category chain.
            if (at >= m_auxTokens.size() || ++steps > m_auxTokens.size())
                return false;
            if (!(m_auxTokens[at].m_kind & (kKindPoiCategory | kKindPoiSubcategory)))
                return false;
        }
    }
    return true;
}

// Numeric tokens are ignored: one short word next to a number still counts as short, but two short
// words do not. A query of numbers alone has no such word and gives false.
bool CSKeywordTokens::IsShortQuery() const
{
    if (m_pEngine->m_searchKind != 1)
        return false;
    const Token* only = nullptr;
    for (const Token& token : m_tokens) {
        if (token.m_bNumeric)
            continue;
        if (only)
            return false;
        only = &token;
    }
    return only && only->m_text.GetLength() < 3 && !(only->m_kind & kKindCJ);
}

// Compares the whole query, normalized and trimmed, with the name of each category token, ignoring
// case. If several names match, the last one wins; if none does, the hint is written as 0. Without
// auxiliary tokens it returns early and leaves the previous hint untouched.
void CSKeywordTokens::AssignCategorySearchHint()
{
    if (m_auxTokens.empty())
        return;
    CSSearchEngine& engine = *m_pEngine;
    pz::StringW query(engine.m_query);
    keywordtext::Normalized(query);
    query.TrimLeft();
    query.TrimRight();
    const DBReader::CDBReader* reader = engine.m_pTools ? engine.m_pTools->GetReader() : nullptr;
    DBReader::ILanguageUtils* language = reader ? reader->GetLanguageUtils() : nullptr;
    uint32 hint = 0;
    for (Token& token : m_auxTokens) {
        if (!(token.m_kind & kKindPoiCategory))
            continue;
        if (language) {
            pz::StringW name;
            language->AppendMapPoiCategoryName(name, token.m_value);
            keywordtext::Normalized(name);
            name.TrimLeft();
            name.TrimRight();
            if (pz::wcscmp_nocase(name.GetPtr(), query.GetPtr()) == 0)
                hint = token.m_value;
        }
        // Cleared whether or not the name matched, so a second call would no longer find the
        // categories. Subcategory tokens that lack the category kind keep their value.
        token.m_value = 0;
    }
    if (engine.m_pSearchInfo)
        engine.m_pSearchInfo->m_input.m_nHintCategory = uint16(hint);
}
