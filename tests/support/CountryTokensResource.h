#pragma once
// A country data resource that knows a few countries by code, each with its name tokens and
// name, and counts the look-ups it answers. As a source of country names for the fake language
// utilities it loads them into the search's own token cache.
#include "support/FakeLanguageUtils.h"

#include <DBTools/CountryData.h>
#include <DBTools/CountryNameTranslationsTokensCache.h>

#include <atomic>
#include <map>
#include <string>
#include <utility>

namespace qortest {

class CountryTokensResource : public CCountryDataResource, public CountryNameSource {
public:
    // code -> (UTF-8 name, UTF-8 tokens)
    explicit CountryTokensResource(std::map<std::string, std::pair<std::string, std::string>> countries)
        : m_Countries(std::move(countries))
    {
    }
    CCountryData GetCountryDataByIso3Code(const TFixedSizeIso<3>& code) const override
    {
        ++m_Lookups;
        const auto it = m_Countries.find(code.GetText());
        if (it == m_Countries.end())
            return CCountryData();
        const CCountryDataImplPtr country = pz::make_shared<CCountryDataImpl>();
        country->m_Iso3 = code;
        country->SetName(pz::StringA(it->second.first.c_str()));
        country->SetTokens(pz::make_shared<CountryNameTranslationsTokensImpl>());
        country->GetTokens()->m_Tokens = pz::StringA(it->second.second.c_str());
        country->GetTokens()->m_Iso = code;
        return CCountryData(country);
    }
    int Lookups() const { return m_Lookups; }

    bool LoadCountryNameTokens(const char* iso) override { return m_Cache.LoadCountryNameTokens(*this, iso); }
    uint32 GetLoadedCountriesCount() const override { return m_Cache.GetLoadedCountriesCount(); }
    bool CheckPartialMatch(uint32 index, const pz::StringW& text) const override
    {
        return m_Cache.CheckPartialMatch(index, text);
    }
    bool GetCountryIsoCode(pz::StringW& out, uint32 index) const override { return m_Cache.GetCountryIsoCode(out, index); }

private:
    std::map<std::string, std::pair<std::string, std::string>> m_Countries;
    SearchUtils::CountryNameTranslationsTokensCache m_Cache;
    mutable std::atomic<int> m_Lookups{0};
};

} // namespace qortest
