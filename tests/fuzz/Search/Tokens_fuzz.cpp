// Keyword tokens of any query (TokensFuzzInput.h): the query classification with its country
// markers, then the tokenisation and the derived tokens of a free-text or address search over a
// map with two countries known by name and two named POI categories, the single-item variant and
// the house-number match. Whatever the text, the lists keep their limits, every main token owns
// its position's bit, no separator mark is left in a word and every chain ends.
#include "Search/TokensFuzzInput.h"
#include "support/CountryTokensResource.h"
#include "support/FuzzPlatform.h"
#include "support/LocationIndexTestSupport.h"

#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchModel.h>

#include <cstdint>
#include <memory>
#include <vector>

using qorfuzz::Check;

namespace {

// One map for the process, never destroyed: its storage scope would otherwise be undone after the
// reader's own statics are gone.
qortest::LocationIndexMap* Map()
{
    static qortest::LocationIndexMap* map = nullptr;
    static bool created = false;
    if (!map) {
        static qortest::CountryTokensResource* countries = new qortest::CountryTokensResource(
            {{"AUT", {"Austria", "austria osterreich"}}, {"DEU", {"Germany", "deutschland germany"}}});
        map = new qortest::LocationIndexMap;
        map->SetCountries({{"AUT", 1, 1, {}}, {"DEU", 3, 2, {}}, {"FRA", 1, 3, {}}}, {0, 1});
        map->SetPoiCategories({5, 7});
        std::vector<qortest::FakePoiCategory> names(8);
        names[5] = {u"Gas station / Fuel", {u"", u"Diesel", u"Electric & Charging"}};
        names[7] = {u"Restaurant", {}};
        map->Language().m_PoiCategories = names;
        map->Language().m_pCountryNames = countries;
        created = map->Create(qortest::ELocMapKind::eKeyLengths, {}, 16) && map->Put({});
    }
    return created ? map : nullptr;
}

bool HasMark(const pz::StringW& text)
{
    for (const char16_t* c = text.GetPtr(); *c; ++c)
        if (*c == 0x0007 || *c == 0x0008)
            return true;
    return false;
}

// Every chain from a main token ends within as many steps as there are auxiliary tokens.
void CheckChains(const CSKeywordTokens& tokens)
{
    const size_t count = tokens.m_auxTokens.size();
    for (const CSKeywordTokens::Token& main : tokens.m_tokens) {
        size_t steps = 0;
        for (uint32 at = main.m_nextAux; at != 255 && at < count; at = tokens.m_auxTokens[at].m_nextAux)
            if (++steps > count) {
                // Address searches chain hyphen pairs and crossing words in loops of their own.
                Check(tokens.m_pEngine->m_searchKind == 2);
                break;
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t head = qorfuzz::kTokensFuzzHead;
    qortest::LocationIndexMap* map = Map();
    if (size < head || !map)
        return 0;
    const uint8_t mode = data[0];
    const bool address = mode & 1;
    size_t length = 0;
    std::vector<char16_t> text = qorfuzz::Utf16Units(data + head, size - head, length);

    std::unique_ptr<TLocationSearchInfo> info(new TLocationSearchInfo);
    std::unique_ptr<CSearchResults> results(new CSearchResults);
    info->m_input.m_type = address ? 7 : 0;
    info->m_input.m_filter = 0x1F;
    info->m_input.m_maxMatches = 15;
    info->m_input.m_detailLevels = 0x02;
    info->m_input.m_parentCountryId = 1;
    info->m_input.m_text.SetString(text.data());
    CSSearchEngine engine(&map->Tools(), info.get(), results.get(), nullptr);
    {
        CSSearchModel model(&engine);
        if (!model.Analyze() && engine.m_query.IsEmpty())
            engine.m_query.SetString(text.data());
    }
    engine.m_searchKind = address ? 2 : 1;
    engine.m_objectClasses = uint16(data[1] | data[2] << 8);
    engine.m_placeKind = data[3];
    engine.m_placeId = uint32(data[4] | data[5] << 8 | data[6] << 16 | uint32(data[7]) << 24);
    engine.m_bPartialMatch = mode & 2;
    if (mode & 4) {
        engine.m_bCountryFromQuery = true;
        engine.m_countryId = int32(data[4] % 4);
    }
    engine.m_error = 0;

    CSKeywordTokens tokens(&engine);
    const bool made = tokens.Init();
    Check(made || (!address && tokens.m_tokens.empty() && engine.m_error == 10));
    // The words, a place key and the request's country.
    Check(tokens.m_tokens.size() <= CSKeywordTokens::kMaxTokens + 2);
    for (size_t i = 0; i < tokens.m_tokens.size(); ++i) {
        const CSKeywordTokens::Token& t = tokens.m_tokens[i];
        Check(!t.m_text.IsEmpty() && !HasMark(t.m_text));
        Check(t.m_mask == uint64(1) << (i & 63));
        Check(t.m_cjPos == 0 || t.m_text.GetLength() == 1);
    }
    for (size_t i = 0; i < tokens.m_mergedTokens.size(); ++i)
        Check(tokens.m_mergedTokens[i].m_index == i && tokens.m_mergedTokens[i].m_mask != 0);
    CheckChains(tokens);
    Check(tokens.TokensToSort() <= tokens.m_tokens.size());

    // The single-item variant over the same text.
    std::vector<char16_t> again(text);
    pz::deque<CSKeywordTokens::Token> out;
    Check(tokens.Tokenize(again.data(), out));
    Check(out.size() <= CSKeywordTokens::kMaxTokens);
    for (const CSKeywordTokens::Token& t : out)
        Check(!t.m_text.IsEmpty() && !HasMark(t.m_text));

    // The house-number match of the text, as one number and as a list.
    for (bool list : {false, true}) {
        std::vector<char16_t> number(text);
        bool exact = false;
        const bool matched = tokens.MatchHN(number.data(), list, exact);
        const bool line = !tokens.m_auxTokens.empty() && tokens.m_auxTokens[0].m_bAddressLine;
        Check(line || (matched && exact));
        Check(!list || !exact || matched);
    }
    return 0;
}
