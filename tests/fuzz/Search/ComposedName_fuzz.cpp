// A composed name, query words, candidate masks and the record's type, house-number match,
// subcategory, rank and category from the input (ComposedNameFuzzInput.h) through the word list,
// the matching of the record and the country-code patch, over a reader with abbreviation pairs
// and conjunctions. Whatever the text, nothing is read past a string, the hits stay within the
// full mask (the patch adds only the one token's bit) and the name hits within the hits. The name
// is also taken as an area text: its region and city parts are pieces of it from a ";" through
// the first "]", and as a street's text its shield key and the shield merge of two such streets.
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

uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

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

    // As a street's text: its shield key is the text through the first "[" and the three
    // characters before the first "]" with it, when that "]" stands at index 3 or later.
    pz::StringW key;
    const size_t open = text.find(u'['), close = text.find(u']');
    const bool keyed = CSSearchResults::ShieldKey(r.m_Name, key);
    Check(keyed == (open != std::u16string::npos && close != std::u16string::npos && close > 2));
    if (keyed)
        Check(std::u16string(key.GetString()) == text.substr(0, open + 1) + text.substr(close - 3, 4));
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
