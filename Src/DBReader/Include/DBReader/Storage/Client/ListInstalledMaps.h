#pragma once
// The installed region maps: the "*.cmap" files of "Data\Maps\" that match the open world map's
// version, each kept open with the positions of its four sections. Files of another version are
// marked in their header and remembered for the engine to report or remove; files that break the
// format are deleted. The position of a region in the list is its index (its location code).
//
// No lock of its own: the storage client serialises reloads and deletions against readers.
#include <Platform/IO/BinFile.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_list.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace DBReader {

class CInstalledMapsList {
public:
    // Location codes 1023 (the zone files) and 2047 (the world map) are not region indexes, and a
    // chunk key holds 11 bits of location: regions beyond this many are not loaded.
    static constexpr uint32 kMaxRegions = 1023;

    struct TRegion : public pzAlloc {
        uint32 m_ZonesOffset = 0; // section 1: zone directory and zones
        uint32 m_ZonesSize = 0;
        pz::BinFile m_File; // open for reading; holds the path
        uint32 m_FileSize = 0;
        uint32 m_RegionId = 0;
        uint32 m_LocOffset = 0; // section 4: location index
        uint32 m_LocSize = 0;
        uint32 m_UFOffset = 0; // section 3: unified routing headers
        uint32 m_UFSize = 0;
        uint32 m_CountriesOffset = 0; // section 2: country list
        uint32 m_CountriesSize = 0;
        // Country positions of section 2, filled by the country tables.
        pz::list<uint16> m_Countries;
        pz::Envelope<int> m_Envelope;
    };
    struct TRegZoneOffset {
        uint32 m_ZoneId = 0;
        uint32 m_Offset = 0; // absolute file offset of the zone body
    };
    // What one load gave. eUnreadable: the file could not be opened or read (no descriptor, an
    // I/O error, no memory, 4 GiB or more); it is kept and tried again at the next reload.
    // eBroken: it breaks the format and is deleted. eOtherVersion: m_nFileVersion is the file's
    // version.
    enum ELoad { eLoaded, eOtherVersion, eBroken, eUnreadable };
    struct TLoadResult {
        ELoad m_eResult = eBroken;
        uint32 m_nFileVersion = 0;
    };
    using TUnsupportedMaps = pz::deque<pz::pair<pz::StringW, uint32>>;

    CInstalledMapsList() = default;
    ~CInstalledMapsList();
    CInstalledMapsList(const CInstalledMapsList&) = delete;
    CInstalledMapsList& operator=(const CInstalledMapsList&) = delete;

    // Frees every region and the unsupported list, then lists the folder again; false (logged)
    // when the folder cannot be listed or memory is short.
    bool Reload(uint32 worldVersion);
    bool ReloadRegionList(uint32 worldVersion);
    TLoadResult LoadRegionData(TRegion* region, const char16_t* path, uint32 worldVersion);

    uint32 GetRegionCount() const { return uint32(m_Regions.size()); }
    // Null past the end.
    TRegion* GetRegion(uint32 index) const { return index < m_Regions.size() ? m_Regions[index] : nullptr; }
    // The first region of that id, or null.
    TRegion* GetRegionById(uint32 regionId) const;
    // The id of the first region whose file name (not path) is fileName; 0 for none or null.
    uint32 GetRegionId(const char16_t* fileName) const;
    // The zone directory of section 1 with each size turned into the zone's absolute offset; false
    // on a short read, a count the section cannot hold, a zone running past the section, or no
    // memory. Only the directory is read.
    bool GetRegZoneOffsets(TRegion* region, pz::vector<TRegZoneOffset>& out) const;
    // Closes and deletes the first region of that id; later indexes move down. False for none.
    bool DeleteRegion(uint32 regionId);
    void DeleteAllRegions();
    // A copy of the files of another version; with deleteFiles they are deleted and the list is
    // handed over, leaving it empty.
    TUnsupportedMaps GetUnsupportedVerMaps(bool deleteFiles);
    void StartStorageLogging() {}
    void StopStorageLogging() {}

private:
    void FreeRegions();

    pz::vector<TRegion*> m_Regions;
    TUnsupportedMaps m_UnsupportedMaps;
};

} // namespace DBReader
