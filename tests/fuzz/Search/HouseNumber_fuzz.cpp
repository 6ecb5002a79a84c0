// Query house-number tokens and map texts from the input (HouseNumberFuzzInput.h) through the
// token register, the tests of map house-number texts, the generated-text comparison, the house
// list and the cleaning of road names and point-of-interest tails. Whatever the texts: the hits
// stay within the registered masks, a stored house text is the input's first 19 units at most, a
// cleaned road name is never empty and no text is read past its end.
#include "Search/HouseNumberFuzzInput.h"
#include "support/ComposedNameSupport.h"
#include "support/FuzzPlatform.h"

#include <Platform/Strings/StrOps.h>

#include <cstdint>
#include <cstring>

using qorfuzz::Check;

namespace {

// One reader for the process, never destroyed at exit.
qortest::ComposedNameMatcher* Matcher()
{
    static qortest::ComposedNameMatcher* matcher = nullptr;
    if (!matcher) {
        auto* made = new qortest::ComposedNameMatcher();
        if (!made->IsValid())
            return nullptr;
        matcher = made;
    }
    return matcher;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < qorfuzz::kHouseNumberHead)
        return 0;
    qortest::ComposedNameMatcher* m = Matcher();
    if (!m)
        return 0;
    const uint32_t count = data[0] % 9;
    uint64_t mask = 0;
    for (int i = 0; i < 8; ++i)
        mask |= uint64_t(data[2 + i]) << (8 * i);

    std::vector<std::u16string> pieces(1);
    for (size_t at = qorfuzz::kHouseNumberHead; at + 1 < size; at += 2) {
        const char16_t c = char16_t(data[at] | data[at + 1] << 8);
        if (c == 0xFFFF)
            pieces.emplace_back();
        else if (c != 0)
            pieces.back() += c;
    }

    // A fresh result side for every input: the registers only grow during a run.
    CSSearchEngine& engine = m->Engine();
    CSSearchResults results(&engine);
    CSKeywordTokens& tokens = m->Tokens();
    tokens.m_tokens.clear();
    uint64_t registered = 0;
    for (uint32_t i = 0; i < count && i < pieces.size(); ++i) {
        CSKeywordTokens::Token t;
        t.m_text.SetString(pieces[i].c_str());
        t.m_mask = uint64_t(1) << i | ((data[10] >> i) & 1 ? uint64_t(1) << (i + 1) : 0);
        t.m_kind = (data[1] >> i) & 1 ? 0x2 : 0;
        t.m_nextAux = CSKeywordTokens::kNoAux;
        tokens.m_tokens.push_back(t);
        results.RegisterHNToken(t.m_mask, t.m_text);
        registered |= t.m_mask;
    }
    Check(results.m_hnTokenMask == registered);
    Check(results.RegisterInterpolationHNTokens(uint32_t(mask)));
    uint64_t interpolation = 0;
    for (const CSSearchResults::HNToken& t : results.m_interpolationHnTokens)
        interpolation |= t.second;

    for (size_t i = count; i < pieces.size(); ++i) {
        std::u16string text = pieces[i];
        uint64_t hits = 0;
        Check(results.TestHNToken(text.c_str(), false, hits, false) == (hits != 0));
        Check((hits & ~registered) == 0);
        results.TestHNToken(text.c_str(), true, hits, false);
        Check((hits & ~interpolation) == 0);
        results.TestHNToken(text.c_str(), false, hits, true);
        Check((hits & ~registered) == 0);
        results.CompareWithGeneratedHNToken(text.c_str(), mask);

        Check(results.AddHn(&text[0], uint8_t(i), uint32_t(i), pz::Vec2<int>(0, 0), 0, 0, 0));
        const char16_t* stored = results.m_houses.back().m_text;
        const size_t n = pz::wcslen(stored);
        Check(n <= 19 && text.compare(0, n, stored) == 0 && (n == 19 || n == text.size()));

        pz::StringW name(text.c_str());
        if (CSSearchResults::CleanRoadName(name))
            Check(!name.IsEmpty() && name.GetLength() <= text.size());
        CSSearchResults::TailHasNoAddress(pz::StringW(text.c_str()));
    }
    tokens.m_tokens.clear();
    return 0;
}
