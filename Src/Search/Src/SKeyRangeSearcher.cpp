// Key ranges of the run's tokens in one map's location index: exact and prefix keys of the main
// list, place keys, auxiliary and merged keys, the edit-one variants of fuzzy search and the place
// entries of the place sub-indexes.
#include <DBReader/MapDBReader.h>
#include <DBTools/TokenRange.h>
#include <Platform/IO/Log.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include "SIndexSearcher/EntryLists.h"
#include "SKeywordTokens/KeywordText.h"

// Turns search tokens into key ranges of one map's location index and, for places, goes on to read
// the entries behind those ranges. The keyword methods put a token's text through Search, which
// fills the token's row for the map, and add to the token's m_rangeCount, the fuzzy one by way of
// generated variants. The place path instead registers what it finds through an index searcher in
// the engine's search results, then extracts the collected places into m_placeInfo.
// FillCollectedPlaceRanges completes that list with entry positions, so it has work only after
// InitPlaceRanges has run for the map. Split and classic indexes use different type numbers and
// lookup calls, so most steps branch on Split.
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

using KToken = CSKeywordTokens::Token;
using KTokenList = pz::deque<CSKeywordTokens::Token>;
using Range = CDBTools::TTokenRange;

namespace {

constexpr uint32 kNoWeight = 0xFFFFFFFFu;

// The letters of the alphabet a word is written in; {0, 0} when it has none or mixes two.
struct TAlphabet {
    // Zero here means no usable alphabet, and GenerateAlternativeTokens tests just this field.
    char16_t first = 0;
    char16_t last = 0;
};

// Characters outside the three ranges are passed over, so "ab1" still yields a to z, while a word
// with one Latin and one Cyrillic letter yields {0, 0}. The ranges hold lowercase letters, so the
// word has to be normalized first to be recognised.
TAlphabet AlphabetOf(const pz::StringWBase& word)
{
    static const TAlphabet kAlphabets[] = {{0x0061, 0x007A}, {0x03B1, 0x03C9}, {0x0430, 0x047F}};
    const TAlphabet* found = nullptr;
    for (uint32 i = 0; i < word.GetLength(); ++i) {
        const char16_t c = word.GetPtr()[i];
        if (c == u' ')
            continue;
        for (const TAlphabet& a : kAlphabets) {
            if (c < a.first || c > a.last)
                continue;
            // The table is static and walked by reference, so comparing addresses is enough to
            // tell whether two letters come from the same alphabet.
            if (found && found != &a)
                return {};
            found = &a;
        }
    }
    return found ? *found : TAlphabet{};
}

std::vector<char16_t> Chars(const char16_t* word)
{
    std::vector<char16_t> out;
    for (const char16_t* c = word; *c; ++c)
        out.push_back(*c);
    return out;
}

} // namespace

// Works on a copy, so the token keeps its own text. Trimming comes before the cut, so leading
// spaces don't use up any of the kMaxWord characters. The result can be empty, which
// InitTokenRanges checks for.
pz::StringW CSKeyRangeSearcher::NormalizedWord(const pz::StringWBase& text)
{
    pz::StringW word(text);
    keywordtext::Normalized(word);
    word.TrimLeft();
    word.TrimRight();
    word.Truncate(kMaxWord);
    return word;
}

bool CSKeyRangeSearcher::Split() const
{
    return CSSearchMaps::HasSplitIndex(m_engine->m_pTools);
}

// The index lookups take this id, while m_ranges and m_placeInfo are indexed by the plain map
// number; the two must not be swapped. An unknown map or a missing map list gives 0.
uint32 CSKeyRangeSearcher::MapId(uint32 map) const
{
    return m_engine->m_pMaps && map < m_engine->m_pMaps->GetCount() ? m_engine->m_pMaps->GetMapFile(map).m_locIndex
                                                                    : 0;
}

// Besides answering, this records kErrorCancelled on the engine, so callers just return false and
// must not overwrite the error afterwards.
bool CSKeyRangeSearcher::Cancelled()
{
    if (!m_engine->IsCancelled())
        return false;
    m_engine->m_error = CSSearchEngine::kErrorCancelled;
    return true;
}

// Callers rely on out being added to, not replaced: InitFixedRanges gathers up to three types in
// one vector. The index calls take the opposite of partial as their last argument. A failed lookup
// and missing tools both end as kErrorMissing.
bool CSKeyRangeSearcher::Search(uint32 map, uint32 type, const pz::StringWBase& text, pz::vector<Range>& out,
                                bool partial)
{
    CDBTools* tools = m_engine->m_pTools;
    const pz::StringW word(text);
    const bool ok = tools && (Split() ? tools->SearchLocIndexTable_Split(int(MapId(map)), type, word, out, !partial)
                                      : tools->SearchLocIndexTable(int(MapId(map)), type, word, out, !partial));
    if (!ok)
        m_engine->m_error = CSSearchEngine::kErrorMissing;
    return ok;
}

bool CSKeyRangeSearcher::InitTokenRanges(uint32 map, uint32 type, pz::deque<CSKeywordTokens::Token>& tokens,
                                         bool skipPlaceKeys)
{
    // These types are looked up as whole keys even when the token is marked partial. In a split
    // index they are 4, 10, 16 and so on up to 52; type 58 also leaves remainder 4 but is kept out
    // by the limit of 54.
    const bool noPartial = Split() ? (type % 6 == 4 && type < 54) : type == 8;
    for (KToken& token : tokens) {
        if (Cancelled())
            return false;
        // A token without m_ranges has no row to write to, so it must be skipped before the map's
        // row is indexed below.
        if (token.m_kind == 0 || (skipPlaceKeys && (token.m_kind & CSKeywordTokens::kKindPlaceKey)) || !token.m_ranges)
            continue;
        const pz::StringW word = NormalizedWord(token.m_text);
        if (word.IsEmpty())
            continue;
        pz::vector<Range>& ranges = token.m_ranges[map].m_ranges;
        if (!Search(map, type, word, ranges, !noPartial && token.m_bPartial))
            return false;
        // Every range the vector holds, earlier types' too: the index searchers size by it.
        token.m_rangeCount += uint32(ranges.size());
    }
    return true;
}

// Place keys are left out because InitFixedRanges looks them up with their own types and clears
// their row first.
bool CSKeyRangeSearcher::InitKeywordRanges(uint32 map, uint32 type)
{
    return InitTokenRanges(map, type, m_engine->m_pTokens->m_tokens, true);
}

// Place keys stay in here, since InitFixedRanges walks the main list only.
bool CSKeyRangeSearcher::InitMergedKeywordRanges(uint32 map, uint32 type)
{
    return InitTokenRanges(map, type, m_engine->m_pTokens->m_mergedTokens, false);
}

// Only search kinds 1 and 2 use auxiliary tokens; other kinds succeed without a lookup. In a split
// index, kind 1 acts on types 0, 6, 12 up to 48 and on 2, 8, 14 up to 50, and kind 2 on the first
// series only. Tokens with the hyphen number flag are also looked up under the pair type, 54 when
// split and 3 otherwise. The text goes in as stored, without NormalizedWord.
bool CSKeyRangeSearcher::InitAuxKeywordRanges(uint32 map, uint32 type)
{
    const uint8 kind = m_engine->m_searchKind;
    if (kind != 1 && kind != 2)
        return true;
    const bool address = kind == 2;
    const bool split = Split();
    bool base, second;
    uint32 pairType;
    if (split) {
        base = type < 54 && type % 6 == 0;
        second = type < 54 && type % 6 == 2 && !address;
        pairType = 54;
    } else {
        base = type == 0;
        second = type == 7 && !address;
        pairType = 3;
    }
    for (KToken& token : m_engine->m_pTokens->m_auxTokens) {
        // Rows exist once Init found main tokens; an address line alone has none.
        if (!token.m_ranges)
            continue;
        pz::vector<Range>& ranges = token.m_ranges[map].m_ranges;
        if (base || second) {
            if (!Search(map, split ? type : 0u, token.m_text, ranges, token.m_bPartial))
                return false;
        }
        if ((token.m_kind & CSKeywordTokens::kKindHyphenNumber) && type == pairType &&
            !Search(map, pairType, token.m_text, ranges, token.m_bPartial))
            return false;
        if (!ranges.empty())
            token.m_rangeCount += uint32(ranges.size());
    }
    return true;
}

// Each bit of mask switches on the key type of the same number: a split index looks at bits 57 to
// 59, a classic one at bit 0 alone. With only bit 58 set, a split map gets one lookup per place
// key, of type 58.
bool CSKeyRangeSearcher::InitFixedRanges(uint32 map, uint64 mask)
{
    const bool split = Split();
    for (KToken& token : m_engine->m_pTokens->m_tokens) {
        if (!(token.m_kind & CSKeywordTokens::kKindPlaceKey) || !token.m_ranges)
            continue;
        if (Cancelled())
            return false;
        pz::vector<Range>& ranges = token.m_ranges[map].m_ranges;
        // The row is emptied even when mask selects no type, so ranges from an earlier pass do not
        // survive this call.
        ranges.clear();
        if (split) {
            for (uint32 type = 57; type <= 59; ++type)
                if ((mask >> type & 1) && !Search(map, type, token.m_text, ranges, token.m_bPartial))
                    return false;
        } else if ((mask & 1) && !Search(map, 0, token.m_text, ranges, token.m_bPartial)) {
            return false;
        }
        token.m_rangeCount += uint32(ranges.size());
    }
    return true;
}

// Place keys are varied from their stored text, other tokens from the normalized word, matching
// how their exact lookups form the key.
bool CSKeyRangeSearcher::InitFuzzyKeywordRanges(uint32 map, uint32 type)
{
    CSKeywordTokens& tokens = *m_engine->m_pTokens;
    for (KToken& token : tokens.m_tokens) {
        if (token.m_kind == 0 || !token.m_ranges)
            continue;
        const pz::StringW word = (token.m_kind & CSKeywordTokens::kKindPlaceKey) ? pz::StringW(token.m_text)
                                                                                 : NormalizedWord(token.m_text);
        if (!CSKeywordTokens::FuzzyCandidate(token))
            continue;
        pz::vector<Range>& ranges = token.m_ranges[map].m_ranges;
        // The row may already hold exact ranges, so only the growth is counted: 3 ranges before
        // and 5 after add 2.
        const size_t before = ranges.size();
        if (!GenerateAlternativeTokens(map, type, word.GetPtr(), ranges))
            return false;
        if (ranges.size() > before)
            token.m_rangeCount += uint32(ranges.size() - before);
    }
    return true;
}

// Looks up, as prefixes, the words one edit away: a character dropped, two neighbours swapped, a
// letter inserted before a position, a letter replaced. For "cafe" that is 4 deletions, 3 swaps, 4
// x 26 insertions and 4 x 26 replacements, 215 lookups in all. Replacing a letter by itself gives
// the word unchanged, so it is among them.
bool CSKeyRangeSearcher::GenerateAlternativeTokens(uint32 map, uint32 type, const char16_t* word,
                                                   pz::vector<Range>& out)
{
    if (!word)
        return false;
    const std::vector<char16_t> chars = Chars(word);
    const size_t n = chars.size();
    // Ranges wait here until all lookups have succeeded and the score is known, so out is
    // untouched on failure.
    pz::vector<Range> gathered;
    const auto look = [&](const std::vector<char16_t>& variant) {
        pz::StringW text;
        text.SetString(std::u16string(variant.begin(), variant.end()).c_str());
        return Search(map, type, text, gathered, true);
    };
    if (n >= 3) {
        std::vector<char16_t> v(chars.begin() + 1, chars.end());
        if (!look(v))
            return false;
        v.assign(chars.begin(), chars.end() - 1);
        if (!look(v))
            return false;
        // The first and last characters were dropped above, so this covers only those between
        // them.
        for (size_t i = 1; i + 1 < n; ++i) {
            v = chars;
            v.erase(v.begin() + long(i));
            if (!look(v))
                return false;
        }
        for (size_t j = 1; j < n; ++j) {
            v = chars;
            std::swap(v[j - 1], v[j]);
            if (!look(v))
                return false;
        }
    }
    if (n >= 1) {
        pz::StringW text;
        text.SetString(word);
        const TAlphabet alphabet = AlphabetOf(text);
        // Without a single alphabet there are no letters to try, so a word such as "12345" gets
        // just its 5 deletions and 4 swaps.
        if (alphabet.first) {
            for (size_t i = 0; i < n; ++i)
                for (char16_t c = alphabet.first; c <= alphabet.last; ++c) {
                    std::vector<char16_t> v = chars;
                    v.insert(v.begin() + long(i), c);
                    if (!look(v))
                        return false;
                }
            for (size_t i = 0; i < n; ++i)
                for (char16_t c = alphabet.first; c <= alphabet.last; ++c) {
                    std::vector<char16_t> v = chars;
                    v[i] = c;
                    if (!look(v))
                        return false;
                }
        }
    }
    // An empty word has to leave here, because the score divides by n.
    if (n == 0)
        return true;
    // The score is the percentage of characters one edit leaves intact, rounded down. Four
    // characters give 300 / 4 = 75 and pass; three give 200 / 3 = 66 and add nothing to out. It
    // stays below 100, so it fits the uint8 field.
    const int score = int((100 * n - 100) / n);
    if (score <= 74)
        return true;
    for (Range& r : gathered) {
        r.m_GramHits = 1;
        r.m_WholeKey = 0;
        r.m_Score = uint8(score);
        out.push_back(r);
    }
    return true;
}

// The value of which names the list: 0 main, 1 auxiliary, 2 merged. It decides which kind flags
// mean that the text is already a key and must be used as stored; merged tokens are always
// normalized. On a retry the token's own partial flag counts instead of a forced prefix lookup.
bool CSKeyRangeSearcher::PlaceList(uint32 map, uint32 type, bool fuzzy, bool retry, KTokenList& list, int which,
                                   CSIndexSearcher& searcher, CSIndexSearcher_Split* split, pz::vector<uint8>& buffer,
                                   pz::vector<Range>& found)
{
    for (KToken& token : list) {
        if (Cancelled())
            return false;
        if (token.m_kind == 0)
            continue;
        bool stored = false;
        if (which == 0)
            stored = (token.m_kind & CSKeywordTokens::kKindPlaceKey) != 0;
        else if (which == 1)
            stored = (token.m_kind & 0x0460) != 0;
        const pz::StringW text = stored ? pz::StringW(token.m_text) : NormalizedWord(token.m_text);
        // The vector is shared by all tokens and lists, and lookups add to it, so without this the
        // previous token's ranges would be registered for this one.
        found.clear();
        if (!fuzzy) {
            // The first pass looks every place up as a prefix.
            if (!Search(map, type, text, found, retry ? bool(token.m_bPartial) : true))
                return false;
        } else if (CSKeywordTokens::FuzzyCandidate(token) && !GenerateAlternativeTokens(map, type, text.GetPtr(), found)) {
            return false;
        }
        // A non-null split decides how the range is read, since the same start and end mean bytes
        // in one index and blocks in the other.
        for (const Range& r : found)
            if (!(split ? SplitPlaceRange(type, token, r, *split)
                        : ClassicPlaceRange(map, type, fuzzy, token, r, searcher, buffer)))
                return false;
    }
    return true;
}

bool CSKeyRangeSearcher::ClassicPlaceRange(uint32 map, uint32 type, bool fuzzy, KToken& token, const Range& r,
                                           CSIndexSearcher& searcher, pz::vector<uint8>& buffer)
{
    // The end is exclusive here: a range from 100 to 160 reads 60 bytes.
    const uint32 length = uint32(r.m_End - r.m_Start);
    // A range is read from the place section only: one the section cannot hold is a damaged
    // index, not a size to allocate.
    const DBReader::TLocationHead* head = m_engine->m_pMaps->GetLocTile();
    if (!head || r.m_Start + length > locindex::SectionSize(*head, 1)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed to read place token", "Search", PZ_FUNC_NAME);
        m_engine->m_error = CSSearchEngine::kErrorMissing;
        return false;
    }
    // The buffer only grows and is reused between ranges, so its size can exceed length; the
    // searcher is given length explicitly.
    if (buffer.size() < length)
        buffer.resize(length);
    if (buffer.size() < length) { // the growth was refused: the list has no room
        m_engine->m_error = 13;
        return false;
    }
    if (!m_engine->m_pMaps->ReadMainIndex(1, r.m_Start, length, buffer.data())) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed to read place token", "Search", PZ_FUNC_NAME);
        m_engine->m_error = CSSearchEngine::kErrorMissing;
        return false;
    }
    // Place entries are registered unfiltered: no estimate runs for them.
    const bool searched = length == 0 ||
                          searcher.Search(&token, buffer.data(), false, 1, r.m_Start, length, sindex::RangePlain(r),
                                          sindex::RangeWeighted(r), sindex::RangeMarks(r), int(type));
    // An empty range counts as searched. The hook's answer, not the raw result, decides the
    // outcome, and PlaceSearchFailed sets the error and makes the expression false.
    uint64 value = r.m_Start;
    return CSearchComponentHooks::Answer(*m_engine, "PlaceSearch", int(map), 1, fuzzy, value, searched) ||
           PlaceSearchFailed();
}

bool CSKeyRangeSearcher::SplitPlaceRange(uint32 type, KToken& token, const Range& r, CSIndexSearcher_Split& searcher)
{
    // The range's blocks in the section of the index type, unfiltered and without the far test:
    // each call registers one block and moves key past it.
    for (uint64 key = r.m_Start; key <= r.m_End;)
        if (!searcher.Search(&token, false, type, key, sindex::RangePlain(r), sindex::RangeWeighted(r),
                             sindex::RangeMarks(r), -1, true, false))
            return PlaceSearchFailed();
    return true;
}

// Returns false in every case, so callers can return it directly or put it after a failed
// condition.
bool CSKeyRangeSearcher::PlaceSearchFailed()
{
    // A cancel seen inside a list ends the run as cancelled, not as a damaged map.
    if (!Cancelled())
        m_engine->m_error = CSSearchEngine::kErrorMissing;
    return false;
}

bool CSKeyRangeSearcher::InitPlaceRanges(uint32 map, uint32 type, bool fuzzy, bool retry)
{
    const DBReader::CDBReader* reader = m_engine->m_pTools ? m_engine->m_pTools->GetReader() : nullptr;
    const DBReader::TLocationHead* head = reader ? reader->LocHeader(MapId(map)) : nullptr;
    // An index without a header or with fewer than two sections has no place section, which counts
    // as success with nothing collected.
    if (!head || locindex::SectionCount(*head) < 2)
        return true;
    // The map has to be loaded before the lists run, because ClassicPlaceRange reads the section
    // through m_pMaps without naming a map.
    if (!m_engine->m_pMaps->Load(int(map)))
        return false;
    const uint32 places = locindex::PlaceCount(*head);
    if (!m_engine->m_pSearchResults ||
        !m_engine->m_pSearchResults->InitHashTable(places, places, m_engine->m_pTokens->m_hasCJChars)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error initializing hash table for map ID: %d", "Search", PZ_FUNC_NAME,
                   int(map));
        return false;
    }
    // A split map's place entries are blocks that only its own searcher reads.
    if (Split()) {
        // One object is passed twice: as the general searcher for extracting places, and as the
        // pointer whose presence selects block reading.
        CSIndexSearcher_Split searcher(m_engine);
        return PlaceLists(map, type, fuzzy, retry, places, searcher, &searcher);
    }
    CSIndexSearcher searcher(m_engine);
    return PlaceLists(map, type, fuzzy, retry, places, searcher, nullptr);
}

// All three lists register into the same results before places are extracted once, so a place can
// be matched by tokens from different lists.
bool CSKeyRangeSearcher::PlaceLists(uint32 map, uint32 type, bool fuzzy, bool retry, uint32 places,
                                    CSIndexSearcher& searcher, CSIndexSearcher_Split* split)
{
    CSKeywordTokens& tokens = *m_engine->m_pTokens;
    pz::vector<uint8> buffer;
    pz::vector<Range> found;
    if (!PlaceList(map, type, fuzzy, retry, tokens.m_tokens, 0, searcher, split, buffer, found) ||
        !PlaceList(map, type, fuzzy, retry, tokens.m_auxTokens, 1, searcher, split, buffer, found) ||
        !PlaceList(map, type, fuzzy, retry, tokens.m_mergedTokens, 2, searcher, split, buffer, found))
        return false;
    uint64 value = places;
    // A map beyond m_placeInfo counts as a failed extraction, not as an empty one.
    const bool extracted = map < tokens.m_placeInfo.size() && searcher.ExtractPlaceInfo(places, tokens.m_placeInfo[map]);
    if (!CSearchComponentHooks::Answer(*m_engine, "ExtractPlaceInfo", int(map), int(type), fuzzy, value, extracted)) {
        m_engine->m_error = CSSearchEngine::kErrorMissing;
        return false;
    }
    return true;
}

bool CSKeyRangeSearcher::FillCollectedPlaceRanges(uint32 map)
{
    return CSearchComponentHooks::Answer(*m_engine, "FillCollectedPlaceRanges", int(map), FillPlaces(map));
}

// A map with no collected places is a success. In a classic index one failed place ends the call;
// in a split index that place is only dropped.
bool CSKeyRangeSearcher::FillPlaces(uint32 map)
{
    CSKeywordTokens& tokens = *m_engine->m_pTokens;
    if (map >= tokens.m_placeInfo.size() || tokens.m_placeInfo[map].empty())
        return true;
    const bool split = Split();
    const uint32 placeType = split ? kPlaceEntryTypeSplit : kPlaceEntryType;
    const DBReader::CDBReader* reader = m_engine->m_pTools->GetReader();
    const DBReader::TLocationHead* head = reader ? reader->LocHeader(MapId(map)) : nullptr;
    if (!head) {
        m_engine->m_error = CSSearchEngine::kErrorMissing;
        return false;
    }
    // The entry lookups expect the number stored in the header, which is neither the map index nor
    // the result of MapId.
    const uint32 mapNumber = locindex::MapNumber(*head);
    for (CSKeywordTokens::PlaceToken& place : tokens.m_placeInfo[map]) {
        if (Cancelled())
            return false;
        // Id 0 is invalid on entry, yet the split branch below uses it to mark dropped places, so
        // a second call over a list with such a place ends in kErrorMissing.
        if (place.m_placeId == 0) {
            m_engine->m_error = CSSearchEngine::kErrorMissing;
            return false;
        }
        if (split) {
            unsigned long start = 0;
            if (m_engine->m_pTools->FillPlaceEntryInfo_Split(place.m_placeId, mapNumber, placeType, start))
                place.m_entryInfo = start;
            else
                place.m_placeId = 0; // that place drops out, the others go on
        } else {
            unsigned long start = 0, length = 0;
            if (!m_engine->m_pTools->FillPlaceEntryInfo(int(place.m_placeId), mapNumber, placeType, start, length)) {
                m_engine->m_error = CSSearchEngine::kErrorMissing;
                return false;
            }
            // A classic entry needs both start and length; the split branch sets only m_entryInfo
            // and leaves m_entryInfo2 as it was.
            place.m_entryInfo = start;
            place.m_entryInfo2 = length;
        }
    }
    return true;
}
