// A composed name, query words, candidate masks and the record's type, house-number match,
// subcategory, rank and category from the input (ComposedNameFuzzInput.h) through the word list,
// the matching of the record and the country-code patch, over a reader with abbreviation pairs
// and conjunctions. Whatever the text, nothing is read past a string, the hits stay within the
// full mask (the patch adds only the one token's bit) and the name hits within the hits. The name
// is also taken as an area text: its region and city parts are pieces of it from a ";" through
// the first "]". Divided at its first U+FFFE, it gives the two texts of the join's admission test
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
    CheckJoinTexts(results, m->Engine(), name, data[1], data[4]);
    return 0;
}
