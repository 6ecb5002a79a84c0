#include <DBReader/Countries.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeIdOps.h>

#include "StreamReads.h"

#include <cstring>

namespace DBReader {

namespace {

// Appends to a vector; false when it could not grow.
template <class V, class T> bool Append(V& vector, const T& value)
{
    const size_t before = vector.size();
    vector.push_back(value);
    return vector.size() == before + 1;
}

} // namespace

// ---- Administrative country records ----

bool TCountryAdmMgr::Load(pz::Stream& stream, ILanguageUtils* languageUtils)
{
    //   u16 count; per country: 3 letters, u8 capabilities, and when they are not 0: varint n,
    //   u16 zone id, n sub-records (9 bytes, varint, u8, varint, varint)
    m_Records.clear();
    uint16 count = 0;
    if (!stream.Read(count))
        return false;
    // Four bytes per country at least: a count the section cannot hold sizes nothing.
    if (uint64(count) * 4 > BytesLeft(stream))
        return false;
    m_Records.resize(count);
    if (m_Records.size() != count) {
        m_bAllocFailed = true;
        return false;
    }
    for (TRecord& record : m_Records) {
        if (stream.Read(record.m_IsoText, 3) != 3 || !stream.Read(record.m_Capabilities))
            return false;
        if (languageUtils)
            languageUtils->GetCountryISOInt(record.m_Iso, record.m_IsoText);
        if (record.m_Capabilities == 0)
            continue;
        if (!ReadVarUnsigned(stream, record.m_SubRecordCount) || !stream.Read(record.m_CountryZoneId))
            return false;
        for (uint32 i = 0; i < record.m_SubRecordCount; ++i) {
            uint32 value = 0;
            uint8 byte = 0;
            if (!SkipHeld(stream, 9) || !ReadVarUnsigned(stream, value) || !stream.Read(byte) ||
                !ReadVarUnsigned(stream, value) || !ReadVarUnsigned(stream, value))
                return false;
        }
    }
    return true;
}

bool TCountryAdmMgr::Refresh(CInstalledMapsList& maps)
{
    // A region that went must not leave its countries onboard: flags are only ever set below.
    ClearOnboard();
    for (uint32 i = 0; i < maps.GetRegionCount(); ++i) {
        CInstalledMapsList::TRegion* region = maps.GetRegion(i);
        if (!RefreshRegion(region->m_File, region->m_CountriesOffset, region->m_CountriesSize, region->m_Countries))
            return false;
    }
    return true;
}

void TCountryAdmMgr::ClearOnboard()
{
    for (TRecord& record : m_Records)
        record.m_Onboard = 0;
}

bool TCountryAdmMgr::RefreshRegion(pz::Stream& file, uint32 countriesOffset, uint32 countriesSize,
                                   pz::list<uint16>& countries)
{
    countries.clear();
    // An offset past the file is a failed seek (a memory stream would grow to reach it).
    if (long(countriesOffset) > file.GetSize() || !file.Seek(long(countriesOffset), pz::Stream::eSeekStart))
        return true;
    for (uint32 i = 0; i < countriesSize / 2; ++i) {
        uint16 position = 0;
        if (!file.Read(position) || position >= m_Records.size())
            break;
        m_Records[position].m_Onboard = 1;
        if (!countries.push_back(position))
            return false;
    }
    return true;
}

void TCountryAdmMgr::GetOnboardCountries(pz::deque<uint32>& out, ILanguageUtils*) const
{
    for (const TRecord& record : m_Records)
        if (record.m_Onboard)
            out.push_back(record.m_Iso);
}

uint32 TCountryAdmMgr::GetCountryId(uint32 packedIso) const
{
    uint32 id = 0;
    for (const TRecord& record : m_Records) {
        ++id;
        if (record.m_Iso == packedIso)
            return id;
    }
    return 0;
}

uint32 TCountryAdmMgr::GetCountryId(const char* text) const
{
    if (!text)
        return 0;
    uint32 id = 0;
    for (const TRecord& record : m_Records) {
        ++id;
        if (std::strncmp(record.m_IsoText, text, 3) == 0)
            return id;
    }
    return 0;
}

uint32 TCountryAdmMgr::GetCountryISO(uint32 id) const
{
    const TRecord* record = Record(id);
    return record ? record->m_Iso : 0xFFFFFFFFu;
}

const char* TCountryAdmMgr::GetCountryISOText(uint32 id) const
{
    const TRecord* record = Record(id);
    return record ? record->m_IsoText : nullptr;
}

uint8 TCountryAdmMgr::GetCapabilities(uint32 id) const
{
    const TRecord* record = Record(id);
    return record ? record->m_Capabilities : 0;
}

bool TCountryAdmMgr::IsOnboard(uint32 id) const
{
    const TRecord* record = Record(id);
    return record && record->m_Onboard;
}

const char* TCountryAdmMgr::GetCountryISOTextByZone(uint32 zoneId) const
{
    if (zoneId == 0)
        return nullptr;
    for (const TRecord& record : m_Records)
        if (record.m_CountryZoneId == zoneId)
            return record.m_IsoText;
    return nullptr;
}

bool TCountryAdmMgr::GetCountry(uint32 position, uint8& capabilities, uint32& zoneId, char*& isoText,
                                uint32& subRecordCount, ILanguageUtils*)
{
    if (position >= m_Records.size())
        return false;
    TRecord& record = m_Records[position];
    capabilities = record.m_Onboard ? record.m_Capabilities : 0;
    zoneId = record.m_CountryZoneId;
    isoText = record.m_IsoText;
    subRecordCount = record.m_SubRecordCount;
    return true;
}

// ---- Countries per tile ----

bool TTileISOMgr::Load(pz::BinMem& stream, const CMapBaseValues* values, CDBReader* reader)
{
    return Load(stream, values, reader ? reader->GetCountryManager() : nullptr);
}

bool TTileISOMgr::Load(pz::BinMem& stream, const CMapBaseValues* values, const TCountryAdmMgr* countries)
{
    //   varint P, varint T; P patterns of varints (id << 1 | another follows); per level: varint
    //   unit count, then per unit varint key increment and varint pattern index
    for (pz::vector<TIsoUnit>& units : m_Levels)
        units.clear();
    m_LevelCount = 0;
    m_Patterns.clear();
    m_IdBuffer.clear();
    m_IsoBuffer.clear();
    if (!values)
        return false;
    m_LevelBase = values->MAP_DETAILED_LEVEL;
    const uint32 countryCount = countries ? countries->GetCount() : 0;
    uint32 patternCount = 0, idTotal = 0;
    if (!ReadVarUnsigned(stream, patternCount) || !ReadVarUnsigned(stream, idTotal))
        return false;
    // Each pattern takes a byte at least: a larger count cannot be in the section. The id total
    // only sizes the buffers, so it is held to what the section can hold and never fails the load.
    const uint64 left = BytesLeft(stream);
    if (patternCount > left)
        return false;
    const size_t room = size_t(idTotal < left ? idTotal : left) + patternCount;
    m_IdBuffer.reserve(room);
    m_IsoBuffer.reserve(room);
    m_Patterns.reserve(patternCount);
    if (m_IdBuffer.capacity() < room || m_IsoBuffer.capacity() < room || m_Patterns.capacity() < patternCount)
        return Refused();
    for (uint32 p = 0; p < patternCount; ++p) {
        const TIsoPattern pattern = {uint32(m_IdBuffer.size()), uint32(m_IsoBuffer.size())};
        if (!Append(m_Patterns, pattern))
            return Refused();
        uint32 v = 0;
        do {
            if (!ReadVarUnsigned(stream, v))
                return false;
            const uint32 id = v >> 1;
            // The id list is of bytes: a larger id would name another country.
            if (id > countryCount || id > 0xFF)
                return false;
            if (!Append(m_IdBuffer, uint8(id)) || !Append(m_IsoBuffer, id ? countries->GetCountryISO(id) : 0xFFFFFFFFu))
                return Refused();
        } while (v & 1);
        // Ids are kept in the reverse of their stored order; the codes are not.
        uint8* first = m_IdBuffer.begin() + pattern.m_Ids;
        for (uint8* last = m_IdBuffer.end() - 1; first < last; ++first, --last) {
            const uint8 id = *first;
            *first = *last;
            *last = id;
        }
        if (!Append(m_IdBuffer, uint8(0)) || !Append(m_IsoBuffer, 0u))
            return Refused();
    }
    // A trimmed header keeps the detailed level only.
    const int levels = values->CheckExtendedMapCapability(EMC_TrimmedHeader)
                           ? 1
                           : int(values->MAP_DETAILED_LEVEL) - int(values->MAP_ZONE_LEVEL) + 1;
    m_LevelCount = levels > 0 ? uint32(levels < int(kMaxLevels) ? levels : kMaxLevels) : 0;
    for (uint32 level = 0; level < m_LevelCount; ++level) {
        pz::vector<TIsoUnit>& units = m_Levels[level];
        uint32 count = 0;
        if (!ReadVarUnsigned(stream, count) || uint64(count) * 2 > BytesLeft(stream))
            return false;
        units.reserve(count);
        if (units.capacity() < count)
            return Refused();
        uint32 key = 0;
        for (uint32 i = 0; i < count; ++i) {
            uint32 increment = 0, index = 0;
            if (!ReadVarUnsigned(stream, increment) || !ReadVarUnsigned(stream, index) || index >= patternCount)
                return false;
            key += increment;
            if (!Append(units, TIsoUnit{key, index}))
                return Refused();
        }
    }
    return true;
}

bool TTileISOMgr::Refused()
{
    m_bAllocFailed = true;
    return false;
}

const TTileISOMgr::TIsoPattern* TTileISOMgr::FindPattern(uint32 tileId) const
{
    uint32 column, row, level;
    if (!qttools::TTileIdOps::UnbuildID(tileId, column, row, level) || level > m_LevelBase)
        return nullptr;
    const uint32 index = m_LevelBase - level;
    if (index >= m_LevelCount)
        return nullptr;
    const pz::vector<TIsoUnit>& units = m_Levels[index];
    const uint32 key = row << 16 | column;
    // The last unit whose key is not above the tile's: a branch-free halving over the sorted keys.
    const TIsoUnit* base = units.begin();
    size_t n = units.size();
    if (n == 0 || key < base->m_Key)
        return nullptr;
    while (n > 1) {
        const size_t half = n / 2;
        base = base[half].m_Key <= key ? base + half : base;
        n -= half;
    }
    return &m_Patterns[base->m_Pattern];
}

const uint8* TTileISOMgr::GetTileCountryIds(uint32 tileId) const
{
    const TIsoPattern* pattern = FindPattern(tileId);
    return pattern ? m_IdBuffer.begin() + pattern->m_Ids : nullptr;
}

const uint32* TTileISOMgr::GetTileCountryISOs(uint32 tileId) const
{
    const TIsoPattern* pattern = FindPattern(tileId);
    return pattern ? m_IsoBuffer.begin() + pattern->m_Isos : nullptr;
}

// ---- Data provider exceptions ----

bool TDataProviderExc::Load(pz::Stream& stream, const CDBReader*)
{
    //   varint count; per entry: 3 letters, u8 provider
    m_Providers.clear();
    uint32 count = 0;
    if (!ReadVarUnsigned(stream, count))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        signed char letters[3];
        uint8 provider = 0;
        if (stream.Read(letters, 3) != 3 || !stream.Read(provider))
            return false;
        // The letters count as signed chars, as the code was always made.
        const uint32 key = uint32(int32(letters[0]) + int32(letters[1]) * 256 + int32(letters[2]) * 65536);
        // Not inserted although new: no node could be had.
        if (m_Providers.find(key) == m_Providers.end() && !m_Providers.emplace(key, uint32(provider)).second) {
            m_bAllocFailed = true;
            return false;
        }
    }
    return true;
}

bool TDataProviderExc::GetProvider(uint32 packedIso, uint32& provider) const
{
    auto found = m_Providers.find(packedIso);
    if (found == m_Providers.end())
        return false;
    provider = found->second;
    return true;
}

} // namespace DBReader
