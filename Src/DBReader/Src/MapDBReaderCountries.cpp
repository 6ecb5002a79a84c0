// The reader's answers about countries and location heads, forwarded to its managers.
#include <DBReader/MapDBReader.h>

#include <DBReader/Countries.h>
#include <DBReader/LocationHeaders.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

namespace DBReader {

// Answers queries about countries, the countries of tiles and location heads by forwarding them to
// managers that the reader owns. A manager can be absent, as after Destroy, so each query tests
// its pointer first and then falls back to a neutral answer instead of failing. The onboard test
// of a tile and the choice of data provider each join two of these sources.
uint32 CDBReader::GetCountryCount() const
{
    return m_pCountryMgr ? m_pCountryMgr->GetCount() : 0;
}

void CDBReader::GetOnboardCountries(pz::deque<uint32>& out) const
{
    // Without a manager, out is left as it came and not emptied.
    if (m_pCountryMgr)
        m_pCountryMgr->GetOnboardCountries(out, m_pLanguageUtils);
}

uint32 CDBReader::GetCountryIdByISO(uint32 packedIso) const
{
    return m_pCountryMgr ? m_pCountryMgr->GetCountryId(packedIso) : 0;
}

uint32 CDBReader::GetCountryIdByISOText(const char* text) const
{
    return m_pCountryMgr ? m_pCountryMgr->GetCountryId(text) : 0;
}

uint32 CDBReader::GetCountryISOById(uint32 id) const
{
    // A missing manager gives all bits set here, while the opposite lookup, GetCountryIdByISO,
    // gives 0.
    return m_pCountryMgr ? m_pCountryMgr->GetCountryISO(id) : 0xFFFFFFFFu;
}

const char* CDBReader::GetCountryISOTextById(uint32 id) const
{
    return m_pCountryMgr ? m_pCountryMgr->GetCountryISOText(id) : nullptr;
}

const char* CDBReader::GetCountryISOTextByZoneId(uint32 zoneId) const
{
    return m_pCountryMgr ? m_pCountryMgr->GetCountryISOTextByZone(zoneId) : nullptr;
}

uint8 CDBReader::GetCountryCapabilities(uint32 id) const
{
    return m_pCountryMgr ? m_pCountryMgr->GetCapabilities(id) : 0;
}

bool CDBReader::GetCountry(uint32 position, uint8& capabilities, uint32& zoneId, char*& isoText, uint32& subRecordCount)
{
    return m_pCountryMgr &&
           m_pCountryMgr->GetCountry(position, capabilities, zoneId, isoText, subRecordCount, m_pLanguageUtils);
}

const uint8* CDBReader::GetTileCountryIds(uint32 tileId) const
{
    return m_pTileISOMgr ? m_pTileISOMgr->GetTileCountryIds(tileId) : nullptr;
}

const uint32* CDBReader::GetTileCountryISOs(uint32 tileId) const
{
    return m_pTileISOMgr ? m_pTileISOMgr->GetTileCountryISOs(tileId) : nullptr;
}

bool CDBReader::IsTileInOnboardCountries(uint32 tileId) const
{
    const uint8* ids = GetTileCountryIds(tileId);
    if (!ids || !m_pCountryMgr)
        return false;
    // A 0 byte ends the id list, so for 5, 9, 0 the manager is asked about 5 and, if that is not
    // onboard, about 9.
    for (; *ids; ++ids)
        if (m_pCountryMgr->IsOnboard(*ids))
            return true;
    return false;
}

uint32 CDBReader::GetCountryDataProvider(uint32 packedIso) const
{
    uint32 provider = 0;
    // The map-wide provider is used when there is no exception table, when the table has no answer
    // for this country, and when its answer is kNoProvider.
    if (m_pDataProviderExc && m_pDataProviderExc->GetProvider(packedIso, provider) &&
        provider != TDataProviderExc::kNoProvider)
        return provider;
    return m_pMapBaseValues ? m_pMapBaseValues->MAP_PROVIDER : 0;
}

uint32 CDBReader::LocHeaders() const
{
    return m_pLocHeadMgr ? m_pLocHeadMgr->GetCount() : 0;
}

const TLocationHead* CDBReader::LocHeader(uint32 index) const
{
    return m_pLocHeadMgr ? m_pLocHeadMgr->GetHead(index) : nullptr;
}

} // namespace DBReader
