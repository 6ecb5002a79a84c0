#pragma once
// The country names that search matches a query against: the name tokens of each country loaded
// so far, in loading order, shared with the country data resource. Entries are only added, so an
// index once handed out stays valid; every access to the list takes the cache's lock.
#include <DBTools/CountryData.h>
#include <DBTools/FixedSizeIso.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

namespace SearchUtils {

class CountryNameTranslationsTokensCache {
public:
    CountryNameTranslationsTokensCache() = default;
    CountryNameTranslationsTokensCache(const CountryNameTranslationsTokensCache&) = delete;
    CountryNameTranslationsTokensCache& operator=(const CountryNameTranslationsTokensCache&) = delete;

    // Adds the country of iso3 once; false (asserted) when the resource does not know it or
    // memory is short.
    bool LoadCountryNameTokens(const CCountryDataResource& resource, const char* iso3);
    unsigned GetLoadedCountriesCount() const;
    // Whether text begins a name token of the index-th country; false (asserted) past the count.
    bool CheckPartialMatch(unsigned index, const pz::StringW& text) const;
    // The index-th country's three letters; false (asserted) past the count.
    bool GetCountryIsoCode(pz::StringW& out, unsigned index) const;

private:
    struct TEntry {
        CountryNameTranslationsTokens m_Tokens;
        TFixedSizeIso<3> m_Iso;
    };

    pz::vector<TEntry> m_Entries;
    mutable pz::ThreadSync m_Sync;
};

} // namespace SearchUtils
