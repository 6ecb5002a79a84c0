// The display names of result records: own name, administrative area and further parts, in the
// language variant (0 or 2) whose texts hold the query's words, so that a place found through its
// name in one language is shown with that name.
//
//   assembled: own name [" " area [U+200F]] ["\r" part 2] ["\r" part 3]
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/FixedSizeIso.h>
#include <DBTools/HelperFunctions.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Strings/Script.h>
#include <Platform/Utils/System.h>

#include "LocationBytes.h"

#include <cmath>
#include <utility>

namespace {

using locbytes::kLocationStrings;
using locbytes::kNone;
using locbytes::kStreetKind;
using locbytes::kTileStrings;
constexpr char16_t kRightToLeftMark = 0x200F;
// Words of a component end at each of these.
constexpr char16_t kWordSeparators[] = u" ;[]()-,\r\n/";

// The separators as bits of the ASCII range, made once from the list.
struct TSeparatorBits {
    // A character's upper bits pick the word and its low six bits the position: '/' (0x2F) is bit
    // 47 of word 0, '[' (0x5B) is bit 27 of word 1.
    uint64 bits[2] = {0, 0};
    TSeparatorBits()
    {
        for (const char16_t* s = kWordSeparators; *s; ++s)
            bits[*s >> 6] |= uint64(1) << (*s & 63);
    }
};
const TSeparatorBits kSeparatorBits;

// The range test must come first, since 0x80 >> 6 would already index past the two words. The
// terminating zero is no separator here, so a caller walking a text has to test for its end
// itself.
bool IsSeparator(char16_t c)
{
    // Every separator lies below 0x80: one test rules out the rest of the text.
    return c < 0x80 && ((kSeparatorBits.bits[c >> 6] >> (c & 63)) & 1) != 0;
}

// Takes a length because the word lies inside a longer text with no terminator of its own. It
// normalises with the same setting as NormalizedTrimmed, which is what makes component words and
// token texts comparable.
void NormalizeInto(pz::StringW& s, const char16_t* text, uint32 length)
{
    s.SetString(text, length);
    s.Normalize(false);
}

pz::StringW NormalizedTrimmed(const char16_t* text)
{
    pz::StringW s(text ? text : u"");
    s.Normalize(false);
    return s;
}

// out[i] = the normalised text of tokens[i]; texts keeps what out was made from, so that the
// same tokens are compared, not normalised again. False when memory runs out.
template <class TTokens>
bool NormalizeTexts(const TTokens& tokens, pz::vector<pz::StringW>& texts, pz::vector<pz::StringW>& out)
{
    // Both lists must have the size of the token list before they are compared; a change in count,
    // order or text of the tokens leads to a full rebuild.
    bool same = texts.size() == tokens.size() && out.size() == tokens.size();
    for (size_t i = 0; same && i < tokens.size(); ++i)
        same = texts[i].Compare(tokens[i].m_text.GetString()) == 0;
    if (same)
        return true;
    // Cleared before out is touched, so that if the resize below fails, texts doesn't vouch for
    // results that were never made.
    texts.clear();
    out.resize(tokens.size());
    if (out.size() != tokens.size())
        return false;
    for (size_t i = 0; i < tokens.size(); ++i)
        out[i] = NormalizedTrimmed(tokens[i].m_text.GetString());
    texts.resize(tokens.size());
    // Without room for the source texts the results in out are still good, so this is a success.
    // The emptied list only means that the tokens are normalised again next time.
    if (texts.size() != tokens.size()) {
        texts.clear();
        return true;
    }
    for (size_t i = 0; i < tokens.size(); ++i)
        texts[i] = tokens[i].m_text.GetString();
    return true;
}

} // namespace

// Records the cancel error as well as reporting it, so callers need only return false. Without a
// search info there is nothing to cancel and the answer is false.
bool CSSearchMaps::Cancelled()
{
    if (!m_pController->m_pSearchInfo || !m_pController->IsCancelled())
        return false;
    m_pController->m_error = CSSearchEngine::kErrorCancelled;
    return true;
}

// Leaves the area text in m_workName. m_adminNames is kept in order of use, least recent at the
// front: a hit moves to the back, and a full list drops its front entry before the new one is
// added. The data record is consulted only for its street category, which must therefore be set
// before the call.
void CSSearchMaps::LoadAdminName(TLocationData& data, uint32 offset, uint32 tile, int32 language)
{
    for (size_t i = 0; i < m_adminNames.size(); ++i) {
        const AdminName& entry = m_adminNames[i];
        if (entry.m_offset != offset || entry.m_tile != tile || entry.m_language != language)
            continue;
        // Copied before the reordering below, which moves the entry's text away and makes the
        // reference to it stale.
        m_workName = entry.m_text;
        if (i + 1 < m_adminNames.size()) {
            // Moved, not copied: the erase leaves room, so the push cannot fail.
            AdminName hit = std::move(m_adminNames[i]);
            m_adminNames.erase(m_adminNames.begin() + ptrdiff_t(i));
            m_adminNames.push_back(std::move(hit));
        }
        return;
    }
    CDBTools* tools = m_pController->m_pTools;
    uint16 level = 0;
    uint16 mask = data.m_streetCategory != 0 ? 0xE1 : 0xFF;
    int32 read = language;
    tools->GetReader()->LoadAdminArea_ChunkRead(tile, offset, m_workName, level, mask, &read, tools->GetCustomization());
    // A street with a category reads a subset of the fields: not the text other records share.
    if (data.m_streetCategory != 0)
        return;
    if (m_adminNames.size() >= kAdminCacheSize)
        m_adminNames.erase(m_adminNames.begin());
    AdminName entry;
    entry.m_offset = offset;
    entry.m_tile = tile;
    // The reader is given the address of read, so the entry is filed under the language that
    // stands there after the call, not under the one that was asked for.
    entry.m_language = read;
    entry.m_text = m_workName;
    // A push that finds no memory shows only in an unchanged size, so the size is noted
    // beforehand.
    const size_t before = m_adminNames.size();
    m_adminNames.push_back(std::move(entry));
    if (m_adminNames.size() == before && !m_adminNames.empty()) {
        // No room for one more: the newest entry gives way.
        AdminName& newest = m_adminNames.back();
        // Filled from the arguments and m_workName, not from entry, whose text was offered to the
        // failed push by std::move.
        newest.m_offset = offset;
        newest.m_tile = tile;
        newest.m_language = read;
        newest.m_text = m_workName;
    }
}

// The text returned belongs to m_firstName or comes straight from the reader, so callers append or
// copy it at once and don't keep the pointer. The slot is not checked here: callers make sure that
// it is in use.
const char16_t* CSSearchMaps::ReadNameSlot(const uint32* offsets, const uint32* tiles, uint32 slot, int32 language)
{
    CDBTools* tools = m_pController->m_pTools;
    const uint32 locationTile = LocationTile();
    // A tile of -1 names the location index's own strings.
    const uint32 tile = tiles[slot] == kNone ? locationTile : tiles[slot];
    const DBReader::TMapDataTypes type = tile == locationTile ? kLocationStrings : kTileStrings;
    // Only the first m_count languages are held, so another language falls through to the chunked
    // read. With a count of 0 the loop finds nothing, which is why resetting m_count alone is
    // enough to retire the stored name.
    if (type == kTileStrings && offsets[slot] == m_firstName.m_offset && tile == m_firstName.m_tile)
        for (uint32 i = 0; i < m_firstName.m_count; ++i)
            if (TFirstName::kLanguages[i] == uint32(language))
                return m_firstName.m_texts[i].GetString();
    return tools->GetReader()->ReadString_ChunkRead(offsets[slot], tile, tools->GetCustomization(), uint32(language),
                                                    type);
}

// Loads the languages of slot 1 in one read, for ReadNameSlot to serve from. It reports no
// failure: m_count then stays 0 and the name is read by the chunked route.
void CSSearchMaps::ReadFirstName(const uint32* offsets, const uint32* tiles, uint32 count)
{
    const uint32 tile = tiles[1] == kNone ? LocationTile() : tiles[1];
    // The location index's own strings keep their chunked reads.
    if (offsets[1] == kNone || tile == LocationTile())
        return;
    if (m_firstName.m_count >= count && m_firstName.m_offset == offsets[1] && m_firstName.m_tile == tile)
        return;
    // Zeroed before the texts are overwritten and set again last, so that a failed read can't
    // leave new texts under the old offset and tile.
    m_firstName.m_count = 0;
    CDBTools* tools = m_pController->m_pTools;
    if (!tools->GetReader()->ReadStringLanguages(offsets[1], tile, tools->GetCustomization(), TFirstName::kLanguages,
                                                 count, m_firstName.m_texts, kTileStrings))
        return;
    m_firstName.m_offset = offsets[1];
    m_firstName.m_tile = tile;
    m_firstName.m_count = count;
}

// Joins slots 1 to v without a separator and skips slots beyond h or without an offset. Slot 0 is
// not part of the own name: it refers to the area. Returns false only when the search is
// cancelled, and m_workName may then hold part of the name.
bool CSSearchMaps::ReadOwnName(const uint32* offsets, const uint32* tiles, uint8 h, uint8 v, int32 language)
{
    m_workName.Empty();
    for (uint32 i = 1; i <= v; ++i) {
        if (Cancelled())
            return false;
        if (i <= h && offsets[i] != kNone)
            m_workName += ReadNameSlot(offsets, tiles, i, language);
    }
    return true;
}

// Fills column pass of m_nameParts: row 0 the own name, row 1 the area, rows 2 and 3 the further
// parts. With v = 1 and h = 3, slot 1 is the own name and slots 2 and 3 are the further parts.
// Each pass has its own column, so building the second leaves the first usable. Returns false only
// on cancellation.
bool CSSearchMaps::BuildComponents(TLocationData& data, uint32* offsets, uint32* tiles, uint8 h, uint8 v,
                                   const Candidate& cand, bool streetProcessing, uint32 pass, int32 language)
{
    if (!ReadOwnName(offsets, tiles, h, v, language))
        return false;
    // Has to precede LoadAdminName, which chooses the fields it reads by the m_streetCategory set
    // here.
    if (streetProcessing && data.m_kind == kStreetKind) {
        const uint8 minScore = cand.m_extraHitCount;
        bool flag = false;
        data.m_streetCategory = ProcessStreetName(m_workName, data.m_tokenScore, minScore, flag) ? 1 : 0;
        data.m_streetResult = flag ? 1 : 0;
    }
    // The texts change places rather than being copied; each keeps its block for the next record.
    std::swap(m_nameParts[0][pass], m_workName);
    // The swap brought back whatever this part held before. Left in place, it would become the
    // area of a record that has none.
    m_workName.Empty();
    if (offsets[0] != kNone)
        LoadAdminName(data, offsets[0], tiles[0], language);
    // A nameless place is named by its category or its area.
    if (m_nameParts[0][pass].IsEmpty() && FillLocationNames_FromAdminOrType(data))
        m_nameParts[0][pass] = m_typeName;
    // The area may leave m_workName only now, because the naming of a nameless place above reads
    // it from there.
    std::swap(m_nameParts[1][pass], m_workName);
    m_workName.Empty();
    // The reads below are conditional, so both rows are emptied first; otherwise parts of an
    // earlier record would show up in this one. Further parts are read here only for a record that
    // has an area.
    m_nameParts[2][pass].Empty();
    m_nameParts[3][pass].Empty();
    if (offsets[0] != kNone && v < h)
        m_nameParts[2][pass] = ReadNameSlot(offsets, tiles, 2, language);
    if (offsets[0] != kNone && v + 1 < h && offsets[3] != kNone)
        m_nameParts[3][pass] = ReadNameSlot(offsets, tiles, 3, language);
    return true;
}

// Adds to matched the bits of the tokens found in the component. The return value says only
// whether the search goes on: false means cancelled, while true may well come with nothing
// matched.
bool CSSearchMaps::Covers(const pz::StringW& component, uint32& matched, uint32 wanted, const Candidate& cand,
                          bool& cancelled)
{
    CSKeywordTokens* tokens = m_pController->m_pTokens;
    CDBTools* tools = m_pController->m_pTools;
    const TLocationSearchInfo* info = m_pController->m_pSearchInfo;
    const uint32 count = uint32(tokens->m_tokens.size());
    // The tokens this component is tested for; with none its words are not looked at.
    const auto tested = [&](uint32 i) {
        const uint32 bit = 1u << (i % 32);
        return !(tokens->m_tokens[i].m_kind & CSKeywordTokens::kKindPlaceKey) && !(matched & bit) && (wanted & bit);
    };
    uint32 first = 0;
    while (first < count && !tested(first))
        ++first;
    if (first == count)
        return true;
    // The words of the component, normalised and trimmed, and whether it is CJK text. The word
    // strings are kept from one component to the next.
    uint32 wordCount = 0;
    // One flag for the whole component: a single character that counts as CJK changes the matching
    // rule for all its words.
    bool cjk = false;
    const char16_t* start = nullptr;
    // The loop has no end condition because the terminator must still pass through the body, where
    // it closes the last word before the break.
    for (const char16_t* c = component.GetString();; ++c) {
        if (*c && !IsSeparator(*c)) {
            cjk = cjk || (pz::iswCJK(*c) && !pz::iswK(*c));
            if (!start)
                start = c;
            continue;
        }
        if (start) {
            // The list grows but doesn't shrink, so entries from wordCount on may hold words of
            // earlier components and must not be read. If the push finds no memory, the word is
            // left out.
            if (wordCount == m_coverWords.size())
                m_coverWords.push_back(pz::StringW());
            if (wordCount < m_coverWords.size())
                NormalizeInto(m_coverWords[wordCount++], start, uint32(c - start));
            start = nullptr;
        }
        if (!*c)
            break;
    }
    for (uint32 i = first; i < count; ++i) {
        const uint32 bit = 1u << (i % 32);
        if (!tested(i))
            continue;
        if (Cancelled()) {
            cancelled = true;
            return false;
        }
        const pz::StringW& text = m_coverTokens[i];
        // Where the token lies in the word decides: "ber" is found at 0 in "berlin" and covers it,
        // while "lin" is found at 3 and needs a merged token. An abbreviation pair counts as a
        // find at 0. A token not found at all goes on to the fuzzy test only for a partial hit.
        for (uint32 k = 0; k < wordCount; ++k) {
            const pz::StringW& w = m_coverWords[k];
            int32 pos = text.IsEmpty() ? -1 : w.Find(text.GetString());
            if (pos == -1 && !cjk) {
                if (tools->GetReader()->AreAbbrevPairs(w, text))
                    pos = 0;
                else if (!cand.m_partialHit)
                    continue;
            }
            bool fuzzyHit = false;
            if (cand.m_partialHit && info) {
                // Rounds half up: a word of 6 letters at a ratio of 0.25 gives 1.5 and so a limit
                // of 2. As the score must be below the limit, that word may score 1 at most, and a
                // limit of 0 rules out a fuzzy hit.
                double limit = std::floor(double(w.GetLength()) * info->m_fuzzyErrorRatio + 0.5);
                if (limit > info->m_maxFuzzyErrors)
                    limit = info->m_maxFuzzyErrors;
                const uint8 threshold = uint8(limit);
                // Rows of 3 x (token length + 1) values, as the score asks.
                pz::vector<int> rows;
                rows.resize(3 * (size_t(text.GetLength()) + 1));
                // If the rows can't be allocated, the score stays at 255, which is below no 8-bit
                // threshold, so the word is no fuzzy hit.
                uint8 score = 255;
                if (rows.size() == 3 * (size_t(text.GetLength()) + 1))
                    CDBTools::CalculateStringScore(score, const_cast<char16_t*>(text.GetString()), text.GetLength(),
                                                   const_cast<char16_t*>(w.GetString()), w.GetLength(), threshold,
                                                   rows.data());
                fuzzyHit = score < threshold;
            }
            // CJK text is written without spaces between words, so there a token counts wherever
            // it stands; in other text it must begin the word.
            if ((pos == 0 && !cjk) || (pos != -1 && cjk) || fuzzyHit) {
                matched |= bit;
                break;
            }
            if (pos > 0) {
                // Inside the word: covered only through a merged token that is the whole word.
                bool merged = false;
                // m_coverMerged runs parallel to m_mergedTokens and must have been brought up to
                // date by NormalizeTexts. A hit marks the whole mask of the merged token, so
                // several tokens can be covered at once.
                for (size_t m = 0; m < tokens->m_mergedTokens.size(); ++m)
                    if (m_coverMerged[m].Compare(w.GetString()) == 0) {
                        matched |= uint32(tokens->m_mergedTokens[m].m_mask);
                        merged = true;
                        break;
                    }
                if (merged)
                    break;
            }
        }
    }
    return true;
}

// Tokens of the candidate's own mask are looked for in the own name only, the remaining ones in
// the other parts. With m_tokenMask 0b001 and uncovered 0b011, the own name is tested for bit 0
// and the area and further parts for bit 1 (wanted is 0b010). False also stands for cancellation,
// so the caller has to look at cancelled.
bool CSSearchMaps::PassCovers(uint32 pass, const Candidate& cand, uint32 uncovered, bool& cancelled)
{
    uint32 matched = 0;
    if (!Covers(m_nameParts[0][pass], matched, cand.m_tokenMask, cand, cancelled))
        return false;
    const uint32 wanted = uncovered & ~cand.m_tokenMask;
    for (uint32 k = 1; k < 4 && (uncovered & ~matched) != 0; ++k)
        if (!Covers(m_nameParts[k][pass], matched, wanted, cand, cancelled))
            return false;
    return (uncovered & ~matched) == 0;
}

void CSSearchMaps::ApplyPass(TLocationData& data, uint32 pass, int32 language)
{
    // Assembled in the record's own name, which takes the own-name part's text: the parts are
    // built again before the next record reads them.
    pz::StringW& name = data.m_Name;
    std::swap(name, m_nameParts[0][pass]);
    // The limit applies to the own name alone; the area and further parts are added afterwards and
    // may take the result beyond it.
    if (name.GetLength() > kMaxName)
        name.Truncate(kMaxName);
    const pz::StringW& area = m_nameParts[1][pass];
    if (!area.IsEmpty()) {
        name += u" ";
        name += area.GetString();
        if (pz::wcs_is_R2L(area.GetString()))
            name += kRightToLeftMark;
    }
    for (uint32 k = 2; k < 4; ++k)
        if (!m_nameParts[k][pass].IsEmpty()) {
            name += u"\r";
            name += m_nameParts[k][pass].GetString();
        }
    data.m_language = language;
}

bool CSSearchMaps::FillLocationNames_LangMatch(TLocationData& data, uint32* offsets, uint32* tiles, uint8 h, uint8 v,
                                               const Candidate& cand, bool streetProcessing)
{
    CSKeywordTokens* tokens = m_pController->m_pTokens;
    if (!tokens)
        return false;
    // Collects the tokens the shown name still has to prove: those outside the candidate's
    // m_auxTokenMask that are neither place keys nor numeric. If none is left, the name in
    // language 0 is taken without a comparison.
    uint32 uncovered = 0;
    for (uint32 i = 0; i < tokens->m_tokens.size(); ++i) {
        const CSKeywordTokens::Token& t = tokens->m_tokens[i];
        if ((t.m_mask & cand.m_auxTokenMask) == 0 && !(t.m_kind & CSKeywordTokens::kKindPlaceKey) && !t.m_bNumeric)
            uncovered |= 1u << (i % 32);
    }
    data.m_namesIncomplete = 0;
    // The own name's record read once for both passes; a node's reader has read it already.
    const bool ownFirstName = m_firstName.m_count == 0;
    // With nothing to prove the second pass is not built, so one language is enough.
    if (h >= 1 && v >= 1)
        ReadFirstName(offsets, tiles, uncovered != 0 ? 2 : 1);
    const bool named = FillLocationNames_Passes(data, offsets, tiles, h, v, cand, streetProcessing, uncovered);
    // Dropped only if it was empty on entry; a name that the caller loaded beforehand stays for
    // the caller. The result is held in named so that failures pass through here too.
    if (ownFirstName)
        m_firstName.m_count = 0;
    return named;
}

// Tries language 0 first and builds language 2 only if the first name leaves a token unproved. If
// neither covers them all, the name in language 0 is used and m_namesIncomplete is set. False
// means cancellation or lack of memory, and m_Name is then unchanged.
bool CSSearchMaps::FillLocationNames_Passes(TLocationData& data, uint32* offsets, uint32* tiles, uint8 h, uint8 v,
                                            const Candidate& cand, bool streetProcessing, uint32 uncovered)
{
    CSKeywordTokens* tokens = m_pController->m_pTokens;
    if (!BuildComponents(data, offsets, tiles, h, v, cand, streetProcessing, 0, 0))
        return false;
    if (uncovered == 0) {
        ApplyPass(data, 0, 0);
        return true;
    }
    // The tokens normalised for every component of both passes, again only when their texts
    // are not those normalised last.
    if (!NormalizeTexts(tokens->m_tokens, m_coverTokenTexts, m_coverTokens) ||
        !NormalizeTexts(tokens->m_mergedTokens, m_coverMergedTexts, m_coverMerged))
        return false;
    bool cancelled = false;
    if (PassCovers(0, cand, uncovered, cancelled)) {
        ApplyPass(data, 0, 0);
        return true;
    }
    // PassCovers answers false both for a missing token and for a cancelled search; only the first
    // may lead on to the second language.
    if (cancelled)
        return false;
    if (!BuildComponents(data, offsets, tiles, h, v, cand, streetProcessing, 1, 2))
        return false;
    if (PassCovers(1, cand, uncovered, cancelled)) {
        ApplyPass(data, 1, 2);
        return true;
    }
    if (cancelled)
        return false;
    data.m_namesIncomplete = 1;
    ApplyPass(data, 0, 0);
    return true;
}

// Builds the name in the one language given, without comparing it with the query. Own name and
// area pass through m_workName in turn, so the own name is copied out before the area is read.
bool CSSearchMaps::FillLocationNames(TLocationData& data, uint32* offsets, uint32* tiles, uint8 h, uint8 v,
                                     int language, bool streetProcessing)
{
    if (!ReadOwnName(offsets, tiles, h, v, language))
        return false;
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader& reader = *tools->GetReader();
    const DBReader::TReaderCustomization& custom = tools->GetCustomization();
    if (streetProcessing && data.m_kind == kStreetKind)
        CHelperFunctions::_ProcessStreetName(m_workName);
    pz::StringW name(m_workName);
    if (name.GetLength() > kMaxName)
        name.Truncate(kMaxName);
    if (offsets[0] != kNone) {
        // Added only after a non-empty name, so that the test for a nameless place below still
        // sees an empty string.
        if (!name.IsEmpty())
            name += u" ";
        m_workName.Empty();
        uint16 level = 0, mask = 0xFF;
        int32 l = language;
        reader.LoadAdminArea(tiles[0], offsets[0], m_workName, level, mask, &l, nullptr, custom);
        if (name.IsEmpty() && FillLocationNames_FromAdminOrType(data)) {
            name = m_typeName;
            name += u" ";
        }
        name += m_workName.GetString();
        if (pz::wcs_is_R2L(m_workName.GetString()))
            name += kRightToLeftMark;
    }
    if (v < h) {
        name += u"\r";
        name += ReadNameSlot(offsets, tiles, 2, language);
    }
    if (v + 1 < h && offsets[3] != kNone) {
        name += u"\r";
        name += ReadNameSlot(offsets, tiles, 3, language);
    }
    data.m_Name = name;
    data.m_language = language;
    return true;
}

// Takes the own name as ready text, null counting as empty, and adds only the area. m_language is
// left as it was. When an area is wanted but there is no reader, it returns false before m_Name is
// touched.
bool CSSearchMaps::FillLocationNames(TLocationData& data, char16_t* text, uint32 adminOffset, uint32 adminTile,
                                     int language)
{
    m_workName = text ? text : u"";
    pz::StringW name(m_workName);
    if (name.GetLength() > kMaxName)
        name.Truncate(kMaxName);
    if (adminOffset != kNone) {
        CDBTools* tools = m_pController->m_pTools;
        if (!tools || !tools->GetReader())
            return false; // no admin block can be read
        if (!name.IsEmpty())
            name += u" ";
        m_workName.Empty();
        uint16 level = 0, mask = 0xFF;
        int32 l = language;
        // Language 0 is passed on as a null pointer, so the reader gets no language request in
        // that case.
        tools->GetReader()->LoadAdminArea(adminTile, adminOffset, m_workName, level, mask, language ? &l : nullptr,
                                          nullptr, tools->GetCustomization());
        name += m_workName.GetString();
        if (pz::wcs_is_R2L(m_workName.GetString()))
            name += kRightToLeftMark;
    }
    data.m_Name = name;
    return true;
}

// Extends m_Name in place, so it must run after the name is stored, and once per record, or the
// category would appear twice. An object type outside the category table leaves the name alone;
// subcategory 0 stands for none.
void CSSearchMaps::AppendCategorySuffix(TLocationData& data)
{
    const DBReader::ILanguageUtils* utils = m_pController->m_pTools->GetReader()->GetLanguageUtils();
    if (!utils || data.m_objectType >= utils->GetMapPoiCategoriesCount())
        return;
    pz::StringW suffix(u"\r");
    utils->AppendMapPoiCategoryName(suffix, data.m_objectType);
    if (data.m_subcategory != 0 && data.m_subcategory < utils->GetMapPoiSubcategoriesCount(data.m_objectType)) {
        suffix += u"\r";
        utils->AppendMapPoiSubcategoryName(suffix, data.m_objectType, data.m_subcategory);
    }
    data.m_Name += suffix.GetString();
}

// Leaves its result in m_typeName. Outside kinds 11 and 12, or when these yield no category text,
// it reads the area from m_workName, which the caller must have loaded.
bool CSSearchMaps::FillLocationNames_FromAdminOrType(TLocationData& data)
{
    m_typeName.Empty();
    if (data.m_kind == 11 || data.m_kind == 12) {
        const DBReader::ILanguageUtils* utils = m_pController->m_pTools->GetReader()->GetLanguageUtils();
        if (utils && data.m_objectType < utils->GetMapPoiCategoriesCount())
            utils->AppendMapPoiCategoryName(m_typeName, data.m_objectType);
        if (!m_typeName.IsEmpty())
            return true;
    }
    // Takes the first non-empty field without its brackets: "[A]b;c" gives "Ab", and ";b;c" gives
    // "b" because a semicolon ends the field only once something has been collected.
    for (const char16_t* c = m_workName.GetString(); *c; ++c) {
        if (*c == u';' && !m_typeName.IsEmpty())
            break;
        if (*c != u'[' && *c != u']' && *c != u';')
            m_typeName += *c;
    }
    return !m_typeName.IsEmpty();
}

bool CSSearchMaps::ExtractIsoFromAdmin(pz::StringW& admin, int& iso)
{
    iso = 0;
    const int32 close = admin.Find(u']');
    // At least one character must precede the three of the code: "[DEU]" has its bracket at 4 and
    // passes, "DEU]" has it at 3 and doesn't. A text without a bracket fails here too, as Find
    // gives -1.
    if (close <= 3)
        return false;
    // In 8 bits: a letter outside ASCII takes more than one byte and makes no code.
    const char16_t* code = admin.GetString() + close - 3;
    // Three characters of at most three bytes each make nine, and the tenth byte keeps the text
    // terminated.
    char text[10] = {};
    uint32 n = 0;
    for (int i = 0; i < 3; ++i) {
        const char16_t c = code[i];
        if (c < 0x80) {
            text[n++] = char(c);
        } else if (c < 0x800) {
            // For example U+00C4 becomes the two bytes 0xC3 0x84.
            text[n++] = char(0xC0 | (c >> 6));
            text[n++] = char(0x80 | (c & 0x3F));
        } else {
            text[n++] = char(0xE0 | (c >> 12));
            text[n++] = char(0x80 | ((c >> 6) & 0x3F));
            text[n++] = char(0x80 | (c & 0x3F));
        }
    }
    TIso3 packed;
    packed.SetIsoFromString(text, int32(n));
    // True says that three characters stood before the bracket, not that they form a known code.
    iso = int(packed.GetPacked());
    return true;
}
