#pragma once
// The country tables of the open map: the administrative country records and which of them are
// onboard (covered by an installed region file), the countries each tile belongs to, and the
// per-country exceptions to the map's data provider. Filled from world map header sections 2, 9
// and 12 while the map opens, and read without locks afterwards.
//
// A country is named three ways: its 1-based id (position in the records + 1), its three-letter
// ISO text and its packed ISO code (what the language utilities make of the text).
#include <DBReader/DBReaderTypes.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_list.h>
#include <Platform/STL/stl_vector.h>

namespace DBReader {

class CDBReader;
class CMapBaseValues;
class CInstalledMapsList;

class TCountryAdmMgr : public pzAlloc {
public:
    struct TRecord {
        uint32 m_Iso = 0;
        uint8 m_Capabilities = 0;
        uint16 m_CountryZoneId = 0;
        uint32 m_SubRecordCount = 0;
        // Three letters and a 0, so that the text reads as terminated.
        char m_IsoText[4] = {};
        uint8 m_Onboard = 0;
    };

    // Section 2: the records are replaced. False when a read comes short or the records cannot
    // grow (what was read stays).
    bool Load(pz::Stream& stream, ILanguageUtils* languageUtils);
    // After a failed Load: whether memory ran out, as opposed to the bytes being wrong.
    bool IsAllocFailed() const { return m_bAllocFailed; }

    // Over the installed maps: every flag is cleared, then each region's list is read anew in list
    // order (RefreshRegion), so that no country stays onboard but those the regions list. False
    // only when a region's list cannot grow.
    bool Refresh(CInstalledMapsList& maps);
    // Forgets every onboard flag: a country whose region went must not stay onboard.
    void ClearOnboard();
    // One region's section 2 (u16 positions, size / 2 of them at offset in file): countries is
    // emptied, then filled with the positions read up to a short read or a position past the
    // records, each of which becomes onboard. False only when a position cannot be appended.
    bool RefreshRegion(pz::Stream& file, uint32 countriesOffset, uint32 countriesSize, pz::list<uint16>& countries);

    uint32 GetCount() const { return uint32(m_Records.size()); }
    // Appends the packed code of every onboard country, in record order.
    void GetOnboardCountries(pz::deque<uint32>& out, ILanguageUtils* languageUtils) const;
    // The 1-based id of the first record with the code, or whose letters are the text's first
    // three; 0 when none.
    uint32 GetCountryId(uint32 packedIso) const;
    uint32 GetCountryId(const char* text) const;
    // For id 0 or above the count: 0xFFFFFFFF, null and 0.
    uint32 GetCountryISO(uint32 id) const;
    const char* GetCountryISOText(uint32 id) const;
    uint8 GetCapabilities(uint32 id) const;
    bool IsOnboard(uint32 id) const;
    // The text of the first record of the zone; null for zone 0 or when none.
    const char* GetCountryISOTextByZone(uint32 zoneId) const;
    // The fields of the record at a 0-based position; capabilities are 0 for a country that is
    // not onboard. False past the end.
    bool GetCountry(uint32 position, uint8& capabilities, uint32& zoneId, char*& isoText, uint32& subRecordCount,
                    ILanguageUtils* languageUtils);

private:
    const TRecord* Record(uint32 id) const { return id == 0 || id > m_Records.size() ? nullptr : &m_Records[id - 1]; }

    pz::deque<TRecord> m_Records;
    bool m_bAllocFailed = false;
};

// The countries of each tile: per stored level a sorted list of units, each the first tile of a
// run of tiles that share one pattern of countries.
class TTileISOMgr : public pzAlloc {
public:
    // Levels stored at most: the detailed level 12 down to zone level 0.
    static constexpr uint32 kMaxLevels = 13;
    struct TIsoUnit {
        uint32 m_Key;     // row << 16 | column of the run's first tile, in its level's grid
        uint32 m_Pattern; // index into the patterns
    };
    // Where a pattern's lists start in the shared buffers.
    struct TIsoPattern {
        uint32 m_Ids;
        uint32 m_Isos;
    };

    // Section 9 over the records of section 2 (loaded first); values give the levels. False on a
    // short read, an id above the country count or above 255, a pattern index past the patterns,
    // counts the section cannot hold or a failed allocation.
    bool Load(pz::BinMem& stream, const CMapBaseValues* values, CDBReader* reader);
    bool Load(pz::BinMem& stream, const CMapBaseValues* values, const TCountryAdmMgr* countries);
    // After a failed Load: whether memory ran out, as opposed to the bytes being wrong.
    bool IsAllocFailed() const { return m_bAllocFailed; }

    // The tile's 1-based country ids, ending with 0; null for a tile without countries.
    const uint8* GetTileCountryIds(uint32 tileId) const;
    // The tile's packed codes (0xFFFFFFFF for id 0), ending with 0; null as above.
    const uint32* GetTileCountryISOs(uint32 tileId) const;

    uint32 GetLevelCount() const { return m_LevelCount; }
    const pz::vector<TIsoUnit>& GetUnits(uint32 levelIndex) const { return m_Levels[levelIndex]; }

private:
    // Notes a memory shortage; false.
    bool Refused();
    // The pattern of the unit covering the tile; null when none does.
    const TIsoPattern* FindPattern(uint32 tileId) const;

    pz::vector<TIsoUnit> m_Levels[kMaxLevels];
    uint32 m_LevelCount = 0;
    pz::vector<TIsoPattern> m_Patterns;
    pz::vector<uint8> m_IdBuffer;
    pz::vector<uint32> m_IsoBuffer;
    uint32 m_LevelBase = 0;
    bool m_bAllocFailed = false;
};

// Per-country exceptions to the map's data provider.
class TDataProviderExc : public pzAlloc {
public:
    // Provider 15 stands for no exception.
    static constexpr uint32 kNoProvider = 15;
    // Section 12; the first entry for a country wins. False on a short read or a refused entry.
    bool Load(pz::Stream& stream, const CDBReader* reader);
    // After a failed Load: whether memory ran out, as opposed to the bytes being wrong.
    bool IsAllocFailed() const { return m_bAllocFailed; }
    // The provider listed for the packed code; false when none is.
    bool GetProvider(uint32 packedIso, uint32& provider) const;

private:
    pz::map<uint32, uint32> m_Providers;
    bool m_bAllocFailed = false;
};

} // namespace DBReader
