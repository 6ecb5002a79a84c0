// Token matching on result records: which query words the components of a record's composed
// name explain.
//
//   "<alt>main [s1;s2;s3;s4;country;ISO] tail"
//    name part  admin block (segments 1..6)  tail (CR parts, "(...)", "<...>")
#include <Search/SSearchResults.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Strings/StrOps.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>

#include "SResultFields.h"

#include <utility>

namespace resultmatch {

// Query and auxiliary words are compared on at most this many characters.
constexpr uint32 kMaxWordLength = 24;
constexpr uint32 kMaskBits = 32;
constexpr uint8 kNoLink = CSKeywordTokens::kNoAux;
// Kinds of an auxiliary token that make its query word an auxiliary word: POI category and
// subcategory.
constexpr uint16 kAuxWordKinds = 0x20 | 0x40;

bool Equal(const pz::StringW& a, const pz::StringW& b) { return pz::wcscmp(a.GetPtr(), b.GetPtr()) == 0; }

void Trim(pz::StringW& s)
{
    s.TrimLeft();
    s.TrimRight();
}

// The map's word tables; a search without a reader knows no pairs and no conjunctions.
class WordTables {
public:
    explicit WordTables(CSSearchEngine* engine)
        : m_reader(engine && engine->m_pTools ? engine->m_pTools->GetReader() : nullptr)
    {
    }
    bool AreAbbrevPairs(const pz::StringW& a, const pz::StringW& b) const
    {
        return m_reader && m_reader->AreAbbrevPairs(a, b);
    }
    bool IsConjunctionWord(const pz::StringW& w) const { return m_reader && m_reader->IsConjunctionWord(w); }

private:
    const DBReader::CDBReader* m_reader;
};

// Does query word q explain component word c?
bool WordTest(const WordTables& tables, const pz::StringW& c, const pz::StringW& q, bool shortWordsAsPrefix,
              bool& prefixOnly)
{
    const uint32 qLength = q.GetLength();
    if (!shortWordsAsPrefix && qLength < 3)
        return Equal(c, q) || tables.AreAbbrevPairs(c, q);
    const int32 at = c.Find(q.GetPtr());
    if (at != 0 && !tables.AreAbbrevPairs(c, q))
        return false;
    if (at == 0 && !prefixOnly && qLength < c.GetLength())
        prefixOnly = true;
    return true;
}

// A token's text as the word lists hold it.
pz::StringW ListWord(const pz::StringW& text)
{
    pz::StringW word(text);
    word.Normalize(false);
    word.Truncate(kMaxWordLength);
    return word;
}

bool BitSet(uint32 mask, uint32 i) { return i < kMaskBits && ((mask >> i) & 1u); }

// Counts one matched component with flag.
void Bookkeep(TLocationData& r, uint8 flag, bool prefixOnly)
{
    ++sresult::MatchedComponents(r);
    sresult::ComponentMatchFlags(r) |= flag;
    if (prefixOnly)
        sresult::ComponentPrefixMatch(r) |= flag;
}

// A match of the main name (or of a stripped form of it).
void CreditName(TLocationData& r, uint32 hits, bool prefixOnly)
{
    sresult::NameTokenHits(r) |= hits;
    sresult::TokenHits(r) |= hits;
    Bookkeep(r, 0x40, prefixOnly);
}

// The text between the first open and the first close of text; false when either is missing
// or the close comes first.
bool Enclosed(const pz::StringW& text, char16_t open, char16_t close, pz::StringW& out)
{
    const int32 a = text.Find(open);
    const int32 b = text.Find(close);
    if (a < 0 || b < 0 || b < a)
        return false;
    out = text.Mid(uint32(a + 1), uint32(b - a - 1));
    Trim(out);
    return true;
}

// The main name: the name part after its first ">", trimmed.
pz::StringW MainName(const pz::StringW& namePart)
{
    const int32 gt = namePart.Find(u'>');
    pz::StringW name = gt >= 0 ? namePart.Mid(uint32(gt + 1)) : namePart.Mid(0);
    Trim(name);
    return name;
}

// Removes word from name when its first occurrence starts the name or ends it; false when it
// does neither.
bool StripAtAnEnd(pz::StringW& name, const pz::StringW& word)
{
    const int32 at = name.Find(word.GetPtr());
    if (at < 0)
        return false;
    const uint32 length = word.GetLength();
    if (at != 0 && uint32(at) + length != name.GetLength())
        return false;
    name.Remove(uint32(at), length);
    Trim(name);
    return true;
}

// Segment k (1-based) of the admin block between open and close, as the block's semicolons cut
// it: past the last semicolon every further segment is the text after it.
void AdminSegment(const pz::StringW& text, int32 open, int32 close, uint32 k, uint32& from, uint32& to)
{
    const char16_t* p = text.GetPtr();
    uint32 seen = 0;
    uint32 start = uint32(open + 1);
    for (uint32 i = uint32(open + 1); i < uint32(close); ++i) {
        if (p[i] != u';')
            continue;
        if (++seen == k) {
            from = start;
            to = i;
            return;
        }
        start = i + 1;
    }
    from = start;
    to = uint32(close);
}

} // namespace resultmatch

void CSSearchResults::GenerateTokenList(pz::vector<pz::StringW>& words, unsigned& fullMask,
                                        pz::vector<pz::StringW>& auxWords, unsigned& auxMask)
{
    using namespace resultmatch;
    fullMask = 0;
    auxMask = 0;
    words.clear();
    auxWords.clear();
    CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr;
    if (!tokens)
        return;
    const uint16 count = uint16(tokens->m_tokens.size());
    words.reserve(count);
    auxWords.reserve(count);
    for (uint32 i = 0; i < count; ++i) {
        const CSKeywordTokens::Token& token = tokens->m_tokens[i];
        if (token.m_bExcluded)
            continue;
        words.push_back(ListWord(token.m_text));
        fullMask |= uint32(token.m_mask);
        if (token.m_nextAux == kNoLink || token.m_nextAux >= tokens->m_auxTokens.size() ||
            !(tokens->m_auxTokens[token.m_nextAux].m_kind & kAuxWordKinds))
            continue;
        auxWords.push_back(ListWord(token.m_text));
        auxMask |= uint32(token.m_mask);
    }
}

bool CSSearchResults::MatchTokensOnComponentString(pz::StringW component, unsigned mask, unsigned& hits,
                                                   bool& prefixOnly, bool tolerateOneGap, bool tolerateTwoGaps,
                                                   bool shortWordsAsPrefix, pz::vector<pz::StringW>& words)
{
    using namespace resultmatch;
    hits = 0;
    prefixOnly = false;
    if (component.IsEmpty())
        return false;
    // The pieces between separators, as the tokenizer over the separator set cuts them, read in
    // place rather than from a copy of the text.
    pz::vector<pz::StringW> parts;
    parts.reserve(8);
    for (const char16_t* p = component.GetPtr(); *p;) {
        while (*p && sresult::IsComponentSeparator(*p))
            ++p;
        const char16_t* start = p;
        while (*p && !sresult::IsComponentSeparator(*p))
            ++p;
        if (p == start)
            continue;
        pz::StringW part;
        part.SetString(start, uint32(p - start));
        part.Normalize(false);
        if (!part.IsEmpty())
            parts.push_back(std::move(part));
    }
    const uint32 n = uint32(parts.size());
    if (n == 0)
        return false;
    // One flag a component word; most components have a few words.
    uint8 inlineFlags[16] = {};
    pz::vector<uint8> moreFlags;
    if (n > sizeof inlineFlags) {
        moreFlags.assign(n, uint8(0));
        if (moreFlags.size() != n)
            return false;
    }
    uint8* flagged = n > sizeof inlineFlags ? moreFlags.data() : inlineFlags;
    const WordTables tables(m_engine);
    const uint32 queryWords = uint32(words.size());

    // The anchor: the first selected query word that explains the first component word.
    uint32 anchor = 0;
    bool anchored = false;
    for (uint32 m = mask; m; m >>= 1, ++anchor) {
        if (!(m & 1u))
            continue;
        if (anchor >= queryWords)
            return false;
        if (WordTest(tables, parts[0], words[anchor], shortWordsAsPrefix, prefixOnly)) {
            anchored = true;
            break;
        }
    }
    if (!anchored)
        return false;
    hits |= 1u << anchor;
    flagged[0] = 1;

    uint32 i = anchor + 1, j = 1;
    while (i < queryWords && j < n) {
        if (!BitSet(mask, i)) {
            ++i, ++j; // component word j stays unflagged
            continue;
        }
        if (WordTest(tables, parts[j], words[i], shortWordsAsPrefix, prefixOnly)) {
            flagged[j] = 1;
            hits |= 1u << i;
            ++i, ++j;
            continue;
        }
        const bool queryConjunction = tables.IsConjunctionWord(words[i]);
        const bool componentConjunction = tables.IsConjunctionWord(parts[j]);
        if (queryConjunction && !componentConjunction) {
            // "rue de paix" against "rue paix": the word after the conjunction explains this
            // component word, and the conjunction's bit is the one credited.
            if (i + 1 < queryWords &&
                (parts[j].Find(words[i + 1].GetPtr()) == 0 || tables.AreAbbrevPairs(parts[j], words[i + 1]))) {
                flagged[j] = 1;
                hits |= 1u << i;
                i += 2, ++j;
                continue;
            }
        } else if (!queryConjunction && componentConjunction) {
            // The component's conjunction is passed over and query word i tried on the next word.
            if (j + 1 < n && (parts[j + 1].Find(words[i].GetPtr()) == 0 || tables.AreAbbrevPairs(parts[j + 1], words[i]))) {
                ++j;
                continue;
            }
        }
        ++i, ++j;
    }

    // The verdict: the number of changes between flagged and unflagged neighbours (one byte).
    uint8 changes = 0;
    for (uint32 k = 1; k < n; ++k)
        if (flagged[k] != flagged[k - 1])
            ++changes;
    if (changes == 0)
        return true;
    if ((changes == 1 && tolerateOneGap) || (changes <= 2 && tolerateTwoGaps)) {
        uint32 flaggedLength = 0, unflaggedLength = 0, flaggedCount = 0;
        for (uint32 k = 0; k < n; ++k) {
            (flagged[k] ? flaggedLength : unflaggedLength) += parts[k].GetLength();
            flaggedCount += flagged[k];
        }
        if (flaggedLength >= unflaggedLength)
            return true;
        if (changes == 1 && tolerateOneGap)
            return flaggedCount > n - flaggedCount;
    }
    return false;
}

bool CSSearchResults::MatchTokensOnObject(TLocationData& record, Candidate& candidate, pz::vector<pz::StringW>& words,
                                          const unsigned& fullMask, pz::vector<pz::StringW>& auxWords,
                                          unsigned& auxMask)
{
    using namespace resultmatch;
    sresult::TokenHits(record) = 0;
    sresult::NameTokenHits(record) = 0;
    const pz::StringW& text = record.m_Name;
    const int32 open = text.Find(u'[');
    const int32 close = text.Find(u']');
    const bool poi = sresult::IsPoi(record);
    unsigned hits = 0;
    bool prefixOnly = false;

    // Admin segments, in the order of their weight; each consumes the words it explains.
    pz::StringW segment2;
    if (open >= 0 && close >= 0 && open < close) {
        struct Segment {
            uint32 index;
            uint8 flag;
        };
        static const Segment kSegments[] = {{2, 0x10}, {4, 0x08}, {3, 0x04}, {5, 0x02}, {6, 0x02}, {1, 0x01}};
        uint32 remaining = candidate.m_objectTokenMask;
        for (const Segment& s : kSegments) {
            if (remaining == 0)
                break;
            uint32 from = 0, to = 0;
            AdminSegment(text, open, close, s.index, from, to);
            if (to - from == 1)
                continue;
            pz::StringW segment = text.Mid(from, to - from);
            if (s.index == 2)
                segment2 = segment;
            if (segment.IsEmpty() ||
                !MatchTokensOnComponentString(segment, remaining, hits, prefixOnly, false, false, false, words))
                continue;
            remaining &= ~hits;
            sresult::TokenHits(record) |= hits;
            Bookkeep(record, s.flag, prefixOnly);
        }
    }

    bool mainMatched = false;
    bool altExamined = false;
    pz::StringW mainName, altName;
    if (open >= 0) {
        const pz::StringW namePart = text.Left(uint32(open));
        mainName = MainName(namePart);
        if (!mainName.IsEmpty() &&
            MatchTokensOnComponentString(mainName, candidate.m_tokenMask, hits, prefixOnly, false, false, true, words)) {
            CreditName(record, hits, prefixOnly);
            mainMatched = true;
        }
        const int32 gt = namePart.Find(u'>');
        if (gt >= 0 && sresult::HnMatch(record) <= 2) {
            altName = namePart.Left(uint32(gt));
            const int32 lt = altName.Find(u'<');
            if (lt >= 0)
                altName.Remove(0, uint32(lt + 1));
            Trim(altName);
            altExamined = !altName.IsEmpty();
            if (altExamined && MatchTokensOnComponentString(altName, candidate.m_auxTokenMask | candidate.m_missingTokenMask,
                                                            hits, prefixOnly, false, false, true, words)) {
                sresult::NameTokenHits(record) |= hits;
                sresult::TokenHits(record) |= hits;
                sresult::ComponentMatchFlags(record) |= 0x20;
                if (prefixOnly)
                    sresult::ComponentPrefixMatch(record) |= 0x20;
                // The two names of one object count as one component.
                if (!mainMatched)
                    ++sresult::MatchedComponents(record);
            }
        }

        // A point of interest named after its place ("Ritz Paris") or its category: its name
        // without that part.
        bool stripped = false;
        if (poi && !mainMatched) {
            if (!segment2.IsEmpty()) {
                pz::StringW name(altExamined ? altName : mainName);
                pz::StringW place(segment2);
                name.Normalize(false);
                place.Normalize(false);
                if (StripAtAnEnd(name, place) && !name.IsEmpty() &&
                    MatchTokensOnComponentString(name, candidate.m_tokenMask, hits, prefixOnly, false, false, true,
                                                 words)) {
                    CreditName(record, hits, prefixOnly);
                    stripped = true;
                }
            }
            if (!stripped && auxMask != 0 && auxMask != fullMask && !auxWords.empty()) {
                for (const pz::StringW& word : auxWords) {
                    pz::StringW name = MainName(namePart);
                    name.Normalize(false);
                    if (!StripAtAnEnd(name, word) || name.IsEmpty() ||
                        !MatchTokensOnComponentString(name, candidate.m_tokenMask, hits, prefixOnly, false, false,
                                                      true, words))
                        continue;
                    CreditName(record, hits, prefixOnly);
                    break;
                }
            }
        }
    }

    if (!poi) {
        if (close < 0)
            return true;
        pz::StringW part;
        if (Enclosed(text.Mid(uint32(close + 1)), u'(', u')', part) && !part.IsEmpty() &&
            MatchTokensOnComponentString(part, candidate.m_objectTokenMask, hits, prefixOnly, false, false, false,
                                         words)) {
            sresult::TokenHits(record) |= hits;
            Bookkeep(record, 0x01, prefixOnly);
        }
    } else if (close >= 0) {
        // The tail of a point of interest: its last line (two with a subcategory) is left out.
        pz::StringW tail = text.Mid(uint32(close + 1));
        int32 cut = tail.ReverseFind(u'\r');
        if (cut >= 0 && sresult::SubCategory(record) != 0) {
            tail.Truncate(uint32(cut));
            cut = tail.ReverseFind(u'\r');
        }
        if (cut >= 0) {
            tail.Truncate(uint32(cut));
            if (tail.GetPtr()[0] == u'\r')
                tail.Remove(0, 1);
            const int32 end = tail.Find(u'\r');
            if (end >= 0) {
                pz::StringW part = tail.Left(uint32(end));
                Trim(part);
                bool matched = !part.IsEmpty() && MatchTokensOnComponentString(part, candidate.m_objectTokenMask, hits,
                                                                               prefixOnly, false, false, false, words);
                if (!matched && Enclosed(tail, u'(', u')', part) && !part.IsEmpty())
                    matched = MatchTokensOnComponentString(part, candidate.m_objectTokenMask, hits, prefixOnly, false,
                                                           false, false, words);
                if (!matched && Enclosed(tail, u'<', u'>', part) && !part.IsEmpty())
                    matched = MatchTokensOnComponentString(part, candidate.m_objectTokenMask, hits, prefixOnly, false,
                                                           false, false, words);
                if (matched) {
                    sresult::TokenHits(record) |= hits;
                    Bookkeep(record, 0x01, prefixOnly);
                }
            }
        }
    }

    if (sresult::TokenHits(record) == fullMask)
        sresult::AllTokensMatched(record) = 1;
    return true;
}

void CSSearchResults::PatchMatchInfo(TLocationData& record)
{
    using namespace resultmatch;
    if (sresult::Rank(record) != 10 || sresult::Type(record) != sresult::kTypeAdminArea || sresult::Category(record) != 11 ||
        (sresult::ComponentMatchFlags(record) & 0x40))
        return;
    CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr;
    if (!tokens || tokens->m_tokens.size() != 1)
        return;
    const CSKeywordTokens::Token& token = tokens->m_tokens[0];
    pz::StringW word(token.m_text);
    word.Normalize(false);
    const int32 close = record.m_Name.Find(u']');
    if (close <= 2)
        return;
    pz::StringW code = record.m_Name.Mid(uint32(close - 3), 3);
    code.Normalize(false);
    if (!Equal(word, code) && !(Equal(word, pz::StringW(u"uk")) && Equal(code, pz::StringW(u"gbr"))))
        return;
    sresult::NameTokenHits(record) |= uint32(token.m_mask);
    sresult::TokenHits(record) |= uint32(token.m_mask);
    ++sresult::MatchedComponents(record);
    sresult::ComponentMatchFlags(record) |= 0x40;
    sresult::AllTokensMatched(record) = 1;
    sresult::OtherLanguageName(record) = 0;
}
