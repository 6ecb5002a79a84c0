// Place filters of the result side: the country named by the query, the admin segment that holds
// most query words, the post filter of node names and the street-name filter of house-number and
// crossing queries.
#include <Search/SSearchResults.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>

#include "SResultFields.h"

#include <cstring>

namespace resultplaces {

// The marker of an address query's street name: what follows the first carriage return.
constexpr char16_t kStreetMarker = u'\r';
// Province matches: no segment qualified, and the candidate hit inexactly.
constexpr uint8 kNoProvince = 254;
constexpr uint8 kProvinceUnset = 255;
// Tokens shorter than this must equal a segment; longer ones need only occur in it.
constexpr uint32 kShortToken = 3;

CSKeywordTokens* Tokens(CSSearchEngine* engine) { return engine ? engine->m_pTokens : nullptr; }

void Trim(pz::StringW& s)
{
    s.TrimLeft();
    s.TrimRight();
}

// A token's text normalised with the letter pairs folded, trimmed.
pz::StringW Folded(const pz::StringW& text)
{
    pz::StringW t(text);
    t.Normalize(false);
    return t;
}

// A plain query word: no kind flags in its low byte, no token flags, not excluded.
bool IsPlainToken(const CSKeywordTokens::Token& t)
{
    return (t.m_kind & 0xFF) == 0 && !t.m_bPartial && !t.m_bAddressPart && !t.m_bCountry && !t.m_bWord &&
           !t.m_bNumeric && !t.m_bReserved && !t.m_bAddressLine && !t.m_bExcluded;
}

// Whether word occurs in text at its start or right after a space.
bool AtWordStart(const pz::StringWBase& text, const pz::StringW& word)
{
    const char16_t* p = text.GetPtr();
    for (int32 at = text.Find(word.GetPtr(), 0); at >= 0; at = text.Find(word.GetPtr(), uint32(at + 1)))
        if (at == 0 || p[at - 1] == u' ')
            return true;
    return false;
}

} // namespace resultplaces

bool CSSearchResults::CheckCountryMatch(pz::StringWBase& name, bool codeMode, char* isoCode)
{
    using namespace resultplaces;
    CSKeywordTokens* tokens = Tokens(m_engine);
    const uint32 count = tokens ? uint32(uint16(tokens->m_tokens.size())) : 0;
    if (codeMode && count != 0)
        return name.Compare(tokens->m_tokens[0].m_text.GetPtr()) == 0;
    DBReader::CDBReader* reader = m_engine && m_engine->m_pTools ? m_engine->m_pTools->GetReader() : nullptr;
    DBReader::ILanguageUtils* language = reader ? reader->GetLanguageUtils() : nullptr;
    if (!language || !isoCode)
        return false;
    const uint32 loaded = language->GetLoadedCountriesCount();
    uint32 country = loaded;
    for (uint32 i = 0; i < loaded; ++i) {
        pz::StringW code;
        if (!language->GetCountryIsoCode(code, i))
            continue;
        const pz::StringA bytes(code);
        if (std::strcmp(bytes.GetPtr(), isoCode) == 0) {
            country = i;
            break;
        }
    }
    if (country == loaded)
        return false;
    // Chinese and Japanese tokens name the country as a run: each such token is tested together
    // with the ones before it.
    uint32 counted = 0;
    pz::StringW run;
    for (uint32 i = 0; i < count; ++i) {
        const CSKeywordTokens::Token& token = tokens->m_tokens[i];
        pz::StringW tested;
        if (token.m_kind & CSKeywordTokens::kKindCJ) {
            run += token.m_text.GetPtr();
            tested = run;
        } else {
            run.Empty();
            tested = token.m_text;
        }
        tested.Normalize(false);
        if (language->CheckPartialMatch(country, tested))
            ++counted;
    }
    return counted == count;
}

bool CSSearchResults::CheckProvinceMatch(TLocationData& record, pz::StringW text)
{
    using namespace resultplaces;
    uint8& province = sresult::ProvinceMatch(record);
    if (sresult::FuzzyMatch2(record)) {
        province = kNoProvince;
        return true;
    }
    province = kProvinceUnset;
    const int32 open = text.Find(u'[');
    const int32 close = text.Find(u']');
    if (open <= 0 || close <= 0 || close < open)
        return false;
    text = text.Mid(uint32(open + 1), uint32(close - open - 1));
    const int32 threshold = int32(sresult::ExactHitCount(record)) - int32(sresult::HitCount(record));

    CSKeywordTokens* tokens = Tokens(m_engine);
    const uint32 tokenCount = tokens ? uint32(uint16(tokens->m_tokens.size())) : 0;
    pz::vector<pz::StringW> words;
    words.reserve(tokenCount);
    for (uint32 i = 0; i < tokenCount; ++i)
        words.push_back(Folded(tokens->m_tokens[i].m_text));

    int32 best = 0;
    uint32 k = 0, start = 0;
    // Only segments closed by a ";": the block's last one, the country code, is not examined.
    for (int32 semi = text.Find(u';', 0); semi >= 0; start = uint32(semi + 1), semi = text.Find(u';', start)) {
        ++k;
        pz::StringW segment = text.Mid(start, uint32(semi) - start);
        segment.Normalize(false);
        int32 hits = 0;
        for (const pz::StringW& t : words) {
            const bool hit = t.GetLength() < kShortToken ? segment.CompareNoCase(t.GetPtr()) == 0
                                                         : segment.FindNoCase(t.GetPtr(), 0) >= 0;
            hits += hit ? 1 : 0;
        }
        if (hits >= threshold && hits > best) {
            best = hits;
            province = uint8(k < kProvinceUnset ? k : kProvinceUnset);
        }
    }
    // The first two segments both give 1.
    if (province == kProvinceUnset)
        province = kNoProvince;
    else if (province >= 2)
        province = uint8(province - 1);
    return true;
}

bool CSSearchResults::CheckPostFilterMatch(pz::StringWBase& text, bool exactMode)
{
    using namespace resultplaces;
    CSKeywordTokens* tokens = Tokens(m_engine);
    const uint32 count = tokens ? uint32(uint16(tokens->m_tokens.size())) : 0;
    if (exactMode && count != 0)
        return text.Compare(tokens->m_tokens[0].m_text.GetPtr()) == 0;
    for (uint32 i = 0; i < count; ++i) {
        const CSKeywordTokens::Token& token = tokens->m_tokens[i];
        if (IsPlainToken(token) && !AtWordStart(text, Folded(token.m_text)))
            return false;
    }
    return true;
}

void CSSearchResults::GenerateStreetNameFilter()
{
    using namespace resultplaces;
    m_streetNameFilter.Empty();
    if (!m_engine || !m_engine->m_pSearchInfo)
        return;
    const TSearchInput& input = m_engine->Input();
    if (!(input.m_detailLevels & (16 | 32)))
        return;
    const int32 marker = input.m_text.Find(kStreetMarker);
    if (marker < 0)
        return;
    m_streetNameFilter = input.m_text.Mid(uint32(marker + 1));
    Trim(m_streetNameFilter);
}

bool CSSearchResults::MatchStreetNameFilter(const char16_t* name)
{
    if (!name) {
        pz::System::Assert(false, "pszStr != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
        return false;
    }
    return pz::wcscmp(m_streetNameFilter.GetPtr(), name) == 0;
}

bool CSSearchResults::MatchStreetNameFilter(TLocationData& record)
{
    using namespace resultplaces;
    if (m_streetNameFilter.IsEmpty())
        return true;
    const pz::StringW& text = record.m_Name;
    const int32 gt = text.Find(u'>');
    const int32 open = text.Find(u'[');
    const uint32 from = gt >= 0 ? uint32(gt + 1) : 0;
    const uint32 to = open >= 0 ? uint32(open) : text.GetLength();
    // A "[" before the ">" leaves no name.
    pz::StringW name = to > from ? text.Mid(from, to - from) : pz::StringW();
    Trim(name);
    return pz::wcsncmp(m_streetNameFilter.GetPtr(), name.GetPtr(), name.GetLength()) == 0;
}
