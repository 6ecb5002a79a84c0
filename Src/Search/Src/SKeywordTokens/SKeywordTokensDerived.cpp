// The tokens derived from the query words: hyphen pairs, address lines, place keys, countries,
// POI categories, merged words and apostrophe variants; with the filter that keeps the best
// auxiliary tokens, the overlap marks and the house-number match.
#include "KeywordText.h"

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Platform/Strings/StrOps.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>

#include <initializer_list>

using namespace keywordtext;

namespace {

// Null when the engine has no tools; the callers then add nothing and still report success.
DBReader::CDBReader* Reader(const CSSearchEngine& engine)
{
    return engine.m_pTools ? engine.m_pTools->GetReader() : nullptr;
}

// A text shorter than the prefix fails at its terminator, so nothing is read beyond it. An empty
// prefix matches.
bool StartsWith(const char16_t* text, const char16_t* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

} // namespace

// Joins the last two main tokens into two auxiliary ones, "12-b" and "12 b", each carrying the
// bits of both words. Everything else is copied from the first word, including a hyphen-number
// kind, which FilterAuxTokens looks for. Returns false when there is no earlier token, as for
// "-b".
bool CSKeywordTokens::CreateHyphenedAuxToken()
{
    const size_t n = m_tokens.size();
    if (n < 2)
        return false;
    Token& a = m_tokens[n - 2];
    Token& b = m_tokens[n - 1];
    // Taken before the links below change, so that the pair keeps A's index and link.
    Token pair = a;
    pair.m_mask = a.m_mask | b.m_mask;
    const uint32 k = uint32(m_auxTokens.size());
    const bool address = m_pEngine->m_searchKind == 2;
    a.m_index = k;
    b.m_index = k;
    if (address) {
        a.m_nextAux = uint8(k);
        b.m_nextAux = uint8(k);
    }
    // The second form takes over the first word's old link, so chains grow at the front. In an
    // address search "1-2-3" makes auxiliary tokens 0 and 1 for "1-2", then 2 and 3 for "2-3";
    // from the word 2 the chain runs 2, 3, 0, 1. Without the kept link the earlier pair would be
    // lost from it.
    const uint8 keptLink = pair.m_nextAux;
    pair.m_text.Format_(u"%s%c%s", a.m_text.GetPtr(), u'-', b.m_text.GetPtr());
    if (address)
        pair.m_nextAux = uint8(k + 1);
    m_auxTokens.push_back(pair);
    pair.m_text.Format_(u"%s%c%s", a.m_text.GetPtr(), u' ', b.m_text.GetPtr());
    pair.m_nextAux = keptLink;
    m_auxTokens.push_back(pair);
    return true;
}

// A blank line adds nothing and returns true; a list already at its limit returns false and leaves
// the line as it is. Otherwise the line is emptied once its tokens are made.
bool CSKeywordTokens::CreateAddressAuxToken(char16_t* line, unsigned short& position, unsigned short mode)
{
    (void)position;
    if (m_auxTokens.size() >= kMaxAddressAuxTokens)
        return false;
    TrimWhite(line);
    if (!*line)
        return true;
    Token token;
    token.m_bAddressLine = 1;
    token.m_nextAux = kNoAux;
    // The line is stored before any separator is marked, so "12-b" keeps its hyphen and MatchHN
    // can compare it as written.
    if (mode == 2) {
        token.m_text.SetString(line);
        token.m_kind = kKindNumber;
        token.m_index = uint32(m_auxTokens.size());
        m_auxTokens.push_back(token);
        line[0] = 0;
        return true;
    }
    MarkSeparators(line);
    token.m_kind = kKindAddressLineWord;
    bool any = false;
    for (char16_t* piece = line; *piece;) {
        char16_t* end = piece;
        while (*end && *end != kSeparatorMark && *end != kHyphenMark)
            ++end;
        // Noted before the mark is overwritten with a terminator; afterwards the end of a word and
        // the end of the line look the same.
        const bool last = *end == 0;
        *end = 0;
        TrimWhite(piece);
        // Two marks in a row enclose an empty piece, which makes no token.
        if (*piece) {
            // One record serves the whole line; only its text and index change from word to word.
            token.m_text.SetString(piece);
            token.m_index = uint32(m_auxTokens.size());
            m_auxTokens.push_back(token);
            any = true;
        }
        if (last)
            break;
        piece = end + 1;
    }
    // The last word links back to the first auxiliary token.
    if (any)
        m_auxTokens.back().m_nextAux = 0;
    line[0] = 0;
    return true;
}

// Turns the chosen country or place into a key that is searched like a word. The class bits are
// tested from the lowest up and the first one set decides: country 7 gives ".a007", and place 123
// under 0x0400 gives ".b00000123". With none of these bits set, no token is added and the result
// is true.
bool CSKeywordTokens::AddAddressToken()
{
    const CSSearchEngine& engine = *m_pEngine;
    const uint16 classes = engine.m_objectClasses;
    pz::TextW<kWorkBuffer> text;
    if (classes & 0x0200)
        text.Format_(u".a%03d", int(engine.m_countryId));
    else if (classes & 0x0400)
        text.Format_(u".b%08d", int(engine.m_placeId));
    else if (classes & 0x0800)
        text.Format_(u".c%08d", int(engine.m_placeId));
    else if (classes & 0x1000)
        text.Format_(u".d%08d", int(engine.m_placeId));
    else if (classes & 0xC000)
        text.Format_(engine.m_placeKind == 1 ? u".c%08d" : u".d%08d", int(engine.m_placeId));
    else
        return true;
    Token token;
    token.m_text.SetString(text.GetPtr());
    // The place-key bit keeps this text out of the merged words and the apostrophe variants.
    token.m_kind = kKindPlaceKey | kKindWord;
    token.m_bPartial = 1;
    token.m_bAddressPart = 1;
    token.m_bWord = 1;
    token.m_nextAux = kNoAux;
    const uint32 size = uint32(m_tokens.size());
    // The index and the bit are those of the slot the token is about to take, so both must be set
    // from the size before the push.
    token.m_index = size;
    token.m_mask = uint64(1) << (size & 63);
    m_tokens.push_back(token);
    return true;
}

// With word -1 the country becomes a main token with its own bit. Otherwise it goes to the
// auxiliary list and carries the bit of the main token that named it.
bool CSKeywordTokens::AddCountryToken(const char16_t* text, int word)
{
    Token token;
    token.m_text.SetString(text);
    token.m_kind = kKindCountry;
    token.m_nextAux = kNoAux;
    token.m_hits = 0x80;
    token.m_bPartial = 1;
    token.m_bCountry = 1;
    if (word == -1) {
        if (m_pEngine->m_bCountryFromQuery)
            token.m_kind |= kKindWord;
        token.m_bWord = 1;
        const uint32 size = uint32(m_tokens.size());
        token.m_index = size;
        token.m_mask = uint64(1) << (size & 63);
        m_tokens.push_back(token);
    } else {
        token.m_index = uint32(m_auxTokens.size());
        token.m_mask = uint64(1) << (uint32(word) & 63);
        m_auxTokens.push_back(token);
    }
    return true;
}

// Matches only the exact lower-case "uk"; AddCountryTokens passes the normalised word. On false
// the output is left untouched.
bool CSKeywordTokens::GetAlternativeCountryToken(const char16_t* text, pz::StringW& out)
{
    if (!text || pz::wcscmp(text, u"uk") != 0)
        return false;
    out.SetString(u"GBR");
    return true;
}

// Keeps one auxiliary token per country: the first word that names it creates the token, later
// words add their bit and a hit. With two matching words the hits go from 0x80 to 0x81, which lets
// FilterAuxTokens prefer that country to those matched by one word.
void CSKeywordTokens::MergeCountryToken(const char16_t* text, uint32 w)
{
    // Stored codes are in normalised form, so the new one must be normalised before the comparison
    // or it would not be found again.
    pz::StringW key(text);
    Normalized(key);
    for (Token& token : m_auxTokens)
        if ((token.m_kind & kKindCountry) && pz::wcscmp(token.m_text.GetPtr(), key.GetPtr()) == 0) {
            token.m_mask |= uint64(1) << (w & 63);
            ++token.m_hits;
            return;
        }
    AddCountryToken(key.GetPtr(), int(w));
}

// First loads the country names, then tries each main token against them. One word may match
// several countries and then gives a token for each; the choice among them is left to
// FilterAuxTokens. Without a reader or language data it adds nothing and returns true.
bool CSKeywordTokens::AddCountryTokens()
{
    DBReader::CDBReader* reader = Reader(*m_pEngine);
    DBReader::ILanguageUtils* language = reader ? reader->GetLanguageUtils() : nullptr;
    if (!language)
        return true;
    const uint32 countries = reader->GetCountryCount();
    for (uint32 i = 0; i < countries; ++i) {
        uint8 flag = 0;
        uint32 zone = 0, records = 0;
        char* iso = nullptr;
        if (reader->GetCountry(i, flag, zone, iso, records) && flag && iso && *iso)
            language->LoadCountryNameTokens(iso);
    }
    // Read after the loading loop, since that loop may have added countries.
    const uint32 loaded = language->GetLoadedCountriesCount();
    for (uint32 w = 0; w < m_tokens.size(); ++w) {
        pz::StringW candidate;
        bool isShort = false;
        if ((m_tokens[w].m_kind & kKindCJ) && w + 1 < m_tokens.size()) {
            // A CJ pair names a country as one word: the later one.
            candidate = m_tokens[w].m_text;
            candidate += m_tokens[w + 1].m_text.GetPtr();
            // Steps over the second character, so pairs do not overlap: four characters are tried
            // as 0 with 1 and 2 with 3. A CJ character at the end of the list has no partner and
            // falls to the other branch, where it is too short for a name match.
            ++w;
        } else {
            candidate = m_tokens[w].m_text;
            Normalized(candidate);
            isShort = candidate.GetLength() <= 3;
        }
        if (candidate.IsEmpty())
            continue;
        pz::StringW alternative;
        // Has to come before the length test, which would otherwise drop "uk".
        if (GetAlternativeCountryToken(candidate.GetPtr(), alternative))
            MergeCountryToken(alternative.GetPtr(), w);
        // Up to three characters are not matched against country names, where a partial match
        // would say little.
        if (isShort)
            continue;
        for (uint32 c = 0; c < loaded; ++c) {
            pz::StringW iso;
            if (language->CheckPartialMatch(c, candidate) && language->GetCountryIsoCode(iso, c))
                MergeCountryToken(iso.GetPtr(), w);
        }
    }
    return true;
}

// Splits a category name at blanks, "/" and "&" and looks for each part among the main word
// tokens. The result is true only if a new token was made; adding a hit to an existing one does
// not count.
bool CSKeywordTokens::AddPoiToken(const pz::StringW& format, int category, int subcategory, const char16_t* name)
{
    if (m_auxTokens.size() == kMaxPoiAuxTokens)
        return false;
    // With both ids 0 there is no number to put into the key.
    if (!name || (category == 0 && subcategory == 0))
        return false;
    bool added = false;
    const char16_t* at = name;
    while (*at) {
        while (*at == u' ' || *at == u'/' || *at == u'&')
            ++at;
        const char16_t* end = at;
        while (*end && *end != u' ' && *end != u'/' && *end != u'&')
            ++end;
        // Nothing but separators was left at the end of the name.
        if (end == at)
            break;
        // A longer part is cut to leave room for the terminator, but the scan still goes on after
        // its real end.
        uint32 length = uint32(end - at);
        if (length > 255)
            length = 255;
        pz::TextW<256> word;
        word.SetString(at, length);
        Normalized(word);
        at = end;
        if (word.IsEmpty())
            continue;
        for (uint32 w = 0; w < m_tokens.size(); ++w) {
            const Token& main = m_tokens[w];
            if (!(main.m_kind & kKindWord) || main.m_text.IsEmpty())
                continue;
            // Both sides are compared in normalised form; the main token itself keeps the text as
            // typed.
            pz::StringW text(main.m_text);
            Normalized(text);
            if (pz::wcscmp(text.GetPtr(), word.GetPtr()) != 0)
                continue;
            pz::TextW<64> key;
            key.Format_(format.GetPtr(), category != 0 ? category : subcategory);
            // The bit follows the token's place in the main list, which is how FilterAuxTokens
            // reads the mask.
            const uint64 bit = uint64(1) << (uint8(w) & 63);
            Token* existing = nullptr;
            for (Token& token : m_auxTokens)
                if (pz::wcscmp(token.m_text.GetPtr(), key.GetPtr()) == 0) {
                    existing = &token;
                    break;
                }
            // The key depends on the id, not on the word, so the words of one category share a
            // token. For the name "car park" and the query "car park", "car" makes it with bit 0
            // and one hit, then "park" adds bit 1 and a second hit.
            if (existing) {
                existing->m_mask |= bit;
                ++existing->m_hits;
                continue;
            }
            Token token;
            token.m_text.SetString(key.GetPtr());
            token.m_mask = bit;
            token.m_kind = uint16((category != 0 ? kKindPoiCategory : 0) | (subcategory != 0 ? kKindPoiSubcategory : 0));
            token.m_value = uint32(category);
            token.m_hits = 1;
            token.m_nextAux = kNoAux;
            token.m_bPartial = 1;
            token.m_bAddressPart = 1;
            token.m_index = uint32(m_auxTokens.size());
            m_auxTokens.push_back(token);
            added = true;
        }
    }
    return added;
}

// Offers the name of each map category and of its subcategories to AddPoiToken, which keeps those
// that share a word with the query. Without language data or base values there is nothing to
// compare, and the result is still true.
bool CSKeywordTokens::AddPoiTokens()
{
    DBReader::CDBReader* reader = Reader(*m_pEngine);
    DBReader::ILanguageUtils* language = reader ? reader->GetLanguageUtils() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    if (!language || !values)
        return true;
    const uint32 named = language->GetMapPoiCategoriesCount();
    const uint32 count = values->GetPoiCategoriesCount();
    for (uint32 i = 0; i < count; ++i) {
        const uint16 id = values->GetPoiCategoryId(uint16(i));
        // An id beyond the language's category count has no name to ask for.
        if (id >= named)
            continue;
        pz::StringW name;
        language->AppendMapPoiCategoryName(name, id);
        AddPoiToken(values->POI_CATEGORY_TOKEN_FORMAT, id, 0, name.GetPtr());
        const uint32 subcategories = language->GetMapPoiSubcategoriesCount(id);
        // Starts at 1 because the category is passed as 0 here, and AddPoiToken refuses the pair 0
        // and 0.
        for (uint32 s = 1; s < subcategories; ++s) {
            pz::StringW subname;
            language->AppendMapPoiSubcategoryName(subname, id, s);
            AddPoiToken(values->POI_SUBCATEGORY_TOKEN_FORMAT, 0, int(s), subname.GetPtr());
        }
    }
    return true;
}

// Fills a list of its own and leaves the main tokens unchanged. Neighbouring words are joined
// first, then apostrophe variants are made of the joined words and of the single ones. Each entry
// carries the bits of the words it came from.
bool CSKeywordTokens::CreateMergedTokens()
{
    pz::vector<uint32> candidates;
    for (uint32 i = 0; i < m_tokens.size(); ++i)
        if ((m_tokens[i].m_kind & (kKindWord | kKindNumber)) && !(m_tokens[i].m_kind & kKindPlaceKey))
            candidates.push_back(i);

    auto append = [this](const char16_t* text, uint64 mask) {
        Token token;
        token.m_text.SetString(text);
        token.m_kind = kKindWord;
        token.m_bPartial = 1;
        token.m_bWord = 1;
        token.m_nextAux = kNoAux;
        token.m_index = uint32(m_mergedTokens.size());
        token.m_mask = mask;
        m_mergedTokens.push_back(token);
    };
    // Applies only when the query is a single token; "usa" then yields "united" and "states", both
    // with that token's bit. The early return skips the apostrophe variants.
    if (m_tokens.size() == 1 && !(m_tokens[0].m_kind & kKindPlaceKey)) {
        pz::StringW single(m_tokens[0].m_text);
        Normalized(single);
        const char16_t* second = pz::wcscmp(single.GetPtr(), u"usa") == 0  ? u"states"
                                 : pz::wcscmp(single.GetPtr(), u"uk") == 0 ? u"kingdom"
                                                                            : nullptr;
        if (second) {
            append(u"united", m_tokens[0].m_mask);
            append(second, m_tokens[0].m_mask);
            return true;
        }
    }
    // Pairs are neighbours among the candidates, so a token left out above does not part them.
    // "new port hill" gives "newport" and "porthill" but no join of three, and two numbers are
    // never joined.
    for (uint32 c = 1; c < candidates.size(); ++c) {
        const Token& p = m_tokens[candidates[c - 1]];
        const Token& q = m_tokens[candidates[c]];
        if ((p.m_kind & kKindNumber) && (q.m_kind & kKindNumber))
            continue;
        pz::StringW text;
        text.Format_(u"%s%s", p.m_text.GetPtr(), q.m_text.GetPtr());
        append(text.GetPtr(), p.m_mask | q.m_mask);
    }

    // Apostrophe variants: the place of the "'" found in the comparison key goes into the text.
    auto variants = [this](const Token& token) {
        // A text that already holds an apostrophe gets no second one; numbers and CJ text have no
        // such variants.
        if ((token.m_kind & (kKindNumber | kKindCJ)) || token.m_text.Find(u'\'') >= 0)
            return;
        pz::StringW s(token.m_text);
        Normalized(s);
        const char16_t* k = s.GetPtr();
        const uint32 n = s.GetLength();
        int32 places[5];
        uint32 found = 0;
        // Several rules may apply to one text, each giving a separate variant: "dellarte" yields
        // "dell'arte" here and "d'ellarte" from the first-letter rule. A text has one first
        // letter, so at most three of the five places are filled.
        if (n > 4 && StartsWith(k, u"dell") && k[4] != u' ')
            places[found++] = 4;
        for (const char16_t first : {u'd', u'l', u'o'})
            if (n > 1 && k[0] == first && k[1] != u' ')
                places[found++] = 1;
        // The mark goes before the final s: "bakers" has six characters, so place 5 gives
        // "baker's".
        if (n > 1 && k[n - 1] == u's' && k[n - 2] != u' ')
            places[found++] = int32(n - 1);
        for (uint32 f = 0; f < found; ++f) {
            Token variant;
            variant.m_text = token.m_text;
            variant.m_text.Insert(u"'", uint32(places[f]));
            variant.m_kind = token.m_kind;
            variant.m_hits = token.m_hits;
            variant.m_cjPos = token.m_cjPos;
            variant.m_rangeCount = token.m_rangeCount;
            variant.m_nextAux = token.m_nextAux;
            variant.CopyLowFlags(token);
            variant.m_index = uint32(m_mergedTokens.size());
            variant.m_mask = token.m_mask;
            m_mergedTokens.push_back(variant);
        }
    };
    // The count is fixed before the loop, so it covers the joined words and not the variants added
    // behind them.
    const size_t merged = m_mergedTokens.size();
    for (size_t i = 0; i < merged; ++i) {
        const Token copy = m_mergedTokens[i]; // the list grows below
        variants(copy);
    }
    for (uint32 c : candidates)
        variants(m_tokens[c]);
    return true;
}

// Keeps, for each of four kinds, the tokens with the most hits, then chains the survivors to the
// main tokens named in their masks. A token with none of these kinds is dropped, and one with
// several kinds stays if it is the best in one of them.
bool CSKeywordTokens::FilterAuxTokens()
{
    uint8 best[4] = {0, 0, 0, 0};
    static constexpr uint16 kKinds[4] = {kKindCountry, kKindPoiCategory, kKindPoiSubcategory, kKindHyphenNumber};
    // Ties are all kept. Countries with 0x81 and 0x80 hits leave only the first, while hyphen
    // numbers with 0 hits each have a best of 0 and all stay.
    for (const Token& token : m_auxTokens)
        for (int k = 0; k < 4; ++k)
            if ((token.m_kind & kKinds[k]) && token.m_hits > best[k])
                best[k] = token.m_hits;
    pz::deque<Token> kept;
    for (const Token& token : m_auxTokens) {
        bool keep = false;
        for (int k = 0; k < 4 && !keep; ++k)
            keep = (token.m_kind & kKinds[k]) && token.m_hits == best[k];
        if (keep)
            kept.push_back(token);
    }
    m_auxTokens.swap(kept);
    const uint32 count = uint32(m_auxTokens.size());
    for (uint32 i = 0; i < count; ++i) {
        // Removing tokens has shifted the places, so the index is set anew to match the list.
        m_auxTokens[i].m_index = i;
        m_auxTokens[i].m_cjPos = 0;
        m_auxTokens[i].m_rangeCount = 0;
    }

    // One visited mark per auxiliary token: the links may hold a cycle, and countries have no
    // limit. A token from 255 on does not fit a link (255 ends a chain) and stays unchained.
    pz::vector<uint8> visited;
    visited.resize(count);
    for (uint32 i = 0; i < count && i < kNoAux; ++i) {
        // Cleared for each auxiliary token but not between its main tokens, so a shared chain is
        // walked once. If tokens 0 and 1 both belong to words 0 and 1, both words link to 0; token
        // 1 is hung behind 0 through word 0, and word 1 then finds 0 visited and stops.
        for (uint32 v = 0; v < count; ++v)
            visited[v] = 0;
        visited[i] = 1; // never linked to itself
        const uint64 mask = m_auxTokens[i].m_mask;
        // A mask has 64 bits, so main tokens from 64 on receive no link here.
        for (uint32 j = 0; j < 64 && j < m_tokens.size(); ++j) {
            if (!(mask & (uint64(1) << j)))
                continue;
            Token& main = m_tokens[j];
            if (main.m_nextAux == kNoAux) {
                main.m_nextAux = uint8(i);
                continue;
            }
            // Follows the chain to its end and hangs the token there. The bound also stops the
            // walk at a link that points past the filtered list.
            for (uint32 at = main.m_nextAux; at < count && !visited[at];) {
                visited[at] = 1;
                Token& link = m_auxTokens[at];
                if (link.m_nextAux == kNoAux) {
                    link.m_nextAux = uint8(i);
                    break;
                }
                at = link.m_nextAux;
            }
        }
    }
    return true;
}

// Marks a token as partial when its text begins another token's text, so that "main" before
// "mainstreet" becomes partial. CJ characters are left out, having been made partial when they
// were created.
bool CSKeywordTokens::CheckOverlaps()
{
    const size_t n = m_tokens.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            Token& a = m_tokens[i];
            Token& b = m_tokens[j];
            if (a.m_cjPos || b.m_cjPos)
                continue;
            // The later token is tested as the prefix only while it is not the last of the list;
            // the last one is tested only as the longer text.
            if (j + 1 < n && StartsWith(a.m_text.GetPtr(), b.m_text.GetPtr()))
                b.m_bPartial = 1;
            else if (StartsWith(b.m_text.GetPtr(), a.m_text.GetPtr()))
                a.m_bPartial = 1;
        }
    }
    return true;
}

// Compares a house number, or a list of them, with the one from the query, ignoring case. The
// result says whether the text starts with the query's number; the flag says whether it is the
// same number.
bool CSKeywordTokens::MatchHN(char16_t* text, bool list, bool& exact)
{
    exact = true;
    // Without an address line there is nothing to compare, so everything matches and counts as
    // exact. Only the first auxiliary token is looked at, which is why the address line has to be
    // made before other auxiliary tokens.
    if (m_auxTokens.empty() || !m_auxTokens[0].m_bAddressLine)
        return true;
    exact = false;
    const char16_t* number = m_auxTokens[0].m_text.GetPtr();
    const uint32 length = m_auxTokens[0].m_text.GetLength();
    if (!list) {
        // For the number "12", the text "12a" returns true with the flag false, and "12" returns
        // true with the flag true.
        exact = pz::wcscmp_nocase(text, number) == 0;
        return pz::wcsncmp_nocase_simple(text, number, length) == 0;
    }
    // The list is copied into a member and the cursor points into that copy, so the cursor must be
    // set again after each SetString.
    m_hnList.SetString(text);
    m_hnSeparators.SetString(u",;");
    const char16_t* separators = m_hnSeparators.GetPtr();
    // The standard wcschr also finds the terminator, so a zero character has to be excluded.
    auto isSeparator = [separators](char16_t c) { return pz::wcschr(separators, c) != nullptr && c != 0; };
    m_hnCursor = m_hnList.GetPtr();
    while (*m_hnCursor) {
        // A piece is read without the blanks around it: "10, 12a" holds "12a".
        while (*m_hnCursor && (isSeparator(*m_hnCursor) || *m_hnCursor == u' '))
            ++m_hnCursor;
        const char16_t* piece = m_hnCursor;
        while (*m_hnCursor && !isSeparator(*m_hnCursor))
            ++m_hnCursor;
        uint32 pieceLength = uint32(m_hnCursor - piece);
        while (pieceLength && piece[pieceLength - 1] == u' ')
            --pieceLength;
        // A shorter piece cannot match, and comparing it would run on into the next piece of the
        // list.
        if (pieceLength < length || !pieceLength)
            continue;
        if (pz::wcsncmp_nocase_simple(piece, number, length) != 0)
            continue;
        // A piece at least as long as the number has matched in its leading characters, so equal
        // length means equal numbers. For "12" the list "10, 12a" matches at the second piece
        // without being exact.
        if (pieceLength == length)
            exact = true;
        return true;
    }
    return false;
}
