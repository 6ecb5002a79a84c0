/*
 * Keeps the name translation tokens of countries beside their ISO codes, so that text can be
 * tested against one loaded country at a time. A caller loads countries by code, asks for the
 * count and then queries with indexes below it. Entries are only appended in this code, so an
 * index keeps its country. One lock guards the entry list in all four methods.
 */
#include <DBTools/CountryNameTranslationsTokensCache.h>
#include <Platform/Utils/System.h>

namespace SearchUtils {

bool CountryNameTranslationsTokensCache::LoadCountryNameTokens(const CCountryDataResource& resource, const char* iso3)
{
    const TFixedSizeIso<3> iso(iso3);
    // Held from the duplicate check to the append: two threads loading the same country would
    // otherwise both miss it and add it twice.
    pz::ThreadSyncLock lock(m_Sync);
    for (const TEntry& entry : m_Entries)
        if (entry.m_Iso.GetPacked() == iso.GetPacked())
            return true;
    const CCountryData country = resource.GetCountryDataByIso3Code(iso);
    if (!country.IsValid()) {
        pz::System::Assert(false, "UNKNOWN_COUNTRY_ISO_CODE", PZ_FUNC_NAME, __FILE__, __LINE__);
        return false;
    }
    // A list that has not grown is how a failed append is told to the caller.
    const size_t before = m_Entries.size();
    m_Entries.push_back(TEntry{country.GetCountryNameTranslationTokens(), iso});
    return m_Entries.size() > before;
}

unsigned CountryNameTranslationsTokensCache::GetLoadedCountriesCount() const
{
    pz::ThreadSyncLock lock(m_Sync);
    return unsigned(m_Entries.size());
}

bool CountryNameTranslationsTokensCache::CheckPartialMatch(unsigned index, const pz::StringW& text) const
{
    CountryNameTranslationsTokens tokens;
    {
        pz::ThreadSyncLock lock(m_Sync);
        if (index >= m_Entries.size()) {
            pz::System::Assert(false, "INVALID_COUNTRY_INDEX_FOR_PARTIAL_MATCH", PZ_FUNC_NAME, __FILE__, __LINE__);
            return false;
        }
        tokens = m_Entries[index].m_Tokens;
    }
    // Matched on the entry's own reference, outside the lock: search threads match at once.
    return tokens.IsValid() && tokens.CheckPartialMatch(text);
}

bool CountryNameTranslationsTokensCache::GetCountryIsoCode(pz::StringW& out, unsigned index) const
{
    pz::ThreadSyncLock lock(m_Sync);
    if (index >= m_Entries.size()) {
        pz::System::Assert(false, "INVALID_COUNTRY_INDEX_FOR_ISO_CODE", PZ_FUNC_NAME, __FILE__, __LINE__);
        return false;
    }
    out = pz::StringW(m_Entries[index].m_Iso.GetText());
    return true;
}

} // namespace SearchUtils
