// A composed name, query words, candidate masks and the record's type, house-number match,
// subcategory, rank and category from the input (ComposedNameFuzzInput.h) through the word list,
// the matching of the record and the country-code patch, over a reader with abbreviation pairs
// and conjunctions. Whatever the text, nothing is read past a string, the hits stay within the
// full mask (the patch adds only the one token's bit) and the name hits within the hits. The name
// is also taken as an area text: its region and city parts are pieces of it from a ";" through
// the first "]", and as a street's text its shield key and the shield merge of two such streets.
// Divided at its first U+FFFE, it gives the two texts of the join's admission test
// and text merge (address search when the house-number byte is odd, the rank as read): neither
// changes the source, the test none of them, and the merge only removes from the target, and
// only when both texts hold "[" behind equal bases.
#include "Search/ComposedNameFuzzInput.h"
#include "support/ComposedNameSupport.h"
#include "support/FuzzPlatform.h"

#include <Search/SImportantObjectPicker.h>

#include <cstdint>
#include <cstring>

using qorfuzz::Check;

namespace {

// One reader for the process, never destroyed at exit (its storage scope would be undone after
// the reader's own statics are gone).
qortest::ComposedNameMatcher* Matcher()
{
    static qortest::ComposedNameMatcher* matcher = nullptr;
    if (!matcher) {
        auto* made = new qortest::ComposedNameMatcher({{"st", "saint"}, {"avenida", "a"}, {"strase", "str"}},
                                                      {"de", "la", "und"});
        if (!made->IsValid())
            return nullptr;
        matcher = made;
    }
    return matcher;
}

// A successful cut is a piece of the text from a ";" through the text's first "]".
void CheckAreaPart(const std::u16string& text, const pz::StringW& part)
{
    const std::u16string cut = part.GetString();
    Check(cut.size() >= 2 && cut.front() == u';' && cut.back() == u']');
    const size_t close = text.find(u']');
    Check(close != std::u16string::npos && close + 1 >= cut.size());
    Check(text.compare(close + 1 - cut.size(), cut.size(), cut) == 0);
}

// Whether `part` is `whole` with some of its characters removed.
bool IsSubsequence(const std::u16string& part, const std::u16string& whole)
{
    size_t at = 0;
    for (char16_t c : part) {
        while (at < whole.size() && whole[at] != c)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

void CheckJoinTexts(CSSearchResults& results, CSSearchEngine& engine, const std::u16string& name, uint8_t hnMatch,
                    uint8_t rank)
{
    const size_t split = name.find(u'\uFFFE');
    const std::u16string target = name.substr(0, split);
    const std::u16string source = split == std::u16string::npos ? name : name.substr(split + 1);
    const uint8_t mode = engine.m_searchKind;
    engine.m_searchKind = hnMatch & 1u ? 2 : 1;
    pz::StringW t(target.c_str()), s(source.c_str());
    const bool admitted = results.JoinSimilarRecords_CompareNames(t, s, rank);
    Check(target == t.GetString() && source == s.GetString());
    const bool merged = results.JoinSimilarRecords_MergeNames(t, s, rank);
    engine.m_searchKind = mode;
    Check(source == s.GetString());
    const size_t a = target.find(u'['), b = source.find(u'[');
    const bool equalBases = a != std::u16string::npos && b != std::u16string::npos && target.compare(0, a, source, 0, b) == 0;
    Check(merged == equalBases);
    Check(!admitted || merged);
    const std::u16string out = t.GetString();
    if (!merged) {
        Check(out == target);
        return;
    }
    Check(out.compare(0, a + 1, target, 0, a + 1) == 0);
    Check(IsSubsequence(out, target));
}

uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Whether word occurs in text at its start or after a space.
bool AtWordStart(const std::u16string& text, const std::u16string& word)
{
    for (size_t at = text.find(word); at != std::u16string::npos; at = text.find(word, at + 1))
        if (at == 0 || text[at - 1] == u' ')
            return true;
    return false;
}

// The province match, the admin adjustment, the post filter and the street-name filter over the
// record's name and the same words: only the admin block's segments change, the markers and
// semicolons stay, and the filters answer as their plain definitions do.
void CheckPlaceFilters(qortest::ComposedNameMatcher& m, const uint8_t* data, TLocationData& r)
{
    CSSearchResults& results = m.Results();
    const std::u16string text = r.m_Name.GetString();

    TLocationData place;
    place.m_matchInfo[0] = data[4] & 7;  // hit count
    place.m_matchInfo[1] = data[1] & 7;  // exact hit count
    place.m_flags[5] = data[2] >> 7;     // inexact
    const bool found = results.CheckProvinceMatch(place, r.m_Name);
    Check(place.m_flags[5] ? found && place.m_kindAux == 254 : (found ? place.m_kindAux >= 1 && place.m_kindAux <= 254
                                                                      : place.m_kindAux == 255));
    Check(std::u16string(r.m_Name.GetString()) == text);

    TLocationData adjusted;
    adjusted.m_Name = r.m_Name;
    adjusted.m_kind = data[0];
    adjusted.m_objectType = r.m_objectType;
    results.AdjustAdminInfo(adjusted);
    const std::u16string after = adjusted.m_Name.GetString();
    const size_t open = text.find(u'['), close = text.find(u']');
    if (open == std::u16string::npos || close == std::u16string::npos || close < open) {
        Check(after == text);
    } else {
        const size_t newClose = after.find(u']');
        Check(after.size() <= text.size() && newClose != std::u16string::npos);
        Check(after.compare(0, open + 1, text, 0, open + 1) == 0);
        Check(after.compare(newClose, std::u16string::npos, text, close, std::u16string::npos) == 0);
        const auto semis = [](const std::u16string& t, size_t from, size_t to) {
            size_t n = 0;
            for (size_t i = from; i < to; ++i)
                n += t[i] == u';';
            return n;
        };
        Check(semis(after, open, newClose) == semis(text, open, close));
    }

    pz::StringW normalised(r.m_Name);
    normalised.Normalize(false);
    // An empty word (one of separators alone) has no word start of its own: the model leaves it.
    bool every = true, emptyWord = false;
    for (const CSKeywordTokens::Token& t : m.Tokens().m_tokens) {
        if (t.m_bExcluded)
            continue;
        pz::StringW word(t.m_text);
        word.Normalize(false);
        emptyWord = emptyWord || word.IsEmpty();
        every = every && AtWordStart(normalised.GetString(), word.GetString());
    }
    const bool post = results.CheckPostFilterMatch(normalised, false);
    Check(emptyWord || post == every);
    const CSKeywordTokens::Tokens& tokens = m.Tokens().m_tokens;
    Check(results.CheckPostFilterMatch(normalised, true) ==
          (tokens.empty() ? post : std::u16string(normalised.GetString()) == tokens[0].m_text.GetString()));

    // The name as a house-number query: its street after the first carriage return.
    m.Info().m_input.m_detailLevels = 16;
    m.Info().m_input.m_text = r.m_Name;
    results.GenerateStreetNameFilter();
    const std::u16string filter = results.m_streetNameFilter.GetString();
    const size_t cr = text.find(u'\r');
    Check(cr == std::u16string::npos ? filter.empty() : text.find(filter, cr + 1) != std::u16string::npos);
    for (const CSKeywordTokens::Token& t : tokens)
        Check(results.MatchStreetNameFilter(t.m_text.GetString()) == (filter == t.m_text.GetString()));
    if (filter.empty())
        Check(results.MatchStreetNameFilter(r));
    else
        results.MatchStreetNameFilter(r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < qorfuzz::kComposedNameHead)
        return 0;
    qortest::ComposedNameMatcher* m = Matcher();
    if (!m)
        return 0;
    const uint32_t count = data[7] % 33;
    const uint32_t excluded = data[8] <= count ? data[8] : count;
    const uint32_t linked = Read32(data + 9);
    Candidate cand;
    cand.m_objectTokenMask = Read32(data + 13);
    cand.m_tokenMask = Read32(data + 17);
    cand.m_auxTokenMask = Read32(data + 21);
    cand.m_missingTokenMask = Read32(data + 25);
    const size_t textStart = qorfuzz::kComposedNameHead;

    // The words, then the name; a word or name cut short ends where the input does.
    std::vector<std::u16string> words;
    std::u16string name;
    std::u16string current;
    for (size_t at = textStart; at + 1 < size; at += 2) {
        const char16_t c = char16_t(data[at] | data[at + 1] << 8);
        if (words.size() < count && c == 0xFFFF) {
            words.push_back(current);
            current.clear();
        } else if (c != 0) {
            current += c;
        }
    }
    if (words.size() < count)
        words.push_back(current);
    else
        name = current;
    while (words.size() < count)
        words.push_back(std::u16string());
    m->SetWords(words);
    for (uint32_t i = 0; i < count; ++i) {
        if (linked >> i & 1u)
            m->LinkAux(i, i & 1u ? 0x40 : 0x20);
        // The alignment of word and bit holds when the excluded tokens come last.
        if (i >= count - excluded)
            m->Tokens().m_tokens[i].m_bExcluded = 1;
    }

    CSSearchResults& results = m->Results();
    pz::vector<pz::StringW> list, aux;
    unsigned full = 0, auxMask = 0;
    results.GenerateTokenList(list, full, aux, auxMask);
    Check(list.size() == count - excluded);
    Check((auxMask & ~full) == 0);
    for (const pz::StringW& w : list)
        Check(w.GetLength() <= 24);

    TLocationData r;
    r.m_Name.SetString(name.c_str());
    r.m_kind = data[0];
    r.m_flags[6] = data[1];
    r.m_subcategory = uint16_t(data[2] | data[3] << 8);
    r.m_rankLevel = data[4];
    r.m_objectType = uint16_t(data[5] | data[6] << 8);
    Check(results.MatchTokensOnObject(r, cand, list, full, aux, auxMask));
    const uint32_t hits = uint32_t(r.m_engineValue1), nameHits = uint32_t(r.m_engineValue2);
    Check((hits & ~full) == 0);
    Check((nameHits & ~hits) == 0);
    Check((r.m_matchInfo[4] & ~r.m_matchInfo[3]) == 0);
    Check(r.m_matchInfo[2] <= 9);
    uint32_t all = 0;
    for (const CSKeywordTokens::Token& t : m->Tokens().m_tokens)
        all |= uint32_t(t.m_mask);
    results.PatchMatchInfo(r);
    Check((uint32_t(r.m_engineValue1) & ~(full | all)) == 0);
    Check((uint32_t(r.m_engineValue2) & ~uint32_t(r.m_engineValue1)) == 0);

    // The name up to its first terminator, as the string holds it.
    const std::u16string text = r.m_Name.GetString();
    pz::StringW region(r.m_Name);
    if (CSImportantObjectPicker::ExtractLocalAdmin(region))
        CheckAreaPart(text, region);
    CSImportantObjectPicker picker(nullptr);
    pz::StringW city(r.m_Name);
    if (picker.ExtractLocalCity(city)) {
        // From the first ";" after the first "[" through the first "]" after it.
        const std::u16string cut = city.GetString();
        const size_t open = text.find(u'[');
        Check(open != std::u16string::npos && text.find(cut, open) != std::u16string::npos);
        Check(cut.front() == u';' && cut.back() == u']');
    } else {
        Check(city.IsEmpty());
    }
    CheckPlaceFilters(*m, data, r);
    CheckJoinTexts(results, m->Engine(), name, data[1], data[4]);

    // As a street's text: its shield key is the text through the first "[" and the three
    // characters before the first "]" with it, when that "]" stands at index 3 or later.
    const std::u16string street = r.m_Name.GetString();
    pz::StringW key;
    const size_t open = street.find(u'['), close = street.find(u']');
    const bool keyed = CSSearchResults::ShieldKey(r.m_Name, key);
    Check(keyed == (open != std::u16string::npos && close != std::u16string::npos && close > 2));
    if (keyed)
        Check(std::u16string(key.GetString()) == street.substr(0, open + 1) + street.substr(close - 3, 4));
    // Two recognised streets of that text: one shield group (the text merge of equal keys cannot
    // fail), the second folded into the first; without a key both stay.
    pz::deque<TLocationData> streets;
    for (int i = 0; i < 2; ++i) {
        streets.push_back(r);
        streets.back().m_kind = 255;
        streets.back().m_rankLevel = 40;
        streets.back().m_flags[3] = 1;
    }
    Check(results.MergeRecordsByShield(streets));
    Check(streets[0].m_rankLevel == 40 && streets[1].m_rankLevel == (keyed ? 120 : 40));
    return 0;
}
